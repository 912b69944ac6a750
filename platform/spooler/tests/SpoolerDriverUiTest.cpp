// A driver's user-interface module as the spooler and winspool reach it: the
// events of a new driver and a new printer in the spooler's process, the
// modes of DocumentPropertiesW, the older entries of a module that shows its
// sheets itself, the capabilities DeviceCapabilitiesW asks it
// for, and the default DEVMODE a printer keeps as its driver shapes it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/gdi/WinGdi.h"
#include "platform/registry/RegImport.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSplp.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "platform/win32/Token.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"
#include "testing/WaitFor.h"

namespace {

// The port has to stand in the registry before a printer is added, because AddPrinter names QV1:
// as its port and the capability queries pass the same name.
const char kPorts[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor]
"Driver"="QvTestMon.dll"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor\Ports\QV1:]
"Description"="Quorvane Port"
)";

// The expected log lines spell out this name and the printer's below as literals, so a change here
// has to be made in those strings too.
const char kDriver[] = "QV Recording UI";
const char kPrinter[] = "Recorded";
// The public structure plus eight private bytes. The expected logs write this sum as cbOut=228, so
// sizeof(DEVMODEW) counts as 220 here.
const size_t kWhole = sizeof(DEVMODEW) + 8;
const LONG kIdOk = 1;

