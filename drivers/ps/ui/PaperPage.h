#pragma once
// The page preview's logical pages: each drawn in grey into a white bitmap
// of its own, its lines or envelope with its simple text, and combined onto
// the sheet turned and mirrored as the layout says; with the drawing helpers
// that the sheet's N-up, booklet and poster share.
#include "PaperSheet.h"

namespace paper {

const COLORREF kGrey = RGB(0x7A, 0x7A, 0x7A);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kNumberRed = RGB(255, 0, 0);

inline LONG Width(const RECT& r) { return r.right - r.left; }
inline LONG Height(const RECT& r) { return r.bottom - r.top; }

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
    COffscreen(HDC sheet, LONG width, LONG height);
    ~COffscreen();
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
TPageMetrics MetricsOf(LONG width, LONG height, bool turned);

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

// The first-page text on page 0 (on every even page when the layout says
// so), the other-page text elsewhere; NULL for none or the none entry.
const SimpleTextRecord* TextOfPage(const TSheet& sheet, LONG index);
// The scales of an area that pages of a grid of columns and rows share.
TTextScale TextScaleOf(HDC dc, const TSheet& sheet, const RECT& area, LONG columns, LONG rows, LONG units);

void Line(HDC dc, LONG x1, LONG y1, LONG x2, LONG y2);
// The logical page into its own white bitmap: the content and the simple
// text, in the order the layout sets.
void PaintPage(HDC dc, const TSheet& sheet, const TLogicalPage& page, const TTextScale& scale);
// The page's bitmap ANDed onto the sheet at (x, y), turned by 180 degrees
// (flipped top to bottom, then left to right) and mirrored as the layout
// says: each flip a negative extent of one stretch.
void CombinePage(const TSheet& sheet, HDC page, LONG x, LONG y, LONG width, LONG height, bool turned);
void DrawLogicalPage(const TSheet& sheet, const RECT& cell, const TLogicalPage& page, const TTextScale& scale);
// The white sheet with its black edge.
void DrawFrame(HDC dc, const RECT& area);

// Page numbers: red 12-pixel bold Arial, turned with the pages.
HFONT NumberFont(bool turned);
void DrawNumber(HDC dc, LONG x, LONG y, LONG number);

} // namespace paper
