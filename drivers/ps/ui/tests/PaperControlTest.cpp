// The page preview "HlvPaper" on a plain parent window, as the paper page
// feeds it: its window words and records, the sheet's geometry, the caption,
// and what the paint draws of N-up sheets, booklets and posters, read from
// the snapshot's display list and pixels.
#include "LanguageModule.h"
#include "WindowPixels.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/win32/Process.h"
#include "ui/ModuleInit.h"
#include "ui/PaperControl.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kGrey = RGB(0x7A, 0x7A, 0x7A);

// An A4 sheet in points, upright and turned.
const LONG kShort = 595, kLong = 842;

struct TPoint {
    LONG x;
    LONG y;
    bool operator==(const TPoint&) const = default;
};

// One numbered or texted line of the display list: its name, its integer
// arguments and its quoted text.
struct TDrawn {
    std::string line;
    std::vector<long> ints;
    std::string text;
};

// The lines of the picture named so; indented ones are drawn into a bitmap
// that a transfer then put on the sheet.
std::vector<TDrawn> Lines(const std::string& picture, const std::string& name, bool indented = false)
{
    std::vector<TDrawn> found;
    std::istringstream lines(picture);
    std::string line;
    const std::string wanted = (indented ? "  " : "") + name + " ";
    while (std::getline(lines, line)) {
        if (line.compare(0, wanted.size(), wanted) != 0)
            continue;
        TDrawn drawn{line, {}, ""};
        std::istringstream words(line.substr(wanted.size()));
        long value = 0;
        while (words >> value)
            drawn.ints.push_back(value);
        const size_t open = line.find('"');
        if (open != std::string::npos)
            drawn.text = line.substr(open + 1, line.find('"', open + 1) - open - 1);
        found.push_back(drawn);
    }
    return found;
}

size_t Count(const std::string& picture, const std::string& part)
{
    size_t count = 0;
    for (size_t at = picture.find(part); at != std::string::npos; at = picture.find(part, at + 1))
        ++count;
    return count;
}

// The Polyline segments of the picture's own lines, as {x1, y1, x2, y2}.
std::vector<std::vector<long>> Segments(const std::string& picture)
{
    std::vector<std::vector<long>> segments;
    for (const TDrawn& drawn : Lines(picture, "Polyline"))
        segments.push_back({drawn.ints[0], drawn.ints[1], drawn.ints[2], drawn.ints[3]});
    return segments;
}

std::vector<std::vector<long>> SegmentsOf(const std::vector<TPoint>& points)
{
    std::vector<std::vector<long>> segments;
    for (size_t i = 1; i < points.size(); ++i)
        segments.push_back({points[i - 1].x, points[i - 1].y, points[i].x, points[i].y});
    return segments;
}

SimpleTextRecord TextRecord(const char16_t* text)
{
    SimpleTextRecord record = {};
    std::copy(text, text + std::char_traits<char16_t>::length(text), record.text);
    const char16_t face[] = u"DejaVu Sans";
    std::copy(face, face + std::size(face) - 1, record.faceName);
    record.size = 720;
    record.intensity = 100;
    return record;
}

class PaperControl : public LanguageModuleCase
{
protected:
    void SetUp() override
    {
        LanguageModuleCase::SetUp();
        if (HasFatalFailure())
            return;
        WNDCLASSA parentClass = {};
        parentClass.lpfnWndProc = &DefWindowProcA;
        parentClass.lpszClassName = "QvPaperControlParent";
        ASSERT_NE(0, RegisterClassA(&parentClass));
        m_parent = CreateWindowExA(0, "QvPaperControlParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, NULL, NULL,
                                   NULL, NULL);
        ASSERT_NE(nullptr, m_parent);
    }
    void TearDown() override
    {
        if (m_parent)
            DestroyWindow(m_parent);
        UnregisterClassA("QvPaperControlParent", NULL);
        LanguageModuleCase::TearDown();
    }
    HWND Create(int width, int height, int id = 100)
    {
        return CreateWindowExA(0, "HlvPaper", "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, m_parent,
                               HMENU(INT_PTR(id)), GetLangResModule(), NULL);
    }
    // What the paper page sends for a sheet of that paper.
    static void Feed(HWND control, WPARAM nUp, WPARAM orientation, WPARAM twoSided, LONG paperWidth,
                     LONG paperHeight, const PaperLayout& layout)
    {
        SendMessageA(control, PAPER_SET_NUP, nUp, 0);
        SendMessageA(control, PAPER_SET_ORIENTATION, orientation, 0);
        SendMessageA(control, PAPER_SET_TWO_SIDED, twoSided, 0);
        SendMessageA(control, PAPER_SET_SIZE, WPARAM(paperWidth), LPARAM(paperHeight));
        SendMessageA(control, PAPER_SET_LAYOUT, 0, LPARAM(&layout));
    }
    static std::string Picture(HWND control)
    {
        HDC dc = QvSnapshotDC(control);
        std::string list = QvGdiDisplayList(dc);
        DeleteDC(dc);
        return list;
    }
    // The geometry record, through the window data's block; NULL without one.
    static const PaperGeometry* Geometry(HWND control)
    {
        auto* block = reinterpret_cast<const PaperGeometryBlock*>(GetWindowLongPtrA(control, PAPER_GEOMETRY));
        return block ? block->geometry : nullptr;
    }

