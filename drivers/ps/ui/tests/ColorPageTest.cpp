// The colour page as its sheet drives it, on the package's template and a
// printer whose colour options let the user correct and balance by hand,
// and on one whose printer brings its own colour tools.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ColourSheet.h"
#include "ConflictsAnswer.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/UiTest.h"
#include "ui/ColorDialogs.h"

namespace {

// Control ids and help topics in pairs, ended by a pair of zeros. The help step compares the
// page's table with this one byte for byte over its whole size, so the order of the pairs and the
// closing zeros count as much as the numbers.
const DWORD kHelpPairs[] = {2050, 6000, 2051, 5099, 2052, 6016, 2053, 5099, 2054, 6002, 2055, 6003, 2056, 5099,
                            2057, 6001, 2058, 6004, 2059, 6005, 2060, 6006, 2061, 6017, 2062, 6018, 2064, 5132,
                            2065, 5133, 3001, 5096, 3002, 5096, 2392, 5120, 2393, 5120, 0,    0};

// The controls black and white greys out.
const int kColourControls[] = {IDC_COLOR_FEATURES_LABEL, IDC_COLOR_FEATURES, IDC_COLOR_MANAGEMENT_GROUP,
                               IDC_COLOR_BY_SYSTEM,      IDC_COLOR_BY_PRINTER, IDC_COLOR_INTENT_GROUP,
                               IDC_COLOR_MANAGEMENT,     IDC_COLOR_CONTRAST,  IDC_COLOR_SATURATION,
                               IDC_COLOR_COLORIMETRIC,   IDC_COLOR_CORRECTION, IDC_COLOR_BALANCE};

// One step of a session: what is done, what the sheet must hear, what the page must answer, and
// what must hold afterwards. Steps share one page, so each starts from the state the step before
// it left.
struct TSessionStep {
    const char* name;
    std::function<LONG_PTR(CColourSheet&)> action;
    // Compared whole and in order, so an empty list means that the page must have told the sheet
    // nothing.
    std::vector<std::string> heard;
    LONG_PTR answer;   // DWLP_MSGRESULT; kNoAnswer for a command
    // Runs after the messages have been taken, so a message it caused would count for the next
    // step. It may be null.
    std::function<void(CColourSheet&)> check;
};
// The same value that CColourSheet::Notify puts into DWLP_MSGRESULT before it sends, so a
// notification whose handler sets no result gives it back. As a step's expected answer it turns
// the comparison off.
constexpr LONG_PTR kNoAnswer = -7;

// The answer 0 means that the page accepts being activated; a page that sets no answer gives
// kNoAnswer instead.
LONG_PTR Activate(CColourSheet& p)
{
    return p.Notify(PSN_SETACTIVE);
}

// Returns kNoAnswer so that a step's action can end with the click itself. A radio becomes
// checked, while a check box such as black and white turns over with each click.
LONG_PTR Click(CColourSheet& p, int id)
{
    EXPECT_TRUE(QvUiClick(p.Item(id))) << id;
    return kNoAnswer;
}

// Each pick in turn, the button as it then stands.
void PickInTurn(CColourSheet& p, const char* feature, int button,
                std::initializer_list<std::pair<const char*, bool>> picks)
{
    // The order of the picks is part of the test: an option that leaves the button alone can only
    // be judged by the state the pick before it produced.
    for (const auto& [option, enabled] : picks) {
        p.Pick(feature, option);
        EXPECT_EQ(p.OptionIndex(feature, option), p.Selection(feature)) << option;
        EXPECT_EQ(enabled, p.Enabled(button)) << option;
    }
}

// Takes what the sheet heard right after each action, so every step is held only to its own
// messages, and then lets the step look at the page.
void RunSteps(CColourSheet& page, const std::vector<TSessionStep>& steps)
{
    for (const TSessionStep& step : steps) {
        SCOPED_TRACE(step.name);
        const LONG_PTR answer = step.action(page);
        if (step.answer != kNoAnswer) {
            EXPECT_EQ(step.answer, answer);
        }
        EXPECT_EQ(step.heard, CColourSheet::TakeHeard());
        if (step.check)
            step.check(page);
        // A fatal failure ends the session, since the later steps build on the state this one
        // should have reached. Failed EXPECTs let it run on.
        if (::testing::Test::HasFatalFailure())
            break;
    }
}

} // namespace

