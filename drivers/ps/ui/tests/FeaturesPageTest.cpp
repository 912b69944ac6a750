// The features page as its sheet drives it: the PPD's general features and
// their conflicts, image smoothing kept for the graphics page, and the
// printer's status window switch, which the page writes at once and only
// a sheet of the printer itself puts back on Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConflictsAnswer.h"
#include "PageUnderSheet.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "testing/DriverPackage.h"
#include "testing/WaitFor.h"
#include "ui/Constraints.h"
#include "ui/FeaturesPage.h"
#include "ui/GraphicsPage.h"
#include "ui/OptionControlMessages.h"
#include "ui/OptionLists.h"
#include "ui/PagePattern.h"
#include "ui/PpdObj.h"
#include "ui/PrinterBitmap.h"
#include "ui/PsDevMode.h"
#include "ui/UiAccess.h"
#include "ui/UiData.h"

namespace {

// Plays the sheet's side of one property page: a session whose steps share a single page and so
// depend on their order, a table of cases with a sheet each, and an exchange between two pages.
// CFeaturesPage prepares the printer and its UiData, then opens the sheet. Pick and ClickSwitch
// act through the controls and their commands, while Select and SetSmoothing alter the settings
// without telling the page. The checks compare three places that have to agree: the controls, the
// settings in UiData and the printer's own "SWEnable" value.
const char kPrinterName[] = "Hallvik Features";
// Begins with the whole printer name, which is what makes the page treat the sheet as the
// printer's own. The foreign caption below matches it for 15 characters and then has a space where
// the name has its final "s".
const char kOwnCaption[] = "Hallvik Features Document Properties";
// Another program's dialog showing the page; it starts like the name but
// does not hold all of it.
const char kForeignCaption[] = "Hallvik Feature settings";

// Left out of the PPD, this line costs the page its three status window controls, though the
// switch's value is still read.
const char kStatusLine[] = "*KWStatusWinSupport: True\n";
// The constraint is written once for each direction, as the PPD form requires to state a mutual
// exclusion. The default of False conflicts with nothing.
const char kSmoothingLines[] = R"(*JCLOpenUI *JCLKWImageSmoothing/Image Smoothing: Boolean
*DefaultJCLKWImageSmoothing: False
*JCLKWImageSmoothing False/Off: ""
*JCLKWImageSmoothing True/On: ""
*JCLCloseUI: *JCLKWImageSmoothing
*UIConstraints: *EconoMode True *JCLKWImageSmoothing True
*UIConstraints: *JCLKWImageSmoothing True *EconoMode True
)";

// A printer with two general features that exclude each other, a finishing
// feature and an installable option that the page does not list.
std::string FeaturesPpd(bool statusWindow, bool smoothing)
{
    // The defaults, toner saving False and density 3, satisfy both constraints, so a sheet opens
    // without a conflict. Only EconoMode True together with Density 5 breaks them.
    std::string ppd = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Features"
*LanguageLevel: "3"
*OpenGroup: InstallableOptions/Installable Options
*OpenUI *Duplexer/Duplex Unit: Boolean
*DefaultDuplexer: True
*Duplexer True/Installed: ""
*Duplexer False/Not Installed: ""
*CloseUI: *Duplexer
*CloseGroup: InstallableOptions
*OpenUI *EconoMode/Toner Saving: Boolean
*DefaultEconoMode: False
*EconoMode False/Off: "<</EconoMode false>>setpagedevice"
*EconoMode True/On: "<</EconoMode true>>setpagedevice"
*CloseUI: *EconoMode
*OpenUI *Density/Print Density: PickOne
*DefaultDensity: 3
*Density 1/Light: ""
*Density 3/Normal: ""
*Density 5/Dark: ""
*CloseUI: *Density
*UIConstraints: *EconoMode True *Density 5
*UIConstraints: *Density 5 *EconoMode True
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";
    if (statusWindow)
        ppd += kStatusLine;
    // Appended after the base text, so the constraints in these lines name an EconoMode that has
    // already been declared.
    if (smoothing)
        ppd += kSmoothingLines;
    return ppd;
}

