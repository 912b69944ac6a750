#pragma once
// The PostScript the core writes around its plug-in's injections: the
// prolog with the N-up procedure set and the abbreviations that the
// plug-in's N-up texts call, and the N-up layout of a sheet.
#include "platform/win32/Types.h"

extern const char kPsProlog[];

// How the pages of one sheet are laid out: the arguments of definenup.
struct TNupLayout {
    DWORD columns;
    DWORD rows;
};
TNupLayout NupLayoutOf(DWORD pagesPerSheet);
