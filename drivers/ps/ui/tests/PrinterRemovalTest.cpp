// A printer removed or renamed through the module's exports: its per-user
// keys by the comma rule under both users, the shared data of the last
// printer of its kind as the configuration utility answers, the binary PPD
// only inside the driver directory and never through a link, and the
// current user's key moved with every value.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/registry/RegImport.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "testing/DriverPackage.h"
#include "ui/PrinterRemoval.h"

namespace {

typedef std::vector<std::string> Lines;
// A key's values, each "name=type:bytes in hex", in the registry's order.
typedef std::map<std::string, Lines> KeyDump;

typedef int (*PFN_DELETE)(PRTOBJRECORD*);
typedef BOOL (*PFN_RENAME)(RENAMERECORD*);

const char kPrinters[] = "Software\\Hallvik\\Printers";
const char kDefaultPrinters[] = ".DEFAULT\\Software\\Hallvik\\Printers";

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Removal"
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";

void Import(const std::string& lines)
{
    std::string error;
    ASSERT_TRUE(QvRegImport(("Windows Registry Editor Version 5.00\n\n" + lines).c_str(), &error)) << error;
}

void ClearUserKeys()
{
    Import("[-HKEY_CURRENT_USER\\Software\\Hallvik]\n[-HKEY_USERS\\.DEFAULT\\Software\\Hallvik]\n");
}

bool KeyExists(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

Lines Values(HKEY key)
{
    Lines values;
    for (DWORD index = 0;; ++index) {
        CHAR name[300] = {};
        BYTE data[300] = {};
        DWORD nameLength = sizeof(name), size = sizeof(data), type = 0;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            return values;
        std::string value = std::string(name) + "=" + std::to_string(type) + ":";
        for (DWORD at = 0; at < size; ++at) {
            char hex[3];
            std::snprintf(hex, sizeof(hex), "%02x", data[at]);
            value += hex;
        }
        values.push_back(value);
    }
}

// The subkeys of a key with their values; empty when the key is missing.
KeyDump Dump(HKEY root, const std::string& path)
{
    KeyDump dump;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return dump;
    for (DWORD index = 0;; ++index) {
        CHAR name[300] = {};
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY subkey = nullptr;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &subkey) == ERROR_SUCCESS) {
            dump[name] = Values(subkey);
            RegCloseKey(subkey);
        }
    }
    RegCloseKey(key);
    return dump;
}

Lines ValueNames(HKEY root, const std::string& path)
{
    Lines names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (const std::string& value : Values(key))
        names.push_back(value.substr(0, value.find('=')));
    RegCloseKey(key);
    return names;
}

std::string DriverDirectory()
{
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder), &needed))
        return std::string();
    return folder;
}

// The text with every "{dir}" the driver directory, every "{DIR}" the
// same in capitals.
std::string InDriverDirectory(std::string text)
{
    const std::string directory = DriverDirectory();
    std::string capitals = directory;
    for (char& c : capitals)
        c = char(std::toupper((unsigned char)c));
    for (const auto& [mark, replacement] : {std::pair{"{dir}", directory}, std::pair{"{DIR}", capitals}})
        for (size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, 5, replacement);
    return text;
}

void WriteFile(const std::string& windowsPath)
{
    const std::string host = QvHostPath(windowsPath.c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host) << "bpd";
}

// The driver installed with its module loaded as the package's tools load
// it, and the configuration utility in the driver directory's version folder.
class PrinterRemoval : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        m_module = m_package.Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
        m_delete = reinterpret_cast<PFN_DELETE>(reinterpret_cast<void*>(GetProcAddress(m_module, "HlvDrvDeletePrtObj")));
        m_rename = reinterpret_cast<PFN_RENAME>(reinterpret_cast<void*>(GetProcAddress(m_module, "Rename")));
        ASSERT_NE(nullptr, m_delete);
        ASSERT_NE(nullptr, m_rename);
        ASSERT_TRUE(DriverPackage::PlaceConfigUtility(DriverDirectory() + "\\2"));
    }
    void TearDown() override { QvRestoreModuleExports(); }

    int Delete(const std::string& name)
    {
        PRTOBJRECORD record = {0xDEAD, 0xBEEF, name.c_str()};
        return m_delete(&record);
    }
    BOOL RenamePrinter(const std::string& oldName, const std::string& newName)
    {
        RENAMERECORD record = {0xDEAD, 0xBEEF, oldName.c_str(), newName.c_str()};
        return m_rename(&record);
    }

    DriverPackage m_package{"removal.ppd", kPpd};
    HMODULE m_module = nullptr;
    PFN_DELETE m_delete = nullptr;
    PFN_RENAME m_rename = nullptr;
};