// The "SWEnable" byte of the printer's data; -1 when it cannot be read.
int StatusSwitch(HANDLE printer)
{
    // One byte is all the room offered: a longer value fails with ERROR_MORE_DATA and is reported
    // as -1, like a missing one.
    BYTE value = 0;
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, u"SWEnable", &type, &value, sizeof(value), &needed) != ERROR_SUCCESS)
        return -1;
    return value;
}

// A failed assertion leaves only this function, so a caller that must not go on wraps the call in
// ASSERT_NO_FATAL_FAILURE.
void SetStatusSwitch(HANDLE printer, BYTE value)
{
    ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(printer, u"SWEnable", REG_BINARY, &value, sizeof(value)));
}

const TSheetPage kFeaturesPage = {"KQDRVPF.PPD", kPrinterName, IDD_FEATURES, fnFeaturesDlg, "QvFeaturesSheet"};

// The features page of a printer of the driver on that PPD, made from its
// template with the printer's UiData under a recording sheet of that
// caption, the printer's "SWEnable" set before (unless -1).
class CFeaturesPage : public CPageUnderSheet
{
public:
    explicit CFeaturesPage(const std::string& ppdBytes) : CPageUnderSheet(kFeaturesPage, ppdBytes) {}

    // The module and the printer stay from one sheet to the next.
    void Open(const char* caption, int statusSwitch)
    {
        // The order matters. The printer must be there before its value is set, and the value must
        // be set before the sheet opens, because the page notes it in origSWEnable while it is
        // being created.
        ASSERT_NO_FATAL_FAILURE(Attach());
        if (statusSwitch >= 0) {
            ASSERT_NO_FATAL_FAILURE(SetStatusSwitch(Printer(), BYTE(statusSwitch)));
        } else {
            // The result is ignored, since a printer that never had the value has nothing to
            // delete. A printer shared with an earlier case may still hold one.
            DeletePrinterDataW(Printer(), u"SWEnable");
        }
        ASSERT_NO_FATAL_FAILURE(ReadUiData());
        ASSERT_NO_FATAL_FAILURE(OpenSheet(caption));
    }

    // The graphics page on the same sheet and settings.
    HWND OpenGraphics() { return MakePage(IDD_GRAPHICS, fnGraphicsDlg); }

    // The user clicks the status window switch.
    void ClickSwitch(bool on)
    {
        // CheckDlgButton changes the box without notifying the dialog, so the click has to be sent
        // as a command of its own.
        CheckDlgButton(m_page, IDC_FEATURES_STATUS_ENABLE, on ? BST_CHECKED : BST_UNCHECKED);
        Command(IDC_FEATURES_STATUS_ENABLE, BN_CLICKED);
    }

