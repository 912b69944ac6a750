#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/NamedPipe.h"
#include "platform/win32/Time.h"
#include "testing/MachineFolder.h"
#include "testing/WaitFor.h"

namespace {

const DWORD kMessagePipe = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT;

// Sets the promise when the calling thread has ended, so a test knows the
// service thread no longer touches its pipe object.
struct NamedPipeThreadExit {
    std::promise<void>* ended = nullptr;
    ~NamedPipeThreadExit()
    {
        if (ended)
            ended->set_value();
    }
};

void SignalAtThreadExit(std::promise<void>& ended)
{
    thread_local NamedPipeThreadExit exit;
    exit.ended = &ended;
}

// What the callbacks saw, in order: "connect", each message read, "disconnect".
struct NamedPipeRecord {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> events;
    int connectsToRefuse = -1;   // the connect callback returns FALSE on this call (0 the first)
    int connects = 0;
    bool answer = false;          // the data callback writes "re: " and the message back
    std::promise<void> threadEnded;

    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(event);
        changed.notify_all();
    }
    // Bounded, so that a lost client fails the test instead of hanging it.
    void WaitForEvents(size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return events.size() >= count; }))
            << "only " << events.size() << " of " << count << " events came";
    }
};

BOOL OnConnect(CNamedPipe*, LPVOID data)
{
    NamedPipeRecord* record = (NamedPipeRecord*)data;
    SignalAtThreadExit(record->threadEnded);
    record->Add("connect");
    return record->connects++ != record->connectsToRefuse;
}

// Reads one message through a small buffer, as a reader that does not know
// its size must.
void OnData(CNamedPipe* pipe, LPVOID data)
{
    NamedPipeRecord* record = (NamedPipeRecord*)data;
    std::string message;
    char buffer[4];
    DWORD read = 0;
    BOOL ok;
    do {
        ok = pipe->Read(buffer, sizeof(buffer), read);
        message.append(buffer, read);
    } while (!ok && GetLastError() == ERROR_MORE_DATA);
    record->Add(message);
    if (record->answer)
        pipe->Write(("re: " + message).c_str(), (DWORD)message.size() + 4);
}

BOOL OnDisconnect(CNamedPipe*, LPVOID data)
{
    ((NamedPipeRecord*)data)->Add("disconnect");
    return TRUE;
}

class NamedPipeService : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.Create("service", PIPE_ACCESS_DUPLEX, kMessagePipe, 1, 0, 0, 0)); }
    void TearDown() override { server.Close(); }

    // A client that sends its messages and leaves. The server reports the
    // previous client's disconnect before it listens again, and until then
    // the pipe does not exist, so the wait is retried for a while.
    void Visit(const std::vector<std::string>& messages)
    {
        ASSERT_TRUE(qvtest::WaitFor([] { return CNamedPipe::WaitForPipe("service", NMPWAIT_WAIT_FOREVER); }));
        CNamedPipe client;
        ASSERT_TRUE(client.Open("service", GENERIC_READ | GENERIC_WRITE));
        for (const std::string& message : messages)
            EXPECT_TRUE(client.Write(message.data(), (DWORD)message.size()));
        client.Close();
    }

    MachineFolder machine;
    CNamedPipe server;
    NamedPipeRecord record;
};

} // namespace

TEST(NamedPipe, NameIsExpandedFromTheShortName)
{
    MachineFolder machine;
    CNamedPipe pipe;
    EXPECT_STREQ("[None]", pipe.GetName());
    EXPECT_FALSE(pipe.IsOpen());
    EXPECT_EQ(0u, pipe.ClearFlag());
    ASSERT_TRUE(pipe.Create("abc", PIPE_ACCESS_DUPLEX, kMessagePipe, 1, 0, 0, 0));
    EXPECT_STREQ("\\\\.\\pipe\\abc", pipe.GetName());
    EXPECT_TRUE(pipe.IsServer());
    pipe.Close();
    EXPECT_FALSE(pipe.IsOpen());

    CNamedPipe client;
    EXPECT_FALSE(client.Open("abc", GENERIC_READ | GENERIC_WRITE));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_STREQ("\\\\.\\pipe\\abc", client.GetName());
}