// The subkey of the name, every backslash a comma, goes under both users and
// its neighbours stay, a key below another one among them; a name that does
// not end within its bound removes nothing and asks the utility nothing.
TEST_F(PrinterRemoval, DeletesTheUserKeysByTheCommaRule)
{
    struct TKeyCase {
        const char* label;
        std::string name;
        std::string key;    // the subkey that goes, none: nothing goes
        Lines kept;         // subkeys that stay
    };
    const std::string longest(PRTOBJ_LONGEST_NAME, 'n');
    const TKeyCase cases[] = {
        {"a local printer", "Hallvik P", "Hallvik P", {"Hallvik Q"}},
        {"a connection", "\\\\server\\Hallvik P", ",,server,Hallvik P", {"Hallvik P", "server"}},
        {"a connection of a share", "\\\\server\\share\\P", ",,server,share,P", {"P"}},
        {"a backslash inside", "Hallvik\\P", "Hallvik,P", {"Hallvik", "Hallvik\\P"}},
        {"the longest name", longest, longest, {"Hallvik P"}},
        {"a name past its bound", longest + "n", "", {longest}},
        {"no name", "", "", {"Hallvik P"}},
    };
    DriverPackage::SetConfigUtilitySwitches("not-last IsLastObjectOfThisDriverName\n");
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.label);
        ClearUserKeys();
        std::string keys;
        for (const char* root : {"HKEY_CURRENT_USER\\", "HKEY_USERS\\.DEFAULT\\"}) {
            for (const std::string& key : c.kept)
                keys += "[" + std::string(root) + kPrinters + "\\" + key + "]\n\"EnableSummary\"=dword:00000001\n";
            if (!c.key.empty())
                keys += "[" + std::string(root) + kPrinters + "\\" + c.key + "]\n\"EnableSummary\"=dword:00000001\n";
        }
        Import(keys);
        EXPECT_EQ(0, Delete(c.name));
        for (const auto& [root, printers] : {std::pair{HKEY_CURRENT_USER, kPrinters}, std::pair{HKEY_USERS, kDefaultPrinters}}) {
            if (!c.key.empty()) {
                EXPECT_FALSE(KeyExists(root, std::string(printers) + "\\" + c.key)) << printers;
            }
            for (const std::string& key : c.kept)
                EXPECT_TRUE(KeyExists(root, std::string(printers) + "\\" + key)) << printers << " " << key;
        }
        EXPECT_EQ(c.key.empty() ? Lines() : Lines{"IsLastObjectOfThisDriverName\t" + c.name},
                  DriverPackage::TakeConfigUtilityJournal());
    }
}

