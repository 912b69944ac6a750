// "listofcomboboxes": a vertical stack of "hlv_combobox" rows, one per
// feature, scrolled by a scroll bar of its own and walked by Tab row by row.
#include "OptionLists.h"

#include <algorithm>
#include <string>

#include <strings.h>

#include "OptionControlMessages.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/win32/Utf16.h"

namespace {

// The window bytes of a list: the 32-bit layout with both procedures widened.
enum : int {
    LCB_TOP_ROW = 0,          // 16-bit
    LCB_ROW_COUNT = 2,        // 16-bit
    LCB_SCROLL_PROC = 4,      // the scroll bar's own procedure
    LCB_ROW_PROC = 12,        // the rows' own procedure, taken from the first row
    LCB_FONT = 20,            // 32-bit handle
    LCB_LABEL_FOCUS = 24,     // 16-bit
    LCB_DATA_BYTES = 26,
};
// The fields take 2 + 2 + 8 + 8 + 4 + 2 = 26 bytes; with 4-byte procedures the same fields take
// 18.
static_assert(LCB_DATA_BYTES == 18 + 2 * 4, "the 32-bit window bytes with two procedures widened");

// A null window answers false, so callers can pass a parent without testing it. The comparison
// ignores case, as Windows does for class names.
bool IsClass(HWND window, const char* name)
{
    char found[32] = {};
    return window && GetClassNameA(window, found, sizeof(found)) && strcasecmp(found, name) == 0;
}

int Top(HWND list)
{
    return GetWindowWord(list, LCB_TOP_ROW);
}

int Count(HWND list)
{
    return GetWindowWord(list, LCB_ROW_COUNT);
}

// A row's control id is its index. The bound against the count keeps a row number from a message
// from reaching the scroll bar or the measuring combo box, which are children of the same list.
HWND Row(HWND list, int row)
{
    return row >= 0 && row < Count(list) ? GetDlgItem(list, row) : nullptr;
}

HWND ScrollBar(HWND list)
{
    return GetDlgItem(list, LCB_SCROLL_BAR);
}

// The height comes from the hidden measuring combo box, so it is known before the first row
// exists. Item -1 asks for the selection field rather than a list entry.
int RowHeight(HWND list)
{
    return int(SendMessageA(GetDlgItem(list, LCB_MEASURE), CB_GETITEMHEIGHT, WPARAM(-1), 0)) + LCB_ROW_MARGIN;
}

// The division drops a row that fits in part: a client area 100 high with rows of 24 shows 4. A
// height of zero or less gives 0 instead of dividing by it.
int VisibleRows(HWND list)
{
    RECT client = {};
    GetClientRect(list, &client);
    const int height = RowHeight(list);
    return height > 0 ? int(client.bottom) / height : 0;
}

bool Overflows(HWND list)
{
    return Count(list) > VisibleRows(list);
}

// The scroll bar at the right edge, as high as the whole rows shown,
// enabled with a position for each top row while rows are left out.
void PlaceScrollBar(HWND list)
{
    RECT client = {};
    GetClientRect(list, &client);
    const int width = GetSystemMetrics(SM_CXVSCROLL), visible = VisibleRows(list);
    HWND bar = ScrollBar(list);
    MoveWindow(bar, int(client.right) - width, 0, width, RowHeight(list) * visible, TRUE);
    const bool overflow = Count(list) > visible;
    // Ten rows with four visible give the range 0 to 6, one position for each possible top row.
    // The redraw is left to SetScrollPos on the next line.
    SetScrollRange(bar, SB_CTL, 0, overflow ? Count(list) - visible : 0, FALSE);
    SetScrollPos(bar, SB_CTL, Top(list), TRUE);
    EnableWindow(bar, overflow && IsWindowEnabled(list));
}

// Rows from the top row on shown one below the other as far as they fit
// whole, the others hidden.
void PlaceRows(HWND list)
{
    RECT client = {};
    GetClientRect(list, &client);
    const int height = RowHeight(list), count = Count(list), visible = VisibleRows(list);
    // A list grown past its rows shows them from the first again.
    const int top = std::min(Top(list), std::max(0, count - visible));
    // Stored before PlaceScrollBar runs, which reads the top row back from the window word. With
    // four visible rows of ten, a top row of 8 becomes 6.
    SetWindowWord(list, LCB_TOP_ROW, WORD(top));
    const int width = int(client.right) - GetSystemMetrics(SM_CXVSCROLL);
    for (int i = 0; i < count; ++i) {
        HWND row = GetDlgItem(list, i);
        if (i >= top && i < top + visible) {
            MoveWindow(row, 0, height * (i - top), width, height, TRUE);
            ShowWindow(row, SW_SHOW);
        } else {
            ShowWindow(row, SW_HIDE);
        }
    }
    PlaceScrollBar(list);
}

// The message has the form of a control's notification, but lParam carries a value of the list's
// own instead of a window handle.
void Notify(HWND list, WORD code, LPARAM lParam)
{
    SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), code), lParam);
}

