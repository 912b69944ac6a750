#pragma once
// A registry key handle closed when it goes out of scope.
#include "platform/registry/WinReg.h"

class OpenedKey
{
public:
    explicit OpenedKey(HKEY key = nullptr) : m_key(key) {}
    ~OpenedKey() { Close(); }
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;

    operator HKEY() const { return m_key; }
    // For the calls that open or create the key.
    PHKEY operator&()
    {
        Close();
        return &m_key;
    }
    void Close()
    {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key;
};
