#pragma once
// Processes of the Windows API over posix_spawn, never through a shell. The
// command line is split into arguments by the Windows rules; the program, the
// working directory and each argument that is an absolute drive path (alone or
// after "=") are handed over as host paths. A bare program name is looked for
// in each entry of PATH as Windows paths (";"), then as host folders (":").
// A ".bat" or ".cmd" file, alone or after "cmd.exe /C" or "command.com /C",
// runs in the platform's batch interpreter (platform/win32/BatchFile.h), as
// Windows hands it to its command interpreter; one whose first line begins
// with "#" is a host script, read by the host's shell (/bin/sh) with the
// arguments after it.
// Differences from Windows: a process created suspended is only spawned when
// its thread is resumed, so its id is 0 until then; the show command and the
// handle inheritance flag are accepted and ignored (there is no desktop, and
// no handle of the platform is a host descriptor), and so are
// CREATE_NEW_CONSOLE and DETACHED_PROCESS (there is no console); only the
// caller's own environment can be given. A child killed by a signal exits
// with 128 plus the signal number, as a shell reports it. Other processes
// come from /proc.
#include <string>
#include <vector>

#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define CREATE_SUSPENDED 0x00000004
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NO_WINDOW 0x08000000
#define NORMAL_PRIORITY_CLASS 0x00000020

#define STARTF_USESHOWWINDOW 0x00000001

#define STILL_ACTIVE 259

#define PROCESS_TERMINATE 0x0001
#define PROCESS_VM_READ 0x0010
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#include "platform/win32/AccessRights.h"
#define PROCESS_ALL_ACCESS 0x001FFFFF

typedef struct _STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;
typedef STARTUPINFOA STARTUPINFO;
typedef LPSTARTUPINFOA LPSTARTUPINFO;

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

extern "C" {
// The program is applicationName when given, else the first argument of
// commandLine. ERROR_FILE_NOT_FOUND when it is not found, ERROR_ACCESS_DENIED
// when it cannot be run, ERROR_DIRECTORY for a working directory that is no
// folder, ERROR_INVALID_PARAMETER for an environment block.
QVAPI BOOL WINAPI CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                 LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                                 LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                                 LPPROCESS_INFORMATION processInformation);
// As CreateProcessA, the child running as the token's account in the token's
// session (platform/wts/Session.h gives a session's token).
QVAPI BOOL WINAPI CreateProcessAsUserA(HANDLE token, LPCSTR applicationName, LPSTR commandLine,
                                       LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes,
                                       BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                                       LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                                       LPPROCESS_INFORMATION processInformation);
// The session a process runs in: for the machine's owner and root, this
// process's own (QvProcessSessionId) or the one another was started into;
// any other host user's process is in the services' session 0, whatever its
// environment claims (platform/win32/ProcessEnvironment.h has the rule).
// ERROR_INVALID_PARAMETER when no process has that id, ERROR_ACCESS_DENIED
// when the host does not show it.
QVAPI BOOL WINAPI ProcessIdToSessionId(DWORD processId, DWORD* sessionId);
// The account a process runs as, as its token would name it, by the same
// rule: for the machine's owner and root, this process's own (QvAccountName,
// without a thread's impersonation) or QUORVANE_USER of the environment
// another was started with, else the host user that owns it; any other
// process is its host user. FALSE with the errors of ProcessIdToSessionId.
QVAPI BOOL QvProcessAccountName(DWORD processId, std::string* account);
// The host user that runs the process, whatever account QUORVANE_USER names
// for it: the account the machine's services run as, since they start
// without QUORVANE_USER. A host user without a passwd entry is "uid=<n>".
// ERROR_INVALID_PARAMETER when no process has that id.
QVAPI BOOL QvProcessHostAccountName(DWORD processId, std::string* account);
// The previous suspend count (1 for a thread created suspended, else 0), or
// (DWORD)-1 with the last error.
QVAPI DWORD WINAPI ResumeThread(HANDLE thread);
// WaitForSingleObject (platform/win32/Handle.h) on a process handle gives
// WAIT_OBJECT_0 once it has ended; a process that is no child of this one
// cannot be waited on (WAIT_FAILED, ERROR_INVALID_HANDLE).
// STILL_ACTIVE while the process runs.
QVAPI BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
QVAPI BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode);
QVAPI DWORD WINAPI GetCurrentProcessId(void);
// The pseudo handle of this process, (HANDLE)-1; it is not in the handle table.
QVAPI HANDLE WINAPI GetCurrentProcess(void);

// The ids of the running processes, at most cb / sizeof(DWORD) of them.
QVAPI BOOL WINAPI EnumProcesses(DWORD* processIds, DWORD cb, DWORD* bytesReturned);
// ERROR_INVALID_PARAMETER when no process has that id.
QVAPI HANDLE WINAPI OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// The Windows path of the process's program; ERROR_ACCESS_DENIED when the host
// does not show it, ERROR_INSUFFICIENT_BUFFER when *size characters and the
// NUL do not hold it. flags other than 0 fail with ERROR_INVALID_PARAMETER.
QVAPI BOOL WINAPI QueryFullProcessImageNameA(HANDLE process, DWORD flags, LPSTR exeName, PDWORD size);
}

// The arguments of a command line as the C runtime of Windows splits it: the
// first is taken up to white space, or between quotes, as it stands; in the
// others, 2n backslashes before a quote give n and the quote toggles quoting,
// 2n+1 give n and a literal quote, "" inside quotes gives a quote, and other
// backslashes stand as they are.
QVAPI std::vector<std::string> QvSplitCommandLine(const char* commandLine);

inline BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
    LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation)
{
    return CreateProcessA(applicationName, commandLine, processAttributes, threadAttributes, inheritHandles,
        creationFlags, environment, currentDirectory, startupInfo, processInformation);
}
inline BOOL CreateProcessAsUser(HANDLE token, LPCSTR applicationName, LPSTR commandLine,
    LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
    DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
    LPPROCESS_INFORMATION processInformation)
{
    return CreateProcessAsUserA(token, applicationName, commandLine, processAttributes, threadAttributes,
        inheritHandles, creationFlags, environment, currentDirectory, startupInfo, processInformation);
}
inline BOOL QueryFullProcessImageName(HANDLE process, DWORD flags, LPSTR exeName, PDWORD size)
{
    return QueryFullProcessImageNameA(process, flags, exeName, size);
}
