#pragma once
// A window's picture, painted with its children into a snapshot whose
// pixels read as its PNG shows them.
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"

class CWindowPicture
{
public:
    explicit CWindowPicture(HWND window) : m_dc(QvSnapshotDC(window)) {}
    ~CWindowPicture() { DeleteDC(m_dc); }
    CWindowPicture(const CWindowPicture&) = delete;
    CWindowPicture& operator=(const CWindowPicture&) = delete;
    HDC Dc() const { return m_dc; }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }

private:
    HDC m_dc;
};

// The pixels at points of the window's own (anything with an x and a y).
template <class TPointLike>
std::vector<COLORREF> PicturePixels(HWND window, const std::vector<TPointLike>& points)
{
    const CWindowPicture picture(window);
    std::vector<COLORREF> pixels;
    for (const TPointLike& point : points)
        pixels.push_back(picture.At(int(point.x), int(point.y)));
    return pixels;
}
