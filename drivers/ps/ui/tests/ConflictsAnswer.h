#pragma once
// The next conflicts dialog a call opens, read and answered from inside its
// modal loop. A call that opens no dialog leaves the message to Take, which
// finds none.
#include <functional>
#include <string>
#include <vector>

#include "ModalAnswer.h"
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
    // The button the user presses in the next dialog, after look (when
    // given) has seen the dialog.
    void Arm(int button, std::function<void(HWND)> look = {})
    {
        m_button = button;
        m_look = std::move(look);
        m_seen = TConflictsSeen();
        m_modal.Arm([this](HWND dialog) { Answer(dialog); });
    }
    // What the armed answer met, once the thread's messages have run.
    TConflictsSeen Take()
    {
        QvUiPumpUntilIdle();
        TConflictsSeen seen = m_seen;
        m_seen = TConflictsSeen();
        return seen;
    }

    // The dialog as the user sees it.
    static TConflictsSeen Read(HWND dialog)
    {
        TConflictsSeen seen;
        seen.shown = true;
        char caption[128] = {};
        GetWindowTextA(dialog, caption, sizeof(caption));
        seen.caption = caption;
        HWND list = GetDlgItem(dialog, 2551);
        const int rows = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < rows; ++row) {
            std::vector<std::string> texts;
            for (int column = 0; column < 5; ++column)
                texts.push_back(CellText(list, row, column));
            seen.rows.push_back(texts);
            LVITEMA item = {};
            item.mask = LVIF_PARAM;
            item.iItem = row;
            SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&item));
            seen.records.push_back(item.lParam);
        }
        seen.focused = int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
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
    void Answer(HWND dialog)
    {
        m_seen = Read(dialog);
        if (m_look)
            m_look(dialog);
        // A look that closed the dialog leaves nothing to press; a button the
        // dialog lacks cancels it, so that its loop cannot hold the case.
        if (IsWindow(dialog) && IsWindowEnabled(dialog) && !QvUiClick(GetDlgItem(dialog, m_button)))
            EndDialog(dialog, IDCANCEL);
    }

    int m_button = IDCANCEL;
    std::function<void(HWND)> m_look;
    TConflictsSeen m_seen;
    CModalAnswer m_modal;
};
