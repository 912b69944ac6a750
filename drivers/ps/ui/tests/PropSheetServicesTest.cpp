// The routines the property sheets share: the apply of four pages with its
// conflicts dialog, result and publishing; the directory values; a page's
// change notice; the migration of the machine's printers key to each user;
// the key's access list as Samba reads it; the binding to compstui; the
// caller's groups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "ConflictsAnswer.h"
#include "DriverPrinterTest.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Window.h"
#include "platform/win32/Account.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "platform/win32/Token.h"
#include "platform/win32/Utf16.h"
#include "testing/ChildProcess.h"
#include "testing/DriverPackage.h"
#include "ui/DeviceCaps.h"
#include "ui/ModuleInit.h"
#include "ui/PropSheetServices.h"
#include "ui/PsForms.h"
#include "ui/SheetStrings.h"
#include "ui/UiData.h"

namespace {

// Duplex with an installable duplexer, which a finisher excludes, two
// memory sizes, and stapling that the two-hole punch forbids.
const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Apply"
*LanguageLevel: "3"
*OpenUI *Duplex: PickOne
*DefaultDuplex: None
*Duplex None: ""
*Duplex DuplexNoTumble: ""
*CloseUI: *Duplex
*OpenUI *StapleLocation: PickOne
*DefaultStapleLocation: None
*StapleLocation None: ""
*StapleLocation TopLeft: ""
*CloseUI: *StapleLocation
*OpenUI *KWPunch/Hole Punch: PickOne
*DefaultKWPunch: Punch2
*KWPunch None: ""
*KWPunch Punch2: ""
*CloseUI: *KWPunch
*UIConstraints: *KWPunch Punch2 *StapleLocation TopLeft
*UIConstraints: *StapleLocation TopLeft *KWPunch Punch2
*OpenGroup: InstallableOptions
*OpenUI *Duplexer/Duplex Unit: Boolean
*DefaultDuplexer: False
*Duplexer False: ""
*Duplexer True: ""
*CloseUI: *Duplexer
*OpenUI *InstalledMemory: PickOne
*DefaultInstalledMemory: 16MB
*InstalledMemory 16MB: ""
*InstalledMemory 64MB: ""
*CloseUI: *InstalledMemory
*OpenUI *KWFinisher: PickOne
*DefaultKWFinisher: None
*KWFinisher None: ""
*KWFinisher Fitted: ""
*CloseUI: *KWFinisher
*CloseGroup: InstallableOptions
*UIConstraints: *Duplexer True *KWFinisher Fitted
*UIConstraints: *KWFinisher Fitted *Duplexer True
*VMOption 16MB: "8388608"
*VMOption 64MB: "41943040"
*DefaultPageSize: A4
*PageSize A4/A4 Sheet: "<</PageSize [595 842]>>setpagedevice"
*PaperDimension A4/A4 Sheet: "595 842"
*ImageableArea A4/A4 Sheet: "12 12 583 830"
*PageSize A4Small/A4 Narrow: "<</PageSize [595 842]>>setpagedevice"
*PaperDimension A4Small/A4 Narrow: "595 842"
*ImageableArea A4Small/A4 Narrow: "28 28 567 814"
)";

// The feature list is threaded through LISTOBJ links and a found node is cast to UIGROUP, which
// works because the list node stands at the start of the group. The comparison is case-sensitive,
// and an unknown keyword gives null, which Select turns into a failed assertion.
const UIGROUP* Feature(const PPDOBJ* ppd, const char* keyword)
{
    for (const LISTOBJ* node = (const LISTOBJ*)ppd->features; node; node = node->next)
        if (std::strcmp(node->name, keyword) == 0)
            return (const UIGROUP*)node;
    return nullptr;
}

// Declared ahead of its definition because the test of texts and paths writes a "Help File" value
// before the point where the function is defined.
void SetValues(HKEY root, const std::string& path, const std::map<std::string, std::string>& values);

// What the sheet's callback was asked, one line a call.
std::vector<std::string> g_sheetCalls;

LONG_PTR CALLBACK RecordingSheet(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    // The four arguments become one string of decimal numbers, so a test can compare a whole call
    // at once: sheet 700, function 9, parameters 701 and 1 give "700 9 701 1".
    g_sheetCalls.push_back(std::to_string(reinterpret_cast<ULONG_PTR>(sheet)) + " " + std::to_string(function) + " "
                           + std::to_string(lParam1) + " " + std::to_string(lParam2));
    // A non-zero answer tells the caller that the sheet accepted the request.
    return 1;
}

