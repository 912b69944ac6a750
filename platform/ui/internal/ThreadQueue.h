#pragma once
// The message queue of one thread, inside the platform library only: the
// messages other threads send to it and wait for, the messages posted to it,
// the input given to it, its quit request, the windows of the thread that need
// painting, its timers, and the descriptors its loop watches (the reactor that
// socket notifications and the test server run on). The window table keeps the
// queue of each window's thread; the thread's queue ends with the thread.
// A waiting loop sleeps in poll(2) on an eventfd of its own and the watched
// descriptors, so a post, a send, a watched descriptor and a change of the
// test tick count all wake it.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/ui/Window.h"

class QvThreadQueue
{
public:
    // The calling thread's queue, made on first use.
    static std::shared_ptr<QvThreadQueue> Current();
    // The calling thread's queue when it has one, without making it.
    static QvThreadQueue* CurrentIfAny();
    // The queue of a thread, when that thread has one.
    static std::shared_ptr<QvThreadQueue> OfThread(DWORD threadId);
    // Every queue looks at its timers again (the test tick count moved).
    static void WakeAll();

    QvThreadQueue();
    ~QvThreadQueue();
    QvThreadQueue(const QvThreadQueue&) = delete;
    QvThreadQueue& operator=(const QvThreadQueue&) = delete;

    DWORD GetThreadId() const { return m_threadId; }

    // From any thread. FALSE once the thread has ended.
    bool Post(const MSG& message);
    // Keyboard and mouse input, taken after the posted messages.
    bool PostInput(const MSG& message);
    // Ahead of every posted message (the character TranslateMessage makes).
    bool PostFirst(const MSG& message);

    enum class SendOutcome { Done, Ended, TimedOut };
    // From another thread: runs on the owner and gives its result. Waits at
    // most timeout milliseconds (INFINITE: no bound); a message not started
    // when the wait ends is taken back, so it never runs after its sender gave
    // up. With block the sender runs nothing meanwhile; otherwise it runs the
    // messages sent to it. abortIfHung gives up at once on a hung owner.
    SendOutcome Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD timeout,
                     bool block, bool abortIfHung);
    // No message loop has looked at the queue for five seconds of the tick
    // count and the owner is not waiting in one.
    bool IsHung();

    // From the owner thread.
    BOOL Get(LPMSG message, HWND window, UINT filterMin, UINT filterMax, bool wait, bool remove);
    void Quit(int exitCode);

    // Timers of the owner thread: a window timer is keyed by window and id, a
    // thread timer (no window) gets an id of its own unless id names one.
    UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
    bool KillTimer(HWND window, UINT_PTR id);
    // Whether procedure is that of a live timer of the window and id.
    bool IsTimerProcedure(HWND window, UINT_PTR id, TIMERPROC procedure);

    void NeedsPaint(HWND window, bool needs);
    // A destroyed window: its timers and its painting are dropped.
    void DropWindow(HWND window);

    // The owner's loop polls fd for events and calls ready on the owner
    // thread with what poll reported; setting a watch again replaces it.
    // ended runs when the queue ends with the watch still set.
    void Watch(int fd, short events, std::function<void(short)> ready, std::function<void()> ended = {});
    void Unwatch(int fd);

    // Wakes a loop of the owner waiting in Get or WaitOnce.
    void Wake();
    // From the owner: waits until something may have come (a message, a
    // watched descriptor, a due timer, a wake), running sent messages; a modal
    // loop looks at its end after each. bound: at most that many milliseconds
    // of real time (-1: no bound).
    void WaitOnce(int bound = -1);

    // At the owner's end: later posts and sends fail, and the senders still
    // waiting get 0.
    void End();

private:
    struct Sent;
    struct Timer {
        HWND window;
        UINT_PTR id;
        UINT elapse;
        TIMERPROC procedure;
        ULONGLONG due;
    };
    struct Watched {
        short events;
        std::shared_ptr<std::function<void(short)>> ready;
        std::function<void()> ended;
    };

    // Runs the messages sent to this queue, with the lock released while each
    // runs; the lock is held on entry and on return.
    void RunSent(std::unique_lock<std::mutex>& guard);
    static void Complete(const std::shared_ptr<Sent>& sent, LRESULT result);
    // Takes a queued, generated or due message for the filter; the lock is held.
    bool Take(LPMSG message, HWND window, UINT filterMin, UINT filterMax, bool remove);
    // Polls the eventfd and the watched descriptors for at most timeout
    // milliseconds (-1: no bound) and runs the ready handlers; the lock is
    // held on entry and on return.
    void Poll(std::unique_lock<std::mutex>& guard, int timeout, bool watches);
    // Milliseconds until the first timer is due, -1 when none is or the tick
    // count is the test's (its changes wake the loop).
    int TimerWait() const;

    std::mutex m_lock;
    int m_wake = -1;
    DWORD m_threadId = 0;
    std::deque<MSG> m_posted;
    std::deque<MSG> m_input;
    std::deque<std::shared_ptr<Sent>> m_sent;
    std::set<HWND> m_paint;
    std::vector<Timer> m_timers;
    UINT_PTR m_nextThreadTimer = 1;
    std::map<int, Watched> m_watched;
    bool m_quit = false;
    int m_quitCode = 0;
    bool m_ended = false;
    int m_waiting = 0;
    ULONGLONG m_lastLooked = 0;
};

// The handler of the window, run on the calling thread; 0 with
// ERROR_INVALID_WINDOW_HANDLE when it is no window. Defined with the table.
LRESULT QvRunWindowHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The queue of the window's thread; null when it is no window or its thread
// has ended.
std::shared_ptr<QvThreadQueue> QvWindowQueue(HWND window);
