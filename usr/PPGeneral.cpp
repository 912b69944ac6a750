#include "PPGeneral.h"

CPPGeneral::CPPGeneral() : CPropertyPage(IDD_PP_GENERAL)
{
}

BOOL CPPGeneral::IsChecked(UINT id) const
{
    return m_hWnd && ::IsDlgButtonChecked(m_hWnd, int(id)) == BST_CHECKED;
}

void CPPGeneral::OnHideWindow()
{
    // The sheet hides itself, as it does at a hidden start.
    if (CWnd* sheet = GetParent())
        sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HIDE_WINDOW, BN_CLICKED), 0);
}

BEGIN_MESSAGE_MAP(CPPGeneral, CPropertyPage)
ON_BN_CLICKED(IDC_HIDE_WINDOW, OnHideWindow)
END_MESSAGE_MAP()
