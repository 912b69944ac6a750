// The user agent of a session, started by the logon script: its start-up,
// which reads the command line, keeps one agent window per session and runs
// the agent's property sheet, whose modal loop is the agent's whole life.
#include "PSQuorvaneUSR.h"
#include "UsrCommandLine.h"
#include "UsrVersion.h"
#include "channels/IndWtsCtxApi.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/PathUtil.h"
#include "foundation/SystemInfo.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "network/Sock.h"
#include "platform/mfc/WinApp.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Window.h"
#include "printconfig/MonitorUtilities.h"
#include "printconfig/QuorvaneCommonProduct.h"
#include "settings/CommonLogger.h"
#include "settings/QuorvaneCommonLogConfig.h"
#include "settings/QuorvaneSettings.h"
#include "settings/SettingsReport.h"

namespace {

// Names the application and its logging configuration; kModuleName, which differs in letter case,
// goes to SetCommonModuleName.
const TCHAR kProgramName[] = "QuorvaneUsr";
const TCHAR kModuleName[] = "QuorvaneUSR";

} // namespace

class CQuorvaneUsrApp : public CWinApp
{
public:
    CQuorvaneUsrApp() : CWinApp(kProgramName) {}

    // Does the agent's whole work; FALSE, so that the program ends after it.
    BOOL InitInstance() override;

private:
    void LoadLogging();
    void LogBanner(CLogger& log, const CPSQuorvaneUSR& sheet);
};

// As in MFC, AfxWinMain finds the application through this one global object, so it has to be
// constructed before main runs.
CQuorvaneUsrApp theApp;

// The order matters: the configuration creates the appenders, the registry settings then override
// the default appender's parameters and the level, and only after that are the appenders started.
// A configuration that fails to load is reported, but the agent goes on.
void CQuorvaneUsrApp::LoadLogging()
{
    CLogFactory& factory = CLogFactory::Get();
    CString errorText;
    if (!factory.LoadConfiguration(kProgramName, CQuorvaneCommon::GetUsrDefaultLogConfig(), errorText, TRUE))
        ::MessageBoxA(NULL, errorText, "unable to load logging config", MB_OK | MB_ICONWARNING);

    if (CAppenderSkeleton* appender = factory.FindAppender("DefaultAppender")) {
        // The appender expands the references when it opens the file.
        CString file;
        // The two %...% references are passed as arguments because Format would read their percent
        // signs as conversions. In session 3 the name ends in
        // "QuorvaneUsr-%COMPUTERNAME%-3-%SESSIONNAME%.log", so sessions on one machine write to
        // separate files.
        file.Format("%s\\QuorvaneUsr-%s-%u-%s.log", (LPCTSTR)CQuorvaneCommon::RegGetHKLMQuorvaneUSRLogDirectory(),
                    "%COMPUTERNAME%", (unsigned)CIndWtsCtxApi::QueryCurrentSessionId(), "%SESSIONNAME%");
        appender->SetParam("File", file);
        // The size and backup parameters are set only for an appender that rolls its file; the
        // class name is compared without regard to case.
        if (CString(appender->GetClassName()).CompareNoCase("RollingFileAppender") == 0) {
            CString size;
            // The setting is multiplied by 1024 in 64 bits, so that a large value does not
            // overflow: 2048 gives 2097152, and 4194304 gives 4294967296, which no longer fits 32
            // bits.
            size.Format("%llu", (unsigned long long)CQuorvaneCommon::RegGetHKLMQuorvaneUSRLogMaxFileSize() * 1024);
            appender->SetParam("MaxFileSize", size);
            CString backups;
            backups.Format("%u", (unsigned)CQuorvaneCommon::RegGetHKLMQuorvaneUSRLogMaxBackupIndex());
            appender->SetParam("MaxBackupIndex", backups);
        }
    }
    // The agent's loggers are named below "qorlog.Quorvane", so raising this one name is meant for
    // all of them.
    if (CQuorvaneCommon::RegGetHKLMQuorvaneUSRDebugMode())
        factory.SetPriority("qorlog.Quorvane", LogLevelDebug);
    factory.StartAppenders(errorText);
}

void CQuorvaneUsrApp::LogBanner(CLogger& log, const CPSQuorvaneUSR& sheet)
{
    const DWORD language = DWORD(int(sheet.GetLanguage()));
    QV_LOG(log, LogLevelInfo, "%s", "==========================================================");
    QV_LOG(log, LogLevelInfo, "%s",
           FormatMessageText(language, MSG_LEVEL_NONE, MSG_EXECUTING_BUILD_DATE, GetProgramName(),
                             (LPCTSTR)GetModuleFileDateString(NULL, TRUE)));
    QV_LOG(log, LogLevelInfo, "%s",
           FormatMessageText(language, MSG_LEVEL_NONE, MSG_VERSION, USR_VERSION,
                             (LPCTSTR)CQuorvaneCommon::GetCopyrightText()));
    QV_LOG(log, LogLevelDebug, "%s", (LPCTSTR)GetMessageText(language, MSG_LEVEL_NONE, MSG_TRACE_MODE_ACTIVATED));
    QV_LOG(log, LogLevelInfo, "Env. informations:\n%s", (LPCTSTR)GetSystemVersionReport());
    QV_LOG(log, LogLevelDebug, "Logging configuration:%s", (LPCTSTR)CLogFactory::Get().DumpConfiguration());
    QV_LOG(log, LogLevelDebug, "Command line:%s", m_lpCmdLine);
}

