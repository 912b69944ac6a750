// The spooler's printer and driver events through the installed KQDRVUI: the
// post-install utility's arguments as the utility's stand-in records them,
// the common-UI component's registration as drivers come and go, the printer
// upgrade with its form-to-tray table, the cache refresh in the spooler's
// own context, and the port list the utility is given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "platform/win32/Token.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "ui/BinaryPpd.h"
#include "ui/PrinterPorts.h"
#include "ui/PrinterRecords.h"
#include "ui/PsDevMode.h"

namespace {

// The fixture installs this text as KQDRVP1.PPD, and the cache refresh case derives the binary
// PPD's name from that same file.
const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Events"
*LanguageLevel: "3"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*CloseUI: *PageSize
)";

// The printer's name is appended as it stands, so the closing backslash is needed to make it a
// subkey.
const char kDriverSetup[] = "SOFTWARE\\Hallvik\\DriverSetup\\";

// The post-install utility's runs, each its account and its arguments, and
// the journal emptied.
std::vector<std::vector<std::string>> TakeRuns()
{
    // An absent journal opens as a failed stream and yields no lines, so no run at all comes back
    // as an empty list.
    const std::string path = QvMachineDir() + "/zavovav-journal.txt";
    std::vector<std::vector<std::string>> runs;
    std::ifstream journal(path);
    for (std::string line; std::getline(journal, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        // Splitting at tabs keeps an empty field between two tabs but drops one at the end of the
        // line: "bob\t-i\t" gives two fields, not three.
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        runs.push_back(fields);
    }
    // The stream is closed before the file is removed, and the removal makes the next call report
    // later runs alone. Removing an absent file is no error.
    journal.close();
    std::filesystem::remove(path);
    return runs;
}

// Opens the key for reading and takes any failure as absence, not just a missing key.
bool SetupKeyExists(const std::string& printer)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kDriverSetup + printer).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Writes the port list straight into the printer's registry key. A failed ASSERT leaves this
// helper but not its caller, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void SetPrinterPorts(const std::string& printer, const std::string& ports)
{
    const std::string path = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + printer;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key));
    // The size counts the terminator: "LPT1:" is stored as 6 bytes and an empty list as 1.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Port", 0, REG_SZ, reinterpret_cast<const BYTE*>(ports.c_str()),
                                            DWORD(ports.size() + 1)));
    RegCloseKey(key);
}

// A token of the account, as a client's the spooler would impersonate.
HANDLE AccountToken(const char* account)
{
    ::setenv("QUORVANE_USER", account, 1);
    // Stays null if the open fails. The variable names the account for this one open and is
    // cleared straight after it.
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, &token);
    ::unsetenv("QUORVANE_USER");
    // The caller owns the token and closes it.
    return token;
}

// Whom the calling thread impersonates, empty for nobody.
std::string ImpersonatedAccount()
{
    HANDLE token = nullptr;
    // The open fails when the thread impersonates nobody, which gives the empty answer. TRUE has
    // the access checked against the process rather than the impersonated client, whose rights
    // might not suffice.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token))
        return std::string();
    // The token serves just to prove that there is an impersonation; the name is asked for while
    // it still holds.
    CloseHandle(token);
    return QvAccountName();
}

// Three UTF-16 texts of ten characters each, then their terminators.
std::u16string Entry(char16_t mark)
{
    // Entry(u'a') is nine a's and T, nine a's and F, nine a's and P, each with its terminator: 3 *
    // 11 = 33 units, or 66 bytes.
    std::u16string entry;
    for (char16_t kind : {u'T', u'F', u'P'})
        entry += std::u16string(9, mark) + kind + u'\0';
    return entry;
}

// Copies by length, so terminators inside the text survive. The string's own hidden terminator is
// left out; a table that ends in an empty text must have it appended.
std::vector<BYTE> Bytes(const std::u16string& units)
{
    const BYTE* at = reinterpret_cast<const BYTE*>(units.data());
    return std::vector<BYTE>(at, at + units.size() * 2);
}

