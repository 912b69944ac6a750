// What the driver records for uninstallation, read back from the install
// log library's file: the component of each item, file and registry items
// in their text, a registry item too long for the log's record left out
// whole, nothing without the library or one of its exports; the edition the
// library is asked with, which the library's stand-in keeps; and the module
// names the driver tells processes by.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DriverPrinterTest.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "ui/UninstallLog.h"

namespace {

typedef std::vector<std::string> Lines;

// One call, its wide and 8-bit arguments, and the journal it leaves.
struct LogCase {
    // Printed in place of the raw fields when a case fails.
    const char* label;
    // "Hallvik PS" stands for the fixture's own printer; with another name a printer is added for
    // the case.
    const char* driver;          // the printer's driver
    // Names the component for kind 2. The wide name wins over the 8-bit one, and with neither the
    // printer's own name is used.
    LPCWSTR printerW;
    LPCSTR printerA;
    LPCWSTR fileW;
    LPCSTR fileA;
    // Null means no registry item, even when a key is given.
    LPCSTR root;
    LPCWSTR keyW;
    LPCSTR keyA;
    LPCWSTR valueW;
    LPCSTR valueA;
    // 1 files the items under "Drivers", 2 under "Printer " and the name, and 3 records nothing.
    DWORD kind;
    // One line an item, the file before the registry: the sort of item, its component and its
    // text, parted by tabs.
    Lines journal;
};

std::ostream& operator<<(std::ostream& out, const LogCase& c) { return out << c.label; }

class UninstallLog : public DriverPrinterTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(UninstallLog, RecordsItsItems)
{
    const LogCase& c = GetParam();
    // The fixture's printer already uses "Hallvik PS", so only other drivers need a printer of
    // their own.
    HANDLE printer = std::strcmp(c.driver, "Hallvik PS") == 0 ? m_printer : AddDriverPrinter("Other P", c.driver);
    ASSERT_NE(nullptr, printer);
    LogDataForUninstall(c.printerW, c.printerA, printer, c.fileW, c.fileA, c.root, c.keyW, c.keyA, c.valueW, c.valueA,
                        c.kind);
    EXPECT_EQ(c.journal, TakeJournal());
}

// The cases keep bare pointers into these strings, so the strings must last as long as the tests
// do. The fixed part of the text is 10 bytes and the key 240, which leaves 9 for the value: 10 +
// 240 + 9 = 259.
const std::string kLongKey(240, 'k');
// The root, the key in quotes and the value: 259 bytes and the terminator
// fill the record, one more does not fit.
const std::string kFitting(259 - std::strlen("hkcu, \"\", ") - kLongKey.size(), 'v');
// Ten bytes of value make 260, which with the terminator is one more than the record holds.
const std::string kOverlong = kFitting + "v";

// The registry text is the root, the key in quotes and then the value, whose part is missing
// altogether when there is none. In the 260 byte case the file line still appears, so an item that
// does not fit costs only itself.
INSTANTIATE_TEST_SUITE_P(Cases, UninstallLog, ::testing::Values(
    LogCase{"a driver file and key", "Hallvik PS", nullptr, nullptr, u"C:\\Drivers\\KQ.PPD", nullptr, "hkcu",
            u"Software\\Hallvik\\Printers", nullptr, nullptr, nullptr, 1,
            {"file\tDrivers\tC:\\Drivers\\KQ.PPD",
             "registry\tDrivers\thkcu, \"Software\\Hallvik\\Printers\""}},
    LogCase{"a printer's value under its 8-bit name", "Hallvik PS", u"Wide P", "Narrow P", nullptr, nullptr, "hkcu",
            nullptr, "Software\\Hallvik\\Printers\\Hallvik P", nullptr, "DefDrvCfgData", 2,
            {"registry\tPrinter Narrow P\thkcu, \"Software\\Hallvik\\Printers\\Hallvik P\", DefDrvCfgData"}},
    LogCase{"the wide forms go first", "Hallvik PS", u"Wide P", nullptr, u"C:\\wide.txt", "C:\\narrow.txt", "hkcu",
            u"Software\\Wide", "Software\\Narrow", u"WideValue", "NarrowValue", 2,
            {"file\tPrinter Wide P\tC:\\wide.txt",
             "registry\tPrinter Wide P\thkcu, \"Software\\Wide\", WideValue"}},
    LogCase{"without a name the printer's own", "Hallvik PS", nullptr, nullptr, nullptr, "C:\\narrow.txt", nullptr,
            nullptr, "Software\\Narrow", nullptr, nullptr, 2,
            {"file\tPrinter Hallvik P\tC:\\narrow.txt"}},
    LogCase{"another maker's driver is of the generic edition", "Lexi", nullptr, nullptr, nullptr, "C:\\x.txt",
            nullptr, nullptr, nullptr, nullptr, nullptr, 1, {"file\tDrivers\tC:\\x.txt"}},
    LogCase{"the maker's name in capitals", "HALLVIK Mono", nullptr, nullptr, nullptr, "C:\\x.txt", nullptr, nullptr,
            nullptr, nullptr, nullptr, 1, {"file\tDrivers\tC:\\x.txt"}},
    LogCase{"an item of 259 bytes fits", "Hallvik PS", nullptr, nullptr, nullptr, nullptr, "hkcu", nullptr,
            kLongKey.c_str(), nullptr, kFitting.c_str(), 1,
            {"registry\tDrivers\thkcu, \"" + kLongKey + "\", " + kFitting}},
    LogCase{"an item of 260 bytes is left out, not cut", "Hallvik PS", nullptr, nullptr, nullptr, "C:\\x.txt", "hkcu",
            nullptr, kLongKey.c_str(), nullptr, kOverlong.c_str(), 1,
            {"file\tDrivers\tC:\\x.txt"}},
    LogCase{"another kind records nothing", "Hallvik PS", nullptr, nullptr, nullptr, "C:\\x.txt", "hkcu", nullptr,
            "Software", nullptr, nullptr, 3, {}}));

TEST_F(DriverPrinterTest, WithoutTheLibraryOrAnExportNothingIsRecorded)
{
    // Offers both a file and a registry item, so an empty journal shows that neither was written.
    auto log = [this] {
        LogDataForUninstall(nullptr, nullptr, m_printer, nullptr, "C:\\x.txt", "hkcu", nullptr, "Software", nullptr,
                            nullptr, 1);
        return TakeJournal();
    };
    // Only the registry export is taken away, yet the file item must vanish too: the driver
    // records with all the exports or not at all.
    ASSERT_TRUE(QvRemoveModuleExport("HLVLOG.DLL", "AddRegistry"));
    EXPECT_EQ(Lines{}, log());
    // The exports come back first, so the next empty journal is due to the null printer alone.
    ASSERT_TRUE(QvRestoreModuleExports());
    LogDataForUninstall(nullptr, nullptr, nullptr, nullptr, "C:\\x.txt", nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(Lines{}, TakeJournal());
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof(system));
    // Deleting the library comes last because nothing puts it back within this test.
    std::filesystem::remove(QvHostPath((std::string(system) + "\\HLVLOG.DLL").c_str()));
    EXPECT_EQ(Lines{}, log());
}

// The real library keeps nothing of what FindLogFile is asked; its stand-in
// keeps each call in its journal.
TEST_F(DriverPrinterTest, TheLibraryIsAskedWithTheEditionOfTheDriversMaker)
{
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof(system));
    // Replaces the library already in the system folder, and has to happen before the first call
    // that would load it.
    std::filesystem::copy_file(QV_HLVLOG_STANDIN, QvHostPath((std::string(system) + "\\HLVLOG.DLL").c_str()),
                               std::filesystem::copy_options::overwrite_existing);
    struct EditionCase {
        const char* driver;
        const char* printer;
        const char* asked;
    };
    for (const EditionCase& c : {EditionCase{"Hallvik PS", "Hallvik P", "find\tHallvik\t2"},
                                 EditionCase{"HALLVIK Mono", "Mono P", "find\tHallvik\t2"},
                                 EditionCase{"Lexi", "Lexi P", "find\tGeneric\t2"}}) {
        HANDLE printer = std::strcmp(c.driver, "Hallvik PS") == 0 ? m_printer : AddDriverPrinter(c.printer, c.driver);
        ASSERT_NE(nullptr, printer);
        LogDataForUninstall(nullptr, nullptr, printer, nullptr, "C:\\x.txt", nullptr, nullptr, nullptr, nullptr,
                            nullptr, 1);
        const std::string journal = QvMachineDir() + "/hlvlog-journal.txt";
        std::ifstream calls(journal);
        std::string first;
        // Only the first call is compared; whatever follows it in the journal is left unread.
        std::getline(calls, first);
        calls.close();
        // Removed after each driver, so a line left by the last one cannot pass for the answer to
        // the next.
        std::filesystem::remove(journal);
        EXPECT_EQ(c.asked, first) << c.driver;
    }
}

