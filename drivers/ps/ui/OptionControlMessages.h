#pragma once
// The messages the driver's core sends to the pages' two option controls,
// the multi-column selection control ("multiplecatbox") and the maker's
// combo box ("hlv_combobox"), by the values the controls take.
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : UINT {
    MCSB_ADD_ROW = WM_USER,   // lParam the UTF-16 label
    MCSB_ADD_OPTION = 1025,   // wParam row, lParam UTF-16 text; the option's index
    MCSB_GET_CURRENT = 1026,  // wParam row; its current option
    MCSB_SET_CURRENT = 1027,  // wParam row, lParam option index
    MCSB_FIND_EXACT = 1028,   // wParam row, lParam TMcsbFind*; selects and gives the index, -1 when none
    MCSB_ROW_COUNT = 1029,
    MCSB_SET_VALUE = 1030,    // wParam row, lParam the row's 32-bit value
    MCSB_GET_VALUE = 1031,    // wParam row
    MCSB_MARK = 1032,         // wParam row, lParam the option in the low word, the mark in the high
    MCSB_MARK_ALL = 1033,     // lParam the mark of every option of every row in the high word
    MCSB_RESET = 1034,        // removes every row
    HLVCB_MARK = 1124,        // wParam entry, lParam the mark
    HLVCB_MARK_ALL = 1125,    // lParam the mark of every entry
};

// MCSB_FIND_EXACT's search: the option text exactly, from start (0xFFFF
// from the first option).
struct TMcsbFind {
    LPCSTR text;
    WORD start;
};
enum : WORD { MCSB_FIND_FROM_START = 0xFFFF };