// Writes a record of the printer's data as the driver keeps it (a size value
// and a data value of that size), or removes it for no bytes.
void StoreRecord(HANDLE printer, DWORD index, const std::vector<BYTE>& bytes)
{
    LPWSTR sizeName = const_cast<LPWSTR>(RecordSizeValueName(index));
    LPWSTR dataName = const_cast<LPWSTR>(RecordDataValueName(index));
    // Both values go first, so no stale half can remain beside a new one. The results are ignored
    // because either value may be absent already.
    DeletePrinterDataW(printer, sizeName);
    DeletePrinterDataW(printer, dataName);
    if (bytes.empty())
        return;
    DWORD size = DWORD(bytes.size());
    // The size value is written to match the data value exactly, since the two together form the
    // record.
    ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(printer, sizeName, REG_DWORD, reinterpret_cast<LPBYTE>(&size),
                                                    sizeof(size)));
    ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(printer, dataName, REG_BINARY, const_cast<LPBYTE>(bytes.data()),
                                                    size));
}

// Asks for the size first and then reads the data value alone, without consulting the separate
// size value. A missing record and a failed read both come back empty.
std::vector<BYTE> StoredRecord(HANDLE printer, DWORD index)
{
    LPWSTR dataName = const_cast<LPWSTR>(RecordDataValueName(index));
    DWORD type = 0, needed = 0;
    GetPrinterDataW(printer, dataName, &type, nullptr, 0, &needed);
    std::vector<BYTE> bytes(needed);
    if (needed && GetPrinterDataW(printer, dataName, &type, bytes.data(), needed, &needed) != ERROR_SUCCESS)
        bytes.clear();
    return bytes;
}

// Holds an installed package and the printers a case adds. The handles are closed in TearDown,
// which runs before the members are destroyed, so the package still stands at that point.
class PrinterEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the case's body, though TearDown still runs.
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        std::filesystem::copy_file(QV_POST_INSTALL_UTILITY,
                                   DriverPackage::DriverHostFile("ZAVOVAV.EXE"),
                                   std::filesystem::copy_options::overwrite_existing);
        // Both records are emptied so that messages and registrations from the package's
        // installation are not counted against the case.
        QvTakeMessageBoxes();
        DriverPackage::TakeCommonUiJournal();
    }
    void TearDown() override
    {
        for (HANDLE printer : m_printers)
            ClosePrinter(printer);
        // Done here as well as in the refresh case, so that a case which stops at a fatal
        // assertion cannot leave an export missing for the next one.
        QvRestoreModuleExports();
        EXPECT_TRUE(QvTakeMessageBoxes().empty()) << "no event shows a message";
        // A null handle shows that the driver let go of the component after its events.
        EXPECT_EQ(nullptr, GetModuleHandleA(DriverPackage::kCommonUiModule)) << "the component outlives the case";
    }

    // A printer of the package on LPT1:, which the spooler initialises.
    HANDLE AddPrinter(const std::string& name)
    {
        // The structure starts zeroed, so fields the case does not set are null or 0.
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(name.c_str());
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        // The fixture keeps the handle and closes it in TearDown; a case must not close it. A
        // failed call returns null and leaves nothing to close.
        if (printer)
            m_printers.push_back(printer);
        return printer;
    }

    // Inside this template Entry is the function pointer type and hides the text builder of that
    // name. The pointer holds only while the module stays loaded.
    template <typename Entry>
    Entry Export(HMODULE module, const char* name)
    {
        return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }

    DriverPackage m_package{"KQDRVP1.PPD", kPpd};
    std::vector<HANDLE> m_printers;
};

