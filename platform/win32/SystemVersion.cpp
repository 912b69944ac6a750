// Stands in for the system description of the Windows API; see
// SystemVersion.h for the system it reports.
#include "platform/win32/SystemVersion.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/win32/Handle.h"
#include "platform/win32/Machine.h"
#include "platform/win32/MachineFiles.h"
#include "platform/win32/Process.h"
#include "platform/win32/Utf16.h"

namespace {

// A number field of the first processor in /proc/cpuinfo, or -1.
int CpuInfoField(const char* name)
{
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        // An empty line closes the first processor's block, so the others are not searched.
        if (line.empty())
            break;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        // Keys are padded with tabs before the colon. Trimming allows an exact comparison, which
        // keeps "model" from matching "model name".
        key.erase(key.find_last_not_of(" \t") + 1);
        if (key == name)
            return std::atoi(line.c_str() + colon + 1);
    }
    return -1;
}

// Sizes count units of the name, not bytes. For "HOST" a buffer of 4 fails and sets *size to 5; a
// buffer of 5 succeeds and sets it to 4, or to 5 with countNul. A null buffer works as a size
// query, whatever *size held.
template <class Unit>
BOOL CopyName(const std::basic_string<Unit>& name, Unit* buffer, LPDWORD size, DWORD shortError, bool countNul)
{
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!buffer || *size < name.size() + 1) {
        *size = (DWORD)name.size() + 1;
        SetLastError(shortError);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(Unit));
    *size = (DWORD)name.size() + (countNul ? 1 : 0);
    return TRUE;
}

std::string WorkstationMark()
{
    return QvMachineDir() + "/workstation-system";
}

// Only the existence of the mark counts, not its content. It is looked up on each call, so a
// change made by another process shows at the next one.
bool IsWorkstation()
{
    return ::access(WorkstationMark().c_str(), F_OK) == 0;
}

// The mark of another major version: its number as text. No mark is the
// version of kQvSystemVersion.
std::string MajorVersionMark()
{
    return QvMachineDir() + "/system-major-version";
}

// These arrays are what QvMachineEnvironment returns, so callers may keep the pointers.
const char kX64[] = "Windows x64";
const char kX86[] = "Windows NT x86";

// The mark of a 32-bit machine; its absence is the default x64 machine, so
// a fresh machine folder needs nothing written.
std::string X86Mark()
{
    return QvMachineDir() + "/environment-x86";
}

bool IsX86()
{
    return ::access(X86Mark().c_str(), F_OK) == 0;
}

} // namespace

bool QvSetWorkstationSystem(bool workstation)
{
    // The server is the state without a mark. A mark that is already missing counts as success, so
    // the default can be set repeatedly.
    if (!workstation)
        return ::unlink(WorkstationMark().c_str()) == 0 || errno == ENOENT;
    return QvWritePrivateFile(WorkstationMark(), "", false);
}

bool QvSetSystemMajorVersion(DWORD major)
{
    // The default version is stored by removing the mark, never by writing its number.
    if (major == kQvSystemVersion.major)
        return ::unlink(MajorVersionMark().c_str()) == 0 || errno == ENOENT;
    return QvWritePrivateFile(MajorVersionMark(), std::to_string(major), false);
}

DWORD QvSystemMajorVersion()
{
    std::ifstream mark(MajorVersionMark());
    unsigned long major = 0;
    // A missing mark, text that is no number, 0 and values above 65535 all fall through to the
    // built-in version.
    if (mark >> major && major > 0 && major <= 0xFFFF)
        return (DWORD)major;
    return kQvSystemVersion.major;
}

// Names are compared without regard to case. The x64 name removes the mark, the x86 name creates
// it, and null is refused like an unknown name.
bool QvSetMachineEnvironment(const char* environment)
{
    if (environment && ::strcasecmp(environment, kX64) == 0)
        return ::unlink(X86Mark().c_str()) == 0 || errno == ENOENT;
    if (!environment || ::strcasecmp(environment, kX86) != 0) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return false;
    }
    std::ofstream mark(X86Mark());
    // Opening the stream has already created the empty file; the stream's state after the flush
    // also tells of a failed open.
    return (bool)mark.flush();
}

const char* QvMachineEnvironment()
{
    return IsX86() ? kX86 : kX64;
}

