#pragma once
// One run of the library: the tree of groups the callers' functions build
// (each PFNPROPSHEETUI and each COMPROPSHEETUI is a group under the group
// that added it), the pages in the order they were added, and the services
// of pfnComPropSheet, which the callers reach with their group's handle.
#include <memory>
#include <vector>

#include "platform/compstui/CompStui.h"

struct TSheetGroup;

// A standard page of a COMPROPSHEETUI group: its option items with the page
// index it shows.
struct TItemPage {
    TSheetGroup* group;
    BYTE pageIndex;
    // The library's module, of the page's template and its own strings.
    HINSTANCE library;
    HWND window = NULL;
};

struct TSheetGroup {
    TSheetGroup* parent = nullptr;
    // A function's group: the function and its record, kept from one reason
    // to the next.
    PFNPROPSHEETUI function = nullptr;
    PROPSHEETUI_INFO info{};
    // An option items' group: the caller's record.
    COMPROPSHEETUI items{};
    std::vector<std::unique_ptr<TItemPage>> itemPages;
};

class CComPropSheet
{
public:
    explicit CComPropSheet(HINSTANCE module);
    ~CComPropSheet();

    // Runs the whole sheet for the caller's function; the entry point's result.
    LONG Run(HWND owner, PFNPROPSHEETUI function, LPARAM lParam, LPDWORD result);

    // pfnComPropSheet's service for the group of handle.
    LONG_PTR Call(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2);

    // The run a group's handle belongs to, NULL for a handle of none.
    static CComPropSheet* OfHandle(HANDLE handle);

private:
    TSheetGroup* AddFunctionGroup(TSheetGroup* parent, PFNPROPSHEETUI function, LPARAM lParam);
    // Keeps the group and makes its handle known to the calls from any thread.
    TSheetGroup* Keep(std::unique_ptr<TSheetGroup> group);
    LONG_PTR AddPage(TSheetGroup* group, const PROPSHEETPAGEW* page);
    LONG_PTR AddItems(TSheetGroup* group, const COMPROPSHEETUI* items, ULONG* count);
    LONG_PTR SetResult(TSheetGroup* group, HANDLE target, LRESULT result);
    LONG_PTR GetIcon(TSheetGroup* group, HANDLE target, LPARAM size);
    LONG CallFunction(TSheetGroup* group, WORD reason, LPARAM lParam);
    TSheetGroup* FindGroup(HANDLE handle) const;
    // The groups' destroys, the last added first, so a function that sets
    // its result then still finds its parents.
    void Destroy();

    HINSTANCE m_module;
    std::vector<std::unique_ptr<TSheetGroup>> m_groups;
    struct TAddedPage {
        HPROPSHEETPAGE page;
        TSheetGroup* group;
        BOOL help;
    };
    // Pages in the order they were added, until the sheet takes them.
    std::vector<TAddedPage> m_pages;
    // Pages and groups are added while the functions build the sheet; the
    // sheet then owns the pages, whose handles still name their groups.
    enum class EState { Building, Shown, Destroyed };
    EState m_state = EState::Building;
};
