// The service control manager's contract as the installer and the tests rely
// on it: the table in the registry, start and stop of a host program, the
// error codes of each refusal, and what a non-administrator may do.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <thread>

#include "platform/registry/WinReg.h"
#include "platform/service/WinSvc.h"
#include "testing/WaitFor.h"

namespace {

using qvtest::WaitFor;

// Gives 0 when the query fails. No service state has that value (SERVICE_STOPPED is 1), so a
// failed query is never taken for a stopped or running service.
DWORD State(SC_HANDLE service)
{
    SERVICE_STATUS status = {};
    return QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
}

// Gives each test a manager handle with full access and keeps the handles of the services it
// creates, so that no started program outlives the test that started it.
class Services : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp makes the framework skip the test body, so the tests can use
        // the manager without checking it.
        m_manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(nullptr, m_manager) << GetLastError();
    }
    void TearDown() override
    {
        for (SC_HANDLE service : m_services) {
            SERVICE_STATUS status;
            // The result is ignored: a service that never ran, or has stopped already, refuses the
            // control, and that is fine here.
            ControlService(service, SERVICE_CONTROL_STOP, &status);
            // A stop may take a while, so this polls until the service is neither running nor
            // stopping. State gives 0 for a service that can no longer be queried, which ends the
            // wait as well.
            WaitFor([&] { return State(service) != SERVICE_RUNNING && State(service) != SERVICE_STOP_PENDING; });
            CloseServiceHandle(service);
        }
        CloseServiceHandle(m_manager);
    }

    // Returns null on failure, with the error left for the caller to print. The default program
    // sleeps long enough to be still running when a test looks at it.
    SC_HANDLE Create(const char* name, const char* path = "Z:\\bin\\sleep 600")
    {
        // The dependency list is a row of null-terminated names closed by an empty one; the
        // literal's own terminator supplies that last null.
        SC_HANDLE service = CreateServiceA(m_manager, name, nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                           SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, path, nullptr, nullptr,
                                           "RpcSs\0Tcpip\0", nullptr, nullptr);
        // Only real handles are kept, so TearDown never works on a null one.
        if (service)
            m_services.push_back(service);
        return service;
    }

    SC_HANDLE m_manager = nullptr;
    // These handles belong to the fixture. A test must not close them, as TearDown does so.
    std::vector<SC_HANDLE> m_services;
};

TEST_F(Services, RoundTripThroughTheTable)
{
    SC_HANDLE service = Create("QvSleeper");
    ASSERT_NE(nullptr, service) << GetLastError();
    // The table holds what Windows keeps for a service.
    HKEY key = nullptr;
    // The service was created as QvSleeper and is opened here in lower case, since registry key
    // names ignore case.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\qvsleeper", 0,
                                           KEY_READ, &key));
    char text[256];
    // The query overwrites size with the length it found, so it is set again before each of the
    // later calls.
    DWORD size = sizeof text, type = 0, number = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "ImagePath", nullptr, &type, (LPBYTE)text, &size));
    EXPECT_STREQ("Z:\\bin\\sleep 600", text);
    size = sizeof text;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "DisplayName", nullptr, &type, (LPBYTE)text, &size));
    // Create passes no display name, and the service name takes its place.
    EXPECT_STREQ("QvSleeper", text);
    size = sizeof number;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Start", nullptr, &type, (LPBYTE)&number, &size));
    EXPECT_EQ((DWORD)SERVICE_DEMAND_START, number);
    RegCloseKey(key);

    EXPECT_EQ((DWORD)SERVICE_STOPPED, State(service));
    ASSERT_TRUE(StartServiceA(service, 0, nullptr)) << GetLastError();
    // No wait is needed here: the service must already count as running when StartServiceA
    // returns.
    EXPECT_EQ((DWORD)SERVICE_RUNNING, State(service));
    SERVICE_STATUS_PROCESS process = {};
    DWORD needed = 0;
    ASSERT_TRUE(QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, (LPBYTE)&process, sizeof process, &needed));
    EXPECT_NE(0u, process.dwProcessId);
    // Stop is the one control accepted, which is why a pause is refused in
    // RefusalsGiveWindowsErrorCodes.
    EXPECT_EQ((DWORD)SERVICE_ACCEPT_STOP, process.dwControlsAccepted);

    SERVICE_STATUS status = {};
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status)) << GetLastError();
    // The stop call may return before the program has ended, so the state is polled.
    EXPECT_TRUE(WaitFor([&] { return State(service) == SERVICE_STOPPED; }));
    // It starts again, under a new process.
    ASSERT_TRUE(StartServiceA(service, 0, nullptr)) << GetLastError();
    SERVICE_STATUS_PROCESS again = {};
    ASSERT_TRUE(QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, (LPBYTE)&again, sizeof again, &needed));
    EXPECT_NE(process.dwProcessId, again.dwProcessId);

    // Deleting a running service waits for its stop.
    ASSERT_TRUE(DeleteService(service));
    // The service is running, so the first delete only marked it, and a second one is refused
    // because of that mark.
    EXPECT_FALSE(DeleteService(service));
    EXPECT_EQ((DWORD)ERROR_SERVICE_MARKED_FOR_DELETE, GetLastError());
    // The mark does not block other controls: the handle can still stop the service.
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    // Opening by name fails once the entry is gone. The error is checked too, so that a failure
    // for another reason doesn't pass as removal. The fixture's own handle is still open at this
    // point and must not keep the entry alive.
    EXPECT_TRUE(WaitFor([&] {
        return !OpenServiceA(m_manager, "QvSleeper", SERVICE_QUERY_STATUS)
            && GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
    }));
}