    // The option list's row of the feature; -1 when it has none.
    int Row(const char* featureName) const
    {
        // A row's value is the classIndex of its feature, and that is the key compared here. An
        // unknown feature is null, which keeps the loop from running and gives -1.
        const UIGROUP* feature = Feature(featureName);
        HWND list = Item(IDC_FEATURES_LIST);
        const LRESULT rows = SendMessageW(list, MCSB_ROW_COUNT, 0, 0);
        for (LRESULT row = 0; feature && row < rows; ++row)
            if (SendMessageW(list, MCSB_GET_VALUE, WPARAM(row), 0) == feature->classIndex)
                return int(row);
        return -1;
    }
    // The document features of the list's rows, top to bottom.
    std::vector<std::string> RowFeatures() const
    {
        // Works the other way round from Row, turning each row's classIndex back into a keyword.
        // Printer features are passed over, so a row that matches no document feature adds no name
        // and the result can be shorter than the list.
        std::vector<std::string> names;
        HWND list = Item(IDC_FEATURES_LIST);
        const LRESULT rows = SendMessageW(list, MCSB_ROW_COUNT, 0, 0);
        for (LRESULT row = 0; row < rows; ++row) {
            const LRESULT index = SendMessageW(list, MCSB_GET_VALUE, WPARAM(row), 0);
            for (const UIGROUP* f = m_uiData->ppd->features; f; f = (const UIGROUP*)f->list.next)
                if (!f->printerFeature && f->classIndex == index)
                    names.push_back(f->list.name);
        }
        return names;
    }
    // The user picks the option of the feature in the list.
    void Pick(const char* featureName, const char* option)
    {
        // The assertions end Pick but not the step that called it; the session notices the fatal
        // failure after the step and stops there.
        const UIGROUP* feature = Feature(featureName);
        ASSERT_NE(nullptr, feature) << featureName;
        const int row = Row(featureName);
        ASSERT_LE(0, row) << featureName;
        const int index = OptionIndex(feature, option);
        ASSERT_LE(0, index) << option;
        // The row gets its new option first and the page is told afterwards, so that the page
        // finds the new option when it handles the pick. The row number travels in the low word of
        // the last argument and the code in the high word.
        SendMessageW(Item(IDC_FEATURES_LIST), MCSB_SET_CURRENT, WPARAM(row), index);
        Command(IDC_FEATURES_LIST, LCB_PICKED, MAKELPARAM(row, LCB_PICKED));
    }
    // The option the list shows for the feature, by keyword.
    std::string Shown(const char* featureName) const
    {
        // Reads what the list displays, not what UiData holds. A missing row turns into index -1
        // and then an empty string, and Feature is dereferenced only after Row has found it.
        const int row = Row(featureName);
        const LRESULT index = row < 0 ? -1 : SendMessageW(Item(IDC_FEATURES_LIST), MCSB_GET_CURRENT, WPARAM(row), 0);
        const LISTOBJ* option = index < 0 ? nullptr
                                          : LISTOBJ_FindIndexed((LISTOBJ*)Feature(featureName)->options, DWORD(index));
        return option ? option->name : "";
    }
    // Writes the selection straight into the settings, as another page would. The list keeps
    // showing the old option until the page reads the settings again. Both names must exist in the
    // PPD.
    void Select(const char* featureName, const char* option)
    {
        Selection(featureName) = BYTE(OptionIndex(Feature(featureName), option));
    }
    // This bit in the DEVMODE is separate from the selection of the JCLKWImageSmoothing feature;
    // the page copies the one to the other when it is left.
    bool Smoothing() const { return (m_uiData->devMode.optionFlags & PSDM_SMOOTH_IMAGE) != 0; }
    void SetSmoothing(bool on)
    {
        SetFlag(&m_uiData->devMode.optionFlags, PSDM_SMOOTH_IMAGE, on);
    }
};

// One step of a sheet's session: what the user or the sheet does, what the
// sheet then hears and the page answers, and what else holds after it.
struct TSessionStep {
    const char* name;
    // Returns the answer to a notification, or kNoAnswer where there is none to compare.
    std::function<LONG_PTR(CFeaturesPage&)> action;
    // Compared exactly, so an empty list demands that the sheet heard nothing at all.
    std::vector<std::string> heard;
    LONG_PTR answer;  // DWLP_MSGRESULT; kNoAnswer for a command
    // May be null when the answer and the notices say enough. It runs after the notices have been
    // taken, so it should only look: a change made here would be counted against the next step.
    std::function<void(CFeaturesPage&)> check;
};
// Makes the loop skip the comparison. The steps for Cancel and help use it too, as their
// notifications have no answer worth checking.
constexpr LONG_PTR kNoAnswer = -7;

// Pairs of control and help topic in WinHelp's form, closed by a pair of zeros. The help step
// compares the whole table byte for byte, terminator included, so the page's own table must keep
// this order.
const DWORD kHelpPairs[] = {2150, 5099, 2151, 5304, 2152, 5304, 2153, 5307, 3002, 5096, 3001, 5096,
                            2392, 5120, 2393, 5120, 2154, 5130, 2155, 5130, 0,    0};

} // namespace

