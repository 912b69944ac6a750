/*
 * Builds, reads and edits shell shortcut files through the shell's COM link object, and keeps
 * shortcuts in the Startup and Programs folders. Create comes first: it starts COM, makes the link
 * object and remembers the path without touching the disk. Setting and getting properties works on
 * that object in memory, and only Save and Load exchange it with the file at the remembered path.
 * The free functions further down derive a shortcut path from a special folder, then either write
 * it through a short-lived CShellLink or delete the file.
 */
#include "foundation/ShellLink.h"

#include "foundation/PathUtil.h"
#include "platform/shell/Com.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/File.h"

namespace {

// The process-wide result buffer of GetSpecialFolder.
TCHAR g_specialFolder[MAX_PATH];

// Reads one text property through a buffer of MAX_PATH characters.
template <typename Getter>
void ReadText(CString* out, Getter get)
{
    if (out == NULL)
        return;
    // Starting empty means a getter that writes nothing yields an empty text.
    TCHAR buffer[MAX_PATH] = "";
    get(buffer, MAX_PATH);
    *out = buffer;
}

}

CShellLink::~CShellLink()
{
    // The link goes before CoUninitialize, which may unload the in-process server that Release
    // still has to run in.
    if (m_link != nullptr)
        m_link->Release();
    if (m_comInitialised)
        CoUninitialize();
}

BOOL CShellLink::Create(LPCTSTR linkPath)
{
    if (!m_comInitialised) {
        // S_FALSE, meaning COM was already started on this thread in the same mode, passes as
        // success and also needs its own CoUninitialize. A thread already in the multithreaded
        // apartment makes this fail. Since COM is initialised per thread, Close or the destructor
        // must run on the thread that called Create.
        if (FAILED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED)))
            return FALSE;
        m_comInitialised = TRUE;
    }
    // Calling Create again drops the earlier link with its unsaved properties, while COM stays
    // started.
    if (m_link != nullptr) {
        m_link->Release();
        m_link = nullptr;
    }
    if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<LPVOID*>(&m_link)))) {
        m_link = nullptr;
        return FALSE;
    }
    m_linkPath = linkPath;
    return TRUE;
}

// A null text leaves that property as it was, and iconIndex counts only together with iconPath.
// The show command is written on every call. TRUE says that a link existed, not that each setter
// succeeded.
BOOL CShellLink::SetProperties(LPCTSTR target, LPCTSTR workingDirectory, LPCTSTR arguments, LPCTSTR description,
                               LPCTSTR iconPath, int iconIndex, int showCommand)
{
    if (m_link == nullptr)
        return FALSE;
    if (target != NULL)
        m_link->SetPath(target);
    if (workingDirectory != NULL)
        m_link->SetWorkingDirectory(workingDirectory);
    if (arguments != NULL)
        m_link->SetArguments(arguments);
    if (description != NULL)
        m_link->SetDescription(description);
    if (iconPath != NULL)
        m_link->SetIconLocation(iconPath, iconIndex);
    m_link->SetShowCmd(showCommand);
    return TRUE;
}

BOOL CShellLink::GetProperties(CString* target, CString* workingDirectory, CString* arguments, CString* description,
                               CString* iconPath, int* iconIndex, int* showCommand)
{
    if (m_link == nullptr)
        return FALSE;
    ReadText(target, [&](LPSTR buffer, int size) { m_link->GetPath(buffer, size, NULL, SLGP_UNCPRIORITY); });
    ReadText(workingDirectory, [&](LPSTR buffer, int size) { m_link->GetWorkingDirectory(buffer, size); });
    ReadText(arguments, [&](LPSTR buffer, int size) { m_link->GetArguments(buffer, size); });
    ReadText(description, [&](LPSTR buffer, int size) { m_link->GetDescription(buffer, size); });
    // The shell returns icon path and index from one call, so it is made when either is wanted.
    if (iconPath != NULL || iconIndex != NULL) {
        TCHAR buffer[MAX_PATH] = "";
        int index = 0;
        m_link->GetIconLocation(buffer, MAX_PATH, &index);
        if (iconPath != NULL)
            *iconPath = buffer;
        if (iconIndex != NULL)
            *iconIndex = index;
    }
    if (showCommand != NULL)
        m_link->GetShowCmd(showCommand);
    return TRUE;
}

