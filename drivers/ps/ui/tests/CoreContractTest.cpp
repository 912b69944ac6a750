// The core's services as the property pages call them, each row a result
// the pages rely on, on a printer of the package's driver; where the core's
// own description of a service differs from what the pages were told, the
// core's holds and the row says so. Then the option entries' link data on
// the maker-style PPDs, read as the pages read them.
#include "ConstraintPrinter.h"
#include "FixturePpds.h"
#include "ParsedPpd.h"

#include <cstring>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Window.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/Security.h"
#include "platform/win32/Utf16.h"
#include "ui/CompanionFiles.h"
#include "ui/DevModeServices.h"
#include "ui/FormIcons.h"
#include "ui/HlvSpooler.h"
#include "ui/OptionControls.h"
#include "ui/Overlays.h"
#include "ui/OwnPages.h"
#include "ui/PpdQuery.h"
#include "ui/PrinterPorts.h"
#include "ui/PrinterRecords.h"
#include "ui/PrinterUserKey.h"
#include "ui/PropSheetServices.h"
#include "ui/PsForms.h"
#include "ui/SheetFrame.h"
#include "ui/SheetStrings.h"
#include "ui/StrCopy.h"
#include "ui/UninstallLog.h"
#include "ui/UserCountry.h"
#include "ui/WebAccess.h"

namespace {

typedef std::vector<BYTE> Bytes;

const char kPrinter[] = "Hallvik Constraints";
const char16_t kPrinterW[] = u"Hallvik Constraints";

// The common CRC-32 (reflected 0xEDB88320, all bits set at the start, the
// result inverted), bit by bit.
DWORD CommonCrc32(const BYTE* bytes, size_t length)
{
    DWORD crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        // Subtracting the low bit from zero gives a mask of all ones when that bit is set and zero
        // when it is clear, so the polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Reads any list entry through its LISTOBJ head, so the pointer must be to something that starts
// with one. A null gives lower-case "none", which stays distinct from a real PPD option called
// "None".
std::string Name(const void* entry)
{
    return entry ? ((const LISTOBJ*)entry)->name : "none";
}

// Adds registry and printer data helpers to the constraint printer. They go to the system calls
// directly rather than through the core, so a row checks the core's services against an
// independent reading.
class CoreContract : public ConstraintPrinter
{
protected:
    void SetPrinterValue(const char16_t* name, DWORD type, const void* data, DWORD size)
    {
        // A failed assertion here leaves only this helper: the failure is recorded, but the
        // calling test runs on. The size is in bytes and, for strings, includes the terminator.
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_printer, name, type, (LPBYTE)data, size)) << QvUtf8(name);
    }
    bool PrinterValueExists(const char16_t* name)
    {
        DWORD type = 0, needed = 0;
        // Asks for the size only. With no buffer, a value that holds data answers ERROR_MORE_DATA,
        // so that status counts as present just as success does.
        const DWORD status = GetPrinterDataW(m_printer, name, &type, nullptr, 0, &needed);
        return status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
    }
    static bool KeyExists(HKEY root, const std::u16string& path)
    {
        HKEY key = nullptr;
        // Opens and never creates, so asking leaves the registry as it was. Any failure to open
        // counts as absent, a refused access included.
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    static void SetCountry(const char* code)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        // The country is stored as text, and the length counts the terminating null, as REG_SZ
        // data requires.
        RegSetValueExA(key, "iCountry", 0, REG_SZ, (const BYTE*)code, DWORD(std::strlen(code) + 1));
        RegCloseKey(key);
    }
};

