#include "SpinControl.h"

#include "Placeholders.h"

LRESULT CALLBACK HallvikScrollControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        EntryPlaceholder("HallvikScrollControl", MB_OK);
    return DefWindowProcA(window, message, wParam, lParam);
}
