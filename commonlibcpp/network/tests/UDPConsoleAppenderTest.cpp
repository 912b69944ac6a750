// The UDP console appenders against a real listener (socat on a loopback
// port): what each datagram holds, how long texts are split, the hosts list,
// the colour appender's escape codes; their parameters, and a configuration
// that names them in a program linking the network library.
#include "SocatUdpListener.h"

#include <gtest/gtest.h>

#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include "SmtpTestTools.h"
#include "testing/AppenderParamsCase.h"
#include "testing/AppenderTestLayout.h"
#include "testing/LoggingCoreTestSupport.h"
#include "network/UDPConsoleAppender.h"
#include "network/UDPConsoleColorAppender.h"

namespace {

// Kept apart from the text behind it because a hex escape takes in every hex digit that follows:
// "\x1b4" would be read as the single value 0x1b4, while ESC + "4" stays two characters.
const std::string ESC = "\x1b";

size_t Total(const std::vector<std::string>& datagrams)
{
    size_t total = 0;
    for (const std::string& datagram : datagrams)
        total += datagram.size();
    return total;
}

// A listener, and an appender of the class sending to it.
template <class Appender>
class UdpAppenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The port is taken from the listener, so it has to be up before the appender gets its
        // parameters; a failed ASSERT here keeps the test body from running.
        ASSERT_TRUE(m_listener.IsListening()) << m_listener.Log();
        ASSERT_TRUE(m_appender.SetParam("hosts", "127.0.0.1"));
        ASSERT_TRUE(m_appender.SetParam("port", m_listener.PortText().c_str()));
    }

    // Left to each test instead of SetUp, so that a layout or further parameters can be set first.
    void Start()
    {
        CString error;
        ASSERT_TRUE(m_appender.Start(error)) << error.GetString();
    }
    void Stop()
    {
        CString error;
        EXPECT_TRUE(m_appender.Stop(error));
    }
    // Checks that exactly these datagrams arrived, in this order.
    void ExpectDatagrams(const std::vector<std::string>& expected)
    {
        // The joined text proves content and order, the lengths prove where each datagram ended.
        // Both are needed: "ab" + "c" and "a" + "bc" join to the same "abc", but their lengths are
        // 2, 1 and 1, 2.
        const std::string data = m_listener.Receive(Total(expected));
        std::vector<int> lengths;
        for (const std::string& datagram : expected)
            lengths.push_back(int(datagram.size()));
        EXPECT_EQ(std::accumulate(expected.begin(), expected.end(), std::string()), data);
        EXPECT_EQ(lengths, m_listener.DatagramLengths());
    }

    // Declared before the appender, so it is built first and destroyed last: the appender never
    // outlives the port it sends to.
    SocatUdpListener m_listener;
    Appender m_appender{"udp", LogLevelAll};
};

using UDPConsoleAppender = UdpAppenderTest<CUDPConsoleAppender>;
using UDPConsoleColorAppender = UdpAppenderTest<CUDPConsoleColorAppender>;

// For (15, 1023) this gives fifteen lengths of 1024 and one of 1023, together 16383 bytes.
std::vector<int> FullDatagramsAndRest(int full, int rest)
{
    std::vector<int> lengths(size_t(full), 1024);
    lengths.push_back(rest);
    return lengths;
}

struct SplitCase {
    std::string label;
    std::string text;                  // sent as a bare message
    std::vector<int> datagramLengths;
    std::string tail;                  // how the sent text ends
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class UDPConsoleSplit : public UDPConsoleAppender, public ::testing::WithParamInterface<SplitCase> {};

// Parameters are only set and read back here, so no listener is started.
class UDPConsoleParams : public ::testing::TestWithParam<AppenderParamCase> {};

} // namespace

