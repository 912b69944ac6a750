// Image lists of the common controls (see CommCtrl.h): a list keeps its
// images' size and, per image, an icon's handle or its own copy of a
// bitmap's part with the part's monochrome mask, as Windows copies them; an
// icon is drawn with its pixels, a bitmap's part through its mask by BitBlt.
// Lists live in a table, so a destroyed or foreign handle is refused.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/IconImage.h"
#include "platform/ui/Resource.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

// Shared, so that a drawing keeps its bitmaps while another thread removes
// the image.
using TOwnedBitmap = std::shared_ptr<QvBitmap>;

TOwnedBitmap Own(HBITMAP bitmap)
{
    return bitmap ? TOwnedBitmap(bitmap, [](HBITMAP owned) { DeleteObject(owned); }) : nullptr;
}

// One image of a list: an icon, or a bitmap's part, black where its mask (1:
// transparent; none in a list without ILC_MASK) lets the background show.
struct TListImage {
    HICON icon = NULL;
    TOwnedBitmap image;
    TOwnedBitmap mask;
};

} // namespace

struct QvImageList {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    std::vector<TListImage> images;
};

namespace {

struct ImageListTable {
    std::mutex lock;
    std::set<QvImageList*> lists;
};

ImageListTable& Lists()
{
    static ImageListTable* table = new ImageListTable;
    return *table;
}

template <class Result, class What>
Result WithList(HIMAGELIST list, Result failed, What what)
{
    ImageListTable& table = Lists();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!table.lists.count(list))
        return failed;
    return what(*list);
}

const uint32_t kRgb = 0x00FFFFFFu;
const uint32_t kWhite = kRgb;

// A bitmap's pixels as 0x00RRGGBB, rows top-down; empty for no bitmap.
std::vector<uint32_t> PixelsOf(HBITMAP bitmap, int& width, int& height)
{
    BITMAP size{};
    if (!bitmap || GetObjectA(bitmap, sizeof size, &size) != int(sizeof size) || size.bmWidth <= 0 ||
        size.bmHeight <= 0)
        return {};
    width = int(size.bmWidth);
    height = int(size.bmHeight);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    HDC dc = CreateCompatibleDC(NULL);
    const int rows = GetDIBits(dc, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (rows != height)
        return {};
    for (uint32_t& pixel : pixels)
        pixel &= kRgb;
    return pixels;
}

uint32_t PixelOf(COLORREF colour)
{
    return uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}

// The list's copy of each cx-wide part of the image, its mask from the mask
// bitmap's white pixels or the mask colour's (CLR_DEFAULT: the top-left
// pixel's); what lies past the image is transparent, or black without a mask.
int AddBitmap(HIMAGELIST list, HBITMAP image, HBITMAP maskBitmap, COLORREF maskColour)
{
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = PixelsOf(image, width, height);
    if (pixels.empty())
        return -1;
    int maskWidth = 0, maskHeight = 0;
    const std::vector<uint32_t> maskPixels = PixelsOf(maskBitmap, maskWidth, maskHeight);
    if (maskColour == CLR_DEFAULT)
        maskColour = RGB(pixels[0] >> 16, (pixels[0] >> 8) & 0xFF, pixels[0] & 0xFF);
    auto transparent = [&](int x, int y) {
        if (x >= width || y >= height)
            return true;
        if (!maskPixels.empty())
            return x < maskWidth && y < maskHeight && maskPixels[size_t(y) * maskWidth + x] == kWhite;
        return maskColour != CLR_NONE && pixels[size_t(y) * width + x] == PixelOf(maskColour);
    };
    return WithList(list, -1, [&](QvImageList& images) {
        const bool masked = (images.flags & ILC_MASK) != 0;
        const int cx = images.cx, cy = images.cy;
        const size_t maskStride = size_t((cx + 15) / 16) * 2;
        const int first = int(images.images.size());
        const int count = std::max(1, width / cx);
        // The copies together stay within what one bitmap may hold: a list
        // of huge images would otherwise take the memory of them all.
        if (double(cx) * double(cy) * double(count) > double(QvBitmapPixelLimit())) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return -1;
        }
        for (int part = 0; part < count; ++part) {
            std::vector<BYTE> colourBits(size_t(cx) * size_t(cy) * 4, 0);
            std::vector<BYTE> maskBits(maskStride * size_t(cy), 0);
            for (int y = 0; y < cy; ++y) {
                for (int x = 0; x < cx; ++x) {
                    const int from = part * cx + x;
                    if (masked && transparent(from, y)) {
                        maskBits[size_t(y) * maskStride + size_t(x / 8)] |= BYTE(0x80 >> (x % 8));
                        continue;
                    }
                    if (from >= width || y >= height)
                        continue;
                    const uint32_t pixel = pixels[size_t(y) * width + from];
                    BYTE* at = colourBits.data() + (size_t(y) * cx + x) * 4;
                    at[0] = BYTE(pixel);
                    at[1] = BYTE(pixel >> 8);
                    at[2] = BYTE(pixel >> 16);
                }
            }
            TListImage entry;
            entry.image = Own(CreateBitmap(cx, cy, 1, 32, colourBits.data()));
            if (masked)
                entry.mask = Own(CreateBitmap(cx, cy, 1, 1, maskBits.data()));
            if (!entry.image || (masked && !entry.mask)) {
                images.images.resize(size_t(first));
                return -1;
            }
            images.images.push_back(std::move(entry));
        }
        return first;
    });
}

