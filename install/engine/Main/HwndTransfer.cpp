#include "HwndTransfer.h"

#include "base/TextConversion.h"

void HwndTransfer::SetRange(int steps)
{
    SendMessageA(m_window, WM_ENGINE_SETRANGE, (WPARAM)steps, 0);
}

void HwndTransfer::Step(int steps)
{
    SendMessageA(m_window, WM_ENGINE_STEP, (WPARAM)steps, 0);
}

void HwndTransfer::SetStatus(const CStdStr& text, int value)
{
    // Ours until the send returns; a text the code page cannot convert
    // shows as empty.
    static const WCHAR kEmpty[] = {0};
    const std::unique_ptr<WCHAR[]> wide = ToWideString(text);
    SendMessageA(m_window, WM_ENGINE_STATUS, (WPARAM)(wide ? wide.get() : kEmpty), (LPARAM)value);
}
