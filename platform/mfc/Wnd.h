#pragma once
// CWnd of MFC: a C++ object attached to a window of the platform's window
// table. Windows the object creates (CreateEx) and windows it subclasses
// (SubclassWindow, SubclassDlgItem) send their messages to WindowProc, which
// runs the message maps (platform/mfc/CmdTarget.h) and hands what no entry
// takes to the window's own procedure. FromHandle gives the attached object
// of a window, or a temporary one that only forwards, kept until the thread's
// next idle time (DeleteTempMap). Differences from MFC: no creation
// messages or menus; device contexts are platform/mfc/DC.h; the handler
// members are the ones the programs use.
#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/String.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

#ifndef WM_SETICON
#define WM_SETICON 0x0080
#endif
#ifndef ICON_SMALL
#define ICON_SMALL 0
#define ICON_BIG 1
#endif

// Messages that a parent reflects back to the control that sent them come to
// the control's map as WM_REFLECT_BASE plus the message (the colour messages
// as WM_REFLECT_BASE + WM_CTLCOLOR, with the control type in lParam).
#define WM_REFLECT_BASE 0xBC00
#define WM_CTLCOLOR 0x0019
#define CTLCOLOR_STATIC 6

class CDataExchange;
class CMenu;

// A point in client or screen coordinates, as the mouse messages carry it.
class CPoint : public tagPOINT
{
public:
    CPoint() : tagPOINT{0, 0} {}
    CPoint(LONG px, LONG py) : tagPOINT{px, py} {}
};

class QVAPI CRect : public tagRECT
{
public:
    CRect() : tagRECT{0, 0, 0, 0} {}
    CRect(LONG l, LONG t, LONG r, LONG b) : tagRECT{l, t, r, b} {}
    CRect(const RECT& rect) : tagRECT(rect) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void DeflateRect(int dx, int dy) { left += dx; right -= dx; top += dy; bottom -= dy; }
    bool operator==(const CRect& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};

class QVAPI CWnd : public CCmdTarget
{
public:
    CWnd() = default;
    // Destroys the window it still owns, as a window cannot outlive its object.
    ~CWnd() override;

    HWND m_hWnd = NULL;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object attached to the window; a temporary one when none is, NULL
    // for NULL.
    static CWnd* FromHandle(HWND window);
    static CWnd* FromHandlePermanent(HWND window);
    // Frees the calling thread's temporary objects.
    static void DeleteTempMap();

    BOOL Attach(HWND window);
    HWND Detach();
    // The window's messages come to this object first; FALSE when it is no
    // window or already has an object. PreSubclassWindow runs first.
    BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    // A window of the given class, or of the framework's own class when
    // className is NULL; a child window takes id as its control id.
    virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();

    // Text, state and place.
    void SetWindowText(LPCTSTR text);
    int GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    CString GetWindowText() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);
    // The window's system menu as a temporary object (CMenu::FromHandle).
    CMenu* GetSystemMenu(BOOL revert) const;
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add);
    BOOL ModifyStyleEx(DWORD remove, DWORD add);
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    HICON SetIcon(HICON icon, BOOL big);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;

    // The family.
    CWnd* GetParent() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    void SetDlgItemText(int id, LPCTSTR text);
    BOOL SetFocus();
    static CWnd* GetFocus();

    // Messages and timers.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC procedure = NULL);
    BOOL KillTimer(UINT_PTR id);

    // Data exchange between the members and the controls: FALSE, with the
    // focus on the control in error, when a value failed its check.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* exchange);

    // The handler chain: WindowProc runs OnWndMsg and, when no entry took the
    // message, DefWindowProc, the window's own procedure.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Called after the window is gone; objects that delete themselves do it here.
    virtual void PostNcDestroy();
    // Called once the object has its window (made by CreateEx or subclassed),
    // before the window's messages come to it.
    virtual void PreSubclassWindow();
    // A message that the parent reflects to this control, which sent it:
    // WM_CTLCOLORSTATIC when the parent's own map does not take it. TRUE,
    // with the answer in result, when the control's map took it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    // The default processing of the message being handled.
    LRESULT Default();

    // Handlers reached through the ON_WM_ entries; each runs the default.
    void OnTimer(UINT_PTR id);
    void OnMove(int x, int y);
    void OnClose();
    void OnPaint();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnDestroy();
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    LRESULT OnNcHitTest(CPoint point);
    BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);

    WNDPROC m_pfnSuper = NULL;    // the window's procedure before this object came

    DECLARE_MESSAGE_MAP()