// Runs through what is kept at the printer: raw values, the access trial, overlays, the Type 1
// table, web access settings, the port and the printer record. Most parts first show the answer
// with nothing stored, then store a value and read it back, so the order within a part matters.
TEST_F(CoreContract, PrinterDataIsReadWrittenAndTriedThroughTheSerialisedCalls)
{
    const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(DWORD(ERROR_SUCCESS), HlvSetPrinterData(m_printer, u"Probe", REG_BINARY, (LPBYTE)eight, 8));
    // A too small buffer is no failure a retry mends: it comes back at once.
    BYTE small[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    DWORD type = 0, needed = 0;
    EXPECT_EQ(DWORD(ERROR_MORE_DATA), HlvGetPrinterData(m_printer, u"Probe", &type, small, sizeof(small), &needed));
    EXPECT_EQ(8u, needed);
    // Cleared so that the 8 checked below must come from the size-only call and not from the call
    // before it.
    needed = 0;
    EXPECT_EQ(DWORD(ERROR_MORE_DATA), HlvGetPrinterData(m_printer, u"Probe", &type, nullptr, 0, &needed))
        << "the size-only call";
    EXPECT_EQ(8u, needed);
    BYTE read[8] = {};
    EXPECT_EQ(DWORD(ERROR_SUCCESS), HlvGetPrinterData(m_printer, u"Probe", &type, read, sizeof(read), &needed));
    EXPECT_EQ(DWORD(REG_BINARY), type);
    EXPECT_EQ(Bytes(eight, eight + 8), Bytes(read, read + 8));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), HlvGetPrinterData(m_printer, u"Missing", &type, read, sizeof(read), &needed));

    EXPECT_TRUE(CanAccessPrinterData(m_printer));
    EXPECT_FALSE(PrinterValueExists(u"TempAccessData")) << "the test value is deleted again";
    // A second handle to the same printer with the use right alone; m_printer keeps its own rights
    // for the rows that follow.
    PRINTER_DEFAULTSA use = {nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE user = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>(kPrinter), &user, &use));
    EXPECT_FALSE(CanAccessPrinterData(user)) << "a printer opened without the right to change it";
    ClosePrinter(user);

    // Overlays: the count and the names "Macro" followed by the number.
    EXPECT_EQ(0, GetNumberOfOverlays(m_printer));
    const DWORD two = 2;
    SetPrinterValue(u"Number of Macros", REG_DWORD, &two, sizeof(two));
    // Ten bytes are the four letters and the terminator at two bytes each.
    SetPrinterValue(u"Macro1", REG_SZ, u"Logo", 10);
    SetPrinterValue(u"Macro2", REG_SZ, u"Form", 10);
    EXPECT_EQ(2, GetNumberOfOverlays(m_printer));
    // A private heap for the calls that take one. Destroying it at the end of the test releases
    // whatever they took from it, so the overlay names are not freed one by one.
    HANDLE heap = HeapCreate(0, 0, 0);
    // The third row asks past the stored count of 2 and expects null, which is compared as "none".
    for (const auto& [n, name] : std::vector<std::pair<DWORD, const char*>>{{1, "Logo"}, {2, "Form"}, {3, nullptr}}) {
        LPWSTR got = GetOverlayName(heap, m_printer, n);
        EXPECT_EQ(std::string(name ? name : "none"), got ? QvUtf8(got) : "none") << n;
    }

    // Starts at a value no row expects, so the 0 below shows that the call sets the size itself.
    DWORD size = 77;
    LPBYTE table = CurrentType1DownloadTable(m_printer, &size);
    ASSERT_NE(nullptr, table) << "the built-in empty table";
    EXPECT_EQ(0u, size);
    // Although the size is 0, two zero bytes can be read: an empty list of null-terminated names
    // still has its end mark.
    EXPECT_EQ(0, table[0]);
    EXPECT_EQ(0, table[1]);
    FreeType1DownloadTable(table);
    // The array is 16 bytes: "Courier" and its null make 8, "Symbol" and its null make 7, and the
    // literal's own terminator is the extra null that ends the list. sizeof carries that last null
    // into the stored table.
    const BYTE fonts[] = "Courier\0Symbol\0";
    EXPECT_TRUE(SaveType1DownloadTable(m_printer, fonts, sizeof(fonts)));
    table = CurrentType1DownloadTable(m_printer, &size);
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(Bytes(fonts, fonts + sizeof(fonts)), Bytes(table, table + size));
    FreeType1DownloadTable(table);
    EXPECT_EQ(2u, GetDefdownloadFmt());

    // Web access: -1 exactly when "IsSupported" was asked for and is unreadable.
    EcommRegData settings = {};
    EXPECT_EQ(ECOMM_FAILED, GetRegEcomm(ECOMM_SUPPORTED, &settings, u""));
    EXPECT_EQ(0, GetRegEcomm(ECOMM_CONFIGURATION_FILE, &settings, u""));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Hallvik\\Web_Access\\Hallvik", 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // Four bytes are the digit and its terminator in UTF-16.
    RegSetValueExW(key, u"IsSupported", 0, REG_SZ, (const BYTE*)u"1", 4);
    RegCloseKey(key);
    EXPECT_EQ(0, GetRegEcomm(ECOMM_SUPPORTED, &settings, u"")) << "an empty manufacturer is the maker";
    EXPECT_EQ(u"1", std::u16string(settings.isSupported));
    // A manufacturer given by name is looked up under its own key. The value just stored for the
    // maker does not stand in for it.
    EXPECT_EQ(ECOMM_FAILED, GetRegEcomm(ECOMM_SUPPORTED, &settings, u"Lexi"));

    char port[64] = {};
    EXPECT_TRUE(GetFirstPrinterPort(heap, m_printer, port));
    EXPECT_EQ("LPT1:", std::string(port));
    LPBYTE record = MyGetPrinter(m_printer, 2);
    ASSERT_NE(nullptr, record);
    // The name is compared while the record is still held; FreeRecord comes only afterwards.
    EXPECT_EQ(std::u16string(kPrinterW), std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(record)->pPrinterName));
    FreeRecord(record);
    HeapDestroy(heap);
}

