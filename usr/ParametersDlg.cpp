/*
 * A small modal dialog whose text field is tied to its edit through data exchange.
 */
#include "ParametersDlg.h"

#include "platform/mfc/DataExchange.h"

CParametersDlg::CParametersDlg(CWnd* parent) : CDialog(IDD_PARAMETERS, parent)
{
}

void CParametersDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Text(exchange, IDC_PARAMETERS_TEXT, m_text);
}