// A file that cannot be opened reads as an empty string, so a log not yet written compares equal
// to "".
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of the statement, so the content is on disk before the
// caller goes on. Empty content leaves a file of length zero.
void WriteAll(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A wide DEVMODE of the recording module with its copies and secret.
std::vector<BYTE> DevMode(short copies, const char* privatePart = "PIN=4711")
{
    // Value-initialised, so the fields not set below are zero.
    std::vector<BYTE> bytes(kWhole);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmSize = sizeof(DEVMODEW);
    // Has to match the bytes that follow the public part, because a reader finds the end of the
    // whole as dmSize + dmDriverExtra, here 220 + 8 = 228.
    dm->dmDriverExtra = 8;
    dm->dmFields = DM_COPIES;
    dm->dmCopies = copies;
    // Copies exactly eight characters without the terminator. "PIN=4711" fits precisely; a shorter
    // argument would be read past its end.
    std::memcpy(bytes.data() + sizeof(DEVMODEW), privatePart, 8);
    return bytes;
}

// The eight private bytes as printable text, with NUL bytes shown as dots: a DEVMODE whose digits
// were blanked gives "PIN=....", an untouched one "PIN=4711". The public size is a parameter
// because the private bytes start at another offset in a narrow DEVMODE than in a wide one.
std::string PrivatePart(const BYTE* devMode, size_t publicSize)
{
    std::string text(reinterpret_cast<const char*>(devMode) + publicSize, 8);
    for (char& c : text)
        if (c == '\0')
            c = '.';
    return text;
}

// Gives a test a machine of its own with one port and a log file that the recording module writes
// to. A test installs the driver, adds the printer, clears the log, makes the call in question and
// compares the log with the exact lines it expects.
class SpoolerDriverUi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        // A failed import ends SetUp with a fatal failure, and GoogleTest then skips the test
        // body.
        ASSERT_TRUE(QvRegImport(kPorts, &error)) << error;
        m_log = m_machine.Dir() + "/driverui.log";
        ::setenv("QV_TEST_DRIVER_UI_LOG", m_log.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("QV_TEST_DRIVER_UI_LOG");
        // Several tests take entries away with QvRemoveModuleExport. They are put back here so
        // that the next test in this process finds the module whole.
        QvRestoreModuleExports();
    }

    // Places the driver's files in the driver directory and then registers them by bare name. Its
    // ASSERTs leave only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
    // well. A second call replaces the driver, which the upgrade test relies on.
    void InstallDriver()
    {
        char directory[MAX_PATH] = {};
        DWORD needed = 0;
        ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory),
                                               sizeof directory, &needed));
        // The API answers with a path in its own form; the file streams of this test need the
        // host's.
        const std::string folder = QvHostPath(directory);
        // Only the configuration file is a real module, copied from the built test library. The
        // driver file and the PPD are placeholders that just have to exist.
        WriteAll(folder + "/qvrecui.so", ReadAll(QV_TEST_DRIVER_UI));
        WriteAll(folder + "/qvrecdrv.so", "no module\n");
        WriteAll(folder + "/qvrec.ppd", "*PPD-Adobe: \"4.3\"\n");
        DRIVER_INFO_3A driver{};
        driver.cVersion = 3;
        driver.pName = const_cast<char*>(kDriver);
        driver.pDriverPath = const_cast<char*>("qvrecdrv.so");
        driver.pDataFile = const_cast<char*>("qvrec.ppd");
        driver.pConfigFile = const_cast<char*>("qvrecui.so");
        // A list of strings ends with an empty string, so the two NUL bytes of this literal make
        // an empty list.
        driver.pDependentFiles = const_cast<char*>("\0");
        driver.pDefaultDataType = const_cast<char*>("RAW");
        ASSERT_TRUE(AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&driver), APD_COPY_NEW_FILES))
            << GetLastError();
    }

    // Returns the open handle, which the caller closes, or null with the reason in GetLastError.
    // Without a DEVMODE the printer starts with no default of its own.
    HANDLE AddPrinter(DEVMODEW* devMode = nullptr, DWORD attributes = 0)
    {
        // The structure below holds bare pointers into these strings, so they have to outlive the
        // AddPrinterW call.
        std::u16string name = QvUtf16(kPrinter), port = QvUtf16("QV1:"), driver = QvUtf16(kDriver);
        PRINTER_INFO_2W info{};
        info.pPrinterName = reinterpret_cast<LPWSTR>(name.data());
        info.pPortName = reinterpret_cast<LPWSTR>(port.data());
        info.pDriverName = reinterpret_cast<LPWSTR>(driver.data());
        info.pDevMode = devMode;
        info.Attributes = attributes;
        return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    }

    // The printer's default DEVMODE by GetPrinter level 2, in the given form.
    static std::vector<BYTE> Kept(HANDLE printer, bool wide)
    {
        DWORD needed = 0;
        // The first call has no buffer and fails by design; it is made for the size it leaves in
        // needed.
        wide ? GetPrinterW(printer, 2, nullptr, 0, &needed) : GetPrinterA(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        const BOOL read = wide ? GetPrinterW(printer, 2, buffer.data(), needed, &needed)
                               : GetPrinterA(printer, 2, buffer.data(), needed, &needed);
        // An empty result stands for a failed read as well as for a printer without a default
        // DEVMODE.
        if (!needed || !read)
            return {};
        const BYTE* devMode =
            wide ? reinterpret_cast<const BYTE*>(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode)
                 : reinterpret_cast<const BYTE*>(reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())->pDevMode);
        if (!devMode)
            return {};
        // The extent is taken from the structure's own sizes, so a test that compares the length
        // also checks what the spooler wrote into dmSize and dmDriverExtra.
        const WORD size = wide ? reinterpret_cast<const DEVMODEW*>(devMode)->dmSize
                               : reinterpret_cast<const DEVMODEA*>(devMode)->dmSize;
        const WORD extra = wide ? reinterpret_cast<const DEVMODEW*>(devMode)->dmDriverExtra
                                : reinterpret_cast<const DEVMODEA*>(devMode)->dmDriverExtra;
        // Copied out because pDevMode points into the buffer, which ends with this function.
        return std::vector<BYTE>(devMode, devMode + size + extra);
    }

    std::string Log() const { return ReadAll(m_log); }
    // Called right before the step under test, so that the next comparison sees just the lines of
    // that step.
    void ClearLog() const { WriteAll(m_log, ""); }

    // A member, so the folder exists before SetUp asks for its path and lasts until after
    // TearDown.
    MachineFolder m_machine;
    std::string m_log;
};

TEST_F(SpoolerDriverUi, ANewDriverAndANewPrinterAreInitialisedInTheSpoolersProcess)
{
    ASSERT_NO_FATAL_FAILURE(InstallDriver());
    EXPECT_EQ("DriverEvent 1 3 QV Recording UI qvrecui.so\n", Log());
    // Without this the driver's installation line would stand in front of the printer's and break
    // the exact comparison below.
    ClearLog();
    HANDLE printer = AddPrinter();
    ASSERT_NE(nullptr, printer) << GetLastError();
    ClosePrinter(printer);
    EXPECT_EQ("PrinterEvent Recorded 3 0 open=1 as=" + QvAccountName() + "\n", Log())
        << "the printer exists when its driver is told, who adds it";
}

