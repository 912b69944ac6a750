#pragma once
// The help calls of the Windows API, WinHelp and HTML Help, as recorders:
// there is no help viewer on the host, so each call is kept for a test to
// read (QvTakeHelpRequests). WinHelp answers TRUE. HtmlHelp's display
// commands give a help window, one per help file, a top-level window of the
// class "HH Parent" captioned with the file's name, while the file exists;
// NULL when it does not; HH_CLOSE_ALL destroys the help windows.
// F1 in a dialog (IsDialogMessage) or in a modal loop sends WM_HELP with a
// HELPINFO_WINDOW record to the window with the focus, after the key itself;
// a child that does not answer it hands it to its parent (DefWindowProc).
#include <string>
#include <vector>

#include "platform/ui/Window.h"

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_SETINDEX 0x0005
#define HELP_KEY 0x0101
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_CONTEXTMENU 0x000A
#define HELP_FINDER 0x000B
#define HELP_WM_HELP 0x000C

// The what's-this help of a control (F1, the caption's question mark) and
// the context menu's, which windows answer with WinHelp.
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002

typedef struct tagHELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
} HELPINFO, *LPHELPINFO;

#define HH_DISPLAY_TOPIC 0x0000
#define HH_DISPLAY_TOC 0x0001
#define HH_DISPLAY_INDEX 0x0002
#define HH_DISPLAY_SEARCH 0x0003
#define HH_HELP_CONTEXT 0x000F
#define HH_CLOSE_ALL 0x0012

extern "C" {
QVAPI BOOL WINAPI WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data);
QVAPI BOOL WINAPI WinHelpW(HWND window, LPCWSTR helpFile, UINT command, ULONG_PTR data);
QVAPI HWND WINAPI HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);
QVAPI HWND WINAPI HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);
}

inline BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data)
{
    return WinHelpA(window, helpFile, command, data);
}
inline HWND HtmlHelp(HWND caller, LPCSTR file, UINT command, DWORD_PTR data)
{
    return HtmlHelpA(caller, file, command, data);
}

// One help call: "WinHelp" or "HtmlHelp", the caller's window, the file (in
// UTF-8, empty for none), the command and its data, and the help window it
// gave (HtmlHelp).
struct QvHelpRequest {
    std::string call;
    HWND window;
    std::string file;
    UINT command;
    ULONG_PTR data;
    HWND helpWindow;
};

// The help calls since the last call, oldest first; clears the record.
QVAPI std::vector<QvHelpRequest> QvTakeHelpRequests();
