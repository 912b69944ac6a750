// A GDI program's job on a printer of the package's driver with both
// plug-ins: the core forwards the DC's document events to KQUIPLUG, which
// draws the watermarks the job's DEVMODE chose; Ghostscript reads each page
// of the job the file port wrote.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WatermarkPrinter.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/ui/MessageBox.h"
#include "testing/ChildProcess.h"
#include "testing/MachineFolder.h"

namespace {

// Ghostscript's text of one page of the job.
std::string PageText(int page)
{
    const std::string number = std::to_string(page);
    ChildProcess gs({"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                     "-dFirstPage=" + number, "-dLastPage=" + number, "-sOutputFile=-", QvHostPath(kSpooled)});
    EXPECT_TRUE(gs.Started());
    EXPECT_EQ(0, gs.WaitExit());
    return gs.Output();
}

TEST(WatermarkJob, OddAndEvenPagesCarryTheirOwnWatermark)
{
    MachineFolder machine;
    WatermarkPrinter printer(true);
    const std::vector<BYTE> devMode = DevModeWith(printer.handle, WatermarkPart(2, 0));
    ASSERT_FALSE(devMode.empty());
    HDC dc = CreateDCW(u"WINSPOOL", u"PS Printer", nullptr, reinterpret_cast<const DEVMODEW*>(devMode.data()));
    ASSERT_NE(nullptr, dc);
    ASSERT_TRUE(StartJob(dc));
    for (int page = 1; page <= 3; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        const std::string body = "Texte de la page " + std::to_string(page);
        EXPECT_TRUE(TextOutA(dc, 600, 600, body.c_str(), int(body.size())));
        ASSERT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    const std::string directory = DriverDirectory();
    EXPECT_EQ(nullptr, GetModuleHandleA((directory + "\\KQUIPLUG.dll").c_str()));
    EXPECT_EQ(nullptr, GetModuleHandleA((directory + "\\pscore.dll").c_str()));
    SpooledJob(printer.handle);

    const char* const expected[] = {"PREMIER", "SECOND", "PREMIER"};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const std::string text = PageText(page);
        EXPECT_NE(std::string::npos, text.find("Texte de la page " + std::to_string(page))) << text;
        EXPECT_NE(std::string::npos, text.find(expected[page - 1])) << text;
        EXPECT_EQ(std::string::npos, text.find(expected[page % 2])) << text;
    }
}

}
