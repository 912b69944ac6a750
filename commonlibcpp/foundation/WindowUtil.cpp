#include "WindowUtil.h"

#include <cstring>

#include "foundation/Registry.h"
#include "platform/shell/Clipboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/win32/Memory.h"

namespace {

BOOL SaveWindow(HWND window, LPCTSTR subKey, HKEY rootKey, BOOL withSize)
{
    CRegistry key(rootKey, subKey, NULL, KEY_ALL_ACCESS);
    if (!key.Open(TRUE)) {
        MessageBoxA(window, "Enregistrement de la configuration impossible.", "Erreur", MB_ICONINFORMATION);
        return FALSE;
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(window, &placement);
    const RECT& r = placement.rcNormalPosition;
    key.SetValue("Left", (DWORD)r.left);
    key.SetValue("Top", (DWORD)r.top);
    if (withSize) {
        key.SetValue("Right", (DWORD)r.right);
        key.SetValue("Bottom", (DWORD)r.bottom);
    }
    return TRUE;
}

BOOL RestoreWindow(HWND window, LPCTSTR subKey, HKEY rootKey, BOOL withSize)
{
    CRegistry key(rootKey, subKey, NULL, KEY_ALL_ACCESS);
    if (!key.Open())
        return FALSE;
    DWORD left = 0, top = 0, right = 0, bottom = 0;
    if (!key.QueryValue("Left", left) || !key.QueryValue("Top", top))
        return FALSE;
    if (withSize && (!key.QueryValue("Right", right) || !key.QueryValue("Bottom", bottom)))
        return FALSE;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(window, &placement))
        return FALSE;
    RECT& r = placement.rcNormalPosition;
    if (withSize) {
        r = RECT{(LONG)left, (LONG)top, (LONG)right, (LONG)bottom};
    } else {
        LONG width = r.right - r.left, height = r.bottom - r.top;
        r = RECT{(LONG)left, (LONG)top, (LONG)left + width, (LONG)top + height};
    }
    SetWindowPlacement(window, &placement);
    return TRUE;
}

} // namespace

BOOL CopyTextToClipboard(LPCTSTR text)
{
    if (!OpenClipboard(NULL))
        return FALSE;
    if (EmptyClipboard()) {
        size_t size = std::strlen(text) + 1;
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
        if (memory) {
            std::memcpy(GlobalLock(memory), text, size);
            GlobalUnlock(memory);
            if (!SetClipboardData(CF_TEXT, memory))
                GlobalFree(memory);
        }
    }
    return CloseClipboard();
}

BOOL ActivateWindowByTitle(LPCTSTR title, BOOL keepForeground)
{
    HWND window = FindWindowA(NULL, title);
    if (!window)
        return FALSE;
    HWND previous = GetForegroundWindow();
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    if (keepForeground && previous)
        SetForegroundWindow(previous);
    return TRUE;
}

BOOL SetTopMost(HWND window, BOOL topMost)
{
    return SetWindowPos(window, topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

BOOL SaveWindowPosition(HWND window, LPCTSTR subKey, HKEY rootKey)
{
    return SaveWindow(window, subKey, rootKey, FALSE);
}

BOOL SaveWindowRect(HWND window, LPCTSTR subKey, HKEY rootKey)
{
    return SaveWindow(window, subKey, rootKey, TRUE);
}

BOOL RestoreWindowPosition(HWND window, LPCTSTR subKey, HKEY rootKey)
{
    return RestoreWindow(window, subKey, rootKey, FALSE);
}

BOOL RestoreWindowRect(HWND window, LPCTSTR subKey, HKEY rootKey)
{
    return RestoreWindow(window, subKey, rootKey, TRUE);
}
