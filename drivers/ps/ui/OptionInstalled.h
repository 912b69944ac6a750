#pragma once
// Whether an installable option of the printer is fitted, by the printer's
// own selections of its installable options.
#include "PsDevMode.h"
#include "PpdObj.h"
#include "platform/win32/Types.h"

// TRUE when the printer feature of that keyword (exact case) is set to an
// option named "True" or one whose name starts with a number above 0.
BOOL IsOptionInstalled(const PPDOBJ* ppd, const PRINTERDATA* printerData, LPCSTR keyword);
