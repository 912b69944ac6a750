#include "BitmapControl.h"

#include "Placeholders.h"

LRESULT CALLBACK HallvikBitmapControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        EntryPlaceholder("HallvikBitmapControl", MB_OK);
    return DefWindowProcA(window, message, wParam, lParam);
}
