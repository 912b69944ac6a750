// The plug-in's per-user settings of a driver: each row arranges the
// registry of a fresh machine, runs the store's operations and checks what
// they answered and what the registry then holds.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inboxui/PlugInSettings.h"
#include "platform/gdi/WinGdi.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/Controls.h"
#include "platform/win32/Utf16.h"

namespace {

// Each row works on a driver of its own, so no row sees another's keys.
std::u16string g_driver = u"QV PostScript";

// The path is built anew from g_driver on each call, so the helpers below follow whichever driver
// the running row or test has set.
std::u16string UserKey()
{
    return u"Software\\Hallvik\\VEDireDi\\" + g_driver;
}

// The same path under the .DEFAULT hive, so it is meant to be used with HKEY_USERS as root, while
// UserKey goes with HKEY_CURRENT_USER.
std::u16string DefaultKey()
{
    return u".DEFAULT\\" + UserKey();
}

// Creates the key, or opens it if it is there, and writes one value. An empty name with null data
// makes the key alone, which is how a row arranges a user with an empty key. The size is in bytes,
// also for strings. A failed ASSERT leaves only this helper; the row goes on.
void Put(HKEY root, const std::u16string& path, const std::u16string& name, DWORD type, const void* data,
         DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // An empty name with data would still write, to the key's unnamed default value; only both
    // together skip the write.
    if (!name.empty() || data) {
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size));
    }
    RegCloseKey(key);
}

// A binary value of one repeated byte: a check can compare size and content at once, and a field
// of any width reads as that byte repeated.
void PutBytes(HKEY root, const std::u16string& path, const std::u16string& name, size_t size, BYTE fill)
{
    const std::vector<BYTE> bytes(size, fill);
    Put(root, path, name, REG_BINARY, bytes.data(), DWORD(size));
}

void PutDword(HKEY root, const std::u16string& path, const std::u16string& name, DWORD value)
{
    Put(root, path, name, REG_DWORD, &value, sizeof(value));
}

// The value's bytes, empty when it is missing.
std::vector<BYTE> Get(HKEY root, const std::u16string& path, const std::u16string& name)
{
    // A missing key, a missing value and a value of zero bytes all come back as an empty vector,
    // so an empty result alone does not tell them apart.
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD size = 0;
    std::vector<BYTE> bytes;
    // The first query passes no buffer and only learns the size; the second fills the vector once
    // it has that size.
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        RegQueryValueExW(key, name.c_str(), nullptr, nullptr, bytes.data(), &size);
    }
    RegCloseKey(key);
    return bytes;
}

