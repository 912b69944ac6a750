#pragma once
// "HlvBmp": a dialog's picture, named by its window text, drawn through a
// palette of its own, so that a colour transfer function recolours it at
// once by animating the palette.
#include <vector>

#include "DibFunctions.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

// The control's messages besides the system's.
enum : UINT {
    HLVBMP_SETTRANSFER = WM_USER,        // lParam: a PTRANSFERFUNC
    HLVBMP_LOADBITMAP = WM_USER + 1,     // lParam: a bitmap name or MAKEINTRESOURCE id; -1 when none
    HLVBMP_SETMODULE = WM_USER + 2,      // lParam: the HMODULE of later loads
};

// The window bytes: the state's pointer in an 8-byte slot.
enum : int {
    HLVBMP_STATE = 0,
};

struct THlvBmpState {
    HMODULE module = nullptr;          // where pictures are looked up; NULL: the window's instance
    HGLOBAL picture = nullptr;         // the DIB, movable, its colour table palette indices
    HPALETTE palette = nullptr;        // made from the DIB's colours, every entry animatable
    std::vector<BYTE> entries;         // the LOGPALETTE of those colours
    PTRANSFERFUNC transfer = nullptr;  // the last one given
};

LRESULT CALLBACK HallvikBitmapControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
