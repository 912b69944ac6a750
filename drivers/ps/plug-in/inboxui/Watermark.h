#pragma once
// A watermark's text variables and its drawing on a printed page: the text
// language the watermark dialogs validate and the page decorations expand,
// and the placement of a watermark record on the printer's device context.
#include "render/PlugInDevMode.h"
#include "platform/win32/Time.h"

// Texts of this many characters or more are refused; an expansion holds at
// most one less, then its null.
constexpr int kWatermarkTextLimit = 2048;

enum WatermarkExpandMode : DWORD {
    ExpandPrinting = 0,
    ExpandPreview = 1,
    ExpandValidation = 2,
};

// The variable names and the delimiter come from the string table of
// `module` (the plug-in's own). The expansion's length including its null,
// or 0 on failure; `out` gets the text when it fits in `outSize` characters.
// Printing asks the job's owner of the spooler through `printer` for the job
// id that `dc`'s rendering plug-in reports.
int ExpandWatermarkText(HMODULE module, HANDLE printer, HDC dc, LPCWSTR text, int page, const SYSTEMTIME& time,
                        WatermarkExpandMode mode, LPWSTR out, int outSize);
// The dialogs' check of a dynamic text: validation mode, page 1, now.
BOOL ValidateDynamicText(HMODULE module, HANDLE printer, HDC dc, LPCWSTR text);

// A logical page that the per-page escape announces: its box in device units
// and its scale (1.0 for full size).
struct TWatermarkPageBox {
    RECT box;
    double scale;
};

// Draws `mark` for `page` on the printer DC: an empty text draws nothing and
// succeeds; a dynamic text that does not expand, or a font that cannot be
// made, draws nothing and fails. `pageBox` null draws at full size on the
// physical page.
BOOL DrawWatermarkOnPage(HMODULE module, HDC dc, HANDLE printer, const PlugInDevMode& part, const DEVMODEW& dm,
                         const PlugInWatermark& mark, int page, const SYSTEMTIME& start,
                         const TWatermarkPageBox* pageBox);
