#pragma once
// The icon that stands for a form in a list (an envelope or a sheet), a
// bitmap drawn with one colour transparent, and the administrator's lock
// mark beside an owner-drawn list item.
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Controls.h"
#include "platform/win32/Types.h"

#define FORM_ICON_ENVELOPE 64010
#define FORM_ICON_SHEET 64054

// An envelope when a word of the name is the language module's short word
// for one (string 136) or begins with its long word (string 135).
DWORD GetFormIconID(LPCWSTR formName);
// At (x, y) in the bitmap's own size; width and height are not used.
void DisplayTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, COLORREF transparent);
// The bitmaps "ADMIN2" (mask) and "ADMIN1" of the module that owns the
// control's parent window, in a square of the item's height less one at
// its left edge.
void DisplayAdminIcon(const DRAWITEMSTRUCT* item);