// The utility's arguments after its account: the Part's order, the
// command file beside the module handed over as a host path.
std::vector<std::string> PostInstallArguments(bool silent, const std::string& ports, const std::string& name)
{
    std::vector<std::string> arguments;
    if (silent)
        arguments.push_back("-s");
    // For silent, "LPT1:" and "Silent P" the list is -s, -i, the command file, -d, ZOZADEV.DLL,
    // -p, LPT1:, -n, Silent P. Values carry no quotation marks, as the utility receives them after
    // its command line is split.
    for (const std::string& argument : {std::string("-i"), DriverPackage::DriverHostFile("KQDRVUI.ALL"),
                                        std::string("-d"), std::string("ZOZADEV.DLL"), std::string("-p"), ports,
                                        std::string("-n"), name})
        arguments.push_back(argument);
    return arguments;
}

// One printer initialised twice: by the spooler at AddPrinter, then by a direct call of the event.
// There is no silent flag for the second run because the first is expected to use up the
// installer's key.
struct TPostInstallCase {
    const char* printer;
    // The default lets a row leave this field out.
    const char* caller = nullptr;   // the account that adds the printer, null for the test's own
    // 0 and -1 differ: with 0 the key exists and must be gone afterwards, yet the run is not
    // silent.
    int silentInstall;         // the installer's value, -1 for no key
    const char* laterPorts;    // the port list before the second initialisation, null to keep LPT1:
    bool firstRuns;            // at AddPrinter
    bool firstSilent;
    bool secondRuns;           // at the second initialisation
};

// "Shared P" ends its port in a backslash, which before a closing quotation mark would escape it
// on a Windows command line unless doubled. "Quoted port P" runs once, on LPT1:, and not after its
// port list gains a quotation mark. "Unported P" likewise stops running once its list is empty.
const TPostInstallCase kPostInstallCases[] = {
    {.printer = "Silent P", .silentInstall = 1, .laterPorts = nullptr, .firstRuns = true, .firstSilent = true,
     .secondRuns = true},
    {.printer = "Admin P", .caller = "Administrator", .silentInstall = 1, .laterPorts = nullptr, .firstRuns = true,
     .firstSilent = true, .secondRuns = true},
    {.printer = "Plain P", .silentInstall = -1, .laterPorts = nullptr, .firstRuns = true, .firstSilent = false,
     .secondRuns = true},
    {.printer = "Loud P", .silentInstall = 0, .laterPorts = nullptr, .firstRuns = true, .firstSilent = false,
     .secondRuns = true},
    {.printer = "Unported P", .silentInstall = 1, .laterPorts = "", .firstRuns = true, .firstSilent = true,
     .secondRuns = false},
    {.printer = "Pooled P", .silentInstall = -1, .laterPorts = "LPT1:,LPT2:", .firstRuns = true,
     .firstSilent = false, .secondRuns = true},
    // A closing quotation mark after backslashes must stay one.
    {.printer = "Shared P", .silentInstall = -1, .laterPorts = "\\\\server\\queue\\", .firstRuns = true,
     .firstSilent = false, .secondRuns = true},
    // Texts the utility would split otherwise start nothing.
    {.printer = "Quoted \"P\" -s", .silentInstall = 1, .laterPorts = nullptr, .firstRuns = false,
     .firstSilent = false, .secondRuns = false},
    {.printer = "Tab\tP", .silentInstall = -1, .laterPorts = nullptr, .firstRuns = false, .firstSilent = false,
     .secondRuns = false},
    {.printer = "Quoted port P", .silentInstall = -1, .laterPorts = "LPT1:\" -n \"Other", .firstRuns = true,
     .firstSilent = false, .secondRuns = false},
};

} // namespace

