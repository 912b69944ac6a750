#include <gmock/gmock.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "LoggingTestSupport.h"
#include "logging/BasicLayout.h"
#include "logging/Logger.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct ParentCase { const char* name; const char* parent; };

class ParentCategory : public ::testing::TestWithParam<ParentCase> {};

TEST_P(ParentCategory, IsTheTextBeforeTheLastDot)
{
    EXPECT_STREQ(GetParam().parent, GetParentCategory(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Cases, ParentCategory, ::testing::Values(
    ParentCase{"qorlog.common.registry", "qorlog.common"},
    ParentCase{"qorlog", ""},
    ParentCase{"a..b", "a."},
    ParentCase{"a.", "a"},
    ParentCase{".a", ""},
    ParentCase{"", ""}));

// Logger priority, appender threshold and active flag against the level:
// whether the appender receives the event.
struct LogRuleCase { int priority; int threshold; BOOL active; int level; bool received; };

class LogRule : public ::testing::TestWithParam<LogRuleCase> {};

TEST_P(LogRule, PassesPriorityThresholdAndActiveFlag)
{
    const auto& c = GetParam();
    CLogger logger("qorlog.test", c.priority, TRUE);
    RecordingAppender appender("A", c.threshold);
    appender.SetActive(c.active);
    logger.AddAppender(&appender);
    EXPECT_TRUE(logger.Log(c.level, "text"));
    EXPECT_EQ(c.received ? 1u : 0u, appender.events.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, LogRule, ::testing::Values(
    LogRuleCase{600, 900, TRUE, 600, true},
    LogRuleCase{600, 900, TRUE, 700, false},
    LogRuleCase{600, 400, TRUE, 600, false},
    LogRuleCase{600, 400, TRUE, 400, true},
    LogRuleCase{600, 900, TRUE, -3, true},
    LogRuleCase{-2, 900, TRUE, 0, false},
    LogRuleCase{-2, -2, TRUE, 9998, true},
    LogRuleCase{-2, -2, TRUE, 9999, true},
    LogRuleCase{600, 900, FALSE, 600, false},
    LogRuleCase{-2, 900, FALSE, 9998, false}));

TEST(Logger, FillsTheEventForEachAppender)
{
    CLogger logger("qorlog.common.SockPort", 700, TRUE);
    RecordingAppender first("First");
    RecordingAppender second("Second");
    logger.AddAppender(&first);
    logger.AddAppender(&second);
    logger.AddAppender(&first);
    logger.Warn("port %d of %s", 4884, "host");

    ASSERT_EQ(2u, first.events.size());
    ASSERT_EQ(1u, second.events.size());
    const CLoggingEvent& event = second.events[0];
    EXPECT_STREQ("port 4884 of host", event.m_message);
    EXPECT_STREQ("qorlog.common.SockPort", event.m_category);
    EXPECT_EQ(400, event.m_level);
    EXPECT_STREQ("Second", event.m_appenderName);
    EXPECT_STREQ("RecordingAppender", event.m_appenderClass);
    EXPECT_STREQ(GetCurrentThreadText(), event.m_thread);
    EXPECT_GE(event.m_elapsed, 0);
    EXPECT_STREQ("First", first.events[1].m_appenderName);
}

TEST(Logger, EachCallLogsAtItsLevel)
{
    CLogger logger("c", 10000, TRUE);
    RecordingAppender appender("A", 10000);
    logger.AddAppender(&appender);
    logger.LogFatal("");
    logger.LogError("");
    logger.LogWarn("");
    logger.LogNotice("");
    logger.LogInfo("");
    logger.LogDebug("");
    logger.LogTrace("");
    logger.LogForce("");
    logger.Fatal("x");
    logger.Error("x");
    logger.Warn("x");
    logger.Notice("x");
    logger.Info("x");
    logger.Debug("x");
    logger.Trace("x");
    logger.Force("x");
    logger.LogFormat(123, "%s", "x");
    std::vector<int> levels;
    for (const CLoggingEvent& event : appender.events)
        levels.push_back(event.m_level);
    EXPECT_THAT(levels, ElementsAre(0, 300, 400, 500, 600, 700, 800, 9998, 0, 300, 400, 500, 600, 700, 800, 9998, 123));
}

TEST(Logger, FormatsLongTextsWhole)
{
    CLogger logger("c", 600, TRUE);
    RecordingAppender appender("A");
    logger.AddAppender(&appender);
    const std::string long10000(10000, 'x');
    logger.Error("%s", long10000.c_str());
    ASSERT_EQ(1u, appender.events.size());
    EXPECT_EQ(long10000, appender.events[0].m_message.GetString());
}

// Each printf-style call against a logger whose priority leaves its level
// out: "%n" stores how much was formatted, so it shows whether the text was
// built at all, and the appender (which would take any level) gets nothing.
struct SkippedCall { const char* name; void (*call)(CLogger&, int*); };

const SkippedCall kSkippedCalls[] = {
    {"Fatal", [](CLogger& l, int* n) { l.Fatal("skipped%n", n); }},
    {"Error", [](CLogger& l, int* n) { l.Error("skipped%n", n); }},
    {"Warn", [](CLogger& l, int* n) { l.Warn("skipped%n", n); }},
    {"Notice", [](CLogger& l, int* n) { l.Notice("skipped%n", n); }},
    {"Info", [](CLogger& l, int* n) { l.Info("skipped%n", n); }},
    {"Debug", [](CLogger& l, int* n) { l.Debug("skipped%n", n); }},
    {"Trace", [](CLogger& l, int* n) { l.Trace("skipped%n", n); }},
    {"LogFormat", [](CLogger& l, int* n) { l.LogFormat(LogLevelDebug, "skipped%n", n); }},
};

TEST(Logger, FormatsNothingBelowItsPriority)
{
    CLogger logger("c", LogLevelOff, TRUE);
    RecordingAppender appender("A", LogLevelAll);
    logger.AddAppender(&appender);
    for (const SkippedCall& c : kSkippedCalls) {
        int formatted = -1;
        c.call(logger, &formatted);
        EXPECT_EQ(-1, formatted) << c.name;
    }
    const BYTE bytes[4] = {1, 2, 3, 4};
    logger.Dump(LogLevelInfo, "frame", bytes, 4);
    logger.DumpAsArray(LogLevelInfo, "frame", bytes, 4);
    logger.Log(LogLevelFatal, "text");
    EXPECT_THAT(appender.Messages(), IsEmpty());
}

TEST(Logger, WritesTheExactLineAtItsPriority)
{
    CLogger logger("qorlog.c", LogLevelDebug, TRUE);
    RecordingAppender appender("A");
    logger.AddAppender(&appender);
    int formatted = -1;
    logger.Debug("port %d of %s%n, job %05u", 4884, "host", &formatted, 42u);
    logger.Trace("below%n", &formatted);
    logger.Force("forced %s", "line");
    EXPECT_EQ(17, formatted);
    EXPECT_THAT(appender.Messages(), ElementsAre("port 4884 of host, job 00042", "forced line"));
    ASSERT_EQ(2u, appender.events.size());
    EXPECT_EQ(LogLevelDebug, appender.events[0].m_level);
    EXPECT_EQ(LogLevelForce, appender.events[1].m_level);
}

class LoggerDump : public ::testing::Test
{
protected:
    void SetUp() override { logger.AddAppender(&appender); }

    CLogger logger{"c", 700, TRUE};
    RecordingAppender appender{"A"};
};

TEST_F(LoggerDump, WritesOffsetHexAndCharacters)
{
    const BYTE bytes[20] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 0x7F,
                            0x00, ' ', '~', 0xFF};
    logger.Dump(700, "frame", bytes, 20);
    EXPECT_THAT(appender.Messages(),
                ElementsAre("---------  frame's dump (20/00000014h bytes) --------",
                            "0000 41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 7F  'ABCDEFGH IJKLMNO.'",
                            "0010 00 20 7E FF " + std::string(12 * 3 + 1, ' ') + " '. ~." + std::string(12 + 1, ' ') + "'"));
    for (const CLoggingEvent& event : appender.events)
        EXPECT_EQ(700, event.m_level);
}

TEST_F(LoggerDump, OfNothingIsTheTitleAlone)
{
    logger.Dump(600, "empty", nullptr, 0);
    logger.DumpAsArray(600, "empty", nullptr, 0);
    EXPECT_THAT(appender.Messages(), ElementsAre("---------  empty's dump (0/00000000h bytes) --------",
                                                 "---------  empty's dump (0/00000000h bytes) --------"));
}

TEST_F(LoggerDump, AsArrayListsTheBytes)
{
    const BYTE bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAB};
    logger.DumpAsArray(600, "key", bytes, 10);
    EXPECT_THAT(appender.Messages(),
                ElementsAre("---------  key's dump (10/0000000Ah bytes) --------",
                            "0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  0x09, 0xAB,                   "));
}

TEST_F(LoggerDump, NumbersOffsetsByTheirLowSixteenBits)
{
    std::vector<BYTE> bytes(0x10011, 'z');
    logger.Dump(600, "big", bytes.data(), (DWORD)bytes.size());
    const std::vector<std::string> lines = appender.Messages();
    ASSERT_EQ(1u + 0x1002u, lines.size());
    EXPECT_EQ("0000 ", lines[0x1001].substr(0, 5));
    EXPECT_EQ("0010 7A ", lines.back().substr(0, 8));
}

TEST(Logger, CopiesItsTemplateAtConstruction)
{
    CLogger parent("qorlog", 800, FALSE);
    RecordingAppender first("First");
    RecordingAppender later("Later");
    parent.AddAppender(&first);
    CLogger child("qorlog.x", parent);
    parent.AddAppender(&later);
    parent.SetPriority(300);

    EXPECT_STREQ("qorlog.x", child.GetName());
    EXPECT_EQ(800, child.GetPriority());
    EXPECT_FALSE(child.GetAdditivity());
    ASSERT_EQ(1, child.GetAppenderCount());
    EXPECT_EQ(&first, child.GetAppender(0));
}

TEST(Logger, InitKeepsTheAppenders)
{
    CLogger logger;
    EXPECT_STREQ("", logger.GetName());
    EXPECT_EQ(600, logger.GetPriority());
    EXPECT_TRUE(logger.GetAdditivity());
    RecordingAppender appender("A");
    logger.AddAppender(&appender);
    logger.Init("Named", 300, FALSE);
    EXPECT_STREQ("Named", logger.GetName());
    EXPECT_STREQ("ERROR", logger.GetPriorityText());
    EXPECT_FALSE(logger.GetAdditivity());
    EXPECT_EQ(1, logger.GetAppenderCount());
    EXPECT_TRUE(logger.IsNamed("nAMED"));
    EXPECT_FALSE(logger.IsNamed("Name"));
}

TEST(Logger, DescribesItselfAndItsAppenders)
{
    CLogger logger("qorlog.agent", 700, FALSE);
    RecordingAppender plain("Plain");
    RecordingAppender laid("Laid");
    CBasicLayout layout;
    laid.SetLayout(&layout);
    logger.AddAppender(&plain);
    logger.AddAppender(&laid);

    EXPECT_STREQ("Logger:qorlog.agent, threshold:DEBUG, additivity:no\r\n"
                 "   Appender(1):Plain, class:RecordingAppender, layout:[NoLayout], params:Recording:yes\r\n"
                 "   Appender(2):Laid, class:RecordingAppender, layout:BasicLayout, params:Recording:yes\r\n",
                 logger.GetDescription());
    EXPECT_STREQ("Laid", logger.GetAppenderName(1));
    EXPECT_STREQ("RecordingAppender", logger.GetAppenderClassName(0));
    EXPECT_STREQ("[NoLayout]", logger.GetAppenderLayoutName(0));
    EXPECT_STREQ("BasicLayout", logger.GetAppenderLayoutName(1));
    EXPECT_STREQ("Recording:yes", logger.GetAppenderParamsText(1));
}

TEST(Logger, AnswersNothingOutsideItsAppenderList)
{
    CLogger logger("c", 600, TRUE);
    for (int index : {-1, 0, 1}) {
        EXPECT_EQ(nullptr, logger.GetAppender(index));
        EXPECT_EQ(nullptr, logger.GetAppenderName(index));
        EXPECT_EQ(nullptr, logger.GetAppenderClassName(index));
        EXPECT_EQ(nullptr, logger.GetAppenderLayoutName(index));
        EXPECT_STREQ("", logger.GetAppenderParamsText(index));
    }
}

TEST(Logger, LogsWhileAppendersAreAdded)
{
    CLogger logger("c", 600, TRUE);
    std::vector<std::unique_ptr<RecordingAppender>> appenders;
    for (int i = 0; i < 200; ++i)
        appenders.push_back(std::make_unique<RecordingAppender>("A"));
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([&] {
            while (!done.load())
                logger.LogInfo("line");
        });
    for (auto& appender : appenders)
        logger.AddAppender(appender.get());
    done = true;
    for (std::thread& writer : writers)
        writer.join();
    logger.LogInfo("last");
    EXPECT_EQ(200, logger.GetAppenderCount());
    for (auto& appender : appenders)
        EXPECT_EQ("last", appender->Messages().back());
}