// The binary PPD and the shared values of the current user go with the last
// printer of each kind alone; an answer the utility gave through a changed
// record, or a missing utility or export, keeps what it decides.
TEST_F(PrinterRemoval, DeletesTheSharedDataOfTheLastPrinterOnly)
{
    const Lines all = {"SimpleText1", "SimpleText2", "SimpleText4", "Number of Simple Text Strings",
                       "Account ID1", "Account ID2", "Number of Account IDs", "Maximum Account ID Number",
                       "Number of Watermark Strings"};
    // The simple texts go up to the first that is missing.
    const Lines withoutTexts = {"SimpleText4", "Account ID1", "Account ID2", "Number of Account IDs",
                                "Maximum Account ID Number", "Number of Watermark Strings"};
    const Lines withoutShared = {"SimpleText4", "Number of Watermark Strings"};
    struct TSharedCase {
        const char* label;
        const char* switches;
        const char* missingExport;
        bool utility;
        bool bpdKept;
        Lines values;
    };
    const TSharedCase cases[] = {
        {"the last printer", "", nullptr, true, false, withoutShared},
        {"another of its driver", "not-last IsLastObjectOfThisDriverName\n", nullptr, true, true, all},
        {"another of its data file", "not-last IsLastObjectOfThisDataFile\n", nullptr, true, true, all},
        {"another PostScript printer", "not-last IsLastPSObject\n", nullptr, true, false, all},
        {"another custom printer", "not-last IsLastCustomObject\n", nullptr, true, false, withoutTexts},
        {"a changed record", "version 2\n", nullptr, true, true, all},
        {"a failing utility", "fail\n", nullptr, true, true, all},
        {"no data file name", "", "GetDataFileName", true, true, withoutShared},
        {"no PostScript question", "", "IsLastPSObject", true, false, all},
        {"no utility", "", nullptr, false, true, all},
    };
    const std::string dataFile = InDriverDirectory("{dir}\\3\\hallvik.ppd");
    const std::string bpd = QvHostPath(InDriverDirectory("{dir}\\3\\hallvik.bpd").c_str());
    const std::string utility = QvHostPath((DriverDirectory() + "\\2\\KQDRVPU.DLL").c_str());
    for (const TSharedCase& c : cases) {
        SCOPED_TRACE(c.label);
        ClearUserKeys();
        Import(std::string("[HKEY_CURRENT_USER\\") + kPrinters + "]\n"
               "\"SimpleText1\"=\"one\"\n\"SimpleText2\"=\"two\"\n\"SimpleText4\"=\"four\"\n"
               "\"Number of Simple Text Strings\"=dword:00000004\n"
               "\"Account ID1\"=\"a\"\n\"Account ID2\"=\"b\"\n\"Number of Account IDs\"=dword:00000002\n"
               "\"Maximum Account ID Number\"=dword:00000005\n\"Number of Watermark Strings\"=dword:00000001\n");
        WriteFile(InDriverDirectory("{dir}\\3\\hallvik.bpd"));
        DriverPackage::SetConfigUtilitySwitches(std::string(c.switches) + "data-file " + dataFile + "\n");
        if (c.missingExport) {
            ASSERT_TRUE(QvRemoveModuleExport("KQDRVPU.DLL", c.missingExport));
        }
        if (!c.utility)
            std::filesystem::remove(utility);
        EXPECT_EQ(0, Delete("Hallvik P"));
        EXPECT_EQ(c.bpdKept, std::filesystem::exists(bpd));
        EXPECT_EQ(c.values, ValueNames(HKEY_CURRENT_USER, kPrinters));
        QvRestoreModuleExports();
        if (!c.utility) {
            ASSERT_TRUE(DriverPackage::PlaceConfigUtility(DriverDirectory() + "\\2"));
        }
        DriverPackage::TakeConfigUtilityJournal();
    }
}

// Only the binary PPD beside a data file inside the driver directory goes,
// its name from the last dot of the file's own name; nothing outside, above
// or through a link, and nothing for a name without an end.
TEST_F(PrinterRemoval, DeletesTheBinaryPpdInsideTheDriverDirectoryOnly)
{
    struct TFileCase {
        const char* label;
        const char* dataFile;
        bool unended;
        const char* deleted;   // none: every file stays
    };
    const TFileCase cases[] = {
        {"beside the data file", "{dir}\\3\\hallvik.ppd", false, "{dir}\\3\\hallvik.bpd"},
        {"in another case and with slashes", "{DIR}/3/HALLVIK.PPD", false, "{dir}\\3\\hallvik.bpd"},
        {"in a folder with a dot", "{dir}\\3\\pkg.v2\\hallvik.ppd", false, "{dir}\\3\\pkg.v2\\hallvik.bpd"},
        {"a name without extension", "{dir}\\3\\pkg.v2\\hallvik", false, nullptr},
        {"a folder name", "{dir}\\3\\", false, nullptr},
        {"above the directory", "{dir}\\3\\..\\..\\hallvik.ppd", false, nullptr},
        {"a directory of a longer name", "{dir}x\\hallvik.ppd", false, nullptr},
        {"elsewhere", "C:\\Elsewhere\\hallvik.ppd", false, nullptr},
        {"through a linked folder", "{dir}\\3\\linked\\hallvik.ppd", false, nullptr},
        {"a linked binary PPD", "{dir}\\3\\lnk.ppd", false, nullptr},
        {"a name without an end", "{dir}\\3\\hallvik.ppd", true, nullptr},
    };
    const Lines files = {"{dir}\\3\\hallvik.bpd", "{dir}\\3\\pkg.bpd", "{dir}\\3\\pkg.v2\\hallvik.bpd",
                         "{dir}\\..\\hallvik.bpd", "{dir}x\\hallvik.bpd", "C:\\Elsewhere\\hallvik.bpd",
                         "C:\\Elsewhere\\target.bpd"};
    const std::string elsewhere = QvHostPath("C:\\Elsewhere");
    for (const TFileCase& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& file : files)
            WriteFile(InDriverDirectory(file));
        std::filesystem::create_directory_symlink(elsewhere, QvHostPath(InDriverDirectory("{dir}\\3\\linked").c_str()));
        std::filesystem::create_symlink(elsewhere + "/target.bpd",
                                        QvHostPath(InDriverDirectory("{dir}\\3\\lnk.bpd").c_str()));
        DriverPackage::SetConfigUtilitySwitches("data-file " + InDriverDirectory(c.dataFile) + "\n"
                                                + (c.unended ? "data-file-unended\n" : ""));
        EXPECT_EQ(0, Delete("Hallvik P"));
        for (const std::string& file : files) {
            const std::string host = QvHostPath(InDriverDirectory(file).c_str());
            EXPECT_EQ(!c.deleted || file != c.deleted, std::filesystem::exists(host)) << file;
            std::filesystem::remove(host);
        }
        for (const char* link : {"{dir}\\3\\linked", "{dir}\\3\\lnk.bpd"}) {
            const std::string host = QvHostPath(InDriverDirectory(link).c_str());
            EXPECT_TRUE(std::filesystem::is_symlink(host)) << link;
            std::filesystem::remove(host);
        }
        DriverPackage::TakeConfigUtilityJournal();
    }
}