// Each row sets the installer's key, adds the printer, changes its ports if asked and calls the
// event again, comparing the journal after both initialisations.
TEST_F(PrinterEvents, InitialisationRunsThePostInstallUtilityWithTheInstallersFlagsOnce)
{
    // Taken before a row changes the user variable, so it names the test's own account.
    const std::string account = QvAccountName();
    for (const TPostInstallCase& c : kPostInstallCases) {
        SCOPED_TRACE(c.printer);
        // The key must exist before AddPrinter, since the first initialisation reads it there.
        if (c.silentInstall >= 0) {
            const std::string path = kDriverSetup + std::string(c.printer);
            HKEY key = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                     nullptr, &key, nullptr));
            const DWORD value = DWORD(c.silentInstall);
            ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "SilentInstall", 0, REG_DWORD,
                                                    reinterpret_cast<const BYTE*>(&value), sizeof(value)));
            RegCloseKey(key);
        }
        if (c.caller)
            ::setenv("QUORVANE_USER", c.caller, 1);
        HANDLE printer = AddPrinter(c.printer);
        ::unsetenv("QUORVANE_USER");
        ASSERT_NE(nullptr, printer) << GetLastError();
        std::vector<std::vector<std::string>> expected;
        if (c.firstRuns) {
            // The first field is the account the utility ran under, so a run for "Admin P" must
            // show Administrator although the test itself runs as another.
            expected.push_back({c.caller ? c.caller : account});
            for (const std::string& argument : PostInstallArguments(c.firstSilent, "LPT1:", c.printer))
                expected.back().push_back(argument);
        }
        // The whole list is compared, so a second run fails the row as surely as a missing one.
        EXPECT_EQ(expected, TakeRuns()) << "at AddPrinter";
        EXPECT_FALSE(SetupKeyExists(c.printer)) << "the install flags are read once";

        if (c.laterPorts) {
            ASSERT_NO_FATAL_FAILURE(SetPrinterPorts(c.printer, c.laterPorts));
        }
        HMODULE module = m_package.Load();
        ASSERT_NE(nullptr, module) << GetLastError();
        auto event = Export<PFN_DrvPrinterEvent>(module, "DrvPrinterEvent");
        std::u16string name = QvUtf16(c.printer);
        // TRUE is expected even in rows where the utility must not start: a refused text does not
        // fail the event.
        EXPECT_TRUE(event(reinterpret_cast<LPWSTR>(name.data()), PRINTER_EVENT_INITIALIZE, 0, 0));
        expected.clear();
        if (c.secondRuns) {
            // By now the caller's account is cleared and the install flags are gone, so this run
            // is the test's own and not silent.
            expected.push_back({account});
            for (const std::string& argument :
                 PostInstallArguments(false, c.laterPorts ? c.laterPorts : "LPT1:", c.printer))
                expected.back().push_back(argument);
        }
        EXPECT_EQ(expected, TakeRuns()) << "at the second initialisation";
        EXPECT_TRUE(m_package.Unload(module));
    }
}

// Calls the event on a thread that impersonates bob and expects the utility's journal to name bob,
// not the account of the process.
TEST_F(PrinterEvents, AConnectionRunsTheUtilityAsTheImpersonatedClient)
{
    ASSERT_NE(nullptr, AddPrinter("Client P")) << GetLastError();
    // Discards the run that AddPrinter itself caused, leaving the connection's run alone in the
    // journal.
    TakeRuns();
    HMODULE module = m_package.Load();
    ASSERT_NE(nullptr, module) << GetLastError();
    auto event = Export<PFN_DrvPrinterEvent>(module, "DrvPrinterEvent");
    HANDLE client = AccountToken("bob");
    ASSERT_NE(nullptr, client);
    ASSERT_TRUE(ImpersonateLoggedOnUser(client));
    std::u16string name = u"Client P";
    EXPECT_TRUE(event(reinterpret_cast<LPWSTR>(name.data()), PRINTER_EVENT_ADD_CONNECTION, 0, 0));
    // Reverted before the assertions, so that a failed one cannot leave the thread impersonating.
    RevertToSelf();
    CloseHandle(client);
    const auto runs = TakeRuns();
    // Fatal, because runs[0] is read below.
    ASSERT_EQ(1u, runs.size());
    std::vector<std::string> expected = {"bob"};
    for (const std::string& argument : PostInstallArguments(false, "LPT1:", "Client P"))
        expected.push_back(argument);
    EXPECT_EQ(expected, runs[0]);
    EXPECT_TRUE(m_package.Unload(module));
}

// Each step's calls of the component's registration.
struct TDriverStep {
    const char* action;   // "add" or "delete"
    const char* driver;
    std::vector<std::string> journal;
};

