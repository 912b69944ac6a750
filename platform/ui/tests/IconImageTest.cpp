// Icon and cursor files against the pixels read from them, and icons drawn
// through GDI: what a picture of a window shows of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/IconImage.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"
#include "testing/MachineFolder.h"

namespace {

// Low byte first, as icon files store their numbers: 0x1234 becomes 34 12. Bits above the
// sixteenth are dropped.
void Put16(std::vector<BYTE>& bytes, DWORD value)
{
    bytes.push_back(BYTE(value));
    bytes.push_back(BYTE(value >> 8));
}

// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
void Put32(std::vector<BYTE>& bytes, DWORD value)
{
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

// One image of a file: its size and bits a pixel, its pixels top row first
// (0xAARRGGBB for 24 and 32 bits, palette indices else) and its mask (1:
// transparent).
struct TImage {
    int width;
    int height;
    int bits;
    // Row after row from the top, so pixel (x, y) is at y * width + x; the mask uses the same
    // order and needs as many entries.
    std::vector<DWORD> pixels;
    std::vector<int> mask;
    // Colours as 0x00RRGGBB, which written low byte first gives the blue, green, red, zero order
    // of the file. Empty for 24 and 32 bits.
    std::vector<DWORD> palette;
};

// The image's bytes as an icon file stores them: header, palette, colour
// rows and mask rows bottom-up, each row padded to four bytes.
std::vector<BYTE> ImageBytes(const TImage& image)
{
    std::vector<BYTE> bytes;
    // The size of the bitmap header itself.
    Put32(bytes, 40);
    Put32(bytes, DWORD(image.width));
    // The height in an icon's header covers the colour rows and the mask rows together, so it is
    // twice the image's.
    Put32(bytes, DWORD(image.height * 2));
    Put16(bytes, 1);
    Put16(bytes, DWORD(image.bits));
    // The header's six remaining fields; the fifth is the number of palette colours and the others
    // stay 0.
    for (int i = 0; i < 6; ++i)
        Put32(bytes, i == 4 ? DWORD(image.palette.size()) : 0);
    for (DWORD colour : image.palette)
        Put32(bytes, colour);
    // Rounds the row's bits up to whole groups of 32. Two pixels of 24 bits are 48 bits: (48 + 31)
    // / 32 = 2 groups, or 8 bytes.
    const size_t stride = (size_t(image.width) * size_t(image.bits) + 31) / 32 * 4;
    for (int y = image.height - 1; y >= 0; --y) {
        std::vector<BYTE> row(stride);
        for (int x = 0; x < image.width; ++x) {
            const DWORD value = image.pixels[size_t(y * image.width + x)];
            if (image.bits == 32) {
                // Lowest byte first, so 0xFFFF0000 is stored as 00 00 FF FF: blue, green, red,
                // alpha.
                for (int b = 0; b < 4; ++b)
                    row[size_t(x) * 4 + size_t(b)] = BYTE(value >> (8 * b));
            } else if (image.bits == 24) {
                for (int b = 0; b < 3; ++b)
                    row[size_t(x) * 3 + size_t(b)] = BYTE(value >> (8 * b));
            } else {
                const size_t bit = size_t(x) * size_t(image.bits);
                // Pixels smaller than a byte fill it from the high end. At 4 bits, x = 0 is
                // shifted by 4 into the upper half and x = 1 by 0 into the lower; at 8 bits the
                // shift is always 0.
                row[bit / 8] |= BYTE(value << (8 - image.bits - int(bit % 8)));
            }
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    const size_t maskStride = (size_t(image.width) + 31) / 32 * 4;
    for (int y = image.height - 1; y >= 0; --y) {
        std::vector<BYTE> row(maskStride);
        // One bit a pixel, leftmost in the highest: for x = 1 the bit is 0x40 of the first byte.
        for (int x = 0; x < image.width; ++x)
            if (image.mask[size_t(y * image.width + x)])
                row[size_t(x) / 8] |= BYTE(0x80 >> (x % 8));
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

// Builds a whole file: a 6-byte header, a 16-byte directory entry for each image, then the images
// in the same order. Type 1 is an icon and 2 a cursor; other values serve to make a file that must
// be refused.
std::vector<BYTE> IconFile(const std::vector<TImage>& images, int type = 1)
{
    std::vector<BYTE> file;
    Put16(file, 0);
    Put16(file, DWORD(type));
    Put16(file, DWORD(images.size()));
    std::vector<std::vector<BYTE>> bodies;
    // The first image starts right after the directory, at 22 for one image and 38 for two.
    size_t offset = 6 + 16 * images.size();
    for (const TImage& image : images) {
        bodies.push_back(ImageBytes(image));
        file.push_back(BYTE(image.width));
        file.push_back(BYTE(image.height));
        file.push_back(0);
        file.push_back(0);
        // In a cursor's entry these two fields are the hot spot, so the cursor case carries 1 and
        // 32 there.
        Put16(file, 1);
        Put16(file, DWORD(image.bits));
        Put32(file, DWORD(bodies.back().size()));
        Put32(file, DWORD(offset));
        // Each entry points behind the images before it, so the bodies must be appended below in
        // this same order and without gaps.
        offset += bodies.back().size();
    }
    for (const auto& body : bodies)
        file.insert(file.end(), body.begin(), body.end());
    return file;
}

const DWORD kRed = 0xFFFF0000u;
const DWORD kBlue = 0xFF0000FFu;

// Two by two: red, clear / blue, red.
const TImage kAlpha{2, 2, 32, {kRed, 0x00000000u, kBlue, kRed}, {0, 1, 0, 0}, {}};
// The alpha bytes are all 0, so only the mask can tell which pixel is clear. That pixel has a
// colour, 0x123456, which must not show.
const TImage kNoAlpha{2, 2, 32, {0x00FF0000u, 0x00123456u, 0x000000FFu, 0x00FF0000u}, {0, 1, 0, 0}, {}};
const TImage kTrueColour{2, 2, 24, {0xFF0000u, 0x123456u, 0x0000FFu, 0xFF0000u}, {0, 1, 0, 0}, {}};
// Palette index 1 is red and 2 is blue; the clear pixel uses index 0.
const TImage kEightBits{2, 2, 8, {1, 0, 2, 1}, {0, 1, 0, 0}, {0x000000u, 0xFF0000u, 0x0000FFu}};
const TImage kFourBits{2, 2, 4, {1, 0, 2, 1}, {0, 1, 0, 0}, {0x000000u, 0xFF0000u, 0x0000FFu}};
// With two colours only, the clear pixel shares index 0 with the blue one, and the mask alone
// tells them apart.
const TImage kOneBit{2, 2, 1, {1, 0, 0, 1}, {0, 1, 0, 0}, {0x0000FFu, 0xFF0000u}};
// Blue all over, so a result taken from this image is known by its colour, whatever it is scaled
// to.
const TImage kFour{4, 4, 32, std::vector<DWORD>(16, kBlue), std::vector<int>(16, 0), {}};

struct DecodeCase {
    const char* name;
    std::vector<BYTE> file;
    int width;
    int height;
    bool ok;
    std::vector<DWORD> pixels;   // of an image read
};

class IconDecode : public ::testing::TestWithParam<DecodeCase> {};

// Takes its bytes by value, so shortening them leaves the caller's file alone.
std::vector<BYTE> Cut(std::vector<BYTE> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Puts the 8 bytes of a PNG signature where the image's bitmap header would start: 22 is the
// 6-byte file header plus one directory entry.
std::vector<BYTE> WithPngImage()
{
    std::vector<BYTE> file = IconFile({kAlpha});
    const std::string signature = "\x89PNG\r\n\x1a\n";
    std::copy(signature.begin(), signature.end(), file.begin() + 22);
    return file;
}

std::vector<BYTE> WithBits(int bits)
{
    std::vector<BYTE> file = IconFile({kAlpha});
    // The bit count is 14 bytes into the bitmap header. Only the image's own header changes; the
    // directory entry still says 32.
    file[22 + 14] = BYTE(bits);
    return file;
}

// What each two-by-two image must decode to, whatever its depth: opaque colours with full alpha,
// and plain 0 for the clear pixel even if the file had a colour there.
const std::vector<DWORD> kShown{kRed, 0, kBlue, kRed};

} // namespace

TEST_P(IconDecode, GivesThePixelsOrRefuses)
{
    const auto& c = GetParam();
    TIconPixels pixels;
    std::string error;
    EXPECT_EQ(c.ok, QvDecodeIconFile(c.file, c.width, c.height, pixels, error)) << error;
    // A refusal must give a reason as well; the pixels are compared only after a success.
    if (c.ok)
        EXPECT_EQ(c.pixels, pixels.argb);
    else
        EXPECT_FALSE(error.empty());
}

// A size of 0 asks for the image's own. At 1x1 no image fits exactly, so the larger one is scaled
// although it comes second; at 4x2 each column is doubled. One image makes a file of 22 + 40 + 16
// + 8 = 86 bytes, so a cut at 12 falls within the directory entry and one at 70 within the colour
// rows.
INSTANTIATE_TEST_SUITE_P(Cases, IconDecode, ::testing::Values(
    DecodeCase{"Alpha", IconFile({kAlpha}), 2, 2, true, kShown},
    DecodeCase{"WithoutAlphaTheMaskSays", IconFile({kNoAlpha}), 2, 2, true, kShown},
    DecodeCase{"TrueColour", IconFile({kTrueColour}), 2, 2, true, kShown},
    DecodeCase{"EightBits", IconFile({kEightBits}), 2, 2, true, kShown},
    DecodeCase{"FourBits", IconFile({kFourBits}), 2, 2, true, kShown},
    DecodeCase{"OneBit", IconFile({kOneBit}), 2, 2, true, kShown},
    DecodeCase{"Cursor", IconFile({kAlpha}, 2), 2, 2, true, kShown},
    DecodeCase{"OwnSize", IconFile({kAlpha}), 0, 0, true, kShown},
    DecodeCase{"TheSameSizeAmongOthers", IconFile({kFour, kAlpha}), 2, 2, true, kShown},
    DecodeCase{"TheLargestScaled", IconFile({kAlpha, kFour}), 1, 1, true, {kBlue}},
    DecodeCase{"ScaledUp", IconFile({kAlpha}), 4, 2, true, {kRed, kRed, 0, 0, kBlue, kBlue, kRed, kRed}},
    DecodeCase{"Empty", {}, 2, 2, false, {}},
    DecodeCase{"NoIconType", IconFile({kAlpha}, 3), 2, 2, false, {}},
    DecodeCase{"NoImage", IconFile({}), 2, 2, false, {}},
    DecodeCase{"DirectoryCut", Cut(IconFile({kAlpha}), 12), 2, 2, false, {}},
    DecodeCase{"ImageCut", Cut(IconFile({kAlpha}), 70), 2, 2, false, {}},
    DecodeCase{"PngImage", WithPngImage(), 2, 2, false, {}},
    DecodeCase{"SixteenBits", WithBits(16), 2, 2, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

class IconDrawing : public ::testing::Test {
protected:
    // The icon of a file of the machine, loaded as a program loads its own.
    HICON Load(const std::vector<BYTE>& bytes, const char* name)
    {
        HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        // Not fatal, as this function returns a value; a failure here shows up again in the
        // caller's check.
        EXPECT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, NULL));
        // Closed before loading, so that the file is complete and can be opened for reading.
        CloseHandle(file);
        return HICON(LoadImageA(NULL, name, IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    }

    MachineFolder m_machine;
};

} // namespace

TEST_F(IconDrawing, PaintsEachRunOfAColourAndLeavesTheClearPixels)
{
    HICON icon = Load(IconFile({kAlpha}), "C:\\alpha.ico");
    ASSERT_NE(nullptr, icon);
    HDC dc = CreateCompatibleDC(NULL);
    // A width and height of 0 with DI_NORMAL draw the icon at its own two by two.
    ASSERT_TRUE(DrawIconEx(dc, 10, 20, icon, 0, 0, 0, NULL, DI_NORMAL));
    // Three rectangles for four pixels: the clear one at (11, 20) leaves no trace.
    EXPECT_EQ("FillRect 10 20 11 21 brush=BS_SOLID,#FF0000 map=MM_TEXT\n"
              "FillRect 10 21 11 22 brush=BS_SOLID,#0000FF map=MM_TEXT\n"
              "FillRect 11 21 12 22 brush=BS_SOLID,#FF0000 map=MM_TEXT\n",
              QvGdiDisplayList(dc));
    DeleteDC(dc);

    // Scaled, the runs join; an image list draws it at its own size.
    dc = CreateCompatibleDC(NULL);
    // The list's images are 4x4, so each pixel of the icon becomes a 2x2 block. Equal neighbours
    // in a row join into one rectangle, but rows do not join, which gives one rectangle in each of
    // the first two rows and two in each of the last two.
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 0);
    ASSERT_EQ(0, ImageList_AddIcon(list, icon));
    ASSERT_TRUE(ImageList_Draw(list, 0, dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ("FillRect 0 0 2 1 brush=BS_SOLID,#FF0000 map=MM_TEXT\n"
              "FillRect 0 1 2 2 brush=BS_SOLID,#FF0000 map=MM_TEXT\n"
              "FillRect 0 2 2 3 brush=BS_SOLID,#0000FF map=MM_TEXT\n"
              "FillRect 2 2 4 3 brush=BS_SOLID,#FF0000 map=MM_TEXT\n"
              "FillRect 0 3 2 4 brush=BS_SOLID,#0000FF map=MM_TEXT\n"
              "FillRect 2 3 4 4 brush=BS_SOLID,#FF0000 map=MM_TEXT\n",
              QvGdiDisplayList(dc));
    ImageList_Destroy(list);
    DeleteDC(dc);
}

// An icon whose file is missing or no icon draws nothing and says why; an
// image list shows its place instead.
TEST_F(IconDrawing, WithoutPixelsFailsWithTheReason)
{
    // Empty bytes mean that no file is written at all; the second file is cut off inside its
    // 6-byte header.
    struct { const char* name; std::vector<BYTE> bytes; DWORD error; } cases[] = {
        {"C:\\missing.ico", {}, ERROR_FILE_NOT_FOUND},
        {"C:\\broken.ico", {0, 0, 1, 0}, ERROR_INVALID_DATA},
    };
    for (const auto& c : cases) {
        HICON icon = c.bytes.empty() ? HICON(LoadImageA(NULL, c.name, IMAGE_ICON, 0, 0, LR_LOADFROMFILE))
                                     : Load(c.bytes, c.name);
        // Loading succeeds even then: the fault is reported only when the icon is drawn.
        ASSERT_NE(nullptr, icon) << c.name;
        HDC dc = CreateCompatibleDC(NULL);
        // Cleared so that the error read after the failed drawing is the drawing's own.
        SetLastError(0);
        EXPECT_FALSE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, NULL, DI_NORMAL)) << c.name;
        EXPECT_EQ(c.error, GetLastError()) << c.name;
        EXPECT_EQ("", QvGdiDisplayList(dc)) << c.name;
        HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 0);
        ASSERT_EQ(0, ImageList_AddIcon(list, icon));
        EXPECT_TRUE(ImageList_Draw(list, 0, dc, 0, 0, ILD_TRANSPARENT));
        // Found at position 0, so the frame is the first thing on the list: the failed DrawIconEx
        // before it added nothing.
        EXPECT_EQ(0u, QvGdiDisplayList(dc).find("FrameRect 0 0 16 16 ")) << c.name;
        ImageList_Destroy(list);
        DeleteDC(dc);
    }
    // The program's own icon, whose file is not beside it.
    HICON own = LoadIconA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(128));
    ASSERT_NE(nullptr, own);
    HDC dc = CreateCompatibleDC(NULL);
    EXPECT_FALSE(DrawIconEx(dc, 0, 0, own, 0, 0, 0, NULL, DI_NORMAL));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    DeleteDC(dc);
}

// A window's picture shows the icon of a static and the images of a tree's
// items, the text of each item after its image.
TEST_F(IconDrawing, PicturesShowTheIconsOfStaticsAndTreeItems)
{
    HICON icon = Load(IconFile({kAlpha}), "C:\\alpha.ico");
    ASSERT_NE(nullptr, icon);
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, NULL, NULL, NULL, NULL);
    HWND image = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, 5, 6, 2, 2, parent, NULL, NULL, NULL);
    SendMessageA(image, STM_SETICON, WPARAM(icon), 0);
    HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE, 50, 0, 150, 100, parent, NULL, NULL, NULL);
    HIMAGELIST list = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 1, 0);
    ASSERT_EQ(0, ImageList_AddIcon(list, icon));
    SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, LPARAM(list));
    TVINSERTSTRUCTA insert{};
    insert.hParent = TVI_ROOT;
    // Both image fields are marked valid and stay 0 from the empty record, so the item shows the
    // list's first image whether selected or not.
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<char*>("Page");
    ASSERT_NE(nullptr, HTREEITEM(SendMessageA(tree, TVM_INSERTITEMA, 0, LPARAM(&insert))));

    HDC dc = QvSnapshotDC(parent);
    const std::string picture = QvGdiDisplayList(dc);
    DeleteDC(dc);
    // The static stands at (5, 6) in its parent, yet its icon is painted at 0 0, since each
    // window's part of the picture uses its own coordinates.
    EXPECT_NE(std::string::npos, picture.find("Window STATIC 0 \"\" 2x2\nFillRect 0 0 1 1 brush=BS_SOLID,#FF0000"))
        << picture;
    // The item's image 4 inside the tree, centred in its row; its text 3
    // after the image.
    EXPECT_NE(std::string::npos, picture.find("FillRect 4 8 5 9 brush=BS_SOLID,#FF0000")) << picture;
    EXPECT_NE(std::string::npos, picture.find("DrawText 11 2 ")) << picture;
    // Destroying the parent takes the static and the tree with it. The image list is not the
    // tree's to free, so it is destroyed separately, once the tree no longer uses it.
    DestroyWindow(parent);
    ImageList_Destroy(list);
}
