// The services of the property sheets that the core builds: stored
// watermarks by name, registry and printer-data reads, the
// bidirectional module's answers, the EDF utility's presence, the font
// memory option, the user names of bins and media, the common-UI binding,
// the placeholders' records and the entries' bounded trace.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "ui/BinaryPpd.h"
#include "ui/CommonUi.h"
#include "ui/EntryTrace.h"
#include "ui/ModuleInit.h"
#include "ui/FontsPage.h"
#include "ui/PrinterChars.h"
#include "ui/BidiUpdate.h"
#include "ui/EdfRun.h"
#include "ui/SheetServices.h"
#include "ui/SimpleTextStore.h"
#include "ui/WatermarkRecord.h"

namespace {

// The tests count on these options and their order: three bins and two media types give the
// lengths of the user name lists, and Simm2 is option 2 of InstFontSimm when None is 0.
const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Services"
*LanguageLevel: "3"
*OpenUI *KWOutputBin: PickOne
*DefaultKWOutputBin: Bin1
*KWOutputBin Bin1: ""
*KWOutputBin Bin2: ""
*KWOutputBin Bin3: ""
*CloseUI: *KWOutputBin
*OpenUI *KWMediaType: PickOne
*DefaultKWMediaType: Plain
*KWMediaType Plain: ""
*KWMediaType Glossy: ""
*CloseUI: *KWMediaType
*OpenGroup: InstallableOptions
*OpenUI *InstFontSimm: PickOne
*DefaultInstFontSimm: None
*InstFontSimm None: ""
*InstFontSimm Simm1: ""
*InstFontSimm Simm2: ""
*CloseUI: *InstFontSimm
*CloseGroup: InstallableOptions
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";

// What one stored value should parse into. When parsed is FALSE the fields after it are not
// compared.
struct TWatermarkCase {
    const char* label;
    const char16_t* value;
    BOOL parsed;
    const char16_t* text;
    const char16_t* name;
    LONG size;
    DWORD color;
};

class WatermarkValues : public ::testing::TestWithParam<TWatermarkCase>
{
};

TEST_P(WatermarkValues, ParseIntoTheRecord)
{
    const TWatermarkCase& c = GetParam();
    WatermarkRecord record;
    // The record starts out filled with a nonzero pattern, so a field the parser leaves alone
    // shows up. In the short case the colour must become 0; left untouched it would be 0x5A5A5A5A.
    std::memset(&record, 0x5A, sizeof(record));
    const std::u16string value = c.value;
    // The length is given in characters and leaves out the terminator.
    EXPECT_EQ(c.parsed, ParseWatermarkValue(value.c_str(), DWORD(value.size()), &record));
    if (!c.parsed)
        return;
    EXPECT_EQ(std::u16string(c.text), std::u16string(record.text));
    EXPECT_EQ(std::u16string(c.name), std::u16string(record.name));
    EXPECT_EQ(c.size, record.size);
    EXPECT_EQ(c.color, record.color);
}

// Counting fields from 1, the text is field 1, the size field 5, the colour field 14, and the name
// is everything after the sixteenth comma, so "Na,me" stays whole. A value of five fields still
// parses: its name is taken from the text and its colour is 0. A name that is too long is cut, and
// a number too large for its field reads as -1. Only the empty value is refused here.
INSTANTIATE_TEST_SUITE_P(
    Stored, WatermarkValues,
    ::testing::Values(
        TWatermarkCase{"whole", u"Draft copy,Arial,2,0,720,45,1,10,-20,0,1,0,0,4294967295,100,1,Draft", TRUE,
                       u"Draft copy", u"Draft", 720, 0xFFFFFFFFu},
        TWatermarkCase{"short", u"Secret,Arial,0,0,360", TRUE, u"Secret", u"Secret", 360, 0},
        TWatermarkCase{"empty", u"", FALSE, u"", u"", 0, 0},
        TWatermarkCase{"nameWithCommas", u"T,F,0,0,1,0,0,0,0,0,0,0,0,0,0,0,Na,me", TRUE, u"T", u"Na,me", 1, 0},
        TWatermarkCase{"longName",
                       u"T,F,0,0,1,0,0,0,0,0,0,0,0,0,0,0,"
                       u"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN",
                       TRUE, u"T", u"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", 1, 0},
        TWatermarkCase{"hugeNumber", u"T,F,0,0,99999999999999999999", TRUE, u"T", u"T", -1, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(EntryTrace, FormatsTheEntryAndItsArgumentsWithinTheBuffer)
{
    struct TTraceCase {
        // The length of the string argument, the buffer size passed to the formatter and the
        // length it should report.
        size_t argument;
        DWORD size;
        size_t length;
    };
    // The first length adds up as 20 characters for "HallvikDLL--Entry()" with its line break,
    // then 6 for ",aaa,7", which makes 26. The other two cases do not fit, so the text is cut to
    // one less than the size to leave room for the terminator: a size of 10 gives 9. The reported
    // length is that of the stored text, not of the uncut one.
    const TTraceCase cases[] = {{3, ENTRY_TRACE_SIZE, 26}, {3000, ENTRY_TRACE_SIZE, ENTRY_TRACE_SIZE - 1},
                                {3, 10, 9}};
    // FormatEntryTrace takes a va_list, which only a variadic function can build, so this lambda
    // wraps the call.
    auto format = [](char* buffer, DWORD size, const char* argumentFormat, ...) {
        va_list arguments;
        va_start(arguments, argumentFormat);
        const int length = FormatEntryTrace(buffer, size, "Entry", argumentFormat, arguments);
        va_end(arguments);
        return length;
    };
    for (const TTraceCase& c : cases) {
        // The vector is 16 bytes longer than the size the formatter is told, so a write past the
        // end lands in memory the test owns and changes the mark checked at buffer[c.size].
        std::vector<char> buffer(c.size + 16, '#');
        const std::string argument(c.argument, 'a');
        const int length = format(buffer.data(), c.size, "%s,%d", argument.c_str(), 7);
        EXPECT_EQ(c.length, size_t(length));
        EXPECT_EQ(c.length, std::strlen(buffer.data()));
        EXPECT_EQ('#', buffer[c.size]) << "nothing past the buffer";
    }
    char buffer[ENTRY_TRACE_SIZE];
    format(buffer, sizeof(buffer), "%s,%d", "aaa", 7);
    EXPECT_STREQ("HallvikDLL--Entry()\n,aaa,7", buffer);
}

// The driver installed, with this program's core attached as if it were the
// module in the driver folder, so that the services find their companions
// there; a printer of the driver.
class SheetServices : public ::testing::Test
{
protected:
    // The core is attached with the handle of the loaded module, so the load has to come first.
    // Each member is set only once its step has succeeded, which lets TearDown undo exactly what
    // was done after a failed assertion.
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        QvTakeMessageBoxes();
        m_module = m_package.Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
        ASSERT_TRUE(DrvProcessAttach(m_module));
        m_attached = true;
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>("Hallvik Services");
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        // The journal and the message boxes are emptied last, so that what a test reads from them
        // comes from its own calls and not from the attach or the new printer.
        DriverPackage::TakeCommonUiJournal();
        QvTakeMessageBoxes();
    }
    // The detach has to run while the module is still loaded. Exports that a test removed are put
    // back at the end, or the next test would start with a companion missing.
    void TearDown() override
    {
        if (m_printer)
            ClosePrinter(m_printer);
        if (m_attached)
            DrvProcessDetach();
        if (m_module)
            m_package.Unload(m_module);
        QvRestoreModuleExports();
        QvTakeMessageBoxes();
    }

    // The size is in bytes and counts the terminator: "user" would be stored as (4 + 1) * 2 = 10
    // bytes. A failed assertion here returns only from this helper, so the calling test is marked
    // as failed but goes on.
    void SetPrinterText(const char16_t* name, const char16_t* text)
    {
        const std::u16string value = text;
        ASSERT_EQ(DWORD(ERROR_SUCCESS),
                  SetPrinterDataW(m_printer, name, REG_SZ, (LPBYTE)value.c_str(), DWORD((value.size() + 1) * 2)));
    }
    void SetPrinterNumber(const char16_t* name, DWORD number)
    {
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_printer, name, REG_DWORD, (LPBYTE)&number, sizeof(number)));
    }

    DriverPackage m_package{"KQDRVP1.PPD", kPpd};
    HMODULE m_module = nullptr;
    // True while an attach is waiting for its detach. A test that detaches by itself must clear
    // it, or TearDown would detach a second time.
    bool m_attached = false;
    HANDLE m_printer = nullptr;
};

TEST_F(SheetServices, StoredWatermarksAreFoundByExactNameInTheChosenList)
{
    // The count has to match the values stored below, which are numbered from 1.
    SetPrinterNumber(u"Number of Watermark Strings", 3);
    SetPrinterText(u"Watermark1", u"Top secret,Arial,0,0,720,45,1,0,0,0,0,0,0,0,100,1,Secret");
    // This value has only five fields. ParseWatermarkValue would accept it and name it Draft, but
    // the lookup passes over it, as the case for "Draft" shows.
    SetPrinterText(u"Watermark2", u"Draft,Arial,0,0,360");
    SetPrinterText(u"Watermark3", u"Copy text,Courier New,1,0,540,0,1,0,0,0,0,0,0,255,50,1,Copy");
    HKEY key = nullptr;
    // The user's list lives under this key and holds one watermark that the printer does not have,
    // so a match shows which list was searched.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Hallvik\\Printers", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const DWORD userCount = 1;
    RegSetValueExW(key, u"Number of Watermark Strings", 0, REG_DWORD, (const BYTE*)&userCount, sizeof(userCount));
    const std::u16string mine = u"Mine,Arial,0,0,100,0,1,0,0,0,0,0,0,0,100,1,Own";
    RegSetValueExW(key, u"Watermark1", 0, REG_SZ, (const BYTE*)mine.c_str(), DWORD((mine.size() + 1) * 2));
    PSDEVMODE devMode = {};
    // The DEVMODE carries the open key itself, so the key may be closed only after the last
    // lookup.
    devMode.userKey = DWORD(reinterpret_cast<ULONG_PTR>(key));

    // The search writes each complete value it tries into the record and stops at the first match.
    // "Secret" therefore leaves the text of Watermark1, while a name that is not found, such as
    // "copy" in the wrong case, leaves that of the last complete value, "Copy text". A caller must
    // not take the record as unchanged when the result is 0.
    struct TLookupCase {
        const char16_t* wanted;
        DWORD source;
        int found;
        const char16_t* text;   // of the record afterwards
    };
    // A value of fewer than sixteen fields is passed over, never half read.
    const TLookupCase cases[] = {
        {u"Copy", 1, 1, u"Copy text"},  {u"Draft", 1, 0, u"Copy text"}, {u"Secret", 1, 1, u"Top secret"},
        {u"copy", 1, 0, u"Copy text"},  {u"Own", 1, 0, u"Copy text"}, {u"Own", 0, 1, u"Mine"},
        {u"Copy", 0, 0, u"Mine"},
    };
    for (const TLookupCase& c : cases) {
        SCOPED_TRACE(QvUtf8(c.wanted) + " source " + std::to_string(c.source));
        SimpleTextLookup lookup = {};
        std::u16string wanted = c.wanted;
        // The wanted name is passed in record.text, which the result then overwrites, so each case
        // needs a fresh lookup. Source 1 searches the printer's data and source 0 the user's key.
        std::memcpy(lookup.record.text, wanted.c_str(), (wanted.size() + 1) * 2);
        lookup.record.source = c.source;
        EXPECT_EQ(c.found, ParseSimpleTextInReg(m_printer, &devMode, &lookup));
        EXPECT_EQ(std::u16string(c.text), std::u16string(lookup.record.text));
    }
    RegCloseKey(key);
}

TEST_F(SheetServices, RegistryDataComesFromTheUserKeyOrThePrintersData)
{
    // The same name is stored in both places with different text, so the text read back tells
    // which one answered.
    SetPrinterText(u"Shared", u"printer");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Hallvik\\Printers", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const std::u16string user = u"user";
    RegSetValueExW(key, u"Shared", 0, REG_SZ, (const BYTE*)user.c_str(), DWORD((user.size() + 1) * 2));
    PSDEVMODE devMode = {};
    devMode.userKey = DWORD(reinterpret_cast<ULONG_PTR>(key));

    WCHAR buffer[32] = {};
    // The last argument chooses the place: 0 reads the user key held in the DEVMODE, 1 the
    // printer's data.
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetRegData(m_printer, &devMode, u"Shared", (LPBYTE)buffer, sizeof(buffer), 0));
    EXPECT_EQ(std::u16string(u"user"), std::u16string(buffer));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetRegData(m_printer, &devMode, u"Shared", (LPBYTE)buffer, sizeof(buffer), 1));
    EXPECT_EQ(std::u16string(u"printer"), std::u16string(buffer));
    // "printer" with its terminator takes 16 bytes, so it cannot fit in 4. The call must report
    // that and leave the buffer as it was.
    BYTE small[4] = {};
    EXPECT_EQ(DWORD(ERROR_MORE_DATA), GetRegData(m_printer, &devMode, u"Shared", small, sizeof(small), 1));
    EXPECT_EQ(0, small[0] | small[1] | small[2] | small[3]) << "a longer value is not read in part";
    // With no user key the call fails, even though the printer has a value of that name. One
    // source is not a fallback for the other.
    PSDEVMODE withoutKey = {};
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE),
              GetRegData(m_printer, &withoutKey, u"Shared", (LPBYTE)buffer, sizeof(buffer), 0));
    RegCloseKey(key);
}

