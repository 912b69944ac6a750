/*
 * Shows who and where the session is, and turns the page's buttons into calls on the sheet, its
 * back process, a dialog or the shell. OnInitDialog finds the sheet once and keeps it in m_sheet;
 * the handlers that need it test that pointer first. The values shown are read at that moment and
 * are not refreshed later.
 */
#include "PPGeneral.h"

#include "PSQuorvaneUSR.h"
#include "ParametersDlg.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "platform/mfc/DataExchange.h"
#include "platform/shell/ShellApi.h"
#include "platform/ui/MessageBox.h"
#include "printconfig/QuorvaneCommonFiles.h"
#include "settings/SettingsReport.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PPGeneral");
    return logger;
}

} // namespace

CPPGeneral::CPPGeneral() : CPropertyPage(IDD_PP_GENERAL)
{
}

void CPPGeneral::DoDataExchange(CDataExchange* exchange)
{
    CPropertyPage::DoDataExchange(exchange);
    DDX_Text(exchange, IDC_GENERAL_USER_NAME, m_userName);
    DDX_Text(exchange, IDC_GENERAL_SESSION_ID, m_sessionId);
    DDX_Text(exchange, IDC_GENERAL_PROTOCOL, m_clientProtocol);
}

BOOL CPPGeneral::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Null when the page sits in another kind of sheet; the session fields then stay empty and the
    // test print does nothing.
    m_sheet = dynamic_cast<CPSQuorvaneUSR*>(GetSheet());
    m_userName = GetEnvironmentValue("USERNAME");
    if (m_sheet) {
        CIndWtsCtxApi& session = m_sheet->GetSessionApi();
        m_sessionId.Format("%u", unsigned(session.GetCurrentSessionId()));
        m_clientProtocol = session.GetClientProtocolName();
    }
    UpdateData(FALSE);
    return TRUE;
}

BOOL CPPGeneral::IsChecked(UINT id) const
{
    // A property page gets its window when it is first shown, and the options can be asked for
    // before that, hence the test of m_hWnd.
    return m_hWnd && ::IsDlgButtonChecked(m_hWnd, int(id)) == BST_CHECKED;
}

void CPPGeneral::OnHideWindow()
{
    // The sheet hides itself, as it does at a hidden start.
    if (CWnd* sheet = GetParent())
        sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HIDE_WINDOW, BN_CLICKED), 0);
}

void CPPGeneral::OnWorkDir()
{
    const CString directory = CQuorvaneCommon::GetUsrWorkDir();
    const INT_PTR result = (INT_PTR)ShellExecuteA(m_hWnd, "open", directory, NULL, NULL, SW_SHOWNORMAL);
    // ShellExecute reports success by a value above 32; 32 and below are error codes.
    if (result > 32)
        return;
    // Taken before any other call, which could replace the thread's last error.
    const CString errorText = GetLastErrorText();
    // Without a sheet the language passed is -1, which is 0xFFFFFFFF as a DWORD.
    const DWORD language = DWORD(int(m_sheet ? m_sheet->GetLanguage() : -1));
    const CString text = FormatMessageText(language, MSG_LEVEL_ERROR, MSG_USR_UNABLE_OPEN_FOLDER_IMPOSSIBLE,
                                           (LPCTSTR)directory, (LPCTSTR)errorText);
    QV_LOG(Log(), LogLevelError, "CPPGeneral::OnWorkDir %s", (LPCTSTR)text);
    ::MessageBoxA(m_hWnd, text, GetMessageText(language, MSG_LEVEL_NONE, MSG_ERROR), MB_OK | MB_ICONERROR);
}

void CPPGeneral::OnOptions()
{
    CParametersDlg dialog(this);
    dialog.m_text = CQuorvaneCommon::DumpThinSettings();
    dialog.DoModal();
}

void CPPGeneral::OnPrintTest()
{
    if (m_sheet)
        m_sheet->GetBackProcess().PrintTestPage();
}

BEGIN_MESSAGE_MAP(CPPGeneral, CPropertyPage)
ON_BN_CLICKED(IDC_HIDE_WINDOW, OnHideWindow)
ON_BN_CLICKED(IDC_GENERAL_WORK_DIR, OnWorkDir)
ON_BN_CLICKED(IDC_GENERAL_OPTIONS, OnOptions)
ON_BN_CLICKED(IDC_GENERAL_PRINT_TEST, OnPrintTest)
END_MESSAGE_MAP()