TEST(ColorPage, SheetSessionWithManualCorrectionAndBalance)
{
    CColourSheet page(PPD_MANUAL_COLOUR);
    ASSERT_NO_FATAL_FAILURE(page.OpenPage());
    CConflictsAnswer dialog;   // answers the correction and balance dialogs the same way
    // The steps run in this order on one page and lean on each other: the options picked early,
    // the method kept and the intent chosen are read again many steps later. A step moved or taken
    // out changes what the following ones start from.
    const std::vector<TSessionStep> steps = {
        {"activated: colour, management off keeping the system's method, contrast; no button by default",
         Activate, {}, 0,
         [](CColourSheet& p) {
             // The box stands for black and white, so a clear box means colour.
             EXPECT_FALSE(p.Checked(IDC_COLOR_BLACK_WHITE));
             for (int id : {IDC_COLOR_FEATURES, IDC_COLOR_MANAGEMENT_GROUP, IDC_COLOR_BY_SYSTEM, IDC_COLOR_BY_PRINTER,
                            IDC_COLOR_MANAGEMENT})
                 EXPECT_TRUE(p.Enabled(id)) << id;
             EXPECT_FALSE(p.Checked(IDC_COLOR_MANAGEMENT));
             // With management off the intent radios are greyed, yet one of them stays checked
             // below: the stored intent is shown even while it can't be changed.
             for (int id : {IDC_COLOR_CONTRAST, IDC_COLOR_SATURATION, IDC_COLOR_COLORIMETRIC})
                 EXPECT_FALSE(p.Enabled(id)) << id;
             EXPECT_TRUE(p.Checked(IDC_COLOR_BY_SYSTEM));
             EXPECT_TRUE(p.Checked(IDC_COLOR_CONTRAST));
             EXPECT_TRUE(p.Visible(IDC_COLOR_CORRECTION) && p.Visible(IDC_COLOR_BALANCE));
             EXPECT_FALSE(p.Enabled(IDC_COLOR_CORRECTION)) << "Vivid";
             EXPECT_FALSE(p.Enabled(IDC_COLOR_BALANCE)) << "Off";
             EXPECT_FALSE(p.Enabled(IDC_COLOR_CARTRIDGE)) << "no cartridge utility";
         }},
        {"Photo lets the user correct by hand; None, without a tag, leaves the button as it was",
         [](CColourSheet& p) {
             // None comes once after Photo, with the button on, and once after Vivid, with it off,
             // and must keep both states. The last pick is Photo, because later steps need the
             // correction button on and find Photo still selected.
             PickInTurn(p, "ColorCorrection", IDC_COLOR_CORRECTION,
                        {{"Photo", true}, {"None", true}, {"Vivid", false}, {"None", false}, {"Photo", true}});
             return kNoAnswer;
         },
         std::vector<std::string>(5, "changed"), kNoAnswer, nullptr},
        {"Manual lets the user balance by hand; Printer, without a tag, leaves the button as it was",
         [](CColourSheet& p) {
             // Printer follows Manual and then Off for the same reason as None above. Ending on
             // Manual leaves the balance button on for the balance dialog's step.
             PickInTurn(p, "TColorBalance", IDC_COLOR_BALANCE,
                        {{"Manual", true}, {"Printer", true}, {"Off", false}, {"Printer", false}, {"Manual", true}});
             return kNoAnswer;
         },
         std::vector<std::string>(5, "changed"), kNoAnswer,
         [](CColourSheet& p) { EXPECT_TRUE(p.Enabled(IDC_COLOR_CORRECTION)) << "the other feature's button kept"; }},
        {"with management off a method changes only the method kept",
         [](CColourSheet& p) { return Click(p, IDC_COLOR_BY_PRINTER); }, {"changed"}, kNoAnswer,
         [](CColourSheet& p) {
             // Two fields hold the method: icmRestore remembers the user's choice, and dmICMMethod
             // is the one in force. While management is off only the first may move, and the
             // second stays at none.
             EXPECT_EQ(DMICMMETHOD_DEVICE, p.DevMode().icmRestore);
             EXPECT_EQ(DWORD(DMICMMETHOD_NONE), p.DevMode().dm.dmICMMethod);
             EXPECT_TRUE(p.Checked(IDC_COLOR_BY_PRINTER));
             EXPECT_FALSE(p.Checked(IDC_COLOR_BY_SYSTEM));
         }},
        {"management on takes the method kept and opens the intent",
         [](CColourSheet& p) { return Click(p, IDC_COLOR_MANAGEMENT); }, {"changed"}, kNoAnswer,
         [](CColourSheet& p) {
             // The click on the printer's radio in the step before reached only icmRestore;
             // turning management on copies it into the field in force.
             EXPECT_EQ(DWORD(DMICMMETHOD_DEVICE), p.DevMode().dm.dmICMMethod);
             for (int id : {IDC_COLOR_INTENT_GROUP, IDC_COLOR_CONTRAST, IDC_COLOR_SATURATION, IDC_COLOR_COLORIMETRIC})
                 EXPECT_TRUE(p.Enabled(id)) << id;
         }},
        {"each intent radio stores its intent",
         [](CColourSheet& p) {
             // Contrast is checked when the session starts, so saturation goes first to make the
             // first click a real change. Colorimetric goes last, and the steps on black and white
             // expect to find it kept.
             const struct {
                 int radio;
                 DWORD intent;
             } intents[] = {{IDC_COLOR_SATURATION, DMICM_SATURATE},
                            {IDC_COLOR_CONTRAST, DMICM_CONTRAST},
                            {IDC_COLOR_COLORIMETRIC, DMICM_COLORIMETRIC}};
             for (const auto& intent : intents) {
                 Click(p, intent.radio);
                 EXPECT_EQ(intent.intent, p.DevMode().dm.dmICMIntent) << intent.radio;
                 EXPECT_TRUE(p.Checked(intent.radio));
             }
             return kNoAnswer;
         },
         std::vector<std::string>(3, "changed"), kNoAnswer, nullptr},
        {"black and white greys out every colour control but keeps every value",
         [](CColourSheet& p) {
             Click(p, IDC_COLOR_BLACK_WHITE);
             CColourSheet::Paint(p.m_page, "colour-off");
             // The answer FALSE lets the sheet leave the page. The stored values are checked only
             // after this notification, so they are those the page leaves behind.
             return p.Notify(PSN_KILLACTIVE);
         },
         {"changed"}, FALSE,
         [](CColourSheet& p) {
             for (int id : kColourControls)
                 EXPECT_FALSE(p.Enabled(id)) << id;
             const PSDEVMODE& d = p.DevMode();
             // Both records of the colour mode must agree: the driver's own printColor and the
             // public dmColor. Everything below them must still hold what the earlier steps chose.
             EXPECT_EQ(0u, d.printColor);
             EXPECT_EQ(DMCOLOR_MONOCHROME, d.dm.dmColor);
             EXPECT_EQ(DWORD(DMICMMETHOD_DEVICE), d.dm.dmICMMethod);
             EXPECT_EQ(DMICMMETHOD_DEVICE, d.icmRestore);
             EXPECT_EQ(DWORD(DMICM_COLORIMETRIC), d.dm.dmICMIntent);
             EXPECT_EQ(p.OptionIndex("ColorCorrection", "Photo"), p.Selection("ColorCorrection"));
             EXPECT_EQ(p.OptionIndex("TColorBalance", "Manual"), p.Selection("TColorBalance"));
         }},
        {"colour on again brings back every choice",
         [](CColourSheet& p) {
             // The second click on the same box clears it. No other control is touched, so
             // whatever comes back must come from the values kept while the page was grey.
             Click(p, IDC_COLOR_BLACK_WHITE);
             return p.Notify(PSN_KILLACTIVE);
         },
         {"changed"}, FALSE,
         [](CColourSheet& p) {
             for (int id : kColourControls)
                 EXPECT_TRUE(p.Enabled(id)) << id;
             EXPECT_EQ(1u, p.DevMode().printColor);
             EXPECT_EQ(DMCOLOR_COLOR, p.DevMode().dm.dmColor);
             EXPECT_TRUE(p.Checked(IDC_COLOR_MANAGEMENT));
             EXPECT_TRUE(p.Checked(IDC_COLOR_BY_PRINTER));
             EXPECT_TRUE(p.Checked(IDC_COLOR_COLORIMETRIC));
         }},
        {"a stored method 3 shows the printer's radio; the system's then stores 2",
         [](CColourSheet& p) {
             // Written straight into the settings behind the page's back, so only the activation
             // that follows can bring the radios into line. The printer's radio stands for both
             // the driver and the device method, though a click on it stores the device method.
             p.DevMode().icmRestore = DMICMMETHOD_DRIVER;
             p.DevMode().dm.dmICMMethod = DMICMMETHOD_DRIVER;
             // The activation must not mark the page changed: the step expects a single message,
             // the one from the click below.
             EXPECT_EQ(0, Activate(p));
             EXPECT_TRUE(p.Checked(IDC_COLOR_BY_PRINTER));
             EXPECT_FALSE(p.Checked(IDC_COLOR_BY_SYSTEM));
             return Click(p, IDC_COLOR_BY_SYSTEM);
         },
         {"changed"}, kNoAnswer,
         [](CColourSheet& p) {
             EXPECT_EQ(DMICMMETHOD_SYSTEM, p.DevMode().icmRestore);
             EXPECT_EQ(DWORD(DMICMMETHOD_SYSTEM), p.DevMode().dm.dmICMMethod);
         }},
        {"management off stores none and keeps the method",
         [](CColourSheet& p) { return Click(p, IDC_COLOR_MANAGEMENT); }, {"changed"}, kNoAnswer,
         [](CColourSheet& p) {
             // The reverse of turning management on: the method in force becomes none, while
             // icmRestore keeps the system's method for the next time.
             EXPECT_EQ(DWORD(DMICMMETHOD_NONE), p.DevMode().dm.dmICMMethod);
             EXPECT_EQ(DMICMMETHOD_SYSTEM, p.DevMode().icmRestore);
             EXPECT_FALSE(p.Enabled(IDC_COLOR_CONTRAST));
         }},
        {"the correction dialog cancelled after a change leaves the settings and the page unchanged",
         [&dialog](CColourSheet& p) {
             // The answer is armed before the click, because the dialog opens and is closed again
             // while the click is being handled. The change is made first and the button pressed
             // after it, so Cancel has something to throw away.
             dialog.Arm(IDCANCEL, [](HWND d) { QvUiSelect(GetDlgItem(d, IDC_CORRECTION_TEXT), "Photographic"); });
             Click(p, IDC_COLOR_CORRECTION);
             EXPECT_TRUE(dialog.Take().shown);
             return kNoAnswer;
         },
         {}, kNoAnswer, [](CColourSheet& p) { EXPECT_EQ(0, p.DevMode().rgbText); }},
        {"the correction dialog's OK takes the change and marks the page changed",
         [&dialog](CColourSheet& p) {
             // The same change as in the cancelled run, which left rgbText at 0; this time it must
             // arrive as 3.
             dialog.Arm(IDOK, [](HWND d) { QvUiSelect(GetDlgItem(d, IDC_CORRECTION_TEXT), "Photographic"); });
             Click(p, IDC_COLOR_CORRECTION);
             EXPECT_TRUE(dialog.Take().shown);
             return kNoAnswer;
         },
         {"changed"}, kNoAnswer, [](CColourSheet& p) { EXPECT_EQ(3, p.DevMode().rgbText); }},
        {"the balance dialog: Cancel after a move keeps the page unchanged, OK marks it changed",
         [&dialog](CColourSheet& p) {
             // Cancel runs first, so that balanceCyan must still be 0 after the bar was moved; OK
             // then stores the -2. Two runs of the dialog but one "changed" in the step: only OK
             // may report.
             for (int button : {IDCANCEL, IDOK}) {
                 dialog.Arm(button, [](HWND d) { QvUserDragTrackBar(GetDlgItem(d, IDC_BALANCE_CYAN_BAR), -2); });
                 Click(p, IDC_COLOR_BALANCE);
                 EXPECT_TRUE(dialog.Take().shown);
                 EXPECT_EQ(button == IDOK ? -2 : 0, p.DevMode().balanceCyan) << button;
             }
             return kNoAnswer;
         },
         {"changed"}, kNoAnswer, nullptr},
        {"the help: the sheet's file at its contents, a control's topic, the context menu's",
         [](CColourSheet& p) {
             // The answer is handed back but not compared, as the step expects kNoAnswer; the
             // requests recorded by the help system are what counts.
             const LONG_PTR answer = p.Notify(PSN_HELP);
             // Built as the system does it for F1 on a control: the control's id and its window.
             // The page itself gets the message, and has to pass the control's window on to the
             // help.
             HELPINFO info = {sizeof(info), HELPINFO_WINDOW, IDC_COLOR_MANAGEMENT, p.Item(IDC_COLOR_MANAGEMENT), 0,
                              {0, 0}};
             SendMessageW(p.m_page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
             SendMessageW(p.m_page, WM_CONTEXTMENU, WPARAM(p.Item(IDC_COLOR_BALANCE)), 0);
             return answer;
         },
         {}, kNoAnswer,
         [](CColourSheet& p) {
             const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
             // Fatal on purpose: the loop below indexes a table of three entries by the number of
             // requests.
             ASSERT_EQ(3u, requests.size());
             const struct {
                 HWND window;
                 UINT command;
             } expected[] = {{p.m_page, HELP_FINDER},
                             {p.Item(IDC_COLOR_MANAGEMENT), HELP_WM_HELP},
                             {p.Item(IDC_COLOR_BALANCE), HELP_CONTEXTMENU}};
             for (size_t i = 0; i < requests.size(); ++i) {
                 SCOPED_TRACE(i);
                 EXPECT_EQ(expected[i].window, requests[i].window);
                 EXPECT_EQ(expected[i].command, requests[i].command);
                 EXPECT_FALSE(requests[i].file.empty());
                 // The request for the contents comes with no table of topics, so there is no data
                 // to compare.
                 if (i == 0)
                     continue;
                 // The data is the address of the page's table of pairs. It must be known not to
                 // be null before the comparison reads through it.
                 ASSERT_NE(0u, requests[i].data);
                 EXPECT_EQ(0, std::memcmp(kHelpPairs, reinterpret_cast<const DWORD*>(requests[i].data),
                                          sizeof(kHelpPairs)));
             }
         }},
        {"activated in colour with management on, painted to the gallery",
         [](CColourSheet& p) {
             // Management was switched off several steps earlier. Setting the method directly
             // turns it on again without a click, so the page has to pick it up on activation.
             p.DevMode().dm.dmICMMethod = DMICMMETHOD_SYSTEM;
             const LONG_PTR answer = Activate(p);
             CColourSheet::Paint(p.m_page, "colour-on");
             return answer;
         },
         {}, 0,
         [](CColourSheet& p) {
             // Both buttons follow the options still selected from the first picks, although
             // activation has refreshed the whole page.
             EXPECT_TRUE(p.Enabled(IDC_COLOR_CORRECTION)) << "Photo";
             EXPECT_TRUE(p.Enabled(IDC_COLOR_BALANCE)) << "Manual";
         }},
        {"activated in black and white",
         [](CColourSheet& p) {
             p.DevMode().printColor = 0;
             return Activate(p);
         },
         {}, 0,
         [](CColourSheet& p) {
             EXPECT_TRUE(p.Checked(IDC_COLOR_BLACK_WHITE));
             for (int id : kColourControls)
                 EXPECT_FALSE(p.Enabled(id)) << id;
         }},
        {"a user who may not change the settings finds the page disabled",
         [](CColourSheet& p) {
             // Colour is put back first, so that black and white can't be the reason for the grey
             // controls and only mayChange is left to explain them.
             p.DevMode().printColor = 1;
             p.m_uiData->mayChange = 0;
             return Activate(p);
         },
         {}, 0,
         [](CColourSheet& p) {
             // Goes through the whole range of ids from the first to the last of the page's
             // controls and passes over numbers for which the template has no control.
             for (int id = IDC_COLOR_BLACK_WHITE; id <= IDC_COLOR_BALANCE; ++id)
                 if (p.Item(id)) {
                     EXPECT_FALSE(p.Enabled(id)) << id;
                 }
         }},
    };
    RunSteps(page, steps);
}

// A printer that manages its colours itself never shows the correction and
// balance buttons, whatever the options say; its cartridge utility's
// control is on.
TEST(ColorPage, PrinterWithItsOwnColourToolsHasNoCorrectionOrBalance)
{
    CColourSheet page(PPD_ADVANCED_COLOUR);
    ASSERT_NO_FATAL_FAILURE(page.OpenPage());
    // The cases run one after the other on the same page, and the same checks follow each. The
    // first does nothing, so it judges the page as its creation left it, before any activation.
    const struct {
        const char* name;
        std::function<void(CColourSheet&)> action;
    } cases[] = {
        {"made", [](CColourSheet&) {}},
        {"activated with the options by hand",
         [](CColourSheet& p) {
             // The selections are stored directly, so that the activation meets options that would
             // switch both buttons on for the printer of the first test.
             p.Selection("ColorCorrection") = BYTE(p.OptionIndex("ColorCorrection", "Photo"));
             p.Selection("TColorBalance") = BYTE(p.OptionIndex("TColorBalance", "Manual"));
             Activate(p);
         }},
        {"the option by hand picked",
         [](CColourSheet& p) {
             // Photo is already selected from the case before; picking Vivid in between makes the
             // pick of Photo a real change.
             p.Pick("ColorCorrection", "Vivid");
             p.Pick("ColorCorrection", "Photo");
             p.Pick("TColorBalance", "Manual");
         }},
        {"black and white and colour again",
         [](CColourSheet& p) {
             // Out of colour and back in. Returning to colour enables the colour controls again,
             // and the two hidden buttons must not come along with them.
             Click(p, IDC_COLOR_BLACK_WHITE);
             Click(p, IDC_COLOR_BLACK_WHITE);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.action(page);
        for (int id : {IDC_COLOR_CORRECTION, IDC_COLOR_BALANCE}) {
            EXPECT_FALSE(page.Visible(id)) << id;
            EXPECT_FALSE(page.Enabled(id)) << id;
        }
        EXPECT_TRUE(page.Enabled(IDC_COLOR_CARTRIDGE));
    }
}