TEST_F(SpoolerDriverUi, AReplacedDriverUpgradesItsPrintersAndARemovedOneIsToldFirst)
{
    ASSERT_NO_FATAL_FAILURE(InstallDriver());
    ClearLog();
    ::setenv("QUORVANE_USER", "Administrator", 1);
    // The user variable is set around this one call, so the account in the event must be that of
    // the client adding the printer. The calls after it run under the usual account again.
    HANDLE printer = AddPrinter();
    ::unsetenv("QUORVANE_USER");
    ASSERT_NE(nullptr, printer) << GetLastError();
    EXPECT_EQ("PrinterEvent Recorded 3 0 open=1 as=Administrator\n", Log()) << "as the client that adds it";
    ClearLog();
    // The printer still exists and uses the driver, so the second installation is expected to log
    // two lines in this order: first the driver's event, then the upgrade of that printer.
    ASSERT_NO_FATAL_FAILURE(InstallDriver());
    EXPECT_EQ("DriverEvent 1 3 QV Recording UI qvrecui.so\nUpgradePrinter 1 Recorded 3\n", Log());
    ClearLog();
    std::u16string driver = QvUtf16(kDriver);
    // Refused because the printer still uses the driver. The log was cleared just before, so a
    // line in it now could only come from this refused attempt.
    EXPECT_FALSE(DeletePrinterDriverExW(nullptr, nullptr, reinterpret_cast<LPWSTR>(driver.data()), 0, 0));
    EXPECT_EQ("", Log()) << "a driver in use is not told it goes";
    // The printer has to go before the driver can. DeletePrinter works through the handle, which
    // is therefore closed after it.
    ASSERT_TRUE(DeletePrinter(printer)) << GetLastError();
    ClosePrinter(printer);
    // The flag also deletes the driver's files, the recording module among them. The event can be
    // logged only if the module is called before its file goes.
    ASSERT_TRUE(DeletePrinterDriverExW(nullptr, nullptr, reinterpret_cast<LPWSTR>(driver.data()),
                                       DPD_DELETE_UNUSED_FILES, 0))
        << GetLastError();
    EXPECT_EQ("DriverEvent 2 3 QV Recording UI qvrecui.so\n", Log()) << "told while its module is still there";
}

TEST_F(SpoolerDriverUi, CodeInTheSpoolerFindsItsOwnContextByModuleName)
{
    ASSERT_NO_FATAL_FAILURE(InstallDriver());
    // GetModuleHandleA finds modules already loaded and loads none itself, so the driver has to be
    // installed first to bring the spooler's module in.
    HMODULE spooler = GetModuleHandleA("spoolss.dll");
    ASSERT_NE(nullptr, spooler) << "loaded by the spooler's process";
    // The step through void* keeps compilers from warning about a cast between unrelated function
    // types.
    auto revert = reinterpret_cast<PFN_RevertToPrinterSelf>(
        reinterpret_cast<void*>(GetProcAddress(spooler, "RevertToPrinterSelf")));
    auto impersonate = reinterpret_cast<PFN_ImpersonatePrinterClient>(
        reinterpret_cast<void*>(GetProcAddress(spooler, "ImpersonatePrinterClient")));
    ASSERT_NE(nullptr, revert);
    ASSERT_NE(nullptr, impersonate);

    // Cleared so that ERROR_NO_TOKEN below must have been set by revert itself.
    SetLastError(0);
    EXPECT_EQ(nullptr, revert()) << "nobody impersonated";
    EXPECT_EQ(DWORD(ERROR_NO_TOKEN), GetLastError());
    EXPECT_FALSE(impersonate(nullptr));

    // Taken before the user variable changes, as the name to expect once the impersonation is
    // dropped.
    const std::string own = QvAccountName();
    ::setenv("QUORVANE_USER", "bob", 1);
    HANDLE bob = nullptr;
    // The variable is set while the token is opened, which makes it bob's. It is unset before the
    // impersonation, so from there on the name bob can come only from the thread's token.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, &bob));
    ::unsetenv("QUORVANE_USER");
    ASSERT_TRUE(ImpersonateLoggedOnUser(bob));
    CloseHandle(bob);
    // Reverting hands back the client's token and leaves the thread in the spooler's own context.
    // The same handle given to impersonate brings the client back, so a caller has to keep it in
    // between.
    HANDLE client = revert();
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(own, QvAccountName()) << "the spooler's own context";
    EXPECT_TRUE(impersonate(client));
    EXPECT_EQ("bob", QvAccountName()) << "the client's again";
    // The thread still acts as bob here, and later tests in this process would inherit that.
    RevertToSelf();
}

struct DefaultCase {
    const char* what;
    bool atAdd;         // the DEVMODE given to AddPrinter, else to SetPrinter level 2
    bool wideRead;      // read back by GetPrinterW, else GetPrinterA
    short copies;       // what is kept
};