// The current user's key is the only one the driver writes: the default
// user's is read, never created or written, also when the user's own key
// cannot be had.
TEST_F(CoreContract, TheDefaultUsersKeyIsOnlyRead)
{
    const std::u16string own = std::u16string(u"Software\\Hallvik\\Printers\\") + kPrinterW;
    // HKEY_USERS holds the default user's hive under ".DEFAULT"; below that the path is the same
    // as the current user's.
    const std::u16string defaults = u".DEFAULT\\" + own;
    HKEY key = nullptr;
    // The last argument asks for write access when TRUE and for reading when FALSE. The handle
    // must stay null on failure, which the next row checks.
    EXPECT_FALSE(GetPrtObjUserRegHandle(m_printer, HKEY_USERS, &key, TRUE));
    EXPECT_EQ(nullptr, key);
    EXPECT_FALSE(KeyExists(HKEY_USERS, defaults)) << "nothing is made under the default user";

    // The user's own key readable only: a write cannot reach it.
    BYTE everyone[16] = {};
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    ASSERT_TRUE(InitializeSid(everyone, &world, 1));
    *GetSidSubAuthority(everyone, 0) = 0;
    // The list needs 28 bytes: 8 for its head and 20 for the one entry with the 12-byte SID in it.
    BYTE aclBytes[128] = {};
    PACL acl = reinterpret_cast<PACL>(aclBytes);
    ASSERT_TRUE(InitializeAcl(acl, sizeof(aclBytes), ACL_REVISION));
    // The only entry allows reading. A list that is present denies whatever no entry allows, so
    // opening the key for writing is refused to everyone.
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone));
    SECURITY_DESCRIPTOR absolute = {};
    InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE);
    BYTE descriptor[256] = {};
    // Goes in as the room in the buffer; the call replaces it with the length it needs or used.
    DWORD length = sizeof(descriptor);
    ASSERT_TRUE(MakeSelfRelativeSD(&absolute, descriptor, &length));
    // The key is made with full access because changing its access list needs that right. The
    // restriction holds for handles opened later, not for this one, so it is closed before the
    // trial.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, own.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor));
    RegCloseKey(key);
    // Closing a key leaves the variable's old value, so it is cleared for the null check after the
    // refused write.
    key = nullptr;
    EXPECT_FALSE(GetPrtObjUserRegHandle(m_printer, HKEY_CURRENT_USER, &key, TRUE));
    EXPECT_EQ(nullptr, key);
    EXPECT_FALSE(KeyExists(HKEY_USERS, defaults)) << "no write falls back to the default user";
    EXPECT_TRUE(GetPrtObjUserRegHandle(m_printer, HKEY_CURRENT_USER, &key, FALSE)) << "reading still works";
    RegCloseKey(key);

    // The test makes the default user's key itself, and only now: any earlier and the two checks
    // that the driver made none would fail.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_USERS, defaults.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    RegCloseKey(key);
    key = nullptr;
    EXPECT_TRUE(GetPrtObjUserRegHandle(m_printer, HKEY_USERS, &key, FALSE)) << "the default user's is read";
    RegCloseKey(key);
}

// Covers the services that read or change the device mode: its CRC, the halftone screens, the
// paper search, the duplex names and the change notice. All but the last work on a local copy; the
// change notice is given the fixture's own data.
TEST_F(CoreContract, DevModeServicesGiveWhatThePagesRelyOn)
{
    // A copy, so the changes made to it below do not reach the fixture's device mode.
    PSDEVMODE devMode = m_uiData->devMode;
    devMode.dm.dmFields &= ~DWORD(DM_COLLATE);
    const DWORD without = Filter_CalcCRC32(&devMode);
    EXPECT_EQ(0u, devMode.dm.dmFields & DM_COLLATE) << "the fields are given back";
    PSDEVMODE collate = devMode;
    collate.dm.dmFields |= DM_COLLATE;
    EXPECT_EQ(without, Filter_CalcCRC32(&collate)) << "the same with and without the bit";
    // The CRC is expected over the first dmSize bytes, the public part; the driver's private data
    // behind it does not count. CommonCrc32 ends by inverting its register, so the ~ in the rows
    // below takes that last step back.
    const size_t publicPart = devMode.dm.dmSize;
    EXPECT_NE(~CommonCrc32((const BYTE*)&devMode, publicPart), without) << "the bit is forced on";
    // The core's own CRC: the common one's complement.
    EXPECT_EQ(~CommonCrc32((const BYTE*)&collate, publicPart), without);

    // Halftone screens of the print quality.
    std::memset(devMode.htScreens, 0, sizeof(devMode.htScreens));
    // With all screens zeroed no entry fits 600, and the answers are the fallbacks 60 and 45.
    devMode.dm.dmPrintQuality = 600;
    EXPECT_EQ(60, GetCurrentFreq(&devMode));
    EXPECT_EQ(45, GetCurrentAng(&devMode));
    devMode.htScreens[2] = HTSCREEN{600, 600, 85, 30};
    devMode.htScreens[5] = HTSCREEN{600, 600, 100, 15};
    // This entry shares the first resolution, 600, but its second is 300, so it must not count as
    // a match.
    devMode.htScreens[6] = HTSCREEN{600, 300, 70, 20};
    EXPECT_EQ(85, GetCurrentFreq(&devMode)) << "the first match";
    EXPECT_EQ(30, GetCurrentAng(&devMode));
    // The setters change each matching entry, while the getters read only the first. Entries 2 and
    // 5 therefore both become 120 and 10, entry 6 keeps 70 and 20, and the zeroed entry 0 stays
    // zero.
    SetCurrentFreq(&devMode, 120);
    SetCurrentAng(&devMode, 10);
    for (const auto& [entry, frequency, angle] :
         std::vector<std::tuple<int, WORD, WORD>>{{2, 120, 10}, {5, 120, 10}, {6, 70, 20}, {0, 0, 0}}) {
        EXPECT_EQ(frequency, devMode.htScreens[entry].frequency) << entry;
        EXPECT_EQ(angle, devMode.htScreens[entry].angle) << entry;
    }
    devMode.dm.dmPrintQuality = 1200;
    // Taken after the quality is set to 1200, so the comparison of the whole structure shows only
    // what the setter does.
    const PSDEVMODE before = devMode;
    SetCurrentFreq(&devMode, 99);
    EXPECT_EQ(0, std::memcmp(&before, &devMode, sizeof(devMode))) << "nothing when none matches";

    // Papers: by number, by form name, else the locale's, else 0xFFFF.
    const PAPERNAME names[2] = {u"Letter", u"A4"};
    const WORD numbers[2] = {1, 9};
    const PAPERNAME others[2] = {u"Tabloid", u"B5"};
    const WORD otherNumbers[2] = {3, 13};
    // The number 9 stands at position 1 of the list: the answer is the position, not the paper
    // number.
    devMode.dm.dmPaperSize = 9;
    EXPECT_EQ(1, SearchPaper(&devMode, 2, names, numbers));
    // 300 is in neither list, so the form name decides. "letter" finds "Letter" at position 0,
    // which shows that case does not matter.
    devMode.dm.dmPaperSize = 300;
    std::memcpy(devMode.dm.dmFormName, u"letter", sizeof(u"letter"));
    EXPECT_EQ(0, SearchPaper(&devMode, 2, names, numbers));
    // Here the number, the form name and the locale's paper all miss, which leaves 0xFFFF.
    EXPECT_EQ(0xFFFF, SearchPaper(&devMode, 2, others, otherNumbers));

    EXPECT_EQ(std::string("DuplexNoTumble"), MapDevModeDuplexOption(DMDUP_VERTICAL));
    EXPECT_EQ(std::string("DuplexTumble"), MapDevModeDuplexOption(DMDUP_HORIZONTAL));

    // A change forgets the 20-byte profile reference at 1720 (kind and
    // identifier), not the CRC at 1740 after it; the second form neither.
    HWND sheet = CreateWindowExA(0, "STATIC", "sheet", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    HWND page = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, sheet, nullptr, nullptr, nullptr);
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "_No_RstPrPf" : "HlvPropSheet_Changed");
        BYTE* bytes = reinterpret_cast<BYTE*>(&m_uiData->devMode);
        // Marks 32 bytes: 4 before the reference, the 20 of the reference and 8 after it. The
        // three byte rows below then show exactly where the clearing starts and stops.
        std::memset(bytes + 1716, 0x5A, 32);
        // Set so that the 0 expected below must come from the call; both forms reset it.
        m_uiData->saved = 1;
        if (keep)
            HlvPropSheet_Changed_No_RstPrPf(page, m_uiData);
        else
            HlvPropSheet_Changed(page, m_uiData);
        EXPECT_EQ(0u, m_uiData->saved);
        EXPECT_EQ(Bytes(4, 0x5A), Bytes(bytes + 1716, bytes + 1720));
        EXPECT_EQ(Bytes(20, keep ? 0x5A : 0), Bytes(bytes + 1720, bytes + 1740));
        EXPECT_EQ(Bytes(8, 0x5A), Bytes(bytes + 1740, bytes + 1748));
    }
    // Destroying the sheet window destroys its child, the page, as well.
    DestroyWindow(sheet);
}

