/*
 * Exchanges print-protocol frames over a CSockLight connection. For sending, the codec builds the
 * whole frame and SendFrame repeats Send until its last byte is out. Receiving is a state machine
 * kept in the codec: PumpReceive moves it from header to data to ready, and RecvFrame or
 * RecvFrameInPlace then hands out the data, which must be taken before more is pumped.
 * ZOdozeVIdent runs one request and its reply through these steps. Failures are described in
 * m_lastErrorText, which is separate from the socket's numeric code.
 */
#include "SockQuorvaneLight.h"

#include <algorithm>
#include <cstring>

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/LogSafeText.h"
#include "network/SockZ.h"
#include "platform/win32/Time.h"



CString CSockQuorvaneLight::CommandCodeName(int command)
{
    return GetPrintDaemonCommandName(command);
}

CString CSockQuorvaneLight::FrameStatusName(int status)
{
    return CSockZ::GetFrameStatusName(status);
}

CSockQuorvaneLight::CSockQuorvaneLight() : CSockQuorvaneLight(INVALID_SOCKET, "") {}

CSockQuorvaneLight::CSockQuorvaneLight(SOCKET socket, LPCTSTR name)
    : CSockLight(name, socket)
{
    // A socket handed in counts as connected already, since Connect will not run to set the flag.
    if (socket != INVALID_SOCKET)
        m_connected = TRUE;
    InitRecvFrame();
}

CSockQuorvaneLight::~CSockQuorvaneLight() = default;

CLogger& CSockQuorvaneLight::Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.quorvane.sockquorvane");
    return logger;
}

void CSockQuorvaneLight::InitRecvFrame()
{
    QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "InitRecvFrame");
    m_codec.InitRecvFrame();
}

BOOL CSockQuorvaneLight::ConnectServer(const CSockLightAddress& address, WORD port)
{
    // -1 asks zlib for its default level.
    m_compressionLevel = -1;
    QV_LOG(Log(), LogLevelDebug, "CompresionLevel:%d", m_compressionLevel);
    if (CreateAndConnect(address, port))
        return TRUE;
    // This class's GetLastErrorText returns m_lastErrorText and hides the socket's version, so the
    // socket's text has to be copied over for callers to see it.
    m_lastErrorText = GetSocketErrorText();
    return FALSE;
}

BOOL CSockQuorvaneLight::SendFrame(int command, const void* data, DWORD size, DWORD* wireSize, BOOL noCompression)
{
    QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "------------ SendFrame ------------------");
    // The limit applies to the data before compression, and exactly MaxFrameSize bytes still pass.
    if (size > MaxFrameSize) {
        m_lastErrorText = "Frame size too long";
        QV_LOG_CONN(Log(), LogLevelError, m_connectionNumber, "SendFrame (%s)", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    QV_LOG_CONN(Log(), LogLevelDebug, m_connectionNumber, "SendFrame %d bytes (Command:%s, NoCompression=%d)...",
                (int)size, (LPCTSTR)CommandCodeName(command), (int)m_noCompression);
    // Compression needs data and the consent of both the call and the connection. Leaving out size
    // 0 also keeps the ratio below from dividing by zero.
    const BOOL compress = !(size == 0 || noCompression || m_noCompression);
    if (compress)
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "Compressing %d (%08lXh) bytes (compression level:%d)...",
                    (int)size, (unsigned long)size, m_compressionLevel);
    const PrintFrameBuildResult built =
        m_codec.BuildFrame(m_connectionNumber, command, data, size, compress, m_compressionLevel);
    const PrintFrameHeader& header = m_codec.GetSendHeader();
    if (compress) {
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "After compress2.");
        if (built != PrintFrameBuilt) {
            m_lastErrorText.Format("zlib error %s)", (LPCTSTR)CSockZ::GetZlibErrorText(m_codec.GetZlibStatus()));
            QV_LOG_CONN(Log(), LogLevelError, m_connectionNumber, "SendFrame (%s)", (LPCTSTR)m_lastErrorText);
            return FALSE;
        }
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber,
                    "compression result: DeflateSize=%u OriginalSize=%u ratio=%0.2lf%%",
                    header.FrameSizeDeflate, size, header.FrameSizeDeflate * 100.0 / size);
    }
    const DWORD total = m_codec.GetSendFrameLength();
    const BYTE* frame = m_codec.GetSendFrame();
    // Set before sending, so the caller gets the frame's length even if the send then fails; the
    // earlier failures leave it untouched.
    if (wireSize)
        *wireSize = total;
    QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "Bytes to send:%u", total);
    DWORD done = 0;
    // Send may take only part of the frame. Of 1000 bytes with 600 taken, the next round sends 400
    // from offset 600. After a failure midway the peer still expects the rest of this frame, so
    // another frame must not follow on the same connection.
    while (done < total) {
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "Sending %u bytes...", total - done);
        int sent = 0;
        if (!Send(frame + done, (int)(total - done), sent)) {
            m_lastErrorText.Format("send error (%s)", (LPCTSTR)GetSocketErrorText());
            QV_LOG_CONN(Log(), LogLevelError, m_connectionNumber, "SendFrame (%s)", (LPCTSTR)m_lastErrorText);
            return FALSE;
        }
        done += (DWORD)sent;
    }
    QV_LOG_CONN(Log(), LogLevelDebug, m_connectionNumber,
                "Total bytes sent:%u (%u+%u) header infos: seq:%u inflate:%d deflate:%d, RecvStatus:%s", total,
                HeaderSize, header.FrameSizeDeflate, header.seq, (int)header.FrameSizeInflate,
                (int)header.FrameSizeDeflate, (LPCTSTR)FrameStatusName(GetRecvStatus()));
    return TRUE;
}

