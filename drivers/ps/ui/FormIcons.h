#pragma once
// The icon that stands for a form in a list (an envelope or a sheet), a
// bitmap drawn with one colour transparent, and the administrator's lock
// mark beside an owner-drawn list item.
#include "platform/gdi/WinGdi.h"
#include "platform/win32/Types.h"

#define FORM_ICON_ENVELOPE 64010
#define FORM_ICON_SHEET 64054

DWORD GetFormIconID(LPCWSTR formName);
