/*
 * Takes the path given with the printpdf option, checks that its name ends in a PDF extension and
 * sends it in one fixed-size record over loopback to the agent of the current session.
 * InitInstance runs the whole sequence: Winsock and logging come up first, then the command line
 * is parsed, and the path goes either to ShowError or to SendToAgent. The listener's port is a
 * base from the registry plus the session id, so each session reaches its own agent.
 */
#include "QuorvaneSendToApp.h"

#include <algorithm>

#include "channels/IndWtsCtxApi.h"
#include "cmdline/CommandLineParser.h"
#include "foundation/PathUtil.h"
#include "foundation/SystemInfo.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "network/Sock.h"
#include "network/SockAddressList.h"
#include "network/SockPort.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/MessageBox.h"
#include "printconfig/PrintSvcClient.h"
#include "printconfig/QuorvaneCommonProduct.h"
#include "settings/CommonLogger.h"
#include "settings/QuorvaneCommonLogConfig.h"
#include "settings/QuorvaneSettings.h"
#include "usrheader/UsrHeaderInfos.h"

namespace {

const TCHAR ModuleName[] = "QuorvaneSendTo";
const TCHAR MainCategory[] = "qorlog.Quorvane.QuorvaneSendTo.Main";
const TCHAR CoreVersion[] = "4.7.0220";
// Any language the catalogue does not know gives its English texts.
const DWORD BannerLanguage = 0xFFFF;
const DWORD ReplyTimeoutSeconds = 60;

const TCHAR NoFileText[] = "No file provided for PDF printing";
const TCHAR NotPdfText[] = "Le fichier sélectionné n'est pas un fichier PDF, seuls les fichiers PDF peuvent être "
                           "imprimés au travers de ce lien.";
const TCHAR NoAgentText[] = "Connexion sur QuorvaneUSR impossible";

// The part after the last dot of the file name; the whole path is looked
// at, however long, and a dot of a folder name is no extension.
CString ExtensionOf(const CString& path)
{
    // ReverseFind gives -1 when nothing is found, so a bare name without a dot compares -1 with -1
    // and yields an empty text. In "C:\Docs.pdf\report" the dot is at 7 and the last slash at 11,
    // so there is no extension; in "C:\Docs\report.pdf" they are at 14 and 7, which gives "pdf".
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    const int dot = path.ReverseFind('.');
    return dot > slash ? path.Mid(dot + 1) : CString();
}

// The log line comes first because MessageBox blocks until the user answers. The text is passed as
// an argument of "%s", so a percent sign in it is not taken as a format.
void ShowError(CLogger& log, LPCTSTR text, LPCTSTR caption, UINT icon)
{
    QV_LOG(log, LogLevelError, "%s", text);
    MessageBox(NULL, text, caption, MB_OK | icon);
}

// One header record to the agent's job listener of this session; the agent
// answers nothing and the close ends the request.
void SendToAgent(CLogger& log, const CString& path)
{
    const DWORD sessionId = CIndWtsCtxApi::QueryCurrentSessionId();
    QV_LOG(log, LogLevelDebug, "Current sessionid: %u", sessionId);
    // The sum is made in 64 bits so that the range check sees its true value: in 32 bits a base of
    // 4294967295 plus session 3 would wrap to 2 and pass.
    const unsigned long long port = (unsigned long long)CQuorvaneCommon::RegGetHKLMQuorvanePortMonUsrBase() + sessionId;
    CPrintSvcClient client;
    client.SetReplyTimeout(ReplyTimeoutSeconds);
    // Stays FALSE when the port is out of range, so that case and a refused connection end in the
    // same box.
    BOOL connected = FALSE;
    if (port > 65535) {
        // Cut to 16 bits it would name some other program's port.
        QV_LOG(log, LogLevelError, "No job listener port for session %u (%llu)", sessionId, port);
    } else {
        connected = client.ConnectAddress(CSockAddressList("127.0.0.1"), CSockPort((WORD)port));
    }
    if (!connected) {
        ShowError(log, NoAgentText, "Erreur", MB_ICONERROR);
        return;
    }
    UsrHeaderInfos header = UsrEmptyHeader();
    header.RecordSize = USR_HEADER_SIZE;
    // The field holds 511 bytes of the path and a closing zero; a longer path is sent cut to that
    // length.
    UsrSetHeaderText(header.DocName, path);
    header.PortType = USR_REQUEST_SENDTO;
    BYTE record[USR_HEADER_SIZE];
    // The record goes out in its encoded byte form, not as the structure in memory, so padding and
    // byte order of the build do not reach the agent.
    UsrEncodeHeader(header, record);
    // A failed send is only logged, without a box, and the connection is closed either way.
    if (!client.SendData(record, sizeof(record)))
        log.Error("Unable to send printing data");
    client.Close();
}

} // namespace

