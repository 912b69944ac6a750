/*
 * Answers metric and colour queries from built-in tables, with a process-wide map of overrides
 * that is consulted first for metrics. QvSetSystemMetric writes that map and GetSystemMetrics
 * reads it, both under one mutex. An index without an override falls through to the built-in
 * value, which for the two screen sizes comes from the environment or a fixed size. Colours have
 * no overrides, so they need no lock.
 */
#include "platform/ui/SystemMetrics.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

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
    // Catches trailing text: "800x600" converts two fields and is accepted, "800x600p" converts
    // three and is refused.
    char rest = 0;
    // A text that is not exactly two positive numbers keeps the fixed size.
    if (text && std::sscanf(text, "%dx%d%c", &width, &height, &rest) == 2 && width > 0 && height > 0)
        size = {width, height};
    return size;
}

struct FixedMetrics {
    std::mutex lock;
    std::map<int, int> values;
};

FixedMetrics& TheFixedMetrics()
{
    // Never deleted, so calls made while other statics are being destroyed still find a live mutex
    // and map.
    static FixedMetrics* fixed = new FixedMetrics;
    return *fixed;
}

// The classic desktop's sizes, which the window pictures are drawn with.
int DefaultMetric(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return PrimaryScreen().width;
    case SM_CYSCREEN:
        return PrimaryScreen().height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return 16;
    case SM_CYCAPTION:
        return 18;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    default:
        return 0;
    }
}

} // namespace

extern "C" int WINAPI GetSystemMetrics(int index)
{
    FixedMetrics& fixed = TheFixedMetrics();
    {
        std::lock_guard<std::mutex> guard(fixed.lock);
        auto found = fixed.values.find(index);
        if (found != fixed.values.end())
            return found->second;
    }
    return DefaultMetric(index);
}

extern "C" void QvSetSystemMetric(int index, int value)
{
    FixedMetrics& fixed = TheFixedMetrics();
    std::lock_guard<std::mutex> guard(fixed.lock);
    // -1 is the request to remove an override, so no metric can be fixed at -1; 0 is stored like
    // other values.
    if (value == -1)
        fixed.values.erase(index);
    else
        fixed.values[index] = value;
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
    case COLOR_BTNTEXT:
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
