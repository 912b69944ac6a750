// The hand-over of a local spool file to the user agent of a session, as the
// port monitor hands over a printed job: the agent's job header, then the
// file's bytes, then the close.
#include <algorithm>
#include <memory>

#include "UtilCommands.h"
#include "channels/WtsApi.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "logging/LogIf.h"
#include "network/LoopbackOwner.h"
#include "network/Sock.h"
#include "network/SockAddressList.h"
#include "network/SockPort.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Time.h"
#include "printconfig/PortTypes.h"
#include "settings/QuorvaneSettings.h"
#include "usrheader/UsrHeaderInfos.h"

namespace {

LPCTSTR kSessionParameter = "SessionID";
LPCTSTR kLocalFileParameter = "LocalFileName";
const TCHAR kPrinterName[] = "QuorvaneUtil";
// The file goes to the agent in blocks of at most this many bytes.
const DWORD kBlockSize = 65536;
// The document name is taken from at most this many characters of the path.
const int kMaxPathChars = 259;
// How long the end waits for the agent to have taken the job, as the port
// monitor waits.
const DWORD kTakeTimeoutMs = 120000;

// The decimal number at the start of the text; 0 when it begins with no
// digit. A number past the range of ports stays too large to be one.
unsigned long long LeadingNumber(const CString& text)
{
    unsigned long long number = 0;
    for (int i = 0; i < text.GetLength() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (unsigned)(text[i] - '0');
        if (number > 0xFFFFFFFFull)
            break;
    }
    return number;
}

// The file's name without its directory and without what follows its last
// point. The platform takes "/" for a separator as well as "\".
CString GetDocumentName(const CString& localFile)
{
    CString name = localFile.Left(kMaxPathChars);
    const int slash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
    if (slash >= 0)
        name = name.Mid(slash + 1);
    const int dot = name.ReverseFind('.');
    if (dot >= 0)
        name = name.Left(dot);
    return name;
}

// Any local user may listen on the agent's port, the agent not running: the
// file goes only to a listener of the session's user in that session.
BOOL ListenerIsSessionAgent(DWORD sessionId, WORD port, CString& error)
{
    CLoopbackOwner owners;
    TLoopbackOwner owner;
    if (!owners.FindListener(port, owner)) {
        error = owners.GetLastErrorText();
        return FALSE;
    }
    CWtsApi sessions;
    CString sessionUser;
    if (!sessions.GetUserName(sessionUser, sessionId)) {
        error.Format("the user of session %u is unknown (%s)", (unsigned)sessionId, GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    if (owner.sessionId != sessionId || sessionUser.IsEmpty() || owner.account != sessionUser) {
        error.Format("the listener is process %u of user '%s' in session %u, not the agent of user '%s' in session %u",
                     (unsigned)owner.processId, (LPCTSTR)owner.account, (unsigned)owner.sessionId,
                     (LPCTSTR)sessionUser, (unsigned)sessionId);
        return FALSE;
    }
    return TRUE;
}

UsrHeaderInfos BuildHeader(const CString& localFile, BOOL pdf)
{
    UsrHeaderInfos header = UsrEmptyHeader();
    UsrSetHeaderText(header.DocName, GetDocumentName(localFile));
    UsrSetHeaderText(header.UserName, GetEnvironmentValue("USERNAME"));
    UsrSetHeaderText(header.PrinterName, kPrinterName);
    header.PortType = pdf ? PortTypeQuorvanePDF : PortTypeQuorvaneThin;
    return header;
}

BOOL SendToAgent(CSock& agent, const void* data, DWORD size)
{
    if (agent.SendData(data, (int)size))
        return TRUE;
    QV_LOG(UtilLog(), LogLevelError, "Unable to write to socket (%s)", (LPCTSTR)agent.GetLastErrorText());
    agent.Close();
    UtilLog().Info("Connection closed.");
    return FALSE;
}

// The agent knows who sent a job only while the sender still holds its end
// of the connection: the end of the data is sent, then the close waits until
// the agent has read it all and closed its own end. It sends nothing, so
// whatever comes is dropped.
BOOL WaitForAgentClose(CSock& agent)
{
    if (!agent.Shutdown(SD_SEND)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to write to socket (%s)", (LPCTSTR)agent.GetLastErrorText());
        return FALSE;
    }
    const DWORD start = GetTickCount();
    char ignored[256];
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        int received = 0;
        if (elapsed < kTakeTimeoutMs && agent.RecvWait(ignored, sizeof(ignored), received, kTakeTimeoutMs - elapsed))
            continue;
        const int error = agent.GetLastErrorCode();
        if (elapsed < kTakeTimeoutMs && error == SockErrorClosed)
            return TRUE;
        if (elapsed >= kTakeTimeoutMs || error == SockErrorTimeout) {
            // Everything was sent; an agent busy with a conversion reads late.
            QV_LOG(UtilLog(), LogLevelWarn, "QuorvaneUSR did not close the connection within %u s",
                   (unsigned)(kTakeTimeoutMs / 1000));
            return TRUE;
        }
        QV_LOG(UtilLog(), LogLevelError, "Unable to write to socket (%s)", (LPCTSTR)agent.GetLastErrorText());
        return FALSE;
    }
}

} // namespace

int USRPutFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter(kSessionParameter, "User's session ID (0 for current session)");
    parser.AddParameter(kLocalFileParameter, "Local file name");
    AddVerboseOption(parser);
    const int pdfOption = parser.AddOption("pdf", "emulate PDF printer (default is remote)", FALSE, TRUE);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString sessionText = parser.GetParameterValue(kSessionParameter);
    const CString localFile = parser.GetParameterValue(kLocalFileParameter);
    const BOOL pdf = parser.GetOption(pdfOption).m_set;