    HWND m_parent = nullptr;
};

TEST_F(PaperControl, NUpIndexGivesTheGridInBothOrientations)
{
    struct Case {
        WPARAM index;
        WORD first;
        WORD second;
    };
    const Case cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 2, 2}, {4, 2, 3}, {5, 3, 3}, {6, 3, 4}, {7, 4, 4}};
    HWND control = Create(280, 280);
    ASSERT_NE(nullptr, control);
    for (const Case& c : cases) {
        for (WPARAM orientation : {WPARAM(1), WPARAM(2)}) {
            const bool portrait = orientation == 1;
            Feed(control, c.index, orientation, 0, portrait ? kShort : kLong, portrait ? kLong : kShort, PaperLayout{});
            const std::string label = "index " + std::to_string(c.index) + (portrait ? " portrait" : " landscape");
            EXPECT_EQ(c.first, GetWindowWord(control, PAPER_FIRST_COUNT)) << label;
            EXPECT_EQ(c.second, GetWindowWord(control, PAPER_SECOND_COUNT)) << label;
            // Columns and rows swap with the orientation: the cells' size shows it.
            const LONG columns = portrait ? c.first : c.second, rows = portrait ? c.second : c.first;
            ASSERT_NE(nullptr, Geometry(control));
            const PaperGeometry& g = *Geometry(control);
            const long cellWidth = (g.right - g.left - 8) / columns, cellHeight = (g.bottom - g.top - 16) / rows;
            const std::string picture = Picture(control);
            const std::vector<TDrawn> cells = Lines(picture, "BitBlt");
            ASSERT_EQ(size_t(c.first * c.second), cells.size()) << label;
            EXPECT_EQ(cellWidth, cells[0].ints[2]) << label;
            EXPECT_EQ(cellHeight, cells[0].ints[3]) << label;
            // Numbered when more than one, turned when the grid is not square.
            const std::vector<TDrawn> numbers = Lines(picture, "TextOut");
            EXPECT_EQ(c.first * c.second > 1 ? size_t(c.first * c.second) : 0u, numbers.size()) << label;
            const size_t turned = Count(picture, "escapement=900");
            EXPECT_EQ(c.first != c.second ? numbers.size() : 0u, turned) << label;
        }
    }
    // An index past the table leaves the grid as it was.
    SendMessageA(control, PAPER_SET_NUP, 8, 0);
    EXPECT_EQ(4, GetWindowWord(control, PAPER_FIRST_COUNT));
    EXPECT_EQ(4, GetWindowWord(control, PAPER_SECOND_COUNT));
    DestroyWindow(control);
}

TEST_F(PaperControl, GeometryFitsThePaperByItsLargerSideAndKeepsTheCaptionsRoom)
{
    struct Case {
        const char* label;
        int id;
        int width;
        int height;
        LONG paperWidth;
        LONG paperHeight;
        PaperGeometry geometry;   // top, bottom, left, right, paper width and height, scale
    };
    // 8-point text is 11 pixels high at 96 dpi: the caption keeps 11 + 11/7.
    const Case cases[] = {
        {"portrait", 100, 100, 140, kShort, kLong, {0, 140, 9, 85, kShort, kLong, 8}},
        {"portrait with caption", IDC_PAPER_PREVIEW, 100, 140, kShort, kLong, {0, 128, 9, 85, kShort, kLong, 8}},
        {"landscape", 100, 140, 100, kLong, kShort, {9, 91, 0, 140, kLong, kShort, 8}},
        {"landscape with caption", IDC_PAPER_PREVIEW, 140, 100, kLong, kShort, {9, 79, 0, 140, kLong, kShort, 8}},
        {"a larger control", 100, 200, 280, kShort, kLong, {0, 280, 23, 170, kShort, kLong, 4}},
        {"fewer paper units than pixels", 100, 200, 282, 100, 141, {0, 282, 23, 171, 100, 141, 0}},
        // Centred by the width the control's side gives the paper, as wide as its fitted width.
        {"a square paper is upright", 100, 200, 100, 500, 500, {0, 100, -6, 100, 500, 500, 5}},
        {"no paper width", 100, 100, 140, 0, kLong, {0, 140, 0, 100, 0, kLong, 0}},
        {"no paper", IDC_PAPER_PREVIEW, 100, 140, 0, 0, {0, 140, 0, 100, 0, 0, 0}},
        {"no control", 100, 0, 0, kShort, kLong, {0, 0, 0, 0, kShort, kLong, 0}},
        {"too thin to show", 100, 40, 40, 1, 100000, {0, 40, 0, 40, 1, 100000, 0}},
    };
    for (const Case& c : cases) {
        HWND control = Create(c.width, c.height, c.id);
        ASSERT_NE(nullptr, control) << c.label;
        SendMessageA(control, PAPER_SET_SIZE, WPARAM(c.paperWidth), LPARAM(c.paperHeight));
        ASSERT_NE(nullptr, Geometry(control)) << c.label;
        const PaperGeometry& g = *Geometry(control);
        EXPECT_EQ(0, std::memcmp(&c.geometry, &g, sizeof g))
            << c.label << ": " << g.top << " " << g.bottom << " " << g.left << " " << g.right << " " << g.paperWidth
            << " " << g.paperHeight << " " << g.scale;
        DestroyWindow(control);
    }
}

