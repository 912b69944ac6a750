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

BOOL IsNetPrinting(const CPortData& port)
{
    return port.m_portConfig.GetNetPrinting() != 0;
}

DWORD FailOpenedPrinter(CPortData& port, BOOL& cancel, CString& message)
{
    cancel = TRUE;
    Log().Error("[%u] %s", (unsigned)port.m_jobSequence, (LPCTSTR)message);
    port.m_printClient.Close();
    Log().Info("[%u] Disconnected from remote host.", (unsigned)port.m_jobSequence);
    return ERROR_INTERNAL_ERROR;
}

DWORD OpenNetPrinter(CPortData& port, const CString& remotePrinter, BOOL& cancel, CString& message)
{
    const DWORD job = port.m_jobSequence;
    CPrintSvcClient& client = port.m_printClient;
    Log().Info("[%u] Opening remote net printer '%s'...", (unsigned)job, (LPCTSTR)remotePrinter);
    CString host, service;
    SplitHostPort(remotePrinter, "9100", host, service);
    if (!client.OpenNetPrinter(host, service)) {
        message.Format("Unable to open remote net printer '%s:%s' (%s).", (LPCTSTR)host, (LPCTSTR)service,
                       (LPCTSTR)client.GetLastErrorText());
        return FailOpenedPrinter(port, cancel, message);
    }
    Log().Info("[%u] Remote net printer '%s:%s' opened.", (unsigned)job, (LPCTSTR)host, (LPCTSTR)service);
    return 0;
}

DWORD OpenWinPrinter(CPortData& port, const CString& remotePrinter, const CString& host, WORD tcpPort,
                     BOOL& cancel, CString& message)
{
    const DWORD job = port.m_jobSequence;
    CPrintSvcClient& client = port.m_printClient;
    Log().Info("[%u] Opening remote win printer '%s' on '%s:%u'...", (unsigned)job, (LPCTSTR)remotePrinter,
               (LPCTSTR)host, (unsigned)tcpPort);
    if (!client.OpenWinPrinter(kWinPrinterUser, remotePrinter)) {
        message.Format("Unable to open remote win printer '%s' (%s).", (LPCTSTR)remotePrinter,
                       (LPCTSTR)client.GetLastErrorText());
        return FailOpenedPrinter(port, cancel, message);
    }
    Log().Info("[%u] Remote win printer '%s' opened.", (unsigned)job, (LPCTSTR)remotePrinter);
    Log().Info("[%u] Starting doc '%s' on remote win printer '%s'...", (unsigned)job, (LPCTSTR)port.m_docName,
               (LPCTSTR)remotePrinter);
    if (!client.StartDocWinPrinter(port.m_docName)) {
        message.Format("Unable to start doc on remote win printer '%s' (%s).", (LPCTSTR)remotePrinter,
                       (LPCTSTR)client.GetLastErrorText());
        return FailOpenedPrinter(port, cancel, message);
    }
    Log().Info("[%u] Doc on remote win printer '%s' started.", (unsigned)job, (LPCTSTR)remotePrinter);
    return 0;
}

} // namespace

DWORD OpenSockzPort(CPortData& port, DWORD& hostAddress, BOOL& cancel, CString& message)
{
    const DWORD job = port.m_jobSequence;
    CPrintSvcClient& client = port.m_printClient;
    const CString remoteHost = port.GetCurrentRemoteHost();
    const CString remotePrinter = port.GetRemotePrinter();
    hostAddress = 0;
    Log().Info("[%u] Opening SockZ port with Port remote host:'%s', remote printer: '%s'...", (unsigned)job,
               (LPCTSTR)remoteHost, (LPCTSTR)remotePrinter);
    client.SetNoCompression(DWORD(port.m_portConfig.GetNoCompression()));
    client.SetConnectionNumber(job);
    CString host, service;
    SplitHostPort(remoteHost, "4558", host, service);
    if (host == "[NoRemoteHost]")
        return RefuseMissingRemoteHost(port, cancel, message);
    // A job that ended without its close leaves its connection behind.
    if (client.IsConnected())
        client.Close();
    CSockAddressList addresses;
    const BOOL resolved = addresses.Resolve(host);
    const CSockPort tcpPort(service);
    Log().Info("[%u] Connecting to remote host '%s:%s' [ClientID:%u]...", (unsigned)job, (LPCTSTR)host,
               (LPCTSTR)service, (unsigned)job);
    if (!resolved)
        client.SetLastErrorCode(WSAHOST_NOT_FOUND);
    if (!resolved || !client.ConnectAddress(addresses, tcpPort))
        return FailConnectAttempt(port, host, service, client.GetSocketErrorText(),
                                  "Check if QuorvaneD/QuorvaneS is started on the remote host on the specified "
                                  "port !!!!",
                                  cancel, message);
    hostAddress = addresses.GetIPv4Address();
    port.m_connectRetries = 0;
    client.ResetCounters();
    Log().Info("[%u] Connected to remote host '%s:%u' [ClientID:%u].", (unsigned)job, (LPCTSTR)host,
               (unsigned)tcpPort.GetPort(), (unsigned)job);
    if (IsNetPrinting(port))
        return OpenNetPrinter(port, remotePrinter, cancel, message);
    return OpenWinPrinter(port, remotePrinter, host, tcpPort.GetPort(), cancel, message);
}

