// Bitmaps added to an image list against the pixels the list draws of each
// image: the strip's own where the mask lets them through, the background
// elsewhere, whether they land in a bitmap or in a picture rendered later.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

const COLORREF kTeal = RGB(0, 128, 128);
const COLORREF kGround = RGB(0, 255, 0);

// Two 4x4 images side by side; T is the mask colour, as the agent's strip
// uses it.
const char* const kStrip[] = {
    "TRRTBBBB",
    "RWRRBTTB",
    "RRKRBTTB",
    "TRRTBBBW",
};
const int kSize = 4;

COLORREF ColourOf(char letter)
{
    switch (letter) {
    case 'T': return kTeal;
    case 'R': return RGB(255, 0, 0);
    case 'B': return RGB(0, 0, 255);
    case 'W': return RGB(255, 255, 255);
    default: return RGB(0, 0, 0);
    }
}

HBITMAP StripBitmap()
{
    std::vector<BYTE> bits;
    for (const char* row : kStrip)
        for (int x = 0; x < 2 * kSize; ++x) {
            const COLORREF c = ColourOf(row[x]);
            bits.insert(bits.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
        }
    return CreateBitmap(2 * kSize, kSize, 1, 32, bits.data());
}

// The monochrome mask of the strip: 1 where it shows the mask colour.
HBITMAP StripMask()
{
    std::vector<BYTE> bits;
    for (const char* row : kStrip) {
        BYTE byte = 0;
        for (int x = 0; x < 2 * kSize; ++x)
            if (row[x] == 'T')
                byte |= BYTE(0x80 >> x);
        bits.insert(bits.end(), {byte, 0});   // rows of whole words
    }
    return CreateBitmap(2 * kSize, kSize, 1, 1, bits.data());
}

enum class Adding { MaskColour, CornerColour, MaskBitmap, NoMaskBitmap };

struct ImageListDrawCase {
    const char* name;
    UINT flags;
    Adding adding;
    UINT style;
    bool masked;        // the mask colour's pixels let the background through
};

void PrintTo(const ImageListDrawCase& c, std::ostream* out)
{
    *out << c.name;
}

// A bitmap of 10x8 pixels of the background colour, selected into a DC.
struct Ground {
    Ground()
    {
        dc = CreateCompatibleDC(NULL);
        bitmap = CreateBitmap(10, 8, 1, 32, NULL);
        old = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(kGround);
        const RECT all{0, 0, 10, 8};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Ground()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

class ImageListDraw : public ::testing::TestWithParam<ImageListDrawCase> {};

TEST_P(ImageListDraw, DrawsEachImageOfTheStripThroughItsMask)
{
    const ImageListDrawCase& c = GetParam();
    HIMAGELIST list = ImageList_Create(kSize, kSize, ILC_COLOR24 | c.flags, 2, 0);
    ASSERT_NE(nullptr, list);
    HBITMAP strip = StripBitmap();
    HBITMAP mask = c.adding == Adding::MaskBitmap ? StripMask() : NULL;
    int first = -1;
    switch (c.adding) {
    case Adding::MaskColour: first = ImageList_AddMasked(list, strip, kTeal); break;
    case Adding::CornerColour: first = ImageList_AddMasked(list, strip, CLR_DEFAULT); break;
    case Adding::MaskBitmap:
    case Adding::NoMaskBitmap: first = ImageList_Add(list, strip, mask); break;
    }
    ASSERT_EQ(0, first);
    ASSERT_EQ(2, ImageList_GetImageCount(list));
    // The list keeps copies: the caller deletes its bitmaps.
    DeleteObject(strip);
    if (mask)
        DeleteObject(mask);

    for (const bool recorded : {false, true}) {
        for (int image = 0; image < 2; ++image) {
            Ground ground;
            if (recorded) {
                // Drawn into a picture, which a bitmap then renders.
                HDC picture = CreateCompatibleDC(NULL);
                ASSERT_TRUE(ImageList_Draw(list, image, picture, 3, 2, c.style));
                ASSERT_TRUE(BitBlt(ground.dc, 0, 0, 10, 8, picture, 0, 0, SRCCOPY));
                DeleteDC(picture);
            } else {
                ASSERT_TRUE(ImageList_Draw(list, image, ground.dc, 3, 2, c.style));
            }
            std::string seen, expected;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 10; ++x) {
                    const bool inside = x >= 3 && x < 3 + kSize && y >= 2 && y < 2 + kSize;
                    const char letter = inside ? kStrip[y - 2][image * kSize + x - 3] : 'G';
                    const COLORREF want = letter == 'G' || (c.masked && letter == 'T') ? kGround : ColourOf(letter);
                    expected += std::to_string(want) + (x == 9 ? "\n" : " ");
                    seen += std::to_string(GetPixel(ground.dc, x, y)) + (x == 9 ? "\n" : " ");
                }
            }
            EXPECT_EQ(expected, seen) << c.name << ", image " << image << (recorded ? ", rendered" : ", onto a bitmap");
        }
    }
    HDC dc = CreateCompatibleDC(NULL);
    EXPECT_FALSE(ImageList_Draw(list, 2, dc, 0, 0, c.style));
    EXPECT_EQ("", QvGdiDisplayList(dc));
    DeleteDC(dc);
    ImageList_Destroy(list);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageListDraw, ::testing::Values(
    ImageListDrawCase{.name = "mask colour, transparent", .flags = ILC_MASK, .adding = Adding::MaskColour,
                      .style = ILD_TRANSPARENT, .masked = true},
    // A list has no background colour of its own: a normal drawing is
    // transparent too.
    ImageListDrawCase{.name = "mask colour, normal", .flags = ILC_MASK, .adding = Adding::MaskColour,
                      .style = ILD_NORMAL, .masked = true},
    ImageListDrawCase{.name = "the top-left pixel's colour", .flags = ILC_MASK, .adding = Adding::CornerColour,
                      .style = ILD_NORMAL, .masked = true},
    ImageListDrawCase{.name = "mask bitmap", .flags = ILC_MASK, .adding = Adding::MaskBitmap,
                      .style = ILD_TRANSPARENT, .masked = true},
    ImageListDrawCase{.name = "no mask bitmap", .flags = ILC_MASK, .adding = Adding::NoMaskBitmap,
                      .style = ILD_TRANSPARENT, .masked = false},
    ImageListDrawCase{.name = "a list without masks", .flags = 0, .adding = Adding::MaskColour,
                      .style = ILD_TRANSPARENT, .masked = false}));

// A strip whose copies would together pass the largest bitmap is refused
// whole, though each image alone would fit; a DC that is none draws nothing.
TEST(ImageList, RefusesCopiesPastThePixelLimitAndDrawsOnlyOnADc)
{
    // Images twice the strip's height: each takes the strip's pixels.
    HIMAGELIST list = ImageList_Create(kSize, 2 * kSize, ILC_COLOR24 | ILC_MASK, 2, 0);
    HBITMAP strip = StripBitmap();
    const size_t limit = QvSetBitmapPixelLimit(3 * kSize * kSize);
    SetLastError(0);
    EXPECT_EQ(-1, ImageList_AddMasked(list, strip, kTeal));
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    EXPECT_EQ(0, ImageList_GetImageCount(list));
    QvSetBitmapPixelLimit(limit);
    ASSERT_EQ(0, ImageList_AddMasked(list, strip, kTeal));
    EXPECT_FALSE(ImageList_Draw(list, 0, NULL, 0, 0, ILD_TRANSPARENT));
    DeleteObject(strip);
    ImageList_Destroy(list);
}

} // namespace