TEST_F(PaperControl, PageNumbersFollowTheCellOrder)
{
    struct Number {
        std::string text;
        TPoint at;
    };
    struct Case {
        const char* label;
        WPARAM index;
        DWORD columnFirst;
        size_t count;
        std::vector<Number> numbers;
    };
    // A4 upright in 200 x 280: the page area is (31, 8) to (170, 272).
    const Case cases[] = {
        {"turned pages from the bottom of the first column", 4, 0, 6,
         {{"1", {60, 231}}, {"2", {60, 143}}, {"3", {60, 55}}, {"4", {129, 231}}, {"5", {129, 143}}, {"6", {129, 55}}}},
        {"turned pages row by row from the bottom", 4, 1, 6,
         {{"1", {60, 231}}, {"2", {129, 231}}, {"3", {60, 143}}, {"4", {129, 143}}, {"5", {60, 55}}, {"6", {129, 55}}}},
        {"upright pages row by row from the top", 3, 0, 4,
         {{"1", {62, 69}}, {"2", {131, 69}}, {"3", {62, 201}}, {"4", {131, 201}}}},
        {"upright pages column by column", 3, 1, 4,
         {{"1", {62, 69}}, {"2", {62, 201}}, {"3", {131, 69}}, {"4", {131, 201}}}},
        {"two digits stand further back", 7, 0, 16, {{"1", {45, 36}}, {"10", {76, 168}}, {"16", {144, 234}}}},
    };
    HWND control = Create(200, 280);
    ASSERT_NE(nullptr, control);
    for (const Case& c : cases) {
        PaperLayout layout = {};
        layout.columnFirst = c.columnFirst;
        Feed(control, c.index, 1, 0, kShort, kLong, layout);
        const std::vector<TDrawn> drawn = Lines(Picture(control), "TextOut");
        EXPECT_EQ(c.count, drawn.size()) << c.label;
        for (const Number& number : c.numbers) {
            auto it = std::find_if(drawn.begin(), drawn.end(), [&](const TDrawn& d) { return d.text == number.text; });
            ASSERT_NE(drawn.end(), it) << c.label << ": " << number.text;
            EXPECT_EQ(number.at, (TPoint{LONG(it->ints[0]), LONG(it->ints[1])})) << c.label << ": " << number.text;
            EXPECT_NE(std::string::npos, it->line.find("font=\"Arial\",12,700")) << it->line;
            EXPECT_NE(std::string::npos, it->line.find("color=#FF0000")) << it->line;
        }
    }
    DestroyWindow(control);
}

TEST_F(PaperControl, TwoSidedModesPutBindingRingsOnTheBoundEdge)
{
    // The ring at (x, y) on a left edge, and turned for a top or bottom edge.
    auto ring = [](TPoint at, bool turned) {
        const TPoint shape[] = {{4, 0}, {3, -1}, {1, -2}, {-1, -2}, {-3, -1}, {-4, 0}, {-4, 1}, {-3, 2}, {-1, 3}, {0, 3}};
        std::vector<TPoint> points;
        for (const TPoint& p : shape)
            points.push_back(turned ? TPoint{at.x - p.y, at.y + p.x} : TPoint{at.x + p.x, at.y + p.y});
        return SegmentsOf(points);
    };
    struct Case {
        const char* label;
        WPARAM orientation;
        WPARAM index;
        WPARAM mode;
        bool turned;
        std::vector<TPoint> rings;
    };
    // Portrait: A4 upright in 200 x 280, page area (31, 8) to (170, 272);
    // landscape: A4 turned in 280 x 200, page area (8, 31) to (280, 168).
    const Case cases[] = {
        {"mode 2 portrait: the left edge", 1, 0, 2, false, {{31, 43}, {31, 142}, {31, 241}}},
        {"mode 3 portrait: the top edge", 1, 0, 3, true, {{151, 8}, {99, 8}, {47, 8}}},
        {"mode 3 portrait, turned pages: the bottom edge", 1, 4, 3, true, {{151, 272}, {99, 272}, {47, 272}}},
        {"mode 2 landscape: the top edge", 2, 0, 2, true, {{244, 31}, {142, 31}, {40, 31}}},
        {"mode 3 landscape: the left edge", 2, 0, 3, false, {{8, 50}, {8, 101}, {8, 152}}},
        {"mode 2 landscape, turned pages: the bottom edge", 2, 4, 2, true, {{244, 168}, {142, 168}, {40, 168}}},
        {"one-sided", 1, 0, 1, false, {}},
        {"no duplex feature", 2, 3, 0, false, {}},
    };
    for (const Case& c : cases) {
        const bool portrait = c.orientation == 1;
        HWND control = Create(portrait ? 200 : 280, portrait ? 280 : 200);
        ASSERT_NE(nullptr, control);
        Feed(control, c.index, c.orientation, c.mode, portrait ? kShort : kLong, portrait ? kLong : kShort,
             PaperLayout{});
        const std::string picture = Picture(control);
        std::vector<std::vector<long>> expected;
        for (const TPoint& at : c.rings)
            for (const std::vector<long>& segment : ring(at, c.turned))
                expected.push_back(segment);
        EXPECT_EQ(expected, Segments(picture)) << c.label;
        EXPECT_EQ(expected.size(), Count(picture, "pen=PS_SOLID,2,#000000")) << c.label;
        DestroyWindow(control);
    }
}

