// The logging configuration loader on one text, as the factory reads a
// program's configuration file: over the library's default configuration,
// then looked up and described; a text refused says why. The appenders it
// names are not made: a configuration may name any file of the host.
#include <string>

#include "FuzzSupport.h"
#include "logging/LogConfiguration.h"
#include "logging/LogLevel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*)data, size);
    CLogConfiguration configuration;
    configuration.Load(kDefaultLogConfiguration);
    if (!configuration.Load(text.c_str()))
        QvFuzzExpect(!configuration.GetErrorText().IsEmpty(), "a refused configuration says why");
    for (int i = 0; i < configuration.GetLoggerCount(); ++i) {
        const CLoggerConfiguration* logger = configuration.GetLoggerAt(i);
        configuration.FindLogger(logger->m_name);
        for (const CString& reference : logger->m_appenderRefs)
            configuration.FindAppender(reference);
    }
    configuration.Describe();
    return 0;
}
