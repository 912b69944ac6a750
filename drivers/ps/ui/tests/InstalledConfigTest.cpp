// The configuration a printer was installed with: the reference the
// installer leaves (its key by the printer's name without the server part,
// its values), the utility taken from the driver directory's version folder
// alone and its answer checked, and each environment build applying the
// block, saving it and consuming the reference, or asking the user to retry.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AttachedPackage.h"
#include "platform/registry/RegImport.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "testing/WaitFor.h"
#include "ui/DevModeServices.h"
#include "ui/InstalledConfig.h"
#include "ui/ModuleInit.h"
#include "ui/PpdQuery.h"
#include "ui/PrinterRecords.h"

namespace {

typedef std::vector<BYTE> Bytes;
typedef std::vector<std::string> Lines;

const char kPrinter[] = "Hallvik Office";
const char kConfigFile[] = "C:\\Hallvik\\Configurations\\office.dcd";
const char kEntry[] = "Office defaults";
const char kKey[] = "SOFTWARE\\Hallvik\\DrvCfg\\Hallvik Office";

// A root over a tag no setting group knows: the flow is the same for any block.
const Bytes kBlock = {1, 0, 0, 0, 20, 0, 0, 0, 0x77, 0x77, 0x07, 0, 12, 0, 0, 0, 1, 2, 3, 4};

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Office"
*LanguageLevel: "3"
*OpenUI *KWMediaType: PickOne
*DefaultKWMediaType: Plain
*KWMediaType Plain: ""
*KWMediaType Glossy: ""
*CloseUI: *KWMediaType
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";

void ImportReference()
{
    std::string error;
    ASSERT_TRUE(QvRegImportFile(QV_DRVCFG_REFERENCE, &error)) << error;
}

// Values of the reference changed after the fixture's import.
void ChangeReference(const std::string& lines)
{
    const std::string text = std::string("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\") + kKey + "]\n"
                             + lines;
    std::string error;
    ASSERT_TRUE(QvRegImport(text.c_str(), &error)) << error;
}

bool ReferenceKept()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The configuration file in the utility's text form.
void WriteConfigFile(const Bytes& block)
{
    const std::string host = QvHostPath(kConfigFile);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream file(host, std::ios::trunc);
    file << "# written by the case\n[Another entry]\n01 00 00 00 08 00 00 00\n[" << kEntry << "]\n";
    char hex[4];
    for (BYTE byte : block) {
        std::snprintf(hex, sizeof(hex), "%02x ", byte);
        file << hex;
    }
    file << "\n";
}

std::string DriverDirectory()
{
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder), &needed))
        return std::string();
    return folder;
}

std::string Narrow(LPCWSTR text)
{
    return QvUtf8(text);
}

} // namespace