TEST_F(SheetServices, PrinterCharsNeedTheCommunicationAndBidirectionalModules)
{
    char system[MAX_PATH] = {};
    ASSERT_NE(0u, GetSystemDirectoryA(system, sizeof(system)));
    // The pass without the module has to come first, because the file made in the second pass
    // stays in place.
    for (bool communication : {false, true}) {
        SCOPED_TRACE(communication ? "KQCOMM.DLL there" : "no KQCOMM.DLL");
        if (communication) {
            // The path is in the emulated Windows system folder and has to be turned into one on
            // the host before the file can be made. The directory may not exist yet.
            const std::string host = QvHostPath((std::string(system) + "\\KQCOMM.DLL").c_str());
            std::filesystem::create_directories(std::filesystem::path(host).parent_path());
            std::ofstream(host) << "";
        }
        // Both outputs start as a non-null marker, so the checks below prove that a failed call
        // sets them to null itself. That in turn lets the caller pass them to FreePrinterChars
        // without looking at the result.
        LPVOID answer = reinterpret_cast<LPVOID>(1);
        HMODULE module = reinterpret_cast<HMODULE>(1);
        // The second pass fails too: the communication module alone is not enough, and this test
        // does not place the bidirectional one.
        EXPECT_FALSE(GetPrinterChars("Hallvik Services", "LPT1:", NPA_REQUEST_INPUT_TRAYS, &answer, &module));
        EXPECT_EQ(nullptr, answer);
        EXPECT_EQ(nullptr, module);
        FreePrinterChars(answer, module);
    }
}

