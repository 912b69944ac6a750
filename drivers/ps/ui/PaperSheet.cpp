#include "PaperSheet.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "PaperPage.h"
#include "platform/ui/SystemMetrics.h"

using namespace paper;

namespace {

const LONG kSmallestCell = 8;        // a cell this small or smaller leaves the sheet empty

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
