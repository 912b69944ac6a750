/*
 * Checks a Windows GDI, dialog-picture and printing layer on a POSIX host by calling it as an
 * application would and comparing the answers. Drawing is judged by the text of QvGdiDisplayList,
 * by pixels of the PNGs that QvSnapshotWindow writes and, for print jobs, by what Ghostscript and
 * pdftotext read from the spooled file. The printing tests share one printer, "Paper", added on
 * first use. A job runs through StartDoc, StartPage, drawing, EndPage and EndDoc, after which the
 * test waits for %%EOF in the output before judging it. Results to look at go to the artefacts
 * folder, while the references come from QV_GDI_DATA.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Windows' TRUE and FALSE before glib's.
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/WinError.h"
#include "testing/WaitFor.h"

#include <pango/pangocairo.h>

namespace {

// Returns what the command writes to standard output. The exit status is dropped and a pipe that
// cannot be opened gives an empty string, so callers notice a missing tool by the text they fail
// to find. Standard error is left out unless the command itself says 2>&1. The command goes
// through the shell, which is why callers put paths in single quotes.
std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The metric-compatible faces come from fonts-liberation2 (install-deps.sh).
bool HasLiberationFonts()
{
    // fc-match names the family that fontconfig would use in place of Arial. Without fc-match the
    // output is empty, find gives npos and the answer is false, so the tests skip rather than
    // fail.
    return RunCommand("fc-match -f '%{family}' Arial").find("Liberation Sans") != std::string::npos;
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body, not
// in a helper, and ahead of the first DC or window, which the early return would leave
// undestroyed.
#define REQUIRE_FONTS()                                                                                             \
    if (!HasLiberationFonts())                                                                                      \
    GTEST_SKIP() << "fonts-liberation2 is not installed"

// A file that is missing or cannot be opened reads as an empty string. The waits for a spooled
// file rely on this, as they poll before the spooler has created it.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep the compiler from reading this as a
    // function declaration.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives the path of a result file and makes its folder on the way. The result of mkdir is ignored
// because the folder exists from the second call on. One level is created, so the parent must be
// there already.
std::string Artefact(const std::string& name)
{
    ::mkdir(QV_GDI_ARTEFACTS, 0755);
    return std::string(QV_GDI_ARTEFACTS) + "/" + name;
}

// A negative height asks for the em size in logical units, a positive one for the height of the
// whole cell. The tests pass negative heights, so that -16 means the same as a 16 pixel font in
// pango.
LOGFONTA Font(const char* face, LONG height, LONG weight = FW_NORMAL)
{
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    // Cuts a longer name to LF_FACESIZE - 1 characters and still ends it with a null.
    std::snprintf(font.lfFaceName, LF_FACESIZE, "%s", face);
    return font;
}

// The last part of the key is the driver's name and must stay equal to pDriverName in
// AddPaperPrinter. In the raw string the backslashes stand single, as a .reg file has them in its
// keys.
const char kDriverFixture[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3\QV Test Driver]
"Driver"="qvtest.dll"
)";

// A printer "Paper" on the FILE: port of the Local Port monitor.
bool AddPaperPrinter()
{
    // The printer outlives the test that added it, so a later call finds it here and must not add
    // it a second time.
    HANDLE existing = NULL;
    if (OpenPrinterA("Paper", &existing, nullptr)) {
        ClosePrinter(existing);
        return true;
    }
    std::string error;
    // The driver is registered first, since AddPrinterA below refers to it by name.
    if (!QvRegImport(kDriverFixture, &error))
        return false;
    PRINTER_INFO_2A info = {};
    // The structure's fields are non-const char pointers, hence the casts on the literals.
    info.pPrinterName = const_cast<char*>("Paper");
    info.pPortName = const_cast<char*>("FILE:");
    info.pDriverName = const_cast<char*>("QV Test Driver");
    // Level 2 tells AddPrinterA that the bytes are a PRINTER_INFO_2A, and the two must change
    // together. The handle it returns is of no further use here: closing it leaves the printer
    // installed.
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!printer)
        return false;
    ClosePrinter(printer);
    return true;
}

// A DC for "Paper", which the caller deletes. NULL stands for both a printer that could not be set
// up and a DC that could not be created. Without a DEVMODE the printer's own defaults apply.
HDC PaperDC(const DEVMODEA* devMode = nullptr)
{
    return AddPaperPrinter() ? CreateDCA("WINSPOOL", "Paper", NULL, devMode) : NULL;
}

// ---- state and objects ------------------------------------------------------

struct CapsCase {
    const char* label;
    bool printer;
    int index;
    int expected;
};

// googletest prints a parameter with this operator in the name of a failure. Without it the
// structure would appear as raw bytes.
std::ostream& operator<<(std::ostream& out, const CapsCase& c)
{
    return out << c.label;
}

class DeviceCaps : public ::testing::TestWithParam<CapsCase> {};

// A 96 dpi screen and a 600 dpi printer on A4 with 1/6 inch margins: what
// the page layouts of the drivers' decorations compute from.
TEST_P(DeviceCaps, ComeFromTheDeviceProfile)
{
    const CapsCase& c = GetParam();
    HDC dc = NULL;
    if (c.printer) {
        DEVMODEA devMode{};
        devMode.dmSize = sizeof devMode;
        // A DEVMODE's members count when their bit is set in dmFields, so paper and orientation
        // are flagged here along with being filled in.
        devMode.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
        devMode.dmPaperSize = DMPAPER_A4;
        devMode.dmOrientation = DMORIENT_PORTRAIT;
        dc = PaperDC(&devMode);
    } else {
        dc = CreateDCA("DISPLAY", NULL, NULL, NULL);
    }
    ASSERT_NE(nullptr, dc);
    EXPECT_EQ(c.expected, GetDeviceCaps(dc, c.index));
    DeleteDC(dc);
}

// A4 is 210 x 297 mm, and 210 * 600 / 25.4 = 4960.6 gives 4961 pixels, 297 mm gives 7016. The
// margin of 600 / 6 = 100 pixels comes off both sides, which leaves 4961 - 200 = 4761 for HORZRES.
// VERTSIZE is the printable height in millimetres: 6816 * 25.4 / 600 = 288.5, expected as 289.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceCaps, ::testing::Values(
    CapsCase{"screen dpi", false, LOGPIXELSY, 96},
    CapsCase{"screen technology", false, TECHNOLOGY, DT_RASDISPLAY},
    CapsCase{"screen has no physical page", false, PHYSICALWIDTH, 0},
    CapsCase{"printer dpi", true, LOGPIXELSX, 600},
    CapsCase{"printer technology", true, TECHNOLOGY, DT_RASPRINTER},
    CapsCase{"A4 width at 600 dpi", true, PHYSICALWIDTH, 4961},
    CapsCase{"A4 height at 600 dpi", true, PHYSICALHEIGHT, 7016},
    CapsCase{"margin", true, PHYSICALOFFSETX, 100},
    CapsCase{"printable width", true, HORZRES, 4761},
    CapsCase{"printable millimetres", true, VERTSIZE, 289}));

// Every DC of the screen answers its 96 dots per inch both ways: a window's,
// a memory DC made for the screen and the picture of a window.
TEST(DeviceCaps, ScreenDcsHaveTheScreensDpi)
{
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 40, 20, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, window);
    struct DcCase {
        const char* label;
        HDC dc;
        bool release;   // ReleaseDC rather than DeleteDC
    };
    // All three DCs are made before the first pass, as the list is built whole. They need two ways
    // of giving back: GetDC's goes to ReleaseDC with its window, the two others to DeleteDC.
    for (const DcCase& c : {DcCase{"window DC", GetDC(window), true},
                            DcCase{"memory DC for the screen", CreateCompatibleDC(NULL), false},
                            DcCase{"picture of a window", QvSnapshotDC(window), false}}) {
        ASSERT_NE(nullptr, c.dc) << c.label;
        EXPECT_EQ(96, GetDeviceCaps(c.dc, LOGPIXELSX)) << c.label;
        EXPECT_EQ(96, GetDeviceCaps(c.dc, LOGPIXELSY)) << c.label;
        if (c.release)
            ReleaseDC(window, c.dc);
        else
            DeleteDC(c.dc);
    }
    DestroyWindow(window);
}

// An application's DEVMODE of custom paper and resolution, down to a paper
// too small for the margins, still gives a page with a printable area on it.
TEST(PrinterProfile, FollowsCustomPaperAndResolution)
{
    struct PaperCase {
        short width, length, quality;
        int physicalWidth, horzRes;
    };
    // Paper sizes are in tenths of a millimetre. 1000 is 100 mm, at 300 dpi 1181 pixels, less two
    // margins of 300 / 6 = 50 leaves 1081. A paper of 0.1 mm at 100 dpi rounds to 0 pixels but
    // must still answer 1. 5 mm at 600 dpi are 118 pixels, where two margins of 100 do not fit, so
    // they shrink to 58 together and 60 remain.
    for (const PaperCase& c : {PaperCase{1000, 2000, 300, 1181, 1081}, PaperCase{1, 1, 100, 1, 1},
                               PaperCase{50, 50, 600, 118, 60}}) {
        DEVMODEA devMode{};
        devMode.dmSize = sizeof devMode;
        devMode.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PRINTQUALITY;
        devMode.dmPaperWidth = c.width;
        devMode.dmPaperLength = c.length;
        devMode.dmPrintQuality = c.quality;
        HDC dc = PaperDC(&devMode);
        ASSERT_NE(nullptr, dc);
        EXPECT_EQ(c.quality, GetDeviceCaps(dc, LOGPIXELSX));
        EXPECT_EQ(c.physicalWidth, GetDeviceCaps(dc, PHYSICALWIDTH)) << c.width;
        EXPECT_EQ(c.horzRes, GetDeviceCaps(dc, HORZRES)) << c.width;
        DeleteDC(dc);
    }
}

TEST(GdiObjects, SelectionKeepsObjectsAliveAndStateGoesBackWithRestoreDC)
{
    HDC dc = CreateCompatibleDC(NULL);
    HPEN pen = CreatePen(PS_DASH, 2, RGB(1, 2, 3));
    HGDIOBJ stock = SelectObject(dc, pen);
    // SelectObject returns the object it replaces, and a new DC starts with the stock black pen.
    // The handle is kept because selecting it again is what frees the pen for deletion.
    EXPECT_EQ(GetStockObject(BLACK_PEN), stock);
    // A selected object and a stock object cannot be deleted.
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN)));
    // The state is saved while the dashed pen is selected. The text colour, the mapping mode and
    // the pen are then changed, and RestoreDC has to bring back all three.
    const int level = SaveDC(dc);
    SetTextColor(dc, RGB(255, 0, 0));
    SetMapMode(dc, MM_LOMETRIC);
    SelectObject(dc, stock);
    EXPECT_TRUE(RestoreDC(dc, level));
    EXPECT_EQ(RGB(0, 0, 0), GetTextColor(dc));
    EXPECT_EQ(MM_TEXT, GetMapMode(dc));
    EXPECT_EQ(pen, GetCurrentObject(dc, OBJ_PEN));
    // Restoring a level also removes it from the stack, so the same number cannot be used twice.
    EXPECT_FALSE(RestoreDC(dc, level));
    // The restore selected the pen again, so it must be taken out of the DC before DeleteObject
    // can succeed. After that the handle is dead and GetObjectType answers 0 for it.
    SelectObject(dc, stock);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(0u, GetObjectType(pen));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

struct MulDivCase {
    int number, numerator, denominator, expected;
};

class MulDivRounding : public ::testing::TestWithParam<MulDivCase> {};

// Halves round away from zero; a zero divisor and an overflow give -1.
TEST_P(MulDivRounding, RoundsAsWindows)
{
    const MulDivCase& c = GetParam();
    EXPECT_EQ(c.expected, MulDiv(c.number, c.numerator, c.denominator));
}

INSTANTIATE_TEST_SUITE_P(Cases, MulDivRounding, ::testing::Values(
    MulDivCase{5, 1, 2, 3}, MulDivCase{-5, 1, 2, -3}, MulDivCase{5, -1, 2, -3}, MulDivCase{7, 1, 3, 2},
    MulDivCase{-100, 600, 720, -83}, MulDivCase{1, 1, 0, -1}, MulDivCase{0x40000000, 4, 1, -1}));

TEST(GdiMapping, MetricModesTurnTheYAxisAndScaleByTheDevice)
{
    HDC dc = PaperDC();
    SetMapMode(dc, MM_LOMETRIC);
    // MM_LOMETRIC counts tenths of a millimetre with y upwards. 254 units are one inch and so 600
    // pixels, and y = -254 lies an inch below the origin, which is +600 in device units. 100 units
    // are 236.2 pixels, rounded to 236.
    POINT points[2] = {{254, -254}, {100, 0}};
    ASSERT_TRUE(LPtoDP(dc, points, 2));
    EXPECT_EQ(600, points[0].x);
    EXPECT_EQ(600, points[0].y);
    EXPECT_EQ(236, points[1].x);
    // Turns back the first point alone. It is the exact inch, so no rounding stands in the way of
    // getting 254 and -254 again.
    ASSERT_TRUE(DPtoLP(dc, points, 1));
    EXPECT_EQ(254, points[0].x);
    EXPECT_EQ(-254, points[0].y);
    DeleteDC(dc);
}

TEST(GdiClip, IntersectClipRectNarrowsTheClipBox)
{
    HDC dc = GetDC(NULL);
    EXPECT_EQ(SIMPLEREGION, IntersectClipRect(dc, 10, 10, 100, 50));
    // The second rectangle is intersected with the first, not put in its place: 10..100 by 10..50
    // and 50..200 by 0..40 share 50..100 by 10..40, the box checked below.
    EXPECT_EQ(SIMPLEREGION, IntersectClipRect(dc, 50, 0, 200, 40));
    RECT box{};
    EXPECT_EQ(SIMPLEREGION, GetClipBox(dc, &box));
    EXPECT_EQ(50, box.left);
    EXPECT_EQ(10, box.top);
    EXPECT_EQ(100, box.right);
    EXPECT_EQ(40, box.bottom);
    // Nothing of 0..5 lies within 50..100, so the clip becomes empty. SelectClipRgn then replaces
    // it outright, which is how a DC gets out of an empty clip that further intersections could
    // not widen.
    EXPECT_EQ(NULLREGION, IntersectClipRect(dc, 0, 0, 5, 5));
    HRGN whole = CreateRectRgn(0, 0, 300, 300);
    EXPECT_EQ(SIMPLEREGION, SelectClipRgn(dc, whole));
    // The first two touch at x = 10, so their union is again one rectangle, 0..20 by 0..10. The
    // third lies apart from them, and a union that is no single rectangle is expected to be
    // refused with ERROR.
    HRGN left = CreateRectRgn(0, 0, 10, 10), right = CreateRectRgn(10, 0, 20, 10), apart = CreateRectRgn(30, 30, 40, 40);
    EXPECT_EQ(SIMPLEREGION, CombineRgn(whole, left, right, RGN_OR));
    EXPECT_EQ(ERROR, CombineRgn(whole, left, apart, RGN_OR));
    for (HRGN region : {whole, left, right, apart})
        DeleteObject(region);
    ReleaseDC(NULL, dc);
}

// ---- text ---------------------------------------------------------------------

struct ExtentCase {
    const char* face;
    LONG height;
    LONG weight;
    const char* text;
};

class TextExtent : public ::testing::TestWithParam<ExtentCase> {};

// What GetTextExtentPoint32 gives is what pango measures for the same font:
// the layout of a dialog is the layout that renders.
TEST_P(TextExtent, IsPangosMeasureOfTheSameString)
{
    REQUIRE_FONTS();
    const ExtentCase& c = GetParam();
    HDC dc = GetDC(NULL);
    LOGFONTA logical = Font(c.face, c.height, c.weight);
    HFONT font = CreateFontIndirectA(&logical);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, c.text, int(std::strlen(c.text)), &size));

    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted metrics and outlines and unrounded glyph positions make pango's widths scale evenly
    // with the size. With hinting on, the reference would drift from GetTextExtentPoint32A by a
    // little for each glyph.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    pango_context_set_round_glyph_positions(context, FALSE);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, c.face);
    pango_font_description_set_weight(description, PangoWeight(c.weight));
    // Pango takes the em size in units of 1 / PANGO_SCALE pixel, so the height of -16 becomes 16 *
    // 1024 = 16384. This holds for negative heights, which a new case must therefore use.
    pango_font_description_set_absolute_size(description, -c.height * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, c.text, -1);
    PangoRectangle logicalRect{};
    // Takes the logical rectangle, which is made of advances and line height as GDI's extent is.
    // The ink rectangle, passed as null, would change with the shapes of the letters.
    pango_layout_get_extents(layout, nullptr, &logicalRect);
    EXPECT_EQ(std::lround(double(logicalRect.width) / PANGO_SCALE), size.cx);
    EXPECT_EQ(std::lround(double(logicalRect.height) / PANGO_SCALE), size.cy);
    pango_font_description_free(description);
    g_object_unref(layout);
    cairo_font_options_destroy(options);
    g_object_unref(context);
    g_object_unref(map);

    TEXTMETRICA metrics{};
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    // Holds for the empty text as well: its extent has no width but still the height of one line.
    EXPECT_EQ(size.cy, metrics.tmHeight);
    EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
    // The font must leave the DC before it is deleted, since a selected object cannot be.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(NULL, dc);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextExtent, ::testing::Values(
    ExtentCase{"Arial", -16, FW_NORMAL, "Rapport de transmission de fax"},
    ExtentCase{"Times New Roman", -40, FW_BOLD, "Pages a suivre :"},
    ExtentCase{"Courier New", -13, FW_NORMAL, "0123456789"},
    ExtentCase{"Arial", -11, FW_NORMAL, ""}));

// Measures the same word twice on paper, with a font of 100 tenths of a millimetre and with its
// equivalent in device pixels, and expects one size on the page.
TEST(TextExtentOnPaper, ScalesWithTheMappingMode)
{
    REQUIRE_FONTS();
    HDC dc = PaperDC();
    LOGFONTA logical = Font("Arial", -100);   // 1 cm in MM_LOMETRIC
    SetMapMode(dc, MM_LOMETRIC);
    HFONT font = CreateFontIndirectA(&logical);
    SelectObject(dc, font);
    SIZE metric{};
    GetTextExtentPoint32A(dc, "Quorvane", 8, &metric);
    SetMapMode(dc, MM_TEXT);
    // 100 tenths of a millimetre at 600 dpi: 100 * 600 / 254 = 236.2, so the device font is 236
    // pixels high.
    LOGFONTA device = Font("Arial", -MulDiv(100, 600, 254));
    HFONT deviceFont = CreateFontIndirectA(&device);
    SelectObject(dc, deviceFont);
    SIZE pixels{};
    GetTextExtentPoint32A(dc, "Quorvane", 8, &pixels);
    // Pixels times 254 / 600 gives tenths of a millimetre. One unit of tolerance covers the
    // rounding of the font height and of both extents.
    EXPECT_NEAR(pixels.cx * 254.0 / 600, metric.cx, 1.0);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    DeleteObject(deviceFont);
    DeleteDC(dc);
}

// One text laid out in a box that is just wide enough for the text in fits. Giving the width by a
// text rather than a number ties the case to the font that is really measured.
struct DrawTextCase {
    const char* label;
    const char* text;
    UINT format;
    const char* fits;  // the text whose extent is the box's width
    int lines;
};

std::ostream& operator<<(std::ostream& out, const DrawTextCase& c)
{
    return out << c.label;
}

class DrawTextLayout : public ::testing::TestWithParam<DrawTextCase> {};

// DT_CALCRECT gives the height of the lines the text takes, and widens the box
// for a word that does not fit; the display list shows the call once.
TEST_P(DrawTextLayout, CalcRectCountsTheLines)
{
    REQUIRE_FONTS();
    const DrawTextCase& c = GetParam();
    HDC dc = GetDC(NULL);
    LOGFONTA logical = Font("Arial", -12);
    HFONT font = CreateFontIndirectA(&logical);
    SelectObject(dc, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SIZE fits{};
    GetTextExtentPoint32A(dc, c.fits, int(std::strlen(c.fits)), &fits);
    // One pixel of slack, so that rounding in the measured width cannot push the last word that
    // should fit onto the next line.
    const LONG width = fits.cx + 1;
    // The box starts with no height. DT_CALCRECT draws nothing and writes the needed bottom edge
    // back, which is compared with the returned height below.
    RECT rect{0, 0, width, 0};
    const int height = DrawTextA(dc, c.text, -1, &rect, c.format | DT_CALCRECT);
    EXPECT_EQ(c.lines * metrics.tmHeight, height);
    EXPECT_EQ(height, rect.bottom);
    SIZE widest{};
    GetTextExtentPoint32A(dc, c.text, int(std::strlen(c.text)), &widest);
    // Comparing the right edge with the width of the whole text makes sense for an unbroken line.
    // For "Telecommunications" in a box as wide as "Tele" it proves the widening. A text with
    // newlines is left out, as its extent was measured with the newline characters in it.
    if (c.lines == 1 && !std::strchr(c.text, '\n')) {
        EXPECT_NEAR(widest.cx, rect.right, 1);
    }
    // A fresh box, since the first call changed the other one. Its height of 200 makes the
    // recorded call recognisable in the display list.
    RECT box{0, 0, width, 200};
    DrawTextA(dc, c.text, -1, &box, c.format);
    const std::string list = QvGdiDisplayList(dc);
    EXPECT_NE(std::string::npos, list.find("DrawText 0 0 " + std::to_string(width) + " 200 ")) << list;
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    ReleaseDC(NULL, dc);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawTextLayout, ::testing::Values(
    DrawTextCase{"one line", "Commentaires :", DT_LEFT | DT_SINGLELINE, "Commentaires :", 1},
    DrawTextCase{"newlines without word break", "a\nb\r\nc", DT_LEFT, "a", 3},
    DrawTextCase{"single line keeps newlines in one line", "a\nb", DT_SINGLELINE, "a b", 1},
    DrawTextCase{"word break at the blank that fits", "Nom du fax : Dupont", DT_WORDBREAK, "Nom du fax :", 2},
    DrawTextCase{"word break of three lines", "one two three", DT_WORDBREAK, "three", 3},
    DrawTextCase{"a word wider than the box widens it", "Telecommunications", DT_WORDBREAK, "Tele", 1}));

// The calls of the fax cover page and of the watermarks: text at the current
// position that moves it on, an outline as a stroked path, turned text.
TEST(DisplayList, RecordsTheCallsWithTheirStateAndMovesTheCurrentPosition)
{
    REQUIRE_FONTS();
    HDC dc = CreateCompatibleDC(NULL);
    LOGFONTA logical = Font("Arial", -20, FW_EXTRABOLD);
    logical.lfItalic = TRUE;
    HFONT font = CreateFontIndirectA(&logical);
    SelectObject(dc, font);
    SIZE size{};
    // Measured first, to know how far the text must move the current position.
    GetTextExtentPoint32A(dc, "A :", 3, &size);
    SetTextAlign(dc, TA_UPDATECP);
    MoveToEx(dc, 10, 20, nullptr);
    // With TA_UPDATECP the text goes to the current position (10, 20), and the coordinates 0, 0
    // are ignored, though the display list still records them as passed.
    TextOutA(dc, 0, 0, "A :", 3);
    POINT after{};
    // MoveToEx hands back the position it leaves. This reads where TextOutA ended: moved right by
    // the text's width, with y still 20.
    MoveToEx(dc, 0, 0, &after);
    EXPECT_EQ(10 + size.cx, after.x);
    EXPECT_EQ(20, after.y);

    SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    SetGraphicsMode(dc, GM_ADVANCED);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(127, 127, 127));
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    SelectObject(dc, pen);
    EXPECT_FALSE(StrokePath(dc));   // no path yet
    EXPECT_TRUE(BeginPath(dc));
    TextOutA(dc, 5, 50, "DRAFT", 5);
    EXPECT_TRUE(EndPath(dc));
    EXPECT_TRUE(StrokePath(dc));
    // Taken while pen and font are still selected. The strings below show that a record carries
    // the state of its own moment: the first text keeps black on opaque white although colour,
    // background mode and alignment were changed afterwards. FW_EXTRABOLD appears as 800.
    const std::string list = QvGdiDisplayList(dc);
    EXPECT_NE(std::string::npos,
              list.find("TextOut 0 0 \"A :\" font=\"Arial\",-20,800,italic color=#000000 bk=OPAQUE,#FFFFFF "
                        "align=TA_LEFT|TA_TOP|TA_UPDATECP map=MM_TEXT"))
        << list;
    EXPECT_NE(std::string::npos, list.find("BeginPath\nTextOut 5 50 \"DRAFT\" font=\"Arial\",-20,800,italic "
                                           "color=#7F7F7F bk=TRANSPARENT align=TA_LEFT|TA_BASELINE map=MM_TEXT\n"
                                           "EndPath\nStrokePath pen=PS_SOLID,3,#FF0000\n"))
        << list;
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(pen);
    DeleteObject(font);
    DeleteDC(dc);
}

// ---- the display list of a dialog ----------------------------------------------------

HWND SmallDialog()
{
    HWND dialog = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCE(300), NULL,
                                     [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
                                         return message == WM_INITDIALOG;
                                     },
                                     0);
    if (dialog) {
        SendDlgItemMessageA(dialog, 1001, CB_ADDSTRING, 0, LPARAM("Quorvane Printer"));
        SendDlgItemMessageA(dialog, 1001, CB_SETCURSEL, 0, 0);
        CheckDlgButton(dialog, 1002, BST_CHECKED);
    }
    return dialog;
}

TEST(DialogDisplayList, MatchesTheGolden)
{
    REQUIRE_FONTS();
    HWND dialog = SmallDialog();
    ASSERT_NE(nullptr, dialog);
    HDC dc = QvSnapshotDC(dialog);
    ASSERT_NE(nullptr, dc);
    // The list is a string of its own, so the DC and the dialog can go before it is compared.
    const std::string list = QvGdiDisplayList(dc);
    DeleteDC(dc);
    DestroyWindow(dialog);
    // The unnamed stream is closed at the end of this statement. The new list is thus on disk
    // before the comparison, ready to be looked at or to replace the golden when a change is
    // intended.
    std::ofstream(Artefact("SmallDialog.displaylist.txt")) << list;
    EXPECT_EQ(ReadFile(std::string(QV_GDI_DATA) + "/SmallDialog.displaylist.txt"), list)
        << "the new list is in " << Artefact("SmallDialog.displaylist.txt");
}

TEST(DialogPicture, OfOneControlHasThatControlAlone)
{
    REQUIRE_FONTS();
    HWND dialog = SmallDialog();
    ASSERT_NE(nullptr, dialog);
    HDC dc = QvSnapshotDC(GetDlgItem(dialog, IDOK));
    ASSERT_NE(nullptr, dc);
    const std::string list = QvGdiDisplayList(dc);
    DeleteDC(dc);
    DestroyWindow(dialog);
    // A find at 0 means that the list begins with this text, so the button's record comes first,
    // with no dialog around it. The button lies at 0, 0 of its own picture, whatever its place in
    // the dialog.
    EXPECT_EQ(0u, list.find("Window BUTTON 1 \"OK\" 75x21\nFillRect 0 0 75 21 ")) << list;
    EXPECT_NE(std::string::npos, list.find("DrawText 0 0 75 21 DT_CENTER|DT_VCENTER|DT_SINGLELINE \"OK\""));
    EXPECT_EQ(std::string::npos, list.find("Cancel"));
}

// The owner paints each item of an owner-drawn list in its own box: red when
// selected, green when not, blue for the selection field.
LRESULT CALLBACK PaintsItems(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MEASUREITEM) {
        // The control asks its parent for the row height, and the test's sample points count on
        // rows of 10 pixels.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 10;
        return TRUE;
    }
    if (message != WM_DRAWITEM)
        return DefWindowProcA(window, message, wParam, lParam);
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // The selection field is tested first, because it may carry ODS_SELECTED as well and must then
    // still come out blue.
    const COLORREF colour = (item->itemState & ODS_COMBOBOXEDIT) ? RGB(0, 0, 255)
                            : (item->itemState & ODS_SELECTED)   ? RGB(255, 0, 0)
                                                                 : RGB(0, 255, 0);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(item->hDC, &item->rcItem, brush);
    DeleteObject(brush);
    return TRUE;
}

TEST(DialogPicture, OwnerDrawnItemsLieWhereTheirListsShowThem)
{
    WNDCLASSA ownerClass{};
    ownerClass.lpfnWndProc = &PaintsItems;
    ownerClass.lpszClassName = "QvPaintsItems";
    RegisterClassA(&ownerClass);
    HWND owner = CreateWindowExA(0, "QvPaintsItems", "", WS_POPUP, 0, 0, 200, 100, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, owner);
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0,
                                80, 44, owner, HMENU(1), NULL, NULL);
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                                 CBS_HASSTRINGS, 100, 0, 80, 60, owner, HMENU(2), NULL, NULL);
    // Both controls get the same three texts; the message differs, as a combo box has its own
    // number for adding a string.
    for (HWND control : {list, combo})
        for (const char* text : {"one", "two", "three"})
            SendMessageA(control, control == list ? LB_ADDSTRING : CB_ADDSTRING, 0, LPARAM(text));
    // Selects "two" in the list and "three" in the combo box, so the red row differs between them.
    // The combo box is then dropped down, as its list would otherwise not be in the picture.
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    SendMessageA(combo, CB_SETCURSEL, 2, 0);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    const std::string path = Artefact("OwnerDrawnItems.png");
    std::string error;
    ASSERT_TRUE(QvSnapshotWindow(owner, path, error)) << error;
    cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(picture));
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    // Cairo keeps a pixel as a 32-bit number with red in bits 16 to 23, whereas a COLORREF has red
    // in the lowest byte, so the channels are taken apart and put together by RGB: 0xFFFF0000
    // becomes RGB(255, 0, 0). Rows are stride bytes apart, which may be more than width * 4.
    auto pixel = [&](int x, int y) {
        const uint32_t at = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
        return RGB((at >> 16) & 0xFF, (at >> 8) & 0xFF, at & 0xFF);
    };
    struct TSpot {
        int x, y;
        COLORREF colour;
    };
    // The list's rows of 10 inside its border of 2 (its inner light edge at
    // 78); the box's field of 10 inside its border of 3, its list below the
    // field's 16 pixels.
    const TSpot spots[] = {{5, 5, RGB(0, 255, 0)},     {5, 15, RGB(255, 0, 0)},   {5, 25, RGB(0, 255, 0)},
                           {78, 5, RGB(212, 208, 200)}, {105, 8, RGB(0, 0, 255)},  {105, 20, RGB(0, 255, 0)},
                           {105, 30, RGB(0, 255, 0)},   {105, 40, RGB(255, 0, 0)}, {105, 50, RGB(255, 255, 255)}};
    for (const TSpot& spot : spots)
        EXPECT_EQ(spot.colour, pixel(spot.x, spot.y)) << spot.x << "," << spot.y;
    cairo_surface_destroy(picture);
    // The windows go before the class, since a class with a living window cannot be unregistered.
    // Destroying the owner takes its child controls along.
    DestroyWindow(owner);
    UnregisterClassA("QvPaintsItems", NULL);
}

// The parent colours the static of id 2 on a red brush and leaves id 1 alone.
LRESULT CALLBACK ColoursOneStatic(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Made on the first message and kept for later ones. The control paints with the returned
    // brush after this procedure is done, so it may not be deleted here.
    static HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    if (message == WM_CTLCOLORSTATIC && GetDlgCtrlID(HWND(lParam)) == 2)
        return LRESULT(red);
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(DialogPicture, AStaticLiesOnTheBrushItsParentAnswers)
{
    WNDCLASSA ownerClass{};
    ownerClass.lpfnWndProc = &ColoursOneStatic;
    ownerClass.lpszClassName = "QvColoursOneStatic";
    RegisterClassA(&ownerClass);
    HWND owner = CreateWindowExA(0, "QvColoursOneStatic", "", WS_POPUP, 0, 0, 100, 40, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, owner);
    // Id 1 covers x = 0..39 and id 2 x = 50..89, both 20 high, so the points (20, 10) and (70, 10)
    // checked below are their middles.
    for (int id : {1, 2})
        CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, (id - 1) * 50, 0, 40, 20, owner, HMENU(INT_PTR(id)),
                        NULL, NULL);
    const std::string path = Artefact("ColouredStatic.png");
    std::string error;
    ASSERT_TRUE(QvSnapshotWindow(owner, path, error)) << error;
    cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(picture));
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    auto pixel = [&](int x, int y) {
        const uint32_t at = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
        return RGB((at >> 16) & 0xFF, (at >> 8) & 0xFF, at & 0xFF);
    };
    EXPECT_EQ(RGB(212, 208, 200), pixel(20, 10));
    EXPECT_EQ(RGB(255, 0, 0), pixel(70, 10));
    cairo_surface_destroy(picture);
    DestroyWindow(owner);
    UnregisterClassA("QvColoursOneStatic", NULL);
}

// The tree shows its items down to the collapsed ones, the tab control its
// tabs: the pages of the property sheets can be looked at.
TEST(DialogPicture, ShowsTreeItemsAndTabs)
{
    REQUIRE_FONTS();
    HWND dialog = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCE(301), NULL,
                                     [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
                                         return message == WM_INITDIALOG;
                                     },
                                     0);
    ASSERT_NE(nullptr, dialog);
    HWND tree = GetDlgItem(dialog, 1100), tabs = GetDlgItem(dialog, 1101);
    // Adds an item as the last child of the given parent and returns its handle, which serves as
    // the parent for the next level.
    auto insert = [&](HTREEITEM parent, const char* text) {
        TVINSERTSTRUCTA insertion{};
        insertion.hParent = parent;
        insertion.hInsertAfter = TVI_LAST;
        insertion.item.mask = TVIF_TEXT;
        insertion.item.pszText = const_cast<char*>(text);
        return HTREEITEM(SendMessageA(tree, TVM_INSERTITEMA, 0, LPARAM(&insertion)));
    };
    HTREEITEM client = insert(TVI_ROOT, "Client");
    insert(client, "Printers");
    HTREEITEM server = insert(TVI_ROOT, "Server");
    insert(server, "Hidden while collapsed");
    // "Client" alone is expanded, "Server" stays closed. The two children therefore test both
    // sides: "Printers" must be in the list and the other text must not.
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(client));
    for (const char* text : {"General", "Advanced"}) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(text);
        // The current number of tabs is the index behind the last one, so the tabs are appended in
        // the order of the loop.
        SendMessageA(tabs, TCM_INSERTITEMA, WPARAM(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)), LPARAM(&item));
    }
    std::string error;
    EXPECT_TRUE(QvSnapshotWindow(dialog, Artefact("Options.png"), error)) << error;
    HDC dc = QvSnapshotDC(dialog);
    const std::string list = QvGdiDisplayList(dc);
    DeleteDC(dc);
    DestroyWindow(dialog);
    for (const char* shown : {"\"Client\"", "\"Printers\"", "\"Server\"", "\"General\"", "\"Advanced\""})
        EXPECT_NE(std::string::npos, list.find(shown)) << shown << "\n" << list;
    EXPECT_EQ(std::string::npos, list.find("Hidden while collapsed"));
}

TEST(DialogPicture, IsAPngAPersonCanOpen)
{
    REQUIRE_FONTS();
    HWND dialog = SmallDialog();
    ASSERT_NE(nullptr, dialog);
    const std::string path = Artefact("SmallDialog.png");
    std::string error;
    ASSERT_TRUE(QvSnapshotWindow(dialog, path, error)) << error;
    DestroyWindow(dialog);
    const std::string png = ReadFile(path);
    // The signature takes 8 bytes, then come the header chunk's length and type with 4 each, so
    // width and height stand at 16 and 20. More than 24 bytes make sure that both can be read.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, 8));
    // The picture has the dialog's size with its frame and caption.
    RECT rect{0, 0, 160, 70};
    // PNG stores its numbers with the highest byte first. The cast to BYTE keeps a char above 0x7F
    // from turning negative and spoiling the upper bits. The bytes 00 00 01 2C, for example, give
    // 256 + 44 = 300.
    auto be32 = [&](size_t at) {
        return (unsigned(BYTE(png[at])) << 24) | (unsigned(BYTE(png[at + 1])) << 16) |
               (unsigned(BYTE(png[at + 2])) << 8) | unsigned(BYTE(png[at + 3]));
    };
    EXPECT_GT(be32(16), unsigned(rect.right));
    EXPECT_GT(be32(20), unsigned(rect.bottom));
    // The dialog was destroyed above, so the handle is stale, and taking a picture of it must
    // report failure.
    EXPECT_FALSE(QvSnapshotWindow(dialog, path, error));
}

// ---- copying a memory DC's drawing ------------------------------------------------------

// Paints through a memory DC, as windows that must not flicker do: a red
// field with a blue corner, whose part from (5, 5) on goes to 40 x 30 at (20, 10).
LRESULT CALLBACK PaintsThroughMemory(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 60, 40);
    HGDIOBJ old = SelectObject(memory, bitmap);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const RECT all{0, 0, 60, 40}, corner{0, 0, 10, 10};
    FillRect(memory, &all, red);
    FillRect(memory, &corner, blue);
    BitBlt(dc, 20, 10, 40, 30, memory, 5, 5, SRCCOPY);
    // The bitmap has to leave the memory DC before it can be deleted. By the time the window's
    // drawing is looked at, source DC, bitmap and brushes are all gone, so the recorded BitBlt
    // must hold the source's drawing itself.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    DeleteObject(red);
    DeleteObject(blue);
    EndPaint(window, &paint);
    return 0;
}

TEST(BitBlt, PutsTheSourcesDrawingAtTheOffsetInsideTheRectangleOnly)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &PaintsThroughMemory;
    windowClass.lpszClassName = "QvPaintsThroughMemory";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "QvPaintsThroughMemory", "", WS_POPUP, 0, 0, 100, 60, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, window);
    const std::string path = Artefact("BitBlt.png");
    std::string error;
    ASSERT_TRUE(QvSnapshotWindow(window, path, error)) << error;
    HDC dc = QvSnapshotDC(window);
    const std::string list = QvGdiDisplayList(dc);
    DeleteDC(dc);
    DestroyWindow(window);
    // The source's drawing is listed indented under the copy and in the source's own coordinates.
    // The offset 5 5 in the BitBlt line tells how it is shifted.
    EXPECT_NE(std::string::npos,
              list.find("BitBlt 20 10 40 30 5 5 SRCCOPY\n  FillRect 0 0 60 40 brush=BS_SOLID,#FF0000"))
        << list;

    cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(picture));
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    auto pixel = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
    };
    const uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;
    struct Spot {
        int x, y;
        uint32_t colour;   // 0: neither red nor blue
    };
    // The target is 20..59 by 10..39, so (59, 39) is its last pixel. A target point shows the
    // source at x - 20 + 5, y - 10 + 5: (22, 12) takes (7, 7), within the blue corner. (65, 20)
    // would take (50, 15), which is red, and (17, 12) would take (2, 7), which is blue, so they
    // reveal a copy that is not clipped to its rectangle.
    for (const Spot& spot : {Spot{30, 20, kRed}, Spot{59, 39, kRed}, Spot{22, 12, kBlue}, Spot{10, 5, 0},
                             // The source beyond the rectangle, and its blue corner left of it.
                             Spot{65, 20, 0}, Spot{30, 45, 0}, Spot{17, 12, 0}}) {
        const uint32_t at = pixel(spot.x, spot.y);
        if (spot.colour)
            EXPECT_EQ(spot.colour, at) << spot.x << "," << spot.y;
        else
            EXPECT_TRUE(at != kRed && at != kBlue) << spot.x << "," << spot.y << ": " << std::hex << at;
    }
    cairo_surface_destroy(picture);
}

// A window's picture answers GetPixel with the pixels its PNG shows, the same
// as its copy into a bitmap, and again after it has drawn more.
TEST(SnapshotPixels, AreThoseOfItsCopyIntoABitmap)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &PaintsThroughMemory;
    windowClass.lpszClassName = "QvPaintsThroughMemory";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "QvPaintsThroughMemory", "", WS_POPUP, 0, 0, 100, 60, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, window);
    HDC picture = QvSnapshotDC(window);
    ASSERT_NE(nullptr, picture);
    HDC memory = CreateCompatibleDC(NULL);
    // As large as the window, with 32 bits a pixel so that no colour is lost on the way into the
    // bitmap.
    HBITMAP bitmap = CreateBitmap(100, 60, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    ASSERT_TRUE(BitBlt(memory, 0, 0, 100, 60, picture, 0, 0, SRCCOPY));
    int differing = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            differing += GetPixel(picture, x, y) != GetPixel(memory, x, y);
    EXPECT_EQ(0, differing);
    // The blue corner is 10 pixels wide and copied from 5 on, so 5 of them arrive at 20..24 by
    // 10..14. (24, 14) is the last blue pixel and (25, 15) the first red one on the diagonal.
    EXPECT_EQ(RGB(0, 0, 255), GetPixel(picture, 24, 14)) << "the blue corner";
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(picture, 25, 15));
    // The picture is 100 wide, so x = 100 is the first column outside. Like a negative coordinate
    // it gives CLR_INVALID rather than some colour.
    EXPECT_EQ(CLR_INVALID, GetPixel(picture, 100, 0));
    EXPECT_EQ(CLR_INVALID, GetPixel(picture, 0, -1));
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    // Right and bottom are exclusive, so (31, 21) is the last pixel filled. The pixels were read
    // before, and if they were kept from that first reading, the old red would come back here.
    const RECT drawnLater{30, 20, 32, 22};
    FillRect(picture, &drawnLater, green);
    EXPECT_EQ(RGB(0, 255, 0), GetPixel(picture, 31, 21)) << "drawn after the first pixel was read";
    DeleteObject(green);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    DeleteDC(picture);
    DestroyWindow(window);
}

TEST(BitBlt, CopiesOnlyAndNeedsTwoDcs)
{
    HDC dc = CreateCompatibleDC(NULL);
    HDC source = CreateCompatibleDC(NULL);
    // Cleared first, so that the error checked below must come from the refused copy.
    SetLastError(0);
    // A raster operation other than SRCCOPY is refused as an invalid parameter, and so is a
    // missing source after it. Neither may leave a record in the target's list.
    EXPECT_FALSE(BitBlt(dc, 0, 0, 10, 10, source, 0, 0, 0x00EE0086));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_FALSE(BitBlt(dc, 0, 0, 10, 10, NULL, 0, 0, SRCCOPY));
    EXPECT_EQ("", QvGdiDisplayList(dc)) << "nothing recorded";
    // A DC copied onto itself doubles its drawing, once.
    const RECT rect{0, 0, 4, 4};
    FillRect(dc, &rect, HBRUSH(GetStockObject(BLACK_BRUSH)));
    // Source and target are the same list here, so the copy has to take the drawing as it was
    // before the call. Were the new record part of what it copies, it would contain itself. The
    // expected text shows the FillRect nested one time.
    EXPECT_TRUE(BitBlt(dc, 4, 0, 4, 4, dc, 0, 0, SRCCOPY));
    EXPECT_EQ("FillRect 0 0 4 4 brush=BS_SOLID,#000000 map=MM_TEXT\nBitBlt 4 0 4 4 0 0 SRCCOPY\n"
              "  FillRect 0 0 4 4 brush=BS_SOLID,#000000 map=MM_TEXT\n",
              QvGdiDisplayList(dc));
    DeleteDC(source);
    DeleteDC(dc);
}

// ---- a printer DC's job ----------------------------------------------------------------


class PrinterJob : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test's body from running, so the tests can count on the
    // printer being there.
    void SetUp() override { ASSERT_TRUE(AddPaperPrinter()) << GetLastError(); }

    // Three lines of 12 points, an inch apart from one inch down, through
    // the spooler to the output file; the host path of the file.
    std::string PrintThreeLines(const char* output)
    {
        HDC dc = CreateDCA("WINSPOOL", "Paper", NULL, NULL);
        // ASSERT macros need a function that returns void, so this one expects, then returns an
        // empty path, which the callers assert against.
        EXPECT_NE(nullptr, dc) << GetLastError();
        if (!dc)
            return std::string();
        // Naming an output file sends the job there directly, although the printer sits on the
        // FILE: port.
        DOCINFOA doc{sizeof(DOCINFOA), "Three lines", output, NULL, 0};
        EXPECT_GT(StartDocA(dc, &doc), 0) << GetLastError();
        EXPECT_GT(StartPage(dc), 0);
        const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
        // 12 points at 600 dpi are 12 * 600 / 72 = 100 pixels. The lines then start at x = 600 and
        // y = 600, 1200 and 1800, counted from the corner of the printable area.
        LOGFONTA logical = Font("Arial", -MulDiv(12, dpi, 72));
        HFONT font = CreateFontIndirectA(&logical);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        const char* lines[] = {"First line of the page", "Second line of the page", "Third line of the page"};
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(TextOutA(dc, dpi, dpi * (i + 1), lines[i], int(std::strlen(lines[i]))));
        SelectObject(dc, old);
        DeleteObject(font);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0) << GetLastError();
        // Read after EndDoc so that the closing records are in it, and before the DC, which holds
        // the list, is deleted.
        m_list = QvGdiDisplayList(dc);
        DeleteDC(dc);
        // Drops the three characters of "C:\" and looks for the rest under drive_c. Backslashes
        // further on are not turned, so output must be a plain name in the root of the drive.
        std::string host = QvMachineDir() + "/drive_c/" + std::string(output).substr(3);
        // The file may arrive after EndDoc has returned, hence the polling. %%EOF closes
        // PostScript and PDF alike, so its presence shows that the job was written to the end.
        // Output names should differ between tests, as a file left by another one would end the
        // wait at once.
        EXPECT_TRUE(qvtest::WaitFor([&] {
            const std::string data = ReadFile(host);
            return data.find("%%EOF") != std::string::npos;
        })) << host;
        return host;
    }

    // The display list of the last job printed by PrintThreeLines.
    std::string m_list;
};

TEST_F(PrinterJob, PostScriptPageReachesTheFilePortWithItsThreeLines)
{
    REQUIRE_FONTS();
    const std::string path = PrintThreeLines("C:\\three.ps");
    ASSERT_FALSE(path.empty());
    const std::string job = ReadFile(path);
    // Searching backwards from position 0 can match at the very start and nowhere else, so this
    // asks whether the file begins with the text.
    EXPECT_EQ(0u, job.rfind("%!PS-Adobe-3.0", 0));
    EXPECT_NE(std::string::npos, job.find("%%Title: Three lines"));
    const std::string text = RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- '" + path + "'");
    const size_t first = text.find("First line of the page");
    const size_t second = text.find("Second line of the page");
    const size_t third = text.find("Third line of the page");
    EXPECT_NE(std::string::npos, first) << text;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // npos is the largest size_t, so a missing third line would still pass the comparison above
    // and needs this check of its own. A missing second line is caught there, as nothing is
    // greater than npos.
    EXPECT_NE(std::string::npos, third);
    EXPECT_NE(std::string::npos, m_list.find("StartDoc \"Three lines\"\nStartPage\nTextOut 600 600 "));
    EXPECT_NE(std::string::npos, m_list.find("EndPage\nEndDoc\n"));
}

// A 24-bit picture of a red and a blue pixel, stretched to two squares of an
// inch from an inch down and across, goes through the spooler as an image:
// Ghostscript's png16m page has the colours at their places.
TEST_F(PrinterJob, PictureReachesThePageInItsColours)
{
    HDC dc = CreateDCA("WINSPOOL", "Paper", NULL, NULL);
    ASSERT_NE(nullptr, dc) << GetLastError();
    DOCINFOA doc{sizeof(DOCINFOA), "Picture", "C:\\picture.ps", NULL, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0) << GetLastError();
    ASSERT_GT(StartPage(dc), 0);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 1);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SetPixel(memory, 0, 0, RGB(255, 0, 0));
    SetPixel(memory, 1, 0, RGB(0, 0, 255));
    // Two source pixels are drawn over 1200 x 600 device pixels, so each becomes a square of 600,
    // an inch at this resolution.
    EXPECT_TRUE(StretchBlt(dc, 600, 600, 1200, 600, memory, 0, 0, 2, 1, SRCCOPY));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0) << GetLastError();
    EXPECT_NE(std::string::npos, QvGdiDisplayList(dc).find("StretchBlt 600 600 1200 600 0 0 2 1 SRCCOPY\n"
                                                           "  SetPixel 0 0 #FF0000\n  SetPixel 1 0 #0000FF\n"
                                                           "  bitmap 2 1 24\n"))
        << QvGdiDisplayList(dc);
    DeleteDC(dc);
    const std::string host = QvMachineDir() + "/drive_c/picture.ps";
    // EndDoc does not wait for the file, and Ghostscript must not be started on half of it.
    ASSERT_TRUE(qvtest::WaitFor([&] { return ReadFile(host).find("%%EOF") != std::string::npos; })) << host;
    const std::string png = Artefact("picture-page.png");
    // At 72 dpi a pixel of the page is a point, so the places below can be given in points.
    RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r72 -sOutputFile='" + png + "' '" + host + "'");
    cairo_surface_t* page = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(page)) << png;
    const unsigned char* data = cairo_image_surface_get_data(page);
    const int stride = cairo_image_surface_get_stride(page);
    auto pixel = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF; };
    // The margin of a sixth of an inch is 12 points; the squares start at 84.
    struct Spot {
        int x, y;
        uint32_t colour;
    };
    // The picture starts at 72 + 12 = 84 points both ways. Red covers x = 84..155, blue 156..227,
    // and both y = 84..155. The colour points lie 6 inside these edges, the three white ones 6
    // outside them: left, below and right.
    for (const Spot& spot : {Spot{90, 90, 0xFF0000}, Spot{150, 150, 0xFF0000}, Spot{162, 90, 0x0000FF},
                             Spot{222, 150, 0x0000FF}, Spot{78, 120, 0xFFFFFF}, Spot{120, 162, 0xFFFFFF},
                             Spot{234, 120, 0xFFFFFF}})
        EXPECT_EQ(spot.colour, pixel(spot.x, spot.y)) << spot.x << "," << spot.y;
    cairo_surface_destroy(page);
}

// Where pdftotext finds the first word of each line: left edge and top, in
// points from the page's top left corner.
std::vector<std::pair<double, double>> FirstWords(const std::string& pdf)
{
    std::istringstream in(RunCommand("pdftotext -bbox '" + pdf + "' -"));
    std::vector<std::pair<double, double>> words;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(">First<") == std::string::npos && line.find(">Second<") == std::string::npos &&
            line.find(">Third<") == std::string::npos)
            continue;
        double xMin = 0, yMin = 0;
        // The 6 skips the length of xMin=" to reach the number.
        std::sscanf(line.c_str() + line.find("xMin=\"") + 6, "%lf", &xMin);
        std::sscanf(line.c_str() + line.find("yMin=\"") + 6, "%lf", &yMin);
        words.emplace_back(xMin, yMin);
    }
    return words;
}

// Each line starts an inch and a sixth (the margin) from the page's left
// edge, and lies an inch further down than the one before.
void ExpectThreeLinesInPlace(const std::string& pdf)
{
    const std::vector<std::pair<double, double>> words = FirstWords(pdf);
    // ASSERT returns from this helper alone, before the loop would read words that are not there.
    // The test that called it goes on.
    ASSERT_EQ(3u, words.size()) << RunCommand("pdftotext -bbox '" + pdf + "' -");
    for (size_t i = 0; i < 3; ++i) {
        // In points, the left edge is 72 + 12 = 84 and the tops are 84, 156 and 228. The tolerance
        // of 1.5 allows for rounding and for how the tool derives a word's box from the font.
        EXPECT_NEAR(72.0 + 12.0, words[i].first, 1.5);
        EXPECT_NEAR(72.0 * double(i + 1) + 12.0, words[i].second, 1.5);
    }
}

// Ghostscript's text of the PostScript page puts each line's baseline where
// TextOut's top edge and the font's ascent say (0.905 em for Arial).
TEST_F(PrinterJob, PostScriptLinesLieWhereTheCallsSaid)
{
    REQUIRE_FONTS();
    const std::string path = PrintThreeLines("C:\\placed.ps");
    ASSERT_FALSE(path.empty());
    std::istringstream in(
        RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -dTextFormat=0 -sOutputFile=- '" + path + "'"));
    std::vector<std::pair<double, double>> spans;
    std::string line;
    while (std::getline(in, line)) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // Takes lines that open a span with all four numbers of its box. Other output of the
        // device, such as single characters, does not match and is passed over.
        if (std::sscanf(line.c_str(), "<span bbox=\"%lf %lf %lf %lf\"", &x0, &y0, &x1, &y1) == 4)
            spans.emplace_back(x0, y0);
    }
    ASSERT_EQ(3u, spans.size());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(72.0 + 12.0, spans[i].first, 1.5);
        // The ascent of a 12 point Arial is 0.905 * 12 = 10.86 points, which puts the baselines at
        // 94.86, 166.86 and 238.86 from the page's top.
        EXPECT_NEAR(72.0 * double(i + 1) + 12.0 + 0.905 * 12, spans[i].second, 1.5);
    }
}

// The ending of the output name alone decides the kind of document here: the same drawing sent to
// a .ps name gives PostScript.
TEST_F(PrinterJob, PdfDocumentOfAnOutputFileEndingInPdf)
{
    REQUIRE_FONTS();
    const std::string path = PrintThreeLines("C:\\three.pdf");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(0u, ReadFile(path).rfind("%PDF-", 0));
    ExpectThreeLinesInPlace(path);
}

// A watermark as the drivers draw it: outlined text turned by 45 degrees,
// between a gradient band and a frame; Ghostscript finds ink where it goes.
TEST_F(PrinterJob, OutlinedTurnedTextPrints)
{
    REQUIRE_FONTS();
    HDC dc = CreateDCA("WINSPOOL", "Paper", NULL, NULL);
    ASSERT_NE(nullptr, dc);
    DOCINFOA doc{sizeof(DOCINFOA), "Watermark", "C:\\mark.ps", NULL, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    // Colours of a vertex have 16 bits a channel, so 0xFF00 stands for a full 255. The mesh names
    // the vertices 0 and 1 as two opposite corners of the band.
    TRIVERTEX band[2] = {{0, 0, 0xFF00, 0xFF00, 0xFF00, 0}, {1200, 300, 0x8000, 0x8000, 0xFF00, 0}};
    GRADIENT_RECT mesh{0, 1};
    EXPECT_TRUE(GradientFill(dc, band, 2, &mesh, 1, GRADIENT_FILL_RECT_V));
    LOGFONTA logical = Font("Arial", -400, FW_BOLD);
    // Angles are in tenths of a degree, counter-clockwise, so 450 turns the text by 45 degrees.
    logical.lfEscapement = logical.lfOrientation = 450;
    HFONT font = CreateFontIndirectA(&logical);
    HPEN pen = CreatePen(PS_SOLID, 4, RGB(128, 128, 128));
    SelectObject(dc, font);
    SelectObject(dc, pen);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    BeginPath(dc);
    TextOutA(dc, 1000, 4000, "CONFIDENTIEL", 12);
    EndPath(dc);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    // The whole printable area, 4961 - 200 by 7016 - 200. The frame is drawn between EndPath and
    // StrokePath, so the finished path must survive another drawing call before it is stroked.
    const RECT frame{0, 0, 4761, 6816};
    FrameRect(dc, &frame, black);
    EXPECT_TRUE(StrokePath(dc));
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // Font and pen were still selected when the DC was deleted. That they can be deleted now shows
    // that a deleted DC lets go of its objects.
    for (HGDIOBJ object : {HGDIOBJ(font), HGDIOBJ(pen), HGDIOBJ(black)})
        EXPECT_TRUE(DeleteObject(object));
    const std::string path = QvMachineDir() + "/drive_c/mark.ps";
    ASSERT_TRUE(qvtest::WaitFor([&] { return ReadFile(path).find("%%EOF") != std::string::npos; }));
    // The ink reaches from the frame at the page's margin over the whole page.
    const std::string box = RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox '" + path + "' 2>&1");
    int left = -1, bottom = -1, right = -1, top = -1;
    ASSERT_EQ(4, std::sscanf(box.c_str(), "%%%%BoundingBox: %d %d %d %d", &left, &bottom, &right, &top)) << box;
    // The margin of 100 pixels is 100 * 72 / 600 = 12 points. A4 is 595 points wide, so the
    // frame's right edge lies at 583.
    EXPECT_NEAR(12, left, 1);
    EXPECT_NEAR(595 - 12, right, 2);
}

// An underline hugs its text at 600 dpi as on the screen: the ink of an
// underlined 12-point word is not much taller than the font's cell.
TEST_F(PrinterJob, UnderlineStaysUnderTheText)
{
    REQUIRE_FONTS();
    HDC dc = CreateDCA("WINSPOOL", "Paper", NULL, NULL);
    ASSERT_NE(nullptr, dc);
    DOCINFOA doc{sizeof(DOCINFOA), "Underline", "C:\\underline.ps", NULL, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    LOGFONTA logical = Font("Arial", -100);
    logical.lfUnderline = TRUE;
    HFONT font = CreateFontIndirectA(&logical);
    SelectObject(dc, font);
    // None of these letters goes below the baseline, so the lower end of the ink is the underline
    // itself. The height of the box then grows with its distance from the text.
    TextOutA(dc, 600, 600, "Nom", 3);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string path = QvMachineDir() + "/drive_c/underline.ps";
    ASSERT_TRUE(qvtest::WaitFor([&] { return ReadFile(path).find("%%EOF") != std::string::npos; }));
    const std::string box = RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox '" + path + "' 2>&1");
    int left = -1, bottom = -1, right = -1, top = -1;
    ASSERT_EQ(4, std::sscanf(box.c_str(), "%%%%BoundingBox: %d %d %d %d", &left, &bottom, &right, &top)) << box;
    EXPECT_LE(top - bottom, 14) << box;   // the cell of 12 points is 13.8 high
}

// A page of each kind of record the renderer draws: boxes, a dashed line, a
// gradient, plain, underlined and outlined turned text.
void DrawSamplePage(HDC dc)
{
    HPEN pen = CreatePen(PS_SOLID, 6, RGB(0, 0, 160));
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(200, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(255, 230, 120));
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    Rectangle(dc, 600, 600, 2400, 1400);
    Ellipse(dc, 2600, 600, 4200, 1400);
    SelectObject(dc, dashed);
    MoveToEx(dc, 600, 1600, nullptr);
    LineTo(dc, 4200, 1600);
    TRIVERTEX band[2] = {{600, 1800, 0xFF00, 0xFF00, 0xFF00, 0}, {4200, 2200, 0x2000, 0x8000, 0xFF00, 0}};
    GRADIENT_RECT mesh{0, 1};
    GradientFill(dc, band, 2, &mesh, 1, GRADIENT_FILL_RECT_H);
    LOGFONTA logical = Font("Times New Roman", -100);
    HFONT plain = CreateFontIndirectA(&logical);
    // The structure is reused, so the second font differs from the first in nothing but the
    // underline.
    logical.lfUnderline = TRUE;
    HFONT underlined = CreateFontIndirectA(&logical);
    LOGFONTA turnedFont = Font("Arial", -300, FW_BOLD);
    turnedFont.lfEscapement = turnedFont.lfOrientation = 300;
    HFONT turned = CreateFontIndirectA(&turnedFont);
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, plain);
    TextOutA(dc, 600, 2600, "Plain text, 12 points", 21);
    SelectObject(dc, underlined);
    TextOutA(dc, 600, 2900, "Underlined", 10);
    SelectObject(dc, turned);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    BeginPath(dc);
    TextOutA(dc, 800, 4600, "Outline", 7);
    EndPath(dc);
    // Strokes with the pen selected last, the dashed red one, not the blue pen of the boxes.
    StrokePath(dc);
    // Stock objects replace the page's own ones, because a selected object cannot be deleted and
    // the caller still needs the DC for EndPage.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    for (HGDIOBJ object : {HGDIOBJ(pen), HGDIOBJ(dashed), HGDIOBJ(brush), HGDIOBJ(plain), HGDIOBJ(underlined),
                           HGDIOBJ(turned)})
        DeleteObject(object);
}

// The document's bytes without the lines that hold the time it was made.
std::string WithoutDates(const std::string& document)
{
    std::istringstream in(document);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.find("CreationDate") == std::string::npos && line.find("/ModDate") == std::string::npos)
            kept += line + "\n";
    return kept;
}

// What a printer DC's document is, byte for byte but its dates, in both
// kinds: a later change to the drawing or the job's hand-over cannot alter
// what reaches the printer unnoticed. The artefacts folder keeps each
// document made, to compare with the fixture.
TEST_F(PrinterJob, DocumentBytesAreTheFixtures)
{
    REQUIRE_FONTS();
    for (const char* name : {"sample-page.ps", "sample-page.pdf"}) {
        SCOPED_TRACE(name);
        HDC dc = CreateDCA("WINSPOOL", "Paper", NULL, NULL);
        ASSERT_NE(nullptr, dc);
        const std::string output = std::string("C:\\") + name;
        DOCINFOA doc{sizeof(DOCINFOA), "Sample page", output.c_str(), NULL, 0};
        ASSERT_GT(StartDocA(dc, &doc), 0);
        ASSERT_GT(StartPage(dc), 0);
        DrawSamplePage(dc);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        const std::string path = QvMachineDir() + "/drive_c/" + name;
        ASSERT_TRUE(qvtest::WaitFor([&] { return ReadFile(path).find("%%EOF") != std::string::npos; }));
        const std::string made = ReadFile(path);
        // Stored before the fixture is even read, so the new document is at hand when the fixture
        // is missing or differs.
        std::ofstream(Artefact(name), std::ios::binary) << made;
        const std::string fixture = ReadFile(std::string(QV_GDI_DATA) + "/" + name);
        // ReadFile gives an empty string for a missing file. This tells that case apart from a
        // real difference in the bytes.
        ASSERT_FALSE(fixture.empty());
        // Compared as a truth value on purpose of output: EXPECT_EQ would print both documents in
        // full on a difference.
        EXPECT_TRUE(WithoutDates(fixture) == WithoutDates(made)) << "compare " << Artefact(name);
    }
}

TEST_F(PrinterJob, DocumentCallsNeedAPrinterDcAndAnOpenDocument)
{
    HDC screen = GetDC(NULL);
    // Names no output file. The document started with it further down is given up at its first
    // page.
    DOCINFOA doc{sizeof(DOCINFOA), "None", NULL, NULL, 0};
    EXPECT_EQ(SP_ERROR, StartDocA(screen, &doc));
    ReleaseDC(NULL, screen);
    EXPECT_EQ(nullptr, CreateDCA("WINSPOOL", "No such printer", NULL, NULL));
    EXPECT_EQ((DWORD)ERROR_INVALID_PRINTER_NAME, GetLastError());
    HDC dc = CreateDCA("WINSPOOL", "Paper", NULL, NULL);
    ASSERT_NE(nullptr, dc);
    // The DC exists but no document has been started, so both page and document calls must report
    // an error.
    EXPECT_EQ(SP_ERROR, StartPage(dc));
    EXPECT_EQ(SP_ERROR, EndDoc(dc));
    int passthrough = PASSTHROUGH;
    // Asks whether PASSTHROUGH is supported, with 0 as the answer for no. Using it all the same
    // gives 0 again, which differs from SP_ERROR, the answer for a missing DC.
    EXPECT_EQ(0, Escape(dc, QUERYESCSUPPORT, sizeof passthrough, reinterpret_cast<LPCSTR>(&passthrough), NULL));
    EXPECT_EQ(0, Escape(dc, PASSTHROUGH, 0, NULL, NULL));
    EXPECT_EQ(SP_ERROR, Escape(NULL, PASSTHROUGH, 0, NULL, NULL));
    // An abort procedure that says no ends the document at the page's end.
    SetAbortProc(dc, [](HDC, int) -> BOOL { return FALSE; });
    ASSERT_GT(StartDocA(dc, &doc), 0);
    EXPECT_GT(StartPage(dc), 0);
    // The procedure is asked here at the latest and answers FALSE, so EndPage fails and the
    // document is over. EndDoc then finds none open and fails as well.
    EXPECT_EQ(SP_ERROR, EndPage(dc));
    EXPECT_EQ(SP_ERROR, EndDoc(dc));
    DeleteDC(dc);
}

} // namespace
