/*
 * Draws one watermark on one page of a device context. DrawWatermarkOnPage expands the text if it
 * is dynamic, makes a font in device units and measures the text with it. The text's extent and
 * the page's size go to WatermarkReferencePoint, whose point is then moved by the page box, the
 * record's offsets and the job's scale. The font must be selected before the text is measured, and
 * the DC gets its old font, mode and colour back at the end.
 */
#include "Watermark.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "WatermarkPlacement.h"
#include "platform/gdi/WinGdi.h"

namespace {

// The record's text may fill its array without a closing null, so searches for its end stop here.
constexpr size_t kRecordTextLength = sizeof(PlugInWatermark::text) / sizeof(WCHAR);
constexpr size_t kFaceLength = LF_FACESIZE - 1;
// ExtTextOut's clip: far beyond any page, so nothing is cut but the device's.
constexpr LONG kClipExtent = 100000;

// A size in points no printer reaches: ten times it still fits a LONG.
constexpr DWORD kLargestFontSize = 0x7FFF;

// The sums are made in 64 bits and cut to the range of a LONG here, because MulDiv takes 32-bit
// values.
LONG Clamp(LONGLONG value)
{
    return LONG(std::clamp<LONGLONG>(value, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

// Intensity 100 keeps the channel and 0 turns it white. A channel of 55 at 50 gives 255 - 200 * 50
// / 100 = 155.
BYTE Lighten(BYTE channel, WORD intensity)
{
    return BYTE(255 - MulDiv(255 - channel, intensity, 100));
}

// The job's dots per inch: the DEVMODE's print quality when it gives one,
// else the device's own (a DEVMODE may name a quality by a negative code).
LONG Quality(HDC dc, const DEVMODEW& dm)
{
    return dm.dmPrintQuality > 0 ? dm.dmPrintQuality : GetDeviceCaps(dc, LOGPIXELSY);
}

// The DEVMODE's scale in percent; a DEVMODE without one prints at 100.
LONG Scale(const DEVMODEW& dm)
{
    return dm.dmScale > 0 ? dm.dmScale : 100;
}

// The offsets are in inches or millimetres.
LONG Offset(LONG quality, double offset, double scale, BYTE unit)
{
    // Unit 1 is inches: 2 inches at 600 dots give 1200. Any other unit counts as millimetres, so
    // 25.4 gives 15240 and then 600.
    const LONG dots = RoundToDevice(quality * offset * scale);
    return unit == 1 ? dots : RoundToDevice(dots / 25.4);
}

HFONT CreateWatermarkFont(const PlugInWatermark& mark, LONG height)
{
    LOGFONTW font{};
    font.lfHeight = height;
    // GDI counts in tenths of a degree, so 45 becomes 450.
    font.lfEscapement = font.lfOrientation = RoundToDevice(mark.angle * 10);
    font.lfWeight = (mark.fontStyle == 2 || mark.fontStyle == 3) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (mark.fontStyle == 1 || mark.fontStyle == 3) ? TRUE : FALSE;
    font.lfUnderline = (mark.effects & 2) ? TRUE : FALSE;
    font.lfStrikeOut = (mark.effects & 1) ? TRUE : FALSE;
    font.lfCharSet = BYTE(mark.charSet);
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH;
    // Stops at the null or at the shorter array's limit. The font structure starts zeroed and its
    // last unit is never written, so the copied name is always closed.
    const WCHAR* end = std::find(mark.faceName, mark.faceName + std::min(kFaceLength, std::size(mark.faceName)), 0);
    std::copy(mark.faceName, end, font.lfFaceName);
    return CreateFontIndirectW(&font);
}

// The page's size and printable-area offsets, turned as the job says.
void PageSize(HDC dc, const DEVMODEW& dm, const TWatermarkPageBox* box, TWatermarkPlacement* p)
{
    p->width = GetDeviceCaps(dc, PHYSICALWIDTH);
    p->height = GetDeviceCaps(dc, PHYSICALHEIGHT);
    p->mx = GetDeviceCaps(dc, PHYSICALOFFSETX);
    p->my = GetDeviceCaps(dc, PHYSICALOFFSETY);
    if (box) {
        p->width = box->box.right - box->box.left;
        // The box may run upwards, with its bottom above its top, so the height is taken without
        // its sign.
        p->height = std::abs(box->box.bottom - box->box.top);
        // A reduced logical page lies inside the sheet's printable area, so
        // the printer's margins are no part of it.
        if (box->scale < 1.0)
            p->mx = p->my = 0;
    }
    // Turns the page only when its shape disagrees with the orientation: 4960 by 7016 under
    // landscape becomes 7016 by 4960, and the margins swap along with it.
    if ((dm.dmOrientation == DMORIENT_LANDSCAPE && p->width < p->height) ||
        (dm.dmOrientation == DMORIENT_PORTRAIT && p->height < p->width)) {
        std::swap(p->width, p->height);
        std::swap(p->mx, p->my);
    }
}

}

// A null pageBox means the whole sheet. An empty text counts as success. Both failures, in
// expanding the text and in making the font, return before any setting of the DC has changed.
BOOL DrawWatermarkOnPage(HMODULE module, HDC dc, HANDLE printer, const PlugInDevMode& part, const DEVMODEW& dm,
                         const PlugInWatermark& mark, int page, const SYSTEMTIME& start,
                         const TWatermarkPageBox* pageBox)
{
    const WCHAR* recordEnd = std::find(mark.text, mark.text + kRecordTextLength, 0);
    if (recordEnd == mark.text)
        return TRUE;
    std::vector<WCHAR> text(mark.text, recordEnd);
    if (mark.dynamicText) {
        text.push_back(0);
        std::vector<WCHAR> expanded(kWatermarkTextLimit, 0);
        const int length = ExpandWatermarkText(module, printer, dc, text.data(), page, start, ExpandPrinting,
                                               expanded.data(), kWatermarkTextLimit);
        if (length <= 0)
            return FALSE;
        // The returned length counts the closing null, which must not be drawn: 7 leaves 6
        // characters.
        expanded.resize(size_t(length - 1));
        text.swap(expanded);
    }

    const double scale = pageBox ? pageBox->scale : 1.0;
    const LONG quality = Quality(dc, dm);
    const LONG dmScale = Scale(dm);
    // Negative, so GDI takes it as the height of the characters and not of the cell. 48 points at
    // 600 dots per inch give -480 * 600 / 720 = -400, which a job scale of 50 percent halves to
    // -200 below.
    LONG height = MulDiv(-10 * LONG(std::min<DWORD>(mark.fontSize, kLargestFontSize)), quality, 720);
    height = RoundToDevice(height * scale);
    height = MulDiv(10 * height, dmScale, 1000);
    HFONT font = CreateWatermarkFont(mark, height);
    if (!font)
        return FALSE;

    const COLORREF oldColour = SetTextColor(dc, RGB(Lighten(mark.colour[0], mark.intensity),
                                                    Lighten(mark.colour[1], mark.intensity),
                                                    Lighten(mark.colour[2], mark.intensity)));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SIZE extent{};
    // The measured size ignores the font's angle, which is why the angle is handed on separately.
    GetTextExtentPoint32W(dc, text.data(), int(text.size()), &extent);

    TWatermarkPlacement placement{};
    placement.position = mark.position;
    placement.angle = mark.angle;
    placement.cx = extent.cx;
    placement.cy = extent.cy;
    placement.fromPaperEdge = part.fromPaperEdge != 0;
    placement.pageBox = pageBox != nullptr;
    placement.quality = quality;
    PageSize(dc, dm, pageBox, &placement);
    POINT at = WatermarkReferencePoint(placement);
    if (pageBox) {
        // Into the logical page's own box on the sheet.
        at.x += pageBox->box.left;
        at.y += std::min(pageBox->box.top, pageBox->box.bottom);
    }
    const LONG v = Offset(quality, mark.verticalOffset, scale, mark.unit);
    const LONG h = Offset(quality, mark.horizontalOffset, scale, mark.unit);
    const int x = MulDiv(Clamp(10 * (LONGLONG(at.x) + h)), dmScale, 1000);
    // A positive vertical offset moves the text up, and y grows downwards, so it is subtracted.
    const int y = MulDiv(Clamp(10 * (LONGLONG(at.y) - v)), dmScale, 1000);

    const RECT clip{0, 0, kClipExtent, kClipExtent};
    if (mark.effects & 4) {
        HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
        HGDIOBJ oldPen = pen ? SelectObject(dc, pen) : nullptr;
        // Inside a path the text is recorded as outlines and not painted. StrokePath then draws
        // them with the selected pen, which is why the pen takes the text colour.
        BeginPath(dc);
        ExtTextOutW(dc, x, y, 0, nullptr, text.data(), UINT(text.size()), nullptr);
        EndPath(dc);
        StrokePath(dc);
        if (pen) {
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
    } else {
        ExtTextOutW(dc, x, y, ETO_CLIPPED, &clip, text.data(), UINT(text.size()), nullptr);
    }

    // The font has to leave the DC before it can be deleted.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    return TRUE;
}