// Goes from plain list lookups through feature and option queries to the conflict services.
// Positions count from 0 and follow the order in the PPD.
TEST_F(CoreContract, PpdListsFindersAndConflicts)
{
    const PPDOBJ* ppd = m_uiData->ppd;
    LISTOBJ* features = (LISTOBJ*)ppd->features;
    EXPECT_EQ("Duplex", Name(LISTOBJ_Find(features, "Duplex")));
    EXPECT_EQ("none", Name(LISTOBJ_Find(features, "Missing")));
    UIGROUP* slots = Feature("InputSlot");
    ASSERT_NE(nullptr, slots);
    LISTOBJ* options = (LISTOBJ*)slots->options;
    EXPECT_EQ("Tray1", Name(LISTOBJ_FindIndexed(options, 0)));
    EXPECT_EQ("Tray3", Name(LISTOBJ_FindIndexed(options, 2)));
    // The slots are Tray1, Tray2, Tray3 and Manual at positions 0 to 3, so 4 is the first one past
    // the end.
    EXPECT_EQ("none", Name(LISTOBJ_FindIndexed(options, 4)));
    // A value no lookup here gives, so the 3 below must have been written by the call.
    WORD index = 0xEEEE;
    EXPECT_EQ("Manual", Name(LISTOBJ_FindItemIndex(options, "Manual", &index)));
    EXPECT_EQ(3, index);
    EXPECT_EQ("none", Name(LISTOBJ_FindItemIndex(options, "Tray9", &index)));
    EXPECT_EQ("Tray1", Name(UIGROUP_GetOptions(slots)));
    EXPECT_EQ(4u, UIGROUP_CountOptions(slots));

    EXPECT_TRUE(PpdSupportDuplex(ppd));
    // A PPD with nothing but a page size: having no Duplex feature at all is what makes the answer
    // no.
    ParsedPpd simplex("*PPD-Adobe: \"4.3\"\n*NickName: \"Simplex\"\n*OpenUI *PageSize: PickOne\n"
                      "*DefaultPageSize: A4\n*PageSize A4: \"\"\n*CloseUI: *PageSize\n");
    ASSERT_NE(nullptr, simplex.Get());
    EXPECT_FALSE(PpdSupportDuplex(simplex.Get()));
    // The feature services take positions, so these are looked up by name instead of being written
    // as numbers that would depend on the PPD's order.
    WORD duplex = 0, duplexer = 0;
    ASSERT_NE(nullptr, LISTOBJ_FindItemIndex(features, "Duplex", &duplex));
    ASSERT_NE(nullptr, LISTOBJ_FindItemIndex(features, "Duplexer", &duplexer));
    EXPECT_TRUE(FeatureSelectionNone(ppd, duplex, 0)) << "Duplex None";
    EXPECT_FALSE(FeatureSelectionNone(ppd, duplex, 1));
    EXPECT_TRUE(FeatureSelectionNone(ppd, duplexer, 0)) << "Duplexer False";
    UIGROUP* group = nullptr;
    OPTIONHEAD* option = nullptr;
    EXPECT_TRUE(PpdFindFeatureSelection(ppd, duplex, 2, &group, &option));
    EXPECT_EQ("DuplexTumble", Name(option));
    // 255 marks a feature with nothing selected, so it is not taken as a position.
    EXPECT_FALSE(PpdFindFeatureSelection(ppd, duplex, 255, &group, &option)) << "no selection";
    EXPECT_EQ(nullptr, PpdFindCollateCode(ppd, TRUE)) << "no Collate feature";
    WCHAR text[SHEET_OPTION_STRING] = {};
    EXPECT_TRUE(GetFeatureString(m_uiData, "Duplex", text));
    EXPECT_EQ(u"Two-Sided", std::u16string(text));
    EXPECT_TRUE(GetOptionString(m_uiData, "Duplexer", text));
    EXPECT_EQ(u"Duplex Unit", std::u16string(text));
    EXPECT_FALSE(GetFeatureString(m_uiData, "Duplexer", text)) << "an installable feature";

    // Two conflicts; the enumeration stops at the callback's 0 and counts
    // what it reported, as the core's conflict checks do.
    Select({"Duplex=DuplexNoTumble", "Duplexer=False"});
    // Counts its calls through the context pointer, since a lambda used as a plain callback cannot
    // capture. Returning FALSE ends the enumeration.
    auto stopAtFirst = [](UIGROUP*, OPTIONHEAD*, UIGROUP*, OPTIONHEAD*, LPVOID context) -> BOOL {
        ++*(int*)context;
        return FALSE;
    };
    int calls = 0;
    // Two conflicts exist, but the callback stops at the first, so both the result and the call
    // count are 1. Without a callback nothing stops the run and the next count is 2.
    EXPECT_EQ(1, EnumConstraintConflicts(m_uiData, &m_uiData->devMode, stopAtFirst, &calls));
    EXPECT_EQ(1, calls);
    EXPECT_EQ(2, EnumConstraintConflicts(m_uiData, &m_uiData->devMode, nullptr, nullptr));
    // "None" is the Duplex option proposed to settle the conflict, not the "none" that Name gives
    // for a null.
    EXPECT_EQ("None", Name(GetConstraintConflictResolution(Feature("Duplex"), m_uiData, &m_uiData->devMode)));
    m_uiData->conflictsIgnored = 1;
    EXPECT_FALSE(HandleConstraintConflicts(Feature("Duplex"), nullptr, m_uiData)) << "ignored: no dialog, 0";
    EXPECT_FALSE(HandleConstraintConflicts(nullptr, nullptr, m_uiData));
}

