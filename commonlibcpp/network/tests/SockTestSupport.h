#pragma once
// What the socket wrapper's tests share: Winsock for one test, the wrapper's
// log lines recorded, and a connected pair of wrappers on loopback.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "logging/AppenderSkeleton.h"
#include "logging/LogFactory.h"
#include "logging/LoggingEvent.h"
#include "network/Sock.h"

namespace {

// Keeps every message that reaches the wrapper's logger, from Trace up.
class SockLogRecorder : public CAppenderSkeleton
{
public:
    static SockLogRecorder& Get()
    {
        // Never destroyed: the logger keeps the appender until the process ends.
        static SockLogRecorder* recorder = [] {
            auto* made = new SockLogRecorder;
            CString error;
            made->Start(error);
            CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.socket.Sock");
            logger.SetPriority(LogLevelTrace);
            logger.AddAppender(made);
            return made;
        }();
        return *recorder;
    }

    BOOL DoAppend(const CLoggingEvent& event) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(event.m_message.GetString());
        return TRUE;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.clear();
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }
    bool Has(const std::string& part)
    {
        for (const std::string& line : Lines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

private:
    SockLogRecorder() : CAppenderSkeleton("SockLogRecorder", LogLevelTrace, AppenderKindSkeleton) {}

    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// Winsock started, the log recorded afresh.
class SockTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SockLogRecorder::Get().Clear();
        ASSERT_TRUE(CSock::StartupWinsock());
    }
    void TearDown() override { CSock::CleanupWinsock(); }

    SockLogRecorder& Log() { return SockLogRecorder::Get(); }

    // A listener on 127.0.0.1 with a port of the system's choice.
    static WORD Listen(CSock& listener)
    {
        const CSockAddressList loopback("127.0.0.1");
        if (!listener.OpenListener(loopback, CSockPort((WORD)0)))
            return 0;
        CSockAddressList local;
        WORD port = 0;
        listener.GetSockName(local, port);
        return port;
    }

    // client connected to server through a fresh listener.
    static void ConnectPair(CSock& client, CSock& server)
    {
        CSock listener("listener");
        const WORD port = Listen(listener);
        ASSERT_NE(0, port);
        ASSERT_TRUE(client.Connect(CSockAddressList("127.0.0.1"), port));
        ASSERT_TRUE(listener.Accept(server, "server"));
    }
};

} // namespace
