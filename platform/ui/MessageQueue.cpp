// Stands in for the message queues of Windows threads: sent and posted
// messages, input, the quit request, painting and timers, in Windows' order
// (see platform/ui/Window.h), and the descriptors a thread's loop watches.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <unordered_map>

#include "platform/ui/internal/ThreadQueue.h"
#include "platform/win32/TestClock.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Time.h"
#include "platform/winsock/AsyncSelectWindows.h"

// One message sent across threads, shared by the sender that waits and the queue that runs it. The
// sender's queue is held here so that its lock and wake descriptor still exist when the result is
// delivered.
struct QvThreadQueue::Sent {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<QvThreadQueue> sender;
    LRESULT result = 0;
    // Set under the sender's queue lock after result is written, so a sender that sees it true can
    // read the result.
    std::atomic<bool> done{false};
};

namespace {

// How long a queue may go unlooked at before SMTO_ABORTIFHUNG takes it as hung.
const ULONGLONG kHungMilliseconds = 5000;
const UINT kMinimumElapse = 10;
const UINT kMaximumElapse = 0x7FFFFFFF;

// Ends the thread's queue when the thread ends.
struct QueueHolder {
    // Keeps the queue alive as long as its thread; the registry refers to it only weakly.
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

// Finds a queue by thread id for posts from other threads. The weak pointers let a queue go with
// its thread.
struct QueueRegistry {
    std::mutex lock;
    std::unordered_map<DWORD, std::weak_ptr<QvThreadQueue>> queues;
};

// Never destroyed: threads may end after static destructors ran.
QueueRegistry& Registry()
{
    static QueueRegistry* registry = new QueueRegistry;
    return *registry;
}

bool WindowMatches(HWND messageWindow, HWND window)
{
    // A filter of -1 takes only messages without a window, NULL takes them all, and another handle
    // takes only its own.
    return window == (HWND)-1 ? messageWindow == NULL : window == NULL || messageWindow == window;
}

bool RangeMatches(UINT message, UINT filterMin, UINT filterMax)
{
    // Two zeros mean no filter; otherwise both ends are included, so 0x100 to 0x108 takes 0x108
    // but not 0x109.
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

bool Matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax)
{
    return WindowMatches(message.hwnd, window) && RangeMatches(message.message, filterMin, filterMax);
}

// A window thread's loop as the sockets watch on it; it does not keep the
// queue past its thread.
class CSocketLoop final : public QvSocketLoop
{
public:
    explicit CSocketLoop(std::weak_ptr<QvThreadQueue> queue) : m_queue(std::move(queue)) {}

    void Watch(int fd, short events, std::function<void(short)> ready) override
    {
        // The thread may have ended since the loop was handed out; the call then does nothing.
        if (std::shared_ptr<QvThreadQueue> queue = m_queue.lock())
            queue->Watch(fd, events, std::move(ready));
    }

    void Unwatch(int fd) override
    {
        if (std::shared_ptr<QvThreadQueue> queue = m_queue.lock())
            queue->Unwatch(fd);
    }

private:
    std::weak_ptr<QvThreadQueue> m_queue;
};

class CAsyncSelectWindows final : public QvAsyncSelectWindows
{
public:
    std::shared_ptr<QvSocketLoop> LoopOf(HWND window) override
    {
        std::shared_ptr<QvThreadQueue> queue = QvWindowQueue(window);
        return queue ? std::make_shared<CSocketLoop>(queue) : nullptr;
    }

    bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return PostMessageA(window, message, wParam, lParam) != FALSE;
    }
};

// The parts below the windows that call back into them: the test tick count,
// and the sockets that post their events to windows.
void ListenBelow()
{
    QvSetTestTicksListener(&QvThreadQueue::WakeAll);
    // Static, because the sockets keep using the pointer given to them after this function
    // returns.
    static CAsyncSelectWindows windows;
    QvSetAsyncSelectWindows(&windows);
}

} // namespace

QvThreadQueue::QvThreadQueue()
{
    // The counter remembers a wake that comes before the poll, so one sent between releasing the
    // lock and going to sleep is not lost.
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Current makes the queue on the thread that will own it, so the calling thread's id is the
    // right one.
    m_threadId = GetCurrentThreadId();
    m_lastLooked = GetTickCount64();
}

