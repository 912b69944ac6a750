/*
 * Drives asynchronous sockets in their three ways of reporting: a callback, virtual handlers and
 * window messages. In the first two the worker thread records events in an AsyncEventLog under a
 * lock while the test waits for them with a time limit. In message mode the window procedure fills
 * a global record on the test's own thread, which has to run a message loop or close the socket
 * for the events to arrive. Winsock is started before a socket is attached or opened. Since an
 * event can come before its worker has ended, several tests also wait for the worker's last log
 * line before they look at the socket.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "SockTestSupport.h"
#include "logging/LogFactory.h"
#include "network/SockAsync.h"
#include "platform/ui/Window.h"
#include "testing/CpuTime.h"

namespace {

// The limit of a wait, not a delay: a wait ends as soon as its condition holds, so only a failing
// test takes this long.
const auto kAsyncPatience = std::chrono::seconds(20);

// The events an asynchronous socket raised, in order.
struct AsyncEvent {
    int code;
    std::string data;
    // Set for accept events only. The test that receives the object owns it and has to delete it.
    CSockAsync* accepted;
    // Whether the reporting socket still had its descriptor while the event was handled.
    // AsyncRecordEvent stores FALSE, as it is not given that socket.
    BOOL socketAtEvent;
    int lastError = 0;
};

// Written by worker threads and read by the test thread. A log has to outlive each worker that
// records into it.
class AsyncEventLog
{
public:
    // Copies the bytes, so that the record does not depend on the worker's buffer after the call.
    // Null data gives an empty text whatever the count.
    void Add(int code, const void* data, DWORD count, CSockAsync* accepted, BOOL socketAtEvent, int lastError = 0)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_events.push_back(AsyncEvent{code, std::string((const char*)data, data ? count : 0), accepted,
                                          socketAtEvent, lastError});
        }
        // Notifies after the lock is released, so that the woken waiter does not run straight into
        // it.
        m_changed.notify_all();
    }
    // Until the predicate holds over the events, or the patience ends.
    template <class Test>
    bool WaitUntil(Test test)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // The condition is tested before the first wait, so events that came earlier are not
        // missed. It runs with the lock held and must not call Events or Add, which would lock the
        // same mutex again.
        return m_changed.wait_for(guard, kAsyncPatience, [&] { return test(m_events); });
    }
    // Returns a copy made under the lock, so the caller can walk through it while a worker goes on
    // adding.
    std::vector<AsyncEvent> Events()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_events;
    }

    static bool HasClose(const std::vector<AsyncEvent>& events)
    {
        for (const AsyncEvent& event : events)
            if (event.code == AsyncEventClose)
                return true;
        return false;
    }
    // Joins the pieces, because a stream keeps no boundaries: one write may arrive as one event or
    // as several.
    static std::string Received(const std::vector<AsyncEvent>& events)
    {
        std::string all;
        for (const AsyncEvent& event : events)
            if (event.code == AsyncEventReceive)
                all += event.data;
        return all;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<AsyncEvent> m_events;
};

void AsyncRecordEvent(int event, UINT_PTR userValue, void* data, DWORD count)
{
    AsyncEventLog* log = (AsyncEventLog*)userValue;
    // For an accept event the pointer is the new socket object and not a run of bytes, so it must
    // not reach the copying in Add.
    if (event == AsyncEventAccept)
        log->Add(event, NULL, 0, (CSockAsync*)data, FALSE);
    else
        log->Add(event, data, count, NULL, FALSE);
}

// The period of 23 divides neither 500 nor 100, the buffer sizes it is used with, so a lost,
// repeated or swapped piece changes the text. Byte 500, for example, is R (500 % 23 = 17), while
// byte 0 is A.
std::string AsyncPattern(size_t size)
{
    std::string text(size, ' ');
    for (size_t i = 0; i < size; ++i)
        text[i] = char('A' + i % 23);
    return text;
}

// An asynchronous socket over one end of a host socket pair; the test holds
// the other end.
class AsyncSocketPair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SockLog().Clear();
        ASSERT_TRUE(CSock::StartupWinsock());
        int fds[2];
        ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
        // The socket object takes over the first descriptor. Its name begins the log lines that
        // the tests search for.
        ASSERT_TRUE(m_async.Attach((SOCKET)fds[0], FALSE, "async"));
        m_peer = fds[1];
    }
    void TearDown() override
    {
        // Ends the worker while m_events still exists. Members are destroyed in reverse order, so
        // the log would otherwise go before the socket that reports into it.
        m_async.Close();
        if (m_peer >= 0)
            ::close(m_peer);
    }
    void PeerSends(const std::string& text)
    {
        ASSERT_EQ((ssize_t)text.size(), ::write(m_peer, text.data(), text.size()));
    }
    void PeerCloses()
    {
        ::close(m_peer);
        // Keeps TearDown from closing the same number again, which could belong to another
        // descriptor by then.
        m_peer = -1;
    }

    CSockAsync m_async;
    int m_peer = -1;
    AsyncEventLog m_events;
};

TEST_F(AsyncSocketPair, StartIsRefusedWithoutASocketAndWhileRunning)
{
    CSockAsync empty("empty");
    EXPECT_FALSE(empty.StartAsyncCallback(AsyncRecordEvent, (UINT_PTR)&m_events));
    EXPECT_EQ(WSAENOTSOCK, empty.GetLastErrorCode());
    // Drops the lines of the refused start, so that the checks below see only what the stop logs.
    SockLog().Clear();
    // Stopping without a worker succeeds.
    EXPECT_TRUE(empty.StopAsync());
    EXPECT_TRUE(SockLog().Mentions("empty Async::StopAsync()"));
    EXPECT_FALSE(SockLog().Mentions("m_hThreadAsync!=0"));

    ASSERT_TRUE(m_async.StartAsyncCallback(AsyncRecordEvent, (UINT_PTR)&m_events));
    EXPECT_FALSE(m_async.StartAsyncCallback(AsyncRecordEvent, (UINT_PTR)&m_events));
    EXPECT_EQ(SockErrorAsyncStarted, m_async.GetLastErrorCode());
    EXPECT_FALSE(m_async.StartAsyncMessage(NULL, WM_USER, WM_USER + 1, WM_USER + 2));
    EXPECT_FALSE(m_async.SetBufferSize(100));
    // The first worker goes on.
    PeerSends("still here");
    EXPECT_TRUE(m_events.WaitUntil([](const auto& e) { return AsyncEventLog::Received(e) == "still here"; }));
}

TEST_F(AsyncSocketPair, DataComesInPiecesOfTheBufferAndTheCloseOnce)
{
    ASSERT_TRUE(m_async.StartAsyncCallback(AsyncRecordEvent, (UINT_PTR)&m_events));
    const std::string data = AsyncPattern(1200);
    PeerSends(data);
    // 1200 bytes need at least three events of up to 500 bytes, such as 500, 500 and 200. The
    // exact division is not fixed, so the test checks the limit and the sum.
    ASSERT_TRUE(m_events.WaitUntil([&](const auto& e) { return AsyncEventLog::Received(e).size() >= 1200; }));
    PeerCloses();
    ASSERT_TRUE(m_events.WaitUntil(AsyncEventLog::HasClose));
    // The close event comes while the worker still holds the socket, so the checks of HasSocket
    // and IsAsyncRunning have to wait for the thread's last line.
    ASSERT_TRUE(SockLog().WaitFor("async Async::AsyncCallbackThreadProc terminated", kAsyncPatience));
    std::vector<AsyncEvent> events = m_events.Events();
    EXPECT_EQ(data, AsyncEventLog::Received(events));
    int closes = 0;
    for (const AsyncEvent& event : events) {
        if (event.code == AsyncEventReceive) {
            EXPECT_LE(event.data.size(), 500u);
        }
        // The comparison adds 1 for a close event and 0 for any other.
        closes += event.code == AsyncEventClose;
    }
    EXPECT_EQ(1, closes);
    EXPECT_EQ(AsyncEventClose, events.back().code);
    EXPECT_FALSE(m_async.HasSocket());
    EXPECT_FALSE(m_async.IsAsyncRunning());
}

// Without a callback the object's own handlers are called.
class AsyncHandlerSocket : public CSockAsync
{
public:
    // Keeps only a reference, so the log must be declared before the socket and outlive it.
    explicit AsyncHandlerSocket(AsyncEventLog& log, LPCTSTR name = "handlers") : CSockAsync(name), m_log(log) {}
    void OnReceive(UINT_PTR, const BYTE* buffer, DWORD count) override
    {
        m_log.Add(AsyncEventReceive, buffer, count, NULL, HasSocket());
    }
    // Takes the socket state and the error code at the moment of the event, as the worker may
    // change both afterwards.
    void OnClose(UINT_PTR) override { m_log.Add(AsyncEventClose, NULL, 0, NULL, HasSocket(), GetLastErrorCode()); }

private:
    AsyncEventLog& m_log;
};

TEST(AsyncHandlers, VirtualHandlersGetTheEventsWithoutACallback)
{
    ASSERT_TRUE(CSock::StartupWinsock());
    AsyncEventLog events;
    int fds[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
    {
        AsyncHandlerSocket handlers(events);
        // Has to come before the start, since a running worker refuses a new size. With 7 bytes
        // the text of 20 arrives in at least three pieces, such as 7, 7 and 6.
        ASSERT_TRUE(handlers.SetBufferSize(7));
        ASSERT_TRUE(handlers.Attach((SOCKET)fds[0]));
        ASSERT_TRUE(handlers.StartAsyncCallback(NULL, 0));
        ASSERT_EQ(20, ::write(fds[1], "twenty bytes of text", 20));
        ::close(fds[1]);
        // The peer has already closed, but what it wrote stays readable, so the data arrives
        // before the close event.
        ASSERT_TRUE(events.WaitUntil(AsyncEventLog::HasClose));
    }
    std::vector<AsyncEvent> seen = events.Events();
    EXPECT_EQ("twenty bytes of text", AsyncEventLog::Received(seen));
    for (const AsyncEvent& event : seen)
        EXPECT_LE(event.data.size(), 7u);
    // In callback mode the close event comes while the socket is still held.
    EXPECT_TRUE(seen.back().socketAtEvent);
    CSock::CleanupWinsock();
}

TEST(AsyncReadErrors, ElevenFailuresInARowEndTheConnection)
{
    ASSERT_TRUE(CSock::StartupWinsock());
    // A pipe with data waiting: always readable, never receivable.
    int pipeEnds[2];
    ASSERT_EQ(0, ::pipe2(pipeEnds, O_CLOEXEC));
    // This byte is never taken, because receiving works on sockets only. Each round therefore
    // finds the pipe readable and fails again, until the worker gives up.
    ASSERT_EQ(1, ::write(pipeEnds[1], "x", 1));
    AsyncEventLog events;
    AsyncHandlerSocket async(events, "pipe");
    ASSERT_TRUE(async.Attach((SOCKET)pipeEnds[0]));
    SockLog().Clear();
    ASSERT_TRUE(async.StartAsyncCallback(NULL, 0));
    ASSERT_TRUE(events.WaitUntil(AsyncEventLog::HasClose));
    ASSERT_TRUE(SockLog().WaitFor("pipe Async::AsyncCallbackThreadProc terminated", kAsyncPatience));
    std::vector<AsyncEvent> seen = events.Events();
    // The single read failures raise no events; the close is the only one.
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(SockErrorAsyncReadErrors, seen[0].lastError);
    EXPECT_TRUE(SockLog().Mentions("Asynchrone thread: too many read errors. (9997)"));
    EXPECT_FALSE(async.HasSocket());
    ::close(pipeEnds[1]);
    CSock::CleanupWinsock();
}

TEST(AsyncAccept, EachConnectionComesAsANewAsynchronousSocket)
{
    ASSERT_TRUE(CSock::StartupWinsock());
    AsyncEventLog events;
    CSockAsync listener("listener");
    CSockAddressList loopback("127.0.0.1");
    // Port 0 lets the system choose a free port, which GetSockName then tells.
    ASSERT_TRUE(listener.OpenListener(loopback, CSockPort(WORD(0))));
    CSockAddressList bound;
    WORD port = 0;
    ASSERT_TRUE(listener.GetSockName(bound, port));
    ASSERT_TRUE(listener.StartAsyncCallback(AsyncRecordEvent, (UINT_PTR)&events));
    CSock first, second;
    ASSERT_TRUE(first.Connect(loopback, CSockPort(port)));
    ASSERT_TRUE(second.Connect(loopback, CSockPort(port)));
    ASSERT_TRUE(events.WaitUntil([](const auto& e) { return e.size() >= 2; }));
    std::vector<AsyncEvent> accepted = events.Events();
    ASSERT_EQ(2u, accepted.size());
    for (const AsyncEvent& event : accepted) {
        EXPECT_EQ(AsyncEventAccept, event.code);
        ASSERT_NE(nullptr, event.accepted);
        EXPECT_TRUE(event.accepted->HasSocket());
        EXPECT_STREQ("", event.accepted->GetName());
    }
    // The new object carries a worker of its own.
    AsyncEventLog received;
    // Connections are accepted in the order they were made, so the first event belongs to the
    // first client.
    ASSERT_TRUE(accepted[0].accepted->StartAsyncCallback(AsyncRecordEvent, (UINT_PTR)&received));
    ASSERT_TRUE(first.SendData("hello", 5));
    EXPECT_TRUE(received.WaitUntil([](const auto& e) { return AsyncEventLog::Received(e) == "hello"; }));
    // Closed before the clean-up, so that no further accept event can come. The accepted objects
    // are deleted while the log named received still exists, as one of them reports into it.
    listener.Close();
    for (const AsyncEvent& event : accepted)
        delete event.accepted;
    CSock::CleanupWinsock();
}

// The soft limit of descriptors lowered to the lowest free one, so that the
// process can open no more until the object restores it.
class FullDescriptorTable
{
public:
    FullDescriptorTable()
    {
        if (::getrlimit(RLIMIT_NOFILE, &m_original) != 0)
            return;
        // Opening gives the lowest free number, and a new descriptor must lie below the soft
        // limit. If 0 to 11 are taken, this gives 12; with the limit at 12 the next one would need
        // number 12 and is refused. Descriptors already open go on working.
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowest < 0)
            return;
        ::close(lowest);
        rlimit full = m_original;
        full.rlim_cur = (rlim_t)lowest;
        m_full = ::setrlimit(RLIMIT_NOFILE, &full) == 0;
    }
    ~FullDescriptorTable()
    {
        if (m_full)
            ::setrlimit(RLIMIT_NOFILE, &m_original);
    }
    // A constructor cannot report a failure to the test, so the test has to ask here whether the
    // limit was really lowered.
    bool Full() const { return m_full; }

private:
    rlimit m_original{};
    bool m_full = false;
};

// A failed accept is reported with an object too, one without a socket, so withSocket FALSE finds
// a failure and TRUE a real connection.
bool AnyAccepted(const std::vector<AsyncEvent>& events, BOOL withSocket)
{
    for (const AsyncEvent& event : events)
        if (event.code == AsyncEventAccept && event.accepted->HasSocket() == withSocket)
            return true;
    return false;
}

// A connection that cannot be accepted for want of descriptors stays
// waiting, and the listening socket with it readable: the worker reports the
// failure and pauses before it tries again, rather than take a core, and
// accepts the connection once descriptors are to be had.
TEST(AsyncAccept, AFullDescriptorTableIsWaitedOutWithoutSpinning)
{
    ASSERT_TRUE(CSock::StartupWinsock());
    AsyncEventLog events;
    CSockAsync listener("listener");
    CSockAddressList loopback("127.0.0.1");
    ASSERT_TRUE(listener.OpenListener(loopback, CSockPort(WORD(0))));
    CSockAddressList bound;
    WORD port = 0;
    ASSERT_TRUE(listener.GetSockName(bound, port));
    ASSERT_TRUE(listener.StartAsyncCallback(AsyncRecordEvent, (UINT_PTR)&events));
    // The sanitizer's check of a class it has not met yet takes a
    // descriptor: the failed accept's error line must not be the first line
    // the process logs.
    CSockAsync unopened("unopened");
    EXPECT_FALSE(unopened.StartAsyncCallback(AsyncRecordEvent, (UINT_PTR)&events));
    // Made before the table fills: connecting takes no descriptor.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    {
        FullDescriptorTable full;
        ASSERT_TRUE(full.Full());
        // Succeeds although nothing can be accepted: the kernel completes the connection in the
        // listening socket's queue.
        ASSERT_EQ(0, ::connect(client, (const sockaddr*)&address, sizeof address));
        // Waits for the first failed accept, so that the measurement falls into the time of
        // repeated attempts.
        EXPECT_TRUE(events.WaitUntil([](const auto& e) { return AnyAccepted(e, FALSE); }));
        const double share = qvtest::CoreShareOver(0, std::chrono::milliseconds(1000));
        // Rules out a negative result, which would otherwise pass the upper bound. A worker that
        // retried without a pause would come close to a whole core.
        EXPECT_GE(share, 0.0);
        EXPECT_LT(share, 0.2);
    }
    // The end of the block has restored the limit, so the connection still waiting in the queue is
    // now accepted.
    EXPECT_TRUE(events.WaitUntil([](const auto& e) { return AnyAccepted(e, TRUE); }));
    listener.Close();
    ::close(client);
    // Failed attempts brought objects as well, so the objects of all events are deleted and not
    // just the connected one.
    for (const AsyncEvent& event : events.Events())
        delete event.accepted;
    CSock::CleanupWinsock();
}

// The owner's close stops and joins the worker before the socket goes, and
// raises no event of its own.
TEST_F(AsyncSocketPair, OwnerCloseJoinsTheWorkerFirst)
{
    ASSERT_TRUE(m_async.StartAsyncCallback(AsyncRecordEvent, (UINT_PTR)&m_events));
    PeerSends("abc");
    // Shows that the worker is running before the close, so that there is a thread to join.
    ASSERT_TRUE(m_events.WaitUntil([](const auto& e) { return AsyncEventLog::Received(e) == "abc"; }));
    EXPECT_TRUE(m_async.Close());
    // Looked up without waiting: the line must already be there when Close returns, which is what
    // shows the join.
    EXPECT_TRUE(SockLog().Mentions("async Async::AsyncCallbackThreadProc terminated"));
    EXPECT_TRUE(SockLog().Mentions("async Async::StopAsync() thread terminated"));
    EXPECT_FALSE(m_async.IsAsyncRunning());
    EXPECT_FALSE(m_async.HasSocket());
    EXPECT_FALSE(AsyncEventLog::HasClose(m_events.Events()));
}

TEST_F(AsyncSocketPair, StopLeavesTheSocketOpenForANewStart)
{
    ASSERT_TRUE(m_async.StartAsyncCallback(AsyncRecordEvent, (UINT_PTR)&m_events));
    EXPECT_TRUE(m_async.StopAsync());
    EXPECT_FALSE(m_async.IsAsyncRunning());
    // Fatal, because a new start without a socket would be refused.
    ASSERT_TRUE(m_async.HasSocket());
    ASSERT_TRUE(m_async.StartAsyncCallback(AsyncRecordEvent, (UINT_PTR)&m_events));
    PeerSends("again");
    EXPECT_TRUE(m_events.WaitUntil([](const auto& e) { return AsyncEventLog::Received(e) == "again"; }));
}

// Message mode: the window's own thread handles every event.
const UINT kAsyncReceive = WM_USER + 31;
const UINT kAsyncClose = WM_USER + 32;
const UINT kAsyncAccept = WM_USER + 33;

struct AsyncWindowRecord {
    std::vector<AsyncEvent> events;
    // The socket whose state is noted with each message; while it is null, the events record
    // FALSE.
    CSockAsync* watched = nullptr;
    pid_t thread = 0;
    bool otherThread = false;
    CSockAsync* deleteOnReceive = nullptr;   // deleted by the first receive message
};
// Global because the window procedure has no pointer to the test. It needs no lock as long as the
// procedure runs on the test's thread, which otherThread verifies.
AsyncWindowRecord g_asyncWindow;

LRESULT CALLBACK AsyncWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kAsyncReceive || message == kAsyncClose || message == kAsyncAccept) {
        // Accumulates, so one message on a wrong thread stays visible to the end.
        g_asyncWindow.otherThread |= ::gettid() != g_asyncWindow.thread;
        const BOOL held = g_asyncWindow.watched && g_asyncWindow.watched->HasSocket();
        // A receive message carries the byte count in wParam and the address of the bytes in
        // lParam; an accept message carries the new socket in lParam. The bytes are copied here,
        // before the object can be deleted below.
        if (message == kAsyncReceive)
            g_asyncWindow.events.push_back({AsyncEventReceive, std::string((const char*)lParam, wParam), NULL, held});
        else if (message == kAsyncClose)
            g_asyncWindow.events.push_back({AsyncEventClose, "", NULL, held});
        else
            g_asyncWindow.events.push_back({AsyncEventAccept, "", (CSockAsync*)lParam, held});
        // A close or an accept ends RunLoop. A receive does not, so the loop goes on until all
        // data and the close have come.
        if (message != kAsyncReceive)
            PostQuitMessage(0);
        if (message == kAsyncReceive && g_asyncWindow.deleteOnReceive) {
            // Runs while the worker still waits for the answer to this very message, so the
            // destructor must not wait for an answer that only this procedure can give.
            delete g_asyncWindow.deleteOnReceive;
            g_asyncWindow.deleteOnReceive = nullptr;
            // The owner's close raises no close event, so the loop has to be ended here.
            PostQuitMessage(0);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class AsyncMessages : public AsyncSocketPair
{
protected:
    void SetUp() override
    {
        AsyncSocketPair::SetUp();
        // Registered once per process, because a second registration of the same class name would
        // fail; later tests reuse the result.
        static const bool registered = [] {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = AsyncWindowProcedure;
            windowClass.lpszClassName = "QvAsyncTestWindow";
            return RegisterClassA(&windowClass) != 0;
        }();
        ASSERT_TRUE(registered);
        g_asyncWindow = AsyncWindowRecord{};
        // The window is created on this thread, so its messages have to be handled here as well.
        g_asyncWindow.thread = ::gettid();
        m_window = CreateWindowExA(0, "QvAsyncTestWindow", "", 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL);
        ASSERT_NE((HWND)NULL, m_window);
    }
    void TearDown() override
    {
        // The socket is closed first, so that the worker ends while its window still exists.
        AsyncSocketPair::TearDown();
        DestroyWindow(m_window);
    }
    static void RunLoop()
    {
        MSG message;
        // GetMessageA gives 0 for the quit message and -1 for an error; the comparison ends the
        // loop on both.
        while (GetMessageA(&message, NULL, 0, 0) > 0)
            DispatchMessageA(&message);
    }

    HWND m_window = NULL;
};

TEST_F(AsyncMessages, DataThenCloseAfterTheSocketIsClosed)
{
    g_asyncWindow.watched = &m_async;
    ASSERT_TRUE(m_async.SetBufferSize(100));
    ASSERT_TRUE(m_async.StartAsyncMessage(m_window, kAsyncReceive, kAsyncClose, kAsyncAccept));
    const std::string data = AsyncPattern(1000);
    PeerSends(data);
    PeerCloses();
    // The data and the end of the stream are both there before the first message is handled. With
    // a buffer of 100 the 1000 bytes need at least ten messages, and the close must still come
    // last.
    RunLoop();
    EXPECT_FALSE(g_asyncWindow.otherThread);
    EXPECT_EQ(data, AsyncEventLog::Received(g_asyncWindow.events));
    ASSERT_FALSE(g_asyncWindow.events.empty());
    EXPECT_EQ(AsyncEventClose, g_asyncWindow.events.back().code);
    // Unlike in callback mode, the socket is already gone when the close is reported.
    EXPECT_FALSE(g_asyncWindow.events.back().socketAtEvent);
    for (const AsyncEvent& event : g_asyncWindow.events)
        if (event.code == AsyncEventReceive) {
            EXPECT_LE(event.data.size(), 100u);
        }
}

TEST_F(AsyncMessages, AcceptMessageCarriesTheNewSocket)
{
    CSockAsync listener("listener");
    CSockAddressList loopback("127.0.0.1");
    ASSERT_TRUE(listener.OpenListener(loopback, CSockPort(WORD(0))));
    CSockAddressList bound;
    WORD port = 0;
    ASSERT_TRUE(listener.GetSockName(bound, port));
    ASSERT_TRUE(listener.StartAsyncMessage(m_window, kAsyncReceive, kAsyncClose, kAsyncAccept));
    CSock client;
    ASSERT_TRUE(client.Connect(loopback, CSockPort(port)));
    RunLoop();
    ASSERT_EQ(1u, g_asyncWindow.events.size());
    EXPECT_EQ(AsyncEventAccept, g_asyncWindow.events[0].code);
    ASSERT_NE(nullptr, g_asyncWindow.events[0].accepted);
    EXPECT_TRUE(g_asyncWindow.events[0].accepted->HasSocket());
    listener.Close();
    delete g_asyncWindow.events[0].accepted;
}

// The owner closes on the window's thread while the worker waits for that
// thread to take its message: the close answers it instead of waiting for
// ever, and the data that came is still handed on.
TEST_F(AsyncMessages, OwnerCloseOnTheWindowThreadWhileTheWorkerSends)
{
    ASSERT_TRUE(m_async.StartAsyncMessage(m_window, kAsyncReceive, kAsyncClose, kAsyncAccept));
    PeerSends("pending");
    // The worker has read the 7 bytes of "pending", but no message loop is running, so its message
    // cannot be answered until Close does so.
    ASSERT_TRUE(SockLog().WaitFor("receives 7 byte(s)", kAsyncPatience));
    EXPECT_TRUE(m_async.Close());
    EXPECT_FALSE(m_async.HasSocket());
    EXPECT_TRUE(SockLog().Mentions("async Async::AsyncMessageThreadProc terminated"));
    // RunLoop was never called, so the data can only have reached the window procedure during
    // Close.
    EXPECT_EQ("pending", AsyncEventLog::Received(g_asyncWindow.events));
}

// The window procedure closes and deletes the object while the worker waits
// for it to answer a data message.
TEST_F(AsyncMessages, WindowProcedureMayDeleteTheObjectItIsAnswering)
{
    // Made with new, because the window procedure deletes it.
    CSockAsync* owned = new CSockAsync("owned");
    int fds[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
    ASSERT_TRUE(owned->Attach((SOCKET)fds[0]));
    g_asyncWindow.deleteOnReceive = owned;
    ASSERT_TRUE(owned->StartAsyncMessage(m_window, kAsyncReceive, kAsyncClose, kAsyncAccept));
    ASSERT_EQ(4, ::write(fds[1], "data", 4));
    RunLoop();
    EXPECT_EQ(nullptr, g_asyncWindow.deleteOnReceive);
    EXPECT_EQ("data", AsyncEventLog::Received(g_asyncWindow.events));
    // Waited for rather than looked up, since the worker may end only after the object is gone.
    EXPECT_TRUE(SockLog().WaitFor("owned Async::AsyncMessageThreadProc terminated", kAsyncPatience));
    // The descriptor went with the object: the peer sees the end.
    char byte;
    // A result of 0 means that the other end is closed; if the descriptor were still open, this
    // read would block.
    EXPECT_EQ(0, ::read(fds[1], &byte, 1));
    ::close(fds[1]);
}

} // namespace
