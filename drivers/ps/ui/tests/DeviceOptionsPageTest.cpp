// The device options page as its sheet drives it, and through it the frame
// every page of the driver's sheets shares: a recording parent stands for
// the sheet, each step a notification, a command or the help, on the
// package's template and a printer of the package's driver.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConflictsAnswer.h"
#include "FixturePpds.h"
#include "PageUnderSheet.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "testing/DriverPackage.h"
#include "ui/DeviceOptionsPage.h"
#include "ui/OptionControlMessages.h"
#include "ui/OptionLists.h"
#include "ui/PagePattern.h"
#include "ui/PpdObj.h"
#include "ui/PrinterBitmap.h"
#include "ui/PsDevMode.h"
#include "ui/SpinControl.h"
#include "ui/UiData.h"

namespace {

// A colour printer that collates, with a duplex unit whose absence forbids
// two-sided printing, and memory options.
const char kSessionPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Options"
*LanguageLevel: "3"
*ColorDevice: True
*OpenGroup: InstallableOptions/Installable Options
*OpenUI *Duplexer/Duplex Unit: Boolean
*DefaultDuplexer: True
*Duplexer True/Installed: ""
*Duplexer False/Not Installed: ""
*CloseUI: *Duplexer
*OpenUI *InstalledMemory/Printer Memory: PickOne
*DefaultInstalledMemory: 16MB
*InstalledMemory 16MB/16 MB: ""
*InstalledMemory 32MB/32 MB: ""
*CloseUI: *InstalledMemory
*CloseGroup: InstallableOptions
*VMOption 16MB: "8000000"
*VMOption 32MB: "20000000"
*OpenUI *Duplex/Two-Sided: PickOne
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true>>setpagedevice"
*CloseUI: *Duplex
*OpenUI *Collate/Collate: Boolean
*DefaultCollate: False
*Collate True/On: "<</Collate true>>setpagedevice"
*Collate False/Off: "<</Collate false>>setpagedevice"
*CloseUI: *Collate
*UIConstraints: *Duplexer False *Duplex DuplexNoTumble
*UIConstraints: *Duplex DuplexNoTumble *Duplexer False
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";

// The name matches the NickName in the PPD above. It also appears in the request that the update
// test expects in the bidirectional module's journal.
const char kPrinterName[] = "Hallvik Options";
// Compared as a whole string with the box's text. Both tests provoke it with 32001, the first
// whole number above the range.
const char kMemoryError[] = "The virtual memory must lie between 0 and 32000 kilobytes.";
// Pairs of control id and help topic, in the form WinHelp takes for HELP_WM_HELP and
// HELP_CONTEXTMENU. The pair of zeros ends the table, and it is compared along with the rest, so a
// longer or shorter table on the page's side fails.
const DWORD kHelpPairs[] = {2160, 5099, 2161, 5305, 2162, 5305, 2163, 5302, 2164, 5306, 2165, 5303, 2166, 5303,
                            2167, 5303, 2168, 5131, 3002, 5096, 3001, 5096, 2392, 5120, 2393, 5120, 0,    0};

const TSheetPage kDevicePage = {"KQDRVPO.PPD", kPrinterName, IDD_DEVICE_OPTIONS, fnOptionsDlg, "QvDeviceSheet"};

// The device options page of a printer of the driver on that PPD, made
// from its template with the printer's UiData, under a recording sheet.
class CDevicePage : public CPageUnderSheet
{
public:
    explicit CDevicePage(const std::string& ppdBytes) : CPageUnderSheet(kDevicePage, ppdBytes) {}