TEST_F(SheetServices, TheEdfUtilityCountsWhenItsModuleIsInTheDriverFolder)
{
    EXPECT_EQ(0, IsEDFInstalled(nullptr, nullptr));
    // On the host the module KQDRVED.DLL is the file KQDRVED.so. An empty file is enough, so its
    // presence is what counts here.
    std::ofstream(DriverPackage::DriverHostFile("KQDRVED.so")) << "";
    EXPECT_EQ(1, IsEDFInstalled(nullptr, nullptr));
    // A null entry name takes away the whole module rather than one export. TearDown puts it back.
    ASSERT_TRUE(QvRemoveModuleExport("KQDRVED.DLL", nullptr));
    EXPECT_EQ(0, IsEDFInstalled(nullptr, nullptr));
}

TEST_F(SheetServices, FontOptionAndUserNamesComeFromThePpdAndThePrintersData)
{
    // The test owns this object and deletes it at the end. The UiData below only borrows it, and
    // no copy of its feature list may be used after that.
    PPDOBJ* ppd = PpdCreate(QvUtf16(DriverPackage::DriverFile("KQDRVP1.PPD")).c_str());
    ASSERT_NE(nullptr, ppd);
    UiData uiData = {};
    uiData.ppd = ppd;
    UIGROUP* simm = nullptr;
    // A feature inside the InstallableOptions group is found in the same list as the others. The
    // cast from list node to group relies on the node's fields being the first ones of UIGROUP.
    for (LISTOBJ* node = (LISTOBJ*)ppd->features; node; node = node->next)
        if (std::strcmp(node->name, "InstFontSimm") == 0)
            simm = (UIGROUP*)node;
    ASSERT_NE(nullptr, simm);
    // The choice is stored by the feature's class index, not by its place in the list. Option 2 is
    // Simm2, and GetFontOptIndex hands back that same number.
    uiData.printerData.features[simm->classIndex] = 2;
    EXPECT_EQ(2, GetFontOptIndex(&uiData));
    EXPECT_EQ(0, GetFontOptIndex(nullptr));

    // The value's name is a fixed prefix followed by the option's keyword, so only Bin2 and Glossy
    // get a user name here.
    SetPrinterText(u"UserMailboxName_Bin2", u"Anna's tray");
    SetPrinterText(u"UserMediaName_Glossy", u"Photo");
    struct TNamesCase {
        DWORD kind;
        std::vector<std::string> names;   // "-" where none is stored
    };
    const TNamesCase cases[] = {{FEAT_USER_NAMES_MAILBOXES, {"-", "Anna's tray", "-"}},
                                {FEAT_USER_NAMES_MEDIA, {"-", "Photo"}}};
    for (const TNamesCase& c : cases) {
        SCOPED_TRACE(c.kind);
        FeatUserNamesList* list = CreateFeatUserNamesList(ppd->features, m_printer, c.kind);
        ASSERT_NE(nullptr, list);
        std::vector<std::string> names;
        // The list has one entry for each option, in PPD order, and a null where no name is
        // stored. Three bins with a name for the second therefore give null, the name, null.
        for (DWORD i = 0; i < list->count; ++i)
            names.push_back(list->names[i] ? list->names[i] : "-");
        EXPECT_EQ(c.names, names);
        FreeFeatUserNamesList(list);
    }
    // A kind the function does not know gives no list, and freeing a null list does nothing.
    EXPECT_EQ(nullptr, CreateFeatUserNamesList(ppd->features, m_printer, 1039));
    FreeFeatUserNamesList(nullptr);
    PpdDelete(ppd);
}