class SpoolerDefaultDevMode : public SpoolerDriverUi, public ::testing::WithParamInterface<DefaultCase> {};

// Passes a DEVMODE with the private part "PIN=4711" in by one of two ways and reads it back wide
// or narrow. The copies have to survive, the digits have to be blanked, and a later change that
// brings no DEVMODE must leave the kept bytes as they are.
TEST_P(SpoolerDefaultDevMode, IsKeptAsTheDriverShapesItWithoutItsSecret)
{
    const DefaultCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(InstallDriver());
    std::vector<BYTE> given = DevMode(c.copies);
    HANDLE printer = AddPrinter(c.atAdd ? reinterpret_cast<DEVMODEW*>(given.data()) : nullptr);
    ASSERT_NE(nullptr, printer) << GetLastError();
    if (!c.atAdd) {
        EXPECT_TRUE(Kept(printer, true).empty()) << "a printer added without one keeps none";
        DWORD needed = 0;
        // SetPrinter level 2 takes the whole description, so the current one is read first and
        // just the DEVMODE and the security descriptor in it are replaced.
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        ASSERT_TRUE(GetPrinterW(printer, 2, buffer.data(), needed, &needed));
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
        info->pDevMode = reinterpret_cast<DEVMODEW*>(given.data());
        info->pSecurityDescriptor = nullptr;
        ASSERT_TRUE(SetPrinterW(printer, 2, buffer.data(), 0)) << GetLastError();
    }
    const std::vector<BYTE> kept = Kept(printer, c.wideRead);
    // The narrow form has a smaller public part because its names are of single bytes. The eight
    // private bytes follow in both forms, so the kept size is the public size plus 8.
    const size_t publicSize = c.wideRead ? sizeof(DEVMODEW) : sizeof(DEVMODEA);
    ASSERT_EQ(publicSize + 8, kept.size()) << c.what;
    const short copies = c.wideRead ? reinterpret_cast<const DEVMODEW*>(kept.data())->dmCopies
                                    : reinterpret_cast<const DEVMODEA*>(kept.data())->dmCopies;
    EXPECT_EQ(c.copies, copies) << c.what;
    EXPECT_EQ("PIN=....", PrivatePart(kept.data(), publicSize)) << c.what << ": the secret never reaches a default";
    // Searched for rather than compared whole, because this test does not clear the log and the
    // lines of the installation and the new printer are in it too.
    EXPECT_NE(std::string::npos, Log().find("ConvertDevMode Recorded 1\n")) << Log();

    // A level-2 change without a DEVMODE leaves the kept one alone.
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, buffer.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    info->pDevMode = nullptr;
    info->pSecurityDescriptor = nullptr;
    ASSERT_TRUE(SetPrinterW(printer, 2, buffer.data(), 0)) << GetLastError();
    // Compares the full bytes, private part included, and not just the copies.
    EXPECT_EQ(kept, Kept(printer, c.wideRead)) << c.what;
    ClosePrinter(printer);
}

// Covers both ways in and both ways out. The copies differ from case to case, so a value left from
// another case could not pass.
INSTANTIATE_TEST_SUITE_P(Cases, SpoolerDefaultDevMode, ::testing::Values(
    DefaultCase{"given at AddPrinter, read wide", true, true, 3},
    DefaultCase{"given at AddPrinter, read narrow", true, false, 4},
    DefaultCase{"given at SetPrinter level 2, read wide", false, true, 5},
    DefaultCase{"given at SetPrinter level 2, read narrow", false, false, 6}));

struct PropertiesCase {
    const char* what;
    DWORD mode;
    bool withInput;
    LONG answer;
    const char* log;  // the module's lines after the size call
    // Zero marks that nothing is checked, so a case cannot expect an output of zero copies.
    short copiesOut;  // 0: no output expected
    short copiesKept; // 0: no default kept
};

class SpoolerDocumentProperties : public SpoolerDriverUi, public ::testing::WithParamInterface<PropertiesCase> {};

