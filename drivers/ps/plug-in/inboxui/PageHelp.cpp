#include "PageHelp.h"

#include <algorithm>
#include <string>

#include "platform/ui/Help.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"

namespace {

// The sheet a page belongs to: its first ancestor that is no child window.
HWND RootOf(HWND window)
{
    while (window && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) {
        HWND parent = GetParent(window);
        if (!parent)
            break;
        window = parent;
    }
    return window;
}

// The sheet moves so that its right edge lies on the desktop's centre (its
// left edge not below 0), and the help window takes the room to its right
// at the sheet's height and width, cut at the desktop's edge.
void PlaceBesideSheet(HWND sheet, HWND help)
{
    RECT rect{};
    if (!GetWindowRect(sheet, &rect))
        return;
    const int desktop = GetSystemMetrics(SM_CXSCREEN);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    const int left = std::max(0, desktop / 2 - width);
    SetWindowPos(sheet, nullptr, left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(sheet, SW_SHOWNOACTIVATE);
    const int helpLeft = left + width;
    const int helpWidth = std::max(0, std::min(width, desktop - helpLeft));
    SetWindowPos(help, nullptr, helpLeft, rect.top, helpWidth, height, SWP_NOZORDER);
}

}

void ShowPageHelp(HWND page, LPCWSTR helpFile)
{
    if (!helpFile)
        return;
    const std::u16string path(helpFile);
    if (path.find(u".chm") != std::u16string::npos) {
        HWND help = HtmlHelpW(page, helpFile, HH_DISPLAY_INDEX, 0);
        if (help)
            PlaceBesideSheet(RootOf(page), help);
    } else if (path.find(u".hlp") != std::u16string::npos) {
        WinHelpW(page, helpFile, HELP_FINDER, 0);
    }
}
