#pragma once
// A user's session with the next property sheets a call opens, run from
// inside their modal loops: each step is a message posted to a window of the
// test's own, which the loop of the sheet on top dispatches once the step
// before it and what it set off have run. A step that opens another sheet
// leaves the steps after it to that sheet until it closes. A step that
// finds no sheet up ends the script, so that a call which opened none
// cannot be held by it.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ModalAnswer.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"

class CSheetScript
{
public:
    typedef std::function<void(HWND sheet)> TStep;

    CSheetScript() = default;
    // Steps still posted find no step left.
    ~CSheetScript() { m_steps.clear(); }
    CSheetScript(const CSheetScript&) = delete;
    CSheetScript& operator=(const CSheetScript&) = delete;

    // The steps, first to last, for the sheets of the next call.
    void Arm(std::vector<TStep> steps)
    {
        m_steps = std::move(steps);
        m_next = 0;
        m_modal.Post([this] { Run(); });
    }
    // How many steps found their sheet.
    size_t StepsRun() const { return m_next; }

    // The sheet on top: the newest enabled top-level window with a tab control.
    static HWND TopSheet()
    {
        HWND sheet = nullptr;
        EnumWindows(
            [](HWND window, LPARAM found) -> BOOL {
                if (IsWindowEnabled(window) && GetDlgItem(window, AFX_IDC_TAB_CONTROL))
                    *reinterpret_cast<HWND*>(found) = window;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&sheet));
        return sheet;
    }
    // The user's steps on a sheet: a page by its tab's text, the page shown,
    // a control of it clicked, and a button of the sheet pressed.
    static TStep SelectPage(const std::string& tab)
    {
        return [tab](HWND sheet) { QvUiSelect(QvUiFind(sheet, AFX_IDC_TAB_CONTROL, nullptr, nullptr), tab); };
    }
    static HWND CurrentPage(HWND sheet)
    {
        return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    }
    static TStep Click(int id)
    {
        return [id](HWND sheet) { QvUiClick(GetDlgItem(CurrentPage(sheet), id)); };
    }
    static TStep Press(int button)
    {
        return [button](HWND sheet) { QvUiClick(GetDlgItem(sheet, button)); };
    }

private:
    void Run()
    {
        if (m_next >= m_steps.size())
            return;
        HWND sheet = TopSheet();
        if (!sheet) {
            m_steps.clear();
            return;
        }
        const TStep step = m_steps[m_next++];
        // Posted first: a step that opens a sheet runs the rest in its loop.
        if (m_next < m_steps.size())
            m_modal.Post([this] { Run(); });
        step(sheet);
    }

    std::vector<TStep> m_steps;
    size_t m_next = 0;
    CModalAnswer m_modal;
};
