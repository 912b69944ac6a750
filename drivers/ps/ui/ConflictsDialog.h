#pragma once
// The conflicts dialog of the PPD's constraints, after a change (template
// 305) and on apply (template 315): the conflicting pairs of the current
// selections, each with the option that would free its constrained
// feature; OK moves the features to those options, Cancel keeps them,
// and ignore keeps them and silences the sheet's later checks.
#include "PpdObj.h"
#include "PsDevMode.h"
#include "UiData.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    CONFLICTS_HELP_BUTTON = 9,
    CONFLICTS_LIST = 2551,
    CONFLICTS_FIRST_TEXT = 2552,
    CONFLICTS_LAST_TEXT = 2556,
};
// The titles of the list's five columns.
enum : UINT { IDS_CONFLICTS_FIRST_COLUMN = 570, CONFLICTS_COLUMNS = 5 };

// What a row of the list owns: the constrained feature by its index among
// the document or the printer features, the option that frees it, and
// nonzero when that feature is one of the printer's installable options.
struct TConflictRow {
    WORD feature;
    WORD option;
    DWORD installable;
};
static_assert(sizeof(TConflictRow) == 8);

// What ConstraintsCallback fills: the list, the rows made so far, and the
// record and selections the conflicts are of.
struct TConflictsList {
    HWND list;
    int rows;
    UiData* uiData;
    PSDEVMODE* devMode;
};

// One conflicting pair as a row of the context's list; FALSE stops the
// enumeration when the memory for the row runs out.
BOOL ConstraintsCallback(UIGROUP* constraining, OPTIONHEAD* constrainingOption, UIGROUP* constrained,
                         OPTIONHEAD* constrainedOption, LPVOID context);

// The dialog procedure of both templates; the parameter is the sheet's
// UiData. It ends with the button pressed: 1, 2 or 2550.
INT_PTR CALLBACK fnConflictsDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
