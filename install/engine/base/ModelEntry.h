#pragma once
// One printer model while a driver list is built from INF files: its name,
// the manufacturer section it goes into and its driver-list keys, keys that
// differ only in letter case being one key.
#include <map>
#include <memory>

#include "base/IniFile.h"
#include "base/StdStr.h"

class ModelEntry
{
public:
    typedef std::map<CStdStr, CStdStr, CStdStrLess> KeyMap;

    ModelEntry(const CStdStr& name, const CStdStr& manufacturer) : m_name(name), m_manufacturer(manufacturer) {}

    const CStdStr& GetName() const { return m_name; }
    const CStdStr& GetManufacturer() const { return m_manufacturer; }
    const KeyMap& GetKeys() const { return m_keys; }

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
    // A section of the model's name holding every key in the key order.
    std::unique_ptr<IniSection> MakeSection() const;

private:
    CStdStr m_name;
    CStdStr m_manufacturer;
    KeyMap m_keys;
};
