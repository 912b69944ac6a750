#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/shell/Windows.h"
#include "platform/win32/BatchFile.h"
#include "testing/MachineFolder.h"

namespace {

enum class Call { Direct, CmdC, CommandComC };

// One batch file and how it is started: what runs, its exit code and the
// files of C:\w left after it.
struct BatchCase {
    const char* name;
    const char* file;  // the batch file, in C:\w
    std::string content;
    Call call;
    DWORD exitCode;
    std::vector<std::string> left;  // of a.txt, b.txt, %X%.txt, d (a folder) and the batch file
};

class BatchRule : public ::testing::TestWithParam<BatchCase> {};

DWORD RunAndWait(const std::string& commandLine)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return 1000 + GetLastError();
    DWORD code = 2000;
    if (WaitForSingleObject(info.hProcess, 20000) == WAIT_OBJECT_0)
        GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return code;
}

TEST_P(BatchRule, RunsTheLinesItKnowsAndStopsAtAnyOther)
{
    MachineFolder machine;
    const BatchCase& c = GetParam();
    ASSERT_TRUE(CreateDirectoryA("C:\\w", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\w\\d", nullptr));
    for (const char* name : {"a.txt", "b.txt", "%X%.txt"})
        std::ofstream(machine.Host((std::string("C:\\w\\") + name).c_str())) << name;
    const std::string batch = std::string("C:\\w\\") + c.file;
    std::ofstream(machine.Host(batch.c_str()), std::ios::binary) << c.content;
    ::setenv("X", "a", 1);
    std::string commandLine = "\"" + batch + "\"";
    if (c.call == Call::CmdC)
        commandLine = "cmd.exe /C " + commandLine;
    else if (c.call == Call::CommandComC)
        commandLine = "C:\\Windows\\command.com /c " + commandLine;
    EXPECT_EQ(c.exitCode, RunAndWait(commandLine));
    ::unsetenv("X");
    std::vector<std::string> left;
    for (const std::string& name : {std::string("a.txt"), std::string("b.txt"), std::string("%X%.txt"),
                                    std::string("d"), std::string(c.file)})
        if (GetFileAttributesA(("C:\\w\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES)
            left.push_back(name);
    EXPECT_EQ(c.left, left);
}

const std::vector<std::string> kAll = {"a.txt", "b.txt", "%X%.txt", "d"};

std::vector<std::string> With(std::vector<std::string> names, const char* more)
{
    names.push_back(more);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Lines, BatchRule, ::testing::Values(
    BatchCase{.name = "DelAndRmdir", .file = "x.bat",
              .content = "del \"C:\\w\\a.txt\"\r\n\r\n  RMDIR \"C:\\w\\d\"  \r\n", .call = Call::Direct,
              .exitCode = 0, .left = {"b.txt", "%X%.txt", "x.bat"}},
    BatchCase{.name = "LoopUntilGoneThenDeleteItself", .file = "unsttmp0.bat",
              .content = ":again\r\ndel \"C:\\w\\a.txt\"\r\nif exist \"C:\\w\\a.txt\" goto again\r\n"
                         "rmdir \"C:\\w\\d\"\r\ndel \"C:\\w\\unsttmp0.bat\"\r\n",
              .call = Call::Direct, .exitCode = 0, .left = {"b.txt", "%X%.txt"}},
    BatchCase{.name = "IfExistJumps", .file = "x.bat",
              .content = "if exist \"C:\\w\\a.txt\" goto Skip\ndel \"C:\\w\\b.txt\"\n:skip\ndel \"C:\\w\\a.txt\"\n",
              .call = Call::Direct, .exitCode = 0, .left = {"b.txt", "%X%.txt", "d", "x.bat"}},
    BatchCase{.name = "IfNotExistFallsThrough", .file = "x.bat",
              .content = "if exist \"C:\\w\\none\" goto end\ndel \"C:\\w\\b.txt\"\n:end\n",
              .call = Call::Direct, .exitCode = 0, .left = {"a.txt", "%X%.txt", "d", "x.bat"}},
    BatchCase{.name = "NothingExpanded", .file = "x.bat", .content = "del \"C:\\w\\%X%.txt\"\n",
              .call = Call::Direct, .exitCode = 0, .left = {"a.txt", "b.txt", "d", "x.bat"}},
    BatchCase{.name = "CmdExtensionAndFailingDelGoesOn", .file = "X.CMD",
              .content = "del \"C:\\w\\none\"\ndel \"C:\\w\\b.txt\"\n", .call = Call::Direct, .exitCode = 0,
              .left = {"a.txt", "%X%.txt", "d", "X.CMD"}},
    BatchCase{.name = "UnquotedDelRefused", .file = "x.bat", .content = "del C:\\w\\a.txt\n", .call = Call::Direct,
              .exitCode = 1, .left = With(kAll, "x.bat")},
    BatchCase{.name = "EchoRefusedAndNothingAfterRuns", .file = "x.bat",
              .content = "@echo off\ndel \"C:\\w\\a.txt\"\n", .call = Call::Direct, .exitCode = 1,
              .left = With(kAll, "x.bat")},
    BatchCase{.name = "ProgramRefused", .file = "x.bat", .content = "sh -c \"rm -rf /\"\n", .call = Call::Direct,
              .exitCode = 1, .left = With(kAll, "x.bat")},
    BatchCase{.name = "PlainGotoRefused", .file = "x.bat", .content = ":a\ngoto a\n", .call = Call::Direct,
              .exitCode = 1, .left = With(kAll, "x.bat")},
    BatchCase{.name = "MissingLabel", .file = "x.bat", .content = "if exist \"C:\\w\\a.txt\" goto nowhere\n",
              .call = Call::Direct, .exitCode = 1, .left = With(kAll, "x.bat")},
    BatchCase{.name = "StepsBounded", .file = "x.bat", .content = ":spin\nif exist \"C:\\w\\a.txt\" goto spin\n",
              .call = Call::Direct, .exitCode = 1, .left = With(kAll, "x.bat")},
    BatchCase{.name = "HashFirstLineIsAHostScript", .file = "x.bat",
              .content = "# a host script\nrm \"$(dirname \"$0\")/a.txt\"\nexit 3\n", .call = Call::Direct,
              .exitCode = 3, .left = {"b.txt", "%X%.txt", "d", "x.bat"}},
    BatchCase{.name = "CmdSlashC", .file = "x.bat", .content = "del \"C:\\w\\a.txt\"\n", .call = Call::CmdC,
              .exitCode = 0, .left = {"b.txt", "%X%.txt", "d", "x.bat"}},
    BatchCase{.name = "CommandComSlashC", .file = "unsttmp0.bat",
              .content = "rmdir \"C:\\w\\d\"\r\ndel \"C:\\w\\unsttmp0.bat\"\r\n", .call = Call::CommandComC,
              .exitCode = 0, .left = {"a.txt", "b.txt", "%X%.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The reason of a stop names the file and the line.
TEST(BatchFile, AStopSaysWhereAndWhy)
{
    MachineFolder machine;
    ASSERT_TRUE(CreateDirectoryA("C:\\w", nullptr));
    std::ofstream(machine.Host("C:\\w\\x.bat")) << "\ndel \"C:\\w\\a\"\nformat c:\n";
    std::vector<std::string> log;
    EXPECT_EQ(1u, QvRunBatchFile("C:\\w\\x.bat", log));
    EXPECT_EQ((std::vector<std::string>{"C:\\w\\x.bat(3): not a line this interpreter runs: format c:"}), log);
}

} // namespace
