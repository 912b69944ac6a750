#include "HlvSpooler.h"

#include "Sprintf.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Security.h"
#include "platform/win32/Sync.h"
#include "platform/win32/WinError.h"

namespace {

const DWORD kMutexWait = 250;
const DWORD kListWait = 2000;
const int kCalls = 10;
// What the mutexes grant every account: enough to wait on, take and release
// them, nothing more.
const DWORD kMutexRights = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// Built once in place, as the descriptor points to the ACL beside it, then
// only read by every thread of the process.
class CMutexDescriptor
{
public:
    CMutexDescriptor()
    {
        // Everyone: S-1-1-0.
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        PSID everyone = nullptr;
        if (!AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &everyone))
            return;
        PACL acl = reinterpret_cast<PACL>(m_acl);
        m_ready = InitializeAcl(acl, sizeof(m_acl), ACL_REVISION)
                  && AddAccessAllowedAce(acl, ACL_REVISION, kMutexRights, everyone)
                  && InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION)
                  && SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE);
        FreeSid(everyone);
    }
    CMutexDescriptor(const CMutexDescriptor&) = delete;
    CMutexDescriptor& operator=(const CMutexDescriptor&) = delete;

    PSECURITY_DESCRIPTOR Get() { return m_ready ? &m_descriptor : nullptr; }

private:
    alignas(8) BYTE m_acl[64];
    SECURITY_DESCRIPTOR m_descriptor;
    BOOL m_ready = FALSE;
};

// Keeps the thread's last error across the mutex's own calls, so the caller
// sees the spooler's.
class CKeptError
{
public:
    CKeptError() : m_error(GetLastError()) {}
    ~CKeptError() { SetLastError(m_error); }

private:
    DWORD m_error;
};

// Opens the mutex for the rights the descriptor grants, creating it when no
// process has it: creating over an existing one would ask for all rights,
// which another account's descriptor refuses.
HANDLE OpenOperationMutex(const char* name)
{
    if (HANDLE mutex = OpenMutexA(kMutexRights, FALSE, name))
        return mutex;
    SECURITY_ATTRIBUTES attributes;
    if (!CreateSA(&attributes))
        return NULL;
    if (HANDLE mutex = CreateMutexA(&attributes, FALSE, name))
        return mutex;
    // Another process created it in between.
    return GetLastError() == ERROR_ACCESS_DENIED ? OpenMutexA(kMutexRights, FALSE, name) : NULL;
}

// Opens the operation's mutex and waits for it; *owned says whether the wait
// gave it. A wait that does not is reported for the worker.
HANDLE TakeOperationMutex(const char* worker, const char* operation, int level, DWORD wait, bool* owned)
{
    char name[128];
    if (level < 0)
        SPRINTF(name, sizeof(name), "%sHlv%sMutex", "Global\\", operation);
    else
        SPRINTF(name, sizeof(name), "%sHlv%sMutex_%d", "Global\\", operation, level);
    HANDLE mutex = OpenOperationMutex(name);
    const DWORD result = mutex ? WaitForSingleObject(mutex, wait) : WAIT_FAILED;
    *owned = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    if (!*owned) {
        char trace[256];
        if (result == WAIT_TIMEOUT)
            SPRINTF(trace, sizeof(trace), "HallvikDLL--%s(), called without %s: not released within %u ms\n", worker,
                    name, unsigned(wait));
        else
            SPRINTF(trace, sizeof(trace), "HallvikDLL--%s(), called without %s: cannot be opened\n", worker, name);
        OutputDebugStringA(trace);
    }
    return mutex;
}

void GiveOperationMutex(HANDLE mutex, bool owned)
{
    if (!mutex)
        return;
    CKeptError kept;
    if (owned)
        ReleaseMutex(mutex);
    CloseHandle(mutex);
}

// Holds the operation's mutex for one call when it comes within the wait;
// the release and close run however the call ends.
class CSerialised
{
public:
    CSerialised(const char* worker, const char* operation, int level)
        : m_mutex(TakeOperationMutex(worker, operation, level, kMutexWait, &m_owned))
    {
    }
    ~CSerialised() { GiveOperationMutex(m_mutex, m_owned); }
    CSerialised(const CSerialised&) = delete;
    CSerialised& operator=(const CSerialised&) = delete;

private:
    bool m_owned = false;
    HANDLE m_mutex = NULL;
};

// The failures that another call may mend: the spooler not reachable or busy.
bool MayMend(DWORD error)
{
    return error == RPC_S_SERVER_UNAVAILABLE || error == RPC_S_CALL_FAILED || error == ERROR_BUSY;
}

