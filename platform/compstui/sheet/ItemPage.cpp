/*
 * Shows a group's option items as lines of text in a list box, one dialog per page.
 * QvCreateItemPage passes the TItemPage to the dialog through the page's lParam; ItemPageProc
 * stores it with the window and fills the list from the caller's records. Activation of a page,
 * and an apply from one page of the group, go to the group's callback through Tell, whose answer
 * decides whether the list is rebuilt or the sheet stays open.
 */
#include "ItemPage.h"

#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"
#include "platform/win32/Utf16.h"

namespace {

const WORD kItemPageTemplate = 1000;
const int kItemList = 1001;
const int kCallerName = 8000;

// Below 64 K the pointer is a string id: 64873 is loaded from the library, 500 from the caller's
// module. The NULL test comes first because NULL would also pass for an id.
std::u16string Text(LPCWSTR text, HINSTANCE caller, HINSTANCE library)
{
    if (!text)
        return std::u16string();
    if (!IS_INTRESOURCE(text))
        return std::u16string(text);
    const UINT id = UINT(reinterpret_cast<ULONG_PTR>(text));
    // Zeroed so that a string that cannot be loaded gives an empty text.
    WCHAR buffer[256] = {};
    LoadStringW(id >= IDS_CPSUI_STRID_FIRST ? library : caller, id, buffer, 256);
    return buffer;
}

std::u16string Value(const OPTITEM& item, HINSTANCE caller, HINSTANCE library)
{
    const OPTTYPE* type = item.pOptType;
    if (!type)
        return std::u16string();
    // Guards the index: with a Count of 2, a selection of -1 or 2 gives an empty text.
    auto choice = [&](LONG index) {
        return index >= 0 && index < LONG(type->Count) && type->pOptParam
                   ? Text(type->pOptParam[index].pData, caller, library)
                   : std::u16string();
    };
    switch (type->Type) {
    case TVOT_UDARROW:
    case TVOT_TRACKBAR:
    case TVOT_SCROLLBAR: {
        // The first choice's text is the number's unit.
        std::u16string value = QvUtf16(std::to_string(item.Sel));
        const std::u16string unit = choice(0);
        return unit.empty() ? value : value + u" " + unit;
    }
    case TVOT_EDITBOX:
        return Text(item.pSel, caller, library);
    case TVOT_PUSHBUTTON:
        return std::u16string();
    case TVOT_CHKBOX:
        return (item.Sel ? u"[x] " : u"[ ] ") + choice(0);
    default:
        return choice(item.Sel);
    }
}

// One line of the list for an item: its name and its current value, indented
// by its level. Texts named by id are the caller module's, or the
// library's own from IDS_CPSUI_STRID_FIRST on.
std::u16string ItemLine(const OPTITEM& item, HINSTANCE caller, HINSTANCE library)
{
    // Level 1, name "Copies" and value "3" give two spaces and then "Copies: 3".
    std::u16string line(size_t(item.Level) * 2, u' ');
    line += Text(item.pName, caller, library);
    const std::u16string value = Value(item, caller, library);
    if (!value.empty())
        line += u": " + value;
    return line;
}

TItemPage* PageOf(HWND dialog)
{
    return reinterpret_cast<TItemPage*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void Fill(HWND dialog, const TItemPage& page)
{
    const COMPROPSHEETUI& items = page.group->items;
    SendDlgItemMessageA(dialog, kItemList, LB_RESETCONTENT, 0, 0);
    for (WORD i = 0; i < items.cOptItem && items.pOptItem; ++i) {
        const OPTITEM& item = items.pOptItem[i];
        const BOOL onPage = !items.pDlgPage || !items.cDlgPage || item.DlgPageIdx == page.pageIndex;
        if (!onPage || (item.Flags & OPTIF_HIDE))
            continue;
        const std::string line = QvUtf8(ItemLine(item, items.hInstCaller, page.library).c_str());
        SendDlgItemMessageA(dialog, kItemList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
}

// The callback gets the whole group's items, not just this page's. Without a callback the answer
// is CPSUICB_ACTION_NONE, so the list is left alone and an apply goes through.
LONG Tell(HWND dialog, const TItemPage& page, WORD reason)
{
    const COMPROPSHEETUI& items = page.group->items;
    if (!items.pfnCallBack)
        return CPSUICB_ACTION_NONE;
    CPSUICBPARAM param{};
    param.cbSize = sizeof(param);
    param.Reason = reason;
    param.hDlg = dialog;
    param.pOptItem = items.pOptItem;
    param.cOptItem = items.cOptItem;
    param.Flags = items.Flags;
    param.pCurItem = items.pOptItem;
    param.UserData = items.UserData;
    param.Result = CPSUI_OK;
    return items.pfnCallBack(&param);
}

// The callback hears of an apply once per group, from its first page made.
BOOL FirstOfGroup(const TItemPage* page)
{
    // Pages not yet opened have no window: if the second and third of three are open, the second
    // one speaks for the group.
    for (const auto& sibling : page->group->itemPages)
        if (sibling->window)
            return sibling.get() == page;
    return FALSE;
}

INT_PTR CALLBACK ItemPageProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const PROPSHEETPAGEW* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        TItemPage* page = reinterpret_cast<TItemPage*>(record->lParam);
        // Until this is stored PageOf gives NULL, which the WM_NOTIFY and WM_DESTROY cases check
        // for.
        SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
        page->window = dialog;
        const COMPROPSHEETUI& items = page->group->items;
        const std::u16string caller = Text(items.pCallerName, items.hInstCaller, page->library);
        SetDlgItemTextA(dialog, kCallerName, QvUtf8(caller.c_str()).c_str());
        Fill(dialog, *page);
        return TRUE;
    }
    case WM_NOTIFY: {
        TItemPage* page = PageOf(dialog);
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!page || !header)
            return FALSE;
        if (header->code == PSN_SETACTIVE) {
            const LONG action = Tell(dialog, *page, CPSUICB_REASON_SETACTIVE);
            if (action == CPSUICB_ACTION_REINIT_ITEMS || action == CPSUICB_ACTION_OPTIF_CHANGED)
                Fill(dialog, *page);
            // A dialog procedure answers a notification through DWLP_MSGRESULT and returns TRUE to
            // make it count; 0 accepts the activation.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        if (header->code == PSN_APPLY) {
            LONG_PTR answer = PSNRET_NOERROR;
            // FirstOfGroup is tested first, or each open page would call the callback.
            // CPSUICB_ACTION_NO_APPLY_EXIT turns the apply down and keeps the sheet open.
            if (FirstOfGroup(page) && Tell(dialog, *page, CPSUICB_REASON_APPLYNOW) == CPSUICB_ACTION_NO_APPLY_EXIT)
                answer = PSNRET_INVALID_NOCHANGEPAGE;
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, answer);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY:
        if (TItemPage* page = PageOf(dialog))
            page->window = NULL;
        return FALSE;
    }
    return FALSE;
}

} // namespace

// The sheet's page holds only the pointer, so the TItemPage must outlive it. Without a title the
// caption is left to the template.
HPROPSHEETPAGE QvCreateItemPage(TItemPage* page, LPCWSTR title)
{
    PROPSHEETPAGEW record{};
    record.dwSize = sizeof(record);
    record.dwFlags = title ? PSP_USETITLE : PSP_DEFAULT;
    record.hInstance = page->library;
    record.pszTemplate = MAKEINTRESOURCEW(kItemPageTemplate);
    record.pszTitle = title;
    record.pfnDlgProc = &ItemPageProc;
    record.lParam = reinterpret_cast<LPARAM>(page);
    return CreatePropertySheetPageW(&record);
}