// The package's module attached as in a program of the printer, a printer of
// the driver, and its UiData as the sheets have it.
class SheetApply : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        // This program's core stands for the module, so that its dialogs
        // come from the package's language module.
        ASSERT_NO_FATAL_FAILURE(m_driver.Attach(m_package, "Hallvik Apply"));
        m_printer = m_driver.Printer();
        // The UiData is built from an open printer, so the module has to be attached and the
        // printer taken first. The callback and its handle are put in afterwards, over what
        // FillUiData left there.
        m_uiData = FillUiData(m_printer, nullptr);
        ASSERT_NE(nullptr, m_uiData);
        m_uiData->comPropSheet = &RecordingSheet;
        // An arbitrary handle value that is easy to recognise in the recorded calls. The expected
        // group handle is the next number, 701.
        m_uiData->comPropSheetHandle = reinterpret_cast<HANDLE>(ULONG_PTR(700));
        // The list is a global and outlives a test, so calls recorded by an earlier test would
        // otherwise be counted in this one.
        g_sheetCalls.clear();
        // Taking the recorded message boxes empties the record. The result is dropped on purpose,
        // here and in TearDown, so that a test counts its own boxes alone.
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        // The UiData was filled from the driver's printer, so it is given back before the driver
        // is released.
        FreeUiData(m_uiData);
        m_driver.Release();
        QvTakeMessageBoxes();
    }

    // Writes the option's index, counted from 0 in the order of the PPD, into the selection array
    // the feature belongs to: printerData for an installable option, devMode for a document
    // feature. For example "Duplexer" with 1 sets True in printerData, and "KWPunch" with 0 sets
    // None in devMode.
    void Select(const char* keyword, BYTE option)
    {
        // The memory sizes are the predefined feature's, whatever its keyword.
        const UIGROUP* group = std::strcmp(keyword, "VMOption") == 0 ? m_uiData->ppd->predefined[GROUP_VMOPTION]
                                                                    : Feature(m_uiData->ppd, keyword);
        // A fatal assertion in a helper leaves the helper but not the test that called it. With a
        // misspelt keyword the test is marked as failed and goes on with the selection unchanged.
        ASSERT_NE(nullptr, group) << keyword;
        (group->printerFeature ? m_uiData->printerData.features : m_uiData->devMode.features)[group->classIndex] =
            option;
    }
    // The conflict of the duplexer and the finisher, which a printer's sheet
    // sees, or none.
    void Conflict(bool conflict)
    {
        // The duplexer is touched just for the conflict. Conflict(false) removes the finisher and
        // leaves the duplexer as it was, which the directory test relies on when it has selected a
        // duplexer before.
        if (conflict)
            Select("Duplexer", 1);
        Select("KWFinisher", conflict ? 1 : 0);
    }

    // Asks the spooler, not the UiData, so it sees what really reached the printer. Level 7 holds
    // the directory action, and a query that fails counts as not published.
    bool Published()
    {
        BYTE buffer[64];
        DWORD needed = 0;
        return GetPrinterW(m_printer, 7, buffer, sizeof(buffer), &needed)
               && reinterpret_cast<PRINTER_INFO_7W*>(buffer)->dwAction == DSPRINT_PUBLISH;
    }
    // Declared before the attached driver, so it is destroyed after it: members go in reverse
    // order, and the driver was attached from this package.
    DriverPackage m_package{"KQDRVP1.PPD", kPpd};
    AttachedPackage m_driver;
    HANDLE m_printer = nullptr;
    UiData* m_uiData = nullptr;
};

// One apply of a four-page printer sheet, page by page: the conflicts
// dialog's answer (0 when none is expected) and what each page's call gives.
struct TApplyStep {
    // The button the conflicts dialog is answered with. Zero is free to mean "no dialog" because
    // the replies used here, such as IDOK and IDCANCEL, are not zero.
    int dialogReply;
    // The expected return of SaveDialogInfo: 0 lets the page's apply go on, 1 holds it back after
    // a cancelled dialog.
    int refused;
    size_t sheetCalls;   // the calls of the sheet's callback so far
    bool published;      // after this page
};

struct TApplyCase {
    const char* label;
    bool conflict;
    std::vector<TApplyStep> steps;
};

class SheetApplyPages : public SheetApply, public ::testing::WithParamInterface<TApplyCase>
{
};

// Calls SaveDialogInfo once for each step, as the pages of a sheet do during an apply, and checks
// after every call what the dialog, the callback and the spooler saw. Checking inside the loop
// shows on which page something happened, not merely that it happened.
TEST_P(SheetApplyPages, AskOnTheFirstPageAndReportAndPublishOnTheLast)
{
    const TApplyCase& c = GetParam();
    // SaveDialogInfo counts its calls against this number to know the last page, so a step list
    // without a cancel has four entries.
    m_uiData->pageCount = 4;
    m_uiData->printerProperties = 1;
    Conflict(c.conflict);
    CConflictsAnswer answer;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const TApplyStep& step = c.steps[i];
        SCOPED_TRACE("page call " + std::to_string(i + 1));
        // The answer is armed even where no dialog is expected. An unexpected one is then
        // cancelled and shows up both in the shown flag and in the return value.
        answer.Arm(step.dialogReply ? step.dialogReply : IDCANCEL);
        EXPECT_EQ(step.refused, SaveDialogInfo(nullptr, m_uiData));
        // Taken after every page, so the flag speaks of this call alone and not of a dialog an
        // earlier page brought up.
        EXPECT_EQ(step.dialogReply != 0, answer.Take().shown);
        EXPECT_EQ(step.sheetCalls, g_sheetCalls.size());
        EXPECT_EQ(step.published, Published());
    }
    // The result goes to the group that follows the sheet's own handle.
    for (const std::string& call : g_sheetCalls)
        EXPECT_EQ("700 9 701 1", call);
    // The saved mark goes with a reported result: a sheet whose callback was not called must still
    // count as unsaved.
    EXPECT_EQ(g_sheetCalls.empty() ? 0u : 1u, m_uiData->saved);
    // The counter has to be back at zero after the last page, or the next apply of the same sheet
    // would begin in the middle. In the case with the cancel, five calls make one refused start
    // and one full apply of four pages.
    EXPECT_EQ(0, m_uiData->applyCount);
}

// A step reads as dialog reply, return value, callback calls so far, published. {0, 0, 1, true} is
// therefore a last page without a dialog that reports the result and publishes the printer.
INSTANTIATE_TEST_SUITE_P(
    Applies, SheetApplyPages,
    ::testing::Values(
        TApplyCase{"withoutConflicts", false, {{0, 0, 0, false}, {0, 0, 0, false}, {0, 0, 0, false}, {0, 0, 1, true}}},
        TApplyCase{"conflictsAcceptedOnTheFirstPageOnly",
                   true,
                   {{IDOK, 0, 0, false}, {0, 0, 0, false}, {0, 0, 0, false}, {0, 0, 1, true}}},
        TApplyCase{"conflictsIgnoredStillApply",
                   true,
                   {{2550, 0, 0, false}, {0, 0, 0, false}, {0, 0, 0, false}, {0, 0, 1, true}}},
        // The cancelled apply starts again at its first page, which asks again.
        TApplyCase{"cancelRestartsTheCount",
                   true,
                   {{IDCANCEL, 1, 0, false},
                    {IDOK, 0, 0, false},
                    {0, 0, 0, false},
                    {0, 0, 0, false},
                    {0, 0, 1, true}}}),
    [](const auto& info) { return std::string(info.param.label); });

