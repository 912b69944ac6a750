// A watermark record drawn on a printed page with the real fonts: the
// centre position keeps the rotated text's middle on the middle of the
// page, whichever way it turns, and the colour is lightened by intensity.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "inboxui/Watermark.h"
#include "WatermarkPrinter.h"
#include "platform/win32/Process.h"
#include "testing/MachineFolder.h"

namespace {

constexpr SYSTEMTIME kStart = {2026, 3, 4, 5, 14, 7, 9, 0};

struct TDrawnText {
    int x = 0;
    int y = 0;
    std::string text;
    std::string state;
};

// The watermark's ExtTextOut calls of the display list.
std::vector<TDrawnText> DrawnTexts(const std::string& displayList)
{
    std::vector<TDrawnText> texts;
    std::istringstream lines(displayList);
    std::string line;
    while (std::getline(lines, line)) {
        TDrawnText drawn;
        if (std::sscanf(line.c_str(), "ExtTextOut %d %d", &drawn.x, &drawn.y) != 2)
            continue;
        const size_t open = line.find('"');
        const size_t close = line.find('"', open + 1);
        drawn.text = line.substr(open + 1, close - open - 1);
        drawn.state = line.substr(close + 1);
        texts.push_back(drawn);
    }
    return texts;
}

struct TDrawCase {
    const char* name;
    double angle;
    short orientation;
    WORD intensity;
    BYTE red;
    const char* colour;
    const char* escapement;
};

class WatermarkDrawing : public ::testing::TestWithParam<TDrawCase>
{
protected:
    MachineFolder m_machine;
    WatermarkPrinter m_printer;
    PlugInStrings m_strings;
};

TEST_P(WatermarkDrawing, CentresTheTurnedTextOnThePage)
{
    const TDrawCase& c = GetParam();
    PlugInDevMode part = WatermarkPart(1, 0);
    PlugInWatermark& mark = part.watermark1;
    mark.angle = c.angle;
    mark.intensity = c.intensity;
    mark.colour[0] = c.red;
    DEVMODEW dm{};
    dm.dmSize = sizeof(dm);
    dm.dmOrientation = c.orientation;
    dm.dmScale = 100;
    dm.dmPrintQuality = 600;

    HDC dc = PrinterDC();
    ASSERT_TRUE(StartJob(dc));
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_TRUE(DrawWatermarkOnPage(m_strings.module, dc, m_printer.handle, part, dm, mark, 1, kStart, nullptr));
    const std::vector<TDrawnText> drawn = DrawnTexts(QvGdiDisplayList(dc));
    ASSERT_EQ(1u, drawn.size());
    EXPECT_EQ("PREMIER", drawn[0].text);
    EXPECT_NE(std::string::npos, drawn[0].state.find(c.colour)) << drawn[0].state;
    EXPECT_NE(std::string::npos, drawn[0].state.find(c.escapement)) << drawn[0].state;
    EXPECT_NE(std::string::npos, drawn[0].state.find("bk=TRANSPARENT")) << drawn[0].state;

    // The text's box measured in the same font, turned about its corner.
    LOGFONTW font{};
    font.lfHeight = MulDiv(-10 * 40, 600, 720);
    font.lfEscapement = font.lfOrientation = LONG(std::lround(c.angle * 10));
    std::copy_n(u"Arial", 6, font.lfFaceName);
    HFONT measured = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc, measured);
    SIZE extent{};
    GetTextExtentPoint32W(dc, u"PREMIER", 7, &extent);
    SelectObject(dc, old);
    DeleteObject(measured);
    const double theta = c.angle * 3.14159265358979323846 / 180;
    const double middleX = drawn[0].x + extent.cx / 2.0 * std::cos(theta) + extent.cy / 2.0 * std::sin(theta);
    const double middleY = drawn[0].y - extent.cx / 2.0 * std::sin(theta) + extent.cy / 2.0 * std::cos(theta);
    LONG width = GetDeviceCaps(dc, PHYSICALWIDTH);
    LONG height = GetDeviceCaps(dc, PHYSICALHEIGHT);
    LONG mx = GetDeviceCaps(dc, PHYSICALOFFSETX);
    LONG my = GetDeviceCaps(dc, PHYSICALOFFSETY);
    if (c.orientation == DMORIENT_LANDSCAPE) {
        std::swap(width, height);
        std::swap(mx, my);
    }
    // The paper's middle in the printable area's units, within the roundings.
    EXPECT_NEAR(width / 2 - mx, middleX, 2.0);
    EXPECT_NEAR(height / 2 - my, middleY, 2.0);

    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    SpooledJob(m_printer.handle);
}

INSTANTIATE_TEST_SUITE_P(Angles, WatermarkDrawing, ::testing::Values(
    TDrawCase{"Level", 0, DMORIENT_PORTRAIT, 100, 0, "#000000", "font=\"Arial\",-333,400 "},
    TDrawCase{"Rising", 45, DMORIENT_PORTRAIT, 100, 200, "#C80000", "escapement=450 "},
    // A negative angle turns the text clockwise.
    TDrawCase{"Falling", -45, DMORIENT_PORTRAIT, 50, 0, "#7F7F7F", "escapement=-450 "},
    // A landscape job's DEVMODE on the portrait page: its sides exchanged.
    TDrawCase{"LandscapeJob", 30, DMORIENT_LANDSCAPE, 1, 0, "#FCFCFC", "escapement=300 "}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty text draws nothing and succeeds; a dynamic text that does not
// expand draws nothing and fails.
TEST(WatermarkDrawingText, DrawsNothingForAnEmptyOrUnexpandableText)
{
    MachineFolder machine;
    WatermarkPrinter printer;
    PlugInStrings strings;
    PlugInDevMode part = WatermarkPart(1, 0);
    DEVMODEW dm{};
    dm.dmSize = sizeof(dm);
    HDC dc = PrinterDC();
    ASSERT_TRUE(StartJob(dc));
    ASSERT_GT(StartPage(dc), 0);
    // Each drawing deletes the font it made.
    const DWORD objects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    part.watermark1.text[0] = 0;
    EXPECT_TRUE(DrawWatermarkOnPage(strings.module, dc, printer.handle, part, dm, part.watermark1, 1, kStart, nullptr));
    SetText(part.watermark2.text, "Page %inconnu%");
    part.watermark2.dynamicText = 1;
    EXPECT_FALSE(DrawWatermarkOnPage(strings.module, dc, printer.handle, part, dm, part.watermark2, 1, kStart,
                                     nullptr));
    SetText(part.watermark2.text, "Page %numéropage%");
    EXPECT_TRUE(DrawWatermarkOnPage(strings.module, dc, printer.handle, part, dm, part.watermark2, 4, kStart,
                                    nullptr));
    const std::vector<TDrawnText> drawn = DrawnTexts(QvGdiDisplayList(dc));
    ASSERT_EQ(1u, drawn.size());
    EXPECT_EQ("Page 4", drawn[0].text);
    EXPECT_EQ(objects, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    SpooledJob(printer.handle);
}

}
