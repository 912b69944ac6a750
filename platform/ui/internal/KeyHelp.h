#pragma once
// The help key of the dialog manager and the modal loops, inside the
// platform library only.
#include "platform/ui/Window.h"

// F1: WM_HELP with the HELPINFO of the window with the focus, sent to it; a
// child's DefWindowProc hands it on to its parent. mouse: where the mouse was
// as the key was pressed.
void QvHelpForKey(HWND focus, POINT mouse);
