#pragma once
// Port keys as the tests see them: through the ordinary registry functions
// under HKEY_LOCAL_MACHINE, not through the monitor's store.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"

namespace portkeys {

// The names of the keys below the path, or none when it is missing.
inline std::vector<std::string> SubkeyNames(const std::string& path)
{
    std::vector<std::string> names;
    HKEY parent = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &parent) != ERROR_SUCCESS)
        return names;
    char name[1024];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(parent, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(parent);
    return names;
}

// The keys "QuorvanePortNN:" from first to last below the ports path, made
// outside the store; call it in ASSERT_NO_FATAL_FAILURE.
inline void MakePortKeys(const std::string& portsPath, int first, int last)
{
    HKEY ports = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, portsPath.c_str(), 0, nullptr,
                                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &ports, nullptr));
    for (int number = first; number <= last; ++number) {
        char name[32];
        std::snprintf(name, sizeof(name), "QuorvanePort%02d:", number);
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(ports, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr));
        RegCloseKey(key);
    }
    RegCloseKey(ports);
}

} // namespace portkeys
