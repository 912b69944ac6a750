// "multiplecatbox": a framed two-column grid under a header with two
// captions: the feature names on the left, a "listofcomboboxes" of their
// options on the right, and a divider between them that the user drags.
#include "OptionLists.h"

#include <algorithm>
#include <string>

#include "OptionControlMessages.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/SystemMetrics.h"

namespace {

// The window bytes of a box: the 32-bit layout with the procedure widened.
enum : int {
    // OnCreate stores it here and LBSubclass fetches it from the parent box, so the list itself
    // carries no extra state.
    MCSB_NAMES_PROC = 0,      // the names list's own procedure
    // Layout fills in a default when it finds 0, and the end of a drag replaces it. It is what
    // keeps the user's division when the box is resized.
    MCSB_NAMES_WIDTH = 8,     // 16-bit, 0 until first laid out
    MCSB_DATA_BYTES = 10,
};
static_assert(MCSB_DATA_BYTES == 6 + 4, "the 32-bit window bytes with one procedure widened");

HWND List(HWND box)
{
    return GetDlgItem(box, MCSB_LIST);
}

HWND Names(HWND box)
{
    return GetDlgItem(box, MCSB_NAMES);
}

// The options list decides the height of a row, and the names list is set to the same, so that a
// name stands beside its own combo box.
int RowHeight(HWND box)
{
    return int(SendMessageA(List(box), LCB_FIELD_HEIGHT, 0, 0)) + LCB_ROW_MARGIN;
}

void SetCaption(HWND header, int item, const std::string& text)
{
    HDITEMA column = {};
    column.mask = HDI_TEXT;
    column.pszText = const_cast<LPSTR>(text.c_str());
    column.cchTextMax = int(text.size());
    SendMessageA(header, HDM_SETITEMA, WPARAM(item), (LPARAM)&column);
}

// "left<tab>right<new-line>...": the right caption ends at the new-line;
// without a tab it is empty.
void SetCaptions(HWND box, LPCSTR text)
{
    const std::string whole = text ? text : "";
    // "Feature<tab>Setting<new-line>more" gives "Feature" and "Setting". Without a tab the whole
    // text becomes the left caption, since a search that finds nothing makes substr take
    // everything.
    const size_t tab = whole.find('\t');
    std::string right;
    if (tab != std::string::npos) {
        right = whole.substr(tab + 1);
        right = right.substr(0, right.find('\n'));
    }
    HWND header = GetDlgItem(box, MCSB_HEADER);
    SetCaption(header, 0, whole.substr(0, tab));
    SetCaption(header, 1, right);
}

void SetColumnWidth(HWND header, int item, int width)
{
    HDITEMA column = {};
    column.mask = HDI_WIDTH;
    column.cxy = width;
    SendMessageA(header, HDM_SETITEMA, WPARAM(item), (LPARAM)&column);
}

// Where the box itself stands in its parent.
POINT Origin(HWND box)
{
    // Without a parent the second rectangle stays zero, and the result is the position on the
    // screen.
    RECT own = {}, parent = {};
    GetWindowRect(box, &own);
    if (HWND above = GetParent(box))
        GetWindowRect(above, &parent);
    return POINT{own.left - parent.left, own.top - parent.top};
}

// Places the children for a given size. A nonzero row count, which comes in as the wParam of
// WM_SIZE, lets the box first shrink itself to whole rows; with zero its size is left alone.
void Layout(HWND box, int rows, int width, int height)
{
    const int borderX = GetSystemMetrics(SM_CXBORDER), borderY = GetSystemMetrics(SM_CYBORDER);
    const int scrollWidth = GetSystemMetrics(SM_CXVSCROLL), caption = GetSystemMetrics(SM_CYCAPTION);
    const int rowHeight = std::max(1, RowHeight(box));
    int names = GetWindowWord(box, MCSB_NAMES_WIDTH);
    if (names == 0) {
        // First layout: both columns give up a scroll bar and a border, then share the rest. At
        // width 300, with 17 and 1 for those, the names get (300 - 36) / 2 = 132.
        names = std::max(0, (width - 2 * (scrollWidth + borderX)) / 2);
        SetWindowWord(box, MCSB_NAMES_WIDTH, WORD(names));
    }
    const int listHeight = height - 2 * borderY - caption;
    // Height 200 with borders of 1 and a caption of 20 leaves 178. Rows of 25 fit 7 times with 3
    // left over, so for 10 rows the box becomes 20 + 2 + 175 = 197 high.
    if (rows != 0 && listHeight % rowHeight != 0) {
        const int fitting = std::max(0, listHeight / rowHeight);
        const POINT origin = Origin(box);
        MoveWindow(box, origin.x, origin.y, width, caption + 2 * borderY + rowHeight * std::min(rows, fitting), TRUE);
        // The children are not placed in this round: moving the box brings a WM_SIZE of its own
        // with the new height, and that call does it.
        return;
    }
    const int whole = std::max(0, listHeight / rowHeight);
    MoveWindow(GetDlgItem(box, MCSB_FRAME), 0, 0, width, 2 * borderY + rowHeight * whole + caption - 1, TRUE);
    HWND header = GetDlgItem(box, MCSB_HEADER);
    MoveWindow(header, borderX, borderY, width - 2 * borderX, caption, TRUE);
    // The header's column is one wider than the names list, and OnHeader takes that one off again
    // when a drag ends.
    SetColumnWidth(header, 0, names + 1);
    // The second column gets the full width of the box, so it reaches the right edge wherever the
    // divider stands.
    SetColumnWidth(header, 1, width);
    MoveWindow(Names(box), borderX, borderY + caption, names, listHeight, TRUE);
    // Both lists get the same top and height, which the row-by-row pairing of names and options
    // depends on.
    MoveWindow(List(box), borderX + names, borderY + caption, width - 2 * borderX - names, listHeight, TRUE);
}

// Passes zero rows, so the children are placed again without the box resizing itself.
void LayoutAsIs(HWND box)
{
    RECT client = {};
    GetClientRect(box, &client);
    Layout(box, 0, int(client.right), int(client.bottom));
}

// The dragged divider, an inverted line across the rows from under the
// captions; drawn again where it was, it is gone. The header keeps where it
// stands (x + 1, 0 for none).
void InvertLine(HWND box, int x)
{
    RECT client = {};
    GetClientRect(box, &client);
    HDC dc = GetDC(box);
    if (!dc)
        return;
    // R2_NOT inverts what is on the screen, so a second pass over the same pixels restores them.
    // Both ends of the line must therefore come out the same in both calls.
    const int mode = SetROP2(dc, R2_NOT);
    MoveToEx(dc, x, GetSystemMetrics(SM_CYCAPTION), nullptr);
    LineTo(dc, x, int(client.bottom) - GetSystemMetrics(SM_CYBORDER));
    SetROP2(dc, mode);
    ReleaseDC(box, dc);
}

void MoveDividerLine(HWND box, int x)
{
    HWND header = GetDlgItem(box, MCSB_HEADER);
    // The old line is removed before the new one is drawn; left in place, it would stay on the
    // screen once its position was overwritten below.
    if (const LONG_PTR shown = GetWindowLongPtrA(header, GWLP_USERDATA))
        InvertLine(box, int(shown - 1));
    if (x >= 0)
        InvertLine(box, x);
    // The shift by one keeps a line at column 0 apart from no line: 120 is stored as 121, 0 as 1,
    // and -1 as 0.
    SetWindowLongPtrA(header, GWLP_USERDATA, x >= 0 ? x + 1 : 0);
}

// The furthest the names column may reach: the options keep room for
// their arrows and the scroll bar.
int DividerLimit(HWND box)
{
    RECT client = {};
    GetClientRect(box, &client);
    // For a client width of 300, a scroll bar of 17 and a border of 1, the limit is 300 - 36 =
    // 264.
    return int(client.right) - 2 * (GetSystemMetrics(SM_CXVSCROLL) + GetSystemMetrics(SM_CXBORDER));
}

LRESULT OnHeader(HWND box, const NMHEADERA* note)
{
    const int width = note->pitem ? note->pitem->cxy : 0;
    switch (note->hdr.code) {
    // A true answer refuses the drag, so the edge of the second column stays put and only the
    // divider between the columns moves.
    case HDN_BEGINTRACKA: return note->iItem == 1;
    case HDN_TRACKA:
        // A refused move ends the drag: its line goes with it.
        if (width > DividerLimit(box)) {
            MoveDividerLine(box, -1);
            return TRUE;
        }
        // The header starts one border inside the box, so its column width is shifted by that
        // border to get a position in the box.
        MoveDividerLine(box, GetSystemMetrics(SM_CXBORDER) + width);
        return FALSE;
    case HDN_ENDTRACKA:
        // The line is erased before the new layout moves the lists; inverting it afterwards would
        // mark pixels that have since been redrawn.
        MoveDividerLine(box, -1);
        // The inner max keeps the upper bound of the clamp from falling below the lower one in a
        // very narrow box. With a limit of 264, a drag to 500 stores 263, one less than the
        // header's column.
        SetWindowWord(box, MCSB_NAMES_WIDTH, WORD(std::clamp(width, 1, std::max(1, DividerLimit(box))) - 1));
        LayoutAsIs(box);
        return FALSE;
    default: return 0;
    }
}

void DrawName(const DRAWITEMSTRUCT* item)
{
    // A list box asks for item -1 when it has no item to draw, and there is no text to fetch then.
    if (int(item->itemID) < 0)
        return;
    // The item state and the window are both asked, and disabled wins over selected in the colours
    // below.
    const bool disabled = (item->itemState & ODS_DISABLED) || !IsWindowEnabled(item->hwndItem);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const int back = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    const int fore = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
    HDC dc = item->hDC;
    RECT rect = item->rcItem;
    HBRUSH fill = CreateSolidBrush(GetSysColor(back));
    FillRect(dc, &rect, fill);
    DeleteObject(fill);
    // The one-pixel outline is in the window colour even on a selected row, so the highlight is
    // drawn slightly inset; on a disabled row it merges with the fill.
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(disabled ? COLOR_BTNFACE : COLOR_WINDOW));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // With the null brush Rectangle draws just the outline and leaves the fill from above in
    // place.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    // The old objects go back into the device context before the pen is deleted, as a selected pen
    // must not be.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    const LRESULT length = SendMessageA(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0);
    // A failed length query gives a negative number, which becomes 0; the extra byte is for the
    // terminator that LB_GETTEXT writes.
    std::string text(size_t(std::max<LRESULT>(length, 0)) + 1, '\0');
    SendMessageA(item->hwndItem, LB_GETTEXT, item->itemID, (LPARAM)text.data());
    HGDIOBJ oldFont = nullptr;
    if (HFONT font = (HFONT)SendMessageA(item->hwndItem, WM_GETFONT, 0, 0))
        oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(fore));
    rect.left += 2;
    // Names are shown as they are: DT_NOPREFIX keeps an ampersand from turning into an underline.
    DrawTextA(dc, text.c_str(), -1, &rect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (oldFont)
        SelectObject(dc, oldFont);
}

