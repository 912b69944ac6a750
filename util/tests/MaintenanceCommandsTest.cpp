// The machine maintenance commands run as the built utility against the
// spooler's host with the product's monitor, and against the registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SpoolerService.h"
#include "UtilRun.h"
#include "foundation/Registry.h"
#include "platform/registry/RegImport.h"
#include "platform/service/WinSvc.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "printconfig/MonitorPrinters.h"
#include "printconfig/PortAdministration.h"
#include "printconfig/Printer.h"
#include "settings/QuorvaneRegistry.h"
#include "settings/QuorvaneSettings.h"
#include "testing/WaitFor.h"

namespace {

const char kProductKey[] = "Software\\Maltro\\Quorvane";
const char kMonitor[] = "Quorvane Monitor";
const char kDriver[] = "QV Maintenance Driver";

bool Has(const UtilRun& run, const std::string& text)
{
    return run.output.find(text) != std::string::npos;
}

// The utility of the next runs acts as this account, an administrator or not.
class RunAs
{
public:
    explicit RunAs(const char* account) { ::setenv("QUORVANE_USER", account, 1); }
    ~RunAs() { ::unsetenv("QUORVANE_USER"); }
    RunAs(const RunAs&) = delete;
    RunAs& operator=(const RunAs&) = delete;
};

// The spooler's host behind the machine's "Spooler" service, the product's
// monitor loaded in it and a driver for the printers.
class SpoolerWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("QUORVANE_LIB_PATH", QV_MONITOR_MODULE_DIR, 1);
        ASSERT_NO_FATAL_FAILURE(m_spooler.Start());

        std::string error;
        ASSERT_TRUE(QvRegImport("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments"
                                "\\Windows x64\\Drivers\\Version-3\\QV Maintenance Driver]\n",
                                &error))
            << error;
        MONITOR_INFO_2A monitor = {const_cast<char*>(kMonitor), nullptr, const_cast<char*>("QuorvaneMon.dll")};
        ASSERT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor))) << GetLastError();
    }

    void TearDown() override
    {
        m_spooler.Stop();
        ::unsetenv("QUORVANE_LIB_PATH");
    }

    static void MakePort(const char* name) { ASSERT_TRUE(AddPortForceName(name, kMonitor)) << name << GetLastError(); }

    static void MakePrinter(const std::string& name, const std::string& port)
    {
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(name.c_str());
        info.pPortName = const_cast<char*>(port.c_str());
        info.pDriverName = const_cast<char*>(kDriver);
        HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, printer) << name << ": " << GetLastError();
        ClosePrinter(printer);
    }

    static std::vector<std::string> MonitorPorts()
    {
        CStringArray names;
        EXPECT_TRUE(EnumMonitorPortNames(names, kMonitor)) << GetLastError();
        std::vector<std::string> ports;
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            ports.push_back((LPCTSTR)names[i]);
        return ports;
    }

private:
    SpoolerService m_spooler;
};

// The monitor's ports QV01: to QV03:, a printer on QV01: and one whose port
// is QV02: spelt in lower case.
struct PortsCase {
    std::vector<std::string> arguments;
    std::vector<std::string> portsLeft;
    std::vector<std::string> lines;
};

class UtilRemoveUnusedPorts : public SpoolerWorld, public ::testing::WithParamInterface<PortsCase> {};

