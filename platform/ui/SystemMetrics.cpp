#include "platform/ui/SystemMetrics.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct ScreenSize {
    int width;
    int height;
};

ScreenSize PrimaryScreen()
{
    ScreenSize size = {1920, 1080};
    const char* text = std::getenv("QUORVANE_SCREEN_SIZE");
    int width = 0;
    int height = 0;
    char rest = 0;
    // A text that is not exactly two positive numbers keeps the fixed size.
    if (text && std::sscanf(text, "%dx%d%c", &width, &height, &rest) == 2 && width > 0 && height > 0)
        size = {width, height};
    return size;
}

} // namespace

extern "C" int WINAPI GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return PrimaryScreen().width;
    case SM_CYSCREEN:
        return PrimaryScreen().height;
    default:
        return 0;
    }
}

extern "C" DWORD WINAPI GetSysColor(int index)
{
    switch (index) {
    case COLOR_ACTIVECAPTION:
        return RGB(10, 36, 106);
    case COLOR_CAPTIONTEXT:
        return RGB(255, 255, 255);
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
        return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
        return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
        return RGB(10, 36, 106);
    case COLOR_BTNFACE:
        return RGB(212, 208, 200);
    case COLOR_GRAYTEXT:
        return RGB(128, 128, 128);
    case COLOR_INFOTEXT:
        return RGB(0, 0, 0);
    case COLOR_INFOBK:
        return RGB(255, 255, 225);
    default:
        return 0;
    }
}
