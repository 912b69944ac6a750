#include <gmock/gmock.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "logging/LogLevel.h"
#include "logging/LoggingEvent.h"

namespace {

struct ParseCase {
    const char* text;
    int level;
};

class ParsePriorityCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsePriorityCases, GivesLevelOfName)
{
    EXPECT_EQ(GetParam().level, ParsePriority(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Names, ParsePriorityCases, ::testing::Values(
    ParseCase{"info", 600}, ParseCase{"INFO", 600}, ParseCase{"Info", 600},
    ParseCase{"Critic", 200}, ParseCase{"critical", 200}, ParseCase{"Force", 9998},
    ParseCase{"off", -2}, ParseCase{"Fatal", 0}, ParseCase{"Alert", 100}, ParseCase{"Error", 300},
    ParseCase{"Warn", 400}, ParseCase{"Notice", 500}, ParseCase{"Debug", 700}, ParseCase{"Trace", 800},
    ParseCase{"NotSet", 900}, ParseCase{"ALL", 1000},
    // Numbers, printed names that are not parsed names, and near misses.
    ParseCase{"600", -3}, ParseCase{"", -3}, ParseCase{"Warning", -3}, ParseCase{"UNDEFINED", -3},
    ParseCase{"Unconditional", -3}, ParseCase{" Info", -3}, ParseCase{"Inf", -3}, ParseCase{nullptr, -3}));

struct NameCase {
    int level;
    const char* name;
};

class PriorityNameCases : public ::testing::TestWithParam<NameCase> {};

TEST_P(PriorityNameCases, GivesPrintedName)
{
    EXPECT_STREQ(GetParam().name, GetPriorityName(GetParam().level));
}

INSTANTIATE_TEST_SUITE_P(Levels, PriorityNameCases, ::testing::Values(
    NameCase{-3, "UNDEFINED"}, NameCase{-2, "OFF"}, NameCase{0, "FATAL"}, NameCase{100, "ALERT"},
    NameCase{200, "CRITICAL"}, NameCase{300, "ERROR"}, NameCase{400, "WARN"}, NameCase{500, "NOTICE"},
    NameCase{600, "INFO"}, NameCase{700, "DEBUG"}, NameCase{800, "TRACE"}, NameCase{900, "NOTSET"},
    NameCase{1000, "ALL"}, NameCase{9998, ""}, NameCase{650, "Unconditional"}, NameCase{9999, "Unconditional"},
    NameCase{-1, "Unconditional"}));

TEST(LoggingEvent, StartsWithPlaceholders)
{
    CLoggingEvent event;
    EXPECT_STREQ("[MessageNotSet]", event.m_message);
    EXPECT_STREQ("[CategoryNotSet]", event.m_category);
    EXPECT_STREQ("[ThreadNameNotSet]", event.m_thread);
    EXPECT_EQ(900, event.m_level);
    EXPECT_EQ(0, event.m_elapsed);
}

// Every thread gets its own number, and a text once handed out stays while
// other threads ask for theirs.
TEST(CurrentThreadText, IsPerThreadAndStable)
{
    LPCTSTR mine = GetCurrentThreadText();
    const std::string before = mine;
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(std::string::npos, before.find_first_not_of("0123456789"));
    EXPECT_EQ(mine, GetCurrentThreadText());

    constexpr int kThreads = 8;
    std::vector<std::string> texts(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&texts, i] { texts[i] = GetCurrentThreadText(); });
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> distinct(texts.begin(), texts.end());
    distinct.insert(before);
    EXPECT_EQ((size_t)kThreads + 1, distinct.size());
    EXPECT_EQ(before, mine);
}

TEST(EventLogSourcePrefix, IsEmptyUntilSet)
{
    EXPECT_STREQ("", GetEventLogSourcePrefix());
    SetEventLogSourcePrefix("QuorvanMon");
    EXPECT_STREQ("QuorvanMon", GetEventLogSourcePrefix());
    SetEventLogSourcePrefix(NULL);
    EXPECT_STREQ("", GetEventLogSourcePrefix());
}

} // namespace
