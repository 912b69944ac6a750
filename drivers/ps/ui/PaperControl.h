#pragma once
// The page preview "HlvPaper": a schematic sheet of paper as it will be
// printed, with its logical pages (N-up), a booklet spread or a poster's
// tiles, each page as grey text lines or an envelope with its simple text,
// page numbers, binding marks, mirror and rotation, and the paper's name in
// a caption below. It draws only what the paper page sent it.
#include <string>

#include "SimpleTextStore.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : UINT {
    PAPER_SET_NUP = 1024,          // N-up index 0 to 7
    PAPER_SET_ORIENTATION = 1025,  // 1 portrait, other values landscape
    PAPER_SET_TWO_SIDED = 1026,    // the Duplex option's index plus one
    PAPER_SET_SIZE = 1027,         // paper width / paper height
    PAPER_SET_FIRST_TEXT = 1028,   // lParam: SimpleTextRecord*
    PAPER_SET_OTHER_TEXT = 1029,   // lParam: SimpleTextRecord*
    PAPER_SET_LAYOUT = 1030,       // lParam: PaperLayout*
    PAPER_SET_CAPTION = 1031,      // lParam: the caption text (wide)
};

// The page preview of the paper page, whose caption reserves its height.
enum : int { IDC_PAPER_PREVIEW = 2393, IDC_PAPER_CAPTION = 3 };

// The window data: four 16-bit fields, then four pointers in 8-byte slots.
enum : int {
    PAPER_FIRST_COUNT = 0,
    PAPER_SECOND_COUNT = 2,
    PAPER_ORIENTATION = 4,
    PAPER_TWO_SIDED = 6,
    PAPER_FIRST_TEXT = 8,
    PAPER_OTHER_TEXT = 16,
    PAPER_LAYOUT = 24,
    PAPER_GEOMETRY = 32,
    PAPER_WINDOW_BYTES = 40,
};

enum : DWORD { PAPER_LAYOUT_BOOKLET = 3, PAPER_LAYOUT_POSTER = 4 };

// Message 1030's record, thirteen 32-bit fields.
struct PaperLayout {
    DWORD pageBorders;     // lines between logical pages
    DWORD mirror;
    DWORD rotate180;
    DWORD envelope;        // logical pages shown as envelopes
    DWORD columnFirst;     // column-first page order
    DWORD unused;
    DWORD firstOnEven;     // the first-page text on every even page
    DWORD contentUnder;    // the page content under the simple text
    DWORD kind;            // read as 16-bit: 3 booklet, 4 poster, else N-up
    DWORD bindingEdge;     // booklet: the first page is the left or upper half
    DWORD foldLine;        // booklet
    DWORD posterSize;      // 0, 1, 2, ... for 2 x 2, 3 x 3, 4 x 4, ...
    DWORD cropMarks;       // poster
};
static_assert(sizeof(PaperLayout) == 52);

// Message 1027's result: the sheet within the control.
struct PaperGeometry {
    LONG top;
    LONG bottom;
    LONG left;
    LONG right;
    LONG paperWidth;
    LONG paperHeight;
    LONG scale;            // paper units per pixel
};
static_assert(sizeof(PaperGeometry) == 28);

// The geometry block: the caption font, the record, and the block's own
// memory handle.
struct PaperGeometryBlock {
    HFONT captionFont;
    PaperGeometry* geometry;
    HGLOBAL self;
};

LRESULT CALLBACK HallvikPaperControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The text, or as many of its whole characters as fit before "..." in the
// width available in the DC's font: the preview's caption and the job
// summary's rows.
std::u16string FittedText(HDC dc, const std::u16string& text, LONG available);