TEST_F(PaperControl, BookletTurnsTheFirstPagesOuterCorner)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    struct Case {
        const char* label;
        WPARAM orientation;
        DWORD bindingEdge;
        WPARAM twoSided;
        TPoint corner;      // the first page's turned corner
        TPoint otherCorner; // the second page's corner on the same side
        TPoint flap;        // on the flap's first line of the back
        COLORREF flapColour;
        TPoint one;         // the "1", in the spread's own bitmap
    };
    // Portrait: A4 upright in 200 x 280, the spread (31, 8) to (168, 272) in
    // halves 68 and 69 wide; landscape: A4 turned in 280 x 200, the spread
    // (8, 31) to (278, 168) in halves 68 and 69 high.
    const Case cases[] = {
        {"portrait: first on the right", 1, 0, 0, {166, 9}, {33, 10}, {101, 12}, kWhite, {99, 127}},
        {"portrait, printed on both sides", 1, 0, 2, {166, 9}, {33, 10}, {101, 12}, kGrey, {99, 127}},
        {"portrait bound on the right: first on the left", 1, 1, 0, {32, 9}, {166, 9}, {97, 12}, kWhite, {31, 127}},
        {"landscape: first below", 2, 0, 0, {276, 166}, {276, 32}, {211, 163}, kWhite, {132, 97}},
        {"landscape, printed on both sides", 2, 0, 2, {276, 166}, {276, 32}, {211, 163}, kGrey, {132, 97}},
        {"landscape bound below: first above", 2, 1, 3, {276, 32}, {276, 166}, {211, 35}, kGrey, {132, 29}},
    };
    for (const Case& c : cases) {
        const bool portrait = c.orientation == 1;
        HWND control = Create(portrait ? 200 : 280, portrait ? 280 : 200);
        ASSERT_NE(nullptr, control);
        PaperLayout layout = {};
        layout.kind = PAPER_LAYOUT_BOOKLET;
        layout.bindingEdge = c.bindingEdge;
        layout.foldLine = 1;
        Feed(control, 0, c.orientation, c.twoSided, portrait ? kShort : kLong, portrait ? kLong : kShort, layout);
        EXPECT_EQ(std::vector<COLORREF>({face, kWhite, c.flapColour}),
                  PicturePixels(control, std::vector<TPoint>{c.corner, c.otherCorner, c.flap}))
            << c.label;
        const std::string picture = Picture(control);
        const std::vector<TDrawn> ones = Lines(picture, "TextOut", true);
        ASSERT_EQ(1u, ones.size()) << c.label;
        EXPECT_EQ("1", ones[0].text) << c.label;
        EXPECT_EQ(c.one, (TPoint{LONG(ones[0].ints[0]), LONG(ones[0].ints[1])})) << c.label;
        EXPECT_EQ(1u, Count(picture, "pen=PS_DOT,1,#7A7A7A")) << c.label << ": the fold";
        EXPECT_EQ(2u, Lines(picture, "BitBlt", true).size()) << c.label << ": two halves";
        DestroyWindow(control);
    }
}

