#pragma once
// The user's temporary folder (TMP) for the length of a case: the overlay
// file's name is made in it and must fit the DEVMODE's short field.
#include <string>

#include "platform/win32/Environment.h"

class TemporaryFolder
{
public:
    explicit TemporaryFolder(const char* folder)
    {
        char kept[1024] = {};
        m_had = GetEnvironmentVariableA("TMP", kept, sizeof(kept)) > 0;
        m_kept = kept;
        SetEnvironmentVariableA("TMP", folder);
    }
    ~TemporaryFolder() { SetEnvironmentVariableA("TMP", m_had ? m_kept.c_str() : nullptr); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    bool m_had = false;
    std::string m_kept;
};
