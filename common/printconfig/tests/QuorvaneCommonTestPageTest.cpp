// The stand-alone printer test page: where each text goes on a printer's
// device context, in which colour and font, and the end text after the extra
// lines.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "PrintConfigTestSupport.h"
#include "foundation/SystemInfo.h"
#include "platform/gdi/WinGdi.h"
#include "platform/win32/LastError.h"
#include "printconfig/QuorvaneCommonTestPage.h"
#include "testing/PrintedText.h"

using namespace CQuorvaneCommon;

namespace {

// The fixture adds the printer under this name and opens the DC on it. The expected rows 12 and 16
// spell the name out, so they have to change with it.
const char kPrinter[] = "Test Page Printer";

// 288 dots per inch on paper 17 inches wide: 4800 printable pixels, and
// Arial of 9 points is 36 pixels, whose text is 40 high.
DEVMODEA WidePaper()
{
    // Paper sizes are in tenths of a millimetre: 4318 is 431.8 mm or 17 inches, which at 288 dots
    // per inch makes 4896 pixels before the unprintable margins, and 2794 is 11 inches. dmFields
    // names the members that count; a size set without its flag would be ignored.
    DEVMODEA devMode{};
    devMode.dmSize = sizeof devMode;
    devMode.dmFields = DM_PRINTQUALITY | DM_PAPERWIDTH | DM_PAPERLENGTH;
    devMode.dmPrintQuality = 288;
    devMode.dmPaperWidth = 4318;
    devMode.dmPaperLength = 2794;
    return devMode;
}

// The height of the text in the Arial font of that height, on the DC.
int TextHeightIn(HDC dc, LONG height, BYTE italic, const char* text)
{
    LOGFONTA description{};
    // The sign of the height matters to GDI. A negative value is the height of the characters, so
    // -36 is 9 points at 288 dots per inch (9 * 288 / 72), while a positive one such as 250 is the
    // height of the whole cell.
    description.lfHeight = height;
    description.lfItalic = italic;
    std::strcpy(description.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&description);
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
    // The font has to be out of the DC before it is deleted, and the DC goes back to the font it
    // had, so measuring does not change what the page is drawn with.
    SelectObject(dc, previous);
    DeleteObject(font);
    return size.cy;
}

// One expected line of the page. The row number is not an index into the recorded calls: it gives
// the vertical position, 50 + row * 45, so row 8 lies at 410.
struct ExpectedRow {
    int row;
    const char* colour;
    std::string text;   // a regular expression when it starts with "^"
};

struct CommonPageCase {
    const char* label;
    std::vector<const char*> extraLines;
    std::vector<ExpectedRow> lastRows;   // from row 22 on
};

// Lets the test framework name the case in its messages instead of dumping the bytes of the
// structure.
std::ostream& operator<<(std::ostream& out, const CommonPageCase& c)
{
    return out << c.label;
}

class CommonTestPage : public ::testing::TestWithParam<CommonPageCase>
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper leaves only the helper. The wrapper makes SetUp stop
        // too, so no DC is opened on a printer that was not added.
        ASSERT_NO_FATAL_FAILURE(RegisterDriverAndPorts());
        ASSERT_NO_FATAL_FAILURE(AddTestPrinter(kPrinter, "LPT1:"));
        const DEVMODEA devMode = WidePaper();
        m_dc = CreateDCA("WINSPOOL", kPrinter, NULL, &devMode);
        ASSERT_NE(nullptr, m_dc) << GetLastError();
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, and m_dc is then still NULL.
        if (m_dc)
            DeleteDC(m_dc);
    }

    HDC m_dc = NULL;
};

const char kEnd[] = "Ceci est la fin de la page de test de l'imprimante.";

