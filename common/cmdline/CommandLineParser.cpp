#include "CommandLineParser.h"

#include "foundation/PathUtil.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"

namespace {
CLogger& Log() { static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.CommandLineParser"); return logger; }

const int NoOption = -1;

BOOL IsOptionMark(TCHAR c)
{
    return c == '-' || c == '/';
}
}

CCommandLineParser::CCommandLineParser()
{
    Log();
}

void CCommandLineParser::AddParameter(LPCTSTR name, LPCTSTR description, BOOL secret)
{
    m_parameters.Add(CProgramParameter(name, description, secret));
}

BOOL CCommandLineParser::NextParameterIsSecret() const
{
    for (INT_PTR i = 0; i < m_parameters.GetSize(); ++i)
        if (m_parameters[i].m_value.IsEmpty())
            return m_parameters[i].m_secret;
    return FALSE;
}

int CCommandLineParser::AddOption(LPCTSTR name, LPCTSTR description, BOOL takesValue, BOOL caseSensitive,
                                  LPCTSTR alias1, LPCTSTR alias2)
{
    CProgramOption option(name, description, takesValue, caseSensitive);
    if (alias1)
        option.m_aliases.Add(alias1);
    if (alias2)
        option.m_aliases.Add(alias2);
    return AddOption(option);
}

int CCommandLineParser::AddOption(const CProgramOption& option)
{
    return (int)m_options.Add(option);
}

BOOL CCommandLineParser::Parse(int count, const LPCTSTR* arguments)
{
    m_lastError.Empty();
    QV_LOG(Log(), LogLevelDebug, "Parsing command line (%d arguments)...", count);
    int pending = NoOption;
    BOOL optionsEnded = FALSE;
    for (int i = 0; i < count; ++i) {
        const CString argument(arguments[i]);
        const BOOL optionValue = pending != NoOption && m_options[pending].m_takesValue;
        const BOOL secret = optionValue ? m_options[pending].m_secret
                                        : (optionsEnded || !IsOptionMark(argument[0])) && NextParameterIsSecret();
        QV_LOG(Log(), LogLevelDebug, " CLP:arg:%s", secret ? "****" : (LPCTSTR)argument);
        if (optionValue) {
            // Taken as the value even when it looks like an option.
            m_options[pending].m_values.Add(argument);
            if (!FlushOption(pending))
                return FALSE;
            continue;
        }
        if (optionsEnded || !IsOptionMark(argument[0])) {
            if (pending != NoOption && !FlushOption(pending))
                return FALSE;
            if (!StoreParameterValue(argument))
                return FALSE;
            continue;
        }
        if (pending != NoOption && !FlushOption(pending))
            return FALSE;
        if (IsOptionMark(argument[1])) {
            // "--", "//" and anything that begins so: what follows is positional.
            optionsEnded = TRUE;
            continue;
        }
        const CString name = argument.Mid(1);
        pending = FindOption(name);
        if (pending == NoOption) {
            m_lastError.Format("unknown option '%s'", (LPCTSTR)name);
            QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)m_lastError);
            return FALSE;
        }
    }
    if (pending != NoOption && !FlushOption(pending))
        return FALSE;
    for (INT_PTR i = 0; i < m_parameters.GetSize(); ++i) {
        if (m_parameters[i].m_value.IsEmpty()) {
            m_lastError.Format("missing argument '%s'", (LPCTSTR)m_parameters[i].m_name);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CCommandLineParser::FlushOption(int& pending)
{
    CProgramOption& option = m_options[pending];
    QV_LOG(Log(), LogLevelTrace, "Flushing option '%s'...", (LPCTSTR)option.m_name);
    if (option.m_set && !option.m_repeatable) {
        m_lastError.Format("option '%s' already set on command line", (LPCTSTR)option.m_name);
        return FALSE;
    }
    // Counted against this occurrence: an earlier one's value does not
    // stand in for a value this one lacks.
    if (option.m_takesValue && option.m_values.GetSize() <= option.m_count) {
        m_lastError.Format("missing value for option '%s'", (LPCTSTR)option.m_name);
        return FALSE;
    }
    option.m_set = TRUE;
    ++option.m_count;
    pending = NoOption;
    return TRUE;
}

BOOL CCommandLineParser::StoreParameterValue(LPCTSTR argument)
{
    for (INT_PTR i = 0; i < m_parameters.GetSize(); ++i) {
        if (m_parameters[i].m_value.IsEmpty()) {
            QV_LOG(Log(), LogLevelTrace, "Flushing parameter '%s'...", m_parameters[i].m_secret ? "****" : argument);
            m_parameters[i].m_value = argument;
            return TRUE;
        }
    }
    m_lastError.Format("too many arguments '%s'", argument);
    return FALSE;
}

int CCommandLineParser::FindOption(LPCTSTR name) const
{
    for (INT_PTR i = 0; i < m_options.GetSize(); ++i)
        if (m_options[i].Matches(name))
            return (int)i;
    return NoOption;
}

CString CCommandLineParser::GetOptionValue(LPCTSTR name) const
{
    const CStringArray& values = GetOptionValues(name);
    return values.IsEmpty() ? CString() : values[0];
}

const CStringArray& CCommandLineParser::GetOptionValues(LPCTSTR name) const
{
    static const CStringArray none;
    const int index = FindOption(name);
    return index == NoOption ? none : m_options[index].m_values;
}

CString CCommandLineParser::GetParameterValue(LPCTSTR name) const
{
    for (INT_PTR i = 0; i < m_parameters.GetSize(); ++i)
        if (m_parameters[i].m_name.CompareNoCase(name) == 0)
            return m_parameters[i].m_value;
    return CString();
}

CString CCommandLineParser::PrintUsage(LPCTSTR header) const
{
    const BOOL hasOptions = !m_options.IsEmpty();
    const BOOL hasParameters = !m_parameters.IsEmpty();
    CString line;
    if (header) {
        line = header;
    } else {
        line = GetProgramName();
        if (hasOptions)
            line += " [Options]";
        line += ' ';
        for (INT_PTR i = 0; i < m_parameters.GetSize(); ++i)
            line += m_parameters[i].m_name + ' ';
        if (hasOptions && hasParameters)
            line += "[Options]";
    }
    CString text = "Usage: " + line + "\n";
    if (hasParameters) {
        text += "where arguments are:\n";
        for (INT_PTR i = 0; i < m_parameters.GetSize(); ++i)
            text.AppendFormat("     %-20s : %s\n", (LPCTSTR)m_parameters[i].m_name,
                              (LPCTSTR)m_parameters[i].m_description);
    }
    if (hasOptions) {
        text += "where options are:\n";
        for (INT_PTR i = 0; i < m_options.GetSize(); ++i) {
            const CProgramOption& option = m_options[i];
            if (option.m_description.IsEmpty())
                continue;
            CString label = option.m_name;
            if (option.m_takesValue)
                label.Format("%s <value>", (LPCTSTR)option.m_name);
            text.AppendFormat("    -%-20s : %s\n", (LPCTSTR)label, (LPCTSTR)option.m_description);
        }
    }
    text += "\r\n";
    return text;
}
