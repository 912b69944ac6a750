#pragma once
// The keyword table: the meaning of each main keyword of a PPD entry.

#include "platform/win32/Types.h"

// h = (h << 1) XOR byte over the text; bits shifted out are lost.
DWORD HashKeyword(LPCSTR text);
