// The copy program run as its own program against the spooler's host: a
// file reaches a network printer unchanged as one raw document, and every
// failure ends with its message and exit code 1.
#include <gmock/gmock.h>

#include <fstream>
#include <string>

#include "ToolTestSupport.h"
#include "testing/JobSink.h"
#include "testing/RawTcpPrinter.h"

namespace {

using ::testing::HasSubstr;

// Sets up a printer "Copier" whose raw TCP port is the sink's, so what the tool prints arrives in
// m_sink.
class QuorvaneCopy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_spooler.Started()) << GetLastError();
        ASSERT_NO_FATAL_FAILURE(
            qvtest::AddRawTcpPrinter("Copier", u"IP_copy", "Copy Driver", "copy.dll", m_sink.Port()));
    }

    // Writes through the host path but returns the Windows path, the form the tool takes. The
    // bytes run from a to z and start over, so byte 26 is an "a" again.
    std::string WriteFile(const char* name, size_t size)
    {
        const std::string path = QvHostPath("C:\\") + "/" + name;
        std::ofstream file(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            file.put(char('a' + i % 26));
        return QvWindowsPath(path);
    }

    SpoolerService m_spooler;
    qvtest::JobSink m_sink;
};

TEST_F(QuorvaneCopy, CopiesEveryByteAsOneDocument)
{
    // 10000 bytes take the tool three reads of its 4096-byte block (4096, 4096, 1808); with 0
    // bytes its first read already ends the loop.
    for (size_t size : {size_t(10000), size_t(0)}) {
        const std::string file = WriteFile(("job" + std::to_string(size) + ".prn").c_str(), size);
        const ToolRun run = RunTool({QV_QUORVANECOPY, file, "Copier"});
        EXPECT_EQ(0, run.exitCode) << run.output;
        EXPECT_EQ(0u, run.output.find("QuorvaneCopy version 4.7.0220\n(c) 2003-")) << run.output;
        EXPECT_THAT(run.output, HasSubstr("Copying file '" + file + "' to printer 'Copier'...\nFile '" + file
                                          + "' successfully copied to printer 'Copier' (" + std::to_string(size)
                                          + " bytes).\n"));
        // For the empty file only the exit code and the output are checked.
        if (size) {
            EXPECT_TRUE(m_sink.WaitForJob(size));
        }
    }
}

struct FailureCase {
    std::vector<std::string> arguments;
    std::string message;
};

class QuorvaneCopyFailure : public QuorvaneCopy, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(QuorvaneCopyFailure, EndsWithItsMessageAndOne)
{
    std::vector<std::string> command{QV_QUORVANECOPY};
    // The placeholder is replaced here because the cases are built outside the fixture, where
    // WriteFile cannot be called.
    for (const std::string& argument : GetParam().arguments)
        command.push_back(argument == "<file>" ? WriteFile("some.prn", 10) : argument);
    const ToolRun run = RunTool(command);
    EXPECT_EQ(1, run.exitCode);
    EXPECT_THAT(run.output, HasSubstr(GetParam().message)) << run.output;
    // Each case ends before the tool starts a document, so the sink must have received nothing.
    EXPECT_TRUE(m_sink.Sizes().empty());
}

// The first case gives one argument, so argc is 2 and the usage text appears. The other messages
// stop at the bracket, after which the system's error text follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuorvaneCopyFailure,
    ::testing::Values(FailureCase{{"<file>"}, "\nUsage: QuorvaneCopy <FileName> <PrinterName>\n"},
                      FailureCase{{"<file>", "No Such Printer"}, "Error: unable to open printer 'No Such Printer' ("},
                      FailureCase{{"C:\\missing.prn", "Copier"}, "Error: unable to open file 'C:\\missing.prn' ("}));

} // namespace
