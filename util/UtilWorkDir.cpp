#include "UtilWorkDir.h"

#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/PathUtil.h"
#include "foundation/SecurityDescriptor.h"
#include "platform/win32/Environment.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Process.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Time.h"

namespace {

const TCHAR kParentName[] = "QuorvaneUtilWorkDir";
const TCHAR kVariableName[] = "MyQuorvaneWorkDir";
// Names already taken are passed over; this many tries find a free one.
const int kNameAttempts = 100;

// A folder only the running account can list, enter or change; the system
// error of the failure, 0 when it was made.
DWORD CreatePrivateDirectory(const CString& path)
{
    TCHAR user[257];
    DWORD length = sizeof(user);
    if (!GetUserName(user, &length))
        return GetLastError();
    CSecurityDescriptor descriptor;
    if (!descriptor.AddAccessAllowedAceForAccount(user, GENERIC_ALL))
        return GetLastError();
    SECURITY_ATTRIBUTES security = {sizeof(security), descriptor.GetDescriptor(), FALSE};
    return CreateDirectory(path, &security) ? ERROR_SUCCESS : GetLastError();
}

// The common parent, made when missing. A link there could lead the run's
// files anywhere, so it is refused, as is anything but a folder.
BOOL PrepareParent(const CString& parent, CString& errorText)
{
    DWORD attributes = GetFileAttributes(parent);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = CreatePrivateDirectory(parent);
        if (error != ERROR_SUCCESS && error != ERROR_ALREADY_EXISTS) {
            errorText.Format("Unable to create directory '%s' (%s)", (LPCTSTR)parent, GetSystemErrorText(error));
            return FALSE;
        }
        attributes = GetFileAttributes(parent);
    }
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errorText.Format("'%s' is not a directory of its own", (LPCTSTR)parent);
        return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL CreateUtilWorkDir(CString& directory, CString& errorText)
{
    const CString parent = MakeFilePath(GetEnvironmentValue("TEMP"), kParentName);
    if (!PrepareParent(parent, errorText))
        return FALSE;
    DWORD error = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < kNameAttempts && error == ERROR_ALREADY_EXISTS; ++attempt) {
        CString name;
        name.Format("%lu-%lu-%d", (unsigned long)GetCurrentProcessId(), (unsigned long)GetTickCount(), attempt);
        const CString path = MakeFilePath(parent, name);
        error = CreatePrivateDirectory(path);
        if (error == ERROR_SUCCESS) {
            directory = path;
            SetEnvironmentVariable(kVariableName, directory);
            return TRUE;
        }
    }
    errorText.Format("Unable to create a work directory in '%s' (%s)", (LPCTSTR)parent, GetSystemErrorText(error));
    return FALSE;
}

BOOL RemoveUtilWorkDir(const CString& directory, CString& errorText)
{
    return DeleteDirectoryTree(directory, &errorText);
}
