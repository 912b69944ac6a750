/*
 * Exercises the model of top-level windows and the message box calls through their Win32
 * functions. The fixture makes two top-level windows and a child, and the tests find, activate,
 * show, move and place them. The foreground window is state shared by these calls: showing, moving
 * or choosing a window can set it, while hiding, minimizing or destroying that window leaves none,
 * so the order of steps within a test matters. The message box tests use a script of replies and a
 * record of boxes shown, which they empty first so that nothing from an earlier test is counted.
 */
#include <gtest/gtest.h>

#include <thread>

#include "testing/MachineFolder.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

namespace {

// Two top-level windows and a child, destroyed at the end.
class TopLevelWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Visible and explicitly placed, while m_other below is hidden, topmost and left to
        // default placement; the tests rely on these differences.
        m_main = CreateWindowExA(0, "EDIT", "Quorvane main", WS_OVERLAPPED | WS_VISIBLE, 10, 20, 300, 200, NULL, NULL,
                                 NULL, NULL);
        m_other = CreateWindowExA(WS_EX_TOPMOST, "Edit", "Other", WS_OVERLAPPED, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, NULL, NULL);
        // It bears the title of m_main, so a search that looked at children too could return the
        // wrong window. It needs m_main as its parent and so is made after it.
        m_child = CreateWindowExA(0, "EDIT", "Quorvane main", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_main, NULL, NULL,
                                  NULL);
        ASSERT_TRUE(m_main && m_other && m_child);
    }
    void TearDown() override
    {
        // This takes m_child along, which therefore has no call of its own. A test may have
        // destroyed either window already, so the results are not checked.
        DestroyWindow(m_main);
        DestroyWindow(m_other);
    }
    // The rectangle holds edges, not a size: a window made at (10, 20) with 300 by 200 gives {10,
    // 20, 310, 220}. The length must be set before the call, as it tells which record the caller
    // has.
    static RECT Normal(HWND window)
    {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        EXPECT_TRUE(GetWindowPlacement(window, &placement));
        return placement.rcNormalPosition;
    }
    static UINT ShowCmd(HWND window)
    {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        EXPECT_TRUE(GetWindowPlacement(window, &placement));
        return placement.showCmd;
    }

    MachineFolder m_machine;
    HWND m_main = NULL, m_other = NULL, m_child = NULL;
};

// RECT is a plain struct without a comparison. The tests write EXPECT_TRUE(a == b) because
// EXPECT_EQ would compare inside gtest, where an operator from this unnamed namespace need not be
// found.
bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(TopLevelWindows, FindWindowMatchesTopLevelTitleAndClassExactly)
{
    EXPECT_EQ(m_main, FindWindowA(NULL, "Quorvane main"));
    EXPECT_EQ(m_main, FindWindowA("edit", "Quorvane main"));
    // Both top-level windows have this class. The answer is m_main, the first one made, although
    // m_other is topmost.
    EXPECT_EQ(m_main, FindWindowA("EDIT", NULL));
    // Titles compare with case, unlike class names: "edit" above matched "EDIT".
    EXPECT_EQ(nullptr, FindWindowA(NULL, "quorvane main"));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    // Class and title must both match; the title alone would have found m_main.
    EXPECT_EQ(nullptr, FindWindowA("STATIC", "Quorvane main"));
    DestroyWindow(m_main);
    // The child went with its parent, and was never found as top-level.
    EXPECT_EQ(nullptr, FindWindowA(NULL, "Quorvane main"));
    EXPECT_FALSE(IsWindow(m_child));
}

// The active window is the foreground one only for the thread that made it.
TEST_F(TopLevelWindows, TheActiveWindowIsTheForegroundOneOfTheCallingThread)
{
    // m_main was created visible, but that alone does not make it active.
    EXPECT_EQ(nullptr, GetActiveWindow());
    ASSERT_TRUE(SetForegroundWindow(m_other));
    EXPECT_EQ(m_other, GetActiveWindow());
    // Starts as a real window, so a null afterwards must have been stored by the thread. The join
    // comes before the read, so the two never race.
    HWND seen = m_main;
    std::thread([&] { seen = GetActiveWindow(); }).join();
    EXPECT_EQ(nullptr, seen);
    // Activation does not pass on to m_main, which is still there and visible.
    DestroyWindow(m_other);
    EXPECT_EQ(nullptr, GetActiveWindow());
}

