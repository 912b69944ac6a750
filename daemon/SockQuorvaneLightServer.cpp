#include "SockQuorvaneLightServer.h"

#include <cstring>
#include <memory>

#include "DaemonLog.h"
#include "DaemonVersion.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/StringSplitter.h"
#include "platform/win32/Time.h"

#define SERVER_LOG(level, ...) DAEMON_LOG(Log(), level, __VA_ARGS__)

CString GetVersionReply()
{
    CDateTime now;
    now.SetToNow();
    CString reply;
    reply.Format("%s|%s|%s|%u", QUORVANED_VERSION, (LPCTSTR)GetDaemonBuildStamp(),
                 (LPCTSTR)GetEnvironmentValue("COMPUTERNAME"), (DWORD)now.DiffSeconds(GetDaemonStartTime()));
    return reply;
}

CSockQuorvaneLightServer::CSockQuorvaneLightServer(SOCKET socket, LPCTSTR name)
    : CSockQuorvaneLight(socket, name), m_targets(std::make_shared<CPrinterTargetFilter>())
{
}

void CSockQuorvaneLightServer::SendSuccess()
{
    SendFrame(PrintSvcCommandOK, nullptr, 0);
}

void CSockQuorvaneLightServer::SendFailure(LPCTSTR text)
{
    SendFrame(PrintSvcCommandKO, text, (DWORD)std::strlen(text) + 1, nullptr, TRUE);
}

BOOL CSockQuorvaneLightServer::OpenNetPrinter(CNetUSBPrinter& printer, LPCTSTR text)
{
    if (text[0] == '/') {
        printer.SetUSBMode(TRUE);
        printer.SetUSBStatusText("USBPort not implemented");
        return FALSE;
    }
    printer.SetUSBMode(FALSE);
    CStringSplitter parts(text, ':');
    const CString host = parts.GetAt(0);
    const CString port = parts.GetSize() > 1 ? parts.GetAt(1) : CString("9100");
    const CSockLightAddress address(host);
    const WORD portNumber = SockLightPort(port);
    CString refusal;
    if (!m_targets->IsAllowed(host, address.address, portNumber, refusal)) {
        printer.SetFailure(refusal);
        return FALSE;
    }
    if (!printer.Open(address, portNumber))
        return FALSE;
    // The far end is the one dialled; a printer may drop the connection at
    // once, and one without a local end any more reaches nothing: its writes
    // and its close will tell.
    SOCKADDR_IN local = {};
    int localLength = (int)sizeof local;
    if (getsockname(printer.GetSocket(), (SOCKADDR*)&local, &localLength) != 0 ||
        m_targets->IsAllowedConnection(local.sin_addr.s_addr, address.address, portNumber, refusal))
        return TRUE;
    printer.CSockLight::Close();
    printer.SetFailure(refusal);
    return FALSE;
}

BOOL CSockQuorvaneLightServer::ServerMode()
{
    CNetUSBPrinter printer;
    SERVER_LOG(LogLevelInfo, "[%u] Starting server mode, waiting for command (socketId:%u, bufferLength:%08Xh)...",
               m_connectionNumber, (unsigned)m_socket, (unsigned)RequestBufferSize);
    BOOL result;
    ULONGLONG lastFrame = GetTickCount64();
    for (;;) {
        BOOL closed = FALSE;
        // The rest of a frame larger than one request is served before the
        // next receive: the client's next frame must not find it still there.
        if (!IsFrameReady() && !PumpReceive(1, 0, closed)) {
            result = FALSE;
            break;
        }
        if (closed) {
            SERVER_LOG(LogLevelInfo, "[%u] connection closed by remote host.", m_connectionNumber);
            result = TRUE;
            break;
        }
        if (!IsFrameReady()) {
            // A client that sends nothing, or never the rest of a frame,
            // would hold its thread and descriptors for good.
            if (m_idleTimeout != 0 && GetTickCount64() - lastFrame >= (ULONGLONG)m_idleTimeout * 1000) {
                SERVER_LOG(LogLevelWarn, "[%u] No whole frame received for %u s (IdleTimeout), connection closed.",
                           m_connectionNumber, (unsigned)m_idleTimeout);
                result = FALSE;
                break;
            }
            continue;
        }
        lastFrame = GetTickCount64();
        SERVER_LOG(LogLevelDebug, "[%u] RecvFrame ready.", m_connectionNumber);
        int command = PrintSvcNoCommand;
        const BYTE* request = nullptr;
        DWORD size = RecvFrameInPlace(command, request, RequestBufferSize);
        SERVER_LOG(LogLevelInfo, "[%u] ServerMode/RecvFrame: Command:'%s' Recv:%u bytes [ClientID:%u]",
                   m_connectionNumber, (LPCTSTR)CommandCodeName(command), size, 1u);
        ServeCommand(printer, command, request, size);
    }
    printer.CSockLight::Close();
    return result;
}

