#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/win32/Process.h"

namespace {

// A white memory DC of 32 bits per pixel that shows its pixels as rows of
// '#' (black), '.' (white) and '?' (anything between: a blend).
class PixelCanvas
{
public:
    PixelCanvas(int width, int height) : m_width(width), m_height(height), m_dc(CreateCompatibleDC(NULL))
    {
        m_bitmap = CreateBitmap(width, height, 1, 32, nullptr);
        m_old = SelectObject(m_dc, m_bitmap);
        RECT all{0, 0, width, height};
        FillRect(m_dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    ~PixelCanvas()
    {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    HDC Dc() const { return m_dc; }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
    // The smallest rectangle holding every pixel that is not white.
    RECT Ink() const
    {
        RECT box{m_width, m_height, 0, 0};
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (At(x, y) != RGB(255, 255, 255)) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    // How many pixels inside (or outside) the rectangle have the colour.
    int Count(const RECT& rect, COLORREF color, bool inside = true) const
    {
        int count = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                if (in == inside && At(x, y) == color)
                    ++count;
            }
        return count;
    }
    int Pixels(const RECT& rect, bool inside = true) const
    {
        const int area = (rect.right - rect.left) * (rect.bottom - rect.top);
        return inside ? area : m_width * m_height - area;
    }
    std::string Picture() const
    {
        std::string rows;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                const COLORREF c = GetPixel(m_dc, x, y);
                rows += c == RGB(0, 0, 0) ? '#' : c == RGB(255, 255, 255) ? '.' : '?';
            }
            rows += '\n';
        }
        return rows;
    }

private:
    int m_width;
    int m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

std::string Rows(std::initializer_list<const char*> rows)
{
    std::string text;
    for (const char* row : rows)
        text += std::string(row) + '\n';
    return text;
}

struct PenLineCase {
    const char* label;
    int style;
    int width;
    std::vector<POINT> points;   // two: MoveToEx and LineTo; more: Polyline
    std::string picture;
    const char* listed;          // the display list's first line
};

std::ostream& operator<<(std::ostream& out, const PenLineCase& c)
{
    return out << c.label;
}

class PenLine : public ::testing::TestWithParam<PenLineCase> {};

// Black pens on white: the pixels Windows lights on a bitmap, pure black
// and nothing blended, and the call in the display list.
TEST_P(PenLine, LightsThePixelsWindowsLights)
{
    const PenLineCase& c = GetParam();
    const DWORD objects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    {
        PixelCanvas canvas(10, 6);
        HPEN pen = CreatePen(c.style, c.width, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(canvas.Dc(), pen);
        if (c.points.size() == 2) {
            MoveToEx(canvas.Dc(), c.points[0].x, c.points[0].y, nullptr);
            ASSERT_TRUE(LineTo(canvas.Dc(), c.points[1].x, c.points[1].y));
        } else {
            ASSERT_TRUE(Polyline(canvas.Dc(), c.points.data(), int(c.points.size())));
        }
        EXPECT_EQ(c.picture, canvas.Picture());
        const std::string list = QvGdiDisplayList(canvas.Dc());
        EXPECT_NE(std::string::npos, list.find(std::string(c.listed) + "\n")) << list;
        SelectObject(canvas.Dc(), old);
        DeleteObject(pen);
    }
    EXPECT_EQ(objects, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
}

INSTANTIATE_TEST_SUITE_P(Pens, PenLine, ::testing::Values(
    PenLineCase{"horizontal: the start in, the end out", PS_SOLID, 1, {{1, 2}, {6, 2}},
                Rows({"..........", "..........", ".#####....", "..........", "..........", ".........."}),
                "LineTo 1 2 6 2 pen=PS_SOLID,1,#000000 map=MM_TEXT"},
    PenLineCase{"leftwards: the end out on the left", PS_SOLID, 1, {{6, 2}, {1, 2}},
                Rows({"..........", "..........", "..#####...", "..........", "..........", ".........."}),
                "LineTo 6 2 1 2 pen=PS_SOLID,1,#000000 map=MM_TEXT"},
    PenLineCase{"vertical", PS_SOLID, 1, {{3, 0}, {3, 4}},
                Rows({"...#......", "...#......", "...#......", "...#......", "..........", ".........."}),
                "LineTo 3 0 3 4 pen=PS_SOLID,1,#000000 map=MM_TEXT"},
    PenLineCase{"45 degrees", PS_SOLID, 0, {{1, 0}, {6, 5}},
                Rows({".#........", "..#.......", "...#......", "....#.....", ".....#....", ".........."}),
                "LineTo 1 0 6 5 pen=PS_SOLID,0,#000000 map=MM_TEXT"},
    PenLineCase{"shallow: halfway rounds up", PS_SOLID, 1, {{0, 1}, {8, 3}},
                Rows({"..........", "###.......", "...####...", ".......#..", "..........", ".........."}),
                "LineTo 0 1 8 3 pen=PS_SOLID,1,#000000 map=MM_TEXT"},
    PenLineCase{"steep: halfway rounds left", PS_SOLID, 1, {{1, 0}, {3, 4}},
                Rows({".#........", ".#........", "..#.......", "..#.......", "..........", ".........."}),
                "LineTo 1 0 3 4 pen=PS_SOLID,1,#000000 map=MM_TEXT"},
    PenLineCase{"one step: that one pixel", PS_SOLID, 1, {{4, 3}, {5, 3}},
                Rows({"..........", "..........", "..........", "....#.....", "..........", ".........."}),
                "LineTo 4 3 5 3 pen=PS_SOLID,1,#000000 map=MM_TEXT"},
    PenLineCase{"no step: nothing", PS_SOLID, 1, {{4, 3}, {4, 3}},
                Rows({"..........", "..........", "..........", "..........", "..........", ".........."}),
                "LineTo 4 3 4 3 pen=PS_SOLID,1,#000000 map=MM_TEXT"},
    PenLineCase{"polyline: each corner once", PS_SOLID, 1, {{1, 1}, {5, 1}, {5, 4}, {1, 4}},
                Rows({"..........", ".#####....", ".....#....", ".....#....", "..####....", ".........."}),
                "Polyline 1 1 5 1 pen=PS_SOLID,1,#000000 map=MM_TEXT"},
    PenLineCase{"two wide across: the row above too, round ends", PS_SOLID, 2, {{2, 3}, {7, 3}},
                Rows({"..........", "..........", "..######..", ".#######..", "..........", ".........."}),
                "LineTo 2 3 7 3 pen=PS_SOLID,2,#000000 map=MM_TEXT"},
    PenLineCase{"two wide down: the column left too, round ends", PS_SOLID, 2, {{3, 1}, {3, 4}},
                Rows({"...#......", "..##......", "..##......", "..##......", "..##......", ".........."}),
                "LineTo 3 1 3 4 pen=PS_SOLID,2,#000000 map=MM_TEXT"},
    PenLineCase{"two wide polyline: one band", PS_SOLID, 2, {{1, 2}, {5, 2}, {5, 5}},
                Rows({"..........", ".#####....", "######....", "....##....", "....##....", "....##...."}),
                "Polyline 1 2 5 2 pen=PS_SOLID,2,#000000 map=MM_TEXT"},
    PenLineCase{"billions of pixels long: what the bitmap holds", PS_SOLID, 1, {{-2000000000, 4}, {2000000000, 4}},
                Rows({"..........", "..........", "..........", "..........", "##########", ".........."}),
                "LineTo -2000000000 4 2000000000 4 pen=PS_SOLID,1,#000000 map=MM_TEXT"},
    PenLineCase{"two wide and billions long", PS_SOLID, 2, {{1, -2000000000}, {1, 2000000000}},
                Rows({"##........", "##........", "##........", "##........", "##........", "##........"}),
                "LineTo 1 -2000000000 1 2000000000 pen=PS_SOLID,2,#000000 map=MM_TEXT"},
    PenLineCase{"dotted: three on, three off", PS_DOT, 1, {{0, 1}, {10, 1}},
                Rows({"..........", "###...###.", "..........", "..........", "..........", ".........."}),
                "LineTo 0 1 10 1 pen=PS_DOT,1,#000000 map=MM_TEXT"},
    PenLineCase{"dotted polyline: the dots run on round the corner", PS_DOT, 1, {{0, 0}, {4, 0}, {4, 6}},
                Rows({"###.......", "..........", "....#.....", "....#.....", "....#.....", ".........."}),
                "Polyline 0 0 4 0 pen=PS_DOT,1,#000000 map=MM_TEXT"}));

// ---- text -------------------------------------------------------------------

const COLORREF kWhite = RGB(255, 255, 255), kBlue = RGB(0, 0, 255);

HFONT TextFont(LONG height, LONG escapement = 0, BYTE outPrecision = OUT_DEFAULT_PRECIS, LONG weight = FW_NORMAL)
{
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfEscapement = font.lfOrientation = escapement;
    font.lfWeight = weight;
    font.lfOutPrecision = outPrecision;
    std::snprintf(font.lfFaceName, LF_FACESIZE, "%s", "Arial");
    return CreateFontIndirectA(&font);
}

// A font selected into a canvas for the length of a case.
class SelectedFont
{
public:
    SelectedFont(HDC dc, HFONT font) : m_dc(dc), m_font(font), m_old(SelectObject(dc, font)) {}
    ~SelectedFont()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_font);
    }

private:
    HDC m_dc;
    HFONT m_font;
    HGDIOBJ m_old;
};

struct TurnCase {
    LONG escapement;
    // Where the ink lies, from the reference point and the unturned extent.
    RECT (*box)(POINT at, SIZE extent);
};

// Turned text lies counter-clockwise about its reference point (the top
// left of its cell), and measures as the unturned text does; a TrueType
// only request is kept and drawn with the same outline face.
TEST(TextTurned, LiesAboutItsReferencePointAndMeasuresUnturned)
{
    static_assert(OUT_TT_ONLY_PRECIS == 7, "Windows' value");
    const POINT at{60, 60};
    SIZE plain{};
    {
        PixelCanvas canvas(120, 120);
        SelectedFont font(canvas.Dc(), TextFont(-16));
        ASSERT_TRUE(GetTextExtentPoint32A(canvas.Dc(), "Turned", 6, &plain));
    }
    ASSERT_GT(plain.cx, 30);
    for (const TurnCase& c : {
             TurnCase{0, [](POINT p, SIZE e) { return RECT{p.x, p.y, p.x + e.cx, p.y + e.cy}; }},
             TurnCase{900, [](POINT p, SIZE e) { return RECT{p.x, p.y - e.cx, p.x + e.cy, p.y}; }},
             TurnCase{1800, [](POINT p, SIZE e) { return RECT{p.x - e.cx, p.y - e.cy, p.x, p.y}; }},
             TurnCase{2700, [](POINT p, SIZE e) { return RECT{p.x - e.cy, p.y, p.x, p.y + e.cx}; }}}) {
        PixelCanvas canvas(120, 120);
        SelectedFont font(canvas.Dc(), TextFont(-16, c.escapement, OUT_TT_ONLY_PRECIS));
        SIZE turned{};
        ASSERT_TRUE(GetTextExtentPoint32A(canvas.Dc(), "Turned", 6, &turned));
        EXPECT_EQ(plain.cx, turned.cx) << c.escapement;
        EXPECT_EQ(plain.cy, turned.cy) << c.escapement;
        ASSERT_TRUE(TextOutA(canvas.Dc(), at.x, at.y, "Turned", 6));
        const RECT expected = c.box(at, plain);
        const RECT ink = canvas.Ink();
        // A pixel of antialiasing either way; the ink fills most of the run.
        EXPECT_GE(ink.left, expected.left - 1) << c.escapement;
        EXPECT_GE(ink.top, expected.top - 1) << c.escapement;
        EXPECT_LE(ink.right, expected.right + 1) << c.escapement;
        EXPECT_LE(ink.bottom, expected.bottom + 1) << c.escapement;
        const bool across = c.escapement % 1800 == 0;
        const LONG run = across ? ink.right - ink.left : ink.bottom - ink.top;
        EXPECT_GT(run, plain.cx * 8 / 10) << c.escapement;
        const std::string list = QvGdiDisplayList(canvas.Dc());
        const std::string turn = c.escapement ? ",escapement=" + std::to_string(c.escapement) : std::string();
        EXPECT_NE(std::string::npos,
                  list.find("TextOut 60 60 \"Turned\" font=\"Arial\",-16,400" + turn + ",OUT_TT_ONLY_PRECIS color="))
            << list;
    }
}

// Text in a rectangle: ETO_OPAQUE fills it with the background colour,
// ETO_CLIPPED keeps the ink inside it; TextOut's background mode and the
// DC's clip do the same for the text's cell.
TEST(TextClipped, StaysInsideItsRectangleWithItsBackground)
{
    const char* const text = "Clipped text runs on";
    const RECT rect{20, 10, 70, 40};
    struct ClipCase {
        const char* label;
        UINT options;
        int bkMode;
        bool clipToRect;            // IntersectClipRect to rect, then TextOut
        bool filled;                // rect all background colour or ink
        bool inkOutside;            // text ink beyond rect
    };
    for (const ClipCase& c : {ClipCase{"opaque and clipped", ETO_OPAQUE | ETO_CLIPPED, TRANSPARENT, false, true, false},
                              ClipCase{"clipped", ETO_CLIPPED, OPAQUE, false, false, false},
                              ClipCase{"opaque, the text runs out", ETO_OPAQUE, TRANSPARENT, false, true, true},
                              ClipCase{"TextOut in the DC's clip", 0, OPAQUE, true, false, false},
                              ClipCase{"ExtTextOut without options", 0, TRANSPARENT, false, false, true}}) {
        PixelCanvas canvas(160, 50);
        SelectedFont font(canvas.Dc(), TextFont(-12));
        SetBkColor(canvas.Dc(), kBlue);
        SetBkMode(canvas.Dc(), c.bkMode);
        if (c.clipToRect)
            IntersectClipRect(canvas.Dc(), rect.left, rect.top, rect.right, rect.bottom);
        const int count = int(std::string(text).size());
        const BOOL drawn = c.clipToRect ? TextOutA(canvas.Dc(), 22, 12, text, count)
                                        : ExtTextOutA(canvas.Dc(), 22, 12, c.options, &rect, text, UINT(count), nullptr);
        ASSERT_TRUE(drawn) << c.label;
        EXPECT_EQ(c.inkOutside, canvas.Count(rect, kWhite, false) < canvas.Pixels(rect, false)) << c.label;
        if (c.filled) {
            EXPECT_EQ(0, canvas.Count(rect, kWhite)) << c.label << ": the rectangle has the background colour";
        }
        EXPECT_GT(canvas.Pixels(rect) - canvas.Count(rect, kWhite) - canvas.Count(rect, kBlue), 20)
            << c.label << ": text ink inside";
    }
}

// TextOut's own cell: OPAQUE gives it the background colour, TRANSPARENT
// leaves what was there.
TEST(TextBackground, OpaqueFillsTheCellAndTransparentLeavesIt)
{
    for (int mode : {OPAQUE, TRANSPARENT}) {
        PixelCanvas canvas(100, 40);
        SelectedFont font(canvas.Dc(), TextFont(-12));
        SetBkColor(canvas.Dc(), kBlue);
        SetBkMode(canvas.Dc(), mode);
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32A(canvas.Dc(), "Cell", 4, &extent));
        ASSERT_TRUE(TextOutA(canvas.Dc(), 10, 8, "Cell", 4));
        const RECT inner{11, 9, 10 + extent.cx - 1, 8 + extent.cy - 1};
        const RECT outer{9, 7, 10 + extent.cx + 1, 8 + extent.cy + 1};
        EXPECT_EQ(0, canvas.Count(outer, kWhite, false) - canvas.Pixels(outer, false)) << "nothing beyond the cell";
        if (mode == OPAQUE) {
            EXPECT_EQ(0, canvas.Count(inner, kWhite)) << "the cell is the background colour";
        } else {
            EXPECT_EQ(0, canvas.Count(outer, kBlue)) << "no background colour";
        }
    }
}

// Text through a path, stroked with a 1-pixel pen, is its outline: less ink
// than the filled text, and nothing of the text's colour inside it.
TEST(TextOutlined, StrokedPathIsTheOutlineOnly)
{
    int filled = 0, outlined = 0;
    for (bool path : {false, true}) {
        PixelCanvas canvas(120, 70);
        SelectedFont font(canvas.Dc(), TextFont(-48, 0, OUT_DEFAULT_PRECIS, FW_BOLD));
        SetTextColor(canvas.Dc(), kBlue);
        SetBkMode(canvas.Dc(), TRANSPARENT);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(canvas.Dc(), pen);
        if (path) {
            ASSERT_TRUE(BeginPath(canvas.Dc()));
            ASSERT_TRUE(TextOutA(canvas.Dc(), 10, 5, "MW", 2));
            ASSERT_TRUE(EndPath(canvas.Dc()));
            ASSERT_TRUE(StrokePath(canvas.Dc()));
            const std::string list = QvGdiDisplayList(canvas.Dc());
            EXPECT_NE(std::string::npos, list.find("BeginPath\nTextOut 10 5 \"MW\" ")) << list;
            EXPECT_NE(std::string::npos, list.find("EndPath\nStrokePath pen=PS_SOLID,1,#000000\n")) << list;
            EXPECT_EQ(0, canvas.Count(RECT{0, 0, 120, 70}, kBlue)) << "the text's colour is not used";
        } else {
            ASSERT_TRUE(TextOutA(canvas.Dc(), 10, 5, "MW", 2));
        }
        const int ink = canvas.Pixels(RECT{0, 0, 120, 70}) - canvas.Count(RECT{0, 0, 120, 70}, kWhite);
        (path ? outlined : filled) = ink;
        SelectObject(canvas.Dc(), old);
        DeleteObject(pen);
    }
    EXPECT_GT(outlined, 50);
    EXPECT_LT(outlined, filled * 8 / 10);
}

} // namespace
