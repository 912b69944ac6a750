#pragma once
// Packed device-independent bitmaps as they lie in bitmap resources: a
// header of either kind (the 12-byte core header or the information
// header, each starting with its size), the colour table, then the bits.
// The readers trust the header; IsUsableDib is the check a caller makes
// first for a picture that came from outside.
#include "platform/gdi/WinGdi.h"
#include "platform/win32/Types.h"

// A colour change: given 0x00RRGGBB, the red, green and blue of its result
// (in the same places) are the new colour.
typedef DWORD(CALLBACK* PTRANSFERFUNC)(DWORD rgb);

WORD GetDibWidth(LPCVOID dib);
WORD GetDibHeight(LPCVOID dib);
WORD GetDibNumColors(LPCVOID dib);
LPCVOID GetDibColorTable(LPCVOID dib);
LPCVOID GetDibBitsAddr(LPCVOID dib);
// Whether the size bytes at dib hold a whole DIB that the readers above
// describe truly: a known header (12 bytes, or 40 to 124), a colour count
// the bit count can index (at most 256; none for 24 bits), a width and
// height of 1 to 65535, its colour table and its uncompressed rows (as many
// as its image size says, when it says) inside the bytes.
BOOL IsUsableDib(LPCVOID dib, DWORD size);
// Each of the palette's entries through the function.
void ApplyTransfer(LOGPALETTE* entries, PTRANSFERFUNC function);