// Adds and deletes a second driver made from the package's own record, checking after each step
// which registration calls were made.
TEST_F(PrinterEvents, TheComponentStaysRegisteredWhileADriverListsIt)
{
    // The package's install registered it before the case began.
    DWORD needed = 0, count = 0;
    EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &needed, &count);
    // Eight-byte words align the structure's pointers, and the extra word rounds the size up: 100
    // bytes need 13 words.
    std::vector<uint64_t> buffer(needed / 8 + 1);
    ASSERT_TRUE(EnumPrinterDriversW(nullptr, nullptr, 3, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed,
                                    &count))
        << GetLastError();
    ASSERT_EQ(1u, count);
    // Copies the structure but not its texts; its pointers lead into buffer, which must outlive
    // the steps.
    DRIVER_INFO_3W package = *reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());

    // Deleting Hallvik Mono calls nothing while the package's driver remains, and deleting the
    // package's driver calls nothing while Hallvik Mono remains. The last deletion leaves no
    // driver and unregisters. Adding registers again even when already registered.
    const std::vector<TDriverStep> steps = {
        {.action = "add", .driver = "Hallvik Mono", .journal = {"DllRegisterServer"}},
        {.action = "delete", .driver = "Hallvik Mono", .journal = {}},
        {.action = "add", .driver = "Hallvik Mono", .journal = {"DllRegisterServer"}},
        {.action = "delete", .driver = DriverPackage::kDriverName, .journal = {}},
        {.action = "delete", .driver = "Hallvik Mono", .journal = {"DllUnregisterServer"}},
    };
    for (const TDriverStep& step : steps) {
        SCOPED_TRACE(std::string(step.action) + " " + step.driver);
        std::u16string name = QvUtf16(step.driver);
        if (std::string(step.action) == "add") {
            // Just the name differs, so the new driver lists the same files, the component among
            // them.
            DRIVER_INFO_3W info = package;
            info.pName = reinterpret_cast<LPWSTR>(name.data());
            ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_NEW_FILES))
                << GetLastError();
        } else {
            ASSERT_TRUE(DeletePrinterDriverExW(nullptr, nullptr, reinterpret_cast<LPWSTR>(name.data()), 0, 0))
                << GetLastError();
        }
        EXPECT_EQ(step.journal, DriverPackage::TakeCommonUiJournal());
    }
}

struct TTrayCase {
    const char* name;
    std::vector<BYTE> stored;    // empty for no table
    BOOL upgraded;
    std::vector<BYTE> after;     // the table after the upgrade
};