TEST_F(CoreContract, TextsNamesAndPaths)
{
    // Envelopes by the language module's words 135 ("Envelope") and 136 ("Env").
    for (const auto& [form, icon] : std::vector<std::pair<const char16_t*, DWORD>>{
             {u"Envelope #10", 64010}, {u"Env C5", 64010}, {u"DL Env", 64010}, {u"Envelopes", 64010},
             {u"Environment", 64054}, {u"Letter", 64054}, {u"", 64054}}) {
        // "Envelope" counts even when letters follow, as in "Envelopes", while "Env" must stand as
        // a word of its own: "Env C5" and "DL Env" match but "Environment" does not.
        EXPECT_EQ(icon, GetFormIconID(form)) << QvUtf8(form);
    }

    // Pairs the wide and the ANSI getter of one file with the single name both must give, so the
    // two forms cannot drift apart.
    struct TFileName {
        LPCWSTR (*wide)();
        LPCSTR (*ansi)();
        const char* name;
    };
    const TFileName files[] = {
        {GetFileName_StatusWindowEXE, GetFileName_StatusWindowEXE_A, "KQstat.exe"},
        {GetFileName_EDFUtilDLL, GetFileName_EDFUtilDLL_A, "KQDRVED.DLL"},
        {GetFileName_CFIUtilUtilDLL, GetFileName_CFIUtilUtilDLL_A, "KQDRVPU.DLL"},
        {GetFileName_DrvDDIRIPHandlerDLL, GetFileName_DrvDDIRIPHandlerDLL_A, "ZOZADEV.DLL"},
        {GetFileName_DrvUIHandlerDLL, GetFileName_DrvUIHandlerDLL_A, "KQDRVUI.DLL"},
        {GetFileName_DrvUIHandlerLangResDLL, GetFileName_DrvUIHandlerLangResDLL_A, "KQDRVDL.DLL"},
        {GetFileName_DrvFontResDLL, GetFileName_DrvFontResDLL_A, "KQDRVDF.DLL"},
        {GetFileName_DrvShellExtensionDLL, GetFileName_DrvShellExtensionDLL_A, "KQDRVSE.DLL"},
        {GetFileName_BiDiUpdateUtilDLL, GetFileName_BiDiUpdateUtilDLL_A, "KQDRVBJ.DLL"},
        {GetFileName_PrtBitmapUtilDLL, GetFileName_PrtBitmapUtilDLL_A, "KQDRVBT.DLL"},
        {GetFileName_PostInstallUtil, GetFileName_PostInstallUtil_A, "ZAVOVAV.EXE"},
        {GetFileName_MainToolkitUIUtilDLL, GetFileName_MainToolkitUIUtilDLL_A, "REDUVAR.DLL"},
        {GetFileName_MainToolkitUILangResUtilDLL, GetFileName_MainToolkitUILangResUtilDLL_A, "KQDRVTF.DLL"},
        {GetFileName_MainToolkitUtilDLL, GetFileName_MainToolkitUtilDLL_A, "KQDRVTD.DLL"},
        {GetFileName_TavroDLL, GetFileName_TavroDLL_A, "KQCOMM.DLL"},
    };
    for (const TFileName& file : files) {
        EXPECT_EQ(file.name, QvUtf8(file.wide()));
        EXPECT_EQ(file.name, std::string(file.ansi()));
    }

    for (const auto& [name, logo] : std::vector<std::pair<const char*, BOOL>>{
             {"Hallvik PS", TRUE}, {"HALLVIK Mono", TRUE}, {"hallvik", TRUE}, {"Hallvi", FALSE}, {"Lexi", FALSE}}) {
        // The name is copied into a writable buffer before the call. The rows show a prefix match
        // without regard to case: "HALLVIK Mono" passes, and "Hallvi", one letter short, does not.
        char text[32] = {};
        std::strcpy(text, name);
        EXPECT_EQ(logo, isHallvikLogo(0, text)) << name;
    }

    HWND list = CreateWindowExA(0, "LISTBOX", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, list);
    // The list box has no sort style, so entries keep this order. "Letter Small" comes first on
    // purpose: a prefix search for "LETTER" would stop at 0, and the expected 1 shows that the
    // whole text must match. "Lett" finds nothing for the same reason.
    for (const char* entry : {"Letter Small", "Letter", "A4"})
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)entry);
    for (const auto& [text, found] :
         std::vector<std::pair<const char*, int>>{{"LETTER", 1}, {"a4", 2}, {"Lett", -1}, {"B5", -1}}) {
        EXPECT_EQ(found, FindLBIndex(list, text)) << text;
    }
    DestroyWindow(list);

    // Bounded copies: at most the count, always terminated, the rest untouched.
    WCHAR wide[6];
    // The filler shows what a copy touches. With a count of 4, three letters and the terminator
    // fill positions 0 to 3, and position 4 must still hold the filler.
    std::fill(std::begin(wide), std::end(wide), u'#');
    CopyStr2Unicode(wide, "abcdefgh", 4);
    EXPECT_EQ(u"abc", std::u16string(wide));
    EXPECT_EQ(u'#', wide[4]);
    char narrow[6];
    std::memset(narrow, '#', sizeof(narrow));
    CopyUnicode2Str(narrow, u"abcdefgh", 4);
    EXPECT_EQ("abc", std::string(narrow));
    EXPECT_EQ('#', narrow[4]);
    std::fill(std::begin(wide), std::end(wide), u'#');
    CopyStringW(wide, u"abcdefgh", 4);
    EXPECT_EQ(u"abc", std::u16string(wide));
    EXPECT_EQ(u'#', wide[4]);
    EXPECT_EQ(u"KQDRVUI.DLL", std::u16string(StripDirPrefixW(u"C:\\Drivers\\3\\KQDRVUI.DLL")));
    EXPECT_EQ(u"plain", std::u16string(StripDirPrefixW(u"plain")));
    // A backslash separates registry keys, so a network printer's name could not be one key name.
    // Each backslash becomes a comma.
    LPWSTR fixed = FixPrtObjNameForReg(u"\\\\server\\queue");
    ASSERT_NE(nullptr, fixed);
    EXPECT_EQ(u",,server,queue", std::u16string(fixed));
    // The changed name comes from the process heap and is the caller's to free.
    HeapFree(GetProcessHeap(), 0, fixed);

    WCHAR path[16] = u"C:\\Drv";
    // Gives 1 when a backslash was added and 0 when one was already there, so a second call
    // changes nothing.
    EXPECT_EQ(1, AddBackSlashToPath(path));
    EXPECT_EQ(0, AddBackSlashToPath(path));
    EXPECT_EQ(u"C:\\Drv\\", std::u16string(path));

    HANDLE heap = HeapCreate(0, 0, 0);
    // The literal is split because a hex escape takes in all hex digits that follow, and the c of
    // "cher" is one. The two bytes are UTF-8 for a single letter.
    LPWSTR converted = GetStringFromAnsi("F\xC3\xA4" "cher", heap);
    ASSERT_NE(nullptr, converted);
    EXPECT_EQ(u"F\u00e4cher", std::u16string(converted));
    LPWSTR own = GetOurDirectory(m_printer, heap);
    ASSERT_NE(nullptr, own);
    const std::u16string directory = own;
    // The expected directory is derived from the installed driver file: everything before the last
    // backslash of its path.
    const std::string module = DriverPackage::DriverFile("KQDRVUI.DLL");
    EXPECT_EQ(QvUtf16(module.substr(0, module.rfind('\\'))), directory);
    EXPECT_NE(u'\\', directory.back()) << "no trailing backslash";
    LPWSTR help = GetHelpFileName(m_printer, heap);
    ASSERT_NE(nullptr, help);
    EXPECT_EQ(directory + u"\\dedudaz.evo", std::u16string(help));
    HeapDestroy(heap);

    // Boxes with the language module's caption and text.
    QvTakeMessageBoxes();
    // Sets the answer the next box gives, so GeneralMessage can return the user's choice without
    // waiting for anyone.
    QvScriptMessageBox(IDNO);
    EXPECT_EQ(IDNO, GeneralMessage(500, 502, MB_YESNO));
    ErrorMessage(500, 502);
    // Earlier records were taken before the two calls, so just these two boxes are left, in the
    // order they were shown.
    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(2u, boxes.size());
    for (const QvMessageBoxRecord& box : boxes) {
        EXPECT_EQ("KQDRVUI", box.caption);
        EXPECT_EQ("An error occurred in the printer driver.", box.text);
    }
    EXPECT_EQ(UINT(MB_YESNO), boxes[0].type);
    EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), boxes[1].type) << "a warning";

    // The core tells East Asia by the user's country.
    for (const auto& [country, farEast] :
         std::vector<std::pair<const char*, BOOL>>{{"81", TRUE}, {"886", TRUE}, {"49", FALSE}, {"1", FALSE}}) {
        // The values are telephone country codes: 81 is Japan, 886 Taiwan, 49 Germany and 1 the
        // United States. The rows change the setting within one process, so the answer has to
        // follow the current value.
        SetCountry(country);
        EXPECT_EQ(farEast, IsFarEast()) << country;
    }
}

