// Stands in for the message queues of Windows threads: posted messages, sent
// messages between threads and the quit request (see platform/ui/Window.h).
#include <algorithm>

#include "platform/ui/internal/ThreadQueue.h"
#include "platform/win32/Time.h"

struct QvThreadQueue::Sent {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<QvThreadQueue> sender;
    LRESULT result = 0;
    bool done = false;   // guarded by the sender's lock
};

namespace {

// Ends the thread's queue when the thread ends.
struct QueueHolder {
    std::shared_ptr<QvThreadQueue> queue;
    ~QueueHolder()
    {
        if (queue)
            queue->End();
    }
};

thread_local QueueHolder t_holder;
// Messages from other threads that this thread is running now.
thread_local int t_sentRunning = 0;

bool Matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax)
{
    if (window == (HWND)-1 ? message.hwnd != NULL : window != NULL && message.hwnd != window)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message.message >= filterMin && message.message <= filterMax;
}

} // namespace

std::shared_ptr<QvThreadQueue> QvThreadQueue::Current()
{
    if (!t_holder.queue)
        t_holder.queue = std::make_shared<QvThreadQueue>();
    return t_holder.queue;
}

QvThreadQueue* QvThreadQueue::CurrentIfAny()
{
    return t_holder.queue.get();
}

bool QvThreadQueue::Post(const MSG& message)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_ended)
            return false;
        m_posted.push_back(message);
    }
    m_changed.notify_all();
    return true;
}

bool QvThreadQueue::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    std::shared_ptr<QvThreadQueue> self = Current();
    auto sent = std::make_shared<Sent>(Sent{window, message, wParam, lParam, self});
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_ended)
            return false;
        m_sent.push_back(sent);
    }
    m_changed.notify_all();
    // While waiting, this thread answers what is sent to it, so two threads
    // that send to each other do not wait for ever.
    std::unique_lock<std::mutex> guard(self->m_lock);
    while (!sent->done) {
        if (!self->m_sent.empty())
            self->RunSent(guard);
        else
            self->m_changed.wait(guard);
    }
    result = sent->result;
    return true;
}

void QvThreadQueue::RunSent(std::unique_lock<std::mutex>& guard)
{
    while (!m_sent.empty()) {
        std::shared_ptr<Sent> sent = m_sent.front();
        m_sent.pop_front();
        guard.unlock();
        ++t_sentRunning;
        LRESULT result = QvRunWindowHandler(sent->window, sent->message, sent->wParam, sent->lParam);
        --t_sentRunning;
        Complete(sent, result);
        guard.lock();
    }
}

void QvThreadQueue::Complete(const std::shared_ptr<Sent>& sent, LRESULT result)
{
    {
        std::lock_guard<std::mutex> guard(sent->sender->m_lock);
        sent->result = result;
        sent->done = true;
    }
    sent->sender->m_changed.notify_all();
}

BOOL QvThreadQueue::Get(LPMSG message, HWND window, UINT filterMin, UINT filterMax, bool wait, bool remove)
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        RunSent(guard);
        auto found = std::find_if(m_posted.begin(), m_posted.end(),
                                  [&](const MSG& m) { return Matches(m, window, filterMin, filterMax); });
        if (found != m_posted.end()) {
            *message = *found;
            if (remove)
                m_posted.erase(found);
            return TRUE;
        }
        if (m_quit) {
            *message = MSG{NULL, WM_QUIT, (WPARAM)m_quitCode, 0, GetTickCount(), POINT{0, 0}};
            if (remove)
                m_quit = false;
            return TRUE;
        }
        if (!wait)
            return FALSE;
        m_changed.wait(guard);
    }
}

void QvThreadQueue::Quit(int exitCode)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_quit = true;
    m_quitCode = exitCode;
}

void QvThreadQueue::End()
{
    std::deque<std::shared_ptr<Sent>> waiting;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ended = true;
        waiting.swap(m_sent);
        m_posted.clear();
    }
    for (const auto& sent : waiting)
        Complete(sent, 0);
}

extern "C" BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax)
{
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    QvThreadQueue::Current()->Get(message, window, filterMin, filterMax, true, true);
    return message->message == WM_QUIT ? FALSE : TRUE;
}

extern "C" BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return QvThreadQueue::Current()->Get(message, window, filterMin, filterMax, false, (remove & PM_REMOVE) != 0);
}

extern "C" BOOL WINAPI TranslateMessage(const MSG*)
{
    return FALSE;
}

extern "C" LRESULT WINAPI DispatchMessageA(const MSG* message)
{
    if (!message || !message->hwnd)
        return 0;
    return QvRunWindowHandler(message->hwnd, message->message, message->wParam, message->lParam);
}

extern "C" BOOL WINAPI InSendMessage(void)
{
    return t_sentRunning > 0 ? TRUE : FALSE;
}

extern "C" void WINAPI PostQuitMessage(int exitCode)
{
    QvThreadQueue::Current()->Quit(exitCode);
}
