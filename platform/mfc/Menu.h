#pragma once
// CMenu: a menu handle with its calls as members.
#include "platform/mfc/String.h"
#include "platform/ui/Menu.h"

class QVAPI CMenu
{
public:
    CMenu() = default;
    // Destroys the menu it still owns.
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = NULL;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }

    // An object for a menu this process did not make through CMenu; it
    // belongs to the calling thread until DeleteTempMap and never destroys
    // the menu. NULL for NULL.
    static CMenu* FromHandle(HMENU menu);
    static void DeleteTempMap();

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    BOOL Attach(HMENU menu);
    HMENU Detach();

    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr)
    {
        return AppendMenuA(m_hMenu, flags, id, text);
    }
    UINT GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
    int GetMenuString(UINT item, CString& text, UINT flags) const;
};
