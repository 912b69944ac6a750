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