// The key is named by the printer's name without its server part, and a
// name that still holds a backslash names no key. Without both texts the
// reference is ignored and kept.
TEST(InstalledConfigReference, IsFoundByThePrinterNameAloneAndNeedsBothTexts)
{
    ImportReference();
    struct TNameCase {
        const char16_t* name;
        const char* withoutServer;
        int result;
    };
    const TNameCase names[] = {
        {u"Hallvik Office", "Hallvik Office", DCD_APPLIED},
        {u"\\\\server\\Hallvik Office", "Hallvik Office", DCD_APPLIED},
        {u"\\\\server\\share\\Hallvik Office", "Hallvik Office", DCD_APPLIED},
        // Nothing follows the only backslash: the whole name, which is no key name.
        {u"Hallvik Office\\", "Hallvik Office\\", DCD_NO_REFERENCE},
        {u"Hallvik Other", "Hallvik Other", DCD_NO_REFERENCE},
    };
    for (const TNameCase& c : names) {
        const std::string name = Narrow(c.name);
        SCOPED_TRACE(name);
        const std::string part = Narrow(PrinterNameWithoutServer(c.name));
        EXPECT_EQ(c.withoutServer, part);
        LPSTR file = nullptr, entry = nullptr;
        DWORD remote = 7;
        EXPECT_EQ(c.result, DrvGetDCDInstallRef(part.c_str(), &file, &entry, &remote));
        EXPECT_EQ(c.result == DCD_APPLIED ? kConfigFile : "(none)", std::string(file ? file : "(none)"));
        EXPECT_EQ(c.result == DCD_APPLIED ? kEntry : "(none)", std::string(entry ? entry : "(none)"));
        EXPECT_EQ(0u, remote);
        HeapFree(GetProcessHeap(), 0, file);
        HeapFree(GetProcessHeap(), 0, entry);
    }

    struct TValueCase {
        const char* label;
        std::string change;
        int result;
        DWORD remote;
    };
    const TValueCase values[] = {
        {"remote flag", "\"DCDRemoteConfigInstall\"=dword:00000003\n", DCD_APPLIED, 3},
        {"remote flag not a number", "\"DCDRemoteConfigInstall\"=\"3\"\n", DCD_APPLIED, 0},
        {"no short description", "\"DCDShortDesc\"=-\n", DCD_NO_REFERENCE, 0},
        {"empty short description", "\"DCDShortDesc\"=\"\"\n", DCD_NO_REFERENCE, 0},
        {"no configuration file", "\"DCDConfigFile\"=-\n", DCD_NO_REFERENCE, 0},
        {"file not a string", "\"DCDConfigFile\"=hex:43,3a\n", DCD_NO_REFERENCE, 0},
        {"file beyond any path", "\"DCDConfigFile\"=\"" + std::string(40000, 'x') + "\"\n", DCD_NO_REFERENCE, 0},
    };
    for (const TValueCase& c : values) {
        SCOPED_TRACE(c.label);
        ImportReference();
        ChangeReference(c.change);
        LPSTR file = nullptr, entry = nullptr;
        DWORD remote = 7;
        EXPECT_EQ(c.result, DrvGetDCDInstallRef(kPrinter, &file, &entry, &remote));
        EXPECT_EQ(c.result == DCD_APPLIED, file != nullptr && entry != nullptr);
        EXPECT_EQ(c.remote, remote);
        HeapFree(GetProcessHeap(), 0, file);
        HeapFree(GetProcessHeap(), 0, entry);
        EXPECT_TRUE(ReferenceKept());
    }
}

// The utility is loaded from the version folder of the driver directory the
// system's major version names, then "2", and from nowhere else: not by its
// bare name from the module search path.
TEST(InstalledConfigUtility, IsTakenFromTheVersionFolderOnly)
{
    WriteConfigFile(kBlock);
    const std::string searched = QvMachineDir() + "/search-path";
    std::filesystem::create_directories(searched);
    ::setenv("QUORVANE_LIB_PATH", searched.c_str(), 1);
    struct TFolderCase {
        DWORD major;
        const char* folder;   // of the driver directory; none: the search path
        bool found;
    };
    const TFolderCase cases[] = {
        {10, "4", true}, {10, "2", true}, {10, "3", false}, {10, nullptr, false},
        {5, "3", true},  {5, "2", true},  {5, "4", false},  {4, "2", true}, {4, "3", false},
    };
    for (const TFolderCase& c : cases) {
        const std::string folder = c.folder ? DriverDirectory() + "\\" + c.folder : QvWindowsPath(searched);
        const char* file = c.folder ? "KQDRVPU.DLL" : "KQDRVPU.so";
        SCOPED_TRACE(std::to_string(c.major) + " " + folder);
        ASSERT_TRUE(QvSetSystemMajorVersion(c.major));
        ASSERT_TRUE(DriverPackage::PlaceConfigUtility(folder, file));
        DWORD size = 99;
        LPBYTE block = DrvGetDCD(kConfigFile, kEntry, &size, 5);
        EXPECT_EQ(c.found, block != nullptr);
        EXPECT_EQ(c.found ? Bytes(kBlock) : Bytes(), block ? Bytes(block, block + size) : Bytes());
        EXPECT_EQ(c.found ? kBlock.size() : 0u, size);
        if (block)
            GlobalFree(block);
        // The size, then the block into a buffer of exactly that size.
        const std::string asked = std::string("GetDCD\t") + kConfigFile + "\t" + kEntry;
        EXPECT_EQ(c.found ? (Lines{asked + "\tnone\t0\t5", asked + "\tbuffer\t20\t5"}) : Lines(),
                  DriverPackage::TakeConfigUtilityJournal());
        EXPECT_FALSE(DriverPackage::ConfigUtilityLoaded());
        std::filesystem::remove(QvHostPath((folder + "\\" + file).c_str()));
    }
    ::unsetenv("QUORVANE_LIB_PATH");
}

