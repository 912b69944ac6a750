#pragma once
// The common dialog boxes, headless, and their extended error. The error is
// kept per thread, as Windows keeps it; the dialog stand-ins set it through
// QvSetCommDlgExtendedError, which Windows has no counterpart of.
// The file dialogs show nothing: each is answered by the next reply scripted
// with QvScriptFileDialog, else by its default button, as when no one is
// there to choose: the file name the caller proposed, or cancel when it
// proposed none. What the buffer rules make of an answer is Windows': the
// path in lpstrFile (with OFN_ALLOWMULTISELECT the folder and the names
// separated and ended by zeros), the offsets of name and extension, the
// name alone in lpstrFileTitle, the default extension added to a name
// without one. Differences from Windows: multiple selection always gives
// the zero-separated list, with or without OFN_EXPLORER; a default extension
// given as "*.pdf" or ".pdf" adds ".pdf" rather than its wildcard; an answer
// that OFN_FILEMUSTEXIST or OFN_PATHMUSTEXIST refuses ends the dialog as
// cancelled, since no one can correct it.
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/win32/Types.h"

#define CDERR_DIALOGFAILURE 0xFFFF

#define CDERR_GENERALCODES 0x0000
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_LOADSTRFAILURE 0x0005
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_LOADRESFAILURE 0x0007
#define CDERR_LOCKRESFAILURE 0x0008
#define CDERR_MEMALLOCFAILURE 0x0009
#define CDERR_MEMLOCKFAILURE 0x000A
#define CDERR_NOHOOK 0x000B
#define CDERR_REGISTERMSGFAIL 0x000C

#define PDERR_PRINTERCODES 0x1000
#define PDERR_SETUPFAILURE 0x1001
#define PDERR_PARSEFAILURE 0x1002
#define PDERR_RETDEFFAILURE 0x1003
#define PDERR_LOADDRVFAILURE 0x1004
#define PDERR_GETDEVMODEFAIL 0x1005
#define PDERR_INITFAILURE 0x1006
#define PDERR_NODEVICES 0x1007
#define PDERR_NODEFAULTPRN 0x1008
#define PDERR_DNDMMISMATCH 0x1009
#define PDERR_CREATEICFAILURE 0x100A
#define PDERR_PRINTERNOTFOUND 0x100B
#define PDERR_DEFAULTDIFFERENT 0x100C

#define CFERR_CHOOSEFONTCODES 0x2000
#define CFERR_NOFONTS 0x2001
#define CFERR_MAXLESSTHANMIN 0x2002

#define FNERR_FILENAMECODES 0x3000
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

#define FRERR_FINDREPLACECODES 0x4000
#define FRERR_BUFFERLENGTHZERO 0x4001

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLESIZING 0x00800000
#define OFN_DONTADDTORECENT 0x02000000

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

// The Windows record, 152 bytes in a 64-bit build.
typedef struct tagOFNA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEA, *LPOPENFILENAMEA;
typedef OPENFILENAMEA OPENFILENAME;
typedef LPOPENFILENAMEA LPOPENFILENAME;

extern "C" {
QVAPI DWORD WINAPI CommDlgExtendedError();
// TRUE with the chosen file; FALSE with CommDlgExtendedError 0 when cancelled,
// CDERR_STRUCTSIZE for a record of another size, CDERR_INITIALIZATION without
// a file buffer, FNERR_BUFFERTOOSMALL with the size needed (characters, the
// terminating zeros included) in the buffer's first two bytes.
QVAPI BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA dialog);
// As GetOpenFileName; OFN_OVERWRITEPROMPT asks with a message box (Yes and
// No, so a script answers it as any other box) before an existing file is
// chosen, and No cancels.
QVAPI BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA dialog);
}
inline BOOL GetOpenFileName(LPOPENFILENAMEA dialog) { return GetOpenFileNameA(dialog); }
inline BOOL GetSaveFileName(LPOPENFILENAMEA dialog) { return GetSaveFileNameA(dialog); }

#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400
#define PD_USEDEVMODECOPIESANDCOLLATE 0x00040000
#define PD_HIDEPRINTTOFILE 0x00100000

typedef UINT_PTR(CALLBACK* LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagPDA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPPRINTHOOKPROC lpfnPrintHook;
    LPSETUPHOOKPROC lpfnSetupHook;
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
} PRINTDLGA, *LPPRINTDLGA;
typedef PRINTDLGA PRINTDLG;

// The names of the chosen printer inside its block: offsets in characters.
typedef struct tagDEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
} DEVNAMES, *LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

extern "C" {
// The print dialog, answered by QvScriptPrintDialog, else by OK on the
// default printer. TRUE with hDevNames (driver "winspool", the printer, its
// port) and, with PD_RETURNDC or PD_RETURNIC, hDC; hDevMode stays the
// caller's. FALSE with CommDlgExtendedError 0 on Cancel, PDERR_NODEFAULTPRN
// without a default printer, PDERR_PRINTERNOTFOUND for a printer the spooler
// does not have, PDERR_RETDEFFAILURE for PD_RETURNDEFAULT with blocks given.
QVAPI BOOL WINAPI PrintDlgA(LPPRINTDLGA dialog);
}
inline BOOL PrintDlg(LPPRINTDLGA dialog) { return PrintDlgA(dialog); }

// Queues the answer of a coming print dialog: a printer name, or empty for Cancel.
QVAPI void QvScriptPrintDialog(const std::string& printer);

// Queues the answer of a coming file dialog: the chosen Windows paths (several
// of one folder for a multiple selection), or none for Cancel.
QVAPI void QvScriptFileDialog(const std::vector<std::string>& files);

struct QvFileDialogRecord {
    bool save;
    std::string title;
    std::string proposed;     // the file name the caller put in the buffer
    std::string filter;       // the filter with its zeros as "|"
    DWORD flags;
    BOOL result;
};
// The file dialogs asked for since the last call, oldest first; clears the
// record and the answers not used.
QVAPI std::vector<QvFileDialogRecord> QvTakeFileDialogs();

// Records the calling thread's common-dialog error, as a failing dialog does.
QVAPI void QvSetCommDlgExtendedError(DWORD error);