// Opens instead of creating, so the check itself leaves no key behind. Any failure to open counts
// as missing.
bool KeyExists(HKEY root, const std::u16string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Reads the stored number straight from the registry, past the store's own methods, so it can be
// held against CountWatermarks, which answers for the records present.
DWORD StoredCount()
{
    const std::vector<BYTE> bytes = Get(HKEY_CURRENT_USER, UserKey(), u"NumberOfWaterMarks");
    // This stays as the answer when the value is missing or not four bytes long, so neither can
    // pass for a stored count of 0.
    DWORD count = 0xFFFFFFFF;
    if (bytes.size() == sizeof(count))
        std::memcpy(&count, bytes.data(), sizeof(count));
    return count;
}

// A complete record that differs from the defaults in name and text alone. The defaults go in
// first, as they would otherwise overwrite both.
PlugInWatermark Named(const std::u16string& name)
{
    PlugInWatermark watermark;
    SetWatermarkDefaults(&watermark);
    QvCopyWide(name, watermark.name, 128);
    QvCopyWide(u"TEXT", watermark.text, 128);
    return watermark;
}

// A default user's library of two watermarks with its fax information and
// user name, as an administrator prepares it.
void DefaultUserLibrary()
{
    PutBytes(HKEY_USERS, DefaultKey(), u"FaxInfo", sizeof(PlugInFaxInfo), 0x11);
    const std::u16string name = u"ANNE";
    // Registry strings are sized in bytes with their terminator: ANNE takes (4 + 1) * 2 = 10.
    Put(HKEY_USERS, DefaultKey(), u"LastUserName", REG_SZ, name.c_str(), DWORD((name.size() + 1) * 2));
    // The 7 does not agree with the two watermarks written below. The first row expects 2 after
    // seeding, so copying this value unchanged would fail it.
    PutDword(HKEY_USERS, DefaultKey(), u"NumberOfWaterMarks", 7);
    for (const char16_t* mark : {u"Un", u"Deux"}) {
        const PlugInWatermark watermark = Named(mark);
        // The value is named like the watermark inside it; ReadWatermark is later asked for that
        // name.
        Put(HKEY_USERS, DefaultKey() + u"\\Watermarks", mark, REG_BINARY, &watermark, sizeof(watermark));
    }
}

// One row of the table. The name is both the trace text and part of the driver's name, so it has
// to be unique for the row to have keys of its own. The arrange step runs before the settings
// object is made.
struct TSettingsCase {
    const char* name;
    std::function<void()> arrange;
    std::function<void(const PlugInSettings&)> check;
};

const TSettingsCase kCases[] = {
    {"a user without a key gets the default user's values and watermarks", DefaultUserLibrary,
     [](const PlugInSettings& settings) {
         settings.SeedFromDefaultUser();
         EXPECT_EQ(std::vector<BYTE>(sizeof(PlugInFaxInfo), 0x11), Get(HKEY_CURRENT_USER, UserKey(), u"FaxInfo"));
         // Room for 24 characters and the terminator, the longest name the store accepts.
         WCHAR user[25] = {};
         EXPECT_TRUE(settings.ReadLastUserName(user));
         EXPECT_EQ(u"ANNE", std::u16string(user));
         // The stored number and the number of records agree after seeding, although the default
         // user's value said 7.
         EXPECT_EQ(2u, StoredCount());
         EXPECT_EQ(2u, settings.CountWatermarks());
         PlugInWatermark read;
         EXPECT_TRUE(settings.ReadWatermark(u"Deux", &read));
         EXPECT_EQ(u"TEXT", std::u16string(read.text));
     }},
    {"a user with an empty key gets nothing",
     [] {
         DefaultUserLibrary();
         // Makes the key without a value in it. That the key exists is enough to stop the seeding,
         // even with a full default library at hand.
         Put(HKEY_CURRENT_USER, UserKey(), u"", REG_NONE, nullptr, 0);
     },
     [](const PlugInSettings& settings) {
         settings.SeedFromDefaultUser();
         EXPECT_TRUE(Get(HKEY_CURRENT_USER, UserKey(), u"FaxInfo").empty());
         EXPECT_EQ(0u, settings.CountWatermarks());
         EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UserKey() + u"\\Watermarks"));
     }},
    {"without a default user's key nothing is made", [] {},
     [](const PlugInSettings& settings) {
         settings.SeedFromDefaultUser();
         // Seeding must not leave an empty user key behind: such a key would block a later
         // seeding, as the row above shows.
         EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UserKey()));
     }},
    {"a whole fax record is seeded after a smaller value",
     [] {
         // Three sizes, 3 bytes, the whole fax record and 5 bytes: a buffer length carried over
         // from one value to the next would cut the record short or lose it.
         PutBytes(HKEY_USERS, DefaultKey(), u"A", 3, 0x22);
         PutBytes(HKEY_USERS, DefaultKey(), u"FaxInfo", sizeof(PlugInFaxInfo), 0x33);
         PutBytes(HKEY_USERS, DefaultKey(), u"Z", 5, 0x44);
     },
     [](const PlugInSettings& settings) {
         settings.SeedFromDefaultUser();
         EXPECT_EQ(std::vector<BYTE>(3, 0x22), Get(HKEY_CURRENT_USER, UserKey(), u"A"));
         EXPECT_EQ(std::vector<BYTE>(sizeof(PlugInFaxInfo), 0x33), Get(HKEY_CURRENT_USER, UserKey(), u"FaxInfo"));
         EXPECT_EQ(std::vector<BYTE>(5, 0x44), Get(HKEY_CURRENT_USER, UserKey(), u"Z"));
         PlugInFaxInfo fax;
         EXPECT_TRUE(settings.ReadFaxInfo(&fax));
         // Each byte of the record is 0x33, so the two-byte field reads 0x3333.
         EXPECT_EQ(0x3333, fax.resolution);
     }},
    {"a user name of 24 characters is read back, one of 25 never written", [] {},
     [](const PlugInSettings& settings) {
         const std::u16string longest(24, u'x');
         EXPECT_TRUE(settings.WriteLastUserName(longest.c_str()));
         WCHAR read[25] = {};
         EXPECT_TRUE(settings.ReadLastUserName(read));
         EXPECT_EQ(longest, std::u16string(read));
         // 25 characters need 26 units with the terminator, one more than a reader's buffer holds.
         EXPECT_FALSE(settings.WriteLastUserName(std::u16string(25, u'y').c_str()));
         // The refused write left the earlier name in place, neither cut nor cleared.
         EXPECT_TRUE(settings.ReadLastUserName(read));
         EXPECT_EQ(longest, std::u16string(read));
     }},
    {"a stored user name too long for the reader is refused",
     [] {
         // Written past the store, which would refuse it: (25 + 1) * 2 = 52 bytes against the 50
         // of the reader's buffer.
         const std::u16string name(25, u'z');
         Put(HKEY_CURRENT_USER, UserKey(), u"LastUserName", REG_SZ, name.c_str(), DWORD((name.size() + 1) * 2));
     },
     [](const PlugInSettings& settings) {
         // The k is a marker: finding it afterwards shows that a refused read does not touch the
         // caller's buffer.
         WCHAR read[25] = {u'k', 0};
         EXPECT_FALSE(settings.ReadLastUserName(read));
         EXPECT_EQ(u"k", std::u16string(read));
     }},
    {"an empty user name is no name",
     [] { Put(HKEY_CURRENT_USER, UserKey(), u"LastUserName", REG_SZ, u"", 2); },
     [](const PlugInSettings& settings) {
         // The value exists and holds just its terminator, 2 bytes, yet the read reports failure
         // as if there were none.
         WCHAR read[25] = {};
         EXPECT_FALSE(settings.ReadLastUserName(read));
     }},
    {"a watermark of 705 bytes is missing to the reader but counted",
     [] { PutBytes(HKEY_CURRENT_USER, UserKey() + u"\\Watermarks", u"Long", sizeof(PlugInWatermark) + 1, 0x41); },
     [](const PlugInSettings& settings) {
         PlugInWatermark read;
         // The fill pattern shows whether a refused read wrote into the record; its first byte is
         // checked below.
         std::memset(&read, 0x5A, sizeof(read));
         EXPECT_FALSE(settings.ReadWatermark(u"Long", &read));
         EXPECT_EQ(0x5A, reinterpret_cast<const BYTE*>(&read)[0]);
         EXPECT_FALSE(settings.WatermarkExists(u"Long"));
         // Counting takes in the registry value whatever its size, while reading and the existence
         // check want a record that fits.
         EXPECT_EQ(1u, settings.CountWatermarks());
     }},
    {"a short watermark record is read over the defaults",
     [] {
         const std::u16string name = u"Court";
         // Only 12 bytes, five letters and the terminator. They land in the name, which therefore
         // has to stay at the start of the record.
         Put(HKEY_CURRENT_USER, UserKey() + u"\\Watermarks", u"Court", REG_BINARY, name.c_str(),
             DWORD((name.size() + 1) * 2));
     },
     [](const PlugInSettings& settings) {
         PlugInWatermark read;
         // With this pattern in the record beforehand, the default values checked below can only
         // come from the read itself.
         std::memset(&read, 0x5A, sizeof(read));
         EXPECT_TRUE(settings.ReadWatermark(u"Court", &read));
         EXPECT_EQ(u"Court", std::u16string(read.name));
         EXPECT_EQ(u"Arial", std::u16string(read.faceName));
         EXPECT_EQ(72u, read.fontSize);
         EXPECT_EQ(100, read.intensity);
         EXPECT_EQ(1, read.unit);
     }},
    {"storing a new name raises the count, an existing one keeps it, deleting lowers it", [] {},
     [](const PlugInSettings& settings) {
         // Without a stored value the count reads as 0, whereas StoredCount would answer
         // 0xFFFFFFFF here.
         EXPECT_EQ(0u, settings.ReadWatermarkCount());
         const PlugInWatermark first = Named(u"Un"), second = Named(u"Deux");
         EXPECT_TRUE(settings.StoreWatermark(&first));
         EXPECT_EQ(1u, StoredCount());
         PlugInWatermark changed = Named(u"Un");
         // Same name, other font size: the store has to replace the record, and the 20 read back
         // below proves it did.
         changed.fontSize = 20;
         EXPECT_TRUE(settings.StoreWatermark(&changed));
         EXPECT_EQ(1u, StoredCount());
         EXPECT_TRUE(settings.StoreWatermark(&second));
         EXPECT_EQ(2u, StoredCount());
         PlugInWatermark read;
         EXPECT_TRUE(settings.ReadWatermark(u"Un", &read));
         EXPECT_EQ(20u, read.fontSize);
         EXPECT_TRUE(settings.DeleteWatermark(u"Un"));
         EXPECT_EQ(1u, StoredCount());
         // The second delete finds nothing and must not lower the count again, or it would drop to
         // 0 with one watermark left.
         EXPECT_FALSE(settings.DeleteWatermark(u"Un"));
         EXPECT_EQ(1u, StoredCount());
         EXPECT_EQ(1u, settings.CountWatermarks());
     }},
    {"a fax record outside 1 to 4748 bytes is refused",
     [] { PutBytes(HKEY_CURRENT_USER, UserKey(), u"FaxInfo", sizeof(PlugInFaxInfo) + 1, 0x01); },
     [](const PlugInSettings& settings) {
         PlugInFaxInfo fax;
         // A refused read leaves the pattern alone, so the two-byte field still reads 0x5A5A.
         std::memset(&fax, 0x5A, sizeof(fax));
         EXPECT_FALSE(settings.ReadFaxInfo(&fax));
         EXPECT_EQ(0x5A5A, fax.resolution);
         std::memset(&fax, 0x07, sizeof(fax));
         // Writing replaces the oversized value altogether: the comparison below covers its length
         // as well as its bytes.
         EXPECT_TRUE(settings.WriteFaxInfo(&fax));
         EXPECT_EQ(std::vector<BYTE>(sizeof(PlugInFaxInfo), 0x07), Get(HKEY_CURRENT_USER, UserKey(), u"FaxInfo"));
     }},
    {"profiles live below the settings key", [] {},
     [](const PlugInSettings& settings) {
         // The key did not exist before, so opening a profile creates it. The caller owns the
         // handle and closes it.
         HKEY profile = settings.OpenProfileKey(u"Bureau");
         ASSERT_NE(nullptr, profile);
         RegCloseKey(profile);
         EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, UserKey() + u"\\Profiles\\Bureau"));
         // An empty profile name is accepted too and yields a key that the caller closes.
         HKEY all = settings.OpenProfileKey(u"");
         ASSERT_NE(nullptr, all);
         RegCloseKey(all);
     }},
};