// The printerProperties flag is what separates this sheet from the one above: the result is still
// reported on the last page, but nothing is written for the directory.
TEST_F(SheetApply, ADocumentSheetReportsItsResultWithoutPublishing)
{
    m_uiData->pageCount = 2;
    m_uiData->printerProperties = 0;
    Conflict(false);
    // Two applies of two pages are four calls, and they must give two reports. A counter that did
    // not return to zero after the first apply would give another number.
    for (int apply = 0; apply < 2; ++apply) {
        EXPECT_EQ(0, SaveDialogInfo(nullptr, m_uiData));
        EXPECT_EQ(0, SaveDialogInfo(nullptr, m_uiData));
    }
    EXPECT_EQ(2u, g_sheetCalls.size());
    EXPECT_EQ(1u, m_uiData->saved);
    EXPECT_FALSE(Published());
    DWORD type = 0, value = 0, needed = 0;
    // Besides the missing publish action, the values themselves must be absent. A value that was
    // written but not published would be found here.
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetPrinterDataExW(m_printer, u"DsDriver", u"printMemory", &type,
                                                             reinterpret_cast<LPBYTE>(&value), sizeof(value), &needed));
}

// The selections against the three values the directory gets.
struct TDirectoryCase {
    const char* label;
    // This and the next two fields are option indexes in the order of the PPD, so punch 0 is None
    // and punch 1 is Punch2.
    BYTE duplexer;
    BYTE memory;
    BYTE punch;
    DWORD duplex;
    // The VMOption bytes of the selected memory divided by 1024: 8388608 gives 8192 for option 0,
    // and 41943040 gives 40960 for option 1.
    DWORD kilobytes;
    // 1 when stapling can be used with the current selections. Punch2 is constrained against the
    // TopLeft staple, so punch 1 gives 0 and punch 0 gives 1.
    DWORD stapling;
};

class DirectoryValues : public SheetApply, public ::testing::WithParamInterface<TDirectoryCase>
{
};

TEST_P(DirectoryValues, FollowTheInstalledOptionsAndTheSelections)
{
    const TDirectoryCase& c = GetParam();
    Select("Duplexer", c.duplexer);
    Select("VMOption", c.memory);
    Select("KWPunch", c.punch);
    // Takes the finisher away without touching the duplexer selected above, so that the duplexer
    // case is free of its constraint.
    Conflict(false);
    // Called directly and not through SaveDialogInfo, so no pages need to be counted and the error
    // code can be checked.
    EXPECT_EQ(DWORD(ERROR_SUCCESS), SaveDirectoryServices(m_uiData));
    struct TValue {
        const char16_t* name;
        DWORD type;
        DWORD value;
    };
    // The two yes-or-no values are stored as REG_BINARY and yet are four bytes long, like the
    // number. That is why one loop can read the three and expect a size of 4 for each.
    for (const TValue& v : {TValue{u"printDuplexSupported", REG_BINARY, c.duplex},
                            TValue{u"printMemory", REG_DWORD, c.kilobytes},
                            TValue{u"printStaplingSupported", REG_BINARY, c.stapling}}) {
        SCOPED_TRACE(QvUtf8(v.name));
        // Larger than the four bytes expected, so that a value of the wrong length shows in the
        // size check instead of failing the read.
        BYTE data[16] = {};
        DWORD type = 0, needed = 0;
        ASSERT_EQ(DWORD(ERROR_SUCCESS), GetPrinterDataExW(m_printer, u"DsDriver", v.name, &type, data, sizeof(data), &needed));
        EXPECT_EQ(v.type, type);
        EXPECT_EQ(4u, needed);
        DWORD value = 0;
        // Copied and not cast, because a byte array need not be aligned for a DWORD.
        std::memcpy(&value, data, sizeof(value));
        EXPECT_EQ(v.value, value);
    }
    EXPECT_TRUE(Published());
}

INSTANTIATE_TEST_SUITE_P(Selections, DirectoryValues,
                         ::testing::Values(TDirectoryCase{"defaults", 0, 0, 1, 0, 8192, 0},
                                           TDirectoryCase{"duplexer", 1, 0, 1, 1, 8192, 0},
                                           TDirectoryCase{"moreMemory", 0, 1, 1, 0, 40960, 0},
                                           TDirectoryCase{"noPunch", 0, 0, 0, 0, 8192, 1}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SheetApply, AChangedPageTellsTheSheetAndForgetsTheProfileUnlessAskedNotTo)
{
    // The sheet that hears the change, as the page's parent.
    static std::vector<std::string> heard;
    // The list is static because a window procedure must be a lambda without captures, which
    // cannot reach an ordinary local. Being static it survives a repeated run, so it is emptied
    // first.
    heard.clear();
    WNDCLASSA sheetClass = {};
    sheetClass.lpszClassName = "QvTestSheet";
    sheetClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // Notes "1" when the message carries a page in wParam and "0" when it does not, so the
        // final comparison checks the argument as well as the number of messages.
        if (message == PSM_CHANGED)
            heard.push_back(std::to_string(reinterpret_cast<ULONG_PTR>(window) != 0 && wParam != 0));
        return DefWindowProcA(window, message, wParam, lParam);
    };
    ASSERT_TRUE(RegisterClassA(&sheetClass));
    HWND sheet = CreateWindowExA(0, "QvTestSheet", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // A child window, so that the parent found from the page is the test's sheet.
    HWND page = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, sheet, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, page);
    for (bool keepProfile : {true, false}) {
        SCOPED_TRACE(keepProfile ? "profile kept" : "profile forgotten");
        // The fields are set anew in each round to values other than zero, because a reset to zero
        // could not be seen otherwise and the first round has already changed them.
        m_uiData->saved = 1;
        m_uiData->devMode.profileKind = 3;
        m_uiData->devMode.profileId[2] = 9;
        m_uiData->devMode.profileCrc = 0x1234;
        if (keepProfile)
            HlvPropSheet_Changed_No_RstPrPf(page, m_uiData);
        else
            HlvPropSheet_Changed(page, m_uiData);
        // Both variants mark the sheet as unsaved. They differ in the profile's kind and
        // identifier alone, and the checksum stays in both.
        EXPECT_EQ(0u, m_uiData->saved);
        EXPECT_EQ(keepProfile ? 3u : 0u, m_uiData->devMode.profileKind);
        EXPECT_EQ(keepProfile ? 9u : 0u, m_uiData->devMode.profileId[2]);
        EXPECT_EQ(0x1234u, m_uiData->devMode.profileCrc);
    }
    EXPECT_EQ((std::vector<std::string>{"1", "1"}), heard);
    // Destroying the sheet destroys its child page too. This has to come before the class is
    // unregistered, which fails while a window of the class exists.
    DestroyWindow(sheet);
    UnregisterClassA("QvTestSheet", nullptr);
}

