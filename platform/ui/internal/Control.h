#pragma once
// The base of the built-in controls, inside the platform library only: the
// notifications to the parent and the user's actions of platform/ui/Controls.h.
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/WindowObject.h"

class QvControl : public QvWindowObject
{
public:
    // A user's choice of the item at index (QvUserChoose); the base has none.
    virtual BOOL UserChoose(int index);
    // A user's typing that leaves this text (QvUserType); the base has no
    // text to type into.
    virtual BOOL UserType(const char* text);

    // The dialog manager's view of the control (WM_GETDLGCODE's answer without
    // asking, for the control itself).
    bool IsEnabled() const { return !(GetStyle() & WS_DISABLED); }

    // WM_SETFONT and WM_GETFONT keep the font handle for painting later.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The test interface's click: the mouse's button pressed and released.
    BOOL OnTestClick() override;
    // The test interface's choice of the item with this text: UserChoose of
    // the first item with the text (any case); FALSE when none has it.
    BOOL OnTestSelect(const std::string& item) override;

    HWND ParentHandle() const { return GetParent(GetHandle()); }
    int ControlId() const { return GetDlgCtrlID(GetHandle()); }
    // A message to the parent (owner drawing); 0 without a parent.
    LRESULT SendParent(UINT message, WPARAM wParam, LPARAM lParam) const;

protected:
    // The index of the item with this text, -1 when none; the base has no items.
    virtual int FindItem(const std::string& text) const { return -1; }

    // WM_COMMAND with the control's id and this notification code, sent to the
    // parent; 0 without a parent.
    LRESULT NotifyCommand(WORD code) const;
    // WM_NOTIFY with this header (hwndFrom, idFrom and code filled in).
    LRESULT NotifyParent(NMHDR& header, UINT code) const;

private:
    LPARAM m_font = 0;
};