TEST_P(CommonTestPage, DrawsEachRowWhereItsNumberSays)
{
    const CommonPageCase& c = GetParam();
    // The expected positions hold for this printable width and these font metrics. If either
    // differs, the test stops here with the cause instead of reporting a wrong position for row
    // after row.
    ASSERT_EQ(4800, GetDeviceCaps(m_dc, HORZRES));
    ASSERT_EQ(40, TextHeightIn(m_dc, -36, FALSE, "information")) << "the fonts give other heights";
    // Measured with the title's own font and text, because the second title is expected exactly
    // this far below the first.
    const int titleHeight = TextHeightIn(m_dc, 250, TRUE, "Essai");
    CStringArray extra;
    for (const char* line : c.extraLines)
        extra.Add(line);

    ASSERT_TRUE(PrintCommonTestPage(m_dc, "Essai du poste", kPrinter, "Laser 9", "LPT1:", 3, "Essai", extra))
        << GetLastError();

    const std::string list = QvGdiDisplayList(m_dc);
    // Position 0 means that nothing is recorded before the document starts. The check after it
    // wants the end of the page directly followed by the end of the document.
    EXPECT_EQ(0u, list.find("StartDoc \"Essai du poste\"\nStartPage\n")) << list;
    EXPECT_NE(std::string::npos, list.find("EndPage\nEndDoc\n")) << list;
    const std::vector<qvtest::TTextCall> calls = qvtest::TextCalls(list);
    // The 14 rows common to the cases. Numbering starts at 8, below the two titles, and blank rows
    // are drawn as empty texts, so they count as calls as well. Row 14 holds the time of printing,
    // which cannot be known beforehand, hence a pattern.
    std::vector<ExpectedRow> rows = {
        {8, "#000000", ""},
        {9, "#000000", ""},
        {10, "#C80000", "Félicitations !"},
        {11, "#000000", ""},
        {12, "#000000", "Si vous pouvez lire ces informations, votre imprimante Test Page Printer est installée "
                        "correctement."},
        {13, "#000000", ""},
        {14, "#000000", "^Heure de soumission: \\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}$"},
        {15, "#000000", "Nom d'ordinateur: " + std::string(GetComputerNameString())},
        {16, "#000000", "Nom d'imprimante: Test Page Printer"},
        {17, "#000000", "Modèle de l'imprimante: 'Laser 9'"},
        {18, "#000000", "Nom du port: 'LPT1:'"},
        {19, "#000000", "Nombre de copies: 3"},
        {20, "#000000", ""},
        {21, "#000000", ""},
    };
    rows.insert(rows.end(), c.lastRows.begin(), c.lastRows.end());
    // Two titles, 14 common rows and the case's last rows: 17 calls without extra lines, 20 with
    // one and 22 with three. The indexing below relies on this count.
    ASSERT_EQ(2 + rows.size(), calls.size()) << list;

    // The given title in blue above the page's own title in black.
    EXPECT_EQ("Essai", calls[0].text);
    EXPECT_EQ("#007BFF", calls[0].colour);
    EXPECT_EQ(800, calls[0].x);
    EXPECT_EQ(50, calls[0].y);
    EXPECT_EQ("Page de test d'imprimante", calls[1].text);
    EXPECT_EQ("#000000", calls[1].colour);
    EXPECT_EQ(800, calls[1].x);
    EXPECT_EQ(50 + titleHeight, calls[1].y);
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
    EXPECT_NE(std::string::npos, list.find("bk=TRANSPARENT")) << list;
    EXPECT_EQ(std::string::npos, list.find("bk=OPAQUE")) << list;
}

// With extra lines, the first is blue, the others are black, and two blank rows come before the
// end text, which lands on row 22 + lines + 2: 25 for one line and 27 for three. Without extra
// lines the blank rows are left out too and the end text takes row 22.
INSTANTIATE_TEST_SUITE_P(
    ExtraLines, CommonTestPage,
    ::testing::Values(CommonPageCase{"none", {}, {{22, "#000000", kEnd}}},
                      CommonPageCase{"one",
                                     {"Serveur: PRN-01"},
                                     {{22, "#007BFF", "Serveur: PRN-01"},
                                      {23, "#000000", ""},
                                      {24, "#000000", ""},
                                      {25, "#000000", kEnd}}},
                      CommonPageCase{"three",
                                     {"Serveur: PRN-01", "Site: Lyon", "Bac: 2"},
                                     {{22, "#007BFF", "Serveur: PRN-01"},
                                      {23, "#000000", "Site: Lyon"},
                                      {24, "#000000", "Bac: 2"},
                                      {25, "#000000", ""},
                                      {26, "#000000", ""},
                                      {27, "#000000", kEnd}}}));

// A DC on which no document starts: nothing is drawn and the failure is told.
TEST(CommonTestPageFailure, NoDocumentDrawsNothing)
{
    HDC memory = CreateCompatibleDC(NULL);
    ASSERT_NE(nullptr, memory);
    EXPECT_FALSE(PrintCommonTestPage(memory, "Essai", kPrinter, "Laser 9", "LPT1:", 1, "Essai", CStringArray()));
    // The list is empty down to the StartDoc record, so a failed start leaves no half-begun
    // document behind.
    EXPECT_EQ("", QvGdiDisplayList(memory));
    DeleteDC(memory);
}

} // namespace