BOOL CSockQuorvaneLight::FailPump()
{
    // Callers set m_lastErrorText first, as it is what gets logged. The fixed FALSE lets them end
    // with "return FailPump()".
    QV_LOG_CONN(Log(), LogLevelError, m_connectionNumber, "PumpReceive (%s)", (LPCTSTR)m_lastErrorText);
    return FALSE;
}

BOOL CSockQuorvaneLight::PumpReceive(long seconds, long microseconds, BOOL& closed)
{
    closed = FALSE;
    // A wait that brings nothing returns TRUE as well, with closed FALSE. TRUE therefore does not
    // promise a frame; callers have to ask IsFrameReady.
    if (!WaitReadable(seconds, microseconds))
        return TRUE;
    QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "-------------- PumpReceive --------------");
    QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "status:%s", (LPCTSTR)FrameStatusName(GetRecvStatus()));
    // A reference into the codec, so the fields read further down are those that HeaderReceived
    // has filled in meanwhile.
    const PrintFrameHeader& header = m_codec.GetHeader();
    int received = 0;
    switch (m_codec.GetStatus()) {
    case FrameHeader: {
        if (m_codec.GetHeaderBytes() == 0)
            QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "Reading header...");
        else
            QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "Reading header(next)...");
        DWORD missing = 0;
        // The codec says where the next header bytes go and how many to ask for, so a header may
        // arrive over several calls.
        BYTE* space = m_codec.GetHeaderSpace(m_connectionNumber, missing);
        // A failed receive leaves the switch for the shared "recv error" report at the end, here
        // and in the other cases.
        if (!Recv(space, (int)missing, received))
            break;
        // Zero bytes mean an orderly close by the peer. It is reported through closed and not as
        // an error, even when part of a header has already arrived.
        if (received == 0) {
            QV_LOG_CONN(Log(), LogLevelDebug, m_connectionNumber, "connection closed by remote host");
            closed = TRUE;
            return TRUE;
        }
        const PrintFrameHeaderCheck check = m_codec.HeaderReceived((DWORD)received);
        const DWORD headerBytes = m_codec.GetHeaderBytes();
        QV_LOG_CONN(Log(), LogLevelDebug, m_connectionNumber, "Receive %u bytes (header) total:%u", (DWORD)received,
                    headerBytes);
        if (!m_codec.IsHeaderComplete()) {
            // Once per connection: a peer that sends its headers a byte at a
            // time must not write a line and a dump into the log for each.
            if (!m_partialHeaderLogged)
                QV_LOG_CONN(Log(), LogLevelWarn, m_connectionNumber, "Receive header not complete (%d < %d)",
                            (int)headerBytes, (int)HeaderSize);
            else
                QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "Receive header not complete (%d < %d)",
                            (int)headerBytes, (int)HeaderSize);
            m_partialHeaderLogged = TRUE;
            if (QvLogPasses(Log(), LogLevelTrace))
                Log().Dump(LogLevelTrace, "PumpReceive", m_codec.GetRecvBuffer(), headerBytes);
            return TRUE;
        }
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "Receive header complete:inflate:%d deflate:%d",
                    (int)header.FrameSizeInflate, (int)header.FrameSizeDeflate);
        // The check's result counts only now that the header is complete; the return above keeps
        // it from being used on a partial one.
        if (check != PrintFrameHeaderOk) {
            m_lastErrorText = CPrintFrameCodec::GetHeaderCheckText(check, header, m_codec.GetLimits());
            return FailPump();
        }
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber,
                    "NewStatus:%s Header infos: seq:%u FrameSizeDeflate:%u FrameSizeInflate:%u",
                    (LPCTSTR)FrameStatusName(GetRecvStatus()), header.seq, header.FrameSizeDeflate,
                    header.FrameSizeInflate);
        if (QvLogPasses(Log(), LogLevelTrace))
            Log().Dump(LogLevelTrace, "PumpReceive", m_codec.GetRecvBuffer(), HeaderSize);
        return TRUE;
    }
    case FrameDatas: {
        DWORD left = 0;
        BYTE* space = m_codec.GetPayloadSpace(left);
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "Next frame's piece (left:%u)...", left);
        // One call reads one piece at most, so a large frame takes several pumps, with the codec
        // keeping the position between them.
        if (!Recv(space, (int)left, received))
            break;
        if (received == 0) {
            QV_LOG_CONN(Log(), LogLevelDebug, m_connectionNumber, "connection closed by remote host");
            closed = TRUE;
            return TRUE;
        }
        // Taken before PayloadReceived works on the frame, because header refers to the codec's
        // own data.
        const BOOL compressed = header.hflags != 0;
        const PrintFramePayloadResult result = m_codec.PayloadReceived((DWORD)received);
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "Receive %u bytes (datas) left:%u", (DWORD)received,
                    header.FrameSizeDeflate - m_codec.GetPayloadBytes());
        // More data is still to come, and the next pump carries on in the same state.
        if (result == PrintFramePayloadPartial)
            return TRUE;
        if (compressed)
            QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "Frame ready [seq:%u], decompressing %u bytes...",
                        header.seq, header.FrameSizeDeflate);
        else
            QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "Frame ready [seq:%u], storing %u bytes...",
                        header.seq, header.FrameSizeDeflate);
        if (result == PrintFramePayloadZlibError) {
            m_lastErrorText.Format("zlib error (seq:%u) %s", header.seq,
                                   (LPCTSTR)CSockZ::GetZlibErrorText(m_codec.GetZlibStatus()));
            // Called on its own here so that the error line stands in the log ahead of the dump of
            // the data that failed to decompress.
            FailPump();
            if (QvLogPasses(Log(), LogLevelTrace))
                Log().Dump(LogLevelTrace, "Uncompress error buffer", m_codec.GetPayload(), header.FrameSizeDeflate);
            return FALSE;
        }
        if (result == PrintFramePayloadInflatedSize) {
            m_lastErrorText = m_codec.GetInflatedSizeText();
            return FailPump();
        }
        // The ratio is wire size to original size: 250 bytes for 1000 give 25.00%. An original
        // size of 0 is shown as 0 to avoid the division.
        if (compressed)
            QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "DeflateSize=%u OriginalSize=%u ratio=%0.2lf%%",
                        header.FrameSizeDeflate, header.FrameSizeInflate,
                        header.FrameSizeInflate ? header.FrameSizeDeflate * 100.0 / header.FrameSizeInflate : 0.0);
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber,
                    "NewStatus:%s Header infos: (datas) FrameSizeDeflate:%u FrameSizeInflate:%u",
                    (LPCTSTR)FrameStatusName(GetRecvStatus()), header.FrameSizeDeflate,
                    header.FrameSizeInflate);
        return TRUE;
    }
    // The frame is ready but not yet taken, so there is no place for further data. One byte is
    // read to tell a closed connection from a peer that keeps sending; the latter is an error, and
    // that byte is lost to the stream.
    default: {
        BYTE extra = 0;
        if (!Recv(&extra, 1, received))
            break;
        if (received == 0) {
            closed = TRUE;
            return TRUE;
        }
        m_lastErrorText = "recv buffer already filled, overflowing datas...";
        return FailPump();
    }
    }
    m_lastErrorText.Format("recv error %s", (LPCTSTR)GetSocketErrorText());
    return FailPump();
}

