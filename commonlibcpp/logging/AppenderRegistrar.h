#pragma once
// Makes an appender class known to the program's logging factories while the
// program's static objects are made: a library above logging defines one at
// namespace scope beside its appender class, so that a program offers the
// class to its configuration by linking the library alone.
#include "logging/LogFactory.h"

class CAppenderRegistrar
{
public:
    CAppenderRegistrar(LPCTSTR className, AppenderCreator create)
        : m_registered(CLogFactory::RegisterAppenderClass(className, create))
    {
    }
    CAppenderRegistrar(const CAppenderRegistrar&) = delete;
    CAppenderRegistrar& operator=(const CAppenderRegistrar&) = delete;

    // FALSE when the name was known already; the program's factory has the error.
    BOOL IsRegistered() const { return m_registered; }

private:
    BOOL m_registered;
};