// What the property sheet library is asked to show.
struct TOfferedPage {
    WORD templateId;
    HINSTANCE instance;
};
// A global because the recording callback uses no context of its own. It must be cleared before
// each sheet.
std::vector<TOfferedPage> g_offered;

LONG_PTR CALLBACK RecordingSheet(HANDLE, UINT function, LPARAM lParam1, LPARAM)
{
    if (function == CPSFUNC_ADD_PROPSHEETPAGEW) {
        const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam1);
        // The template is given as a number in place of a name pointer, so its low word is the
        // resource id.
        g_offered.push_back({WORD(reinterpret_cast<ULONG_PTR>(page->pszTemplate)), page->hInstance});
        // A page handle must not be zero, which would report a failure. Counting after the push
        // gives each page its own: 0x9001 for the first, 0x9002 for the next.
        return LONG_PTR(0x9000 + g_offered.size());
    }
    return 1;
}

// Each own page is the language module's template of its id.
TEST_F(CoreContract, PagesAreTemplatesOfTheLanguageModule)
{
    // The driver's own pages, not the component's: attached again without it.
    FreeUiData(m_uiData);
    m_uiData = nullptr;
    DrvProcessDetach();
    // Kept in step with the real state between detach and attach: if an assertion below ends the
    // test early, the flag still says that nothing is attached.
    m_attached = false;
    ASSERT_TRUE(QvRemoveModuleExport("KQDRVCU.DLL", nullptr));
    ASSERT_TRUE(DrvProcessAttach(m_module));
    m_attached = true;
    // The full order of the document sheet. 313, 312 and 308 need not be shown, so they are
    // missing from the list of required pages further down.
    const std::vector<WORD> documentOrder = {301, 316, 313, 300, 304, 302, 303, 312, 310, 317, 308, 165};
    for (bool device : {false, true}) {
        SCOPED_TRACE(device ? "device" : "document");
        g_offered.clear();
        UiData* uiData = FillUiData(m_printer, nullptr);
        ASSERT_NE(nullptr, uiData);
        uiData->printerProperties = device;
        PROPSHEETUI_INFO info = {};
        info.cbSize = sizeof(info);
        // Any recognisable value will do, since the recording callback ignores the handle.
        info.hComPropSheet = reinterpret_cast<HANDLE>(ULONG_PTR(0x700));
        info.pfnComPropSheet = &RecordingSheet;
        ASSERT_EQ(1, StartSheet(uiData, &info, 0, device ? &PrinterPages : &DocumentPages));
        std::vector<WORD> ids;
        for (const TOfferedPage& page : g_offered) {
            EXPECT_EQ(GetLangResModule(), page.instance) << page.templateId;
            ids.push_back(page.templateId);
        }
        if (device) {
            EXPECT_EQ((std::vector<WORD>{306, 311, 165}), ids);
        } else {
            // The shown pages keep the document sheet's order, the fixed ones among them.
            size_t at = 0;
            for (WORD id : ids) {
                // The position never moves back, so each id is sought from where the one before it
                // was found. With 300 found at position 3, a later 316, which stands at 1, runs to
                // the end and fails the check below.
                while (at < documentOrder.size() && documentOrder[at] != id)
                    ++at;
                EXPECT_LT(at, documentOrder.size()) << id << " out of order";
            }
            for (WORD id : {301, 316, 300, 304, 302, 303, 310, 317, 165})
                EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), id)) << id;
        }
        EndSheet(uiData, &info, 0);
    }
    QvRestoreModuleExports();
}

