#pragma once
// The object behind one window of the platform's window table: its text and
// styles, and the handler its class gives for messages. Each window class is a
// subclass that overrides OnMessage and hands what it does not answer to the
// base, as a window procedure hands it to DefWindowProc. A class of controls
// registers itself with QvRegisterWindowClass; its objects tell the test
// interface (platform/ui/UiTest.h) how a click or a choice works on them and
// what state they show.
#include <memory>
#include <string>

#include "platform/win32/Types.h"

class QVAPI QvWindowObject
{
public:
    QvWindowObject() = default;
    virtual ~QvWindowObject();
    QvWindowObject(const QvWindowObject&) = delete;
    QvWindowObject& operator=(const QvWindowObject&) = delete;

    // Called with the window's lock held. The base answers WM_SETTEXT,
    // WM_GETTEXT and WM_GETTEXTLENGTH from the window text, TRUE to
    // WM_NCCREATE, and 0 to the rest.
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // What a click of the user does to the control: its state changes and the
    // notifications it sends its parent. FALSE when a click does nothing here
    // (the base). Runs on the window's thread.
    virtual BOOL OnTestClick() { return FALSE; }
    // The user picks the item with this text (a list, a combo box, a tab, a
    // tree item); FALSE when there is no such item or nothing to pick.
    virtual BOOL OnTestSelect(const std::string& item) { return FALSE; }
    // The control's state for the window dump ("checked", "selected=..."),
    // empty when it has none to show.
    virtual std::string DescribeState() const { return std::string(); }
    // Window data at class-specific indexes (a dialog's DWLP_ values): false
    // for an index the class does not keep.
    virtual bool GetData(int index, LONG_PTR& value) const { return false; }
    virtual bool SetData(int index, LONG_PTR value, LONG_PTR& previous) { return false; }

    HWND GetHandle() const { return m_handle; }
    void SetHandle(HWND window) { m_handle = window; }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    DWORD GetStyle() const { return m_style; }
    void SetStyle(DWORD style) { m_style = style; }
    DWORD GetExStyle() const { return m_exStyle; }
    void SetExStyle(DWORD exStyle) { m_exStyle = exStyle; }

private:
    HWND m_handle = NULL;
    std::string m_text;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
};

// A built-in window class: CreateWindowEx of this name (any case) makes its
// object with make. FALSE when the name is known already.
QVAPI BOOL QvRegisterWindowClass(const char* name, std::unique_ptr<QvWindowObject> (*make)());
