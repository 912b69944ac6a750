#pragma once
// The pixels of a window's picture at points of its own, as its PNG shows
// them: the window painted with its children into a snapshot, read where
// each point (anything with an x and a y) lies.
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"

template <class TPointLike>
std::vector<COLORREF> PicturePixels(HWND window, const std::vector<TPointLike>& points)
{
    HDC picture = QvSnapshotDC(window);
    std::vector<COLORREF> pixels;
    for (const TPointLike& point : points)
        pixels.push_back(GetPixel(picture, int(point.x), int(point.y)));
    DeleteDC(picture);
    return pixels;
}