LONG NoRequests(UiRequest*)
{
    return 1;
}

TEST_F(SheetServices, TheCommonUiBindingInstallsTheHandlerOnceAndReleasesTheObject)
{
    // Loading calls getDevIC once and keeps the object it returns. The flags stay 0 until the
    // first sheet call has installed the request handler.
    CommonUiBinding* binding = LoadCommonUI();
    ASSERT_NE(nullptr, binding);
    EXPECT_EQ(GetCommonUiModule(), binding->module);
    EXPECT_NE(nullptr, binding->object);
    EXPECT_EQ(0u, binding->flags);
    UiData uiData = {};
    PROPSHEETUI_INFO info = {};
    info.Reason = 1;
    // This first call installs the handler and sets the flag. The two sheet calls that follow see
    // the flag and go straight to the object, so SetRequestHandler appears only once in the
    // journal.
    EXPECT_TRUE(UIDocumentPropertySheets(binding, &uiData, &NoRequests, &info, 0));
    EXPECT_EQ(DWORD(COMMONUI_HANDLER_INSTALLED), binding->flags);
    info.Reason = 2;
    EXPECT_TRUE(UIDocumentPropertySheets(binding, &uiData, &NoRequests, &info, 0));
    // A null info is allowed, and the component records it as "none" in place of the reason.
    EXPECT_TRUE(UIDevicePropertySheets(binding, &uiData, &NoRequests, nullptr, 0));
    UnloadCommonUI(binding);
    UnloadCommonUI(nullptr);
    // The journal fixes the whole order, from getDevIC at the load to Release at the unload.
    // Unloading a null binding adds no entry.
    EXPECT_EQ((std::vector<std::string>{"getDevIC", "SetRequestHandler", "DocumentPropertySheets\t1",
                                        "DocumentPropertySheets\t2", "DevicePropertySheets\tnone", "Release"}),
              DriverPackage::TakeCommonUiJournal());
    EXPECT_FALSE(UIDocumentPropertySheets(nullptr, &uiData, &NoRequests, &info, 0));
}

