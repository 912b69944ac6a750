/*
 * Checks the functions that let a test drive windows: the parser that turns a command line into
 * verb, target and arguments, and the calls that find, type into and dump windows. The driving
 * tests work on a small form whose edit reports its changes to the parent. FormProcedure writes
 * each of those reports to the shared log g_changes, and the tests compare that log with the
 * typing they asked for. SetUp clears the log, and a test clears it again between steps that it
 * checks separately.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"

namespace {

// The command lines of the served interface against what is taken of them.
struct CommandCase {
    const char* line;
    BOOL ok;
    const char* verb;
    const char* target;
    std::vector<std::string> arguments;
    const char* error;   // a part of the reason, for a refused line
};

class UiCommandParse : public ::testing::TestWithParam<CommandCase> {};

TEST_P(UiCommandParse, TakesVerbTargetAndArguments)
{
    const CommandCase& c = GetParam();
    TUiCommand command;
    std::string error;
    EXPECT_EQ(c.ok, QvParseUiCommand(c.line, command, error));
    if (c.ok) {
        EXPECT_EQ(c.verb, command.verb);
        EXPECT_EQ(c.target, command.target);
        EXPECT_EQ(c.arguments, command.arguments);
    } else {
        // The reason may say more than the part given, so it is searched and not compared whole.
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
}

// Quotes let a target hold spaces and are dropped, as is a line ending. After the target, type and
// select take the rest of the line as one text: blanks before it go, while those inside and at the
// end stay, as in "two  spaces ". post splits its rest into separate arguments instead. replace
// without a text yields one empty argument, but select without one is refused. An unclosed quote
// counts as no target at all.
INSTANTIATE_TEST_SUITE_P(Cases, UiCommandParse, ::testing::Values(
    CommandCase{"dump\n", TRUE, "dump", "", {}, ""},
    CommandCase{"click #1005", TRUE, "click", "#1005", {}, ""},
    CommandCase{"click \"Save As\"\r\n", TRUE, "click", "Save As", {}, ""},
    CommandCase{"type #100   two  spaces ", TRUE, "type", "#100", {"two  spaces "}, ""},
    CommandCase{"replace #100", TRUE, "replace", "#100", {""}, ""},
    CommandCase{"select #1078 Quorvane PDF", TRUE, "select", "#1078", {"Quorvane PDF"}, ""},
    CommandCase{"post @65552 1025 5 0", TRUE, "post", "@65552", {"1025", "5", "0"}, ""},
    CommandCase{"answer Yes", TRUE, "answer", "", {"Yes"}, ""},
    CommandCase{"", FALSE, "", "", {}, "empty command"},
    CommandCase{"explode now", FALSE, "", "", {}, "unknown command 'explode'"},
    CommandCase{"click", FALSE, "", "", {}, "click needs a target"},
    CommandCase{"click #1 #2", FALSE, "", "", {}, "unexpected '#2'"},
    CommandCase{"post @1 1025", FALSE, "", "", {}, "post needs 3 more arguments"},
    CommandCase{"select #1", FALSE, "", "", {}, "select needs a text"},
    CommandCase{"click \"open", FALSE, "", "", {}, "click needs a target"}));

// One entry "id:text" for each change, in order. A window procedure is a plain function with no
// link to the fixture, so the log is global.
std::vector<std::string> g_changes;

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // For a control's notification the low word of wParam is its id, the high word the code, and
    // lParam its window. EN_CHANGE is sent after the change, so the text read here is already the
    // new one. Texts are cut at 63 characters.
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        char text[64];
        GetWindowTextA((HWND)lParam, text, sizeof text);
        g_changes.push_back(std::to_string(LOWORD(wParam)) + ":" + text);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A form with an edit, a hidden disabled edit and a nested panel.
class UiDriving : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registering the same class name twice fails, so it is done once per process; the static
        // keeps the result for each later SetUp.
        static const bool registered = [] {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = FormProcedure;
            windowClass.lpszClassName = "QvFormTestWindow";
            return RegisterClassA(&windowClass) != 0;
        }();
        ASSERT_TRUE(registered);
        g_changes.clear();
        m_form = CreateWindowExA(0, "QvFormTestWindow", "&Settings", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                                 100, NULL, NULL, NULL, NULL);
        // For a child window the menu parameter carries the control's id, hence the cast. m_inner
        // has the id 100 too, under another parent, which the find test relies on.
        m_edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 1, 2, 50, 12, m_form, (HMENU)100, NULL, NULL);
        m_panel = CreateWindowExA(0, "QvFormTestWindow", "panel", WS_CHILD, 0, 20, 100, 50, m_form, (HMENU)5, NULL,
                                  NULL);
        m_inner = CreateWindowExA(0, "EDIT", "inner", WS_CHILD | WS_DISABLED, 0, 0, 10, 10, m_panel, (HMENU)100,
                                  NULL, NULL);
        ASSERT_TRUE(m_form && m_edit && m_panel && m_inner);
    }
    void TearDown() override
    {
        DestroyWindow(m_form);
        // Messages still queued for the destroyed windows are used up here and cannot reach the
        // next test.
        QvUiPumpUntilIdle();
    }

    HWND m_form = NULL, m_edit = NULL, m_panel = NULL, m_inner = NULL;
};

TEST_F(UiDriving, FindsByIdClassAndTextUnderAParent)
{
    // Two edits have the id 100; from the form its direct child is found, and from the panel the
    // nested one.
    EXPECT_EQ(m_edit, QvUiFind(m_form, 100, NULL, NULL));
    EXPECT_EQ(m_inner, QvUiFind(m_panel, 100, NULL, NULL));
    // -1 and null leave out a condition. The class compares without case, and the search goes
    // below the direct children, as m_inner lies inside the panel.
    EXPECT_EQ(m_inner, QvUiFind(m_form, -1, "edit", "inner"));
    // A null parent searches the top-level windows. The title is "&Settings", so the ampersand
    // does not count in the match.
    EXPECT_EQ(m_form, QvUiFind(NULL, -1, NULL, "Settings"));
    // The id fits but the text does not, and all conditions given must hold.
    EXPECT_EQ(NULL, QvUiFind(m_panel, 100, NULL, "other"));
    EXPECT_EQ(NULL, QvUiFind(m_form, 7, NULL, NULL));
}

TEST_F(UiDriving, TypingChangesTheEditOneCharacterAtATime)
{
    ASSERT_TRUE(QvUiType(m_edit, "ab", FALSE));
    // Typing goes on after the text already there, and \b removes the last character: "ab", "abx",
    // then "ab" again, each with its own report.
    ASSERT_TRUE(QvUiType(m_edit, "x\b", FALSE));
    EXPECT_EQ((std::vector<std::string>{"100:a", "100:ab", "100:abx", "100:ab"}), g_changes);
    g_changes.clear();
    // TRUE replaces the old text, and emptying the edit first is not reported as a change of its
    // own.
    ASSERT_TRUE(QvUiType(m_edit, "z", TRUE));
    EXPECT_EQ((std::vector<std::string>{"100:z"}), g_changes);
    // Keys pressed as input come to the edit through TranslateMessage.
    g_changes.clear();
    // 'Q' names the key, so without Shift a small q arrives. The queue must be pumped before the
    // log is read, as the message loop turns the key into a character.
    ASSERT_TRUE(QvUiKey(m_edit, 'Q'));
    QvUiPumpUntilIdle();
    EXPECT_EQ((std::vector<std::string>{"100:zq"}), g_changes);
    // A read-only edit takes nothing.
    SendMessageA(m_edit, EM_SETREADONLY, TRUE, 0);
    g_changes.clear();
    QvUiType(m_edit, "w", FALSE);
    EXPECT_TRUE(g_changes.empty());
    EXPECT_FALSE(QvUiClick(m_edit));
}

TEST_F(UiDriving, DumpShowsTheTreeWithStateAndFlags)
{
    const std::string dump = QvUiDump(m_form);
    // Handles differ from run to run, so the expected text is built from them in decimal.
    const std::string form = std::to_string((UINT_PTR)m_form);
    const std::string edit = std::to_string((UINT_PTR)m_edit);
    const std::string panel = std::to_string((UINT_PTR)m_panel);
    const std::string inner = std::to_string((UINT_PTR)m_inner);
    // Each level is indented by two spaces. Rectangles are edges, on the screen for the form and
    // within the parent for children: 1 + 50 = 51 and 2 + 12 = 14 for the edit. WS_GROUP and
    // WS_TABSTOP appear on the form because they share their bits with the minimize and maximize
    // boxes of WS_OVERLAPPEDWINDOW.
    EXPECT_EQ(form + " \"QvFormTestWindow\" id=0 text=\"&Settings\" style=WS_VISIBLE|WS_BORDER|WS_DLGFRAME|"
                     "WS_SYSMENU|WS_THICKFRAME|WS_GROUP|WS_TABSTOP rect=(10,10,210,110) visible enabled\n"
                     "  " + edit + " \"EDIT\" id=100 text=\"\" style=WS_CHILD|WS_VISIBLE rect=(1,2,51,14) visible "
                     "enabled\n"
                     "  " + panel + " \"QvFormTestWindow\" id=5 text=\"panel\" style=WS_CHILD rect=(0,20,100,70) "
                     "hidden enabled\n"
                     "    " + inner + " \"EDIT\" id=100 text=\"inner\" style=WS_CHILD|WS_DISABLED "
                     "rect=(0,0,10,10) hidden disabled\n",
              dump);
    // Null covers the top-level windows, and others may exist besides the form, so its dump is
    // only looked for within the whole.
    EXPECT_NE(std::string::npos, QvUiDump(NULL).find(dump));
}

} // namespace
