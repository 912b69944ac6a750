// The advanced paper dialog as the paper page runs it: on a copy of the
// sheet's record, taken back only after OK and a change; its controls from
// the DEVMODE, its help, and its picture.
#include "LanguageModule.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ModalAnswer.h"
#include "platform/gdi/Snapshot.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "ui/AdvancedPaper.h"
#include "ui/SpinControl.h"
#include "ui/UiData.h"

namespace {

// Controls of dialog template 2580. SCALING is a compound control: the typed text sits in a child
// edit reached through HLVSCROLL_EDIT_ID, and its number is asked with HLVSCROLL_GET_VALUE.
enum : int { SUBSTITUTION = 2581, PRINTER_MARGINS = 2584, NO_MARGINS = 2585, SCALING = 2380 };

// What the user does in the dialog before pressing its button.
using TDialogScript = std::function<void(HWND dialog)>;

// The page that owns the dialog.
LRESULT CALLBACK OwningPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Sets the modified flag after the text, because text put in by a program does not mark an edit as
// changed the way typing does.
void TypeScaling(HWND dialog, const char* text)
{
    HWND edit = GetDlgItem(GetDlgItem(dialog, SCALING), HLVSCROLL_EDIT_ID);
    SetWindowTextA(edit, text);
    SendMessageA(edit, EM_SETMODIFY, TRUE, 0);
}

// CB_SETCURSEL sends no CBN_SELCHANGE to the dialog, so the cases show that OK picks up the list's
// current item without that notification.
void ChooseSubstitution(HWND dialog, int kind)
{
    SendDlgItemMessageA(dialog, SUBSTITUTION, CB_SETCURSEL, WPARAM(kind), 0);
}

class AdvancedPaper : public LanguageModuleCase
{
protected:
    void SetUp() override
    {
        LanguageModuleCase::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before going on.
        if (HasFatalFailure())
            return;
        WNDCLASSA pageClass = {};
        pageClass.lpszClassName = "QvAdvancedPaperPage";
        pageClass.lpfnWndProc = OwningPage;
        ASSERT_TRUE(RegisterClassA(&pageClass));
        m_page = CreateWindowExA(0, "QvAdvancedPaperPage", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(nullptr, m_page);
        // The record is plain memory without initial values. Both marks then point at the record
        // itself, which the run test checks again after each dialog.
        std::memset(&m_uiData, 0, sizeof(m_uiData));
        m_uiData.startMark = m_uiData.endMark = &m_uiData;
        m_uiData.mayChange = 1;
        m_uiData.devMode.dm.dmScale = 80;
        m_uiData.devMode.subForms = 1;
        // A bit other than PSDM_MARGINS, set so that the run test can tell that the dialog leaves
        // the other option flags alone.
        m_uiData.devMode.optionFlags = 0x4;
        // Empties both recorders, so that what a test takes later comes from its own dialogs.
        QvTakeMessageBoxes();
        QvTakeHelpRequests();
    }
    void TearDown() override
    {
        // The window goes before its class, since a class with a living window cannot be
        // unregistered.
        if (m_page)
            DestroyWindow(m_page);
        UnregisterClassA("QvAdvancedPaperPage", nullptr);
        QvTakeMessageBoxes();
        QvTakeHelpRequests();
        LanguageModuleCase::TearDown();
    }

    // The answer is armed first because RunAdvancedPaper returns only when the dialog has ended.
    // The button is posted, not sent, so the modal loop handles it after the script has finished.
    // Capturing the script by reference is sound, as it outlives the call.
    BOOL Run(const TDialogScript& script, int button)
    {
        // The script played and the button pressed inside the dialog's modal loop.
        CModalAnswer answer;
        answer.Arm([&script, button](HWND dialog) {
            if (script)
                script(dialog);
            PostMessageA(dialog, WM_COMMAND, WPARAM(button), 0);
        });
        return RunAdvancedPaper(m_page, &m_uiData);
    }

    HWND m_page = nullptr;
    UiData m_uiData;
};

// One run: what the user does and presses, then the expected return value and the expected state
// of the page's record. A null script presses the button at once.
struct TRunCase {
    const char* name;
    TDialogScript script;
    int button;
    BOOL changed;
    WORD subForms;
    bool noMargins;
    short scale;
};

TEST_F(AdvancedPaper, ThePageTakesTheCopyOnlyAfterOkAndAChange)
{
    const auto everything = [](HWND dialog) {
        ChooseSubstitution(dialog, 5);
        // Sent to the dialog as the button's notification; the zero high word is BN_CLICKED.
        SendMessageA(dialog, WM_COMMAND, NO_MARGINS, 0);
        TypeScaling(dialog, "250");
    };
    // A scaling out of range is dropped by itself. Typing 5 alone ends with FALSE and 80 kept,
    // while 401 together with substitution 7 ends with TRUE, subForms 7 and the scaling still 80.
    const TRunCase cases[] = {
        {.name = "cancel after changes", .script = everything, .button = IDCANCEL, .changed = FALSE, .subForms = 1,
         .noMargins = false, .scale = 80},
        {.name = "ok without a change", .script = nullptr, .button = IDOK, .changed = FALSE, .subForms = 1,
         .noMargins = false, .scale = 80},
        {.name = "ok with changes", .script = everything, .button = IDOK, .changed = TRUE, .subForms = 5,
         .noMargins = true, .scale = 250},
        {.name = "ok with the scaling out of range", .script = [](HWND dialog) { TypeScaling(dialog, "5"); },
         .button = IDOK, .changed = FALSE, .subForms = 1, .noMargins = false, .scale = 80},
        {.name = "ok with the scaling out of range and another change",
         .script = [](HWND dialog) {
             TypeScaling(dialog, "401");
             ChooseSubstitution(dialog, 7);
         },
         .button = IDOK, .changed = TRUE, .subForms = 7, .noMargins = false, .scale = 80},
    };
    for (const TRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same settings; without this, "ok with changes" would leave 5,
        // no margins and 250 to the next one.
        m_uiData.devMode.dm.dmScale = 80;
        m_uiData.devMode.subForms = 1;
        m_uiData.devMode.optionFlags = 0x4;
        const PSDEVMODE before = m_uiData.devMode;
        EXPECT_EQ(c.changed, Run(c.script, c.button));
        EXPECT_EQ(c.subForms, m_uiData.devMode.subForms);
        EXPECT_EQ(c.noMargins, (m_uiData.devMode.optionFlags & PSDM_MARGINS) != 0);
        EXPECT_EQ(c.scale, m_uiData.devMode.dm.dmScale);
        EXPECT_EQ(DWORD(0x4), m_uiData.devMode.optionFlags & ~PSDM_MARGINS);
        if (!c.changed) {
            // Compares the whole DEVMODE, so a change to a field the table does not name is caught
            // too.
            EXPECT_EQ(0, std::memcmp(&before, &m_uiData.devMode, sizeof(before)));
        }
        // Copying a working copy back whole, with marks pointing at that copy, would fail here.
        EXPECT_EQ(&m_uiData, m_uiData.startMark) << "the record keeps its own marks";
        // Holds for the scalings out of range as well: they are dropped without a message.
        EXPECT_TRUE(QvTakeMessageBoxes().empty());
    }
}

// The dialog from the DEVMODE, modeless for inspection: its lists, its
// radios, its scaling, what a user who may not change sees, and its help.
TEST_F(AdvancedPaper, DialogShowsTheSettingsAndAnswersHelp)
{
    m_uiData.devMode.subForms = 6;
    m_uiData.devMode.optionFlags = PSDM_MARGINS;
    m_uiData.devMode.dm.dmScale = 125;
    for (const DWORD mayChange : {DWORD(1), DWORD(0)}) {
        SCOPED_TRACE(mayChange);
        m_uiData.mayChange = mayChange;
        // Created directly on the record, without RunAdvancedPaper, so the dialog can be inspected
        // with no modal loop running.
        HWND dialog = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(2580), m_page, fnAdvPaperDlg,
                                         reinterpret_cast<LPARAM>(&m_uiData));
        ASSERT_NE(nullptr, dialog);
        HWND combo = GetDlgItem(dialog, SUBSTITUTION);
        ASSERT_EQ(8, SendMessageA(combo, CB_GETCOUNT, 0, 0));
        for (int item = 0; item < 8; ++item) {
            char text[256] = {}, expected[256] = {};
            SendMessageA(combo, CB_GETLBTEXT, WPARAM(item), (LPARAM)text);
            // The items' texts are consecutive strings, 251 for item 0 up to 258 for item 7. Each
            // item's data equals its position, so subForms 6 must select item 6.
            LoadStringA(GetLangResModule(), UINT(251 + item), expected, sizeof(expected));
            EXPECT_STREQ(expected, text);
            EXPECT_EQ(item, SendMessageA(combo, CB_GETITEMDATA, WPARAM(item), 0));
        }
        EXPECT_EQ(6, SendMessageA(combo, CB_GETCURSEL, 0, 0));
        EXPECT_EQ(UINT(BST_UNCHECKED), IsDlgButtonChecked(dialog, PRINTER_MARGINS));
        EXPECT_EQ(UINT(BST_CHECKED), IsDlgButtonChecked(dialog, NO_MARGINS));
        EXPECT_EQ(125, SendDlgItemMessageA(dialog, SCALING, HLVSCROLL_GET_VALUE, 0, 0));
        EXPECT_EQ(4, SendMessageA(GetDlgItem(GetDlgItem(dialog, SCALING), HLVSCROLL_EDIT_ID), EM_GETLIMITTEXT, 0, 0));
        // With mayChange 0 the same settings are shown, but these controls are all disabled.
        for (int id : {2581, 2582, 2583, 2584, 2585, 2586, 2378, 2380})
            EXPECT_EQ(mayChange != 0, IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE) << id;
        if (mayChange) {
            ShowWindow(dialog, SW_SHOW);
            std::filesystem::create_directories(QV_GALLERY_DIR);
            std::string error;
            EXPECT_TRUE(QvSnapshotWindow(dialog, std::string(QV_GALLERY_DIR) + "/advanced-paper.png", error)) << error;

            // Command 9 is IDHELP, the Help button. It is followed by F1 on the scaling and a
            // context menu on a radio button, and the requests are expected in that order.
            SendMessageA(dialog, WM_COMMAND, 9, 0);
            HELPINFO info = {};
            info.cbSize = sizeof(info);
            info.hItemHandle = GetDlgItem(dialog, SCALING);
            SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            SendMessageA(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetDlgItem(dialog, NO_MARGINS)), 0);
            const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
            ASSERT_EQ(3u, requests.size());
            const struct {
                HWND window;
                UINT command;
            } expected[] = {{dialog, HELP_FINDER},
                            {GetDlgItem(dialog, SCALING), HELP_WM_HELP},
                            {GetDlgItem(dialog, NO_MARGINS), HELP_CONTEXTMENU}};
            // Control id and help topic in turn, ended by a pair of zeros, the form WinHelp takes
            // for HELP_WM_HELP and HELP_CONTEXTMENU.
            const DWORD pairs[] = {2583, 5099, 2584, 5701, 2585, 5702, 2582, 5703, 2581, 5703,
                                   2586, 5703, 2378, 5108, 2386, 5108, 2380, 5108, 0,    0};
            for (size_t index = 0; index < requests.size(); ++index) {
                SCOPED_TRACE(index);
                EXPECT_EQ(expected[index].window, requests[index].window);
                EXPECT_EQ(expected[index].command, requests[index].command);
                // The first request is HELP_FINDER, for which no table is expected.
                if (index > 0) {
                    EXPECT_EQ(0, std::memcmp(pairs, reinterpret_cast<const DWORD*>(requests[index].data),
                                             sizeof(pairs)));
                }
            }
        }
        DestroyWindow(dialog);
    }
}

} // namespace