TEST_P(UtilRemoveUnusedPorts, RemovesOnlyThePortsNoPrinterUses)
{
    for (const char* port : {"QV01:", "QV02:", "QV03:"})
        ASSERT_NO_FATAL_FAILURE(MakePort(port));
    ASSERT_NO_FATAL_FAILURE(MakePrinter("Kept One", "QV01:"));
    ASSERT_NO_FATAL_FAILURE(MakePrinter("Kept Two", "qv02:"));

    const PortsCase& c = GetParam();
    std::vector<std::string> arguments = {"RemoveUnusedPrinterPorts"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const UtilRun run = RunUtil(arguments);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(c.portsLeft, MonitorPorts());
    for (const std::string& line : c.lines)
        EXPECT_TRUE(Has(run, line + "\n")) << line << "\n" << run.output;
    EXPECT_FALSE(Has(run, "'QV02:' successfully removed")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, UtilRemoveUnusedPorts, ::testing::Values(
    PortsCase{{}, {"QV01:", "QV02:"},
              {"3 Quorvane port(s) currently allocated", "2 Quorvane printer(s) currently created",
               "Port 'QV03:' successfully removed"}},
    PortsCase{{"-v"}, {"QV01:", "QV02:"},
              {"Port 'QV01:' used by 'Kept One' printer", "Port 'QV02:' used by 'Kept Two' printer",
               "Removing port 'QV03:' as it is not used..."}},
    PortsCase{{"-s"}, {"QV01:", "QV02:", "QV03:"},
              {"Simulation mode. Port 'QV03:' should be removed as it is not used"}},
    PortsCase{{"-simulation", "-v"}, {"QV01:", "QV02:", "QV03:"},
              {"Simulation mode. Port 'QV03:' should be removed as it is not used"}}));

TEST_F(SpoolerWorld, RemoveUnusedPortsWithNothingUnusedSaysSo)
{
    const UtilRun none = RunUtil({"RemoveUnusedPrinterPorts"});
    EXPECT_EQ(0, none.exitCode) << none.output;
    EXPECT_TRUE(Has(none, "0 Quorvane port(s) currently allocated\n")) << none.output;
    EXPECT_TRUE(Has(none, "No any unused Quorvane ports to remove.\n")) << none.output;

    ASSERT_NO_FATAL_FAILURE(MakePort("QV01:"));
    ASSERT_NO_FATAL_FAILURE(MakePrinter("User", "QV01:"));
    const UtilRun used = RunUtil({"RemoveUnusedPrinterPorts", "-s"});
    EXPECT_EQ(0, used.exitCode) << used.output;
    EXPECT_TRUE(Has(used, "No any unused Quorvane ports to remove.\n")) << used.output;
    EXPECT_EQ(std::vector<std::string>{"QV01:"}, MonitorPorts());
}

// A printer whose descriptor holds only the entries given, in order.
class RightsWorld : public SpoolerWorld
{
protected:
    void MakeRightsPrinter(const std::vector<std::pair<const char*, ACCESS_MASK>>& entries)
    {
        ASSERT_NO_FATAL_FAILURE(MakePort("QV01:"));
        ASSERT_NO_FATAL_FAILURE(MakePrinter("Rights", "QV01:"));
        CPrinter printer("Rights");
        ASSERT_TRUE(printer.OpenPrinter(PRINTER_ALL_ACCESS)) << GetLastError();
        ASSERT_TRUE(printer.RevokeAllRights()) << GetLastError();
        for (const auto& [sid, mask] : entries)
            ASSERT_TRUE(printer.GrantRightsForSid(sid, mask)) << sid << GetLastError();
    }
};

// One entry for Everyone beside the administrators' full rights, against the
// line that shows it.
struct RightsCase {
    ACCESS_MASK mask;
    std::string line;
};

class UtilGetPrinterRights : public RightsWorld, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(UtilGetPrinterRights, ListsEachEntryWithTheNamesOfItsMask)
{
    const RightsCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeRightsPrinter({{"S-1-5-32-544", PRINTER_ALL_ACCESS}, {"S-1-1-0", c.mask}}));
    const UtilRun run = RunUtil({"GetPrinterRights", "Rights"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Executing GetPrinterRights command...\n")) << run.output;
    EXPECT_TRUE(Has(run, "    Printer right : BUILTIN\\Administrators - S-1-5-32-544 - PRINT PRINTER_MANAGER READ_CONTROL "
                         "WRITE_DAC WRITE_OWNER - 000F000C\n"))
        << run.output;
    EXPECT_TRUE(Has(run, "    Printer right : Everyone - S-1-1-0 - " + c.line + "\n")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, UtilGetPrinterRights, ::testing::Values(
    RightsCase{0x00030004, "PRINTER_MANAGER READ_CONTROL - 00030004"},
    // A name needs only its own bits: the managers' masks share 0x10000.
    RightsCase{0x0001001C, "PRINT PRINTER_MANAGER DOCUMENT_MANAGER - 0001001C"},
    RightsCase{0xF00C0000, "WRITE_DAC WRITE_OWNER GENERIC_ALL GENERIC_EXECUTE GENERIC_WRITE GENERIC_READ - F00C0000"}));

// An account that may print but not read the descriptor (the owner always
// may) still opens the printer.
TEST_F(RightsWorld, GetPrinterRightsOfADescriptorItMayNotReadListsNone)
{
    ASSERT_NO_FATAL_FAILURE(MakeRightsPrinter({{"S-1-1-0", 0x8}}));
    UtilRun run;
    {
        RunAs account("alice");
        run = RunUtil({"GetPrinterRights", "Rights"});
    }
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_FALSE(Has(run, "Printer right :")) << run.output;
}

TEST(UtilGetPrinterRightsRefusal, AnUnknownPrinterFails)
{
    const UtilRun run = RunUtil({"GetPrinterRights", "No Such Printer"});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Unable to open printer 'No Such Printer' (")) << run.output;
}

// The product's machine key with values and nested subkeys, and a value of
// the user's own key.
void FillProductKeys()
{
    std::string error;
    ASSERT_TRUE(QvRegImport(R"(REGEDIT4
[HKEY_LOCAL_MACHINE\Software\Maltro\Quorvane]
"InstallDir"="C:\\Quorvane"
"Level"=dword:00000002
[HKEY_LOCAL_MACHINE\Software\Maltro\Quorvane\QuorvaneMon\Ports\Deep]
"Kept"="no"
[HKEY_LOCAL_MACHINE\Software\Maltro\Quorvane\QuorvaneSvc]
[HKEY_CURRENT_USER\Software\Maltro\Quorvane]
"Mine"="yes"
)",
                            &error))
        << error;
}

struct KeyContents {
    DWORD values = 0;
    DWORD subKeys = 0;
    bool operator==(const KeyContents&) const = default;
};

void PrintTo(const KeyContents& contents, std::ostream* out)
{
    *out << contents.values << " value(s), " << contents.subKeys << " subkey(s)";
}

bool ReadContents(HKEY root, KeyContents& contents)
{
    CRegistry key(root, kProductKey, NULL, KEY_READ);
    if (!key.Open(FALSE))
        return false;
    contents = {key.GetValueCount(), key.GetSubKeyCount()};
    return true;
}

TEST(UtilCleanRegister, EmptiesTheMachineKeyAndLeavesTheUsersOwn)
{
    ASSERT_NO_FATAL_FAILURE(FillProductKeys());
    // Arguments other than a lone help request do not stop the cleaning.
    const UtilRun run = RunUtil({"CleanRegister", "-bogus", "extra"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Cleaning Quorvane Server's HKLM registry entries...\n")) << run.output;
    KeyContents machine, user;
    ASSERT_TRUE(ReadContents(HKEY_LOCAL_MACHINE, machine));
    EXPECT_EQ((KeyContents{0, 0}), machine);
    ASSERT_TRUE(ReadContents(HKEY_CURRENT_USER, user));
    EXPECT_EQ((KeyContents{1, 0}), user);
}

TEST(UtilCleanRegister, MakesTheKeyEmptyWhereThereWasNone)
{
    const UtilRun run = RunUtil({"CleanRegister"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    KeyContents machine{9, 9};
    ASSERT_TRUE(ReadContents(HKEY_LOCAL_MACHINE, machine));
    EXPECT_EQ((KeyContents{0, 0}), machine);
}

// A help request, and an account that may not change the machine key: the
// key stays as it was; only the refusal fails.
struct CleanKeptCase {
    std::vector<std::string> arguments;
    const char* account;
    int exitCode;
    std::string shown;
};

class UtilCleanRegisterKeeps : public ::testing::TestWithParam<CleanKeptCase> {};

TEST_P(UtilCleanRegisterKeeps, LeavesTheKeyAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(FillProductKeys());
    const CleanKeptCase& c = GetParam();
    UtilRun run;
    {
        RunAs account(c.account);
        run = RunUtil(c.arguments);
    }
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, c.shown)) << run.output;
    KeyContents machine;
    ASSERT_TRUE(ReadContents(HKEY_LOCAL_MACHINE, machine));
    EXPECT_EQ((KeyContents{2, 2}), machine);
}

INSTANTIATE_TEST_SUITE_P(Cases, UtilCleanRegisterKeeps, ::testing::Values(
    CleanKeptCase{{"CleanRegister", "-HELP"}, "Administrator", 0, " CleanRegister [Options]"},
    CleanKeptCase{{"CleanRegister", "-?"}, "Administrator", 0, " CleanRegister [Options]"},
    CleanKeptCase{{"CleanRegister"}, "alice", 1, "Unable to clean registry key 'HKLM\\Software\\Maltro\\Quorvane'"}));

TEST(UtilCleanRegisterRefusal, AnAccountThatMayNotCreateTheKeyFails)
{
    RunAs account("alice");
    const UtilRun run = RunUtil({"CleanRegister"});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Unable to open registry key 'HKLM\\Software\\Maltro\\Quorvane'")) << run.output;
}

// The log checker's four settings as the command shows them.
struct CheckerShown {
    std::string script;
    unsigned interval;
    unsigned retrigger;
    std::string logFile;
};

std::vector<std::string> ShownLines(const CheckerShown& shown)
{
    return {"QuorvaneMonChecker parameters:\n", "  Script path              : " + shown.script + "\n",
            "  Check interval           : " + std::to_string(shown.interval) + "\n",
            "  Retrigger time           : " + std::to_string(shown.retrigger) + "\n",
            "  QuorvaneMon log file path: " + shown.logFile + "\n"};
}

const char kMonLogDir[] = "C:\\Quorvane\\Logs";
const std::string kDefaultLogFile = std::string(kMonLogDir) + "\\QuorvaneMon.log";

void StoreCheckerSettings()
{
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonLogDir(kMonLogDir));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneSvcQuorvaneMonLogCheckerScript("C:\\Old\\check.cmd"));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneSvcQuorvaneMonLogCheckerInterval(12));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneSvcQuorvaneMonLogRetriggerTime(34));
}

struct CheckerCase {
    std::vector<std::string> arguments;
    CheckerShown shown;
};

class UtilLogChecker : public ::testing::TestWithParam<CheckerCase> {};

TEST_P(UtilLogChecker, ChangesTheGivenSettingsAndShowsThemAll)
{
    ASSERT_NO_FATAL_FAILURE(StoreCheckerSettings());
    const CheckerCase& c = GetParam();
    std::vector<std::string> arguments = {"SetQuorvaneMonLogChecker"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const UtilRun run = RunUtil(arguments);
    EXPECT_EQ(0, run.exitCode) << run.output;
    for (const std::string& line : ShownLines(c.shown))
        EXPECT_TRUE(Has(run, line)) << line << run.output;
    EXPECT_EQ(c.shown.script, std::string(CQuorvaneCommon::RegGetHKLMQuorvaneSvcQuorvaneMonLogCheckerScript()));
    EXPECT_EQ(c.shown.interval, CQuorvaneCommon::RegGetHKLMQuorvaneSvcQuorvaneMonLogCheckerInterval());
    EXPECT_EQ(c.shown.retrigger, CQuorvaneCommon::RegGetHKLMQuorvaneSvcQuorvaneMonLogRetriggerTime());
}

INSTANTIATE_TEST_SUITE_P(Cases, UtilLogChecker, ::testing::Values(
    CheckerCase{{"!"}, {"C:\\Old\\check.cmd", 12, 34, kDefaultLogFile}},
    CheckerCase{{"D:\\Scripts\\check.cmd", "-time", "45", "-RetriggerTime", "250", "-LogFilePath", "E:\\mon.log"},
                {"D:\\Scripts\\check.cmd", 45, 250, "E:\\mon.log"}},
    CheckerCase{{"\\\\server\\share\\check.cmd", "-CheckInterval", "soon"}, {"\\\\server\\share\\check.cmd", 0, 34,
                                                                           kDefaultLogFile}},
    // Resetting a value that is not stored is no failure.
    CheckerCase{{"_", "-CheckInterval", "_", "-RetriggerTime", "_", "-LogFilePath", "_"}, {"", 30, 1000,
                                                                                         kDefaultLogFile}}));

// Refusals change nothing: a relative script path (the service would look
// for it in its own folder), a missing value, an account that may not write
// the machine key.
struct CheckerRefusalCase {
    std::vector<std::string> arguments;
    const char* account;
    std::string shown;
};

class UtilLogCheckerRefusal : public ::testing::TestWithParam<CheckerRefusalCase> {};

TEST_P(UtilLogCheckerRefusal, FailsAndKeepsTheSettings)
{
    ASSERT_NO_FATAL_FAILURE(StoreCheckerSettings());
    const CheckerRefusalCase& c = GetParam();
    std::vector<std::string> arguments = {"SetQuorvaneMonLogChecker"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    UtilRun run;
    {
        RunAs account(c.account);
        run = RunUtil(arguments);
    }
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, c.shown)) << run.output;
    EXPECT_STREQ("C:\\Old\\check.cmd", CQuorvaneCommon::RegGetHKLMQuorvaneSvcQuorvaneMonLogCheckerScript());
    EXPECT_EQ(12u, CQuorvaneCommon::RegGetHKLMQuorvaneSvcQuorvaneMonLogCheckerInterval());
    EXPECT_EQ(34u, CQuorvaneCommon::RegGetHKLMQuorvaneSvcQuorvaneMonLogRetriggerTime());
}

INSTANTIATE_TEST_SUITE_P(Cases, UtilLogCheckerRefusal, ::testing::Values(
    CheckerRefusalCase{{"Scripts\\check.cmd", "-time", "5"}, "Administrator",
                       "QuorvaneMonChecker script path 'Scripts\\check.cmd' must be an absolute path"},
    CheckerRefusalCase{{"C:check.cmd"}, "Administrator", "must be an absolute path"},
    CheckerRefusalCase{{"!", "-time"}, "Administrator", "Error: missing value for option 'CheckInterval'"},
    CheckerRefusalCase{{"C:\\New\\check.cmd", "-time", "5"}, "alice",
                       "Unable to set QuorvaneMonChecker script path in registry"},
    CheckerRefusalCase{{"_", "-RetriggerTime", "_"}, "alice",
                       "Unable to reset QuorvaneMonChecker retrigger time in registry"}));

TEST(UtilSystemInfo, ShowsTheReportWhateverFollows)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"SystemInfo"}, std::vector<std::string>{"SystemInfo", "-help"}}) {
        const UtilRun run = RunUtil(arguments);
        EXPECT_EQ(0, run.exitCode) << run.output;
        EXPECT_TRUE(Has(run, "Displaying system information:\n")) << run.output;
        EXPECT_TRUE(Has(run, "-- Compilation: 64Bits/")) << run.output;
        EXPECT_TRUE(Has(run, "Running on Wow64 system: No\n")) << run.output;
        EXPECT_FALSE(Has(run, " SystemInfo [Options]")) << run.output;
    }
}

} // namespace