TEST_F(SheetApply, FeaturesAreNamedByTheirTranslationOrKeywordInTheirOwnClass)
{
    struct TNameCase {
        const char* keyword;
        BOOL printerFeature;
        BOOL found;
        const char16_t* text;
    };
    // A feature is found through the function of its own class and not through the other:
    // "Duplexer" is installable, "KWPunch" a document feature. StapleLocation has no translation
    // in the PPD and shows its keyword, and "kwpunch" fails because case counts.
    const TNameCase cases[] = {
        {"Duplexer", TRUE, TRUE, u"Duplex Unit"},   {"Duplexer", FALSE, FALSE, u"#"},
        {"KWPunch", FALSE, TRUE, u"Hole Punch"},    {"KWPunch", TRUE, FALSE, u"#"},
        {"StapleLocation", FALSE, TRUE, u"StapleLocation"}, {"kwpunch", FALSE, FALSE, u"#"},
    };
    for (const TNameCase& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + (c.printerFeature ? " printer" : " document"));
        // The buffer starts as "#", so that the cases without a match also prove that the text is
        // left untouched.
        WCHAR text[SHEET_OPTION_STRING] = {u'#'};
        EXPECT_EQ(c.found, c.printerFeature ? GetOptionString(m_uiData, c.keyword, text)
                                            : GetFeatureString(m_uiData, c.keyword, text));
        EXPECT_EQ(std::u16string(c.text), std::u16string(text));
    }
}

TEST_F(SheetApply, MessagesShowTheLanguageModulesStringsOverTheActiveWindow)
{
    HWND active = CreateWindowExA(0, "STATIC", "Sheet", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The message functions take no window argument. They have to find the owner themselves, so a
    // known window is made active first.
    ASSERT_TRUE(SetForegroundWindow(active));
    struct TMessageCase {
        UINT caption;
        UINT text;
        UINT style;      // 0: ErrorMessage
        int reply;
        const char* shownCaption;
        const char* shownText;
        UINT shownType;
    };
    // Caption 9999 still has to give a usable title, the same "KQDRVUI" that caption 500 gives.
    // ErrorMessage takes no style, so its rows expect the exclamation icon with a single OK
    // button.
    const TMessageCase cases[] = {
        {500, 601, 0, IDOK, "KQDRVUI", "There is not enough memory to complete this operation.", MB_OK | MB_ICONEXCLAMATION},
        {9999, 603, 0, IDOK, "KQDRVUI", "No web browser is installed on this computer.", MB_OK | MB_ICONEXCLAMATION},
        {500, 502, MB_YESNO, IDNO, "KQDRVUI", "An error occurred in the printer driver.", MB_YESNO},
    };
    for (const TMessageCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.caption) + "/" + std::to_string(c.text));
        // The reply is queued before the call, since the box is answered while the call is
        // running.
        QvScriptMessageBox(c.reply);
        if (c.style) {
            EXPECT_EQ(c.reply, GeneralMessage(c.caption, c.text, c.style));
        } else {
            ErrorMessage(c.caption, c.text);
        }
        const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
        // Fatal, because the lines below read the first record and there may be none.
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(active, boxes[0].owner);
        EXPECT_EQ(c.shownCaption, boxes[0].caption);
        EXPECT_EQ(c.shownText, boxes[0].text);
        EXPECT_EQ(c.shownType, boxes[0].type);
    }
    DestroyWindow(active);
}

TEST_F(SheetApply, PapersAreFoundByListedNameKeywordOrTheFormTheyPrintOn)
{
    // The search runs over the list of names in the UiData, and that list is first filled by
    // PrepareDataForCommonUi.
    EXPECT_EQ(PAPER_NOT_FOUND, FindFormNameIndex(m_uiData, u"A4 Sheet")) << "no list yet";
    ASSERT_EQ(0, PrepareDataForCommonUi(m_uiData));
    const WORD a4 = FindFormNameIndex(m_uiData, u"A4 Sheet");
    ASSERT_NE(PAPER_NOT_FOUND, a4);
    EXPECT_EQ(u"A4 Sheet", std::u16string(m_uiData->paperNames[a4]));
    struct TPaperCase {
        const char16_t* name;
        WORD index;
    };
    // A4 Narrow has the same dimensions as A4 Sheet, so finding it under its own index shows that
    // names are told apart and not sizes. The assertion also keeps the cases below from comparing
    // with the not-found value.
    const WORD narrow = FindFormNameIndex(m_uiData, u"A4 Narrow");
    ASSERT_NE(PAPER_NOT_FOUND, narrow);
    // "A4 Small" is neither listed nor a keyword: its paper number leads to A4Small.
    for (const TPaperCase& c : {TPaperCase{u"A4", a4}, TPaperCase{u"A4Small", narrow}, TPaperCase{u"A4 Small", narrow},
                                TPaperCase{u"a4 sheet", PAPER_NOT_FOUND}, TPaperCase{u"No such paper", PAPER_NOT_FOUND}}) {
        SCOPED_TRACE(QvUtf8(c.name));
        EXPECT_EQ(c.index, FindFormNameIndex(m_uiData, c.name));
    }
}

