#pragma once
// Steps run from inside the modal loop of a dialog a call opens: a message
// posted to a window of the test's own before the call is dispatched by the
// first loop that runs the thread's messages, the dialog's once it is up. A
// call that opens no dialog leaves the message to a later pump, where it
// finds no dialog and does nothing.
#include <functional>
#include <map>
#include <utility>

#include "platform/ui/Dialog.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"

class CModalAnswer
{
public:
    typedef std::function<void(HWND dialog)> TMeet;

    CModalAnswer()
    {
        // Several answers share the class: a second registration fails and the
        // class goes with the last window of it.
        WNDCLASSA answerClass = {};
        answerClass.lpfnWndProc = &Procedure;
        answerClass.lpszClassName = kClass;
        RegisterClassA(&answerClass);
        m_window = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(m_window, GWLP_USERDATA, LONG_PTR(this));
    }
    // What is still posted runs first: an owner keeps its answer as its last
    // member, so that the steps it posted still find the owner whole.
    ~CModalAnswer()
    {
        QvUiPumpUntilIdle();
        DestroyWindow(m_window);
        UnregisterClassA(kClass, nullptr);
    }
    CModalAnswer(const CModalAnswer&) = delete;
    CModalAnswer& operator=(const CModalAnswer&) = delete;

    // meet acts on the dialog on top when the message arrives; with none up
    // it is not called.
    void Arm(TMeet meet)
    {
        Post([meet = std::move(meet)] {
            if (HWND dialog = TopDialog())
                meet(dialog);
        });
    }
    // A step run when its message arrives: posted by a step, it runs in the
    // same loop once what that step set off has run.
    void Post(std::function<void()> step)
    {
        const WPARAM number = ++m_posted;
        m_steps.emplace(number, std::move(step));
        PostMessageA(m_window, WM_APP, number, 0);
    }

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

private:
    static constexpr const char* kClass = "QvTestModalAnswer";

    void Run(WPARAM number)
    {
        const auto at = m_steps.find(number);
        if (at == m_steps.end())
            return;
        const std::function<void()> step = std::move(at->second);
        m_steps.erase(at);
        step();
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_APP) {
            if (auto* answer = reinterpret_cast<CModalAnswer*>(GetWindowLongPtrA(window, GWLP_USERDATA)))
                answer->Run(wParam);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
    WPARAM m_posted = 0;
    // Keyed by the message's number: a message some loop drops loses its own step only.
    std::map<WPARAM, std::function<void()>> m_steps;
};
