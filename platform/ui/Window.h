#pragma once
// Windows of the Windows API, headless: a process-wide table of window objects
// keyed by HWND, each made by its class and answering messages through its
// class's handler (platform/ui/WindowObject.h), or through the window
// procedure of a class given to RegisterClass. Each window belongs to the
// thread that created it, and each such thread has one message queue:
// PostMessage queues a message for GetMessage or PeekMessage of the owning
// thread, which hands it to DispatchMessage; SendMessage runs the handler at
// once on the owning thread, and from another thread it waits until the
// owner's loop (GetMessage, PeekMessage or a SendMessage of its own) has run
// it. Differences from Windows: there is no input, painting or timer, so
// TranslateMessage has nothing to translate; messages to a window whose thread
// has ended fail with ERROR_INVALID_WINDOW_HANDLE, though the window stays in
// the table until someone destroys it; any thread may destroy a window, and no
// creation or destruction messages are sent. Handle values are small numbers,
// never reused within a process, so they survive a round trip through decimal
// text. The built-in classes: "EDIT", and the controls and the dialog class of
// platform/ui/Controls.h, platform/ui/CommCtrl.h and platform/ui/Dialog.h.
// Top-level windows (those without a parent) keep a normal rectangle in screen
// coordinates, a show state and the topmost band; there is no z-order besides
// that band and no screen, so a maximised or minimised window has no other
// rectangle. The foreground window is the one last activated.
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define WS_OVERLAPPED 0x00000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L

#define ES_LEFT 0x0000L
#define ES_MULTILINE 0x0004L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L

#define WS_EX_TOPMOST 0x00000008L

#define CW_USEDEFAULT ((int)0x80000000)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)

#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E

#define WM_QUIT 0x0012
#define WM_USER 0x0400

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define EM_LINESCROLL 0x00B6
#define EM_GETLINECOUNT 0x00BA
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;

typedef LRESULT(CALLBACK* WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Only the window procedure and the class name are used.
typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA, *PWNDCLASSA, *LPWNDCLASSA;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

typedef struct tagWINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
} WINDOWPLACEMENT, *PWINDOWPLACEMENT, *LPWINDOWPLACEMENT;

extern "C" {
// NULL with ERROR_CANNOT_FIND_WND_CLASS for a class name (any case) that is not
// known, or ERROR_INVALID_WINDOW_HANDLE for a parent that is not a window.
// A top-level window keeps position and size as its normal rectangle
// (CW_USEDEFAULT gives 0); it starts shown in the normal state with
// WS_VISIBLE, hidden without, and in the topmost band with WS_EX_TOPMOST.
QVAPI HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                  int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// A class of the process whose windows answer through its window procedure;
// 0 with ERROR_CLASS_ALREADY_EXISTS for a name (any case) already known, and
// ERROR_INVALID_PARAMETER without a procedure or a name.
QVAPI ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass);
// What a window procedure hands on for the messages it does not answer: the
// window text messages, 0 to the rest.
QVAPI LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Destroys the window and its child windows, descendants first.
QVAPI BOOL WINAPI DestroyWindow(HWND window);
QVAPI BOOL WINAPI IsWindow(HWND window);
// 0 with ERROR_INVALID_WINDOW_HANDLE when the handle is not a window. From
// another thread than the window's it waits for the owner, and meanwhile runs
// the messages other threads send to the waiting thread.
QVAPI LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the window's thread; a NULL window queues it for the
// calling thread, with no window. FALSE with ERROR_INVALID_WINDOW_HANDLE.
QVAPI BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The next posted message of the calling thread, after running the messages
// sent to it; waits when there is none. The filter is a window (NULL for all,
// (HWND)-1 for those without a window) and a range of message numbers (0 and 0
// for all). After PostQuitMessage, and once no posted message is left that
// the filter takes, it gives WM_QUIT with the exit code in wParam and returns 0.
QVAPI BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
// As GetMessage without waiting: FALSE when no message is there. PM_REMOVE
// takes the message out of the queue; PM_NOREMOVE leaves it (and the quit
// request) in place, and is also the way to run waiting sent messages.
QVAPI BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// FALSE: without keyboard input there are no character messages to make.
QVAPI BOOL WINAPI TranslateMessage(const MSG* message);
// Runs the message's window handler on the calling thread and gives its
// result; 0 for a message without a window.
QVAPI LRESULT WINAPI DispatchMessageA(const MSG* message);
// Asks the calling thread's loop to end with this code.
QVAPI void WINAPI PostQuitMessage(int exitCode);
// TRUE while the calling thread runs a message that another thread sent it.
QVAPI BOOL WINAPI InSendMessage(void);
// The id of the thread that created the window (GetCurrentThreadId's kind),
// and the process's id; 0 with ERROR_INVALID_WINDOW_HANDLE.
QVAPI DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId);
// GWL_STYLE, GWL_EXSTYLE, GWLP_ID, GWLP_HWNDPARENT (read only) and the
// indexes the window's class keeps (a dialog's DWLP_ values); 0 with
// ERROR_INVALID_INDEX for another index.
QVAPI LONG WINAPI GetWindowLongA(HWND window, int index);
QVAPI LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
// The previous value; nothing is sent to the window about the change.
QVAPI LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
QVAPI LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
// The parent of a child window; NULL for a top-level window.
QVAPI HWND WINAPI GetParent(HWND window);

// A top-level window of that exact title (any title when NULL) and class (any
// case; any class when NULL); NULL with ERROR_FILE_NOT_FOUND when none is.
QVAPI HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName);
// Whether the window was visible before. The activating commands (SW_SHOWNORMAL,
// SW_SHOW, SW_SHOWMAXIMIZED, SW_RESTORE, SW_SHOWDEFAULT) make it the foreground
// window; hiding or minimising the foreground window leaves none.
QVAPI BOOL WINAPI ShowWindow(HWND window, int command);
QVAPI BOOL WINAPI IsIconic(HWND window);
QVAPI BOOL WINAPI IsZoomed(HWND window);
QVAPI BOOL WINAPI IsWindowVisible(HWND window);
QVAPI HWND WINAPI GetForegroundWindow(void);
QVAPI BOOL WINAPI SetForegroundWindow(HWND window);
// Moves and sizes the normal rectangle unless SWP_NOMOVE or SWP_NOSIZE;
// unless SWP_NOZORDER, HWND_TOPMOST puts the window into the topmost band,
// HWND_NOTOPMOST and HWND_BOTTOM take it out, other values leave it; the
// window becomes the foreground window unless SWP_NOACTIVATE. Top-level
// windows only, else ERROR_INVALID_WINDOW_HANDLE.
QVAPI BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// showCmd is SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED or SW_SHOWNORMAL by the state.
QVAPI BOOL WINAPI GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
// ERROR_INVALID_PARAMETER unless length is the record's size; the normal
// rectangle is set and showCmd applied as ShowWindow applies it.
QVAPI BOOL WINAPI SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
}

#define CreateWindowEx CreateWindowExA
#define SendMessage SendMessageA
#define PostMessage PostMessageA
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define DispatchMessage DispatchMessageA
#define RegisterClass RegisterClassA
#define DefWindowProc DefWindowProcA
typedef WNDCLASSA WNDCLASS;
#define GetWindowLong GetWindowLongA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLong SetWindowLongA
#define SetWindowLongPtr SetWindowLongPtrA
#define FindWindow FindWindowA