TEST_F(PaperControl, PosterShowsItsTilesWithCropMarksOnTheOuterCorners)
{
    auto mark = [](TPoint at, int dx, int dy, int length) {
        return SegmentsOf({{at.x + dx * length, at.y}, at, {at.x, at.y + dy * length}});
    };
    struct Case {
        const char* label;
        DWORD size;
        DWORD cropMarks;
        size_t tiles;
        std::vector<long> firstTile;
        std::vector<std::vector<long>> marks;   // the first ones drawn
        size_t segments;                         // two a mark
    };
    // A4 upright in 200 x 280: the sheet area is (29, 6) to (170, 274).
    std::vector<std::vector<long>> twoByTwo;
    for (const auto& part : {mark({33, 10}, 1, 1, 4), mark({95, 10}, -1, 1, 4), mark({33, 136}, 1, -1, 4),
                             mark({103, 10}, 1, 1, 4), mark({166, 10}, -1, 1, 4), mark({166, 136}, -1, -1, 4),
                             mark({33, 144}, 1, 1, 4), mark({33, 270}, 1, -1, 4), mark({95, 270}, -1, -1, 4),
                             mark({166, 144}, -1, 1, 4), mark({103, 270}, 1, -1, 4), mark({166, 270}, -1, -1, 4)})
        twoByTwo.insert(twoByTwo.end(), part.begin(), part.end());
    const Case cases[] = {
        {"2 x 2 with crop marks", 0, 1, 4, {31, 8, 97, 138}, twoByTwo, 24},
        {"2 x 2 without", 0, 0, 4, {31, 8, 97, 138}, {}, 0},
        // Three outer corners on each corner tile, two on each edge tile.
        {"3 x 3: shorter marks", 1, 1, 9, {31, 8, 74, 93}, mark({33, 10}, 1, 1, 3), 40},
        {"a size past the paper page's draws as 4 x 4", 7, 1, 16, {30, 7, 63, 72}, {}, 0},
    };
    HWND control = Create(200, 280);
    ASSERT_NE(nullptr, control);
    for (const Case& c : cases) {
        PaperLayout layout = {};
        layout.kind = PAPER_LAYOUT_POSTER;
        layout.posterSize = c.size;
        layout.cropMarks = c.cropMarks;
        Feed(control, 0, 1, 2, kShort, kLong, layout);
        const std::string picture = Picture(control);
        const std::vector<TDrawn> tiles = Lines(picture, "Rectangle");
        ASSERT_EQ(c.tiles, tiles.size()) << c.label;
        EXPECT_EQ(c.firstTile, std::vector<long>(tiles[0].ints.begin(), tiles[0].ints.begin() + 4)) << c.label;
        // The page seen through each tile; no ring and no number on a poster.
        EXPECT_EQ(c.tiles, Lines(picture, "BitBlt").size()) << c.label;
        EXPECT_EQ(0u, Lines(picture, "TextOut").size()) << c.label;
        const std::vector<std::vector<long>> segments = Segments(picture);
        ASSERT_EQ(c.segments, segments.size()) << c.label;
        EXPECT_EQ(c.marks, std::vector<std::vector<long>>(segments.begin(), segments.begin() + c.marks.size()))
            << c.label;
    }
    DestroyWindow(control);
}

TEST_F(PaperControl, CaptionSitsBelowTheSheetCutToWholeCharacters)
{
    struct Case {
        const char* label;
        std::u16string text;
        bool cut;
    };
    const Case cases[] = {
        {"a short name", u"A4", false},
        {"a name a little wider than the control", u"Envelope Monarch 1", true},
        {"a long name", u"Envelope Invitation 220 x 220 mm, long edge first, from the manual feeder", true},
        {"characters beyond the basic plane", std::u16string(u"\U0001F4C4\U0001F4C4\U0001F4C4\U0001F4C4\U0001F4C4") + u"\U0001F4C4\U0001F4C4\U0001F4C4\U0001F4C4\U0001F4C4\U0001F4C4\U0001F4C4\U0001F4C4", true},
    };
    HWND control = Create(100, 140, IDC_PAPER_PREVIEW);
    ASSERT_NE(nullptr, control);
    SendMessageA(control, PAPER_SET_SIZE, kShort, kLong);
    // 100 pixels are 133 at 72 per inch, less a part per 11-pixel line: no
    // wider than the caption itself.
    const LONG available = 100;
    for (const Case& c : cases) {
        SendMessageA(control, PAPER_SET_CAPTION, 0, LPARAM(c.text.c_str()));
        HWND caption = GetDlgItem(control, IDC_PAPER_CAPTION);
        ASSERT_NE(nullptr, caption);
        RECT placed = {};
        GetWindowRect(caption, &placed);
        EXPECT_EQ((std::vector<LONG>{1, 127, 101, 139}),
                  (std::vector<LONG>{placed.left, placed.top, placed.right, placed.bottom}))
            << c.label << ": under the sheet's bottom of 128, 11 + 11/6 high";
        HFONT font = HFONT(SendMessageA(caption, WM_GETFONT, 0, 0));
        LOGFONTA description = {};
        ASSERT_NE(0, GetObjectA(font, sizeof description, &description)) << c.label;
        EXPECT_STREQ("DejaVu Sans", description.lfFaceName);
        EXPECT_EQ(-11, description.lfHeight);

        char16_t shown[256] = {};
        GetWindowTextW(caption, shown, int(std::size(shown)));
        const std::u16string text(shown);
        HDC dc = GetDC(caption);
        HGDIOBJ old = SelectObject(dc, font);
        auto width = [dc](const std::u16string& t) {
            SIZE extent = {};
            GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &extent);
            return extent.cx;
        };
        if (!c.cut) {
            EXPECT_EQ(c.text, text) << c.label;
        } else {
            ASSERT_GT(text.size(), 3u) << c.label;
            const std::u16string kept = text.substr(0, text.size() - 3);
            EXPECT_EQ(u"...", text.substr(kept.size())) << c.label;
            EXPECT_EQ(c.text.substr(0, kept.size()), kept) << c.label;
            EXPECT_FALSE(kept.back() >= 0xD800 && kept.back() <= 0xDBFF) << c.label << ": a character cut in two";
            EXPECT_LT(width(text), available) << c.label;
            // One more whole character would not have fitted.
            const size_t next = kept.size() + (c.text[kept.size()] >= 0xD800 && c.text[kept.size()] <= 0xDBFF ? 2 : 1);
            EXPECT_GE(width(c.text.substr(0, next) + u"..."), available) << c.label;
        }
        SelectObject(dc, old);
        ReleaseDC(caption, dc);
    }
    DestroyWindow(control);
}