TEST_F(NamedPipeService, DataCallbackRunsUntilAllWaitingDataIsRead)
{
    // Both messages wait before the server takes the client.
    CNamedPipe client;
    ASSERT_TRUE(client.Open("service", GENERIC_READ | GENERIC_WRITE));
    EXPECT_TRUE(client.Write("first", 5));
    EXPECT_TRUE(client.Write("a message longer than the buffer", 32));
    ASSERT_TRUE(server.StartServerThread(OnConnect, OnData, OnDisconnect, &record, FALSE));
    record.WaitForEvents(3);
    client.Close();
    record.threadEnded.get_future().wait();
    EXPECT_EQ((std::vector<std::string>{"connect", "first", "a message longer than the buffer", "disconnect"}),
              record.events);
    EXPECT_FALSE(server.IsOpen());   // the single-client service closes the pipe
}

TEST_F(NamedPipeService, RefusedConnectEndsServiceAndKeepsTheClient)
{
    record.connectsToRefuse = 0;
    CNamedPipe client;
    ASSERT_TRUE(client.Open("service", GENERIC_READ | GENERIC_WRITE));
    ASSERT_TRUE(server.StartServerThread(OnConnect, OnData, OnDisconnect, &record, FALSE));
    record.threadEnded.get_future().wait();
    EXPECT_TRUE(server.IsOpen());
    EXPECT_TRUE(client.Write("still connected", 15));
    char buffer[32];
    DWORD read = 0;
    EXPECT_TRUE(server.Read(buffer, sizeof(buffer), read));
    EXPECT_EQ("still connected", std::string(buffer, read));
    client.Close();
    EXPECT_EQ((std::vector<std::string>{"connect"}), record.events);
}

TEST_F(NamedPipeService, ClientLoopServesOneClientAfterTheOther)
{
    record.connectsToRefuse = 2;
    ASSERT_TRUE(server.StartServerThread(OnConnect, OnData, OnDisconnect, &record, TRUE));
    Visit({"one", "two"});
    record.WaitForEvents(4);
    Visit({"three"});
    record.WaitForEvents(7);
    Visit({});   // the third client is refused, which ends the loop
    record.threadEnded.get_future().wait();
    EXPECT_EQ((std::vector<std::string>{"connect", "one", "two", "disconnect", "connect", "three", "disconnect",
                                        "connect"}),
              record.events);
    EXPECT_TRUE(server.IsOpen());   // the loop leaves the handle open
}

TEST_F(NamedPipeService, CallAndTransactGetTheAnswer)
{
    record.answer = true;
    record.connectsToRefuse = 2;
    ASSERT_TRUE(server.StartServerThread(OnConnect, OnData, OnDisconnect, &record, TRUE));

    char request[] = "ping";
    char reply[16];
    DWORD read = 0;
    ASSERT_TRUE(CNamedPipe::WaitForPipe("service", NMPWAIT_WAIT_FOREVER));
    EXPECT_TRUE(CNamedPipe::Call("service", request, 4, reply, sizeof(reply), read, 1000));
    EXPECT_EQ("re: ping", std::string(reply, read));

    ASSERT_TRUE(CNamedPipe::WaitForPipe("service", NMPWAIT_WAIT_FOREVER));
    CNamedPipe client;
    ASSERT_TRUE(client.Open("service", GENERIC_READ | GENERIC_WRITE));
    EXPECT_FALSE(client.IsServer());
    EXPECT_FALSE(client.IsMessageReadMode());
    ASSERT_TRUE(client.SetMode(TRUE, TRUE));
    EXPECT_TRUE(client.IsMessageReadMode());
    EXPECT_TRUE(client.IsBlocking());
    char pong[] = "pong";
    EXPECT_TRUE(client.Transact(pong, 4, reply, sizeof(reply), read));
    EXPECT_EQ("re: pong", std::string(reply, read));
    client.Close();

    Visit({});
    record.threadEnded.get_future().wait();
}

TEST_F(NamedPipeService, ServerEndTellsTheClientsAccount)
{
    CNamedPipe client;
    ASSERT_TRUE(client.Open("service", GENERIC_READ | GENERIC_WRITE));
    ASSERT_TRUE(server.Connect());
    EXPECT_EQ(QvAccountName(), std::string(server.GetClientUserName()));
    EXPECT_EQ(1u, server.GetCurrentInstances());
    EXPECT_EQ(1u, server.GetMaxInstances());
    EXPECT_EQ(0u, server.GetCollectDataTimeout());
    EXPECT_TRUE(server.IsMessageReadMode());
    EXPECT_STREQ("", client.GetClientUserName());   // only the server end knows it
    client.Close();
}
