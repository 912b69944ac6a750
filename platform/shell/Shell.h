#pragma once
// Shell links and special folders of the Windows shell. Links are .lnk files in
// the published shell link binary format: the header, LinkInfo for the target
// (a local path or a UNC path) and unicode StringData; an item identifier list
// in a file read is skipped, and none is written. Special folders lie in the
// profile folders of the Windows environment (USERPROFILE, APPDATA,
// LOCALAPPDATA, ProgramData, PUBLIC, SystemRoot, ProgramFiles), read at each
// call; nothing is created on asking. An item identifier list of this shell
// holds one item: a folder's path, or a mark for a folder without one. The
// desktop folder parses display names that are paths of this machine only.
#include <string>
#include <vector>

#include "platform/shell/Com.h"
#include "platform/win32/File.h"
#include "platform/win32/Types.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_CONTROLS 0x0003
#define CSIDL_PRINTERS 0x0004
#define CSIDL_PERSONAL 0x0005
#define CSIDL_FAVORITES 0x0006
#define CSIDL_STARTUP 0x0007
#define CSIDL_RECENT 0x0008
#define CSIDL_SENDTO 0x0009
#define CSIDL_BITBUCKET 0x000a
#define CSIDL_STARTMENU 0x000b
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_NETWORK 0x0012
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_COMMON_STARTMENU 0x0016
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_STARTUP 0x0018
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROFILE 0x0028
#define CSIDL_COMMON_DOCUMENTS 0x002e

#define SW_SHOWNORMAL 1
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWMINNOACTIVE 7

// The target's path as given: this machine maps no network drives, so a UNC
// path is one the link was given.
#define SLGP_UNCPRIORITY 0x0002

#define STGM_READ 0x00000000L

typedef struct _SHITEMID {
    USHORT cb;
    BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
    SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

// The shell's allocator: item identifier lists of SHGetSpecialFolderLocation
// are freed with it.
struct IMalloc : IUnknown {
    virtual void STDMETHODCALLTYPE Free(void* block) = 0;

protected:
    ~IMalloc() = default;
};
typedef IMalloc* LPMALLOC;

struct IBindCtx;

// The desktop folder of SHGetDesktopFolder, for parsing display names.
struct IShellFolder : IUnknown {
    // The list of an existing file or folder's path, freed with the shell's
    // allocator, and the count of characters taken. E_INVALIDARG without a
    // name or list, or for a name of MAX_PATH characters or more;
    // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a path that names nothing.
    // No attributes are given: *attributes is set to 0.
    virtual HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND owner, IBindCtx* context, LPOLESTR displayName,
                                                       ULONG* eaten, LPITEMIDLIST* list, ULONG* attributes) = 0;

protected:
    ~IShellFolder() = default;
};
typedef IShellFolder* LPSHELLFOLDER;

struct IShellLinkA : IUnknown {
    // S_FALSE with an empty text when the link has no target; texts longer
    // than the buffer are cut.
    virtual HRESULT STDMETHODCALLTYPE GetPath(LPSTR file, int size, WIN32_FIND_DATAA* findData, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescription(LPSTR name, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR dir, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR dir) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetArguments(LPSTR args, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR args) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShowCmd(int* showCmd) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetShowCmd(int showCmd) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR iconPath, int size, int* icon) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR iconPath, int icon) = 0;
    // A relative target is made full against the current directory.
    virtual HRESULT STDMETHODCALLTYPE SetPath(LPCSTR file) = 0;

protected:
    ~IShellLinkA() = default;
};

struct IPersistFile : IUnknown {
    // A file that is not a shell link fails with E_FAIL; open failures give
    // HRESULT_FROM_WIN32 of the file error.
    virtual HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, DWORD mode) = 0;
    // A NULL name saves to the remembered file.
    virtual HRESULT STDMETHODCALLTYPE Save(LPCOLESTR fileName, BOOL remember) = 0;

protected:
    ~IPersistFile() = default;
};

extern "C" {
QVAPI extern const CLSID CLSID_ShellLink;
QVAPI extern const IID IID_IShellLinkA;
QVAPI extern const IID IID_IPersistFile;
QVAPI extern const IID IID_IMalloc;
QVAPI extern const IID IID_IShellFolder;

QVAPI HRESULT WINAPI SHGetMalloc(LPMALLOC* malloc);
// One desktop folder for the process; Release does not destroy it.
QVAPI HRESULT WINAPI SHGetDesktopFolder(IShellFolder** folder);
// E_INVALIDARG for a folder number this shell does not know; E_FAIL when the
// environment variable the folder lies under is not set.
QVAPI HRESULT WINAPI SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* list);
// The list of a path, as given; NULL for a path of MAX_PATH or more. Freed
// with ILFree or the shell's allocator.
QVAPI LPITEMIDLIST WINAPI ILCreateFromPathA(LPCSTR path);
QVAPI void WINAPI ILFree(LPITEMIDLIST list);
// FALSE with an empty text for a folder without a file-system path. The
// buffer holds MAX_PATH characters.
QVAPI BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);
// Whether the account of the calling thread (its impersonation token, else
// the process's) is a member of the built-in Administrators group, by the
// membership rules of platform/win32/Account.h.
QVAPI BOOL WINAPI IsUserAnAdmin(void);

#define FO_DELETE 0x0003
#define FOF_SILENT 0x0004
#define FOF_NOCONFIRMATION 0x0010
#define FOF_ALLOWUNDO 0x0040
#define FOF_NOERRORUI 0x0400
typedef WORD FILEOP_FLAGS;

typedef struct _SHFILEOPSTRUCTA {
    HWND hwnd;
    UINT wFunc;
    LPCSTR pFrom;
    LPCSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCSTR lpszProgressTitle;
} SHFILEOPSTRUCTA, *LPSHFILEOPSTRUCTA;

// FO_DELETE of each name of pFrom (a list of zero-terminated names ended by
// a second zero): a file or a link is removed as itself, a folder with all it
// holds, walked without following any link inside it (openat with
// O_NOFOLLOW, unlinkat); names are taken literally, without wildcards, and a
// drive root is refused (ERROR_ACCESS_DENIED). There is no
// recycle bin (FOF_ALLOWUNDO deletes too) and no dialog whatever the flags.
// 0, or the Windows error code of the first name that could not go; the
// names after it are left. Another operation is ERROR_NOT_SUPPORTED.
QVAPI int WINAPI SHFileOperationA(LPSHFILEOPSTRUCTA fileOp);

#define SHCNE_UPDATEDIR 0x00001000L
#define SHCNF_PATHA 0x0001
#define SHCNF_PATHW 0x0005

// No shell listens: the notices are kept, in order, for QvTakeShellChangeNotices.
QVAPI void WINAPI SHChangeNotify(LONG eventId, UINT flags, LPCVOID item1, LPCVOID item2);
}

struct TShellChangeNotice {
    LONG eventId;
    UINT flags;
    std::string item1;  // a path (SHCNF_PATHA or SHCNF_PATHW) in UTF-8; empty otherwise
    std::string item2;
};
// The notices given since the last take, and empties the record.
QVAPI std::vector<TShellChangeNotice> QvTakeShellChangeNotices();

inline int SHFileOperation(LPSHFILEOPSTRUCTA fileOp) { return SHFileOperationA(fileOp); }
inline BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path) { return SHGetPathFromIDListA(list, path); }
inline LPITEMIDLIST ILCreateFromPath(LPCSTR path) { return ILCreateFromPathA(path); }
