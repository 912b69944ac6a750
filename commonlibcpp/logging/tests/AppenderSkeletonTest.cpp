#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/LoggingCoreTestSupport.h"
#include "logging/AppenderSkeleton.h"
#include "logging/PatternLayout.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Records each text written, with whether it came with an event, and appends
// with the common sequence.
class CapturingAppender : public CAppenderSkeleton
{
public:
    explicit CapturingAppender(bool requiresLayout = false)
        : CAppenderSkeleton("Capture", LogLevelNotSet, AppenderKindConsole), m_requiresLayout(requiresLayout)
    {
    }
    void Write(const CString& text, const CLoggingEvent* event) override
    {
        written.emplace_back(std::string(text), event != NULL);
    }
    BOOL DoAppend(const CLoggingEvent& event) override { return AppendEvent(event); }
    BOOL RequiresLayout() const override { return m_requiresLayout; }

    std::vector<std::pair<std::string, bool>> written;

private:
    bool m_requiresLayout;
};

// A layout with a header and footer whose Format refuses events of level 0.
class FramingLayout : public CLayoutSkeleton
{
public:
    BOOL GetHeader(CString& text, LPCTSTR appenderClass, LPCTSTR appenderName) override
    {
        text.Format("head %s:%s", appenderClass, appenderName);
        return TRUE;
    }
    BOOL GetFooter(CString& text, LPCTSTR, LPCTSTR appenderName) override
    {
        text.Format("foot %s", appenderName);
        return TRUE;
    }
    BOOL Format(const CLoggingEvent& event, CString& text) override
    {
        text = "[" + event.m_message + "]";
        return event.m_level != LogLevelFatal;
    }
};

TEST(AppenderSkeleton, DefaultsOfFallbackAppender)
{
    CAppenderSkeleton appender;
    EXPECT_STREQ("[NoAppenderName]", appender.GetName());
    EXPECT_EQ(900, appender.GetThreshold());
    EXPECT_EQ(0, appender.GetKind());
    EXPECT_TRUE(appender.IsActive());
    EXPECT_FALSE(appender.IsStarted());
    EXPECT_TRUE(appender.IsAutoStart());
    EXPECT_FALSE(appender.IsOwned());
    EXPECT_EQ(nullptr, appender.GetLayout());
    EXPECT_FALSE(appender.RequiresLayout());
    EXPECT_STREQ("SkeletonAppender", appender.GetClassName());
    EXPECT_STREQ("[GetAppenderParams not overloaded]", appender.GetParamsText());
    EXPECT_TRUE(appender.IsNamed("[noappendername]"));
    EXPECT_FALSE(appender.IsNamed("NoAppenderName"));
}

TEST(AppenderSkeleton, AppendsOnlyWhileStarted)
{
    CAppenderSkeleton appender("main", 600, AppenderKindNull);
    CLoggingEvent event = MakeEvent("hello");
    EXPECT_FALSE(appender.DoAppend(event));
    CString error;
    EXPECT_TRUE(appender.Start(error));
    EXPECT_TRUE(appender.IsStarted());
    EXPECT_TRUE(appender.DoAppend(event));
    EXPECT_TRUE(appender.Stop(error));
    EXPECT_FALSE(appender.IsStarted());
    EXPECT_FALSE(appender.DoAppend(event));
    EXPECT_STREQ("", error);
}

struct ParamCase {
    const char* name;
    const char* value;
    BOOL known;
    int threshold;
    BOOL active;
    BOOL autoStart;
};

class AppenderSkeletonParams : public ::testing::TestWithParam<ParamCase> {};

TEST_P(AppenderSkeletonParams, SetsFlagsAndThreshold)
{
    const ParamCase& c = GetParam();
    CAppenderSkeleton appender("main", 700, AppenderKindNull);
    EXPECT_EQ(c.known, appender.SetParam(c.name, c.value));
    EXPECT_EQ(c.threshold, appender.GetThreshold());
    EXPECT_EQ(c.active, appender.IsActive());
    EXPECT_EQ(c.autoStart, appender.IsAutoStart());
    // None of the base's parameters is answered.
    EXPECT_STREQ("", appender.GetParam(c.name));
}

INSTANTIATE_TEST_SUITE_P(Names, AppenderSkeletonParams, ::testing::Values(
    ParamCase{"Threshold", "warn", TRUE, 400, TRUE, TRUE},
    ParamCase{"THRESHOLD", "Force", TRUE, 9998, TRUE, TRUE},
    ParamCase{"Threshold", "400", FALSE, 700, TRUE, TRUE},
    ParamCase{"Threshold", "", FALSE, 700, TRUE, TRUE},
    ParamCase{"active", "false", TRUE, 700, FALSE, TRUE},
    ParamCase{"Active", "1", TRUE, 700, TRUE, TRUE},
    ParamCase{"AutoStart", "no", TRUE, 700, TRUE, FALSE},
    ParamCase{"File", "x.log", FALSE, 700, TRUE, TRUE}));

// Which text an event gives: the bare message at level 9999, else the layout's
// result, else the message and a line feed unless a layout is required.
struct FormatCase {
    bool layout;
    bool requiresLayout;
    int level;
    std::vector<std::pair<std::string, bool>> written;
    BOOL appended;
};

class AppenderFormatEvent : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AppenderFormatEvent, WritesWhatTheRulesGive)
{
    const FormatCase& c = GetParam();
    CapturingAppender appender(c.requiresLayout);
    FramingLayout layout;
    CString error;
    ASSERT_TRUE(appender.Start(error));
    if (c.layout)
        appender.SetLayout(&layout);
    EXPECT_EQ(c.appended, appender.DoAppend(MakeEvent("hi", c.level)));
    EXPECT_EQ(c.written, appender.written);
}

INSTANTIATE_TEST_SUITE_P(Rules, AppenderFormatEvent, ::testing::Values(
    FormatCase{false, false, 600, {{"hi\n", true}}, TRUE},
    FormatCase{true, false, 600, {{"[hi]", true}}, TRUE},
    FormatCase{true, false, 9999, {{"hi", true}}, TRUE},
    FormatCase{false, false, 9999, {{"hi", true}}, TRUE},
    FormatCase{true, false, 0, {}, FALSE},
    FormatCase{false, true, 600, {}, FALSE},
    FormatCase{false, true, 9999, {{"hi", true}}, TRUE}));

TEST(AppenderSkeleton, OpenAndCloseWriteHeaderAndFooter)
{
    CapturingAppender appender;
    FramingLayout layout;
    CString error;
    EXPECT_TRUE(appender.Open(error));
    appender.SetLayout(&layout);
    EXPECT_TRUE(appender.Start(error));
    EXPECT_TRUE(appender.Stop(error));
    EXPECT_THAT(appender.written, ElementsAre(Pair("head SkeletonAppender:Capture", false), Pair("foot Capture", false)));
}

} // namespace