    // The option list's row of the feature.
    int Row(const UIGROUP* feature) const
    {
        // The list is asked for each row's value, which is the feature's classIndex, so the
        // feature is found by a search over the rows and not by its place in the PPD.
        HWND list = Item(IDC_DEVICE_OPTIONS);
        const LRESULT rows = SendMessageW(list, MCSB_ROW_COUNT, 0, 0);
        for (LRESULT row = 0; row < rows; ++row)
            if (SendMessageW(list, MCSB_GET_VALUE, WPARAM(row), 0) == feature->classIndex)
                return int(row);
        // No row holds the feature. Pick stops the test on this, while Current turns it into -2.
        return -1;
    }
    // The user picks the option of the feature in the list.
    void Pick(const char* featureName, int option)
    {
        // The assertions return from this helper only, so a caller that must not go on after a
        // failed pick wraps the call in ASSERT_NO_FATAL_FAILURE.
        const UIGROUP* feature = Feature(featureName);
        ASSERT_NE(nullptr, feature) << featureName;
        const int row = Row(feature);
        ASSERT_LE(0, row) << featureName;
        SendMessageW(Item(IDC_DEVICE_OPTIONS), MCSB_SET_CURRENT, WPARAM(row), option);
        // The new option is already in the list when the page hears of the pick. The low word of
        // the parameter names the row and the high word repeats the notification code.
        Command(IDC_DEVICE_OPTIONS, LCB_PICKED, MAKELPARAM(row, LCB_PICKED));
    }
    int Current(const char* featureName) const
    {
        const UIGROUP* feature = Feature(featureName);
        const int row = feature ? Row(feature) : -1;
        // -2 stands for a feature or row that is not there. Expected options are indexes from 0
        // up, so a missing row cannot pass for one.
        return row < 0 ? -2 : int(SendMessageW(Item(IDC_DEVICE_OPTIONS), MCSB_GET_CURRENT, WPARAM(row), 0));
    }

    // The user types into the virtual memory's edit box.
    void TypeMemory(const char* text) { Type(IDC_DEVICE_MEMORY, text); }
    std::string MemoryText() const { return Text(IDC_DEVICE_MEMORY); }
};

// One step of a sheet's session: what the user or the sheet does, what the
// sheet then hears and the page answers, and what else holds after it.
struct TSessionStep {
    const char* name;
    std::function<LONG_PTR(CDevicePage&)> action;
    // Compared as a whole and in order, so an extra notice to the sheet fails the step as much as
    // a missing one.
    std::vector<std::string> heard;
    LONG_PTR answer;                 // DWLP_MSGRESULT; kNoAnswer for a command
    std::vector<std::string> boxes;  // the texts of the message boxes shown
    // Runs after the answer, the notices and the boxes have been compared. It may also prepare
    // settings for the next step, and null means there is nothing more to check.
    std::function<void(CDevicePage&)> check;
};
// Differs from the answers the steps expect, which are 0, 1 and 2, so the loop can tell "do not
// compare" from a real result.
constexpr LONG_PTR kNoAnswer = -7;

} // namespace

