// The W forms of the window, dialog item, message and message box calls
// against the window model's UTF-8 texts: the same characters either way,
// counted in UTF-16 units on the W side.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"
#include "platform/win32/Utf16.h"

namespace {

// Six units before the character beyond the 16-bit plane, which takes two.
const char16_t kWide[] = u"Pi\u00E8ce \U0001D11E";
// The same text in UTF-8: 11 bytes against 8 units. The literal is split after \xA8 because a hex
// escape takes all the hex digits that follow, and "ce" would be read as part of it.
const char kNarrow[] = "Pi\xC3\xA8" "ce \xF0\x9D\x84\x9E";
// Must be an item of dialog template 200, or setting its text below fails.
const int kEdit = 1001;

// True for WM_INITDIALOG alone; the false for other messages leaves them to the default handling
// of dialogs.
INT_PTR CALLBACK Procedure(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

class WideForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dialog = CreateDialogParamA(NULL, MAKEINTRESOURCEA(200), NULL, Procedure, 0);
        ASSERT_NE(nullptr, m_dialog);
        // LBS_HASSTRINGS makes the list keep the texts themselves. Neither box has a sort style,
        // so items stay in the order they were added, and the tests can count on indexes 0 and 1.
        m_list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_HASSTRINGS, 0, 0, 50, 50, m_dialog, NULL, NULL,
                                 NULL);
        m_combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 50, 50, m_dialog, NULL, NULL,
                                  NULL);
    }
    // The list and the combo box are children of the dialog and go with it.
    void TearDown() override { DestroyWindow(m_dialog); }

    HWND m_dialog = NULL;
    HWND m_list = NULL;
    HWND m_combo = NULL;
};

