#pragma once
// The system description of the Windows API: version record, processor
// information, computer and user names. The stand-in reports itself as
// Windows Server 2019 (10.0, build 17763, no service pack) on x64, or as the
// workstation system of the same build once QvSetWorkstationSystem says so,
// with the host's processor count and model; there is no Wow64 layer, so a process is
// never under Wow64. A machine whose own environment is "Windows NT x86"
// (QvSetMachineEnvironment) stands for a 32-bit system: its processor
// information is that of an x86 processor, for every process alike, as the
// host runs every program natively. The computer is QvComputerName and the user QvAccountName
// (platform/win32/Machine.h).
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

#define VER_SUITE_TERMINAL 0x00000010
#define VER_SUITE_SINGLEUSERTS 0x00000100

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF

#define PROCESSOR_INTEL_386 386
#define PROCESSOR_INTEL_486 486
#define PROCESSOR_INTEL_PENTIUM 586
#define PROCESSOR_INTEL_IA64 2200
#define PROCESSOR_AMD_X8664 8664

#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256

typedef struct _OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;
typedef OSVERSIONINFOA OSVERSIONINFO;
typedef LPOSVERSIONINFOA LPOSVERSIONINFO;

typedef struct _OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;
typedef OSVERSIONINFOEXA OSVERSIONINFOEX;
typedef LPOSVERSIONINFOEXA LPOSVERSIONINFOEX;

typedef struct _SYSTEM_INFO {
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

extern "C" {
// dwOSVersionInfoSize must be the size of one of the two records, else
// ERROR_INSUFFICIENT_BUFFER.
QVAPI BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA versionInfo);
QVAPI void WINAPI GetSystemInfo(LPSYSTEM_INFO systemInfo);
QVAPI void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO systemInfo);
// Any process handle, or the pseudo handle of the current process.
QVAPI BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64Process);
// The NetBIOS name, at most MAX_COMPUTERNAME_LENGTH characters. On success
// *size is the length; a short buffer fails with ERROR_BUFFER_OVERFLOW and
// *size the length with its NUL.
QVAPI BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD size);
// On success *size counts the NUL; a short buffer fails with
// ERROR_INSUFFICIENT_BUFFER and *size the length with its NUL.
QVAPI BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD size);
// The W forms: the same names and rules, sizes in UTF-16 units.
QVAPI BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size);
QVAPI BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size);
}

// The version of the system, the same for the server and the workstation:
// what GetVersionEx reports and what the registry's "Windows NT\CurrentVersion"
// key of a new machine records. That key keeps CurrentVersion at "6.3" for
// the installers that compare it, and gives the true numbers in
// CurrentMajorVersionNumber and CurrentMinorVersionNumber.
struct QvSystemVersion {
    DWORD major;
    DWORD minor;
    DWORD build;
    const char* currentVersion;
    const char* servicePack;   // CSDVersion; empty: none, and no value in the registry
};
inline constexpr QvSystemVersion kQvSystemVersion{10, 0, 17763, "6.3", ""};

// Whether the machine is a workstation system (product type
// VER_NT_WORKSTATION) rather than the server; kept in the machine folder, so
// the programs a test starts see it too.
QVAPI bool QvSetWorkstationSystem(bool workstation);

// The major version GetVersionEx reports, kQvSystemVersion.major unless set
// otherwise, for code that picks its files by the system's version; kept in
// the machine folder, so the programs a test starts see it too. The minor
// version, the build and the registry's version key stay as they are.
QVAPI bool QvSetSystemMajorVersion(DWORD major);
QVAPI DWORD QvSystemMajorVersion();

// The machine's own environment, the spooler's name for its processor
// architecture: "Windows x64" unless set to "Windows NT x86"; kept in the
// machine folder, so the programs a test starts and the spooler see it too.
// Another name fails with ERROR_INVALID_ENVIRONMENT.
QVAPI bool QvSetMachineEnvironment(const char* environment);
// One of the two names above, for as long as the process lives.
QVAPI const char* QvMachineEnvironment();

inline BOOL GetVersionEx(LPOSVERSIONINFOA versionInfo) { return GetVersionExA(versionInfo); }
inline BOOL GetComputerName(LPSTR buffer, LPDWORD size) { return GetComputerNameA(buffer, size); }
inline BOOL GetUserName(LPSTR buffer, LPDWORD size) { return GetUserNameA(buffer, size); }
