#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// Windows' TRUE and FALSE before glib's.
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "platform/win32/WinError.h"

#include <cairo.h>

namespace {

const std::string kBitmaps = std::string(QV_GDI_DATA) + "/bitmaps/";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<COLORREF> Colors(const std::string& hex)
{
    std::vector<COLORREF> colors;
    std::istringstream in(hex);
    std::string item;
    while (std::getline(in, item, ',')) {
        const unsigned long rgb = std::stoul(item, nullptr, 16);
        colors.push_back(RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF));
    }
    return colors;
}

COLORREF Rgb(unsigned long rgb)
{
    return RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
}

DWORD GdiObjects()
{
    return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
}

// Every case here deletes the bitmaps, objects and DCs it made: the count of
// the process's GDI objects is back where it was at the case's end.
class GdiCase : public ::testing::Test
{
protected:
    void SetUp() override { m_objects = GdiObjects(); }
    void TearDown() override { EXPECT_EQ(m_objects, GdiObjects()) << "GDI objects left at the case's end"; }

private:
    DWORD m_objects = 0;
};

// A memory DC holding a new bitmap of that size and bit count.
struct MemoryBitmap {
    MemoryBitmap(int width, int height, UINT bits) : dc(CreateCompatibleDC(NULL))
    {
        bitmap = CreateBitmap(width, height, 1, bits, nullptr);
        old = SelectObject(dc, bitmap);
    }
    explicit MemoryBitmap(HBITMAP given) : dc(CreateCompatibleDC(NULL)), bitmap(given)
    {
        old = SelectObject(dc, bitmap);
    }
    ~MemoryBitmap()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    void Row(const std::vector<COLORREF>& colors, int y = 0) const
    {
        for (size_t x = 0; x < colors.size(); ++x)
            SetPixel(dc, int(x), y, colors[x]);
    }
    std::vector<COLORREF> Pixels(int width, int height) const
    {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(GetPixel(dc, x, y));
        return pixels;
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

std::string Hex(const std::vector<COLORREF>& colors)
{
    std::string text;
    char item[8];
    for (COLORREF c : colors) {
        std::snprintf(item, sizeof item, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
        text += (text.empty() ? "" : ",") + std::string(item);
    }
    return text;
}

// ---- raster operations ------------------------------------------------------

struct RopCase {
    std::string name;
    DWORD code;
    UINT sourceBits;
    std::vector<COLORREF> source;
    UINT targetBits;
    std::vector<COLORREF> target;
    COLORREF brush, text, background, sourceBackground;
    std::string expected;
    std::string label;
};

std::ostream& operator<<(std::ostream& out, const RopCase& c)
{
    return out << c.name << " " << c.label;
}

// The cases and pixels of rop_cases.py, from each operation's truth table.
std::vector<RopCase> RopCases()
{
    std::vector<RopCase> cases;
    std::istringstream in(ReadFile(kBitmaps + "rop-cases.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        RopCase c;
        std::string code, source, target, brush, text, background, sourceBackground, hash;
        fields >> c.name >> code >> c.sourceBits >> source >> c.targetBits >> target >> brush >> text >> background >>
            sourceBackground >> c.expected >> hash;
        std::getline(fields, c.label);
        c.code = DWORD(std::stoul(code, nullptr, 16));
        c.source = Colors(source);
        c.target = Colors(target);
        c.brush = Rgb(std::stoul(brush, nullptr, 16));
        c.text = Rgb(std::stoul(text, nullptr, 16));
        c.background = Rgb(std::stoul(background, nullptr, 16));
        c.sourceBackground = Rgb(std::stoul(sourceBackground, nullptr, 16));
        cases.push_back(c);
    }
    return cases;
}

class RasterOperation : public GdiCase, public ::testing::WithParamInterface<RopCase> {};

// Each operation over 1-bit and 24-bit sources and destinations leaves the
// pixels its truth table gives, by BitBlt and by StretchBlt at the same size.
TEST_P(RasterOperation, LeavesThePixelsOfItsTruthTable)
{
    const RopCase& c = GetParam();
    const int width = int(c.source.size());
    for (bool stretch : {false, true}) {
        MemoryBitmap source(width, 1, c.sourceBits);
        MemoryBitmap target(width, 1, c.targetBits);
        source.Row(c.source);
        target.Row(c.target);
        ASSERT_EQ(Hex(c.target), Hex(target.Pixels(width, 1))) << "the destination as it starts";
        SetBkColor(source.dc, c.sourceBackground);
        SetTextColor(target.dc, c.text);
        SetBkColor(target.dc, c.background);
        HBRUSH brush = CreateSolidBrush(c.brush);
        HGDIOBJ old = SelectObject(target.dc, brush);
        const BOOL done = stretch ? StretchBlt(target.dc, 0, 0, width, 1, source.dc, 0, 0, width, 1, c.code)
                                  : BitBlt(target.dc, 0, 0, width, 1, source.dc, 0, 0, c.code);
        EXPECT_TRUE(done);
        EXPECT_EQ(c.expected, Hex(target.Pixels(width, 1))) << (stretch ? "StretchBlt" : "BitBlt");
        SelectObject(target.dc, old);
        DeleteObject(brush);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RasterOperation, ::testing::ValuesIn(RopCases()));

TEST_F(GdiCase, OperationsWithoutASourceTakeNoneAndOthersFail)
{
    MemoryBitmap target(2, 1, 24);
    EXPECT_TRUE(BitBlt(target.dc, 0, 0, 2, 1, NULL, 0, 0, WHITENESS));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(target.dc, 1, 0));
    SetLastError(0);
    EXPECT_FALSE(BitBlt(target.dc, 0, 0, 2, 1, NULL, 0, 0, SRCCOPY));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    // MERGEPAINT is none of the nine.
    EXPECT_FALSE(BitBlt(target.dc, 0, 0, 2, 1, target.dc, 0, 0, 0x00BB0226));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

// The mask with SRCAND, then the picture with SRCPAINT: the picture where the
// mask is black, the background where it is white; SRCINVERT twice leaves
// the background as it was.
TEST_F(GdiCase, TransparentDrawingKeepsTheBackgroundWhereTheMaskSays)
{
    const std::vector<COLORREF> background = {RGB(10, 200, 30), RGB(90, 90, 90), RGB(250, 5, 128), RGB(1, 2, 3)};
    MemoryBitmap target(4, 1, 24);
    target.Row(background);
    MemoryBitmap mask(4, 1, 1);
    mask.Row({RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255)});
    MemoryBitmap picture(4, 1, 24);
    picture.Row({RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 0, 0)});
    ASSERT_TRUE(BitBlt(target.dc, 0, 0, 4, 1, mask.dc, 0, 0, SRCAND));
    ASSERT_TRUE(BitBlt(target.dc, 0, 0, 4, 1, picture.dc, 0, 0, SRCPAINT));
    EXPECT_EQ(Hex({background[0], RGB(255, 0, 0), RGB(0, 0, 255), background[3]}), Hex(target.Pixels(4, 1)));

    target.Row(background);
    ASSERT_TRUE(BitBlt(target.dc, 0, 0, 4, 1, picture.dc, 0, 0, SRCINVERT));
    EXPECT_NE(Hex(background), Hex(target.Pixels(4, 1)));
    ASSERT_TRUE(BitBlt(target.dc, 0, 0, 4, 1, picture.dc, 0, 0, SRCINVERT));
    EXPECT_EQ(Hex(background), Hex(target.Pixels(4, 1)));
}

// ---- stretching -------------------------------------------------------------

// A negative extent on one side mirrors the picture; on both sides it does not.
TEST_F(GdiCase, StretchBltMirrorsByTheSignsOfTheExtents)
{
    const COLORREF a = RGB(255, 0, 0), b = RGB(0, 255, 0), c = RGB(0, 0, 255), d = RGB(255, 255, 0),
                   e = RGB(0, 255, 255), f = RGB(255, 0, 255);
    MemoryBitmap source(3, 2, 24);
    source.Row({a, b, c}, 0);
    source.Row({d, e, f}, 1);
    struct SignCase {
        int x, y, cx, cy, xSource, ySource, cxSource, cySource;
        std::vector<COLORREF> expected;
    };
    const std::vector<COLORREF> plain = {a, b, c, d, e, f}, acrossX = {c, b, a, f, e, d}, acrossY = {d, e, f, a, b, c},
                                both = {f, e, d, c, b, a};
    for (const SignCase& s : {
             SignCase{0, 0, 3, 2, 0, 0, 3, 2, plain},     SignCase{3, 0, -3, 2, 0, 0, 3, 2, acrossX},
             SignCase{0, 2, 3, -2, 0, 0, 3, 2, acrossY},  SignCase{3, 2, -3, -2, 0, 0, 3, 2, both},
             SignCase{0, 0, 3, 2, 3, 0, -3, 2, acrossX},  SignCase{0, 0, 3, 2, 0, 2, 3, -2, acrossY},
             SignCase{3, 0, -3, 2, 3, 0, -3, 2, plain},   SignCase{3, 2, -3, -2, 3, 2, -3, -2, plain}}) {
        MemoryBitmap target(3, 2, 24);
        ASSERT_TRUE(StretchBlt(target.dc, s.x, s.y, s.cx, s.cy, source.dc, s.xSource, s.ySource, s.cxSource,
                               s.cySource, SRCCOPY));
        EXPECT_EQ(Hex(s.expected), Hex(target.Pixels(3, 2)))
            << s.x << "," << s.y << " " << s.cx << "x" << s.cy << " from " << s.cxSource << "x" << s.cySource;
    }
}

// At 1:1 a mirrored StretchBlt moves each pixel whole under either mode, and
// SRCAND ANDs its bits into the sheet's: a white cell with grey lines laid
// flipped on a coloured sheet, as the page preview lays its cells.
TEST_F(GdiCase, MirroredStretchAtOneToOneKeepsEachPixelByModeAndOperation)
{
    const COLORREF white = RGB(255, 255, 255), grey = RGB(0x80, 0x80, 0x80), dark = RGB(0x40, 0x40, 0x40);
    const COLORREF sheet = RGB(0x7F, 0xC0, 0xFF);
    MemoryBitmap cell(3, 2, 24);
    cell.Row({white, grey, white}, 0);
    cell.Row({dark, white, white}, 1);
    const COLORREF greyOnSheet = RGB(0x00, 0x80, 0x80), darkOnSheet = RGB(0x40, 0x40, 0x40);
    struct FlipCase {
        const char* label;
        int x, y, cx, cy;
        std::vector<COLORREF> copied;   // SRCCOPY
        std::vector<COLORREF> anded;    // SRCAND onto the sheet
    };
    for (int mode : {BLACKONWHITE, COLORONCOLOR})
        for (const FlipCase& f : {
                 FlipCase{"left-right", 3, 0, -3, 2, {white, grey, white, white, white, dark},
                          {sheet, greyOnSheet, sheet, sheet, sheet, darkOnSheet}},
                 FlipCase{"top-bottom", 0, 2, 3, -2, {dark, white, white, white, grey, white},
                          {darkOnSheet, sheet, sheet, sheet, greyOnSheet, sheet}},
                 FlipCase{"both", 3, 2, -3, -2, {white, white, dark, white, grey, white},
                          {sheet, sheet, darkOnSheet, sheet, greyOnSheet, sheet}}})
            for (DWORD rop : {DWORD(SRCCOPY), DWORD(SRCAND)}) {
                MemoryBitmap target(3, 2, 32);
                for (int y = 0; y < 2; ++y)
                    target.Row({sheet, sheet, sheet}, y);
                SetStretchBltMode(target.dc, mode);
                ASSERT_TRUE(StretchBlt(target.dc, f.x, f.y, f.cx, f.cy, cell.dc, 0, 0, 3, 2, rop));
                EXPECT_EQ(Hex(rop == SRCCOPY ? f.copied : f.anded), Hex(target.Pixels(3, 2)))
                    << f.label << " mode " << mode << (rop == SRCCOPY ? " SRCCOPY" : " SRCAND");
                const std::string list = QvGdiDisplayList(target.dc);
                EXPECT_NE(std::string::npos,
                          list.find("StretchBlt " + std::to_string(f.x) + " " + std::to_string(f.y) + " " +
                                    std::to_string(f.cx) + " " + std::to_string(f.cy) + " ")) << list;
            }
    MemoryBitmap target(3, 2, 32);
    for (int y = 0; y < 2; ++y)
        target.Row({sheet, sheet, sheet}, y);
    ASSERT_TRUE(BitBlt(target.dc, 0, 0, 3, 2, cell.dc, 0, 0, SRCAND));
    EXPECT_EQ(Hex({sheet, greyOnSheet, sheet, darkOnSheet, sheet, sheet}), Hex(target.Pixels(3, 2))) << "BitBlt";
}

// A destination rectangle of billions of pixels costs what is drawn of it:
// the bitmap's own pixels, or the source's size on a DC that records.
TEST_F(GdiCase, HugeDestinationsCostWhatIsDrawn)
{
    MemoryBitmap source(2, 2, 24);
    source.Row({RGB(255, 0, 0), RGB(0, 0, 255)}, 0);
    source.Row({RGB(255, 0, 0), RGB(0, 0, 255)}, 1);
    MemoryBitmap target(4, 4, 24);
    const int huge = 2000000000;
    EXPECT_TRUE(StretchBlt(target.dc, 0, 0, huge, huge, source.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(target.dc, 3, 3));
    EXPECT_TRUE(StretchBlt(target.dc, -huge / 2 + 2, 0, huge, 4, source.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(target.dc, 1, 0));
    EXPECT_EQ(RGB(0, 0, 255), GetPixel(target.dc, 2, 0));
    // A shrink across, a growth down: blocks of columns over rows of billions.
    EXPECT_TRUE(StretchBlt(target.dc, 0, 0, 1, huge, source.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(target.dc, 0, 0)) << "red AND blue";
    HDC records = CreateCompatibleDC(NULL);
    EXPECT_TRUE(StretchBlt(records, 0, 0, huge, huge, source.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_NE(std::string::npos, QvGdiDisplayList(records).find("  bitmap 2 2 24\n"));
    DeleteDC(records);
}

// A 1-bit picture of 6 x 6 shrunk three times onto 24 bits: each block of 3 x 3
// becomes one pixel as the mode says.
TEST_F(GdiCase, StretchModesShrinkAsDocumented)
{
    MemoryBitmap source(6, 6, 1);
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // Top left: white with one black pixel; top right: black with one
            // white; bottom left white, bottom right black.
            const bool right = x >= 3, bottom = y >= 3;
            COLORREF color = right ? black : white;
            if (!bottom && x % 3 == 1 && y == 1)
                color = right ? white : black;
            SetPixel(source.dc, x, y, color);
        }
    struct ModeCase {
        int mode;
        std::vector<COLORREF> expected;
    };
    const COLORREF mostlyWhite = RGB(227, 227, 227), mostlyBlack = RGB(28, 28, 28);
    for (const ModeCase& m : {ModeCase{BLACKONWHITE, {black, black, white, black}},
                              ModeCase{WHITEONBLACK, {white, white, white, black}},
                              ModeCase{COLORONCOLOR, {white, black, white, black}},
                              ModeCase{HALFTONE, {mostlyWhite, mostlyBlack, white, black}}}) {
        MemoryBitmap target(2, 2, 24);
        EXPECT_EQ(BLACKONWHITE, SetStretchBltMode(target.dc, m.mode)) << "the mode a DC starts with";
        EXPECT_EQ(m.mode, SetStretchBltMode(target.dc, m.mode));
        ASSERT_TRUE(StretchBlt(target.dc, 0, 0, 2, 2, source.dc, 0, 0, 6, 6, SRCCOPY));
        EXPECT_EQ(Hex(m.expected), Hex(target.Pixels(2, 2))) << "mode " << m.mode;
    }
    EXPECT_EQ(0, SetStretchBltMode(source.dc, 5));
}

// ---- bitmaps and DIBs -------------------------------------------------------

TEST_F(GdiCase, GetObjectTellsABitmapsFormat)
{
    struct FormatCase {
        UINT bits;
        LONG widthBytes;
    };
    for (const FormatCase& f : {FormatCase{1, 2}, FormatCase{4, 4}, FormatCase{8, 6}, FormatCase{24, 16},
                                FormatCase{32, 20}}) {
        HBITMAP bitmap = CreateBitmap(5, 3, 1, f.bits, nullptr);
        BITMAP info{};
        ASSERT_EQ(int(sizeof info), GetObjectA(bitmap, sizeof info, &info)) << f.bits;
        EXPECT_EQ(5, info.bmWidth);
        EXPECT_EQ(3, info.bmHeight);
        EXPECT_EQ(f.widthBytes, info.bmWidthBytes) << "rows of whole words, " << f.bits << " bits";
        EXPECT_EQ(WORD(f.bits), info.bmBitsPixel);
        EXPECT_EQ(nullptr, info.bmBits);
        DeleteObject(bitmap);
    }
    SetLastError(0);
    EXPECT_EQ(nullptr, CreateBitmap(5, 3, 1, 16, nullptr));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

// A 4-bit bitmap holds the 16 colours of its table only: a colour between
// them becomes the nearest.
TEST_F(GdiCase, SmallBitmapsKeepTheColoursOfTheirTable)
{
    const BYTE rows[] = {0x9C, 0x00, 0xF0, 0x00};   // red, blue; white, black: rows of 16 bits
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 4, rows);
    MemoryBitmap memory(bitmap);
    EXPECT_EQ(Hex({RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 255), RGB(0, 0, 0)}), Hex(memory.Pixels(2, 2)));
    EXPECT_EQ(RGB(128, 0, 0), SetPixel(memory.dc, 0, 0, RGB(140, 10, 5)));
    EXPECT_EQ(COLORREF(-1), SetPixel(memory.dc, 2, 0, RGB(0, 0, 0)));
    EXPECT_EQ(CLR_INVALID, GetPixel(memory.dc, 0, 2));
}

// A DIB section's bits are the bitmap's pixels both ways.
TEST_F(GdiCase, DibSectionBitsAreThePixels)
{
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    ASSERT_NE(nullptr, section);
    ASSERT_NE(nullptr, bits);
    BITMAP object{};
    GetObjectA(section, sizeof object, &object);
    EXPECT_EQ(bits, object.bmBits);
    EXPECT_EQ(8, object.bmWidthBytes);
    auto* bytes = static_cast<BYTE*>(bits);
    bytes[0] = 0x30;   // blue, green, red of the top-left pixel: rows run top-down
    bytes[1] = 0x20;
    bytes[2] = 0x10;
    MemoryBitmap memory(section);
    EXPECT_EQ(RGB(0x10, 0x20, 0x30), GetPixel(memory.dc, 0, 0));
    const RECT bottom{0, 1, 2, 2};
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(memory.dc, &bottom, brush);
    DeleteObject(brush);
    EXPECT_EQ(3, bytes[8]);
    EXPECT_EQ(1, bytes[10]);
}

// The header is checked before any pixel is read; a bitmap is bounded by
// the stand-in's setting.
TEST_F(GdiCase, WrongHeadersAndOversizedBitmapsFail)
{
    struct HeaderCase {
        const char* label;
        BITMAPINFOHEADER header;
        DWORD colours;
    };
    const BYTE bits[64] = {};
    MemoryBitmap target(4, 4, 24);
    for (const HeaderCase& h : {
             HeaderCase{"header size", {20, 2, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0}, 0},
             HeaderCase{"colours above 2 to the bit count", {40, 2, 2, 1, 4, BI_RGB, 0, 0, 0, 17, 0}, 0},
             HeaderCase{"colours above 256", {40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 257, 0}, 0},
             HeaderCase{"planes", {40, 2, 2, 2, 8, BI_RGB, 0, 0, 0, 0, 0}, 0},
             HeaderCase{"bit count", {40, 2, 2, 1, 7, BI_RGB, 0, 0, 0, 0, 0}, 0},
             HeaderCase{"compression", {40, 2, 2, 1, 8, 1, 0, 0, 0, 0, 0}, 0},
             HeaderCase{"no width", {40, 0, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, 0},
             HeaderCase{"image size short of its rows", {40, 2, 2, 1, 24, BI_RGB, 15, 0, 0, 0, 0}, 0},
             HeaderCase{"past the pixel limit", {40, 1 << 15, 1 << 15, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, 0}}) {
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        std::memcpy(info.data(), &h.header, sizeof h.header);
        auto* bitmapInfo = reinterpret_cast<const BITMAPINFO*>(info.data());
        SetLastError(0);
        EXPECT_EQ(0, StretchDIBits(target.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, bitmapInfo, DIB_RGB_COLORS, SRCCOPY))
            << h.label;
        EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError()) << h.label;
        void* sectionBits = nullptr;
        EXPECT_EQ(nullptr, CreateDIBSection(NULL, bitmapInfo, DIB_RGB_COLORS, &sectionBits, NULL, 0)) << h.label;
        EXPECT_EQ(nullptr, sectionBits);
    }
    const size_t limit = QvSetBitmapPixelLimit(100);
    SetLastError(0);
    EXPECT_EQ(nullptr, CreateBitmap(11, 10, 1, 32, nullptr));
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    HBITMAP small = CreateBitmap(10, 10, 1, 32, nullptr);
    EXPECT_NE(nullptr, small);
    DeleteObject(small);
    EXPECT_EQ(size_t(100), QvSetBitmapPixelLimit(limit));
}

struct Fixture {
    std::string file;
    int width = 0, height = 0;
    std::string pixels;
};

std::ostream& operator<<(std::ostream& out, const Fixture& f)
{
    return out << f.file;
}

std::vector<Fixture> Fixtures()
{
    std::vector<Fixture> fixtures;
    std::istringstream in(ReadFile(kBitmaps + "fixtures.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        Fixture f;
        std::istringstream(line) >> f.file >> f.width >> f.height >> f.pixels;
        fixtures.push_back(f);
    }
    return fixtures;
}

class BmpFixture : public GdiCase, public ::testing::WithParamInterface<Fixture> {};

// Each BMP of bmp_fixtures.py gives its pixels through LoadBitmap, through
// FindResource's packed DIB, through StretchDIBits and through GetDIBits.
TEST_P(BmpFixture, GivesTheScriptsPixelsEveryWay)
{
    const Fixture& f = GetParam();
    const std::string name = f.file.substr(0, f.file.size() - 4);
    const std::string file = ReadFile(kBitmaps + f.file);
    ASSERT_GT(file.size(), 26u);
    HMODULE module = GetModuleHandleA(NULL);

    HBITMAP loaded = LoadBitmapA(module, name.c_str());
    ASSERT_NE(nullptr, loaded) << QvModuleResourceError(NULL);
    {
        MemoryBitmap memory(loaded);
        EXPECT_EQ(f.pixels, Hex(memory.Pixels(f.width, f.height))) << "LoadBitmap";
        // GetDIBits in 24 bits, rows top-down.
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), f.width, -f.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<BYTE> rows(size_t((f.width * 3 + 3) / 4 * 4 * f.height));
        ASSERT_EQ(f.height, GetDIBits(memory.dc, loaded, 0, UINT(f.height), rows.data(), &info, DIB_RGB_COLORS));
        std::vector<COLORREF> read;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const BYTE* p = rows.data() + size_t(y * ((f.width * 3 + 3) / 4 * 4) + x * 3);
                read.push_back(RGB(p[2], p[1], p[0]));
            }
        EXPECT_EQ(f.pixels, Hex(read)) << "GetDIBits";
    }

    HRSRC resource = FindResourceA(module, name.c_str(), RT_BITMAP);
    ASSERT_NE(nullptr, resource) << GetLastError();
    const BYTE* dib = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    ASSERT_NE(nullptr, dib);
    DWORD offset = 0;
    std::memcpy(&offset, file.data() + 10, 4);
    const std::string rows = file.substr(offset);
    const size_t header = SizeofResource(module, resource) - rows.size();
    EXPECT_EQ(file.substr(14, header), std::string(reinterpret_cast<const char*>(dib), header))
        << "the file's header and table";
    EXPECT_EQ(rows, std::string(reinterpret_cast<const char*>(dib) + header, rows.size())) << "then its rows";

    MemoryBitmap target(f.width, f.height, 24);
    EXPECT_EQ(f.height, StretchDIBits(target.dc, 0, 0, f.width, f.height, 0, 0, f.width, f.height, file.data() + offset,
                                      reinterpret_cast<const BITMAPINFO*>(file.data() + 14), DIB_RGB_COLORS, SRCCOPY));
    EXPECT_EQ(f.pixels, Hex(target.Pixels(f.width, f.height))) << "StretchDIBits";
    MemoryBitmap again(f.width, f.height, 24);
    EXPECT_EQ(f.height, SetDIBitsToDevice(again.dc, 0, 0, DWORD(f.width), DWORD(f.height), 0, 0, 0, UINT(f.height),
                                          file.data() + offset, reinterpret_cast<const BITMAPINFO*>(file.data() + 14),
                                          DIB_RGB_COLORS));
    EXPECT_EQ(f.pixels, Hex(again.Pixels(f.width, f.height))) << "SetDIBitsToDevice";
}

INSTANTIATE_TEST_SUITE_P(Files, BmpFixture, ::testing::ValuesIn(Fixtures()));

// A file whose headers do not fit what it holds gives no bitmap and no data;
// a file that is not there gives a black bitmap of the statement's size.
TEST_F(GdiCase, BitmapResourcesThatDoNotFitGiveNone)
{
    HMODULE module = GetModuleHandleA(NULL);
    for (const char* name : {"bad-colours", "bad-rows", "bad-offset", "bad-size", "bad-header", "bad-planes"}) {
        SetLastError(0);
        EXPECT_EQ(nullptr, LoadBitmapA(module, name)) << name;
        EXPECT_EQ(DWORD(ERROR_INVALID_DATA), GetLastError()) << name;
        EXPECT_EQ(nullptr, FindResourceA(module, name, RT_BITMAP)) << name;
        const std::string file = ReadFile(kBitmaps + name + ".bmp");
        std::vector<BYTE> dib;
        EXPECT_FALSE(QvPackedDibOfBmpFile(std::vector<BYTE>(file.begin(), file.end()), dib)) << name;
    }
    HBITMAP blank = HBITMAP(LoadImageA(module, "not-shipped", IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(nullptr, blank);
    BITMAP info{};
    GetObjectA(blank, sizeof info, &info);
    EXPECT_EQ(8, info.bmWidth);
    EXPECT_EQ(4, info.bmHeight);
    DeleteObject(blank);
    const WCHAR wide[] = {'b', 'i', 't', 's', '2', '4', '-', 'c', 'o', 'r', 'e', 0};
    HBITMAP stretched = HBITMAP(LoadImageW(module, wide, IMAGE_BITMAP, 10, 6, 0));
    ASSERT_NE(nullptr, stretched);
    {
        MemoryBitmap memory(stretched);
        EXPECT_EQ(RGB(255, 0, 0), GetPixel(memory.dc, 1, 1)) << "the top-left pixel, twice its size";
        EXPECT_EQ(RGB(0, 255, 0), GetPixel(memory.dc, 2, 0));
    }
}

// ---- counting GDI objects ---------------------------------------------------

// Each create and delete of a bitmap, brush, pen, font and memory DC moves
// the count by one, a selection does not, and deleting what a DC holds fails.
TEST_F(GdiCase, GdiObjectsCountAsWindowsCountsThem)
{
    LOGFONTA logical{};
    logical.lfHeight = -12;
    std::strcpy(logical.lfFaceName, "Arial");
    HDC dc = NULL;
    HGDIOBJ bitmap = NULL, brush = NULL, pen = NULL, font = NULL, oldBitmap = NULL, oldBrush = NULL, oldPen = NULL,
            oldFont = NULL;
    struct Step {
        const char* label;
        std::function<void()> run;
        int delta;
    };
    const std::vector<Step> steps = {
        {"memory DC", [&] { dc = CreateCompatibleDC(NULL); }, 1},
        {"bitmap", [&] { bitmap = CreateCompatibleBitmap(dc, 4, 4); }, 1},
        {"brush", [&] { brush = CreateSolidBrush(RGB(1, 2, 3)); }, 1},
        {"pen", [&] { pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3)); }, 1},
        {"font", [&] { font = CreateFontIndirectA(&logical); }, 1},
        {"stock object", [&] { GetStockObject(GRAY_BRUSH); }, 0},
        {"select bitmap", [&] { oldBitmap = SelectObject(HDC(dc), bitmap); }, 0},
        {"select brush", [&] { oldBrush = SelectObject(HDC(dc), brush); }, 0},
        {"select pen", [&] { oldPen = SelectObject(HDC(dc), pen); }, 0},
        {"select font", [&] { oldFont = SelectObject(HDC(dc), font); }, 0},
        {"delete selected bitmap", [&] { EXPECT_FALSE(DeleteObject(bitmap)); }, 0},
        {"deselect", [&] {
             SelectObject(dc, oldBitmap);
             SelectObject(dc, oldBrush);
             SelectObject(dc, oldPen);
             SelectObject(dc, oldFont);
         }, 0},
        {"delete bitmap", [&] { EXPECT_TRUE(DeleteObject(bitmap)); }, -1},
        {"delete brush", [&] { EXPECT_TRUE(DeleteObject(brush)); }, -1},
        {"delete pen", [&] { EXPECT_TRUE(DeleteObject(pen)); }, -1},
        {"delete font", [&] { EXPECT_TRUE(DeleteObject(font)); }, -1},
        {"delete memory DC", [&] { EXPECT_TRUE(DeleteDC(dc)); }, -1},
    };
    for (const Step& step : steps) {
        const DWORD before = GdiObjects();
        step.run();
        EXPECT_EQ(long(before) + step.delta, long(GdiObjects())) << step.label;
    }
    EXPECT_EQ(0u, GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
}

HBITMAP g_forgotten = NULL;

// The check at a case's end catches the bitmap a case forgets.
TEST(GdiCaseEnd, FailsForAForgottenBitmap)
{
    class Forgetful : public GdiCase
    {
    public:
        void TestBody() override { g_forgotten = CreateBitmap(1, 1, 1, 1, nullptr); }
        void Run()
        {
            SetUp();
            TestBody();
            TearDown();
        }
    };
    EXPECT_NONFATAL_FAILURE(Forgetful().Run(), "GDI objects left at the case's end");
    EXPECT_TRUE(DeleteObject(g_forgotten));
}

// ---- onto windows and paper -------------------------------------------------

LRESULT CALLBACK DrawsTheFixture(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_DRAWITEM)
        return DefWindowProcA(window, message, wParam, lParam);
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    MemoryBitmap picture(LoadBitmapA(GetModuleHandleA(NULL), "bits24-info-bottomup"));
    // The 5 x 3 picture four times its size.
    StretchBlt(item->hDC, 0, 0, 20, 12, picture.dc, 0, 0, 5, 3, SRCCOPY);
    return TRUE;
}

struct SnapshotCase {
    const char* label;
    DWORD style;
    int scale;   // of the picture in the control
};

std::ostream& operator<<(std::ostream& out, const SnapshotCase& c)
{
    return out << c.label;
}

class StaticSnapshot : public GdiCase, public ::testing::WithParamInterface<SnapshotCase> {};

// A static control shows a bitmap, its own (SS_BITMAP) or one its parent
// draws (SS_OWNERDRAW): the window's picture has the bitmap's pixels at the
// control's place.
TEST_P(StaticSnapshot, ShowsTheBitmapsPixels)
{
    const SnapshotCase& c = GetParam();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &DrawsTheFixture;
    windowClass.lpszClassName = "QvDrawsTheFixture";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "QvDrawsTheFixture", "", WS_POPUP, 0, 0, 60, 40, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, window);
    HWND control = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | c.style, 10, 8, 20, 12, window, HMENU(7),
                                   NULL, NULL);
    ASSERT_NE(nullptr, control);
    HBITMAP own = c.style == SS_BITMAP ? LoadBitmapA(GetModuleHandleA(NULL), "bits24-info-bottomup") : NULL;
    SendMessageA(control, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(own));
    const std::string path = std::string(QV_GDI_ARTEFACTS) + "/StaticBitmap-" + std::to_string(c.style) + ".png";
    std::string error;
    ::mkdir(QV_GDI_ARTEFACTS, 0755);
    ASSERT_TRUE(QvSnapshotWindow(window, path, error)) << error;
    DestroyWindow(window);
    DeleteObject(own);
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(png));
    const unsigned char* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    auto at = [&](int x, int y) {
        const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
        return RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
    };
    const std::vector<COLORREF> picture = Colors(Fixtures()[7].pixels);   // bits24-info-bottomup
    ASSERT_EQ("bits24-info-bottomup.bmp", Fixtures()[7].file);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(picture[size_t(y * 5 + x)], at(10 + x * c.scale + c.scale / 2, 8 + y * c.scale + c.scale / 2))
                << x << "," << y;
    cairo_surface_destroy(png);
}

INSTANTIATE_TEST_SUITE_P(Controls, StaticSnapshot,
                         ::testing::Values(SnapshotCase{"its own bitmap", SS_BITMAP, 1},
                                           SnapshotCase{"drawn by its parent", SS_OWNERDRAW, 4}));

} // namespace