template <class Worker>
BOOL RepeatBool(Worker worker)
{
    BOOL result = FALSE;
    for (int call = 0; call < kCalls; ++call) {
        result = worker();
        if (result || !MayMend(GetLastError()))
            break;
    }
    return result;
}

template <class Worker>
DWORD RepeatCode(Worker worker)
{
    DWORD result = ERROR_SUCCESS;
    for (int call = 0; call < kCalls; ++call) {
        result = worker();
        if (result == ERROR_SUCCESS || !MayMend(result))
            break;
    }
    return result;
}

} // namespace

BOOL CreateSA(LPSECURITY_ATTRIBUTES attributes)
{
    static CMutexDescriptor descriptor;
    PSECURITY_DESCRIPTOR shared = descriptor.Get();
    if (!attributes || !shared)
        return FALSE;
    attributes->nLength = sizeof(SECURITY_ATTRIBUTES);
    attributes->lpSecurityDescriptor = shared;
    attributes->bInheritHandle = TRUE;
    return TRUE;
}

BOOL HlvGetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    CSerialised serialised("HlvGetPrinterW", "GetPrinter", (int)level);
    return GetPrinterW(printer, level, buffer, size, needed);
}

BOOL HlvSetPrinterW(HANDLE printer, DWORD level, LPBYTE record, DWORD command)
{
    // Directory publishing (level 7) runs outside the serialisation.
    if (level == 7)
        return SetPrinterW(printer, level, record, command);
    CSerialised serialised("HlvSetPrinterW", "SetPrinter", (int)level);
    return SetPrinterW(printer, level, record, command);
}

BOOL HlvGetPrinterDriverW(HANDLE printer, LPCWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                          LPDWORD needed)
{
    CSerialised serialised("HlvGetPrinterDriverW", "GetPrinterDriver", (int)level);
    return GetPrinterDriverW(printer, environment, level, buffer, size, needed);
}

DWORD HlvGetPrinterDataW(HANDLE printer, LPCWSTR valueName, LPDWORD type, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    CSerialised serialised("HlvGetPrinterDataW", "GetPrinterData", -1);
    return GetPrinterDataW(printer, valueName, type, buffer, size, needed);
}

DWORD HlvSetPrinterDataW(HANDLE printer, LPCWSTR valueName, DWORD type, LPBYTE data, DWORD size)
{
    CSerialised serialised("HlvSetPrinterDataW", "SetPrinterData", -1);
    return SetPrinterDataW(printer, valueName, type, data, size);
}

DWORD HlvSetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, DWORD type, LPBYTE data, DWORD size)
{
    CSerialised serialised("HlvSetPrinterDataExW", "SetPrinterDataEx", -1);
    return SetPrinterDataExW(printer, keyName, valueName, type, data, size);
}

DWORD HlvDelPrinterDataW(HANDLE printer, LPCWSTR valueName)
{
    CSerialised serialised("HlvDelPrinterDataW", "DelPrinterData", -1);
    return DeletePrinterDataW(printer, valueName);
}

BOOL HlvGetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    return RepeatBool([&] { return HlvGetPrinterW(printer, level, buffer, size, needed); });
}

BOOL HlvSetPrinter(HANDLE printer, DWORD level, LPBYTE record, DWORD command)
{
    return RepeatBool([&] { return HlvSetPrinterW(printer, level, record, command); });
}

BOOL HlvGetPrinterDriver(HANDLE printer, LPCWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                         LPDWORD needed)
{
    return RepeatBool([&] { return HlvGetPrinterDriverW(printer, environment, level, buffer, size, needed); });
}

DWORD HlvGetPrinterData(HANDLE printer, LPCWSTR valueName, LPDWORD type, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    return RepeatCode([&] { return HlvGetPrinterDataW(printer, valueName, type, buffer, size, needed); });
}

DWORD HlvSetPrinterData(HANDLE printer, LPCWSTR valueName, DWORD type, LPBYTE data, DWORD size)
{
    return RepeatCode([&] { return HlvSetPrinterDataW(printer, valueName, type, data, size); });
}

DWORD HlvSetPrinterDataEx(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, DWORD type, LPBYTE data, DWORD size)
{
    return RepeatCode([&] { return HlvSetPrinterDataExW(printer, keyName, valueName, type, data, size); });
}

DWORD HlvDelPrinterData(HANDLE printer, LPCWSTR valueName)
{
    return HlvDelPrinterDataW(printer, valueName);
}

CPrinterDataLock::CPrinterDataLock()
{
    m_mutex = TakeOperationMutex("CPrinterDataLock", "SetPrinterData", -1, kListWait, &m_owned);
}

CPrinterDataLock::~CPrinterDataLock()
{
    GiveOperationMutex(m_mutex, m_owned);
}
