/*
 * Checks the order in which a thread's queue gives out sent, posted, input, quit, paint and timer
 * messages, and how calls end when a window or thread is gone or does not answer. The window
 * procedure adds a short name to g_ran for what it runs, Drain empties the queue through it, and
 * the tests compare the record. Timers come due when a test moves the clock. g_ran has no lock, so
 * another thread that may run the procedure has to be joined before the record is read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"
#include "platform/win32/TestClock.h"
#include "platform/win32/Thread.h"
#include "testing/WaitFor.h"

namespace {

// What the order window's procedure ran, in order, as short names.
std::vector<std::string> g_ran;

// The filter ranges in the tests, WM_USER + 20 to 30 and + 100 to 101, must stay clear of these
// two numbers.
const UINT kPosted = WM_USER + 10;
const UINT kSent = WM_USER + 11;

LRESULT CALLBACK OrderProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kPosted: g_ran.push_back("posted"); return 0;
    // The 7 lets a sender tell this reply from the 0 of a failed call.
    case kSent: g_ran.push_back("sent"); return 7;
    case WM_KEYDOWN: g_ran.push_back("input"); return 0;
    case WM_CHAR: g_ran.push_back(std::string("char:") + char(wParam)); return 0;
    // Goes on to DefWindowProcA, which validates the window. Returning here would leave it
    // invalid, and Drain would be given WM_PAINT without end.
    case WM_PAINT: g_ran.push_back("paint"); break;
    case WM_TIMER: g_ran.push_back("timer" + std::to_string(wParam)); return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// DispatchMessageA calls this in place of a window procedure, so a timer that runs it leaves
// "proc" and no "timer" entry.
void CALLBACK OrderTimerProcedure(HWND, UINT, UINT_PTR id, DWORD)
{
    g_ran.push_back("proc");
}

// A window of its own thread and a stopped tick count, both gone at the end.
class MessageOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A class name can be registered once per process, while SetUp runs for every test; the
        // static keeps the first result.
        static const bool registered = [] {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = OrderProcedure;
            windowClass.lpszClassName = "QvOrderTestWindow";
            return RegisterClassA(&windowClass) != 0;
        }();
        ASSERT_TRUE(registered);
        QvUiAdvanceClock(0);
        m_window = CreateWindowExA(0, "QvOrderTestWindow", "order", WS_OVERLAPPED, 0, 0, 100, 50, NULL, NULL, NULL,
                                   NULL);
        ASSERT_TRUE(m_window);
        // Creation asks for nothing the cases count.
        ValidateRect(m_window, NULL);
        // The record is global and would otherwise carry over what an earlier test ran.
        g_ran.clear();
    }
    void TearDown() override
    {
        DestroyWindow(m_window);
        // The tests share a thread and so a queue: what is left in it would turn up in the next
        // test.
        QvUiPumpUntilIdle();
        QvSetTestTicks(NULL);
    }

    // Takes and dispatches every message, naming WM_QUIT "quit".
    static std::vector<std::string> Drain()
    {
        // Returns the whole record since it was last cleared, not just what this call added, so
        // callers clear g_ran between two drains. PeekMessageA reports WM_QUIT like other
        // messages, which lets the loop go on to the paint and timer messages behind it.
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                g_ran.push_back("quit");
                continue;
            }
            // Turns the key press into a WM_CHAR of its own: 'A' without Shift gives "input" and
            // then "char:a".
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        return g_ran;
    }

    HWND m_window = NULL;
};

// What is waiting in the queue against the order the loop takes it in.
struct OrderCase {
    // The rows below fill these by position: {true, true, false, true, true} is a timer, a paint,
    // no input, a quit and a posted message.
    bool timer, paint, input, quit, posted;
    std::vector<std::string> ran;
};

// Adds the parameter to the plain fixture, so table cases and single tests share one set-up.
class MessageOrderTable : public MessageOrder, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(MessageOrderTable, TakesPostedThenInputThenQuitThenPaintThenTimer)
{
    const OrderCase& c = GetParam();
    // Queued in the reverse of the order they come out in.
    if (c.timer) {
        // The clock moves by the full period, so the timer is already due when the rest is queued.
        ASSERT_EQ(1u, SetTimer(m_window, 1, 100, NULL));
        QvUiAdvanceClock(100);
    }
    if (c.paint)
        InvalidateRect(m_window, NULL, TRUE);
    if (c.input)
        QvUiKey(m_window, 'A');
    if (c.quit)
        PostQuitMessage(3);
    if (c.posted)
        PostMessageA(m_window, kPosted, 0, 0);
    EXPECT_EQ(c.ran, Drain());
    KillTimer(m_window, 1);
}

// In the second row the message posted last comes out first, since quit and paint wait until no
// posted message is left.
INSTANTIATE_TEST_SUITE_P(Cases, MessageOrderTable, ::testing::Values(
    OrderCase{true, true, true, false, true, {"posted", "input", "char:a", "paint", "timer1"}},
    OrderCase{true, true, false, true, true, {"posted", "quit", "paint", "timer1"}},
    OrderCase{true, false, false, false, true, {"posted", "timer1"}},
    OrderCase{true, true, false, false, false, {"paint", "timer1"}},
    OrderCase{false, true, true, false, false, {"input", "char:a", "paint"}},
    OrderCase{false, false, false, false, false, {}}));

// The sender stays blocked until this thread looks at its queue, so the peeking has to come before
// the join; the other way round both would wait forever. The record is not cleared, so Drain
// returns "sent" from the loop together with "posted".
TEST_F(MessageOrder, SentFromAnotherThreadRunsBeforeWhatIsPosted)
{
    PostMessageA(m_window, kPosted, 0, 0);
    std::atomic<LRESULT> result{0};
    std::thread sender([&] { result = SendMessageA(m_window, kSent, 0, 0); });
    // Looking for messages the queue does not hold still runs what is sent.
    MSG message;
    EXPECT_TRUE(qvtest::WaitFor([&] {
        EXPECT_FALSE(PeekMessageA(&message, NULL, WM_USER + 100, WM_USER + 101, PM_REMOVE));
        return !g_ran.empty();
    }));
    sender.join();
    EXPECT_EQ(7, result.load());
    EXPECT_EQ((std::vector<std::string>{"sent", "posted"}), Drain());
}

TEST_F(MessageOrder, FiltersAndNoRemoveLeaveTheRestInPlace)
{
    PostMessageA(m_window, kPosted, 1, 0);
    PostMessageA(NULL, kSent, 2, 0);
    MSG message;
    // Only messages without a window.
    ASSERT_TRUE(PeekMessageA(&message, (HWND)-1, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(kSent, message.message);
    // A range that leaves out both, then one that takes the window's.
    EXPECT_FALSE(PeekMessageA(&message, NULL, WM_USER + 20, WM_USER + 30, PM_REMOVE));
    // The window's message goes first here, which leaves the one without a window for the open
    // peek after it.
    ASSERT_TRUE(PeekMessageA(&message, m_window, kPosted, kPosted, PM_REMOVE));
    EXPECT_EQ(1u, message.wParam);
    ASSERT_TRUE(PeekMessageA(&message, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(kSent, message.message);
    EXPECT_FALSE(PeekMessageA(&message, NULL, 0, 0, PM_REMOVE));
}

TEST_F(MessageOrder, ABlockedThreadGetsOneTimerMessagePerTimer)
{
    ASSERT_EQ(1u, SetTimer(m_window, 1, 250, NULL));
    ASSERT_EQ(2u, SetTimer(m_window, 2, 1000, NULL));
    // Without a window the id passed in is not used; the returned one is needed to kill the timer.
    const UINT_PTR threadTimer = SetTimer(NULL, 0, 500, OrderTimerProcedure);
    ASSERT_NE(0u, threadTimer);
    // Three seconds in which the thread never looked at its queue.
    QvUiAdvanceClock(3000);
    // The periods fit 12, 3 and 6 times into the 3000 ms, yet one message each is expected.
    // Sorting keeps the order among due timers out of the comparison.
    std::vector<std::string> ran = Drain();
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ((std::vector<std::string>{"proc", "timer1", "timer2"}), ran);
    // Each comes again after its own period from the message on.
    g_ran.clear();
    // At 3250 ms just timer 1 is due again; the thread's timer would follow at 3500 and timer 2 at
    // 4000.
    QvUiAdvanceClock(250);
    EXPECT_EQ((std::vector<std::string>{"timer1"}), Drain());
    g_ran.clear();
    EXPECT_TRUE(KillTimer(m_window, 1));
    EXPECT_TRUE(KillTimer(NULL, threadTimer));
    EXPECT_FALSE(KillTimer(m_window, 1));
    QvUiAdvanceClock(1000);
    EXPECT_EQ((std::vector<std::string>{"timer2"}), Drain());
    KillTimer(m_window, 2);
}

TEST_F(MessageOrder, ForgedTimerMessagesRunNoProcedure)
{
    // Only a live timer's procedure runs; the window gets the forged one.
    PostMessageA(m_window, WM_TIMER, 9, (LPARAM)&OrderTimerProcedure);
    // With no window to receive it and no live timer to match, this one leaves no trace; "proc" in
    // the record would mean the pointer was called.
    PostMessageA(NULL, WM_TIMER, 9, (LPARAM)&OrderTimerProcedure);
    EXPECT_EQ((std::vector<std::string>{"timer9"}), Drain());
}

TEST_F(MessageOrder, TimersOfADestroyedWindowAreDropped)
{
    HWND doomed = CreateWindowExA(0, "QvOrderTestWindow", "doomed", 0, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(doomed);
    ASSERT_NE(0u, SetTimer(doomed, 5, 100, NULL));
    ASSERT_TRUE(DestroyWindow(doomed));
    g_ran.clear();
    QvUiAdvanceClock(1000);
    EXPECT_TRUE(Drain().empty());
    SetLastError(0);
    // Replacing or setting a timer needs a live window, so the old id 5 does not help.
    EXPECT_EQ(0u, SetTimer(doomed, 5, 100, NULL));
    EXPECT_EQ(DWORD(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

// A call that reaches a destroyed window: its result and the error.
struct DeadCase {
    const char* call;
    // Results of type BOOL are widened to LRESULT, so one comparison with 0 covers every row.
    std::function<LRESULT(HWND)> run;
};

TEST_F(MessageOrder, CallsToADestroyedWindowFailWithInvalidHandle)
{
    HWND doomed = CreateWindowExA(0, "QvOrderTestWindow", "doomed", 0, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(DestroyWindow(doomed));
    const DeadCase cases[] = {
        {"PostMessage", [](HWND w) { return LRESULT(PostMessageA(w, kPosted, 0, 0)); }},
        {"SendMessage", [](HWND w) { return SendMessageA(w, kSent, 0, 0); }},
        {"SendMessageTimeout", [](HWND w) {
             DWORD_PTR result = 0;
             return SendMessageTimeoutA(w, kSent, 0, 0, SMTO_NORMAL, 100, &result);
         }},
        {"DestroyWindow", [](HWND w) { return LRESULT(DestroyWindow(w)); }},
        {"KillTimer", [](HWND w) { return LRESULT(KillTimer(w, 1)); }},
        {"EnableWindow", [](HWND w) { return LRESULT(IsWindowEnabled(w)); }},
    };
    for (const DeadCase& c : cases) {
        // Cleared for each row, so that an error left by the row before cannot pass for this
        // one's.
        SetLastError(0);
        EXPECT_EQ(0, c.run(doomed)) << c.call;
        EXPECT_EQ(DWORD(ERROR_INVALID_WINDOW_HANDLE), GetLastError()) << c.call;
    }
    EXPECT_TRUE(Drain().empty());
}

// A window on a thread that stops looking at its queue until released.
class HungThread
{
public:
    // Returns once the window exists, so Window() never reads the handle while the thread is still
    // writing it.
    HungThread()
    {
        m_thread = std::thread([this] {
            m_window = CreateWindowExA(0, "QvOrderTestWindow", "hung", 0, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
            m_made.set_value();
            // While it waits here the thread handles no sent messages. The pump after it would run
            // any message still pending, which is how one not taken back would show in g_ran.
            m_release.get_future().wait();
            QvUiPumpUntilIdle();
            // A window can be destroyed only by the thread that created it.
            DestroyWindow(m_window);
        });
        m_made.get_future().wait();
    }
    ~HungThread()
    {
        // The release has to come before the join, or the join would never return.
        m_release.set_value();
        m_thread.join();
    }
    HWND Window() const { return m_window; }

private:
    std::promise<void> m_made, m_release;
    std::thread m_thread;
    HWND m_window = NULL;
};

TEST_F(MessageOrder, SendMessageTimeoutGivesUpOnAHungThreadAndTakesTheMessageBack)
{
    {
        // The inner scope ends with the thread joined, so g_ran is complete when the loop below
        // reads it.
        HungThread hung;
        DWORD_PTR result = 99;
        SetLastError(0);
        EXPECT_EQ(0, SendMessageTimeoutA(hung.Window(), kSent, 0, 0, SMTO_NORMAL, 50, &result));
        EXPECT_EQ(DWORD(ERROR_TIMEOUT), GetLastError());
        // A send that timed out leaves the caller's result as it was.
        EXPECT_EQ(99u, result);
        // Five seconds without a look make it hung: no wait at all.
        QvUiAdvanceClock(6000);
        SetLastError(0);
        EXPECT_EQ(0, SendMessageTimeoutA(hung.Window(), kSent, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, INFINITE,
                                         &result));
        EXPECT_EQ(DWORD(ERROR_TIMEOUT), GetLastError());
    }
    // Released, the hung thread ran neither message.
    for (const std::string& ran : g_ran)
        EXPECT_NE("sent", ran);
}

TEST_F(MessageOrder, ThreadMessagesAndRegisteredMessages)
{
    std::promise<DWORD> started;
    std::promise<WPARAM> got;
    std::thread other([&] {
        MSG message;
        PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);   // makes the queue
        // Signalled after the peek: a message posted to a thread without a queue is refused.
        started.set_value(GetCurrentThreadId());
        GetMessageA(&message, NULL, 0, 0);
        // Any other message yields 0, so the 42 also proves the right kind arrived without a
        // window.
        got.set_value(message.hwnd == NULL && message.message == kPosted ? message.wParam : 0);
    });
    const DWORD threadId = started.get_future().get();
    EXPECT_TRUE(PostThreadMessageA(threadId, kPosted, 42, 0));
    EXPECT_EQ(42u, got.get_future().get());
    other.join();
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageA(threadId, kPosted, 42, 0));
    EXPECT_EQ(DWORD(ERROR_INVALID_THREAD_ID), GetLastError());

    const UINT first = RegisterWindowMessageA("QuorvaneTestMessage");
    EXPECT_GE(first, 0xC000u);
    EXPECT_LE(first, 0xFFFFu);
    // Names differing just in case share one number.
    EXPECT_EQ(first, RegisterWindowMessageA("quorvanetestmessage"));
    EXPECT_NE(first, RegisterWindowMessageA("QuorvaneOtherMessage"));
    EXPECT_EQ(0u, RegisterWindowMessageA(""));
}

TEST_F(MessageOrder, BroadcastReachesEveryTopLevelWindowAndNoChild)
{
    HWND second = CreateWindowExA(0, "QvOrderTestWindow", "second", 0, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    // The child goes with m_window in TearDown, so only the second window is destroyed here. Three
    // windows exist, and two entries are expected.
    HWND child = CreateWindowExA(0, "QvOrderTestWindow", "child", WS_CHILD, 0, 0, 1, 1, m_window, NULL, NULL, NULL);
    ASSERT_TRUE(second && child);
    g_ran.clear();
    EXPECT_TRUE(PostMessageA(HWND_BROADCAST, kPosted, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"posted", "posted"}), Drain());
    g_ran.clear();
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutA(HWND_BROADCAST, kSent, 0, 0, SMTO_NORMAL, 100, &result));
    // Read without Drain: sends to windows of the calling thread run before the call returns.
    EXPECT_EQ((std::vector<std::string>{"sent", "sent"}), g_ran);
    DestroyWindow(second);
}

} // namespace
