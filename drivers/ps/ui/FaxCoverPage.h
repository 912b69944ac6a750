#pragma once
// The cover page a faxed document gets after its last page: title, page
// count filled in by the printer, recipient, sender and comments, drawn
// with GDI on the page the caller started.
#include "UiData.h"
#include "platform/gdi/WinGdi.h"
#include "platform/win32/Types.h"

void ComposeFaxCoverPage(HDC dc, UiData* uiData, DWORD pageCount);
