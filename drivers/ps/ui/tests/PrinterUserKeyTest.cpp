// A printer's per-user keys: the subkey name of a printer connection, keys
// opened and created below the current and the default user (and only
// those), their values, and the moves of what the default user's hive holds
// to the first user who meets it, each recorded for uninstallation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverPrinterTest.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Utf16.h"
#include "ui/PrinterUserKey.h"

namespace {

// Raw value data as the registry holds it. Whole vectors are compared, so a missing terminator or
// a changed length fails a case just as a wrong character does.
typedef std::vector<BYTE> Bytes;
typedef std::vector<std::string> Lines;

// Paths are relative to their root: the two that begin with .DEFAULT go with HKEY_USERS, the other
// two with HKEY_CURRENT_USER. Watermarks and their count are values of the Printers key, while the
// dev mode, the configuration and EnableSummary belong to the printer's own subkey.
const char16_t kOwnKey[] = u"Software\\Hallvik\\Printers\\Hallvik P";
const char16_t kDefaultKey[] = u".DEFAULT\\Software\\Hallvik\\Printers\\Hallvik P";
const char16_t kDefaultPrinters[] = u".DEFAULT\\Software\\Hallvik\\Printers";
const char16_t kOwnPrinters[] = u"Software\\Hallvik\\Printers";

// A key held for the case: closed when it goes.
class CKey
{
public:
    CKey() = default;
    ~CKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    // A copy would close the same handle a second time.
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;
    // Gives the address for a registry call to fill and does not close a handle already there, so
    // use a fresh CKey for each successful open.
    PHKEY Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Creates the path where it is missing, so a case can plant a value without making its key first.
// Answers the first error code met, or ERROR_SUCCESS.
LONG SetValue(HKEY root, LPCWSTR path, LPCWSTR name, DWORD type, const Bytes& data)
{
    CKey key;
    LONG result = RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
    return result ? result : RegSetValueExW(key.Get(), name, 0, type, data.data(), (DWORD)data.size());
}

Bytes Text(const std::u16string& text)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    // The terminator is part of the data: "Own 2,text" has 10 characters and gives (10 + 1) * 2 =
    // 22 bytes.
    return Bytes(bytes, bytes + (text.size() + 1) * 2);
}

Bytes Dword(DWORD value)
{
    // Lowest byte first, as REG_DWORD data is stored: 5 becomes 05 00 00 00.
    return Bytes{BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

// The value's type and bytes; type 0 and nothing when it is not there.
std::pair<DWORD, Bytes> Value(HKEY root, LPCWSTR path, LPCWSTR name)
{
    CKey key;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, key.Out()) != ERROR_SUCCESS)
        return {0, {}};
    DWORD type = 0, size = 0;
    // Called without a buffer, the query gives only the type and the size; the second query then
    // fills a vector of just that size.
    if (RegQueryValueExW(key.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return {0, {}};
    Bytes data(size);
    RegQueryValueExW(key.Get(), name, nullptr, &type, data.data(), &size);
    return {type, data};
}

bool KeyExists(HKEY root, LPCWSTR path)
{
    CKey key;
    // Opens and never creates, so asking does not itself make the key a case is checking for.
    return RegOpenKeyExW(root, path, 0, KEY_READ, key.Out()) == ERROR_SUCCESS;
}

// A printer connection's name keeps its shape with commas for backslashes.
TEST(PrinterUserKeyName, BackslashesBecomeCommas)
{
    struct NameCase {
        LPCWSTR name;
        // Null where no string is expected back, which holds for an empty name as well as for a
        // null one.
        const char* fixed;
    };
    for (const NameCase& c : {NameCase{u"\\\\server\\queue", ",,server,queue"}, NameCase{u"Plain P", "Plain P"},
                              NameCase{u"a\\", "a,"}, NameCase{u"", nullptr}, NameCase{nullptr, nullptr}}) {
        LPWSTR fixed = FixPrtObjNameForReg(c.name);
        // Compared as null or not first, so that a missing string is a failed check and is neither
        // converted nor freed.
        EXPECT_EQ(c.fixed != nullptr, fixed != nullptr);
        if (fixed && c.fixed) {
            EXPECT_EQ(c.fixed, QvUtf8(fixed));
        }
        // The returned string is the caller's to free, from the process heap.
        if (fixed)
            HeapFree(GetProcessHeap(), 0, fixed);
    }
}

class PrinterUserKey : public DriverPrinterTest {};

TEST_F(PrinterUserKey, OpensAndCreatesBelowTheUsersOnly)
{
    CKey key;
    *key.Out() = reinterpret_cast<HKEY>(0x1234);
    // The machine's root is refused even though the last argument asks for creation.
    EXPECT_FALSE(GetPrtObjUserRegHandle(m_printer, HKEY_LOCAL_MACHINE, key.Out(), TRUE));
    // The made-up handle put there before must be cleared by the refusal, or the CKey would close
    // it at the end of the case.
    EXPECT_EQ(nullptr, key.Get());
    // Without the create flag a missing key is a failure, and the empty journal shows that nothing
    // was recorded for either call.
    EXPECT_FALSE(GetPrtObjUserRegHandle(m_printer, HKEY_CURRENT_USER, key.Out(), FALSE));
    EXPECT_EQ(Lines{}, TakeJournal());

    ASSERT_TRUE(GetPrtObjUserRegHandle(m_printer, HKEY_CURRENT_USER, key.Out(), TRUE));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kOwnKey));
    // Creation records two items: the shared Printers key under Drivers, then the printer's own
    // key under its own component.
    EXPECT_EQ((Lines{"registry\tDrivers\thkcu, \"Software\\Hallvik\\Printers\"",
                     "registry\tPrinter Hallvik P\thkcu, \"Software\\Hallvik\\Printers\\Hallvik P\""}),
              TakeJournal());
    CKey opened;
    EXPECT_TRUE(GetPrtObjUserRegHandle(m_printer, HKEY_CURRENT_USER, opened.Out(), FALSE));
    CKey defaults;
    // Fails until the next line plants a value, which brings the default user's key into being;
    // the same call then succeeds.
    EXPECT_FALSE(GetPrtObjUserRegHandle(m_printer, HKEY_USERS, defaults.Out(), FALSE));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_USERS, kDefaultKey, u"EnableSummary", REG_BINARY, Dword(1)));
    EXPECT_TRUE(GetPrtObjUserRegHandle(m_printer, HKEY_USERS, defaults.Out(), FALSE));
}

