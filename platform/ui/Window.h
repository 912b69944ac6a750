#pragma once
// Windows of the Windows API, headless: a process-wide table of window objects
// keyed by HWND, each made by its class and answering messages through its
// class's handler (platform/ui/WindowObject.h). There is no message queue yet:
// SendMessage runs the handler on the calling thread, one message at a time
// per window, where Windows hands it to the window's own thread; any thread may
// destroy a window, and no creation or destruction messages are sent. Handle
// values are small numbers, never reused within a process, so they survive a
// round trip through decimal text. The classes so far: "EDIT".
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

#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E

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
// Destroys the window and its child windows, descendants first.
QVAPI BOOL WINAPI DestroyWindow(HWND window);
QVAPI BOOL WINAPI IsWindow(HWND window);
// 0 with ERROR_INVALID_WINDOW_HANDLE when the handle is not a window.
QVAPI LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// GWL_STYLE and GWL_EXSTYLE; 0 with ERROR_INVALID_INDEX for another index.
QVAPI LONG WINAPI GetWindowLongA(HWND window, int index);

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
#define GetWindowLong GetWindowLongA
#define FindWindow FindWindowA