// All the steps run on one page and one UiData, so each starts from what the earlier ones left.
// The 4000 kilobytes stored on leaving, for example, are the base for the two memory steps after
// it. Moving or removing a step can change what later ones see.
TEST(DeviceOptionsPage, SheetSessionFollowsThePagePattern)
{
    CDevicePage page(kSessionPpd);
    ASSERT_NO_FATAL_FAILURE(page.Open());
    UiData* const uiData = page.m_uiData;
    // Both flags start cleared, so the boxes found checked after activation must have come from
    // the refill.
    uiData->printerData.flags &= ~(PD_AUTO_BIDI_UPDATE | PD_PRINTER_COLLATE);
    // Declared before the steps because two of them capture it by reference: one arms the answer
    // and its check takes what the dialog showed.
    CConflictsAnswer conflicts;
    auto command = [](int id, WORD code) {
        return [id, code](CDevicePage& p) {
            p.Command(id, code);
            return kNoAnswer;
        };
    };
    const TSessionStep steps[] = {
        {"creation counts the page and shows the memory in kilobytes",
         [](CDevicePage&) { return kNoAnswer; }, {}, kNoAnswer, {},
         [](CDevicePage& p) {
             EXPECT_EQ(1, p.m_uiData->pageCount);
             EXPECT_EQ(p.m_uiData, PageUiData(p.m_page));
             // The setting is held in bytes and shown in whole kilobytes, the remainder dropped.
             EXPECT_EQ(std::to_string(p.m_uiData->printerData.freeVm / 1024), p.MemoryText());
         }},
        {"activation refills every control from settings changed elsewhere",
         [](CDevicePage& p) {
             // These values go straight into the UiData and no control is touched, so only
             // PSN_SETACTIVE can bring them to the screen. 3000 * 1024 is stored and must read
             // "3000".
             p.m_uiData->printerData.flags |= PD_AUTO_BIDI_UPDATE | PD_PRINTER_COLLATE;
             p.m_uiData->printerData.freeVm = 3000 * 1024;
             p.Selection("Duplexer") = 1;
             // Selecting the memory option this way does not go through a pick, so the virtual
             // memory stays at 3000 kilobytes. The later step that picks the same option shows the
             // difference.
             p.Selection("VMOption") = 1;
             return p.Notify(PSN_SETACTIVE);
         },
         {}, 0, {},
         [](CDevicePage& p) {
             EXPECT_TRUE(p.Checked(IDC_DEVICE_UPDATE_AUTOMATICALLY));
             EXPECT_TRUE(p.Checked(IDC_DEVICE_COLLATION));
             EXPECT_TRUE(p.Visible(IDC_DEVICE_COLLATION)) << "a colour printer with a collation invocation";
             EXPECT_EQ(1, p.Current("Duplexer"));
             EXPECT_EQ(1, p.Current("VMOption"));
             EXPECT_EQ("3000", p.MemoryText());
             EXPECT_FALSE(p.Enabled(IDC_DEVICE_UPDATE_NOW)) << "no bidirectional module: the printer cannot report";
             EXPECT_FALSE(p.Enabled(IDC_DEVICE_UPDATE_AUTOMATICALLY));
             EXPECT_TRUE(p.Enabled(IDC_DEVICE_OPTIONS));
             HWND picture = p.Item(3002);
             // The picture control reads the settings through its own window data, so activation
             // has to hand it the same UiData the page uses.
             EXPECT_EQ(LONG_PTR(p.m_uiData), GetWindowLongPtrA(picture, PTRBMP_PAGE_DATA));
             EXPECT_EQ(1, GetWindowWord(picture, PTRBMP_DISPLAY_MODE)) << "the printer's sheet";
         }},
        {"leaving takes the boxes and the memory", 
         [](CDevicePage& p) {
             // CheckDlgButton changes the box without a BN_CLICKED, so the sheet hears nothing
             // here and the flags can change only when the page reads its controls on leaving.
             CheckDlgButton(p.m_page, IDC_DEVICE_UPDATE_AUTOMATICALLY, BST_UNCHECKED);
             CheckDlgButton(p.m_page, IDC_DEVICE_COLLATION, BST_UNCHECKED);
             p.TypeMemory("4000");
             return p.Notify(PSN_KILLACTIVE);
         },
         {}, FALSE, {},
         [](CDevicePage& p) {
             EXPECT_EQ(0u, p.m_uiData->printerData.flags & (PD_AUTO_BIDI_UPDATE | PD_PRINTER_COLLATE));
             EXPECT_EQ(4000u * 1024, p.m_uiData->printerData.freeVm);
         }},
        {"a virtual memory out of range keeps the page",
         [](CDevicePage& p) {
             // One above the limit. TRUE in answer to PSN_KILLACTIVE keeps the sheet on this page,
             // and the stored memory must remain the 4000 kilobytes of the step before.
             p.TypeMemory("32001");
             return p.Notify(PSN_KILLACTIVE);
         },
         {}, TRUE, {kMemoryError},
         [](CDevicePage& p) { EXPECT_EQ(4000u * 1024, p.m_uiData->printerData.freeVm); }},
        {"a typed memory marks the page changed once it differs",
         [](CDevicePage& p) {
             // The stored memory is 4000 kilobytes. Typing 5000 differs and gives the one
             // "changed"; typing 4000 equals the stored value again and adds no second notice.
             p.TypeMemory("5000");
             p.Command(IDC_DEVICE_MEMORY, HLVSCROLLN_CHANGE);
             p.TypeMemory("4000");
             p.Command(IDC_DEVICE_MEMORY, HLVSCROLLN_CHANGE);
             return kNoAnswer;
         },
         {"changed"}, kNoAnswer, {}, nullptr},
        {"an installable option keeps the personal profile",
         [](CDevicePage& p) {
             // Both fields are given values the pick could disturb: the profile kind must stay 3,
             // while saved must fall to 0 because there is again something to apply.
             p.m_uiData->devMode.profileKind = 3;
             p.m_uiData->saved = 1;
             p.Pick("Duplexer", 0);
             return kNoAnswer;
         },
         {"changed"}, kNoAnswer, {},
         [](CDevicePage& p) {
             EXPECT_EQ(0, p.Selection("Duplexer"));
             EXPECT_EQ(3u, p.m_uiData->devMode.profileKind);
             EXPECT_EQ(0u, p.m_uiData->saved);
         }},
        {"a memory option sets the virtual memory it gives",
         [](CDevicePage& p) {
             // Option 1 is 32MB, whose VMOption value is 20000000 bytes. The exact byte count is
             // stored, and the edit box shows 20000000 / 1024 = 19531.
             p.Pick("VMOption", 1);
             return kNoAnswer;
         },
         {"changed"}, kNoAnswer, {},
         [](CDevicePage& p) {
             EXPECT_EQ(1, p.Selection("VMOption"));
             EXPECT_EQ(20000000u, p.m_uiData->printerData.freeVm);
             EXPECT_EQ(std::to_string(20000000 / 1024), p.MemoryText());
         }},
        {"a box clears the personal profile", 
         [&command](CDevicePage& p) {
             // Unlike the pick of an installable option, a click on these boxes must reset the
             // profile's kind and empty its id. Each of the two clicks is heard as its own
             // "changed".
             p.m_uiData->devMode.profileKind = 3;
             p.m_uiData->devMode.profileId[0] = 9;
             command(IDC_DEVICE_UPDATE_AUTOMATICALLY, BN_CLICKED)(p);
             command(IDC_DEVICE_COLLATION, BN_CLICKED)(p);
             return kNoAnswer;
         },
         {"changed", "changed"}, kNoAnswer, {},
         [](CDevicePage& p) {
             EXPECT_EQ(0u, p.m_uiData->devMode.profileKind);
             EXPECT_EQ(0, p.m_uiData->devMode.profileId[0]);
         }},
        {"a child's change notice marks the page changed",
         [](CDevicePage& p) {
             SendMessageW(p.m_page, WM_USER, 0, 0);
             return kNoAnswer;
         },
         {"changed"}, kNoAnswer, {}, nullptr},
        {"a cancelled conflicts dialog refuses the apply",
         [&conflicts](CDevicePage& p) {
             // Duplexer 1 is Not Installed and Duplex 1 is Long Edge, the combination that the PPD
             // forbids in both directions. Its two UIConstraints lines give the two rows expected
             // in the dialog.
             p.Selection("Duplexer") = 1;
             p.Selection("Duplex") = 1;
             // The answer must be armed before the notification, because the dialog opens and
             // closes inside the handling of PSN_APPLY.
             conflicts.Arm(IDCANCEL);
             return p.Notify(PSN_APPLY, TRUE);
         },
         {}, PSNRET_INVALID_NOCHANGEPAGE, {},
         [&conflicts](CDevicePage& p) {
             const TConflictsSeen seen = conflicts.Take();
             EXPECT_TRUE(seen.shown);
             EXPECT_EQ(2u, seen.rows.size()) << "both constraints of the pair";
             EXPECT_EQ(0u, p.m_uiData->saved);
             EXPECT_EQ(0, p.m_uiData->applyCount) << "the next apply starts again";
             // Two-sided printing goes back to Off so that the next apply meets no conflict, and
             // saveSettings is cleared so that the next check shows what that apply alone does to
             // it.
             p.Selection("Duplex") = 0;
             p.m_uiData->saveSettings = 0;
         }},
        {"an apply without conflicts leaves the page unchanged", 
         [](CDevicePage& p) { return p.Notify(PSN_APPLY, FALSE); },
         {"unchanged"}, PSNRET_NOERROR, {},
         [](CDevicePage& p) {
             EXPECT_EQ(0u, p.m_uiData->saveSettings) << "Apply is not OK";
             EXPECT_EQ(1u, p.m_uiData->saved) << "the only page made is the last to apply";
         }},
        {"an apply of saved settings does nothing",
         [](CDevicePage& p) { return p.Notify(PSN_APPLY, TRUE); },
         {}, PSNRET_NOERROR, {},
         [](CDevicePage& p) { EXPECT_EQ(0u, p.m_uiData->saveSettings); }},
        {"an apply with OK sets the OK flag",
         [](CDevicePage& p) {
             // With saved back at 0 the same notification does the full work, and this time it
             // sets saveSettings.
             p.m_uiData->saved = 0;
             return p.Notify(PSN_APPLY, TRUE);
         },
         {"unchanged"}, PSNRET_NOERROR, {},
         [](CDevicePage& p) {
             EXPECT_EQ(1u, p.m_uiData->saveSettings);
             EXPECT_EQ(1u, p.m_uiData->saved);
         }},
        {"the help: the sheet's file at its contents, a control's topic, the context menu's",
         [](CDevicePage& p) {
             // The answer is handed back but not compared, since the step expects kNoAnswer. What
             // counts is the help requests.
             const LONG_PTR answer = p.Notify(PSN_HELP);
             HELPINFO info = {sizeof(info), HELPINFO_WINDOW, IDC_DEVICE_MEMORY, p.Item(IDC_DEVICE_MEMORY), 0, {0, 0}};
             EXPECT_TRUE(SendMessageW(p.m_page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)));
             EXPECT_TRUE(SendMessageW(p.m_page, WM_CONTEXTMENU, WPARAM(p.Item(IDC_DEVICE_OPTIONS)), 0));
             return answer;
         },
         {}, kNoAnswer, {},
         [](CDevicePage& p) {
             const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
             // The loop below indexes the three expected entries by request, so another count must
             // stop the check here.
             ASSERT_EQ(3u, requests.size());
             const struct {
                 HWND window;
                 UINT command;
             } expected[] = {{p.m_page, HELP_FINDER},
                             {p.Item(IDC_DEVICE_MEMORY), HELP_WM_HELP},
                             {p.Item(IDC_DEVICE_OPTIONS), HELP_CONTEXTMENU}};
             for (size_t i = 0; i < requests.size(); ++i) {
                 SCOPED_TRACE(i);
                 EXPECT_EQ("WinHelp", requests[i].call);
                 EXPECT_EQ(expected[i].window, requests[i].window);
                 EXPECT_EQ(expected[i].command, requests[i].command);
                 EXPECT_FALSE(requests[i].file.empty());
                 // The two requests about a control carry the address of the page's table of
                 // pairs. It is read after the messages have returned, so the table has to outlive
                 // them. The contents request carries no data.
                 if (i > 0) {
                     ASSERT_NE(0u, requests[i].data);
                     EXPECT_EQ(0, std::memcmp(kHelpPairs, reinterpret_cast<const DWORD*>(requests[i].data),
                                              sizeof(kHelpPairs)));
                 } else {
                     EXPECT_EQ(0u, requests[i].data);
                 }
             }
         }},
        {"the page as the user sees it, painted to the gallery",
         [](CDevicePage& p) {
             // Activation refills the controls from the current settings before the picture is
             // taken.
             const LONG_PTR answer = p.Notify(PSN_SETACTIVE);
             p.Snapshot("device-options");
             return answer;
         },
         {}, 0, {}, nullptr},
        {"a user who may not change the settings finds the page disabled",
         [](CDevicePage& p) {
             // Comes last because it leaves the page disabled, and no later step gives the right
             // back.
             p.m_uiData->mayChange = 0;
             return p.Notify(PSN_SETACTIVE);
         },
         {}, 0, {},
         [](CDevicePage& p) {
             // Counts through the ids, so it relies on the page's controls being numbered without
             // gaps from the group to the collation box.
             for (int id = IDC_DEVICE_GROUP; id <= IDC_DEVICE_COLLATION; ++id)
                 EXPECT_FALSE(p.Enabled(id)) << id;
         }},
    };
    for (const TSessionStep& step : steps) {
        SCOPED_TRACE(step.name);
        // The action must run before the notices and the boxes are taken, since taking them
        // collects what this step caused and leaves the next step an empty record.
        const LONG_PTR answer = step.action(page);
        if (step.answer != kNoAnswer) {
            EXPECT_EQ(step.answer, answer);
        }
        EXPECT_EQ(step.heard, TakeHeard());
        EXPECT_EQ(step.boxes, TakeBoxTexts());
        if (step.check)
            step.check(page);
        // The steps build on each other, so after a fatal failure the later ones would only report
        // its consequences.
        if (HasFatalFailure())
            break;
    }
}