// The items of an option's "*KWEXT" entry, as the PPD's text gives them.
struct TLinkData {
    std::string drvCfg;
    std::string bidi;
    std::string bitmap;
    std::string optFeat;
};

// "feature option" -> its items, read from the text by a reader of its own.
std::map<std::string, TLinkData> KwextEntries(const std::string& text)
{
    std::map<std::string, TLinkData> entries;
    std::istringstream lines(text);
    // Points at the entry whose quoted value is still open, null between entries. Adding to a
    // std::map does not move its elements, so the pointer stays good.
    TLinkData* open = nullptr;
    for (std::string line; std::getline(lines, line);) {
        // PPD lines may end in CR LF and getline removes only the LF. A CR left behind would hide
        // the closing quote and become part of the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string body = line;
        if (line.rfind("*KWEXT", 0) == 0) {
            const size_t colon = line.find(": \"");
            if (colon == std::string::npos)
                continue;
            // The key is what stands between the 6 characters of "*KWEXT" and the colon. For a
            // line starting *KWEXTDuplex None: the colon is at 17, so 11 characters from position
            // 6 give "Duplex None".
            open = &entries[line.substr(6, colon - 6)];
            body = line.substr(colon + 3);
        } else if (!open) {
            continue;
        }
        // A quote at the end of the line closes the entry. It is removed before the item is split
        // so that it does not end up in the value.
        const bool closes = !body.empty() && body.back() == '"';
        if (closes)
            body.pop_back();
        const size_t at = body.find(": ");
        if (at != std::string::npos) {
            const std::string item = body.substr(0, at), value = body.substr(at + 2);
            if (item == "DrvCfg")
                open->drvCfg = value;
            else if (item == "Bidi")
                open->bidi = value;
            else if (item == "Bitmap")
                open->bitmap = value;
            else if (item == "OptFeat")
                open->optFeat = value;
        }
        // Closed only after the item is stored, because the last item may share its line with the
        // closing quote.
        if (closes)
            open = nullptr;
    }
    return entries;
}