// Runs DocumentPropertiesW against a module whose DrvDocumentProperties is taken away, so the
// answers have to come through DocumentPropertySheets. Besides answer and output it checks the
// printer's default, which must stay empty unless the mode updates it.
TEST_P(SpoolerDocumentProperties, ReachTheDriversModuleInTheirMode)
{
    const PropertiesCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(InstallDriver());
    HANDLE printer = AddPrinter();
    ASSERT_NE(nullptr, printer) << GetLastError();
    // The prompt case needs compstui out of reach: it expects -1 and no module line beyond the
    // size call.
    ASSERT_TRUE(QvRemoveModuleExport("compstui.dll", nullptr));
    // The sheet of a module without an entry of its own for it.
    ASSERT_TRUE(QvRemoveModuleExport("qvrecui.so", "DrvDocumentProperties"));
    ClearLog();
    // The caller's DEVMODE asks for 7 copies while the module's default is 1, so the output shows
    // which of the two won. The output buffer starts as zeros.
    std::vector<BYTE> input = DevMode(7), output(kWhole);
    std::u16string name = QvUtf16(kPrinter);
    const LONG answer = DocumentPropertiesW(nullptr, printer, reinterpret_cast<LPWSTR>(name.data()),
                                            reinterpret_cast<DEVMODEW*>(output.data()),
                                            c.withInput ? reinterpret_cast<DEVMODEW*>(input.data()) : nullptr, c.mode);
    EXPECT_EQ(c.answer, answer) << c.what;
    // In each mode the module is first asked for its size with fMode=0, hence the fixed first
    // line. With mode 0 that is the whole log and the size, 228, is the answer.
    EXPECT_EQ(std::string("DocumentPropertySheets fMode=0 in=0 out=0 cbOut=0 printer=Recorded\n") + c.log, Log())
        << c.what;
    if (c.copiesOut) {
        EXPECT_EQ(c.copiesOut, reinterpret_cast<DEVMODEW*>(output.data())->dmCopies) << c.what;
    }
    const std::vector<BYTE> kept = Kept(printer, true);
    if (c.copiesKept) {
        ASSERT_EQ(kWhole, kept.size()) << c.what;
        EXPECT_EQ(c.copiesKept, reinterpret_cast<const DEVMODEW*>(kept.data())->dmCopies) << c.what;
        EXPECT_EQ("PIN=....", PrivatePart(kept.data(), sizeof(DEVMODEW))) << c.what;
    } else {
        EXPECT_TRUE(kept.empty()) << c.what;
    }
    ClosePrinter(printer);
}

// The fMode in the logs is the sum of the flags: DM_OUT_BUFFER is 2, with DM_IN_BUFFER (8) it is
// 10, and with DM_UPDATE (1) it is 11. The update alone adds a ConvertDevMode line, because there
// the DEVMODE becomes the printer's default and loses its digits.
INSTANTIATE_TEST_SUITE_P(Modes, SpoolerDocumentProperties, ::testing::Values(
    PropertiesCase{"no mode: the size", 0, false, LONG(kWhole), "", 0, 0},
    PropertiesCase{"copy of the defaults", DM_OUT_BUFFER, false, kIdOk,
                   "DocumentPropertySheets fMode=2 in=0 out=1 cbOut=228 printer=Recorded\n", 1, 0},
    PropertiesCase{"copy of the caller's over the defaults", DM_IN_BUFFER | DM_OUT_BUFFER, true, kIdOk,
                   "DocumentPropertySheets fMode=10 in=1 out=1 cbOut=228 printer=Recorded\n", 7, 0},
    PropertiesCase{"update of the printer's defaults", DM_IN_BUFFER | DM_OUT_BUFFER | DM_UPDATE, true, kIdOk,
                   "DocumentPropertySheets fMode=11 in=1 out=1 cbOut=228 printer=Recorded\n"
                   "ConvertDevMode Recorded 1\n", 7, 7},
    PropertiesCase{"a prompt without compstui", DM_IN_PROMPT | DM_OUT_BUFFER, false, -1, "", 0, 0}));

TEST_F(SpoolerDriverUi, AdvancedPropertiesPromptOrAnswerTheSize)
{
    ASSERT_NO_FATAL_FAILURE(InstallDriver());
    HANDLE printer = AddPrinter();
    ASSERT_NE(nullptr, printer) << GetLastError();
    ASSERT_TRUE(QvRemoveModuleExport("compstui.dll", nullptr));
    // Both of the module's own entries go, so that the call has to fall back on the property
    // sheet.
    ASSERT_TRUE(QvRemoveModuleExport("qvrecui.so", "DrvAdvancedDocumentProperties"));
    ASSERT_TRUE(QvRemoveModuleExport("qvrecui.so", "DrvDocumentProperties"));
    std::vector<BYTE> input = DevMode(2), output(kWhole);
    // Without an output buffer the call shows nothing and answers the size needed, 228. With both
    // buffers it has to show the sheet and fails.
    EXPECT_EQ(LONG(kWhole), AdvancedDocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, AdvancedDocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(output.data()),
                                              reinterpret_cast<DEVMODEW*>(input.data())))
        << "the sheet needs compstui";
    ClosePrinter(printer);
}

