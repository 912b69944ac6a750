// The packed DIBs of the driver's bitmap resources: a picture the check
// takes has its colour table and every row inside the bytes, so that the
// DIB functions and the bitmap control's index table never reach past them,
// and GDI draws it as the functions read it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/gdi/WinGdi.h"
#include "ui/DibFunctions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    QvSetBitmapPixelLimit(1 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of the exact size: the sanitizer sees a read one byte past it.
    std::vector<BYTE> dib(data, data + size);
    if (size > 0xFFFFFFFFu || !IsUsableDib(dib.data(), DWORD(size)))
        return 0;
    const BYTE* base = dib.data();
    const WORD width = GetDibWidth(base), height = GetDibHeight(base), colors = GetDibNumColors(base);
    QvFuzzExpect(width > 0 && height > 0, "a picture taken has a size");
    const BYTE* table = static_cast<const BYTE*>(GetDibColorTable(base));
    const BYTE* bits = static_cast<const BYTE*>(GetDibBitsAddr(base));
    QvFuzzExpect(table <= bits && size_t(bits - table) >= size_t(colors) * 2, "the table holds an index a colour");
    volatile BYTE touched = 0;
    for (const BYTE* at = table; at < bits; ++at)
        touched = touched ^ *at;
    DWORD headerSize = 0;
    std::memcpy(&headerSize, base, sizeof headerSize);
    const size_t countAt = headerSize == sizeof(BITMAPCOREHEADER) ? 10 : 14;
    const WORD bitCount = WORD(base[countAt] | base[countAt + 1] << 8);
    const size_t stride = (size_t(width) * bitCount + 31) / 32 * 4;
    touched = touched ^ bits[stride * height - 1];
    if (size_t(width) * height <= (1u << 20)) {
        HDC dc = CreateCompatibleDC(NULL);
        HBITMAP surface = CreateBitmap(4, 4, 1, 24, nullptr);
        HGDIOBJ old = SelectObject(dc, surface);
        QvFuzzExpect(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, width, height, bits, reinterpret_cast<const BITMAPINFO*>(base),
                                   DIB_RGB_COLORS, SRCCOPY) == int(height),
                     "GDI draws every row of a picture taken");
        SelectObject(dc, old);
        DeleteObject(surface);
        DeleteDC(dc);
    }
    return 0;
}
