#pragma once
// What the tools' tests share: the spooler's host behind the "Spooler"
// service of the test's machine folder, and a tool run to its end with its
// output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/service/WinSvc.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "testing/ChildProcess.h"
#include "testing/WaitFor.h"

namespace {

// The host runs from construction to destruction; it finds the monitor
// modules in the folder given.
class SpoolerService
{
public:
    explicit SpoolerService(const char* moduleFolder = nullptr)
    {
        if (moduleFolder)
            ::setenv("QUORVANE_LIB_PATH", moduleFolder, 1);
        m_manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (m_manager)
            m_service = CreateServiceA(m_manager, "Spooler", "Print Spooler", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       QvWindowsPath(QV_SPOOLER_HOST).c_str(), nullptr, nullptr, nullptr, nullptr,
                                       nullptr);
        m_started = m_service && StartServiceA(m_service, 0, nullptr);
    }
    ~SpoolerService()
    {
        if (m_started) {
            SERVICE_STATUS status = {};
            ControlService(m_service, SERVICE_CONTROL_STOP, &status);
            qvtest::WaitFor([&] {
                return QueryServiceStatus(m_service, &status) && status.dwCurrentState == SERVICE_STOPPED;
            });
        }
        if (m_service)
            CloseServiceHandle(m_service);
        if (m_manager)
            CloseServiceHandle(m_manager);
    }
    bool Started() const { return m_started; }

private:
    SC_HANDLE m_manager = nullptr;
    SC_HANDLE m_service = nullptr;
    bool m_started = false;
};

struct ToolRun {
    int exitCode = -1;
    std::string output;
};

inline ToolRun RunTool(const std::vector<std::string>& arguments)
{
    ChildProcess child(arguments);
    ToolRun run;
    run.exitCode = child.WaitExit(60);
    run.output = child.Output();
    return run;
}

} // namespace