TEST(PlugInSettings, EdgeCasesOfTheStore)
{
    for (const TSettingsCase& row : kCases) {
        SCOPED_TRACE(row.name);
        // Has to come before the arrange step, since UserKey and DefaultKey read g_driver when
        // they are called.
        g_driver = u"QV PostScript " + QvUtf16(row.name);
        row.arrange();
        // The settings object is made after the registry is arranged and lives until the check
        // returns.
        row.check(PlugInSettings(g_driver));
    }
}

// A printer whose level-2 record cannot be read has no settings key: no
// operation touches the registry.
TEST(PlugInSettings, APrinterWithoutItsRecordHasNoSettings)
{
    g_driver = u"QV PostScript";
    // With a full default library present, a seeding that wrongly went ahead would have something
    // to copy and so would show.
    DefaultUserLibrary();
    // The cast picks the constructor that takes a printer handle, not the one that takes a
    // driver's name.
    const PlugInSettings settings(static_cast<HANDLE>(nullptr));
    EXPECT_FALSE(settings.HasKey());
    settings.SeedFromDefaultUser();
    PlugInWatermark watermark = Named(u"Un");
    EXPECT_FALSE(settings.StoreWatermark(&watermark));
    EXPECT_FALSE(settings.WriteLastUserName(u"ANNE"));
    EXPECT_EQ(0u, settings.CountWatermarks());
    EXPECT_EQ(nullptr, settings.OpenProfileKey(u"Bureau"));
    // Looks well above the driver's own key, so a write under any driver name would be noticed. It
    // needs a registry without the keys the rows above make.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Hallvik"));
}

