#pragma once
// One parameter of an appender or layout record: a name and its value text.
#include "platform/mfc/String.h"

class CNodeParam
{
public:
    CString m_name;
    CString m_value;
};