// The driver installed with its language module attached, a printer of it
// and the reference to its installed configuration.
class InstalledConfig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_driver.Attach(m_package, kPrinter));
        m_printer = m_driver.Printer();
        DRIVER_INFO_2W* driver = reinterpret_cast<DRIVER_INFO_2W*>(MyGetPrinterDriver(m_printer, 2));
        ASSERT_NE(nullptr, driver);
        m_ppd = PpdCreate(driver->pDataFile);
        FreeRecord(driver);
        ASSERT_NE(nullptr, m_ppd);
        ImportReference();
        WriteConfigFile(kBlock);
        ASSERT_TRUE(DriverPackage::PlaceConfigUtility(DriverDirectory() + "\\2"));
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        ::unsetenv("QUORVANE_USER");
        ::unsetenv("QUORVANE_SESSION");
        QvHoldMessageBoxes(FALSE);
        PpdDelete(m_ppd);
        m_driver.Release();
        QvRestoreModuleExports();
        QvTakeMessageBoxes();
        EXPECT_FALSE(DriverPackage::ConfigUtilityLoaded());
    }

    // One build of the printer's environment, on the given handle.
    bool Build(HANDLE printer)
    {
        PSDEVMODE devMode = {};
        PRINTERDATA* data = nullptr;
        const std::u16string name = QvUtf16(kPrinter);
        const BOOL built = MakeEnvironment(printer, name.c_str(), &devMode, &data, m_ppd);
        HeapFree(GetProcessHeap(), 0, data);
        return built;
    }
    // A printer data value, or "none".
    Bytes PrinterValue(const char16_t* name)
    {
        DWORD type = 0, needed = 0;
        if (GetPrinterDataW(m_printer, name, &type, nullptr, 0, &needed) != ERROR_MORE_DATA)
            return Bytes{'n', 'o', 'n', 'e'};
        Bytes value(needed);
        GetPrinterDataW(m_printer, name, &type, value.data(), needed, &needed);
        return value;
    }
    // A string value's 8-bit text up to its terminator, or "none".
    std::string PrinterText(const char16_t* name)
    {
        Bytes value = PrinterValue(name);
        value.push_back(0);
        return std::string(reinterpret_cast<const char*>(value.data()));
    }

    DriverPackage m_package{"KQDRVP1.PPD", kPpd};
    AttachedPackage m_driver;
    HANDLE m_printer = nullptr;
    PPDOBJ* m_ppd = nullptr;
};

