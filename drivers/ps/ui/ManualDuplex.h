#pragma once
// The instructions shown after a job printed two-sided by hand: how to put
// the printed sheets back, with the printer model's pictures played in step
// with the lines of text; and the placement the print-time dialogs share.
#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

// The templates: the instructions after the printer's notice (5051 and the
// model's own 5052 play pictures), and what the printer reported (5053).
enum : int {
    DLG_MANUAL_DUPLEX = 5051,
    DLG_MANUAL_DUPLEX_MODEL = 5052,
    DLG_MANUAL_DUPLEX_REPORT = 5053,
};

// The controls: the pictures, the first line of text (line n is
// MANUAL_DUPLEX_FIRST_LINE + n) and the close button.
enum : int {
    MANUAL_DUPLEX_PICTURE = 5257,
    MANUAL_DUPLEX_FIRST_LINE = 5258,
    MANUAL_DUPLEX_CLOSE = 5261,
};

// The frame tables in a printer picture module: the custom type and the
// name for each animated template.
enum : WORD {
    FRAME_TABLE_TYPE = 300,
    FRAME_TABLE_PLAYED = 1,
    FRAME_TABLE_MODEL = 2,
};

// One frame of a table, whose records are three little-endian 16-bit
// values in this order.
struct TFrame {
    WORD bitmapId;
    WORD time;        // milliseconds
    WORD line;        // the text line highlighted meanwhile
};
enum : DWORD { FRAME_RECORD_SIZE = 6 };

// The shortest time a frame is shown: a table's 0 would re-arm the timer
// without a pause.
enum : UINT { FRAME_MIN_TIME = 50 };

// The frames of a table of that size; none when the size is no whole number
// of records, as such a table is not one.
DWORD FrameCount(DWORD tableSize);
// Frame n of the table's bytes, n below its FrameCount.
TFrame FrameAt(const BYTE* table, DWORD n);
// How long the frame is shown, at least FRAME_MIN_TIME.
UINT FrameTime(const TFrame& frame);

// The resource's size, 0 when the module has none; with no buffer the size
// alone, with a buffer too small the size and ERROR_INSUFFICIENT_BUFFER,
// else the bytes copied too.
DWORD loadFrameSequence(HMODULE module, LPCSTR type, LPCSTR name, void* buffer, DWORD size);

INT_PTR CALLBACK manualDuplexDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog of the language module's template with the pictures of the
// printer picture module at that path; the dialog's result. Without the
// picture module no dialog is shown; a dialog that cannot be made shows the
// system's text for why.
INT_PTR showManualDuplexDlg(HWND owner, HINSTANCE langResModule, int dialogId, LPCWSTR bitmapDllPath);

// Centres the window over its owner (or parent; the screen when it has
// neither), kept whole on the screen.
void CenterWindow(HWND window);
