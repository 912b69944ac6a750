#pragma once
// The lines that reach the common logger, from Error up. Loggers keep their
// appenders for the life of the process, so the one capture does too; each
// test gets it cleared.
#include "logging/Logger.h"
#include "testing/LogCapture.h"
#include "settings/CommonLogger.h"

namespace settings_test {

// Registers a module name, which makes the common logger, on first use.
inline qvtest::LogCapture& CaptureCommonLog()
{
    static qvtest::LogCapture* capture = [] {
        CQuorvaneCommon::SetCommonModuleName("SettingsTests");
        auto* appender = new qvtest::LogCapture("SettingsCommonCapture");
        CLogger* logger = CQuorvaneCommon::GetCommonLogger();
        logger->SetPriority(LogLevelError);
        logger->AddAppender(appender);
        return appender;
    }();
    capture->Clear();
    return *capture;
}

} // namespace settings_test