TEST(FeaturesPage, SheetSessionFollowsThePagePattern)
{
    CFeaturesPage page(FeaturesPpd(true, true));
    ASSERT_NO_FATAL_FAILURE(page.Open(kOwnCaption, 1));
    // Empties the journal so that the button's step can insist on exactly one start of the
    // program.
    DriverPackage::TakeStatusJournal();
    // Declared before the steps because their lambdas hold it by reference.
    CConflictsAnswer conflicts;
    const TSessionStep steps[] = {
        {"creation counts the page and keeps the printer's status window switch for Cancel",
         [](CFeaturesPage&) { return kNoAnswer; }, {}, kNoAnswer,
         [](CFeaturesPage& p) {
             EXPECT_EQ(1, p.m_uiData->pageCount);
             EXPECT_EQ(p.m_uiData, PageUiData(p.m_page));
             // No notification has been sent yet, so the value can only have been noted during
             // creation.
             EXPECT_EQ(1, p.m_uiData->origSWEnable);
         }},
        {"activation lists the general features with their settings and shows the switch",
         [](CFeaturesPage& p) {
             // Differs from the PPD's default of 3, so the row can show 1 only if activation reads
             // the current settings.
             p.Select("Density", "1");
             return p.Notify(PSN_SETACTIVE);
         },
         {}, 0,
         [](CFeaturesPage& p) {
             // The rows follow the order in which the PPD declares the features.
             EXPECT_EQ(p.RowFeatures(), (std::vector<std::string>{"EconoMode", "Density", "JCLKWImageSmoothing"}))
                 << "the general features, not the installable option";
             EXPECT_EQ("1", p.Shown("Density")) << "the setting made elsewhere";
             EXPECT_EQ("False", p.Shown("JCLKWImageSmoothing"));
             EXPECT_TRUE(p.Checked(IDC_FEATURES_STATUS_ENABLE));
             EXPECT_TRUE(p.Enabled(IDC_FEATURES_STATUS_ENABLE));
             EXPECT_TRUE(p.Enabled(IDC_FEATURES_STATUS_WINDOW));
             for (int id : {IDC_FEATURES_STATUS_WINDOW, IDC_FEATURES_STATUS_ENABLE, IDC_FEATURES_STATUS_GROUP})
                 EXPECT_TRUE(p.Visible(id)) << id;
             HWND picture = p.Item(3002);
             EXPECT_EQ(LONG_PTR(p.m_uiData), GetWindowLongPtrA(picture, PTRBMP_PAGE_DATA));
             EXPECT_EQ(0, GetWindowWord(picture, PTRBMP_DISPLAY_MODE)) << "a document's sheet";
         }},
        {"the status window button starts the program for the printer",
         [](CFeaturesPage& p) {
             p.Command(IDC_FEATURES_STATUS_WINDOW, BN_CLICKED);
             return kNoAnswer;
         },
         {}, kNoAnswer,
         [](CFeaturesPage&) {
             std::vector<std::string> runs;
             // The program runs on its own time, so the journal is polled until an entry turns up.
             EXPECT_TRUE(qvtest::WaitFor([&runs] {
                 runs = DriverPackage::TakeStatusJournal();
                 return !runs.empty();
             }, 10));
             ASSERT_EQ(1u, runs.size());
             // A journal line holds the argument after its first tab. The printer's name contains
             // a space, so the comparison fails if the command line lets the name be split.
             const std::string argument = runs[0].substr(runs[0].find('\t') + 1);
             EXPECT_EQ("Hallvik Features;LPT1:;UI;", argument) << "one argument";
         }},
        {"the switch turned off is written at once and turns the button off",
         [](CFeaturesPage& p) {
             // Set beforehand so that the 0 found afterwards must come from the click.
             p.m_uiData->saved = 1;
             p.ClickSwitch(false);
             return kNoAnswer;
         },
         {"changed"}, kNoAnswer,
         [](CFeaturesPage& p) {
             // Read back from the printer with no apply in between.
             EXPECT_EQ(0, StatusSwitch(p.Printer()));
             EXPECT_FALSE(p.Enabled(IDC_FEATURES_STATUS_WINDOW));
             EXPECT_EQ(0u, p.m_uiData->saved);
         }},
        {"a feature's setting picked is stored and clears the personal profile",
         [](CFeaturesPage& p) {
             // Any value but 0 would do; it makes the clearing visible.
             p.m_uiData->devMode.profileKind = 3;
             p.Pick("JCLKWImageSmoothing", "True");
             return kNoAnswer;
         },
         {"changed"}, kNoAnswer,
         [](CFeaturesPage& p) {
             EXPECT_EQ(OptionIndex(p.Feature("JCLKWImageSmoothing"), "True"), p.Selection("JCLKWImageSmoothing"));
             EXPECT_EQ(0u, p.m_uiData->devMode.profileKind);
         }},
        {"leaving sets the graphics page's smoothing from the feature",
         [](CFeaturesPage& p) {
             // Smoothing was picked as True in the step before. With the bit cleared here, only
             // leaving the page can set it.
             p.SetSmoothing(false);
             return p.Notify(PSN_KILLACTIVE);
         },
         {}, FALSE, [](CFeaturesPage& p) { EXPECT_TRUE(p.Smoothing()); }},
        {"and clears it again",
         [](CFeaturesPage& p) {
             // Starts from the bit set by the step before. The one notice comes from the pick;
             // leaving adds none.
             p.Pick("JCLKWImageSmoothing", "False");
             return p.Notify(PSN_KILLACTIVE);
         },
         {"changed"}, FALSE, [](CFeaturesPage& p) { EXPECT_FALSE(p.Smoothing()); }},
        {"a conflicting setting offers the conflicts dialog; OK moves the other feature",
         [&conflicts](CFeaturesPage& p) {
             // The list still shows density 1 at this point. The conflict exists in the settings
             // only, and the page has to find it there when toner saving is picked.
             p.Select("Density", "5");
             // Armed before the pick because the dialog opens and is answered inside that call.
             conflicts.Arm(IDOK);
             p.Pick("EconoMode", "True");
             return kNoAnswer;
         },
         {"changed"}, kNoAnswer,
         [&conflicts](CFeaturesPage& p) {
             EXPECT_TRUE(conflicts.Take().shown);
             // Does not prescribe which of the two features gives way, only that the excluded pair
             // is gone.
             EXPECT_FALSE(p.Shown("EconoMode") == "True" && p.Shown("Density") == "5")
                 << "the freed selections read back into the list";
             // Whatever the dialog settled on, the list and the settings must agree on it.
             for (const char* feature : {"EconoMode", "Density"})
                 EXPECT_EQ(OptionIndex(p.Feature(feature), p.Shown(feature).c_str()), p.Selection(feature)) << feature;
         }},
        {"a child's change notice marks the page changed",
         [](CFeaturesPage& p) {
             SendMessageW(p.m_page, WM_USER, 0, 0);
             return kNoAnswer;
         },
         {"changed"}, kNoAnswer, nullptr},
        {"an apply takes the switch as the state Cancel returns to",
         [](CFeaturesPage& p) {
             // Every constraint in this PPD involves EconoMode True, so with it off the apply
             // meets no conflict.
             p.Select("EconoMode", "False");
             // The switch was turned off earlier in the session, so the apply replaces the 1 kept
             // at creation with 0.
             return p.Notify(PSN_APPLY, FALSE);
         },
         {"unchanged"}, PSNRET_NOERROR, [](CFeaturesPage& p) { EXPECT_EQ(0, p.m_uiData->origSWEnable); }},
        {"Cancel after the switch turned on puts back the applied state",
         [](CFeaturesPage& p) {
             // The click writes 1 to the printer and Cancel then writes 0, the applied state, not
             // the 1 the sheet was opened with. The single notice belongs to the click.
             p.ClickSwitch(true);
             EXPECT_EQ(1, StatusSwitch(p.Printer()));
             EXPECT_TRUE(p.Enabled(IDC_FEATURES_STATUS_WINDOW));
             return p.Notify(PSN_RESET);
         },
         {"changed"}, kNoAnswer, [](CFeaturesPage& p) { EXPECT_EQ(0, StatusSwitch(p.Printer())); }},
        {"the help: the sheet's file at its contents, a control's topic, the context menu's",
         [](CFeaturesPage& p) {
             const LONG_PTR answer = p.Notify(PSN_HELP);
             // WM_HELP names its control through the handle in this structure, while
             // WM_CONTEXTMENU passes the handle in wParam; both must reach help with that
             // control's window.
             HELPINFO info = {sizeof(info), HELPINFO_WINDOW, IDC_FEATURES_STATUS_ENABLE,
                              p.Item(IDC_FEATURES_STATUS_ENABLE), 0, {0, 0}};
             EXPECT_TRUE(SendMessageW(p.m_page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)));
             EXPECT_TRUE(SendMessageW(p.m_page, WM_CONTEXTMENU, WPARAM(p.Item(IDC_FEATURES_LIST)), 0));
             return answer;
         },
         {}, kNoAnswer,
         [](CFeaturesPage& p) {
             const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
             // Fatal, because the loop below uses the number of requests to index the three
             // expected ones.
             ASSERT_EQ(3u, requests.size());
             const struct {
                 HWND window;
                 UINT command;
             } expected[] = {{p.m_page, HELP_FINDER},
                             {p.Item(IDC_FEATURES_STATUS_ENABLE), HELP_WM_HELP},
                             {p.Item(IDC_FEATURES_LIST), HELP_CONTEXTMENU}};
             for (size_t i = 0; i < requests.size(); ++i) {
                 SCOPED_TRACE(i);
                 EXPECT_EQ(expected[i].window, requests[i].window);
                 EXPECT_EQ(expected[i].command, requests[i].command);
                 // The first request opens the help at its contents and has no table to compare.
                 if (i > 0) {
                     ASSERT_NE(0u, requests[i].data);
                     EXPECT_EQ(0, std::memcmp(kHelpPairs, reinterpret_cast<const DWORD*>(requests[i].data),
                                              sizeof(kHelpPairs)));
                 }
             }
         }},
        {"the page as the user sees it, painted to the gallery",
         [](CFeaturesPage& p) {
             // Activated again so that the picture shows the settings as the earlier steps left
             // them.
             const LONG_PTR answer = p.Notify(PSN_SETACTIVE);
             p.Snapshot("features");
             return answer;
         },
         {}, 0, nullptr},
        {"a user who may not change the settings finds the page disabled",
         [](CFeaturesPage& p) {
             // Stays 0 for the rest of the page's life, which is why this step comes last.
             p.m_uiData->mayChange = 0;
             return p.Notify(PSN_SETACTIVE);
         },
         {}, 0,
         [](CFeaturesPage& p) {
             // Walks the identifiers as a range, so every control numbered between the label and
             // the group box is covered, including one added later.
             for (int id = IDC_FEATURES_LABEL; id <= IDC_FEATURES_STATUS_GROUP; ++id)
                 EXPECT_FALSE(p.Enabled(id)) << id;
         }},
    };
    for (const TSessionStep& step : steps) {
        SCOPED_TRACE(step.name);
        const LONG_PTR answer = step.action(page);
        if (step.answer != kNoAnswer) {
            EXPECT_EQ(step.answer, answer);
        }
        // Taken after every step, whether or not notices are expected, so that none carries over
        // into the next.
        EXPECT_EQ(step.heard, TakeHeard());
        if (step.check)
            step.check(page);
        // A fatal failure inside a step only leaves its lambda. The later steps build on the state
        // this one should have left, so the session ends here.
        if (HasFatalFailure())
            break;
    }
}

