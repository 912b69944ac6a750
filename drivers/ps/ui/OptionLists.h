#pragma once
// The three nested option list classes of the pages: "multiplecatbox" (a
// grid of feature names and their option lists), "listofcomboboxes" (its
// right column, a scrolled stack of rows) and "hlv_combobox" (one row, a
// drop-down list that marks forbidden options).
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

LRESULT CALLBACK MCSBControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LCBControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HlvCBControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What a "hlv_combobox" row asks of the "listofcomboboxes" it stands in:
// whether the list's label-focus flag is set (FALSE for a window of any
// other class), and the feature name of a row (its id) from the names list
// beside the list, as UTF-16 cut to size units with its terminator (FALSE,
// the buffer emptied, when there is no such row or name).
BOOL LcbLabelFocus(HWND list);
BOOL LcbRowName(HWND list, int row, LPWSTR buffer, int size);

// The children of a "multiplecatbox".
enum : int {
    MCSB_NAMES = 1,    // the feature names, an owner-drawn list box
    MCSB_LIST = 2,     // the "listofcomboboxes" of their options
    MCSB_FRAME = 4,
    MCSB_HEADER = 5,   // the two captions and the column divider
};

// A "multiplecatbox" takes the messages of OptionControlMessages.h and these.
enum : UINT {
    MCSB_SET_TOP = 1125,        // wParam the names list's top row
    MCSB_FOCUS_TIMER = 1000,    // from the box to its list
    MCSB_FOCUS_DELAY = 250,     // milliseconds
    MCSB_NAME_HEIGHT = 16,      // the names' rows until a font sets them
};

// The messages of a "listofcomboboxes"; a row is the "hlv_combobox" whose id
// is its number.
enum : UINT {
    LCB_ADD_ROW = WM_USER,      // a row more; its window, -1 when it cannot be made
    LCB_RESET = 1025,           // every row removed
    LCB_ADD_OPTION = 1026,      // wParam row, lParam UTF-16 text; the option's index
    LCB_GET_CURRENT = 1027,     // wParam row
    LCB_SET_CURRENT = 1028,     // wParam row, lParam option index
    LCB_FIND_EXACT = 1029,      // wParam row, lParam TMcsbFind*; selects and gives the index
    LCB_FIELD_HEIGHT = 1030,    // a row's height less LCB_ROW_MARGIN
    LCB_TAB = 1031,             // posted: wParam 1 with Shift, lParam the row or scroll bar it came to
    LCB_MARK = 1032,            // wParam row, lParam option in the low word, the mark in the high
    LCB_MARK_ALL = 1033,        // lParam the mark of every option of every row in the high word
};

// The codes of the command a "listofcomboboxes" sends its parent, and that a
// "multiplecatbox" passes on for the first: an option picked (lParam the row
// in the low word, LCB_PICKED in the high), the top row changed (lParam the
// new top row).
enum : WORD { LCB_PICKED = 1124, LCB_TOP_CHANGED = 1125 };

enum : int {
    LCB_SCROLL_BAR = 1000,
    LCB_MEASURE = 1001,         // a hidden row that only measures
    LCB_MEASURE_WIDTH = 60,
    LCB_MEASURE_HEIGHT = 110,
    LCB_ROW_MARGIN = 7,         // a row's height beyond its selection field
};

LRESULT CALLBACK LBSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK VSBSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HlvCBSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
