// The graphics page as its sheet drives it: a recording parent stands for
// the sheet, on the package's template, a printer of the package's driver
// and the driver module's own icons.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ConflictsAnswer.h"
#include "PageUnderSheet.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "ui/GraphicsPage.h"
#include "ui/PpdObj.h"
#include "ui/PsDevMode.h"
#include "ui/SpinControl.h"
#include "ui/UiData.h"

// The screen table's rows compared whole.
bool operator==(const HTSCREEN& a, const HTSCREEN& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

namespace {

// Resolutions with their own screens, two of them marked, and the maker's
// image smoothing feature; the colour form differs in its first line only.
const char kMonochromePpd[] = R"(*PPD-Adobe: "4.3"
*ColorDevice: False
*NickName: "Hallvik Graphics"
*LanguageLevel: "3"
*OpenUI *Resolution/Resolution: PickOne
*DefaultResolution: 600dpi
*Resolution 300dpi/300 dpi: "<</HWResolution [300 300]>>setpagedevice"
*Resolution 600dpi/600 dpi: "<</HWResolution [600 600]>>setpagedevice"
*Resolution 1200dpi2/1200 dpi Fine: "<</HWResolution [1200 1200]>>setpagedevice"
*Resolution 1200dpi4/1200 dpi Super Fine: "<</HWResolution [1200 1200]>>setpagedevice"
*CloseUI: *Resolution
*ResScreenFreq 300dpi: "53.0"
*ResScreenAngle 300dpi: "45.0"
*ResScreenFreq 600dpi: "85.0"
*ResScreenAngle 600dpi: "37.0"
*JCLOpenUI *JCLKWImageSmoothing/Image Smoothing: Boolean
*DefaultJCLKWImageSmoothing: False
*JCLKWImageSmoothing False/Off: ""
*JCLKWImageSmoothing True/On: ""
*JCLCloseUI: *JCLKWImageSmoothing
*UIConstraints: *JCLKWImageSmoothing True *Resolution 1200dpi4
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";

std::string ColourPpd()
{
    std::string text = kMonochromePpd;
    const std::string monochrome = "*ColorDevice: False";
    text.replace(text.find(monochrome), monochrome.size(), "*ColorDevice: True");
    return text;
}

const char kPrinterName[] = "Hallvik Graphics";
const char kFrequencyError[] = "The screen frequency must lie between 1 and 300.";
const DWORD kHelpPairs[] = {2250, 5200, 2251, 5200, 2252, 5099, 2253, 5099, 2254, 5206, 2255, 5207, 2256, 5208,
                            2257, 5208, 2272, 5208, 2259, 5209, 2260, 5209, 2273, 5209, 2262, 5099, 2264, 5201,
                            2265, 5202, 2266, 5099, 2267, 5099, 2268, 5203, 2269, 5204, 2270, 5205, 2271, 5211,
                            3001, 5096, 3002, 5096, 2392, 5120, 2393, 5120, 0,    0};
enum : int { RESOLUTION_300 = 0, RESOLUTION_600 = 1, RESOLUTION_1200_FINE = 2, RESOLUTION_1200_SUPER = 3 };

const TSheetPage kGraphicsPage = {"KQDRVPG.PPD", kPrinterName, IDD_GRAPHICS, fnGraphicsDlg, "QvGraphicsSheet"};

// The graphics page of a printer of the driver on that PPD, made from its
// template with the printer's UiData, under a recording sheet.
class CGraphicsPage : public CPageUnderSheet
{
public:
    explicit CGraphicsPage(const std::string& ppdBytes) : CPageUnderSheet(kGraphicsPage, ppdBytes) {}

    // The user clicks a button, the box or radio taking the click first.
    void Click(int id, BOOL check = TRUE)
    {
        CheckDlgButton(m_page, id, check ? BST_CHECKED : BST_UNCHECKED);
        Command(id, BN_CLICKED);
    }
    void PickResolution(int option)
    {
        SendMessageW(Item(IDC_GRAPHICS_RESOLUTION), CB_SETCURSEL, WPARAM(option), 0);
        Command(IDC_GRAPHICS_RESOLUTION, CBN_SELCHANGE);
    }
    // The icon a static shows, by its resource name.
    std::string Icon(int id) const
    {
        QvImageInfo info = {};
        HANDLE icon = reinterpret_cast<HANDLE>(SendMessageW(Item(id), STM_GETICON, 0, 0));
        return icon && QvGetImageInfo(icon, &info) ? info.key : std::string("none");
    }
    void SetScreens(std::initializer_list<HTSCREEN> screens)
    {
        std::memset(m_uiData->devMode.htScreens, 0, sizeof(m_uiData->devMode.htScreens));
        size_t at = 0;
        for (const HTSCREEN& screen : screens)
            m_uiData->devMode.htScreens[at++] = screen;
    }
};

struct TSessionStep {
    const char* name;
    std::function<LONG_PTR(CGraphicsPage&)> action;
    std::vector<std::string> heard;
    LONG_PTR answer;                 // DWLP_MSGRESULT; kNoAnswer for a command
    std::vector<std::string> boxes;
    std::function<void(CGraphicsPage&)> check;
};
constexpr LONG_PTR kNoAnswer = -7;

LONG_PTR Activate(CGraphicsPage& p)
{
    return p.Notify(PSN_SETACTIVE);
}

} // namespace

TEST(GraphicsPage, SheetSessionKeepsTheScreenPerResolution)
{
    CGraphicsPage page(kMonochromePpd);
    ASSERT_NO_FATAL_FAILURE(page.Open());
    CConflictsAnswer conflicts;
    const TSessionStep steps[] = {
        {"the screen of the resolution shown, the PPD's screen put back after a failed check",
         [](CGraphicsPage& p) {
             p.SetScreens({{300, 300, 53, 45}, {600, 600, 90, 37}});
             p.DevMode().optionFlags |= PSDM_HT_CUSTOM;
             p.Selection("Resolution") = RESOLUTION_600;
             p.DevMode().dm.dmPrintQuality = 600;
             const LONG_PTR answer = Activate(p);
             p.Type(IDC_GRAPHICS_FREQUENCY, "500");
             EXPECT_EQ(TRUE, p.Notify(PSN_KILLACTIVE));
             return answer;
         },
         {}, 0, {kFrequencyError},
         [](CGraphicsPage& p) {
             EXPECT_EQ("85", p.Text(IDC_GRAPHICS_FREQUENCY)) << "the 600 dpi option's screen of the PPD";
             EXPECT_EQ("37", p.Text(IDC_GRAPHICS_ANGLE));
             EXPECT_TRUE(p.Checked(IDC_GRAPHICS_HALFTONE_CUSTOM));
             EXPECT_EQ(90, p.DevMode().htScreens[1].frequency) << "the table as it was";
         }},
        {"a resolution picked shows its own screen and marks its keyword",
         [](CGraphicsPage& p) {
             p.PickResolution(RESOLUTION_300);
             return kNoAnswer;
         },
         {"changed"}, kNoAnswer, {},
         [](CGraphicsPage& p) {
             EXPECT_EQ(300, p.DevMode().dm.dmPrintQuality);
             EXPECT_EQ(RESOLUTION_300, p.Selection("Resolution"));
             EXPECT_EQ(0u, p.DevMode().optionFlags & PSDM_RESOLUTION_QUALITY);
             EXPECT_EQ("53", p.Text(IDC_GRAPHICS_FREQUENCY));
             EXPECT_EQ("45", p.Text(IDC_GRAPHICS_ANGLE));
         }},
        {"the marks of the keywords ending in 2 and 4",
         [](CGraphicsPage& p) {
             const struct {
                 int option;
                 bool marked, kind4;
             } marks[] = {{RESOLUTION_1200_SUPER, true, true}, {RESOLUTION_1200_FINE, true, false},
                          {RESOLUTION_600, false, false}};
             for (const auto& mark : marks) {
                 p.PickResolution(mark.option);
                 EXPECT_EQ(mark.marked, (p.DevMode().optionFlags & PSDM_RESOLUTION_QUALITY) != 0) << mark.option;
                 EXPECT_EQ(mark.kind4, (p.DevMode().optionFlags2 & PSDM2_RESOLUTION_KIND4) != 0) << mark.option;
             }
             return kNoAnswer;
         },
         {"changed", "changed", "changed"}, kNoAnswer, {}, nullptr},
        {"a resolution the conflicts dialog moves away from is shown with the screen it moved to",
         [&conflicts](CGraphicsPage& p) {
             p.Selection("JCLKWImageSmoothing") = 1;
             conflicts.Arm(IDOK);
             p.PickResolution(RESOLUTION_1200_SUPER);
             EXPECT_TRUE(conflicts.Take().shown);
             p.Selection("JCLKWImageSmoothing") = 0;
             return kNoAnswer;
         },
         {"changed"}, kNoAnswer, {},
         [](CGraphicsPage& p) {
             EXPECT_EQ(RESOLUTION_600, p.Selection("Resolution")) << "the PPD's default frees it";
             EXPECT_EQ(RESOLUTION_600, SendMessageW(p.Item(IDC_GRAPHICS_RESOLUTION), CB_GETCURSEL, 0, 0));
             EXPECT_EQ(600, p.DevMode().dm.dmPrintQuality);
             EXPECT_EQ(0u, p.DevMode().optionFlags & PSDM_RESOLUTION_QUALITY);
             EXPECT_EQ("90", p.Text(IDC_GRAPHICS_FREQUENCY));
         }},
        {"a resolution without an entry shows 60 and 45 and keeps no edit",
         [](CGraphicsPage& p) {
             p.PickResolution(RESOLUTION_1200_FINE);
             EXPECT_EQ("60", p.Text(IDC_GRAPHICS_FREQUENCY));
             EXPECT_EQ("45", p.Text(IDC_GRAPHICS_ANGLE));
             p.Type(IDC_GRAPHICS_FREQUENCY, "120");
             EXPECT_TRUE(QvUserStepUpDown(p.Item(IDC_GRAPHICS_FREQUENCY_ARROWS), TRUE));
             p.Type(IDC_GRAPHICS_ANGLE, "30");
             const LONG_PTR answer = p.Notify(PSN_KILLACTIVE);
             EXPECT_EQ(0, Activate(p));
             return answer;
         },
         {"changed"}, FALSE, {},
         [](CGraphicsPage& p) {
             EXPECT_EQ(1200, p.DevMode().dm.dmPrintQuality);
             EXPECT_EQ("60", p.Text(IDC_GRAPHICS_FREQUENCY));
             EXPECT_EQ("45", p.Text(IDC_GRAPHICS_ANGLE));
             EXPECT_EQ(60, GetCurrentFreq(&p.DevMode()));
             for (const HTSCREEN& screen : p.DevMode().htScreens)
                 EXPECT_NE(1200, screen.xResolution) << "no entry made";
         }},
        {"a frequency of 0 stepped with the arrows is not kept, and the page stays",
         [](CGraphicsPage& p) {
             p.PickResolution(RESOLUTION_300);
             p.Type(IDC_GRAPHICS_FREQUENCY, "0");
             QvUserStepUpDown(p.Item(IDC_GRAPHICS_FREQUENCY_ARROWS), TRUE);
             EXPECT_EQ(53, GetCurrentFreq(&p.DevMode())) << "zero skipped at the step";
             return p.Notify(PSN_KILLACTIVE);
         },
         {"changed"}, TRUE, {kFrequencyError},
         [](CGraphicsPage& p) { EXPECT_EQ(53, GetCurrentFreq(&p.DevMode())); }},
        {"a frequency stepped with the arrows is kept at once, an edit when the page is left",
         [](CGraphicsPage& p) {
             p.Type(IDC_GRAPHICS_FREQUENCY, "71");
             QvUserStepUpDown(p.Item(IDC_GRAPHICS_FREQUENCY_ARROWS), TRUE);
             EXPECT_EQ(71, GetCurrentFreq(&p.DevMode()));
             p.Type(IDC_GRAPHICS_ANGLE, "15");
             return p.Notify(PSN_KILLACTIVE);
         },
         {}, FALSE, {},
         [](CGraphicsPage& p) {
             EXPECT_EQ((HTSCREEN{300, 300, 71, 15}), p.DevMode().htScreens[0]);
             EXPECT_EQ((HTSCREEN{600, 600, 90, 37}), p.DevMode().htScreens[1]) << "the other resolution's";
         }},
        {"an edit differing from the stored value marks the page changed",
         [](CGraphicsPage& p) {
             p.Type(IDC_GRAPHICS_ANGLE, "15");
             p.Command(IDC_GRAPHICS_ANGLE, HLVSCROLLN_CHANGE);
             p.Type(IDC_GRAPHICS_ANGLE, "16");
             p.Command(IDC_GRAPHICS_ANGLE, HLVSCROLLN_CHANGE);
             return kNoAnswer;
         },
         {"changed"}, kNoAnswer, {}, nullptr},
        {"the printer's screen turns the frequency and the angle off, and is kept when the page is left",
         [](CGraphicsPage& p) {
             CheckDlgButton(p.m_page, IDC_GRAPHICS_HALFTONE_CUSTOM, BST_UNCHECKED);
             p.Click(IDC_GRAPHICS_HALFTONE_PRINTER);
             return p.Notify(PSN_KILLACTIVE);
         },
         {"changed"}, FALSE, {},
         [](CGraphicsPage& p) {
             for (int id : {IDC_GRAPHICS_FREQUENCY_LABEL, IDC_GRAPHICS_FREQUENCY, IDC_GRAPHICS_FREQUENCY_ARROWS,
                            IDC_GRAPHICS_ANGLE_LABEL, IDC_GRAPHICS_ANGLE, IDC_GRAPHICS_ANGLE_ARROWS})
                 EXPECT_FALSE(p.Enabled(id)) << id;
             EXPECT_EQ(0u, p.DevMode().optionFlags & PSDM_HT_CUSTOM);
         }},
        {"the image icon by negative image and all colours to black",
         [](CGraphicsPage& p) {
             const struct {
                 BOOL negative, allBlack;
                 const char* icon;
             } icons[] = {{FALSE, FALSE, "PAGE"}, {TRUE, FALSE, "NP"}, {FALSE, TRUE, "ACB"}, {TRUE, TRUE, "NPACB"}};
             for (const auto& icon : icons) {
                 p.Click(IDC_GRAPHICS_NEGATIVE, icon.negative);
                 p.Click(IDC_GRAPHICS_ALL_BLACK, icon.allBlack);
                 EXPECT_EQ(icon.icon, p.Icon(IDC_GRAPHICS_IMAGE_ICON));
             }
             return p.Notify(PSN_KILLACTIVE);
         },
         std::vector<std::string>(8, "changed"), FALSE, {},
         [](CGraphicsPage& p) {
             EXPECT_EQ(PSDM_NEGATIVE | PSDM_ALL_BLACK, p.DevMode().optionFlags & (PSDM_NEGATIVE | PSDM_ALL_BLACK));
         }},
        {"the fill spacing stored at once with its icon",
         [](CGraphicsPage& p) {
             p.Click(IDC_GRAPHICS_SPACING_FINE);
             EXPECT_EQ(0u, p.DevMode().fillRes);
             EXPECT_EQ("RECT_FINE", p.Icon(IDC_GRAPHICS_SPACING_ICON));
             p.Click(IDC_GRAPHICS_SPACING_COARSE);
             return kNoAnswer;
         },
         {"changed", "changed"}, kNoAnswer, {},
         [](CGraphicsPage& p) {
             EXPECT_EQ(1u, p.DevMode().fillRes);
             EXPECT_EQ("RECT_COR", p.Icon(IDC_GRAPHICS_SPACING_ICON));
             EXPECT_TRUE(p.Checked(IDC_GRAPHICS_SPACING_COARSE));
             EXPECT_FALSE(p.Checked(IDC_GRAPHICS_SPACING_FINE));
         }},
        {"image smoothing checked here selects the maker's smoothing option",
         [](CGraphicsPage& p) {
             p.Click(IDC_GRAPHICS_SMOOTHING);
             EXPECT_EQ(1, p.Selection("JCLKWImageSmoothing")) << "True";
             EXPECT_NE(0u, p.DevMode().optionFlags & PSDM_SMOOTH_IMAGE);
             p.Click(IDC_GRAPHICS_SMOOTHING, FALSE);
             return kNoAnswer;
         },
         {"changed", "changed"}, kNoAnswer, {},
         [](CGraphicsPage& p) {
             EXPECT_EQ(0, p.Selection("JCLKWImageSmoothing")) << "False";
             EXPECT_EQ(0u, p.DevMode().optionFlags & PSDM_SMOOTH_IMAGE);
         }},
        {"smoothing chosen on another page is shown when the page becomes active",
         [](CGraphicsPage& p) {
             p.DevMode().optionFlags |= PSDM_SMOOTH_IMAGE;
             return Activate(p);
         },
         {}, 0, {}, [](CGraphicsPage& p) { EXPECT_TRUE(p.Checked(IDC_GRAPHICS_SMOOTHING)); }},
        {"the help: the sheet's file at its contents, a control's topic, the context menu's",
         [](CGraphicsPage& p) {
             const LONG_PTR answer = p.Notify(PSN_HELP);
             HELPINFO info = {sizeof(info), HELPINFO_WINDOW, IDC_GRAPHICS_ANGLE, p.Item(IDC_GRAPHICS_ANGLE), 0, {0, 0}};
             EXPECT_TRUE(SendMessageW(p.m_page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)));
             EXPECT_TRUE(SendMessageW(p.m_page, WM_CONTEXTMENU, WPARAM(p.Item(IDC_GRAPHICS_SMOOTHING)), 0));
             return answer;
         },
         {}, kNoAnswer, {},
         [](CGraphicsPage& p) {
             const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
             ASSERT_EQ(3u, requests.size());
             const struct {
                 HWND window;
                 UINT command;
             } expected[] = {{p.m_page, HELP_FINDER},
                             {p.Item(IDC_GRAPHICS_ANGLE), HELP_WM_HELP},
                             {p.Item(IDC_GRAPHICS_SMOOTHING), HELP_CONTEXTMENU}};
             for (size_t i = 0; i < requests.size(); ++i) {
                 SCOPED_TRACE(i);
                 EXPECT_EQ(expected[i].window, requests[i].window);
                 EXPECT_EQ(expected[i].command, requests[i].command);
                 EXPECT_FALSE(requests[i].file.empty());
                 if (i == 0) {
                     EXPECT_EQ(0u, requests[i].data);
                     continue;
                 }
                 ASSERT_NE(0u, requests[i].data);
                 EXPECT_EQ(0, std::memcmp(kHelpPairs, reinterpret_cast<const DWORD*>(requests[i].data),
                                          sizeof(kHelpPairs)));
             }
         }},
        {"the page as the user sees it, painted to the gallery",
         [](CGraphicsPage& p) {
             p.DevMode().optionFlags |= PSDM_HT_CUSTOM | PSDM_NEGATIVE;
             p.DevMode().optionFlags &= ~PSDM_ALL_BLACK;
             const LONG_PTR answer = Activate(p);
             p.Snapshot("graphics");
             return answer;
         },
         {}, 0, {}, nullptr},
        {"with output to fax the resolution cannot be changed here",
         [](CGraphicsPage& p) {
             p.DevMode().optionFlags = (p.DevMode().optionFlags & ~0x3FFu) | 16;
             return Activate(p);
         },
         {}, 0, {},
         [](CGraphicsPage& p) {
             EXPECT_FALSE(p.Enabled(IDC_GRAPHICS_RESOLUTION));
             EXPECT_TRUE(p.Enabled(IDC_GRAPHICS_FREQUENCY)) << "the rest of the page works";
         }},
        {"a user who may not change the settings finds the page disabled",
         [](CGraphicsPage& p) {
             p.DevMode().optionFlags &= ~0x3FFu;
             p.m_uiData->mayChange = 0;
             return Activate(p);
         },
         {}, 0, {},
         [](CGraphicsPage& p) {
             for (int id = IDC_GRAPHICS_RESOLUTION_LABEL; id <= IDC_GRAPHICS_ANGLE_ARROWS; ++id) {
                 if (p.Item(id)) {
                     EXPECT_FALSE(p.Enabled(id)) << id;
                 }
             }
         }},
    };
    for (const TSessionStep& step : steps) {
        SCOPED_TRACE(step.name);
        const LONG_PTR answer = step.action(page);
        if (step.answer != kNoAnswer) {
            EXPECT_EQ(step.answer, answer);
        }
        EXPECT_EQ(step.heard, TakeHeard());
        EXPECT_EQ(step.boxes, TakeBoxTexts());
        if (step.check)
            step.check(page);
        if (HasFatalFailure())
            break;
    }
}