QvThreadQueue::~QvThreadQueue()
{
    if (m_wake >= 0)
        ::close(m_wake);
}

// Makes the calling thread's queue on first use and enters it in the registry, where OfThread
// finds it. The hooks of the lower layers are installed once, before the first queue exists.
std::shared_ptr<QvThreadQueue> QvThreadQueue::Current()
{
    if (!t_holder.queue) {
        static std::once_flag listening;
        std::call_once(listening, ListenBelow);
        t_holder.queue = std::make_shared<QvThreadQueue>();
        QueueRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.queues[t_holder.queue->m_threadId] = t_holder.queue;
    }
    return t_holder.queue;
}

QvThreadQueue* QvThreadQueue::CurrentIfAny()
{
    return t_holder.queue.get();
}

std::shared_ptr<QvThreadQueue> QvThreadQueue::OfThread(DWORD threadId)
{
    QueueRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.queues.find(threadId);
    // Null both for a thread without a queue and for one whose queue has already been freed.
    return found == registry.queues.end() ? nullptr : found->second.lock();
}

// Called when the test tick count changes, so that sleeping loops look at their timers again. The
// queues are gathered first and woken after the registry lock is released.
void QvThreadQueue::WakeAll()
{
    std::vector<std::shared_ptr<QvThreadQueue>> queues;
    {
        QueueRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        for (const auto& [thread, queue] : registry.queues)
            if (auto live = queue.lock())
                queues.push_back(live);
    }
    for (const auto& queue : queues)
        queue->Wake();
}

void QvThreadQueue::Wake()
{
    const uint64_t one = 1;
    // Only an interrupted write is tried again. If the counter is full, the descriptor is readable
    // anyway and the thread wakes.
    while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool QvThreadQueue::Post(const MSG& message)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Checked under the same lock as End uses, so nothing can slip into a queue that has been
        // emptied for good.
        if (m_ended)
            return false;
        m_posted.push_back(message);
    }
    Wake();
    return true;
}

// Input has its own list because Take looks there only after it finds no matching posted message.
bool QvThreadQueue::PostInput(const MSG& message)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_ended)
            return false;
        m_input.push_back(message);
    }
    Wake();
    return true;
}

// Puts the message ahead of those already posted; TranslateMessage needs this to keep a character
// right behind its key.
bool QvThreadQueue::PostFirst(const MSG& message)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_ended)
            return false;
        m_posted.push_front(message);
    }
    Wake();
    return true;
}

bool QvThreadQueue::IsHung()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A thread asleep in Poll is waiting, not hung, however long it sleeps. Otherwise, last looked
    // at 10000, it counts as hung from 15001 on.
    return m_waiting == 0 && GetTickCount64() - m_lastLooked > kHungMilliseconds;
}

