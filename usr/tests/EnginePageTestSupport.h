#pragma once
// The world of the agent's engine page in a test: Winsock, the temporary and
// work folders, this session's agent port on a free loopback port, and the
// tick count held still, so that the routing timer ticks only when the test
// moves the clock on. The page's window is made as the sheet makes it, so its
// start-up runs.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/UiTest.h"
#include "platform/win32/Environment.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "platform/win32/TestClock.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/QuorvaneCommonFiles.h"
#include "settings/QuorvaneSettings.h"
#include "testing/HostFiles.h"
#include "testing/LoopbackSockets.h"
#include "usr/PPBackProcess.h"

namespace {

inline std::string ReadHostFile(const CString& path)
{
    return ReadHost(QvHostPath(path));
}

inline void WriteHostFile(const CString& path, const std::string& bytes)
{
    WriteHost(QvHostPath(path), bytes);
}

inline std::string HeaderBytes(const char* docName, DWORD portType)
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

// A local process of the account (none: the host user's, as the machine's
// services run) that connects to the agent's port and sends the file, then
// holds its end for the seconds given, as a sender that lets go a moment
// after its last byte; with no file it sends nothing and holds its end until
// the agent closes the connection.
inline std::vector<std::string> SenderCommand(const char* account, u_short port, const std::string& file,
                                              const std::string& holdSeconds)
{
    std::vector<std::string> command{"/usr/bin/env"};
    if (account)
        command.push_back(std::string("QUORVANE_USER=") + account);
    else
        command.insert(command.end(), {"-u", "QUORVANE_USER"});
    const std::string connect = "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port);
    command.insert(command.end(), {"/bin/bash", "-c",
                                   file.empty() ? connect + " && cat <&3 >/dev/null"
                                                : connect + " && cat '" + file + "' >&3 && sleep " + holdSeconds});
    return command;
}

class EnginePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
        ASSERT_TRUE(CreateDirectoryA("C:\\Temp", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        ASSERT_TRUE(SetEnvironmentVariableA("TEMP", "C:\\Temp"));
        // The agent binds its port later: a port below the host's range of
        // ephemeral ports cannot be taken meanwhile by the end of some other
        // program's connection.
        std::random_device seed;
        std::mt19937 pick(seed());
        for (int attempt = 0; attempt < 100 && m_port == 0; ++attempt) {
            SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in address = qvtest::Loopback((u_short)(20000 + pick() % 12000));
            if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
                m_port = qvtest::PortOf(probe);
            closesocket(probe);
        }
        ASSERT_NE(0, m_port);
        DWORD session = 0;
        ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(m_port - session));
        QvUiAdvanceClock(0);
    }

    void TearDown() override
    {
        if (m_page && m_page->m_hWnd)
            m_page->DestroyWindow();
        m_page.reset();
        QvUiPumpUntilIdle();
        QvSetTestTicks(NULL);
        WSACleanup();
    }

    // The page's window and its start-up, which creates the work folder and
    // the listener and starts the routing timer.
    void StartPage(std::unique_ptr<CPPBackProcess> page)
    {
        m_page = std::move(page);
        ASSERT_TRUE(m_page->Create(IDD_PP_BACKPROCESS));
        ASSERT_TRUE(m_page->GetLastErrorText().IsEmpty()) << (LPCTSTR)m_page->GetLastErrorText();
    }

    // One tick of the routing timer.
    static void Tick()
    {
        QvUiAdvanceClock(BACKPROCESS_TIMER_PERIOD);
        QvUiPumpUntilIdle();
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

    // Whether the record at the index is ready, waiting for its close.
    bool WaitReady(int index)
    {
        return QvUiPumpUntil([&] {
            CPrintDatasUSR record;
            return m_page->GetJobs().GetAt(index, record) && record.Ready;
        }, 10000);
    }

    u_short m_port = 0;
    std::unique_ptr<CPPBackProcess> m_page;
};

} // namespace
