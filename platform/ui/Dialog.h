#pragma once
// The dialog manager of the Windows API, headless: dialogs made from the
// templates of a module's resources (platform/ui/Resource.h) as windows of
// the class "#32770" with one child window per control, the dialog
// procedure's protocol (WM_INITDIALOG, DWLP_MSGRESULT, DefDlgProc), the
// keyboard of IsDialogMessage (Tab and Shift+Tab over WS_TABSTOP, the arrow
// keys within a WS_GROUP group, Enter for the default button or IDOK, Escape
// for IDCANCEL, WM_GETDLGCODE asked first), the helpers over dialog items,
// modal loops that keep dispatching, and the keyboard focus.
// Dialog units follow the base units of the dialog's font as Windows measures
// them (its letters' average width and its height, platform/ui/DialogUnits.cpp).
// Differences from Windows: mnemonics are not
// matched; a modal dialog whose loop ends without EndDialog (its owner or
// itself destroyed, or WM_QUIT, which the loop posts again) gives -1.
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"

#define WC_DIALOG "#32770"

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B


typedef INT_PTR(CALLBACK* DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

extern "C" {
// A modal dialog of the template: the owner is disabled while it runs and the
// loop keeps dispatching every message of the thread. The result given to
// EndDialog; 0 with ERROR_INVALID_WINDOW_HANDLE for an owner that is not a
// window; -1 when the dialog cannot be made (ERROR_RESOURCE_NAME_NOT_FOUND
// for a template the module does not have, ERROR_CANNOT_FIND_WND_CLASS for a
// control of an unknown class) or ends without EndDialog.
QVAPI INT_PTR WINAPI DialogBoxParamA(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC procedure,
                                     LPARAM initParam);
// A modeless dialog, shown when its template has WS_VISIBLE; a template with
// WS_CHILD makes a child of owner (a property page). NULL as above.
QVAPI HWND WINAPI CreateDialogParamA(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC procedure,
                                     LPARAM initParam);
// The W forms take the template's name in UTF-16 (or MAKEINTRESOURCEW's id)
// and make the same dialog; the procedure gets the A form's messages.
QVAPI INT_PTR WINAPI DialogBoxParamW(HINSTANCE module, LPCWSTR templateName, HWND owner, DLGPROC procedure,
                                     LPARAM initParam);
QVAPI HWND WINAPI CreateDialogParamW(HINSTANCE module, LPCWSTR templateName, HWND owner, DLGPROC procedure,
                                     LPARAM initParam);
// The dialog and its result are marked; a modal loop ends when control
// returns to it, a modeless dialog stays until destroyed. FALSE with
// ERROR_INVALID_WINDOW_HANDLE for a window that is no dialog.
QVAPI BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
// GW_OWNER only: the window a top-level dialog was made for (its owner,
// which GetParent does not give here); NULL for any other window or command.
#define GW_OWNER 4
QVAPI HWND WINAPI GetWindow(HWND window, UINT command);
QVAPI LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// TRUE when the message was for the dialog or one of its windows, which it
// then has handled; FALSE for other messages, which the caller dispatches.
QVAPI BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG message);

QVAPI BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
QVAPI UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
// The W forms of the item texts and messages (platform/ui/Window.h's SendMessageW).
QVAPI BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
QVAPI UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
QVAPI LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
QVAPI BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// Leading blanks, an optional '-' when signed and decimal digits, nothing
// else; 0 with *translated FALSE for any other text or a value out of range.
QVAPI UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
QVAPI BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
QVAPI UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
// Checks check and clears the other buttons with ids from first to last.
QVAPI BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check);
QVAPI LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// Tab stops in the order the controls were made, entering children with
// WS_EX_CONTROLPARENT; only visible and enabled controls count.
QVAPI HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
QVAPI HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
QVAPI BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
// The size in pixels of a dialog made from the module's template, as its
// window would take it; FALSE when the module has no such template.
QVAPI BOOL QvGetDialogTemplateSize(HINSTANCE module, LPCSTR templateName, SIZE* size);
QVAPI LONG WINAPI GetDialogBaseUnits(void);

// The calling thread's focus window; SetFocus sends WM_KILLFOCUS to the old one
// and WM_SETFOCUS to the new one and gives the old one.
QVAPI HWND WINAPI SetFocus(HWND window);
QVAPI HWND WINAPI GetFocus(void);
}

inline INT_PTR DialogBoxParam(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM initParam)
{
    return DialogBoxParamA(module, templateName, owner, procedure, initParam);
}
inline HWND CreateDialogParam(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM initParam)
{
    return CreateDialogParamA(module, templateName, owner, procedure, initParam);
}
inline INT_PTR DialogBox(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC procedure)
{
    return DialogBoxParamA(module, templateName, owner, procedure, 0);
}
inline HWND CreateDialog(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC procedure)
{
    return CreateDialogParamA(module, templateName, owner, procedure, 0);
}
inline LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefDlgProcA(dialog, message, wParam, lParam);
}
inline BOOL IsDialogMessage(HWND dialog, LPMSG message) { return IsDialogMessageA(dialog, message); }
inline BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) { return SetDlgItemTextA(dialog, id, text); }
inline UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size)
{
    return GetDlgItemTextA(dialog, id, buffer, size);
}
inline LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}