std::string Numbers(const DWORD* numbers, WORD count, const char* separator)
{
    std::string out;
    // A null array or a count of 0 gives an empty text, which is what an entry without the item
    // compares to.
    for (WORD i = 0; numbers && i < count; ++i)
        out += (i ? separator : "") + std::to_string(numbers[i]);
    return out;
}

// Extension tag and value: the first two DrvCfg numbers; configuration
// text: "Bidi"; link kind and value: the first two "Bitmap" digits, linked
// feature: "OptFeat"; an output option's bins: all its "Bitmap" digits.
TEST(CoreContractLinkData, OptionEntriesCarryTheirPpdItems)
{
    std::vector<std::string> paths = {kMakerStylePpd};
    for (const TFixturePpd& fixture : FixturePpds())
        paths.push_back(fixture.path);
    size_t links = 0;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string text = ReadPpdText(path);
        ParsedPpd ppd(text);
        ASSERT_NE(nullptr, ppd.Get());
        const std::map<std::string, TLinkData> entries = KwextEntries(text);
        // Without entries the loop below would check nothing and still pass.
        ASSERT_FALSE(entries.empty());
        for (const auto& [key, expected] : entries) {
            SCOPED_TRACE(key);
            // The feature ends at the first blank and the rest is the option.
            const size_t blank = key.find(' ');
            const std::string feature = key.substr(0, blank), option = key.substr(blank + 1);
            // The memory sizes hang at the installed-memory feature's virtual memory lines.
            UIGROUP* group = feature == "VMOption" ? ppd->predefined[GROUP_VMOPTION] : ppd.Feature(feature.c_str());
            ASSERT_NE(nullptr, group);
            OPTIONHEAD* entry = (OPTIONHEAD*)LISTOBJ_Find((LISTOBJ*)group->options, option.c_str());
            ASSERT_NE(nullptr, entry);
            // Gives the address of the option's extension pointer, so two things are checked: that
            // there is such a place, and that the parser filled it.
            EXTOPTION** extension = UIOPTION_Extension(group, entry);
            ASSERT_NE(nullptr, extension);
            ASSERT_NE(nullptr, *extension);
            const EXTOPTION& data = **extension;
            // Only the first two numbers are read here; one missing from the text counts as 0.
            std::istringstream numbers(expected.drvCfg);
            DWORD tag = 0, value = 0;
            numbers >> tag >> value;
            // Must hold before the two elements are read, so it ends the test rather than letting
            // it go on.
            ASSERT_GE(data.drvCfgCount, 2);
            EXPECT_EQ(tag, data.drvCfg[0]) << "extension tag";
            EXPECT_EQ(value, data.drvCfg[1]) << "extension value";
            // An item the PPD leaves out is an empty text on this side, and a null from the parser
            // is taken as the same.
            EXPECT_EQ(expected.bidi, data.bidi ? data.bidi : "") << "configuration text";
            EXPECT_EQ(expected.optFeat, data.optFeat ? data.optFeat : "") << "linked feature";
            std::string digits;
            // Each character of the item is a number of its own: "312" becomes "3 1 2", the form
            // Numbers gives for the parsed array, so a difference in count shows as well.
            for (char digit : expected.bitmap)
                digits += std::string(digits.empty() ? "" : " ") + digit;
            EXPECT_EQ(digits, Numbers(data.bitmap, data.bitmapCount, " ")) << "link kind, value and bins";
            // A link needs both a kind and a value, so only entries with at least two digits
            // count.
            links += expected.bitmap.size() >= 2 ? 1 : 0;
        }
    }
    // The total runs over all the PPDs. It keeps the digit comparison from passing merely because
    // each entry was empty on both sides.
    EXPECT_GT(links, 0u) << "the maker-style PPD links options";
}

} // namespace
