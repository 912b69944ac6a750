/*
 * Ties window handles to CWnd objects and brings each window's messages to its object. Attach
 * enters the object in a map shared by all threads, where QvMfcWindowProc finds it and calls
 * WindowProc; OnWndMsg tries the message map, and what is left goes to DefWindowProc. FromHandle
 * makes a temporary object, kept per thread until DeleteTempMap, for a handle that has none. When
 * the window goes, OnWindowGone detaches the object and calls PostNcDestroy, after which the
 * object may no longer exist.
 */
#include "platform/mfc/Wnd.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/mfc/DataExchange.h"
#include "platform/mfc/Menu.h"

namespace {

// Windows and their objects, for every thread: a window's messages may be
// sent from another thread, and an object may be destroyed on any.
struct PermanentMap {
    // Held only for a single lookup or change and never while a message is handled, since handlers
    // come back to the map and the mutex is not recursive.
    std::mutex lock;
    std::unordered_map<HWND, CWnd*> objects;
};

PermanentMap& ThePermanentMap()
{
    // Never deleted, so window objects destroyed late, at the end of the process, still find a
    // map.
    static PermanentMap* map = new PermanentMap;
    return *map;
}

void Map(HWND window, CWnd* object)
{
    PermanentMap& map = ThePermanentMap();
    std::lock_guard<std::mutex> guard(map.lock);
    map.objects[window] = object;
}

void Unmap(HWND window, const CWnd* object)
{
    PermanentMap& map = ThePermanentMap();
    std::lock_guard<std::mutex> guard(map.lock);
    auto found = map.objects.find(window);
    // Only the object's own entry goes; a temporary object with the same handle must not remove
    // the permanent one.
    if (found != map.objects.end() && found->second == object)
        map.objects.erase(found);
}

// Objects FromHandle made for windows without one; they only forward.
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> tTemporary;

// The messages being handled on this thread, innermost last, for Default.
struct CurrentMessage {
    CWnd* object;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
thread_local std::vector<CurrentMessage> tCurrent;

} // namespace

LPCTSTR AfxRegisteredWndClass()
{
    // The initializer of a local static runs once, even with several threads, so the class is
    // registered a single time.
    static const char* name = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &QvMfcWindowProc;
        windowClass.lpszClassName = "QvAfxWnd";
        RegisterClassA(&windowClass);
        return "QvAfxWnd";
    }();
    return name;
}

LRESULT CALLBACK QvMfcWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // No object is found for messages sent while CreateWindowExA still runs, because CreateEx
    // attaches only afterwards; a window of the framework's class gets the system's default
    // handling for them.
    CWnd* object = CWnd::FromHandlePermanent(window);
    if (!object)
        return ::DefWindowProcA(window, message, wParam, lParam);
    // Default looks here for the message to pass on. Handlers can send further messages, so the
    // entries nest.
    tCurrent.push_back(CurrentMessage{object, message, wParam, lParam});
    LRESULT result = object->WindowProc(message, wParam, lParam);
    tCurrent.pop_back();
    // Done last, after the entry is popped and the result kept in a local, because PostNcDestroy
    // may delete the object.
    if (message == WM_NCDESTROY)
        object->OnWindowGone();
    return result;
}

CWnd::~CWnd()
{
    // A temporary object is not in the permanent map, so its end leaves the window alone.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        HWND window = m_hWnd;
        // The object is taken off first, so that the messages of the destruction do not reach an
        // object that is already partly destroyed.
        UnsubclassWindow();
        ::DestroyWindow(window);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    PermanentMap& map = ThePermanentMap();
    std::lock_guard<std::mutex> guard(map.lock);
    auto found = map.objects.find(window);
    return found == map.objects.end() ? nullptr : found->second;
}

CWnd* CWnd::FromHandle(HWND window)
{
    if (!window)
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(window))
        return permanent;
    // The index makes an empty slot for a new handle, so repeated calls give the same object until
    // DeleteTempMap. Callers must not keep the pointer beyond the next idle time.
    std::unique_ptr<CWnd>& temporary = tTemporary[window];
    if (!temporary) {
        temporary = std::make_unique<CWnd>();
        temporary->m_hWnd = window;
    }
    return temporary.get();
}

void CWnd::DeleteTempMap()
{
    // Without a handle the destructor has nothing to look up or destroy.
    for (auto& [window, object] : tTemporary)
        object->m_hWnd = NULL;
    tTemporary.clear();
}

