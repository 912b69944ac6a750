// The agent's job listener on a real loopback port, its notifications
// dispatched by the page window's message loop: the job file of each
// connection in the work directory, the requests, and the connections that
// fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"
#include "platform/win32/Environment.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/QuorvaneCommonFiles.h"
#include "settings/QuorvaneSettings.h"
#include "testing/LogCapture.h"
#include "testing/LoopbackSockets.h"
#include "usr/PPBackProcess.h"

namespace {

CPPBackProcess* g_page = nullptr;

LRESULT CALLBACK PageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_QV_SOCKET_EVENT && g_page) {
        g_page->OnSocketEvent((SOCKET)wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::string ReadFile(const CString& path)
{
    std::ifstream in(QvHostPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string HeaderBytes(const char* docName, DWORD portType)
{
    UsrHeaderInfos header = UsrEmptyHeader();
    header.RecordSize = USR_HEADER_SIZE;
    UsrSetHeaderText(header.DocName, docName);
    UsrSetHeaderText(header.UserName, "alice");
    header.PortType = portType;
    BYTE bytes[USR_HEADER_SIZE];
    UsrEncodeHeader(header, bytes);
    return std::string(reinterpret_cast<char*>(bytes), USR_HEADER_SIZE);
}

class JobListener : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = PageProcedure;
            windowClass.lpszClassName = "QvJobListenerTestPage";
            return RegisterClassA(&windowClass) != 0;
        }();
        ASSERT_TRUE(registered);
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
        ASSERT_TRUE(CreateDirectoryA("C:\\Temp", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        ASSERT_TRUE(SetEnvironmentVariableA("TEMP", "C:\\Temp"));
        ASSERT_TRUE(CreateDirectoryA(CQuorvaneCommon::GetUsrWorkDir(), nullptr));
        // A free loopback port for this session's agent.
        SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = qvtest::Loopback(0);
        ASSERT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
        m_port = qvtest::PortOf(probe);
        closesocket(probe);
        DWORD session = 0;
        ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(m_port - session));

        m_window = CreateWindowExA(0, "QvJobListenerTestPage", "<<Trace>>", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, NULL,
                                   NULL, NULL, NULL);
        ASSERT_TRUE(m_window);
        m_page = std::make_unique<CPPBackProcess>(m_window, [this] { ++m_closeRequests; });
        g_page = m_page.get();
        ASSERT_TRUE(m_page->CreateJobListener()) << (LPCTSTR)m_page->GetLastErrorText();
    }
    void TearDown() override
    {
        g_page = nullptr;
        m_page.reset();
        if (IsWindow(m_window))
            DestroyWindow(m_window);
        QvUiPumpUntilIdle();
        WSACleanup();
    }

    // Connects and waits for the page to accept: a sender that closes before
    // it is accepted is no longer known, and is refused.
    SOCKET Connect()
    {
        const int before = m_page->GetJobs().GetCount();
        SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = qvtest::Loopback(m_port);
        EXPECT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
        EXPECT_TRUE(QvUiPumpUntil([&] { return m_page->GetJobs().GetCount() > before; }, 10000));
        return client;
    }
    static void Send(SOCKET client, const std::string& bytes)
    {
        EXPECT_EQ((int)bytes.size(), send(client, bytes.data(), (int)bytes.size(), 0));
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

    u_short m_port = 0;
    HWND m_window = NULL;
    std::unique_ptr<CPPBackProcess> m_page;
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
    EXPECT_TRUE(big == ReadFile(records[0].spoolFileName)) << "the job's bytes, exactly";
    EXPECT_EQ((int)big.size(), records[0].TotalBytes);
    EXPECT_STREQ("alice", records[0].Header.UserName);
    EXPECT_EQ(std::string(workDir) + "\\-2.~vtp", (LPCTSTR)records[1].spoolFileName);
    EXPECT_EQ("small", ReadFile(records[1].spoolFileName));
    EXPECT_EQ(INVALID_SOCKET, records[1].socketId);
}

TEST_F(JobListener, RequestsCreateNoFile)
{
    m_page->SetNextJobNumber(65535);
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
    EXPECT_EQ("data", ReadFile(records[0].spoolFileName));
}

INSTANTIATE_TEST_SUITE_P(Headers, JobListenerFailure, ::testing::Values(
    FailedCase{"cut off", HeaderBytes("short", 1).substr(0, 2000)},
    FailedCase{"no terminating zero", [] {
        std::string h = HeaderBytes("x", 1);
        h.replace(8, 512, std::string(512, 'x'));
        return h + "data";
    }()}));

// A request to end the agent or to print a PDF counts only from the agent's
// own user: another local user's process may connect, and is refused.
TEST_F(JobListener, RequestsOfAnotherUserAreRefused)
{
    // A logger keeps its appenders for the life of the process.
    static qvtest::LogCapture& capture =
        (new qvtest::LogCapture("JobListenerTrace"))->Attach("qorlog.Quorvane.QuorvaneUsr.PPBackProcess");
    capture.Clear();
    for (DWORD code : {USR_REQUEST_CLOSE, USR_REQUEST_SENDTO}) {
        const std::string path = QvHostPath(("C:\\Temp\\request" + std::to_string(code)).c_str());
        std::ofstream(path, std::ios::binary) << HeaderBytes("C:\\Temp\\x.pdf", code);
        // The sender stays connected until the agent closes the connection,
        // in the background, as the agent must go on running to do so.
        const std::string command = "QUORVANE_USER=mallory timeout 10 bash -c 'exec 3<>/dev/tcp/127.0.0.1/"
                                    + std::to_string(m_port) + "; cat \"" + path + "\" >&3; cat <&3 >/dev/null' &";
        ASSERT_EQ(0, std::system(command.c_str()));
    }
    ASSERT_TRUE(QvUiPumpUntil([&] {
        const std::string text = capture.Text();
        return text.find("Request 9999 refused: sent by user 'mallory'") != std::string::npos
               && text.find("Request 901 refused: sent by user 'mallory'") != std::string::npos;
    }, 10000)) << capture.Text();
    SOCKET job = Connect();
    Send(job, HeaderBytes("mine", 1));
    closesocket(job);
    ASSERT_TRUE(AllReady(1));
    EXPECT_EQ(0, m_closeRequests);
    std::vector<CPrintDatasUSR> records = TakeAll();
    ASSERT_EQ(1u, records.size());
    EXPECT_STREQ("mine", records[0].Header.DocName);
}