// The part's pixels where its mask is clear, the destination's elsewhere:
// the destination ANDed with the mask (0 black, 1 white), then ORed with the
// part, which is black where the mask is set. FALSE for a DC that is none.
BOOL DrawBitmapPart(HDC dc, int x, int y, int cx, int cy, HBITMAP image, HBITMAP mask)
{
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return FALSE;
    HGDIOBJ old = SelectObject(memory, mask ? mask : image);
    BOOL drawn = FALSE;
    if (mask) {
        const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
        const COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
        drawn = BitBlt(dc, x, y, cx, cy, memory, 0, 0, SRCAND);
        SelectObject(memory, image);
        drawn = drawn && BitBlt(dc, x, y, cx, cy, memory, 0, 0, SRCPAINT);
        SetTextColor(dc, text);
        SetBkColor(dc, back);
    } else {
        drawn = BitBlt(dc, x, y, cx, cy, memory, 0, 0, SRCCOPY);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    return drawn;
}

} // namespace

extern "C" void WINAPI InitCommonControls(void)
{
}

extern "C" BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls)
{
    return controls && controls->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

extern "C" HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    if (cx <= 0 || cy <= 0)
        return NULL;
    auto* list = new QvImageList{cx, cy, flags, {}};
    ImageListTable& table = Lists();
    std::lock_guard<std::mutex> guard(table.lock);
    table.lists.insert(list);
    return list;
}

extern "C" BOOL WINAPI ImageList_Destroy(HIMAGELIST list)
{
    ImageListTable& table = Lists();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!table.lists.erase(list))
        return FALSE;
    delete list;
    return TRUE;
}

extern "C" int WINAPI ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    return AddBitmap(list, image, mask, CLR_NONE);
}

extern "C" int WINAPI ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask)
{
    return AddBitmap(list, image, NULL, mask);
}

extern "C" int WINAPI ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    QvImageInfo info;
    if (!QvGetImageInfo(icon, &info) || info.type == IMAGE_BITMAP)
        return -1;
    return WithList(list, -1, [&](QvImageList& images) {
        TListImage entry;
        entry.icon = icon;
        if (index == -1) {
            images.images.push_back(std::move(entry));
            return int(images.images.size()) - 1;
        }
        if (index < 0 || size_t(index) >= images.images.size())
            return -1;
        images.images[size_t(index)] = std::move(entry);
        return index;
    });
}

extern "C" BOOL WINAPI ImageList_Remove(HIMAGELIST list, int index)
{
    return WithList(list, FALSE, [&](QvImageList& images) {
        if (index == -1) {
            images.images.clear();
            return TRUE;
        }
        if (index < 0 || size_t(index) >= images.images.size())
            return FALSE;
        images.images.erase(images.images.begin() + index);
        return TRUE;
    });
}

extern "C" int WINAPI ImageList_GetImageCount(HIMAGELIST list)
{
    return WithList(list, 0, [](QvImageList& images) { return int(images.images.size()); });
}

extern "C" BOOL WINAPI ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    return WithList(list, FALSE, [&](QvImageList& images) {
        if (!cx || !cy)
            return FALSE;
        *cx = images.cx;
        *cy = images.cy;
        return TRUE;
    });
}

extern "C" BOOL WINAPI ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT)
{
    int cx = 0;
    int cy = 0;
    TListImage drawn;
    const BOOL known = WithList(list, FALSE, [&](QvImageList& images) {
        if (index < 0 || size_t(index) >= images.images.size())
            return FALSE;
        cx = images.cx;
        cy = images.cy;
        const TListImage& image = images.images[size_t(index)];
        drawn.icon = image.icon;
        drawn.image = image.image;
        drawn.mask = image.mask;
        return TRUE;
    });
    if (!known)
        return FALSE;
    if (drawn.image)
        return DrawBitmapPart(dc, x, y, cx, cy, drawn.image.get(), drawn.mask.get());
    // An icon shows its pixels at the list's size; one without them shows
    // its place.
    if (DrawIconEx(dc, x, y, drawn.icon, cx, cy, 0, NULL, DI_NORMAL))
        return TRUE;
    HBRUSH outline = CreateSolidBrush(RGB(128, 128, 128));
    const RECT box{x, y, x + cx, y + cy};
    FrameRect(dc, &box, outline);
    DeleteObject(outline);
    return TRUE;
}

BOOL QvGetImageListEntry(HIMAGELIST list, int index, QvImageListEntry* entry)
{
    return WithList(list, FALSE, [&](QvImageList& images) {
        if (!entry || index < 0 || size_t(index) >= images.images.size())
            return FALSE;
        const TListImage& image = images.images[size_t(index)];
        *entry = QvImageListEntry{image.icon, image.image.get(), image.mask.get()};
        return TRUE;
    });
}
