#pragma once
// The request handlers of the watermarks: the page mode, the selections of
// the first and the other pages, the placement, both lists and the fonts as
// tree nodes, and the add, rename, field edit and removal of a stored
// watermark. Each takes the request and answers as RequestHandler.h says.
#include "CommonUi.h"
#include "platform/win32/Types.h"

LONG doWatermarkPage(UiRequest* request);
LONG doWatermark1(UiRequest* request);
LONG doWatermark2(UiRequest* request);
LONG doPlacement(UiRequest* request);
LONG doWatermarkOptions(UiRequest* request);
LONG doWatermarkFonts(UiRequest* request);
LONG doWM_wmId(UiRequest* request);
LONG doWM_Origin(UiRequest* request);
LONG doWM_resId(UiRequest* request);
LONG doWM_Angle(UiRequest* request);
LONG doWM_Units(UiRequest* request);
LONG doWM_X(UiRequest* request);
LONG doWM_Y(UiRequest* request);
LONG doWM_Color(UiRequest* request);
LONG doWM_Intensity(UiRequest* request);
LONG doWM_Font(UiRequest* request);
LONG doWM_FontSize(UiRequest* request);
LONG doWM_CharSet(UiRequest* request);
// "Bold", "Italic", "Underline", "Outline" or "Strikeout" of a watermark's font.
LONG doWM_BoolFontProp(UiRequest* request, LPCSTR property);
LONG doWM_AddProcDefFont(UiRequest* request);
LONG doAddWatermark(UiRequest* request);
LONG doCanAddWatermark(UiRequest* request);
LONG doRemoveWatermark(UiRequest* request);
