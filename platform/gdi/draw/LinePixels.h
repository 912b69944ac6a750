#pragma once
// The pixels a pen covers along a line on a surface of pixels, as Windows
// lights them (platform/gdi/WinGdi.h says the rules), inside the drawing
// module only.
#include <vector>

#include "platform/gdi/internal/DeviceContext.h"

// Pixels [x, x + length) of row y.
struct TPixelRun {
    long x;
    long y;
    long length;
};

// The runs the line record's pen covers inside bounds, in device pixels: a
// line of any length costs what is drawn of it.
std::vector<TPixelRun> QvLinePixels(const TGdiRecord& record, const RECT& bounds);
