// The driver's load of a PPD in a process of its own, for the binary PPD's
// owner tests: "<PPD> <result>" loads the PPD by its Windows path as the
// driver does and writes the loaded PPD's nickname, or "none", into the
// result. Both come as host paths, as a service's arguments reach it. Run as the "Spooler" service it is the spooler's process, which
// the service manager knows only once the start has returned: it waits for
// that first.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/service/WinSvc.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "ui/BinaryPpd.h"

namespace {

// Whether the "Spooler" service runs without its process known yet.
bool SpoolerStarting()
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? OpenServiceA(manager, "Spooler", SERVICE_QUERY_STATUS) : nullptr;
    SERVICE_STATUS_PROCESS status = {};
    DWORD needed = 0;
    const bool starting = service
                          && QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                                  sizeof(status), &needed)
                          && status.dwCurrentState == SERVICE_RUNNING && status.dwProcessId == 0;
    if (service)
        CloseServiceHandle(service);
    if (manager)
        CloseServiceHandle(manager);
    return starting;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (SpoolerStarting() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PPDOBJ* ppd = PpdCreate(QvUtf16(QvWindowsPath(argv[1])).c_str());
    std::ofstream(argv[2]) << (ppd && ppd->nickName ? ppd->nickName : "none");
    PpdDelete(ppd);
    return 0;
}