namespace {

// The rest of the first line that starts with the key, and where it starts;
// npos when none does.
size_t LineAfter(const std::string& text, const std::string& key, std::string* rest)
{
    // The key counts only at the start of a line: either at the very start of the text or right
    // behind a line break. The same words inside a line are passed over.
    size_t at = text.rfind(key, 0) == 0 ? 0 : text.find("\n" + key);
    if (at == std::string::npos)
        return at;
    // A match behind a line break begins at the break, so that character is skipped too. With
    // "a\n*VMOption 16MB" and the key "*VMOption " the match is at 1, and the rest starts at 1 + 1
    // + 10 = 12.
    at += text[at] == '\n' ? 1 + key.size() : key.size();
    *rest = text.substr(at, text.find('\n', at) - at);
    // An offset into the whole text, so a position within the rest can be added to it to edit the
    // text in place.
    return at;
}

// The quoted value of a main keyword's line and where it starts in it.
bool QuotedValue(const std::string& line, size_t* start, std::string* value)
{
    const size_t colon = line.find(':');
    const size_t open = colon == std::string::npos ? colon : line.find('"', colon);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos)
        return false;
    *start = open + 1;
    *value = line.substr(open + 1, close - open - 1);
    return true;
}

} // namespace

// Real PPDs of the sample: a memory option of less than 100 kilobytes (the
// PPD's first memory option made so) stores 100 kilobytes, a larger one its
// own value, an out-of-range memory keeps the page; the collation box only
// on a colour printer with a collation invocation.
TEST(DeviceOptionsPage, RealPpdsSetTheMemoryAndShowCollationOnColourPrinters)
{
    if (SamplePpds().empty())
        GTEST_SKIP() << "no sample of real PPDs";
    size_t memoryPpds = 0;
    bool colourSeen = false, monochromeSeen = false;
    for (const TSamplePpd& sample : SamplePpds()) {
        // Enough has been seen once two PPDs have passed the memory checks and one colour and one
        // monochrome printer have passed the collation check.
        if (memoryPpds >= 2 && colourSeen && monochromeSeen)
            break;
        std::string text = ReadPpdText(sample.path);
        std::string line, value;
        size_t valueStart = 0;
        // The parts depend on their order, since each reads what the one before it filled in. An
        // invocation of blanks alone counts as none.
        const bool collates = LineAfter(text, "*Collate True", &line) != std::string::npos &&
                              QuotedValue(line, &valueStart, &value) &&
                              value.find_first_not_of(" \t\r\n") != std::string::npos;
        const bool colourPrinter =
            LineAfter(text, "*ColorDevice:", &line) != std::string::npos && line.find("True") != std::string::npos;
        // One PPD of each kind is enough, so a kind already seen is not wanted again.
        const bool wantCollation = collates && !(colourPrinter ? colourSeen : monochromeSeen);
        // The first memory option made one of less than 100 kilobytes.
        std::string smallOption;
        // After two memory PPDs the search is left out, and npos makes the PPD count as one
        // without a memory option.
        const size_t memoryLine = memoryPpds < 2 ? LineAfter(text, "*VMOption ", &line) : std::string::npos;
        // Only a value of plain digits is replaced, so the new number stands for a value of the
        // same form.
        if (memoryLine != std::string::npos && QuotedValue(line, &valueStart, &value) && !value.empty() &&
            value.find_first_not_of("0123456789") == std::string::npos) {
            // The option's keyword ends at its translation or at the colon: "16MB/16 MB:" gives
            // "16MB".
            smallOption = line.substr(0, line.find_first_of("/:"));
            // The text has to be changed before the page is made from it. 65536 bytes are 64
            // kilobytes, below the minimum of 100.
            text.replace(memoryLine + valueStart, value.size(), "65536");
        }
        const bool wantMemory = !smallOption.empty();
        if (!wantCollation && !wantMemory)
            continue;
        SCOPED_TRACE(sample.uri);
        CDevicePage page(text);
        ASSERT_NO_FATAL_FAILURE(page.Open());
        EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
        if (wantCollation) {
            EXPECT_EQ(colourPrinter, page.Visible(IDC_DEVICE_COLLATION));
            (colourPrinter ? colourSeen : monochromeSeen) = true;
        }
        const UIGROUP* memoryFeature = page.m_uiData->ppd->predefined[GROUP_VMOPTION];
        // The memory part needs the feature in the parsed PPD, marked as the printer's own and
        // with a row in the list. Otherwise the PPD is left uncounted and the search goes on.
        if (!wantMemory || !memoryFeature || !memoryFeature->printerFeature || page.Row(memoryFeature) < 0)
            continue;
        // Looked up by keyword, so the test does not depend on the order of the parsed options.
        const int small = OptionIndex(memoryFeature, smallOption);
        ASSERT_LE(0, small) << smallOption;
        ASSERT_NO_FATAL_FAILURE(page.Pick(memoryFeature->list.name, small));
        // The option gives 64 kilobytes, but the page raises it to the minimum, in the setting and
        // in the edit box alike.
        EXPECT_EQ(DEVICE_MINIMUM_MEMORY, page.m_uiData->printerData.freeVm);
        EXPECT_EQ("100", page.MemoryText());
        int index = 0;
        // The index advances with the list, so it is the number Pick needs for the option at hand.
        for (const OPTIONHEAD* option = memoryFeature->options; option;
             option = (const OPTIONHEAD*)option->list.next, ++index) {
            const LONG value = ((const MEMOPTION*)option)->vmOption;
            // Passes over the altered option and any other that would be raised to the minimum.
            // The comparison is signed, so a negative value is passed over too.
            if (index == small || value < LONG(DEVICE_MINIMUM_MEMORY))
                continue;
            ASSERT_NO_FATAL_FAILURE(page.Pick(memoryFeature->list.name, index));
            EXPECT_EQ(DWORD(value), page.m_uiData->printerData.freeVm) << option->list.name;
            // One option stored unchanged is enough for this PPD.
            break;
        }
        page.TypeMemory("32001");
        // Throws away boxes from the earlier picks, so that the comparison below sees only the one
        // from leaving the page.
        QvTakeMessageBoxes();
        EXPECT_EQ(TRUE, page.Notify(PSN_KILLACTIVE));
        EXPECT_EQ(std::vector<std::string>{kMemoryError}, TakeBoxTexts());
        // Reached only after the whole memory part has run, so skipped PPDs do not count towards
        // the two.
        ++memoryPpds;
    }
    EXPECT_EQ(2u, memoryPpds) << "the sample's PPDs with memory options";
    EXPECT_TRUE(colourSeen && monochromeSeen) << "the sample's colour and monochrome PPDs that collate";
}

