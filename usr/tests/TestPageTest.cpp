// The agent's printer test page: where each text of the page goes, the whole
// job from the engine page's button to a printer of the spooler as
// Ghostscript reads it back, and what a cancelled or failing print dialog
// leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "../../commonlibcpp/channels/tests/ChannelTestSupport.h"
#include "foundation/ErrorText.h"
#include "foundation/SystemInfo.h"
#include "platform/gdi/WinGdi.h"
#include "platform/shell/CommDlg.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Memory.h"
#include "printconfig/PrinterConfig.h"
#include "printconfig/QuorvaneCommonProduct.h"
#include "settings/QuorvaneSettings.h"
#include "testing/LogCapture.h"
#include "testing/PrintedText.h"
#include "testing/WaitFor.h"
#include "EnginePageTestSupport.h"
#include "SpoolerPrinters.h"

using namespace CQuorvaneCommon;

namespace {

const char kPrinter[] = "Test Page Printer";
const int IDC_BP_TEST_PAGE = 1013;
const char kEngineCategory[] = "qorlog.Quorvane.QuorvaneUsr.PPBackProcess";

// The engine's lines down to Debug, empty at first: the agent's sheet of an
// earlier case may have set its categories back to Info.
qvtest::LogCapture& Capture()
{
    static qvtest::LogCapture* capture = [] {
        auto* appender = new qvtest::LogCapture("TestPageCapture");
        appender->Attach(kEngineCategory);
        return appender;
    }();
    CLogFactory::Get().GetLogger(kEngineCategory).SetPriority(LogLevelTrace);
    return *capture;
}

// The job that the printer's port LPT1: received, once it is whole; empty
// when none came.
std::string PrintedJob()
{
    const std::string path = QvMachineDir() + "/devices/LPT1";
    std::string job;
    qvtest::WaitFor([&] {
        job = ReadHost(path);
        return job.find("%%EOF") != std::string::npos;
    });
    return job;
}

// The engine of an RDP session whose settings say protocol level 2, in
// English, with the printer on LPT1:.
class TestPageTest : public EnginePageTest
{
protected:
    void SetUp() override
    {
        EnginePageTest::SetUp();
        ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
        ASSERT_TRUE(RegSetHKCUQuorvaneLanguage(LANG_ENGLISH));
        ASSERT_TRUE(RegSetHKLMQuorvaneUSRClientCompatibility(2));
        ASSERT_NO_FATAL_FAILURE(AddSpoolerPrinters({{kPrinter, "LPT1:"}}));
        QvTakeMessageBoxes();
        Capture().Clear();
    }