TEST_F(Services, ChangeServiceConfigKeepsWhatItIsNotGiven)
{
    SC_HANDLE service = Create("QvSleeper");
    ASSERT_NE(nullptr, service);
    // SERVICE_NO_CHANGE and null strings leave their fields as they are. This call sets just the
    // start type and, in the last argument, the display name.
    ASSERT_TRUE(ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, "Sleeper"));
    // The handle was opened before the change, so the new start type has to be read at the start
    // and not remembered from the open.
    EXPECT_FALSE(StartServiceA(service, 0, nullptr));
    EXPECT_EQ((DWORD)ERROR_SERVICE_DISABLED, GetLastError());
    ASSERT_TRUE(ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // Starting works only if the program path survived both changes, neither of which passed one.
    EXPECT_TRUE(StartServiceA(service, 0, nullptr)) << GetLastError();
}

// The services of the table as one enumeration gives them: name, display
// name and state for each, filtered by state.
std::map<std::string, std::pair<std::string, DWORD>> Enumerate(SC_HANDLE manager, DWORD state)
{
    DWORD needed = 0, count = 0;
    // The call without a buffer must fail and report the bytes needed. That holds only if at least
    // one service matches, so use this helper with a filter that finds something.
    EXPECT_FALSE(EnumServicesStatusA(manager, SERVICE_WIN32, state, nullptr, 0, &needed, &count, nullptr));
    EXPECT_EQ((DWORD)ERROR_MORE_DATA, GetLastError());
    // The bytes needed cover the records and the strings they point to. A vector of records gives
    // the right alignment, and the extra one rounds up: with records of 48 bytes, 100 bytes needed
    // gives 100 / 48 + 1 = 3 records, or 144 bytes.
    std::vector<ENUM_SERVICE_STATUSA> buffer(needed / sizeof(ENUM_SERVICE_STATUSA) + 1);
    EXPECT_TRUE(EnumServicesStatusA(manager, SERVICE_WIN32, state, buffer.data(), needed, &needed, &count, nullptr))
        << GetLastError();
    // The names point into the buffer, which ends with this function, so the map keeps copies as
    // strings.
    std::map<std::string, std::pair<std::string, DWORD>> services;
    for (DWORD i = 0; i < count; ++i)
        services[buffer[i].lpServiceName] = {buffer[i].lpDisplayName, buffer[i].ServiceStatus.dwCurrentState};
    return services;
}

