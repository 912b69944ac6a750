// A job printed after a page's choice carries it: the output options, the
// colour page and its correction dialog, and the monochrome page fill the
// job's part as a user would, and the job the driver spools shows the lines
// the rendering plug-in writes for them.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PageSheet.h"
#include "WatermarkPrinter.h"
#include "platform/ui/CommCtrl.h"
#include "testing/MachineFolder.h"

namespace {

// Runs one table row per test: a page template, the features to switch on, a function that works
// the page's controls, and text expected in the job. The test body opens the page, lets the row
// make its choices, then sends the kill-active and apply notifications a sheet would send. The
// resulting private devmode part is copied out before the sheet is destroyed, and PrintedWith
// prints a one-page job with it. Each expected piece of text is then searched for in the spooled
// output.
struct TPageJobCase {
    const char* name;
    WORD page;
    std::vector<const char*> features;
    std::function<void(PageSheet&)> choose;
    std::vector<std::string> lines;
};

class PageJob : public ::testing::TestWithParam<TPageJobCase> {};

// Failures are recorded with EXPECT and an early return, because googletest's ASSERT macros need a
// function that returns void.
std::string PrintedWith(HANDLE printer, const PlugInDevMode& part)
{
    const std::vector<BYTE> devMode = DevModeWith(printer, part);
    EXPECT_FALSE(devMode.empty());
    if (devMode.empty())
        return "";
    // The device context is opened by name but the job is read back through the handle, so both
    // must refer to the same printer.
    HDC dc = CreateDCW(u"WINSPOOL", u"PS Printer", nullptr, reinterpret_cast<const DEVMODEW*>(devMode.data()));
    EXPECT_NE(nullptr, dc);
    if (!dc)
        return "";
    EXPECT_TRUE(StartJob(dc));
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_TRUE(TextOutA(dc, 600, 600, "Page", 4));
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    return SpooledJob(printer);
}

TEST_P(PageJob, CarriesThePagesChoice)
{
    const TPageJobCase& c = GetParam();
    MachineFolder machine;
    WatermarkPrinter printer(true);
    PlugInDevMode part{};
    {
        // The scope ends before printing, so the sheet's destructor has already sent the plug-in
        // its destroy call by then.
        PageSheet sheet;
        // Filled before Open, which is where the plug-in is asked to add its pages.
        for (const char* feature : c.features)
            sheet.core.features[feature] = 1;
        sheet.core.current["FaxCard"] = "True";
        ASSERT_NE(nullptr, sheet.Open(printer.handle, c.page));
        c.choose(sheet);
        EXPECT_EQ(FALSE, sheet.Notify(PSN_KILLACTIVE));
        // Must be checked inside this scope, since the sheet's destructor takes whatever message
        // boxes are left.
        EXPECT_TRUE(QvTakeMessageBoxes().empty());
        EXPECT_EQ(PSNRET_NOERROR, sheet.Notify(PSN_APPLY));
        // The part is a member of the sheet, so it has to be copied after apply and before the
        // scope closes.
        part = sheet.part;
    }
    const std::string job = PrintedWith(printer.handle, part);
    // Entries are searched independently, so their relative order is not checked; lines joined
    // within one entry must be adjacent and in that order.
    for (const std::string& line : c.lines)
        EXPECT_NE(std::string::npos, job.find(line)) << line << " in\n" << job.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageJob, ::testing::Values(
    TPageJobCase{.name = "Confidential", .page = 128, .features = {"HasPrintandHold"},
                 .choose = [](PageSheet& sheet) {
                     QvUiSelect(sheet.Control(1084), "Impression confidentielle");
                     QvUiType(sheet.Control(1085), "Marie", TRUE);
                     QvUiType(sheet.Control(1086), "4321", TRUE);
                 },
                 .lines = {"@PJL SET USERNAME = \"Marie\"\n@PJL SET HOLD = ON\n@PJL SET HOLDTYPE = PRIVATE\n"
                           "@PJL SET HOLDKEY = \"4321\"\n"}},
    TPageJobCase{.name = "FaxWithCoverPage", .page = 128, .features = {},
                 .choose = [](PageSheet& sheet) {
                     QvUiSelect(sheet.Control(1084), "Fax");
                     QvUiType(sheet.Control(1124), "Jeanne Martin", TRUE);
                     // This number and the text typed into 1121 are expected together in a single
                     // LFAX line.
                     QvUiType(sheet.Control(1137), "0123456789", TRUE);
                     QvUiType(sheet.Control(1121), "POSTE1", TRUE);
                     QvUiClick(sheet.Control(1141));
                     sheet.ClickWithDialog(1140, "Configuration de la page de garde", [](HWND dialog) {
                         // Clicks only when unchecked, as clicking a checked box would clear it.
                         if (IsDlgButtonChecked(dialog, 1132) != BST_CHECKED)
                             QvUiClick(GetDlgItem(dialog, 1132));
                         // The script has to close its dialog: ClickWithDialog reports a failure
                         // and cancels one left visible.
                         QvUiClick(GetDlgItem(dialog, IDOK));
                     });
                 },
                 .lines = {"@PJL LFAX PHONENUMBER = \"0123456789\" STATIONID = \"POSTE1\"\n", "setcoverpage",
                           "Jeanne Martin"}},
    TPageJobCase{.name = "ManualColour", .page = 107, .features = {"HasManualColorCorrection"},
                 .choose = [](PageSheet& sheet) {
                     QvUiSelect(sheet.Control(1172), "Manuel");
                     // The caption is compared exactly, so a changed resource string means the
                     // script is not run.
                     sheet.ClickWithDialog(1228, "Paramètres de correction manuelle des couleurs", [](HWND dialog) {
                         QvUiSelect(GetDlgItem(dialog, 1032), "CMJN Euro");
                         QvUiSelect(GetDlgItem(dialog, 1181), "Vives");
                         QvUiClick(GetDlgItem(dialog, IDOK));
                     });
                     QvUiSelect(sheet.Control(1198), "En fonction");
                 },
                 .lines = {"@PJL SET LCOLORCORRECTION = MANUAL\n", "@PJL SET LMANUALCOLORRGBTEXT = VIVID\n",
                           "@PJL SET LMANUALCOLORCMYKTEXT = EUROCMYK\n@PJL SET LMANUALCOLORCMYKGRAPHICS = EUROCMYK\n"
                           "@PJL SET LMANUALCOLORCMYKIMAGE = EUROCMYK\n",
                           "@PJL SET LTINTKEEP = ON\n"}},
    TPageJobCase{.name = "Monochrome", .page = 229, .features = {},
                 .choose = [](PageSheet& sheet) {
                     // The signed position is expected unchanged in the job: -4 here gives
                     // LIMAGEBRIGHTNESS=-4.
                     SendMessageA(sheet.Control(1252), TBM_SETPOS, TRUE, -4);
                     SendMessageA(sheet.Control(1251), TBM_SETPOS, TRUE, 3);
                     if (IsDlgButtonChecked(sheet.page, 1254) == BST_CHECKED)
                         QvUiClick(sheet.Control(1254));
                     QvUiClick(sheet.Control(1241));
                 },
                 .lines = {"@PJL SET LIMAGEBRIGHTNESS=-4\n@PJL SET LIMAGECONTRAST=3\n",
                           "@PJL SET LCOLORCORRECTION=OFF\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

}
