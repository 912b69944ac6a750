#include <gmock/gmock.h>

#include "foundation/Registry.h"
#include "foundation/WindowUtil.h"
#include "testing/MachineFolder.h"
#include "platform/shell/Clipboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/win32/Memory.h"

namespace {

TEST(WindowUtilClipboard, CopyReplacesTheText)
{
    MachineFolder machine;
    EXPECT_TRUE(CopyTextToClipboard("first"));
    EXPECT_TRUE(CopyTextToClipboard("C:\\Spool\\job 1.pdf"));
    ASSERT_TRUE(OpenClipboard(NULL));
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(sizeof("C:\\Spool\\job 1.pdf"), GlobalSize(text));
    EXPECT_STREQ("C:\\Spool\\job 1.pdf", (const char*)GlobalLock(text));
    GlobalUnlock(text);
    EXPECT_TRUE(CloseClipboard());
}

// A top-level window at (10, 20) of 300 by 200, and the key of its position.
class WindowUtilPosition : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QvTakeMessageBoxes();
        m_window = CreateWindowExA(0, "EDIT", "Quorvane agent", WS_OVERLAPPED | WS_VISIBLE, 10, 20, 300, 200, NULL,
                                   NULL, NULL, NULL);
        ASSERT_NE(nullptr, m_window);
    }
    void TearDown() override { DestroyWindow(m_window); }
    RECT Normal()
    {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        EXPECT_TRUE(GetWindowPlacement(m_window, &placement));
        return placement.rcNormalPosition;
    }
    void Expect(const RECT& r)
    {
        RECT now = Normal();
        EXPECT_EQ(r.left, now.left);
        EXPECT_EQ(r.top, now.top);
        EXPECT_EQ(r.right, now.right);
        EXPECT_EQ(r.bottom, now.bottom);
    }
    void Move(int x, int y, int cx, int cy) { ASSERT_TRUE(SetWindowPos(m_window, NULL, x, y, cx, cy, SWP_NOZORDER)); }

    MachineFolder m_machine;
    HWND m_window = NULL;
    const char* m_subKey = "Software\\Quorvane\\Agent\\Window";
};

TEST_F(WindowUtilPosition, PositionKeepsTheSizeRectSetsAll)
{
    ASSERT_TRUE(SaveWindowRect(m_window, m_subKey, HKEY_CURRENT_USER));
    Move(-40, 5, 100, 50);
    ASSERT_TRUE(SaveWindowPosition(m_window, m_subKey, HKEY_CURRENT_USER));
    Move(500, 600, 70, 80);

    ASSERT_TRUE(RestoreWindowPosition(m_window, m_subKey, HKEY_CURRENT_USER));
    Expect(RECT{-40, 5, 30, 85});
    ASSERT_TRUE(RestoreWindowRect(m_window, m_subKey, HKEY_CURRENT_USER));
    // Right and Bottom are still those of the first save.
    Expect(RECT{-40, 5, 310, 220});
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
}

TEST_F(WindowUtilPosition, RestoreKeepsTheShowState)
{
    ASSERT_TRUE(SaveWindowPosition(m_window, m_subKey, HKEY_CURRENT_USER));
    ShowWindow(m_window, SW_MINIMIZE);
    Move(1, 1, 300, 200);
    ASSERT_TRUE(RestoreWindowPosition(m_window, m_subKey, HKEY_CURRENT_USER));
    EXPECT_TRUE(IsIconic(m_window));
    Expect(RECT{10, 20, 310, 220});
}

TEST_F(WindowUtilPosition, RestoreNeedsTheKeyAndEveryValue)
{
    EXPECT_FALSE(RestoreWindowPosition(m_window, m_subKey, HKEY_CURRENT_USER));
    CRegistry key(HKEY_CURRENT_USER, m_subKey);
    ASSERT_TRUE(key.Open(TRUE));
    ASSERT_TRUE(key.SetValue("Left", (DWORD)99));
    EXPECT_FALSE(RestoreWindowPosition(m_window, m_subKey, HKEY_CURRENT_USER));
    ASSERT_TRUE(key.SetValue("Top", (DWORD)98));
    ASSERT_TRUE(key.SetValue("Right", (DWORD)97));
    EXPECT_FALSE(RestoreWindowRect(m_window, m_subKey, HKEY_CURRENT_USER));
    Expect(RECT{10, 20, 310, 220});
    EXPECT_TRUE(RestoreWindowPosition(m_window, m_subKey, HKEY_CURRENT_USER));
    Expect(RECT{99, 98, 399, 298});
}

TEST_F(WindowUtilPosition, SaveToAKeyThatCannotBeMadeTellsTheUserOnce)
{
    HKEY noRoot = (HKEY)(ULONG_PTR)0x7777;
    EXPECT_FALSE(SaveWindowPosition(m_window, m_subKey, noRoot));
    std::vector<QvMessageBoxRecord> shown = QvTakeMessageBoxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(m_window, shown[0].owner);
    EXPECT_EQ("Enregistrement de la configuration impossible.", shown[0].text);
    EXPECT_EQ("Erreur", shown[0].caption);
    EXPECT_EQ((UINT)MB_ICONINFORMATION, shown[0].type);
    EXPECT_FALSE(SaveWindowRect(m_window, m_subKey, noRoot));
    EXPECT_EQ(1u, QvTakeMessageBoxes().size());
}

TEST_F(WindowUtilPosition, TopMostLeavesPositionAndActivation)
{
    EXPECT_TRUE(SetTopMost(m_window, TRUE));
    EXPECT_TRUE(GetWindowLongA(m_window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(nullptr, GetForegroundWindow());
    Expect(RECT{10, 20, 310, 220});
    EXPECT_TRUE(SetTopMost(m_window, FALSE));
    EXPECT_FALSE(GetWindowLongA(m_window, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(WindowUtilPosition, ActivateRestoresAndCanGiveTheForegroundBack)
{
    HWND other = CreateWindowExA(0, "EDIT", "Other", WS_VISIBLE, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(SetForegroundWindow(other));
    ShowWindow(m_window, SW_MINIMIZE);
    EXPECT_FALSE(ActivateWindowByTitle("Quorvane", FALSE));
    EXPECT_TRUE(ActivateWindowByTitle("Quorvane agent", TRUE));
    EXPECT_FALSE(IsIconic(m_window));
    EXPECT_EQ(other, GetForegroundWindow());
    EXPECT_TRUE(ActivateWindowByTitle("Quorvane agent", FALSE));
    EXPECT_EQ(m_window, GetForegroundWindow());
    DestroyWindow(other);
}

} // namespace
