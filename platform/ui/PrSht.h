#pragma once
// The property sheet definitions of the Windows API: the sheet's messages to
// itself and its pages' answers (PSM_), its notifications to the pages
// (PSN_, as WM_NOTIFY with a PSHNOTIFY), and the page and header records as
// far as the framework's sheet (platform/mfc/PropertySheet.h) reads them.
// The W forms are the sheet of the API itself, on the framework's sheet's
// mechanics: pages of dialog procedures, which answer a notification through
// DWLP_MSGRESULT and see their PROPSHEETPAGEW as WM_INITDIALOG's lParam.
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETTITLEA (WM_USER + 111)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_SETTITLEW (WM_USER + 120)
inline constexpr UINT PSM_SETTITLE = PSM_SETTITLEA;

#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_HASHELP 0x00000200
#define PSH_NOCONTEXTHELP 0x02000000

#define PSP_DEFAULT 0x00000000
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_HASHELP 0x00000020
#define PSP_USEFUSIONCONTEXT 0x00004000

// The control ids of the sheet's own windows.
#define ID_APPLY_NOW 0x3021
#define AFX_IDC_TAB_CONTROL 0x3020
#ifndef IDHELP
#define IDHELP 9
#endif

typedef struct _PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;    // PSN_APPLY: TRUE for OK, FALSE for Apply
} PSHNOTIFY, *LPPSHNOTIFY;

// Of a page: the flags, its template, icon and title, and the application's value.
typedef struct _PROPSHEETPAGEA {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCSTR pszTemplate;
    LPCSTR pszIcon;
    LPCSTR pszTitle;
    LPARAM lParam;
} PROPSHEETPAGEA, *LPPROPSHEETPAGEA;
typedef PROPSHEETPAGEA PROPSHEETPAGE;

// Of the sheet: the flags, the owner, icon and caption, and the start page.
typedef struct _PROPSHEETHEADERA {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    LPCSTR pszIcon;
    LPCSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
} PROPSHEETHEADERA, *LPPROPSHEETHEADERA;
typedef PROPSHEETHEADERA PROPSHEETHEADER;

// A page made by CreatePropertySheetPageW: the sheet's own copy of the
// page's record.
typedef struct _PSP* HPROPSHEETPAGE;

// Of a page of a dialog procedure: its template of hInstance's resources
// (an id below 64 K or a name), title (PSP_USETITLE, else the template's
// caption), procedure and the application's value, and the activation
// context its dialog runs in (PSP_USEFUSIONCONTEXT).
typedef struct _PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCWSTR pszTemplate;
    LPCWSTR pszIcon;
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    HANDLE hActCtx;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;

// Of the sheet: the flags, the owner, caption (with PSH_PROPTITLE followed
// by " Properties"), start page and the pages, as records
// (PSH_PROPSHEETPAGE) or as made pages. The sheet's frame has the
// WS_EX_CONTEXTHELP button unless PSH_NOCONTEXTHELP.
typedef struct _PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    LPCWSTR pszIcon;
    LPCWSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
    union {
        LPCPROPSHEETPAGEW ppsp;
        HPROPSHEETPAGE* phpage;
    };
} PROPSHEETHEADERW, *LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;

extern "C" {
// NULL with ERROR_INVALID_PARAMETER for a record without a procedure or of
// a size smaller than its fields.
QVAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
// For a page that was never given to a sheet: the sheet destroys its own.
QVAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page);
// The modal sheet of the pages, which it owns and destroys from then on;
// 1 when the user applied changes (OK or Apply), 0 when none were applied,
// -1 when the sheet could not be made.
QVAPI INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header);
}
