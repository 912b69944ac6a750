// The serialised spooler calls against a second process that holds their
// mutexes: each call waits for its mutex at most once and then runs without
// it, a size query or a missing value comes back at once with the spooler's
// own error, a dead holder's mutex goes to the next caller, and publishing
// (level 7) is never serialised. On the 32-bit terminal server's machine.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/registry/RegImport.h"
#include "platform/registry/WinReg.h"
#include "platform/service/WinSvc.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Sync.h"
#include "platform/win32/WinError.h"
#include "testing/ChildProcess.h"
#include "testing/MachineFolder.h"
#include "ui/HlvSpooler.h"
#include "ui/PrinterAdmin.h"

namespace {

const char kDriverAndPort[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows NT x86\Drivers\Version-3\Hallvik PS]
"Driver"="KQDRVUI.DLL"
"Configuration File"="KQDRVUI.DLL"
"Data File"="KQ.PPD"
)";

const char kDataMutex[] = "Global\\HlvGetPrinterDataMutex";

// Plays another account of the machine while it lives.
class CAsUser
{
public:
    explicit CAsUser(const char* user) { ::setenv("QUORVANE_USER", user, 1); }
    ~CAsUser() { ::unsetenv("QUORVANE_USER"); }
};

class HlvSpooler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MachineFolder::SetOwnEnvironment("Windows NT x86");
        std::string error;
        ASSERT_TRUE(QvRegImport(kDriverAndPort, &error)) << error;
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>("Hallvik P");
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>("Hallvik PS");
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        DWORD value = 42;
        ASSERT_EQ((DWORD)ERROR_SUCCESS,
                  SetPrinterDataW(m_printer, u"Value", REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof(value)));
        QvTakeDebugOutput();
    }
    void TearDown() override
    {
        if (m_printer)
            ClosePrinter(m_printer);
    }

    // How often the trace reported a call made without the mutex.
    static size_t Unserialised(const std::string& mutex)
    {
        const std::string trace = QvTakeDebugOutput();
        size_t count = 0;
        for (size_t at = trace.find(mutex); at != std::string::npos; at = trace.find(mutex, at + 1))
            ++count;
        return count;
    }

    DWORD ReadValue(DWORD* value)
    {
        DWORD type = 0, needed = 0;
        return HlvGetPrinterData(m_printer, u"Value", &type, reinterpret_cast<LPBYTE>(value), sizeof(*value), &needed);
    }

    HANDLE m_printer = nullptr;
};

// A call while another process holds its operation's mutex: the result and
// last error the spooler gave, after one wait of 250 ms.
struct HeldCase {
    const char* label;
    const char* mutex;
    std::function<DWORD(HANDLE)> call;  // the error code, or the last error of a FALSE result
    DWORD error;
};

std::ostream& operator<<(std::ostream& out, const HeldCase& c) { return out << c.label; }

DWORD LastErrorOf(BOOL result) { return result ? ERROR_SUCCESS : GetLastError(); }

class HlvSpoolerHeld : public HlvSpooler, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HlvSpoolerHeld, WaitsOnceAndCallsWithoutTheMutex)
{
    const HeldCase& c = GetParam();
    ChildProcess holder({QV_MUTEX_HOLDER, "hold", c.mutex});
    ASSERT_FALSE(holder.WaitFor("held").empty()) << holder.Output();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.error, c.call(m_printer));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(1u, Unserialised(c.mutex));
    holder.CloseInput();
    EXPECT_EQ(0, holder.WaitExit());
    c.call(m_printer);
    EXPECT_EQ(0u, Unserialised(c.mutex));
}

