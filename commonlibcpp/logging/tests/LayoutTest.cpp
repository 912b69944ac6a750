/*
 * Checks the exact text that the logging layouts give for an event, mostly through tables of
 * cases. A case names its layout by class name, MakeLayout builds it, an optional pattern goes in
 * through SetParam, and the result and text of Format are compared. Separate tests cover the
 * colours of HTML levels, the head and end of an HTML page, the CSV header line and the parameters
 * that a class accepts. Dates in expected texts come from a ScopedLocalClock, which has to be
 * alive while the layout works.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "testing/LoggingCoreTestSupport.h"
#include "logging/BasicLayout.h"
#include "logging/CSVLayout.h"
#include "logging/HTMLLayout.h"
#include "logging/LoggerUtility.h"
#include "logging/NullLayout.h"
#include "logging/PatternLayout.h"
#include "logging/SimpleLayout.h"
#include "platform/win32/Environment.h"

namespace {

// A name that is not listed gives the base class, which is how "SkeletonLayout" in the tables is
// reached. A misspelt name therefore gives a base layout too; LayoutParams would notice it by
// comparing GetClassName, while LayoutFormat compares only the text.
std::unique_ptr<CLayoutSkeleton> MakeLayout(const std::string& className)
{
    if (className == "PatternLayout")
        return std::make_unique<CPatternLayout>();
    if (className == "CSVLayout")
        return std::make_unique<CCSVLayout>();
    if (className == "HTMLLayout")
        return std::make_unique<CHTMLLayout>();
    if (className == "BasicLayout")
        return std::make_unique<CBasicLayout>();
    if (className == "SimpleLayout")
        return std::make_unique<CSimpleLayout>();
    if (className == "NullLayout")
        return std::make_unique<CNullLayout>();
    return std::make_unique<CLayoutSkeleton>();
}

// A layout with its pattern (empty: the class's default), one event, and the
// text it gives; no text means the event is not written at all.
struct FormatCase {
    const char* layout;
    const char* pattern;
    // Levels are plain numbers here: the tables expect ERROR for 300, WARN for 400, INFO for 600
    // and DEBUG for 700. 9998 prints no name, so "%-5p" gives five spaces for it.
    int level;
    const char* message;
    const char* category;
    // Null and "" are different expectations: the NullLayout case wants Format to succeed with an
    // empty text.
    const char* text;
};

// GoogleTest finds this function through the namespace of FormatCase, so the two have to stay in
// the same one. The category is not printed, so cases that differ only there look alike in a
// failure.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.layout << " '" << c.pattern << "' " << c.level << " '" << c.message << "'";
}

class LayoutFormat : public ::testing::TestWithParam<FormatCase> {
protected:
    // 11 August 2020, 09:05:03,042 local time.
    ScopedLocalClock m_clock{2020, 8, 11, 9, 5, 3, 42};
};

TEST_P(LayoutFormat, GivesTextOfEvent)
{
    const FormatCase& c = GetParam();
    // Both variables are set for every case, though only the "%u@%O %M" pattern shows them.
    SetEnvironmentVariableA("USERNAME", "alice");
    SetEnvironmentVariableA("COMPUTERNAME", "TS01");
    std::unique_ptr<CLayoutSkeleton> layout = MakeLayout(c.layout);
    // A layout that refuses the parameter, as BasicLayout does, would stop the case here, so its
    // rows leave the pattern empty.
    if (*c.pattern) {
        ASSERT_TRUE(layout->SetParam("conversionpattern", c.pattern));
    }
    CLoggingEvent event = MakeEvent(c.message, c.level, c.category);
    // The old content makes the comparison fail if Format succeeds without writing to the text.
    // The NullLayout case depends on this, since it expects "".
    CString text = "untouched";
    BOOL written = layout->Format(event, text);
    // A bad pattern such as "ok %x" is accepted by SetParam above and refused only by Format. What
    // Format leaves in the text is not checked then.
    if (!c.text) {
        EXPECT_FALSE(written);
        return;
    }
    ASSERT_TRUE(written);
    EXPECT_EQ(std::string(c.text), std::string(text));
}

// Three dotted parts, so that %c{1} and %c{2} cut the name while %c{5} asks for more parts than
// there are and gives the whole of it.
const char kSock[] = "qorlog.common.SockZ";

// A width is a minimum: "%20.30m" puts 15 spaces before "hello", while "%-3p" leaves the five
// letters of ERROR whole. %c{n} keeps the last n parts and counts empty ones, so "a..b" with 2
// gives "" and "b", joined as ".b". A count of 0, -1 or x gives nothing, but empty braces give the
// full name. In a pattern \n becomes CR LF and \N a lone LF, while an unknown escape and a
// backslash at the end vanish.
INSTANTIATE_TEST_SUITE_P(Patterns, LayoutFormat, ::testing::Values(
    FormatCase{"PatternLayout", "%d [%-5p] [%t]-[%c{1}] %m%n", 600, "hello", kSock,
               "2020-08-11 09:05:03,042 [INFO ] [4242]-[SockZ] hello\r\n"},
    FormatCase{"PatternLayout", "", 600, "hello", kSock, "INFO  - hello\r\n"},
    FormatCase{"PatternLayout", "%5p|", 600, "", kSock, " INFO|"},
    FormatCase{"PatternLayout", "%-5p|", 600, "", kSock, "INFO |"},
    FormatCase{"PatternLayout", "%-3p|", 300, "", kSock, "ERROR|"},
    FormatCase{"PatternLayout", "%-5p|", 9998, "", kSock, "     |"},
    FormatCase{"PatternLayout", "[%20.30m]", 600, "hello", kSock, "[               hello]"},
    FormatCase{"PatternLayout", "[%-8c{1}]", 600, "", kSock, "[SockZ   ]"},
    FormatCase{"PatternLayout", "%c{1}", 600, "", kSock, "SockZ"},
    FormatCase{"PatternLayout", "%c{2}", 600, "", kSock, "common.SockZ"},
    FormatCase{"PatternLayout", "%c{5}", 600, "", kSock, "qorlog.common.SockZ"},
    FormatCase{"PatternLayout", "[%c{0}]", 600, "", kSock, "[]"},
    FormatCase{"PatternLayout", "[%c{-1}]", 600, "", kSock, "[]"},
    FormatCase{"PatternLayout", "[%c{x}]", 600, "", kSock, "[]"},
    FormatCase{"PatternLayout", "%c{}", 600, "", kSock, "qorlog.common.SockZ"},
    FormatCase{"PatternLayout", "%c", 600, "", "a..b", "a..b"},
    FormatCase{"PatternLayout", "%c{1}|%c{2}", 600, "", "a..b", "b|.b"},
    FormatCase{"PatternLayout", "%d{HH:mm:ss}", 600, "", kSock, "09:05:03"},
    FormatCase{"PatternLayout", "%d{ABSOLUTE}", 600, "", kSock, "09:05:03,042"},
    FormatCase{"PatternLayout", "%d", 600, "", kSock, "2020-08-11 09:05:03,042"},
    FormatCase{"PatternLayout", "%d{'day' dd MMM yyyy}", 600, "", kSock, "day 11 Aug. 2020"},
    FormatCase{"PatternLayout", "%R|%a|%b|%r|%t", 600, "", kSock, "|main|FileAppender|1234|4242"},
    FormatCase{"PatternLayout", "%u@%O %M", 600, "", kSock, "alice@TS01 logging_tests"},
    FormatCase{"PatternLayout", "100%%", 600, "", kSock, "100%"},
    FormatCase{"PatternLayout", "a\\nb\\Nc\\\\d\\qe\\", 600, "", kSock, "a\r\nb\nc\\de"},
    FormatCase{"PatternLayout", "%m%N", 600, "50% <b>", kSock, "50% <b>\n"},
    FormatCase{"PatternLayout", "ok %x", 600, "", kSock, nullptr},
    FormatCase{"PatternLayout", "ok %", 600, "", kSock, nullptr},
    FormatCase{"PatternLayout", "ok %-20", 600, "", kSock, nullptr},
    FormatCase{"PatternLayout", "%d{HH:mm %m", 600, "", kSock, nullptr},
    FormatCase{"CSVLayout", "", 400, "low disk", kSock, "WARN  - low disk\r\n"},
    FormatCase{"CSVLayout", "%d{yyyy-MM-dd};%p;%m\\n", 300, "x;y", kSock, "2020-08-11;ERROR;x;y\r\n"},
    FormatCase{"HTMLLayout", "", 300, "disk <full> & \"gone\"", "q.<a>",
               "<tr><td>1234</td><td>2020-08-11 09:05:03,042</td><td>q.&lt;a&gt;</td><td><font color=\"Red\">ERROR"
               "</font></td><td>disk &lt;full&gt; &amp; &quot;gone&quot;</td>\n"},
    FormatCase{"BasicLayout", "", 600, "hello", kSock, "hello\r\n"},
    FormatCase{"SimpleLayout", "", 700, "hello", kSock, "DEBUG - hello\r\n"},
    FormatCase{"SimpleLayout", "", 9998, "hello", kSock, " - hello\r\n"},
    FormatCase{"NullLayout", "", 600, "hello", kSock, ""},
    FormatCase{"SkeletonLayout", "", 600, "hello", kSock, "hello\n"}));

struct ColourCase {
    int level;
    const char* colour;
};

class HTMLLevelColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(HTMLLevelColour, NamesColourOfLevel)
{
    CHTMLLayout layout;
    CString text;
    // No clock is set here, so the date column varies from run to run and only the font tag is
    // looked for.
    ASSERT_TRUE(layout.Format(MakeEvent("m", GetParam().level), text));
    EXPECT_THAT(std::string(text), ::testing::HasSubstr(std::string("<font color=\"") + GetParam().colour + "\">"));
}

// 500 lies between two named levels and 9998 has no name; both get Black, the same as 600.
INSTANTIATE_TEST_SUITE_P(Levels, HTMLLevelColour, ::testing::Values(
    ColourCase{0, "Magenta"}, ColourCase{300, "Red"}, ColourCase{400, "Yellow"}, ColourCase{600, "Black"},
    ColourCase{700, "Green"}, ColourCase{500, "Black"}, ColourCase{9998, "Black"}));

TEST(HTMLLayout, WritesPageHeadAndEnd)
{
    ScopedLocalClock clock(2020, 8, 11, 9, 5, 3, 42);
    CHTMLLayout layout;
    CString head, end;
    // With no title set, the page title is made from the two names given here.
    ASSERT_TRUE(layout.GetHeader(head, "FileAppender", "main"));
    EXPECT_EQ(std::string(
                  "<html><head><title>HTML layout FileAppender:main log messages report</title>"
                  "<style type=\"text/css\">"
                  "body,table,td,div {font-family:Verdana, Arial, sans-serif; font-size:10pt; "
                  "background-color:#ece9d8;  }\n"
                  "a:link {color:#4040C0; text-decoration:underline;  }\n"
                  "a:visited {color:#4040C0; text-decoration:underline;  }\n"
                  "a:hover {color:#C0C000; text-decoration:underline;  }\n"
                  "table {border-collapse:collapse; border-color:#C0C0C0; border:solid 1 px;  }\n"
                  "th {font-size:12pt; color:#3232a0; background-color:#f2f3f4; border:solid 1px; padding:2 px; "
                  "margin-left:4 px; margin-top:2 px; margin-bottom:2 px;  }\n"
                  "td {border:solid 1px; padding:2 px; margin-left:4 px; margin-top:2 px; margin-bottom:2 px;  }\n"
                  "</style></head><body topmargin=6 leftmargin=6 ><hr size=2 noshade>"
                  "Appender FileAppender:main - Log session start time 2020-08-11 09:05:03,042"
                  "<br><br>E:means Ellapsed time<br><br>"
                  "<table cellspacing=0 cellpadding=4 border=1 bordercolor=#224466 width=\"100%\">"
                  "<tr><th>E</th><th>Date</th><th>Logger</th><th>Level</th><th>Message</th></tr>\n"),
              std::string(head));
    // Moving the clock between head and end shows that each call reads the time itself. The 5
    // milliseconds must print as three digits, 005.
    clock.Set(2020, 8, 11, 17, 0, 0, 5);
    ASSERT_TRUE(layout.GetFooter(end, "FileAppender", "main"));
    EXPECT_EQ(std::string("</table><br>Appender FileAppender:main - Log session end time 2020-08-11 17:00:00,005"
                          "<hr size=2 noshade></body></html>\n"),
              std::string(end));
}

TEST(HTMLLayout, UsesConfiguredTitle)
{
    CHTMLLayout layout;
    // This default answer is not what the head prints while no title is set: WritesPageHeadAndEnd
    // expects a title made from the appender's names.
    EXPECT_STREQ("QorLog logging report", layout.GetParam("title"));
    // Title, title and TITLE reach the same parameter, so names are matched without regard to
    // case.
    ASSERT_TRUE(layout.SetParam("Title", "Agent log"));
    EXPECT_STREQ("Agent log", layout.GetParam("TITLE"));
    CString head;
    ASSERT_TRUE(layout.GetHeader(head, "FileAppender", "main"));
    EXPECT_THAT(std::string(head), ::testing::StartsWith("<html><head><title>Agent log</title>"));
}

TEST(CSVLayout, WritesHeaderLineOnlyWhenSet)
{
    CCSVLayout layout;
    CString head = "untouched";
    // Without a header the call gives FALSE and still empties the text, so a caller that ignores
    // the result writes nothing stale.
    EXPECT_FALSE(layout.GetHeader(head, "FileAppender", "main"));
    EXPECT_STREQ("", head);
    ASSERT_TRUE(layout.SetParam("Header", "date;level;message"));
    // Setting the pattern must not disturb the header, which comes out as it was set, with CR LF
    // added.
    ASSERT_TRUE(layout.SetParam("ConversionPattern", "%p;%m%n"));
    ASSERT_TRUE(layout.GetHeader(head, "FileAppender", "main"));
    EXPECT_STREQ("date;level;message\r\n", head);
    CString footer = "untouched";
    EXPECT_FALSE(layout.GetFooter(footer, "FileAppender", "main"));
    EXPECT_STREQ("", footer);
    // It answers none of its parameters.
    EXPECT_STREQ("", layout.GetParam("Header"));
    // Both parameters were accepted above, so an empty answer does not mean that a parameter is
    // unset.
    EXPECT_STREQ("", layout.GetParam("ConversionPattern"));
}

struct ParamCase {
    const char* layout;
    const char* name;
    // What SetParam returns. It is independent of the answer: the CSV Header is known and yet
    // answers "".
    bool known;
    const char* answer;   // GetParam after SetParam(name, "v")
};

class LayoutParams : public ::testing::TestWithParam<ParamCase> {};

TEST_P(LayoutParams, KnowsOwnParametersOnly)
{
    std::unique_ptr<CLayoutSkeleton> layout = MakeLayout(GetParam().layout);
    // The cast makes any nonzero result count as true, where a direct comparison would accept only
    // 1.
    EXPECT_EQ(GetParam().known, (bool)layout->SetParam(GetParam().name, "v"));
    EXPECT_STREQ(GetParam().answer, layout->GetParam(GetParam().name));
    EXPECT_STREQ(GetParam().layout, layout->GetClassName());
}

INSTANTIATE_TEST_SUITE_P(Classes, LayoutParams, ::testing::Values(
    ParamCase{"PatternLayout", "ConversionPattern", true, "v"},
    ParamCase{"PatternLayout", "CONVERSIONPATTERN", true, "v"},
    ParamCase{"PatternLayout", "Title", false, ""},
    ParamCase{"CSVLayout", "Header", true, ""},
    ParamCase{"CSVLayout", "Title", false, ""},
    ParamCase{"HTMLLayout", "ConversionPattern", false, ""},
    ParamCase{"BasicLayout", "ConversionPattern", false, ""},
    ParamCase{"SimpleLayout", "Title", false, ""},
    ParamCase{"NullLayout", "Header", false, ""},
    ParamCase{"SkeletonLayout", "ConversionPattern", false, ""}));

} // namespace
