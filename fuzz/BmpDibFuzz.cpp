// The BMP files of bitmap resources and the DIBs that programs hand to GDI:
// any bytes either give a bitmap whose every pixel reads back, or are refused,
// and no header makes the reader look past the bytes it was given or allocate
// past the bitmap limit.
#include <vector>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/gdi/WinGdi.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    // A few megabytes of pixels at most, so that a header asking for more is
    // refused rather than slowly filled.
    QvSetBitmapPixelLimit(1 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<BYTE> file(data, data + size);
    std::vector<BYTE> dib;
    const bool isBmp = QvPackedDibOfBmpFile(file, dib);
    QvFuzzExpect(isBmp || dib.empty(), "a refused file gives no DIB");
    // The bytes as a BMP file's packed DIB, and as a packed DIB themselves.
    const std::vector<BYTE>& packed = dib;
    for (const std::vector<BYTE>* bytes : {&packed, &file}) {
        if (bytes->empty())
            continue;
        HBITMAP bitmap = QvCreateBitmapFromPackedDib(bytes->data(), bytes->size());
        QvFuzzExpect(bytes != &packed || bitmap, "the DIB of a BMP file that was taken gives a bitmap");
        if (!bitmap)
            continue;
        BITMAP info{};
        QvFuzzExpect(GetObjectA(bitmap, sizeof info, &info) == int(sizeof info), "a bitmap tells its size");
        QvFuzzExpect(info.bmWidth > 0 && info.bmHeight > 0 && size_t(info.bmWidth) * size_t(info.bmHeight) <= (1u << 20),
                     "a bitmap stays inside the limit");
        BITMAPINFO header{};
        header.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), info.bmWidth, info.bmHeight, 1, 32, BI_RGB,
                                            0, 0, 0, 0, 0};
        std::vector<BYTE> rows(size_t(info.bmWidth) * size_t(info.bmHeight) * 4);
        QvFuzzExpect(GetDIBits(NULL, bitmap, 0, UINT(info.bmHeight), rows.data(), &header, DIB_RGB_COLORS) ==
                         info.bmHeight,
                     "every row of a bitmap reads back");
        QvFuzzExpect(DeleteObject(bitmap) != FALSE, "a bitmap is deleted");
    }
    return 0;
}
