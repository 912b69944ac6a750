#pragma once
#include "platform/mfc/String.h"

// One mail address with its display name.
class CSMTPAddress
{
public:
    CSMTPAddress() = default;
    explicit CSMTPAddress(const CString& address) : m_address(address) {}
    CSMTPAddress(const CString& name, const CString& address) : m_name(name), m_address(address) {}

    // "name <address>", or the address alone when there is no name.
    CString Format() const;
    // The form written into a header: a name that is not plain ASCII text is
    // an encoded word, one with punctuation a quoted string.
    CString FormatForHeader() const;

    CString m_name;
    CString m_address;
};
