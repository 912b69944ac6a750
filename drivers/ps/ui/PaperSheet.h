#pragma once
// The page preview's picture: the sheet with its N-up cells, a booklet
// spread or a poster's tiles, drawn from what the control was sent.
#include "PaperControl.h"

// What the paint reads from the control's window data.
struct PaperSheetState {
    LONG columns;                        // of the grid as drawn, at least 1
    LONG rows;
    BOOL portrait;
    WORD twoSided;
    const SimpleTextRecord* firstText;
    const SimpleTextRecord* otherText;
    const PaperLayout* layout;
    const PaperGeometry* geometry;
    LONG controlWidth;
    LONG controlHeight;
};

// The sheet within a control of width x height for a paper of that size,
// fitted by its larger side; below it the caption's height is kept free
// when reserved is nonzero. A paper or control of no size, or a paper too
// small to give a scale, gets the whole control.
PaperGeometry PaperGeometryFor(LONG width, LONG height, LONG paperWidth, LONG paperHeight, LONG reserved);

void DrawPaperSheet(HDC dc, const PaperSheetState& state);