TEST_F(Services, EnumerationListsTheTableByState)
{
    SC_HANDLE running = Create("QvRunning");
    ASSERT_NE(nullptr, Create("QvIdle"));
    ASSERT_TRUE(StartServiceA(running, 0, nullptr));

    auto all = Enumerate(m_manager, SERVICE_STATE_ALL);
    // The checks look up names instead of counting entries, so other services in the table do no
    // harm.
    ASSERT_EQ(1u, all.count("QvRunning"));
    ASSERT_EQ(1u, all.count("QvIdle"));
    EXPECT_EQ("QvRunning", all["QvRunning"].first);
    EXPECT_EQ((DWORD)SERVICE_RUNNING, all["QvRunning"].second);
    EXPECT_EQ((DWORD)SERVICE_STOPPED, all["QvIdle"].second);
    auto active = Enumerate(m_manager, SERVICE_ACTIVE);
    EXPECT_EQ(1u, active.count("QvRunning"));
    EXPECT_EQ(0u, active.count("QvIdle"));
    auto inactive = Enumerate(m_manager, SERVICE_INACTIVE);
    EXPECT_EQ(0u, inactive.count("QvRunning"));
    EXPECT_EQ(1u, inactive.count("QvIdle"));

    // A buffer for one record at a time walks the list with the resume handle.
    std::vector<std::string> walked;
    // Zero starts at the head of the list; each call moves it on to where the next one continues.
    DWORD resume = 0;
    // The bound ends the test even if the resume handle never advances.
    for (int round = 0; round < 100; ++round) {
        // The 32 bytes beyond the record are for its two strings. QvRunning needs 10 + 10 = 20 of
        // them, and the 12 left over can't hold a second record, so each round yields one service.
        alignas(ENUM_SERVICE_STATUSA) BYTE buffer[sizeof(ENUM_SERVICE_STATUSA) + 32];
        DWORD needed = 0, count = 0;
        const BOOL done = EnumServicesStatusA(m_manager, SERVICE_WIN32, SERVICE_STATE_ALL,
                                              (LPENUM_SERVICE_STATUSA)buffer, sizeof buffer, &needed, &count, &resume);
        ASSERT_TRUE(done || GetLastError() == ERROR_MORE_DATA);
        ASSERT_EQ(1u, count);
        walked.push_back(((LPENUM_SERVICE_STATUSA)buffer)->lpServiceName);
        if (done) {
            // The call that reaches the end sets the handle back to zero, ready for a new walk.
            EXPECT_EQ(0u, resume);
            break;
        }
        EXPECT_NE(0u, needed);
    }
    // A service skipped or given twice would make the counts differ.
    EXPECT_EQ(all.size(), walked.size());

    // Enumerating takes the manager's right to; a bad filter is refused.
    SC_HANDLE connectOnly = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumServicesStatusA(connectOnly, SERVICE_WIN32, SERVICE_STATE_ALL, nullptr, 0, &needed, &count,
                                     nullptr));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    CloseServiceHandle(connectOnly);
    EXPECT_FALSE(EnumServicesStatusA(m_manager, SERVICE_WIN32, 0, nullptr, 0, &needed, &count, nullptr));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

// Each refusal with the code Windows gives for it.
struct Refusal {
    const char* what;
    // Returns FALSE when refused and must leave the error code as the last error, since the loop
    // reads it right after.
    std::function<BOOL(SC_HANDLE manager, SC_HANDLE service)> call;
    DWORD error;
};