BOOL CWnd::Attach(HWND window)
{
    // Keeps the pairing one to one: an object has at most one window, and a window at most one
    // permanent object.
    if (!window || m_hWnd || FromHandlePermanent(window))
        return FALSE;
    m_hWnd = window;
    Map(window, this);
    return TRUE;
}

HWND CWnd::Detach()
{
    // The window itself lives on, and the caller gets its handle back.
    HWND window = m_hWnd;
    if (window)
        Unmap(window, this);
    m_hWnd = NULL;
    return window;
}

BOOL CWnd::SubclassWindow(HWND window)
{
    // Attached before the procedure is replaced, so the first message to come through already
    // finds its object.
    if (!IsWindow(window) || !Attach(window))
        return FALSE;
    PreSubclassWindow();
    LONG_PTR previous = SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&QvMfcWindowProc));
    // A previous procedure of 0 means the replacement failed, so the attachment is undone.
    if (!previous) {
        Detach();
        return FALSE;
    }
    // A window of the framework's own class already comes here.
    WNDPROC super = reinterpret_cast<WNDPROC>(previous);
    // Kept as the super procedure, QvMfcWindowProc would be called again by DefWindowProc and
    // never come to an end.
    m_pfnSuper = super == &QvMfcWindowProc ? NULL : super;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND control = parent ? ::GetDlgItem(parent->m_hWnd, int(id)) : NULL;
    return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // Only a replaced procedure is put back; a window of the framework's class keeps its own.
    if (m_pfnSuper && IsWindow(m_hWnd))
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = NULL;
    return Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id)
{
    if (m_hWnd)
        return FALSE;
    // Without a class name the window uses the framework's class, whose procedure is already
    // QvMfcWindowProc, so attaching is enough. A window of any other class must be subclassed. If
    // either fails, the new window is destroyed again.
    const bool own = className == NULL;
    // The rectangle's corners become a size: left 10 and right 110 give a width of 100. The
    // control id travels in the menu argument, as Windows expects for a child window.
    HWND window = CreateWindowExA(exStyle, own ? AfxRegisteredWndClass() : className, windowName, style, rect.left,
                                  rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                  parent ? parent->m_hWnd : NULL, reinterpret_cast<HMENU>(UINT_PTR(id)), NULL, NULL);
    if (!window)
        return FALSE;
    if (own && Attach(window)) {
        PreSubclassWindow();
        return TRUE;
    }
    if (!own && SubclassWindow(window))
        return TRUE;
    ::DestroyWindow(window);
    return FALSE;
}

BOOL CWnd::DestroyWindow()
{
    HWND window = m_hWnd;
    if (!window)
        return FALSE;
    // Asked before the window goes, because afterwards the object may be deleted and only the
    // locals can be used.
    const bool permanent = FromHandlePermanent(window) == this;
    BOOL destroyed = ::DestroyWindow(window);
    // Without a WM_NCDESTROY from the window table the object learns it here;
    // with one, OnWindowGone has run and the object may be gone already.
    if (permanent && FromHandlePermanent(window) == this)
        OnWindowGone();
    return destroyed;
}

void CWnd::OnWindowGone()
{
    m_pfnSuper = NULL;
    // Detached before PostNcDestroy, so that an override which deletes the object meets a
    // destructor with no window left to destroy. Nothing may touch the object after that call.
    Detach();
    PostNcDestroy();
}

// The place for a derived class to delete an object made with new.
void CWnd::PostNcDestroy()
{
}

// Runs once the handle is attached, so an override can already use the window; in SubclassWindow
// the old procedure is still in place at that point.
void CWnd::PreSubclassWindow()
{
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT* result)
{
    // OnWndMsg of the parent calls this on the control when the parent's own map has no entry, so
    // a control can choose its own colours.
    if (message != WM_CTLCOLORSTATIC)
        return FALSE;
    return DispatchMapEntry(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, wParam, CTLCOLOR_STATIC, *result);
}

void CWnd::SetWindowText(LPCTSTR text)
{
    ::SetWindowTextA(m_hWnd, text);
}

int CWnd::GetWindowTextLength() const
{
    return int(::SendMessageA(m_hWnd, WM_GETTEXTLENGTH, 0, 0));
}

int CWnd::GetWindowText(CString& text) const
{
    // One more byte for the terminating zero: a text of 5 characters needs 6. WM_GETTEXT gives the
    // count without the zero, and that count sets the length of the result.
    std::string buffer(size_t(GetWindowTextLength()) + 1, '\0');
    const int copied = int(::SendMessageA(m_hWnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())));
    text = CString(buffer.data(), copied);
    return copied;
}

