#pragma once
// "HlvBmp": a dialog's picture, named by its window text, drawn through a
// palette of its own.
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

LRESULT CALLBACK HallvikBitmapControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