// The first build applies the block and saves it: the reference copied into
// the printer's data, the document settings as the installed defaults, the
// DEVMODE as the printer's default, and the reference consumed; the next
// build finds none.
TEST_F(InstalledConfig, IsAppliedOnceSavedAndConsumed)
{
    ChangeReference("\"DCDRemoteConfigInstall\"=dword:00000001\n");
    ASSERT_TRUE(Build(m_printer));
    const std::string asked = std::string("GetDCD\t") + kConfigFile + "\t" + kEntry;
    EXPECT_EQ((Lines{asked + "\tnone\t0\t1", asked + "\tbuffer\t20\t1"}), DriverPackage::TakeConfigUtilityJournal());
    EXPECT_FALSE(ReferenceKept());
    EXPECT_EQ(kConfigFile, PrinterText(u"DCDConfigFile"));
    EXPECT_EQ(kEntry, PrinterText(u"DCDShortDesc"));
    const Bytes defaults = PrinterValue(u"DCD_InstalledDocDefaults");
    ASSERT_LE(8u, defaults.size());
    EXPECT_EQ((Bytes{1, 0, 0, 0}), Bytes(defaults.begin(), defaults.begin() + 4)) << "a block of document settings";
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(m_printer, 2));
    ASSERT_NE(nullptr, info);
    ASSERT_NE(nullptr, info->pDevMode);
    EXPECT_EQ(u"Hallvik Office", std::u16string(reinterpret_cast<const char16_t*>(info->pDevMode->dmDeviceName)));
    FreeRecord(info);
    EXPECT_TRUE(QvTakeMessageBoxes().empty());

    ASSERT_TRUE(Build(m_printer));
    EXPECT_EQ(Lines(), DriverPackage::TakeConfigUtilityJournal());
}

// A user who may not change the printer gets the configuration at each
// build; the reference stays for one who may.
TEST_F(InstalledConfig, IsAppliedAtEachBuildOfAUserWhoMayNotChangeThePrinter)
{
    ::setenv("QUORVANE_USER", "alice", 1);
    HANDLE own = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>(kPrinter), &own, nullptr)) << GetLastError();
    const std::string asked = std::string("GetDCD\t") + kConfigFile + "\t" + kEntry;
    for (int build = 0; build < 2; ++build) {
        ASSERT_TRUE(Build(own));
        EXPECT_EQ((Lines{asked + "\tnone\t0\t0", asked + "\tbuffer\t20\t0"}),
                  DriverPackage::TakeConfigUtilityJournal()) << build;
        EXPECT_TRUE(ReferenceKept()) << build;
    }
    ClosePrinter(own);
    ::unsetenv("QUORVANE_USER");
    EXPECT_EQ("none", PrinterText(u"DCDConfigFile"));
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
}

// What a build does when the utility gives nothing usable: the box (in a
// user's process only) and its replies, the calls the utility saw, and
// whether the reference stays and the installed defaults were written.
struct TNothingCase {
    const char* label = "";
    const char* switches = "";
    bool exportMissing = false;
    Bytes block = {};
    const char* session = "1";
    std::vector<int> replies = {};
    size_t boxes = 0;
    size_t calls = 0;
    bool kept = false;
    bool applied = false;
};

void PrintTo(const TNothingCase& c, std::ostream* out)
{
    *out << c.label;
}

class InstalledConfigNothing : public InstalledConfig, public ::testing::WithParamInterface<TNothingCase>
{
};