CString CWnd::GetWindowText() const
{
    CString text;
    GetWindowText(text);
    return text;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    return ::EnableWindow(m_hWnd, enable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const
{
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert));
}

BOOL CWnd::ShowWindow(int command)
{
    return ::ShowWindow(m_hWnd, command);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::IsIconic() const
{
    return ::IsIconic(m_hWnd);
}

DWORD CWnd::GetStyle() const
{
    return DWORD(GetWindowLongA(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return DWORD(GetWindowLongA(m_hWnd, GWL_EXSTYLE));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add)
{
    const DWORD style = GetStyle();
    // Bits are removed first and added after, so a bit in both ends up set: 0x5 without 0x1 and
    // with 0x2 gives 0x6. FALSE means that the style was already so.
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    SetWindowLongA(m_hWnd, GWL_STYLE, LONG(changed));
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add)
{
    const DWORD style = GetExStyle();
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    SetWindowLongA(m_hWnd, GWL_EXSTYLE, LONG(changed));
    return TRUE;
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const
{
    return ::GetWindowPlacement(m_hWnd, placement);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement)
{
    return ::SetWindowPlacement(m_hWnd, placement);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    // NULL is also HWND_TOP, so without SWP_NOZORDER a null insertAfter brings the window to the
    // top.
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : NULL, x, y, cx, cy, flags);
}

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(const RECT& rect, BOOL repaint)
{
    ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

void CWnd::GetClientRect(LPRECT rect) const
{
    ::GetClientRect(m_hWnd, rect);
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    ::GetWindowRect(m_hWnd, rect);
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetDlgItem(int id) const
{
    return FromHandle(::GetDlgItem(m_hWnd, id));
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

void CWnd::SetDlgItemText(int id, LPCTSTR text)
{
    ::SetDlgItemTextA(m_hWnd, id, text);
}

BOOL CWnd::SetFocus()
{
    // The call returns the window that had the focus before, which is NULL when there was none, so
    // the second test tells that case from a failure.
    return ::SetFocus(m_hWnd) != NULL || ::GetFocus() == m_hWnd;
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC procedure)
{
    return ::SetTimer(m_hWnd, id, elapse, procedure);
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return ::KillTimer(m_hWnd, id);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    // A derived class moves its fields in DoDataExchange, in the direction the exchange object
    // carries; the base version moves nothing.
    DoDataExchange(&exchange);
    return exchange.Succeeded();
}

void CWnd::DoDataExchange(CDataExchange*)
{
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_COMMAND:
        // An unhandled command gives FALSE, so WindowProc still passes it to DefWindowProc.
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *result = 1;
        return TRUE;
    case WM_NOTIFY:
        return OnNotify(wParam, lParam, result);
    case WM_CTLCOLORSTATIC: {
        // The parent's map goes first and the control is asked only when that has no entry. Only a
        // permanent object can answer, and the window itself is left out.
        if (DispatchMapEntry(message, 0, 0, wParam, lParam, *result))
            return TRUE;
        CWnd* control = FromHandlePermanent(reinterpret_cast<HWND>(lParam));
        return control && control != this && control->OnChildNotify(message, wParam, lParam, result);
    }
    default:
        return DispatchMapEntry(message, 0, 0, wParam, lParam, *result);
    }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The low word is the id and the high word the notification code: 0x00010064 is id 100 with
    // code 1.
    return OnCmdMsg(UINT(wParam & 0xFFFF), int((wParam >> 16) & 0xFFFF), wParam, lParam, result);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header)
        return FALSE;
    return DispatchMapEntry(WM_NOTIFY, header->code, UINT(header->idFrom), WPARAM(header->idFrom), lParam, *result);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed control falls back to the procedure it had before, which holds its built-in
    // behaviour.
    if (m_pfnSuper)
        return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Searched from the innermost entry, so the object gets its own latest message even when
    // messages of other windows are nested inside it. Outside any message the result is 0.
    for (auto current = tCurrent.rbegin(); current != tCurrent.rend(); ++current)
        if (current->object == this)
            return DefWindowProc(current->message, current->wParam, current->lParam);
    return 0;
}

// This handler and those below pass on the message as it arrived, so arguments an override changes
// before calling the base have no effect.
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}

void CWnd::OnMove(int, int)
{
    Default();
}

void CWnd::OnClose()
{
    Default();
}

void CWnd::OnPaint()
{
    Default();
}

void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}

void CWnd::OnDestroy()
{
    Default();
}

void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}

void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}

void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}

LRESULT CWnd::OnNcHitTest(CPoint)
{
    return Default();
}

BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    return BOOL(Default());
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()
