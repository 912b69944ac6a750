#pragma once
#include "platform/mfc/String.h"

// One positional parameter a command declares; every one is required.
class CProgramParameter
{
public:
    CProgramParameter() = default;
    CProgramParameter(LPCTSTR name, LPCTSTR description, BOOL secret = FALSE)
        : m_name(name), m_description(description), m_secret(secret)
    {
    }

    CString m_name;
    CString m_value;                // empty until an argument is stored
    CString m_description;
    BOOL m_secret = FALSE;          // a password: its value is never traced
};