TEST_F(SheetServices, WithoutTheComponentOrItsExportThereIsNoBinding)
{
    // The companions are loaded during the attach, so the one made by SetUp has to be undone
    // before a missing component can be tried. Clearing the flag leaves the detaches to the loop.
    DrvProcessDetach();
    m_attached = false;
    // The cast gives both elements the same type, without which the loop's list could not be
    // deduced. Null stands for the whole module, the name for that single export.
    for (const char* function : {static_cast<const char*>(nullptr), "getDevIC"}) {
        SCOPED_TRACE(function ? function : "whole module");
        // The exports are restored before each removal, so that each pass lacks one thing only.
        ASSERT_TRUE(QvRestoreModuleExports());
        ASSERT_TRUE(QvRemoveModuleExport("KQDRVCU.DLL", function));
        ASSERT_TRUE(DrvProcessAttach(m_module));
        EXPECT_EQ(nullptr, LoadCommonUI());
        DrvProcessDetach();
    }
    // An empty journal shows that the component was not called in either pass.
    EXPECT_TRUE(DriverPackage::TakeCommonUiJournal().empty());
}

TEST_F(SheetServices, TheAttachKeepsEachCompanionThatLoadsAndTheDetachFreesThem)
{
    DrvProcessDetach();
    m_attached = false;
    struct TMachineCase {
        const char* removed;
        bool font;
        bool commonUi;
    };
    // Each missing companion costs only its own handle: the attach still succeeds and the other
    // modules are still there.
    const TMachineCase cases[] = {{nullptr, true, true}, {"KQDRVDF.DLL", false, true}, {"KQDRVCU.DLL", true, false}};
    for (const TMachineCase& c : cases) {
        SCOPED_TRACE(c.removed ? c.removed : "all there");
        ASSERT_TRUE(QvRestoreModuleExports());
        if (c.removed) {
            ASSERT_TRUE(QvRemoveModuleExport(c.removed, nullptr));
        }
        ASSERT_TRUE(DrvProcessAttach(m_module));
        EXPECT_EQ(m_module, GetOwnModule());
        EXPECT_NE(nullptr, GetLangResModule());
        EXPECT_EQ(c.font, GetFontResModule() != nullptr);
        EXPECT_EQ(c.commonUi, GetCommonUiModule() != nullptr);
        char text[64] = {};
        // LoadString returns the number of characters copied, and 0 when the string does not
        // exist. A positive count therefore proves that the handle leads to a module with real
        // resources.
        EXPECT_LT(0, LoadStringA(GetLangResModule(), 500, text, sizeof(text)));
        if (c.font) {
            // FindResource gives null when the resource is missing. That is turned into size 0, so
            // the comparison with 40 fails cleanly instead of asking for the size of nothing.
            HRSRC fonts = FindResourceA(GetFontResModule(), MAKEINTRESOURCEA(1), RT_RCDATA);
            EXPECT_EQ(40u, fonts ? SizeofResource(GetFontResModule(), fonts) : 0u);
            EXPECT_LT(0, LoadStringA(GetFontResModule(), 5300, text, sizeof(text)));
        }
        DrvProcessDetach();
        // The detach has to clear the handles as well as free the modules, or the next pass could
        // read one left over from this one.
        EXPECT_EQ(nullptr, GetLangResModule());
        EXPECT_EQ(nullptr, GetFontResModule());
        EXPECT_EQ(nullptr, GetCommonUiModule());
    }
}