// The page's edge cases, each on a sheet of its own: the PPD's status
// window keyword, the sheet's caption, the conflicts silenced for the
// sheet's life, a PPD without image smoothing, and the status window
// program missing from the driver's folder.
TEST(FeaturesPage, EdgeCases)
{
    const struct {
        const char* name;
        bool statusWindow;
        bool smoothing;
        const char* caption;
        int statusSwitch;  // the printer's "SWEnable" before, -1 for none
        // Runs with the sheet already open but the page not yet activated; the cases that need
        // activation send it themselves.
        std::function<void(CFeaturesPage&)> steps;
    } cases[] = {
        {"without the PPD's status window the switch is read but not shown", false, true, kOwnCaption, 1,
         [](CFeaturesPage& p) {
             EXPECT_EQ(0, p.Notify(PSN_SETACTIVE));
             EXPECT_TRUE(p.Checked(IDC_FEATURES_STATUS_ENABLE));
             for (int id : {IDC_FEATURES_STATUS_WINDOW, IDC_FEATURES_STATUS_ENABLE, IDC_FEATURES_STATUS_GROUP})
                 EXPECT_FALSE(p.Visible(id)) << id;
             EXPECT_TRUE(p.Visible(IDC_FEATURES_LIST));
         }},
        {"another program's dialog neither keeps nor restores the switch", true, true, kForeignCaption, 1,
         [](CFeaturesPage& p) {
             EXPECT_EQ(0, p.m_uiData->origSWEnable) << "not read";
             EXPECT_EQ(0, p.Notify(PSN_SETACTIVE));
             EXPECT_TRUE(p.Checked(IDC_FEATURES_STATUS_ENABLE));
             p.ClickSwitch(false);
             EXPECT_EQ(0, StatusSwitch(p.Printer())) << "written at once all the same";
             EXPECT_EQ(PSNRET_NOERROR, p.Notify(PSN_APPLY, FALSE));
             EXPECT_EQ(0, p.m_uiData->origSWEnable);
             // The kept value is 0 here, so a Cancel that restored it would leave 0. Finding 1
             // shows that nothing was put back.
             p.ClickSwitch(true);
             p.Notify(PSN_RESET);
             EXPECT_EQ(1, StatusSwitch(p.Printer())) << "Cancel leaves the change";
         }},
        {"the printer's own sheet puts the switch back on Cancel", true, true, kOwnCaption, 1,
         [](CFeaturesPage& p) {
             EXPECT_EQ(0, p.Notify(PSN_SETACTIVE));
             p.ClickSwitch(false);
             EXPECT_EQ(0, StatusSwitch(p.Printer()));
             // The value goes from 1 to 0 with the click and back to the 1 noted at creation.
             p.Notify(PSN_RESET);
             EXPECT_EQ(1, StatusSwitch(p.Printer()));
         }},
        {"a printer without the value shows the switch off and Cancel turns it off", true, true, kOwnCaption, -1,
         [](CFeaturesPage& p) {
             EXPECT_EQ(0, p.Notify(PSN_SETACTIVE));
             EXPECT_FALSE(p.Checked(IDC_FEATURES_STATUS_ENABLE));
             EXPECT_FALSE(p.Enabled(IDC_FEATURES_STATUS_WINDOW));
             p.ClickSwitch(true);
             EXPECT_EQ(1, StatusSwitch(p.Printer()));
             p.Notify(PSN_RESET);
             // Cancel writes a 0 rather than removing the value again; a missing value would read
             // as -1.
             EXPECT_EQ(0, StatusSwitch(p.Printer()));
         }},
        {"a user who may not change the settings has nothing restored", true, true, kOwnCaption, 1,
         [](CFeaturesPage& p) {
             // Changes the printer without the page knowing, so the kept value is 1 while the
             // printer has 0. A restore would be seen as 1.
             SetStatusSwitch(p.Printer(), 0);
             p.m_uiData->mayChange = 0;
             p.Notify(PSN_RESET);
             EXPECT_EQ(0, StatusSwitch(p.Printer()));
         }},
        {"ignoring the conflicts silences them for the rest of the sheet", true, true, kOwnCaption, 1,
         [](CFeaturesPage& p) {
             CConflictsAnswer conflicts;
             p.Select("Density", "5");
             EXPECT_EQ(0, p.Notify(PSN_SETACTIVE));
             conflicts.Arm(CONFLICTS_IGNORE);
             p.Pick("EconoMode", "True");
             EXPECT_TRUE(conflicts.Take().shown);
             EXPECT_EQ("5", p.Shown("Density")) << "ignore keeps every selection";
             // Takes the conflict away so that picking True again raises it afresh.
             p.Pick("EconoMode", "False");
             // Armed although no dialog is expected: if one opened, it would be answered and
             // reported by Take instead of waiting for a user.
             conflicts.Arm(IDCANCEL);
             p.Pick("JCLKWImageSmoothing", "True");
             // Now breaks both constraints at once, with density 5 and with smoothing, and still
             // no dialog may open.
             p.Pick("EconoMode", "True");
             EXPECT_FALSE(conflicts.Take().shown);
             EXPECT_EQ("True", p.Shown("EconoMode"));
             EXPECT_EQ("5", p.Shown("Density"));
             EXPECT_EQ(OptionIndex(p.Feature("EconoMode"), "True"), p.Selection("EconoMode"));
         }},
        // The last of its package: the program stays removed.
        {"without the status window program neither switch nor button works", true, true, kOwnCaption, 1,
         [](CFeaturesPage& p) {
             // Removed after the sheet was opened and before activation, so it is activation that
             // has to notice. The next case has a different PPD and therefore gets a package of
             // its own.
             ASSERT_TRUE(std::filesystem::remove(DriverPackage::DriverHostFile("KQstat.exe")));
             EXPECT_EQ(0, p.Notify(PSN_SETACTIVE));
             EXPECT_TRUE(p.Checked(IDC_FEATURES_STATUS_ENABLE));
             EXPECT_TRUE(p.Visible(IDC_FEATURES_STATUS_ENABLE));
             EXPECT_FALSE(p.Enabled(IDC_FEATURES_STATUS_ENABLE));
             EXPECT_FALSE(p.Enabled(IDC_FEATURES_STATUS_WINDOW));
         }},
        {"a PPD without image smoothing leaves the bit as it was", true, false, kOwnCaption, 1,
         [](CFeaturesPage& p) {
             EXPECT_EQ(0, p.Notify(PSN_SETACTIVE));
             EXPECT_EQ(-1, p.Row("JCLKWImageSmoothing"));
             // Tries both values, since a page that forced the bit one way would still pass with
             // the other.
             for (bool on : {true, false}) {
                 p.SetSmoothing(on);
                 EXPECT_EQ(FALSE, p.Notify(PSN_KILLACTIVE));
                 EXPECT_EQ(on, p.Smoothing());
             }
         }},
    };
    // Neighbouring cases on the same PPD share its package and printer,
    // each with a sheet of its own.
    std::unique_ptr<CFeaturesPage> page;
    // The text the current page was made from, kept to tell whether the next case can use the same
    // page object.
    std::string ppd;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // FeaturesPpd gives the same text for the same two flags, so comparing texts is enough.
        // The eight cases need three packages: one for the first, one shared by the next six and
        // one for the last.
        if (!page || ppd != FeaturesPpd(c.statusWindow, c.smoothing)) {
            // The old package goes before the new one is built, because both use the same PPD file
            // and printer name. Assigning alone would have the two exist together for a moment.
            page.reset();
            ppd = FeaturesPpd(c.statusWindow, c.smoothing);
            page = std::make_unique<CFeaturesPage>(ppd);
        }
        ASSERT_NO_FATAL_FAILURE(page->Open(c.caption, c.statusSwitch));
        c.steps(*page);
        page->CloseSheet();
        // Dropped unread: these cases judge the state of the page and the printer, not the
        // notices.
        TakeHeard();
    }
}

