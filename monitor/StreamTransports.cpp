// The transports without a protocol of the product: the gzip stream (port
// type 5) and the plain stream (port type 21) to a network printer's raw
// port, and the temporary-file port (port type 800).
#include <algorithm>
#include <memory>

#include "MonitorLog.h"
#include "logging/LogIf.h"
#include "PortData.h"
#include "PortTransports.h"
#include "TransportConnect.h"
#include "SockGzip.h"
#include "SockLPD.h"
#include "foundation/EnvironmentUtil.h"
#include "printconfig/QuorvaneCommonText.h"

using CQuorvaneCommon::SanitizeName;
using CQuorvaneCommon::SplitHostPort;

namespace {

// Looked up once: the write paths log for every piece.
CLogger& Log() { static CLogger& logger = MonitorLog::MonitorQuorvane(); return logger; }

// The transport hands the stream this much at a time and looks at the peer
// before each piece.
const DWORD kStreamPiece = 4096;

// What the gzip and the plain stream differ in; the steps around them are
// the same.
struct StreamKind {
    LPCTSTR name;  // as the log lines call the port
};
const StreamKind kGzipKind = {"gzip"};
const StreamKind kPlainKind = {"LPD"};

// Creates the stream on first use and hands back the same one afterwards. Its settings and
// counters therefore outlive a job, which is why the open resets them.
template <typename Stream>
Stream& StreamOf(std::shared_ptr<Stream>& holder)
{
    if (!holder)
        holder = std::make_shared<Stream>();
    return *holder;
}

CSockGzip& GzipOf(CPortData& port) { return StreamOf(port.m_gzipStream); }
CSockLPD& PlainOf(CPortData& port) { return StreamOf(port.m_plainStream); }

// Serves both stream classes, which need only offer the same calls: GetSock, ResetCounters, Open
// and GetErrorText. It connects first and opens the stream second, because opening the gzip stream
// already sends its header.
template <typename Stream>
DWORD OpenStream(CPortData& port, Stream& stream, const StreamKind& kind, DWORD& hostAddress, BOOL& cancel,
                 CString& message)
{
    const DWORD job = port.m_jobSequence;
    const CString remoteHost = port.GetCurrentRemoteHost();
    hostAddress = 0;
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Opening %s port with remote host:'%s'...", kind.name, (LPCTSTR)remoteHost);
    // Comes before the host is checked, so a job refused for want of a host does not show the
    // previous job's figures when it is closed.
    stream.ResetCounters();
    CString host, service;
    SplitHostPort(remoteHost, "9100", host, service);
    if (host == "[NoRemoteHost]")
        return RefuseMissingRemoteHost(port, cancel, message);
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Connecting to remote host '%s:%s'...", (LPCTSTR)host, (LPCTSTR)service);
    CSock& sock = stream.GetSock();
    // A job that ended without its close leaves its connection behind.
    sock.Close();
    CSockAddressList addresses;
    BOOL connected = FALSE;
    if (!addresses.Resolve(host))
        sock.SetLastErrorCode(WSAHOST_NOT_FOUND);
    else
        connected = sock.Connect(addresses, CSockPort(service));
    if (!connected)
        return FailConnectAttempt(port, host, service, sock.GetLastErrorText(),
                                  "Check if 'zodozev' is started on the remote host on the specified port !!!!", cancel,
                                  message);
    hostAddress = addresses.GetIPv4Address();
    // Reaching the host is enough to clear the retry count, even if the stream then fails to open.
    port.m_connectRetries = 0;
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Connected to remote host '%s:%u'.", (LPCTSTR)host,
                (unsigned)CSockPort(service).GetPort());
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Opening remote printer...");
    if (!stream.Open()) {
        cancel = TRUE;
        message.Format("Unable to open remote printer error (%s).", (LPCTSTR)stream.GetErrorText());
        QV_LOG_CONN(Log(), LogLevelError, job, "%s", (LPCTSTR)message);
        // The connection is dropped so that a later write or close finds the socket unconnected
        // and returns an error.
        sock.Close();
        return ERROR_INTERNAL_ERROR;
    }
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Remote printer opened.");
    return 0;
}

// Feeds the data to the stream piece by piece and adds up what it took. Zero bytes on a connected
// socket succeed without touching the stream.
template <typename Stream>
DWORD WriteStream(CPortData& port, Stream& stream, const StreamKind& kind, LPBYTE data, DWORD length,
                  DWORD& written)
{
    const DWORD job = port.m_jobSequence;
    CSock& sock = stream.GetSock();
    written = 0;
    if (!sock.IsConnected()) {
        QV_LOG_CONN(Log(), LogLevelError, job, "Not connected to remote host '%s'",
                    (LPCTSTR)port.GetCurrentRemoteHost());
        return ERROR_INTERNAL_ERROR;
    }
    for (DWORD done = 0; done < length;) {
        // A write of 10000 bytes goes as 4096, 4096 and 1808, with a look at the peer before each.
        const DWORD piece = std::min(kStreamPiece, length - done);
        QV_LOG_CONN(Log(), LogLevelDebug, job, "checking if remote connection is closed...");
        if (sock.IsPeerClosed()) {
            QV_LOG_CONN(Log(), LogLevelError, job,
                        "Unable to write to remote printer (remote connection has been closed)");
            return ERROR_INTERNAL_ERROR;
        }
        QV_LOG_CONN(Log(), LogLevelDebug, job, "Writting %d bytes to %s port...", (int)piece, kind.name);
        DWORD taken = 0;
        const BOOL ok = stream.Write(data + done, piece, taken);
        // Added before the result is tested, so a partly sent piece still counts. For compressed
        // gzip these are bytes taken by the compressor, which may not have left the buffer yet.
        written += taken;
        if (!ok) {
            QV_LOG_CONN(Log(), LogLevelError, job, "Unable to write to %s port (%s)", kind.name,
                        (LPCTSTR)sock.GetLastErrorText());
            return ERROR_INTERNAL_ERROR;
        }
        QV_LOG_CONN(Log(), LogLevelDebug, job, "%d bytes written to %s port.", (int)taken, kind.name);
        done += piece;
    }
    QV_LOG_CONN(Log(), LogLevelInfo, job, "%u/%u bytes written in '%s/%s' port.", (unsigned)written, (unsigned)length,
                (LPCTSTR)port.GetPortName(), port.m_portConfig.GetPortTypeName());
    return 0;
}

