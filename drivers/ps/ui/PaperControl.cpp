#include "PaperControl.h"

LRESULT CALLBACK HallvikPaperControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}
