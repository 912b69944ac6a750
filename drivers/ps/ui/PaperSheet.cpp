#include "PaperSheet.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "SheetServices.h"
#include "SimpleTextPreview.h"
#include "platform/ui/SystemMetrics.h"

namespace {

const COLORREF kGrey = RGB(0x7A, 0x7A, 0x7A);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kNumberRed = RGB(255, 0, 0);
const BYTE kTrueTypeOnly = 7;        // OUT_TT_ONLY_PRECIS
const LONG kSmallestCell = 8;        // a cell this small or smaller leaves the sheet empty
const LONG kNumberHeight = 12;
const LONG kLargestTextSize = 100000;          // tenths of a point, so that no product overflows
const long long kFarthest = 1000000;           // pixels a text may start from its cell
const char16_t kNoText[] = u"(None)";

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// A GDI object made for one drawing and deleted after it.
class CGdiObject
{
public:
    explicit CGdiObject(HGDIOBJ object) : m_object(object) {}
    ~CGdiObject()
    {
        if (m_object)
            DeleteObject(m_object);
    }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    HGDIOBJ Get() const { return m_object; }

private:
    HGDIOBJ m_object;
};

// The DC's state kept and put back, so that the objects selected meanwhile
// are free to be deleted.
class CSavedDC
{
public:
    explicit CSavedDC(HDC dc) : m_dc(dc), m_level(SaveDC(dc)) {}
    ~CSavedDC()
    {
        if (m_level)
            RestoreDC(m_dc, m_level);
    }
    CSavedDC(const CSavedDC&) = delete;
    CSavedDC& operator=(const CSavedDC&) = delete;

private:
    HDC m_dc;
    int m_level;
};

// A white bitmap of a page's size in a memory DC like the sheet's.
class COffscreen
{
public:
    COffscreen(HDC sheet, LONG width, LONG height)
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
    ~COffscreen()
    {
        if (m_old)
            SelectObject(m_dc, m_old);
        if (m_bitmap)
            DeleteObject(m_bitmap);
        if (m_dc)
            DeleteDC(m_dc);
    }
    COffscreen(const COffscreen&) = delete;
    COffscreen& operator=(const COffscreen&) = delete;
    // NULL when the bitmap could not be had.
    HDC Dc() const { return m_old ? m_dc : nullptr; }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

// The spacing of a logical page's grey lines.
struct TPageMetrics {
    LONG margin;
    LONG indent;
    LONG spacing;
};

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

// How a logical page's simple text is sized: the grid, the area the pages
// share against the paper's pixel size, and the sheet's scale.
struct TTextScale {
    LONG columns;
    LONG rows;
    LONG units;      // the rows, twice the rows for a booklet
    LONG scaleX;     // the area's size x 1000 / the paper's size in pixels
    LONG scaleY;
    LONG scale;      // paper units per pixel, at least 1
    bool usable;     // false for a paper of no size in pixels
};

// One logical page: its size, whether it lies turned by 90 degrees, and
// the simple text it shows (NULL for none).
struct TLogicalPage {
    LONG width;
    LONG height;
    bool turned;
    const SimpleTextRecord* text;
};

// The sheet as one paint draws it.
struct TSheet {
    HDC dc;
    const PaperSheetState& state;
    const PaperLayout& layout;
};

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

// The first-page text on page 0 (on every even page when the layout says
// so), the other-page text elsewhere.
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

COLORREF Lightened(COLORREF color, WORD intensity)
{
    const int strength = std::min<int>(intensity, 100);
    auto part = [strength](BYTE component) { return BYTE(255 - (255 - component) * strength / 100); };
    return RGB(part(GetRValue(color)), part(GetGValue(color)), part(GetBValue(color)));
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
    description.lfOutPrecision = kTrueTypeOnly;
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
        SetTextColor(dc, Lightened(record.color & 0x00FFFFFF, record.intensity));
        TextOutW(dc, at.x, at.y, text.c_str(), int(text.size()));
    }
}

void Line(HDC dc, LONG x1, LONG y1, LONG x2, LONG y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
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

// The logical page drawn in grey into its own white bitmap.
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

// The page's bitmap ANDed onto the sheet at (x, y), turned by 180 degrees
// (flipped top to bottom, then left to right) and mirrored as the layout
// says: each flip a negative extent of one stretch.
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

// The white sheet with its black edge.
void DrawFrame(HDC dc, const RECT& area)
{
    if (Width(area) <= 0 || Height(area) <= 0)
        return;
    CSavedDC saved(dc);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, area.left, area.top, area.right, area.bottom);
}

RECT PageArea(const PaperGeometry& geometry)
{
    return RECT{geometry.left + 8, geometry.top + 8, geometry.right, geometry.bottom - 8};
}

// The column and row of the index-th logical page: upright pages row by row
// from the top (column by column with column-first order), turned pages
// column by column from the left, each from the bottom up (row by row from
// the bottom with column-first order).
POINT CellOf(LONG index, LONG columns, LONG rows, bool columnFirst)
{
    if (columns == rows)
        return columnFirst ? POINT{index / rows, index % rows} : POINT{index % columns, index / columns};
    return columnFirst ? POINT{index % columns, rows - 1 - index / columns}
                       : POINT{index / rows, rows - 1 - index % rows};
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

// Rings of a binding: the left edge's shape, points across the edge and
// along it, turned by 90 degrees for a top or bottom edge.
const POINT kRing[] = {{4, 0}, {3, -1}, {1, -2}, {-1, -2}, {-3, -1}, {-4, 0}, {-4, 1}, {-3, 2}, {-1, 3}, {0, 3}};

void DrawRing(HDC dc, LONG x, LONG y, bool turned)
{
    POINT points[std::size(kRing)];
    for (size_t i = 0; i < std::size(kRing); ++i)
        points[i] = turned ? POINT{x - kRing[i].y, y + kRing[i].x} : POINT{x + kRing[i].x, y + kRing[i].y};
    Polyline(dc, points, int(std::size(points)));
}

void DrawBindingRings(const TSheet& sheet, const RECT& area)
{
    const WORD mode = sheet.state.twoSided;
    const bool portrait = sheet.state.portrait != 0;
    const bool leftEdge = (mode == 2 && portrait) || (mode == 3 && !portrait);
    const bool topEdge = (mode == 2 && !portrait) || (mode == 3 && portrait);
    if (!leftEdge && !topEdge)
        return;
    CGdiObject pen(CreatePen(PS_SOLID, 2, kBlack));
    CSavedDC saved(sheet.dc);
    SelectObject(sheet.dc, pen.Get());
    const LONG l = area.left, t = area.top, r = area.right, b = area.bottom;
    if (leftEdge) {
        const LONG step = (b - t) * 3 / 8;
        for (LONG y = t + (b - t) / 8 + 2; step > 0 && y < b + 2; y += step)
            DrawRing(sheet.dc, l, y, false);
    } else {
        const LONG edge = sheet.state.columns != sheet.state.rows ? b : t;
        const LONG step = (r - l) * 3 / 8;
        for (LONG x = r - (r - l) / 8 - 2; step > 0 && x + 2 > l; x -= step)
            DrawRing(sheet.dc, x, edge, true);
    }
}

void DrawNUp(const TSheet& sheet)
{
    const LONG columns = sheet.state.columns, rows = sheet.state.rows;
    const bool turned = columns != rows;
    const RECT area = PageArea(*sheet.state.geometry);
    DrawFrame(sheet.dc, area);
    const LONG cellWidth = Width(area) / columns, cellHeight = Height(area) / rows;
    const TTextScale scale = TextScaleOf(sheet.dc, sheet, area, columns, rows, rows);
    const LONG pages = columns * rows;
    const bool columnFirst = sheet.layout.columnFirst != 0;
    auto cellRect = [&](LONG index) {
        const POINT at = CellOf(index, columns, rows, columnFirst);
        const LONG left = area.left + at.x * cellWidth, top = area.top + at.y * cellHeight;
        return RECT{left, top, left + cellWidth, top + cellHeight};
    };
    for (LONG index = 0; index < pages; ++index)
        DrawLogicalPage(sheet, cellRect(index), TLogicalPage{cellWidth, cellHeight, turned, TextOfPage(sheet, index)},
                        scale);
    if (sheet.layout.pageBorders) {
        CSavedDC saved(sheet.dc);
        SelectObject(sheet.dc, GetStockObject(BLACK_PEN));
        for (LONG column = 1; column < columns; ++column)
            Line(sheet.dc, area.left + column * cellWidth, area.top, area.left + column * cellWidth, area.bottom);
        for (LONG row = 1; row < rows; ++row)
            Line(sheet.dc, area.left, area.top + row * cellHeight, area.right, area.top + row * cellHeight);
    }
    if (pages > 1) {
        CGdiObject font(NumberFont(turned));
        CSavedDC saved(sheet.dc);
        SelectObject(sheet.dc, font.Get());
        SetTextColor(sheet.dc, kNumberRed);
        SetBkMode(sheet.dc, TRANSPARENT);
        for (LONG index = 0; index < pages; ++index) {
            const RECT cell = cellRect(index);
            const LONG x = (cell.left + cell.right) / 2, y = (cell.top + cell.bottom) / 2;
            const LONG along = index + 1 >= 10 ? 6 : 3;
            if (turned)
                DrawNumber(sheet.dc, x - 5, y + along, index + 1);
            else
                DrawNumber(sheet.dc, x - along, y - 5, index + 1);
        }
    }
    DrawBindingRings(sheet, area);
}

// The corner of the booklet's first page turned over: the corner's
// triangle shows the control's face, the flap lies white beside the
// diagonal, edged in black, with the back's lines across it when the sheet
// is printed on both sides.
void DrawTurnedCorner(HDC dc, const RECT& square, bool right, bool top, bool twoSided, LONG spacing)
{
    const LONG side = Width(square);
    FillRect(dc, &square, HBRUSH(GetStockObject(WHITE_BRUSH)));
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    CGdiObject greyPen(CreatePen(PS_SOLID, 1, kGrey));
    CSavedDC saved(dc);
    for (LONG row = 0; row < side; ++row) {
        // The rows counted from the corner's edge: the corner's part shrinks away from it.
        const LONG y = top ? square.top + row : square.bottom - 1 - row;
        const LONG length = side - row;
        const RECT corner = right ? RECT{square.right - length, y, square.right, y + 1}
                                  : RECT{square.left, y, square.left + length, y + 1};
        FillRect(dc, &corner, face);
        if (twoSided && row > 0 && row % spacing == 0) {
            SelectObject(dc, greyPen.Get());
            if (right)
                Line(dc, square.left, y, corner.left, y);
            else
                Line(dc, corner.right, y, square.right, y);
        }
    }
    // The corner C, the square's far corner O, and the diagonal's ends D1, D2.
    const POINT c{right ? square.right : square.left, top ? square.top : square.bottom};
    const POINT o{right ? square.left : square.right, top ? square.bottom : square.top};
    const POINT d1{o.x, c.y}, d2{c.x, o.y};
    const POINT edges[] = {d1, o, d2, d1};
    SelectObject(dc, GetStockObject(BLACK_PEN));
    Polyline(dc, edges, int(std::size(edges)));
}

void DrawBooklet(const TSheet& sheet)
{
    const PaperGeometry& geometry = *sheet.state.geometry;
    const RECT area{geometry.left + 8, geometry.top + 8, geometry.right - 2, geometry.bottom - 8};
    const LONG w = Width(area), h = Height(area);
    const bool portrait = sheet.state.portrait != 0, firstLeading = sheet.layout.bindingEdge != 0;
    // Side by side in portrait, one above the other in landscape; the
    // binding edge puts the first page on the left or upper half.
    const RECT leading = portrait ? RECT{0, 0, w / 2, h} : RECT{0, 0, w, h / 2};
    const RECT trailing = portrait ? RECT{w / 2, 0, w, h} : RECT{0, h / 2, w, h};
    const RECT& first = firstLeading ? leading : trailing;
    const RECT& second = firstLeading ? trailing : leading;
    if (Width(first) <= 0 || Height(first) <= 0 || Width(second) <= 0 || Height(second) <= 0) {
        DrawFrame(sheet.dc, area);
        return;
    }
    COffscreen offscreen(sheet.dc, w, h);
    HDC dc = offscreen.Dc();
    if (!dc)
        return;
    DrawFrame(dc, RECT{0, 0, w, h});
    // A spread is neither turned nor mirrored.
    PaperLayout upright = sheet.layout;
    upright.mirror = upright.rotate180 = 0;
    const TSheet spread{dc, sheet.state, upright};
    const LONG columns = sheet.state.columns, rows = sheet.state.rows;
    const TTextScale scale = TextScaleOf(dc, sheet, area, columns, rows, 2 * rows);
    const RECT* halves[] = {&first, &second};
    for (LONG index = 0; index < 2; ++index) {
        const RECT& half = *halves[index];
        DrawLogicalPage(spread, half, TLogicalPage{Width(half), Height(half), false, TextOfPage(sheet, index)}, scale);
    }
    if (sheet.layout.foldLine) {
        CGdiObject dotted(CreatePen(PS_DOT, 1, kGrey));
        CSavedDC saved(dc);
        SelectObject(dc, dotted.Get());
        if (portrait)
            Line(dc, w / 2, 0, w / 2, h);
        else
            Line(dc, 0, h / 2, w, h / 2);
    }
    const LONG side = std::min({portrait ? h / 3 : w / 3, Width(first), Height(first)});
    const bool right = !(portrait && firstLeading), top = portrait || firstLeading;
    const LONG x = right ? first.right - side : first.left, y = top ? first.top : first.bottom - side;
    const TPageMetrics metrics = MetricsOf(Width(first), Height(first), false);
    DrawTurnedCorner(dc, RECT{x, y, x + side, y + side}, right, top,
                     sheet.state.twoSided == 2 || sheet.state.twoSided == 3, metrics.spacing);
    {
        CGdiObject font(NumberFont(false));
        CSavedDC saved(dc);
        SelectObject(dc, font.Get());
        SetTextColor(dc, kNumberRed);
        SetBkMode(dc, TRANSPARENT);
        DrawNumber(dc, (first.left + first.right) / 2 - 3, (first.top + first.bottom) / 2 - 5, 1);
    }
    FillRect(sheet.dc, &area, HBRUSH(GetStockObject(WHITE_BRUSH)));
    BitBlt(sheet.dc, area.left, area.top, w, h, dc, 0, 0, SRCAND);
}

// The tiles per side of a poster: sizes past those the paper page offers
// draw as the largest.
LONG PosterTiles(DWORD size)
{
    return size <= 2 ? LONG(size) + 2 : 4;
}

void DrawCropMark(HDC dc, LONG x, LONG y, LONG dx, LONG dy, LONG length)
{
    const POINT mark[] = {{x + dx * length, y}, {x, y}, {x, y + dy * length}};
    Polyline(dc, mark, int(std::size(mark)));
}

void DrawPoster(const TSheet& sheet, const RECT& area)
{
    const LONG w = Width(area), h = Height(area);
    if (w <= 0 || h <= 0) {
        DrawFrame(sheet.dc, area);
        return;
    }
    const LONG n = PosterTiles(sheet.layout.posterSize);
    const LONG gap = std::min(w, h) / (100 - 100 / n);
    std::vector<RECT> tiles;
    for (LONG j = 0; j < n; ++j)
        for (LONG i = 0; i < n; ++i)
            tiles.push_back(RECT{area.left + i * w / n + gap, area.top + j * h / n + gap,
                                 area.left + (i + 1) * w / n - gap, area.top + (j + 1) * h / n - gap});
    for (const RECT& tile : tiles)
        DrawFrame(sheet.dc, tile);
    // One logical page over the whole area, seen through each tile.
    COffscreen offscreen(sheet.dc, w, h);
    if (offscreen.Dc()) {
        const TLogicalPage page{w, h, false, TextOfPage(sheet, 0)};
        PaintPage(offscreen.Dc(), sheet, page, TextScaleOf(sheet.dc, sheet, area, 1, 1, 1));
        for (const RECT& tile : tiles) {
            if (Width(tile) <= 0 || Height(tile) <= 0)
                continue;
            CSavedDC saved(sheet.dc);
            IntersectClipRect(sheet.dc, tile.left, tile.top, tile.right, tile.bottom);
            CombinePage(sheet, offscreen.Dc(), area.left, area.top, w, h, false);
        }
    }
    if (!sheet.layout.cropMarks || sheet.layout.posterSize > 2)
        return;
    const LONG length = 4 - LONG(sheet.layout.posterSize);
    CSavedDC saved(sheet.dc);
    SelectObject(sheet.dc, GetStockObject(BLACK_PEN));
    for (LONG j = 0; j < n; ++j) {
        for (LONG i = 0; i < n; ++i) {
            const RECT& tile = tiles[size_t(j * n + i)];
            // Corners on the poster's outer edge only.
            if (i == 0 || j == 0)
                DrawCropMark(sheet.dc, tile.left + 2, tile.top + 2, 1, 1, length);
            if (i == n - 1 || j == 0)
                DrawCropMark(sheet.dc, tile.right - 2, tile.top + 2, -1, 1, length);
            if (i == 0 || j == n - 1)
                DrawCropMark(sheet.dc, tile.left + 2, tile.bottom - 2, 1, -1, length);
            if (i == n - 1 || j == n - 1)
                DrawCropMark(sheet.dc, tile.right - 2, tile.bottom - 2, -1, -1, length);
        }
    }
}

// The paper's size in the control and the scale: hundredths of paper units
// per pixel. False when one of them is no size.
bool Fit(long long width, long long height, long long paperWidth, long long paperHeight, long long& fittedWidth,
         long long& fittedHeight, long long& scale)
{
    const long long larger = std::max(paperWidth, paperHeight);
    if (width <= 0 || height <= 0 || paperWidth <= 0 || paperHeight <= 0)
        return false;
    fittedWidth = width * paperWidth / larger;
    fittedHeight = height * paperHeight / larger;
    if (fittedWidth <= 0 || fittedHeight <= 0)
        return false;
    scale = std::max(paperWidth * 100 / fittedWidth, paperHeight * 100 / fittedHeight);
    return scale > 0;
}

} // namespace

PaperGeometry PaperGeometryFor(LONG width, LONG height, LONG paperWidth, LONG paperHeight, LONG reserved)
{
    PaperGeometry geometry{0, height, 0, width, paperWidth, paperHeight, 0};
    long long dw = 0, dh = 0, scale = 0;
    if (!Fit(width, height, paperWidth, paperHeight, dw, dh, scale))
        return geometry;
    geometry.scale = LONG(scale / 100);
    const long long fittedWidth = paperWidth * 100LL / scale, fittedHeight = paperHeight * 100LL / scale;
    if (paperHeight >= paperWidth) {
        geometry.left = LONG((width - dw) / 2 - 6);
        geometry.right = LONG((width - dw) / 2 + fittedWidth);
        geometry.bottom = height - reserved;
    } else {
        geometry.top = LONG((height - dh) / 2 - 6);
        geometry.bottom = LONG((height - dh) / 2 + fittedHeight + 6 - reserved);
    }
    return geometry;
}

void DrawPaperSheet(HDC dc, const PaperSheetState& state)
{
    const TSheet sheet{dc, state, *state.layout};
    const PaperGeometry& geometry = *state.geometry;
    long long dw = 0, dh = 0, scale = 0;
    if (!Fit(state.controlWidth, state.controlHeight, geometry.paperWidth, geometry.paperHeight, dw, dh, scale)) {
        DrawFrame(dc, PageArea(geometry));
        return;
    }
    const RECT area{geometry.left + 6, geometry.top + 6, geometry.right, geometry.bottom - 6};
    const WORD kind = LOWORD(state.layout->kind);
    if (kind == PAPER_LAYOUT_POSTER)
        DrawPoster(sheet, area);
    else if (kind == PAPER_LAYOUT_BOOKLET)
        DrawBooklet(sheet);
    else if (Height(area) / state.rows > kSmallestCell && Width(area) / state.columns > kSmallestCell)
        DrawNUp(sheet);
}
