#include "HlvComboBox.h"

#include <strings.h>

#include <new>
#include <string>

#include "DibFunctions.h"
#include "OptionControlMessages.h"
#include "OptionLists.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"

namespace {

// The control's window bytes: the 32-bit layout with each procedure in a
// pointer-sized slot (the font handle stays below 2^32).
enum : int {
    DATA_INNER_PROCEDURE = 0,   // 8 bytes
    DATA_FONT = 8,              // 4 bytes
    DATA_LABEL_PROCEDURE = 12,  // 8 bytes
    DATA_BYTES = 20,
};

// The inner box's notifications that the control passes on as its own.
enum : WORD { FIRST_PASSED_NOTIFICATION = CBN_SELCHANGE, LAST_PASSED_NOTIFICATION = CBN_SELENDCANCEL };

// What the subclassed children answer to WM_GETDLGCODE when the control
// takes the key for itself: every key, Tab included.
const LRESULT kChildTakesKeys = DLGC_WANTTAB | DLGC_WANTALLKEYS;

const int kNameChars = 256;

HWND InnerBox(HWND window)
{
    return GetDlgItem(window, HLVCB_INNER_BOX);
}

THlvCBItem* ItemRecord(HWND inner, WPARAM index)
{
    const LRESULT data = SendMessageA(inner, CB_GETITEMDATA, index, 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<THlvCBItem*>(data);
}

// The font of the window that holds the control, else of the one above it.
HFONT HolderFont(HWND window)
{
    HWND parent = GetParent(window);
    HFONT font = parent ? (HFONT)SendMessageA(parent, WM_GETFONT, 0, 0) : nullptr;
    HWND grandparent = parent ? GetParent(parent) : nullptr;
    if (!font && grandparent)
        font = (HFONT)SendMessageA(grandparent, WM_GETFONT, 0, 0);
    return font;
}

HFONT OwnFont(HWND window)
{
    HFONT font = (HFONT)(ULONG_PTR)(DWORD)GetWindowLongA(window, DATA_FONT);
    return font ? font : HolderFont(window);
}

int TestHeight(HDC dc)
{
    SIZE size = {};
    GetTextExtentPoint32A(dc, "test", 4, &size);
    return int(size.cy);
}

int MeasuredItemHeight(HWND window)
{
    HDC dc = GetDC(window);
    if (!dc)
        return 0;
    HFONT font = HolderFont(window);
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    const int height = TestHeight(dc);
    if (previous)
        SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return height;
}

bool IsDialogWindow(HWND window)
{
    char name[16] = {};
    return GetClassNameA(window, name, sizeof(name)) > 0 && strcasecmp(name, WC_DIALOG) == 0;
}

// The module whose bitmaps the control draws: the one that made its dialog,
// the nearest dialog above it (or, outside any dialog, its top window).
HMODULE DialogModule(HWND window)
{
    HWND at = GetParent(window);
    while (at && !IsDialogWindow(at) && GetParent(at))
        at = GetParent(at);
    return at ? (HMODULE)GetWindowLongPtrA(at, GWLP_HINSTANCE) : nullptr;
}

// One of the sign's bitmaps stretched over the square with the raster
// operation; nothing for a bitmap the module does not have or cannot be
// drawn from.
void StretchSignPart(HDC dc, HMODULE module, LPCSTR name, int stretchMode, DWORD rop, const RECT& square)
{
    HRSRC found = FindResourceA(module, name, RT_BITMAP);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    LPCVOID dib = loaded ? LockResource(loaded) : nullptr;
    if (!dib || !IsUsableDib(dib, SizeofResource(module, found)))
        return;
    const WORD width = GetDibWidth(dib);
    const WORD height = GetDibHeight(dib);
    const int previousMode = SetStretchBltMode(dc, stretchMode);
    StretchDIBits(dc, square.left, square.top, square.right - square.left, square.bottom - square.top, 0, 0, width,
                  height, GetDibBitsAddr(dib), (const BITMAPINFO*)dib, DIB_RGB_COLORS, rop);
    SetStretchBltMode(dc, previousMode);
}

// The forbidden sign: its mask ANDed, then its colours ORed into the hole.
void DrawSign(HWND window, HDC dc, const RECT& item)
{
    HMODULE module = DialogModule(window);
    const int side = item.bottom - item.top - 1;
    if (!module || side <= 0)
        return;
    const RECT square{item.left + 2, item.top + 1, item.left + 2 + side, item.top + 1 + side};
    StretchSignPart(dc, module, "NOTSIGN2", BLACKONWHITE, SRCAND, square);
    StretchSignPart(dc, module, "NOTSIGN1", COLORONCOLOR, SRCPAINT, square);
}

std::string ItemText(HWND inner, UINT index)
{
    const LRESULT length = SendMessageA(inner, CB_GETLBTEXTLEN, index, 0);
    if (length <= 0)
        return std::string();
    std::string text(size_t(length) + 1, '\0');
    SendMessageA(inner, CB_GETLBTEXT, index, LPARAM(text.data()));
    text.resize(text.find('\0'));
    return text;
}

void DrawItem(HWND window, const DRAWITEMSTRUCT& item)
{
    if (int(item.itemID) == -1)
        return;
    const bool disabled = !IsWindowEnabled(window) || (item.itemState & ODS_DISABLED);
    int background = COLOR_WINDOW, foreground = COLOR_WINDOWTEXT;
    if (disabled) {
        background = COLOR_BTNFACE;
        foreground = COLOR_GRAYTEXT;
    } else if (item.itemState & ODS_SELECTED) {
        background = COLOR_HIGHLIGHT;
        foreground = COLOR_HIGHLIGHTTEXT;
    }
    HDC dc = item.hDC;
    HBRUSH brush = CreateSolidBrush(GetSysColor(background));
    FillRect(dc, &item.rcItem, brush);
    DeleteObject(brush);
    if (disabled)
        SendMessageA(window, HLVCB_BOTTOM_LINE, 0, 0);
    const THlvCBItem* record = reinterpret_cast<const THlvCBItem*>(item.itemData);
    if (!disabled && record && record->constrained)
        DrawSign(window, dc, item.rcItem);

    HFONT font = OwnFont(window);
    HGDIOBJ previousFont = font ? SelectObject(dc, font) : nullptr;
    const COLORREF previousColor = SetTextColor(dc, GetSysColor(foreground));
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    RECT text = item.rcItem;
    text.left += TestHeight(dc) + 1;
    const std::string itemText = ItemText(item.hwndItem, item.itemID);
    DrawTextA(dc, itemText.c_str(), int(itemText.size()), &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetBkMode(dc, previousMode);
    SetTextColor(dc, previousColor);
    if (previousFont)
        SelectObject(dc, previousFont);
}

void DrawBottomLine(HWND window)
{
    HDC dc = GetDC(window);
    if (!dc)
        return;
    RECT client = {};
    GetClientRect(window, &client);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ previous = SelectObject(dc, pen);
    MoveToEx(dc, client.left + 1, client.bottom - 1, nullptr);
    LineTo(dc, client.right - 1, client.bottom - 1);
    SelectObject(dc, previous);
    DeleteObject(pen);
    ReleaseDC(window, dc);
}

// The record goes in only with its item: a failed add frees it again.
LRESULT AddItem(HWND inner, UINT message, WPARAM wParam, LPARAM lParam)
{
    THlvCBItem* record = new (std::nothrow) THlvCBItem{0, 0};
    if (!record)
        return CB_ERRSPACE;
    const LRESULT index = SendMessageA(inner, message, wParam, lParam);
    if (index < 0) {
        delete record;
        return index;
    }
    SendMessageA(inner, CB_SETITEMDATA, WPARAM(index), LPARAM(record));
    return index;
}

// The items' records as the inner box goes with the control: each taken
// out of its item before it is freed, so that nothing frees it again.
void FreeRecords(HWND inner)
{
    const LRESULT count = SendMessageA(inner, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        THlvCBItem* record = ItemRecord(inner, WPARAM(i));
        SendMessageA(inner, CB_SETITEMDATA, WPARAM(i), 0);
        delete record;
    }
}

LRESULT MarkItem(HWND inner, WPARAM index, LPARAM flag)
{
    THlvCBItem* record = ItemRecord(inner, index);
    if (!record)
        return 0;
    record->constrained = flag != 0;
    if (LRESULT(index) == SendMessageA(inner, CB_GETCURSEL, 0, 0))
        InvalidateRect(inner, nullptr, TRUE);
    return 1;
}

LRESULT MarkAll(HWND inner, LPARAM flag)
{
    const LRESULT count = SendMessageA(inner, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        if (THlvCBItem* record = ItemRecord(inner, WPARAM(i)))
            record->constrained = flag != 0;
    }
    InvalidateRect(inner, nullptr, TRUE);
    return 1;
}

LRESULT ListMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND inner = InnerBox(window);
    if (!inner)
        return CB_ERR;
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
        return AddItem(inner, message, wParam, lParam);
    case CB_GETITEMDATA: {
        const THlvCBItem* record = ItemRecord(inner, wParam);
        return record ? LRESULT(record->value) : CB_ERR;
    }
    case CB_SETITEMDATA: {
        THlvCBItem* record = ItemRecord(inner, wParam);
        if (!record)
            return CB_ERR;
        record->value = DWORD(lParam);
        return 1;
    }
    default:
        return SendMessageA(inner, message, wParam, lParam);
    }
}

// A child made subclassed, its first procedure kept in the control's bytes.
HWND MakeChild(HWND window, const CREATESTRUCTA& create, LPCSTR className, DWORD style, int id, int width,
               int height, WNDPROC subclass, int slot)
{
    HWND child = CreateWindowExA(0, className, "", style | (create.style & WS_DISABLED), 0, 0, width, height, window,
                                 (HMENU)(INT_PTR)id, create.hInstance, nullptr);
    if (child)
        SetWindowLongPtrA(window, slot, SetWindowLongPtrA(child, GWLP_WNDPROC, (LONG_PTR)subclass));
    return child;
}

LRESULT Create(HWND window, const CREATESTRUCTA& create)
{
    const DWORD innerStyle = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS |
                             WS_VSCROLL | WS_TABSTOP;
    if (!MakeChild(window, create, "COMBOBOX", innerStyle, HLVCB_INNER_BOX, create.cx, HLVCB_INNER_HEIGHT,
                   &CBSubclass, DATA_INNER_PROCEDURE))
        return -1;
    // The label that a list focusing labels shows the row's name in first.
    if (LcbLabelFocus(create.hwndParent) &&
        !MakeChild(window, create, "STATIC", WS_CHILD | WS_VISIBLE | WS_GROUP, HLVCB_LABEL, 0, 0, &STASubclass,
                   DATA_LABEL_PROCEDURE))
        return -1;
    return 0;
}

void TakeFocus(HWND window)
{
    HWND parent = GetParent(window);
    HWND label = GetDlgItem(window, HLVCB_LABEL);
    if (label && LcbLabelFocus(parent)) {
        WCHAR name[kNameChars] = {};
        LcbRowName(parent, GetDlgCtrlID(window), name, kNameChars);
        SetWindowTextW(label, name);
        SetFocus(label);
        SetTimer(window, HLVCB_FOCUS_TIMER, HLVCB_FOCUS_DELAY, nullptr);
        return;
    }
    SetFocus(InnerBox(window));
}

// The label's time is up: the focus goes on to the list, unless it has
// left the label meanwhile.
void EndLabelFocus(HWND window)
{
    KillTimer(window, HLVCB_FOCUS_TIMER);
    HWND label = GetDlgItem(window, HLVCB_LABEL);
    if (label && GetFocus() == label)
        SetFocus(InnerBox(window));
}

void PassEnable(HWND window, BOOL enable)
{
    for (int id : {int(HLVCB_INNER_BOX), int(HLVCB_LABEL)}) {
        if (HWND child = GetDlgItem(window, id))
            EnableWindow(child, enable);
    }
    InvalidateRect(window, nullptr, TRUE);
}

LRESULT ChildCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    const WORD code = HIWORD(wParam);
    if (LOWORD(wParam) != HLVCB_INNER_BOX || HWND(lParam) != InnerBox(window) || code < FIRST_PASSED_NOTIFICATION ||
        code > LAST_PASSED_NOTIFICATION)
        return 0;
    const int id = GetDlgCtrlID(window);
    return SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(id, code), LPARAM(window));
}

