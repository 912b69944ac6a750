/*
 * Checks what surrounds the utility's commands: the choice of a command, help texts, exit codes,
 * the work directory and the console output. Some tests run the program and search its output,
 * while others call the frame's functions inside the test process. Those direct calls touch
 * process-wide state, namely PauseOnErrorFlag, standard input and the MyQuorvaneWorkDir variable,
 * and the pause test puts the first two back itself. Windows paths are mapped to the host with
 * QvHostPath wherever host calls create or inspect files, and a configuration file has to be in
 * place before the run that reads it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "UtilRun.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/PathUtil.h"
#include "platform/shell/Shell.h"
#include "platform/win32/Machine.h"
#include "util/CommandTable.h"
#include "util/UtilCommon.h"
#include "util/UtilWorkDir.h"

namespace {

// Compared as literal text, so a new version number must be entered here as well. The quiet start
// test also needs it to be a whole line.
const char kBanner[] = "QuorvaneUtil version 0.8 [core 4.7.0220]";
const char kUsage[] = "Usage: QuorvaneUtil <Command> [Options] <arguments> [Options]\n"
                      "   QuorvaneUtil <Command> for help on a command\nWhere Commands are:\n";

// A command line against what the user sees and the exit code.
struct DispatchCase {
    std::vector<std::string> arguments;
    int exitCode;
    // Each text is looked for on its own anywhere in the output, so their order is not checked.
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
};

class UtilDispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(UtilDispatch, ShowsTheBannerThenTheUsageOrTheCommandsResult)
{
    const DispatchCase& c = GetParam();
    const UtilRun run = RunUtil(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    // Expected in every case, failed runs and unknown commands included.
    EXPECT_NE(std::string::npos, run.output.find(kBanner)) << run.output;
    for (const std::string& text : c.shown)
        EXPECT_NE(std::string::npos, run.output.find(text)) << text << "\n" << run.output;
    for (const std::string& text : c.notShown)
        EXPECT_EQ(std::string::npos, run.output.find(text)) << text << "\n" << run.output;
}

const std::string kHiddenTest = "           Test                 : Test command [#]\n";
const std::string kHiddenSvcTest = "           SvcTest              : Test QuorvaneD services [#]\n";
const std::string kShownCommand = "           DisplayLogConf       : Display module's logging configuration\n";

// Help for the program as a whole ends with 1, but help for a single command ends with 0, also
// when it appears because no argument was given. Giving some arguments but too few is an error:
// two values for RegisterQuorvaneArchiveDBParameters end with 1 and name the missing 'dbalias'.
// "#Test" must not appear because the leading # of a stored description is turned into the closing
// [#].
INSTANTIATE_TEST_SUITE_P(Cases, UtilDispatch, ::testing::Values(
    DispatchCase{{}, 1, {kUsage, kShownCommand, "     Server commands\n     ---------------\n"}, {"[#]", "#Test"}},
    DispatchCase{{"-?"}, 1, {kUsage, kShownCommand}, {"[#]"}},
    DispatchCase{{"-h"}, 1, {kUsage}, {"[#]"}},
    DispatchCase{{"-H"}, 1, {kUsage}, {"[#]"}},
    DispatchCase{{"-hh"}, 1, {kUsage, kShownCommand, kHiddenTest, kHiddenSvcTest,
                              "           SvcGetUserName       : Get user name [#]\n"}, {"#Test"}},
    DispatchCase{{"-??"}, 1, {kUsage, kHiddenTest}, {}},
    DispatchCase{{"NoSuchCommand"}, 1, {"Unknown command 'NoSuchCommand'"}, {"Usage:", "Error while executing"}},
    // Names match in any case; the messages name the command as stored.
    DispatchCase{{"displayquorvanearchivedbparameters"}, 0,
                 {"DBAlias    : ", "Command 'DisplayQuorvaneArchiveDBParameters' successfully executed."}, {}},
    DispatchCase{{"DisplayLogConf", "-?"}, 0,
                 {"Usage: QuorvaneUtil DisplayLogConf [Options] <ModuleName> [Options]", "-addxmlfile",
                  "Command 'DisplayLogConf' successfully executed."}, {"Displaying logging config"}},
    DispatchCase{{"DisplayLogConf", "-HELP"}, 0, {"Usage: QuorvaneUtil DisplayLogConf"}, {"Displaying logging config"}},
    // No argument where the command has parameters: its usage.
    DispatchCase{{"DisplayLogConf"}, 0, {"Usage: QuorvaneUtil DisplayLogConf"}, {"Displaying logging config"}},
    // A command without parameters runs without arguments.
    DispatchCase{{"Test"}, 0, {"Command 'Test' successfully executed."}, {"Usage: QuorvaneUtil Test", "Unknown sub"}},
    DispatchCase{{"DisplayLogConf", "-nosuch", "All"}, 1,
                 {"Error: unknown option 'nosuch'\n", "QuorvaneUtil DisplayLogConf [Options] <ModuleName> [Options]",
                  "Error while executing command 'DisplayLogConf'."}, {"Displaying logging config"}},
    DispatchCase{{"RegisterQuorvaneArchiveDBParameters", "user", "password"}, 1,
                 {"Error: missing argument 'dbalias'"}, {"Registering DB"}}));

// Group titles and the hidden mark, on a table of the test's own.
TEST(UtilCommandList, UnderlinesTitlesUpToTheLimitAndMarksHiddenCommands)
{
    // Longer than the 48 dashes an underline may have, so the title is printed whole above a
    // shorter line; the ten-character title gets exactly ten.
    const std::string longTitle(60, 'L');
    CArray<CCommand> table;
    table.Add(CCommand{"First", "", "Shown first", NULL});
    // An entry without a name is a group title, its text taken from the description.
    table.Add(CCommand{NULL, NULL, "Ten chars.", NULL});
    table.Add(CCommand{"Hidden", "", "#Not listed", NULL});
    // An empty description hides a command just as a leading # does. The full list then shows the
    // mark with no text before it.
    table.Add(CCommand{"NoHelp", "", "", NULL});
    table.Add(CCommand{NULL, NULL, longTitle.c_str(), NULL});
    const std::string common = "Where Commands are:\n"
                               "           First                : Shown first\n"
                               "     Ten chars.\n     ----------\n";
    const std::string longGroup = "     " + longTitle + "\n     " + std::string(48, '-') + "\n";
    // The hidden entries vanish but the title above them stays, leaving an empty group.
    EXPECT_EQ(common + longGroup, std::string(BuildCommandList(table, FALSE)));
    EXPECT_EQ(common +
                  "           Hidden               : Not listed [#]\n"
                  "           NoHelp               :  [#]\n" +
                  longGroup,
              std::string(BuildCommandList(table, TRUE)));
}

struct HostPortCase { const char* argument; const char* host; const char* port; };

class UtilHostPort : public ::testing::TestWithParam<HostPortCase> {};

TEST_P(UtilHostPort, SplitsAtTheFirstColon)
{
    const HostPortCase& c = GetParam();
    // Old contents show that both outputs are overwritten, even when the result is empty, as the
    // host of ":4600" is.
    CString host = "stale", port = "stale";
    SplitHostPortArgument(c.argument, "4558", host, port);
    EXPECT_STREQ(c.host, host);
    EXPECT_STREQ(c.port, port);
}

// The default port applies only when there is no colon: "printhost:" gives an empty port, not
// 4558. A second colon ends the port, so "a:4600:extra" yields 4600 and the rest is dropped.
INSTANTIATE_TEST_SUITE_P(Cases, UtilHostPort, ::testing::Values(
    HostPortCase{"printhost", "printhost", "4558"},
    HostPortCase{"printhost:4600", "printhost", "4600"},
    HostPortCase{":4600", "", "4600"},
    HostPortCase{"printhost:", "printhost", ""},
    HostPortCase{"a:4600:extra", "a", "4600"},
    HostPortCase{"", "", "4558"}));

// The frame's wait at the end of a run: only a failure with the option given
// takes a key. The key comes from a pipe put in place of standard input.
struct PauseCase { int result; DWORD flag; bool waits; };

class UtilPauseOnError : public ::testing::TestWithParam<PauseCase> {};

TEST_P(UtilPauseOnError, TakesAKeyOnlyAfterAFailureWithTheOption)
{
    const PauseCase& c = GetParam();
    int keys[2];
    ASSERT_EQ(0, pipe(keys));
    // The pipe holds exactly one byte and its writing end is closed before the call. A later read
    // therefore returns 1 if the key is still there or 0 at end of input, and cannot block.
    ASSERT_EQ(1, write(keys[1], "k", 1));
    close(keys[1]);
    // Kept so that the real standard input can be put back for the tests that follow.
    const int savedInput = dup(STDIN_FILENO);
    ASSERT_EQ(STDIN_FILENO, dup2(keys[0], STDIN_FILENO));
    // The duplicate made by dup2 keeps the reading end open.
    close(keys[0]);
    PauseOnErrorFlag = c.flag;
    const BOOL waited = PauseOnFailure(c.result);
    // The flag is global, so it is cleared before anything else in this process can see it.
    PauseOnErrorFlag = 0;
    char left = 0;
    // The qualified name is needed because the variable being declared already hides the function.
    const ssize_t read = ::read(STDIN_FILENO, &left, 1);
    // Restored before the expectations, with no early return between the call under test and this
    // line.
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    EXPECT_EQ(c.waits, waited != FALSE);
    EXPECT_EQ(c.waits ? 0 : 1, read) << "the key was " << (c.waits ? "not " : "") << "taken";
}

INSTANTIATE_TEST_SUITE_P(Cases, UtilPauseOnError, ::testing::Values(
    PauseCase{1, 1, true},
    PauseCase{1, 0, false},
    PauseCase{0, 1, false},
    PauseCase{0, 0, false}));

// Gives type and permission bits together, or 0 when the path cannot be examined, which the tests
// take as gone. lstat does not follow links, so a link to a private folder would not pass for the
// folder itself.
mode_t HostMode(const CString& path)
{
    struct stat info = {};
    if (::lstat(QvHostPath(path).c_str(), &info) != 0)
        return 0;
    return info.st_mode;
}

// A run's work directory is a fresh private folder, gone with its files at
// the end.
TEST(UtilWorkDir, IsPrivateUniqueAndRemovedWithItsFiles)
{
    CString first, second, errorText;
    ASSERT_TRUE(CreateUtilWorkDir(first, errorText)) << errorText;
    // The folder is also made known through the environment, not just through the output argument.
    EXPECT_STREQ(first, GetEnvironmentValue("MyQuorvaneWorkDir"));
    // A second call in the same process must give another folder, so a name built from the process
    // alone would not do.
    ASSERT_TRUE(CreateUtilWorkDir(second, errorText)) << errorText;
    EXPECT_STRNE(first, second);
    const CString parent = MakeFilePath(GetEnvironmentValue("TEMP"), "QuorvaneUtilWorkDir");
    EXPECT_STREQ(parent, GetPathPart(first, PathPartDirectory));
    // The whole mode is compared: any permission for group or others fails, as does anything that
    // is not a directory.
    for (const CString& folder : {parent, first})
        EXPECT_EQ(mode_t(S_IFDIR | 0700), HostMode(folder)) << folder;

    // A subfolder with a file in it makes a plain directory removal fail, so the removal has to
    // work through the contents.
    ASSERT_TRUE(CreateDirectory(MakeFilePath(first, "sub"), NULL));
    std::FILE* file = std::fopen(QvHostPath(MakeFilePath(first, "sub\\file.txt")).c_str(), "w");
    ASSERT_NE(nullptr, file);
    std::fclose(file);
    EXPECT_TRUE(RemoveUtilWorkDir(first, errorText)) << errorText;
    EXPECT_EQ(mode_t(0), HostMode(first));
    EXPECT_TRUE(RemoveUtilWorkDir(second, errorText)) << errorText;
}

// A link in place of the common folder is not followed.
TEST(UtilWorkDir, RefusesALinkedParent)
{
    const CString parent = MakeFilePath(GetEnvironmentValue("TEMP"), "QuorvaneUtilWorkDir");
    ASSERT_TRUE(CreateDirectory("C:\\elsewhere", NULL));
    // Needs the common folder to be absent, since symlink fails on a name that exists.
    ASSERT_EQ(0, ::symlink(QvHostPath("C:\\elsewhere").c_str(), QvHostPath(parent).c_str()));
    CString directory, errorText;
    EXPECT_FALSE(CreateUtilWorkDir(directory, errorText));
    EXPECT_NE(-1, errorText.Find("QuorvaneUtilWorkDir")) << errorText;

    // The program still runs its command and says why it had no folder.
    const UtilRun run = RunUtil({"Test"});
    EXPECT_EQ(0, run.exitCode);
    EXPECT_NE(std::string::npos, run.output.find("Unable to drop all working resources (")) << run.output;
    // Looks behind the link for entries with a dash in their name, the same pattern the next test
    // uses for leftover work folders.
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile("C:\\elsewhere\\*-*", &data);
    // The name is streamed only if the expectation fails, that is, when the search found an entry
    // and filled data.
    EXPECT_EQ(INVALID_HANDLE_VALUE, find) << data.cFileName;
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
}

TEST(UtilWorkDir, IsGoneAfterARun)
{
    const UtilRun run = RunUtil({"Test"});
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ(std::string::npos, run.output.find("Unable to drop")) << run.output;
    const CString parent = MakeFilePath(GetEnvironmentValue("TEMP"), "QuorvaneUtilWorkDir");
    // The common folder outlives the run; just the run's own folder inside it is removed.
    EXPECT_EQ(mode_t(S_IFDIR | 0700), HostMode(parent));
    WIN32_FIND_DATA data;
    // The dash in the pattern also keeps the "." and ".." entries out of the match.
    HANDLE find = FindFirstFile(MakeFilePath(parent, "*-*"), &data);
    EXPECT_EQ(INVALID_HANDLE_VALUE, find) << data.cFileName;
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
}

// What the console shows, byte for byte, and the exit code.
UtilRun RawRun(const std::vector<std::string>& arguments)
{
    // env sets the configuration folder and then starts the program with the arguments appended
    // below.
    std::vector<std::string> command = {"/usr/bin/env", "QORLOG_CONFIG_PATH=C:\\Conf", QV_QUORVANEUTIL_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess child(command);
    UtilRun run;
    // The exit is awaited before the output is read, so the last lines written are included.
    run.exitCode = child.WaitExit(60);
    run.output = child.Output();
    return run;
}

// The banner, the usage, the parser's error and the error lines all end
// their lines alike.
TEST(UtilConsole, EndsEveryLineInLineFeedAlone)
{
    const UtilRun run = RawRun({"DisplayLogConf", "-nosuch", "All"});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.output.find("Error while executing command 'DisplayLogConf'.\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find('\r')) << run.output;
}

TEST(UtilConsole, AConfigurationThatDoesNotLoadIsOneWholeLine)
{
    // CreateDirectoryA fails if the folder exists, so the test needs a machine folder without it.
    ASSERT_TRUE(CreateDirectoryA("C:\\Conf", NULL));
    // The markup breaks off inside a tag and cannot be parsed. The temporary stream closes at the
    // end of the statement, so the file is complete before the run starts.
    std::ofstream(QvHostPath("C:\\Conf\\QuorvaneUtil.qorlog.xml")) << "<logger:configuration><appender";
    const UtilRun run = RawRun({"Test"});
    EXPECT_EQ(1, run.exitCode);
    const std::string start = "Error: unable to load logging factory : ";
    // Searching backwards from position 0 can match only at the very start, so the error comes
    // before any banner.
    EXPECT_EQ(0u, run.output.rfind(start, 0)) << run.output;
    // The first line feed after the prefix must be the last character of the output, which rules
    // out both a broken message and a banner after it.
    EXPECT_EQ(run.output.size() - 1, run.output.find('\n', start.size())) << run.output;
}

// A run on a fresh machine, where no other product's library is installed:
// the preparations of the run write to the console only what its logging
// configuration asks for.
struct QuietStartCase {
    const char* label;
    const char* configuration;  // C:\Conf\QuorvaneUtil.qorlog.xml, none when null
    // Expected in this order as whole lines, with nothing before, between or after them up to the
    // banner.
    std::vector<std::string> beforeBanner;
};

// Lets a failing test print the label in place of the raw bytes of the case.
std::ostream& operator<<(std::ostream& out, const QuietStartCase& c)
{
    return out << c.label;
}

class UtilQuietStart : public ::testing::TestWithParam<QuietStartCase> {};

TEST_P(UtilQuietStart, ShowsTheBannerFirstUnlessAskedForMore)
{
    const QuietStartCase& c = GetParam();
    if (c.configuration) {
        ASSERT_TRUE(CreateDirectoryA("C:\\Conf", NULL));
        std::ofstream(QvHostPath("C:\\Conf\\QuorvaneUtil.qorlog.xml")) << c.configuration;
    }
    // The -u pairs take the library path and session variables out of the run's environment, as
    // env does; they stand before the assignment because env reads its options first.
    const UtilRun run = RunUtil({"Test"}, UtilRunSetting{.environment = {"-u", "QUORVANE_LIB_PATH", "-u",
                                                                         "QUORVANE_SESSION",
                                                                         "QORLOG_CONFIG_PATH=C:\\Conf"}});
    EXPECT_EQ(0, run.exitCode) << run.output;
    std::string expected;
    for (const std::string& line : c.beforeBanner)
        expected += line + "\n";
    expected += std::string(kBanner) + "\n";
    EXPECT_EQ(0u, run.output.rfind(expected, 0)) << run.output;
    // These texts may not appear even after the banner, whatever the configuration.
    for (const char* text : {"Not a unicode module", "Startup library could not be loaded", "Unable to start WtsApi",
                             "Unable to query session information"})
        EXPECT_EQ(std::string::npos, run.output.find(text)) << text << "\n" << run.output;
}

// The first case writes no configuration file, so the output must begin with the banner itself.
// The second sets one category to Debug and the root to error, and exactly four lines must precede
// the banner.
INSTANTIATE_TEST_SUITE_P(Cases, UtilQuietStart, ::testing::Values(
    QuietStartCase{"DefaultConfiguration", nullptr, {}},
    QuietStartCase{"PrinterOpeningAtDebug",
                   "<logger:configuration replace=\"false\">\n"
                   "    <category name=\"qorlog.Quorvane.Common.MonitorUtilities\" additivity=\"false\">\n"
                   "        <priority value=\"Debug\"/>\n"
                   "    </category>\n"
                   "    <root><priority value=\"error\"/></root>\n"
                   "</logger:configuration>\n",
                   {"Loading new system calls...", "'WINSPOOL.DRV' library loaded.",
                    "Trying to get proc address for 'OpenPrinter2W'...",
                    "'OpenPrinter2W' function supported on this OS."}}),
    [](const auto& info) { return std::string(info.param.label); });

struct TestCommandCase { std::vector<std::string> arguments; std::string shown; };

class UtilTestCommand : public ::testing::TestWithParam<TestCommandCase> {};

TEST_P(UtilTestCommand, RunsItsSubCommandAndEndsWithSuccess)
{
    const TestCommandCase& c = GetParam();
    std::vector<std::string> arguments = {"Test"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const UtilRun run = RunUtil(arguments);
    EXPECT_EQ(0, run.exitCode);
    // An empty text means the answer depends on the account running the tests, so it is worked out
    // here. That holds as long as the utility runs with the same rights as this process.
    const std::string shown = c.shown.empty() ? std::string("User is admin : ") + (IsUserAnAdmin() ? "Yes" : "No")
                                              : c.shown;
    EXPECT_NE(std::string::npos, run.output.find(shown)) << run.output;
}

// Option and sub command names match in any case, and -sc is the short form of -SubCommand. An
// unknown sub command is reported, yet the run still ends with 0.
INSTANTIATE_TEST_SUITE_P(Cases, UtilTestCommand, ::testing::Values(
    TestCommandCase{{"-sc", "isuseranadmin"}, ""},
    TestCommandCase{{"-SubCommand", "IsUserAnAdmin"}, ""},
    TestCommandCase{{"-SC", "Other"}, "Unknown sub command 'Other'."}));

} // namespace