    QV_LOG(UtilLog(), LogLevelDebug, "Opening file '%s'...", (LPCTSTR)localFile);
    TFileHandle file = OpenFile(localFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (!file) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to open file '%s' (%s)", (LPCTSTR)localFile,
               GetSystemErrorText(GetLastError()));
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "File '%s' opened.", (LPCTSTR)localFile);

    CSock agent("");
    CSockAddressList addresses;
    addresses.Resolve("localhost");
    unsigned long long sessionId = LeadingNumber(sessionText);
    if (sessionId == 0 && UtilSessionApi)
        sessionId = UtilSessionApi->GetCurrentSessionId();
    const unsigned long long portNumber = CQuorvaneCommon::RegGetHKLMQuorvanePortMonUsrBase() + sessionId;
    const CString address = FormatSockAddress(addresses.GetAt(0, 0));
    CString portText;
    portText.Format("%llu", portNumber);
    QV_LOG(UtilLog(), LogLevelDebug, "Opening connection to '%s.%s'...", (LPCTSTR)address, (LPCTSTR)portText);
    CString error;
    BOOL connected = FALSE;
    // Cut to 16 bits the number would name some other program's port.
    if (portNumber > 65535)
        error.Format("no job listener port for session %llu", sessionId);
    else if (ListenerIsSessionAgent((DWORD)sessionId, (WORD)portNumber, error))
        connected = agent.Connect(addresses, CSockPort((WORD)portNumber));
    if (!connected) {
        if (error.IsEmpty())
            error = agent.GetLastErrorText();
        QV_LOG(UtilLog(), LogLevelError, "Unable to connect to '%s:%s' (%s)", (LPCTSTR)address, (LPCTSTR)portText,
               (LPCTSTR)error);
        agent.Close();
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelDebug, "Connected to %s:%s.", (LPCTSTR)address, (LPCTSTR)portText);

    const UsrHeaderInfos header = BuildHeader(localFile, pdf);
    QV_LOG(UtilLog(), LogLevelDebug, "Sending header infos to USR (DocName:%s)...", header.DocName);
    BYTE headerBytes[USR_HEADER_SIZE];
    UsrEncodeHeader(header, headerBytes);
    if (!SendToAgent(agent, headerBytes, USR_HEADER_SIZE))
        return 1;
    UtilLog().Debug("Header infos sent.");

    std::unique_ptr<BYTE[]> block(new BYTE[kBlockSize]);
    DWORD total = 0;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), block.get(), kBlockSize, &read, NULL)) {
            // A read that fails must not pass for the end of the file.
            QV_LOG(UtilLog(), LogLevelError, "Unable to read file '%s' (%s)", (LPCTSTR)localFile,
                   GetSystemErrorText(GetLastError()));
            agent.Close();
            UtilLog().Info("Connection closed.");
            return 1;
        }
        if (read == 0)
            break;
        QV_LOG(UtilLog(), LogLevelInfo, "Writing %u bytes...", (unsigned)read);
        if (!SendToAgent(agent, block.get(), read))
            return 1;
        QV_LOG(UtilLog(), LogLevelDebug, "%u bytes written.", (unsigned)read);
        total += read;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "%u total bytes written.", (unsigned)total);
    QV_LOG(UtilLog(), LogLevelDebug, "Closing file '%s'...", (LPCTSTR)localFile);
    file.reset();
    UtilLog().Debug("Closing connection ...");
    const BOOL taken = WaitForAgentClose(agent);
    agent.Close();
    UtilLog().Debug("Connection closed.");
    return taken ? 0 : 1;
}
