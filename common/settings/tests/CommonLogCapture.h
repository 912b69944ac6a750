#pragma once
// The lines that reach the common logger, from Error up. Loggers keep their
// appenders for the life of the process, so the one capture does too; each
// test clears it first.
#include <mutex>
#include <string>
#include <vector>

#include "logging/AppenderSkeleton.h"
#include "logging/Logger.h"
#include "settings/CommonLogger.h"

namespace settings_test {

class CommonLogCapture : public CAppenderSkeleton
{
public:
    // Registers a module name, which makes the common logger, on first use.
    static CommonLogCapture& Get()
    {
        static CommonLogCapture* capture = [] {
            CQuorvaneCommon::SetCommonModuleName("SettingsTests");
            auto* appender = new CommonLogCapture();
            CLogger* logger = CQuorvaneCommon::GetCommonLogger();
            logger->SetPriority(LogLevelError);
            logger->AddAppender(appender);
            return appender;
        }();
        capture->Clear();
        return *capture;
    }

    BOOL DoAppend(const CLoggingEvent& event) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(event.m_message.GetString());
        return TRUE;
    }

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.clear();
    }

private:
    CommonLogCapture() : CAppenderSkeleton("SettingsCommonCapture", LogLevelAll, AppenderKindSkeleton) {}

    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

} // namespace settings_test
