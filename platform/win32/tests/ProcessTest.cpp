/*
 * Starts host programs through the platform's Win32 calls and checks what they receive, how they
 * end and which error a failed start leaves. RunAndWait carries a start through to the exit code;
 * tests that need the process in between, to time out, terminate or stay suspended, call
 * CreateProcessA themselves. ProcessArgsFixture names a report file in the environment, the helper
 * program writes its working directory and arguments there, and the test reads them back. The
 * report may be read only after the wait, since the helper could still be writing it before.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/MachineFolder.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"

namespace {

// Runs a command line, waits for it and gives its exit code, or -1 when it
// could not be started.
long RunAndWait(const std::string& commandLine, const char* directory = nullptr, DWORD flags = 0)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // CreateProcessA takes the command line as a writable buffer, so it gets a copy and not the
    // caller's const string.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, directory, &startup, &info))
        return -1;
    // Without the resume the endless wait below would hang. ResumeThread returns the suspend count
    // from before the call, which is 1 for a process just created suspended.
    if (flags & CREATE_SUSPENDED) {
        EXPECT_EQ(1u, ResumeThread(info.hThread));
    }
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, INFINITE));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return (long)code;
}

// The helper program reports its working directory and arguments here.
class ProcessArgsFixture
{
public:
    // The children are started with a null environment block and so inherit this variable; the
    // fixture must exist before the helper is started.
    ProcessArgsFixture()
        : m_out(m_machine.Dir() + "/printargs.txt"),
          m_program(QvWindowsPath(QV_PRINTARGS_PATH))
    {
        ::setenv("QV_PRINTARGS_OUT", m_out.c_str(), 1);
    }
    ~ProcessArgsFixture() { ::unsetenv("QV_PRINTARGS_OUT"); }

    const std::string& Program() const { return m_program; }
    // Working directory first, then the arguments.
    std::vector<std::string> Reported() const
    {
        // A report that was never written gives an empty list and no failure, which
        // ASuspendedProcessTerminatedNeverRuns relies on.
        std::vector<std::string> lines;
        std::ifstream in(m_out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    // Has to stay ahead of m_out, whose initialiser calls Dir(): members are initialised in the
    // order of their declaration.
    MachineFolder m_machine;
    std::string m_out;
    std::string m_program;
};

// "{C}" in an expected argument stands for the host folder of drive C:.
std::string Expand(std::string text)
{
    // Maps a made-up file on C: and cuts the 7 characters of "/qvmark" off the end. What is left
    // has no trailing slash, so "{C}/Data/f.txt" expands with a single slash after the root.
    std::string root = QvHostPath("C:\\qvmark");
    root.resize(root.size() - std::strlen("/qvmark"));
    for (size_t at; (at = text.find("{C}")) != std::string::npos;)
        text.replace(at, 3, root);
    return text;
}

// An expected argument may hold "{C}" because the machine folder's path is known only while the
// test runs.
struct CommandLineCase {
    const char* tail;                  // the command line after the program
    std::vector<std::string> args;     // what the program gets
};

class ProcessCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ProcessCommandLine, GivesTheProgramTheseArguments)
{
    ProcessArgsFixture fixture;
    const CommandLineCase& c = GetParam();
    std::string line = "\"" + fixture.Program() + "\" " + c.tail;
    // The helper exits with the number of its arguments, so a tail of two empty quoted strings has
    // to give 2, not 0.
    EXPECT_EQ((long)c.args.size(), RunAndWait(line));
    // RunAndWait passes no directory here, so the child reports the one this test runs in.
    std::vector<std::string> expected{std::filesystem::current_path().string()};
    for (const std::string& arg : c.args)
        expected.push_back(Expand(arg));
    EXPECT_EQ(expected, fixture.Reported());
    // The same split, seen from this side.
    std::vector<std::string> split = QvSplitCommandLine(line.c_str());
    // The split keeps Windows paths as they are written, so its first entry is compared with the
    // unconverted program path. The assertion guards the access to split[0].
    ASSERT_FALSE(split.empty());
    EXPECT_EQ(fixture.Program(), split[0]);
}

// Backslashes count as escapes only before a double quote: two and a quote give one backslash and
// end the quoting, three and a quote give one backslash and a literal quote, while the two in a\\b
// both stay. A doubled quote inside quotes gives one literal quote. Arguments with a drive path
// reach the program as host paths, even behind "-sOutputFile=", but a relative path keeps its
// backslashes.
INSTANTIATE_TEST_SUITE_P(
    Quoting, ProcessCommandLine,
    ::testing::Values(CommandLineCase{"a b\tc", {"a", "b", "c"}},
                      CommandLineCase{"   spaced    out   ", {"spaced", "out"}},
                      CommandLineCase{"\"a b\" c", {"a b", "c"}},
                      CommandLineCase{"x\"a b\"y", {"xa by"}},
                      CommandLineCase{"\"\" \"\"", {"", ""}},
                      CommandLineCase{"a\\\\b c\\", {"a\\\\b", "c\\"}},
                      CommandLineCase{"a\\\"b", {"a\"b"}},
                      CommandLineCase{"\"a\\\\\" b", {"a\\", "b"}},
                      CommandLineCase{"a\\\\\\\"b", {"a\\\"b"}},
                      CommandLineCase{"\"a\"\"b\" c", {"a\"b", "c"}},
                      CommandLineCase{"\"unterminated arg", {"unterminated arg"}},
                      CommandLineCase{"C:\\Data\\f.txt c:/lower", {"{C}/Data/f.txt", "{C}/lower"}},
                      CommandLineCase{"\"-sOutputFile=C:\\Out Dir\\x.pdf\" -dQUIET",
                                      {"-sOutputFile={C}/Out Dir/x.pdf", "-dQUIET"}},
                      CommandLineCase{"rel\\path x=rel =", {"rel\\path", "x=rel", "="}}));

// The program name follows simpler rules than the arguments. In the first line the backslash
// before the closing quote stays and the quote still ends the name; in an argument the pair would
// be a literal quote, as \"x shows in the second line. An unquoted name ends at the first blank.
TEST(ProcessSplit, TheProgramNameKeepsItsBackslashes)
{
    EXPECT_EQ((std::vector<std::string>{"C:\\a b\\prog\\", "x"}), QvSplitCommandLine("\"C:\\a b\\prog\\\" x"));
    EXPECT_EQ((std::vector<std::string>{"C:\\prog\\", "\"x"}), QvSplitCommandLine("C:\\prog\\ \\\"x"));
    EXPECT_TRUE(QvSplitCommandLine("  \t ").empty());
}

TEST(ProcessRun, ExitCodeWorkingDirectoryAndSuspendedStart)
{
    ProcessArgsFixture fixture;
    EXPECT_EQ(3, RunAndWait("Z:\\bin\\sh -c \"exit 3\""));
    // No arguments give exit code 0. The suspended start also takes RunAndWait through its resume
    // branch.
    EXPECT_EQ(0, RunAndWait("\"" + fixture.Program() + "\"", "C:\\Windows", CREATE_SUSPENDED));
    std::vector<std::string> reported = fixture.Reported();
    ASSERT_EQ(1u, reported.size());
    // canonical() resolves symbolic links, so the comparison holds even when the machine folder is
    // reached through one.
    EXPECT_EQ(std::filesystem::canonical(QvHostPath("C:\\Windows")).string(), reported[0]);
}

TEST(ProcessRun, BareNamesAreFoundOnWindowsThenHostPath)
{
    ProcessArgsFixture fixture;
    std::string folder = std::filesystem::path(QV_PRINTARGS_PATH).parent_path().string();
    const char* saved = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    std::string hostPath = saved ? saved : "";
    ::setenv("PATH", ("C:\\NoSuchFolder;" + QvWindowsPath(folder)).c_str(), 1);
    // PATH is in Windows form here, split at semicolons. Its first folder does not exist, so the
    // search has to go on to the second; the single argument gives exit code 1.
    EXPECT_EQ(1, RunAndWait("qvprintargs.exe one"));
    ::setenv("PATH", hostPath.c_str(), 1);
    EXPECT_EQ(7, RunAndWait("sh -c \"exit 7\""));
}

TEST(ProcessRun, BatchFilesAreReadByTheShellWithTheirArguments)
{
    MachineFolder machine;
    const std::string out = machine.Dir() + "/batch.txt";
    ::setenv("QV_BATCH_OUT", out.c_str(), 1);
    // Neither file has an execute right; the shell reads them all the same.
    for (const char* name : {"C:\\Batch Dir\\convert.bat", "C:\\Batch Dir\\CONVERT.CMD"}) {
        // The folder has a blank in its name, so the quoted script path must survive the hand-over
        // to the shell as one piece. The upper-case .CMD shows that the extension's case does not
        // matter.
        std::string file = machine.Host(name);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // The script writes one line for each argument and exits with their number, so 3 below
        // means that "a b" stayed whole.
        std::ofstream(file) << "# a host script\nprintf '%s\\n' \"$@\" > \"$QV_BATCH_OUT\"\nexit $#\n";
        ::chmod(file.c_str(), 0644);
        EXPECT_EQ(3, RunAndWait(std::string("\"") + name + "\" \"a b\" -d#1 C:\\Data\\in.ps")) << name;
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        EXPECT_EQ((std::vector<std::string>{"a b", "-d#1", Expand("{C}/Data/in.ps")}), lines) << name;
    }
    ::unsetenv("QV_BATCH_OUT");
}

// Each case gives a start that must fail and the error it must leave.
struct ProcessStartFailure {
    const char* commandLine;
    const char* directory;
    int fileMode;       // of C:\\file.exe, made for the case when not 0
    DWORD error;
};

class ProcessStartFails : public ::testing::TestWithParam<ProcessStartFailure> {};

TEST_P(ProcessStartFails, WithThisError)
{
    MachineFolder machine;
    const ProcessStartFailure& c = GetParam();
    if (c.fileMode) {
        std::string file = machine.Host("C:\\file.exe");
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // Plain text without a program header: the start fails on the content, although the mode
        // 0755 grants the execute right.
        std::ofstream(file) << "no program";
        ::chmod(file.c_str(), (mode_t)c.fileMode);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::string line = c.commandLine;
    // Cleared first, so that an error left by an earlier call cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, c.directory, &startup,
                                &info));
    EXPECT_EQ(c.error, GetLastError());
}

// In the last case the program exists and only the working directory is missing, which must give
// ERROR_DIRECTORY and not ERROR_FILE_NOT_FOUND.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessStartFails,
    ::testing::Values(ProcessStartFailure{"C:\\NoSuch\\prog.exe", nullptr, 0, ERROR_FILE_NOT_FOUND},
                      ProcessStartFailure{"qvNoSuchProgram -x", nullptr, 0, ERROR_FILE_NOT_FOUND},
                      ProcessStartFailure{"C:\\file.exe", nullptr, 0755, ERROR_BAD_EXE_FORMAT},
                      ProcessStartFailure{"Z:\\bin\\sh -c true", "C:\\NoSuchDir", 0, ERROR_DIRECTORY}));

TEST(ProcessWait, TimesOutThenEndsWithTheTerminateCode)
{
    MachineFolder machine;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    char line[] = "Z:\\bin\\sleep 60";
    ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_NE(0u, info.dwProcessId);
    // A timeout of 0 only polls, while 20 really waits; both must report the running child as not
    // signalled.
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(info.hProcess, 0));
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(info.hProcess, 20));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ((DWORD)STILL_ACTIVE, code);

    // A second handle on the same child sees the same process.
    HANDLE opened = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, info.dwProcessId);
    ASSERT_NE(nullptr, opened);
    EXPECT_TRUE(TerminateProcess(info.hProcess, 42));
    // Waiting through the second handle proves that it follows the process itself and not the
    // handle used to terminate it.
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(opened, INFINITE));
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(42u, code);
    // A process that has ended cannot be terminated again.
    EXPECT_FALSE(TerminateProcess(info.hProcess, 1));
    for (HANDLE h : {opened, info.hProcess, info.hThread})
        EXPECT_TRUE(CloseHandle(h));
    // The value still stands in info, but its handle was closed in the loop above. GetLastError
    // has to follow at once, before another call can change the error.
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(info.hProcess, 0));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
}

// Does not use RunAndWait, which would resume the child.
TEST(ProcessWait, ASuspendedProcessTerminatedNeverRuns)
{
    ProcessArgsFixture fixture;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::string line = "\"" + fixture.Program() + "\" ran";
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                               &startup, &info));
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(info.hProcess, 10));
    EXPECT_TRUE(TerminateProcess(info.hProcess, 5));
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, INFINITE));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(5u, code);
    // The previous suspend count is 0, as no suspended thread is left to resume.
    EXPECT_EQ(0u, ResumeThread(info.hThread));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    // The helper would have written at least its working directory, so an empty report means it
    // never ran.
    EXPECT_TRUE(fixture.Reported().empty());
}

TEST(ProcessEnum, FindsThisProcessWithItsWindowsImagePath)
{
    MachineFolder machine;
    std::vector<DWORD> ids(8192);
    DWORD bytes = 0;
    ASSERT_TRUE(EnumProcesses(ids.data(), (DWORD)(ids.size() * sizeof(DWORD)), &bytes));
    // EnumProcesses reports bytes, not entries: 40 bytes are 10 ids of 4 bytes each.
    ids.resize(bytes / sizeof(DWORD));
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), GetCurrentProcessId()));

    HANDLE self = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(nullptr, self);
    char name[4096];
    DWORD size = sizeof(name);
    ASSERT_TRUE(QueryFullProcessImageNameA(self, 0, name, &size));
    std::string expected = QvWindowsPath(std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(expected, name);
    // On return the size counts the characters without the terminator.
    EXPECT_EQ(expected.size(), size);
    // Three characters cannot hold the path, so the call must fail and not cut it.
    size = 3;
    EXPECT_FALSE(QueryFullProcessImageNameA(self, 0, name, &size));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_TRUE(CloseHandle(self));

    EXPECT_EQ(nullptr, OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

} // namespace
