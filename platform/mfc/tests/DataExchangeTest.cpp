#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/Controls.h"
#include "platform/mfc/DataExchange.h"
#include "platform/mfc/Dialog.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

namespace {

// Dialog 100 of the test resources with one member per kind of exchange.
class CExchangeDlg : public CDialog
{
public:
    CExchangeDlg() : CDialog(100) {}

    CString text = "start";
    int number = 5;
    UINT count = 6;
    int check = 1;
    int radio = 1;
    int listIndex = 1;
    CString comboText = "beta";
    CString editableText = "typed";
    int listBoxIndex = 2;
    int maxChars = 8;
    int minimum = 0;
    int maximum = 100;
    CComboBox list;

protected:
    void DoDataExchange(CDataExchange* exchange) override
    {
        DDX_Control(exchange, 1009, list);
        DDX_Text(exchange, 1001, text);
        DDV_MaxChars(exchange, text, maxChars);
        DDX_Text(exchange, 1002, number);
        DDV_MinMaxInt(exchange, number, minimum, maximum);
        DDX_Text(exchange, 1003, count);
        DDV_MinMaxUInt(exchange, count, 1, 10);
        DDX_Check(exchange, 1004, check);
        DDX_Radio(exchange, 1005, radio);
        DDX_CBIndex(exchange, 1009, listIndex);
        DDX_CBString(exchange, 1010, editableText);
        DDX_LBIndex(exchange, 1011, listBoxIndex);
    }

    BOOL OnInitDialog() override
    {
        for (const char* entry : {"alpha", "beta", "gamma"}) {
            ::SendDlgItemMessageA(m_hWnd, 1009, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
            ::SendDlgItemMessageA(m_hWnd, 1010, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
            ::SendDlgItemMessageA(m_hWnd, 1011, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        }
        return CDialog::OnInitDialog();
    }
};

std::string DlgText(HWND dialog, int id)
{
    char text[256] = "";
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

class DataExchange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QvTakeMessageBoxes();
        ASSERT_TRUE(dialog.Create(100));
    }
    void TearDown() override { dialog.DestroyWindow(); }

    CExchangeDlg dialog;
};

TEST_F(DataExchange, LoadingPutsEveryMemberIntoItsControl)
{
    HWND window = dialog.m_hWnd;
    EXPECT_EQ("start", DlgText(window, 1001));
    EXPECT_EQ("5", DlgText(window, 1002));
    EXPECT_EQ("6", DlgText(window, 1003));
    EXPECT_EQ(UINT(BST_CHECKED), IsDlgButtonChecked(window, 1004));
    EXPECT_EQ(UINT(BST_UNCHECKED), IsDlgButtonChecked(window, 1005));
    EXPECT_EQ(UINT(BST_CHECKED), IsDlgButtonChecked(window, 1006));
    // The button after the group's end is not part of it.
    EXPECT_EQ(UINT(BST_UNCHECKED), IsDlgButtonChecked(window, 1008));
    EXPECT_EQ(1, dialog.list.GetCurSel());
    EXPECT_EQ(dialog.list.m_hWnd, GetDlgItem(window, 1009));
    // Text that no entry begins with stays the edit text of a drop-down.
    EXPECT_EQ("typed", DlgText(window, 1010));
    EXPECT_EQ(2, int(::SendDlgItemMessageA(window, 1011, LB_GETCURSEL, 0, 0)));
}

TEST_F(DataExchange, SavingReadsEveryControlBack)
{
    HWND window = dialog.m_hWnd;
    SetDlgItemTextA(window, 1001, "saved");
    SetDlgItemTextA(window, 1002, " -12 ");
    dialog.minimum = -20;
    SetDlgItemTextA(window, 1003, "9");
    CheckDlgButton(window, 1004, BST_UNCHECKED);
    CheckRadioButton(window, 1005, 1007, 1007);
    dialog.list.SetCurSel(2);
    SetDlgItemTextA(window, 1010, "free text");
    ::SendDlgItemMessageA(window, 1011, LB_SETCURSEL, 0, 0);

    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(CString("saved"), dialog.text);
    EXPECT_EQ(-12, dialog.number);
    EXPECT_EQ(9u, dialog.count);
    EXPECT_EQ(0, dialog.check);
    EXPECT_EQ(2, dialog.radio);
    EXPECT_EQ(2, dialog.listIndex);
    EXPECT_EQ(CString("free text"), dialog.editableText);
    EXPECT_EQ(0, dialog.listBoxIndex);
    EXPECT_TRUE(QvTakeMessageBoxes().empty());

    // No button of the group checked reads as -1.
    CheckDlgButton(window, 1007, BST_UNCHECKED);
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(-1, dialog.radio);
}

struct RefusedCase {
    int id;
    const char* text;
    const char* message;
};

class DataExchangeRefused : public DataExchange, public ::testing::WithParamInterface<RefusedCase> {};

// A value that cannot be read or fails its check: a message box, the focus
// on its control, FALSE, and nothing after it exchanged.
TEST_P(DataExchangeRefused, ShowsWhyFocusesTheControlAndStops)
{
    const RefusedCase& c = GetParam();
    HWND window = dialog.m_hWnd;
    SetDlgItemTextA(window, c.id, c.text);
    CheckDlgButton(window, 1004, BST_UNCHECKED);

    EXPECT_FALSE(dialog.UpdateData(TRUE));
    const auto boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(c.message, boxes[0].text);
    EXPECT_EQ(UINT(MB_ICONEXCLAMATION), boxes[0].type & MB_ICONEXCLAMATION);
    EXPECT_EQ(GetDlgItem(window, c.id), GetFocus());
    // The check box comes after every checked value: it was not read.
    EXPECT_EQ(1, dialog.check);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataExchangeRefused, ::testing::Values(
    RefusedCase{1001, "far too long", "Please enter no more than 8 characters."},
    RefusedCase{1002, "12abc", "Please enter an integer."},
    RefusedCase{1002, "", "Please enter an integer."},
    RefusedCase{1002, "99999999999", "Please enter an integer."},
    RefusedCase{1002, "101", "Please enter an integer between 0 and 100."},
    RefusedCase{1002, "-1", "Please enter an integer between 0 and 100."},
    RefusedCase{1003, "-1", "Please enter a positive integer."},
    RefusedCase{1003, "4294967296", "Please enter a positive integer."},
    RefusedCase{1003, "11", "Please enter an integer between 1 and 10."},
    RefusedCase{1003, "0", "Please enter an integer between 1 and 10."}));

TEST_F(DataExchange, OkEndsOnlyWithValuesThatPass)
{
    HWND window = dialog.m_hWnd;
    SetDlgItemTextA(window, 1002, "x");
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(1u, QvTakeMessageBoxes().size());
    EXPECT_EQ(5, dialog.number);
    SetDlgItemTextA(window, 1002, "50");
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
    EXPECT_EQ(50, dialog.number);
}

} // namespace
