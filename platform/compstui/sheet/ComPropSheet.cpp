/*
 * Builds a property sheet out of groups that callers add through callbacks, shows it, and reports
 * the outcome back. Run makes the root group and calls its function with INIT; during that call
 * the function comes back through ComPropSheetService, which finds the run by handle and lets Call
 * add pages, item groups or child functions. Run then asks for the header, hands the collected
 * pages to PropertySheetW, sends SET_RESULT and destroys the groups. Adding works only while
 * m_state is Building, and the same state decides who must free the page handles.
 */
#include "ComPropSheet.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "ItemPage.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

// The groups' handles of the runs under way in the process: a caller
// reaches its run only through its group's handle, and a sheet may open
// another sheet from a page, on its thread or on another.
std::mutex gHandlesLock;
// Maps a group's address to its run; Keep enters it and the destructor erases it. The lock covers
// just the map access and not the calls to functions, since those come back through OfHandle and
// would block on it.
std::map<HANDLE, CComPropSheet*> gHandles;

LONG_PTR CALLBACK ComPropSheetService(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    CComPropSheet* run = CComPropSheet::OfHandle(handle);
    if (!run) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERR_CPSUI_GETLASTERROR;
    }
    return run->Call(handle, function, lParam1, lParam2);
}

HANDLE HandleOf(TSheetGroup* group)
{
    return reinterpret_cast<HANDLE>(group);
}

} // namespace

CComPropSheet::CComPropSheet(HINSTANCE module) : m_module(module) {}

CComPropSheet::~CComPropSheet()
{
    // Pages belong to the run until the state leaves Building. Destroy and the showing of the
    // sheet both change it, so no page is freed twice.
    if (m_state == EState::Building)
        for (const TAddedPage& added : m_pages)
            DestroyPropertySheetPage(added.page);
    std::lock_guard<std::mutex> lock(gHandlesLock);
    for (const auto& group : m_groups)
        gHandles.erase(HandleOf(group.get()));
}

CComPropSheet* CComPropSheet::OfHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(gHandlesLock);
    auto found = gHandles.find(handle);
    return found != gHandles.end() ? found->second : nullptr;
}

TSheetGroup* CComPropSheet::Keep(std::unique_ptr<TSheetGroup> group)
{
    TSheetGroup* kept = group.get();
    m_groups.push_back(std::move(group));
    std::lock_guard<std::mutex> lock(gHandlesLock);
    gHandles[HandleOf(kept)] = this;
    return kept;
}

TSheetGroup* CComPropSheet::FindGroup(HANDLE handle) const
{
    for (const auto& group : m_groups)
        if (HandleOf(group.get()) == handle)
            return group.get();
    return nullptr;
}

// The record lives in the group, so what the function writes to UserData and Result is there at
// its next call. The group must have a function, which groups of option items and children that
// refused their start do not.
LONG CComPropSheet::CallFunction(TSheetGroup* group, WORD reason, LPARAM lParam)
{
    group->info.Reason = reason;
    return group->function(&group->info, lParam);
}

// Registers the group but does not call the function. The handle must already resolve when INIT
// runs, since the function adds its pages with it.
TSheetGroup* CComPropSheet::AddFunctionGroup(TSheetGroup* parent, PFNPROPSHEETUI function, LPARAM lParam)
{
    auto group = std::make_unique<TSheetGroup>();
    group->parent = parent;
    group->function = function;
    group->info.cbSize = sizeof(group->info);
    group->info.Version = PROPSHEETUI_INFO_VERSION;
    group->info.Flags = PSUIINFO_UNICODE;
    group->info.hComPropSheet = HandleOf(group.get());
    group->info.pfnComPropSheet = &ComPropSheetService;
    group->info.lParamInit = lParam;
    return Keep(std::move(group));
}