TEST_F(UDPConsoleAppender, LinesReachTheListenerWithCarriageReturns)
{
    AppenderTestLayout layout;
    // The layout supplies the header, the level prefix and the footer seen below; tests that set
    // none expect the bare text with its line end.
    m_appender.SetLayout(&layout);
    Start();
    EXPECT_TRUE(m_appender.DoAppend(MakeEvent("hello")));
    EXPECT_TRUE(m_appender.DoAppend(MakeEvent("two\nlines", LogLevelError)));
    // Refused by the layout: the result is FALSE and the expected list has no datagram for it.
    EXPECT_FALSE(m_appender.DoAppend(MakeEvent("skip")));
    // Unformatted text gets no prefix and no line end of its own, but its line feed still gains a
    // carriage return although one stands before it, hence "\r\r\n" below.
    EXPECT_TRUE(m_appender.DoAppend(MakeEvent("ends in crlf\r\n", LogLevelUnformatted)));
    CString error;
    EXPECT_TRUE(m_appender.Open(error));   // the socket exists: nothing is done
    Stop();
    ExpectDatagrams({"header UDPConsoleAppender udp\r\n", "INFO hello\r\n", "ERROR two\r\nlines\r\n",
                     "ends in crlf\r\r\n", "footer UDPConsoleAppender udp\r\n"});
}

TEST_P(UDPConsoleSplit, LongTextsGoInDatagramsOfAtMost1024Bytes)
{
    const auto& c = GetParam();
    Start();
    EXPECT_TRUE(m_appender.DoAppend(MakeEvent(c.text.c_str(), LogLevelUnformatted)));
    // The lengths of the case also give the byte count to wait for, for example 1024 + 1024 + 952
    // = 3000.
    const size_t total = size_t(std::accumulate(c.datagramLengths.begin(), c.datagramLengths.end(), 0));
    const std::string data = m_listener.Receive(total);
    EXPECT_EQ(c.datagramLengths, m_listener.DatagramLengths());
    // Must stop the test on a mismatch: with fewer bytes than the tail has, the subtraction in the
    // next check would wrap around and substr would throw.
    ASSERT_EQ(total, data.size());
    EXPECT_EQ(c.tail, data.substr(data.size() - c.tail.size()));
}

// A text of exactly 1024 bytes makes one datagram with no empty one after it. In the line feed
// case 1023 + 1 bytes grow to 1025 with the carriage return, so the split falls between "\r" and
// "\n". The 20000 byte text ends in "y" so that its tail "xx" shows the end was cut off, not the
// start.
INSTANTIATE_TEST_SUITE_P(Cases, UDPConsoleSplit, ::testing::Values(
    SplitCase{"Exactly1024", std::string(1024, 'x'), {1024}, "x"},
    SplitCase{"Text3000", std::string(3000, 'x'), {1024, 1024, 952}, "xx"},
    SplitCase{"LineFeedsGrowTheText", std::string(1023, 'x') + "\n", {1024, 1}, "x\r\n"},
    // Cut to 16383 bytes after the line ends are made.
    SplitCase{"Text20000", std::string(19999, 'x') + "y", FullDatagramsAndRest(15, 1023), "xx"}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.label; });

TEST_F(UDPConsoleAppender, EveryHostInTurnAndAnEmptyNameFailsAlone)
{
    // Comma and blank: "127.0.0.1", "" and "localhost".
    ASSERT_TRUE(m_appender.SetParam("hosts", "127.0.0.1, localhost"));
    // Started before stdout is captured, so that only what the append prints is compared.
    Start();
    ::testing::internal::CaptureStdout();
    // The append succeeds although one of the three names fails.
    EXPECT_TRUE(m_appender.DoAppend(MakeEvent("to all")));
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Two copies for three names: the failing empty one in the middle does not keep "localhost"
    // from its turn.
    ExpectDatagrams({"to all\r\n", "to all\r\n"});
    // regex_match has to cover the whole output, so this also proves that the error is printed
    // once; the number is left open.
    EXPECT_TRUE(std::regex_match(out, std::regex("CUDPConsoleAppender::UDPSend sendto error \\([0-9]+\\)\n"))) << out;
}