// Runs on the sender's thread, with this as the receiver's queue and self as the sender's own. The
// message is queued and the receiver woken; then the sender sleeps on its own queue until Complete
// marks the message done, the time runs out or the receiver ends.
QvThreadQueue::SendOutcome QvThreadQueue::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                               LRESULT& result, DWORD timeout, bool block, bool abortIfHung)
{
    if (abortIfHung && IsHung())
        return SendOutcome::TimedOut;
    // The sender needs a queue even if it has no windows, as the result is delivered through that
    // queue's lock and wake descriptor.
    std::shared_ptr<QvThreadQueue> self = Current();
    auto sent = std::make_shared<Sent>();
    sent->window = window;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // End sets this and takes the waiting messages under one lock, so a message is either
        // refused here or completed there, and the sender is not left waiting.
        if (m_ended)
            return SendOutcome::Ended;
        m_sent.push_back(sent);
    }
    Wake();
    // The bound is real time: a sender must not wait for ever on a test clock
    // that no one moves.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    // Complete sets done under this lock, and Poll gives the lock up only while it sleeps.
    std::unique_lock<std::mutex> guard(self->m_lock);
    while (!sent->done) {
        // While waiting, this thread answers what is sent to it, so two
        // threads that send to each other do not wait for ever.
        if (!block && !self->m_sent.empty()) {
            self->RunSent(guard);
            continue;
        }
        // Poll takes -1 as no time limit.
        int wait = -1;
        if (timeout != INFINITE) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || (abortIfHung && IsHung())) {
                guard.unlock();
                std::lock_guard<std::mutex> ownerGuard(m_lock);
                // Still in the list means that its handler has not started. Taking it out makes
                // sure that it will not run later with arguments the sender has given up.
                auto queued = std::find(m_sent.begin(), m_sent.end(), sent);
                if (queued != m_sent.end()) {
                    m_sent.erase(queued);
                    return SendOutcome::TimedOut;
                }
                // Running already: its end is near enough to wait for, and the
                // sender's arguments must outlive it.
                guard.lock();
                // From here on only done ends the wait.
                timeout = INFINITE;
                continue;
            }
            // With abortIfHung the sleep is cut into steps of at most 100 ms so that the receiver
            // is looked at again: 250 ms left is waited as 100, 100 and 50.
            wait = int(std::min<long long>(left.count(), abortIfHung ? 100 : left.count()));
        }
        // Watched descriptors are left out, so no socket handler runs in the middle of a send.
        self->Poll(guard, wait, false);
    }
    result = sent->result;
    return SendOutcome::Done;
}

// Runs everything other threads have sent, oldest first. The guard must hold this queue's lock on
// entry and holds it again on return.
void QvThreadQueue::RunSent(std::unique_lock<std::mutex>& guard)
{
    while (!m_sent.empty()) {
        std::shared_ptr<Sent> sent = m_sent.front();
        // Taken off before it runs, which tells a sender whose time is up that it is too late to
        // withdraw the message.
        m_sent.pop_front();
        // The handler runs unlocked, since it may post to this queue, set timers or send messages
        // itself.
        guard.unlock();
        // A count and not a flag, because a handler that waits in turn can run further sent
        // messages inside this one.
        ++t_sentRunning;
        LRESULT result = QvRunWindowHandler(sent->window, sent->message, sent->wParam, sent->lParam);
        --t_sentRunning;
        Complete(sent, result);
        guard.lock();
    }
}

// Delivers a result to the waiting sender. RunSent calls it with the handler's result, End with 0
// for messages that were not run.
void QvThreadQueue::Complete(const std::shared_ptr<Sent>& sent, LRESULT result)
{
    {
        std::lock_guard<std::mutex> guard(sent->sender->m_lock);
        sent->result = result;
        sent->done = true;
    }
    sent->sender->Wake();
}

// Finds the next message in the order posted, input, quit, paint, timer; the caller holds the
// lock. The last three are not stored as messages but made here from the queue's state, so they
// wait behind all matching posted messages and input. With remove false that state is left as it
// is.
bool QvThreadQueue::Take(LPMSG message, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    const DWORD time = GetTickCount();
    for (std::deque<MSG>* queue : {&m_posted, &m_input}) {
        auto found = std::find_if(queue->begin(), queue->end(),
                                  [&](const MSG& m) { return Matches(m, window, filterMin, filterMax); });
        if (found != queue->end()) {
            *message = *found;
            if (remove)
                queue->erase(found);
            return true;
        }
    }
    // Whatever the filter, as Windows gives it.
    if (m_quit) {
        *message = MSG{NULL, WM_QUIT, (WPARAM)m_quitCode, 0, time, POINT{0, 0}};
        // A quit request is given once; a peek that does not remove leaves it for the next call.
        if (remove)
            m_quit = false;
        return true;
    }
    // Painting stays asked for until the window is validated.
    if (RangeMatches(WM_PAINT, filterMin, filterMax))
        for (HWND painted : m_paint)
            if (WindowMatches(painted, window)) {
                *message = MSG{painted, WM_PAINT, 0, 0, time, POINT{0, 0}};
                return true;
            }
    if (RangeMatches(WM_TIMER, filterMin, filterMax)) {
        const ULONGLONG now = GetTickCount64();
        // A timer of 100 ms due at 1000 but first looked at at 1350 gives one message and is next
        // due at 1450. Without remove, its due time stays.
        for (Timer& timer : m_timers)
            if (timer.due <= now && WindowMatches(timer.window, window)) {
                *message = MSG{timer.window, WM_TIMER, timer.id, (LPARAM)timer.procedure, time, POINT{0, 0}};
                // One message however long the thread was kept from its loop.
                if (remove)
                    timer.due = now + timer.elapse;
                return true;
            }
    }
    return false;
}

