#include "ManualDuplex.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/SystemMetrics.h"

void CenterWindow(HWND window)
{
    RECT own = {};
    if (!GetWindowRect(window, &own))
        return;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT around = {0, 0, screenWidth, screenHeight};
    HWND owner = GetWindow(window, GW_OWNER);
    if (!owner)
        owner = GetParent(window);
    if (owner)
        GetWindowRect(owner, &around);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    // An owner near an edge would put part of the window off the screen.
    if (x + width > screenWidth)
        x = screenWidth - width;
    if (y + height > screenHeight)
        y = screenHeight - height;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