// Children start with no size; Layout gives them theirs once they all exist.
HWND MakeChild(HWND box, const CREATESTRUCTA* create, const char* className, DWORD style, int id)
{
    return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, box, (HMENU)(INT_PTR)id,
                           create->hInstance, nullptr);
}

LRESULT OnCreate(HWND box, const CREATESTRUCTA* create)
{
    // The frame first, so that it lies under the others.
    HWND frame = MakeChild(box, create, "STATIC", SS_BLACKFRAME, MCSB_FRAME);
    HWND header = MakeChild(box, create, WC_HEADERA, HDS_HORZ, MCSB_HEADER);
    // LBS_NOINTEGRALHEIGHT stops the list from rounding its own height, which would put it out of
    // step with the options list beside it.
    HWND names = MakeChild(box, create, "LISTBOX",
                           LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                               LBS_WANTKEYBOARDINPUT,
                           MCSB_NAMES);
    HWND list = MakeChild(box, create, "listofcomboboxes", WS_TABSTOP, MCSB_LIST);
    // Returning -1 from WM_CREATE makes the creation of the box fail, and the children already
    // made are destroyed with it.
    if (!frame || !header || !names || !list)
        return -1;
    // The inner call installs LBSubclass and returns the procedure it replaced, which the outer
    // one keeps in the box for passing messages on.
    SetWindowLongPtrA(box, MCSB_NAMES_PROC, SetWindowLongPtrA(names, GWLP_WNDPROC, (LONG_PTR)&LBSubclass));
    for (int item = 0; item < 2; ++item) {
        HDITEMA column = {};
        column.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        column.pszText = const_cast<LPSTR>("");
        column.fmt = HDF_LEFT | HDF_STRING;
        // The header answers with the index of the new column; anything else would leave the
        // captions and widths addressing the wrong one.
        if (SendMessageA(header, HDM_INSERTITEMA, WPARAM(item), (LPARAM)&column) != item)
            return -1;
    }
    // The text came before the header was there.
    SetCaptions(box, create->lpszName);
    // Laid out for the size it was made with, as its first WM_SIZE would.
    Layout(box, 0, create->cx, create->cy);
    return 0;
}