// Works out the new top row, stores it, moves the rows and then tells the parent, so the parent
// finds the list already scrolled. A request that leaves the top row where it is sends nothing.
void Scroll(HWND list, int code, int position)
{
    const int top = Top(list), count = Count(list), visible = VisibleRows(list);
    const int last = std::max(0, count - visible);
    int next = top;
    switch (code) {
    case SB_LINEUP: next = std::max(0, top - 1); break;
    case SB_LINEDOWN: next = top + visible < count ? top + 1 : top; break;
    case SB_PAGEUP: next = std::max(0, top - visible); break;
    // A whole page is taken while a full page remains below, else the last position. With ten rows
    // and four visible, the top row goes from 0 to 4 and then to 6.
    case SB_PAGEDOWN: next = count - (top + visible) >= visible ? top + visible : last; break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = last; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = std::min(position, last); break;
    default: return;
    }
    if (next == top)
        return;
    SetWindowWord(list, LCB_TOP_ROW, WORD(next));
    PlaceRows(list);
    Notify(list, LCB_TOP_CHANGED, next);
}

// The focus to the dialog's next tab stop before or after the control the
// list is part of.
void Leave(HWND list, BOOL back)
{
    // The list may sit inside another control, so the loop climbs to the nearest dialog above. At
    // the end control is the dialog's direct child that holds the list, and the search for the
    // next tab stop starts from it.
    HWND control = list, dialog = GetParent(list);
    while (dialog && !IsClass(dialog, WC_DIALOG) && GetParent(dialog)) {
        control = dialog;
        dialog = GetParent(dialog);
    }
    if (!dialog)
        return;
    // With no other tab stop the search can come back to the same control; the focus then stays
    // where it is.
    HWND next = GetNextDlgTabItem(dialog, control, back);
    if (next && next != control)
        SetFocus(next);
}

// The order is the rows from 0 up, then the scroll bar if it is enabled, then out of the list;
// back runs it the other way. The argument from is the window that had the key.
void Tab(HWND list, BOOL back, HWND from)
{
    HWND bar = ScrollBar(list);
    const bool scrolls = IsWindowEnabled(bar);
    const int top = Top(list), count = Count(list), visible = VisibleRows(list);
    if (from == bar) {
        if (back) {
            // The minimum covers a list shorter than its window: three rows where six fit give row
            // 2. Without rows the result is -1 and the focus leaves the list.
            const int lastShown = std::min(top + visible, count) - 1;
            if (lastShown >= 0)
                SetFocus(GetDlgItem(list, lastShown));
            else
                Leave(list, TRUE);
            return;
        }
        // No row may take the focus for its label on the way out.
        SetWindowWord(list, LCB_LABEL_FOCUS, 0);
        // OnFocus gives the focus to row 0 at the next entry, so the list goes back to its top
        // before the focus leaves forwards.
        Scroll(list, SB_TOP, 0);
        Leave(list, FALSE);
        SetWindowWord(list, LCB_LABEL_FOCUS, 1);
        return;
    }
    // LCB_TAB is posted, so the row may be gone when it arrives. The parent and range tests drop
    // such a message.
    const int row = GetDlgCtrlID(from);
    if (!from || GetParent(from) != list || row < 0 || row >= count)
        return;
    const int target = back ? row - 1 : row + 1;
    if (target < 0) {
        Leave(list, TRUE);
        return;
    }
    if (target >= count) {
        if (scrolls)
            SetFocus(bar);
        else
            Leave(list, FALSE);
        return;
    }
    // A hidden row cannot usefully take the focus, so the list scrolls first. With rows 0 to 3
    // shown, Tab from row 3 makes 1 the top row and row 4 visible.
    if (target < top || target >= top + visible) {
        if (!scrolls) {
            Leave(list, back);
            return;
        }
        Scroll(list, target < top ? SB_LINEUP : SB_LINEDOWN, 0);
    }
    SetFocus(GetDlgItem(list, target));
}