TEST_F(UDPConsoleAppender, NewAppenderSendsToLocalhostThoughHostsAnswersNothing)
{
    // Only the port is set on this one; the fixture's own appender is never started, so the
    // datagram can come from nowhere else.
    CUDPConsoleAppender fresh("fresh", LogLevelAll);
    EXPECT_STREQ("", fresh.GetParam("hosts"));
    fresh.SetParam("port", m_listener.PortText().c_str());
    CString error;
    ASSERT_TRUE(fresh.Start(error));
    EXPECT_TRUE(fresh.DoAppend(MakeEvent("default host")));
    ExpectDatagrams({"default host\r\n"});
}

TEST_F(UDPConsoleAppender, PacedSendingKeepsTheText)
{
    // Each line is longer than the 10 set here: "paced one\r\n" has 11 bytes. The text and the
    // datagram bounds are checked, not the time taken.
    m_appender.SetParam("BlockSizeForTempo", "10");
    m_appender.SetParam("WaitTimeForTempo", "1");
    Start();
    for (const char* text : {"paced one", "paced two", "paced three"})
        EXPECT_TRUE(m_appender.DoAppend(MakeEvent(text)));
    ExpectDatagrams({"paced one\r\n", "paced two\r\n", "paced three\r\n"});
}

TEST_F(UDPConsoleAppender, InactiveAppenderOpensWithoutSocket)
{
    // The layout is set so that a header or footer would exist to be sent if the appender did open
    // a socket.
    AppenderTestLayout layout;
    CUDPConsoleAppender inactive("inactive", LogLevelAll);
    inactive.SetLayout(&layout);
    inactive.SetParam("hosts", "127.0.0.1");
    inactive.SetParam("port", m_listener.PortText().c_str());
    inactive.SetParam("Active", "false");
    CString error;
    EXPECT_TRUE(inactive.Start(error));
    EXPECT_TRUE(inactive.Stop(error));   // no socket: no footer either
    // Loopback datagrams are queued in the order they are sent.
    Start();
    // Silence cannot be received, so a marker is sent last: anything the inactive appender had
    // sent would be queued ahead of it and break the comparison.
    EXPECT_TRUE(m_appender.DoAppend(MakeEvent("marker")));
    ExpectDatagrams({"marker\r\n"});
}

TEST_F(UDPConsoleColorAppender, ColoursEachLevelAndResetsAfterTheText)
{
    Start();
    // The last three levels have no colour of their own and start with the reset code.
    const std::vector<std::pair<int, std::string>> levels{
        {LogLevelTrace, "[01;34m"}, {LogLevelDebug, "[01;36m"}, {LogLevelInfo, "[01;37m"},
        {LogLevelWarn, "[01;33m"},  {LogLevelError, "[01;31m"}, {LogLevelFatal, "[01;35m"},
        {LogLevelForce, "[01;32m"}, {LogLevelNotice, "[0m"},    {LogLevelCritical, "[0m"},
        {LogLevelUnformatted, "[0m"}};
    std::vector<std::string> expected;
    for (const auto& [level, colour] : levels) {
        EXPECT_TRUE(m_appender.DoAppend(MakeEvent("line", level)));
        // The reset code follows the line end and travels in the same datagram as the text.
        const std::string text = level == LogLevelUnformatted ? "line" : "line\r\n";
        expected.push_back(ESC + colour + text + ESC + "[0m");
    }
    ExpectDatagrams(expected);
}

TEST_F(UDPConsoleColorAppender, ClearScreenGoesToEveryHostBeforeTheHeader)
{
    AppenderTestLayout layout;
    m_appender.SetLayout(&layout);
    // A semicolon without a blank gives two names and no empty one, unlike the comma and blank of
    // the plain appender's test.
    ASSERT_TRUE(m_appender.SetParam("hosts", "127.0.0.1;localhost"));
    ASSERT_TRUE(m_appender.SetParam("ClearScreen", "true"));
    Start();
    EXPECT_TRUE(m_appender.DoAppend(MakeEvent("coloured", LogLevelError)));
    const std::string header = "header UDPConsoleColorAppender udp\r\n";
    const std::string line = ESC + "[01;31mERROR coloured\r\n" + ESC + "[0m";
    // Each step reaches both hosts before the next one begins, so the datagrams come in pairs. The
    // header carries no colour codes, the message does.
    ExpectDatagrams({ESC + "4", ESC + "4", header, header, line, line});
}

