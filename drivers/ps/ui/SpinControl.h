#pragma once
// "HlvScroll": the driver's numeric entry field, an edit box with arrows
// holding a whole number shown in the user's number format.
#include "SpinNumber.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

LRESULT CALLBACK HallvikScrollControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What the pages send the control. The value is the shown number times 10
// to the power of its decimals.
enum : UINT {
    HLVSCROLL_SET_VALUE = WM_USER,   // wParam the value in 16 bits, signed with HLVSCROLL_SET_SIGNED
    HLVSCROLL_SET_RANGE = 1025,      // lParam a THlvScrollRange*
    HLVSCROLL_SET_FALLBACK = 1026,   // wParam the value put back after a failed check
    HLVSCROLL_SET_DECIMALS = 1027,   // wParam
    HLVSCROLL_SET_SIGNED = 1028,     // wParam 1 when negative values are allowed
    HLVSCROLL_SET_UNIT = 1029,       // wParam the unit text (at most 255 bytes), a first space for none
    HLVSCROLL_LIMIT_TEXT = 1030,     // wParam the edit box's limit in characters
    HLVSCROLL_GET_VALUE = 1031,      // the value, SPIN_INVALID for a text that is none
    HLVSCROLL_GET_VALID = 1032,
    HLVSCROLL_SET_ERROR = 1033,      // wParam the error number a failed check reports
    HLVSCROLL_CLEAR_CHANGES = 1034,  // the user's changes are forgotten
    HLVSCROLL_CHECK = 1035,          // wParam HLVSCROLL_CHECK_REPORT to report with decimals too; 1 when valid
};

enum : WPARAM { HLVSCROLL_CHECK_REPORT = 2 };

// The notification codes of its WM_COMMAND to the parent.
enum : WORD {
    HLVSCROLLN_SETFOCUS = 256,   // the edit box has the focus
    HLVSCROLLN_CHANGE = 768,     // the text changed after the user focused or spun the control
};

struct THlvScrollRange {
    LONG minimum;
    LONG maximum;
};

// Its two children.
enum : int { HLVSCROLL_EDIT_ID = 1, HLVSCROLL_ARROWS_ID = 2 };
