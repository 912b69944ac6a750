/*
 * Runs one client connection of the daemon. ServerMode waits for whole frames and hands them one
 * by one to ServeCommand, which answers version requests and opens, writes to and closes a single
 * printer that belongs to that ServerMode call. OpenNetPrinter asks the target filter twice:
 * before connecting, and again once the connection's local end is known. Commands are answered
 * with an OK or KO frame, except for writes to an open printer. A failed command does not end the
 * connection; a closed peer, a failed receive or the idle time-out does.
 */
#include "SockQuorvaneLightServer.h"

#include <cstring>
#include <memory>

#include "DaemonVersion.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/StringSplitter.h"
#include "logging/LogIf.h"
#include "logging/LogSafeText.h"
#include "platform/win32/Time.h"


CString GetVersionReply()
{
    CDateTime now;
    now.SetToNow();
    CString reply;
    // The arguments go through a variable argument list, so each string object is cast to LPCTSTR
    // and the time difference to DWORD to fit %s and %u.
    reply.Format("%s|%s|%s|%u", QUORVANED_VERSION, (LPCTSTR)GetDaemonBuildStamp(),
                 (LPCTSTR)GetEnvironmentValue("COMPUTERNAME"), (DWORD)now.DiffSeconds(GetDaemonStartTime()));
    return reply;
}

// Starting with a filter object of its own lets OpenNetPrinter use m_targets even when
// SetPrinterTargets was never called.
CSockQuorvaneLightServer::CSockQuorvaneLightServer(SOCKET socket, LPCTSTR name)
    : CSockQuorvaneLight(socket, name), m_targets(std::make_shared<CPrinterTargetFilter>())
{
}

BOOL CSockQuorvaneLightServer::SendSuccess()
{
    return SendFrame(PrintSvcCommandOK, nullptr, 0);
}

// The length sent counts the terminating NUL, so "abc" goes out as 4 bytes. The text must not be
// null, since its length is taken with strlen.
BOOL CSockQuorvaneLightServer::SendFailure(LPCTSTR text)
{
    return SendFrame(PrintSvcCommandKO, text, (DWORD)std::strlen(text) + 1, nullptr, TRUE);
}

// On failure the reason is left in the printer, from which ServeCommand takes it for the log and
// the KO reply.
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
    // The same address object is used for the check, the connect and the second check, so what the
    // filter judges is what is connected to, also when the client sent a name.
    const CSockLightAddress address(host);
    const WORD portNumber = SockLightPort(port);
    CString refusal;
    if (!m_targets->IsAllowed(host, address.address, portNumber, refusal)) {
        printer.SetFailure(refusal);
        return FALSE;
    }
    if (!printer.Open(address, portNumber))
        return FALSE;
    // The far end is the address connected to: a printer may already have
    // reset the connection, and then the socket no longer names its peer.
    SOCKADDR_IN local = {};
    int localLength = (int)sizeof local;
    // When the local end cannot be read, the second check is impossible, and the connection is
    // refused rather than kept unchecked.
    if (getsockname(printer.GetSocket(), (SOCKADDR*)&local, &localLength) != 0) {
        refusal.Format("refused: the connection's ends cannot be told (%s)",
                       (LPCTSTR)SockErrorText((DWORD)WSAGetLastError()));
    } else if (m_targets->IsAllowedConnection(local.sin_addr.s_addr, address.address, portNumber, refusal)) {
        return TRUE;
    }
    // Both refusals above end here with the connection already open, so it is closed first. The
    // refusal is stored after that, so that it is the text the caller finds.
    printer.CSockLight::Close();
    printer.SetFailure(refusal);
    return FALSE;
}

BOOL CSockQuorvaneLightServer::ServerMode()
{
    // Lives as long as the connection: an open in one frame is what writes and a close in later
    // frames work on, and no other connection shares it.
    CNetUSBPrinter printer;
    QV_LOG_CONN(Log(), LogLevelInfo, m_connectionNumber,
                "Starting server mode, waiting for command (socketId:%u, bufferLength:%08Xh)...",
                (unsigned)m_socket, (unsigned)RequestBufferSize);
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
            QV_LOG_CONN(Log(), LogLevelInfo, m_connectionNumber, "connection closed by remote host.");
            result = TRUE;
            break;
        }
        // Bytes of an unfinished frame do not move lastFrame, so sending a little now and then
        // does not keep a connection alive. With a time-out of 5 and the last frame at 10000 ms,
        // the first pass at or after 15000 ms ends it. The product is computed in 64 bits so that
        // a large setting cannot overflow.
        if (!IsFrameReady()) {
            // A client that sends nothing, or never the rest of a frame,
            // would hold its thread and descriptors for good.
            if (m_idleTimeout != 0 && GetTickCount64() - lastFrame >= (ULONGLONG)m_idleTimeout * 1000) {
                QV_LOG_CONN(Log(), LogLevelWarn, m_connectionNumber,
                            "No whole frame received for %u s (IdleTimeout), connection closed.",
                            (unsigned)m_idleTimeout);
                result = FALSE;
                break;
            }
            continue;
        }
        lastFrame = GetTickCount64();
        QV_LOG_CONN(Log(), LogLevelDebug, m_connectionNumber, "RecvFrame ready.");
        int command = PrintSvcNoCommand;
        const BYTE* request = nullptr;
        // At most RequestBufferSize bytes are taken at a time: a write frame of 300000 bytes is
        // served as 262144 and then 37856 bytes. The data is used up by ServeCommand before the
        // next receive.
        DWORD size = RecvFrameInPlace(command, request, RequestBufferSize);
        QV_LOG_CONN(Log(), LogLevelInfo, m_connectionNumber,
                    "ServerMode/RecvFrame: Command:'%s' Recv:%u bytes [ClientID:%u]",
                    (LPCTSTR)CommandCodeName(command), size, 1u);
        if (!ServeCommand(printer, command, request, size))
            QV_LOG_CONN(Log(), LogLevelError, m_connectionNumber, "ServerMode/reply to '%s' not sent (%s)",
                        (LPCTSTR)CommandCodeName(command), (LPCTSTR)m_lastErrorText);
    }
    // A client may leave without a close command, so a printer still open is closed here, whatever
    // ended the loop.
    printer.CSockLight::Close();
    return result;
}