// The update from the printer is offered only when the printer answers
// through its bidirectional module, which the driver loads only beside the
// printer's communication module.
TEST(DeviceOptionsPage, UpdateIsOfferedOnlyWhenThePrinterAnswers)
{
    if (SamplePpds().empty())
        GTEST_SKIP() << "no sample of real PPDs";
    // The journal's line for the request, its fields parted by tabs, with the printer's name and
    // its port.
    const std::string asked = "GetDrvNPAData\tHallvik Options\tLPT1:\t1\t2";
    const struct {
        const char* name;
        bool communicationModule;
        const char* profile;   // null for none
        std::vector<std::string> journal;
        bool offered;
    } cases[] = {
        {"the printer answers", true, "duplex\t1\n", {asked, "FreeDrvNPAData"}, true},
        {"the printer is silent", true, "answered\t0\n", {asked, "FreeDrvNPAData"}, false},
        {"the module fails", true, nullptr, {asked}, false},
        {"without the communication module", false, "duplex\t1\n", {}, false},
    };
    const std::string ppd = ReadPpdText(SamplePpds().front().path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDevicePage page(ppd);
        // The modules must be in place before the page opens, because the driver looks for them
        // while the page is made and activated.
        ASSERT_TRUE(page.m_package.PlacePrinterModules());
        char system[MAX_PATH] = {};
        ASSERT_NE(0u, GetSystemDirectoryA(system, sizeof(system)));
        if (!c.communicationModule) {
            // The removal must succeed, which also proves that the module had been placed and that
            // its absence is what this case tests.
            ASSERT_TRUE(std::filesystem::remove(QvHostPath((std::string(system) + "\\KQCOMM.DLL").c_str())));
        }
        if (c.profile)
            DriverPackage::SetPrinterProfile(c.profile);
        else
            std::filesystem::remove(QvMachineDir() + "/kqdrvbj-profile.txt");
        // Empties the journal, so that the comparison below covers only the opening and the
        // activation of this case's page.
        DriverPackage::TakeBidiJournal();
        ASSERT_NO_FATAL_FAILURE(page.Open());
        EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
        // Without the communication module the journal must stay empty: the bidirectional module
        // is not even asked.
        EXPECT_EQ(c.journal, DriverPackage::TakeBidiJournal());
        EXPECT_EQ(c.offered, page.Enabled(IDC_DEVICE_UPDATE_NOW));
        EXPECT_EQ(c.offered, page.Enabled(IDC_DEVICE_UPDATE_AUTOMATICALLY));
        EXPECT_TRUE(page.Enabled(IDC_DEVICE_OPTIONS)) << "the rest of the page works";
    }
}
