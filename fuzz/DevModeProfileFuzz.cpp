// The DEVMODE bytes that a printer DC is made with (from the print dialog's
// block or CreateDC's record), whatever the application put there. What
// the drawing relies on: positive resolutions, a page of at least one device
// unit, and a printable area inside it.
#include <vector>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/gdi/internal/DeviceContext.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TDeviceProfile profile = QvPrinterProfile(std::vector<BYTE>(data, data + size));
    QvFuzzExpect(profile.dpiX > 0 && profile.dpiY > 0, "resolutions are positive");
    QvFuzzExpect(profile.physicalWidth > 0 && profile.physicalHeight > 0, "the page has a size");
    QvFuzzExpect(profile.offsetX >= 0 && profile.offsetY >= 0 && profile.printableWidth > 0 &&
                     profile.printableHeight > 0,
                 "the printable area has a size");
    QvFuzzExpect(profile.offsetX + profile.printableWidth <= profile.physicalWidth &&
                     profile.offsetY + profile.printableHeight <= profile.physicalHeight,
                 "the printable area lies on the page");
    return 0;
}
