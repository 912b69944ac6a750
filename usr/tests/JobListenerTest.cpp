// The agent's job listener on a real loopback port, its notifications
// dispatched by the page window's message loop: the job file of each
// connection in the work directory, the requests, the connections that fail
// and the senders that are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EnginePageTestSupport.h"
#include "GhostscriptFolder.h"
#include "platform/ui/MessageBox.h"
#include "testing/ChildProcess.h"

namespace {

// The routing timer stands still: the jobs stay in the list for the test.
class JobListener : public EnginePageTest
{
protected:
    void SetUp() override
    {
        EnginePageTest::SetUp();
        auto page = std::make_unique<CPPBackProcess>();
        page->SetCloseRequestHandler([this] { ++m_closeRequests; });
        StartPage(std::move(page));
    }

    // Waits until the list holds that many records, all ready.
    bool AllReady(int count)
    {
        return QvUiPumpUntil([&] {
            CPrintDatasUSRArray& jobs = m_page->GetJobs();
            if (jobs.GetCount() != count)
                return false;
            for (int i = 0; i < count; ++i) {
                CPrintDatasUSR record;
                if (!jobs.GetAt(i, record) || !record.Ready)
                    return false;
            }
            return true;
        }, 10000);
    }
    std::vector<CPrintDatasUSR> TakeAll()
    {
        std::vector<CPrintDatasUSR> records;
        CPrintDatasUSR record;
        while (m_page->GetJobs().TakeFirst(record))
            records.push_back(record);
        return records;
    }

    int m_closeRequests = 0;
};

}

TEST_F(JobListener, StoresEachJobInArrivalOrderWithItsBytes)
{
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (char)(i * 13 % 256);
    // The first connection finishes last; the header comes in two pieces.
    SOCKET first = Connect();
    SOCKET second = Connect();
    const std::string firstHeader = HeaderBytes("Sales (Q3)/final", 1);
    Send(first, firstHeader.substr(0, 1000));
    QvUiPumpUntil([] { return false; }, 50);
    Send(first, firstHeader.substr(1000));
    ASSERT_TRUE(QvUiPumpUntil([&] {
        CPrintDatasUSR record;
        return m_page->GetJobs().GetAt(0, record) && record.HeaderReceived;
    }, 10000));
    Send(second, HeaderBytes("", 3) + "small");
    closesocket(second);
    ASSERT_TRUE(QvUiPumpUntil([&] {
        CPrintDatasUSR record;
        return m_page->GetJobs().GetAt(1, record) && record.Ready;
    }, 10000));
    Send(first, big);
    closesocket(first);
    ASSERT_TRUE(AllReady(2));

    std::vector<CPrintDatasUSR> records = TakeAll();
    ASSERT_EQ(2u, records.size());
    const CString workDir = CQuorvaneCommon::GetUsrWorkDir();
    EXPECT_EQ(std::string(workDir) + "\\Sales (Q3)_final-1.~vtp", (LPCTSTR)records[0].spoolFileName);
    EXPECT_TRUE(big == ReadHostFile(records[0].spoolFileName)) << "the job's bytes, exactly";
    EXPECT_EQ((int)big.size(), records[0].TotalBytes);
    EXPECT_STREQ("alice", records[0].Header.UserName);
    EXPECT_EQ(std::string(workDir) + "\\-2.~vtp", (LPCTSTR)records[1].spoolFileName);
    EXPECT_EQ("small", ReadHostFile(records[1].spoolFileName));
    EXPECT_EQ(INVALID_SOCKET, records[1].socketId);
}

