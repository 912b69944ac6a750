#pragma once
// Windows of the Windows API, headless: a process-wide table of window objects
// keyed by HWND, each made by its class and answering messages through its
// class's handler (platform/ui/WindowObject.h), or through the window
// procedure of a class given to RegisterClass (or put in its place with
// SetWindowLongPtr). Each window belongs to the thread that created it, and
// each such thread has one message queue (platform/ui/internal/ThreadQueue.h).
// GetMessage and PeekMessage take, in Windows' order: the messages other
// threads sent (run at once), the posted messages, the input, the quit
// request, WM_PAINT for a window that was invalidated and WM_TIMER for a due
// timer; the last two are made when nothing else is there, and a timer gives
// one WM_TIMER however long the thread was kept from its loop. Timers run on
// the tick count, which tests set with platform/win32/TestClock.h.
// Differences from Windows: there is no screen, no keyboard or mouse (input
// comes from the test interface, platform/ui/UiTest.h), and windows are
// painted only into pictures (platform/gdi/Snapshot.h); messages to a window whose
// thread has ended fail with ERROR_INVALID_WINDOW_HANDLE, though the window
// stays in the table until someone destroys it; any thread may destroy a
// window, and its handler runs the destruction messages on the thread that
// destroys it. Handle values are small numbers, never reused within a
// process, so they survive a round trip through decimal text. The built-in
// classes: "EDIT", and the controls and the dialog class of
// platform/ui/Controls.h, platform/ui/CommCtrl.h and platform/ui/Dialog.h.
// Top-level windows (those without a parent) keep a normal rectangle in screen
// coordinates, a show state and the topmost band; there is no z-order besides
// that band and no screen, so a maximised or minimised window has no other
// rectangle. The foreground window is the one last activated. Top-level
// windows are also listed in the machine folder, so that FindWindow of another
// process of the same session finds them (platform/ui/internal/WindowList.h).
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define ES_LEFT 0x0000L
#define ES_MULTILINE 0x0004L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_CLIENTEDGE 0x00000200L
// A "?" button in the caption. The frame is drawn from the window's styles
// whenever a picture is taken (platform/gdi/Snapshot.h), so WM_NCPAINT,
// which asks for it to be drawn again after a change, needs no work.
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_APPWINDOW 0x00040000L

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
// Where a window is to stand, as a control's layout (HDM_LAYOUT) gives it.
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWLP_ID GWL_ID
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
// Sent when a top-level window of the process becomes the foreground window
// (ShowWindow, SetForegroundWindow, SetWindowPos, SetWindowPlacement): first
// WA_INACTIVE to the one that was (lParam the new one), then WA_ACTIVE to the
// new one (lParam the one before), then WM_QUERYNEWPALETTE to it.
#define WM_ACTIVATE 0x0006
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
// Nothing is drawn until asked for, so DefWindowProc takes it and does nothing.
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
// Sent by a window's picture before it paints the window: a window that
// answers non-zero has erased its background (or keeps it) itself.
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
// Sent on to the windows that show numbers in the user's format.
#define WM_WININICHANGE 0x001A
#define WM_SETCURSOR 0x0020
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NOTIFY 0x004E
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
// The key flags of a mouse message's wParam.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
// Palettes (platform/gdi/WinGdi.h): a top-level window gets
// WM_QUERYNEWPALETTE when it is activated, after its WM_ACTIVATE, to realise
// its palette (answering TRUE when it did); every top-level window gets
// WM_PALETTECHANGED, wParam the window whose DC realised, when a palette
// realised in a window's DC changed entries. Child windows get neither
// unless their parent hands it on.
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311
#define WM_USER 0x0400
#define WM_APP 0x8000

#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008

#define HWND_BROADCAST ((HWND)0xffff)
#define HWND_MESSAGE ((HWND)-3)

#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))

// What WM_NCHITTEST answers; a window that answers HTTRANSPARENT leaves the
// mouse to the window below it.
#define HTTRANSPARENT (-1)
#define HTCLIENT 1

// Class styles, which RegisterClass keeps and does not use, save
// CS_GLOBALCLASS: a class every module's windows may be made of.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

