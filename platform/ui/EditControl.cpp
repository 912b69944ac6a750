#include "platform/ui/internal/EditControl.h"

#include <algorithm>

#include "platform/ui/Controls.h"
#include "platform/ui/Window.h"

std::string QvEditTyped(DWORD style, const std::string& typed)
{
    if (!(style & ES_NUMBER))
        return typed;
    std::string digits;
    for (char c : typed)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits;
}

std::unique_ptr<QvWindowObject> QvEditControl::Make()
{
    return std::make_unique<QvEditControl>();
}

int QvEditControl::LineCount() const
{
    if (!(GetStyle() & ES_MULTILINE))
        return 1;
    const std::string& text = GetText();
    int lines = 1;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}

LRESULT QvEditControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        m_firstVisibleLine = 0;
        m_modified = false;
        m_selectionStart = m_selectionEnd = 0;
        return QvWindowObject::OnMessage(message, wParam, lParam);
    case WM_SETFONT:
        m_font = wParam;
        return 0;
    case WM_GETFONT:
        return LRESULT(m_font);
    case EM_GETMODIFY:
        return m_modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        m_modified = wParam != 0;
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (HWND parent = GetParent(GetHandle()))
            SendMessageA(parent, WM_COMMAND,
                         MAKEWPARAM(GetDlgCtrlID(GetHandle()), message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS),
                         (LPARAM)GetHandle());
        return 0;
    case EM_SETSEL: {
        const long long length = (long long)GetText().size();
        const long long start = (long long)(int)wParam, end = (long long)(LONG)lParam;
        if (start < 0) {
            m_selectionStart = m_selectionEnd;
            return 0;
        }
        const long long last = end < 0 ? length : std::min(end, length);
        const long long first = std::min(start, length);
        m_selectionStart = DWORD(std::min(first, last));
        m_selectionEnd = DWORD(std::max(first, last));
        return 0;
    }
    case EM_GETSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = m_selectionStart;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = m_selectionEnd;
        if (m_selectionStart > 0xFFFF || m_selectionEnd > 0xFFFF)
            return -1;
        return LRESULT(DWORD(MAKELONG(WORD(m_selectionStart), WORD(m_selectionEnd))));
    case EM_GETLINECOUNT:
        return LineCount();
    case EM_LINESCROLL: {
        if (!(GetStyle() & ES_MULTILINE))
            return FALSE;
        const long long target = (long long)m_firstVisibleLine + (long long)lParam;
        m_firstVisibleLine = int(std::clamp<long long>(target, 0, LineCount() - 1));
        return TRUE;
    }
    case EM_LIMITTEXT:
        if (wParam != 0)
            m_limit = DWORD(wParam);
        else
            m_limit = (GetStyle() & ES_MULTILINE) ? 0xFFFFFFFFu : 0x7FFFFFFEu;
        return 0;
    case EM_GETLIMITTEXT:
        return m_limit;
    case EM_GETFIRSTVISIBLELINE:
        return (GetStyle() & ES_MULTILINE) ? m_firstVisibleLine : 0;
    case WM_CHAR: {
        if (GetStyle() & ES_READONLY)
            return 0;
        std::string text = GetText();
        if (wParam == '\b') {
            if (text.empty())
                return 0;
            text.pop_back();
        } else if (wParam == '\r') {
            if (!(GetStyle() & ES_MULTILINE))
                return 0;
            text += "\r\n";
        } else if ((wParam >= 0x20 || wParam == '\t') && !QvEditTyped(GetStyle(), std::string(1, char(wParam))).empty()) {
            text += char(wParam);
        } else {
            return 0;
        }
        // The parent learns of each change, and of a character the limit
        // refused, as a user's typing tells it.
        HWND parent = GetParent(GetHandle());
        if (text.size() > GetText().size() && text.size() > m_limit) {
            if (parent)
                SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(GetHandle()), EN_MAXTEXT),
                             (LPARAM)GetHandle());
            return 0;
        }
        SetText(text);
        m_modified = true;
        m_selectionStart = m_selectionEnd = DWORD(text.size());
        if (parent)
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(GetHandle()), EN_CHANGE), (LPARAM)GetHandle());
        return 0;
    }
    // A password character of 0 shows the text as it is.
    case EM_SETPASSWORDCHAR:
        m_passwordChar = char(wParam);
        SetStyle(wParam ? (GetStyle() | ES_PASSWORD) : (GetStyle() & ~DWORD(ES_PASSWORD)));
        return 0;
    case EM_GETPASSWORDCHAR:
        return (GetStyle() & ES_PASSWORD) ? LRESULT((unsigned char)m_passwordChar) : 0;
    case EM_SETREADONLY:
        SetStyle(wParam ? (GetStyle() | ES_READONLY) : (GetStyle() & ~DWORD(ES_READONLY)));
        return TRUE;
    default:
        return QvWindowObject::OnMessage(message, wParam, lParam);
    }
}