int QvThreadQueue::TimerWait() const
{
    // While a test sets the tick count, real time brings no timer closer, so the sleep has no
    // limit and WakeAll ends it when the count moves.
    if (m_timers.empty() || QvTestTicksSet())
        return -1;
    const ULONGLONG now = GetTickCount64();
    ULONGLONG first = m_timers.front().due;
    for (const Timer& timer : m_timers)
        first = std::min(first, timer.due);
    // Timers due at 1200 and 1500 seen at 1150 give 50; one already due gives 0. The cap keeps the
    // value within poll's int.
    return first <= now ? 0 : int(std::min<ULONGLONG>(first - now, 0x7FFFFFFF));
}

// Sleeps until a wake, a ready descriptor or the timeout in milliseconds, with -1 for no limit.
// The guard is held on entry and on return but released between, so callers must look at the
// queue's state afresh afterwards.
void QvThreadQueue::Poll(std::unique_lock<std::mutex>& guard, int timeout, bool watches)
{
    // The wake descriptor takes index 0, so the handler for polls[i] is handlers[i - 1].
    std::vector<pollfd> polls{pollfd{m_wake, POLLIN, 0}};
    std::vector<std::shared_ptr<std::function<void(short)>>> handlers;
    if (watches)
        for (const auto& [fd, watched] : m_watched) {
            polls.push_back(pollfd{fd, watched.events, 0});
            // Sharing the function keeps it alive through this round, even if its descriptor is
            // unwatched or watched anew while the lock is released.
            handlers.push_back(watched.ready);
        }
    // Tells IsHung that the thread is waiting. It is a count because a ready handler may run a
    // loop of its own and come back here.
    ++m_waiting;
    guard.unlock();
    while (::poll(polls.data(), nfds_t(polls.size()), timeout) < 0 && errno == EINTR) {
    }
    if (polls[0].revents & POLLIN) {
        // One read sets the counter to zero, however many wakes it gathered. Left unread, it would
        // make every later poll return at once.
        uint64_t count;
        while (::read(m_wake, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }
    for (size_t i = 1; i < polls.size(); ++i)
        if (polls[i].revents)
            (*handlers[i - 1])(polls[i].revents);
    guard.lock();
    --m_waiting;
    m_lastLooked = GetTickCount64();
}

// The loop behind GetMessageA and PeekMessageA: it runs sent messages, lets ready descriptors
// post, then tries Take. With wait it sleeps and starts over until there is a message; without it,
// one look that finds nothing returns FALSE.
BOOL QvThreadQueue::Get(LPMSG message, HWND window, UINT filterMin, UINT filterMax, bool wait, bool remove)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_lastLooked = GetTickCount64();
    for (;;) {
        RunSent(guard);
        // Ready descriptors post their notifications before the queue is read.
        if (!m_watched.empty())
            Poll(guard, 0, true);
        // The lock was released during the poll, and a message sent meanwhile goes before a posted
        // one.
        if (!m_sent.empty())
            continue;
        if (Take(message, window, filterMin, filterMax, remove))
            return TRUE;
        if (!wait)
            return FALSE;
        // Sleeps no longer than the next timer needs, as nothing else would wake the thread for
        // it.
        Poll(guard, TimerWait(), true);
    }
}

// Returns after one sleep at most, and at once when a message is ready, which it leaves in the
// queue. It does not say whether anything came, so the caller has to look.
void QvThreadQueue::WaitOnce(int bound)
{
    std::unique_lock<std::mutex> guard(m_lock);
    RunSent(guard);
    MSG next;
    if (Take(&next, NULL, 0, 0, false))
        return;
    const int wait = TimerWait();
    // A negative value on either side means no limit: bound -1 with a timer in 50 gives 50, bound
    // 200 without timers gives 200, and both together give 50.
    Poll(guard, bound < 0 ? wait : wait < 0 ? bound : std::min(wait, bound), true);
    RunSent(guard);
}

// A state and not a queued message, so messages already posted are still handled first. A second
// call before the request is taken replaces the exit code.
void QvThreadQueue::Quit(int exitCode)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_quit = true;
    m_quitCode = exitCode;
}