// Ends the stream before the socket, since the gzip stream sends its remaining data and trailer
// from its Close. If that fails the socket is closed all the same and the error is returned.
template <typename Stream>
DWORD CloseStream(CPortData& port, Stream& stream, const StreamKind& kind)
{
    const DWORD job = port.m_jobSequence;
    CSock& sock = stream.GetSock();
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Closing %s port...", kind.name);
    const CString remoteHost = port.GetCurrentRemoteHost();
    // Without a connection the stream's own Close is skipped; a compressor still active is then
    // released by the next compressed open or with the stream.
    if (!sock.IsConnected()) {
        QV_LOG_CONN(Log(), LogLevelError, job, "Not connected to remote host '%s'", (LPCTSTR)remoteHost);
        return ERROR_INTERNAL_ERROR;
    }
    DWORD result = 0;
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Closing remote printer...");
    if (stream.Close()) {
        QV_LOG_CONN(Log(), LogLevelInfo, job, "Remote printer closed.");
    } else {
        QV_LOG_CONN(Log(), LogLevelError, job, "Unable to close remote printer (%s).", (LPCTSTR)stream.GetErrorText());
        result = ERROR_INTERNAL_ERROR;
    }
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Disconnecting from remote host '%s'...", (LPCTSTR)remoteHost);
    sock.Close();
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Disconnected from remote host '%s' .", (LPCTSTR)remoteHost);
    return result;
}

} // namespace

DWORD OpenGzipPort(CPortData& port, DWORD& hostAddress, BOOL& cancel, CString& message)
{
    CSockGzip& stream = GzipOf(port);
    // Has to come before OpenStream, where the stream's Open reads the flag to decide whether to
    // send a header.
    stream.SetNoCompression(port.m_portConfig.GetNoCompression());
    return OpenStream(port, stream, kGzipKind, hostAddress, cancel, message);
}

DWORD WriteGzipPort(CPortData& port, LPBYTE data, DWORD length, DWORD& written)
{
    return WriteStream(port, GzipOf(port), kGzipKind, data, length, written);
}

DWORD CloseGzipPort(CPortData& port)
{
    CSockGzip& stream = GzipOf(port);
    const DWORD result = CloseStream(port, stream, kGzipKind);
    // Stored whatever the result, so a failed close still reports how far the job got.
    port.m_uncompressedSize = stream.GetUncompressedBytes();
    // Includes the gzip framing when compression is on: 10 header and 8 trailer bytes besides the
    // compressed data.
    port.m_compressedSpoolSize = stream.GetBytesSent();
    port.m_framesCount = stream.GetSendCalls();
    return result;
}

DWORD OpenLPDPort(CPortData& port, DWORD& hostAddress, BOOL& cancel, CString& message)
{
    return OpenStream(port, PlainOf(port), kPlainKind, hostAddress, cancel, message);
}

DWORD WriteLPDPort(CPortData& port, LPBYTE data, DWORD length, DWORD& written)
{
    return WriteStream(port, PlainOf(port), kPlainKind, data, length, written);
}

DWORD CloseLPDPort(CPortData& port)
{
    CSockLPD& stream = PlainOf(port);
    const DWORD result = CloseStream(port, stream, kPlainKind);
    // Nothing is compressed on this port, so both sizes come from the one counter.
    port.m_uncompressedSize = stream.GetBytesSent();
    port.m_compressedSpoolSize = stream.GetBytesSent();
    port.m_framesCount = stream.GetSendCalls();
    return result;
}

// Makes no connection: the host address stays 0, the cancel flag and message are left untouched,
// and the result is 0 in each case.
DWORD OpenQorFile(CPortData& port, DWORD& hostAddress, BOOL&, CString&)
{
    const DWORD job = port.m_jobSequence;
    hostAddress = 0;
    QV_LOG_CONN(Log(), LogLevelDebug, job, "<Entering OpenQorFile...");
    CString name;
    // Session and job number keep apart documents of the same name: with TEMP at C:\Temp, a
    // cleaned name of report, session 2 and job 17 give C:\Temp\report-2-17.~qv.
    name.Format("%s\\%s-%u-%u.~qv", (LPCTSTR)GetEnvironmentValue("TEMP"), (LPCTSTR)SanitizeName(port.m_docName),
                (unsigned)port.m_sessionId, (unsigned)port.m_jobId);
    // The name only: the data of this port type are taken and dropped.
    QV_LOG_CONN(Log(), LogLevelInfo, job, "Creating '%s' file...", (LPCTSTR)name);
    QV_LOG_CONN(Log(), LogLevelDebug, job, ">Exiting OpenQorFile.");
    return 0;
}
