/*
 * Paints a white page into the frame and draws the record's watermark on it. The text is settled
 * first, copied or expanded, and an empty one leaves the bare page. Then the font is selected, the
 * text measured with it, and the size and angle give the starting point, to which the scaled
 * offsets are added. Changes to the device context from then on are undone at the end.
 */
#include "WatermarkPreview.h"

#include <cmath>

#include "Watermark.h"
#include "WatermarkPlacement.h"

namespace {

// The preview shows a page at about a fifth of its printed size.
constexpr double kPreviewScale = 0.195;
constexpr double kPi = 3.14159265358979323846;

LONG R(double value)
{
    return RoundToDevice(value);
}

// Finds where the text's top left corner goes so that, turned counterclockwise by `angle` degrees,
// the text meets the chosen corner, side middle or centre of the frame with its own. As y grows
// downwards, the width runs along (c, -s) and the height along (s, c).
POINT PreviewReference(DWORD code, const SIZE& text, const RECT& frame, double angle)
{
    const double cx = text.cx, cy = text.cy;
    const double theta = angle * kPi / 180.0, c = std::cos(theta), s = std::sin(theta);
    const LONG l = frame.left, t = frame.top, r = frame.right, b = frame.bottom;
    const LONG mx = R(l + (r - l) / 2.0), my = R(t + (b - t) / 2.0);
    switch (code) {
    case 1: return {l - R(cy * s), b - R(cy * c)};
    case 2: return {l, t};
    case 3: return {l - R(cy * s / 2), my - R(cy * c / 2)};
    case 4: {
        // d reaches from the text's top left corner to the middle of its lower edge. With cx 80,
        // cy 30 and angle 0, d is 50 and the point is (mx - 40, b - 30). A zero d must leave
        // before the division.
        const double d = std::sqrt(cy * cy + (cx / 2) * (cx / 2));
        if (d == 0)
            return {R(mx - cx / 2), R(b - 2 * cy)};
        const double alpha = std::asin(cy / d);
        return {mx - R(d * std::cos(theta - alpha)), b + R(d * std::sin(theta - alpha))};
    }
    case 5: return {mx - R(cx * c / 2), t + R(cx * s / 2)};
    case 6: {
        const double d = std::sqrt(cx * cx + cy * cy);
        if (d == 0)
            return {r, b};
        const double alpha = std::asin(cy / d);
        return {r - R(d * std::cos(theta - alpha)), b + R(d * std::sin(theta - alpha))};
    }
    case 7: return {r - R(cx * c), t + R(cx * s)};
    case 8: {
        const double d = std::sqrt(cx * cx + (cy / 2) * (cy / 2));
        if (d == 0)
            return {mx, my};
        const double alpha = std::asin(cx / d);
        return {r - R(d * std::sin(alpha + theta)), my - R(d * std::cos(alpha + theta))};
    }
    default: return {mx - R(R(cx * c) / 2.0) - R(R(cy * s) / 2.0), my + R(R(cx * s) / 2.0) - R(R(cy * c) / 2.0)};
    }
}

LONG PreviewOffset(LONG perInch, double offset, BYTE unit)
{
    // At 96 per inch an offset of 10 gives 187.2, kept as 187, the result for inches. Unit 0 takes
    // millimetres: 187 / 25.4 leaves 7.
    const LONG value = R(perInch * offset * kPreviewScale);
    return unit == 0 ? R(value / 25.4) : value;
}

}

void DrawWatermarkPreview(HMODULE module, HDC dc, const RECT& frame, const PlugInWatermark& mark, HANDLE printer)
{
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &frame, white);
    FrameRect(dc, &frame, black);
    DeleteObject(white);
    DeleteObject(black);
    WCHAR text[kWatermarkTextLimit] = {};
    if (mark.dynamicText) {
        SYSTEMTIME now = {};
        GetLocalTime(&now);
        if (ExpandWatermarkText(module, printer, dc, mark.text, 1, now, ExpandPreview, text, kWatermarkTextLimit) <= 0)
            return;
    } else {
        for (size_t i = 0; i + 1 < std::size(mark.text) && mark.text[i]; ++i)
            text[i] = mark.text[i];
    }
    const int length = int(std::char_traits<char16_t>::length(text));
    if (length == 0)
        return;
    const int savedState = SaveDC(dc);
    SetGraphicsMode(dc, GM_ADVANCED);
    SetBkMode(dc, TRANSPARENT);
    LOGFONTW font = {};
    // At 96 per inch, 48 points give 480 * 96 / 720 = 64, then 12 after scaling. A height of 0
    // would make GDI choose its default size, hence the minimum.
    font.lfHeight = std::max<LONG>(1, R(MulDiv(int(mark.fontSize) * 10, GetDeviceCaps(dc, LOGPIXELSY), 720) *
                                       kPreviewScale));
    font.lfItalic = (mark.fontStyle == 1 || mark.fontStyle == 3) ? 1 : 0;
    font.lfWeight = (mark.fontStyle == 2 || mark.fontStyle == 3) ? 700 : 400;
    font.lfUnderline = (mark.effects & 2) ? 1 : 0;
    font.lfStrikeOut = (mark.effects & 1) ? 1 : 0;
    font.lfEscapement = font.lfOrientation = R(mark.angle * 10);
    font.lfPitchAndFamily = FF_SWISS;
    font.lfCharSet = BYTE(mark.charSet);
    for (int i = 0; i < 31 && mark.faceName[i]; ++i)
        font.lfFaceName[i] = mark.faceName[i];
    HFONT made = CreateFontIndirectW(&font);
    HGDIOBJ previousFont = made ? SelectObject(dc, made) : nullptr;
    SIZE extent = {};
    // Needs the font selected above. The extent ignores the escapement, so PreviewReference has to
    // apply the angle itself.
    GetTextExtentPoint32W(dc, text, length, &extent);
    const POINT at = PreviewReference(mark.position, extent, frame, mark.angle);
    const LONG x = at.x + PreviewOffset(GetDeviceCaps(dc, LOGPIXELSX), mark.horizontalOffset, mark.unit);
    // Subtracted, so a positive vertical offset moves the text up.
    const LONG y = at.y - PreviewOffset(GetDeviceCaps(dc, LOGPIXELSY), mark.verticalOffset, mark.unit);
    const COLORREF colour = RGB(mark.colour[0], mark.colour[1], mark.colour[2]);
    IntersectClipRect(dc, frame.left, frame.top, frame.right, frame.bottom);
    if (mark.effects & 4) {
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        HGDIOBJ previousPen = SelectObject(dc, pen);
        // Inside the path TextOutW records the glyphs' outlines instead of painting them; the
        // transparent background keeps their boxes out.
        BeginPath(dc);
        TextOutW(dc, x, y, text, length);
        EndPath(dc);
        StrokePath(dc);
        SelectObject(dc, previousPen);
        DeleteObject(pen);
    } else {
        SetTextColor(dc, colour);
        TextOutW(dc, x, y, text, length);
    }
    // A font still selected cannot be deleted, so the previous one goes back first.
    if (previousFont)
        SelectObject(dc, previousFont);
    if (made)
        DeleteObject(made);
    RestoreDC(dc, savedState);
}
