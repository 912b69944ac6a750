#pragma once
// The one formatter for texts of the language files used as formats: a
// translated text names its conversions, but only those that meet an argument
// of their kind, in order, are honoured; any other "%" is printed as it is,
// so no text can read an argument that was not given or write through one.
#include <initializer_list>

#include "StdStr.h"

// One argument of FormatLanguageText; it keeps a text's address, so it lives
// only as long as the call it is given to.
class FormatArg
{
public:
    enum Kind { SIGNED, UNSIGNED, CHARACTER, REAL, TEXT };

    FormatArg(int value) : m_kind(SIGNED), m_signed(value) {}
    FormatArg(long value) : m_kind(SIGNED), m_signed(value) {}
    FormatArg(long long value) : m_kind(SIGNED), m_signed(value) {}
    FormatArg(unsigned value) : m_kind(UNSIGNED), m_unsigned(value) {}
    FormatArg(unsigned long value) : m_kind(UNSIGNED), m_unsigned(value) {}
    FormatArg(unsigned long long value) : m_kind(UNSIGNED), m_unsigned(value) {}
    FormatArg(char value) : m_kind(CHARACTER), m_signed((unsigned char)value) {}
    FormatArg(double value) : m_kind(REAL), m_real(value) {}
    FormatArg(const char* value) : m_kind(TEXT), m_text(value ? value : "") {}
    FormatArg(const CStdStr& value) : m_kind(TEXT), m_text(value.c_str()) {}

    Kind GetKind() const { return m_kind; }
    long long GetSigned() const { return m_kind == UNSIGNED ? (long long)m_unsigned : m_signed; }
    unsigned long long GetUnsigned() const { return m_kind == UNSIGNED ? m_unsigned : (unsigned long long)m_signed; }
    double GetReal() const { return m_real; }
    const char* GetText() const { return m_text; }

private:
    Kind m_kind;
    long long m_signed = 0;
    unsigned long long m_unsigned = 0;
    double m_real = 0;
    const char* m_text = "";
};

CStdStr FormatLanguageText(const CStdStr& text, std::initializer_list<FormatArg> args);
