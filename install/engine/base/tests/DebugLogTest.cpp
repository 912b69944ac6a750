// The installer's debug log: what reaches the file and when, the banner, the
// system's error texts, and a file that stays whole and private with several
// writers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "base/DebugLog.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/WinError.h"
#include "testing/ChildProcess.h"

namespace {

// Reads in binary so that the tests see the carriage returns. A file that does not exist reads as
// empty text, so comparing with "" does not show that the file was created.
std::string Slurp(const char* windowsPath)
{
    std::ifstream in(QvHostPath(windowsPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log is the process-wide one, so what a case writes or names here would reach the next case
// if the listener in CaseState.cpp did not reset it.
class DebugLogFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CreateDirectoryA("C:\\logs", nullptr)); }
    DebugLog& m_log = GetDebugLog();
};

TEST_F(DebugLogFile, DropsLinesBeforeItsFileAndWritesEachLineAsItEnds)
{
    // A line that ends while there is no file is lost, whereas the unfinished "cut" stays pending
    // and goes to the file named next.
    m_log << "before the name" << std::endl;
    m_log << "cut";
    m_log.SetFileName("C:\\logs\\setup.log");
    // Naming the file must not push out the pending half line.
    EXPECT_EQ("", Slurp("C:\\logs\\setup.log"));
    m_log << " off" << std::endl;
    m_log << "Engine::Init: " << 42 << '!' << CStdStr(" done") << std::endl;
    EXPECT_EQ("cut off\r\nEngine::Init: 42! done\r\n", Slurp("C:\\logs\\setup.log"));
    // Text without a line end stays in memory, so the file still reads as before until flush
    // writes it out with no line end added.
    m_log << "pending";
    EXPECT_EQ("cut off\r\nEngine::Init: 42! done\r\n", Slurp("C:\\logs\\setup.log"));
    m_log.flush();
    EXPECT_EQ("cut off\r\nEngine::Init: 42! done\r\npending", Slurp("C:\\logs\\setup.log"));
}

TEST_F(DebugLogFile, AppendsToWhatTheFileHeldWhenNamedAgain)
{
    // The file exists before the log is named, so a log that truncated on opening would lose
    // "old".
    std::ofstream(QvHostPath("C:\\logs\\setup.log"), std::ios::binary) << "old\r\n";
    m_log.SetFileName("C:\\logs\\setup.log");
    m_log << "one" << std::endl;
    // Naming the same file a second time must not start it over either, or "one" would be missing
    // below.
    m_log.SetFileName("C:\\logs\\setup.log");
    m_log << "two" << std::endl;
    EXPECT_EQ("C:\\logs\\setup.log", m_log.GetFileName());
    EXPECT_EQ("old\r\none\r\ntwo\r\n", Slurp("C:\\logs\\setup.log"));
}

TEST_F(DebugLogFile, WritesTheBannerAndTheFooter)
{
    m_log.SetFileName("C:\\logs\\setup.log");
    m_log.WriteHeader("Engine.dll", "10.3.0", "Installation Engine",
                      "Do the actual install of all software and printers.");
    m_log.WriteFooter("Installation Engine");
    std::vector<std::string> lines;
    std::istringstream text(Slurp("C:\\logs\\setup.log"));
    for (std::string line; std::getline(text, line);) {
        // Tested first because back() needs a character. getline has removed the line feed, so a
        // correct line still ends in its carriage return.
        ASSERT_FALSE(line.empty());
        ASSERT_EQ('\r', line.back());
        line.pop_back();
        lines.push_back(line);
    }
    // One line with the star, the top border, the date, the four texts given to WriteHeader, the
    // bottom border and the footer.
    ASSERT_EQ(9u, lines.size());
    EXPECT_EQ("*", lines[0]);
    EXPECT_EQ("/" + std::string(71, '-') + "\\", lines[1]);
    // A corner, 71 dashes and a corner.
    EXPECT_EQ(73u, lines[1].size());
    EXPECT_EQ("| Engine.dll", lines[3]);
    EXPECT_EQ("| Version: 10.3.0", lines[4]);
    EXPECT_EQ("| Installation Engine", lines[5]);
    EXPECT_EQ("| Do the actual install of all software and printers.", lines[6]);
    EXPECT_EQ("\\" + std::string(71, '-') + "/", lines[7]);
    EXPECT_EQ(73u, lines[7].size());
    // The banner's date names the weekday and the year as the formatter gives them.
    const CStdStr weekday = DebugLog::FormatTime("%A"), year = DebugLog::FormatTime("%Y");
    EXPECT_EQ(0u, lines[2].find("| " + weekday + ", ")) << lines[2];
    EXPECT_NE(std::string::npos, lines[2].find(", " + year + " ")) << lines[2];
    EXPECT_EQ(0u, lines[8].find("* Finished Installation Engine : " + weekday + ", ")) << lines[8];
}

TEST_F(DebugLogFile, IsCreatedOwnerOnlyAndFollowsNoLink)
{
    m_log.SetFileName("C:\\logs\\setup.log");
    m_log << "private" << std::endl;
    struct stat info {};
    ASSERT_EQ(0, stat(QvHostPath("C:\\logs\\setup.log").c_str(), &info));
    // Read and write for the owner and nothing for group or others.
    EXPECT_EQ(0600u, info.st_mode & 0777);

    std::ofstream(QvHostPath("C:\\logs\\target.txt"), std::ios::binary) << "untouched";
    // The log is pointed at a link to an existing file. Had it followed the link, the line would
    // have been added after "untouched".
    ASSERT_EQ(0, symlink(QvHostPath("C:\\logs\\target.txt").c_str(), QvHostPath("C:\\logs\\link.log").c_str()));
    m_log.SetFileName("C:\\logs\\link.log");
    m_log << "through the link" << std::endl;
    EXPECT_EQ("untouched", Slurp("C:\\logs\\target.txt"));
}

TEST_F(DebugLogFile, KeepsALongPathWhole)
{
    CStdStr folder("C:\\logs\\");
    folder += CStdStr(200, 'f');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // The whole path has 8 + 200 + 1 + 150 + 4 = 363 characters, more than the usual Windows limit
    // of 260, while each single name stays below the 255 that host file systems commonly allow.
    const CStdStr name = folder + "\\" + CStdStr(150, 'n') + ".log";
    m_log.SetFileName(name);
    m_log << "far" << std::endl;
    EXPECT_EQ("far\r\n", Slurp(name.c_str()));
}

// Both writers are started before either is waited for, so that their appends can overlap. Lines
// of the two may come in any order, but each line must be whole and each writer's own lines in
// sequence.
TEST_F(DebugLogFile, TwoProcessesAppendingNeverSplitALine)
{
    const char* name = "C:\\logs\\shared.log";
    constexpr int kLines = 10000;
    ChildProcess first({QV_LOGWRITER_PATH, name, "first", std::to_string(kLines)});
    ChildProcess second({QV_LOGWRITER_PATH, name, "second", std::to_string(kLines)});
    ASSERT_TRUE(first.Started() && second.Started());
    ASSERT_EQ(0, first.WaitExit(120));
    ASSERT_EQ(0, second.WaitExit(120));
    // The number expected next from each writer, counted apart because the writers interleave
    // freely.
    std::map<std::string, int> next{{"first", 0}, {"second", 0}};
    const std::string padding(60, '.');
    std::istringstream text(Slurp(name));
    int lines = 0;
    for (std::string line; std::getline(text, line); ++lines) {
        const std::string tag = line.substr(0, line.find(' '));
        // A line torn at its start gives an unknown tag and fails here, before next[tag] below
        // could add an entry for it.
        ASSERT_TRUE(next.count(tag)) << "line " << lines << ": " << line;
        // Compares the entire line, for example "first 0 ", 60 dots and the carriage return, so a
        // piece of another line inside it or a skipped number fails.
        ASSERT_EQ(tag + " " + std::to_string(next[tag]++) + " " + padding + "\r", line) << "line " << lines;
    }
    // Catches lines missing from the end of either writer's run, which the counters alone would
    // not notice.
    EXPECT_EQ(2 * kLines, lines);
}

// The second case runs after the first in one program: the first leaves a
// file name and half a line, which the second must not inherit.
TEST_F(DebugLogFile, ACaseLeavesAFileNameAndHalfALine)
{
    m_log.SetFileName("C:\\logs\\left.log");
    m_log << "half";
    EXPECT_EQ("C:\\logs\\left.log", m_log.GetFileName());
}

// Run by itself this case passes without showing anything; it needs the case above to have run
// before it in the same process.
TEST_F(DebugLogFile, TheNextCaseStartsWithoutEither)
{
    EXPECT_EQ("", m_log.GetFileName());
    m_log.SetFileName("C:\\logs\\mine.log");
    m_log << "mine" << std::endl;
    EXPECT_EQ("mine\r\n", Slurp("C:\\logs\\mine.log"));
}

struct ErrorTextCase { DWORD code; std::string text; };

class SystemErrorText : public ::testing::TestWithParam<ErrorTextCase> {};

// System messages end in a carriage return and a line feed; the expected text keeps the first and
// drops the second. A code the system has no message for gives an empty text.
TEST_P(SystemErrorText, LosesOnlyTheLineFeed)
{
    EXPECT_EQ(GetParam().text, SystemErrorToText(GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemErrorText, ::testing::Values(
    ErrorTextCase{.code = ERROR_FILE_NOT_FOUND, .text = "The system cannot find the file specified.\r"},
    ErrorTextCase{.code = 0x20001234, .text = ""}));

} // namespace
