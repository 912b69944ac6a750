/*
 * Keeps menus as plain records in a process-wide table, where a menu's handle is the address of
 * its record. The exported functions take the one mutex, look the handle up in the table and only
 * then touch the items, so an unknown handle ends in an error instead of a stray read. The helpers
 * in the unnamed namespace expect that mutex to be held already. A second table ties a window to
 * its system menu, and its entries must go whenever the menu they name is destroyed.
 */
#include "platform/ui/Menu.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

struct QvMenu {
    struct Item {
        UINT flags;
        // A command id, or the handle of the pop-up menu when flags has MF_POPUP.
        UINT_PTR id;
        std::string text;
    };
    std::vector<Item> items;
};

namespace {

std::mutex g_mutex;
std::map<HMENU, std::unique_ptr<QvMenu>> g_menus;
std::map<HWND, HMENU> g_systemMenus;

HMENU NewMenu()
{
    auto menu = std::make_unique<QvMenu>();
    // The heap address stays the same when the owner moves into the map, so it can serve as the
    // handle.
    HMENU handle = menu.get();
    g_menus[handle] = std::move(menu);
    return handle;
}

QvMenu* Find(HMENU menu)
{
    auto it = g_menus.find(menu);
    if (it == g_menus.end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

void Destroy(HMENU menu)
{
    auto it = g_menus.find(menu);
    if (it == g_menus.end())
        return;
    // The record leaves the table before its pop-ups are destroyed, so a menu that is reached
    // again through its own items is no longer found and the recursion ends.
    std::unique_ptr<QvMenu> gone = std::move(it->second);
    g_menus.erase(it);
    for (const QvMenu::Item& item : gone->items)
        if (item.flags & MF_POPUP)
            Destroy(reinterpret_cast<HMENU>(item.id));
}

const QvMenu::Item* ItemOf(const QvMenu& menu, UINT item, UINT flags)
{
    if (flags & MF_BYPOSITION)
        return item < menu.items.size() ? &menu.items[item] : nullptr;
    // A search by command looks at this menu's own items only. Pop-ups are passed over because
    // their id is a handle, and separators because they carry no command.
    for (const QvMenu::Item& entry : menu.items)
        if (!(entry.flags & (MF_POPUP | MF_SEPARATOR)) && entry.id == item)
            return &entry;
    return nullptr;
}

} // namespace

extern "C" HMENU WINAPI CreateMenu(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return NewMenu();
}

extern "C" HMENU WINAPI CreatePopupMenu(void)
{
    // The mutex is not recursive, so the lock is left to CreateMenu.
    return CreateMenu();
}

extern "C" BOOL WINAPI DestroyMenu(HMENU menu)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Find(menu))
        return FALSE;
    // Without this, GetSystemMenu would go on returning the destroyed handle for its window.
    for (auto it = g_systemMenus.begin(); it != g_systemMenus.end(); ++it)
        if (it->second == menu) {
            g_systemMenus.erase(it);
            break;
        }
    Destroy(menu);
    return TRUE;
}

extern "C" BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    QvMenu* entry = Find(menu);
    if (!entry)
        return FALSE;
    // Destroy later follows this id as a menu handle, so it must name a live menu now.
    if ((flags & MF_POPUP) && !Find(reinterpret_cast<HMENU>(id)))
        return FALSE;
    entry->items.push_back({flags, id, (flags & MF_SEPARATOR) || !text ? std::string() : std::string(text)});
    return TRUE;
}

extern "C" int WINAPI GetMenuItemCount(HMENU menu)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const QvMenu* entry = Find(menu);
    return entry ? (int)entry->items.size() : -1;
}

extern "C" UINT WINAPI GetMenuItemID(HMENU menu, int position)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const QvMenu* entry = Find(menu);
    if (!entry || position < 0 || (size_t)position >= entry->items.size())
        return (UINT)-1;
    const QvMenu::Item& item = entry->items[(size_t)position];
    return (item.flags & (MF_POPUP | MF_SEPARATOR)) ? (UINT)-1 : (UINT)item.id;
}

extern "C" int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR text, int max, UINT flags)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const QvMenu* entry = Find(menu);
    const QvMenu::Item* found = entry ? ItemOf(*entry, item, flags) : nullptr;
    if (!found)
        return 0;
    if (!text || max <= 0)
        return (int)found->text.size();
    // One place is kept for the terminator: with max 5, "&Restore" gives "&Res" and 4.
    const size_t length = std::min(found->text.size(), (size_t)max - 1);
    found->text.copy(text, length);
    text[length] = '\0';
    return (int)length;
}

extern "C" HMENU WINAPI GetSystemMenu(HWND window, BOOL revert)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return NULL;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // Window handles are never used again, so the copies of windows that are
    // gone can be dropped here rather than at each window's end.
    for (auto it = g_systemMenus.begin(); it != g_systemMenus.end();) {
        if (it->first != window && !IsWindow(it->first)) {
            Destroy(it->second);
            it = g_systemMenus.erase(it);
        } else {
            ++it;
        }
    }
    auto it = g_systemMenus.find(window);
    if (revert) {
        if (it != g_systemMenus.end()) {
            Destroy(it->second);
            g_systemMenus.erase(it);
        }
        return NULL;
    }
    if (it != g_systemMenus.end())
        return it->second;
    HMENU menu = NewMenu();
    // Seven items by position, with the separator at 5 and SC_CLOSE at 6.
    g_menus[menu]->items = {{MF_STRING, SC_RESTORE, "&Restore"},    {MF_STRING, SC_MOVE, "&Move"},
                            {MF_STRING, SC_SIZE, "&Size"},          {MF_STRING, SC_MINIMIZE, "Mi&nimize"},
                            {MF_STRING, SC_MAXIMIZE, "Ma&ximize"},  {MF_SEPARATOR, 0, ""},
                            {MF_STRING, SC_CLOSE, "&Close\tAlt+F4"}};
    g_systemMenus[window] = menu;
    return menu;
}