TEST_F(SheetServices, AWindowOfAPageClassIsMadeWithItsParts)
{
    HWND window = CreateWindowExA(0, "multiplecatbox", "", 0, 0, 0, 10, 10, nullptr, nullptr, GetLangResModule(),
                                  nullptr);
    ASSERT_NE(nullptr, window) << GetLastError();
    EXPECT_TRUE(QvTakeMessageBoxes().empty()) << "no box";
    // The window makes its inner list by itself when it is created, and the list is found here as
    // a child by its class name.
    EXPECT_NE(nullptr, FindWindowExA(window, nullptr, "listofcomboboxes", nullptr));
    WNDCLASSA found = {};
    // A class cannot be unregistered while a window of it exists. The error code has to be read
    // straight after the failed call, before another call can replace it.
    EXPECT_FALSE(UnregisterClassA("multiplecatbox", GetLangResModule()));
    EXPECT_EQ(DWORD(ERROR_CLASS_HAS_WINDOWS), GetLastError());
    DestroyWindow(window);
    // The refused call left the class registered, so it is still found once its window is gone.
    EXPECT_TRUE(GetClassInfoA(nullptr, "multiplecatbox", &found));
}

// The printer's own modules placed: each request answered from the printer's
// profile, its fields read from the checked answer, the answer and the module
// given back by FreePrinterChars.
TEST_F(SheetServices, PrinterCharsComeFromTheBidirectionalModuleWhenBothArePresent)
{
    ASSERT_TRUE(m_package.PlacePrinterModules());
    // Each line is a keyword and its tab-separated values. The checks below read them back: for
    // the first tray, the last two values, 22 and 80, are its media code and source.
    DriverPackage::SetPrinterProfile("info\t1\tHallvik P-40\nlevel\t9\nduplex\t1\nmemory\t65536\n"
                                     "flash\t4096000\t1024\ndisk\t0\ntray\t7104\t250\t22\t80\n"
                                     "tray\t7112\t100\t1\t2\nbin\t7211\tST\tAccounts\nmedia\t3\tBond\n"
                                     "cartridges\t11\t12\nfax-card\t1\n");
    // The counts and sizes expected in the answer. A 0 or an empty text means that this request
    // must not bring the item, although the profile has it.
    struct TRequestCase {
        DWORD request;
        DWORD trays;
        DWORD flash;
        DWORD memory;
        DWORD bins;
        const char* info;
    };
    // A request fills only its own part of the answer. The download devices bring the flash size
    // but no trays, the input trays bring nothing else, and only the full request adds the bins
    // and the printer's name.
    const TRequestCase cases[] = {{NPA_REQUEST_OPTIONS, 2, 4096000, 65536, 0, ""},
                                  {NPA_REQUEST_DOWNLOAD_DEVICES, 0, 4096000, 0, 0, ""},
                                  {NPA_REQUEST_INPUT_TRAYS, 2, 0, 0, 0, ""},
                                  {NPA_REQUEST_ALL, 2, 4096000, 65536, 1, "Hallvik P-40"}};
    for (const TRequestCase& c : cases) {
        SCOPED_TRACE(c.request);
        LPVOID answer = nullptr;
        HMODULE module = nullptr;
        ASSERT_TRUE(GetPrinterChars("Hallvik Services", "LPT1:", c.request, &answer, &module));
        ASSERT_NE(nullptr, module);
        // The data belongs to the module that answered, so it must be read before FreePrinterChars
        // gives both back.
        const auto* data = static_cast<const NPADATA*>(answer);
        EXPECT_EQ(1u, data->answered);
        EXPECT_EQ(c.trays, data->trayCount);
        EXPECT_EQ(c.flash, data->flashSize);
        EXPECT_EQ(0u, data->diskSize);
        EXPECT_EQ(c.memory, data->memory);
        EXPECT_EQ(c.bins, data->binCount);
        EXPECT_STREQ(c.info, NpaText(data->info[0]));
        if (c.trays) {
            EXPECT_EQ(22, data->trays[0].mediaCode);
            EXPECT_EQ(80, data->trays[0].mediaSource);
            EXPECT_EQ(1, data->trays[1].mediaCode);
        }
        // Bins come only with the full request, and so the media, cartridge and fax fields are
        // read only here. In the other answers faxCard may not point to anything.
        if (c.bins) {
            EXPECT_STREQ("Accounts", NpaText(data->bins[0].userName));
            EXPECT_STREQ("Bond", NpaText(data->media[0].userName));
            EXPECT_EQ(12u, data->cartridges[1]);
            EXPECT_EQ(1u, *data->faxCard);
        }
        FreePrinterChars(answer, module);
        // One request and one free for each call, with the printer, port and request number passed
        // on unchanged. Taking the journal also empties it for the next case.
        EXPECT_EQ((std::vector<std::string>{"GetDrvNPAData\tHallvik Services\tLPT1:\t" + std::to_string(c.request) +
                                                "\t2",
                                            "FreeDrvNPAData"}),
                  DriverPackage::TakeBidiJournal());
    }
    // No handle is left, so each call's load was matched by an unload.
    EXPECT_EQ(nullptr, GetModuleHandleA("KQDRVBJ.DLL"));

    // The wait cursor while the printer is asked, the arrow after.
    DriverPackage::SetPrinterProfile("note-cursor\n");
    // The cursor starts as neither of the two expected shapes. The arrow found afterwards must
    // therefore have been set by the call and cannot be left over from before.
    SetCursor(LoadCursor(nullptr, IDC_IBEAM));
    LPVOID answer = nullptr;
    HMODULE module = nullptr;
    EXPECT_TRUE(GetPrinterChars("Hallvik Services", "LPT1:", NPA_REQUEST_OPTIONS, &answer, &module));
    EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), GetCursor());
    FreePrinterChars(answer, module);
    EXPECT_EQ((std::vector<std::string>{"GetDrvNPAData\tHallvik Services\tLPT1:\t1\t2", "cursor\twait",
                                        "FreeDrvNPAData"}),
              DriverPackage::TakeBidiJournal());

    // An answer that breaks its form goes back to the module unread.
    DriverPackage::SetPrinterProfile("tray\t7104\t250\t22\nclaim\ttrays\t33\n");
    EXPECT_FALSE(GetPrinterChars("Hallvik Services", "LPT1:", NPA_REQUEST_INPUT_TRAYS, &answer, &module));
    EXPECT_EQ(nullptr, answer);
    EXPECT_EQ(nullptr, module);
    EXPECT_EQ((std::vector<std::string>{"GetDrvNPAData\tHallvik Services\tLPT1:\t8\t2", "FreeDrvNPAData"}),
              DriverPackage::TakeBidiJournal());

    // Either module taken away, or the module without its entry, the printer
    // cannot be asked; without the communication module the bidirectional
    // one is not even loaded.
    const struct {
        const char* module;
        const char* entry;
        // How often the bidirectional module should have been loaded. Only the last case gets that
        // far: the module loads, its entry is not found, and it is unloaded again.
        size_t loads;
    } removals[] = {{"KQCOMM.DLL", nullptr, 0}, {"KQDRVBJ.DLL", nullptr, 0}, {"KQDRVBJ.DLL", "GetDrvNPAData", 1}};
    // The count is read from a file in the test machine's directory, which gains a line with each
    // load of the module.
    const std::string loads = QvMachineDir() + "/kqdrvbj-loads.txt";
    for (const auto& removed : removals) {
        SCOPED_TRACE(std::string(removed.module) + " " + (removed.entry ? removed.entry : ""));
        ASSERT_TRUE(QvRestoreModuleExports());
        ASSERT_TRUE(QvRemoveModuleExport(removed.module, removed.entry));
        // The file is removed first, so that earlier loads are not counted. If nothing is loaded
        // it does not come back, the stream fails to open, and the count stays 0.
        std::filesystem::remove(loads);
        EXPECT_FALSE(GetPrinterChars("Hallvik Services", "LPT1:", NPA_REQUEST_INPUT_TRAYS, &answer, &module));
        EXPECT_EQ(nullptr, module);
        EXPECT_EQ(nullptr, GetModuleHandleA("KQDRVBJ.DLL"));
        EXPECT_TRUE(DriverPackage::TakeBidiJournal().empty());
        std::ifstream loaded(loads);
        size_t count = 0;
        for (std::string line; std::getline(loaded, line);)
            ++count;
        EXPECT_EQ(removed.loads, count);
    }
}

} // namespace