TEST_F(PaperControl, RecordsAreCopiedAndRepaintedAndANullPointerKeepsThem)
{
    HWND control = Create(200, 280);
    ASSERT_NE(nullptr, control);
    struct Case {
        UINT message;
        int slot;
        size_t bytes;
    };
    const Case cases[] = {
        {PAPER_SET_FIRST_TEXT, PAPER_FIRST_TEXT, sizeof(SimpleTextRecord)},
        {PAPER_SET_OTHER_TEXT, PAPER_OTHER_TEXT, sizeof(SimpleTextRecord)},
        {PAPER_SET_LAYOUT, PAPER_LAYOUT, sizeof(PaperLayout)},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> sent(c.bytes);
        for (size_t i = 0; i < sent.size(); ++i)
            sent[i] = BYTE(i * 7 + c.message);
        const BYTE* kept = reinterpret_cast<const BYTE*>(GetWindowLongPtrA(control, c.slot));
        ASSERT_NE(nullptr, kept) << c.message;
        ValidateRect(control, nullptr);
        SendMessageA(control, c.message, 0, LPARAM(sent.data()));
        RECT update = {};
        EXPECT_TRUE(GetUpdateRect(control, &update, FALSE)) << c.message << ": repainted";
        const std::vector<BYTE> copied(sent);
        std::fill(sent.begin(), sent.end(), BYTE(0));
        EXPECT_EQ(copied, std::vector<BYTE>(kept, kept + c.bytes)) << c.message << ": a copy of its own";
        ValidateRect(control, nullptr);
        SendMessageA(control, c.message, 0, 0);
        EXPECT_FALSE(GetUpdateRect(control, &update, FALSE)) << c.message << ": nothing to repaint";
        EXPECT_EQ(copied, std::vector<BYTE>(kept, kept + c.bytes)) << c.message << ": kept";
    }
    DestroyWindow(control);
}

TEST_F(PaperControl, SimpleTextsGoOnTheirPagesInTheirFontAndColour)
{
    struct Case {
        const char* label;
        WPARAM index;
        const char16_t* first;
        DWORD firstOnEven;
        DWORD contentUnder;
        LONG size;
        DWORD outline;
        WORD intensity;
        size_t firstCount;
        size_t otherCount;
        std::string font;     // as the display list describes it
        std::string colour;
    };
    // A4 upright in 200 x 280: the page area is 139 x 264 pixels of a paper
    // of 793 x 1122, scales 175 and 235 per thousand, a sheet scale of 4.
    const Case cases[] = {
        {"first page only", 3, u"FIRST", 0, 1, 720, 0, 100, 1, 3, "font=\"DejaVu Sans\",8,400", "color=#0000FF"},
        {"first text on the even pages", 3, u"FIRST", 1, 1, 720, 0, 100, 2, 2, "font=\"DejaVu Sans\",8,400", ""},
        {"the none entry draws no text", 3, u"(None)", 0, 1, 720, 0, 100, 0, 3, "", ""},
        {"one page, a large text", 0, u"FIRST", 0, 0, 1440, 0, 100, 1, 0, "font=\"DejaVu Sans\",63,400", ""},
        {"one page, 72 points", 0, u"FIRST", 0, 0, 720, 0, 50, 1, 0, "font=\"DejaVu Sans\",16,400", "color=#8080FF"},
        {"turned pages turn the text", 4, u"FIRST", 0, 0, 720, 0, 0, 1, 5, "escapement=900", "color=#FFFFFF"},
        {"an outline", 0, u"FIRST", 0, 0, 720, 1, 100, 1, 0, "", ""},
    };
    HWND control = Create(200, 280);
    ASSERT_NE(nullptr, control);
    for (const Case& c : cases) {
        PaperLayout layout = {};
        layout.firstOnEven = c.firstOnEven;
        layout.contentUnder = c.contentUnder;
        Feed(control, c.index, 1, 0, kShort, kLong, layout);
        SimpleTextRecord first = TextRecord(c.first), other = TextRecord(u"OTHER");
        first.size = c.size;
        first.outline = c.outline;
        first.color = RGB(0, 0, 255);
        first.intensity = c.intensity;
        SendMessageA(control, PAPER_SET_FIRST_TEXT, 0, LPARAM(&first));
        SendMessageA(control, PAPER_SET_OTHER_TEXT, 0, LPARAM(&other));
        const std::string picture = Picture(control);
        const std::vector<TDrawn> firsts = [&] {
            std::vector<TDrawn> found;
            for (const TDrawn& d : Lines(picture, "TextOut", true))
                if (d.text == "FIRST")
                    found.push_back(d);
            return found;
        }();
        EXPECT_EQ(c.firstCount, firsts.size()) << c.label;
        EXPECT_EQ(c.otherCount, Count(picture, "  TextOut") - firsts.size()) << c.label;
        EXPECT_EQ(0u, Count(picture, "(None)")) << c.label;
        EXPECT_EQ(c.outline != 0, Count(picture, "  StrokePath") == 1) << c.label << ": stroked once";
        const std::string line = firsts.empty() ? std::string() : firsts[0].line;
        EXPECT_NE(std::string::npos, line.find(c.font)) << c.label << ": " << line;
        EXPECT_NE(std::string::npos, line.find(c.colour)) << c.label << ": " << line;
        // The content is drawn before the text when it lies under it.
        const size_t text = picture.find("  TextOut"), lines = picture.find("  LineTo");
        if (text != std::string::npos && c.index == 0) {
            EXPECT_EQ(c.contentUnder != 0, lines < text) << c.label;
        }
    }
    DestroyWindow(control);
}