#define EN_CHANGE 0x0300
#define BN_CLICKED 0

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
typedef VOID(CALLBACK* TIMERPROC)(HWND window, UINT message, UINT_PTR id, DWORD time);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND window, LPARAM lParam);

// What WM_NCCREATE and WM_CREATE carry in lParam.
typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;
typedef CREATESTRUCTA CREATESTRUCT;
typedef LPCREATESTRUCTA LPCREATESTRUCT;

// A window of the class gets cbWndExtra bytes of its own, zeroed, which
// GetWindowLongPtr, GetWindowLong and GetWindowWord read at byte offsets (8,
// 4 and 2 bytes; ERROR_INVALID_INDEX past the count); GetClassInfoA gives
// the registration back as it was made.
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
// The class is the one the instance registered under the name, else a
// CS_GLOBALCLASS or built-in one; where neither is, any class of the name
// (unlike Windows, for callers that give no module or another one).
// A top-level window keeps position and size as its normal rectangle
// (CW_USEDEFAULT gives 0); it starts shown in the normal state with
// WS_VISIBLE, hidden without, and in the topmost band with WS_EX_TOPMOST.
QVAPI HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                  int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// A class of the instance (hInstance) whose windows answer through its window
// procedure; 0 with ERROR_CLASS_ALREADY_EXISTS for a name (any case) the
// instance has registered already, a built-in one, or, for a CS_GLOBALCLASS
// class, that of another global class; ERROR_INVALID_PARAMETER without a
// procedure or a name.
QVAPI ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass);
// Removes the class of that name and instance: a module removes its own
// before it goes, as its procedures go with it. FALSE with
// ERROR_CLASS_DOES_NOT_EXIST when the instance registered no class of the
// name (any case), ERROR_CLASS_HAS_WINDOWS while a window of it exists; the
// built-in classes stay.
QVAPI BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
// The registration of a class given to RegisterClassA: the instance's own
// class of the name, else a CS_GLOBALCLASS one; a NULL instance finds any.
// FALSE with ERROR_CLASS_DOES_NOT_EXIST otherwise.
QVAPI BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* windowClass);
// What a window procedure hands on for the messages it does not answer: the
// window text messages, -1 to a list box's WM_VKEYTOITEM and WM_CHARTOITEM
// (the list acts itself), 0 to the rest.
QVAPI LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends WM_NCCREATE (FALSE ends the creation) and WM_CREATE (-1 ends it)
// with the CREATESTRUCT before it returns. A child window's menu argument is
// its control id; its rectangle is relative to its parent.