// On a colour device the printer screens each colour at its own angle: the
// angle stays off whatever the halftone choice, the frequency follows it.
TEST(GraphicsPage, ColourDeviceKeepsTheAngleOff)
{
    CGraphicsPage page(ColourPpd());
    ASSERT_NO_FATAL_FAILURE(page.Open());
    const struct {
        const char* name;
        std::function<void(CGraphicsPage&)> action;
        bool frequency;
    } cases[] = {
        {"made with the custom screen",
         [](CGraphicsPage& p) {
             p.DevMode().optionFlags |= PSDM_HT_CUSTOM;
             Activate(p);
         },
         true},
        {"the printer's screen clicked", [](CGraphicsPage& p) { p.Click(IDC_GRAPHICS_HALFTONE_PRINTER); }, false},
        {"the custom screen clicked", [](CGraphicsPage& p) { p.Click(IDC_GRAPHICS_HALFTONE_CUSTOM); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.action(page);
        EXPECT_EQ(c.frequency, page.Enabled(IDC_GRAPHICS_FREQUENCY));
        EXPECT_EQ(c.frequency, page.Enabled(IDC_GRAPHICS_FREQUENCY_ARROWS));
        for (int id : {IDC_GRAPHICS_ANGLE_LABEL, IDC_GRAPHICS_ANGLE, IDC_GRAPHICS_ANGLE_ARROWS})
            EXPECT_FALSE(page.Enabled(id)) << id;
    }
}
