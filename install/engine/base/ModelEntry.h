#pragma once
// One printer model while a driver list is built from INF files: its name,
// the manufacturer section it goes into and its driver-list keys, keys that
// differ only in letter case being one key.
#include <memory>
#include <string>
#include <unordered_map>

#include "base/IniFile.h"
#include "base/StdStr.h"

class ModelEntry
{
public:
    ModelEntry(const CStdStr& name, const CStdStr& manufacturer) : m_name(name), m_manufacturer(manufacturer) {}

    const CStdStr& GetName() const { return m_name; }
    const CStdStr& GetManufacturer() const { return m_manufacturer; }

    void SetValue(const CStdStr& key, const CStdStr& value);
    // Empty when absent.
    CStdStr GetValue(const CStdStr& key) const;
    // The key gets ".language" and ".platform" where they are given; the
    // language and the value are upper-cased.
    void SetOsValue(const CStdStr& key, const CStdStr& value, const CStdStr& language, const CStdStr& platform);
    // Appends the stream to "Streams" unless it is one of them already.
    void AddStream(const CStdStr& stream);
    // A model with one driver name gets that stream as "DefaultDriver",
    // every PCL variant as "PCL".
    void SetDefaultDriver();
    // A section of the model's name holding every key in the order of
    // CStdStrLess, as a map keyed by CStdStr holds them.
    std::unique_ptr<IniSection> MakeSection() const;

private:
    struct TKey {
        CStdStr name;   // as first given
        CStdStr value;
    };

    CStdStr m_name;
    CStdStr m_manufacturer;
    // By the key in lower case: the entry is written many times for each INF
    // file that names the model, and read in order only once.
    std::unordered_map<std::string, TKey> m_keys;
};
