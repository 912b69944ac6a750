#include "platform/mfc/Menu.h"

#include <map>
#include <memory>

namespace {

thread_local std::map<HMENU, std::unique_ptr<CMenu>> t_temporary;

} // namespace

CMenu::~CMenu()
{
    DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu)
        return nullptr;
    std::unique_ptr<CMenu>& object = t_temporary[menu];
    if (!object) {
        object = std::make_unique<CMenu>();
        object->m_hMenu = menu;
    }
    return object.get();
}

void CMenu::DeleteTempMap()
{
    for (auto& [menu, object] : t_temporary)
        object->Detach();
    t_temporary.clear();
}

BOOL CMenu::CreateMenu()
{
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu()
{
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    return ::DestroyMenu(Detach());
}

BOOL CMenu::Attach(HMENU menu)
{
    if (!menu || m_hMenu)
        return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = NULL;
    return menu;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    const int length = GetMenuStringA(m_hMenu, item, nullptr, 0, flags);
    if (length <= 0) {
        text.Empty();
        return 0;
    }
    const int copied = GetMenuStringA(m_hMenu, item, text.GetBuffer(length + 1), length + 1, flags);
    text.ReleaseBuffer(copied);
    return copied;
}