TEST_F(Services, RefusalsGiveWindowsErrorCodes)
{
    SC_HANDLE service = Create("QvSleeper");
    ASSERT_NE(nullptr, service);
    // Creating succeeds although the program does not exist; the path matters only at the start,
    // which one of the cases tries.
    SC_HANDLE missing = Create("QvMissing", "Z:\\no\\such\\program");
    ASSERT_NE(nullptr, missing);
    // The service stays running through the whole table, because the second start and the pause
    // are refused for a running service.
    ASSERT_TRUE(StartServiceA(service, 0, nullptr));
    const Refusal refusals[] = {
        {"a second start", [](SC_HANDLE, SC_HANDLE s) { return StartServiceA(s, 0, nullptr); },
         ERROR_SERVICE_ALREADY_RUNNING},
        {"a name already taken", [](SC_HANDLE m, SC_HANDLE) {
             // The name differs from QvSleeper only in case and must still collide.
             return CreateServiceA(m, "qvsleeper", nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                   SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "Z:\\bin\\true", nullptr, nullptr,
                                   nullptr, nullptr, nullptr) != nullptr;
         }, ERROR_SERVICE_EXISTS},
        {"a service not in the table", [](SC_HANDLE m, SC_HANDLE) {
             return OpenServiceA(m, "QvNobody", SERVICE_ALL_ACCESS) != nullptr;
         }, ERROR_SERVICE_DOES_NOT_EXIST},
        {"stopping a stopped service", [missing](SC_HANDLE, SC_HANDLE) {
             SERVICE_STATUS status;
             return ControlService(missing, SERVICE_CONTROL_STOP, &status);
         }, ERROR_SERVICE_NOT_ACTIVE},
        {"a program that is not there", [missing](SC_HANDLE, SC_HANDLE) { return StartServiceA(missing, 0, nullptr); },
         ERROR_FILE_NOT_FOUND},
        {"a control it does not take", [](SC_HANDLE, SC_HANDLE s) {
             SERVICE_STATUS status;
             return ControlService(s, SERVICE_CONTROL_PAUSE, &status);
         }, ERROR_INVALID_SERVICE_CONTROL},
        {"a status buffer too small", [](SC_HANDLE, SC_HANDLE s) {
             // SERVICE_STATUS_PROCESS has nine DWORDs, 36 bytes, so 8 can't hold it.
             BYTE buffer[8];
             DWORD needed = 0;
             return QueryServiceStatusEx(s, SC_STATUS_PROCESS_INFO, buffer, sizeof buffer, &needed);
         }, ERROR_INSUFFICIENT_BUFFER},
        {"a manager handle as a service", [](SC_HANDLE m, SC_HANDLE) { return StartServiceA(m, 0, nullptr); },
         ERROR_INVALID_HANDLE},
        {"a start through a handle opened for queries", [](SC_HANDLE m, SC_HANDLE) {
             // Rights are fixed when a handle is opened: an administrator's handle opened for
             // queries can't start the service either.
             SC_HANDLE query = OpenServiceA(m, "QvSleeper", SERVICE_QUERY_STATUS);
             BOOL ok = StartServiceA(query, 0, nullptr);
             // Closing the handle may change the last error, so the one from the start is saved
             // and put back.
             DWORD error = GetLastError();
             CloseServiceHandle(query);
             SetLastError(error);
             return ok;
         }, ERROR_ACCESS_DENIED},
        {"another machine", [](SC_HANDLE, SC_HANDLE) {
             return OpenSCManagerA("\\\\ELSEWHERE", nullptr, SC_MANAGER_CONNECT) != nullptr;
         }, RPC_S_SERVER_UNAVAILABLE},
        {"a user who is no administrator creating", [](SC_HANDLE, SC_HANDLE) {
             ::setenv("QUORVANE_USER", "alice", 1);
             // The user is taken from the environment while the manager is opened, so the variable
             // is set just around that call and the other cases are unaffected.
             SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
             ::unsetenv("QUORVANE_USER");
             return manager != nullptr;
         }, ERROR_ACCESS_DENIED},
        {"a user who is no administrator stopping", [](SC_HANDLE, SC_HANDLE) {
             ::setenv("QUORVANE_USER", "alice", 1);
             SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
             // Connecting is allowed to this user, as the check after the loop shows, so the
             // refusal comes from asking for the stop right.
             SC_HANDLE stop = manager ? OpenServiceA(manager, "QvSleeper", SERVICE_STOP) : nullptr;
             DWORD error = GetLastError();
             ::unsetenv("QUORVANE_USER");
             CloseServiceHandle(manager);
             SetLastError(error);
             return stop != nullptr;
         }, ERROR_ACCESS_DENIED},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        // Clears the code of the case before, which could otherwise pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(refusal.call(m_manager, service));
        EXPECT_EQ(refusal.error, GetLastError());
    }
    // A user who is no administrator still sees the status.
    ::setenv("QUORVANE_USER", "alice", 1);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE query = manager ? OpenServiceA(manager, "QvSleeper", SERVICE_QUERY_STATUS) : nullptr;
    ::unsetenv("QUORVANE_USER");
    ASSERT_NE(nullptr, query);
    // The variable is unset by now, but the handle keeps the rights it was opened with.
    EXPECT_EQ((DWORD)SERVICE_RUNNING, State(query));
    CloseServiceHandle(query);
    CloseServiceHandle(manager);
}

} // namespace
