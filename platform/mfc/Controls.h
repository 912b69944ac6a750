#pragma once
// The MFC wrappers of the standard controls: CButton, CStatic, CEdit,
// CListBox and CComboBox. Each forwards to its control's messages
// (platform/ui/Controls.h) and keeps nothing of its own, so a wrapper can be
// attached to a dialog's control with DDX_Control or SubclassDlgItem.
#include "platform/mfc/Wnd.h"
#include "platform/ui/Controls.h"

class QVAPI CButton : public CWnd
{
public:
    int GetCheck() const { return int(Send(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, WPARAM(check)); }
    UINT GetState() const { return UINT(Send(BM_GETSTATE)); }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }

private:
    LRESULT Send(UINT message) const { return ::SendMessageA(m_hWnd, message, 0, 0); }
};

class QVAPI CStatic : public CWnd
{
public:
    HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, WPARAM(icon))); }
    HICON GetIcon() const { return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, STM_GETICON, 0, 0)); }
};

class QVAPI CEdit : public CWnd
{
public:
    void SetLimitText(UINT count) { SendMessage(EM_LIMITTEXT, count); }
    void LimitText(int count = 0) { SendMessage(EM_LIMITTEXT, WPARAM(count)); }
    void SetSel(int start, int end, BOOL noScroll = FALSE) { SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end)); }
    void GetSel(int& start, int& end) const;
};

// The list calls of CListBox and CComboBox are the same messages under two
// prefixes; each class names its own.
class QVAPI CListBox : public CWnd
{
public:
    int AddString(LPCTSTR text) { return int(SendMessage(LB_ADDSTRING, 0, LPARAM(text))); }
    int InsertString(int index, LPCTSTR text) { return int(SendMessage(LB_INSERTSTRING, WPARAM(index), LPARAM(text))); }
    int DeleteString(UINT index) { return int(SendMessage(LB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return int(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0)); }
    int GetCurSel() const { return int(::SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0)); }
    int SetCurSel(int index) { return int(SendMessage(LB_SETCURSEL, WPARAM(index))); }
    // The entry's text; LB_ERR for an index that is no entry.
    int GetText(int index, CString& text) const;
    DWORD_PTR GetItemData(int index) const { return DWORD_PTR(::SendMessageA(m_hWnd, LB_GETITEMDATA, WPARAM(index), 0)); }
    int SetItemData(int index, DWORD_PTR data) { return int(SendMessage(LB_SETITEMDATA, WPARAM(index), LPARAM(data))); }
    int FindString(int after, LPCTSTR text) const { return int(::SendMessageA(m_hWnd, LB_FINDSTRING, WPARAM(after), LPARAM(text))); }
    int FindStringExact(int after, LPCTSTR text) const
    {
        return int(::SendMessageA(m_hWnd, LB_FINDSTRINGEXACT, WPARAM(after), LPARAM(text)));
    }
    int SelectString(int after, LPCTSTR text) { return int(SendMessage(LB_SELECTSTRING, WPARAM(after), LPARAM(text))); }
};

class QVAPI CComboBox : public CWnd
{
public:
    int AddString(LPCTSTR text) { return int(SendMessage(CB_ADDSTRING, 0, LPARAM(text))); }
    int InsertString(int index, LPCTSTR text) { return int(SendMessage(CB_INSERTSTRING, WPARAM(index), LPARAM(text))); }
    int DeleteString(UINT index) { return int(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return int(::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0)); }
    int GetCurSel() const { return int(::SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0)); }
    int SetCurSel(int index) { return int(SendMessage(CB_SETCURSEL, WPARAM(index))); }
    // The entry's text; CB_ERR for an index that is no entry.
    int GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const { return int(::SendMessageA(m_hWnd, CB_GETLBTEXTLEN, WPARAM(index), 0)); }
    DWORD_PTR GetItemData(int index) const { return DWORD_PTR(::SendMessageA(m_hWnd, CB_GETITEMDATA, WPARAM(index), 0)); }
    int SetItemData(int index, DWORD_PTR data) { return int(SendMessage(CB_SETITEMDATA, WPARAM(index), LPARAM(data))); }
    int FindString(int after, LPCTSTR text) const { return int(::SendMessageA(m_hWnd, CB_FINDSTRING, WPARAM(after), LPARAM(text))); }
    int FindStringExact(int after, LPCTSTR text) const
    {
        return int(::SendMessageA(m_hWnd, CB_FINDSTRINGEXACT, WPARAM(after), LPARAM(text)));
    }
    int SelectString(int after, LPCTSTR text) { return int(SendMessage(CB_SELECTSTRING, WPARAM(after), LPARAM(text))); }
    BOOL LimitText(int count) { return BOOL(SendMessage(CB_LIMITTEXT, WPARAM(count))); }
};