// A refused or failed command still returns TRUE when its KO reply went out.
BOOL CSockQuorvaneLightServer::ServeCommand(CNetUSBPrinter& printer, int command, const BYTE* data, DWORD size)
{
    BOOL replied = TRUE;
    switch (command) {
    case PrintSvcGetVersion: {
        QV_LOG_CONN(Log(), LogLevelInfo, m_connectionNumber, "Server/get version...");
        CString text = GetVersionReply();
        replied = SendFrame(PrintSvcCommandOK, (LPCTSTR)text, (DWORD)text.GetLength() + 1);
        QV_LOG_CONN(Log(), LogLevelDebug, m_connectionNumber, "version's length:%u", (DWORD)text.GetLength() + 1);
        QV_LOG_CONN(Log(), LogLevelInfo, m_connectionNumber, "Server/get version return:'%s'.", (LPCTSTR)text);
        break;
    }
    case PrintSvcOpenNetPrinter: {
        DWORD length = 0;
        // The text ends at the first NUL or at the end of the data, so a name sent without a NUL
        // is not read past size. The 7 bytes "a:91", NUL, "xx" give length 4.
        while (length < size && data[length])
            ++length;
        CString text = length ? CString((LPCTSTR)data, (int)length) : CString();
        // Used for log lines and the error reply only; the printer is opened with the text as
        // received.
        const CString shown = LogSafeText(text);
        QV_LOG_CONN(Log(), LogLevelInfo, m_connectionNumber, "Server/opening net/usb printer '%s'...", (LPCTSTR)shown);
        // One printer at a time: a second open gets a KO and leaves the first printer as it is.
        if (printer.IsOpen()) {
            QV_LOG_CONN(Log(), LogLevelError, m_connectionNumber,
                        "Server/open net/usb printer error (a net/usb printer is already opened).");
            replied = SendFailure("a net/usb printer is already opened");
        } else if (!OpenNetPrinter(printer, text)) {
            m_lastErrorText.Format("unable to open net/usb printer '%s' (%s)", (LPCTSTR)shown,
                                   (LPCTSTR)printer.GetLastErrorText());
            QV_LOG_CONN(Log(), LogLevelError, m_connectionNumber, "ServerMode/OpenNetPrinter (%s)",
                        (LPCTSTR)m_lastErrorText);
            replied = SendFailure(m_lastErrorText);
        } else {
            QV_LOG_CONN(Log(), LogLevelInfo, m_connectionNumber, "Server/open net/usb printer '%s' opened.",
                        (LPCTSTR)shown);
            replied = SendSuccess();
        }
        break;
    }
    case PrintSvcCloseNetPrinter:
        QV_LOG_CONN(Log(), LogLevelInfo, m_connectionNumber, "Server/closing net/usb printer...");
        // Unlike a write, a close is answered on each path: nothing open, closed, or failed.
        if (!printer.IsOpen()) {
            QV_LOG_CONN(Log(), LogLevelError, m_connectionNumber,
                        "Server/close net/usb printer error (no net/usb printer is yet opened).");
            replied = SendFailure("no net/usb printer is yet opened");
        } else if (printer.Close()) {
            QV_LOG_CONN(Log(), LogLevelInfo, m_connectionNumber, "Server/close net/usb printer closed.");
            replied = SendSuccess();
        } else {
            m_lastErrorText.Format("unable to close net/usb printer (%s)", (LPCTSTR)printer.GetLastErrorText());
            QV_LOG_CONN(Log(), LogLevelError, m_connectionNumber, "ServerMode/CloseNetPrinter (%s)",
                        (LPCTSTR)m_lastErrorText);
            replied = SendFailure(m_lastErrorText);
        }
        break;
    case PrintSvcWriteNetPrinter:
        QV_LOG_CONN(Log(), LogLevelInfo, m_connectionNumber, "Server/write net/usb printer %d bytes...", (int)size);
        if (!printer.IsOpen()) {
            QV_LOG_CONN(Log(), LogLevelError, m_connectionNumber,
                        "Server/write net/usb printer error (no net/usb printer is yet opened).");
            // The one case in which a write gets a reply.
            replied = SendFailure("no net/usb printer is yet opened");
        } else {
            QV_LOG_CONN(Log(), LogLevelDebug, m_connectionNumber, "Server/write net/usb printer %d bytes.", (int)size);
            int written = 0;
            // No reply either way: the client streams its writes. A failed
            // write makes the job's close fail.
            if (printer.Write(data, (int)size, written))
                QV_LOG_CONN(Log(), LogLevelDebug, m_connectionNumber, "Server/write net/usb printer %d bytes written.",
                            written);
            else
                QV_LOG_CONN(Log(), LogLevelError, m_connectionNumber, "Server/write net/usb printer error (%s).",
                            (LPCTSTR)printer.GetLastErrorText());
        }
        break;
    // The connection stays up after an unknown command; the client gets its number back in the KO
    // text.
    default:
        QV_LOG_CONN(Log(), LogLevelError, m_connectionNumber, "Server/unknown command:%d", (int)command);
        CString text;
        text.Format("unknown command:%d", (int)command);
        replied = SendFailure(text);
        break;
    }
    return replied;
}
