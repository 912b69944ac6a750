#pragma once
// The version values of an older Windows written into the test's machine,
// which the platform detection then reads as that system's.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/registry/WinReg.h"

struct TVersionValues {
    // Windows 9x: "Windows\CurrentVersion" VersionNumber and SubVersionNumber.
    std::optional<std::string> versionNumber = std::nullopt;
    std::optional<std::string> subVersionNumber = std::nullopt;
    // The NT family: "Windows NT\CurrentVersion" CurrentVersion and CSDVersion;
    // an older system has no CurrentMajorVersionNumber, which `keepMajor` keeps.
    std::optional<std::string> currentVersion = std::nullopt;
    std::optional<std::string> csdVersion = std::nullopt;
    bool keepMajor = false;
    bool removeCurrentVersion = false;
};

inline void SetMachineText(const char* keyPath, const char* name, const std::string& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1));
    RegCloseKey(key);
}

inline void RemoveMachineValue(const char* keyPath, const char* name)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS, &key));
    RegDeleteValueA(key, name);
    RegCloseKey(key);
}

inline void WriteVersionValues(const TVersionValues& values)
{
    const char* const windows = "Software\\Microsoft\\Windows\\CurrentVersion";
    const char* const nt = "Software\\Microsoft\\Windows NT\\CurrentVersion";
    if (values.versionNumber)
        SetMachineText(windows, "VersionNumber", *values.versionNumber);
    if (values.subVersionNumber)
        SetMachineText(windows, "SubVersionNumber", *values.subVersionNumber);
    if (values.currentVersion)
        SetMachineText(nt, "CurrentVersion", *values.currentVersion);
    if (values.csdVersion)
        SetMachineText(nt, "CSDVersion", *values.csdVersion);
    if ((values.currentVersion || values.versionNumber) && !values.keepMajor) {
        RemoveMachineValue(nt, "CurrentMajorVersionNumber");
        RemoveMachineValue(nt, "CurrentMinorVersionNumber");
    }
    if (values.removeCurrentVersion)
        RemoveMachineValue(nt, "CurrentVersion");
}
