#include "platform/mfc/Dialog.h"

#include "platform/mfc/WinApp.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Module.h"

namespace {

HINSTANCE gResources = NULL;

} // namespace

HINSTANCE AfxGetResourceHandle()
{
    return gResources ? gResources : GetModuleHandleA(NULL);
}

void AfxSetResourceHandle(HINSTANCE module)
{
    gResources = module;
}

INT_PTR CALLBACK QvMfcDialogProc(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    CDialog* dialog = reinterpret_cast<CDialog*>(lParam);
    if (!dialog || !dialog->SubclassWindow(window))
        return TRUE;
    return dialog->OnInitDialog();
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent)
{
}

INT_PTR CDialog::DoModal()
{
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    HWND ownerWindow = owner && owner != this ? owner->m_hWnd : NULL;
    const INT_PTR result = DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), ownerWindow,
                                           &QvMfcDialogProc, reinterpret_cast<LPARAM>(this));
    // The dialog manager has destroyed the window.
    if (m_hWnd)
        UnsubclassWindow();
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    if (m_hWnd)
        return FALSE;
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    HWND window = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(templateId),
                                     parent ? parent->m_hWnd : NULL, &QvMfcDialogProc,
                                     reinterpret_cast<LPARAM>(this));
    return window != NULL && m_hWnd == window;
}

void CDialog::EndDialog(int result)
{
    ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()