// Each page reads the settings when it becomes active: image smoothing set
// on either page shows on the other, the features page's feature and the
// graphics page's box both ways.
TEST(FeaturesPage, ImageSmoothingInStepWithTheGraphicsPage)
{
    CFeaturesPage page(FeaturesPpd(true, true));
    ASSERT_NO_FATAL_FAILURE(page.Open(kOwnCaption, 1));
    HWND graphics = page.OpenGraphics();
    ASSERT_NE(nullptr, graphics);
    // Does for the graphics page what ClickSwitch does for the features page: sets the box, then
    // sends the command that a real click would.
    auto clickSmoothing = [&](bool on) {
        CheckDlgButton(graphics, IDC_GRAPHICS_SMOOTHING, on ? BST_CHECKED : BST_UNCHECKED);
        SendMessageW(graphics, WM_COMMAND, MAKEWPARAM(IDC_GRAPHICS_SMOOTHING, BN_CLICKED), 0);
    };
    // In the first round the feature goes to True, the box shows checked and is cleared, and the
    // feature comes back as False. The second round starts from that False and runs the other way,
    // ending with smoothing on.
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        const char* option = on ? "True" : "False";
        EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
        page.Pick("JCLKWImageSmoothing", option);
        // One page is left before the other is activated, as a sheet does it. Leaving writes the
        // shared bit and activation reads it, so swapping the two would show the old setting.
        EXPECT_EQ(FALSE, page.Notify(PSN_KILLACTIVE));
        EXPECT_EQ(0, page.NotifyPage(graphics, PSN_SETACTIVE));
        EXPECT_EQ(on, IsDlgButtonChecked(graphics, IDC_GRAPHICS_SMOOTHING) == BST_CHECKED) << "features to graphics";
        clickSmoothing(!on);
        EXPECT_EQ(FALSE, page.NotifyPage(graphics, PSN_KILLACTIVE));
        EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
        EXPECT_EQ(on ? "False" : "True", page.Shown("JCLKWImageSmoothing")) << "graphics to features";
        // Leaving the features page once more must not undo what the graphics page set.
        EXPECT_EQ(FALSE, page.Notify(PSN_KILLACTIVE));
        EXPECT_EQ(!on, page.Smoothing());
    }
}
