#pragma once
// Where a watermark's text starts on a printed page: the reference point of
// its rotated box for each of the nine positions, from the text's extent and
// the page's size and margins, before the offsets and the DEVMODE's scale.
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

struct TWatermarkPlacement {
    DWORD position;      // 0 centre, 1 to 8 the positioning dialog's placements
    double angle;        // degrees, counter-clockwise
    LONG cx;             // the text's extent in its font
    LONG cy;
    LONG width;          // the page, turned as the job's orientation says
    LONG height;
    LONG mx;             // the physical offsets of the printable area
    LONG my;
    BOOL fromPaperEdge;  // positions measured from the paper's edge
    BOOL pageBox;        // a logical page of the per-page escape: no printer margins
    LONG quality;        // dots per inch
};

// Nearest integer, halves away from zero, held inside the range of a LONG.
LONG RoundToDevice(double value);
POINT WatermarkReferencePoint(const TWatermarkPlacement& placement);