DWORD CSockQuorvaneLight::RecvFrameInPlace(int& command, const BYTE*& data, DWORD capacity)
{
    // Read before TakeData, which may finish the frame and start the codec on the next one.
    command = m_codec.GetHeader().command;
    // At most capacity bytes are handed out, and the frame stays ready while some are left. With a
    // capacity of 2000, a frame of 5000 bytes comes as 2000, 2000 and 1000.
    const DWORD count = m_codec.TakeData(capacity, data);
    if (!m_codec.IsFrameReady())
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionNumber, "InitRecvFrame");
    return count;
}

DWORD CSockQuorvaneLight::RecvFrame(int& command, void* buffer, DWORD capacity, DWORD* flag)
{
    // Set on every call that passes a flag, even when no data follows; only the returned count
    // tells whether there was any.
    if (flag)
        *flag = 1;
    const BYTE* data = nullptr;
    DWORD count = RecvFrameInPlace(command, data, capacity);
    // With a count of 0 data may still be null, which memcpy must not be given.
    if (count)
        std::memcpy(buffer, data, count);
    return count;
}

BOOL CSockQuorvaneLight::WaitForReply(DWORD seconds, DWORD milliseconds, BOOL& closed)
{
    return WaitForPrintFrame(*this, seconds, milliseconds, closed, m_lastErrorText);
}

