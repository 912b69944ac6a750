#pragma once
// What the socket wrapper's tests share: Winsock for one test, the wrapper's
// log lines recorded, and a connected pair of wrappers on loopback.
#include <gtest/gtest.h>

#include <string>

#include "testing/LogCapture.h"
#include "network/Sock.h"

namespace {

// Every message that reaches the wrapper's logger, from Trace up. Never
// destroyed: the logger keeps the capture until the process ends.
inline qvtest::LogCapture& SockLog()
{
    static qvtest::LogCapture* capture =
        &(new qvtest::LogCapture("SockLogRecorder"))->Attach("qorlog.common.socket.Sock");
    return *capture;
}

// Winsock started, the log recorded afresh.
class SockTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SockLog().Clear();
        ASSERT_TRUE(CSock::StartupWinsock());
    }
    void TearDown() override { CSock::CleanupWinsock(); }

    qvtest::LogCapture& Log() { return SockLog(); }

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