extern "C" BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA versionInfo)
{
    // The caller's size field tells which record it passed: 148 bytes for the plain one, 156 for
    // the extended one.
    if (!versionInfo || (versionInfo->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)
                         && versionInfo->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    DWORD size = versionInfo->dwOSVersionInfoSize;
    // Clears just the bytes the caller declared and keeps the size field, so the fields not set
    // below, such as the service pack numbers, read 0.
    std::memset((char*)versionInfo + sizeof(DWORD), 0, size - sizeof(DWORD));
    versionInfo->dwMajorVersion = QvSystemMajorVersion();
    versionInfo->dwMinorVersion = kQvSystemVersion.minor;
    versionInfo->dwBuildNumber = kQvSystemVersion.build;
    versionInfo->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::snprintf(versionInfo->szCSDVersion, sizeof(versionInfo->szCSDVersion), "%s", kQvSystemVersion.servicePack);
    // Both records begin with the same fields, so the writes above fit either; the extra fields
    // exist only in the larger one.
    if (size == sizeof(OSVERSIONINFOEXA)) {
        auto* ex = (LPOSVERSIONINFOEXA)versionInfo;
        bool workstation = IsWorkstation();
        ex->wSuiteMask = workstation ? VER_SUITE_SINGLEUSERTS : VER_SUITE_TERMINAL;
        ex->wProductType = workstation ? VER_NT_WORKSTATION : VER_NT_SERVER;
    }
    return TRUE;
}

// systemInfo must not be null, as it is written without a check and the function has no way to
// report an error.
extern "C" void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO systemInfo)
{
    std::memset(systemInfo, 0, sizeof(*systemInfo));
    const bool x86 = IsX86();
    systemInfo->wProcessorArchitecture = x86 ? PROCESSOR_ARCHITECTURE_INTEL : PROCESSOR_ARCHITECTURE_AMD64;
    systemInfo->dwPageSize = (DWORD)::sysconf(_SC_PAGESIZE);
    systemInfo->lpMinimumApplicationAddress = (LPVOID)0x10000;
    // A 32-bit system leaves its processes the lower 2 GiB.
    systemInfo->lpMaximumApplicationAddress = x86 ? (LPVOID)0x7FFEFFFFull : (LPVOID)0x7FFFFFFEFFFFull;
    long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // A 32-bit system's mask has 32 bits.
    const DWORD limit = x86 ? 32 : 64;
    // The count is limited to what the mask can hold: a host with 96 processors shows 64, or 32 as
    // x86. A failed query counts as one processor.
    systemInfo->dwNumberOfProcessors = count > 0 ? (DWORD)std::min<long>(count, limit) : 1;
    // Four processors give the mask 0xF. Sixty-four need their own case, because shifting a 64-bit
    // value by 64 is undefined.
    systemInfo->dwActiveProcessorMask = systemInfo->dwNumberOfProcessors >= 64
        ? ~(DWORD_PTR)0
        : (((DWORD_PTR)1 << systemInfo->dwNumberOfProcessors) - 1);
    systemInfo->dwProcessorType = x86 ? PROCESSOR_INTEL_PENTIUM : PROCESSOR_AMD_X8664;
    systemInfo->dwAllocationGranularity = 65536;
    // For x86 processors Windows gives the family as level and model and
    // stepping as the two bytes of the revision.
    int family = CpuInfoField("cpu family"), model = CpuInfoField("model"), stepping = CpuInfoField("stepping");
    // Family 6 stands in when /proc/cpuinfo has no such field.
    systemInfo->wProcessorLevel = (WORD)(family > 0 ? family : 6);
    // Model 85 with stepping 7 gives 0x5507. Each part is cut to one byte, and a missing one
    // counts as 0.
    systemInfo->wProcessorRevision = (WORD)(((model > 0 ? model : 0) & 0xFF) << 8 | ((stepping > 0 ? stepping : 0) & 0xFF));
}

extern "C" void WINAPI GetSystemInfo(LPSYSTEM_INFO systemInfo)
{
    GetNativeSystemInfo(systemInfo);
}

extern "C" BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64Process)
{
    if (process != GetCurrentProcess() && !QvHandleAs<QvHandleObject>(process))
        return FALSE;
    if (!wow64Process) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *wow64Process = FALSE;
    return TRUE;
}

extern "C" BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD size)
{
    // Cutting the name to 15 characters first means a buffer of MAX_COMPUTERNAME_LENGTH + 1 is
    // enough for any host name.
    return CopyName(QvComputerName().substr(0, MAX_COMPUTERNAME_LENGTH), buffer, size, ERROR_BUFFER_OVERFLOW, false);
}

extern "C" BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD size)
{
    // Unlike the computer name, the account name is not shortened, so a caller must be ready to
    // retry with the size reported.
    return CopyName(QvAccountName(), buffer, size, ERROR_INSUFFICIENT_BUFFER, true);
}

extern "C" BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size)
{
    return CopyName(QvUtf16(QvComputerName().substr(0, MAX_COMPUTERNAME_LENGTH)), buffer, size,
                    ERROR_BUFFER_OVERFLOW, false);
}

extern "C" BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size)
{
    // The name is converted before it is measured, so *size follows the length of the UTF-16 text.
    return CopyName(QvUtf16(QvAccountName()), buffer, size, ERROR_INSUFFICIENT_BUFFER, true);
}
