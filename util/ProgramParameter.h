#pragma once
#include "platform/mfc/String.h"

// One positional parameter a command declares; every one is required.
class CProgramParameter
{
public:
    CProgramParameter() = default;
    CProgramParameter(LPCTSTR name, LPCTSTR description) : m_name(name), m_description(description) {}

    CString m_name;
    CString m_value;                // empty until an argument is stored
    CString m_description;
};
