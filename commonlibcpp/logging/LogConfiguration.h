#pragma once
// A logging configuration as read from one or more XML texts, merged in the
// order they were loaded; it lives while the factory applies it.
#include "logging/AppenderConfiguration.h"
#include "logging/LogXmlNode.h"
#include "logging/LoggerConfiguration.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// The library's configuration for callers that bring none: a console appender
// "DefaultAppender" of threshold info with a basic layout, for the root at all.
extern const TCHAR kDefaultLogConfiguration[];

class CLogConfiguration
{
public:
    // Reads one text over what earlier texts gave. An inactive text counts as
    // read; replace="true" first drops the earlier records. FALSE when the
    // text does not parse or has not exactly one root.
    BOOL Load(LPCTSTR text);
    CString Describe() const;

    const CLoggerConfiguration* FindLogger(LPCTSTR name) const;
    const CAppenderConfiguration* FindAppender(LPCTSTR name) const;
    const CLoggerConfiguration* GetLoggerAt(int index) const;
    int GetLoggerCount() const { return (int)m_loggers.size(); }
    const CString& GetErrorText() const { return m_errorText; }

private:
    void ReadLogger(const CLogXmlNode& node, LPCTSTR name, BOOL additivity);
    void ReadAppender(const CLogXmlNode& node);
    void MergeLogger(const CLoggerConfiguration& record);
    void MergeAppender(const CAppenderConfiguration& record);

    CString m_errorText;
    CLogXmlNode m_root;
    CLoggerConfigurationArray m_loggers;
    CAppenderConfigurationArray m_appenders;
};

// FALSE when the file cannot be opened; an empty file reads as the empty text.
BOOL ReadFileToString(LPCTSTR path, CString& text);
// The machine's "LogConfigPath" under Software\com\QorLog; empty when it
// cannot be read.
CString GetLogConfigPathFromRegistry();
// A configuration for the UDP log console: the colour console appender (and
// with console set a console appender too) for the root at rootPriority and
// for each "name[:level]" of the comma-separated categories, non-additive, at
// their level or categoryPriority. Only a program that links the network
// library, where the colour console appender lives, can apply it whole.
CString BuildConsoleConfiguration(int rootPriority, LPCTSTR categories, int categoryPriority, BOOL console);