// Appends a row whose control id is the old count, and returns its window, or -1 when it cannot be
// made.
LRESULT AddRow(HWND list)
{
    RECT client = {};
    GetClientRect(list, &client);
    const int row = Count(list), top = Top(list), height = RowHeight(list), visible = VisibleRows(list);
    HINSTANCE instance = (HINSTANCE)GetWindowLongPtrA(list, GWLP_HINSTANCE);
    HWND window = CreateWindowExA(0, "hlv_combobox", "", WS_CHILD | WS_VISIBLE, 0, height * (row - top) - 1,
                                  int(client.right) - GetSystemMetrics(SM_CXVSCROLL), height, list,
                                  (HMENU)(INT_PTR)row, instance, nullptr);
    if (!window)
        return -1;
    if (HFONT font = (HFONT)(UINT_PTR)(DWORD)GetWindowLongA(list, LCB_FONT))
        SendMessageA(window, WM_SETFONT, (WPARAM)font, FALSE);
    // The rows share one window class, so the procedure replaced in row 0 serves them all and is
    // stored once for the list.
    const LONG_PTR own = SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)&HlvCBSubclass);
    if (row == 0)
        SetWindowLongPtrA(list, LCB_ROW_PROC, own);
    if (row < top || row >= top + visible)
        ShowWindow(window, SW_HIDE);
    // The count goes up before PlaceScrollBar, which takes the range from it. Until then Row does
    // not find the new window.
    SetWindowWord(list, LCB_ROW_COUNT, WORD(row + 1));
    PlaceScrollBar(list);
    return (LRESULT)window;
}

// The count is cleared after the rows are destroyed, since the loop runs on it. The stored row
// procedure stays, because rows still pass messages to it while they are being destroyed.
void RemoveRows(HWND list)
{
    for (int i = Count(list) - 1; i >= 0; --i)
        DestroyWindow(GetDlgItem(list, i));
    SetWindowWord(list, LCB_ROW_COUNT, 0);
    SetWindowWord(list, LCB_TOP_ROW, 0);
    PlaceScrollBar(list);
}

// Selects the entry it finds and returns its index; without a match the selection stays as it was.
LRESULT FindExact(HWND row, const TMcsbFind* find)
{
    if (!row || !find || !find->text)
        return CB_ERR;
    // The combo box searches from the entry after start, so -1 begins with the first one.
    const WPARAM start = find->start == MCSB_FIND_FROM_START ? WPARAM(-1) : WPARAM(find->start);
    const LRESULT found = SendMessageA(row, CB_FINDSTRINGEXACT, start, (LPARAM)find->text);
    if (found != CB_ERR)
        SendMessageA(row, CB_SETCURSEL, WPARAM(found), 0);
    return found;
}

