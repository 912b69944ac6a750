// The service control manager's command line for the stand-in machine, as a
// site runs "sc" on a server: registers a program as a service of the machine
// folder that QUORVANE_MACHINE_DIR names, starts it and stops it. The demo
// runs the spooler's host with it as the "Spooler" service.
//
// qvservice create <name> <program>   (a host path or a Windows path)
// qvservice start <name>              (the program keeps this one's output)
// qvservice stop <name>               (returns once the program has ended)
// Exits 0 once done; else prints "failed <reason> (<error>)" and exits 1.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/service/WinSvc.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"

namespace {

// A stop is asked of the program, which ends on its own time; this long at most.
const int kStopSeconds = 30;

int Fail(const char* what)
{
    std::printf("failed %s (%u)\n", what, unsigned(GetLastError()));
    return 1;
}

bool WaitStopped(SC_HANDLE service)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kStopSeconds);
    SERVICE_STATUS status = {};
    while (QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status.dwCurrentState == SERVICE_STOPPED;
}

int Create(SC_HANDLE manager, const char* name, const std::string& program)
{
    std::string path = program.compare(0, 1, "/") == 0 ? QvWindowsPath(program) : program;
    // The image path is a command line: a program in a folder with a space
    // would else be cut there.
    if (path.find(' ') != std::string::npos && path.front() != '"')
        path = "\"" + path + "\"";
    SC_HANDLE service = CreateServiceA(manager, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                       SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, path.c_str(), nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
    if (!service)
        return Fail("the service could not be created");
    CloseServiceHandle(service);
    return 0;
}

int Control(SC_HANDLE manager, const char* name, bool start)
{
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_ALL_ACCESS);
    if (!service)
        return Fail("the service could not be opened");
    int rc = 0;
    SERVICE_STATUS status = {};
    if (start && !StartServiceA(service, 0, nullptr))
        rc = Fail("the service could not be started");
    else if (!start && !ControlService(service, SERVICE_CONTROL_STOP, &status)
             && GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
        rc = Fail("the service could not be stopped");
    else if (!start && !WaitStopped(service))
        rc = Fail("the service did not stop in time");
    CloseServiceHandle(service);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (!((command == "create" && argc == 4) || ((command == "start" || command == "stop") && argc == 3))) {
        std::fprintf(stderr, "usage: qvservice create <name> <program> | start <name> | stop <name>\n");
        return 2;
    }
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager)
        return Fail("the service manager could not be opened");
    const int rc = command == "create" ? Create(manager, argv[2], argv[3]) : Control(manager, argv[2], command == "start");
    CloseServiceHandle(manager);
    return rc;
}
