#pragma once
// The three nested option list classes of the pages: "multiplecatbox" (a
// grid of feature names and their option lists), "listofcomboboxes" (its
// right column, a scrolled stack of rows) and "hlv_combobox" (one row, a
// drop-down list that marks forbidden options).
#include <string>
#include <vector>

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

// The option control "multiplecatbox" (MCSBControl) is a recording window
// until the real control replaces it: it also records the control messages
// it gets (those of OptionControlMessages.h, WM_SIZE and WM_SETREDRAW) and
// keeps what they set, answering the row and option queries from it.
struct TControlMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;   // 0 where it carried an address
    std::string text;  // the text it carried, in UTF-8
};
struct TControlRow {
    std::string label;
    DWORD value = 0;
    std::vector<std::string> options;
    std::vector<bool> marks;
    int current = -1;
};
struct TControlRecord {
    std::vector<TControlMessage> messages;
    std::vector<TControlRow> rows;
};
// What a "multiplecatbox" recorded; null for any other window.
const TControlRecord* RecordedControl(HWND window);