UINT_PTR QvThreadQueue::SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure)
{
    // An elapse of 0 becomes 10, so no timer is due again the moment it has fired.
    elapse = std::clamp(elapse, kMinimumElapse, kMaximumElapse);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const ULONGLONG due = GetTickCount64() + elapse;
        auto same = std::find_if(m_timers.begin(), m_timers.end(), [&](const Timer& timer) {
            // Setting a timer that exists starts it anew with the new values. Id 0 without a
            // window names no timer and makes a new one each time.
            return timer.window == window && timer.id == id && (window != NULL || id != 0);
        });
        if (same != m_timers.end()) {
            *same = Timer{window, id, elapse, procedure, due};
        } else {
            if (window == NULL)
                id = m_nextThreadTimer++;
            m_timers.push_back(Timer{window, id, elapse, procedure, due});
        }
    }
    // The thread may be asleep with a wait worked out before this timer existed.
    Wake();
    // 0 would mean failure, so a window's timer with id 0 returns 1.
    return window == NULL ? id : (id != 0 ? id : 1);
}

bool QvThreadQueue::KillTimer(HWND window, UINT_PTR id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = std::find_if(m_timers.begin(), m_timers.end(),
                              [&](const Timer& timer) { return timer.window == window && timer.id == id; });
    if (found == m_timers.end())
        return false;
    // Timer messages are made only when Take is asked for one, so none is left waiting for the
    // killed timer.
    m_timers.erase(found);
    return true;
}

// DispatchMessageA asks this before it calls an address found in a message; window, id and
// procedure must all belong to one live timer.
bool QvThreadQueue::IsTimerProcedure(HWND window, UINT_PTR id, TIMERPROC procedure)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& timer) {
        return timer.window == window && timer.id == id && timer.procedure == procedure;
    });
}

void QvThreadQueue::NeedsPaint(HWND window, bool needs)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (needs)
            m_paint.insert(window);
        else
            m_paint.erase(window);
    }
    // Only a new request gives the loop something to do; withdrawing one needs no wake.
    if (needs)
        Wake();
}

// Paint requests last until they are withdrawn, so one left behind would make Take produce
// WM_PAINT for a window that is gone.
void QvThreadQueue::DropWindow(HWND window)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_paint.erase(window);
        m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(),
                                      [&](const Timer& timer) { return timer.window == window; }),
                       m_timers.end());
    }
    Wake();
}

void QvThreadQueue::Watch(int fd, short events, std::function<void(short)> ready, std::function<void()> ended)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_watched[fd] =
            Watched{events, std::make_shared<std::function<void(short)>>(std::move(ready)), std::move(ended)};
    }
    // A sleeping poll works on a copy of the descriptors, so the thread must wake to take in the
    // new one.
    Wake();
}

void QvThreadQueue::Unwatch(int fd)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The ended callback is dropped without being called; End calls it only for descriptors
        // still watched.
        m_watched.erase(fd);
    }
    Wake();
}

// Closes the queue when its thread ends. Once m_ended is set, posts and sends are refused; what
// was waiting is moved out under the lock, and the callbacks and senders are then served without
// it.
void QvThreadQueue::End()
{
    std::deque<std::shared_ptr<Sent>> waiting;
    std::map<int, Watched> watched;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ended = true;
        waiting.swap(m_sent);
        m_posted.clear();
        m_input.clear();
        m_timers.clear();
        m_paint.clear();
        watched.swap(m_watched);
    }
    for (const auto& [fd, watch] : watched)
        if (watch.ended)
            watch.ended();
    {
        QueueRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto found = registry.queues.find(m_threadId);
        // The system can give an ended thread's id to a new thread, so the entry is removed only
        // if it is still this queue's.
        if (found != registry.queues.end() && found->second.lock().get() == this)
            registry.queues.erase(found);
    }
    // Their senders are asleep until done is set, so each gets the result 0.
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
    // Get has returned with a message by now, as it waits until there is one. Any WM_QUIT ends the
    // caller's loop, including one that was posted as an ordinary message.
    return message->message == WM_QUIT ? FALSE : TRUE;
}

