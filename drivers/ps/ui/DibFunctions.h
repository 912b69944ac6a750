#pragma once
// Packed device-independent bitmaps as they lie in bitmap resources: a
// header of either kind (the 12-byte core header or the information
// header, each starting with its size), the colour table, then the bits.
#include "platform/win32/Types.h"

WORD GetDibWidth(LPCVOID dib);
WORD GetDibHeight(LPCVOID dib);
WORD GetDibNumColors(LPCVOID dib);
LPCVOID GetDibColorTable(LPCVOID dib);
LPCVOID GetDibBitsAddr(LPCVOID dib);