// The calls that reach a module's own older entries, which show their sheets
// themselves: the answer comes back as the module gave it.
struct OlderEntryCase {
    const char* what;
    const char* removed;  // an entry the module lacks, or none
    int call;             // 0 DocumentPropertiesW with a prompt, 1 AdvancedDocumentPropertiesW, 2 PrinterProperties
    // Used by calls 0 and 1; PrinterProperties takes no DEVMODE.
    bool withOutput;
    LONG answer;
    DWORD lastError;
    const char* log;      // the module's lines after its size call, if any
};

class SpoolerOlderEntries : public SpoolerDriverUi, public ::testing::WithParamInterface<OlderEntryCase> {};

// Here the module keeps its own entries, apart from the one a case removes, and compstui is left
// in place. The answer, the last error and the log together show that the module's entry was
// called and its result passed on unchanged.
TEST_P(SpoolerOlderEntries, AnswerForWinspool)
{
    const OlderEntryCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(InstallDriver());
    HANDLE printer = AddPrinter();
    ASSERT_NE(nullptr, printer) << GetLastError();
    if (c.removed) {
        ASSERT_TRUE(QvRemoveModuleExport("qvrecui.so", c.removed));
    }
    ClearLog();
    std::vector<BYTE> input = DevMode(3), output(kWhole);
    DEVMODEW* out = c.withOutput ? reinterpret_cast<DEVMODEW*>(output.data()) : nullptr;
    std::u16string name = QvUtf16(kPrinter);
    // Cleared so that an expected last error of 0 means the call reported no failure.
    SetLastError(0);
    LONG answer = 0;
    if (c.call == 0)
        answer = DocumentPropertiesW(nullptr, printer, reinterpret_cast<LPWSTR>(name.data()), out,
                                     reinterpret_cast<DEVMODEW*>(input.data()),
                                     DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
    else if (c.call == 1)
        answer = AdvancedDocumentPropertiesW(nullptr, printer, reinterpret_cast<LPWSTR>(name.data()), out,
                                             reinterpret_cast<DEVMODEW*>(input.data()));
    else
        answer = PrinterProperties(nullptr, printer);
    EXPECT_EQ(c.answer, answer) << c.what;
    EXPECT_EQ(c.lastError, GetLastError()) << c.what;
    EXPECT_EQ(c.log, Log()) << c.what;
    ClosePrinter(printer);
}

// The answers are the module's own numbers: 77 for the advanced size differs from the real 228, so
// it cannot have been worked out by winspool. The prompt's fMode=14 is DM_IN_PROMPT (4) +
// DM_IN_BUFFER (8) + DM_OUT_BUFFER (2), and it is the one call here preceded by a size call.
INSTANTIATE_TEST_SUITE_P(Entries, SpoolerOlderEntries, ::testing::Values(
    OlderEntryCase{"the document's prompt", nullptr, 0, true, 2, 0,
                   "DocumentPropertySheets fMode=0 in=0 out=0 cbOut=0 printer=Recorded\n"
                   "DocumentProperties fMode=14 in=1 out=1 printer=1 name=Recorded\n"},
    OlderEntryCase{"the advanced sheet", nullptr, 1, true, 0, 0,
                   "AdvancedDocumentProperties in=1 out=1 printer=1\n"},
    OlderEntryCase{"the advanced size", nullptr, 1, false, 77, 0, "AdvancedDocumentProperties in=1 out=0 printer=1\n"},
    OlderEntryCase{"the printer's sheet", nullptr, 2, false, TRUE, 0, "PrinterProperties printer=1\n"},
    OlderEntryCase{"a module without the printer's sheet", "PrinterProperties", 2, false, FALSE,
                   ERROR_PROC_NOT_FOUND, ""}));

// What DeviceCapabilitiesW gives for a printer, an unknown printer and a
// module without the entry: the module's answer and output, or -1 and why.
struct CapabilitiesCase {
    const char* what;
    const char* printer;
    WORD capability;
    bool withOutput;
    bool withDevMode;
    bool entryRemoved;
    int answer;
    DWORD error;                // when the answer is -1
    // Compared as a prefix of the four-word buffer, so it may hold at most four words; an empty
    // list checks nothing.
    std::vector<WORD> output;   // the first words of the output afterwards
    const char* log;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its text instead
// of dumping its bytes.
void PrintTo(const CapabilitiesCase& c, std::ostream* out)
{
    *out << c.what;
}

class SpoolerDeviceCapabilities : public SpoolerDriverUi, public ::testing::WithParamInterface<CapabilitiesCase> {};

TEST_P(SpoolerDeviceCapabilities, AreTheDriversModulesAnswer)
{
    const CapabilitiesCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(InstallDriver());
    HANDLE printer = AddPrinter();
    ASSERT_NE(nullptr, printer) << GetLastError();
    // The capabilities are asked by printer name, so no handle has to stay open.
    ClosePrinter(printer);
    if (c.entryRemoved) {
        ASSERT_TRUE(QvRemoveModuleExport("qvrecui.so", "DrvDeviceCapabilities"));
    }
    ClearLog();
    // The fill value shows what was written: two bins turn the first words into 15 and 256, while
    // a call without output or a failed one leaves 0xABCD.
    std::vector<WORD> output(4, 0xABCD);
    std::vector<BYTE> devMode = DevMode(5);
    const std::u16string name = QvUtf16(c.printer);
    // Tells the two kinds of -1 apart: one given by the module leaves ERROR_SUCCESS standing, one
    // from winspool comes with its own error.
    SetLastError(ERROR_SUCCESS);
    const int answer = DeviceCapabilitiesW(name.c_str(), u"QV1:", c.capability,
                                           c.withOutput ? reinterpret_cast<LPWSTR>(output.data()) : nullptr,
                                           c.withDevMode ? reinterpret_cast<DEVMODEW*>(devMode.data()) : nullptr);
    EXPECT_EQ(c.answer, answer);
    if (answer == -1) {
        EXPECT_EQ(c.error, GetLastError());
    }
    EXPECT_EQ(c.output, std::vector<WORD>(output.begin(), output.begin() + c.output.size()));
    EXPECT_EQ(std::string(c.log), Log());
}

INSTANTIATE_TEST_SUITE_P(Cases, SpoolerDeviceCapabilities, ::testing::Values(
    CapabilitiesCase{.what = "bins into the output", .printer = kPrinter, .capability = DC_BINS, .withOutput = true,
                     .withDevMode = false, .entryRemoved = false, .answer = 2, .error = 0, .output = {15, 256},
                     .log = "DeviceCapabilities Recorded 6 out=1 dm=0 open=1\n"},
    CapabilitiesCase{.what = "the count alone", .printer = kPrinter, .capability = DC_BINS, .withOutput = false,
                     .withDevMode = false, .entryRemoved = false, .answer = 2, .error = 0, .output = {0xABCD},
                     .log = "DeviceCapabilities Recorded 6 out=0 dm=0 open=1\n"},
    CapabilitiesCase{.what = "the caller's DEVMODE reaches the module", .printer = kPrinter,
                     .capability = DC_COPIES, .withOutput = false, .withDevMode = true, .entryRemoved = false,
                     .answer = 5, .error = 0, .output = {},
                     .log = "DeviceCapabilities Recorded 18 out=0 dm=1 open=1\n"},
    CapabilitiesCase{.what = "the module's -1 passes", .printer = kPrinter, .capability = 20, .withOutput = true,
                     .withDevMode = false, .entryRemoved = false, .answer = -1, .error = ERROR_SUCCESS,
                     .output = {0xABCD}, .log = "DeviceCapabilities Recorded 20 out=1 dm=0 open=1\n"},
    CapabilitiesCase{.what = "no such printer", .printer = "Nowhere", .capability = DC_BINS, .withOutput = true,
                     .withDevMode = false, .entryRemoved = false, .answer = -1,
                     .error = ERROR_INVALID_PRINTER_NAME, .output = {0xABCD}, .log = ""},
    CapabilitiesCase{.what = "a module without the entry", .printer = kPrinter, .capability = DC_BINS,
                     .withOutput = true, .withDevMode = false, .entryRemoved = true, .answer = -1,
                     .error = ERROR_PROC_NOT_FOUND, .output = {0xABCD}, .log = ""}));

// A job before it prints, as the printer's driver judges it: asked only where
// the printer holds mismatched documents, the refused job held with the
// driver's reason as its status, asked again when released.
struct QueryPrintCase {
    const char* what;
    DWORD attributes;
    short copies;
    // For a refused job this is expected twice, once after spooling and once more after the
    // release.
    const char* log;
    bool held;
};

// GoogleTest prints the parameter of a failing case with this.
std::ostream& operator<<(std::ostream& out, const QueryPrintCase& c) { return out << c.what; }

class SpoolerQueryPrint : public SpoolerDriverUi, public ::testing::WithParamInterface<QueryPrintCase> {
protected:
    // The job's status and status text; false when it is gone.
    static bool Job(HANDLE printer, DWORD id, DWORD* status, std::string* text)
    {
        BYTE buffer[2048];
        DWORD needed = 0;
        // A failed call counts as the job being gone, which is how the tests recognise a printed
        // one.
        if (!GetJobA(printer, id, 1, buffer, sizeof buffer, &needed))
            return false;
        // The structure and its strings lie in the local buffer, so status and text are copied
        // out. A job without a status text gives an empty string.
        const auto* job = reinterpret_cast<const JOB_INFO_1A*>(buffer);
        *status = job->Status;
        *text = job->pStatus ? job->pStatus : "";
        return true;
    }
};

TEST_P(SpoolerQueryPrint, HoldsTheJobsItsDriverCannotPrint)
{
    const QueryPrintCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(InstallDriver());
    // The document below brings no DEVMODE, so the copies the driver judges come from this printer
    // default.
    std::vector<BYTE> devMode = DevMode(c.copies);
    HANDLE printer = AddPrinter(reinterpret_cast<DEVMODEW*>(devMode.data()), c.attributes);
    ASSERT_NE(nullptr, printer) << GetLastError();
    ClearLog();
    // The null output file sends the job to the printer's port.
    DOC_INFO_1A doc = {const_cast<char*>("Doc.txt"), nullptr, const_cast<char*>("RAW")};
    const DWORD id = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(0u, id) << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer, const_cast<char*>("data"), 4, &written));
    ASSERT_TRUE(EndDocPrinter(printer));
    DWORD status = 0;
    std::string text;
    if (c.held) {
        // The spooler judges the job in its own time after EndDocPrinter, so the state is polled
        // rather than read once.
        ASSERT_TRUE(qvtest::WaitFor([&] { return Job(printer, id, &status, &text) && (status & JOB_STATUS_BLOCKED_DEVQ); }));
        EXPECT_EQ("The paper for 13 copies is missing", text);
        EXPECT_FALSE(status & JOB_STATUS_PRINTING);
        EXPECT_EQ(c.log, Log());
        // Has to come before the release: cleared later, it could wipe out the second query's
        // line, and not cleared, the first line would already satisfy the wait below.
        ClearLog();
        ASSERT_TRUE(SetJobA(printer, id, 0, nullptr, JOB_CONTROL_RELEASE));
        // The log is awaited before the status, because the blocked bit from the first refusal may
        // still be set and would not prove a second query.
        ASSERT_TRUE(qvtest::WaitFor([&] { return Log() == c.log; })) << "released, it is asked again";
        ASSERT_TRUE(qvtest::WaitFor([&] { return Job(printer, id, &status, &text) && (status & JOB_STATUS_BLOCKED_DEVQ); }));
        EXPECT_EQ("The paper for 13 copies is missing", text) << "and stays held";
        // Takes the job away, as the driver would refuse it again at each release.
        ASSERT_TRUE(SetJobA(printer, id, 0, nullptr, JOB_CONTROL_DELETE));
    } else {
        EXPECT_TRUE(qvtest::WaitFor([&] { return !Job(printer, id, &status, &text); })) << "printed and gone";
        EXPECT_EQ(c.log, Log());
    }
    ClosePrinter(printer);
}

// The last two cases share 13 copies, the count the driver refuses, and differ in the attribute:
// without PRINTER_ATTRIBUTE_ENABLE_DEVQ the job prints and the log stays empty.
INSTANTIATE_TEST_SUITE_P(Cases, SpoolerQueryPrint, ::testing::Values(
    QueryPrintCase{.what = "a job the driver accepts prints", .attributes = PRINTER_ATTRIBUTE_ENABLE_DEVQ,
                   .copies = 2, .log = "DevQueryPrintEx copies=2 printer=1\n", .held = false},
    QueryPrintCase{.what = "a job the driver refuses stays held", .attributes = PRINTER_ATTRIBUTE_ENABLE_DEVQ,
                   .copies = 13, .log = "DevQueryPrintEx copies=13 printer=1\n", .held = true},
    QueryPrintCase{.what = "a printer that holds nothing does not ask", .attributes = 0, .copies = 13, .log = "",
                   .held = false}));

}
