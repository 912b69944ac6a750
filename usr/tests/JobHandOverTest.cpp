// What the agent makes of a job's connection beyond its bytes: the job file's
// name and mode, the log lines a document's name goes into, and a connection
// that breaks before the job's end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../commonlibcpp/channels/tests/ChannelTestSupport.h"
#include "EnginePageTestSupport.h"
#include "GhostscriptFolder.h"
#include "testing/LogCapture.h"

namespace {

qvtest::LogCapture& AgentLog()
{
    static qvtest::LogCapture& capture =
        (new qvtest::LogCapture("HandOverTrace"))->Attach("qorlog.Quorvane.QuorvaneUsr.PPBackProcess");
    return capture;
}

// The routing timer stands still: ready jobs stay in the list for the test.
class JobHandOver : public EnginePageTest
{
protected:
    void SetUp() override
    {
        EnginePageTest::SetUp();
        AgentLog().Clear();
        StartPage(std::make_unique<CPPBackProcess>());
    }

    CPrintDatasUSR First()
    {
        CPrintDatasUSR record;
        m_page->GetJobs().GetAt(0, record);
        return record;
    }

    // Sends the job whole and waits until it is ready.
    CPrintDatasUSR Deliver(const std::string& docName, const std::string& data)
    {
        SOCKET job = Connect();
        Send(job, HeaderBytes(docName.c_str(), 1) + data);
        closesocket(job);
        EXPECT_TRUE(WaitReady(0)) << AgentLog().Text();
        CPrintDatasUSR record;
        m_page->GetJobs().TakeFirst(record);
        return record;
    }
};

} // namespace

// A header's name may fill its 511 bytes, more than a file system takes for a
// name: the job file's name is cut, the job number keeps it apart from
// another cut to the same text, and the job keeps its name.
TEST_F(JobHandOver, LongDocumentNameGetsAShortJobFile)
{
    const std::string longName(511, 'r');
    const CPrintDatasUSR first = Deliver(longName, "first");
    const CPrintDatasUSR second = Deliver(longName.substr(0, 300) + "!", "second");

    const std::string firstName = std::filesystem::path(QvHostPath(first.spoolFileName)).filename().string();
    const std::string secondName = std::filesystem::path(QvHostPath(second.spoolFileName)).filename().string();
    EXPECT_LE(firstName.size(), 255u) << firstName;
    EXPECT_NE(firstName, secondName);
    EXPECT_TRUE(firstName.starts_with("rrrr")) << firstName;
    EXPECT_TRUE(firstName.ends_with("-1.~vtp")) << firstName;
    EXPECT_EQ("first", ReadHostFile(first.spoolFileName));
    EXPECT_EQ("second", ReadHostFile(second.spoolFileName));
    EXPECT_EQ(longName, first.Header.DocName) << "the document keeps its whole name";
}

// A document's name is the printing user's text: a line end in it must not
// end the agent's log line and start one that looks like the agent's own.
TEST_F(JobHandOver, ControlCharactersOfADocumentNameAreWrittenOutInTheLog)
{
    const std::string forged = "report\r\n2026-01-01 00:00:00,000 [INFO ] forged\x1b[2J";
    const CPrintDatasUSR record = Deliver(forged, "data");
    m_page->ComputePrintingDatas(const_cast<CPrintDatasUSR&>(record));

    EXPECT_TRUE(AgentLog().Mentions("DocName:report\\x0D\\x0A2026-01-01 00:00:00,000 [INFO ] forged\\x1B[2J)"))
        << AgentLog().Text();
    EXPECT_TRUE(AgentLog().Mentions("DocName:'report\\x0D\\x0A2026")) << AgentLog().Text();
    for (const std::string& line : AgentLog().Lines()) {
        if (line.find("report") != std::string::npos) {
            EXPECT_EQ(std::string::npos, line.find_first_of("\r\n\x1b")) << line;
        }
    }
    EXPECT_EQ(forged, record.Header.DocName) << "only the log shows it written out";
}

