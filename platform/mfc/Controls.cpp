/*
 * Holds the control calls that need more than one message argument or a buffer; list and combo
 * boxes share one reader, which takes their message numbers and error value as parameters.
 */
#include "platform/mfc/Controls.h"

#include <string>

namespace {

// The text of an entry by the message pair of its list; err for no entry.
int EntryText(HWND control, UINT lengthMessage, UINT textMessage, int index, int err, CString& text)
{
    const LRESULT length = ::SendMessageA(control, lengthMessage, WPARAM(index), 0);
    if (length == err) {
        text.Empty();
        return err;
    }
    // The length excludes the terminator the control writes, so "abc" needs four bytes.
    std::string buffer(size_t(length) + 1, '\0');
    const LRESULT copied = ::SendMessageA(control, textMessage, WPARAM(index), reinterpret_cast<LPARAM>(buffer.data()));
    // If the entry can't be read after all, the text is emptied too, so an error does not leave
    // the caller's old string.
    text = CString(buffer.data(), copied == err ? 0 : int(copied));
    return copied == err ? err : int(copied);
}

} // namespace

void CEdit::GetSel(int& start, int& end) const
{
    DWORD first = 0;
    DWORD last = 0;
    ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    start = int(first);
    end = int(last);
}

int CListBox::GetText(int index, CString& text) const
{
    return EntryText(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, index, LB_ERR, text);
}

int CComboBox::GetLBText(int index, CString& text) const
{
    return EntryText(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, index, CB_ERR, text);
}
