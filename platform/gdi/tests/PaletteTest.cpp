/*
 * Exercises drawing mixes, system colour brushes, logical palettes and DIBs coloured through a
 * palette, reading pixels back to judge the result. Drawing goes to small in-memory surfaces whose
 * pixels are turned into rows of letters, so an expected image can be written as a short string
 * and compared whole. Palettes and DIBs are built as raw byte records, since their layouts have a
 * variable length. The fixture compares the process's count of GDI objects before and after each
 * case, so a case has to deselect and delete its pens and palettes before it returns.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Process.h"
#include "platform/win32/WinError.h"

namespace {

DWORD GdiObjects()
{
    return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
}

// Every case deletes what it made: the process's GDI objects are back where
// they were at its end.
class PaletteCase : public ::testing::Test
{
protected:
    void SetUp() override { m_objects = GdiObjects(); }
    // Runs after the test body has returned, so the destructors of the body's local surfaces have
    // already given back their DC and bitmap when the count is taken.
    void TearDown() override { EXPECT_EQ(m_objects, GdiObjects()) << "GDI objects left at the case's end"; }

private:
    DWORD m_objects = 0;
};

// A memory DC over a 24-bit bitmap filled with one colour.
struct Surface {
    Surface(int width, int height, COLORREF fill) : dc(CreateCompatibleDC(NULL)), width(width), height(height)
    {
        // Inside this body width and height are the parameters. The members of the same names are
        // set by the initialiser list before the body starts.
        bitmap = CreateBitmap(width, height, 1, 24, nullptr);
        // The handle replaced here is kept because the destructor has to put it back before the
        // bitmap can go.
        old = SelectObject(dc, bitmap);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetPixel(dc, x, y, fill);
    }
    ~Surface()
    {
        // The bitmap leaves the DC first: GDI does not delete a bitmap that is still selected, and
        // one left over would raise the count that the fixture compares.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // The pixels as rows of characters by the legend's colours ('?' for another).
    std::string Picture(const std::vector<std::pair<char, COLORREF>>& legend) const
    {
        std::string text;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                char c = '?';
                // The loop does not stop at a match, so with a colour listed twice the later
                // letter would win. A colour missing from the legend stays '?' and shows up in the
                // failure text.
                for (const auto& [letter, color] : legend)
                    if (GetPixel(dc, x, y) == color)
                        c = letter;
                text += c;
            }
            text += '\n';
        }
        return text;
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    int width;
    int height;
};

// The picture with '.' wherever the expected one has it: pixels of no account.
std::string Masked(std::string picture, const std::string& expected)
{
    // Only positions both strings have are masked, and the length is left alone, so a picture of
    // the wrong size still differs from the expected one.
    for (size_t i = 0; i < picture.size() && i < expected.size(); ++i)
        if (expected[i] == '.')
            picture[i] = '.';
    return picture;
}

// Blue and yellow are exact complements, 0000FF and FFFF00 as red, green and blue. Inverting a
// blue pixel therefore gives yellow, and inverting it again gives blue.
const COLORREF kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0), kRed = RGB(255, 0, 0), kCyan = RGB(0, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kGreen = RGB(0, 128, 0);

// A logical palette of those colours, each entry with those flags.
struct PaletteRecord {
    PaletteRecord(const std::vector<COLORREF>& colors, BYTE flags, WORD version = 0x300)
        : bytes(sizeof(LOGPALETTE) + colors.size() * sizeof(PALETTEENTRY))
    {
        auto* palette = reinterpret_cast<LOGPALETTE*>(bytes.data());
        palette->palVersion = version;
        palette->palNumEntries = WORD(colors.size());
        PALETTEENTRY* entries = palette->palPalEntry;
        for (size_t i = 0; i < colors.size(); ++i)
            entries[i] = PALETTEENTRY{GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i]), flags};
    }
    // The pointer leads into this record's own bytes and lives as long as the record. A temporary
    // passed straight to CreatePalette lasts until that call's full expression ends.
    const LOGPALETTE* get() const { return reinterpret_cast<const LOGPALETTE*>(bytes.data()); }
    std::vector<BYTE> bytes;
};

// ---- mixes of lines ---------------------------------------------------------

TEST_F(PaletteCase, NotMixInvertsThePixelsALineCoversAndCopyPenDrawsThePen)
{
    struct MixCase {
        const char* label;
        int mix;
        std::vector<POINT> points;   // one point more than the lines drawn
        std::string picture;         // B blue, Y yellow (its complement), R the red pen
    };
    // A line leaves out its last point: from (1,1) to (5,1) it covers x 1 to 4. In the polyline
    // the corners (3,0) and (3,2) each belong to one segment only. Were a corner drawn twice, the
    // second inversion would turn it back to blue and the picture would show a gap.
    const MixCase cases[] = {
        {"a row, its last point not drawn", R2_NOT, {{1, 1}, {5, 1}}, "BBBBBB\nBYYYYB\nBBBBBB\n"},
        {"a column", R2_NOT, {{2, 0}, {2, 3}}, "BBYBBB\nBBYBBB\nBBYBBB\n"},
        {"a polyline turns, each pixel once", R2_NOT, {{0, 0}, {3, 0}, {3, 2}, {5, 2}},
         "YYYYBB\nBBBYBB\nBBBYYB\n"},
        // The ends of a line drawn with the pen's colour are smoothed.
        {"copy pen", R2_COPYPEN, {{1, 1}, {5, 1}}, "BBBBBB\nB.RRR.\nBBBBBB\n"},
    };
    for (const MixCase& c : cases) {
        Surface surface(6, 3, kBlue);
        HPEN pen = CreatePen(PS_SOLID, 1, kRed);
        HGDIOBJ oldPen = SelectObject(surface.dc, pen);
        // SetROP2 answers with the mix it replaces, which for a new DC is the copy pen.
        EXPECT_EQ(R2_COPYPEN, SetROP2(surface.dc, c.mix)) << c.label;
        EXPECT_EQ(c.mix, GetROP2(surface.dc)) << c.label;
        // Two points take the MoveToEx and LineTo path and more take Polyline, so both ways of
        // drawing are held to the same rule about end points.
        if (c.points.size() == 2) {
            MoveToEx(surface.dc, c.points[0].x, c.points[0].y, nullptr);
            EXPECT_TRUE(LineTo(surface.dc, c.points[1].x, c.points[1].y)) << c.label;
        } else {
            EXPECT_TRUE(Polyline(surface.dc, c.points.data(), int(c.points.size()))) << c.label;
        }
        EXPECT_EQ(c.picture, Masked(surface.Picture({{'B', kBlue}, {'Y', kYellow}, {'R', kRed}}), c.picture))
            << c.label;
        // The pen has to leave the DC before it is deleted, and the surface outlives this line
        // until the end of the loop body.
        SelectObject(surface.dc, oldPen);
        DeleteObject(pen);
    }
    Surface surface(1, 1, kBlue);
    SetLastError(0);
    EXPECT_EQ(0, SetROP2(surface.dc, R2_XORPEN));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(R2_COPYPEN, GetROP2(surface.dc)) << "a mix refused changes nothing";
}

// ---- system colour brushes --------------------------------------------------

TEST_F(PaletteCase, SystemColourBrushesAreTheColoursAndAreNeverDeleted)
{
    for (int index : {COLOR_BTNFACE, COLOR_WINDOW, COLOR_HIGHLIGHT, COLOR_GRAYTEXT}) {
        HBRUSH brush = GetSysColorBrush(index);
        ASSERT_NE(nullptr, brush) << index;
        // The handle is shared between callers, which is why the DeleteObject below has to refuse
        // it and why the case has nothing to clean up.
        EXPECT_EQ(brush, GetSysColorBrush(index)) << "one brush per colour";
        LOGBRUSH info{};
        EXPECT_EQ(int(sizeof info), GetObjectA(brush, sizeof info, &info));
        EXPECT_EQ(UINT(BS_SOLID), info.lbStyle);
        EXPECT_EQ(GetSysColor(index), info.lbColor) << index;
        Surface surface(2, 2, kBlack);
        const RECT all{0, 0, 2, 2};
        FillRect(surface.dc, &all, brush);
        EXPECT_EQ(GetSysColor(index), GetPixel(surface.dc, 1, 1)) << index;
        EXPECT_FALSE(DeleteObject(brush)) << index;
    }
    // An index on either side of the range of system colours gives a null handle.
    EXPECT_EQ(nullptr, GetSysColorBrush(-1));
    EXPECT_EQ(nullptr, GetSysColorBrush(31));
}

// ---- logical palettes -------------------------------------------------------

TEST_F(PaletteCase, PaletteEntriesAnimateOnlyWhereReservedAndRealisingCountsTheChanges)
{
    SetLastError(0);
    // Only the version differs from an acceptable record: 0x200 in place of the constructor's
    // default 0x300.
    EXPECT_EQ(nullptr, CreatePalette(PaletteRecord({kRed}, 0, 0x200).get()));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());

    // Entries 0 and 2 animatable.
    PaletteRecord record({kRed, kGreen, kBlue}, 0);
    // The accessor returns a const view, but the bytes beneath belong to a record that is not
    // const, so writing the flags through the cast is allowed.
    auto* entries = const_cast<PALETTEENTRY*>(record.get()->palPalEntry);
    entries[0].peFlags = entries[2].peFlags = PC_RESERVED;
    HPALETTE palette = CreatePalette(record.get());
    ASSERT_NE(nullptr, palette);
    EXPECT_EQ(DWORD(OBJ_PAL), GetObjectType(palette));
    WORD count = 0;
    // For a palette GetObject yields a 16-bit entry count and no structure, hence the WORD.
    EXPECT_EQ(int(sizeof count), GetObjectA(palette, sizeof count, &count));
    EXPECT_EQ(3, count);
    EXPECT_EQ(3u, GetPaletteEntries(palette, 0, 0, nullptr));

    Surface surface(1, 1, kBlack);
    HPALETTE first = SelectPalette(surface.dc, palette, FALSE);
    EXPECT_EQ(GetStockObject(DEFAULT_PALETTE), first) << "a DC starts with the default palette";
    EXPECT_FALSE(DeleteObject(palette)) << "selected";

    struct Step {
        const char* label;
        std::vector<COLORREF> animate;   // over entries 0 to 2
        UINT realised;                   // RealizePalette's answer after it
        std::vector<COLORREF> after;
    };
    // The steps build on one another and must stay in this order. Animating all three entries to
    // white changes 0 and 2 only, because entry 1 is not reserved, so two changes are counted. The
    // next step turns entry 0 back to red and gives entry 2 the white it already has, so the count
    // is one.
    const Step steps[] = {
        {"first realisation: every entry", {}, 3, {kRed, kGreen, kBlue}},
        {"nothing changed", {}, 0, {kRed, kGreen, kBlue}},
        {"all animated, the reserved change", {kWhite, kWhite, kWhite}, 2, {kWhite, kGreen, kWhite}},
        {"one animated back", {kRed, kWhite, kWhite}, 1, {kRed, kGreen, kWhite}},
    };
    for (const Step& s : steps) {
        if (!s.animate.empty()) {
            std::vector<PALETTEENTRY> given;
            for (COLORREF c : s.animate)
                given.push_back(PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), PC_RESERVED});
            EXPECT_TRUE(AnimatePalette(palette, 0, 3, given.data())) << s.label;
        }
        EXPECT_EQ(s.realised, RealizePalette(surface.dc)) << s.label;
        PALETTEENTRY now[3] = {};
        EXPECT_EQ(3u, GetPaletteEntries(palette, 0, 3, now)) << s.label;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(s.after[i], RGB(now[i].peRed, now[i].peGreen, now[i].peBlue)) << s.label << " entry " << i;
    }
    const PALETTEENTRY cyan{0, 255, 255, 0};
    // Entry 1 ignored animation above for want of the reserved flag, while setting it directly
    // works and counts as one change at the next realisation.
    EXPECT_EQ(1u, SetPaletteEntries(palette, 1, 1, &cyan)) << "any entry is set";
    EXPECT_EQ(1u, RealizePalette(surface.dc));
    // Starting at 2, two entries would reach index 3 in a palette of three, and the answer is that
    // none were set.
    EXPECT_EQ(0u, SetPaletteEntries(palette, 2, 2, &cyan)) << "past the end";
    EXPECT_FALSE(AnimatePalette(palette, 3, 1, &cyan));

    // With the default palette selected again, the case's own palette is free, and the
    // DeleteObject refused earlier now succeeds.
    EXPECT_EQ(palette, SelectPalette(surface.dc, first, FALSE));
    EXPECT_EQ(0u, RealizePalette(surface.dc)) << "the default palette";
    EXPECT_EQ(GDI_ERROR, RealizePalette(NULL));
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_FALSE(DeleteObject(first));
}

// A DIB of 2 by 2 pixels whose colour table holds the palette indices given,
// 16 bits each, in either header kind.
std::vector<BYTE> IndexedDib(bool core, int bitCount, const std::vector<WORD>& indices, const std::vector<BYTE>& rows)
{
    std::vector<BYTE> dib;
    if (core) {
        BITMAPCOREHEADER header{sizeof header, 2, 2, 1, WORD(bitCount)};
        dib.assign(reinterpret_cast<BYTE*>(&header), reinterpret_cast<BYTE*>(&header) + sizeof header);
    } else {
        // The information header states how many table entries follow. The core header has no such
        // field, so its table must be full: 16 indices for 4 bits, which is why that case pads its
        // list with zeros.
        BITMAPINFOHEADER header{sizeof header, 2, 2, 1, WORD(bitCount), BI_RGB, 0, 0, 0, DWORD(indices.size()), 0};
        dib.assign(reinterpret_cast<BYTE*>(&header), reinterpret_cast<BYTE*>(&header) + sizeof header);
    }
    for (WORD index : indices) {
        // Low byte first, as a WORD lies in memory on the platform: index 9 becomes 09 00.
        dib.push_back(BYTE(index));
        dib.push_back(BYTE(index >> 8));
    }
    dib.insert(dib.end(), rows.begin(), rows.end());
    return dib;
}

TEST_F(PaletteCase, PaletteColoursGiveADibsIndicesTheirEntriesColours)
{
    // Palette entries: 0 red, 1 green, 2 blue, 3 white.
    HPALETTE palette = CreatePalette(PaletteRecord({kRed, kGreen, kBlue, kWhite}, PC_RESERVED).get());
    // Rows bottom-up, each 4 bytes: pixels (0,1) (1,1) then (0,0) (1,0).
    struct DibCase {
        const char* label;
        bool core;
        int bitCount;
        std::vector<WORD> indices;
        std::vector<BYTE> rows;
        DWORD rop;
        COLORREF under;   // the surface before
        std::string picture;
    };
    // In the first case the bottom row holds pixels 3 and 2. The table maps them to palette
    // entries 0 and 1, red and green, giving "RG" as the second line. In the one-bit cases 0x40 is
    // the pixels 0, 1 and 0x80 is 1, 0. Red ANDed with cyan is black and ORed with it is white.
    const DibCase cases[] = {
        {"8 bits, information header", false, 8, {3, 2, 1, 0}, {3, 2, 0, 0, 1, 0, 0, 0}, SRCCOPY, kBlack,
         "BW\nRG\n"},
        {"4 bits, core header", true, 4, {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0x12, 0, 0, 0, 0x30, 0, 0, 0}, SRCCOPY, kBlack, "WR\nGB\n"},
        {"1 bit, an index past the palette", false, 1, {2, 9}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}, SRCCOPY, kWhite,
         "KB\nBK\n"},
        {"the mask ANDed", false, 1, {0, 3}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}, SRCAND, kCyan, "CK\nKC\n"},
        {"the sign ORed", false, 1, {0, 2}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}, SRCPAINT, kCyan, "CW\nWC\n"},
    };
    const std::vector<std::pair<char, COLORREF>> legend = {{'R', kRed},   {'G', kGreen}, {'B', kBlue}, {'W', kWhite},
                                                           {'K', kBlack}, {'C', kCyan}};
    for (const DibCase& c : cases) {
        const std::vector<BYTE> dib = IndexedDib(c.core, c.bitCount, c.indices, c.rows);
        const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
        // The pixels start right behind the header and the index table, so their place is found by
        // counting the rows back from the end, whichever header is used.
        const BYTE* bits = dib.data() + dib.size() - c.rows.size();
        Surface stretched(2, 2, c.under);
        // DIB_PAL_COLORS looks the table's indices up in the palette selected into the target DC,
        // so this must come before the drawing call. The palette is not realised here.
        HPALETTE old = SelectPalette(stretched.dc, palette, FALSE);
        EXPECT_EQ(2, StretchDIBits(stretched.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, info, DIB_PAL_COLORS, c.rop))
            << c.label;
        EXPECT_EQ(c.picture, stretched.Picture(legend)) << c.label;
        SelectPalette(stretched.dc, old, FALSE);
        // SetDIBitsToDevice takes no raster operation and simply copies, so the AND and OR cases
        // have nothing to compare there.
        if (c.rop != SRCCOPY)
            continue;
        Surface set(2, 2, c.under);
        old = SelectPalette(set.dc, palette, FALSE);
        EXPECT_EQ(2, SetDIBitsToDevice(set.dc, 0, 0, 2, 2, 0, 0, 0, 2, bits, info, DIB_PAL_COLORS)) << c.label;
        EXPECT_EQ(c.picture, set.Picture(legend)) << c.label;
        SelectPalette(set.dc, old, FALSE);
    }
    // Each surface has had its old palette put back, so the palette is selected nowhere and can be
    // deleted.
    DeleteObject(palette);
}

} // namespace