TEST_F(SheetApply, TextsAndPathsAreCopiedIntoTheSheetsHeap)
{
    HANDLE heap = m_uiData->heap;
    // The literal is split because a hexadecimal escape takes in every hex digit that follows: in
    // one piece, the "c" of "cher" would become part of the escape. The bytes C3 A4 are UTF-8 for
    // one character.
    LPWSTR wide = GetStringFromAnsi("F\xC3\xA4" "cher", heap);
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(u"F\u00e4cher", std::u16string(wide));
    LPWSTR copy = GetStringFromUnicode(wide, heap);
    ASSERT_NE(nullptr, copy);
    // The copy must be a block of its own, so that changing or freeing one text leaves the other
    // alone.
    EXPECT_NE(wide, copy);
    EXPECT_EQ(std::u16string(wide), std::u16string(copy));
    // A missing text stays missing: null comes back as null and not as an empty string.
    EXPECT_EQ(nullptr, GetStringFromAnsi(nullptr, heap));
    EXPECT_EQ(nullptr, GetStringFromUnicode(nullptr, heap));

    struct TSlashCase {
        const char16_t* path;
        int appended;
        const char16_t* after;
    };
    // The return value tells how many characters were appended. A path that already ends in a
    // backslash is left as it is, and an empty path becomes a lone backslash.
    for (const TSlashCase& c : {TSlashCase{u"C:\\Drivers", 1, u"C:\\Drivers\\"},
                                TSlashCase{u"C:\\Drivers\\", 0, u"C:\\Drivers\\"}, TSlashCase{u"", 1, u"\\"}}) {
        // The copy below writes no terminator, so the zeroed array supplies it. With at most 30 of
        // the 32 characters taken, the added backslash and the final zero still fit.
        WCHAR path[32] = {};
        std::u16string(c.path).copy(path, 30);
        EXPECT_EQ(c.appended, AddBackSlashToPath(path));
        EXPECT_EQ(std::u16string(c.after), std::u16string(path));
    }

    const std::string module = DriverPackage::DriverFile("KQDRVUI.DLL");
    // The expected folder has no backslash at its end, because the cut is made at the last one.
    const std::u16string folder = QvUtf16(module.substr(0, module.rfind('\\')));
    LPWSTR own = GetOurDirectory(m_printer, heap);
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(folder, std::u16string(own));
    // As long as the driver names no help file, the result is a fixed file name in the driver's
    // own folder.
    LPWSTR help = GetHelpFileName(m_printer, heap);
    ASSERT_NE(nullptr, help);
    EXPECT_EQ(folder + u"\\dedudaz.evo", std::u16string(help));
    // A help file the driver names comes first.
    SetValues(HKEY_LOCAL_MACHINE,
              "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3\\"
                  + std::string(DriverPackage::kDriverName),
              {{"Help File", "KQDRVUI.HLP"}});
    // The same call now gives another answer, so the name is looked up at each call and not kept
    // from the first. The bare file name in the registry comes back with its full path.
    help = GetHelpFileName(m_printer, heap);
    ASSERT_NE(nullptr, help);
    EXPECT_EQ(QvUtf16(DriverPackage::DriverFile("KQDRVUI.HLP")), std::u16string(help));
}

// The values of the user's printers key of an account, as "name=text" or
// "name=#number".
std::map<std::string, std::string> UserValues(const char* account)
{
    std::map<std::string, std::string> values;
    HKEY key = nullptr;
    const std::string path = QvAccountSid(account) + "\\Software\\Hallvik\\Printers";
    if (RegOpenKeyExA(HKEY_USERS, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        char name[256];
        BYTE data[512];
        // The lengths are set again for each value because RegEnumValueA overwrites them with the
        // sizes it found. Left alone, a short name would make the next, longer one fail and end
        // the loop early.
        DWORD nameLength = sizeof(name), size = sizeof(data), type = 0;
        // Any error ends the list. Normally that is the end of the values, but a name or a value
        // too long for the buffers would stop it as well.
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        DWORD number = 0;
        std::memcpy(&number, data, sizeof(number));
        values[name] = type == REG_DWORD ? "#" + std::to_string(number)
                                         : std::string(reinterpret_cast<const char*>(data));
    }
    RegCloseKey(key);
    return values;
}

// The counterpart of UserValues with the same notation: "#2" is stored as the number 2, other text
// as a string. An existing key is opened and keeps its other values, and a missing one is created.
void SetValues(HKEY root, const std::string& path, const std::map<std::string, std::string>& values)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    for (const auto& [name, text] : values) {
        if (text[0] == '#') {
            const DWORD number = DWORD(std::stoul(text.substr(1)));
            RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
        } else {
            // The size includes the terminating zero, as the registry expects of a string.
            // UserValues depends on it when it reads the text back.
            RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD(text.size() + 1));
        }
    }
    RegCloseKey(key);
}

// Makes the process run as the given account for as long as the object lives. The end removes the
// variable and does not restore an earlier value, so two of these must not be nested: the inner
// one would also end the outer one's account.
class AsAccount
{
public:
    explicit AsAccount(const char* account) { ::setenv("QUORVANE_USER", account, 1); }
    ~AsAccount() { ::unsetenv("QUORVANE_USER"); }
};