BOOL CQuorvaneUsrApp::InitInstance()
{
    InitCommonControls();
    CWinApp::InitInstance();
    // A failure is logged by the network library; the agent goes on.
    CSock::StartupWinsock(NULL, 1, 1);
    LoadNewSystemCalls();
    LoadLogging();
    CLogger& log = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.Main");
    CQuorvaneCommon::SetCommonModuleName(kModuleName);

    CPSQuorvaneUSR sheet;
    // The registry gives the starting values and the command line is read after them. It can only
    // switch these options on, since no argument sets them back to 0.
    sheet.m_hideOnStartup = CQuorvaneCommon::RegGetHKLMQuorvaneUSRStartHiddenMode() ? 1 : 0;
    sheet.m_startMinimized = CQuorvaneCommon::RegGetHKLMQuorvaneUSRStartMinimizedMode() ? 1 : 0;
    // Logged before the arguments are read, so that the log shows the version and the command line
    // even when an argument is refused.
    LogBanner(log, sheet);

    // Value options write the user's settings while they are read. A second start therefore still
    // applies its options, although it ends below on finding the first agent's window.
    if (m_argc > 1 && !ParseUsrCommandLine(*this, sheet.m_hideOnStartup, sheet.m_startMinimized, sheet.m_startInTray,
                                           sheet.m_removePrinters, sheet.GetBackProcess().GetPrinterMapping(),
                                           sheet.m_qvSites))
        return FALSE;
    QV_LOG(log, LogLevelDebug, "Hide On Startup : %d", int(sheet.m_hideOnStartup));
    QV_LOG(log, LogLevelDebug, "Start minimized : %d", int(sheet.m_startMinimized));
    QV_LOG(log, LogLevelDebug, "Start in tray   : %d", int(sheet.m_startInTray));

    // One agent per session: a second start brings the first one's window
    // back, which is how a hidden agent is shown again.
    sheet.m_title = FormatMessageText(DWORD(-1), MSG_LEVEL_NONE, MSG_USR_QUORVANEUSR_VERSION, USR_TITLE_VERSION,
                                      (LPCTSTR)GetEnvironmentValue("USERNAME"));
    // The search goes by exact title with any window class, and comes before DoModal so that it
    // cannot find this agent's own window. The title is built with language -1 rather than the
    // user's, so that a change of language between two starts does not break the match.
    if (HWND first = ::FindWindowA(NULL, sheet.m_title)) {
        ::ShowWindow(first, SW_RESTORE);
        ::SetForegroundWindow(first);
        return FALSE;
    }

    const DWORD language = DWORD(int(sheet.GetLanguage()));
    CIndWtsCtxApiQuorvane& channel = sheet.GetBackProcess().GetChannel();
    // Without the channel the agent does not start. The text is fetched twice, without a level for
    // the log and with the error level for the message box.
    if (!channel.IsStarted()) {
        const CString text = GetMessageText(language, MSG_LEVEL_NONE, MSG_USR_WTS_CTX_API_NOT_STARTED_MAYBE);
        QV_LOG(log, LogLevelError, "%s", (LPCTSTR)text);
        AfxMessageBox(GetMessageText(language, MSG_LEVEL_ERROR, MSG_USR_WTS_CTX_API_NOT_STARTED_MAYBE),
                      MB_OK | MB_ICONERROR);
        return FALSE;
    }
    QV_LOG(log, LogLevelInfo, "%s", "  ---------------------------------------------------------------");
    QV_LOG(log, LogLevelInfo, "%s",
           FormatMessageText(language, MSG_LEVEL_NONE, MSG_USER_SESSION_VERSION,
                             (LPCTSTR)GetEnvironmentValue("USERNAME"), (unsigned)channel.GetCurrentSessionId(),
                             USR_VERSION));
    QV_LOG(log, LogLevelInfo, "%s", "  ---------------------------------------------------------------");
    QV_LOG(log, LogLevelDebug, "%s", (LPCTSTR)CQuorvaneCommon::DumpThinSettings());
    // The sheet is the main window while its modal loop runs. It is a local of this method, so the
    // pointer is cleared before the sheet goes out of scope.
    m_pMainWnd = &sheet;
    sheet.DoModal();
    m_pMainWnd = nullptr;
    QV_LOG(log, LogLevelInfo, "End of session");
    CString errorText;
    // Comes after the last log line, which still needs running appenders.
    CLogFactory::Get().StopAppenders(errorText);
    return FALSE;
}

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
