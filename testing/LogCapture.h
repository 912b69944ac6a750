#pragma once
// Test support shared by the libraries' tests: the messages that reach
// chosen loggers. A logger keeps its appenders for the life of the process,
// so a capture attached to one stays with it; a test clears it to start
// afresh.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "logging/AppenderSkeleton.h"
#include "logging/LogFactory.h"
#include "logging/Logger.h"

namespace qvtest {

class LogCapture : public CAppenderSkeleton
{
public:
    explicit LogCapture(LPCTSTR name = "TestLogCapture") : CAppenderSkeleton(name, LogLevelAll, AppenderKindSkeleton)
    {
    }

    // Adds the capture to the category's logger and lets everything down to
    // the priority through.
    LogCapture& Attach(LPCTSTR category, int priority = LogLevelTrace)
    {
        CLogger& logger = CLogFactory::Get().GetLogger(category);
        logger.SetPriority(priority);
        logger.AddAppender(this);
        return *this;
    }

    BOOL DoAppend(const CLoggingEvent& event) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.push_back(event.m_message.GetString());
        }
        m_changed.notify_all();
        return TRUE;
    }

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }

    // Every line followed by a line end.
    std::string Text()
    {
        std::string text;
        for (const std::string& line : Lines())
            text += line + '\n';
        return text;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.clear();
    }

    // Some line is exactly this one.
    bool Has(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const std::string& seen : m_lines)
            if (seen == line)
                return true;
        return false;
    }

    // Some line contains the text.
    bool Mentions(const std::string& part)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return MentionsLocked(part);
    }

    // Waits until some line contains the text, at most the patience.
    bool WaitFor(const std::string& part, std::chrono::milliseconds patience)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, patience, [&] { return MentionsLocked(part); });
    }

private:
    bool MentionsLocked(const std::string& part) const
    {
        for (const std::string& seen : m_lines)
            if (seen.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

} // namespace qvtest
