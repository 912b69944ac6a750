#pragma once
// The user at a dialog that the code under test is about to show modally:
// each step runs inside the dialog's modal loop, given the dialog that holds
// the control the user looks for (NULL when none is up).
#include <deque>
#include <functional>

#include "platform/mfc/Wnd.h"
#include "platform/ui/UiTest.h"

namespace {

class CUserAtDialog : public CWnd
{
public:
    // controlId: a control of the dialog, by which the user finds it.
    explicit CUserAtDialog(int controlId) : m_controlId(controlId)
    {
        CreateEx(0, NULL, "user", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0);
    }

    void Then(std::function<void(HWND)> step)
    {
        m_steps.push_back(std::move(step));
        PostMessage(WM_APP + 1);
    }
    // The steps that found no dialog to act on run now.
    void Finish() { QvUiPumpUntilIdle(); }

protected:
    LRESULT OnStep(WPARAM, LPARAM)
    {
        if (m_steps.empty())
            return 0;
        std::function<void(HWND)> step = std::move(m_steps.front());
        m_steps.pop_front();
        HWND control = QvUiFind(NULL, m_controlId, NULL, NULL);
        step(control ? ::GetParent(control) : NULL);
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    int m_controlId;
    std::deque<std::function<void(HWND)>> m_steps;
};

BEGIN_MESSAGE_MAP(CUserAtDialog, CWnd)
ON_MESSAGE(WM_APP + 1, OnStep)
END_MESSAGE_MAP()

} // namespace
