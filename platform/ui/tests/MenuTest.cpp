/*
 * Checks what a window's system menu and hand-built menus hold, and how calls answer once the menu
 * or its window is gone. Items turns a menu into a list of strings, so a whole menu compares in
 * one step, and TopLevel supplies the windows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

// Gives one string per position, the id, a space and the text. The cast to int shows the id
// (UINT)-1 as "-1", so the separator reads "-1 ".
std::vector<std::string> Items(HMENU menu)
{
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64] = {};
        GetMenuStringA(menu, (UINT)i, text, sizeof text, MF_BYPOSITION);
        items.push_back(std::to_string((int)GetMenuItemID(menu, i)) + " " + text);
    }
    return items;
}

HWND TopLevel()
{
    return CreateWindowExA(0, "EDIT", "menu owner", WS_OVERLAPPED, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
}

} // namespace

TEST(SystemMenu, IsTheWindowsOwnCopyOfTheStandardItemsAndKeepsWhatIsAppended)
{
    HWND window = TopLevel();
    HMENU menu = GetSystemMenu(window, FALSE);
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(menu, GetSystemMenu(window, FALSE));
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, SC_MINIMIZE, "Minimize"));
    EXPECT_EQ((std::vector<std::string>{"61728 &Restore", "61456 &Move", "61440 &Size", "61472 Mi&nimize",
                                        "61488 Ma&ximize", "-1 ", "61536 &Close\tAlt+F4", "61472 Minimize"}),
              Items(menu));
    // By command the first item with that id answers.
    char text[4] = {};
    // Four bytes hold three characters and the closing null, so "Mi&nimize" is cut to "Mi&".
    EXPECT_EQ(3, GetMenuStringA(menu, SC_MINIMIZE, text, sizeof text, MF_BYCOMMAND));
    EXPECT_STREQ("Mi&", text);
    // Without a buffer the full length comes back: 9 for "Mi&nimize", where the appended
    // "Minimize" would give 8.
    EXPECT_EQ(9, GetMenuStringA(menu, SC_MINIMIZE, nullptr, 0, MF_BYCOMMAND));
    EXPECT_EQ(0, GetMenuStringA(menu, 99, text, sizeof text, MF_BYCOMMAND));

    HWND second = TopLevel();
    HMENU other = GetSystemMenu(second, FALSE);
    EXPECT_NE(menu, other);
    EXPECT_EQ(7, GetMenuItemCount(other));
    DestroyWindow(second);

    // TRUE drops the altered copy and returns null. The old handle is dead from here on, and the
    // next call with FALSE makes a new menu of seven items.
    EXPECT_EQ(nullptr, GetSystemMenu(window, TRUE));
    EXPECT_EQ(-1, GetMenuItemCount(menu));
    EXPECT_EQ(7, GetMenuItemCount(GetSystemMenu(window, FALSE)));
    DestroyWindow(window);
}

TEST(Menus, PopUpsGoWithTheirMenuAndBadHandlesFail)
{
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(popup, MF_STRING, 100, "Open"));
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, (UINT_PTR)popup, "File"));
    // An item that opens a pop-up has no command id and answers -1, the same value as position 1,
    // which is past the end.
    EXPECT_EQ((UINT)-1, GetMenuItemID(bar, 0));
    EXPECT_EQ((UINT)-1, GetMenuItemID(bar, 1));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(-1, GetMenuItemCount(popup));
    EXPECT_EQ(ERROR_INVALID_MENU_HANDLE, GetLastError());
    EXPECT_FALSE(AppendMenuA(bar, MF_STRING, 1, "gone"));
    EXPECT_FALSE(DestroyMenu(bar));
    EXPECT_EQ(nullptr, GetSystemMenu((HWND)0x7fffff, FALSE));
    EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, GetLastError());
}
