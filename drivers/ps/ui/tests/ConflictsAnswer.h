#pragma once
// The next conflicts dialog a call opens, read and answered from inside its
// modal loop: a message posted to a window of the test's own before the
// call is dispatched by the dialog's loop once the dialog is up. A call
// that opens no dialog leaves the message to Take, which finds none.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"

// What the answer met: the dialog's caption and the list's rows, each with
// its five texts and its item data, and the row with the focus state.
struct TConflictsSeen {
    bool shown = false;
    std::string caption;
    std::vector<std::vector<std::string>> rows;
    std::vector<LPARAM> records;
    int focused = -1;
};

class CConflictsAnswer
{
public:
    CConflictsAnswer()
    {
        WNDCLASSA answerClass = {};
        answerClass.lpfnWndProc = &Procedure;
        answerClass.lpszClassName = kClass;
        RegisterClassA(&answerClass);
        m_window = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(m_window, GWLP_USERDATA, LONG_PTR(this));
    }
    ~CConflictsAnswer()
    {
        QvUiPumpUntilIdle();
        DestroyWindow(m_window);
        UnregisterClassA(kClass, nullptr);
    }
    CConflictsAnswer(const CConflictsAnswer&) = delete;
    CConflictsAnswer& operator=(const CConflictsAnswer&) = delete;

    // The button the user presses in the next dialog, after look (when
    // given) has seen the dialog.
    void Arm(int button, std::function<void(HWND)> look = {})
    {
        m_button = button;
        m_look = std::move(look);
        m_seen = TConflictsSeen();
        PostMessageA(m_window, WM_APP, 0, 0);
    }
    // What the armed answer met, once the thread's messages have run.
    TConflictsSeen Take()
    {
        QvUiPumpUntilIdle();
        TConflictsSeen seen = m_seen;
        m_seen = TConflictsSeen();
        return seen;
    }

    static std::string CellText(HWND list, int row, int column)
    {
        char text[300] = {};
        LVITEMA item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(row), LPARAM(&item));
        return text;
    }

private:
    static constexpr const char* kClass = "QvTestConflictsAnswer";

    // The newest dialog of the thread that takes input: the modal one on top.
    static HWND TopDialog()
    {
        HWND dialog = nullptr;
        for (HWND found = QvUiFind(nullptr, -1, WC_DIALOG, nullptr); found;
             found = FindWindowExA(nullptr, found, WC_DIALOG, nullptr))
            if ((GetWindowLongA(found, GWL_STYLE) & WS_CHILD) == 0 && IsWindowEnabled(found))
                dialog = found;
        return dialog;
    }

    void Answer()
    {
        HWND dialog = TopDialog();
        if (!dialog)
            return;
        m_seen.shown = true;
        char caption[128] = {};
        GetWindowTextA(dialog, caption, sizeof(caption));
        m_seen.caption = caption;
        HWND list = GetDlgItem(dialog, 2551);
        const int rows = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < rows; ++row) {
            std::vector<std::string> texts;
            for (int column = 0; column < 5; ++column)
                texts.push_back(CellText(list, row, column));
            m_seen.rows.push_back(texts);
            LVITEMA item = {};
            item.mask = LVIF_PARAM;
            item.iItem = row;
            SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&item));
            m_seen.records.push_back(item.lParam);
        }
        m_seen.focused = int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
        if (m_look)
            m_look(dialog);
        // A look that closed the dialog leaves nothing to press; a button the
        // dialog lacks cancels it, so that its loop cannot hold the case.
        if (IsWindow(dialog) && IsWindowEnabled(dialog) && !QvUiClick(GetDlgItem(dialog, m_button)))
            EndDialog(dialog, IDCANCEL);
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_APP) {
            if (auto* answer = reinterpret_cast<CConflictsAnswer*>(GetWindowLongPtrA(window, GWLP_USERDATA)))
                answer->Answer();
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
    int m_button = IDCANCEL;
    std::function<void(HWND)> m_look;
    TConflictsSeen m_seen;
};
