#pragma once
// The simple text preview "HlvpsSimpleText": a page-shaped area, sized to
// the paper's proportions inside the editor's frame, in which the edited
// simple text is drawn with its font, angle, style, colour, intensity,
// outline and position, scaled from the paper.
#include "PsDevMode.h"
#include "SimpleTextStore.h"
#include "UiData.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : UINT {
    SIMPLETEXT_ATTACH = 1024,   // lParam: SimpleTextEditorData*
    SIMPLETEXT_RESIZE = 1025,
};

// The editor dialog's controls the preview reads.
enum : int { IDC_SIMPLETEXT_TEXT = 246, IDC_SIMPLETEXT_ANGLE = 248, IDC_SIMPLETEXT_FRAME = 261 };

// The window data: the editor's data in an 8-byte slot.
enum : int { SIMPLETEXT_EDITOR_DATA = 0, SIMPLETEXT_WINDOW_BYTES = 8 };

// What the simple text editor gives its dialog and the preview.
struct SimpleTextEditorData {
    PSDEVMODE* devMode;
    SimpleTextRecord* record;
    LOGFONTW font;       // the working font description, which the paint updates
    HFONT textFieldFont;
    UiData* uiData;
};

LRESULT CALLBACK HallvikSimpleTextControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Sine and cosine of an angle in whole degrees, times 10000, from a table of
// the whole degrees of a quarter turn: the printed text and its preview turn
// by the same numbers. Any LONG is an angle.
LONG RSin(LONG degrees);
LONG RCos(LONG degrees);

// The colour a simple text is shown in at an intensity in percent: 100 the
// colour itself, 0 white, each component lightened in proportion between.
// An intensity outside 0 to 100 counts as the nearer end.
COLORREF LightenedColor(COLORREF color, LONG intensity);
