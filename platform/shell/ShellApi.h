#pragma once
// ShellExecute, the folder browser and ExitWindowsEx of the Windows shell.
// ShellExecute finds the verb's command over the associations of the
// registry's HKEY_CLASSES_ROOT as Windows does: programs (.exe, .com, .bat,
// .cmd) run themselves; a folder opens with the "Folder" class; a document
// by its extension's class; an address ("mailto:", "http:") by its scheme's
// class; the verb defaults to the class's default verb, else "open". In the
// command, %1 and %L become the file and %* the parameters; a command without
// %1 gets the file appended. When the command's program is a file of this
// machine it is started; else the command is written to the shell journal
// (<machine folder>/shell/journal.log) instead, as is every ExitWindowsEx:
// there is no desktop to open a document in or to log off from.
// Differences from Windows: a file or address holding a double quote is
// refused (SE_ERR_FNF, ERROR_FILE_NOT_FOUND) rather than spliced into the
// command, where it would change the command's arguments; the folder browser
// shows nothing and is answered by QvScriptFolderBrowser, else by OK on the
// folder its callback selected at start, or Cancel when none.
#include <string>
#include <vector>

#include "platform/shell/Shell.h"
#include "platform/win32/Types.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400
#define SEE_MASK_NOASYNC 0x00000100

typedef struct _SHELLEXECUTEINFOA {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCSTR lpVerb;
    LPCSTR lpFile;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList;
    LPCSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
} SHELLEXECUTEINFOA, *LPSHELLEXECUTEINFOA;
typedef SHELLEXECUTEINFOA SHELLEXECUTEINFO;

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_NONEWFOLDERBUTTON 0x00000200

#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_SETSTATUSTEXTA (0x0400 + 100)
#define BFFM_ENABLEOK (0x0400 + 101)
#define BFFM_SETSELECTIONA (0x0400 + 102)
inline constexpr UINT BFFM_SETSTATUSTEXT = BFFM_SETSTATUSTEXTA;
inline constexpr UINT BFFM_SETSELECTION = BFFM_SETSELECTIONA;

typedef int(CALLBACK* BFFCALLBACK)(HWND window, UINT message, LPARAM lParam, LPARAM data);

typedef struct _browseinfoA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPSTR pszDisplayName;
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
} BROWSEINFOA, *LPBROWSEINFOA;
typedef BROWSEINFOA BROWSEINFO;

#define EWX_LOGOFF 0x00000000
#define EWX_SHUTDOWN 0x00000001
#define EWX_REBOOT 0x00000002
#define EWX_FORCE 0x00000004
#define EWX_POWEROFF 0x00000008
#define EWX_FORCEIFHUNG 0x00000010

extern "C" {
// Above 32 on success; else an SE_ERR_ code (2 for a missing file, 3 for a
// missing folder, 31 without an association for the verb).
QVAPI HINSTANCE WINAPI ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                     int show);
// TRUE with hInstApp above 32, else FALSE with hInstApp the SE_ERR_ code and
// the last error set; hProcess with SEE_MASK_NOCLOSEPROCESS when a program was
// started.
QVAPI BOOL WINAPI ShellExecuteExA(LPSHELLEXECUTEINFOA info);
// The chosen folder's list (free it with the shell's allocator), NULL on
// Cancel; the folder's name in pszDisplayName (MAX_PATH characters).
QVAPI LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA info);
// Recorded in the shell journal; TRUE.
QVAPI BOOL WINAPI ExitWindowsEx(UINT flags, DWORD reason);
}
inline HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show)
{
    return ShellExecuteA(owner, verb, file, parameters, directory, show);
}
inline BOOL ShellExecuteEx(LPSHELLEXECUTEINFOA info) { return ShellExecuteExA(info); }
inline LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFOA info) { return SHBrowseForFolderA(info); }

// Queues the answer of a coming folder browser: a Windows path, or empty for Cancel.
QVAPI void QvScriptFolderBrowser(const std::string& folder);

// What a folder browser showed, as the user would have seen it at the end.
struct QvFolderBrowserRecord {
    HWND owner;
    std::string title;      // the text above the tree
    UINT flags;
    std::string root;       // the path of the browse root, empty for the whole namespace
    std::string caption;    // the window's caption
    std::string selection;  // the folder selected when the user answered
    std::string status;     // the status text the callback set
    bool okEnabled;
    bool chosen;            // a folder was given back
};
// The folder browsers shown since the last call, oldest first; clears the
// record.
QVAPI std::vector<QvFolderBrowserRecord> QvTakeFolderBrowsers();
// The lines of the shell journal, oldest first: "ShellExecute\t<verb>\t<command>"
// and "ExitWindowsEx\t<flags in hex>".
QVAPI std::vector<std::string> QvReadShellJournal();