INSTANTIATE_TEST_SUITE_P(Cases, HlvSpoolerHeld, ::testing::Values(
    HeldCase{"value read", kDataMutex, [](HANDLE printer) {
        DWORD value = 0, type = 0, needed = 0;
        DWORD rc = HlvGetPrinterData(printer, u"Value", &type, reinterpret_cast<LPBYTE>(&value), 4, &needed);
        return rc == ERROR_SUCCESS && (value != 42 || type != REG_DWORD) ? ERROR_INVALID_DATA : rc;
    }, ERROR_SUCCESS},
    HeldCase{"missing value", kDataMutex, [](HANDLE printer) {
        DWORD value = 0, type = 0, needed = 0;
        return HlvGetPrinterData(printer, u"Missing", &type, reinterpret_cast<LPBYTE>(&value), 4, &needed);
    }, ERROR_FILE_NOT_FOUND},
    HeldCase{"data size query", kDataMutex, [](HANDLE printer) {
        DWORD type = 0, needed = 0;
        DWORD rc = HlvGetPrinterData(printer, u"Value", &type, nullptr, 0, &needed);
        return needed == 4 ? rc : ERROR_INVALID_DATA;
    }, ERROR_MORE_DATA},
    HeldCase{"printer size query", "Global\\HlvGetPrinterMutex_4", [](HANDLE printer) {
        DWORD needed = 0;
        return LastErrorOf(HlvGetPrinter(printer, 4, nullptr, 0, &needed));
    }, ERROR_INSUFFICIENT_BUFFER},
    HeldCase{"driver size query", "Global\\HlvGetPrinterDriverMutex_3", [](HANDLE printer) {
        DWORD needed = 0;
        return LastErrorOf(HlvGetPrinterDriver(printer, u"Windows NT x86", 3, nullptr, 0, &needed));
    }, ERROR_INSUFFICIENT_BUFFER},
    HeldCase{"printer paused", "Global\\HlvSetPrinterMutex_0", [](HANDLE printer) {
        return LastErrorOf(HlvSetPrinter(printer, 0, nullptr, PRINTER_CONTROL_PAUSE));
    }, ERROR_SUCCESS},
    HeldCase{"value written", "Global\\HlvSetPrinterDataMutex", [](HANDLE printer) {
        DWORD value = 7;
        return HlvSetPrinterData(printer, u"Other", REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4);
    }, ERROR_SUCCESS},
    HeldCase{"value written in a key", "Global\\HlvSetPrinterDataExMutex", [](HANDLE printer) {
        DWORD value = 7;
        return HlvSetPrinterDataEx(printer, u"PrinterDriverData", u"Other", REG_DWORD,
                                   reinterpret_cast<LPBYTE>(&value), 4);
    }, ERROR_SUCCESS},
    HeldCase{"missing value deleted", "Global\\HlvDelPrinterDataMutex", [](HANDLE printer) {
        return HlvDelPrinterData(printer, u"Missing");
    }, ERROR_FILE_NOT_FOUND}));

TEST_F(HlvSpooler, ReadsTheRightValueWhileAnotherAccountHoldsTheMutex)
{
    if (const std::string reason = NoOtherHostAccount(); !reason.empty())
        GTEST_SKIP() << reason;
    ASSERT_EQ(0, ::chmod(QvMachineDir().c_str(), 0755));
    // The machine's object folders are made on the first named object; made
    // by this account, as the other one may not write into the machine folder.
    HANDLE folders = CreateMutexA(nullptr, FALSE, "Global\\KqdrvuiTestFolders");
    ASSERT_NE((HANDLE)NULL, folders) << GetLastError();
    std::unique_ptr<ChildProcess> holder;
    {
        CAsUser bob("bob");
        holder = std::make_unique<ChildProcess>(AsHostAccount(4242, {QV_MUTEX_HOLDER, "hold", kDataMutex}));
    }
    ASSERT_FALSE(holder->WaitFor("held").empty()) << holder->Output();
    DWORD value = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ((DWORD)ERROR_SUCCESS, ReadValue(&value));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(42u, value);
    EXPECT_EQ(1u, Unserialised(kDataMutex));
    holder->CloseInput();
    EXPECT_EQ(0, holder->WaitExit());
    CloseHandle(folders);
}

// Without the spooler every call fails as unavailable, which another call
// may mend: the read is made ten times, each waiting for the held mutex.
TEST_F(HlvSpooler, AnUnavailableSpoolerIsAskedTenTimes)
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(nullptr, manager) << GetLastError();
    SC_HANDLE service = CreateServiceA(manager, "Spooler", "Print Spooler", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       "C:\\Windows\\System32\\spoolsv.exe", nullptr, nullptr, nullptr, nullptr,
                                       nullptr);
    ASSERT_NE(nullptr, service) << GetLastError();
    {
        ChildProcess holder({QV_MUTEX_HOLDER, "hold", kDataMutex});
        ASSERT_FALSE(holder.WaitFor("held").empty()) << holder.Output();
        DWORD value = 0;
        EXPECT_EQ((DWORD)RPC_S_SERVER_UNAVAILABLE, ReadValue(&value));
        EXPECT_EQ(10u, Unserialised(kDataMutex));
        holder.CloseInput();
        EXPECT_EQ(0, holder.WaitExit());
    }
    EXPECT_TRUE(DeleteService(service)) << GetLastError();
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