TEST(UninstallLogEdition, TheMakersNameIsItsFirstSevenLetters)
{
    struct EditionCase {
        const char* text;
        BOOL hallvik;
        // The text after the call, which ends it at seven letters whether or not they match:
        // "Hallvak PS" comes back as "Hallvak". Shorter texts stay as they are.
        const char* after;
    };
    for (const EditionCase& c : {EditionCase{"HALLVIK PS", TRUE, "HALLVIK"}, EditionCase{"hallvik", TRUE, "hallvik"},
                                 EditionCase{"Hallvi", FALSE, "Hallvi"}, EditionCase{"Lexi", FALSE, "Lexi"},
                                 EditionCase{"Hallvak PS", FALSE, "Hallvak"}}) {
        // A writable copy, since the call changes its argument. The longest text takes 11 of the
        // 16 bytes.
        char text[16];
        std::strcpy(text, c.text);
        EXPECT_EQ(c.hallvik, isHallvikLogo(0, text)) << c.text;
        EXPECT_STREQ(c.after, text);
    }
    // No text counts as another maker's.
    EXPECT_FALSE(isHallvikLogo(0, nullptr));
}

// A module named as the shell's is the printers folder's kind of process,
// in any case; the test program is not.
TEST_F(DriverPrinterTest, ProcessesAreToldByTheirModulesFileName)
{
    // Null asks about the running program itself.
    EXPECT_FALSE(IsProcPrtFolderLike(nullptr));
    for (const char* name : {"C:\\Windows\\Explorer.EXE", "C:\\Tools\\VOVAZI.exe"}) {
        const std::string host = QvHostPath(name);
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        // The real library under another name serves as the module, since only the name of the
        // file should decide.
        std::filesystem::copy_file(QV_HLVLOG, host);
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(nullptr, module) << name << " " << GetLastError();
        EXPECT_TRUE(IsProcPrtFolderLike(module)) << name;
        // TRUE asks for the whole path and FALSE for the file's name alone. Each call returns its
        // own block from the process heap, which the caller frees.
        LPWSTR full = HlvGetModuleFileName(module, TRUE);
        LPWSTR file = HlvGetModuleFileName(module, FALSE);
        ASSERT_TRUE(full && file);
        EXPECT_EQ(name, QvUtf8(full));
        EXPECT_EQ(std::filesystem::path(host).filename().string(), QvUtf8(file));
        HeapFree(GetProcessHeap(), 0, full);
        HeapFree(GetProcessHeap(), 0, file);
        FreeLibrary(module);
    }
}

} // namespace
