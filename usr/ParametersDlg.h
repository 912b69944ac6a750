#pragma once
// A modal dialog that shows the report of the agent's settings, read-only,
// under its template's caption.
#include "UsrResourceIds.h"
#include "platform/mfc/Dialog.h"

class CParametersDlg : public CDialog
{
public:
    explicit CParametersDlg(CWnd* parent = nullptr);

    CString m_text;

protected:
    // The dialog's start puts the text into its edit.
    void DoDataExchange(CDataExchange* exchange) override;
};