BEGIN_MESSAGE_MAP(CQuorvaneSendToApp, CWinApp)
END_MESSAGE_MAP()

BOOL CQuorvaneSendToApp::InitInstance()
{
    InitCommonControls();
    CWinApp::InitInstance();
    // Must come before SendToAgent, whose client connects through Winsock.
    CSock::StartupWinsock(NULL, 1, 1);

    CLogFactory& factory = CLogFactory::Get();
    CString errorText;
    // A configuration that fails to load is reported but does not stop the request.
    if (!factory.LoadConfiguration(ModuleName, CQuorvaneCommon::GetDefaultRollingLogConfig(), errorText, TRUE))
        MessageBox(NULL, errorText, "unable to load logging config", MB_OK | MB_ICONEXCLAMATION);
    // The file name has to be set between loading and starting, before the appender opens its
    // file. %SESSIONNAME% keeps sessions of one user apart, as in "QuorvaneSendTo-RDP-Tcp#3.log".
    if (CAppenderSkeleton* appender = factory.FindAppender("DefaultAppender"))
        appender->SetParam("File", MakeFilePath(CQuorvaneCommon::RegGetHKCUQuorvaneSendToLogDirectory(),
                                                "QuorvaneSendTo-%SESSIONNAME%", "log"));
    // A log that cannot be opened costs the trace only: the request and its
    // boxes go on.
    factory.StartAppenders(errorText);
    CLogger& log = factory.GetLogger(MainCategory);
    CQuorvaneCommon::SetCommonModuleName(ModuleName);

    QV_LOG(log, LogLevelInfo, "%s", (LPCTSTR)CString('=', 58));
    QV_LOG(log, LogLevelInfo, "%s",
           FormatPlainMessageText(BannerLanguage, MSG_EXECUTING_BUILD_DATE, GetProgramName(),
                                  (LPCTSTR)GetModuleFileDateString(NULL, FALSE)));
    QV_LOG(log, LogLevelInfo, "%s",
           FormatPlainMessageText(BannerLanguage, MSG_VERSION, CoreVersion,
                                  (LPCTSTR)CQuorvaneCommon::GetCopyrightText()));
    QV_LOG(log, LogLevelInfo, "Env. informations:\n%s", (LPCTSTR)GetSystemVersionReport());
    // The check spares building the configuration dump when debug lines are not wanted.
    if (QvLogPasses(log, LogLevelDebug)) {
        log.LogDebug("Logging configuration:");
        log.LogDebug(factory.DumpConfiguration());
        QV_LOG(log, LogLevelDebug, "Command line:%s", m_lpCmdLine);
    }

    // The parse's verdict is not needed: a rejected line leaves no path.
    CCommandLineParser parser;
    parser.AddOption(CProgramOption("printpdf", "Print PDF directly to workstation", TRUE, FALSE));
    // Skips the program's own name; without arguments the parser gets a count of 0 and the path
    // stays empty.
    parser.Parse(m_argc - 1, m_argv + 1);
    const CString path = parser.GetOptionValue("printpdf");

    if (path.IsEmpty()) {
        ShowError(log, NoFileText, "Error", MB_ICONERROR);
    } else {
        QV_LOG(log, LogLevelInfo, "File to print : '%s'", (LPCTSTR)path);
        // Only the name is tested, in any case of letters; the file itself is never opened here.
        // The icon value 0 gives a box without an icon.
        if (ExtensionOf(path).CompareNoCase("PDF") != 0)
            ShowError(log, NotPdfText, "Error", 0);
        else
            SendToAgent(log, path);
    }

    log.Info("End of session");
    // Stops the log last, since every branch above still writes to it.
    factory.StopAppenders(errorText);
    // FALSE makes AfxWinMain leave without entering the message loop. The exit code is 0 even
    // after an error box, so a caller cannot read the outcome from it.
    return FALSE;
}
