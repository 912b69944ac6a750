#pragma once
// The pages' option controls filled from the PPD: the multi-column selection
// control with the features of one group section and their selections, the
// maker's combo box with the options of one feature, the form-to-tray
// control, and the options that current selections forbid marked in them;
// with the list-view columns and the list-box search the pages share.
#include "PsDevMode.h"
#include "UiData.h"
#include "platform/win32/Types.h"

// The PPD groups a feature may be declared in; every other group is 0.
enum : WORD {
    GROUP_SECTION_OTHER = 0,
    GROUP_SECTION_INSTALLABLE = 1,
    GROUP_SECTION_COLOR = 2,
    GROUP_SECTION_FINISHING = 3,
    GROUP_SECTION_PAPER = 4,
};

// One row per feature of the section (printer features with printerFeatures
// set, document features otherwise), its options and its current selection.
void InitOptFeatCntrl(HWND page, int controlId, BOOL printerFeatures, WORD groupSection, DWORD ignored,
                      UiData* uiData);
// Each row's option whose text is that of its feature's selection made current.
void UpdateMCSBSelections(HWND page, int controlId, BOOL printerFeatures, WORD groupSection, DWORD ignored,
                          UiData* uiData);
// Every mark cleared, then each row's options that current selections forbid marked.
void UpdateMCSBConstraints(HWND page, int controlId, BOOL printerFeatures, WORD groupSection, UiData* uiData,
                           const PSDEVMODE* devMode);
// The feature's options, its selection current.
void InitHLV_CBCntrl(HWND page, int controlId, const UIGROUP* group, UiData* uiData);
// Every mark cleared, then the feature's options that current selections
// forbid marked; the count of forbidden options.
WORD UpdateHLV_CBConstraints(HWND page, int controlId, const UIGROUP* group, UiData* uiData,
                             const PSDEVMODE* devMode);
// One row per input slot the printer has, each offering the page sizes.
void InitFormToTrayCntrl(HWND page, int controlId, UiData* uiData);

// Columns n = 0 to count - 1 with widths[n] and the caption string
// firstStringId + n; FALSE when one cannot be inserted.
BOOL AddListViewColumns(HWND listView, const int* widths, int count, UINT firstStringId, UINT mask, int format);
// The entry whose whole text is the text without regard to case; -1 when none.
int FindLBIndex(HWND listBox, LPCSTR text);
// Whether the PPD has a feature of the section: a printer feature for the
// installable options, a document feature for the others.
BOOL IsOptFeatGroupPresent(WORD groupSection, const PPDOBJ* ppd);
