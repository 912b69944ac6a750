#pragma once
// Windows of the Windows API, headless: a process-wide table of window objects
// keyed by HWND, each made by its class and answering messages through its
// class's handler (platform/ui/WindowObject.h). There is no message queue yet:
// SendMessage runs the handler on the calling thread, one message at a time
// per window, where Windows hands it to the window's own thread; any thread may
// destroy a window, and no creation or destruction messages are sent. Handle
// values are small numbers, never reused within a process, so they survive a
// round trip through decimal text. The classes so far: "EDIT".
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

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E

#define EM_LINESCROLL 0x00B6
#define EM_GETLINECOUNT 0x00BA
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF

extern "C" {
// NULL with ERROR_CANNOT_FIND_WND_CLASS for a class name (any case) that is not
// known, or ERROR_INVALID_WINDOW_HANDLE for a parent that is not a window.
// Position and size are accepted but not kept: nothing is drawn yet.
QVAPI HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                  int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Destroys the window and its child windows, descendants first.
QVAPI BOOL WINAPI DestroyWindow(HWND window);
QVAPI BOOL WINAPI IsWindow(HWND window);
// 0 with ERROR_INVALID_WINDOW_HANDLE when the handle is not a window.
QVAPI LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// GWL_STYLE and GWL_EXSTYLE; 0 with ERROR_INVALID_INDEX for another index.
QVAPI LONG WINAPI GetWindowLongA(HWND window, int index);
}

#define CreateWindowEx CreateWindowExA
#define SendMessage SendMessageA
#define GetWindowLong GetWindowLongA