// The watermark list of the pages: every name that fits a watermark's own
// field, in the registry's order, wide enough for the longest; a name too
// long for the field is counted but not listed.
TEST(PlugInSettings, FillsAListWithTheWatermarkNames)
{
    g_driver = u"QV PostScript List";
    // The list box has no sort style, so its items stay in the order in which they were added.
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, list);
    const PlugInSettings settings(g_driver);
    EXPECT_FALSE(settings.FillWatermarkList(list)) << "no watermarks key yet";
    // Not in alphabetical order, so the comparison below would notice a sorted list.
    for (const char16_t* name : {u"Court", u"Un nom plus long", u"Moyen"}) {
        const PlugInWatermark mark = Named(name);
        ASSERT_TRUE(settings.StoreWatermark(&mark));
    }
    // A name of 130 characters does not fit the 128 units of a watermark's name. It is written
    // directly, past the store.
    PutBytes(HKEY_CURRENT_USER, UserKey() + u"\\Watermarks", std::u16string(130, u'L'), 10, 0x01);
    ASSERT_TRUE(settings.FillWatermarkList(list));
    std::vector<std::string> names;
    for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
        char text[200] = "";
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        names.push_back(text);
    }
    EXPECT_EQ((std::vector<std::string>{"Court", "Un nom plus long", "Moyen"}), names);
    // The three listed names and the one that is too long.
    EXPECT_EQ(4u, settings.CountWatermarks());
    HDC dc = GetDC(list);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    ReleaseDC(list, dc);
    // A width of zero would let the next check pass without proving anything.
    EXPECT_GT(metrics.tmMaxCharWidth, 0);
    // The longest listed name, "Un nom plus long", has 16 characters, each reckoned at the font's
    // widest. The name of 130 characters does not count towards the width.
    EXPECT_EQ(metrics.tmMaxCharWidth * 16, SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0));
    DestroyWindow(list);
}

}
