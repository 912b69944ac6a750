// The modal loop of message boxes, dialog boxes and property sheets; see
// platform/ui/ModalLoop.h.
#include "platform/ui/ModalLoop.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/internal/KeyHelp.h"
#include "platform/ui/internal/ThreadQueue.h"
#include "platform/win32/Thread.h"

namespace {

// One chain per thread: this points at the innermost Run on the thread, and m_outer leads from
// there to the loops around it.
thread_local QvModalLoop* t_innermost = nullptr;

// The running loops of every thread, for EndFor from any thread.
struct RunningLoops {
    // Guards the list, and with it the lifetime of the loops EndFor finds: a loop takes itself off
    // under this lock before Run returns.
    std::mutex lock;
    std::vector<std::pair<HWND, QvModalLoop*>> loops;   // innermost last
};

RunningLoops& Running()
{
    // Allocated once and not freed, so a thread still running while the process exits can use the
    // lock and the list.
    static RunningLoops* running = new RunningLoops;
    return *running;
}

// The window that is disabled for a modal loop: the owner's top-level window.
HWND RootOf(HWND window)
{
    for (HWND parent = GetParent(window); parent; parent = GetParent(window))
        window = parent;
    return window;
}

} // namespace

QvModalLoop::QvModalLoop(HWND owner, HWND window) : m_owner(owner), m_window(window) {}

QvModalLoop::~QvModalLoop() = default;

QvModalLoop* QvModalLoop::Innermost()
{
    return t_innermost;
}

bool QvModalLoop::ShouldStop()
{
    // A NULL window or owner is left out of the test, so a loop without them ends through End or
    // WM_QUIT alone.
    return m_ended || (m_window && !IsWindow(m_window)) || (m_owner && !IsWindow(m_owner));
}

QvModalLoop::Ending QvModalLoop::Run()
{
    m_threadId = GetCurrentThreadId();
    // m_ended is not cleared here, so an End that came before Run stops the loop at its first
    // check.
    m_outer = t_innermost;
    t_innermost = this;
    {
        RunningLoops& running = Running();
        std::lock_guard<std::mutex> guard(running.lock);
        running.loops.emplace_back(m_window, this);
    }
    m_running = true;
    const HWND disabled = m_owner ? RootOf(m_owner) : NULL;
    // When a nested loop has the same owner, it finds the window already disabled and leaves it
    // so; the outer loop, which did the disabling, enables it again.
    const bool reenable = disabled && IsWindowEnabled(disabled);
    if (reenable)
        EnableWindow(disabled, FALSE);

    std::shared_ptr<QvThreadQueue> queue = QvThreadQueue::Current();
    Ending ending = Ending::Ended;
    for (;;) {
        if (ShouldStop()) {
            // End wins over destruction: a window destroyed after End still gives Ended, and its
            // result counts.
            ending = m_ended ? Ending::Ended : Ending::Destroyed;
            break;
        }
        MSG message;
        if (!PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            if (m_idle)
                m_idle();
            // The idle function may have ended the loop or destroyed its window, so this is asked
            // again before a wait that might have nothing to wake it.
            if (!ShouldStop())
                queue->WaitOnce();
            continue;
        }
        if (message.message == WM_QUIT) {
            // For the loop outside this one, which must end as well.
            PostQuitMessage(int(message.wParam));
            ending = Ending::Quit;
            break;
        }
        if (m_filter && m_filter(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
        // The help comes after the dispatch, so it goes to the window that has the focus once the
        // key was handled.
        if (message.message == WM_KEYDOWN && message.wParam == VK_F1)
            QvHelpForKey(GetFocus() ? GetFocus() : message.hwnd, message.pt);
    }

    if (reenable && IsWindow(disabled))
        EnableWindow(disabled, TRUE);
    m_running = false;
    {
        RunningLoops& running = Running();
        std::lock_guard<std::mutex> guard(running.lock);
        // Searched by address, not popped from the back, because loops of other threads may have
        // been added since.
        auto self = std::find_if(running.loops.begin(), running.loops.end(),
                                 [this](const auto& loop) { return loop.second == this; });
        if (self != running.loops.end())
            running.loops.erase(self);
    }
    t_innermost = m_outer;
    return ending;
}

void QvModalLoop::End(INT_PTR result)
{
    // The result is stored before the atomic flag, so a loop that sees m_ended also sees this
    // result.
    m_result = result;
    m_ended = true;
    if (std::shared_ptr<QvThreadQueue> queue = QvThreadQueue::OfThread(m_threadId))
        queue->Wake();
}

BOOL QvModalLoop::EndFor(HWND window, INT_PTR result)
{
    QvModalLoop* loop = nullptr;
    {
        RunningLoops& running = Running();
        std::lock_guard<std::mutex> guard(running.lock);
        // From the back, so the innermost match wins. The second comparison finds a window given
        // by SetWindow after Run had registered the loop.
        for (auto it = running.loops.rbegin(); it != running.loops.rend() && !loop; ++it)
            if (window && (it->first == window || it->second->m_window == window))
                loop = it->second;
        if (loop) {
            loop->m_result = result;
            loop->m_ended = true;
        }
    }
    if (!loop)
        return FALSE;
    if (std::shared_ptr<QvThreadQueue> queue = QvThreadQueue::OfThread(loop->m_threadId))
        queue->Wake();
    return TRUE;
}