void CSockQuorvaneLightServer::ServeCommand(CNetUSBPrinter& printer, int command, const BYTE* data, DWORD size)
{
    switch (command) {
    case PrintSvcGetVersion: {
        SERVER_LOG(LogLevelInfo, "[%u] Server/get version...", m_connectionNumber);
        CString text = GetVersionReply();
        SendFrame(PrintSvcCommandOK, (LPCTSTR)text, (DWORD)text.GetLength() + 1);
        SERVER_LOG(LogLevelDebug, "[%u] version's length:%u", m_connectionNumber, (DWORD)text.GetLength() + 1);
        SERVER_LOG(LogLevelInfo, "[%u] Server/get version return:'%s'.", m_connectionNumber, (LPCTSTR)text);
        break;
    }
    case PrintSvcOpenNetPrinter: {
        DWORD length = 0;
        while (length < size && data[length])
            ++length;
        CString text = length ? CString((LPCTSTR)data, (int)length) : CString();
        const CString shown = LogSafeText(text);
        SERVER_LOG(LogLevelInfo, "[%u] Server/opening net/usb printer '%s'...", m_connectionNumber, (LPCTSTR)shown);
        if (printer.IsOpen()) {
            SERVER_LOG(LogLevelError, "[%u] Server/open net/usb printer error (a net/usb printer is already opened).",
                       m_connectionNumber);
            SendFailure("a net/usb printer is already opened");
        } else if (!OpenNetPrinter(printer, text)) {
            m_lastErrorText.Format("unable to open net/usb printer '%s' (%s)", (LPCTSTR)shown,
                                   (LPCTSTR)printer.GetLastErrorText());
            SERVER_LOG(LogLevelError, "[%u] ServerMode/OpenNetPrinter (%s)", m_connectionNumber,
                       (LPCTSTR)m_lastErrorText);
            SendFailure(m_lastErrorText);
        } else {
            SERVER_LOG(LogLevelInfo, "[%u] Server/open net/usb printer '%s' opened.", m_connectionNumber,
                       (LPCTSTR)shown);
            SendSuccess();
        }
        break;
    }
    case PrintSvcCloseNetPrinter:
        SERVER_LOG(LogLevelInfo, "[%u] Server/closing net/usb printer...", m_connectionNumber);
        if (!printer.IsOpen()) {
            SERVER_LOG(LogLevelError, "[%u] Server/close net/usb printer error (no net/usb printer is yet opened).",
                       m_connectionNumber);
            SendFailure("no net/usb printer is yet opened");
        } else if (printer.Close()) {
            SERVER_LOG(LogLevelInfo, "[%u] Server/close net/usb printer closed.", m_connectionNumber);
            SendSuccess();
        } else {
            m_lastErrorText.Format("unable to close net/usb printer (%s)", (LPCTSTR)printer.GetLastErrorText());
            SERVER_LOG(LogLevelError, "[%u] ServerMode/CloseNetPrinter (%s)", m_connectionNumber,
                       (LPCTSTR)m_lastErrorText);
            SendFailure(m_lastErrorText);
        }
        break;
    case PrintSvcWriteNetPrinter:
        SERVER_LOG(LogLevelInfo, "[%u] Server/write net/usb printer %d bytes...", m_connectionNumber, (int)size);
        if (!printer.IsOpen()) {
            SERVER_LOG(LogLevelError, "[%u] Server/write net/usb printer error (no net/usb printer is yet opened).",
                       m_connectionNumber);
            SendFailure("no net/usb printer is yet opened");
        } else {
            SERVER_LOG(LogLevelDebug, "[%u] Server/write net/usb printer %d bytes.", m_connectionNumber, (int)size);
            int written = 0;
            // No reply either way: the client streams its writes. A failed
            // write makes the job's close fail.
            if (printer.Write(data, (int)size, written))
                SERVER_LOG(LogLevelDebug, "[%u] Server/write net/usb printer %d bytes written.", m_connectionNumber,
                           written);
            else
                SERVER_LOG(LogLevelError, "[%u] Server/write net/usb printer error (%s).", m_connectionNumber,
                           (LPCTSTR)printer.GetLastErrorText());
        }
        break;
    default:
        SERVER_LOG(LogLevelError, "[%u] Server/unknown command:%d", m_connectionNumber, (int)command);
        CString text;
        text.Format("unknown command:%d", (int)command);
        SendFailure(text);
        break;
    }
}
