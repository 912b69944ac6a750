/*
 * Converts lengths between PSREAL, device pixels and microns, rounding to the nearest unit.
 */
#include "PpdObj.h"

namespace {
// Points are 1/72 inch and a real has 8 fraction bits.
const LONGLONG kRealPerInch = 72 * 256;
const LONGLONG kMicronPerInch = 25400;

// Halves round away from zero on both sides: 3 by 2 gives 2, and -3 by 2 gives -2.
LONG DivideRounded(LONGLONG value, LONGLONG divisor)
{
    return (LONG)(value >= 0 ? (value + divisor / 2) / divisor : (value - divisor / 2) / divisor);
}
}

LONG PSRealToPixel(PSREAL real, LONG dpi)
{
    return DivideRounded((LONGLONG)real * dpi, kRealPerInch);
}

PSREAL MicronToPSReal(LONG microns)
{
    return DivideRounded((LONGLONG)microns * kRealPerInch, kMicronPerInch);
}

LONG PSRealToMicron(PSREAL real)
{
    return DivideRounded((LONGLONG)real * kMicronPerInch, kRealPerInch);
}
