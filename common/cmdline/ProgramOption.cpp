#include "ProgramOption.h"

CProgramOption::CProgramOption(LPCTSTR name, LPCTSTR description, BOOL takesValue, BOOL caseSensitive)
    : m_description(description), m_name(name), m_takesValue(takesValue), m_caseSensitive(caseSensitive)
{
}

CProgramOption::CProgramOption(const CProgramOption& other)
{
    *this = other;
}

CProgramOption& CProgramOption::operator=(const CProgramOption& other)
{
    m_set = other.m_set;
    m_description = other.m_description;
    m_name = other.m_name;
    m_aliases.Copy(other.m_aliases);
    m_values.Copy(other.m_values);
    m_takesValue = other.m_takesValue;
    m_caseSensitive = other.m_caseSensitive;
    m_repeatable = other.m_repeatable;
    m_secret = other.m_secret;
    m_count = other.m_count;
    return *this;
}

BOOL CProgramOption::Matches(LPCTSTR text) const
{
    if (m_name.Compare(text) == 0 || (!m_caseSensitive && m_name.CompareNoCase(text) == 0))
        return TRUE;
    for (INT_PTR i = 0; i < m_aliases.GetSize(); ++i)
        if (m_aliases[i].CompareNoCase(text) == 0)
            return TRUE;
    return FALSE;
}
