#pragma once
// The numbers of the spin number control as text: a whole number that
// stands for a value with a fixed count of decimals, written and read with
// the user's decimal and thousands separators and an optional unit.
#include <string>

#include "platform/win32/Types.h"

// Each slot holds one whole character in UTF-8 and its zero, so a
// separator of several bytes (a no-break space) is never cut in two.
enum : size_t { SPIN_SEPARATOR_BYTES = 5 };
struct TSpinSeparators {
    char decimal[SPIN_SEPARATOR_BYTES];
    char thousand[SPIN_SEPARATOR_BYTES];
    char minus[SPIN_SEPARATOR_BYTES];
};

// The unit text's buffer, its zero included.
enum : size_t { SPIN_UNIT_BYTES = 256 };
// What a text that is no number reads as.
enum : LONG { SPIN_INVALID = -9999 };
// Beyond nine decimals the scale leaves 32 bits.
enum : WORD { SPIN_MAX_DECIMALS = 9 };

struct TSpinNumberFormat {
    WORD decimals;
    bool isSigned;
    const char* unit;                      // a first character that is a space: no unit
    const TSpinSeparators* separators;
};

// The separators the user has now: the first character of the "intl"
// profile's sDecimal and sThousand, else the user locale's, else "." and ",";
// the minus sign is "-".
void ReadSpinSeparators(TSpinSeparators& separators);

// The text read as a plain integer, the unit and blanks around it left out:
// SPIN_INVALID for a digit run past 32 bits, 0 for any other text that is
// no plain integer.
LONG ReadPlainSpinInteger(const std::string& text, const TSpinNumberFormat& format);

// A plain integer typed in whole units as the value: times 10 to the
// decimals, SPIN_INVALID past 32 bits.
LONG SpinWholeUnits(LONG plain, const TSpinNumberFormat& format);

// The value the text stands for: plain when it holds no separator,
// SPIN_INVALID when it is no number of the format or leaves 32 bits.
LONG ParseSpinText(const std::string& text, const TSpinNumberFormat& format, LONG plain);

// The value shown in the format, with its unit after a space unless it has
// none.
std::string FormatSpinValue(LONG value, const TSpinNumberFormat& format);