TEST_P(InstalledConfigNothing, AsksTheUserOrKeepsTheReference)
{
    const TNothingCase& c = GetParam();
    DriverPackage::SetConfigUtilitySwitches(c.switches);
    if (c.exportMissing) {
        ASSERT_TRUE(QvRemoveModuleExport("KQDRVPU.DLL", "GetDCD"));
    }
    if (!c.block.empty())
        WriteConfigFile(c.block);
    ::setenv("QUORVANE_SESSION", c.session, 1);
    for (int reply : c.replies)
        QvScriptMessageBox(reply);
    ASSERT_TRUE(Build(m_printer));
    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(c.boxes, boxes.size());
    for (const QvMessageBoxRecord& box : boxes) {
        EXPECT_EQ(nullptr, box.owner);
        EXPECT_EQ(UINT(MB_RETRYCANCEL | MB_ICONERROR), box.type);
        EXPECT_EQ("Printer configuration", box.caption);
        EXPECT_NE(std::string::npos, box.text.find("printer Hallvik Office could not")) << box.text;
        EXPECT_NE(std::string::npos, box.text.find("Retry")) << box.text;
    }
    EXPECT_EQ(c.calls, DriverPackage::TakeConfigUtilityJournal().size());
    EXPECT_EQ(c.kept, ReferenceKept());
    EXPECT_EQ(c.applied, PrinterValue(u"DCD_InstalledDocDefaults") != Bytes({'n', 'o', 'n', 'e'}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstalledConfigNothing,
    ::testing::Values(
        TNothingCase{.label = "cancelled", .switches = "fail\n", .session = "1", .replies = {IDCANCEL}, .boxes = 1,
                     .calls = 1},
        TNothingCase{.label = "retried_then_cancelled", .switches = "fail\n", .session = "1",
                     .replies = {IDRETRY, IDCANCEL}, .boxes = 2, .calls = 2},
        // A box raised here would be answered Cancel and lose the reference.
        TNothingCase{.label = "no_desktop", .switches = "fail\n", .session = "0", .replies = {IDCANCEL}, .calls = 1,
                     .kept = true},
        TNothingCase{.label = "no_export", .switches = "", .exportMissing = true, .session = "1",
                     .replies = {IDCANCEL}, .boxes = 1},
        TNothingCase{.label = "size_beyond_bound", .switches = "claim-size 16777217\n", .session = "1",
                     .replies = {IDCANCEL}, .boxes = 1, .calls = 1},
        TNothingCase{.label = "size_at_bound_then_another", .switches = "claim-size 16777216\n", .session = "1",
                     .replies = {IDCANCEL}, .boxes = 1, .calls = 2},
        TNothingCase{.label = "block_outgrows_buffer", .switches = "grow\n", .session = "1", .replies = {IDCANCEL},
                     .boxes = 1, .calls = 2},
        TNothingCase{.label = "record_changed", .switches = "version 2\n", .session = "1", .replies = {IDCANCEL},
                     .boxes = 1, .calls = 1},
        // Given but no block: not applied, still consumed.
        TNothingCase{.label = "not_a_root", .switches = "", .block = {2, 0, 0, 0, 8, 0, 0, 0}, .session = "1",
                     .calls = 2},
        TNothingCase{.label = "root_shorter_than_block", .switches = "", .block = {1, 0, 0, 0, 8, 0, 0, 0, 9},
                     .session = "1", .calls = 2},
        TNothingCase{.label = "given", .switches = "", .session = "1", .calls = 2, .applied = true}),
    [](const ::testing::TestParamInfo<TNothingCase>& info) { return std::string(info.param.label); });

// Retry runs the whole attempt again: the reference is read and copied into
// the printer's data once more before the utility is asked.
TEST_F(InstalledConfig, RetryRunsTheWholeAttemptAgain)
{
    DriverPackage::SetConfigUtilitySwitches("fail\n");
    QvHoldMessageBoxes(TRUE);
    bool built = false;
    std::thread builder([&] { built = Build(m_printer); });
    const bool asked = qvtest::WaitFor([] { return QvPendingMessageBox() != nullptr; });
    EXPECT_TRUE(asked);
    if (asked) {
        EXPECT_EQ(kEntry, PrinterText(u"DCDShortDesc"));
        ASSERT_EQ(DWORD(ERROR_SUCCESS), DeletePrinterDataW(m_printer, u"DCDShortDesc"));
        DriverPackage::SetConfigUtilitySwitches("");
        EXPECT_TRUE(QvAnswerMessageBox(IDRETRY));
    }
    builder.join();
    EXPECT_TRUE(built);
    EXPECT_EQ(kEntry, PrinterText(u"DCDShortDesc"));
    EXPECT_EQ(3u, DriverPackage::TakeConfigUtilityJournal().size());
    EXPECT_FALSE(ReferenceKept());
    EXPECT_EQ(1u, QvTakeMessageBoxes().size());
}