// Stores a table in each form, calls the upgrade and compares the bytes, then checks refused input
// and last the spooler's own upgrade.
TEST_F(PrinterEvents, UpgradeRewritesTheSettingsAndConvertsAnOldFormToTrayTable)
{
    HANDLE printer = AddPrinter("Upgrade P");
    ASSERT_NE(nullptr, printer) << GetLastError();
    // Two entries and a closing empty text: 33 + 33 + 1 = 67 units, or 134 bytes.
    const std::u16string oldTable = Entry(u'a') + Entry(u'b') + u'\0';
    // The current form leads with its own size in bytes and adds an empty text after each entry.
    // That is three units, or 6 bytes, more than the old one: 134 + 6 = 140, which matches 1 + 34
    // + 34 + 1 = 70 units.
    std::u16string current = std::u16string(1, char16_t(oldTable.size() * 2 + 6)) + Entry(u'a') + u'\0' + Entry(u'b')
                             + u'\0' + u'\0';
    // One unit short of the old form, as the next is one unit past it. Both must be refused and
    // left byte for byte as stored.
    std::u16string unended = Entry(u'a') + Entry(u'b');
    std::u16string overlong = oldTable + u'x';
    const std::vector<TTrayCase> cases = {
        {.name = "old two entries", .stored = Bytes(oldTable), .upgraded = TRUE, .after = Bytes(current)},
        {.name = "current", .stored = Bytes(current), .upgraded = TRUE, .after = Bytes(current)},
        {.name = "without its empty text", .stored = Bytes(unended), .upgraded = FALSE, .after = Bytes(unended)},
        {.name = "past its empty text", .stored = Bytes(overlong), .upgraded = FALSE, .after = Bytes(overlong)},
        {.name = "none", .stored = {}, .upgraded = TRUE, .after = {}},
    };
    HMODULE module = m_package.Load();
    ASSERT_NE(nullptr, module) << GetLastError();
    auto upgrade = Export<PFN_DrvUpgradePrinter>(module, "DrvUpgradePrinter");
    std::u16string name = u"Upgrade P", folder = QvUtf16(DriverPackage::DriverFile(""));
    // Holds pointers into name and folder, so both strings must live as long as the calls that use
    // it.
    DRIVER_UPGRADE_INFO_1 info = {reinterpret_cast<LPWSTR>(name.data()), reinterpret_cast<LPWSTR>(folder.data())};
    for (const TTrayCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(StoreRecord(printer, RECORD_TRAY_FORM, c.stored));
        // The settings the upgrade rewrites in the current format.
        ASSERT_NO_FATAL_FAILURE(StoreRecord(printer, RECORD_DEF_PSDEVMODE, {}));
        EXPECT_EQ(c.upgraded, upgrade(1, reinterpret_cast<LPBYTE>(&info)));
        EXPECT_EQ(c.after, StoredRecord(printer, RECORD_TRAY_FORM));
        // The record was removed just before, so its size proves that this upgrade wrote it, even
        // in rows where the bad table makes the call return FALSE.
        EXPECT_EQ(sizeof(PSDEVMODE), StoredRecord(printer, RECORD_DEF_PSDEVMODE).size());
    }

    // Bad upgrade input changes nothing.
    std::u16string unknown = u"Unknown P";
    DRIVER_UPGRADE_INFO_1 elsewhere = {reinterpret_cast<LPWSTR>(unknown.data()), info.pOldDriverDirectory};
    const struct {
        const char* name;
        DWORD level;
        DRIVER_UPGRADE_INFO_1* record;
    } refusals[] = {{"level 2", 2, &info}, {"no record", 1, nullptr}, {"no such printer", 1, &elsewhere}};
    // A convertible table is stored, so an upgrade that went ahead in spite of its bad input would
    // show in the bytes.
    ASSERT_NO_FATAL_FAILURE(StoreRecord(printer, RECORD_TRAY_FORM, Bytes(oldTable)));
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // Cleared so that a code left by an earlier call cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(upgrade(refusal.level, reinterpret_cast<LPBYTE>(refusal.record)));
        EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
        EXPECT_EQ(Bytes(oldTable), StoredRecord(printer, RECORD_TRAY_FORM));
    }
    EXPECT_TRUE(m_package.Unload(module));

    // The spooler upgrades the printers of a driver it replaces.
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<uint64_t> driver(needed / 8 + 1);
    ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 3, reinterpret_cast<LPBYTE>(driver.data()), needed, &needed))
        << GetLastError();
    // Adding the printer's own driver again makes it a replacement. The refusals left the old
    // table in place, so the conversion checked next comes from the spooler's call.
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(driver.data()), APD_COPY_NEW_FILES))
        << GetLastError();
    EXPECT_EQ(Bytes(current), StoredRecord(printer, RECORD_TRAY_FORM));
}

struct TRefreshCase {
    const char* name;
    const char* removedExport;   // of "spoolss.dll", or null
    const char* client;          // whom the thread impersonates, or null
    BOOL result;
    bool binaryPpdMade;
};

