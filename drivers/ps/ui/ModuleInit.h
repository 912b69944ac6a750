#pragma once
// The module-wide handles of the driver's interface module, one set per
// process: written at process attach and detach only, read by every entry.
#include "platform/win32/Types.h"

// The module itself, saved at attach.
HINSTANCE GetOwnModule();
// The UI language resource module: the dialogs and strings of every Part,
// and the instance of the property pages' window classes.
HINSTANCE GetLangResModule();
// The font resource module (its prebuilt font list and the default font
// substitutions); null when the package has none.
HINSTANCE GetFontResModule();
// The common-UI component; null when the driver shows its own pages.
HMODULE GetCommonUiModule();

// Process attach: FALSE refuses the load, with nothing of the module made.
BOOL DrvProcessAttach(HINSTANCE ownModule);
// Process detach: frees what the attach made, and only that.
void DrvProcessDetach();

// The full path of a companion file in the module's own folder; FALSE when
// the module has no path or the result does not fit in size characters.
BOOL GetCompanionPath(LPCWSTR fileName, LPWSTR path, DWORD size);