// Only administrators write the system folder, where the install log is:
// a user's records answer 0 and the driver makes the key all the same.
TEST_F(PrinterUserKey, AUsersKeyIsMadeThoughTheLogRefusesItsRecords)
{
    ::setenv("QUORVANE_USER", "alice", 1);
    CKey key;
    const BOOL made = GetPrtObjUserRegHandle(m_printer, HKEY_CURRENT_USER, key.Out(), TRUE);
    // Asked while alice is still the account, since the current user's root depends on who asks.
    // The checks wait until the variable is cleared.
    const bool exists = KeyExists(HKEY_CURRENT_USER, kOwnKey);
    ::unsetenv("QUORVANE_USER");
    EXPECT_TRUE(made);
    EXPECT_TRUE(exists);
    EXPECT_EQ(Lines{}, TakeJournal());
}

TEST_F(PrinterUserKey, GivesAValuesBytesFromAnOpenKeyOrItsOwn)
{
    const Bytes devMode(40, 0x5A);
    ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_CURRENT_USER, kOwnKey, u"CurDefPSDEVMODE", REG_BINARY, devMode));
    // Starts at a size that is not the value's, so the comparison below shows that the call sets
    // it.
    DWORD size = 9;
    // With no open key given, the function finds the key from the printer and the root. The caller
    // frees the bytes.
    LPBYTE value = GetPtrObjUserRegKeyValue(m_printer, HKEY_CURRENT_USER, nullptr, &size, u"CurDefPSDEVMODE");
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(devMode, Bytes(value, value + size));
    HeapFree(GetProcessHeap(), 0, value);
    CKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kOwnKey, 0, KEY_READ, key.Out()));
    value = GetPtrObjUserRegKeyValue(m_printer, HKEY_CURRENT_USER, key.Get(), &size, u"CurDefPSDEVMODE");
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(devMode.size(), size);
    HeapFree(GetProcessHeap(), 0, value);
    EXPECT_EQ(nullptr, GetPtrObjUserRegKeyValue(m_printer, HKEY_CURRENT_USER, key.Get(), &size, u"Missing"));
    // A missing value resets the size too, here from 40 to 0.
    EXPECT_EQ(0u, size);
    EXPECT_EQ(nullptr, GetPtrObjUserRegKeyValue(m_printer, HKEY_USERS, nullptr, &size, u"CurDefPSDEVMODE"));
}

