#pragma once
// The record of one logger as a configuration text gives it ("root" for the
// root logger).
#include <vector>

#include "logging/LogLevel.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CLoggerConfiguration
{
public:
    CString m_name;
    int m_priority = LogLevelInfo;
    // Appender names in order, none twice (any letter case).
    std::vector<CString> m_appenderRefs;
    BOOL m_additivity = TRUE;
};

typedef std::vector<CLoggerConfiguration> CLoggerConfigurationArray;
