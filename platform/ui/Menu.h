#pragma once
// Menus as state: the items of a menu and each window's system menu, for the
// programs that add to them. Nothing is drawn or tracked; a test that plays
// the user's choice of an item sends the window its WM_SYSCOMMAND or
// WM_COMMAND.
#include "platform/win32/Types.h"

#define MF_BYCOMMAND 0x0000
#define MF_STRING 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800

#define SC_SIZE 0xF000
#define SC_MOVE 0xF010

extern "C" {
QVAPI HMENU WINAPI CreateMenu(void);
QVAPI HMENU WINAPI CreatePopupMenu(void);
// Destroys the menu and the pop-up menus it holds.
QVAPI BOOL WINAPI DestroyMenu(HMENU menu);
// With MF_POPUP the id is the pop-up menu's handle, which the menu then owns.
QVAPI BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
// -1 with ERROR_INVALID_MENU_HANDLE for a handle that is no menu.
QVAPI int WINAPI GetMenuItemCount(HMENU menu);
// (UINT)-1 for a separator, a pop-up item or a position past the end.
QVAPI UINT WINAPI GetMenuItemID(HMENU menu, int position);
// The item's text cut to max - 1 characters; its length, 0 when there is no
// such item. A null text buffer asks only the length.
QVAPI int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR text, int max, UINT flags);
// The window's own copy of the system menu (made from the standard items on
// first use); revert drops the copy and returns NULL.
QVAPI HMENU WINAPI GetSystemMenu(HWND window, BOOL revert);
}