LONG_PTR CComPropSheet::Call(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    TSheetGroup* group = FindGroup(handle);
    switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW:
        return AddPage(group, reinterpret_cast<const PROPSHEETPAGEW*>(lParam1));
    case CPSFUNC_ADD_PCOMPROPSHEETUIW:
        return AddItems(group, reinterpret_cast<const COMPROPSHEETUI*>(lParam1), reinterpret_cast<ULONG*>(lParam2));
    case CPSFUNC_ADD_PFNPROPSHEETUIW: {
        PFNPROPSHEETUI child = reinterpret_cast<PFNPROPSHEETUI>(lParam1);
        if (!child || m_state != EState::Building)
            return 0;
        TSheetGroup* added = AddFunctionGroup(group, child, lParam2);
        // A function that refuses its start is destroyed at once and its
        // pages go; its group stays as a parent of what it added, without
        // a function to call.
        if (CallFunction(added, PROPSHEETUI_REASON_INIT, lParam2) <= 0) {
            CallFunction(added, PROPSHEETUI_REASON_DESTROY, 0);
            added->function = nullptr;
            // std::remove_if tests each entry exactly once, so each page is destroyed once. The
            // test is on the group itself: pages of groups that the function added below it stay.
            m_pages.erase(std::remove_if(m_pages.begin(), m_pages.end(),
                                         [&](const TAddedPage& entry) {
                                             if (entry.group != added)
                                                 return false;
                                             DestroyPropertySheetPage(entry.page);
                                             return true;
                                         }),
                          m_pages.end());
            return 0;
        }
        return reinterpret_cast<LONG_PTR>(HandleOf(added));
    }
    case CPSFUNC_SET_RESULT:
        return SetResult(group, reinterpret_cast<HANDLE>(lParam1), LRESULT(lParam2));
    case CPSFUNC_GET_PFNPROPSHEETUI_ICON:
        return GetIcon(group, reinterpret_cast<HANDLE>(lParam1), lParam2);
    }
    // The other services of the Windows library have no callers here.
    SetLastError(ERROR_INVALID_FUNCTION);
    return ERR_CPSUI_GETLASTERROR;
}

LONG_PTR CComPropSheet::AddPage(TSheetGroup* group, const PROPSHEETPAGEW* page)
{
    if (m_state != EState::Building)
        return 0;
    HPROPSHEETPAGE made = page ? CreatePropertySheetPageW(page) : NULL;
    if (!made)
        return 0;
    m_pages.push_back(TAddedPage{made, group, (page->dwFlags & PSP_HASHELP) != 0});
    return reinterpret_cast<LONG_PTR>(made);
}

// Copies the caller's record but not what it points to. The option items and their texts are read
// again while the sheet is up, so the caller must keep them until it closes.
LONG_PTR CComPropSheet::AddItems(TSheetGroup* group, const COMPROPSHEETUI* items, ULONG* count)
{
    if (m_state != EState::Building || !items || items->cbSize < sizeof(COMPROPSHEETUI)) {
        if (count)
            *count = ULONG(ERR_CPSUI_INVALID_PDATA);
        return 0;
    }
    auto added = std::make_unique<TSheetGroup>();
    added->parent = group;
    added->items = *items;
    TSheetGroup* itemGroup = added.get();
    // One standard page per DLGPAGE, or one for all the items when the
    // caller gives none.
    const WORD pages = items->pDlgPage && items->cDlgPage ? items->cDlgPage : 1;
    ULONG shown = 0;
    // With three DLGPAGE records the pages get indexes 0 to 2, matched later against each item's
    // DlgPageIdx; a count of 3 without an array gives one page.
    for (WORD index = 0; index < pages; ++index) {
        auto page = std::make_unique<TItemPage>();
        page->group = itemGroup;
        page->pageIndex = BYTE(index);
        page->library = m_module;
        const DLGPAGE* dialogPage = items->pDlgPage && items->cDlgPage ? &items->pDlgPage[index] : nullptr;
        LPCWSTR title = dialogPage && dialogPage->pTabName ? dialogPage->pTabName
                        : items->pOptItemName                 ? items->pOptItemName
                                                              : items->pCallerName;
        HPROPSHEETPAGE made = QvCreateItemPage(page.get(), title);
        // A page that cannot be made is dropped and the rest go on. The group's handle is returned
        // even when the count of pages made is 0.
        if (!made)
            continue;
        m_pages.push_back(TAddedPage{made, itemGroup, items->pHelpFile != nullptr});
        added->itemPages.push_back(std::move(page));
        ++shown;
    }
    if (count)
        *count = shown;
    Keep(std::move(added));
    return reinterpret_cast<LONG_PTR>(HandleOf(itemGroup));
}

LONG_PTR CComPropSheet::SetResult(TSheetGroup* group, HANDLE target, LRESULT result)
{
    // The result goes to the functions of the target's group and of its
    // parents, the nearest first, until one answers less than 1.
    TSheetGroup* from = target ? FindGroup(target) : group;
    // A handle that is no group may be a page's. m_pages keeps its entries after the sheet takes
    // the pages, so this works while the sheet is up.
    if (!from)
        for (const TAddedPage& added : m_pages)
            if (reinterpret_cast<HANDLE>(added.page) == target)
                from = added.group;
    if (!from) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    LONG_PTR called = 0;
    for (TSheetGroup* at = from; at; at = at->parent) {
        // Groups of option items have no function and are passed over uncounted. For a page of
        // such a group below a child of the root, two answers of 1 give 2; a child answering 0
        // ends the walk with 1.
        if (!at->function)
            continue;
        SETRESULT_INFO info{};
        info.cbSize = sizeof(info);
        info.hSetResult = target ? target : HandleOf(group);
        info.Result = result;
        ++called;
        if (CallFunction(at, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&info)) < 1)
            break;
        // A function may change the record's Result, and its parent then gets the changed value.
        result = info.Result;
    }
    return called;
}

