/*
 * Checks the EDIT control by sending it window messages and comparing its text, selection, scroll
 * position, style bits and notifications. The EditControl fixture keeps the window under test and
 * destroys it afterwards, and the parameterised suites for line counts, typing and soft breaks
 * build on it. Drawing is judged from the text form of a snapshot. What a parent window hears is
 * collected in the global g_notifications by a small window procedure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"

namespace {

// An edit control for one test, destroyed at the end.
class EditControl : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The handle is not checked for being alive, so a test that destroys the window, or its
        // parent, has to set m_window to NULL.
        if (m_window)
            DestroyWindow(m_window);
    }

    HWND Create(DWORD style, LPCSTR text = "")
    {
        m_window = CreateWindowExA(0, "EDIT", text, WS_CHILD | style, 0, 0, 200, 100, NULL, NULL, NULL, NULL);
        EXPECT_NE(nullptr, m_window);
        return m_window;
    }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendMessageA(m_window, message, wParam, lParam);
    }

    HWND m_window = NULL;
};

struct LineCountCase {
    DWORD style;
    std::string text;
    int lines;
};

// Holds notification codes only, not the box they came from. The focus test clears it before each
// step.
std::vector<int> g_notifications;

// Notes the high word of WM_COMMAND and still passes the message on, so the parent otherwise
// behaves like a default window.
LRESULT CALLBACK NotificationsOfChild(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        g_notifications.push_back(HIWORD(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

// The fixture supplies the window, WithParamInterface supplies GetParam.
class EditLineCount : public EditControl, public ::testing::WithParamInterface<LineCountCase> {};

} // namespace

TEST_P(EditLineCount, CountsCarriageReturnLineFeedBreaks)
{
    const auto& c = GetParam();
    Create(c.style, c.text.c_str());
    EXPECT_EQ(c.lines, Send(EM_GETLINECOUNT));
}

// Only a CR directly followed by an LF counts, so "a\r\r\n\r\n" has two breaks and three lines.
// The empty line after a final break counts too, which is why "one\r\n" has two.
INSTANTIATE_TEST_SUITE_P(Cases, EditLineCount, ::testing::Values(
    LineCountCase{ES_MULTILINE, "", 1},
    LineCountCase{ES_MULTILINE, "one", 1},
    LineCountCase{ES_MULTILINE, "one\r\n", 2},
    LineCountCase{ES_MULTILINE, "one\r\ntwo\r\nthree", 3},
    LineCountCase{ES_MULTILINE, "a\nb\rc", 1},           // lone LF or CR is no line break
    LineCountCase{ES_MULTILINE, "a\r\r\n\r\n", 3},
    LineCountCase{0, "one\r\ntwo", 1}));                  // a single-line control has one line

TEST_F(EditControl, ScrollStopsWithTheLastLineOnTopAndSetTextShowsTheTop)
{
    // Four lines, numbered 0 to 3. EM_LINESCROLL moves by a relative amount and clamps: 100
    // further stops at 3, and 100 back stops at 0.
    Create(ES_MULTILINE, "1\r\n2\r\n3\r\n4");
    EXPECT_EQ(0, Send(EM_GETFIRSTVISIBLELINE));
    EXPECT_EQ(TRUE, Send(EM_LINESCROLL, 0, 2));
    EXPECT_EQ(2, Send(EM_GETFIRSTVISIBLELINE));
    EXPECT_EQ(TRUE, Send(EM_LINESCROLL, 0, 100));
    EXPECT_EQ(3, Send(EM_GETFIRSTVISIBLELINE));
    EXPECT_EQ(TRUE, Send(EM_LINESCROLL, 0, -100));
    EXPECT_EQ(0, Send(EM_GETFIRSTVISIBLELINE));

    // Scrolls away from the top first, so that the 0 after WM_SETTEXT shows a reset.
    Send(EM_LINESCROLL, 0, 3);
    EXPECT_EQ(TRUE, Send(WM_SETTEXT, 0, LPARAM("a\r\nb\r\nc\r\nd\r\ne")));
    EXPECT_EQ(0, Send(EM_GETFIRSTVISIBLELINE));
}

// Each selection asked for against what the control keeps, in order: the
// positions stay within the text, the lower one first.
TEST_F(EditControl, SelectionStaysWithinTheTextAndSetTextOrTypingMovesTheCaret)
{
    Create(0, "configuration");
    struct TSelectionCase {
        const char* name;
        std::function<void()> action;
        DWORD start;
        DWORD end;
    };
    // The rows share one control and build on each other, so their order matters. "none" collapses
    // the selection 3 to 13 left by the row before it to its end at 13, and "typed" adds a fourth
    // character to the "web" set just before.
    const TSelectionCase cases[] = {
        {"created", [] {}, 0, 0},
        {"all", [&] { Send(EM_SETSEL, 0, -1); }, 0, 13},
        {"backwards", [&] { Send(EM_SETSEL, 4, 2); }, 2, 4},
        {"past the end", [&] { Send(EM_SETSEL, 3, 100); }, 3, 13},
        {"none keeps the caret at the end", [&] { Send(EM_SETSEL, WPARAM(-1), 0); }, 13, 13},
        {"both past the end", [&] { Send(EM_SETSEL, 20, 25); }, 13, 13},
        {"text set", [&] { Send(WM_SETTEXT, 0, LPARAM("web")); }, 0, 0},
        {"typed", [&] { Send(WM_CHAR, 's'); }, 4, 4},
    };
    for (const TSelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.action();
        // 99 is in none of the rows, so a pointer the control does not fill is noticed.
        DWORD start = 99, end = 99;
        // The result packs the start in the low word and the end in the high word, and has to
        // agree with the two values written through the pointers.
        EXPECT_EQ(LRESULT(MAKELONG(c.start, c.end)), Send(EM_GETSEL, WPARAM(&start), LPARAM(&end)));
        EXPECT_EQ(c.start, start);
        EXPECT_EQ(c.end, end);
    }
    EXPECT_EQ(LRESULT(MAKELONG(4, 4)), Send(EM_GETSEL)) << "without pointers";
}

TEST_F(EditControl, SingleLineControlDoesNotScroll)
{
    Create(0, "text");
    // FALSE tells the caller that the message does nothing here, while a multi-line box returns
    // TRUE even when it is already at its limit.
    EXPECT_EQ(FALSE, Send(EM_LINESCROLL, 0, 1));
    EXPECT_EQ(0, Send(EM_GETFIRSTVISIBLELINE));
}

TEST_F(EditControl, ReadOnlyIsTheStyleBit)
{
    Create(ES_MULTILINE | WS_VSCROLL);
    EXPECT_EQ(0, GetWindowLongA(m_window, GWL_STYLE) & ES_READONLY);
    EXPECT_EQ(TRUE, Send(EM_SETREADONLY, TRUE));
    // Compares the whole style, so a change to any bit other than ES_READONLY fails as well.
    EXPECT_EQ(LONG(WS_CHILD | ES_MULTILINE | WS_VSCROLL | ES_READONLY), GetWindowLongA(m_window, GWL_STYLE));
    EXPECT_EQ(TRUE, Send(EM_SETREADONLY, FALSE));
    EXPECT_EQ(LONG(WS_CHILD | ES_MULTILINE | WS_VSCROLL), GetWindowLongA(m_window, GWL_STYLE));
}

TEST_F(EditControl, TheLimitBoundsTypingOnlyAndTellsTheParentOfARefusedCharacter)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = NotificationsOfChild;
    windowClass.lpszClassName = "EditLimitParent";
    RegisterClassA(&windowClass);
    HWND parent = CreateWindowExA(0, "EditLimitParent", "", WS_OVERLAPPED, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
    m_window = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 100, 20, parent, (HMENU)7, NULL, NULL);

    EXPECT_EQ(32767, Send(EM_GETLIMITTEXT));
    Send(EM_LIMITTEXT, 2);
    EXPECT_EQ(2, Send(EM_GETLIMITTEXT));
    // With a limit of 2, "a" and "b" each give an EN_CHANGE. "c" is refused, which gives
    // EN_MAXTEXT and no change.
    for (char c : std::string("abc"))
        Send(WM_CHAR, WPARAM(c));
    char text[32] = {};
    GetWindowTextA(m_window, text, sizeof text);
    EXPECT_STREQ("ab", text);
    EXPECT_EQ((std::vector<int>{EN_CHANGE, EN_CHANGE, EN_MAXTEXT}), g_notifications);

    // Setting the text ignores the limit of 2, and Backspace still works on the overlong text,
    // removing its last character.
    Send(WM_SETTEXT, 0, LPARAM("longer than the limit"));
    Send(WM_CHAR, '\b');
    GetWindowTextA(m_window, text, sizeof text);
    EXPECT_STREQ("longer than the limi", text);
    // A limit of 0 means the largest one possible, not that typing is forbidden.
    Send(EM_LIMITTEXT, 0);
    EXPECT_EQ(0x7FFFFFFE, Send(EM_GETLIMITTEXT));
    // The child goes first and the handle is cleared, so TearDown does not destroy it a second
    // time.
    DestroyWindow(m_window);
    m_window = NULL;
    DestroyWindow(parent);
}

namespace {

// What a picture of a multi-line box shows: the lines from the first one
// scrolled to, as many as the box holds up to the last, each on its own line
// when the box scrolls sideways.
struct EditPictureCase {
    const char* name;
    DWORD style;
    int scroll;
    // Only the start of the drawn text, since the search below leaves the closing quote open.
    const char* shown;     // the text drawn
    const char* format;    // the DrawText flags
};

class EditPicture : public ::testing::TestWithParam<EditPictureCase> {};

} // namespace

TEST_P(EditPicture, ShowsTheLinesScrolledTo)
{
    const auto& c = GetParam();
    std::string text;
    // The twentieth line ends in a break too, so the box has 21 lines and the last is empty.
    for (int i = 1; i <= 20; ++i)
        text += "entry " + std::to_string(i) + " of the log, longer than the box is wide\r\n";
    HWND box = CreateWindowExA(0, "EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | ES_MULTILINE | c.style, 0, 0, 120, 60,
                               NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, box);
    SendMessageA(box, EM_LINESCROLL, 0, c.scroll);
    HDC dc = QvSnapshotDC(box);
    const std::string picture = QvGdiDisplayList(dc);
    DeleteDC(dc);
    DestroyWindow(box);
    // The flags must stand directly before the quoted text, which ties the drawing mode to this
    // very line.
    EXPECT_NE(std::string::npos, picture.find(std::string(c.format) + " \"" + c.shown)) << picture;
}

// The box holds four lines, so the view scrolled to the end starts at entry 18, followed by 19, 20
// and the empty line. Without ES_AUTOHSCROLL the text is drawn with word breaks instead. The
// lambda turns the name field into the test name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EditPicture, ::testing::Values(
    EditPictureCase{"Top", ES_AUTOHSCROLL, 0, "entry 1 of", "DT_NOPREFIX"},
    EditPictureCase{"Scrolled", ES_AUTOHSCROLL, 5, "entry 6 of", "DT_NOPREFIX"},
    // Scrolled to the end, the last lines fill the box, the empty one after
    // the last line end at its bottom.
    EditPictureCase{"ToTheEnd", ES_AUTOHSCROLL, 21, "entry 18 of", "DT_NOPREFIX"},
    EditPictureCase{"Wrapped", 0, 0, "entry 1 of", "DT_WORDBREAK|DT_NOPREFIX"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the parent of an edit box hears, and what the box says of its text,
// as the focus comes and goes and the text is typed or set.
TEST_F(EditControl, TheParentHearsTheFocusTypingMarksTheTextModifiedAndTheFontIsKept)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = NotificationsOfChild;
    windowClass.lpszClassName = "EditFocusParent";
    RegisterClassA(&windowClass);
    HWND parent = CreateWindowExA(0, "EditFocusParent", "", WS_OVERLAPPED, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
    m_window = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 100, 20, parent, (HMENU)7, NULL, NULL);
    HWND other = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 20, 100, 20, parent, (HMENU)8, NULL, NULL);
    struct TStep {
        const char* name;
        std::function<void()> action;
        std::vector<int> notifications;
        LRESULT modified;
    };
    // The steps share one control, and the modified flag carries over from one to the next.
    // Setting the text clears the flag and tells the parent nothing, whereas typing does both. On
    // leaving, the first code comes from the box that loses the focus and the second from the one
    // that gains it.
    const TStep steps[] = {
        {"created", [] {}, {}, FALSE},
        {"focused", [&] { SetFocus(m_window); }, {EN_SETFOCUS}, FALSE},
        {"typed", [&] { Send(WM_CHAR, '4'); }, {EN_CHANGE}, TRUE},
        {"set", [&] { SetWindowTextA(m_window, "5"); }, {}, FALSE},
        {"typed by the test interface", [&] { QvUserType(m_window, "6"); }, {EN_CHANGE}, TRUE},
        {"marked unmodified", [&] { Send(EM_SETMODIFY, FALSE); }, {}, FALSE},
        {"marked modified", [&] { Send(EM_SETMODIFY, TRUE); }, {}, TRUE},
        {"left", [&] { SetFocus(other); }, {EN_KILLFOCUS, EN_SETFOCUS}, TRUE},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.name);
        g_notifications.clear();
        step.action();
        EXPECT_EQ(step.notifications, g_notifications);
        EXPECT_EQ(step.modified, Send(EM_GETMODIFY));
    }
    SetFocus(NULL);
    // The number is no real font. The control has only to hand the value back, and FALSE asks for
    // no redraw with it.
    Send(WM_SETFONT, 12345, FALSE);
    EXPECT_EQ(12345, Send(WM_GETFONT));
    // Destroying the parent destroys both boxes, so the handle is cleared afterwards.
    DestroyWindow(parent);
    m_window = NULL;
}

namespace {

// What typing leaves in a box of each style, by characters and by the
// test interface's whole text.
struct TypingCase {
    const char* name;
    DWORD style;
    const char* typed;
    const char* kept;
};

class EditTyping : public EditControl, public ::testing::WithParamInterface<TypingCase> {};

} // namespace

// Types the text twice, first as single characters and then through QvUserType, and expects the
// same filtering from both.
TEST_P(EditTyping, TheStyleFiltersWhatIsTyped)
{
    const auto& c = GetParam();
    Create(c.style);
    // The cast keeps a byte above 127 from being sign-extended into a huge wParam.
    for (const char* at = c.typed; *at; ++at)
        Send(WM_CHAR, WPARAM((unsigned char)*at));
    char text[64] = {};
    GetWindowTextA(m_window, text, sizeof text);
    EXPECT_STREQ(c.kept, text);
    SetWindowTextA(m_window, "");
    ASSERT_TRUE(QvUserType(m_window, c.typed));
    GetWindowTextA(m_window, text, sizeof text);
    EXPECT_STREQ(c.kept, text);
}

// ES_NUMBER drops the refused characters one by one and keeps the rest, so "12a3 -4" becomes
// "1234". ES_PASSWORD changes what is shown, not what is stored.
INSTANTIATE_TEST_SUITE_P(Cases, EditTyping, ::testing::Values(
    TypingCase{"Plain", 0, "12a3 b", "12a3 b"},
    TypingCase{"NumberKeepsDigits", ES_NUMBER, "12a3 -4", "1234"},
    TypingCase{"NumberRefusesAllElse", ES_NUMBER, "douze", ""},
    TypingCase{"PasswordKeepsTheText", ES_PASSWORD, "s3cret", "s3cret"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditControl, APasswordIsHiddenInPicturesAndTheDump)
{
    HWND box = CreateWindowExA(0, "EDIT", "4711", WS_VISIBLE | ES_PASSWORD, 0, 0, 120, 24, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, box);
    m_window = box;
    EXPECT_EQ('*', Send(EM_GETPASSWORDCHAR));
    HDC dc = QvSnapshotDC(box);
    std::string picture = QvGdiDisplayList(dc);
    DeleteDC(dc);
    EXPECT_NE(std::string::npos, picture.find("\"****\"")) << picture;
    // Absence is checked as well as presence, since a picture could contain both the mask and the
    // plain text.
    EXPECT_EQ(std::string::npos, picture.find("\"4711\"")) << picture;
    const std::string dump = QvUiDump(box);
    EXPECT_NE(std::string::npos, dump.find("text=\"****\"")) << dump;
    EXPECT_EQ(std::string::npos, dump.find("4711")) << dump;

    Send(EM_SETPASSWORDCHAR, '#');
    dc = QvSnapshotDC(box);
    picture = QvGdiDisplayList(dc);
    DeleteDC(dc);
    EXPECT_NE(std::string::npos, picture.find("\"####\"")) << picture;
    // Character 0 ends the masking and has to clear the ES_PASSWORD bit with it.
    Send(EM_SETPASSWORDCHAR, 0);
    EXPECT_EQ(0, Send(EM_GETPASSWORDCHAR));
    EXPECT_FALSE(GetWindowLongA(box, GWL_STYLE) & ES_PASSWORD);
}

namespace {

// A multi-line box as wide as a number of characters of a fixed-pitch font
// at one size (the text's margins added), its text read with the soft line
// breaks marked and then unmarked.
struct SoftBreakCase {
    const char* name;
    // The font the box really uses. The width does not follow it, so a larger font leaves room for
    // fewer characters.
    int fontHeight;
    int columns;          // the width, in characters of the 12-unit font
    DWORD style;
    const char* text;
    const char* marked;
};

class EditSoftBreaks : public EditControl, public ::testing::WithParamInterface<SoftBreakCase> {};

// The caller owns the font and has to delete it.
HFONT FixedPitchFont(int height)
{
    LOGFONTA font{};
    font.lfHeight = -height;
    font.lfWeight = FW_NORMAL;
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::strcpy(font.lfFaceName, "Courier New");
    return CreateFontIndirectA(&font);
}

// Puts the old font back before deleting the DC, so that the caller can delete its font
// afterwards.
int TextWidth(HFONT font, const std::string& text)
{
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.data(), int(text.size()), &extent);
    SelectObject(dc, old);
    DeleteDC(dc);
    return extent.cx;
}

// Makes room for the terminator, then shrinks to the count actually copied. While soft breaks are
// marked, that count includes them.
std::string WindowText(HWND window)
{
    std::string text(size_t(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(window, text.data(), int(text.size()))));
    return text;
}

} // namespace

TEST_P(EditSoftBreaks, MarksTheWrapsAtTheWidthInTheFontWhileOn)
{
    const auto& c = GetParam();
    HFONT narrow = FixedPitchFont(12);
    HFONT font = FixedPitchFont(c.fontHeight);
    // Measured in the 12-unit font whatever the case's own font is, with 8 added for the margins.
    const int width = TextWidth(narrow, std::string(size_t(c.columns), 'x')) + 8;
    m_window = CreateWindowExA(0, "EDIT", c.text, WS_CHILD | c.style, 0, 0, width, 200, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, m_window);
    // The font has to be set before the text is read, because the wraps are worked out from it.
    Send(WM_SETFONT, WPARAM(font), FALSE);

    EXPECT_EQ(TRUE, Send(EM_FMTLINES, TRUE));
    EXPECT_EQ(c.marked, WindowText(m_window));
    // The reported length must count the marks, or a buffer sized by it would cut the text.
    EXPECT_EQ(LRESULT(std::strlen(c.marked)), Send(WM_GETTEXTLENGTH));
    EXPECT_EQ(FALSE, Send(EM_FMTLINES, FALSE));
    EXPECT_EQ(c.text, WindowText(m_window));

    // The box goes before the font it was given.
    DestroyWindow(m_window);
    m_window = NULL;
    DeleteObject(font);
    DeleteObject(narrow);
}

// At ten columns "one twosix" just fits, while "one two three" needs 13 and breaks after the
// space. A word of 25 letters is cut into 10, 10 and 5. Trailing blanks may run past the width
// without starting a new line. At font height 24 only about five columns remain, so each word gets
// its own line. A soft break reads as CR CR LF, which sets it apart from a real CR LF.
INSTANTIATE_TEST_SUITE_P(Cases, EditSoftBreaks, ::testing::Values(
    SoftBreakCase{"Fits", 12, 10, ES_MULTILINE, "one two", "one two"},
    SoftBreakCase{"FillsTheWidth", 12, 10, ES_MULTILINE, "one twosix", "one twosix"},
    SoftBreakCase{"WrapsAfterTheSpace", 12, 10, ES_MULTILINE, "one two three", "one two \r\r\nthree"},
    SoftBreakCase{"SpacesStayOnTheirLine", 12, 10, ES_MULTILINE, "one         two", "one         \r\r\ntwo"},
    SoftBreakCase{"CutsALongWord", 12, 10, ES_MULTILINE, "abcdefghijklmnopqrstuvwxy",
                  "abcdefghij\r\r\nklmnopqrst\r\r\nuvwxy"},
    SoftBreakCase{"HardBreaksStay", 12, 10, ES_MULTILINE, "one two three\r\nfour\r\n",
                  "one two \r\r\nthree\r\nfour\r\n"},
    SoftBreakCase{"FollowsTheFont", 24, 10, ES_MULTILINE, "one two six", "one \r\r\ntwo \r\r\nsix"},
    SoftBreakCase{"ScrollingSidewaysWrapsNone", 12, 10, ES_MULTILINE | ES_AUTOHSCROLL, "one two three",
                  "one two three"},
    SoftBreakCase{"SingleLineWrapsNone", 12, 10, 0, "one two three", "one two three"}),
    [](const auto& info) { return std::string(info.param.name); });