TEST_F(PrinterUserKey, TheDefaultUsersDevModeAndConfigurationMoveToTheUser)
{
    const Bytes devMode(1804, 0x11), config = {1, 0, 0, 0, 8, 0, 0, 0};
    ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_USERS, kDefaultKey, u"CurDefPSDEVMODE", REG_BINARY, devMode));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_USERS, kDefaultKey, u"DefDrvCfgData", REG_BINARY, config));
    MoveHKUDEVMODERegData(m_printer);
    EXPECT_EQ(std::make_pair((DWORD)REG_BINARY, devMode), Value(HKEY_CURRENT_USER, kOwnKey, u"CurDefPSDEVMODE"));
    EXPECT_EQ(std::make_pair((DWORD)REG_BINARY, config), Value(HKEY_CURRENT_USER, kOwnKey, u"DefDrvCfgData"));
    // The default user's printer key goes as well, not just its two values.
    EXPECT_FALSE(KeyExists(HKEY_USERS, kDefaultKey));
    const Lines journal = TakeJournal();
    const std::string key = "registry\tPrinter Hallvik P\thkcu, \"Software\\Hallvik\\Printers\\Hallvik P\"";
    // The keys are recorded before the values written in them.
    EXPECT_EQ((Lines{"registry\tDrivers\thkcu, \"Software\\Hallvik\\Printers\"",
                     key, key + ", CurDefPSDEVMODE", key + ", DefDrvCfgData"}),
              journal);
    // Nothing is left to move the next time.
    MoveHKUDEVMODERegData(m_printer);
    EXPECT_EQ(Lines{}, TakeJournal());
}

