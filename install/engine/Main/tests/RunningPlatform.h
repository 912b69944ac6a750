#pragma once
// The version values of one older Windows written into the case's machine,
// so that the platform detection reads that system: the machine's own
// values of a later Windows are taken out first.
#include <gtest/gtest.h>

#include <string>

#include "base/OSInfo.h"
#include "base/Registry.h"
#include "base/RegistryValue.h"

namespace fixtures {

inline void RunOn(int platform, int servicePack = 0)
{
    static const char* const k9xVersions[] = {"4.00.950", "4.10.1998", "4.10.2222", "4.90.3000"};
    static const char* const kNtVersions[] = {"4.0", "5.0", "5.1"};
    const char* const windows = "Software\\Microsoft\\Windows\\CurrentVersion";
    const char* const nt = "Software\\Microsoft\\Windows NT\\CurrentVersion";
    Registry registry;
    for (const char* name : {"VersionNumber", "SubVersionNumber"})
        registry.DeleteValue("HKLM", windows, name);
    for (const char* name : {"CurrentMajorVersionNumber", "CurrentMinorVersionNumber", "CSDVersion"})
        registry.DeleteValue("HKLM", nt, name);
    const auto text = [&](const char* path, const char* name, const std::string& value) {
        RegistryValue written;
        written.kind = RegistryValue::KindString;
        written.text = value;
        registry.CreateKey("HKLM", path, false);
        registry.WriteValue("HKLM", path, name, written);
    };
    if (platform <= OSInfo::WINME) {
        text(windows, "VersionNumber", k9xVersions[platform]);
        if (platform == OSInfo::WIN98SE)
            text(windows, "SubVersionNumber", "A");
    } else {
        text(nt, "CurrentVersion", kNtVersions[platform - OSInfo::WINNT4]);
        if (servicePack)
            text(nt, "CSDVersion", "Service Pack " + std::to_string(servicePack));
    }
    OSInfo::ForgetDetection();
    const OSInfo running;
    ASSERT_EQ(platform, running.GetPlatform());
    ASSERT_EQ(servicePack, running.GetServicePack());
}

} // namespace fixtures