TEST_F(PaperControl, PagesAreTurnedMirroredDividedAndShownAsEnvelopes)
{
    struct Case {
        const char* label;
        WPARAM index;
        PaperLayout layout;
        std::string drawn;   // a line of the picture, its start
    };
    auto layout = [](DWORD PaperLayout::*field) {
        PaperLayout record = {};
        record.*field = 1;
        return record;
    };
    PaperLayout both = layout(&PaperLayout::rotate180);
    both.mirror = 1;
    // A4 upright in 200 x 280: one page is the page area (31, 8) 139 x 264;
    // six turned ones are 69 x 88, the first at (31, 184).
    const Case cases[] = {
        {"turned by 180 degrees", 0, layout(&PaperLayout::rotate180), "StretchBlt 170 272 -139 -264 0 0 139 264 SRCAND"},
        {"mirrored", 0, layout(&PaperLayout::mirror), "StretchBlt 170 8 -139 264 0 0 139 264 SRCAND"},
        {"turned and mirrored", 0, both, "StretchBlt 31 272 139 -264 0 0 139 264 SRCAND"},
        {"a turned page mirrored top to bottom", 4, layout(&PaperLayout::mirror),
         "StretchBlt 31 272 69 -88 0 0 69 88 SRCAND"},
        {"an envelope's stamp", 0, layout(&PaperLayout::envelope), "  Rectangle 116 10 129 36 "},
        {"a turned envelope's stamp", 4, layout(&PaperLayout::envelope), "  Rectangle 8 8 14 16 "},
        {"lines between the columns", 3, layout(&PaperLayout::pageBorders), "LineTo 100 8 100 272 "},
        {"lines between the rows", 3, layout(&PaperLayout::pageBorders), "LineTo 31 140 170 140 "},
    };
    HWND control = Create(200, 280);
    ASSERT_NE(nullptr, control);
    for (const Case& c : cases) {
        Feed(control, c.index, 1, 0, kShort, kLong, c.layout);
        const std::string picture = Picture(control);
        EXPECT_NE(std::string::npos, picture.find("\n" + c.drawn)) << c.label;
    }
    DestroyWindow(control);
}

TEST_F(PaperControl, PositionedTextsMoveByTheirOffsetsInEitherUnit)
{
    struct Case {
        const char* label;
        LONG units;
        LONG x;
        LONG y;
        LONG right;   // pixels the text moves right and up
        LONG up;
    };
    // One page of 139 x 264 pixels: the factors are 96 x 139 / 1000 = 13 and
    // 96 x 264 / 1000 = 25, over 254 for millimetres and 10 for inches.
    const Case cases[] = {
        {"millimetres", 1, 254, 508, 13, 50},
        {"inches", 0, 10, -20, 13, -50},
        {"no offset", 0, 0, 0, 0, 0},
    };
    HWND control = Create(200, 280);
    ASSERT_NE(nullptr, control);
    Feed(control, 0, 1, 0, kShort, kLong, PaperLayout{});
    auto placed = [&](const SimpleTextRecord& record) {
        SendMessageA(control, PAPER_SET_FIRST_TEXT, 0, LPARAM(&record));
        const std::vector<TDrawn> texts = Lines(Picture(control), "TextOut", true);
        return texts.empty() ? TPoint{-1, -1} : TPoint{LONG(texts[0].ints[0]), LONG(texts[0].ints[1])};
    };
    const TPoint centred = placed(TextRecord(u"Draft"));
    for (const Case& c : cases) {
        SimpleTextRecord record = TextRecord(u"Draft");
        record.positioned = 1;
        record.units = c.units;
        record.x = c.x;
        record.y = c.y;
        EXPECT_EQ((TPoint{centred.x + c.right, centred.y - c.up}), placed(record)) << c.label;
    }
    DestroyWindow(control);
}