    // The engine page's own test-print button, as the user clicks it.
    void ClickTestPrint()
    {
        HWND button = QvUiFind(m_page->m_hWnd, IDC_BP_TEST_PAGE, "Button", nullptr);
        ASSERT_NE(nullptr, button);
        ASSERT_TRUE(IsWindowEnabled(button));
        ASSERT_TRUE(QvUiClick(button));
        QvUiPumpUntilIdle();
    }
};

struct ExpectedRow {
    int row;
    const char* colour;
    std::string text;   // a regular expression when it starts with "^"
};

// 288 dots per inch on paper 17 inches wide: 4800 printable pixels, and
// Arial of 9 points is 36 pixels, whose text is 40 high.
TEST_F(TestPageTest, DrawsEachRowWhereItsNumberSays)
{
    CPPBackProcess engine;
    DEVMODEA devMode{};
    devMode.dmSize = sizeof devMode;
    devMode.dmFields = DM_PRINTQUALITY | DM_PAPERWIDTH | DM_PAPERLENGTH;
    devMode.dmPrintQuality = 288;
    devMode.dmPaperWidth = 4318;
    devMode.dmPaperLength = 2794;
    PRINTDLG dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.Flags = PD_RETURNDC;
    dialog.nCopies = 2;
    dialog.hDevMode = GlobalAlloc(GMEM_MOVEABLE, sizeof devMode);
    std::memcpy(GlobalLock(dialog.hDevMode), &devMode, sizeof devMode);
    GlobalUnlock(dialog.hDevMode);
    QvScriptPrintDialog(kPrinter);
    ASSERT_TRUE(PrintDlg(&dialog));
    HDC dc = dialog.hDC;
    ASSERT_EQ(4800, GetDeviceCaps(dc, HORZRES));

    // The title's own height puts the second title line below it.
    LOGFONTA title{};
    title.lfHeight = 250;
    title.lfItalic = TRUE;
    std::strcpy(title.lfFaceName, "Arial");
    HFONT titleFont = CreateFontIndirectA(&title);
    HGDIOBJ previous = SelectObject(dc, titleFont);
    SIZE titleSize{};
    GetTextExtentPoint32A(dc, "Page de test d'imprimante", 25, &titleSize);
    LOGFONTA body = title;
    body.lfHeight = -36;
    body.lfItalic = FALSE;
    HFONT bodyFont = CreateFontIndirectA(&body);
    SelectObject(dc, bodyFont);
    SIZE bodySize{};
    GetTextExtentPoint32A(dc, "information", 11, &bodySize);
    SelectObject(dc, previous);
    DeleteObject(titleFont);
    DeleteObject(bodyFont);
    ASSERT_EQ(40, bodySize.cy) << "the fonts give other heights";

    const DOCINFO document{sizeof(DOCINFO), "Layout", NULL, NULL, 0};
    ASSERT_GT(StartDoc(dc, &document), 0) << GetLastError();
    DrawTestPage(&engine, 1, 1, dialog, dc);
    EndDoc(dc);
    const std::string list = QvGdiDisplayList(dc);
    DeleteDC(dc);
    GlobalFree(dialog.hDevNames);
    GlobalFree(dialog.hDevMode);

    EXPECT_EQ(0u, list.find("StartDoc \"Layout\"\nStartPage\n")) << list;
    EXPECT_NE(std::string::npos, list.find("EndPage\nEndDoc\n")) << list;
    EXPECT_EQ(std::string::npos, list.find("bk=OPAQUE")) << list;
    const std::vector<qvtest::TTextCall> calls = qvtest::TextCalls(list);
    const std::vector<ExpectedRow> rows = {
        {9, "#007BFF", ""},
        {10, "#007BFF", ""},
        {11, "#C80000", "Félicitations !"},
        {12, "#000000", ""},
        {13, "#000000", "Si vous pouvez lire ces informations, votre imprimante 'Test Page Printer' est installée "
                        "correctement."},
        {14, "#000000", ""},
        {15, "#000000", "^Heure de soumission: \\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}$"},
        {16, "#000000", "Nom d'ordinateur: " + std::string(GetComputerNameString())},
        {17, "#000000", "Nom d'imprimante: Test Page Printer"},
        {18, "#000000", "Pilote de l'imprimante: 'Quorvane Test Driver'"},
        {19, "#000000", "Nom du port: 'LPT1:'"},
        {20, "#000000", "Nombre de copies: 2"},
        {21, "#000000", ""},
        {22, "#000000", ""},
        {23, "#007BFF", "Informations Quorvane:"},
        {24, "#000000", "Protocole de dialogue utilisé par le client: RDP"},
        {25, "#000000", "Version protocole Quorvane: 2"},
        {26, "#000000", "Version QuorvaneServer: 4.7.0220"},
        {27, "#000000", ""},
        {28, "#000000", ""},
        {29, "#000000", "Ceci est la fin de la page de test de l'imprimante. (1/1)"},
        {30, "#000000", ""},
        {31, "#C0C0FF", std::string(GetCopyrightText())},
    };
    ASSERT_EQ(2 + rows.size(), calls.size()) << list;

    EXPECT_EQ("Page de test d'imprimante", calls[0].text);
    EXPECT_EQ("#000000", calls[0].colour);
    EXPECT_EQ(800, calls[0].x);
    EXPECT_EQ(50, calls[0].y);
    EXPECT_EQ("Quorvane 4.7", calls[1].text);
    EXPECT_EQ("#007BFF", calls[1].colour);
    EXPECT_EQ(800, calls[1].x);
    EXPECT_EQ(50 + titleSize.cy, calls[1].y);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ("\"Arial\",250,0,italic", calls[i].font);

    for (size_t i = 0; i < rows.size(); ++i) {
        const qvtest::TTextCall& call = calls[i + 2];
        const ExpectedRow& row = rows[i];
        SCOPED_TRACE("row " + std::to_string(row.row));
        if (!row.text.empty() && row.text[0] == '^')
            EXPECT_TRUE(std::regex_match(call.text, std::regex(row.text))) << call.text;
        else
            EXPECT_EQ(row.text, call.text);
        EXPECT_EQ(row.colour, call.colour);
        EXPECT_EQ(20, call.x);
        EXPECT_EQ(50 + row.row * 45, call.y);
        EXPECT_EQ("\"Arial\",-36,0", call.font);
    }
    EXPECT_EQ(545, calls[2 + 2].y) << "row 11";
    EXPECT_EQ(1445, calls.back().y) << "row 31";
}

// The button prints the page as a job of its own on the printer chosen; the
// page's lines come out of the printer in their order, French accents and all.
TEST_F(TestPageTest, ButtonPrintsThePageOnThePrinterChosen)
{
    ASSERT_NO_FATAL_FAILURE(StartPage(std::make_unique<CPPBackProcess>()));
    Capture().Clear();
    QvScriptPrintDialog(kPrinter);
    ASSERT_NO_FATAL_FAILURE(ClickTestPrint());

    const std::string job = PrintedJob();
    ASSERT_NE(std::string::npos, job.find("%%EOF")) << "no job reached the printer";
    EXPECT_NE(std::string::npos, job.find("%%Title: QuorvaneUSR - Test page"));
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
    EXPECT_TRUE(Capture().Has("Starting printing..."));
    EXPECT_TRUE(Capture().Has(
        "Printing parameters: Num copies:1 DeviceName:Test Page Printer DriverName:winspool PortName:LPT1:"))
        << Capture().Text();
    EXPECT_TRUE(Capture().Has("Printing generated"));

    const std::string text = qvtest::GhostscriptText(QvMachineDir() + "/devices/LPT1");
    ASSERT_FALSE(text.empty()) << "Ghostscript (install-deps.sh) read nothing of the job";
    size_t at = 0;
    for (const char* line : {"Page de test d'imprimante", "Quorvane 4.7", "Félicitations !",
                             "Si vous pouvez lire ces informations, votre imprimante 'Test Page Printer' est installée "
                             "correctement.",
                             "Heure de soumission: ", "Nom d'imprimante: Test Page Printer",
                             "Pilote de l'imprimante: 'Quorvane Test Driver'", "Nom du port: 'LPT1:'",
                             "Nombre de copies: 1", "Informations Quorvane:",
                             "Protocole de dialogue utilisé par le client: RDP", "Version protocole Quorvane: 2",
                             "Version QuorvaneServer: 4.7.0220",
                             "Ceci est la fin de la page de test de l'imprimante. (1/1)"}) {
        const size_t found = text.find(line, at);
        EXPECT_NE(std::string::npos, found) << line << "\n" << text;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_NE(std::string::npos, text.find(std::string(GetCopyrightText()), at)) << text;
}

struct DialogCase {
    const char* label;
    const char* answer;   // the printer chosen, "" for Cancel; NULL: no one answers and there is no default printer
    DWORD error;          // the dialog's error that the box tells; 0: no box
};

std::ostream& operator<<(std::ostream& out, const DialogCase& c)
{
    return out << c.label;
}

class TestPageDialog : public TestPageTest, public ::testing::WithParamInterface<DialogCase> {};

// A dialog that ends without a printer prints nothing: cancelled it is
// logged, failed it is told to the user.
TEST_P(TestPageDialog, EndingWithoutPrinterPrintsNothing)
{
    const DialogCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartPage(std::make_unique<CPPBackProcess>()));
    Capture().Clear();
    QvTakeMessageBoxes();
    if (c.answer)
        QvScriptPrintDialog(c.answer);
    else
        ASSERT_TRUE(GetCurrentDefaultPrinter().IsEmpty()) << "the spooler has a default printer";
    ASSERT_NO_FATAL_FAILURE(ClickTestPrint());

    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    if (c.error) {
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("Unable to start printing (" + std::string(GetCommonDialogErrorText(c.error)) + ").",
                  boxes[0].text);
        EXPECT_EQ("Error", boxes[0].caption);
        EXPECT_EQ(UINT(MB_OK | MB_ICONERROR), boxes[0].type);
        EXPECT_FALSE(Capture().Has("Printing aborted by user."));
    } else {
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(Capture().Has("Printing aborted by user.")) << Capture().Text();
    }
    EXPECT_TRUE(Capture().Has("Starting printing..."));
    EXPECT_FALSE(Capture().Mentions("Printing parameters")) << Capture().Text();
    EXPECT_FALSE(Capture().Has("Printing generated"));
    EXPECT_EQ("", ReadHost(QvMachineDir() + "/devices/LPT1"));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, TestPageDialog,
                         ::testing::Values(DialogCase{"Cancelled", "", 0},
                                           DialogCase{"UnknownPrinter", "No Such Printer", PDERR_PRINTERNOTFOUND},
                                           DialogCase{"NoDefaultPrinter", nullptr, PDERR_NODEFAULTPRN}));

} // namespace
