#include <gmock/gmock.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/ProcessUtil.h"
#include "testing/MachineFolder.h"
#include "platform/win32/Machine.h"

namespace {

TEST(RunProcessUtil, WaitsAndGivesTheExitCode)
{
    MachineFolder machine;
    DWORD code = 1234;
    EXPECT_TRUE(RunProcess("\"Z:\\bin\\sh\" -c \"exit 3\"", NULL, TRUE, 0, &code));
    EXPECT_EQ(3u, code);
    EXPECT_TRUE(RunProcess("Z:\\bin\\sh -c \"exit 0\"", NULL, TRUE, 0));
}

TEST(RunProcessUtil, WithoutWaitLeavesTheExitCodeAlone)
{
    MachineFolder machine;
    DWORD code = 1234;
    EXPECT_TRUE(RunProcess("Z:\\bin\\sh -c \"exit 3\"", NULL, FALSE, 0, &code));
    EXPECT_EQ(1234u, code);
}

TEST(RunProcessUtil, AMissingProgramIsNotStarted)
{
    MachineFolder machine;
    DWORD code = 1234;
    EXPECT_FALSE(RunProcess("\"C:\\Program Files\\gs\\bin\\gswin64c.exe\" -q", NULL, TRUE, 0, &code));
    EXPECT_EQ(1234u, code);
}

TEST(RunProcessUtil, RunsInTheWorkingDirectoryWithDrivePathsMapped)
{
    MachineFolder machine;
    std::filesystem::create_directories(machine.Host("C:\\Work"));
    DWORD code = 1234;
    // The script's own output names a drive path, which reaches the shell as
    // the host path.
    EXPECT_TRUE(RunProcess("Z:\\bin\\sh -c \"pwd > here.txt; echo \\\"$0\\\" > there.txt\" C:\\Work\\x.pdf",
                           "C:\\Work", TRUE, 0, &code));
    EXPECT_EQ(0u, code);
    std::string here, there;
    std::getline(std::ifstream(machine.Host("C:\\Work\\here.txt")), here);
    std::getline(std::ifstream(machine.Host("C:\\Work\\there.txt")), there);
    EXPECT_EQ(std::filesystem::canonical(machine.Host("C:\\Work")).string(), here);
    EXPECT_EQ(machine.Host("C:\\Work\\x.pdf"), there);
}

TEST(IsProcessRunningUtil, FindsThisProgramInAnyCase)
{
    MachineFolder machine;
    std::string self = QvWindowsPath(std::filesystem::read_symlink("/proc/self/exe").string());
    for (char& c : self)
        c = (char)std::toupper((unsigned char)c);
    EXPECT_TRUE(IsProcessRunning(self.c_str()));
    EXPECT_FALSE(IsProcessRunning("C:\\NoSuch\\program.exe"));
}

} // namespace
