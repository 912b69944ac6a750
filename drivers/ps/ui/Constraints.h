#pragma once
// The PPD's constraints against a sheet's selections: which pairs of current
// selections the PPD forbids, which options of one feature the current
// selections forbid, a free option for a feature in conflict, and the
// conflicts dialogs of a change and of an apply.
//
// Entries name features by their combined index: the document features
// first, then the printer features. An entry whose first option is a tray
// encoding is resolved against the printer's installed options into the
// UiData's own table, never into the parsed PPD, which every printer of the
// process on the same PPD shares.
#include "BinaryPpd.h"
#include "PsDevMode.h"
#include "UiData.h"
#include "platform/win32/Types.h"

// One conflict: the selection that forbids, then the option it forbids.
// Nonzero goes on to the next conflict, 0 stops the enumeration.
typedef BOOL (*CONSTRAINT_CALLBACK)(UIGROUP* group1, OPTIONHEAD* option1, UIGROUP* group2, OPTIONHEAD* option2,
                                    LPVOID context);

// What the conflicts dialogs end with.
enum : INT_PTR { CONFLICTS_GO_ON = 1, CONFLICTS_CANCEL = 2, CONFLICTS_IGNORE = 2550 };

// Whether the printer's and the DEVMODE's selections violate the entry.
BOOL CheckConstraint(const CONSTRAINTENTRY* entry, const UiData* uiData, const PSDEVMODE* devMode);
// The violated entries, each reported to the callback (when given) until it
// stops; on a printer's sheets an entry whose forbidden member is a
// document feature is left out. The count of those reported.
WORD EnumConstraintConflicts(UiData* uiData, const PSDEVMODE* devMode, CONSTRAINT_CALLBACK callback, LPVOID context);
// The group's options that current selections forbid, each reported (with
// the forbidding selection) until the callback stops; their count.
WORD EnumConstraintConflictsForOptFeat(const UIGROUP* group, UiData* uiData, const PSDEVMODE* devMode,
                                       CONSTRAINT_CALLBACK callback, LPVOID context);
// The first option of the group no current selection forbids: its default
// first, then its options in order; null when every option is forbidden.
OPTIONHEAD* GetConstraintConflictResolution(const UIGROUP* group, UiData* uiData, const PSDEVMODE* devMode);
// The conflicts dialog of a change that touches the group (any conflict
// when group is null), unless conflicts are ignored; TRUE when the user
// went on with the conflicts.
BOOL HandleConstraintConflicts(const UIGROUP* group, HWND page, UiData* uiData);
// The conflicts dialog of an apply, whatever the ignore flag; TRUE when the
// user cancelled the apply.
BOOL HandleConstraintsOnApply(HWND page, UiData* uiData);
// The option of the entry's first feature that its tray encoding names for
// the printer's installed trays, or PPD_NOT_FOUND.
WORD HlvGetTrayIndexForConstraint(const UiData* uiData, const CONSTRAINTENTRY* entry);