void OnFont(HWND box, WPARAM font, LPARAM redraw)
{
    for (int id : {int(MCSB_NAMES), int(MCSB_LIST), int(MCSB_HEADER)})
        SendMessageA(GetDlgItem(box, id), WM_SETFONT, font, redraw);
    // This has to follow the loop: the row height is asked from the options list, which must have
    // the new font by then.
    SendMessageA(Names(box), LB_SETITEMHEIGHT, 0, RowHeight(box));
    LayoutAsIs(box);
}

void OnFocus(HWND box)
{
    // When LcbLabelFocus answers true the focus is handed over after a delay, from WM_TIMER;
    // otherwise it moves on at once.
    if (LcbLabelFocus(List(box)))
        SetTimer(box, MCSB_FOCUS_TIMER, MCSB_FOCUS_DELAY, nullptr);
    else
        SetFocus(List(box));
}

LRESULT AddName(HWND box, LPARAM name)
{
    HWND names = Names(box);
    // The name goes in through the wide call, while the rest of the box uses the ANSI ones. A null
    // name still adds a row, with an empty text.
    const LRESULT index = SendMessageW(names, LB_ADDSTRING, 0, name ? name : (LPARAM)u"");
    if (index < 0)
        return -1;
    // A row exists in both lists or in neither: if the options list cannot add its half, the name
    // is taken out again, so that an index means the same row on both sides.
    if (SendMessageA(List(box), LCB_ADD_ROW, 0, 0) == -1) {
        SendMessageA(names, LB_DELETESTRING, WPARAM(index), 0);
        return -1;
    }
    return index;
}

