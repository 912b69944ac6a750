// The print-protocol transport (port type 4): the job goes through the
// port's print-service client to a print daemon's network printer or to a
// print server's Windows printer.
#include <algorithm>

#include "MonitorLog.h"
#include "logging/LogIf.h"
#include "PortData.h"
#include "PortTransports.h"
#include "TransportConnect.h"
#include "printconfig/QuorvaneCommonText.h"

using CQuorvaneCommon::SplitHostPort;

namespace {

// Looked up once: the write paths log for every piece.
CLogger& Log() { static CLogger& logger = MonitorLog::MonitorQuorvane(); return logger; }

// The service prints under this user name on the print server.
const TCHAR kWinPrinterUser[] = "[QuorvaneS]";

// Open, write and close each ask this anew, so the setting has to stay the same for the length of
// a job; otherwise the write or close would use calls for a printer kind that was never opened.
BOOL IsNetPrinting(const CPortData& port)
{
    return port.m_portConfig.GetNetPrinting() != 0;
}

// The shared way out when the connection stands but the printer or its document cannot be opened.
// The caller has to fill in message first, with the client's error text in it, because the client
// is closed here. Setting cancel tells the caller of the open so along with the error code.
DWORD FailOpenedPrinter(CPortData& port, BOOL& cancel, CString& message)
{
    cancel = TRUE;
    QV_LOG_CONN(Log(), LogLevelError, port.m_jobSequence, "%s", (LPCTSTR)message);
    port.m_printClient.Close();
    QV_LOG_CONN(Log(), LogLevelInfo, port.m_jobSequence, "Disconnected from remote host.");
    return ERROR_INTERNAL_ERROR;
}

// Asks the daemon at the other end of the connection to open the printer, which has a host and
// port of its own, apart from the host already connected to.
DWORD OpenNetPrinter(CPortData& port, const CString& remotePrinter, BOOL& cancel, CString& message)
{
    const DWORD job = port.m_jobSequence;
    CPrintSvcClient& client = port.m_printClient;
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Opening remote net printer '%s'...", (LPCTSTR)remotePrinter);
    CString host, service;
    SplitHostPort(remotePrinter, "9100", host, service);
    if (!client.OpenNetPrinter(host, service)) {
        message.Format("Unable to open remote net printer '%s:%s' (%s).", (LPCTSTR)host, (LPCTSTR)service,
                       (LPCTSTR)client.GetLastErrorText());
        return FailOpenedPrinter(port, cancel, message);
    }
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Remote net printer '%s:%s' opened.", (LPCTSTR)host, (LPCTSTR)service);
    return 0;
}

// Takes two steps, the printer and then its document, and both must succeed before data may be
// written. The host and port serve only the log line, as the connection is already made.
DWORD OpenWinPrinter(CPortData& port, const CString& remotePrinter, const CString& host, WORD tcpPort,
                     BOOL& cancel, CString& message)
{
    const DWORD job = port.m_jobSequence;
    CPrintSvcClient& client = port.m_printClient;
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Opening remote win printer '%s' on '%s:%u'...", (LPCTSTR)remotePrinter,
                (LPCTSTR)host, (unsigned)tcpPort);
    if (!client.OpenWinPrinter(kWinPrinterUser, remotePrinter)) {
        message.Format("Unable to open remote win printer '%s' (%s).", (LPCTSTR)remotePrinter,
                       (LPCTSTR)client.GetLastErrorText());
        return FailOpenedPrinter(port, cancel, message);
    }
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Remote win printer '%s' opened.", (LPCTSTR)remotePrinter);
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Starting doc '%s' on remote win printer '%s'...", (LPCTSTR)port.m_docName,
                (LPCTSTR)remotePrinter);
    if (!client.StartDocWinPrinter(port.m_docName)) {
        message.Format("Unable to start doc on remote win printer '%s' (%s).", (LPCTSTR)remotePrinter,
                       (LPCTSTR)client.GetLastErrorText());
        // The printer is open at this point but gets no close call of its own; the whole
        // connection is dropped instead.
        return FailOpenedPrinter(port, cancel, message);
    }
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Doc on remote win printer '%s' started.", (LPCTSTR)remotePrinter);
    return 0;
}

} // namespace

