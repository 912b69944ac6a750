#pragma once
// A modal dialog that shows a read-only text under the caller's caption: the
// agent's command-line usage and its logging configuration.
#include "UsrResourceIds.h"
#include "platform/mfc/Dialog.h"

class CDisplayDlg : public CDialog
{
public:
    explicit CDisplayDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    CString m_text;
    CString m_caption;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
};
