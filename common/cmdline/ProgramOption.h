#pragma once
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// One option a command declares, with what the command line gave for it.
// Kept by value in the parser's array, so it copies its lists.
class CProgramOption
{
public:
    CProgramOption(LPCTSTR name, LPCTSTR description, BOOL takesValue, BOOL caseSensitive);
    CProgramOption(const CProgramOption& other);
    CProgramOption& operator=(const CProgramOption& other);

    // The name exactly, or in any case unless case-sensitive; an alias in any
    // case whatever the flag.
    BOOL Matches(LPCTSTR text) const;

    BOOL m_set = FALSE;             // given on the command line
    CString m_description;          // empty: left out of the usage text
    CString m_name;
    CStringArray m_aliases;
    CStringArray m_values;          // one per occurrence, in command-line order
    BOOL m_takesValue = FALSE;      // followed by exactly one value argument
    BOOL m_caseSensitive = FALSE;
    BOOL m_repeatable = FALSE;      // set by the command on the declared record
    BOOL m_secret = FALSE;          // a password: its value is never traced
    int m_count = 0;                // times given
};
