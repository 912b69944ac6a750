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
    PenLineCase{"dotted: three on, three off", PS_DOT, 1, {{0, 1}, {10, 1}},
                Rows({"..........", "###...###.", "..........", "..........", "..........", ".........."}),
                "LineTo 0 1 10 1 pen=PS_DOT,1,#000000 map=MM_TEXT"},
    PenLineCase{"dotted polyline: the dots run on round the corner", PS_DOT, 1, {{0, 0}, {4, 0}, {4, 6}},
                Rows({"###.......", "..........", "....#.....", "....#.....", "....#.....", ".........."}),
                "Polyline 0 0 4 0 pen=PS_DOT,1,#000000 map=MM_TEXT"}));

} // namespace