LRESULT OnHelp(HWND box, const HELPINFO* help)
{
    if (!help)
        return 0;
    HELPINFO own = *help;
    // The parent sees the box as the source of the help request in place of the inner control; the
    // change is made on a copy, so the sender's structure stays as it was.
    own.hItemHandle = box;
    return SendMessageA(GetParent(box), WM_HELP, 0, (LPARAM)&own);
}

} // namespace

LRESULT CALLBACK MCSBControl(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return OnCreate(box, (const CREATESTRUCTA*)lParam);
    case WM_SETTEXT: {
        // The default procedure stores the window text first; the captions are then cut from the
        // same string.
        const LRESULT result = DefWindowProcA(box, message, wParam, lParam);
        SetCaptions(box, (LPCSTR)lParam);
        return result;
    }
    // The system's own WM_SIZE carries 0 in wParam for a plain resize. A sender that wants the box
    // fitted to whole rows puts the number of rows there.
    case WM_SIZE: Layout(box, int(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_SETFONT: OnFont(box, wParam, lParam); return 0;
    case WM_GETFONT: return SendMessageA(GetParent(box), WM_GETFONT, 0, 0);
    case WM_SETFOCUS: OnFocus(box); return 0;
    case WM_TIMER:
        if (wParam == MCSB_FOCUS_TIMER) {
            // Window timers repeat until killed, and this one is meant to fire once.
            KillTimer(box, MCSB_FOCUS_TIMER);
            // The user may have gone on meanwhile.
            if (GetFocus() == box)
                SetFocus(List(box));
        }
        return 0;
    case WM_ENABLE:
        // Disabling the box does not by itself disable its children, so the state is passed on to
        // the four of them; DrawName then finds the names list disabled and greys its rows.
        for (int id : {int(MCSB_NAMES), int(MCSB_LIST), int(MCSB_FRAME), int(MCSB_HEADER)})
            EnableWindow(GetDlgItem(box, id), BOOL(wParam));
        return 0;
    case WM_NEXTDLGCTL: return SendMessageA(GetParent(box), message, wParam, lParam);
    case WM_HELP: return OnHelp(box, (const HELPINFO*)lParam);
    // Arrives while the names list is being created, before there is a row height to ask for;
    // OnFont later replaces this fixed height.
    case WM_MEASUREITEM:
        if (wParam == MCSB_NAMES) {
            MEASUREITEMSTRUCT* measure = (MEASUREITEMSTRUCT*)lParam;
            measure->itemHeight = MCSB_NAME_HEIGHT;
        }
        return TRUE;
    case WM_DRAWITEM:
        if (wParam == MCSB_NAMES)
            DrawName((const DRAWITEMSTRUCT*)lParam);
        return TRUE;
    case WM_NOTIFY:
        if (lParam && ((const NMHDR*)lParam)->idFrom == MCSB_HEADER)
            return OnHeader(box, (const NMHEADERA*)lParam);
        return 0;
    case WM_COMMAND:
        // The pick is passed up under the box's own control id, so the parent deals with one
        // control and not with the lists inside it.
        if (LOWORD(wParam) == MCSB_LIST && HIWORD(wParam) == LCB_PICKED)
            return SendMessageA(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), LCB_PICKED), lParam);
        // When the options list scrolls, the names are given the same top row and stay level with
        // it.
        if (LOWORD(wParam) == MCSB_LIST && HIWORD(wParam) == LCB_TOP_CHANGED)
            SendMessageA(box, MCSB_SET_TOP, WPARAM(lParam), 0);
        return 0;
    case MCSB_ADD_ROW: return AddName(box, lParam);
    case MCSB_ADD_OPTION: return SendMessageA(List(box), LCB_ADD_OPTION, wParam, lParam);
    case MCSB_GET_CURRENT: return SendMessageA(List(box), LCB_GET_CURRENT, wParam, 0);
    case MCSB_SET_CURRENT: return SendMessageA(List(box), LCB_SET_CURRENT, wParam, lParam);
    case MCSB_FIND_EXACT: return SendMessageA(List(box), LCB_FIND_EXACT, wParam, lParam);
    // AddName and the reset keep the two lists at the same length, so the names list can answer
    // for both.
    case MCSB_ROW_COUNT: return SendMessageA(Names(box), LB_GETCOUNT, 0, 0);
    // A row's value is the item data of its name, so it disappears along with the name on a reset.
    case MCSB_SET_VALUE: return SendMessageA(Names(box), LB_SETITEMDATA, wParam, lParam);
    case MCSB_GET_VALUE: return SendMessageA(Names(box), LB_GETITEMDATA, wParam, 0);
    case MCSB_MARK: return SendMessageA(List(box), LCB_MARK, wParam, lParam);
    case MCSB_MARK_ALL: return SendMessageA(List(box), LCB_MARK_ALL, 0, lParam);
    case MCSB_RESET:
        SendMessageA(Names(box), LB_RESETCONTENT, 0, 0);
        SendMessageA(List(box), LCB_RESET, 0, 0);
        return 0;
    case MCSB_SET_TOP: return SendMessageA(Names(box), LB_SETTOPINDEX, wParam, 0);
    default: return DefWindowProcA(box, message, wParam, lParam);
    }
}

LRESULT CALLBACK LBSubclass(HWND names, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND box = GetParent(names);
    // The names list does not keep the focus: a click or tab into it sends the user on to the
    // options, and the list's own procedure is not told.
    if (message == WM_SETFOCUS) {
        SetFocus(List(box));
        return 0;
    }
    WNDPROC own = (WNDPROC)GetWindowLongPtrA(box, MCSB_NAMES_PROC);
    // Until OnCreate has stored the list's procedure the slot reads zero, and the default
    // procedure stands in.
    return own ? CallWindowProcA(own, names, message, wParam, lParam)
               : DefWindowProcA(names, message, wParam, lParam);
}
