/*
 * Shows a caller's text in a dialog. The base OnInitDialog triggers the data exchange that puts
 * m_text into its control, so text and caption must be set before the dialog opens.
 */
#include "DisplayDlg.h"

#include "platform/mfc/DataExchange.h"

CDisplayDlg::CDisplayDlg(CWnd* parent) : CDialog(IDD_DISPLAY, parent)
{
}

void CDisplayDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Text(exchange, IDC_DISPLAY_TEXT, m_text);
}

BOOL CDisplayDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_caption);
    return TRUE;
}
