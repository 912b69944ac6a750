/*
 * Checks the Win32 dialog functions: creating dialogs from templates, moving the focus by
 * keyboard, reading and setting controls, running modal loops and loading strings, icons and
 * cursors. Many of the dialogs run RecordingProcedure, which writes what it saw into the global
 * g_log; the Dialogs fixture replaces that log and resets the key state before a test. Modeless
 * dialogs are driven from outside, by passing key messages to IsDialogMessageA. A modal call
 * returns only when its own loop ends, so those dialogs post themselves the messages that finish
 * them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Module.h"
#include "platform/win32/TestClock.h"

namespace {

// What the dialog procedure saw, and how it answers.
struct DialogLog {
    // In order of arrival. Tests clear it after their setup steps, so that one key or click can be
    // judged alone.
    std::vector<int> commands;       // ids of WM_COMMAND
    WPARAM initFocus = 0;
    LPARAM initParam = 0;
    // The answer to WM_INITDIALOG: TRUE lets the dialog manager set the focus, FALSE does not. It
    // has to be set before the dialog is created, since the message arrives during creation.
    INT_PTR initResult = TRUE;
};
// Global because a dialog procedure is a plain function without access to the fixture.
DialogLog g_log;

// The offsets keep clear of the first values after WM_USER, which the dialog manager uses itself
// for DM_GETDEFID and DM_SETDEFID.
const UINT kEndWith = WM_USER + 20;       // EndDialog(wParam)
const UINT kRunNested = WM_USER + 21;     // a nested modal dialog, its result kept
// Written only once the inner modal call has returned, so a 5 here proves that the nested loop ran
// to its end.
INT_PTR g_nestedResult = 0;

// TRUE means the message was handled, FALSE leaves it to the dialog manager. IDCANCEL also ends
// the dialog, while IDOK is merely recorded, so a modal test has to end such a dialog by other
// means.
INT_PTR CALLBACK RecordingProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        g_log.initFocus = wParam;
        g_log.initParam = lParam;
        return g_log.initResult;
    case WM_COMMAND:
        // The buttons' and the keys' commands; an edit box's focus
        // notifications are none.
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        // BN_CLICKED is 0, and a command made from Enter or Escape has 0 in its high word too, so
        // clicks and keys both get here.
        g_log.commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, IDCANCEL);
        return TRUE;
    case kEndWith: EndDialog(dialog, INT_PTR(wParam)); return TRUE;
    case kRunNested: {
        // A dialog in the middle of another's message, ended by a posted message.
        g_nestedResult = DialogBoxParamA(NULL, MAKEINTRESOURCE(200), dialog, [](HWND inner, UINT m, WPARAM, LPARAM) -> INT_PTR {
            // Posted rather than handled on the spot, so that the inner loop has to start and
            // dispatch a message before the dialog ends.
            if (m == WM_INITDIALOG)
                PostMessageA(inner, kEndWith, 5, 0);
            if (m == kEndWith) {
                EndDialog(inner, 5);
                return TRUE;
            }
            return FALSE;
        }, 0);
        // Posted only after the inner dialog is gone. Queued earlier, it would be dispatched by
        // the inner loop and end the outer dialog while its own handler was still running.
        PostMessageA(dialog, kEndWith, 9, 0);
        return TRUE;
    }
    default: return FALSE;
    }
}

// Holds one modeless dialog at a time. GoogleTest builds a new fixture for each test, so m_dialog
// starts as NULL, whereas g_log and the key state outlive a test and need the reset in SetUp.
class Dialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log = DialogLog();
        QvResetKeyState();
        // A fatal failure in SetUp keeps the test body from running, so a resource error shows up
        // here and not as a row of missing dialogs.
        ASSERT_EQ("", QvModuleResourceError(NULL));
    }
    void TearDown() override
    {
        // Some tests destroy the dialog themselves and leave the old handle in m_dialog, hence the
        // IsWindow check.
        if (m_dialog && IsWindow(m_dialog))
            DestroyWindow(m_dialog);
        QvResetKeyState();
    }

    // Overwrites m_dialog, so a dialog made earlier must be destroyed first or TearDown loses it.
    // EXPECT is used because the ASSERT macros work only in functions that return void.
    HWND Modeless(LPCSTR name, LPARAM param = 0)
    {
        m_dialog = CreateDialogParamA(NULL, name, NULL, RecordingProcedure, param);
        EXPECT_NE(nullptr, m_dialog);
        return m_dialog;
    }

    // A key as the dialog's loop hands it over: to the window with the focus.
    void Key(int key)
    {
        // The message is not queued but given straight to the dialog manager. The check below
        // therefore demands that the dialog took the key, even where no command follows.
        MSG message{GetFocus(), WM_KEYDOWN, WPARAM(key), 0, 0, POINT{0, 0}};
        EXPECT_TRUE(IsDialogMessageA(m_dialog, &message));
    }

    // Also the dialog that Key talks to, so a test that creates its window directly has to store
    // it here before sending keys.
    HWND m_dialog = NULL;
};

TEST_F(Dialogs, InitDialogGetsTheFirstTabStopAndTheParameter)
{
    Modeless(MAKEINTRESOURCE(200), 1234);
    // WM_INITDIALOG carries in wParam the control that is to get the focus if the procedure
    // returns TRUE.
    EXPECT_EQ(reinterpret_cast<WPARAM>(GetDlgItem(m_dialog, 1001)), g_log.initFocus);
    EXPECT_EQ(1234, g_log.initParam);
    EXPECT_EQ(GetDlgItem(m_dialog, 1001), GetFocus()) << "TRUE gives the focus to the first tab stop";
    char caption[32];
    SendMessageA(m_dialog, WM_GETTEXT, sizeof caption, reinterpret_cast<LPARAM>(caption));
    EXPECT_STREQ("Keyboard", caption);
    EXPECT_EQ(1001, GetDlgCtrlID(GetDlgItem(m_dialog, 1001)));
    EXPECT_EQ(nullptr, GetDlgItem(m_dialog, 4242));
    // The last error belongs to the failed lookup just above, so no other call may come between
    // the two lines.
    EXPECT_EQ(DWORD(ERROR_CONTROL_ID_NOT_FOUND), GetLastError());
    EXPECT_EQ(m_dialog, GetParent(GetDlgItem(m_dialog, 1)));
    // The icon static holds the icon its template text names.
    QvImageInfo icon{};
    ASSERT_TRUE(QvGetImageInfo(reinterpret_cast<HANDLE>(SendDlgItemMessageA(m_dialog, 1006, STM_GETIMAGE, IMAGE_ICON, 0)), &icon));
    // "#128" is the textual form of the integer resource id 128.
    EXPECT_EQ("#128", icon.key);
    EXPECT_EQ("quorvane.ico", icon.file);

    // The first dialog and its focus are removed so that the empty focus checked at the end can
    // only come from the second creation.
    DestroyWindow(m_dialog);
    SetFocus(NULL);
    g_log.initResult = FALSE;
    Modeless(MAKEINTRESOURCE(200));
    EXPECT_EQ(nullptr, GetFocus()) << "FALSE leaves the focus to the procedure";
}

// The keyboard of the dialog manager: from the control with the focus, a key
// moves the focus or sends a command.
struct KeyCase {
    int from;
    int key;
    bool shift;
    int focus;     // the control with the focus afterwards
    int command;   // the command the dialog got, 0 for none
};

// Tabs, arrows, Enter and Escape are tried from a given control, one row at a time. The arrow rows
// expect both a new focus and a command, because moving within a radio group also chooses the
// button.
TEST_F(Dialogs, KeyboardMovesFocusAndChoosesButtons)
{
    const KeyCase cases[] = {
        {1001, VK_TAB, false, 1002, 0},      // into the radio group
        {1002, VK_TAB, false, 1004, 0},      // the group's second button is no stop
        {1004, VK_TAB, false, 1, 0},         // the disabled edit is skipped
        {2, VK_TAB, false, 1001, 0},         // round to the first
        {1001, VK_TAB, true, 2, 0},          // Shift+Tab goes back
        {1002, VK_DOWN, false, 1003, 1003},  // arrows choose within the group
        {1003, VK_DOWN, false, 1002, 1002},
        {1001, VK_RETURN, false, 1001, IDOK},
        {2, VK_RETURN, false, 2, IDCANCEL},  // a push button with the focus is the one Enter presses
        {1004, VK_ESCAPE, false, 1004, IDCANCEL},
    };
    // A fresh dialog per row, since the IDCANCEL rows call EndDialog and the arrow rows change
    // which radio button is checked.
    for (const KeyCase& c : cases) {
        Modeless(MAKEINTRESOURCE(200));
        SetFocus(GetDlgItem(m_dialog, c.from));
        // Drops whatever the focus change itself reported, leaving only the commands of the key.
        g_log.commands.clear();
        // The key message holds no modifier, so Shift is set in the key state and released again
        // before the next row.
        QvSetKeyState(VK_SHIFT, c.shift);
        Key(c.key);
        QvSetKeyState(VK_SHIFT, false);
        EXPECT_EQ(GetDlgItem(m_dialog, c.focus), GetFocus()) << "key " << c.key << " from " << c.from;
        // Compares the whole list, so a command sent twice fails as well; 0 in the table stands
        // for an empty list.
        EXPECT_EQ(c.command ? std::vector<int>{c.command} : std::vector<int>{}, g_log.commands)
            << "key " << c.key << " from " << c.from;
        DestroyWindow(m_dialog);
    }
}

TEST_F(Dialogs, DefaultButtonDecidesWhatEnterPresses)
{
    Modeless(MAKEINTRESOURCE(200));
    // The reply packs the button's id in the low word and DC_HASDEFID in the high word.
    EXPECT_EQ(MAKELONG(IDOK, DC_HASDEFID), SendMessageA(m_dialog, DM_GETDEFID, 0, 0));
    SendMessageA(m_dialog, DM_SETDEFID, IDCANCEL, 0);
    // BS_TYPEMASK strips the other style bits. Changing the default has to take the default look
    // from the old button as well as give it to the new one.
    EXPECT_EQ(BS_PUSHBUTTON, GetWindowLongA(GetDlgItem(m_dialog, IDOK), GWL_STYLE) & BS_TYPEMASK);
    EXPECT_EQ(BS_DEFPUSHBUTTON, GetWindowLongA(GetDlgItem(m_dialog, IDCANCEL), GWL_STYLE) & BS_TYPEMASK);
    // The focus is on 1001, which is no push button, so Enter goes to the default button.
    Key(VK_RETURN);
    EXPECT_EQ(std::vector<int>{IDCANCEL}, g_log.commands);
    g_log.commands.clear();
    // Cancel is now both the default button and the target of Escape, so disabling it must silence
    // both keys. Key still expects the dialog to take them.
    EnableWindow(GetDlgItem(m_dialog, IDCANCEL), FALSE);
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    EXPECT_TRUE(g_log.commands.empty()) << "a disabled default button is not pressed";

    // Without a default push button Enter means IDOK.
    DestroyWindow(m_dialog);
    Modeless("choice");
    // Without DC_HASDEFID in the high word the whole reply is 0.
    EXPECT_EQ(0, SendMessageA(m_dialog, DM_GETDEFID, 0, 0));
    SetFocus(GetDlgItem(m_dialog, 1078));
    g_log.commands.clear();   // the combo box's CBN_SETFOCUS
    Key(VK_RETURN);
    EXPECT_EQ(std::vector<int>{IDOK}, g_log.commands);
}

TEST_F(Dialogs, ModalDialogEndsWithItsResultAndFreesItsOwner)
{
    HWND owner = CreateWindowExA(0, "EDIT", "owner", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    // Statics carry the handles because a lambda used as a dialog procedure cannot capture
    // anything.
    static HWND s_owner;
    static BOOL s_ownerEnabledDuring;
    static HWND s_dialog;
    s_owner = owner;
    const INT_PTR result = DialogBoxParamA(NULL, MAKEINTRESOURCE(200), owner, [](HWND dialog, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        if (m == WM_INITDIALOG) {
            s_dialog = dialog;
            // Waits in the queue until WM_INITDIALOG has returned and the modal loop runs. The
            // loop then turns Enter on 1001 into a click of the default button, IDOK.
            PostMessageA(GetDlgItem(dialog, 1001), WM_KEYDOWN, VK_RETURN, 0);
        }
        if (m == WM_COMMAND && LOWORD(w) == IDOK) {
            // Has to be read before EndDialog, which enables the owner again.
            s_ownerEnabledDuring = IsWindowEnabled(s_owner);
            EndDialog(dialog, 77);
            return TRUE;
        }
        return FALSE;
    }, 0);
    // 77 is no button id, so it can only be the value handed to EndDialog.
    EXPECT_EQ(77, result) << "Enter went through the loop's IsDialogMessage to the procedure";
    EXPECT_FALSE(s_ownerEnabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(s_dialog));
    DestroyWindow(owner);
}

TEST_F(Dialogs, NestedModalDialogInsideATimerHandler)
{
    // On the test tick count: the timer is due because the clock says so.
    const ULONGLONG start = 100000;
    QvSetTestTicks(&start);
    g_nestedResult = 0;
    const INT_PTR result = DialogBoxParamA(NULL, MAKEINTRESOURCE(200), NULL, [](HWND dialog, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m == WM_INITDIALOG) {
            SetTimer(dialog, 1, 250, NULL);
            // The timer set at 100000 falls due at 100250; moving the clock to 100300 makes it due
            // without any real waiting.
            const ULONGLONG due = 100300;
            QvSetTestTicks(&due);
        }
        if (m == WM_TIMER) {
            // Must come before the nested dialog. The inner loop dispatches timers of the outer
            // window too, so a live timer could open yet another dialog from within the first.
            KillTimer(dialog, 1);
            // Called directly, not posted, so that the inner loop really runs inside the handling
            // of WM_TIMER.
            return RecordingProcedure(dialog, kRunNested, 0, 0);
        }
        return RecordingProcedure(dialog, m, w, l);
    }, 0);
    // The tick count is shared by the whole process, so the test's one is withdrawn once the loop
    // has ended.
    QvSetTestTicks(NULL);
    EXPECT_EQ(5, g_nestedResult);
    EXPECT_EQ(9, result);
}

TEST_F(Dialogs, NestedModalDialogInsideAMessageHandler)
{
    m_dialog = NULL;
    g_nestedResult = 0;
    // Here kRunNested comes through the outer loop as a posted message. The inner dialog ends with
    // 5 first, and only then is the message queued that ends the outer one with 9.
    const INT_PTR result = DialogBoxParamA(NULL, MAKEINTRESOURCE(200), NULL, [](HWND dialog, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m == WM_INITDIALOG)
            PostMessageA(dialog, kRunNested, 0, 0);
        return RecordingProcedure(dialog, m, w, l);
    }, 0);
    EXPECT_EQ(5, g_nestedResult);
    EXPECT_EQ(9, result);
}

// The ways a modal dialog cannot start or ends without EndDialog.
TEST_F(Dialogs, ModalFailuresGiveTheWindowsResults)
{
    EXPECT_EQ(-1, DialogBoxParamA(NULL, MAKEINTRESOURCE(999), NULL, RecordingProcedure, 0));
    EXPECT_EQ(DWORD(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());
    // This template exists, but one of the window classes it needs is not registered, so the error
    // differs from that of the missing template 999.
    EXPECT_EQ(-1, DialogBoxParamA(NULL, MAKEINTRESOURCE(201), NULL, RecordingProcedure, 0));
    EXPECT_EQ(DWORD(ERROR_CANNOT_FIND_WND_CLASS), GetLastError());
    // An invalid owner gives 0, not the -1 of the other failures, so a caller has to treat both as
    // a dialog that did not run.
    EXPECT_EQ(0, DialogBoxParamA(NULL, MAKEINTRESOURCE(200), reinterpret_cast<HWND>(UINT_PTR(0x7FFF0)),
                                 RecordingProcedure, 0));
    EXPECT_EQ(DWORD(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    EXPECT_FALSE(EndDialog(reinterpret_cast<HWND>(UINT_PTR(0x7FFF0)), 1));

    // The owner destroyed from within the dialog: the loop ends, nothing is left.
    static HWND s_owner;
    static HWND s_dialog;
    s_owner = CreateWindowExA(0, "EDIT", "owner", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    EXPECT_EQ(-1, DialogBoxParamA(NULL, MAKEINTRESOURCE(200), s_owner, [](HWND dialog, UINT m, WPARAM, LPARAM) -> INT_PTR {
        if (m == WM_INITDIALOG) {
            s_dialog = dialog;
            // Posted so that the owner is destroyed from inside the running loop and not during
            // creation.
            PostMessageA(dialog, kEndWith, 0, 0);
        }
        // Destroying an owner destroys the windows it owns, this dialog among them. No EndDialog
        // supplied a result, hence the -1.
        if (m == kEndWith)
            DestroyWindow(s_owner);
        return FALSE;
    }, 0));
    EXPECT_FALSE(IsWindow(s_dialog));

    // WM_QUIT ends the dialog and is left for the loop outside.
    EXPECT_EQ(-1, DialogBoxParamA(NULL, MAKEINTRESOURCE(200), NULL, [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR {
        if (m == WM_INITDIALOG)
            PostQuitMessage(3);
        return FALSE;
    }, 0));
    MSG message{};
    bool quit = false;
    // Takes WM_QUIT out of the queue, skipping up to 15 other messages before it. Left there, it
    // would end the next modal loop at once.
    for (int i = 0; i < 16 && !quit && PeekMessageA(&message, NULL, 0, 0, PM_REMOVE); ++i)
        quit = message.message == WM_QUIT && message.wParam == 3;
    EXPECT_TRUE(quit);
}

TEST_F(Dialogs, ItemHelpersReadAndSetControls)
{
    Modeless(MAKEINTRESOURCE(200));
    EXPECT_TRUE(SetDlgItemTextA(m_dialog, 1001, "hello"));
    // Deliberately short: "hello" is cut to three characters and the terminator, and the returned
    // length leaves the terminator out.
    char text[4];
    EXPECT_EQ(3u, GetDlgItemTextA(m_dialog, 1001, text, sizeof text));
    EXPECT_STREQ("hel", text);
    EXPECT_EQ(0u, GetDlgItemTextA(m_dialog, 4242, text, sizeof text));
    // A failed read must empty the buffer, which still held "hel".
    EXPECT_STREQ("", text);

    // Checks 1003 and clears the rest of the range from 1002 to 1003.
    EXPECT_TRUE(CheckRadioButton(m_dialog, 1002, 1003, 1003));
    EXPECT_EQ(0u, IsDlgButtonChecked(m_dialog, 1002));
    EXPECT_EQ(1u, IsDlgButtonChecked(m_dialog, 1003));
    EXPECT_TRUE(CheckDlgButton(m_dialog, 1004, BST_CHECKED));
    EXPECT_EQ(1u, IsDlgButtonChecked(m_dialog, 1004));
    EXPECT_FALSE(CheckDlgButton(m_dialog, 4242, BST_CHECKED));
    EXPECT_TRUE(g_log.commands.empty()) << "setting a check is no click";

    // Leading blanks are accepted, but a trailing letter spoils the whole number and a minus sign
    // counts only when signed. The limits are tried on both sides: 4294967295 still fits a UINT
    // and 4294967296 does not, and for signed numbers -2147483648 fits while 2147483648 does not.
    const struct { const char* text; BOOL isSigned; UINT value; BOOL translated; } numbers[] = {
        {"  42", FALSE, 42, TRUE},        {"-5", TRUE, UINT(-5), TRUE},      {"-5", FALSE, 0, FALSE},
        {"12ab", FALSE, 0, FALSE},        {"", FALSE, 0, FALSE},             {"4294967295", FALSE, 4294967295u, TRUE},
        {"4294967296", FALSE, 0, FALSE},  {"2147483648", TRUE, 0, FALSE},    {"-2147483648", TRUE, UINT(INT_MIN), TRUE},
    };
    for (const auto& n : numbers) {
        SetDlgItemTextA(m_dialog, 1001, n.text);
        // Neither TRUE nor FALSE, so a call that leaves the flag untouched is noticed.
        BOOL translated = 2;
        EXPECT_EQ(n.value, GetDlgItemInt(m_dialog, 1001, &translated, n.isSigned)) << n.text;
        EXPECT_EQ(n.translated, translated) << n.text;
    }
    SetDlgItemInt(m_dialog, 1001, UINT(-7), TRUE);
    GetDlgItemTextA(m_dialog, 1001, text, sizeof text);
    EXPECT_STREQ("-7", text);

    // Dialog units of the template's 8-point font as Windows measures it: 4
    // across are the average width of its 52 letters, 8 down its height.
    HDC dc = CreateCompatibleDC(NULL);
    LOGFONTA logFont{};
    // A negative height asks for the character height without internal leading. At 96 dots per
    // inch, 8 points give 8 * 96 / 72, rounded to 11.
    logFont.lfHeight = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
    logFont.lfWeight = FW_NORMAL;
    std::strcpy(logFont.lfFaceName, "MS Shell Dlg");
    HFONT font = CreateFontIndirectA(&logFont);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE letters{};
    TEXTMETRICA metrics{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters));
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    // Twice the average width, halved with rounding. A total of 338 gives 338 / 26 = 13 and (13 +
    // 1) / 2 = 7, the rounded form of 6.5.
    const LONG baseX = (letters.cx / 26 + 1) / 2;
    const LONG baseY = metrics.tmHeight;
    // Multiples of 4 across and 8 down map to whole base units, so rounding cannot blur the
    // comparison.
    RECT rect{4, 8, 8, 16};
    ASSERT_TRUE(MapDialogRect(m_dialog, &rect));
    EXPECT_EQ(baseX, rect.left);
    EXPECT_EQ(baseY, rect.top);
    EXPECT_EQ(2 * baseX, rect.right);
    EXPECT_EQ(2 * baseY, rect.bottom);
    // Only a dialog has base units of its own; a control is refused.
    EXPECT_FALSE(MapDialogRect(GetDlgItem(m_dialog, 1001), &rect));
}

TEST_F(Dialogs, DisabledControlIsNoTabStop)
{
    Modeless(MAKEINTRESOURCE(200));
    HWND edit = GetDlgItem(m_dialog, 1001);
    ASSERT_EQ(edit, GetFocus());
    // EnableWindow returns whether the window was disabled before the call, not whether the call
    // worked.
    EXPECT_FALSE(EnableWindow(edit, FALSE));
    EXPECT_TRUE(EnableWindow(edit, FALSE)) << "it was disabled already";
    EXPECT_EQ(GetDlgItem(m_dialog, 1002), GetNextDlgTabItem(m_dialog, NULL, FALSE));
    EXPECT_TRUE(EnableWindow(edit, TRUE));
    EXPECT_EQ(edit, GetNextDlgTabItem(m_dialog, NULL, FALSE));
}

TEST_F(Dialogs, AHiddenControlShownBecomesATabStopAndIsPainted)
{
    Modeless("HOLD");
    HWND check = GetDlgItem(m_dialog, 1010);
    HWND pin = GetDlgItem(m_dialog, 1011);
    ASSERT_NE(nullptr, pin);
    EXPECT_FALSE(IsWindowVisible(pin));
    EXPECT_EQ(GetDlgItem(m_dialog, IDOK), GetNextDlgTabItem(m_dialog, check, FALSE));
    // ShowWindow likewise returns the earlier state, so the first show gives FALSE and the later
    // hide gives TRUE.
    EXPECT_FALSE(ShowWindow(pin, SW_SHOW)) << "it was hidden";
    EXPECT_TRUE(IsWindowVisible(pin));
    EXPECT_EQ(pin, GetNextDlgTabItem(m_dialog, check, FALSE));
    // The snapshot records drawing as text, in which a painted control appears with its class and
    // id.
    HDC dc = QvSnapshotDC(m_dialog);
    const std::string picture = QvGdiDisplayList(dc);
    DeleteDC(dc);
    EXPECT_NE(std::string::npos, picture.find("Window EDIT 1011")) << picture;
    EXPECT_TRUE(ShowWindow(pin, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(pin));
}

TEST_F(Dialogs, PageDialogIsAChildOfItsSheet)
{
    HWND sheet = CreateDialogParamA(NULL, MAKEINTRESOURCE(200), NULL, RecordingProcedure, 0);
    // The template's own style makes this dialog a child, so the sheet is its parent and not its
    // owner.
    HWND page = CreateDialogParamA(NULL, MAKEINTRESOURCE(132), sheet, RecordingProcedure, 0);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(sheet, GetParent(page));
    // A top-level dialog made for a window has it as its owner; a child has none.
    HWND owned = CreateDialogParamA(NULL, MAKEINTRESOURCE(200), sheet, RecordingProcedure, 0);
    ASSERT_NE(nullptr, owned);
    EXPECT_EQ(sheet, GetWindow(owned, GW_OWNER));
    EXPECT_EQ(nullptr, GetWindow(owned, 0)) << "no other command";
    EXPECT_EQ(nullptr, GetWindow(page, GW_OWNER));
    EXPECT_EQ(nullptr, GetWindow(sheet, GW_OWNER));
    DestroyWindow(owned);
    // Tab order enters the page (WS_EX_CONTROLPARENT) after the sheet's own controls.
    m_dialog = sheet;
    // Control 2 is the last tab stop of the sheet itself, so the next Tab has to leave the sheet's
    // controls.
    SetFocus(GetDlgItem(sheet, 2));
    // The controls of a hidden page are no tab stops, so the page has to count as visible.
    SetWindowLongA(page, GWL_STYLE, GetWindowLongA(page, GWL_STYLE) | WS_VISIBLE);
    Key(VK_TAB);
    // The control is looked up on the page, because GetDlgItem searches direct children only.
    EXPECT_EQ(GetDlgItem(page, 1015), GetFocus());
}

// A control of the tests' own class: answers WM_GETDLGCODE as told and
// keeps the keys and characters it gets.
struct TKeyTaker {
    LRESULT code = 0;
    std::vector<std::string> heard;   // "code <key> <message of the MSG>", "down <key>", "char <character>"
};
// Replaced for each row, which sets the answer and empties the record together.
TKeyTaker g_taker;

LRESULT CALLBACK KeyTakerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE: {
        // The dialog manager passes the message in question, or NULL when it asks in general,
        // which is recorded as 0. A Tab key down thus reads "code 9 256" and its character "code 9
        // 258".
        const auto* asked = reinterpret_cast<const MSG*>(lParam);
        g_taker.heard.push_back("code " + std::to_string(wParam) + " " + std::to_string(asked ? asked->message : 0));
        return g_taker.code;
    }
    case WM_KEYDOWN: g_taker.heard.push_back("down " + std::to_string(wParam)); return 0;
    case WM_CHAR: g_taker.heard.push_back("char " + std::to_string(wParam)); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The dialog asks the control with the focus before it takes Tab, the
// arrows, Enter or Escape; what the control wants reaches it, character and
// all, through the dialog's loop.
TEST_F(Dialogs, TheFocusedControlsDialogCodeDecidesWhoTakesAKey)
{
    // A class name can be registered only once in a process, so a static keeps the registration
    // from being repeated when the test runs again.
    static const bool registered = [] {
        WNDCLASSA takerClass{};
        takerClass.lpfnWndProc = KeyTakerProcedure;
        takerClass.lpszClassName = "QvKeyTaker";
        return RegisterClassA(&takerClass) != 0;
    }();
    ASSERT_TRUE(registered);
    struct TCase {
        LRESULT code;
        int key;
        bool shift;
        std::vector<std::string> heard;   // after the WM_GETDLGCODE of the key down
        int focus;                        // 0: the control kept it
        int command;
    };
    const std::string tab = std::to_string(VK_TAB), enter = std::to_string(VK_RETURN),
                      escape = std::to_string(VK_ESCAPE), down = std::to_string(VK_DOWN);
    // 6 is DLGC_WANTTAB and DLGC_WANTMESSAGE together, and 0x8006 adds a bit that, as the 0x8000
    // row shows, wins no Tab by itself. Wanting Tab does not extend to Enter, which still becomes
    // IDOK. The down arrow yields no character, so only its key down is heard.
    const TCase cases[] = {
        {0, VK_TAB, false, {}, 1001, 0},
        {0, VK_TAB, true, {}, IDCANCEL, 0},
        {DLGC_WANTTAB, VK_TAB, false, {"down " + tab, "code 9 258", "char 9"}, 0, 0},
        {0x8006, VK_TAB, false, {"down " + tab, "code 9 258", "char 9"}, 0, 0},
        {0x8000, VK_TAB, false, {}, 1001, 0},
        {DLGC_WANTTAB, VK_RETURN, false, {}, 0, IDOK},
        {6, VK_RETURN, false, {"down " + enter, "code 13 258", "char 13"}, 0, 0},
        {DLGC_WANTMESSAGE, VK_ESCAPE, false, {"down " + escape, "code 27 258", "char 27"}, 0, 0},
        {0, VK_ESCAPE, false, {}, 0, IDCANCEL},
        {DLGC_WANTARROWS, VK_DOWN, false, {"down " + down}, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " key " + std::to_string(c.key) + (c.shift ? " shifted" : ""));
        Modeless(MAKEINTRESOURCE(200));
        // Created after the template's controls, so it is last in the tab order: Tab wraps round
        // to 1001 and Shift+Tab goes back to IDCANCEL.
        HWND taker = CreateWindowExA(0, "QvKeyTaker", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10, m_dialog,
                                     HMENU(1099), NULL, NULL);
        SetFocus(taker);
        g_log.commands.clear();
        g_taker = TKeyTaker{c.code, {}};
        QvSetKeyState(VK_SHIFT, c.shift);
        ASSERT_TRUE(QvUiKey(taker, WPARAM(c.key)));
        MSG message;
        // Works like a dialog's message loop until the queue is empty. A character made from the
        // key is queued behind it and read in a later round.
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
            if (!IsDialogMessageA(m_dialog, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        QvSetKeyState(VK_SHIFT, false);
        ASSERT_FALSE(g_taker.heard.empty());
        // The question about the key down has to come first. It is checked here and left out of
        // the comparison below, so the table lists only what follows it.
        EXPECT_EQ("code " + std::to_string(c.key) + " " + std::to_string(WM_KEYDOWN), g_taker.heard[0]);
        EXPECT_EQ(c.heard, std::vector<std::string>(g_taker.heard.begin() + 1, g_taker.heard.end()));
        EXPECT_EQ(c.focus ? GetDlgItem(m_dialog, c.focus) : taker, GetFocus());
        EXPECT_EQ(c.command ? std::vector<int>{c.command} : std::vector<int>{}, g_log.commands);
        DestroyWindow(m_dialog);
    }
}

// The tab order from any control, a stop or not, and from none.
TEST_F(Dialogs, NextTabItemSearchesFromTheControlsPlace)
{
    // One dialog serves all the rows, because GetNextDlgTabItem only searches and does not move
    // the focus.
    Modeless(MAKEINTRESOURCE(200));
    struct TCase {
        int from;   // 0: none
        BOOL previous;
        int next;
    };
    // The start may be something Tab would not stop at: 1000 is not a stop, 1005 is disabled and
    // 1003 is the second button of its group. Searches running off either end wrap round, so going
    // back from 1000 reaches IDCANCEL.
    const TCase cases[] = {
        {0, FALSE, 1001},   {0, TRUE, IDCANCEL}, {1000, FALSE, 1001}, {1000, TRUE, IDCANCEL},
        {1003, FALSE, 1004}, {1003, TRUE, 1002},  {1005, FALSE, IDOK}, {1005, TRUE, 1004},
        {IDCANCEL, FALSE, 1001},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.previous ? " back" : " on"));
        EXPECT_EQ(GetDlgItem(m_dialog, c.next),
                  GetNextDlgTabItem(m_dialog, c.from ? GetDlgItem(m_dialog, c.from) : NULL, c.previous));
    }
    // A window inside a control of its own, as a custom control's inner box,
    // steps from the control's place.
    HWND inner = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10,
                                 GetDlgItem(m_dialog, 1003), NULL, NULL, NULL);
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(GetDlgItem(m_dialog, 1004), GetNextDlgTabItem(m_dialog, inner, FALSE));
    EXPECT_EQ(GetDlgItem(m_dialog, 1002), GetNextDlgTabItem(m_dialog, inner, TRUE));
}

TEST(Resources, LoadStringCutsToTheBufferAndFailsForMissingIds)
{
    char whole[32];
    EXPECT_EQ(14, LoadStringA(NULL, 3, whole, sizeof whole));
    EXPECT_STREQ("Save changes ?", whole);
    char buffer[8];
    // Eight bytes hold seven characters and the terminator, and the result counts the characters
    // copied.
    EXPECT_EQ(7, LoadStringA(GetModuleHandleA(NULL), 22, buffer, sizeof buffer));
    EXPECT_STREQ("&Quit..", buffer);
    EXPECT_EQ(0, LoadStringA(NULL, 4, buffer, sizeof buffer));
    EXPECT_EQ(DWORD(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());
    EXPECT_STREQ("", buffer);
    EXPECT_NE(nullptr, LoadCursorA(NULL, IDC_ARROW));
    EXPECT_EQ(LoadIconA(NULL, IDI_APPLICATION), LoadIconA(NULL, IDI_APPLICATION));
    // A NULL instance means the system's own resources, so numbers that belong to the module are
    // not found there.
    EXPECT_EQ(nullptr, LoadIconA(NULL, MAKEINTRESOURCE(128))) << "the system has no icon 128";
    EXPECT_EQ(nullptr, LoadIconA(GetModuleHandleA(NULL), MAKEINTRESOURCE(129)));
}


TEST(Resources, TheCursorIsTheLastOneSetAndACopyIsValid)
{
    const HCURSOR arrow = LoadCursorA(NULL, IDC_ARROW);
    const HCURSOR link = LoadCursorA(GetModuleHandleA(NULL), MAKEINTRESOURCE(106));
    ASSERT_NE(nullptr, link);
    // The copy belongs to the test, which destroys it at the end.
    const HCURSOR copy = CopyCursor(link);
    EXPECT_NE(nullptr, copy);
    EXPECT_EQ(nullptr, CopyCursor(NULL));
    EXPECT_EQ(arrow, GetCursor()) << "the arrow at the start";
    EXPECT_EQ(arrow, SetCursor(copy));
    EXPECT_EQ(copy, GetCursor());
    EXPECT_EQ(copy, SetCursor(NULL));
    EXPECT_EQ(nullptr, GetCursor()) << "no cursor";
    // The arrow is put back first, so the destroyed copy is not the current cursor and later tests
    // start from the arrow.
    SetCursor(arrow);
    EXPECT_TRUE(DestroyCursor(copy));
}

} // namespace
