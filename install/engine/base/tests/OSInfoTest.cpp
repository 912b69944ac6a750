// The platform code, service pack and names that scripts decide by, from the
// registry's version values of each system, and the debug log's word when
// the values are not those of a known system.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "VersionValues.h"
#include "base/DebugLog.h"
#include "base/OSInfo.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace {

std::string Slurp(const char* windowsPath)
{
    // Opened as binary so that the \r\n of the log stays as it is. A file that does not exist
    // gives an empty string, which the cases without a log line count on.
    std::ifstream in(QvHostPath(windowsPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DetectionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The call fails when the folder is already there, so each case needs a file system of its
        // own.
        ASSERT_TRUE(CreateDirectoryA("C:\\t", nullptr));
        // Has to be set before the first OSInfo of a case, because the detection writes its line
        // at that moment.
        GetDebugLog().SetFileName("C:\\t\\debug.log");
    }
    // Reads the file and not the log's buffer, so the log must be flushed first.
    std::string LogLines() const { return Slurp("C:\\t\\debug.log"); }
};

std::vector<CStdStr> Names(const OSInfo& info)
{
    // Behind what the list already holds.
    std::vector<CStdStr> names = {"Label"};
    // The names are appended; the "Label" in front shows that the caller's entries are neither
    // removed nor moved.
    info.GetPlatformNames(names);
    return names;
}

struct DetectionCase {
    const char* name;
    // Only the values a case names are given; with none at all, as in SeededMachine, the machine's
    // own version is what gets detected.
    TVersionValues values;
    // The codes run from 0 for Windows 95 to 6 for XP, and -1 stands for a system that was not
    // recognized.
    int platform;
    int servicePack;
    std::vector<CStdStr> names;
    bool win9x;
    bool nt;
    bool win2000OrXp;
    // The whole content expected in the debug log, so an empty string demands that the detection
    // writes nothing.
    std::string log = "";
};

class Detection : public DetectionFixture, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(Detection, GivesTheCodeTheServicePackAndTheNames)
{
    const auto& c = GetParam();
    // The values must be in the registry before the first OSInfo is made, as the detection is kept
    // from then on.
    WriteVersionValues(c.values);
    OSInfo info;
    EXPECT_EQ(c.platform, info.GetPlatform());
    EXPECT_EQ(c.servicePack, info.GetServicePack());
    // The order of the names is part of the check: the system's own name first, then its groups,
    // and the name with the service pack last.
    EXPECT_EQ(c.names, Names(info));
    EXPECT_EQ(c.win9x, info.IsWin9x());
    EXPECT_EQ(c.nt, info.IsNT());
    EXPECT_EQ(c.win2000OrXp, info.IsWin2000OrXP());
    GetDebugLog().flush();
    EXPECT_EQ(c.log, LogLines());
}

INSTANTIATE_TEST_SUITE_P(Systems, Detection, ::testing::Values(
    DetectionCase{.name = "Win95", .values = {.versionNumber = "4.00.950"}, .platform = 0, .servicePack = 0,
                  .names = {"Label", "95", "9X"}, .win9x = true, .nt = false, .win2000OrXp = false},
    DetectionCase{.name = "Win98", .values = {.versionNumber = "4.10.1998", .subVersionNumber = ""},
                  .platform = 1, .servicePack = 0, .names = {"Label", "98", "9X"}, .win9x = true, .nt = false,
                  .win2000OrXp = false},
    DetectionCase{.name = "Win98SE", .values = {.versionNumber = "4.10.2222", .subVersionNumber = " A "},
                  .platform = 2, .servicePack = 0, .names = {"Label", "98", "98SE", "9X"}, .win9x = true,
                  .nt = false, .win2000OrXp = false},
    DetectionCase{.name = "WinME", .values = {.versionNumber = "4.90.3000"}, .platform = 3, .servicePack = 0,
                  .names = {"Label", "ME", "9X"}, .win9x = true, .nt = false, .win2000OrXp = false},
    DetectionCase{.name = "Invalid9x", .values = {.versionNumber = "5.00.1"}, .platform = -1, .servicePack = 0,
                  .names = {"Label"}, .win9x = false, .nt = false, .win2000OrXp = false,
                  .log = "OSInfo::initialize: invalid 9X version (major: 5, minor: 0)\r\n"},
    DetectionCase{.name = "NT4SP6", .values = {.currentVersion = "4.0", .csdVersion = "Service Pack 6"},
                  .platform = 4, .servicePack = 6, .names = {"Label", "NT", "NT_XP", "NTSP6"}, .win9x = false,
                  .nt = true, .win2000OrXp = false},
    DetectionCase{.name = "Win2000SP4", .values = {.currentVersion = "5.0", .csdVersion = "Service Pack 4"},
                  .platform = 5, .servicePack = 4, .names = {"Label", "2K", "NT_XP", "2K_XP", "2KSP4"},
                  .win9x = false, .nt = true, .win2000OrXp = true},
    DetectionCase{.name = "XPSP2", .values = {.currentVersion = "5.1", .csdVersion = "Service Pack 2, v.2180"},
                  .platform = 6, .servicePack = 2, .names = {"Label", "XP", "NT_XP", "2K_XP", "XPSP2"},
                  .win9x = false, .nt = true, .win2000OrXp = true},
    DetectionCase{.name = "Server2003", .values = {.currentVersion = "5.2"}, .platform = 6, .servicePack = 0,
                  .names = {"Label", "XP", "NT_XP", "2K_XP"}, .win9x = false, .nt = true, .win2000OrXp = true},
    DetectionCase{.name = "CsdWithoutBlank", .values = {.currentVersion = "5.1", .csdVersion = "SP2"},
                  .platform = 6, .servicePack = 0, .names = {"Label", "XP", "NT_XP", "2K_XP"}, .win9x = false,
                  .nt = true, .win2000OrXp = true},
    DetectionCase{.name = "Vista", .values = {.currentVersion = "6.0", .csdVersion = "Service Pack 1"},
                  .platform = 6, .servicePack = 1, .names = {"Label", "XP", "NT_XP", "2K_XP", "XPSP1"},
                  .win9x = false, .nt = true, .win2000OrXp = true,
                  .log = "OSInfo::initialize: NT version 6.0 is later than XP; taken as XP\r\n"},
    DetectionCase{.name = "Windows10", .values = {.currentVersion = "6.3", .keepMajor = true}, .platform = 6,
                  .servicePack = 0, .names = {"Label", "XP", "NT_XP", "2K_XP"}, .win9x = false, .nt = true,
                  .win2000OrXp = true, .log = "OSInfo::initialize: NT version 10.0 is later than XP; taken as XP\r\n"},
    DetectionCase{.name = "SeededMachine", .values = {}, .platform = 6, .servicePack = 0,
                  .names = {"Label", "XP", "NT_XP", "2K_XP"}, .win9x = false, .nt = true, .win2000OrXp = true,
                  .log = "OSInfo::initialize: NT version 10.0 is later than XP; taken as XP\r\n"},
    DetectionCase{.name = "NT351", .values = {.currentVersion = "3.51", .csdVersion = "Service Pack 5"},
                  .platform = -1, .servicePack = 0, .names = {"Label"}, .win9x = false, .nt = false,
                  .win2000OrXp = false, .log = "OSInfo::initialize: invalid NT version (major: 3, minor 51)\r\n"},
    DetectionCase{.name = "NoVersion", .values = {.currentVersion = "5.1", .removeCurrentVersion = true},
                  .platform = -1, .servicePack = 0, .names = {"Label"}, .win9x = false, .nt = false,
                  .win2000OrXp = false,
                  .log = "OSInfo::initialize: could not locate version info in the registry!\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetectionFixture, IsReadOncePerProcessUntilForgotten)
{
    // The fresh machine reports version 10.0, which is taken as XP; this first call also writes
    // the log line counted below.
    EXPECT_EQ(OSInfo::WINXP, OSInfo().GetPlatform());
    // These values would mean Windows 98, so the next answer shows whether the kept detection or
    // the registry was used.
    WriteVersionValues({.versionNumber = "4.10.1998"});
    // Every OSInfo of the engine asks again; the log says its line once.
    EXPECT_EQ(OSInfo::WINXP, OSInfo().GetPlatform());
    // Drops the kept result, so that the next OSInfo reads the registry again.
    OSInfo::ForgetDetection();
    EXPECT_EQ(OSInfo::WIN98, OSInfo().GetPlatform());
    GetDebugLog().flush();
    // A second line would mean that one of the XP answers had been detected anew; Windows 98 is a
    // known system and adds none.
    EXPECT_EQ("OSInfo::initialize: NT version 10.0 is later than XP; taken as XP\r\n", LogLines());
}

// The per-case reset of the test program: the case before detected on 95's
// values, this one runs on a fresh machine's.
TEST_F(DetectionFixture, AFreshCaseDetectsItsOwnMachine_Before)
{
    // Leaves a kept result of Windows 95 behind for the case that follows.
    WriteVersionValues({.versionNumber = "4.00.950"});
    EXPECT_EQ(OSInfo::WIN95, OSInfo().GetPlatform());
}

TEST_F(DetectionFixture, AFreshCaseDetectsItsOwnMachine_After)
{
    // Windows 95 here would mean that the detection of the case before was still kept. Only in
    // this order do the two cases show anything.
    EXPECT_EQ(OSInfo::WINXP, OSInfo().GetPlatform());
}

TEST_F(DetectionFixture, AGivenPlatformIsNotDetectedAndCopiesWhole)
{
    // The registry says XP with service pack 3, so any detection would show up as a different
    // platform or pack.
    WriteVersionValues({.currentVersion = "5.1", .csdVersion = "Service Pack 3"});
    const OSInfo given(OSInfo::WIN2000);
    EXPECT_EQ(std::vector<CStdStr>({"Label", "2K", "NT_XP", "2K_XP"}), Names(given));
    // A platform that is given carries no service pack, so the names also lack an entry for one.
    EXPECT_EQ(0, given.GetServicePack());
    OSInfo copy(OSInfo::UNKNOWN);
    EXPECT_EQ(std::vector<CStdStr>({"Label"}), Names(copy));
    // Assigning takes over the service pack as well as the platform; the copy made two lines below
    // must still have both.
    copy = OSInfo();
    EXPECT_EQ(OSInfo::WINXP, copy.GetPlatform());
    EXPECT_EQ(3, OSInfo(copy).GetServicePack());
    // A number outside the known codes is accepted and just adds no names.
    EXPECT_EQ(std::vector<CStdStr>({"Label"}), Names(OSInfo(42)));
    GetDebugLog().flush();
    // No line is expected from the given platforms, nor from the one real detection, since 5.1 is
    // a known version.
    EXPECT_EQ("", LogLines());
}

} // namespace
