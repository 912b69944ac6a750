#pragma once
// The transfer that reports to a window of the front end through messages
// sent to it: WM_USER+500 the range, +501 a step, +502 a status text. The
// window's thread must pump its messages while the run goes on elsewhere.
// Messages for the user and raw messages are dropped.
#include "Main/GuiEngineTransfer.h"
#include "platform/ui/Window.h"

inline constexpr UINT WM_ENGINE_SETRANGE = WM_USER + 500;
inline constexpr UINT WM_ENGINE_STEP = WM_USER + 501;
// wParam: the UTF-16 text, valid until the window procedure returns.
inline constexpr UINT WM_ENGINE_STATUS = WM_USER + 502;

class HwndTransfer : public GuiEngineTransfer
{
public:
    explicit HwndTransfer(HWND window) : m_window(window) {}

    void SetRange(int steps) override;
    void Step(int steps) override;
    void SetStatus(const CStdStr& text, int value) override;

    HWND GetHwnd() const { return m_window; }

private:
    HWND m_window;
};
