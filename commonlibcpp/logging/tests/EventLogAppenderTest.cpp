// The event-log appender: one entry per event in the machine's journal, typed
// by the event's level, under a source named after the appender.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/AppenderTestLayout.h"
#include "testing/LoggingCoreTestSupport.h"
#include "logging/EventLogAppender.h"
#include "testing/MachineFolder.h"
#include "platform/win32/EventLog.h"

namespace {

struct Entry {
    std::string source;
    WORD type;
    std::string text;
    bool operator==(const Entry& other) const
    {
        return source == other.source && type == other.type && text == other.text;
    }
};

std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    return out << "{" << entry.source << ", " << entry.type << ", \"" << entry.text << "\"}";
}

// The journal's entries; every one must carry category 100, event id 0, no
// data and the text as its one string.
std::vector<Entry> Entries()
{
    std::vector<Entry> entries;
    for (const QvEventRecord& record : QvReadEventLog()) {
        EXPECT_EQ(100, record.category);
        EXPECT_EQ(0u, record.eventId);
        EXPECT_TRUE(record.data.empty());
        EXPECT_EQ(1u, record.strings.size());
        entries.push_back({record.source, record.type, record.strings.empty() ? "" : record.strings[0]});
    }
    return entries;
}

} // namespace

TEST(EventLogAppender, TypesEntriesByLevelFromHeaderToFooter)
{
    MachineFolder machine;
    CEventLogAppender appender("QuorvaneAgent", LogLevelAll);
    AppenderTestLayout layout;
    appender.SetLayout(&layout);
    CString error;
    ASSERT_TRUE(appender.Start(error)) << error.GetString();
    for (int level : {LogLevelError, LogLevelWarn, LogLevelInfo, LogLevelFatal, LogLevelCritical, LogLevelNotice,
                      LogLevelDebug, LogLevelForce})
        EXPECT_TRUE(appender.DoAppend(MakeEvent("m", level)));
    EXPECT_FALSE(appender.DoAppend(MakeEvent("skip")));
    EXPECT_TRUE(appender.Stop(error));

    const std::string source = "QuorvaneAgent";
    EXPECT_EQ((std::vector<Entry>{
                  {source, EVENTLOG_INFORMATION_TYPE, "header EventLogAppender QuorvaneAgent\n"},
                  {source, EVENTLOG_ERROR_TYPE, "ERROR m\n"},
                  {source, EVENTLOG_WARNING_TYPE, "WARN m\n"},
                  {source, EVENTLOG_INFORMATION_TYPE, "INFO m\n"},
                  {source, EVENTLOG_ERROR_TYPE, "FATAL m\n"},
                  {source, EVENTLOG_ERROR_TYPE, std::string(GetPriorityName(LogLevelCritical)) + " m\n"},
                  {source, EVENTLOG_WARNING_TYPE, std::string(GetPriorityName(LogLevelNotice)) + " m\n"},
                  {source, EVENTLOG_INFORMATION_TYPE, "DEBUG m\n"},
                  {source, EVENTLOG_INFORMATION_TYPE, " m\n"},
                  {source, EVENTLOG_INFORMATION_TYPE, "footer EventLogAppender QuorvaneAgent\n"},
              }),
              Entries());
}

TEST(EventLogAppender, OpensOnceClosesOnceAndWritesNothingWhileClosed)
{
    MachineFolder machine;
    CEventLogAppender appender("Once", LogLevelAll);
    AppenderTestLayout layout;
    appender.SetLayout(&layout);
    CString error;
    appender.Write("not registered", NULL);
    EXPECT_TRUE(appender.Close(error));          // nothing registered: nothing to do
    ASSERT_TRUE(appender.Open(error));
    EXPECT_TRUE(appender.Open(error));           // already registered: no second header
    EXPECT_TRUE(appender.Close(error));
    EXPECT_TRUE(appender.Close(error));
    appender.Write("closed again", NULL);
    EXPECT_EQ((std::vector<Entry>{{"Once", EVENTLOG_INFORMATION_TYPE, "header EventLogAppender Once\n"},
                                  {"Once", EVENTLOG_INFORMATION_TYPE, "footer EventLogAppender Once\n"}}),
              Entries());
    EXPECT_TRUE(error.IsEmpty());
}

TEST(EventLogAppender, DestructorClosesTheSourceWithItsFooter)
{
    MachineFolder machine;
    AppenderTestLayout layout;
    {
        CEventLogAppender appender("Leaving", LogLevelAll);
        appender.SetLayout(&layout);
        CString error;
        ASSERT_TRUE(appender.Start(error));
        appender.DoAppend(MakeEvent("last words", LogLevelWarn));
    }
    EXPECT_EQ((std::vector<Entry>{{"Leaving", EVENTLOG_INFORMATION_TYPE, "header EventLogAppender Leaving\n"},
                                  {"Leaving", EVENTLOG_WARNING_TYPE, "WARN last words\n"},
                                  {"Leaving", EVENTLOG_INFORMATION_TYPE, "footer EventLogAppender Leaving\n"}}),
              Entries());
}
