#include "ProcessUtil.h"

#include <strings.h>

#include <cstring>

#include <vector>

#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Process.h"

BOOL RunProcess(LPCTSTR commandLine, LPCTSTR directory, BOOL wait, WORD showCommand, DWORD* exitCode)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showCommand;
    PROCESS_INFORMATION info{};
    // CreateProcess may write into the command line.
    std::vector<char> line(commandLine, commandLine + std::strlen(commandLine) + 1);
    if (!CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, CREATE_SUSPENDED, NULL, directory, &startup, &info))
        return FALSE;
    ResumeThread(info.hThread);
    if (wait) {
        WaitForSingleObject(info.hProcess, INFINITE);
        if (exitCode) {
            *exitCode = 0xFFFFFFFF;
            DWORD code = 0;
            if (GetExitCodeProcess(info.hProcess, &code))
                *exitCode = code;
        }
    }
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return TRUE;
}

BOOL IsProcessRunning(LPCTSTR executablePath)
{
    std::vector<DWORD> ids(4096);
    DWORD bytes = 0;
    if (!EnumProcesses(ids.data(), (DWORD)(ids.size() * sizeof(DWORD)), &bytes))
        return FALSE;
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
        if (!process)
            continue;
        char name[MAX_PATH * 4];
        DWORD size = sizeof(name);
        BOOL found = QueryFullProcessImageNameA(process, 0, name, &size) && ::strcasecmp(name, executablePath) == 0;
        CloseHandle(process);
        if (found)
            return TRUE;
    }
    return FALSE;
}
