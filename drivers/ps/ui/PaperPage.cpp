#include "PaperPage.h"

#include <algorithm>
#include <string>
#include <utility>

#include "SimpleTextPreview.h"

namespace paper {

namespace {

const LONG kLargestTextSize = 100000;          // tenths of a point, so that no product overflows
const long long kFarthest = 1000000;           // pixels a text may start from its cell
const LONG kNumberHeight = 12;
const char16_t kNoText[] = u"(None)";

std::u16string TextOf(const SimpleTextRecord& record)
{
    const char16_t* end = std::find(record.text, record.text + SIMPLETEXT_TEXT_CHARS, u'\0');
    return std::u16string(record.text, end);
}

bool ShowsText(const SimpleTextRecord* record)
{
    if (!record)
        return false;
    const std::u16string text = TextOf(*record);
    return !text.empty() && text != kNoText;
}

LONG TextHeight(const SimpleTextRecord& record, const TTextScale& scale)
{
    const LONG size = std::clamp<LONG>(record.size, 0, kLargestTextSize);
    const LONG base = size > 720 ? size / 72 + std::min(scale.scaleX, scale.scaleY) / scale.scale
                                 : size / 72 + std::max(scale.scaleX, scale.scaleY) / 72 + 3;
    const LONG cells = scale.columns * scale.units;
    return base / cells + (cells > 2 ? scale.columns + scale.units : 0);
}

// Moved toward the span by a part of its distance from it.
long long PulledBack(long long value, long long low, long long high, LONG columns)
{
    if (value < low)
        return value + (low - value) / columns;
    if (value > high)
        return value - (value - high) / columns;
    return value;
}

POINT Placement(HDC dc, const TLogicalPage& page, const TTextScale& scale, const SimpleTextRecord& record,
                const SIZE& extent, LONG angle)
{
    const long long sine = RSin(angle), cosine = RCos(angle);
    const long long left = 0, top = 0, right = page.width, bottom = page.height;
    const long long cx = extent.cx, cy = extent.cy;
    const bool offsets = record.positioned != 0;
    long long xOffset = 0, yOffset = 0;
    if (offsets) {
        const long long units = record.units ? 254 : 10;
        xOffset = record.x * (GetDeviceCaps(dc, LOGPIXELSX) * (long long)page.width / 1000) / units;
        yOffset = record.y * (GetDeviceCaps(dc, LOGPIXELSY) * (long long)page.height / 1000) / units;
        if (page.turned)
            std::swap(xOffset, yOffset);
    }
    long long x = !offsets || !page.turned
                      ? xOffset + left + ((right - left) - cy * sine / 10000 - cx * cosine / 10000) / 2
                      : right - ((right - left) + cy * sine / 10000 + cx * cosine / 10000) / 2 - xOffset;
    long long y = (bottom + cx * sine / 10000 - top - cy * cosine / 10000) / 2 + top - yOffset;
    if (scale.columns > 1 && scale.rows > 1) {
        x = PulledBack(x, left, right, scale.columns);
        y = PulledBack(y, top, bottom, scale.columns);
    }
    return POINT{LONG(std::clamp(x, -kFarthest, kFarthest)), LONG(std::clamp(y, -kFarthest, kFarthest))};
}

void DrawSimpleText(HDC dc, const TLogicalPage& page, const TTextScale& scale)
{
    const SimpleTextRecord& record = *page.text;
    const std::u16string text = TextOf(record);
    if (!scale.usable)
        return;
    const LONG height = TextHeight(record, scale);
    if (height <= 0)
        return;
    const LONG angle = record.angle % 360 + (page.turned ? 90 : 0);
    const LONG style = record.style >= 0 && record.style <= 3 ? record.style : 0;
    LOGFONTW description = {};
    description.lfHeight = height;
    description.lfEscapement = description.lfOrientation = angle * 10;
    description.lfWeight = style >= 2 ? FW_BOLD : FW_NORMAL;
    description.lfItalic = BYTE(style % 2);
    description.lfUnderline = record.underline != 0;
    description.lfStrikeOut = record.strikeOut != 0;
    description.lfCharSet = BYTE(record.charSet);
    description.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    const char16_t* faceEnd = std::find(record.faceName, record.faceName + LF_FACESIZE - 1, u'\0');
    std::copy(record.faceName, faceEnd, description.lfFaceName);
    CGdiObject font(CreateFontIndirectW(&description));
    CGdiObject pen(record.outline ? CreatePen(PS_SOLID, 1, record.color & 0x00FFFFFF) : nullptr);
    if (!font.Get())
        return;
    CSavedDC saved(dc);
    SelectObject(dc, font.Get());
    SIZE extent = {};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    const POINT at = Placement(dc, page, scale, record, extent, angle);
    IntersectClipRect(dc, page.width / 20, page.height / 20, page.width - page.width / 20,
                      page.height - page.height / 20);
    SetBkMode(dc, TRANSPARENT);
    if (pen.Get()) {
        SelectObject(dc, pen.Get());
        BeginPath(dc);
        TextOutW(dc, at.x, at.y, text.c_str(), int(text.size()));
        EndPath(dc);
        StrokePath(dc);
    } else {
        SetTextColor(dc, LightenedColor(record.color & 0x00FFFFFF, record.intensity));
        TextOutW(dc, at.x, at.y, text.c_str(), int(text.size()));
    }
}

// Lines of text: across an upright page, along a turned one from its
// bottom up; every fifth line starts indented.
void DrawTextLines(HDC dc, const TLogicalPage& page, const TPageMetrics& m)
{
    const LONG w = page.width, h = page.height;
    LONG line = 0;
    if (!page.turned) {
        for (LONG y = m.margin; y < h - m.margin; y += m.spacing, ++line)
            Line(dc, line % 5 == 0 ? m.indent : m.margin, y, w - m.margin, y);
    } else {
        for (LONG x = m.margin; x < w - m.margin; x += m.spacing, ++line)
            Line(dc, x, line % 5 == 0 ? h - m.indent : h - m.margin, x, m.margin);
    }
}

// The sender's lines, the address and the stamp.
void DrawEnvelope(HDC dc, const TLogicalPage& page, const TPageMetrics& m)
{
    const LONG w = page.width, h = page.height;
    if (!page.turned) {
        for (LONG k = 0; k < 3; ++k) {
            Line(dc, m.margin, m.margin + k * m.spacing, m.margin + w / 4, m.margin + k * m.spacing);
            Line(dc, w / 3, h / 2 + k * m.spacing, 2 * w / 3, h / 2 + k * m.spacing);
        }
        Rectangle(dc, w - w / 10 - m.margin, m.margin, w - m.margin, m.margin + h / 10);
    } else {
        for (LONG k = 0; k < 3; ++k) {
            Line(dc, m.margin + k * m.spacing, h - m.margin, m.margin + k * m.spacing, h - h / 4 - m.margin);
            Line(dc, w / 2 + k * m.spacing, h - h / 3, w / 2 + k * m.spacing, h - 2 * h / 3);
        }
        Rectangle(dc, m.margin, m.margin, m.margin + w / 10, m.margin + h / 10);
    }
}

} // namespace

COffscreen::COffscreen(HDC sheet, LONG width, LONG height)
{
    if (width <= 0 || height <= 0)
        return;
    m_dc = CreateCompatibleDC(sheet);
    m_bitmap = m_dc ? CreateCompatibleBitmap(sheet, width, height) : nullptr;
    m_old = m_bitmap ? SelectObject(m_dc, m_bitmap) : nullptr;
    if (m_old) {
        const RECT all{0, 0, width, height};
        FillRect(m_dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
}

COffscreen::~COffscreen()
{
    if (m_old)
        SelectObject(m_dc, m_old);
    if (m_bitmap)
        DeleteObject(m_bitmap);
    if (m_dc)
        DeleteDC(m_dc);
}

TPageMetrics MetricsOf(LONG width, LONG height, bool turned)
{
    const LONG smaller = std::min(width, height);
    const LONG margin = std::clamp<LONG>(smaller / 8, 3, 10);
    const LONG indent = std::clamp(smaller / 4, margin + 2, margin + 5);
    LONG spacing = (turned ? width : height) / 13;
    if (spacing > 4)
        spacing = 4;
    else if (spacing <= 1)
        spacing = 2;
    return TPageMetrics{margin, indent, spacing};
}

const SimpleTextRecord* TextOfPage(const TSheet& sheet, LONG index)
{
    const bool first = sheet.layout.firstOnEven ? index % 2 == 0 : index == 0;
    const SimpleTextRecord* record = first ? sheet.state.firstText : sheet.state.otherText;
    return ShowsText(record) ? record : nullptr;
}

TTextScale TextScaleOf(HDC dc, const TSheet& sheet, const RECT& area, LONG columns, LONG rows, LONG units)
{
    const PaperGeometry& geometry = *sheet.state.geometry;
    const long long pixelsX = (long long)geometry.paperWidth * GetDeviceCaps(dc, LOGPIXELSX) / 72;
    const long long pixelsY = (long long)geometry.paperHeight * GetDeviceCaps(dc, LOGPIXELSY) / 72;
    TTextScale scale{columns, rows, units, 0, 0, std::max<LONG>(geometry.scale, 1), pixelsX > 0 && pixelsY > 0};
    if (scale.usable) {
        scale.scaleX = LONG(Width(area) * 1000LL / pixelsX);
        scale.scaleY = LONG(Height(area) * 1000LL / pixelsY);
    }
    return scale;
}

void Line(HDC dc, LONG x1, LONG y1, LONG x2, LONG y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

void PaintPage(HDC dc, const TSheet& sheet, const TLogicalPage& page, const TTextScale& scale)
{
    CGdiObject pen(CreatePen(PS_SOLID, 1, kGrey));
    CSavedDC saved(dc);
    SelectObject(dc, pen.Get());
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    const TPageMetrics metrics = MetricsOf(page.width, page.height, page.turned);
    auto content = [&] {
        if (sheet.layout.envelope)
            DrawEnvelope(dc, page, metrics);
        else
            DrawTextLines(dc, page, metrics);
    };
    if (sheet.layout.contentUnder)
        content();
    if (page.text)
        DrawSimpleText(dc, page, scale);
    if (!sheet.layout.contentUnder)
        content();
}

void CombinePage(const TSheet& sheet, HDC page, LONG x, LONG y, LONG width, LONG height, bool turned)
{
    const bool mirror = sheet.layout.mirror != 0, rotate = sheet.layout.rotate180 != 0;
    const bool flipX = rotate != (mirror && !turned), flipY = rotate != (mirror && turned);
    if (!flipX && !flipY) {
        BitBlt(sheet.dc, x, y, width, height, page, 0, 0, SRCAND);
        return;
    }
    StretchBlt(sheet.dc, flipX ? x + width : x, flipY ? y + height : y, flipX ? -width : width,
               flipY ? -height : height, page, 0, 0, width, height, SRCAND);
}

void DrawLogicalPage(const TSheet& sheet, const RECT& cell, const TLogicalPage& page, const TTextScale& scale)
{
    COffscreen offscreen(sheet.dc, page.width, page.height);
    if (!offscreen.Dc())
        return;
    PaintPage(offscreen.Dc(), sheet, page, scale);
    CombinePage(sheet, offscreen.Dc(), cell.left, cell.top, page.width, page.height, page.turned);
}

void DrawFrame(HDC dc, const RECT& area)
{
    if (Width(area) <= 0 || Height(area) <= 0)
        return;
    CSavedDC saved(dc);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, area.left, area.top, area.right, area.bottom);
}

HFONT NumberFont(bool turned)
{
    const int escapement = turned ? 900 : 0;
    return CreateFontA(kNumberHeight, 0, escapement, escapement, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
}

void DrawNumber(HDC dc, LONG x, LONG y, LONG number)
{
    const std::string text = std::to_string(number);
    TextOutA(dc, x, y, text.c_str(), int(text.size()));
}

} // namespace paper
