#include "PrinterBitmap.h"

LRESULT CALLBACK HallvikPrinterBmpControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

BOOL GetBitmapDllName(HANDLE, const PPDOBJ*, LPWSTR, DWORD)
{
    return FALSE;
}

int LoadBitmapDLLs(UiData*)
{
    return 0;
}

void UnloadBitmapDLLs(UiData*) {}
