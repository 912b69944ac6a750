// An icon or cursor file beside a module, which the platform reads when the
// icon is first drawn: any bytes either give an image of the size asked for,
// every pixel in it, or are refused with a reason.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/ui/IconImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<BYTE> bytes(data, data + size);
    for (const int side : {0, 16, 32}) {
        TIconPixels pixels;
        std::string error;
        if (QvDecodeIconFile(bytes, side, side, pixels, error)) {
            QvFuzzExpect(pixels.width > 0 && pixels.height > 0, "an image read has a size");
            QvFuzzExpect(!side || (pixels.width == side && pixels.height == side), "the image has the size asked for");
            QvFuzzExpect(pixels.argb.size() == size_t(pixels.width) * size_t(pixels.height),
                         "every pixel of the image is there");
        } else {
            QvFuzzExpect(!error.empty(), "a refused file says why");
        }
    }
    return 0;
}