BOOL CSockQuorvaneLight::ZOdozeVIdent(LPCTSTR identifier, LPCTSTR address, LPCTSTR port, CString& reply)
{
    QV_LOG(Log(), LogLevelInfo, "Sending ZOdozeV ident with '%s:%s:%s'...", identifier, address, port);
    CString payload;
    payload.Format("%s|%s|%s", (LPCTSTR)CString(identifier).Left(PRINT_SVC_MAX_IDENT_FIELD),
                   (LPCTSTR)CString(address).Left(PRINT_SVC_MAX_IDENT_FIELD),
                   (LPCTSTR)CString(port).Left(PRINT_SVC_MAX_IDENT_FIELD));
    BOOL ok = SendFrame(PrintSvcZOdozeVIdent, (LPCTSTR)payload, (DWORD)payload.GetLength() + 1, nullptr, TRUE);
    BOOL closed = FALSE;
    if (ok)
        ok = WaitForReply(m_replyTimeout, 0, closed);
    // The wait does not treat a close by the peer as a failure, so it is turned into one here,
    // before a reply is read that never came.
    if (ok && closed) {
        m_lastErrorText = "Connection closed by remote host";
        ok = FALSE;
    }
    if (ok) {
        // The extra byte is for the terminator written at text[size], since size can be as large
        // as MaxFrameSize.
        std::unique_ptr<char[]> text(new char[MaxFrameSize + 1]);
        int command = PrintSvcNoCommand;
        DWORD size = RecvFrame(command, text.get(), MaxFrameSize);
        text[size] = '\0';
        // With a command other than PrintSvcCommandOK the payload is taken as the peer's error
        // text.
        if (command != PrintSvcCommandOK) {
            m_lastErrorText.Format("Error while processing ZOdozeVIdent (%s)", (LPCTSTR)LogSafeText(text.get()));
            ok = FALSE;
        } else {
            // The reply is passed on exactly as the peer sent it, up to its first zero byte. Only
            // the log lines go through LogSafeText, so a caller that logs it must do the same.
            reply = text.get();
            QV_LOG(Log(), LogLevelInfo, "ZOdozeVIdent reply(port):'%s'", (LPCTSTR)LogSafeText(reply));
            QV_LOG(Log(), LogLevelDebug, "QuorvaneS attached port:'%s'", (LPCTSTR)LogSafeText(reply));
        }
    }
    if (!ok) {
        // The text is copied first because Format writes into m_lastErrorText, which is also the
        // source of the cause. Failures of all the steps above end here and get the same prefix.
        CString cause = m_lastErrorText;
        m_lastErrorText.Format("ZOdozeVIdent: error (%s).", (LPCTSTR)cause);
        Log().LogError(m_lastErrorText);
    }
    return ok;
}
