/*
 * Opens or creates one registry key at a time and reads and writes its values as text, numbers and
 * bytes. Text, Dword and Binary go through Read, which fetches type and bytes together, and they
 * answer an empty or zero result when the value is missing or has another type; the setters hand
 * back the registry's own code. Open or Create has to succeed first. QvDeleteKeyTree builds on the
 * same class to remove a key and what lies under it.
 */
#pragma once
// A registry key of the spooler's records, closed when it goes, with the
// typed reads and writes the records need.
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/internal/PrinterAccess.h"

class QvSpoolerKey
{
public:
    QvSpoolerKey() = default;
    // The destructor closes the handle, so a copy would close it a second time.
    QvSpoolerKey(const QvSpoolerKey&) = delete;
    QvSpoolerKey& operator=(const QvSpoolerKey&) = delete;
    ~QvSpoolerKey() { Close(); }

    LONG Open(HKEY root, const std::string& path, REGSAM access = KEY_READ)
    {
        Close();
        return RegOpenKeyExA(root, path.c_str(), 0, access, &m_key);
    }
    LONG Create(HKEY root, const std::string& path, bool* created = nullptr)
    {
        Close();
        // Stays 0 when the call fails, so created then reads false.
        DWORD disposition = 0;
        LONG rc = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                  &m_key, &disposition);
        if (created)
            *created = disposition == REG_CREATED_NEW_KEY;
        return rc;
    }
    void Close()
    {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
    }
    HKEY Get() const { return m_key; }

    bool Read(const char* name, QvPrinterValue* value) const
    {
        // Most values fit the first buffer, and each query is a registry
        // transaction: only a larger one is asked for twice.
        value->data.resize(kFirstRead);
        DWORD size = (DWORD)value->data.size();
        LONG rc = RegQueryValueExA(m_key, name, nullptr, &value->type, value->data.data(), &size);
        if (rc == ERROR_MORE_DATA) {
            // size now holds the length needed: a value of 2000 bytes grows the 512-byte buffer to
            // 2000. One that grows again before the second query fails the read.
            value->data.resize(size);
            rc = RegQueryValueExA(m_key, name, nullptr, &value->type, value->data.data(), &size);
        }
        if (rc != ERROR_SUCCESS)
            return false;
        // Dword's check for 4 bytes relies on this cut.
        value->data.resize(size);
        return true;
    }
    std::string Text(const char* name) const
    {
        QvPrinterValue value;
        if (!Read(name, &value) || (value.type != REG_SZ && value.type != REG_EXPAND_SZ))
            return {};
        std::string text(value.data.begin(), value.data.end());
        // A value stored without its zero is taken whole, since find then gives npos.
        return text.substr(0, text.find('\0'));
    }
    DWORD Dword(const char* name) const
    {
        QvPrinterValue value;
        if (!Read(name, &value) || value.type != REG_DWORD || value.data.size() != 4)
            return 0;
        return (DWORD)value.data[0] | (DWORD)value.data[1] << 8 | (DWORD)value.data[2] << 16
            | (DWORD)value.data[3] << 24;
    }
    QvBytes Binary(const char* name) const
    {
        QvPrinterValue value;
        if (!Read(name, &value) || value.type != REG_BINARY)
            return {};
        return value.data;
    }
    LONG SetText(const char* name, const std::string& text)
    {
        return RegSetValueExA(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              (DWORD)text.size() + 1);
    }
    LONG SetDword(const char* name, DWORD value)
    {
        return RegSetValueExA(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    }
    LONG SetBinary(const char* name, const QvBytes& data)
    {
        return RegSetValueExA(m_key, name, 0, REG_BINARY, data.data(), (DWORD)data.size());
    }

    std::vector<std::string> SubKeys() const
    {
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            // Set anew each round: the call replaces it with the name's length.
            DWORD length = sizeof(name);
            if (RegEnumKeyExA(m_key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.emplace_back(name, length);
        }
        return names;
    }

private:
    static constexpr DWORD kFirstRead = 512;

    HKEY m_key = nullptr;
};

// Works from the leaves up, as a key with subkeys cannot be deleted. SubKeys gathers the names
// before the first deletion because removing a key shifts the indexes, and the inner block closes
// the key before it is deleted itself.
inline LONG QvDeleteKeyTree(HKEY root, const std::string& path)
{
    {
        QvSpoolerKey key;
        if (LONG rc = key.Open(root, path, KEY_ALL_ACCESS); rc != ERROR_SUCCESS)
            return rc;
        for (const std::string& sub : key.SubKeys())
            QvDeleteKeyTree(root, path + "\\" + sub);
    }
    return RegDeleteKeyA(root, path.c_str());
}