LRESULT OnCreate(HWND list, const CREATESTRUCTA* create)
{
    // Set before the rows are made: they make their labels by it.
    SetWindowWord(list, LCB_LABEL_FOCUS, 1);
    // The bar starts disabled and is enabled by PlaceScrollBar once rows are left out.
    HWND bar = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED | SBS_VERT, 0, 0,
                               GetSystemMetrics(SM_CXVSCROLL), 0, list, (HMENU)(INT_PTR)LCB_SCROLL_BAR,
                               create->hInstance, nullptr);
    // Made without WS_VISIBLE: it is there for RowHeight to measure, so it must exist before
    // PlaceScrollBar below.
    HWND measure = CreateWindowExA(0, "hlv_combobox", "", WS_CHILD, 0, 0, LCB_MEASURE_WIDTH, LCB_MEASURE_HEIGHT, list,
                                   (HMENU)(INT_PTR)LCB_MEASURE, create->hInstance, nullptr);
    // Answering WM_CREATE with -1 makes the creation of the list fail, and Windows destroys the
    // window.
    if (!bar || !measure)
        return -1;
    SetWindowLongPtrA(list, LCB_SCROLL_PROC, SetWindowLongPtrA(bar, GWLP_WNDPROC, (LONG_PTR)&VSBSubclass));
    PlaceScrollBar(list);
    return 0;
}

// The list keeps no focus for itself: it goes to the first row, else to an enabled scroll bar,
// else on to the dialog's next control.
void OnFocus(HWND list)
{
    if (HWND first = Row(list, 0))
        SetFocus(first);
    else if (IsWindowEnabled(ScrollBar(list)))
        SetFocus(ScrollBar(list));
    else
        Leave(list, FALSE);
}

void OnEnable(HWND list, BOOL enable)
{
    for (int i = 0; i < Count(list); ++i)
        EnableWindow(GetDlgItem(list, i), enable);
    EnableWindow(GetDlgItem(list, LCB_MEASURE), enable);
    // Enabling the list must not enable a scroll bar that has nothing to scroll.
    EnableWindow(ScrollBar(list), enable && Overflows(list));
}

void OnFont(HWND list, WPARAM font, LPARAM redraw)
{
    // Kept for rows added later, which get it in AddRow. Windows font handles fit in 32 bits, so
    // the narrow slot loses nothing.
    SetWindowLongA(list, LCB_FONT, LONG(DWORD(font)));
    // The measuring box needs the new font before PlaceRows, which takes the row height from it.
    SendMessageA(GetDlgItem(list, LCB_MEASURE), WM_SETFONT, font, FALSE);
    for (int i = 0; i < Count(list); ++i)
        SendMessageA(GetDlgItem(list, i), WM_SETFONT, font, redraw);
    PlaceRows(list);
}

// WM_GETDLGCODE carries the message being asked about in lParam, or null for a general query.
bool IsTabDown(LPARAM lParam)
{
    const MSG* message = (const MSG*)lParam;
    return message && message->message == WM_KEYDOWN && message->wParam == VK_TAB;
}

