#pragma once
// The help a plug-in page opens on PSN_HELP: the driver's compiled help
// beside the sheet, or its classic help's contents.
#include "platform/win32/Types.h"

// Nothing happens without a help file.
void ShowPageHelp(HWND page, LPCWSTR helpFile);
