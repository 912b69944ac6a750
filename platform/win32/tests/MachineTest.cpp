/*
 * Checks how Windows paths turn into host paths and back, how existing names are found regardless
 * of case, and what environment an account gets. Each test makes its own MachineFolder, and the
 * expected host paths are built on its Dir().
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "testing/MachineFolder.h"
#include "platform/win32/Machine.h"

struct PathMapCase { const char* windows; const char* hostBelowMachine; };

class DriveMapping : public ::testing::TestWithParam<PathMapCase> {};

TEST_P(DriveMapping, MapsWindowsPathsIntoTheMachineFolder)
{
    MachineFolder machine;
    EXPECT_EQ(machine.Dir() + GetParam().hostBelowMachine, QvHostPath(GetParam().windows));
}

// Drive letters become lower case, either slash is accepted, and a trailing separator survives. A
// share goes below /unc.
INSTANTIATE_TEST_SUITE_P(Cases, DriveMapping, ::testing::Values(
    PathMapCase{"C:\\Program Files\\Quorvane\\x.exe", "/drive_c/Program Files/Quorvane/x.exe"},
    PathMapCase{"c:/a/b", "/drive_c/a/b"},
    PathMapCase{"D:\\", "/drive_d/"},
    PathMapCase{"C:\\a\\", "/drive_c/a/"},
    PathMapCase{"\\\\srv\\share\\f.txt", "/unc/srv/share/f.txt"}));

TEST(DriveMapping, ZIsTheHostRootAndBackAgain)
{
    MachineFolder machine;
    EXPECT_EQ("/usr/bin/gs", QvHostPath("Z:\\usr\\bin\\gs"));
    EXPECT_EQ("Z:\\usr\\bin\\gs", QvWindowsPath("/usr/bin/gs"));
    // This path also lies below the host root, yet the drive's own folder takes precedence over
    // Z:.
    EXPECT_EQ("C:\\Windows\\x", QvWindowsPath(machine.Dir() + "/drive_c/Windows/x"));
    EXPECT_EQ("C:\\", QvWindowsPath(machine.Dir() + "/drive_c"));
}

TEST(DriveMapping, FindsExistingNamesWhateverTheirCase)
{
    MachineFolder machine;
    std::string dir = machine.Dir() + "/drive_c/Program Files";
    ::mkdir((machine.Dir() + "/drive_c").c_str(), 0777);
    ::mkdir(dir.c_str(), 0777);
    std::ofstream(dir + "/ReadMe.TXT") << "x";
    // The result carries the spelling on disk, not the one asked for, in the folder as well as the
    // file.
    EXPECT_EQ(dir + "/ReadMe.TXT", QvHostPath("c:\\PROGRAM FILES\\readme.txt"));
    // A name that does not exist is kept as given, below the matched folder.
    EXPECT_EQ(dir + "/New/File.txt", QvHostPath("C:\\program files\\New\\File.txt"));
}

TEST(WindowsEnvironment, FollowsTheAccountAndTheMachineFolder)
{
    ::setenv("QUORVANE_USER", "alice", 1);
    // Made after QUORVANE_USER is set, because the variables below must already name that account.
    MachineFolder machine;
    EXPECT_STREQ("alice", std::getenv("USERNAME"));
    EXPECT_STREQ("C:\\Users\\alice", std::getenv("USERPROFILE"));
    EXPECT_STREQ("C:\\Users\\alice\\AppData\\Local\\Temp", std::getenv("TEMP"));
    struct stat st;
    // The temporary folder must exist, not merely be named.
    EXPECT_EQ(0, ::stat(QvHostPath(std::getenv("TEMP")).c_str(), &st));
    EXPECT_EQ(QvAccountSid("alice"), QvAccountSid("ALICE"));
    EXPECT_NE(QvAccountSid("alice"), QvAccountSid("bob"));
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(0u, QvAccountSid("alice").rfind("S-1-5-21-", 0));
    ::unsetenv("QUORVANE_USER");
}
