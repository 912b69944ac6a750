#pragma once
// The spooler's host behind the machine's "Spooler" service, as the utility
// finds it when run by a test, from Start until Stop or the object's end.
#include <gtest/gtest.h>

#include "platform/service/WinSvc.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "testing/WaitFor.h"

namespace {

class SpoolerService
{
public:
    SpoolerService() = default;
    SpoolerService(const SpoolerService&) = delete;
    SpoolerService& operator=(const SpoolerService&) = delete;

    // A failure of the test when the service does not start.
    void Start()
    {
        m_manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(nullptr, m_manager) << GetLastError();
        m_service = CreateServiceA(m_manager, "Spooler", "Print Spooler", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                   SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                   QvWindowsPath(QV_SPOOLER_HOST).c_str(), nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
        ASSERT_NE(nullptr, m_service) << GetLastError();
        ASSERT_TRUE(StartServiceA(m_service, 0, nullptr)) << GetLastError();
        m_started = true;
    }

    ~SpoolerService() { Stop(); }

    // Waits for the host to have ended; once.
    void Stop()
    {
        if (m_started) {
            SERVICE_STATUS status = {};
            ControlService(m_service, SERVICE_CONTROL_STOP, &status);
            EXPECT_TRUE(qvtest::WaitFor([&] {
                return QueryServiceStatus(m_service, &status) && status.dwCurrentState == SERVICE_STOPPED;
            }));
        }
        m_started = false;
        if (m_service)
            CloseServiceHandle(m_service);
        if (m_manager)
            CloseServiceHandle(m_manager);
        m_service = m_manager = nullptr;
    }

private:
    SC_HANDLE m_manager = nullptr;
    SC_HANDLE m_service = nullptr;
    bool m_started = false;
};

} // namespace