extern "C" BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the PM_REMOVE bit counts; without it the message stays for the next call.
    return QvThreadQueue::Current()->Get(message, window, filterMin, filterMax, false, (remove & PM_REMOVE) != 0);
}

extern "C" BOOL WINAPI InSendMessage(void)
{
    return t_sentRunning > 0 ? TRUE : FALSE;
}

extern "C" void WINAPI PostQuitMessage(int exitCode)
{
    QvThreadQueue::Current()->Quit(exitCode);
}

extern "C" BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<QvThreadQueue> queue = QvThreadQueue::OfThread(threadId);
    // A thread has no queue until it first uses one, and posting to it fails just as for an
    // unknown id.
    if (!queue || !queue->Post(MSG{NULL, message, wParam, lParam, GetTickCount(), POINT{0, 0}})) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

extern "C" UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure)
{
    // A window's timer belongs to the queue of the window's thread, whichever thread sets it, so
    // that its WM_TIMER arrives where the window's messages are handled.
    std::shared_ptr<QvThreadQueue> queue = window ? QvWindowQueue(window) : QvThreadQueue::Current();
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return queue->SetTimer(window, id, elapse, procedure);
}

extern "C" BOOL WINAPI KillTimer(HWND window, UINT_PTR id)
{
    // Must pick the same queue as SetTimer did, so a timer without a window can be killed only
    // from its own thread.
    std::shared_ptr<QvThreadQueue> queue = window ? QvWindowQueue(window) : QvThreadQueue::Current();
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!queue->KillTimer(window, id)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

namespace {

// The character a key gives, 0 for a key that gives none. No keyboard layout:
// letters are lower case unless shift is held (the thread's key state).
thread_local bool t_shiftDown = false;

char CharacterOf(WPARAM key)
{
    if (key >= 'A' && key <= 'Z')
        return char(t_shiftDown ? key : key - 'A' + 'a');
    if (key >= '0' && key <= '9')
        return char(key);
    switch (key) {
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return '\x1b';
    case VK_SPACE: return ' ';
    default: return 0;
    }
}

} // namespace

extern "C" BOOL WINAPI TranslateMessage(const MSG* message)
{
    if (!message)
        return FALSE;
    // The state follows the key messages that pass through here, so a loop that does not translate
    // them gets lower case letters only.
    if (message->wParam == VK_SHIFT && (message->message == WM_KEYDOWN || message->message == WM_KEYUP))
        t_shiftDown = message->message == WM_KEYDOWN;
    if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)
        return FALSE;
    const char character = CharacterOf(message->wParam);
    if (character) {
        // Next in line, so the character follows its key.
        MSG made = *message;
        made.message = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        // The step through unsigned char keeps a character from being widened as a negative
        // number.
        made.wParam = (WPARAM)(unsigned char)character;
        QvThreadQueue::Current()->PostFirst(made);
    }
    // TRUE for every key press, also for a key that gives no character.
    return TRUE;
}

extern "C" LRESULT WINAPI DispatchMessageA(const MSG* message)
{
    if (!message)
        return 0;
    if (message->message == WM_TIMER && message->lParam != 0) {
        // Only the procedure of a live timer runs: a posted WM_TIMER cannot
        // make the thread call an address of the poster's choosing.
        TIMERPROC procedure = (TIMERPROC)message->lParam;
        if (QvThreadQueue::Current()->IsTimerProcedure(message->hwnd, message->wParam, procedure)) {
            procedure(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
            return 0;
        }
        // With a window, a WM_TIMER whose procedure is not that of a live timer goes on to the
        // window's handler like any other message.
        if (!message->hwnd)
            return 0;
    }
    if (!message->hwnd)
        return 0;
    return QvRunWindowHandler(message->hwnd, message->message, message->wParam, message->lParam);
}
