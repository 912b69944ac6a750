#pragma once
// The instructions shown after a job printed two-sided by hand: how to put
// the printed sheets back, with the printer model's pictures played in step
// with the lines of text; and the placement the print-time dialogs share.
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

// Centres the window over its owner (or parent; the screen when it has
// neither), kept whole on the screen.
void CenterWindow(HWND window);
