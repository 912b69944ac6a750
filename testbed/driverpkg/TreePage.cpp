#include "TreePage.h"

#include <algorithm>

CTreePage::CTreePage(CSettingsTree& tree, HINSTANCE module)
{
    std::vector<int> depths;
    tree.Walk([&](CTreeNode& node, int depth) {
        m_nodes.push_back(&node);
        depths.push_back(depth);
        const std::u16string name = node.IsAttribute() ? u"@" + node.NameText() : node.NameText();
        m_names.push_back(depth == 0 ? u"\\" : name);
    });
    m_values.resize(m_nodes.size());
    // An edit box shows its text as the item's value; the page's list holds
    // at most as many lines as a WORD counts.
    m_type.cbSize = sizeof(m_type);
    m_type.Type = TVOT_EDITBOX;
    m_type.Count = 2;
    m_type.pOptParam = m_params;
    for (OPTPARAM& param : m_params)
        param.cbSize = sizeof(param);
    const size_t count = std::min<size_t>(m_nodes.size(), 0xFFFF);
    m_items.resize(count);
    for (size_t i = 0; i < count; ++i) {
        OPTITEM& item = m_items[i];
        item.cbSize = sizeof(item);
        item.Level = BYTE(std::min(depths[i], 255));
        item.pName = m_names[i].data();
        item.pOptType = &m_type;
        item.DMPubID = DMPUB_NONE;
    }
    ReadValues();
    m_sheet.cbSize = sizeof(m_sheet);
    m_sheet.hInstCaller = module;
    m_sheet.pCallerName = m_caller.data();
    m_sheet.UserData = reinterpret_cast<ULONG_PTR>(this);
    m_sheet.pfnCallBack = &CTreePage::Callback;
    m_sheet.pOptItem = m_items.data();
    m_sheet.cOptItem = WORD(count);
    m_sheet.pOptItemName = m_title.data();
}

BOOL CTreePage::Add(PPROPSHEETUI_INFO info)
{
    if (!info || !info->pfnComPropSheet)
        return FALSE;
    ULONG pages = 0;
    const LONG_PTR group = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                                 reinterpret_cast<LPARAM>(&m_sheet), reinterpret_cast<LPARAM>(&pages));
    return group != 0 && pages == 1;
}

void CTreePage::ReadValues()
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_values[i] = m_nodes[i]->HasValue() ? m_nodes[i]->ValueText() : std::u16string();
        m_items[i].pSel = m_values[i].data();
    }
}

LONG CALLBACK CTreePage::Callback(PCPSUICBPARAM param)
{
    if (!param || param->Reason != CPSUICB_REASON_SETACTIVE)
        return CPSUICB_ACTION_NONE;
    reinterpret_cast<CTreePage*>(param->UserData)->ReadValues();
    return CPSUICB_ACTION_REINIT_ITEMS;
}