TEST_F(WideForms, WindowAndItemTextsAreTheSameCharactersInUnits)
{
    ASSERT_TRUE(SetWindowTextW(m_dialog, kWide));
    char narrow[64] = "";
    GetWindowTextA(m_dialog, narrow, int(sizeof(narrow)));
    EXPECT_STREQ(kNarrow, narrow);
    // Six units and a surrogate pair make 8, not the 11 bytes that the A side counts.
    EXPECT_EQ(8, GetWindowTextLengthW(m_dialog));
    EXPECT_EQ(8, SendMessageW(m_dialog, WM_GETTEXTLENGTH, 0, 0));

    struct TCut {
        int size;
        std::u16string text;
    };
    // Cut to size - 1 units and terminated, as the A forms cut bytes.
    for (const TCut& cut : {TCut{64, kWide}, TCut{4, u"Pi\u00E8"}, TCut{1, u""}}) {
        // Starts with x, so that in the cut to size 1 the empty string can only come from a
        // terminator that the call wrote.
        WCHAR buffer[64] = {u'x', u'x'};
        EXPECT_EQ(int(cut.text.size()), GetWindowTextW(m_dialog, buffer, cut.size)) << cut.size;
        EXPECT_EQ(cut.text, std::u16string(buffer)) << cut.size;
        // Wipes the first answer, so that WM_GETTEXT cannot pass on the text left by
        // GetWindowTextW.
        std::fill(std::begin(buffer), std::end(buffer), u'x');
        EXPECT_EQ(int(cut.text.size()), SendMessageW(m_dialog, WM_GETTEXT, WPARAM(cut.size),
                                                     reinterpret_cast<LPARAM>(buffer)))
            << cut.size;
        EXPECT_EQ(cut.text, std::u16string(buffer)) << cut.size;
    }

    ASSERT_TRUE(SetDlgItemTextW(m_dialog, kEdit, u"\u00C9t\u00E9"));
    // The lambda turns the buffer into a std::string, so contents are compared and not pointers.
    // The text set as 3 units comes back here as 5 bytes, since each accented letter takes two.
    EXPECT_EQ("\xC3\x89t\xC3\xA9", [&] {
        char text[16] = "";
        GetDlgItemTextA(m_dialog, kEdit, text, int(sizeof(text)));
        return std::string(text);
    }());
    WCHAR item[16] = {};
    EXPECT_EQ(3U, GetDlgItemTextW(m_dialog, kEdit, item, 16));
    EXPECT_EQ(u"\u00C9t\u00E9", std::u16string(item));
    // An id that is not in the dialog gives 0 and also empties the buffer, which still held the
    // text of the call before.
    EXPECT_EQ(0U, GetDlgItemTextW(m_dialog, 4242, item, 16));
    EXPECT_EQ(u"", std::u16string(item));
    EXPECT_TRUE(SendMessageW(m_dialog, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Dialogue")));
    // Plain ASCII has as many bytes as units, so here the A side counts 8 as well.
    EXPECT_EQ(8, GetWindowTextLengthA(m_dialog));
}

TEST_F(WideForms, ListAndComboStringsGoInAndComeBackInUnits)
{
    // A window with the numbers of its own messages, so that the same steps run for the list and
    // the combo box.
    struct TBox {
        HWND window;
        UINT add, find, length, text, count;
    };
    for (const TBox& box : {TBox{m_list, LB_ADDSTRING, LB_FINDSTRINGEXACT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETCOUNT},
                            TBox{m_combo, CB_ADDSTRING, CB_FINDSTRINGEXACT, CB_GETLBTEXTLEN, CB_GETLBTEXT,
                                 CB_GETCOUNT}}) {
        // Adding answers with the index of the new item, 0 and then 1.
        EXPECT_EQ(0, SendMessageW(box.window, box.add, 0, reinterpret_cast<LPARAM>(u"Premier")));
        EXPECT_EQ(1, SendMessageW(box.window, box.add, 0, reinterpret_cast<LPARAM>(kWide)));
        EXPECT_EQ(2, SendMessageA(box.window, box.count, 0, 0));
        // Starting from -1 searches from the first item on.
        EXPECT_EQ(1, SendMessageW(box.window, box.find, WPARAM(-1), reinterpret_cast<LPARAM>(kWide)));
        // The same item measures 8 units when asked through the W form and 11 bytes through the A
        // form.
        EXPECT_EQ(8, SendMessageW(box.window, box.length, 1, 0));
        EXPECT_EQ(LRESULT(std::string(kNarrow).size()), SendMessageA(box.window, box.length, 1, 0));
        WCHAR text[16] = {};
        EXPECT_EQ(8, SendMessageW(box.window, box.text, 1, reinterpret_cast<LPARAM>(text)));
        EXPECT_EQ(kWide, std::u16string(text));
        char narrow[32] = "";
        SendMessageA(box.window, box.text, 1, reinterpret_cast<LPARAM>(narrow));
        EXPECT_STREQ(kNarrow, narrow);
        // An item that is not there answers as the A form does.
        EXPECT_EQ(SendMessageA(box.window, box.length, 5, 0), SendMessageW(box.window, box.length, 5, 0));
    }
    // Messages without texts go as they are.
    EXPECT_EQ(1, SendMessageW(m_list, LB_SETCURSEL, 1, 0));
    EXPECT_EQ(1, SendMessageW(m_list, LB_GETCURSEL, 0, 0));
}

// Ends the dialog while it is still being set up, so the modal call returns without input. The
// parameter becomes the result, so the 42 that comes back shows that it was passed through.
INT_PTR CALLBACK EndsAtOnce(HWND dialog, UINT message, WPARAM, LPARAM initParam)
{
    if (message == WM_INITDIALOG)
        EndDialog(dialog, initParam);
    return message == WM_INITDIALOG;
}

// The W forms make the dialogs of the same templates, by id or by name.
TEST(WideDialogs, MakeTheDialogsOfTheNarrowForms)
{
    // The last two rows name one template in different case, since names of templates compare
    // without it.
    const struct {
        LPCWSTR name;
        const char* caption;
    } templates[] = {{MAKEINTRESOURCEW(200), "Keyboard"}, {u"CHOICE", "Choice"}, {u"choice", "Choice"}};
    for (const auto& dialogTemplate : templates) {
        HWND dialog = CreateDialogParamW(NULL, dialogTemplate.name, NULL, Procedure, 0);
        ASSERT_NE(nullptr, dialog) << dialogTemplate.caption;
        char caption[32] = "";
        GetWindowTextA(dialog, caption, sizeof caption);
        EXPECT_STREQ(dialogTemplate.caption, caption);
        // A modeless dialog stays until it is destroyed, while the modal one below ends itself.
        DestroyWindow(dialog);
        EXPECT_EQ(42, DialogBoxParamW(NULL, dialogTemplate.name, NULL, EndsAtOnce, 42)) << dialogTemplate.caption;
    }
    EXPECT_EQ(nullptr, CreateDialogParamW(NULL, u"NOSUCH", NULL, Procedure, 0));
    // Without a template the modal call answers -1, which cannot be mistaken for the 42 that
    // EndsAtOnce would give; the modeless one answers null.
    EXPECT_EQ(-1, DialogBoxParamW(NULL, u"NOSUCH", NULL, EndsAtOnce, 42));
}

TEST(WideMessageBox, ShowsTheTextsOfTheNarrowForm)
{
    QvTakeMessageBoxes();
    // The default answer of MB_YESNO is IDYES, so getting IDNO shows that the W form takes its
    // reply from the same script as the A form.
    QvScriptMessageBox(IDNO);
    EXPECT_EQ(IDNO, MessageBoxW(NULL, kWide, u"Question \u00E0 vous", MB_YESNO));
    const std::vector<QvMessageBoxRecord> shown = QvTakeMessageBoxes();
    ASSERT_EQ(1U, shown.size());
    // The record holds UTF-8 whichever form was called, so the wide text is compared with its
    // narrow twin.
    EXPECT_EQ(kNarrow, shown[0].text);
    // The space ends the hex escape, so this literal needs no split as kNarrow does.
    EXPECT_EQ("Question \xC3\xA0 vous", shown[0].caption);
    EXPECT_EQ(UINT(MB_YESNO), shown[0].type);
}

} // namespace
