#pragma once
// What the manual duplex dialog shows at a moment: the picture of its
// control and the line of text drawn highlighted.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/win32/Memory.h"
#include "ui/BitmapControl.h"
#include "ui/ManualDuplex.h"

// The picture the control shows: its bitmap id in the module it was given,
// 0 when the control is hidden or holds none.
inline int ShownPicture(HWND dialog)
{
    HWND control = GetDlgItem(dialog, MANUAL_DUPLEX_PICTURE);
    if (!control || !IsWindowVisible(control))
        return 0;
    const auto* state = reinterpret_cast<const THlvBmpState*>(GetWindowLongPtrA(control, HLVBMP_STATE));
    if (!state || !state->picture || !state->module)
        return 0;
    const BYTE* held = static_cast<const BYTE*>(GlobalLock(state->picture));
    int shown = -1;
    for (int id : {101, 102, 103}) {
        HRSRC found = FindResourceA(state->module, MAKEINTRESOURCEA(id), RT_BITMAP);
        const DWORD size = found ? SizeofResource(state->module, found) : 0;
        const void* bytes = found ? LockResource(LoadResource(state->module, found)) : nullptr;
        if (bytes && GlobalSize(state->picture) >= size && std::memcmp(held, bytes, size) == 0)
            shown = id;
    }
    GlobalUnlock(state->picture);
    return shown;
}

// The line drawn in the info colours, -1 when none is; every other line
// must then be drawn in the button colours, or in the dialog's own when
// nothing is highlighted.
inline int HighlightedLine(HWND dialog)
{
    HDC dc = CreateCompatibleDC(nullptr);
    int highlighted = -1;
    bool coloured = false;
    for (int line = 0; line < 3; ++line) {
        HWND text = GetDlgItem(dialog, MANUAL_DUPLEX_FIRST_LINE + line);
        if (!text)
            continue;
        SetBkColor(dc, RGB(1, 2, 3));
        const LRESULT brush = SendMessageA(dialog, WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(text));
        if (brush == 0) {
            EXPECT_EQ(RGB(1, 2, 3), GetBkColor(dc)) << "line " << line << " coloured without a brush";
            continue;
        }
        coloured = true;
        if (GetBkColor(dc) == GetSysColor(COLOR_INFOBK) && GetTextColor(dc) == GetSysColor(COLOR_INFOTEXT)) {
            EXPECT_EQ(-1, highlighted) << "two lines highlighted";
            highlighted = line;
        } else {
            EXPECT_EQ(GetSysColor(COLOR_BTNFACE), GetBkColor(dc)) << "line " << line;
            EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), GetTextColor(dc)) << "line " << line;
        }
    }
    DeleteDC(dc);
    EXPECT_TRUE(!coloured || highlighted >= 0) << "lines coloured, none highlighted";
    return highlighted;
}