TEST_F(JobListener, RequestsCreateNoFile)
{
    m_page->SetNextJobNumber(65535);
    ASSERT_TRUE(CreateDirectoryA("C:\\Users\\alice", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    WriteHostFile("C:\\Users\\alice\\report.pdf", "%PDF-1.4\n");
    SOCKET sendTo = Connect();
    Send(sendTo, HeaderBytes("C:\\Users\\alice\\report.pdf", USR_REQUEST_SENDTO) + "dropped");
    closesocket(sendTo);
    SOCKET empty = Connect();
    closesocket(empty);
    ASSERT_TRUE(AllReady(2));
    SOCKET close = Connect();
    Send(close, HeaderBytes("", USR_REQUEST_CLOSE));
    ASSERT_TRUE(QvUiPumpUntil([&] { return m_closeRequests == 1; }, 10000));
    closesocket(close);
    SOCKET job = Connect();
    Send(job, HeaderBytes("wrap", 1));
    closesocket(job);
    ASSERT_TRUE(AllReady(4));

    std::vector<CPrintDatasUSR> records = TakeAll();
    ASSERT_EQ(4u, records.size());
    EXPECT_EQ(1, records[0].IsSendTo);
    EXPECT_STREQ("C:\\Users\\alice\\report.pdf", records[0].spoolFileName);
    EXPECT_EQ(0, records[0].TotalBytes);
    EXPECT_TRUE(records[1].spoolFileName.IsEmpty()) << "closed before any byte";
    EXPECT_EQ(USR_REQUEST_CLOSE, records[2].Header.PortType);
    EXPECT_TRUE(records[2].spoolFileName.IsEmpty());
    EXPECT_EQ(std::string(CQuorvaneCommon::GetUsrWorkDir()) + "\\wrap-65535.~vtp", (LPCTSTR)records[3].spoolFileName);
    EXPECT_EQ(0, m_page->GetNextJobNumber()) << "the job number wraps to 0";
}

// A send-to request goes on only for a PDF file its user can read.
TEST_F(JobListener, SendToTakesOnlyAReadablePdfFile)
{
    ASSERT_TRUE(CreateDirectoryA("C:\\Docs", nullptr));
    WriteHostFile("C:\\Docs\\notes.pdf", "plain text, whatever its name");
    ASSERT_EQ(0, ::mkfifo(QvHostPath("C:\\Docs\\pipe.pdf").c_str(), 0600));
    for (const char* path : {"C:\\Docs\\missing.pdf", "C:\\Docs", "C:\\Docs\\notes.pdf", "C:\\Docs\\pipe.pdf",
                             "Z:\\dev\\zero"}) {
        SOCKET sendTo = Connect();
        Send(sendTo, HeaderBytes(path, USR_REQUEST_SENDTO));
        closesocket(sendTo);
        EXPECT_TRUE(QvUiPumpUntil([&] { return m_page->GetJobs().GetCount() == 0; }, 10000)) << path;
    }
    WriteHostFile("C:\\Docs\\real.pdf", "%PDF-1.7\n%...");
    SOCKET sendTo = Connect();
    Send(sendTo, HeaderBytes("C:\\Docs\\real.pdf", USR_REQUEST_SENDTO));
    closesocket(sendTo);
    ASSERT_TRUE(AllReady(1));
    EXPECT_EQ(1, TakeAll()[0].IsSendTo);
}

// A connection that fails leaves neither a record nor a job file, and the job
// behind it goes on.
struct FailedCase { const char* what; std::string sent; };

class JobListenerFailure : public JobListener, public ::testing::WithParamInterface<FailedCase> {};

TEST_P(JobListenerFailure, DropsTheRecordAndKeepsTheNextJob)
{
    SOCKET bad = Connect();
    SOCKET good = Connect();
    Send(bad, GetParam().sent);
    closesocket(bad);
    Send(good, HeaderBytes("next", 1) + "data");
    closesocket(good);
    ASSERT_TRUE(AllReady(1));
    std::vector<CPrintDatasUSR> records = TakeAll();
    ASSERT_EQ(1u, records.size());
    EXPECT_STREQ("next", records[0].Header.DocName);
    EXPECT_EQ("data", ReadHostFile(records[0].spoolFileName));
}

INSTANTIATE_TEST_SUITE_P(Headers, JobListenerFailure, ::testing::Values(
    FailedCase{"cut off", HeaderBytes("short", 1).substr(0, 2000)},
    FailedCase{"no terminating zero", [] {
        std::string h = HeaderBytes("x", 1);
        h.replace(8, 512, std::string(512, 'x'));
        return h + "data";
    }()}));

// Requests count only from the agent's own user and print jobs only from
// the spooler's account: another local user's process may connect, and is
// refused, leaving neither a record nor a job file.
class JobListenerRefusal : public JobListener, public ::testing::WithParamInterface<DWORD> {};

TEST_P(JobListenerRefusal, ClosesTheConnectionAndLeavesNothing)
{
    const CString sent = "C:\\Temp\\sent";
    WriteHostFile(sent, HeaderBytes("C:\\Temp\\x.pdf", GetParam()) + "data of mallory");
    // The sender reads until the agent closes the connection.
    ChildProcess sender({"/usr/bin/env", "QUORVANE_USER=mallory", "/bin/bash", "-c",
                         "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(m_port) + " && cat '" + QvHostPath(sent)
                             + "' >&3 && cat <&3 >/dev/null"});
    ASSERT_TRUE(sender.Started());
    // The sender's end wakes no message loop: the page's messages run a few
    // milliseconds at a time until it has ended.
    bool ended = false;
    for (int round = 0; round < 1000 && !ended; ++round) {
        QvUiPumpUntil([] { return false; }, 10);
        ended = sender.WaitExit(0) != -1;
    }
    ASSERT_TRUE(ended) << sender.Output();
    EXPECT_EQ(0, m_page->GetJobs().GetCount());
    EXPECT_EQ(0, m_closeRequests);
    EXPECT_TRUE(std::filesystem::is_empty(QvHostPath(CQuorvaneCommon::GetUsrWorkDir())));

    SOCKET job = Connect();
    Send(job, HeaderBytes("mine", 1));
    closesocket(job);
    ASSERT_TRUE(AllReady(1));
    std::vector<CPrintDatasUSR> records = TakeAll();
    ASSERT_EQ(1u, records.size());
    EXPECT_STREQ("mine", records[0].Header.DocName);
}

INSTANTIATE_TEST_SUITE_P(Codes, JobListenerRefusal,
                         ::testing::Values(USR_REQUEST_CLOSE, USR_REQUEST_SENDTO, (DWORD)1, (DWORD)6));

namespace {

// Pumps the page's messages until the process has ended.
bool PumpUntilEnded(ChildProcess& process)
{
    // The sender's end wakes no message loop: a few milliseconds at a time.
    for (int round = 0; round < 1000; ++round) {
        if (process.WaitExit(0) != -1)
            return true;
        QvUiPumpUntil([] { return false; }, 10);
    }
    return false;
}

// Who may hand a print job to the agent of alice's session.
struct SenderCase { const char* name; const char* account; bool taken; };

class JobListenerSender : public EnginePageTest, public ::testing::WithParamInterface<SenderCase>
{
protected:
    void SetUp() override
    {
        // The agent runs as the session's user, not as the spooler's account.
        ::setenv("QUORVANE_USER", "alice", 1);
        EnginePageTest::SetUp();
        StartPage(std::make_unique<CPPBackProcess>());
    }

    SavedVariables m_saved{"QUORVANE_USER"};
};

}

TEST_P(JobListenerSender, TakesPrintJobsOnlyFromTheSpoolerAdministratorsAndTheUser)
{
    const SenderCase& c = GetParam();
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRAlertFinalUsers(1));
    const CString sent = "C:\\Temp\\sent";
    WriteHostFile(sent, HeaderBytes("job", 1) + "data");
    ChildProcess sender(SenderCommand(c.account, m_port, QvHostPath(sent), "0.2"));
    ASSERT_TRUE(sender.Started());
    ASSERT_TRUE(PumpUntilEnded(sender)) << sender.Output();
    CPrintDatasUSRArray& jobs = m_page->GetJobs();
    if (!c.taken) {
        // The sender does not wait for the agent: the refusal may come after
        // it has ended.
        std::vector<QvMessageBoxRecord> boxes;
        EXPECT_TRUE(QvUiPumpUntil([&] {
            for (const QvMessageBoxRecord& box : QvTakeMessageBoxes())
                boxes.push_back(box);
            return !boxes.empty();
        }, 10000));
        EXPECT_EQ(1u, boxes.size()) << "the user hears of the job refused";
        EXPECT_EQ(0, jobs.GetCount());
        EXPECT_TRUE(std::filesystem::is_empty(QvHostPath(CQuorvaneCommon::GetUsrWorkDir())));
        return;
    }
    ASSERT_TRUE(WaitReady(0));
    CPrintDatasUSR record;
    ASSERT_TRUE(jobs.GetAt(0, record));
    EXPECT_EQ("data", ReadHostFile(record.spoolFileName));
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Accounts, JobListenerSender, ::testing::Values(
    SenderCase{.name = "SessionUser", .account = "alice", .taken = true},
    SenderCase{.name = "Administrator", .account = "Administrator", .taken = true},
    SenderCase{.name = "SpoolerAccount", .account = nullptr, .taken = true},
    SenderCase{.name = "OtherUser", .account = "mallory", .taken = false},
    SenderCase{.name = "Guest", .account = "Guest", .taken = false}),
    [](const ::testing::TestParamInfo<SenderCase>& info) { return std::string(info.param.name); });

namespace {

// The engine whose raw route only records the documents it was given.
class CRawRecordingEngine : public CPPBackProcess
{
public:
    std::vector<std::string> routed;

    void PrintRawOnStation(LPCTSTR, const CPrintDatasUSR& record, LPCTSTR) override
    {
        routed.push_back(record.Header.DocName);
    }
};

class JobListenerIdle : public EnginePageTest
{
protected:
    void SetUp() override
    {
        EnginePageTest::SetUp();
        auto engine = std::make_unique<CRawRecordingEngine>();
        m_engine = engine.get();
        StartPage(std::move(engine));
    }

    CRawRecordingEngine* m_engine = nullptr;
};

}

// Another account's connection that sends nothing holds back no job of the
// user's, and goes once its header is overdue, with the user told.
TEST_F(JobListenerIdle, AnIdleConnectionHoldsBackNoJobAndIsClosedInTime)
{
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRAlertFinalUsers(1));
    ChildProcess idle(SenderCommand("mallory", m_port, "", ""));
    ASSERT_TRUE(idle.Started());
    ASSERT_TRUE(QvUiPumpUntil([&] { return m_page->GetJobs().GetCount() == 1; }, 10000)) << idle.Output();

    SOCKET job = Connect();
    Send(job, HeaderBytes("mine", 1) + "data");
    closesocket(job);
    ASSERT_TRUE(WaitReady(1));
    Tick();
    EXPECT_EQ(std::vector<std::string>{"mine"}, m_engine->routed);

    QvUiAdvanceClock(JOB_HEADER_TIMEOUT);
    QvUiPumpUntilIdle();
    EXPECT_TRUE(PumpUntilEnded(idle)) << "the agent closes the idle connection";
    EXPECT_EQ(0, m_page->GetJobs().GetCount());
    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size()) << "the user hears of the connection that brought no job";
    EXPECT_EQ("Error", boxes[0].caption);
}

// An agent started again at once takes its port back from the connections
// its predecessor closed; a second agent of the session still finds it held.
TEST_F(JobListenerIdle, ARestartedAgentBindsItsPortAndASecondOneDoesNot)
{
    // The page closes a connection first, which leaves its end waiting on
    // the port once the peer closes too.
    SOCKET before = Connect();
    m_page->DestroyWindow();
    m_page.reset();
    closesocket(before);

    StartPage(std::make_unique<CPPBackProcess>());
    CPPBackProcess second;
    ASSERT_TRUE(second.Create(IDD_PP_BACKPROCESS));
    EXPECT_NE(-1, second.GetLastErrorText().Find("Unable to bind socket")) << (LPCTSTR)second.GetLastErrorText();
    second.DestroyWindow();

    SOCKET job = Connect();
    Send(job, HeaderBytes("after", 1) + "data");
    closesocket(job);
    ASSERT_TRUE(WaitReady(0));
}

