#pragma once
// Helpers of the tests of levels, layouts, utilities and file appenders: a
// local time set on the platform's test clock for one test, events, and the
// host side of files on the machine.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "logging/LoggingEvent.h"
#include "platform/win32/Machine.h"
#include "platform/win32/TestClock.h"
#include "platform/win32/Time.h"

// The clock stands at a local time until set again or until the end of the
// scope, which returns to the real clock.
class ScopedLocalClock
{
public:
    ScopedLocalClock(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0, WORD ms = 0)
    {
        Set(year, month, day, hour, minute, second, ms);
    }
    ~ScopedLocalClock() { QvSetTestClock(NULL); }
    ScopedLocalClock(const ScopedLocalClock&) = delete;
    ScopedLocalClock& operator=(const ScopedLocalClock&) = delete;

    void Set(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0, WORD ms = 0)
    {
        SYSTEMTIME local{};
        local.wYear = year;
        local.wMonth = month;
        local.wDay = day;
        local.wHour = hour;
        local.wMinute = minute;
        local.wSecond = second;
        local.wMilliseconds = ms;
        SYSTEMTIME utc;
        FILETIME now;
        TzSpecificLocalTimeToSystemTime(NULL, &local, &utc);
        SystemTimeToFileTime(&utc, &now);
        QvSetTestClock(&now);
    }
};

inline CLoggingEvent MakeEvent(LPCTSTR message, int level = LogLevelInfo, LPCTSTR category = "qorlog.common.SockZ")
{
    CLoggingEvent event(category, message, level, 1234, "4242");
    event.m_appenderName = "main";
    event.m_appenderClass = "FileAppender";
    return event;
}

// The content of a file given by its Windows path; empty when missing.
inline std::string ReadFileText(const char* windowsPath)
{
    std::ifstream file(QvHostPath(windowsPath), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline bool HostFileExists(const char* windowsPath)
{
    std::ifstream file(QvHostPath(windowsPath), std::ios::binary);
    return file.good();
}

inline bool HostDirectoryExists(const char* windowsPath)
{
    return std::filesystem::is_directory(QvHostPath(windowsPath));
}

inline void WriteFileText(const char* windowsPath, const std::string& text)
{
    std::ofstream file(QvHostPath(windowsPath), std::ios::binary | std::ios::trunc);
    file << text;
}

// The lines of a text, each without its "\r\n" or "\n".
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}
