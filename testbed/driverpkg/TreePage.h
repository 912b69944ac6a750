#pragma once
// The one page the common-UI stand-in adds to a sheet: every node of its
// settings tree as a line, indented by its depth, with its value, for a
// person to look at. The nodes are those of the tree when the page is added;
// their values are read again each time the page comes to the front.
#include <string>
#include <vector>

#include "SettingsTree.h"
#include "platform/compstui/CompStui.h"

class CTreePage
{
public:
    CTreePage(CSettingsTree& tree, HINSTANCE module);
    CTreePage(const CTreePage&) = delete;
    CTreePage& operator=(const CTreePage&) = delete;

    // Adds the page through the sheet's services; FALSE when no page came.
    BOOL Add(PPROPSHEETUI_INFO info);

private:
    static LONG CALLBACK Callback(PCPSUICBPARAM param);
    void ReadValues();

    std::vector<CTreeNode*> m_nodes;
    std::vector<std::u16string> m_names;
    std::vector<std::u16string> m_values;
    std::vector<OPTITEM> m_items;
    OPTPARAM m_params[2]{};
    OPTTYPE m_type{};
    COMPROPSHEETUI m_sheet{};
    std::u16string m_caller = u"KQDRVCU";
    std::u16string m_title = u"Settings tree";
};
