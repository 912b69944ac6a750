#include "SimpleTextPreview.h"

LRESULT CALLBACK HallvikSimpleTextControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}