// A window of the list that takes a Tab key-down for the list's own order.
LRESULT TabOrOwn(HWND window, int ownSlot, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND list = GetParent(window);
    if (message == WM_GETDLGCODE && IsTabDown(lParam)) {
        // Posted rather than sent, so the focus moves after the dialog manager is done with the
        // key. Shift is read now, while its state still belongs to this key.
        PostMessageA(list, LCB_TAB, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, (LPARAM)window);
        return DLGC_WANTTAB | DLGC_WANTALLKEYS;
    }
    // The slot is empty between the subclassing of a window and the storing of its old procedure;
    // DefWindowProcA covers that moment.
    WNDPROC own = (WNDPROC)GetWindowLongPtrA(list, ownSlot);
    return own ? CallWindowProcA(own, window, message, wParam, lParam)
               : DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

// Requests for a row outside the count answer CB_ERR, except LCB_MARK, which answers 0.
LRESULT CALLBACK LCBControl(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return OnCreate(list, (const CREATESTRUCTA*)lParam);
    case WM_SIZE: PlaceRows(list); return 0;
    case WM_SETFOCUS: OnFocus(list); return 0;
    case WM_ENABLE: OnEnable(list, BOOL(wParam)); return 0;
    case WM_SETFONT: OnFont(list, wParam, lParam); return 0;
    case WM_GETFONT: return LRESULT(UINT_PTR(DWORD(GetWindowLongA(list, LCB_FONT))));
    case WM_VSCROLL:
        if ((HWND)lParam == ScrollBar(list))
            Scroll(list, LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
    case WM_COMMAND:
        // The id and the window must both match a counted row, so a notification from the
        // measuring box is dropped. The parent gets the row in the low word of lParam.
        if (HIWORD(wParam) == CBN_SELCHANGE && (HWND)lParam == Row(list, LOWORD(wParam)))
            Notify(list, LCB_PICKED, MAKELPARAM(LOWORD(wParam), LCB_PICKED));
        return 0;
    case LCB_ADD_ROW: return AddRow(list);
    case LCB_RESET: RemoveRows(list); return 0;
    case LCB_ADD_OPTION: {
        HWND row = Row(list, int(wParam));
        if (!row)
            return CB_ERR;
        // The converted text lives until the send returns. A null text adds an empty entry.
        const std::string text = lParam ? QvUtf8((LPCWSTR)lParam) : std::string();
        return SendMessageA(row, CB_ADDSTRING, 0, (LPARAM)text.c_str());
    }
    case LCB_GET_CURRENT: {
        HWND row = Row(list, int(wParam));
        return row ? SendMessageA(row, CB_GETCURSEL, 0, 0) : CB_ERR;
    }
    case LCB_SET_CURRENT: {
        HWND row = Row(list, int(wParam));
        return row ? SendMessageA(row, CB_SETCURSEL, WPARAM(lParam), 0) : CB_ERR;
    }
    case LCB_FIND_EXACT: return FindExact(Row(list, int(wParam)), (const TMcsbFind*)lParam);
    case LCB_FIELD_HEIGHT: return RowHeight(list) - LCB_ROW_MARGIN;
    case LCB_TAB: Tab(list, BOOL(wParam), (HWND)lParam); return 0;
    case LCB_MARK: {
        HWND row = Row(list, int(wParam));
        // The two halves of lParam travel on separately: the low word as the row's wParam, the
        // high word as its lParam.
        return row ? SendMessageA(row, HLVCB_MARK, LOWORD(lParam), HIWORD(lParam)) : 0;
    }
    case LCB_MARK_ALL:
        for (int i = 0; i < Count(list); ++i)
            SendMessageA(GetDlgItem(list, i), HLVCB_MARK_ALL, 0, HIWORD(lParam));
        return 0;
    default: return DefWindowProcA(list, message, wParam, lParam);
    }
}

LRESULT CALLBACK VSBSubclass(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    return TabOrOwn(bar, LCB_SCROLL_PROC, message, wParam, lParam);
}

LRESULT CALLBACK HlvCBSubclass(HWND row, UINT message, WPARAM wParam, LPARAM lParam)
{
    return TabOrOwn(row, LCB_ROW_PROC, message, wParam, lParam);
}

// The class is tested first because another window's extra bytes would mean something else at this
// offset.
BOOL LcbLabelFocus(HWND list)
{
    return IsClass(list, "listofcomboboxes") && GetWindowWord(list, LCB_LABEL_FOCUS) != 0;
}

// The names come from a list box beside the list, under the same parent, where the item index is
// the row number.
BOOL LcbRowName(HWND list, int row, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return FALSE;
    // Cleared first, so a failure from here on leaves an empty string.
    buffer[0] = 0;
    HWND names = IsClass(list, "listofcomboboxes") ? GetDlgItem(GetParent(list), MCSB_NAMES) : nullptr;
    const LRESULT length = names ? SendMessageW(names, LB_GETTEXTLEN, WPARAM(row), 0) : LB_ERR;
    if (length < 0)
        return FALSE;
    // One unit more than the length, for the terminator that LB_GETTEXT writes.
    std::u16string name(size_t(length) + 1, u'\0');
    SendMessageW(names, LB_GETTEXT, WPARAM(row), (LPARAM)name.data());
    // Cuts at the terminator or at the room in the buffer: a size of 8 leaves at most 7 units and
    // the final null.
    name.resize(std::min(name.find(u'\0'), size_t(size) - 1));
    // A pair cut in two is no character.
    if (!name.empty() && name.back() >= 0xD800 && name.back() < 0xDC00)
        name.pop_back();
    QvCopyWide(name, buffer, size);
    return TRUE;
}
