/*
 * Checks how posted and sent window messages travel between threads, using a window whose
 * procedure writes down what it handles. The procedure appends to one list under a lock; a test
 * posts or sends to the window, runs the owner thread's loop where another thread has to be
 * served, and then reads a copy of the list. The window class is registered once per process, and
 * the list is emptied before each test. A test that runs the loop must also arrange for a quit
 * message, since GetMessage blocks on an empty queue.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/Window.h"
#include "platform/win32/Process.h"
#include "platform/win32/Thread.h"

namespace {

// What the test window's procedure saw, and on which thread.
struct QueueRecord {
    UINT message;
    WPARAM wParam;
    pid_t thread;
    // True only while a message sent by another thread is being handled, so it tells such a send
    // from a post and from a direct call on the owner's thread.
    BOOL inSend;
};

// Guards g_queueRecords, because the procedure runs on whichever thread owns the window and two
// owners can be active in one test.
std::mutex g_queueRecordLock;
std::vector<QueueRecord> g_queueRecords;
// The handler reads this without a lock, so it has to be set before kQueueForward is sent.
HWND g_queueForward = NULL;   // where WM_USER + 2 is sent on

const UINT kQueueEcho = WM_USER + 1;      // answers wParam + 1
const UINT kQueueForward = WM_USER + 2;   // sends kQueueEcho to g_queueForward
const UINT kQueueQuit = WM_USER + 3;      // ends the loop

LRESULT CALLBACK QueueTestProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The test's own messages: creation and destruction messages are another test's.
    if (message >= WM_USER) {
        // The guard's scope ends before the switch. If the lock were held across the nested send
        // below, the other thread's procedure would block on it and neither thread would go on.
        // Recording first also puts a forwarding message ahead of the echo it causes.
        std::lock_guard<std::mutex> guard(g_queueRecordLock);
        g_queueRecords.push_back(QueueRecord{message, wParam, ::gettid(), InSendMessage()});
    }
    switch (message) {
    case kQueueEcho: return LRESULT(wParam + 1);
    // The nested send's result becomes this message's own result, so wParam 9 comes back to the
    // first sender as 10.
    case kQueueForward: return SendMessageA(g_queueForward, kQueueEcho, wParam, 0);
    // The wParam travels on as the exit code that RunLoop returns.
    case kQueueQuit: PostQuitMessage(int(wParam)); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

class MessageQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The static runs the registration for the first test only. A second registration of the
        // same name would fail.
        static const bool registered = [] {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = QueueTestProcedure;
            windowClass.lpszClassName = "QvQueueTestWindow";
            return RegisterClassA(&windowClass) != 0;
        }();
        ASSERT_TRUE(registered);
        std::lock_guard<std::mutex> guard(g_queueRecordLock);
        g_queueRecords.clear();
    }

    // The window belongs to the calling thread, which is then the one that must run a loop for it.
    static HWND MakeWindow(const char* title = "queue")
    {
        // The class name differs from the registered one in case alone, and class names are
        // matched without regard to case.
        return CreateWindowExA(0, "qvqueuetestwindow", title, WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    }

    // Gives a copy, so a test can walk through it without holding the lock.
    static std::vector<QueueRecord> Records()
    {
        std::lock_guard<std::mutex> guard(g_queueRecordLock);
        return g_queueRecords;
    }

    // Runs the calling thread's loop until WM_QUIT; gives its exit code.
    static WPARAM RunLoop()
    {
        MSG message;
        // GetMessage returns zero for WM_QUIT but still fills in the message, which is why the
        // exit code can be read after the loop.
        while (GetMessageA(&message, NULL, 0, 0)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        EXPECT_EQ((UINT)WM_QUIT, message.message);
        return message.wParam;
    }
};

TEST_F(MessageQueue, PostedMessagesRunInOrderOnTheOwnerThenTheLoopEnds)
{
    HWND window = MakeWindow();
    ASSERT_NE((HWND)NULL, window);
    std::thread poster([window] {
        for (WPARAM i = 0; i < 3; ++i)
            EXPECT_TRUE(PostMessageA(window, kQueueEcho, i, 0));
        EXPECT_TRUE(PostMessageA(window, kQueueQuit, 7, 0));
    });
    // Joining first means all four messages are queued before the loop starts, so the list shows
    // the queue's order and not a race.
    poster.join();
    EXPECT_EQ(7u, RunLoop());
    std::vector<QueueRecord> records = Records();
    // Three echoes and kQueueQuit, which is itself a window message. The WM_QUIT it causes is
    // never dispatched to a procedure.
    ASSERT_EQ(4u, records.size());
    for (WPARAM i = 0; i < 3; ++i) {
        EXPECT_EQ(kQueueEcho, records[i].message);
        EXPECT_EQ(i, records[i].wParam);
    }
    for (const QueueRecord& record : records) {
        EXPECT_EQ(::gettid(), record.thread);
        EXPECT_FALSE(record.inSend);
    }
    DestroyWindow(window);
}

TEST_F(MessageQueue, SendFromAnotherThreadRunsOnTheOwnerAndWaitsForTheResult)
{
    HWND window = MakeWindow();
    std::atomic<LRESULT> answer{0};
    std::thread sender([&] {
        // Blocks until the owner's loop has answered, so the quit is posted only after the answer
        // is stored: 41 in, 42 out.
        answer = SendMessageA(window, kQueueEcho, 41, 0);
        PostMessageA(window, kQueueQuit, 0, 0);
    });
    // Has to come before the join, as the sender cannot finish until this thread handles its
    // message.
    RunLoop();
    sender.join();
    EXPECT_EQ(42, answer.load());
    std::vector<QueueRecord> records = Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(::gettid(), records[0].thread);
    EXPECT_TRUE(records[0].inSend);
    EXPECT_FALSE(InSendMessage());
    // A send on the window's own thread is a plain call.
    EXPECT_EQ(6, SendMessageA(window, kQueueEcho, 5, 0));
    EXPECT_FALSE(Records().back().inSend);
    DWORD process = 0;
    EXPECT_EQ(GetCurrentThreadId(), GetWindowThreadProcessId(window, &process));
    EXPECT_EQ(GetCurrentProcessId(), process);
    DestroyWindow(window);
}

TEST_F(MessageQueue, ThreadsThatSendToEachOtherAnswerWhileTheyWait)
{
    // The owner's handler sends back to the other thread while that thread
    // still waits for its own send.
    HWND mine = MakeWindow("mine");
    std::atomic<LRESULT> answer{0};
    std::atomic<pid_t> otherThread{0};
    std::thread other([&] {
        otherThread = ::gettid();
        HWND theirs = MakeWindow("theirs");
        g_queueForward = theirs;
        // This thread waits here while the owner's handler sends kQueueEcho to "theirs". The
        // procedure for that echo must run inside this wait, or both threads would wait for each
        // other for ever.
        answer = SendMessageA(mine, kQueueForward, 9, 0);
        PostMessageA(mine, kQueueQuit, 0, 0);
        // A window can be destroyed only by its own thread, so this is done before the thread
        // ends.
        DestroyWindow(theirs);
    });
    RunLoop();
    other.join();
    EXPECT_EQ(10, answer.load());
    std::vector<QueueRecord> records = Records();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(kQueueForward, records[0].message);
    EXPECT_EQ(::gettid(), records[0].thread);
    EXPECT_EQ(kQueueEcho, records[1].message);
    EXPECT_EQ(otherThread.load(), records[1].thread);
    DestroyWindow(mine);
}

// What PeekMessage finds in a queue holding one window message (WM_USER + 10)
// and one thread message (WM_USER + 20).
struct PeekCase {
    bool forWindow;   // the window as filter, else the filter given
    // NULL looks at window and thread messages alike; (HWND)-1 looks at thread messages only.
    HWND filter;
    // A minimum and maximum of zero mean no limit on the message number.
    UINT filterMin;
    UINT filterMax;
    BOOL found;
    UINT message;
};

class MessageQueuePeek : public MessageQueue, public ::testing::WithParamInterface<PeekCase> {};

TEST_P(MessageQueuePeek, FiltersByWindowAndRange)
{
    const PeekCase& c = GetParam();
    HWND window = MakeWindow();
    ASSERT_TRUE(PostMessageA(window, WM_USER + 10, 1, 0));
    ASSERT_TRUE(PostMessageA(NULL, WM_USER + 20, 2, 0));
    MSG message{};
    HWND filter = c.forWindow ? window : c.filter;
    EXPECT_EQ(c.found, PeekMessageA(&message, filter, c.filterMin, c.filterMax, PM_NOREMOVE));
    if (c.found) {
        EXPECT_EQ(c.message, message.message);
        MSG again{};
        // Not removed: a second look finds it once more, then it is taken.
        EXPECT_TRUE(PeekMessageA(&again, filter, c.filterMin, c.filterMax, PM_REMOVE));
        EXPECT_EQ(c.message, again.message);
        // Another message may still match the filter, so this fails only if the same message for
        // the same window turns up again.
        EXPECT_FALSE(PeekMessageA(&again, filter, c.filterMin, c.filterMax, PM_REMOVE) &&
                     again.message == c.message && again.hwnd == message.hwnd);
    }
    MSG rest;
    // The thread message is not tied to the window and would outlive it, reaching the next test on
    // this thread.
    while (PeekMessageA(&rest, NULL, 0, 0, PM_REMOVE)) {
    }
    DestroyWindow(window);
}

// With no filter the message posted first wins, WM_USER + 10. The range 15 to 25 admits only the
// thread message, so adding the window filter to that range leaves nothing.
INSTANTIATE_TEST_SUITE_P(Cases, MessageQueuePeek, ::testing::Values(
    PeekCase{false, NULL, 0, 0, TRUE, WM_USER + 10},
    PeekCase{true, NULL, 0, 0, TRUE, WM_USER + 10},
    PeekCase{false, (HWND)-1, 0, 0, TRUE, WM_USER + 20},
    PeekCase{false, NULL, WM_USER + 15, WM_USER + 25, TRUE, WM_USER + 20},
    PeekCase{true, NULL, WM_USER + 15, WM_USER + 25, FALSE, 0},
    PeekCase{false, NULL, WM_USER + 30, WM_USER + 40, FALSE, 0}));

TEST_F(MessageQueue, QuitComesAfterThePostedMessagesAndOnlyOnce)
{
    // The quit is kept apart from the posted messages and is handed out once none are left, so the
    // message posted after it still comes first.
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessageA(NULL, WM_USER + 5, 0, 0));
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ((UINT)WM_USER + 5, message.message);
    EXPECT_FALSE(GetMessageA(&message, NULL, 0, 0));
    EXPECT_EQ((UINT)WM_QUIT, message.message);
    EXPECT_EQ(3u, message.wParam);
    // GetMessage has used up the quit, so the queue is now empty.
    EXPECT_FALSE(PeekMessageA(&message, NULL, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, MessagesToAWindowWhoseThreadEndedFail)
{
    HWND orphan = NULL;
    std::thread maker([&orphan] { orphan = MakeWindow("orphan"); });
    // After the join the owner thread is gone, while its window handle still counts as a window.
    maker.join();
    ASSERT_TRUE(IsWindow(orphan));
    EXPECT_NE(0u, GetWindowThreadProcessId(orphan, NULL));
    EXPECT_NE(GetCurrentThreadId(), GetWindowThreadProcessId(orphan, NULL));
    EXPECT_FALSE(PostMessageA(orphan, kQueueEcho, 1, 0));
    EXPECT_EQ((DWORD)ERROR_INVALID_WINDOW_HANDLE, GetLastError());
    // Cleared so that the error checked next can only come from the send.
    SetLastError(0);
    EXPECT_EQ(0, SendMessageA(orphan, kQueueEcho, 1, 0));
    EXPECT_EQ((DWORD)ERROR_INVALID_WINDOW_HANDLE, GetLastError());
    EXPECT_TRUE(Records().empty());
    DestroyWindow(orphan);
}

TEST_F(MessageQueue, RegisteredClassesAreUniqueAndDefaultToTheTextMessages)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = QueueTestProcedure;
    // "Edit" is a built-in class, so its name is taken before any test registers it.
    windowClass.lpszClassName = "Edit";
    EXPECT_EQ(0, RegisterClassA(&windowClass));
    EXPECT_EQ((DWORD)ERROR_CLASS_ALREADY_EXISTS, GetLastError());
    windowClass.lpszClassName = "QVQUEUETESTWINDOW";
    EXPECT_EQ(0, RegisterClassA(&windowClass));
    EXPECT_EQ((DWORD)ERROR_CLASS_ALREADY_EXISTS, GetLastError());
    windowClass.lpfnWndProc = NULL;
    windowClass.lpszClassName = "QvQueueNoProcedure";
    EXPECT_EQ(0, RegisterClassA(&windowClass));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());

    HWND window = MakeWindow("title");
    // The procedure leaves this message to DefWindowProc, which counts the five characters of
    // "title".
    EXPECT_EQ(5, SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
    EXPECT_EQ(0, SendMessageA(window, WM_USER + 99, 0, 0));
    DestroyWindow(window);
}

} // namespace