TEST_F(TopLevelWindows, ShowStatesVisibilityAndForeground)
{
    EXPECT_TRUE(IsWindowVisible(m_main));
    EXPECT_FALSE(IsWindowVisible(m_other));
    EXPECT_EQ(nullptr, GetForegroundWindow());

    // The result tells whether the window was visible before, not whether the call worked: m_other
    // was hidden, so it is false.
    EXPECT_FALSE(ShowWindow(m_other, SW_SHOWNORMAL));
    EXPECT_TRUE(IsWindowVisible(m_other));
    EXPECT_EQ(m_other, GetForegroundWindow());

    EXPECT_TRUE(ShowWindow(m_main, SW_SHOWMAXIMIZED));
    EXPECT_TRUE(IsZoomed(m_main));
    EXPECT_EQ((UINT)SW_SHOWMAXIMIZED, ShowCmd(m_main));
    EXPECT_EQ(m_main, GetForegroundWindow());

    // A minimized window still counts as visible, as the true result of SW_RESTORE below shows. It
    // gives up the foreground, and m_other does not take it.
    EXPECT_TRUE(ShowWindow(m_main, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(m_main));
    EXPECT_FALSE(IsZoomed(m_main));
    // The state reads back as SW_SHOWMINIMIZED, not as the SW_MINIMIZE that was asked for.
    EXPECT_EQ((UINT)SW_SHOWMINIMIZED, ShowCmd(m_main));
    EXPECT_EQ(nullptr, GetForegroundWindow());

    EXPECT_TRUE(ShowWindow(m_main, SW_RESTORE));
    EXPECT_FALSE(IsIconic(m_main));
    // Restoring ends in the normal state, although the window was maximized before it was
    // minimized.
    EXPECT_EQ((UINT)SW_SHOWNORMAL, ShowCmd(m_main));
    EXPECT_TRUE(ShowWindow(m_main, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(m_main));
    EXPECT_EQ(nullptr, GetForegroundWindow());

    EXPECT_TRUE(SetForegroundWindow(m_other));
    EXPECT_EQ(m_other, GetForegroundWindow());
    DestroyWindow(m_other);
    EXPECT_EQ(nullptr, GetForegroundWindow());
    EXPECT_FALSE(SetForegroundWindow(m_other));
    EXPECT_EQ((DWORD)ERROR_INVALID_WINDOW_HANDLE, GetLastError());
    // A child window is only shown or hidden; it has no show state of its own.
    EXPECT_TRUE(ShowWindow(m_child, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(m_child));
    EXPECT_FALSE(ShowWindow(m_child, SW_SHOW));
    // m_main is still hidden at this point, so the answer follows the child's own state and not
    // its parent's.
    EXPECT_TRUE(IsWindowVisible(m_child));
    EXPECT_EQ(nullptr, GetForegroundWindow());
}

TEST_F(TopLevelWindows, SetWindowPosMovesSizesAndChangesTheTopmostBand)
{
    EXPECT_TRUE(Normal(m_main) == (RECT{10, 20, 310, 220}));
    // Default placement gives an empty rectangle at the origin, which the point mapping test also
    // relies on.
    EXPECT_TRUE(Normal(m_other) == (RECT{0, 0, 0, 0}));
    EXPECT_TRUE(GetWindowLongA(m_other, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // SWP_NOMOVE and SWP_NOSIZE make the four zeros ignored, so only the band changes.
    // SWP_NOACTIVATE keeps the foreground empty.
    EXPECT_TRUE(SetWindowPos(m_main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_TRUE(GetWindowLongA(m_main, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(Normal(m_main) == (RECT{10, 20, 310, 220}));
    EXPECT_EQ(nullptr, GetForegroundWindow());

    // The size stays 300 by 200, so the right edge is -5 + 300 = 295 and the bottom 7 + 200 = 207.
    // SWP_NOZORDER keeps the window topmost, and without SWP_NOACTIVATE the call also brings it to
    // the foreground.
    EXPECT_TRUE(SetWindowPos(m_main, NULL, -5, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_TRUE(Normal(m_main) == (RECT{-5, 7, 295, 207}));
    EXPECT_TRUE(GetWindowLongA(m_main, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(m_main, GetForegroundWindow());

    // Now the position stays and the size changes: -5 + 50 = 45 and 7 + 60 = 67.
    EXPECT_TRUE(SetWindowPos(m_main, HWND_NOTOPMOST, 0, 0, 50, 60, SWP_NOMOVE | SWP_NOACTIVATE));
    EXPECT_TRUE(Normal(m_main) == (RECT{-5, 7, 45, 67}));
    EXPECT_FALSE(GetWindowLongA(m_main, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Only top-level windows enter the topmost band, so the child is refused.
    EXPECT_FALSE(SetWindowPos(m_child, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
}

TEST_F(TopLevelWindows, PointsMapBetweenClientAreasAndTheScreen)
{
    // The main window's client area starts at (10, 20) of the screen; the
    // child moved to (3, 4) of it, a grandchild left at (0, 0) of the child's.
    ASSERT_TRUE(MoveWindow(m_child, 3, 4, 10, 10, FALSE));
    HWND grandchild = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 5, 5, m_child, NULL, NULL, NULL);
    ASSERT_TRUE(grandchild);
    struct Case { const char* what; HWND from; HWND to; POINT in; POINT out; };
    // The child's origin on the screen is (10 + 3, 20 + 4) = (13, 24), so its point (1, 2) lands
    // on (14, 26). m_other lies at the screen's origin, so mapping to it from m_main adds just
    // (10, 20).
    const Case cases[] = {
        {"child to screen", m_child, NULL, {1, 2}, {14, 26}},
        {"screen to child", NULL, m_child, {14, 26}, {1, 2}},
        {"grandchild to main", grandchild, m_main, {0, 0}, {3, 4}},
        {"main to grandchild", m_main, grandchild, {3, 4}, {0, 0}},
        {"between top-level windows", m_main, m_other, {0, 0}, {10, 20}},
        {"to itself", m_child, m_child, {-7, 8}, {-7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        POINT point = c.in;
        const int offset = MapWindowPoints(c.from, c.to, &point, 1);
        EXPECT_EQ(c.out.x, point.x);
        EXPECT_EQ(c.out.y, point.y);
        // The shift comes back packed, x in the low word and y in the high one. Each is signed:
        // from screen to child it is -13 and -24, hence the casts to SHORT.
        EXPECT_EQ(SHORT(c.out.x - c.in.x), SHORT(LOWORD(offset)));
        EXPECT_EQ(SHORT(c.out.y - c.in.y), SHORT(HIWORD(offset)));
        // A shift of zero, as in the last row, looks the same as the result of a failure; the last
        // error tells them apart.
        EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError());
    }

    // A rectangle maps as its two points.
    RECT rect{0, 0, 10, 10};
    MapWindowPoints(m_child, m_main, reinterpret_cast<LPPOINT>(&rect), 2);
    EXPECT_TRUE(rect == (RECT{3, 4, 13, 14}));

    POINT point{1, 1};
    // The grandchild shares the child's origin (13, 24), so (1, 1) becomes (14, 25), and mapping
    // back through the child gives (1, 1) again.
    ASSERT_TRUE(ClientToScreen(grandchild, &point));
    EXPECT_EQ(14, point.x);
    EXPECT_EQ(25, point.y);
    ASSERT_TRUE(ScreenToClient(m_child, &point));
    EXPECT_EQ(1, point.x);
    EXPECT_EQ(1, point.y);

    DestroyWindow(grandchild);
    point = POINT{5, 6};
    EXPECT_EQ(0, MapWindowPoints(grandchild, NULL, &point, 1));
    EXPECT_EQ((DWORD)ERROR_INVALID_WINDOW_HANDLE, GetLastError());
    EXPECT_FALSE(ClientToScreen(grandchild, &point));
    // Null means the screen to MapWindowPoints but is refused here. The point keeps (5, 6) through
    // the failed calls.
    EXPECT_FALSE(ScreenToClient(NULL, &point));
    EXPECT_EQ(5, point.x);
    EXPECT_EQ(6, point.y);
}

TEST_F(TopLevelWindows, SetWindowPlacementSetsRectangleAndShowState)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    // Read first, so the fields not changed below go back with the window's own values.
    ASSERT_TRUE(GetWindowPlacement(m_main, &placement));
    placement.rcNormalPosition = RECT{1, 2, 3, 4};
    placement.showCmd = SW_SHOWMINIMIZED;
    EXPECT_TRUE(SetWindowPlacement(m_main, &placement));
    EXPECT_TRUE(IsIconic(m_main));
    // The normal rectangle is kept apart from the show state and can be read while the window is
    // minimized.
    EXPECT_TRUE(Normal(m_main) == (RECT{1, 2, 3, 4}));
    placement.length = 0;
    EXPECT_FALSE(SetWindowPlacement(m_main, &placement));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

struct MessageBoxCase { UINT type; int reply; };

class MessageBoxDefault : public ::testing::TestWithParam<MessageBoxCase> {};

TEST_P(MessageBoxDefault, AnswersWithTheDefaultButton)
{
    QvTakeMessageBoxes();
    // No reply is scripted here, so the answer comes from the type alone.
    EXPECT_EQ(GetParam().reply, MessageBoxA(NULL, "text", "caption", GetParam().type));
}

// MB_DEFBUTTON picks from the box's buttons in their order, so the third of MB_YESNOCANCEL is
// Cancel. A number past the last button, such as the fourth of MB_YESNO, falls back to the first.
// Icon and modality bits do not change the answer, and a type with no known set of buttons gives
// 0.
INSTANTIATE_TEST_SUITE_P(Buttons, MessageBoxDefault, ::testing::Values(
    MessageBoxCase{MB_OK | MB_ICONINFORMATION, IDOK},
    MessageBoxCase{MB_OK | MB_ICONSTOP | MB_APPLMODAL, IDOK},
    MessageBoxCase{MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_SETFOREGROUND, IDCANCEL},
    MessageBoxCase{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL, IDNO},
    MessageBoxCase{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
    MessageBoxCase{MB_YESNO, IDYES},
    MessageBoxCase{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
    MessageBoxCase{MB_YESNO | MB_DEFBUTTON4, IDYES},
    MessageBoxCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
    MessageBoxCase{MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
    MessageBoxCase{0x0000000F, 0}));

TEST(MessageBoxScript, ScriptedRepliesComeFirstAndBoxesAreRecorded)
{
    QvTakeMessageBoxes();
    // The script holds one reply and a box uses it up. The first box answers IDNO instead of its
    // default, and the second, with nothing left to take, answers its default IDYES.
    QvScriptMessageBox(IDNO);
    // No window has to exist for this handle; it is only recorded and compared.
    HWND owner = (HWND)0x1234;
    EXPECT_EQ(IDNO, MessageBoxA(owner, "Delete?", "Question", MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(IDYES, MessageBoxA(NULL, "Again?", NULL, MB_YESNO));
    std::vector<QvMessageBoxRecord> shown = QvTakeMessageBoxes();
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ(owner, shown[0].owner);
    EXPECT_EQ("Delete?", shown[0].text);
    EXPECT_EQ("Question", shown[0].caption);
    EXPECT_EQ((UINT)(MB_YESNO | MB_ICONQUESTION), shown[0].type);
    EXPECT_EQ(IDNO, shown[0].reply);
    // The second box had a null caption, for which Windows shows "Error".
    EXPECT_EQ("Error", shown[1].caption);
    // Taking the records also empties them, so a box is reported once.
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
}

// A beep shows no box and answers nothing: it is only recorded, in order.
TEST(MessageBeepRecord, BeepsAreRecordedWithoutABox)
{
    QvTakeBeeps();
    QvTakeMessageBoxes();
    EXPECT_TRUE(MessageBeep(MB_OK));
    EXPECT_TRUE(MessageBeep(MB_ICONHAND));
    // The outer parentheses keep the macro from splitting its arguments at the comma in the
    // braces.
    EXPECT_EQ((std::vector<UINT>{MB_OK, UINT(MB_ICONHAND)}), QvTakeBeeps());
    EXPECT_TRUE(QvTakeBeeps().empty());
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
}

} // namespace