// A subclassed child keeps its own answer to WM_GETDLGCODE only while the
// control, as its holder may have subclassed it, does not take the key.
LRESULT Subclassed(HWND child, int slot, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND window = GetParent(child);
    if (message == WM_GETDLGCODE && !(SendMessageA(window, WM_GETDLGCODE, wParam, lParam) & HLVCB_DLGCODE_KEEP))
        return kChildTakesKeys;
    WNDPROC previous = (WNDPROC)GetWindowLongPtrA(window, slot);
    return previous ? CallWindowProcA(previous, child, message, wParam, lParam)
                    : DefWindowProcA(child, message, wParam, lParam);
}

} // namespace

static_assert(DATA_BYTES == 12 + 2 * 4, "the 32-bit window bytes with two procedures widened");

LRESULT CALLBACK HlvCBControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= CB_GETEDITSEL && message <= CB_FINDSTRINGEXACT)
        return ListMessage(window, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        return Create(window, *reinterpret_cast<const CREATESTRUCTA*>(lParam));
    // An item deleted or the content reset: its record goes with it.
    case WM_DELETEITEM:
        if (wParam == HLVCB_INNER_BOX && lParam)
            delete reinterpret_cast<THlvCBItem*>(reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->itemData);
        return TRUE;
    case WM_MEASUREITEM:
        if (wParam == HLVCB_INNER_BOX && lParam)
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = UINT(MeasuredItemHeight(window));
        return TRUE;
    case WM_DRAWITEM:
        if (wParam == HLVCB_INNER_BOX && lParam)
            DrawItem(window, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        return ChildCommand(window, wParam, lParam);
    case HLVCB_MARK:
        return InnerBox(window) ? MarkItem(InnerBox(window), wParam, lParam) : 0;
    case HLVCB_MARK_ALL:
        return InnerBox(window) ? MarkAll(InnerBox(window), lParam) : 0;
    case HLVCB_BOTTOM_LINE:
        DrawBottomLine(window);
        return 0;
    case WM_GETDLGCODE:
        return HLVCB_DLGCODE;
    case WM_SETFOCUS:
        TakeFocus(window);
        return 0;
    case WM_TIMER:
        if (wParam == HLVCB_FOCUS_TIMER)
            EndLabelFocus(window);
        return 0;
    case WM_ENABLE:
        PassEnable(window, BOOL(wParam));
        return 0;
    case WM_SIZE:
        if (HWND inner = InnerBox(window))
            MoveWindow(inner, 0, 0, LOWORD(lParam), HLVCB_INNER_HEIGHT, TRUE);
        return 0;
    case WM_SETFONT:
        SetWindowLongA(window, DATA_FONT, LONG(DWORD(ULONG_PTR(wParam))));
        for (int id : {int(HLVCB_INNER_BOX), int(HLVCB_LABEL)}) {
            if (HWND child = GetDlgItem(window, id))
                SendMessageA(child, WM_SETFONT, wParam, lParam);
        }
        return 0;
    case WM_GETFONT:
        return LRESULT(ULONG_PTR(DWORD(GetWindowLongA(window, DATA_FONT))));
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK CBSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        FreeRecords(window);
    return Subclassed(window, DATA_INNER_PROCEDURE, message, wParam, lParam);
}

LRESULT CALLBACK STASubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Subclassed(window, DATA_LABEL_PROCEDURE, message, wParam, lParam);
}
