// The watermark a user chooses on the page reaches the printed job: the
// page's applied part, handed to a job of a printer of the package's driver
// with both plug-ins, draws the chosen definition's text into the spooled
// PostScript.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WatermarkPrinter.h"
#include "testing/ChildProcess.h"
#include "PageSheetSupport.h"

namespace {

class WatermarkChoiceJob : public PageSheet
{
};

TEST_F(WatermarkChoiceJob, JobCarriesTheWatermarkChosenOnThePage)
{
    std::vector<OPTITEM> items(1);
    Open(items);
    HWND page = Page(106);
    ClickThen(GetDlgItem(page, 1153), {[] {
                  HWND dialog = DialogWith(1157);
                  ASSERT_NE(nullptr, dialog);
                  QvUserType(GetDlgItem(dialog, 1157), "Choisi");
                  QvUserType(GetDlgItem(dialog, 1093), "MARQUECHOISIE");
                  EXPECT_TRUE(QvUiSelect(GetDlgItem(dialog, 1096), "DejaVu Sans"));
                  QvUiClick(GetDlgItem(dialog, IDOK));
              }});
    QvUiClick(GetDlgItem(page, 1154));
    ASSERT_TRUE(QvUiSelect(GetDlgItem(page, 1049), "Choisi"));
    ASSERT_EQ(FALSE, Notify(page, PSN_KILLACTIVE));
    ASSERT_EQ(PSNRET_NOERROR, Notify(page, PSN_APPLY));
    ASSERT_EQ(1u, part.watermarksOn);

    WatermarkPrinter road(true);
    HDC dc = PrinterDC();
    ASSERT_NE(nullptr, dc);
    ASSERT_TRUE(StartJob(dc));
    SetJobPart(dc, part);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_TRUE(TextOutA(dc, 600, 600, "Corps", 5));
    ASSERT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    SpooledJob(road.handle);
    // The text is drawn in glyphs: Ghostscript reads the page back.
    ChildProcess gs({"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite", "-sOutputFile=-",
                     QvHostPath(kSpooled)});
    ASSERT_TRUE(gs.Started());
    EXPECT_EQ(0, gs.WaitExit());
    const std::string text = gs.Output();
    EXPECT_NE(std::string::npos, text.find("MARQUECHOISIE")) << text;
    EXPECT_NE(std::string::npos, text.find("Corps")) << text;
}

}
