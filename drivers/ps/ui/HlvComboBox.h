#pragma once
// "hlv_combobox": a drop-down list whose items each carry a user value and a
// constraint flag, a flagged item drawn with a forbidden sign before its
// text. The list itself is the inner combo box, child HLVCB_INNER_BOX, which
// keeps each item's record as its item data.
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    HLVCB_INNER_BOX = 3,
    HLVCB_LABEL = 6,            // made only inside a list that focuses labels
    HLVCB_INNER_HEIGHT = 110,
};

enum : UINT {
    HLVCB_BOTTOM_LINE = 1126,   // a white line across the bottom row of the client area
    HLVCB_FOCUS_TIMER = 2000,   // from the label to the inner box
    HLVCB_FOCUS_DELAY = 250,    // milliseconds
    HLVCB_DLGCODE = 0x8006,     // the control's WM_GETDLGCODE answer
    HLVCB_DLGCODE_KEEP = 0x8000, // in the control's answer: its children keep their own
};

// One item's record, made when the item is added and freed when the inner
// box gives the item up.
struct THlvCBItem {
    DWORD value;        // CB_GETITEMDATA / CB_SETITEMDATA of the control
    DWORD constrained;  // 1124 / 1125
};

LRESULT CALLBACK CBSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK STASubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
