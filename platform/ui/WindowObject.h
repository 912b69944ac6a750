#pragma once
// The object behind one window of the platform's window table: its text and
// styles, and the handler its class gives for messages. Each window class is a
// subclass that overrides OnMessage and hands what it does not answer to the
// base, as a window procedure hands it to DefWindowProc.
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
    // WM_GETTEXT and WM_GETTEXTLENGTH from the window text, and 0 to the rest.
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    DWORD GetStyle() const { return m_style; }
    void SetStyle(DWORD style) { m_style = style; }
    DWORD GetExStyle() const { return m_exStyle; }
    void SetExStyle(DWORD exStyle) { m_exStyle = exStyle; }

    // Set once by the window table when the window is made: controls need
    // their own handle, parent and id to notify their parent.
    void Attach(HWND window, HWND parent, int id)
    {
        m_window = window;
        m_parent = parent;
        m_id = id;
    }
    HWND GetHandle() const { return m_window; }
    HWND GetParentHandle() const { return m_parent; }
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }

    // Window data at class-specific indexes (a dialog's DWLP_ values): false
    // for an index the class does not keep.
    virtual bool GetData(int index, LONG_PTR& value) const;
    virtual bool SetData(int index, LONG_PTR value, LONG_PTR& previous);

private:
    std::string m_text;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    HWND m_window = NULL;
    HWND m_parent = NULL;
    int m_id = 0;
};