// Goes through the settings, the host lookup, the connection and at last the printer, and stops at
// the first step that fails. A return of 0 means WriteSockzPort can start sending.
DWORD OpenSockzPort(CPortData& port, DWORD& hostAddress, BOOL& cancel, CString& message)
{
    const DWORD job = port.m_jobSequence;
    CPrintSvcClient& client = port.m_printClient;
    const CString remoteHost = port.GetCurrentRemoteHost();
    const CString remotePrinter = port.GetRemotePrinter();
    hostAddress = 0;
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Opening SockZ port with Port remote host:'%s', remote printer: '%s'...",
                (LPCTSTR)remoteHost, (LPCTSTR)remotePrinter);
    // Both settings are handed over before the connection is made; the job number doubles as the
    // client ID seen in the log lines.
    client.SetNoCompression(DWORD(port.m_portConfig.GetNoCompression()));
    client.SetConnectionNumber(job);
    CString host, service;
    SplitHostPort(remoteHost, "4558", host, service);
    // The marker text stands for a port with no host set. It is refused before the lookup, with
    // hostAddress still 0.
    if (host == "[NoRemoteHost]")
        return RefuseMissingRemoteHost(port, cancel, message);
    // A job that ended without its close leaves its connection behind.
    if (client.IsConnected())
        client.Close();
    CSockAddressList addresses;
    const BOOL resolved = addresses.Resolve(host);
    const CSockPort tcpPort(service);
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Connecting to remote host '%s:%s' [ClientID:%u]...", (LPCTSTR)host,
                (LPCTSTR)service, (unsigned)job);
    // A failed lookup skips ConnectAddress, so the code is set by hand before the error text is
    // read for the message below.
    if (!resolved)
        client.SetLastErrorCode(WSAHOST_NOT_FOUND);
    if (!resolved || !client.ConnectAddress(addresses, tcpPort))
        return FailConnectAttempt(port, host, service, client.GetSocketErrorText(),
                                  "Check if QuorvaneD/QuorvaneS is started on the remote host on the specified "
                                  "port !!!!",
                                  cancel, message);
    hostAddress = addresses.GetIPv4Address();
    // The retry count concerns connecting only: it goes back to zero here even if the printer then
    // fails to open.
    port.m_connectRetries = 0;
    // The figures that CloseSockzPort stores are counted from this point, so they take in the
    // opening of the printer.
    client.ResetCounters();
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Connected to remote host '%s:%u' [ClientID:%u].", (LPCTSTR)host,
                (unsigned)tcpPort.GetPort(), (unsigned)job);
    if (IsNetPrinting(port))
        return OpenNetPrinter(port, remotePrinter, cancel, message);
    return OpenWinPrinter(port, remotePrinter, host, tcpPort.GetPort(), cancel, message);
}

// Cuts the data into frames and sends them by the call that fits the printer kind. A failure
// part-way leaves this function at once without closing the client; that is left to CloseSockzPort
// or to the next open.
DWORD WriteSockzPort(CPortData& port, LPBYTE data, DWORD length, DWORD& written)
{
    const DWORD job = port.m_jobSequence;
    CPrintSvcClient& client = port.m_printClient;
    // Set to the full length before anything is sent and left so on every failure, so only the
    // return code tells whether the data went out.
    written = length;
    if (!client.IsConnected()) {
        QV_LOG_CONN(Log(), LogLevelError, job, "Not connected to remote host '%s'",
                    (LPCTSTR)port.GetCurrentRemoteHost());
        return ERROR_INTERNAL_ERROR;
    }
    const BOOL netPrinting = IsNetPrinting(port);
    for (DWORD done = 0; done < length;) {
        // No piece is larger than one frame. If the limit were 32768, a write of 70000 bytes would
        // go as 32768, 32768 and 4464.
        const DWORD piece = std::min(CPrintSvcClient::GetMaxFrameSize(), length - done);
        QV_LOG_CONN(Log(), LogLevelDebug, job, "checking for a closed remote connection...");
        // A TCP send can still succeed after the other end has closed, so the connection is looked
        // at before each piece.
        if (client.IsPeerClosed()) {
            QV_LOG_CONN(Log(), LogLevelError, job,
                        "Unable to write to remote printer (remote connection has been closed)");
            return ERROR_INTERNAL_ERROR;
        }
        QV_LOG_CONN(Log(), LogLevelDebug, job, "writting %d bytes to remote printer...", (int)piece);
        // The pieces are not acknowledged: nothing is awaited between them.
        const BOOL sent = netPrinting ? client.WriteNetPrinter(data + done, piece)
                                      : client.WriteWinPrinter(data + done, piece);
        if (!sent) {
            QV_LOG_CONN(Log(), LogLevelError, job, "Unable to write to remote %s printer '%s' (%s)",
                        netPrinting ? "net" : "win", (LPCTSTR)port.GetRemotePrinter(),
                        (LPCTSTR)client.GetLastErrorText());
            return ERROR_INTERNAL_ERROR;
        }
        done += piece;
    }
    QV_LOG_CONN(Log(), LogLevelDebug, job, ">Exiting WriteSockzPort.");
    return 0;
}