// The current user's key moves with every value's name, type and data; the
// default user's stays; a backslash of either name is a comma. Without a
// key, or onto a name that would not end within its bound, nothing moves
// and nothing is made; onto itself the key stays whole.
TEST_F(PrinterRemoval, RenameMovesTheCurrentUsersKey)
{
    const Lines local = {"DevMode=3:010203", "EnableSummary=4:01000000", "Current Account ID=1:61626300"};
    const Lines connection = {"EnableSummary=4:02000000"};
    const std::string longest(PRTOBJ_LONGEST_NAME, 'n');
    struct TRenameCase {
        const char* label;
        std::string oldName;
        std::string newName;
        BOOL moved;
        KeyDump after;
        bool bare = false;   // no printer keys of the current user at all
    };
    const KeyDump before = {{"Hallvik P", local}, {",,srv,Hallvik P", connection}};
    const TRenameCase cases[] = {
        {"a local printer", "Hallvik P", "Hallvik Q", TRUE, {{"Hallvik Q", local}, {",,srv,Hallvik P", connection}}},
        {"a connection", "\\\\srv\\Hallvik P", "\\\\srv\\Hallvik Q", TRUE,
         {{"Hallvik P", local}, {",,srv,Hallvik Q", connection}}},
        {"a connection to a local name", "\\\\srv\\Hallvik P", "Hallvik R", TRUE,
         {{"Hallvik P", local}, {"Hallvik R", connection}}},
        {"no key of the old name", "Hallvik R", "Hallvik S", FALSE, before},
        {"onto itself in another case", "Hallvik P", "HALLVIK P", TRUE, before},
        {"a new name with a backslash", "Hallvik P", "Hallvik\\Q", TRUE,
         {{"Hallvik,Q", local}, {",,srv,Hallvik P", connection}}},
        {"a new name past its bound", "Hallvik P", longest + "n", FALSE, before},
        {"no printer keys", "Hallvik P", "Hallvik Q", FALSE, {}, true},
    };
    for (const TRenameCase& c : cases) {
        SCOPED_TRACE(c.label);
        ClearUserKeys();
        const std::string defaults = std::string("[HKEY_USERS\\") + kDefaultPrinters
                                     + "\\Hallvik P]\n\"EnableSummary\"=dword:00000003\n";
        Import(c.bare ? defaults
                      : defaults + "[HKEY_CURRENT_USER\\" + kPrinters + "\\Hallvik P]\n\"DevMode\"=hex:01,02,03\n"
                            "\"EnableSummary\"=dword:00000001\n\"Current Account ID\"=\"abc\"\n"
                            "[HKEY_CURRENT_USER\\" + kPrinters + "\\,,srv,Hallvik P]\n\"EnableSummary\"=dword:00000002\n");
        EXPECT_EQ(c.moved, RenamePrinter(c.oldName, c.newName));
        EXPECT_EQ(c.after, Dump(HKEY_CURRENT_USER, kPrinters));
        EXPECT_EQ(c.bare, !KeyExists(HKEY_CURRENT_USER, kPrinters));
        EXPECT_EQ((KeyDump{{"Hallvik P", {"EnableSummary=4:03000000"}}}), Dump(HKEY_USERS, kDefaultPrinters));
    }
}

} // namespace