TEST_F(UDPConsoleColorAppender, WithoutClearScreenTheHeaderComesFirst)
{
    AppenderTestLayout layout;
    m_appender.SetLayout(&layout);
    Start();
    // With no message between, just the header and footer remain, both without colour codes.
    Stop();
    ExpectDatagrams({"header UDPConsoleColorAppender udp\r\n", "footer UDPConsoleColorAppender udp\r\n"});
}

// The probe links the network library and names none of its classes.
TEST_F(UDPConsoleAppender, ConfigurationOfAProgramLinkingTheNetworkLibraryNamesEitherClass)
{
    // Both appenders share this fragment and so send to the same listener, which lets one list
    // check the order of the two.
    const std::string hosts = "<param name=\"Hosts\" value=\"127.0.0.1\"/><param name=\"Port\" value=\""
                              + m_listener.PortText() + "\"/>";
    // One class name is written in lower case on purpose: it must still be found, and the probe
    // prints the name in its usual spelling.
    const std::string configuration =
        "<c><appender name=\"Plain\" class=\"udpconsoleappender\">" + hosts + "</appender>"
        "<appender name=\"Colour\" class=\"UDPConsoleColorAppender\">" + hosts + "</appender>"
        "<root><priority value=\"info\"/><appender-ref ref=\"Plain\"/><appender-ref ref=\"Colour\"/></root></c>";
    // The blank line at the end is the probe's error line, empty when loading and starting both
    // went well.
    EXPECT_EQ("Plain UDPConsoleAppender\nColour UDPConsoleColorAppender\n\n",
              smtptest::RunProgram({QV_APPENDER_PROBE, configuration}));
    ExpectDatagrams({"configured\r\n", ESC + "[01;37mconfigured\r\n" + ESC + "[0m"});
}

TEST_P(UDPConsoleParams, SetAnswerAndDescribe)
{
    ExpectAppenderParams(GetParam());
}

// Names are matched without regard to case. "Host" is accepted for setting but answers nothing
// when asked, as do the two tempo values, while "Hosts" answers. The port stays the text it was
// given, "04999" with its zero, whereas ClearScreen set to "1" answers "true".
INSTANTIATE_TEST_SUITE_P(Classes, UDPConsoleParams, ::testing::Values(
    AppenderParamCase{"UdpDefault", MakeAppender<CUDPConsoleAppender>(), "UDPConsoleAppender", 3, {}, "Hosts:, Port:",
                      {{"hosts", ""}, {"port", ""}}},
    AppenderParamCase{"UdpSet", MakeAppender<CUDPConsoleAppender>(), "UDPConsoleAppender", 3,
                      {{"Host", "localhost;127.0.0.1"}, {"PORT", "04999"}, {"BlockSizeForTempo", "4096"},
                       {"WaitTimeForTempo", "50"}},
                      "Hosts:localhost;127.0.0.1, Port:04999",
                      {{"HOSTS", "localhost;127.0.0.1"}, {"host", ""}, {"Port", "04999"}, {"BlockSizeForTempo", ""},
                       {"WaitTimeForTempo", ""}}},
    AppenderParamCase{"ColourDefault", MakeAppender<CUDPConsoleColorAppender>(), "UDPConsoleColorAppender", 3, {},
                      "Hosts:, Port:, ClearScreen:false, ", {{"ClearScreen", "false"}}},
    AppenderParamCase{"ColourSet", MakeAppender<CUDPConsoleColorAppender>(), "UDPConsoleColorAppender", 3,
                      {{"hosts", "127.0.0.1"}, {"port", "4885"}, {"clearscreen", "1"}},
                      "Hosts:127.0.0.1, Port:4885, ClearScreen:true, ",
                      {{"Hosts", "127.0.0.1"}, {"Port", "4885"}, {"CLEARSCREEN", "true"}}}),
    AppenderParamCaseName);
