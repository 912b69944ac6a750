#pragma once
// The message queue of one thread, inside the platform library only: the
// messages posted to it, the messages other threads send to it and wait for,
// and its quit request. The window table keeps the queue of each window's
// thread; the thread's queue ends with the thread.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/ui/Window.h"

class QvThreadQueue
{
public:
    // The calling thread's queue, made on first use.
    static std::shared_ptr<QvThreadQueue> Current();
    // The calling thread's queue when it has one, without making it.
    static QvThreadQueue* CurrentIfAny();

    // From any thread. FALSE once the thread has ended.
    bool Post(const MSG& message);
    // From another thread: runs on the owner and gives its result; false, and
    // nothing run, once the owner has ended.
    bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // From the owner thread.
    BOOL Get(LPMSG message, HWND window, UINT filterMin, UINT filterMax, bool wait, bool remove);
    void Quit(int exitCode);

    // At the owner's end: later posts and sends fail, and the senders still
    // waiting get 0.
    void End();

private:
    struct Sent;

    // Runs the messages sent to this queue, with the lock released while each
    // runs; the lock is held on entry and on return.
    void RunSent(std::unique_lock<std::mutex>& guard);
    void Complete(const std::shared_ptr<Sent>& sent, LRESULT result);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<MSG> m_posted;
    std::deque<std::shared_ptr<Sent>> m_sent;
    bool m_quit = false;
    int m_quitCode = 0;
    bool m_ended = false;
};

// The handler of the window, run on the calling thread; 0 with
// ERROR_INVALID_WINDOW_HANDLE when it is no window. Defined with the table.
LRESULT QvRunWindowHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
