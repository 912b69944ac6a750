#pragma once
// Inside the platform library only: the machine folder's list of top-level
// windows of every process (FindWindow across processes), the stand-ins of
// other processes' windows in this process's handle space, and the view of
// this process's windows that the test interface reads.
#include <functional>
#include <string>

#include "platform/ui/Window.h"

class QvWindowObject;

// A top-level window of this process came, changed its text or went
// (className NULL): its line in the machine folder follows.
void QvWindowListChanged(HWND window, DWORD threadId, const char* className, const char* title);
// A top-level window of another live process of this session, of the class
// (any case, any when NULL) and title (exact, any when NULL), after the
// one given (NULL: from the first); its stand-in handle, NULL when none.
HWND QvFindRemoteWindow(LPCSTR className, LPCSTR windowName, HWND after);
// Whether the handle stands for a window of another process that is still there.
bool QvIsRemoteWindow(HWND window);
DWORD QvRemoteThreadProcessId(HWND window, LPDWORD processId);
bool QvRemoteGetText(HWND window, std::string& text);
// The process and its handle of the window a stand-in handle stands for.
bool QvRemoteTarget(HWND window, DWORD& processId, UINT_PTR& handle);
// A handle value never given to another window of this process.
HWND QvNewWindowHandle();

// What the test interface sees of one window of this process.
struct QvWindowView {
    HWND window;
    HWND parent;    // the parent of a child window, NULL for a top-level one
    HWND owner;     // the owner of a top-level window
    std::string className;
    int id;
    RECT rect;      // relative to the parent for a child window
    QvWindowObject* object;   // valid during the visit only
};
// Every live window of the process, the oldest first, each with its lock held
// during its visit.
void QvForEachWindow(const std::function<void(const QvWindowView&)>& visit);

// A command of platform/ui/UiTest.h for a window of another process, through
// that process's server (PostMessage, ShowWindow, SetForegroundWindow); FALSE
// with ERROR_INVALID_WINDOW_HANDLE when it cannot be reached or refused.
BOOL QvRemoteCommand(HWND window, const std::string& verb, const std::string& arguments);
BOOL QvRemotePost(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Serves platform/ui/UiTest.h's commands from the calling thread unless a
// thread of the process does already (each process with windows serves).
void QvUiServeOnce();