// The default user's watermarks 1 to 3 follow the user's own 2 as 3 to 5.
TEST_F(PrinterUserKey, TheDefaultUsersWatermarksFollowTheUsersOwn)
{
    for (int n = 1; n <= 2; ++n)
        ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_CURRENT_USER, kOwnPrinters, QvUtf16("Watermark" + std::to_string(n)).c_str(),
                                          REG_SZ, Text(u"Own " + QvUtf16(std::to_string(n)) + u",text")));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_CURRENT_USER, kOwnPrinters, u"Number of Watermark Strings", REG_DWORD,
                                      Dword(2)));
    // Entry n - 1 is the default user's Watermark n and should end as the user's Watermark n + 2.
    const std::u16string defaults[] = {u"Draft,DRAFT", u"Copy,COPY", u"Secret,TOP SECRET"};
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_USERS, kDefaultPrinters,
                                          QvUtf16("Watermark" + std::to_string(n)).c_str(), REG_SZ,
                                          Text(defaults[n - 1])));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_USERS, kDefaultPrinters, u"Number of Watermark Strings", REG_DWORD,
                                      Dword(3)));
    // A value of the printer's own key, so that one call is checked on both levels.
    ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_USERS, kDefaultKey, u"EnableSummary", REG_BINARY, Dword(1)));

    RestoreRegKeyInfo(u"Hallvik P", m_printer);

    EXPECT_EQ(std::make_pair((DWORD)REG_DWORD, Dword(5)),
              Value(HKEY_CURRENT_USER, kOwnPrinters, u"Number of Watermark Strings"));
    // The user's own text must not be overwritten by the default user's Watermark2.
    EXPECT_EQ(std::make_pair((DWORD)REG_SZ, Text(u"Own 2,text")), Value(HKEY_CURRENT_USER, kOwnPrinters, u"Watermark2"));
    for (int n = 3; n <= 5; ++n) {
        const std::u16string name = QvUtf16("Watermark" + std::to_string(n));
        EXPECT_EQ(std::make_pair((DWORD)REG_SZ, Text(defaults[n - 3])),
                  Value(HKEY_CURRENT_USER, kOwnPrinters, name.c_str()))
            << n;
        // Type 0 below means the old value is gone: for n = 3 that is Watermark1, for n = 5
        // Watermark3.
        const std::u16string old = QvUtf16("Watermark" + std::to_string(n - 2));
        EXPECT_EQ(0u, Value(HKEY_USERS, kDefaultPrinters, old.c_str()).first) << n;
    }
    EXPECT_EQ(0u, Value(HKEY_USERS, kDefaultPrinters, u"Number of Watermark Strings").first);
    EXPECT_EQ(std::make_pair((DWORD)REG_BINARY, Dword(1)), Value(HKEY_CURRENT_USER, kOwnKey, u"EnableSummary"));
    EXPECT_EQ(0u, Value(HKEY_USERS, kDefaultKey, u"EnableSummary").first);
    Lines items;
    for (const std::string& line : TakeJournal())
        if (line.compare(0, 9, "registry\t") == 0)
            items.push_back(line.substr(9));
    const std::string printers = "Drivers\thkcu, \"Software\\Hallvik\\Printers\"";
    const std::string printer = "Printer Hallvik P\thkcu, \"Software\\Hallvik\\Printers\\Hallvik P\"";
    // The log holds each item once, in its component's section.
    EXPECT_EQ((Lines{printers, printers + ", Watermark3", printers + ", Watermark4", printers + ", Watermark5",
                     printers + ", Number of Watermark Strings", printer, printer + ", EnableSummary"}),
              items);

    // The next call finds nothing left to move.
    RestoreRegKeyInfo(u"Hallvik P", m_printer);
    // Still 5: adding the default user's 3 once more would give 8.
    EXPECT_EQ(std::make_pair((DWORD)REG_DWORD, Dword(5)),
              Value(HKEY_CURRENT_USER, kOwnPrinters, u"Number of Watermark Strings"));
}

TEST_F(PrinterUserKey, AWatermarkIsFoundByTheNameBeforeItsComma)
{
    // The third name begins with the first one, so a match on the beginning alone would give the
    // wrong number.
    const std::u16string texts[] = {u"Draft,DRAFT", u"Copy,COPY", u"Draft copy,x"};
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(ERROR_SUCCESS, SetValue(HKEY_CURRENT_USER, kOwnPrinters,
                                          QvUtf16("Watermark" + std::to_string(n)).c_str(), REG_SZ, Text(texts[n - 1])));
    CKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kOwnPrinters, 0, KEY_READ, key.Out()));
    struct FindCase {
        LPCWSTR text;
        DWORD count;
        // The watermark's number counted from 1; 0 when none matches.
        DWORD found;
    };
    // Text after a comma is ignored on both sides, so "Copy,other text" finds 2. The count limits
    // the search: "Draft copy" is number 3 and is not found among 2. Case matters, so "copy" finds
    // nothing.
    for (const FindCase& c : {FindCase{u"Copy,other text", 3, 2}, FindCase{u"Draft copy", 3, 3},
                              FindCase{u"Draft copy", 2, 0}, FindCase{u"Copy", 3, 2}, FindCase{u"copy", 3, 0}}) {
        EXPECT_EQ(c.found, IsSimpleTextExist(key.Get(), c.text, c.count)) << QvUtf8(c.text) << " " << c.count;
    }
}

} // namespace
