#pragma once
// The watermark dialogs' preview: the record drawn into the frame's
// rectangle as it would lie on a page of the frame's size.
#include "platform/gdi/WinGdi.h"
#include "render/PlugInDevMode.h"

void DrawWatermarkPreview(HMODULE module, HDC dc, const RECT& frame, const PlugInWatermark& mark, HANDLE printer);
