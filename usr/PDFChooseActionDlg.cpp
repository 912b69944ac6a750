/*
 * Lets the user pick an action and, for a job still to be converted, a password, in a dialog whose
 * public members carry the values in and out. OnInitDialog puts them into the controls, each
 * change of the encrypt box or the password runs UpdateControls, and OnOK reads them back. The
 * radio buttons are outside the data exchange: both ends go through kActionButtons instead.
 */
#include "PDFChooseActionDlg.h"

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "platform/mfc/DataExchange.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PDFChooseActionDlg");
    return logger;
}

// The radio buttons by action, in the order OK looks for the checked one.
struct TActionButton {
    int action;
    int id;
};
const TActionButton kActionButtons[] = {
    {0, IDC_PDF_ACTION_OPEN},
    {1, IDC_PDF_ACTION_MAIL},
    {2, IDC_PDF_ACTION_SAVE_AS},
    {3, IDC_PDF_ACTION_NONE},
};

struct TCaption {
    int id;
    int messageId;
};
const TCaption kCaptions[] = {
    {IDC_PDF_ACTIONS_GROUP, MSG_USR_ACTIONS},
    {IDC_PDF_ACTION_SAVE_AS, MSG_SAVE_AS},
    {IDC_PDF_ACTION_OPEN, MSG_USR_OPEN_FILE_WITHIN_DEFAULT_READER},
    {IDC_PDF_ACTION_MAIL, MSG_SEND_EMAIL},
    {IDC_PDF_ENCRYPT, MSG_CRYPT_PDF_PASSWORD},
    {IDOK, MSG_OK},
    {IDCANCEL, MSG_CANCEL},
};

} // namespace

BEGIN_MESSAGE_MAP(CPDFChooseActionDlg, CDialog)
ON_BN_CLICKED(IDC_PDF_ENCRYPT, OnEncryptClicked)
ON_EN_CHANGE(IDC_PDF_PASSWORD, OnPasswordChanged)
END_MESSAGE_MAP()

CPDFChooseActionDlg::CPDFChooseActionDlg(CWnd* parent) : CDialog(IDD_PDF_CHOOSE_ACTION, parent)
{
}

void CPDFChooseActionDlg::DoDataExchange(CDataExchange* exchange)
{
    DDX_Check(exchange, IDC_PDF_ENCRYPT, m_encrypt);
    DDX_Text(exchange, IDC_PDF_PASSWORD, m_password);
}

BOOL CPDFChooseActionDlg::OnInitDialog()
{
    // The default -1 becomes 0xFFFFFFFF here.
    const DWORD language = DWORD(m_language);
    SetWindowText(GetMessageText(language, MSG_LEVEL_NONE, MSG_USR_QUORVANE_CHOOSE_ACTION));
    for (const TCaption& caption : kCaptions)
        SetDlgItemText(caption.id, GetMessageText(language, MSG_LEVEL_NONE, caption.messageId));
    // Each button is set or cleared by itself; an id without a control is skipped, so action 3
    // leaves all three clear.
    for (const TActionButton& button : kActionButtons)
        if (HWND control = ::GetDlgItem(m_hWnd, button.id))
            ::SendMessage(control, BM_SETCHECK, button.action == m_action ? BST_CHECKED : BST_UNCHECKED, 0);
    if (m_form == 1) {
        // A PDF that is not converted cannot get a password any more.
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PDF_ENCRYPT), FALSE);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PDF_PASSWORD), FALSE);
    }
    // The members must reach the controls first: UpdateControls begins by reading the controls
    // back and would otherwise overwrite the members with what they hold.
    UpdateData(FALSE);
    UpdateControls();
    QV_LOG(Log(), LogLevelDebug, "CPDFChooseActionDlg::OnInitDialog action:%d form:%d encrypt:%d", m_action, m_form,
           m_encrypt);
    return TRUE;
}

void CPDFChooseActionDlg::UpdateControls()
{
    // CanConfirm judges the members, so they take what is on screen before the controls are
    // enabled or disabled.
    UpdateData(TRUE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PDF_PASSWORD), m_form == 0 && m_encrypt);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), CanConfirm());
}

void CPDFChooseActionDlg::OnEncryptClicked()
{
    UpdateControls();
}

void CPDFChooseActionDlg::OnPasswordChanged()
{
    UpdateControls();
}

void CPDFChooseActionDlg::OnOK()
{
    // An IDOK sent by other means than the disabled button must not end it either.
    if (!UpdateData(TRUE) || !CanConfirm())
        return;
    // Stays 0, the open action, when no button is checked, as after action 3 left untouched.
    m_action = 0;
    for (const TActionButton& button : kActionButtons) {
        HWND control = ::GetDlgItem(m_hWnd, button.id);
        if (control && ::SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) {
            m_action = button.action;
            break;
        }
    }
    EndDialog(IDOK);
}
