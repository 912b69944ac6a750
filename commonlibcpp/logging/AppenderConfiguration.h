#pragma once
// The record of one appender as a configuration text gives it: class,
// threshold, layout and the parameters of both, in the order written.
#include <vector>

#include "logging/LogLevel.h"
#include "logging/NodeParam.h"
#include "platform/mfc/String.h"

class CAppenderConfiguration
{
public:
    CString m_name;
    CString m_class;
    int m_threshold = LogLevelNotSet;
    CString m_layoutClass;   // empty for none
    std::vector<CNodeParam> m_layoutParams;
    std::vector<CNodeParam> m_params;
};

typedef std::vector<CAppenderConfiguration> CAppenderConfigurationArray;
