#pragma once
// Helpers of the registry wrapper's tests: the wrapper's log lines captured
// for one test, and the registry as the platform stores it, read without the
// wrapper.
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Registry.h"
#include "logging/Logger.h"
#include "testing/LogCapture.h"
#include "platform/registry/WinReg.h"

namespace registry_test {

using CaptureAppender = qvtest::LogCapture;

// The wrapper's lines down to Trace while it lives; the wrapper takes its
// logger afresh at both ends, so no logger keeps the appender afterwards.
class RegistryLogCapture
{
public:
    RegistryLogCapture()
    {
        CLogger& logger = CRegistry::ResetLogger();
        logger.SetPriority(LogLevelTrace);
        logger.AddAppender(&m_appender);
    }
    ~RegistryLogCapture() { CRegistry::ResetLogger(); }
    RegistryLogCapture(const RegistryLogCapture&) = delete;
    RegistryLogCapture& operator=(const RegistryLogCapture&) = delete;

    CaptureAppender& operator*() { return m_appender; }
    CaptureAppender* operator->() { return &m_appender; }

private:
    CaptureAppender m_appender;
};

struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    bool operator==(const StoredValue& other) const { return type == other.type && data == other.data; }
};

// The value as the platform holds it; nothing when the key or value is missing.
inline std::optional<StoredValue> ReadStored(HKEY root, const char* path, const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    StoredValue value;
    DWORD size = 0;
    LONG result = RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        value.data.resize(size);
        result = RegQueryValueExA(key, name, nullptr, &value.type, value.data.data(), &size);
    }
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

inline bool StoredKeyExists(HKEY root, const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

inline std::vector<BYTE> Sz(const std::string& text)
{
    std::vector<BYTE> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Keys (relative to the top), values, types and data below a key, one line
// each in the platform's order; empty when the key is missing.
inline void DumpKey(HKEY key, const std::string& prefix, std::string& out)
{
    char name[1024];
    for (DWORD index = 0;; ++index) {
        DWORD nameSize = sizeof(name);
        DWORD type = 0;
        BYTE data[4096];
        DWORD dataSize = sizeof(data);
        if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        out += prefix + "|" + name + "|" + std::to_string(type) + "|";
        for (DWORD i = 0; i < dataSize; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%02x", data[i]);
            out += hex;
        }
        out += "\n";
    }
    for (DWORD index = 0;; ++index) {
        DWORD nameSize = sizeof(name);
        if (RegEnumKeyExA(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::string path = prefix + "\\" + name;
        out += path + "\n";
        HKEY child = nullptr;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) {
            DumpKey(child, path, out);
            RegCloseKey(child);
        }
    }
}

inline std::string DumpTree(HKEY root, const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "";
    std::string out;
    DumpKey(key, "", out);
    RegCloseKey(key);
    return out;
}

} // namespace registry_test
