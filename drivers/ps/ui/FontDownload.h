#pragma once
// The fonts page's two dialogs: the character sets of the printer's
// non-Latin fonts, and the download of installed Type 1 fonts to the
// printer's memory, flash or disk with the list of fonts the printer holds.
#include "PrinterPorts.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

// Parameter the sheet's UiData; ends with the closing button's id.
INT_PTR CALLBACK fnCharSetDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Parameter the sheet's UiData; ends with 2.
INT_PTR CALLBACK DownloadFontsDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Where the fonts go.
enum : DWORD { DOWNLOAD_TO_MEMORY = 0, DOWNLOAD_TO_FLASH = 1, DOWNLOAD_TO_DISK = 256 };

// What the destination dialog is given and gives back.
struct TDownloadRecord {
    LPWSTR printerName;
    char port[FIRST_PORT_CHARS + 1];
    DWORD devices;        // DOWNLOAD_FLASH, DOWNLOAD_DISK (ToolKit.h)
    DWORD destination;    // DOWNLOAD_TO_*
    LPWSTR helpFile;
    const DEVMODEW* devMode;  // the DEVMODE a format's job is printed with
};

// Parameter the download record; ends with 1 (OK) or 2.
INT_PTR CALLBACK DownloadDestDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The modeless dialog shown while fonts are sent.
INT_PTR CALLBACK DownloadProgressDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Dispatches every waiting message of the thread, through the running
// download's progress dialog; never aborts.
BOOL CALLBACK AbortProc(HDC dc, int error);

// A registered Type 1 font: its value name, outline and metrics paths, and
// the caller's context; 0 stops the enumeration.
typedef int (*TType1FontProc)(LPCWSTR name, LPCWSTR outlinePath, LPCWSTR metricsPath, LPVOID context);
void EnumType1Fonts(TType1FontProc callback, LPVOID context);
// The context of Type1Callback: the fonts' list and the hidden list of
// their faces with the mapped metrics.
struct TType1Lists {
    HWND fonts;
    HWND faces;
};
int Type1Callback(LPCWSTR name, LPCWSTR outlinePath, LPCWSTR metricsPath, LPVOID context);

// Each name of the printer's downloaded fonts table until the callback
// answers 0.
typedef int (*TPrinterFontProc)(LPCWSTR name, LPVOID context);
void EnumDownloadedPrinterFonts(HANDLE printer, TPrinterFontProc callback, LPVOID context);
// Adds the name to the list box the context is; 1.
int PrinterFontsCallback(LPCWSTR name, LPVOID listBox);
// The table of the list's names: its size in bytes, written into buffer
// when there is one (that many bytes).
DWORD CreateType1DownloadTable(HWND listBox, LPBYTE buffer);
BOOL SavePrinterDownloadedFonts(HANDLE printer, HWND listBox);

// The exit-server password of the printer's data value
// "ExitServerPassword": a PostScript integer or string literal, "0" when
// the value is missing or is neither; output holds
// EXIT_SERVER_PASSWORD_CHARS + 1 bytes.
enum : DWORD { EXIT_SERVER_PASSWORD_CHARS = 64 };
void GetExitServerPassword(HANDLE printer, LPSTR output);
