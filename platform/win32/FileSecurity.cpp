// Stands in for GetFileSecurity and, on file handles, GetKernelObjectSecurity
// over the host's owner of a file. Where it differs from Windows:
// - The host keeps an owner and mode bits, no group SID, DACL or SACL: the
//   owner alone can be asked for (or nothing: a descriptor without parts).
// - The owner is the account of the host user that owns the file ("uid=<n>"
//   for a host user without a passwd entry, a SID no lookup maps), whichever
//   account the process that wrote it played: the machine's owner and root
//   play many accounts under one host user, and the host records only that.
// - Reading the owner needs only that the path can be reached, not
//   READ_CONTROL on the file.
#include "platform/win32/Security.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Machine.h"
#include "platform/win32/ProcessEnvironment.h"
#include "platform/win32/SecurityParts.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"
#include "platform/win32/internal/AccountSid.h"
#include "platform/win32/internal/FileDescriptor.h"

namespace {

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

bool Supported(SECURITY_INFORMATION requested)
{
    return (requested & ~(SECURITY_INFORMATION)OWNER_SECURITY_INFORMATION) == 0;
}

// A missing name is ERROR_FILE_NOT_FOUND when its folder is there, as Windows
// tells the two apart.
DWORD PathError(int error, const std::string& hostPath)
{
    if (error == ENOENT) {
        const size_t slash = hostPath.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
        struct stat info;
        return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                           : ERROR_PATH_NOT_FOUND;
    }
    return error == ENOTDIR ? ERROR_PATH_NOT_FOUND : QvErrnoToWin32(error);
}

// The descriptor of the parts asked for of a file the host user owns, by the
// size protocol of the Windows calls.
BOOL Describe(uid_t owner, SECURITY_INFORMATION requested, PSECURITY_DESCRIPTOR sd, DWORD length,
              LPDWORD lengthNeeded)
{
    QvSecurityParts parts;
    if (requested & OWNER_SECURITY_INFORMATION)
        parts.owner = QvAccountSidBytes(QvHostAccountName(owner));
    const std::vector<BYTE> descriptor = QvBuildSelfRelativeSecurity(parts);
    if (descriptor.empty())
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    *lengthNeeded = (DWORD)descriptor.size();
    if (!sd || length < descriptor.size())
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(sd, descriptor.data(), descriptor.size());
    return TRUE;
}

} // namespace

extern "C" BOOL WINAPI GetFileSecurityA(LPCSTR fileName, SECURITY_INFORMATION requestedInformation,
                                        PSECURITY_DESCRIPTOR sd, DWORD length, LPDWORD lengthNeeded)
{
    if (!fileName || !lengthNeeded || !Supported(requestedInformation))
        return Fail(ERROR_INVALID_PARAMETER);
    if (!*fileName)
        return Fail(ERROR_PATH_NOT_FOUND);
    const std::string hostPath = QvHostPath(fileName);
    struct stat info;
    if (::stat(hostPath.c_str(), &info) != 0)
        return Fail(PathError(errno, hostPath));
    return Describe(info.st_uid, requestedInformation, sd, length, lengthNeeded);
}

extern "C" BOOL WINAPI GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION requestedInformation,
                                        PSECURITY_DESCRIPTOR sd, DWORD length, LPDWORD lengthNeeded)
{
    if (!fileName)
        return Fail(ERROR_INVALID_PARAMETER);
    return GetFileSecurityA(QvUtf8(fileName).c_str(), requestedInformation, sd, length, lengthNeeded);
}

extern "C" BOOL WINAPI GetKernelObjectSecurity(HANDLE handle, SECURITY_INFORMATION requestedInformation,
                                               PSECURITY_DESCRIPTOR sd, DWORD length, LPDWORD lengthNeeded)
{
    if (!lengthNeeded || !Supported(requestedInformation))
        return Fail(ERROR_INVALID_PARAMETER);
    const int fd = QvFileDescriptor(handle);
    if (fd < 0)
        return FALSE;
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return Fail(QvErrnoToWin32(errno));
    return Describe(info.st_uid, requestedInformation, sd, length, lengthNeeded);
}