// Removes the binary PPD, sends the refresh and checks three things: the result, the thread's
// impersonation and whether the file was made again.
TEST_F(PrinterEvents, TheCacheRefreshMakesTheBinaryPpdInTheSpoolersContext)
{
    ASSERT_NE(nullptr, AddPrinter("Refresh P")) << GetLastError();
    const std::u16string ppd = QvUtf16(DriverPackage::DriverFile("KQDRVP1.PPD"));
    WCHAR bpd[MAX_PATH] = {};
    ASSERT_TRUE(GenerateBpdFilename(bpd, ppd.c_str()));
    // The driver's path is turned into a host path so that std::filesystem can remove and find the
    // file.
    const std::string bpdHost = QvHostPath(QvUtf8(bpd).c_str());
    HMODULE module = m_package.Load();
    ASSERT_NE(nullptr, module) << GetLastError();
    auto event = Export<PFN_DrvPrinterEvent>(module, "DrvPrinterEvent");
    const TRefreshCase cases[] = {
        {.name = "a client's call", .removedExport = nullptr, .client = "bob", .result = TRUE, .binaryPpdMade = true},
        {.name = "the spooler's own", .removedExport = nullptr, .client = nullptr, .result = TRUE,
         .binaryPpdMade = true},
        {.name = "without the revert", .removedExport = "RevertToPrinterSelf", .client = "bob", .result = FALSE,
         .binaryPpdMade = false},
        {.name = "without the impersonation", .removedExport = "ImpersonatePrinterClient", .client = "bob",
         .result = FALSE, .binaryPpdMade = false},
    };
    for (const TRefreshCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous row's removal first, so that at most one export is missing in a row.
        ASSERT_TRUE(QvRestoreModuleExports());
        if (c.removedExport) {
            ASSERT_TRUE(QvRemoveModuleExport("spoolss.dll", c.removedExport));
        }
        // An earlier row may have made the file; removed here, its presence afterwards can only
        // come from this event.
        std::filesystem::remove(bpdHost);
        HANDLE client = c.client ? AccountToken(c.client) : nullptr;
        if (client) {
            ASSERT_TRUE(ImpersonateLoggedOnUser(client));
        }
        std::u16string name = u"Refresh P";
        EXPECT_EQ(c.result, event(reinterpret_cast<LPWSTR>(name.data()), PRINTER_EVENT_CACHE_REFRESH, 0, 0));
        // Checked before the test reverts. The client must be back after a success and still be
        // there after a failure, including the row where the revert exists but the way back does
        // not.
        EXPECT_EQ(std::string(c.client ? c.client : ""), ImpersonatedAccount()) << "the client afterwards";
        // Also runs in the row without a client, where there is nothing to undo. The token is
        // closed after it.
        RevertToSelf();
        if (client)
            CloseHandle(client);
        EXPECT_EQ(c.binaryPpdMade, std::filesystem::exists(bpdHost));
    }
    EXPECT_TRUE(m_package.Unload(module));
}

// The first port is the first in stored order, not in sorted order: "LPT2:,LPT1:" gives LPT2:.
TEST_F(PrinterEvents, APooledPrintersPortListAndItsFirstPort)
{
    HANDLE printer = AddPrinter("Ports P");
    ASSERT_NE(nullptr, printer) << GetLastError();
    const struct {
        const char* stored;
        const char16_t* list;
        BOOL hasFirst;
        const char* first;
    } cases[] = {
        {"LPT1:", u"LPT1:", TRUE, "LPT1:"},
        {"LPT2:,LPT1:", u"LPT2:,LPT1:", TRUE, "LPT2:"},
        {"", u"", FALSE, ""},
    };
    // A maximum size of 0 lets the heap grow as needed. The list is allocated from it, so the case
    // frees it there.
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(nullptr, heap);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_NO_FATAL_FAILURE(SetPrinterPorts("Ports P", c.stored));
        LPWSTR list = GetPrinterPort(heap, printer);
        // An empty port list is still a text, not null.
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(std::u16string(c.list), std::u16string(list));
        HeapFree(heap, 0, list);
        // Left unset on purpose of the last row: with no port the call returns FALSE and must
        // still write an empty text. The extra character is for the terminator.
        CHAR first[FIRST_PORT_CHARS + 1];
        EXPECT_EQ(c.hasFirst, GetFirstPrinterPort(heap, printer, first));
        EXPECT_STREQ(c.first, first);
    }
    HeapDestroy(heap);
}