LONG_PTR CComPropSheet::GetIcon(TSheetGroup* group, HANDLE target, LPARAM size)
{
    TSheetGroup* asked = target ? FindGroup(target) : group;
    if (!asked || !asked->function)
        return 0;
    PROPSHEETUI_GETICON_INFO info{};
    info.cbSize = sizeof(info);
    // The width is in the low word: 0x00100020 gives cx 32 and cy 16.
    info.cxIcon = WORD(size & 0xFFFF);
    info.cyIcon = WORD((size >> 16) & 0xFFFF);
    if (CallFunction(asked, PROPSHEETUI_REASON_GET_ICON, reinterpret_cast<LPARAM>(&info)) <= 0)
        return 0;
    return reinterpret_cast<LONG_PTR>(info.hIcon);
}

void CComPropSheet::Destroy()
{
    if (m_state == EState::Building)
        for (const TAddedPage& added : m_pages)
            DestroyPropertySheetPage(added.page);
    // Set before the functions are called, so an attempt to add pages or groups from a DESTROY is
    // refused and m_groups keeps its size during the loop.
    m_state = EState::Destroyed;
    for (size_t i = m_groups.size(); i-- > 0;) {
        TSheetGroup* group = m_groups[i].get();
        if (group->function)
            CallFunction(group, PROPSHEETUI_REASON_DESTROY, 0);
    }
}

LONG CComPropSheet::Run(HWND owner, PFNPROPSHEETUI function, LPARAM lParam, LPDWORD result)
{
    if (!function) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERR_CPSUI_GETLASTERROR;
    }
    TSheetGroup* root = AddFunctionGroup(nullptr, function, lParam);
    if (CallFunction(root, PROPSHEETUI_REASON_INIT, lParam) <= 0) {
        Destroy();
        if (result)
            *result = DWORD(root->info.Result);
        return CPSUI_CANCEL;
    }
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof(header);
    header.hWndParent = owner;
    header.hInst = m_module;
    // The function may replace the owner and module set above. The state is still Building, so
    // pages added during this call count as well.
    CallFunction(root, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header));

    LONG outcome = CPSUI_CANCEL;
    if (m_pages.empty()) {
        outcome = ERR_CPSUI_NO_PROPSHEETPAGE;
    } else {
        std::vector<HPROPSHEETPAGE> pages;
        for (const TAddedPage& added : m_pages)
            pages.push_back(added.page);
        PROPSHEETHEADERW sheet{};
        sheet.dwSize = sizeof(sheet);
        sheet.dwFlags = (header.Flags & PSUIHDRF_NOAPPLYNOW ? PSH_NOAPPLYNOW : 0) |
                        (header.Flags & PSUIHDRF_PROPTITLE ? PSH_PROPTITLE : 0);
        for (const TAddedPage& added : m_pages)
            if (added.help)
                sheet.dwFlags |= PSH_HASHELP;
        sheet.hwndParent = header.hWndParent ? header.hWndParent : owner;
        sheet.hInstance = header.hInst;
        sheet.pszCaption = header.pTitle;
        sheet.nPages = UINT(pages.size());
        sheet.phpage = pages.data();
        // PropertySheetW takes over the pages, so the state must change first: Destroy then leaves
        // them alone, and calls from an open page can no longer add to the sheet.
        m_state = EState::Shown;
        const INT_PTR shown = PropertySheetW(&sheet);
        outcome = shown > 0 ? CPSUI_OK : CPSUI_CANCEL;
        if (shown < 0)
            outcome = ERR_CPSUI_CREATEPROPPAGE_FAILED;
    }
    SETRESULT_INFO info{};
    info.cbSize = sizeof(info);
    info.hSetResult = HandleOf(root);
    // The function hears a cancel in place of an error: without pages it gets 0 while the caller
    // gets -8.
    info.Result = outcome >= 0 ? outcome : CPSUI_CANCEL;
    CallFunction(root, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&info));
    Destroy();
    // Read after DESTROY, so a value the function sets there still counts; the root group lives
    // until the run's destructor.
    if (result)
        *result = DWORD(root->info.Result);
    return outcome;
}
