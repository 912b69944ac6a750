#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"

namespace {

std::vector<int> g_clicked;

INT_PTR CALLBACK ChoiceProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        HWND combo = GetDlgItem(dialog, 1078);
        for (const char* printer : {"Office", "Lab", "Accounting"})
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(printer));
        return TRUE;
    }
    if (message == WM_COMMAND) {
        g_clicked.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == 1078 && HIWORD(wParam) == CBN_SELCHANGE)
            EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
        if (LOWORD(wParam) == IDOK)
            EndDialog(dialog, SendDlgItemMessageA(dialog, 1078, CB_GETCURSEL, 0, 0));
        return TRUE;
    }
    return FALSE;
}

// The user's side of a dialog through the test interface: the choice
// enables OK, the dump shows the state, the click ends the dialog.
TEST(DialogUi, UserChoosesAndConfirms)
{
    g_clicked.clear();
    HWND dialog = CreateDialogParamA(NULL, "choice", NULL, ChoiceProcedure, 0);
    ASSERT_NE(nullptr, dialog);
    HWND combo = GetDlgItem(dialog, 1078);
    HWND ok = GetDlgItem(dialog, IDOK);
    EnableWindow(ok, FALSE);
    EXPECT_FALSE(QvUiClick(ok)) << "a disabled button takes no click";
    EXPECT_FALSE(QvUiSelect(combo, "Nowhere"));
    EXPECT_TRUE(QvUiSelect(combo, "lab"));
    EXPECT_EQ(1, SendMessageA(combo, CB_GETCURSEL, 0, 0)) << "sorted: Accounting, Lab, Office";
    EXPECT_NE(std::string::npos, QvUiDump(dialog).find("selected=Lab"));
    EXPECT_TRUE(IsWindowEnabled(ok));
    EXPECT_TRUE(QvUiClick(ok));
    // The combo box tells of the focus it had first, of the choice and of
    // the focus the click took from it.
    EXPECT_EQ((std::vector<int>{1078, 1078, 1078, IDOK}), g_clicked);
    DestroyWindow(dialog);

    HWND keyboard = CreateDialogParamA(NULL, MAKEINTRESOURCE(200), NULL, ChoiceProcedure, 0);
    ASSERT_NE(nullptr, keyboard);
    EXPECT_TRUE(QvUiClick(GetDlgItem(keyboard, 1004)));
    EXPECT_NE(std::string::npos, QvUiDump(keyboard).find("checked"));
    DestroyWindow(keyboard);
}

} // namespace