// Sends WM_DESTROY to the window and then to its descendants, then
// WM_NCDESTROY to the descendants (the deepest first) and to the window; its
// timers and painting go with it, and a modal loop it owns ends.
QVAPI BOOL WINAPI DestroyWindow(HWND window);
QVAPI BOOL WINAPI IsWindow(HWND window);
// 0 with ERROR_INVALID_WINDOW_HANDLE when the handle is not a window. From
// another thread than the window's it waits for the owner, and meanwhile runs
// the messages other threads send to the waiting thread.
QVAPI LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// SendMessageA with the texts of the text messages in UTF-16: WM_SETTEXT,
// WM_GETTEXT and WM_GETTEXTLENGTH, and the string messages of list and
// combo boxes that keep strings (their lengths in UTF-16 units too); any
// other message goes as it is.
QVAPI LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the window's thread; a NULL window queues it for the
// calling thread, with no window; HWND_BROADCAST queues it for every top-level
// window of the process. FALSE with ERROR_INVALID_WINDOW_HANDLE.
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
// Queues WM_CHAR (WM_SYSCHAR) ahead of the queue for a WM_KEYDOWN
// (WM_SYSKEYDOWN) of a key that gives a character: letters (upper case while
// VK_SHIFT is down), digits, space, backspace, tab, return and escape. TRUE for
// every key-down message.
QVAPI BOOL WINAPI TranslateMessage(const MSG* message);
// Runs the message's window handler on the calling thread and gives its
// result; 0 for a message without a window. A WM_TIMER with a procedure runs
// the procedure, when it is that of a live timer of the window and id.
QVAPI LRESULT WINAPI DispatchMessageA(const MSG* message);
// Asks the calling thread's loop to end with this code.
QVAPI void WINAPI PostQuitMessage(int exitCode);
// TRUE while the calling thread runs a message that another thread sent it.
QVAPI BOOL WINAPI InSendMessage(void);
// SendMessage that waits at most timeout milliseconds of real time for
// another thread's answer: SMTO_BLOCK runs nothing else meanwhile,
// SMTO_ABORTIFHUNG gives up at once on a thread that has not looked at its
// queue for five seconds. 0 with ERROR_TIMEOUT when it gave up, and a message
// that had not started by then is taken back (it never runs); 0 with
// ERROR_INVALID_WINDOW_HANDLE for no window. HWND_BROADCAST sends to every
// top-level window of the process and gives TRUE.
QVAPI LRESULT WINAPI SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                                         UINT timeout, PDWORD_PTR result);
// Queues a message without window for the thread; FALSE with
// ERROR_INVALID_THREAD_ID when the thread has no queue.
QVAPI BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// A message number in 0xC000..0xFFFF that is the same for the same name (any
// case) in every process of the machine; 0 with ERROR_INVALID_PARAMETER for an
// empty name or when the numbers are used up.
QVAPI UINT WINAPI RegisterWindowMessageA(LPCSTR name);
// A window timer (window not NULL) keyed by window and id: its WM_TIMER goes
// to the window, or to the procedure when one is given; setting it again
// restarts it. A thread timer (window NULL) gets a new id unless id is one of
// the thread's thread timers; its WM_TIMER has no window and the procedure.
// The period is held between USER_TIMER_MINIMUM and USER_TIMER_MAXIMUM.
// 0 with ERROR_INVALID_WINDOW_HANDLE for a window that is none.
QVAPI UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
QVAPI BOOL WINAPI KillTimer(HWND window, UINT_PTR id);
// Asks for WM_PAINT (the rectangle is BeginPaint's rcPaint); Validate
// takes the request back, as DefWindowProc does on WM_PAINT; UpdateWindow
// sends WM_PAINT at once when one is asked for.
QVAPI BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
QVAPI BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
QVAPI BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
QVAPI BOOL WINAPI UpdateWindow(HWND window);
// Whether the window was disabled before; sends WM_ENABLE on a change.
QVAPI BOOL WINAPI EnableWindow(HWND window, BOOL enable);
QVAPI BOOL WINAPI IsWindowEnabled(HWND window);
QVAPI HWND WINAPI GetParent(HWND window);
QVAPI HWND WINAPI GetDlgItem(HWND dialog, int id);
QVAPI int WINAPI GetDlgCtrlID(HWND window);
QVAPI BOOL WINAPI IsChild(HWND parent, HWND window);
// The child windows of the parent and all their descendants, the oldest first.
QVAPI BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM lParam);
// The top-level windows of the process, the oldest first.
QVAPI BOOL WINAPI EnumWindows(WNDENUMPROC procedure, LPARAM lParam);
QVAPI BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
QVAPI int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int size);
QVAPI int WINAPI GetWindowTextLengthA(HWND window);
QVAPI int WINAPI GetClassNameA(HWND window, LPSTR buffer, int size);
// The W forms: texts in UTF-16, sizes and lengths in UTF-16 units, cut and
// terminated as the A forms do.
QVAPI BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
QVAPI int WINAPI GetWindowTextW(HWND window, LPWSTR buffer, int size);
QVAPI int WINAPI GetWindowTextLengthW(HWND window);
// The window's rectangle in screen coordinates (a child's is its parent's
// origin plus its own; no frames are modelled), and its client rectangle.
QVAPI BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
QVAPI BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
// Points of from's client area (NULL: the screen) in to's (NULL: the screen);
// a client area's origin is its window rectangle's, as no frames are modelled.
// The offset added, x in the low word and y in the high word, else 0 with
// ERROR_INVALID_WINDOW_HANDLE. A RECT is mapped as its two points.
QVAPI int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
QVAPI BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
QVAPI BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
// Any window; sends WM_MOVE and WM_SIZE.
QVAPI BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// GWLP_WNDPROC gives the procedure that answers the window (for a built-in
// class one that runs the class's handler, for CallWindowProc) and sets
// another in its place; GWLP_USERDATA, GWL_ID, GWL_STYLE and GWL_EXSTYLE;
// GWLP_HINSTANCE (read only here) gives the module the window was created
// with, a dialog's the module of its template.
QVAPI LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
QVAPI LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
QVAPI LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
QVAPI LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The id of the thread that created the window (GetCurrentThreadId's kind),
// and the process's id; 0 with ERROR_INVALID_WINDOW_HANDLE.
QVAPI DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId);
// GWL_STYLE and GWL_EXSTYLE; 0 with ERROR_INVALID_INDEX for another index.
QVAPI LONG WINAPI GetWindowLongA(HWND window, int index);
// A registered class's window bytes at a byte offset, 16 bits at a time.
QVAPI WORD WINAPI GetWindowWord(HWND window, int index);
QVAPI WORD WINAPI SetWindowWord(HWND window, int index, WORD value);

