// Draws icons (platform/ui/IconImage.h) through GDI: each row of the icon as
// runs of one colour, so that a picture of a window and a printed page show
// its pixels.
#include "platform/gdi/WinGdi.h"
#include "platform/ui/IconImage.h"

namespace {

// Turns 0xAARRGGBB into a COLORREF, whose red is the lowest byte: 0x80FF8000 gives RGB(255, 128,
// 0), stored as 0x000080FF. The alpha is dropped, so shown pixels that differ in nothing but alpha
// join one run.
COLORREF ColourOf(DWORD argb)
{
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

} // namespace

extern "C" BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH background,
                                  UINT flags)
{
    if (!(flags & DI_IMAGE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TIconPixels pixels;
    if (!QvGetIconPixels(icon, cx, cy, &pixels))
        return FALSE;
    // The fill comes before the rows, because hidden pixels are skipped and leave whatever lies
    // beneath them. Its size is that of the pixels, as cx and cy may be 0.
    if (background) {
        const RECT whole{x, y, x + pixels.width, y + pixels.height};
        FillRect(dc, &whole, background);
    }
    const bool masked = (flags & DI_MASK) != 0;
    auto shows = [&](DWORD argb) { return !masked || (argb >> 24) >= 0x80; };
    for (int row = 0; row < pixels.height; ++row) {
        const DWORD* line = pixels.argb.data() + size_t(row) * size_t(pixels.width);
        // A row of red, red, hidden, blue gives two fills, columns 0 to 1 and column 3; end is
        // exclusive, like a RECT's right edge.
        for (int start = 0; start < pixels.width;) {
            if (!shows(line[start])) {
                ++start;
                continue;
            }
            const COLORREF colour = ColourOf(line[start]);
            int end = start + 1;
            while (end < pixels.width && shows(line[end]) && ColourOf(line[end]) == colour)
                ++end;
            HBRUSH brush = CreateSolidBrush(colour);
            const RECT run{x + start, y + row, x + end, y + row + 1};
            FillRect(dc, &run, brush);
            DeleteObject(brush);
            start = end;
        }
    }
    return TRUE;
}
