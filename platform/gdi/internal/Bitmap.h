#pragma once
// The pixels behind a bitmap handle and the DIB formats they come from and go
// to, inside the platform library only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"

struct TGdiBitmap {
    int width = 1;
    int height = 1;
    int bitsPixel = 1;                  // 1, 4, 8, 24 or 32
    std::vector<uint32_t> pixels;       // 0x00RRGGBB, rows top-down: cairo's RGB24
    std::vector<COLORREF> palette;      // the colours it can hold, for 8 bits or less
    // A DIB section's bits, which the program writes and reads itself.
    bool dibSection = false;
    bool topDown = false;
    size_t stride = 0;
    std::unique_ptr<BYTE[]> bits;
};

// A DIB's header read and checked: its size and row order, bit count, colour
// table and where its rows start and how long they are.
struct TDibFormat {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    std::vector<COLORREF> colors;
    // DIB_PAL_COLORS: the table's palette indices, which QvResolvePaletteIndices
    // turns into colors by a DC's palette.
    std::vector<WORD> indices;
    size_t headerSize = 0;              // the header and its colour table
    size_t stride = 0;                  // bytes per row, DWORD-aligned
    size_t imageSize = 0;               // stride * height
};

// Reads the BITMAPINFO or BITMAPCOREINFO at info, of at most available bytes
// (SIZE_MAX when the caller gave no size); false with the reason when a field
// does not fit or the bitmap would pass the pixel limit. Without withColors
// the header stands alone and its colour table is not read.
bool QvReadDibHeader(const void* info, size_t available, UINT usage, TDibFormat& format, std::string& reason,
                     bool withColors = true);
// The colours of a DIB_PAL_COLORS table: each index's entry of the palette
// (black past its end).
void QvResolvePaletteIndices(TDibFormat& format, const std::vector<PALETTEENTRY>& palette);
// The DIB's rows as pixels, top-down; bits holds format.imageSize bytes.
void QvDecodeDib(const TDibFormat& format, const BYTE* bits, std::vector<uint32_t>& pixels);

// The default colours of a bitmap of that many bits (none above 8).
std::vector<COLORREF> QvDefaultPalette(int bitsPixel);
// A bitmap of that size and bit count, black as Windows makes them; null past the pixel limit
// (ERROR_NOT_ENOUGH_MEMORY) or for a size that is none.
std::shared_ptr<TGdiBitmap> QvNewBitmap(int width, int height, int bitsPixel);
// The index of the palette colour nearest the pixel.
size_t QvNearestColor(const std::vector<COLORREF>& palette, uint32_t pixel);
// After the pixels changed: kept to the colours the bitmap holds, and written
// to a DIB section's bits.
void QvBitmapChanged(TGdiBitmap& bitmap);
// Before the pixels are read: a DIB section's bits taken up.
void QvBitmapRead(TGdiBitmap& bitmap);
// A pixel as COLORREF and back.
inline COLORREF QvPixelColor(uint32_t pixel)
{
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}
inline uint32_t QvColorPixel(COLORREF color)
{
    return (uint32_t(GetRValue(color)) << 16) | (uint32_t(GetGValue(color)) << 8) | GetBValue(color);
}