BOOL CShellLink::Save()
{
    if (m_link == nullptr)
        return FALSE;
    IPersistFile* file = nullptr;
    if (FAILED(m_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
        return FALSE;
    // The directory has to exist before the link is written, as saving the file does not create
    // it.
    CString directory = GetPathPart(m_linkPath, PathPartDirectory);
    if (!directory.IsEmpty() && !DirectoryExists(directory))
        CreateDirectoryPath(directory);
    WCHAR widePath[MAX_PATH];
    HRESULT result = file->Save(AnsiToWide(m_linkPath, widePath, MAX_PATH), TRUE);
    file->Release();
    return SUCCEEDED(result);
}

BOOL CShellLink::Load()
{
    if (m_link == nullptr)
        return FALSE;
    IPersistFile* file = nullptr;
    if (FAILED(m_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
        return FALSE;
    WCHAR widePath[MAX_PATH];
    HRESULT result = file->Load(AnsiToWide(m_linkPath, widePath, MAX_PATH), STGM_READ);
    file->Release();
    return SUCCEEDED(result);
}

// Resetting both members keeps the destructor from releasing twice and lets a later Create start
// afresh.
void CShellLink::Close()
{
    if (m_link != nullptr) {
        m_link->Release();
        m_link = nullptr;
    }
    if (m_comInitialised) {
        CoUninitialize();
        m_comInitialised = FALSE;
    }
}

// The length of -1 converts the terminator too, so a buffer of 260 takes at most 259 characters of
// text. Returning the buffer allows use directly as an argument.
LPWSTR AnsiToWide(LPCSTR text, LPWSTR buffer, int size)
{
    if (size <= 0)
        return buffer;
    // A text too long for the buffer gives an empty one rather than half a path.
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, size) == 0)
        buffer[0] = u'\0';
    return buffer;
}

CString GetSpecialFolder(int folder)
{
    // Clearing the shared buffer first keeps a failed lookup from returning the folder of an
    // earlier call.
    g_specialFolder[0] = '\0';
    LPMALLOC allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)))
        return CString();
    LPITEMIDLIST list = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(NULL, folder, &list))) {
        SHGetPathFromIDListA(list, g_specialFolder);
        // The shell allocated the item list, so it must be freed through the shell's allocator.
        allocator->Free(list);
    }
    allocator->Release();
    return CString(g_specialFolder);
}

namespace {

// Checking, creating and deleting all take the path from here, so they agree on which file is
// meant.
CString StartupShortcutPath(LPCTSTR target)
{
    return MakeFilePath(GetSpecialFolder(CSIDL_STARTUP), GetPathPart(target, PathPartBaseName), "lnk");
}

}

BOOL StartupShortcutExists(LPCTSTR target)
{
    return FileExists(StartupShortcutPath(target));
}

void UpdateStartupShortcut(LPCTSTR target, BOOL create)
{
    CString shortcut = StartupShortcutPath(target);
    if (create) {
        CShellLink link;
        if (link.Create(shortcut) && link.SetProperties(target, NULL, NULL, NULL, NULL, 0, SW_SHOWNORMAL))
            link.Save();
    } else {
        DeleteFileA(shortcut);
    }
}

// If the special folder can't be found, removal counts as done and creation as failed.
BOOL UpdateProgramsShortcut(int folder, LPCTSTR name, LPCTSTR target, LPCTSTR workingDirectory, LPCTSTR arguments,
                            LPCTSTR subfolder, BOOL create)
{
    CString base = GetSpecialFolder(folder);
    // Without the folder the shortcut's path would be taken from the current
    // directory.
    if (base.IsEmpty())
        return !create;
    CString directory = subfolder != NULL && subfolder[0] != '\0' ? MakeFilePath(base, subfolder) : base;
    CString shortcut = MakeFilePath(directory, name, "lnk");
    if (create) {
        CShellLink link;
        if (!link.Create(shortcut))
            return FALSE;
        link.SetProperties(target, workingDirectory, arguments, NULL, NULL, 0, SW_SHOWNORMAL);
        return link.Save();
    }
    DeleteFileA(shortcut);
    // Removing a directory that still holds files fails, which keeps it.
    while (directory != base) {
        // Climbs from the innermost subfolder towards the base, which itself is not removed. With
        // base C:\P and subfolder A\B, it tries C:\P\A\B, then C:\P\A, and stops at C:\P.
        RemoveDirectoryA(directory);
        int slash = directory.ReverseFind('\\');
        if (slash < 0)
            break;
        directory = directory.Left(slash);
    }
    return TRUE;
}

// Works on the Programs folder shared by all users, where writing normally needs administrator
// rights.
BOOL UpdateCommonProgramsShortcut(LPCTSTR name, LPCTSTR target, LPCTSTR workingDirectory, LPCTSTR arguments,
                                  LPCTSTR subfolder, BOOL create)
{
    return UpdateProgramsShortcut(CSIDL_COMMON_PROGRAMS, name, target, workingDirectory, arguments, subfolder, create);
}

BOOL UpdateUserProgramsShortcut(LPCTSTR name, LPCTSTR target, LPCTSTR workingDirectory, LPCTSTR arguments,
                                LPCTSTR subfolder, BOOL create)
{
    return UpdateProgramsShortcut(CSIDL_PROGRAMS, name, target, workingDirectory, arguments, subfolder, create);
}
