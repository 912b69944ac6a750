#pragma once
// A modal message loop of the calling thread, for message boxes, dialog boxes
// and modal property sheets: while it runs, its owner window (and the owner's
// top-level window) is disabled and every message of the thread is still
// dispatched, so timers and socket notifications of other windows keep coming
// in nested loops. It runs until End, until the modal window or the owner is
// destroyed, or until WM_QUIT arrives, which it posts again for the loop
// outside it, as Windows' modal loops do.
#include <atomic>
#include <functional>

#include "platform/ui/Window.h"

class QVAPI QvModalLoop
{
public:
    enum class Ending { Ended, Destroyed, Quit };

    // owner: the window disabled while the loop runs (NULL: none); window: the
    // modal window itself (NULL: none), whose destruction ends the loop.
    QvModalLoop(HWND owner, HWND window);
    ~QvModalLoop();
    QvModalLoop(const QvModalLoop&) = delete;
    QvModalLoop& operator=(const QvModalLoop&) = delete;

    // A look at each message before it is dispatched: TRUE when it was handled
    // (IsDialogMessage, PreTranslateMessage). Called on the loop's thread.
    void SetFilter(std::function<BOOL(MSG&)> filter) { m_filter = std::move(filter); }
    // Called each time the queue has nothing left, before the loop waits.
    void SetIdle(std::function<void()> idle) { m_idle = std::move(idle); }
    // The modal window, when it is made after the loop object.
    void SetWindow(HWND window) { m_window = window; }

    // Runs the loop; how it ended. The owner is enabled again on the way out
    // when it was enabled before (and still is a window).
    Ending Run();
    // Ends the loop with this result once the current message is done; from
    // the loop's thread or any other.
    void End(INT_PTR result);
    INT_PTR GetResult() const { return m_result; }
    BOOL IsRunning() const { return m_running ? TRUE : FALSE; }

    // Ends the innermost running loop whose modal window this is (EndDialog);
    // FALSE when none runs for it.
    static BOOL EndFor(HWND window, INT_PTR result);
    // The innermost running loop of the calling thread, NULL when none.
    static QvModalLoop* Innermost();

private:
    bool ShouldStop();

    HWND m_owner;
    HWND m_window;
    std::function<BOOL(MSG&)> m_filter;
    std::function<void()> m_idle;
    INT_PTR m_result = 0;
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_running{false};
    QvModalLoop* m_outer = nullptr;
    DWORD m_threadId = 0;
};