// Another account of the host must not read a job while it arrives, nor a
// job file that stays behind.
TEST_F(JobHandOver, JobFileIsTheUsersAlone)
{
    // A file of the same name left by an earlier agent keeps no mode of its own.
    const CString leftBehind = CQuorvaneCommon::GetUsrWorkDir() + "\\private-1.~vtp";
    WriteHostFile(leftBehind, "old job");
    ASSERT_EQ(0, ::chmod(QvHostPath(leftBehind).c_str(), 0666));
    SOCKET job = Connect();
    Send(job, HeaderBytes("private", 1) + "part");
    ASSERT_TRUE(QvUiPumpUntil([&] { return First().TotalBytes == 4; }, 10000)) << AgentLog().Text();
    struct stat arriving = {};
    ASSERT_EQ(0, ::stat(QvHostPath(First().spoolFileName).c_str(), &arriving));
    EXPECT_EQ(0600u, arriving.st_mode & 07777) << "while it arrives";
    closesocket(job);
    ASSERT_TRUE(WaitReady(0));
    struct stat ready = {};
    ASSERT_EQ(0, ::stat(QvHostPath(First().spoolFileName).c_str(), &ready));
    EXPECT_EQ(0600u, ready.st_mode & 07777);
    EXPECT_EQ("part", ReadHostFile(First().spoolFileName));
}

// A sender that resets the connection has not sent the job's end: the part
// that came is no job. It is reported, leaves no file, and the job behind it
// goes on.
TEST_F(JobHandOver, ResetConnectionIsALostJob)
{
    SOCKET cut = Connect();
    SOCKET next = Connect();
    Send(cut, HeaderBytes("cut short", 1) + std::string(100000, 'c'));
    ASSERT_TRUE(QvUiPumpUntil([&] { return First().TotalBytes > 0; }, 10000)) << AgentLog().Text();
    const CString cutFile = First().spoolFileName;
    LINGER reset{1, 0};
    ASSERT_EQ(0, setsockopt(cut, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset));
    closesocket(cut);
    Send(next, HeaderBytes("whole", 1) + "all of it");
    closesocket(next);
    ASSERT_TRUE(QvUiPumpUntil([&] {
        return m_page->GetJobs().GetCount() == 1 && First().Ready;
    }, 10000)) << AgentLog().Text();

    EXPECT_STREQ("whole", First().Header.DocName);
    EXPECT_FALSE(std::filesystem::exists(QvHostPath(cutFile))) << (LPCTSTR)cutFile;
    EXPECT_TRUE(AgentLog().Mentions("Print job lost: 'cut short' of printer '': its connection was broken")) << AgentLog().Text();
    EXPECT_FALSE(AgentLog().Mentions("(DocName:cut short)")) << "never ready for printing";
}

// The workstation's printer of the session prints the job under its own
// name, however long, whatever name its job file got.
class JobHandOverToWorkstation : public JobHandOver
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
        ASSERT_NO_FATAL_FAILURE(JobHandOver::SetUp());
        m_client = std::make_unique<Workstation>();
        ASSERT_TRUE(m_client->Ready());
    }

    void TearDown() override
    {
        JobHandOver::TearDown();
        m_client.reset();
    }

    SavedVariables m_saved{"QUORVANE_SESSION", "QUORVANE_LIB_PATH"};
    std::unique_ptr<Workstation> m_client;
};

TEST_F(JobHandOverToWorkstation, LongDocumentNameReachesTheWorkstationWhole)
{
    const std::string longName = "Quarterly " + std::string(501, 'q');
    UsrHeaderInfos header = UsrEmptyHeader();
    header.RecordSize = USR_HEADER_SIZE;
    UsrSetHeaderText(header.DocName, longName.c_str());
    UsrSetHeaderText(header.UserName, "alice");
    UsrSetHeaderText(header.PrinterName, "Quorvane Channel");
    UsrSetHeaderText(header.RemotePrinter, "Front Desk");
    header.PortType = PortTypeQuorvaneChannel;
    BYTE bytes[USR_HEADER_SIZE];
    UsrEncodeHeader(header, bytes);
    SOCKET job = Connect();
    Send(job, std::string(reinterpret_cast<char*>(bytes), USR_HEADER_SIZE) + "raw page");
    closesocket(job);
    ASSERT_TRUE(WaitReady(0)) << AgentLog().Text();
    CPrintDatasUSR record;
    ASSERT_TRUE(m_page->GetJobs().TakeFirst(record));
    m_page->ComputePrintingDatas(record);

    ASSERT_TRUE(m_client->JournalGets("ChannelClose QORPRT")) << m_client->Journal();
    EXPECT_NE(std::string::npos, m_client->Journal().find("WinPrinterOpen 1 Front Desk|" + longName + "|"))
        << m_client->Journal();
    EXPECT_EQ("raw page", ReadHostFile(m_client->File("printer-1.prn")));
}
