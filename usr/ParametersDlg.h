#pragma once
// A modal dialog that shows the report of the agent's settings, read-only,
// under its template's caption.
#include "platform/mfc/Dialog.h"

constexpr UINT IDD_PARAMETERS = 130;
constexpr UINT IDC_PARAMETERS_TEXT = 1026;

class CParametersDlg : public CDialog
{
public:
    explicit CParametersDlg(CWnd* parent = nullptr);

    CString m_text;

protected:
    // The dialog's start puts the text into its edit.
    void DoDataExchange(CDataExchange* exchange) override;
};