// A top-level window of that exact title (any title when NULL) and class (any
// case; any class when NULL) of this process, else of another live process of
// the same session (the session of platform/win32/Token.h); NULL with
// ERROR_FILE_NOT_FOUND when none is. A window of another process answers
// IsWindow, GetWindowThreadProcessId, ShowWindow, SetForegroundWindow,
// PostMessage and the window text, through that process's test server.
QVAPI HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName);
// The next window after child (NULL: the first) under parent (NULL: the
// top-level windows, as FindWindow finds them) of that class and title.
QVAPI HWND WINAPI FindWindowExA(HWND parent, HWND child, LPCSTR className, LPCSTR windowName);
// Whether the window was visible before. The activating commands (SW_SHOWNORMAL,
// SW_SHOW, SW_SHOWMAXIMIZED, SW_RESTORE, SW_SHOWDEFAULT) make it the foreground
// window; hiding or minimising the foreground window leaves none. A child
// window is shown (SW_HIDE hides it) and nothing else changes.
QVAPI BOOL WINAPI ShowWindow(HWND window, int command);
QVAPI BOOL WINAPI IsIconic(HWND window);
QVAPI BOOL WINAPI IsZoomed(HWND window);
QVAPI BOOL WINAPI IsWindowVisible(HWND window);
QVAPI HWND WINAPI GetForegroundWindow(void);
QVAPI BOOL WINAPI SetForegroundWindow(HWND window);
// The foreground window when the calling thread made it, else NULL: one
// active window per desktop, not one per thread as on Windows.
QVAPI HWND WINAPI GetActiveWindow(void);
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

inline HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
inline LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(window, message, wParam, lParam);
}
inline BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessageA(window, message, wParam, lParam);
}
inline BOOL GetMessage(LPMSG message, HWND window, UINT filterMin, UINT filterMax)
{
    return GetMessageA(message, window, filterMin, filterMax);
}
inline BOOL PeekMessage(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    return PeekMessageA(message, window, filterMin, filterMax, remove);
}
inline LRESULT DispatchMessage(const MSG* message) { return DispatchMessageA(message); }
inline ATOM RegisterClass(const WNDCLASSA* windowClass) { return RegisterClassA(windowClass); }
inline LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}
typedef WNDCLASSA WNDCLASS;
inline LONG GetWindowLong(HWND window, int index) { return GetWindowLongA(window, index); }
inline HWND FindWindow(LPCSTR className, LPCSTR windowName) { return FindWindowA(className, windowName); }
inline HWND FindWindowEx(HWND parent, HWND child, LPCSTR className, LPCSTR windowName)
{
    return FindWindowExA(parent, child, className, windowName);
}
inline LRESULT SendMessageTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
    PDWORD_PTR result)
{
    return SendMessageTimeoutA(window, message, wParam, lParam, flags, timeout, result);
}
inline BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostThreadMessageA(threadId, message, wParam, lParam);
}
inline UINT RegisterWindowMessage(LPCSTR name) { return RegisterWindowMessageA(name); }
inline LONG_PTR GetWindowLongPtr(HWND window, int index) { return GetWindowLongPtrA(window, index); }
inline LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value)
{
    return SetWindowLongPtrA(window, index, value);
}
inline LONG SetWindowLong(HWND window, int index, LONG value) { return SetWindowLongA(window, index, value); }
inline LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcA(procedure, window, message, wParam, lParam);
}