typedef std::map<std::string, std::string> TValues;

TEST_F(SheetApply, ListsComeFromTheEnumerationsAndTheUsersKeyIsBroughtUpToDate)
{
    // Both sources have to be in place before PrepareDataForCommonUi, which brings the user's key
    // up to date in the same call that fills the lists.
    SetValues(HKEY_LOCAL_MACHINE, "Software\\Hallvik\\Printers", {{"Color", "#2"}});
    SetValues(HKEY_USERS, ".DEFAULT\\Software\\Hallvik\\Printers\\Hallvik Apply", {{"EnableSummary", "#1"}});
    EXPECT_EQ(0, PrepareDataForCommonUi(m_uiData));

    DWORD formCount = 0;
    FORM_INFO_1W* forms = GetDatabaseForms(m_printer, &formCount);
    ASSERT_NE(nullptr, forms);
    // The first call has no arrays and returns the count, the second fills the names. The test
    // thus compares the sheet's list with a separate enumeration of the same PPD and forms.
    const DWORD papers = PsEnumPaperSizes(m_uiData->ppd, forms, formCount, nullptr, nullptr, nullptr, nullptr, FALSE, 0);
    std::vector<PAPERNAME> names(papers);
    PsEnumPaperSizes(m_uiData->ppd, forms, formCount, names.data(), nullptr, nullptr, nullptr, FALSE, 0);
    // The forms come from the process heap, not from the sheet's, and the caller has to free them.
    HeapFree(GetProcessHeap(), 0, forms);
    ASSERT_EQ(papers, m_uiData->paperCount);
    ASSERT_LT(0u, papers);
    for (DWORD i = 0; i < papers; ++i)
        EXPECT_EQ(std::u16string(names[i]), std::u16string(m_uiData->paperNames[i]));
    EXPECT_EQ(PsEnumBinNames(nullptr, m_uiData->ppd), m_uiData->binCount);
    EXPECT_EQ(PsEnumResolutions(nullptr, m_uiData->ppd), m_uiData->resolutionCount);

    ASSERT_NE(nullptr, m_uiData->userKey);
    // The device mode holds the key as 32 bits, so the handle is cut to a DWORD before the
    // comparison.
    EXPECT_EQ(DWORD(reinterpret_cast<ULONG_PTR>(m_uiData->userKey)), m_uiData->devMode.userKey);
    DWORD color = 0, size = sizeof(color);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_uiData->userKey, u"Color", nullptr, nullptr,
                                              reinterpret_cast<LPBYTE>(&color), &size));
    EXPECT_EQ(2u, color);
    // The default user's switch moved to the user's key of the printer.
    HKEY printerKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(m_uiData->userKey, u"Hallvik Apply", 0, KEY_READ, &printerKey));
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(printerKey, u"EnableSummary", nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(printerKey);
    // The value must have moved and not been copied. The map stays empty both when the value is
    // gone and when the whole key is, so either way of clearing up passes.
    EXPECT_EQ(TValues{}, [] {
        TValues left;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_USERS, ".DEFAULT\\Software\\Hallvik\\Printers\\Hallvik Apply", 0, KEY_READ, &key)
            == ERROR_SUCCESS) {
            if (RegQueryValueExA(key, "EnableSummary", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
                left["EnableSummary"] = "left";
            RegCloseKey(key);
        }
        return left;
    }());
    // Its access list is the three owners'.
    DWORD needed = 0;
    // The first call passes no buffer and is there for the size it reports, so its error code is
    // not checked.
    RegGetKeySecurity(m_uiData->userKey, DACL_SECURITY_INFORMATION, nullptr, &needed);
    std::vector<BYTE> descriptor(needed);
    ASSERT_EQ(ERROR_SUCCESS, RegGetKeySecurity(m_uiData->userKey, DACL_SECURITY_INFORMATION, descriptor.data(), &needed));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted));
    ASSERT_NE(nullptr, dacl);
    EXPECT_EQ(3, dacl->AceCount);
}

// The machine's old printers key, what a user had before, and the users
// whose sheets open in turn (a "-" before a name: that user then deletes
// the values "Color" and "Number of Watermark Strings" from the key).
struct TMigrationCase {
    const char* label;
    TValues machine;
    // An empty map here or for the machine means that the key is not created at all, which is not
    // the same as a key without values.
    TValues aliceBefore;
    std::vector<std::string> opens;
    TValues alice;
    TValues bob;
};

class UserPrintersKey : public DriverPrinterTest, public ::testing::WithParamInterface<TMigrationCase>
{
};

const TValues kMachine = {{"Number of Watermark Strings", "#1"}, {"Watermark1", "Old,Arial,0,0,720"}, {"Color", "#2"}};
// The last value is the mark that the copy was done. It is kept in the user's key, so each user
// has a mark of their own and the machine's key can stay as it is.
const TValues kCopied = {{"Number of Watermark Strings", "#1"},
                         {"Watermark1", "Old,Arial,0,0,720"},
                         {"Color", "#2"},
                         {"Machine Values Copied", "#1"}};