// Closes in the reverse order of the open: document, printer, connection. A step that fails is
// logged and turns the result into an error, but the later steps still run, so the connection is
// closed in each case.
DWORD CloseSockzPort(CPortData& port)
{
    const DWORD job = port.m_jobSequence;
    CPrintSvcClient& client = port.m_printClient;
    const CString remoteHost = port.GetCurrentRemoteHost();
    const CString remotePrinter = port.GetRemotePrinter();
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Closing SockZ port with Port remote host:'%s', Port remote printer: '%s'...",
                (LPCTSTR)remoteHost, (LPCTSTR)remotePrinter);
    // Leaves before the size and frame fields are set, so they keep the values they had.
    if (!client.IsConnected()) {
        QV_LOG_CONN(Log(), LogLevelError, job, "Not connected to remote host '%s'", (LPCTSTR)remoteHost);
        return ERROR_INTERNAL_ERROR;
    }
    DWORD result = 0;
    if (IsNetPrinting(port)) {
        QV_LOG_CONN(Log(), LogLevelInfo, job, "Closing remote net printer '%s'...", (LPCTSTR)remotePrinter);
        if (client.CloseNetPrinter()) {
            QV_LOG_CONN(Log(), LogLevelInfo, job, "Remote net printer '%s' closed.", (LPCTSTR)remotePrinter);
        } else {
            QV_LOG_CONN(Log(), LogLevelError, job, "Unable to close remote net printer '%s' (%s).",
                        (LPCTSTR)remotePrinter, (LPCTSTR)client.GetLastErrorText());
            result = ERROR_INTERNAL_ERROR;
        }
    } else {
        QV_LOG_CONN(Log(), LogLevelInfo, job, "Ending doc on remote win printer '%s'...", (LPCTSTR)remotePrinter);
        if (client.EndDocWinPrinter()) {
            QV_LOG_CONN(Log(), LogLevelInfo, job, "Doc on remote win printer '%s' ended.", (LPCTSTR)remotePrinter);
        } else {
            QV_LOG_CONN(Log(), LogLevelError, job, "Unable to end doc on remote win printer '%s' (%s).",
                        (LPCTSTR)remotePrinter, (LPCTSTR)client.GetLastErrorText());
            result = ERROR_INTERNAL_ERROR;
        }
        QV_LOG_CONN(Log(), LogLevelInfo, job, "Closing remote win printer '%s'...", (LPCTSTR)remotePrinter);
        // Tried even when the document could not be ended, and a success here does not wipe out
        // that earlier error.
        if (client.CloseWinPrinter()) {
            QV_LOG_CONN(Log(), LogLevelInfo, job, "Remote win printer '%s' closed.", (LPCTSTR)remotePrinter);
        } else {
            QV_LOG_CONN(Log(), LogLevelError, job, "Unable to close remote win printer '%s' (%s).",
                        (LPCTSTR)remotePrinter, (LPCTSTR)client.GetLastErrorText());
            result = ERROR_INTERNAL_ERROR;
        }
    }
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Disconnecting from remote host '%s'...", (LPCTSTR)remoteHost);
    client.Close();
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Disconnected from remote host '%s'.", (LPCTSTR)remoteHost);
    // Read after the client's Close, so that call has to leave the counters standing. They are
    // stored for a job whose close failed as well.
    port.m_uncompressedSize = client.GetDataBytesSent();
    port.m_compressedSpoolSize = client.GetWireBytesSent();
    port.m_framesCount = client.GetSendCallCount();
    QV_LOG_CONN(Log(), LogLevelInfo, job, "SockZ port closed.");
    return result;
}