private:
    friend LRESULT CALLBACK QvMfcWindowProc(HWND, UINT, WPARAM, LPARAM);
    void OnWindowGone();
};

LRESULT CALLBACK QvMfcWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The framework's own window class, registered on first use.
QVAPI LPCTSTR AfxRegisteredWndClass();

template <auto Member> BOOL QvOnTimer(CCmdTarget& target, UINT, WPARAM wParam, LPARAM, LRESULT&)
{
    (static_cast<QvClassOf<Member>&>(target).*Member)(UINT_PTR(wParam));
    return TRUE;
}
template <auto Member> BOOL QvOnVoid(CCmdTarget& target, UINT, WPARAM, LPARAM, LRESULT&)
{
    (static_cast<QvClassOf<Member>&>(target).*Member)();
    return TRUE;
}
template <auto Member> BOOL QvOnMove(CCmdTarget& target, UINT, WPARAM, LPARAM lParam, LRESULT&)
{
    (static_cast<QvClassOf<Member>&>(target).*Member)(int(SHORT(lParam & 0xFFFF)), int(SHORT((lParam >> 16) & 0xFFFF)));
    return TRUE;
}
template <auto Member> BOOL QvOnSysCommand(CCmdTarget& target, UINT, WPARAM wParam, LPARAM lParam, LRESULT&)
{
    (static_cast<QvClassOf<Member>&>(target).*Member)(UINT(wParam), lParam);
    return TRUE;
}
template <auto Member> BOOL QvOnMouse(CCmdTarget& target, UINT, WPARAM wParam, LPARAM lParam, LRESULT&)
{
    CPoint point(SHORT(lParam & 0xFFFF), SHORT((lParam >> 16) & 0xFFFF));
    (static_cast<QvClassOf<Member>&>(target).*Member)(UINT(wParam), point);
    return TRUE;
}
template <auto Member> BOOL QvOnHitTest(CCmdTarget& target, UINT, WPARAM, LPARAM lParam, LRESULT& result)
{
    CPoint point(SHORT(lParam & 0xFFFF), SHORT((lParam >> 16) & 0xFFFF));
    result = (static_cast<QvClassOf<Member>&>(target).*Member)(point);
    return TRUE;
}

template <auto Member> BOOL QvOnSetCursor(CCmdTarget& target, UINT, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = (static_cast<QvClassOf<Member>&>(target).*Member)(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                                                              UINT(lParam & 0xFFFF), UINT((lParam >> 16) & 0xFFFF));
    return TRUE;
}

#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, &QvOnTimer<&ThisClass::OnTimer>},
#define ON_WM_MOVE() {WM_MOVE, 0, 0, 0, &QvOnMove<&ThisClass::OnMove>},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, &QvOnVoid<&ThisClass::OnClose>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, &QvOnVoid<&ThisClass::OnPaint>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, &QvOnVoid<&ThisClass::OnDestroy>},
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, 0, &QvOnSysCommand<&ThisClass::OnSysCommand>},
#define ON_WM_LBUTTONUP() {WM_LBUTTONUP, 0, 0, 0, &QvOnMouse<&ThisClass::OnLButtonUp>},
#define ON_WM_LBUTTONDBLCLK() {WM_LBUTTONDBLCLK, 0, 0, 0, &QvOnMouse<&ThisClass::OnLButtonDblClk>},
#define ON_WM_RBUTTONUP() {WM_RBUTTONUP, 0, 0, 0, &QvOnMouse<&ThisClass::OnRButtonUp>},
#define ON_WM_NCHITTEST() {WM_NCHITTEST, 0, 0, 0, &QvOnHitTest<&ThisClass::OnNcHitTest>},
#define ON_WM_SETCURSOR() {WM_SETCURSOR, 0, 0, 0, &QvOnSetCursor<&ThisClass::OnSetCursor>},