// Opens the key for each listed user in turn and compares both users' keys at the end, so a case
// can show what one user's opening means for the other.
TEST_P(UserPrintersKey, TakesTheMachinesValuesOncePerUserAndLeavesThemForTheOthers)
{
    const TMigrationCase& c = GetParam();
    if (!c.machine.empty())
        SetValues(HKEY_LOCAL_MACHINE, "Software\\Hallvik\\Printers", c.machine);
    if (!c.aliceBefore.empty())
        SetValues(HKEY_USERS, QvAccountSid("alice") + "\\Software\\Hallvik\\Printers", c.aliceBefore);
    for (const std::string& open : c.opens) {
        const bool deletes = open[0] == '-';
        const std::string account = deletes ? open.substr(1) : open;
        // Lives for one round of the loop, so the key is opened, changed and closed as this user,
        // and the next round starts with another.
        AsAccount as(account.c_str());
        PSDEVMODE devMode = {};
        HKEY key = RegCompatibility(&devMode, m_printer);
        ASSERT_NE(nullptr, key) << account;
        EXPECT_EQ(DWORD(reinterpret_cast<ULONG_PTR>(key)), devMode.userKey);
        // Deletes after the copy, so that a later opening by the same user would show if it copied
        // the values a second time.
        if (deletes) {
            RegDeleteValueA(key, "Color");
            RegDeleteValueA(key, "Number of Watermark Strings");
        }
        // The caller owns the key that RegCompatibility returns, although its number is also kept
        // in the device mode.
        RegCloseKey(key);
    }
    EXPECT_EQ(c.alice, UserValues("alice"));
    EXPECT_EQ(c.bob, UserValues("bob"));
    // The machine's key is only ever read.
    HKEY machine = nullptr;
    // Compares two truths: a machine key that was there must still be there after the copies, and
    // one that was not must not have been created.
    EXPECT_EQ(!c.machine.empty(), RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Hallvik\\Printers", 0, KEY_READ,
                                                &machine) == ERROR_SUCCESS);
    if (machine)
        RegCloseKey(machine);
}

// In "ownWatermarksStay" alice gets neither Color nor the mark, because her own watermarks hold
// back the whole copy, while bob gets everything. In "onlyOnce" the mark survives alice's
// deletion, so her second opening leaves Color and the watermark count deleted and Watermark1 in
// place.
INSTANTIATE_TEST_SUITE_P(
    Migrations, UserPrintersKey,
    ::testing::Values(
        TMigrationCase{"firstUser", kMachine, {}, {"alice"}, kCopied, {}},
        TMigrationCase{"everyUser", kMachine, {}, {"alice", "bob"}, kCopied, kCopied},
        TMigrationCase{"ownWatermarksStay",
                       kMachine,
                       {{"Number of Watermark Strings", "#1"}, {"Watermark1", "Mine,Arial,0,0,360"}},
                       {"alice", "bob"},
                       {{"Number of Watermark Strings", "#1"}, {"Watermark1", "Mine,Arial,0,0,360"}},
                       kCopied},
        TMigrationCase{"onlyOnce",
                       kMachine,
                       {},
                       {"-alice", "alice"},
                       {{"Watermark1", "Old,Arial,0,0,720"}, {"Machine Values Copied", "#1"}},
                       {}},
        TMigrationCase{"withoutMachineKey", {}, {}, {"alice"}, {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DriverPrinterTest, TheUsersKeyAndWhatItTookAreRecordedForTheUninstall)
{
    SetValues(HKEY_LOCAL_MACHINE, "Software\\Hallvik\\Printers", {{"Color", "#2"}});
    // Empties the journal of what the set-up and SetValues may have entered, so the later call
    // returns what RegCompatibility recorded.
    TakeJournal();
    PSDEVMODE devMode = {};
    HKEY key = RegCompatibility(&devMode, m_printer);
    ASSERT_NE(nullptr, key);
    RegCloseKey(key);
    const std::string item = "registry\tDrivers\thkcu, \"Software\\Hallvik\\Printers\"";
    // The key itself comes first, then one entry per value, the copied one before the mark. The
    // order is part of the comparison.
    EXPECT_EQ((std::vector<std::string>{item, item + ", Color", item + ", Machine Values Copied"}),
              TakeJournal());
}

// Per self-relative descriptor given as hex: each DACL entry as "trustee type
// flags mask". Exit 3: no Samba.
const char* const kDecodeScript = R"(import sys
try:
    from samba.dcerpc import security
    from samba.ndr import ndr_unpack
except ImportError:
    sys.exit(3)
sd = ndr_unpack(security.descriptor, bytes.fromhex(sys.argv[1]))
print('; '.join('%s %d %d %08x' % (e.trustee, e.type, e.flags, e.access_mask) for e in sd.dacl.aces))
)";

// The descriptor is decoded by Samba and not by the platform's own functions, so a mistake shared
// by writer and reader would still show.
TEST_F(DriverPrinterTest, TheUsersKeyGivesFullAccessToTheSystemTheAdministratorsAndTheUserAlone)
{
    PSDEVMODE devMode = {};
    HKEY key = RegCompatibility(&devMode, m_printer);
    ASSERT_NE(nullptr, key);
    ASSERT_TRUE(ResetKeySecurity(key));
    DWORD size = 0;
    // Asking without a buffer must fail with exactly this error and still report the size that the
    // next call needs.
    ASSERT_EQ(ERROR_INSUFFICIENT_BUFFER, RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size));
    std::vector<BYTE> descriptor(size);
    ASSERT_EQ(ERROR_SUCCESS, RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.data(), &size));
    RegCloseKey(key);
    std::string hex;
    for (DWORD i = 0; i < size; ++i) {
        char pair[3];
        // Two digits and the terminator fill the three characters. The leading zero matters, since
        // the script reads the text in pairs: 5 must become "05".
        std::snprintf(pair, sizeof(pair), "%02x", descriptor[i]);
        hex += pair;
    }
    ChildProcess python({"/usr/bin/python3", "-c", kDecodeScript, hex});
    const int status = python.WaitExit(60);
    // A missing interpreter or a missing Samba says nothing about the access list, so the test is
    // skipped. Another non-zero status is a real failure.
    if (status == 3 || !python.Started())
        GTEST_SKIP() << "python3-samba is not installed: /usr/bin/python3 cannot import samba";
    ASSERT_EQ(0, status) << python.Output();
    // S-1-5-18 is the system and S-1-5-32-544 the administrators group. Type 0 is an allowing
    // entry, flags 0 mean no inheritance, and f003f is KEY_ALL_ACCESS. A further entry or another
    // order would break the match.
    EXPECT_EQ("S-1-5-18 0 0 000f003f; S-1-5-32-544 0 0 000f003f; " + QvAccountSid(QvAccountName())
                  + " 0 0 000f003f\n",
              python.Output());
}

