#pragma once
// What the document's and the printer's sheets share from their start to
// their end: the UiData the library hands back, the pages the common-UI
// component or the driver adds, one stage passed to the component, the
// sheet's caption and the end that tells the library the result and lets
// the UiData go.
#include <vector>

#include "UiData.h"
#include "platform/compstui/CompStui.h"
#include "platform/win32/Types.h"

// One of the driver's own pages: its dialog of the language module and its
// procedure, whose parameter is the sheet's UiData.
struct TOwnPage {
    WORD dialogId;
    DLGPROC procedure;
};
// The About page alone has no help.
enum : WORD { OWN_PAGE_ABOUT = 165 };

// The UiData a later stage finds in the sheet record; null unless both its
// marks hold its address.
UiData* SheetUiData(PPROPSHEETUI_INFO info);

// The start once the UiData is made and its lists are ready: the library's
// callback kept, the component bound and given the stage or, without it,
// the own pages added, every one tried. 1 with the UiData in the sheet
// record; -1 with the UiData let go when the component or the library
// refused.
LONG StartSheet(UiData* uiData, PPROPSHEETUI_INFO info, LPARAM lParam,
                std::vector<TOwnPage> (*ownPages)(const UiData* uiData));

// The stage to the component when the sheet is bound to it; TRUE without.
BOOL PassStage(UiData* uiData, PPROPSHEETUI_INFO info, LPARAM lParam);

// The caption of the sheet: the flags, the printer's name as the title, the
// language module and the library's printer icon.
void FillInfoHeader(PPROPSHEETUI_INFO_HEADER header, WORD flags, LPWSTR title);

// The end after the settings were saved: the library told the result (1
// when the settings were to be saved), then for a printer's sheet
// "DCDPrtPropOK", the user key of the UiData closed, the component's last
// stage and its release, the UiData let go. Always 1.
LONG EndSheet(UiData* uiData, PPROPSHEETUI_INFO info, LPARAM lParam);
