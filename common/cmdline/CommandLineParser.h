#pragma once
// The arguments of one command turned into its declared options and
// positional parameters. A command declares them, parses once and reads the
// results by name; the first fault stops the parse and leaves its text.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "cmdline/ProgramOption.h"
#include "cmdline/ProgramParameter.h"

class CCommandLineParser
{
public:
    CCommandLineParser();
    CCommandLineParser(const CCommandLineParser&) = delete;
    CCommandLineParser& operator=(const CCommandLineParser&) = delete;

    // Declaration order is the order of the positional arguments.
    // A secret parameter (a password) is traced as "****".
    void AddParameter(LPCTSTR name, LPCTSTR description, BOOL secret = FALSE);
    // Aliases left NULL are none. The index of the new option.
    int AddOption(LPCTSTR name, LPCTSTR description, BOOL takesValue, BOOL caseSensitive, LPCTSTR alias1 = NULL,
                  LPCTSTR alias2 = NULL);
    // A record the command built itself (with aliases or repeatable set).
    int AddOption(const CProgramOption& option);

    // The arguments that follow the command; FALSE with the error text set.
    // The records keep what it fills in, so a parser parses once.
    BOOL Parse(int count, const LPCTSTR* arguments);

    // The first declared option the name matches, -1 when none does.
    int FindOption(LPCTSTR name) const;
    int GetParameterCount() const { return (int)m_parameters.GetSize(); }
    int GetOptionCount() const { return (int)m_options.GetSize(); }
    CProgramOption& GetOption(int index) { return m_options[index]; }
    const CProgramOption& GetOption(int index) const { return m_options[index]; }
    // The option's first value; empty when it is not declared or got none.
    CString GetOptionValue(LPCTSTR name) const;
    // Every value of the option; an empty list when it is not declared.
    const CStringArray& GetOptionValues(LPCTSTR name) const;
    // The first parameter of that name in any case; empty when none.
    CString GetParameterValue(LPCTSTR name) const;

    // The usage text; without a header its line is built from the program
    // name and the declarations.
    CString PrintUsage(LPCTSTR header = NULL) const;

    const CString& GetLastErrorText() const { return m_lastError; }

private:
    BOOL FlushOption(int& pending);
    BOOL StoreParameterValue(LPCTSTR argument);
    // Whether the next positional argument goes to a secret parameter.
    BOOL NextParameterIsSecret() const;

    CArray<CProgramParameter> m_parameters;
    CArray<CProgramOption> m_options;
    CString m_lastError;
};
