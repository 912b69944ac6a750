// The edit-window appender against the platform's edit control: the text it
// leaves, the oldest line dropped at MaxLines, the scroll and read-only state.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "testing/AppenderTestLayout.h"
#include "testing/LoggingCoreTestSupport.h"
#include "logging/EditWindowAppender.h"
#include "logging/PatternLayout.h"
#include "platform/ui/Window.h"
#include "testing/WaitFor.h"

namespace {

// A multi-line edit control, as the user agent's log box, and an appender
// given its handle as decimal text.
class EditWindowAppender : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 300, 200,
                                  NULL, NULL, NULL, NULL);
        ASSERT_NE(nullptr, m_window);
        ASSERT_TRUE(m_appender.SetParam("HWND", std::to_string(reinterpret_cast<UINT_PTR>(m_window)).c_str()));
    }
    void TearDown() override
    {
        if (IsWindow(m_window))
            DestroyWindow(m_window);
    }

    void Start()
    {
        CString error;
        ASSERT_TRUE(m_appender.Start(error));
    }
    void Log(const std::string& message) { EXPECT_TRUE(m_appender.DoAppend(MakeEvent(message.c_str()))); }
    std::string Text()
    {
        std::string text(size_t(SendMessage(m_window, WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
        text.resize(size_t(SendMessage(m_window, WM_GETTEXT, text.size(), LPARAM(text.data()))));
        return text;
    }
    void SetText(const std::string& text) { SendMessage(m_window, WM_SETTEXT, 0, LPARAM(text.c_str())); }
    int LineCount() { return int(SendMessage(m_window, EM_GETLINECOUNT, 0, 0)); }
    int FirstVisibleLine() { return int(SendMessage(m_window, EM_GETFIRSTVISIBLELINE, 0, 0)); }

    HWND m_window = NULL;
    CEditWindowAppender m_appender{"LOGBOX", LogLevelAll};
};

struct TrimCase {
    const char* maxLines;
    int events;
    std::string text;
};

class EditWindowTrim : public EditWindowAppender, public ::testing::WithParamInterface<TrimCase> {};

} // namespace

TEST_F(EditWindowAppender, AppendsWithCarriageReturnsMakesReadOnlyAndShowsTheEnd)
{
    Start();
    EXPECT_EQ(0, GetWindowLong(m_window, GWL_STYLE) & ES_READONLY);
    Log("first");
    EXPECT_NE(0, GetWindowLong(m_window, GWL_STYLE) & ES_READONLY);
    Log("two\nlines");
    Log("ends in crlf\r\n");
    EXPECT_EQ("first\r\ntwo\r\nlines\r\nends in crlf\r\n\r\n", Text());
    EXPECT_EQ(6, LineCount());
    EXPECT_EQ(LineCount() - 1, FirstVisibleLine());
}

// The agent's log box gets its lines through the pattern of its built-in
// configuration, whose line end is CR LF: one line each, none empty between.
TEST_F(EditWindowAppender, EachEntryOfTheLogBoxPatternIsOneLine)
{
    CPatternLayout layout;
    layout.SetConversionPattern("%d{ABSOLUTE} [%p] %m %n");
    m_appender.SetLayout(&layout);
    Start();
    Log("first entry");
    Log("second entry");
    const std::string text = Text();
    EXPECT_EQ(std::string::npos, text.find("\r\r")) << text;
    EXPECT_EQ(std::string::npos, text.find("\r\n\r\n")) << text;
    EXPECT_EQ(3, LineCount()) << text;
    CString error;
    EXPECT_TRUE(m_appender.Stop(error));
}

// The box is its window's thread's: a line of another thread, which would
// have to wait for that thread to write it, returns at once and stays out.
TEST_F(EditWindowAppender, ALineOfAnotherThreadReturnsAndStaysOutOfTheBox)
{
    Start();
    Log("mine");
    std::atomic<bool> returned{false};
    std::thread other([&] {
        EXPECT_TRUE(m_appender.DoAppend(MakeEvent("from another thread")));
        returned = true;
    });
    const bool done = qvtest::WaitFor([&] { return returned.load(); }, 5);
    if (done)
        other.join();
    else
        other.detach();
    ASSERT_TRUE(done) << "the other thread waits for this one";
    EXPECT_EQ("mine\r\n", Text());
}

TEST_F(EditWindowAppender, WithoutAutoScrollTheTopStaysShown)
{
    m_appender.SetParam("AutoScroll", "false");
    Start();
    for (int i = 0; i < 5; ++i)
        Log("line " + std::to_string(i));
    EXPECT_EQ(6, LineCount());
    EXPECT_EQ(0, FirstVisibleLine());
}

TEST_P(EditWindowTrim, DropsAtMostTheOldestLinePerEvent)
{
    const auto& c = GetParam();
    m_appender.SetParam("MaxLines", c.maxLines);
    Start();
    for (int i = 1; i <= c.events; ++i)
        Log(std::to_string(i));
    EXPECT_EQ(c.text, Text());
}

INSTANTIATE_TEST_SUITE_P(Cases, EditWindowTrim, ::testing::Values(
    TrimCase{"-1", 5, "1\r\n2\r\n3\r\n4\r\n5\r\n"},
    TrimCase{"3", 5, "4\r\n5\r\n"},         // two lines and the empty one after them
    TrimCase{"6", 5, "1\r\n2\r\n3\r\n4\r\n5\r\n"},
    TrimCase{"0", 3, "3\r\n"},              // no count to keep: the oldest line goes each time
    TrimCase{"-7", 2, "2\r\n"}));

TEST_F(EditWindowAppender, FullControlLosesItsFirstLineForTheNewOne)
{
    std::string full;
    for (int i = 0; i < 2000; ++i)
        full += "old " + std::to_string(i) + "\r\n";
    SetText(full);
    m_appender.SetParam("MaxLines", "2000");
    Start();
    Log("new");
    const std::string text = Text();
    EXPECT_EQ(0u, text.find("old 1\r\n"));
    EXPECT_EQ(text.size() - 5, text.rfind("new\r\n"));
    EXPECT_EQ(2001, LineCount());
}

TEST_F(EditWindowAppender, TextWithoutLineFeedIsNotDropped)
{
    SetText("no line end");
    m_appender.SetParam("MaxLines", "1");
    Start();
    Log("next");
    EXPECT_EQ("no line endnext\r\n", Text());
}

TEST_F(EditWindowAppender, OpensWithoutHeaderAndClosesWithFooter)
{
    AppenderTestLayout layout;
    m_appender.SetLayout(&layout);
    Start();
    EXPECT_EQ("", Text());
    Log("event");
    CString error;
    EXPECT_TRUE(m_appender.Stop(error));
    EXPECT_EQ("INFO event\r\nfooter EditWindowAppender LOGBOX\r\n", Text());
}

TEST_F(EditWindowAppender, WindowGoneOrNeverGivenWritesNothing)
{
    Start();
    Log("shown");
    ASSERT_TRUE(DestroyWindow(m_window));
    Log("after the window went");   // the common sequence still succeeds

    CEditWindowAppender noWindow("nowindow", LogLevelAll);
    CString error;
    ASSERT_TRUE(noWindow.Start(error));
    EXPECT_TRUE(noWindow.DoAppend(MakeEvent("nowhere")));
}
