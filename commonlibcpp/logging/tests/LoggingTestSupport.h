#pragma once
// Helpers of the logging tests: an appender that records what reaches it and
// can be told to fail, and an environment variable set for one test.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "logging/AppenderSkeleton.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Machine.h"

class RecordingAppender : public CAppenderSkeleton
{
public:
    explicit RecordingAppender(LPCTSTR name, int threshold = LogLevelNotSet, bool* destroyed = nullptr)
        : CAppenderSkeleton(name, threshold, AppenderKindSkeleton), m_destroyed(destroyed)
    {
    }
    ~RecordingAppender() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

    LPCTSTR GetClassName() const override { return "RecordingAppender"; }
    CString GetParamsText() const override { return "Recording:yes"; }
    BOOL Open(CString& errorText) override
    {
        ++opens;
        if (!openSucceeds)
            errorText = "open refused";
        return openSucceeds;
    }
    BOOL Close(CString& errorText) override
    {
        ++closes;
        if (!closeSucceeds)
            errorText = "close refused";
        return closeSucceeds;
    }
    // Every event handed over, started or not: the logger's rule is tested.
    BOOL DoAppend(const CLoggingEvent& event) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        events.push_back(event);
        return TRUE;
    }
    std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> messages;
        for (const CLoggingEvent& event : events)
            messages.push_back(event.m_message.GetString());
        return messages;
    }

    bool openSucceeds = true;
    bool closeSucceeds = true;
    int opens = 0;
    int closes = 0;
    std::vector<CLoggingEvent> events;

private:
    std::mutex m_lock;
    bool* m_destroyed;
};

// Writes a file of the machine by its Windows path, making its folders.
inline void PutMachineFile(const char* windowsPath, const std::string& text)
{
    const std::filesystem::path path = QvHostPath(windowsPath);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The content of a file of the machine; empty when missing.
inline std::string GetMachineFile(const char* windowsPath)
{
    std::ifstream file(QvHostPath(windowsPath), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Sets (or with nullptr removes) a variable of the process environment and
// puts the old value back at the end.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
    {
        char buffer[4096];
        const DWORD length = GetEnvironmentVariable(name, buffer, sizeof(buffer));
        if (length > 0 && length < sizeof(buffer))
            m_previous = std::string(buffer, length);
        SetEnvironmentVariable(name, value);
    }
    ~ScopedEnvironment() { SetEnvironmentVariable(m_name.c_str(), m_previous ? m_previous->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};