TEST_F(PaperControl, CellsOfEightPixelsOrLessLeaveTheSheetEmpty)
{
    struct Case {
        const char* label;
        int width;
        int height;
        WPARAM index;
        bool drawn;
    };
    // A square paper fills a square control: the sheet area is the control
    // less 6 above and below.
    const Case cases[] = {
        {"rows of 8", 47, 47, 7, false},
        {"rows of 9", 48, 48, 7, true},
        {"a column of 8", 8, 47, 0, false},
        {"a column of 9", 9, 47, 0, true},
    };
    for (const Case& c : cases) {
        HWND control = Create(c.width, c.height);
        ASSERT_NE(nullptr, control) << c.label;
        Feed(control, c.index, 1, 2, 100, 100, PaperLayout{});
        const std::string picture = Picture(control);
        EXPECT_EQ(c.drawn ? 1u : 0u, Lines(picture, "Rectangle").size()) << c.label;
        EXPECT_EQ(c.drawn, !Lines(picture, "BitBlt").empty()) << c.label;
        DestroyWindow(control);
    }
}

// Sizes of every kind, zeros among them: each sheet draws without a fault,
// and a paper or control of no size draws the blank sheet alone.
TEST_F(PaperControl, AnySizesDrawAndNoSizeDrawsOnlyTheFrame)
{
    std::mt19937 random(64);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // None, a few, or many: extreme shapes give fitted sizes of no pixel.
    auto size = [&](int high) {
        const int kind = pick(0, 6);
        return kind == 0 ? 0 : kind == 1 ? pick(1, 10) : pick(1, high);
    };
    HWND control = Create(10, 10);
    ASSERT_NE(nullptr, control);
    for (int round = 0; round < 40; ++round) {
        const int width = size(300), height = size(300);
        const LONG paperWidth = size(30000), paperHeight = size(30000);
        MoveWindow(control, 0, 0, width, height, FALSE);
        PaperLayout layout = {};
        const DWORD kinds[] = {0, PAPER_LAYOUT_BOOKLET, PAPER_LAYOUT_POSTER};
        layout.kind = kinds[pick(0, 2)];
        layout.mirror = pick(0, 1);
        layout.rotate180 = pick(0, 1);
        layout.envelope = pick(0, 1);
        layout.columnFirst = pick(0, 1);
        layout.pageBorders = pick(0, 1);
        layout.bindingEdge = pick(0, 1);
        layout.foldLine = pick(0, 1);
        layout.posterSize = pick(0, 6);
        layout.cropMarks = pick(0, 1);
        Feed(control, pick(0, 9), pick(0, 2), pick(0, 4), paperWidth, paperHeight, layout);
        SimpleTextRecord text = TextRecord(u"Confidential");
        text.size = pick(-100, 200000);
        text.angle = pick(-1000, 1000);
        text.style = pick(-2, 6);
        text.intensity = WORD(pick(0, 300));
        text.positioned = pick(0, 1);
        text.units = pick(0, 1);
        text.x = pick(-5000, 5000);
        text.y = pick(-5000, 5000);
        SendMessageA(control, PAPER_SET_FIRST_TEXT, 0, LPARAM(&text));
        const std::string picture = Picture(control);
        const std::string label = "round " + std::to_string(round) + ": " + std::to_string(width) + " x " +
                                  std::to_string(height) + ", paper " + std::to_string(paperWidth) + " x " +
                                  std::to_string(paperHeight);
        ASSERT_FALSE(picture.empty()) << label;
        if (width == 0 || height == 0 || paperWidth == 0 || paperHeight == 0) {
            EXPECT_LE(Lines(picture, "Rectangle").size(), 1u) << label;
            EXPECT_EQ(0u, Lines(picture, "BitBlt").size() + Lines(picture, "TextOut").size() +
                              Lines(picture, "Polyline").size())
                << label;
        }
    }
    DestroyWindow(control);
}

TEST_F(PaperControl, MadeByItsTemplateAndFreedWhenDestroyed)
{
    const DWORD objects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    HWND dialog = CreateDialogParamA(GetLangResModule(), MAKEINTRESOURCEA(9108), m_parent, nullptr, 0);
    ASSERT_NE(nullptr, dialog);
    HWND control = GetDlgItem(dialog, 100);
    ASSERT_NE(nullptr, control);
    for (int slot : {PAPER_FIRST_TEXT, PAPER_OTHER_TEXT, PAPER_LAYOUT, PAPER_GEOMETRY})
        EXPECT_NE(0, GetWindowLongPtrA(control, slot)) << slot;
    auto* block = reinterpret_cast<PaperGeometryBlock*>(GetWindowLongPtrA(control, PAPER_GEOMETRY));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(HGLOBAL(block), block->self);
    EXPECT_NE(nullptr, GetDlgItem(control, IDC_PAPER_CAPTION));
    SendMessageA(control, PAPER_SET_SIZE, kShort, kLong);
    SendMessageA(control, PAPER_SET_CAPTION, 0, LPARAM(u"A4"));
    SendMessageA(control, PAPER_SET_CAPTION, 0, LPARAM(u"Letter"));
    EXPECT_EQ(objects + 1, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) << "one caption font, kept";
    DestroyWindow(dialog);
    EXPECT_EQ(objects, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) << "the caption font deleted";
}

} // namespace
