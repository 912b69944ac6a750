#pragma once
// The user's choice of what becomes of a PDF on the server: opened with its
// reader, sent by mail or saved under a chosen name; for a job that is still
// to be converted, also whether the PDF gets a password.
#include "UsrResourceIds.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/String.h"

constexpr int IDC_PDF_ACTION_NONE = 1082;   // no control has it: action 3 checks no button

class CPDFChooseActionDlg : public CDialog
{
public:
    explicit CPDFChooseActionDlg(CWnd* parent = nullptr);

    int m_action = 0;     // in and out: 0 open, 1 mail, 2 save as
    int m_form = 0;       // 0 a job converted after the dialog, 1 a PDF used as it is
    CString m_password;   // in and out
    short m_language = -1;
    int m_encrypt = 0;    // in and out

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    void OnEncryptClicked();
    void OnPasswordChanged();
    DECLARE_MESSAGE_MAP()

private:
    // The password edit only for a job to encrypt; OK only when a password
    // asked for is there.
    void UpdateControls();
    BOOL CanConfirm() const { return !m_encrypt || !m_password.IsEmpty(); }
};
