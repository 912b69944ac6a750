#pragma once
#include "platform/mfc/String.h"
#include "platform/shell/Shell.h"
#include "platform/win32/Types.h"

// One shortcut (.lnk file) through the shell's link object. COM is
// initialised for the calling thread, so the object is used and destroyed
// on the thread that created it.
class CShellLink
{
public:
    CShellLink() = default;
    ~CShellLink();
    CShellLink(const CShellLink&) = delete;
    CShellLink& operator=(const CShellLink&) = delete;

    BOOL Create(LPCTSTR linkPath);
    // The texts that are NULL stay as they are; the show command is always set.
    BOOL SetProperties(LPCTSTR target, LPCTSTR workingDirectory, LPCTSTR arguments, LPCTSTR description,
                       LPCTSTR iconPath, int iconIndex, int showCommand);
    BOOL GetProperties(CString* target, CString* workingDirectory, CString* arguments, CString* description,
                       CString* iconPath, int* iconIndex, int* showCommand);
    // Creates the link's directory when it is missing.
    BOOL Save();
    BOOL Load();
    void Close();

private:
    BOOL m_comInitialised = FALSE;
    CString m_linkPath;
    IShellLinkA* m_link = nullptr;
};

LPWSTR AnsiToWide(LPCSTR text, LPWSTR buffer, int size);
// Empty when the shell does not know the folder or it has no file-system path.
CString GetSpecialFolder(int folder);
BOOL StartupShortcutExists(LPCTSTR target);
void UpdateStartupShortcut(LPCTSTR target, BOOL create);
// Without the create flag the shortcut is deleted together with the
// subfolders it leaves empty, up to but not including the programs folder.
BOOL UpdateProgramsShortcut(int folder, LPCTSTR name, LPCTSTR target, LPCTSTR workingDirectory, LPCTSTR arguments,
                            LPCTSTR subfolder, BOOL create);
BOOL UpdateCommonProgramsShortcut(LPCTSTR name, LPCTSTR target, LPCTSTR workingDirectory, LPCTSTR arguments,
                                  LPCTSTR subfolder, BOOL create);
BOOL UpdateUserProgramsShortcut(LPCTSTR name, LPCTSTR target, LPCTSTR workingDirectory, LPCTSTR arguments,
                                LPCTSTR subfolder, BOOL create);