// The caller's groups: the account's membership and the machine's settings.
struct TGroupsCase {
    const char* account;
    const char* powerUser;   // added to Power Users first, or null
    const char* denyOnly;    // marked deny-only first, or null
    BOOL administrator;
    BOOL powerUserAnswer;
};

class CallerGroups : public ::testing::TestWithParam<TGroupsCase>
{
};

TEST_P(CallerGroups, CountOnlyEnabledGroups)
{
    const TGroupsCase& c = GetParam();
    if (c.powerUser) {
        // The membership and the deny-only mark are set before the account is switched, so that
        // they are in force when the two questions are asked.
        ASSERT_TRUE(QvSetPowerUser(c.powerUser, true));
    }
    if (c.denyOnly) {
        ASSERT_TRUE(QvSetDenyOnlyGroup(c.denyOnly, true));
    }
    AsAccount as(c.account);
    EXPECT_EQ(c.administrator, Is_Administrator());
    EXPECT_EQ(c.powerUserAnswer, Is_Power_User());
}

// Marking "Users" as deny-only changes neither answer, while marking the group asked about turns
// its answer to FALSE although the account is still a member. An administrator is not a power user
// unless added to that group too.
INSTANTIATE_TEST_SUITE_P(
    Accounts, CallerGroups,
    ::testing::Values(TGroupsCase{"alice", nullptr, nullptr, FALSE, FALSE},
                      TGroupsCase{"alice", "alice", nullptr, FALSE, TRUE},
                      TGroupsCase{"alice", "alice", "Users", FALSE, TRUE},
                      TGroupsCase{"alice", "alice", "BUILTIN\\Power Users", FALSE, FALSE},
                      TGroupsCase{"Administrator", nullptr, nullptr, TRUE, FALSE},
                      TGroupsCase{"Administrator", nullptr, "BUILTIN\\Administrators", FALSE, FALSE},
                      TGroupsCase{"Administrator", "Administrator", "Users", TRUE, TRUE}));

TEST(CallerGroupsOfTheThread, AreTheImpersonatedAccountsWhileItImpersonates)
{
    HANDLE alice = nullptr;
    {
        AsAccount as("alice");
        // The token is opened while the process counts as alice and stays hers after the block
        // ends. The block also removes her account before the next one is set.
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_IMPERSONATE, &alice));
    }
    AsAccount as("Administrator");
    EXPECT_TRUE(Is_Administrator());
    ASSERT_TRUE(ImpersonateLoggedOnUser(alice));
    // The process still belongs to the administrator here, so the answer has to come from the
    // thread's token. After RevertToSelf it changes back.
    EXPECT_FALSE(Is_Administrator());
    RevertToSelf();
    EXPECT_TRUE(Is_Administrator());
    CloseHandle(alice);
}

// What the sheet's function heard from compstui.
std::vector<DWORD> g_reasons;

// Agrees to every request but adds no page, which is why a complete compstui ends with
// ERR_CPSUI_NO_PROPSHEETPAGE. The recorded reasons show how far the system's sheet got.
LONG CALLBACK ListeningSheet(PPROPSHEETUI_INFO info, LPARAM)
{
    g_reasons.push_back(info->Reason);
    return 1;
}

TEST(CompstuiBinding, CallsTheSystemsSheetAndGivesMinusOneWithoutIt)
{
    struct TBindingCase {
        // When the whole module is removed this is null as well, so wholeModule is what tells that
        // case from the one where nothing is missing.
        const char* removed;   // of compstui, null for nothing
        bool wholeModule;
        LONG answer;
        std::vector<DWORD> reasons;
    };
    const TBindingCase cases[] = {
        {nullptr,
         false,
         ERR_CPSUI_NO_PROPSHEETPAGE,
         {PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_GET_INFO_HEADER, PROPSHEETUI_REASON_SET_RESULT,
          PROPSHEETUI_REASON_DESTROY}},
        {nullptr, true, -1, {}},
        {"CommonPropertySheetUIW", false, -1, {}},
    };
    for (const TBindingCase& c : cases) {
        SCOPED_TRACE(c.wholeModule ? "no module" : c.removed ? c.removed : "all there");
        // Each case starts from the full set of exports, or the removal made by the case before
        // would still be in force.
        ASSERT_TRUE(QvRestoreModuleExports());
        if (c.wholeModule || c.removed) {
            ASSERT_TRUE(QvRemoveModuleExport("compstui.dll", c.removed));
        }
        g_reasons.clear();
        DWORD result = 7;
        // A missing module and a missing function must give the same -1, without the sheet's
        // function being called at all.
        EXPECT_EQ(c.answer, CallCompstui(nullptr, &ListeningSheet, 0, &result));
        EXPECT_EQ(c.reasons, g_reasons);
        EXPECT_EQ(nullptr, GetModuleHandleA("compstui.dll")) << "let go after the call";
    }
    // The exports belong to the whole process, so they are put back for the tests that run later.
    ASSERT_TRUE(QvRestoreModuleExports());
}

TEST(CompstuiBinding, AModuleOfThatNameBesideTheProgramIsNeverCalled)
{
    // Runs as a program of its own, because what lies beside the program depends on the folder of
    // the executable. The expected answer is the one the system's module gives for a sheet without
    // pages, as in the first case above.
    ChildProcess probe({QV_COMPSTUI_PROBE});
    ASSERT_EQ(0, probe.WaitExit(60)) << probe.Output();
    EXPECT_EQ("init\nanswer " + std::to_string(ERR_CPSUI_NO_PROPSHEETPAGE) + "\n", probe.Output());
}

} // namespace
