#pragma once
// "HlvScroll": the driver's numeric entry field, an edit box with arrows
// holding a whole number shown in the user's number format.
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

LRESULT CALLBACK HallvikScrollControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
