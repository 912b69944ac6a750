#pragma once
// The clipboard and top-level windows: activation, the topmost band, and a
// window's position kept in the registry.
#include "platform/registry/WinReg.h"
#include "platform/win32/Types.h"

// Places a copy of the text (with its NUL) on the emptied clipboard as
// CF_TEXT; FALSE when the clipboard cannot be opened, else the result of
// closing it.
BOOL CopyTextToClipboard(LPCTSTR text);

// Activates the top-level window of exactly that title, restoring it when
// minimised; with keepForeground the window that had the foreground gets it
// back. FALSE when no such window exists.
BOOL ActivateWindowByTitle(LPCTSTR title, BOOL keepForeground);
// Into the topmost band or out of it, without moving, sizing or activating.
BOOL SetTopMost(HWND window, BOOL topMost);

// The window's normal rectangle as REG_DWORD values "Left" and "Top" (and
// "Right" and "Bottom" for the Rect forms) of the key. Saving creates the key;
// when that fails the user is told so in a message box and FALSE is returned.
// Restoring needs the key and every value it reads: the Position forms move
// the normal rectangle keeping its size, the Rect forms set it; the show state
// stays as it is.
BOOL SaveWindowPosition(HWND window, LPCTSTR subKey, HKEY rootKey = HKEY_CURRENT_USER);
BOOL SaveWindowRect(HWND window, LPCTSTR subKey, HKEY rootKey = HKEY_CURRENT_USER);
BOOL RestoreWindowPosition(HWND window, LPCTSTR subKey, HKEY rootKey = HKEY_CURRENT_USER);
BOOL RestoreWindowRect(HWND window, LPCTSTR subKey, HKEY rootKey = HKEY_CURRENT_USER);