DWORD WriteSockzPort(CPortData& port, LPBYTE data, DWORD length, DWORD& written)
{
    const DWORD job = port.m_jobSequence;
    CPrintSvcClient& client = port.m_printClient;
    written = length;
    if (!client.IsConnected()) {
        Log().Error("[%u] Not connected to remote host '%s'", (unsigned)job, (LPCTSTR)port.GetCurrentRemoteHost());
        return ERROR_INTERNAL_ERROR;
    }
    const BOOL netPrinting = IsNetPrinting(port);
    for (DWORD done = 0; done < length;) {
        const DWORD piece = std::min(CPrintSvcClient::GetMaxFrameSize(), length - done);
        QV_LOG(Log(), LogLevelDebug, "[%u] checking for a closed remote connection...", (unsigned)job);
        if (client.IsPeerClosed()) {
            Log().Error("[%u] Unable to write to remote printer (remote connection has been closed)", (unsigned)job);
            return ERROR_INTERNAL_ERROR;
        }
        QV_LOG(Log(), LogLevelDebug, "[%u] writting %d bytes to remote printer...", (unsigned)job, (int)piece);
        // The pieces are not acknowledged: nothing is awaited between them.
        const BOOL sent = netPrinting ? client.WriteNetPrinter(data + done, piece)
                                      : client.WriteWinPrinter(data + done, piece);
        if (!sent) {
            Log().Error(netPrinting ? "[%u] Unable to write to remote net printer '%s' (%s)"
                                    : "[%u] Unable to write to remote win printer '%s' (%s)",
                        (unsigned)job, (LPCTSTR)port.GetRemotePrinter(), (LPCTSTR)client.GetLastErrorText());
            return ERROR_INTERNAL_ERROR;
        }
        done += piece;
    }
    Log().Debug("[%u] >Exiting WriteSockzPort.", (unsigned)job);
    return 0;
}

DWORD CloseSockzPort(CPortData& port)
{
    const DWORD job = port.m_jobSequence;
    CPrintSvcClient& client = port.m_printClient;
    const CString remoteHost = port.GetCurrentRemoteHost();
    const CString remotePrinter = port.GetRemotePrinter();
    Log().Info("[%u] Closing SockZ port with Port remote host:'%s', Port remote printer: '%s'...", (unsigned)job,
               (LPCTSTR)remoteHost, (LPCTSTR)remotePrinter);
    if (!client.IsConnected()) {
        Log().Error("[%u] Not connected to remote host '%s'", (unsigned)job, (LPCTSTR)remoteHost);
        return ERROR_INTERNAL_ERROR;
    }
    DWORD result = 0;
    if (IsNetPrinting(port)) {
        Log().Info("[%u] Closing remote net printer '%s'...", (unsigned)job, (LPCTSTR)remotePrinter);
        if (client.CloseNetPrinter()) {
            Log().Info("[%u] Remote net printer '%s' closed.", (unsigned)job, (LPCTSTR)remotePrinter);
        } else {
            Log().Error("[%u] Unable to close remote net printer '%s' (%s).", (unsigned)job, (LPCTSTR)remotePrinter,
                        (LPCTSTR)client.GetLastErrorText());
            result = ERROR_INTERNAL_ERROR;
        }
    } else {
        Log().Info("[%u] Ending doc on remote win printer '%s'...", (unsigned)job, (LPCTSTR)remotePrinter);
        if (client.EndDocWinPrinter()) {
            Log().Info("[%u] Doc on remote win printer '%s' ended.", (unsigned)job, (LPCTSTR)remotePrinter);
        } else {
            Log().Error("[%u] Unable to end doc on remote win printer '%s' (%s).", (unsigned)job,
                        (LPCTSTR)remotePrinter, (LPCTSTR)client.GetLastErrorText());
            result = ERROR_INTERNAL_ERROR;
        }
        Log().Info("[%u] Closing remote win printer '%s'...", (unsigned)job, (LPCTSTR)remotePrinter);
        if (client.CloseWinPrinter()) {
            Log().Info("[%u] Remote win printer '%s' closed.", (unsigned)job, (LPCTSTR)remotePrinter);
        } else {
            Log().Error("[%u] Unable to close remote win printer '%s' (%s).", (unsigned)job, (LPCTSTR)remotePrinter,
                        (LPCTSTR)client.GetLastErrorText());
            result = ERROR_INTERNAL_ERROR;
        }
    }
    Log().Info("[%u] Disconnecting from remote host '%s'...", (unsigned)job, (LPCTSTR)remoteHost);
    client.Close();
    Log().Info("[%u] Disconnected from remote host '%s'.", (unsigned)job, (LPCTSTR)remoteHost);
    port.m_uncompressedSize = client.GetDataBytesSent();
    port.m_compressedSpoolSize = client.GetWireBytesSent();
    port.m_framesCount = client.GetSendCallCount();
    Log().Info("[%u] SockZ port closed.", (unsigned)job);
    return result;
}
