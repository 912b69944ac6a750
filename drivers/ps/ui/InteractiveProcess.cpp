#include "InteractiveProcess.h"

#include "platform/service/WinSvc.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Process.h"

namespace {

// Closes a service manager's handle however the query leaves.
class CServiceHandle
{
public:
    explicit CServiceHandle(SC_HANDLE handle) : m_handle(handle) {}
    ~CServiceHandle()
    {
        if (m_handle)
            CloseServiceHandle(m_handle);
    }
    CServiceHandle(const CServiceHandle&) = delete;
    CServiceHandle& operator=(const CServiceHandle&) = delete;
    SC_HANDLE Get() const { return m_handle; }

private:
    SC_HANDLE m_handle;
};

} // namespace

// Taking an unknown process for the spooler's costs the binary PPD's owner
// rule at most a parse, and an interactive caller at most a box it never sees.
bool InSpooler()
{
    CServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.Get())
        return true;
    CServiceHandle service(OpenServiceA(manager.Get(), "Spooler", SERVICE_QUERY_STATUS));
    if (!service.Get())
        return GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST;
    SERVICE_STATUS_PROCESS status = {};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service.Get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                              sizeof(status), &needed))
        return true;
    return status.dwProcessId != 0 && status.dwProcessId == GetCurrentProcessId();
}

bool IsInteractiveProcess()
{
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session) || session == 0)
        return false;
    return !InSpooler();
}