// A caller of another account opens the mutex for what the descriptor
// grants it, and so waits for it, rather than asking for every right and
// being refused.
TEST_F(HlvSpooler, ACallerOfAnotherAccountWaitsForTheMutex)
{
    if (const std::string reason = NoOtherHostAccount(); !reason.empty())
        GTEST_SKIP() << reason;
    ASSERT_EQ(0, ::chmod(QvMachineDir().c_str(), 0755));
    SECURITY_ATTRIBUTES attributes;
    ASSERT_TRUE(CreateSA(&attributes));
    HANDLE held = CreateMutexA(&attributes, FALSE, "Global\\HlvDelPrinterDataMutex");
    ASSERT_NE((HANDLE)NULL, held) << GetLastError();
    ASSERT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(held, 0));
    auto callerTook = [] {
        CAsUser bob("bob");
        ChildProcess caller(AsHostAccount(4242, {QV_MUTEX_HOLDER, "delete"}));
        const std::vector<std::string> took = caller.WaitFor("took=(\\d+)");
        return took.size() == 2 ? std::stoi(took[1]) : -1;
    };
    EXPECT_GE(callerTook(), 250);
    ReleaseMutex(held);
    CloseHandle(held);
}

TEST_F(HlvSpooler, AHolderThatDiedLeavesTheMutexToTheNextCall)
{
    ChildProcess holder({QV_MUTEX_HOLDER, "die", kDataMutex});
    ASSERT_FALSE(holder.WaitFor("held").empty()) << holder.Output();
    // Kept open so that the dead holder's mutex stays as it left it.
    HANDLE seen = OpenMutexA(SYNCHRONIZE, FALSE, kDataMutex);
    ASSERT_NE((HANDLE)NULL, seen) << GetLastError();
    holder.CloseInput();
    ASSERT_EQ(0, holder.WaitExit());

    DWORD value = 0;
    EXPECT_EQ((DWORD)ERROR_SUCCESS, ReadValue(&value));
    EXPECT_EQ(42u, value);
    EXPECT_EQ(0u, Unserialised(kDataMutex));
    // The call owned the abandoned mutex and released it.
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(seen, 0));
    ReleaseMutex(seen);
    CloseHandle(seen);
}

TEST_F(HlvSpooler, PublishingIsNotSerialisedAndGivesTheSpoolersAnswer)
{
    ChildProcess holder({QV_MUTEX_HOLDER, "hold", "Global\\HlvSetPrinterMutex_7"});
    ASSERT_FALSE(holder.WaitFor("held").empty()) << holder.Output();
    PRINTER_INFO_7W publish = {nullptr, DSPRINT_PUBLISH};
    SetLastError(ERROR_SUCCESS);
    const BOOL done = SetPrinterW(m_printer, 7, reinterpret_cast<LPBYTE>(&publish), 0);
    const DWORD spoolerError = GetLastError();
    QvTakeDebugOutput();
    EXPECT_EQ(done, HlvSetPrinter(m_printer, 7, reinterpret_cast<LPBYTE>(&publish), 0));
    if (!done) {
        EXPECT_EQ(spoolerError, GetLastError());
    }
    EXPECT_EQ(0u, Unserialised("HlvSetPrinterMutex_7"));
    holder.CloseInput();
}

TEST_F(HlvSpooler, AdministratorsAreToldByOpeningThePrinter)
{
    EXPECT_TRUE(IsUserAdminOnPrinter(u"Hallvik P"));
    EXPECT_TRUE(IsUserAdminOnPrinterWithHandle(m_printer));
    EXPECT_FALSE(IsUserAdminOnPrinter(u"No Such Printer"));
    EXPECT_FALSE(IsUserAdminOnPrinterWithHandle(INVALID_HANDLE_VALUE));
    CAsUser alice("alice");
    EXPECT_FALSE(IsUserAdminOnPrinter(u"Hallvik P"));
    PRINTER_DEFAULTSW use = {nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE user = nullptr;
    ASSERT_TRUE(OpenPrinterW(u"Hallvik P", &user, &use)) << GetLastError();
    EXPECT_FALSE(IsUserAdminOnPrinterWithHandle(user));
    ClosePrinter(user);
}

} // namespace
