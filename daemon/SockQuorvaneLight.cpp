#include "SockQuorvaneLight.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "DaemonLog.h"
#include "logging/LogFactory.h"
#include "network/SockZ.h"
#include "platform/win32/Time.h"

namespace {

// Every frame any connection of the process sends takes the next number.
std::atomic<DWORD> g_frameSequence{0};

struct CodeName {
    int code;
    LPCTSTR name;
};

const CodeName kCommandNames[] = {
    {0, "Command KO"}, {1, "Command OK"}, {8, "remote exit"}, {9, "get version"}, {10, "create file"},
    {11, "open file"}, {12, "close file"}, {13, "write file"}, {14, "read file"}, {17, "move file"},
    {18, "delete file"}, {19, "copy file"}, {30, "open win printer"}, {31, "close win printer"},
    {32, "start doc win printer"}, {33, "end doc win printer"}, {34, "write win printer"},
    {35, "read win printer"}, {38, "get user's printers list"}, {39, "get printers list"},
    {40, "open net/usb printer"}, {41, "close net/usb printer"}, {42, "write net/usb printer"},
    {43, "read net/usb printer"}, {50, "get archive file name"}, {51, "save archive file infos"},
    {60, "Create user's printer"}, {61, "Destroy user's printers"}, {70, "Execute command"},
    {90, "print PDF file"}, {201, "zodozev identifier"}, {301, "set user name"}, {302, "get user name"},
    {-1, "No command"},
};

} // namespace

#define FRAME_LOG(level, ...) DAEMON_LOG(Log(), level, __VA_ARGS__)

CString CSockQuorvaneLight::CommandCodeName(int command)
{
    for (const CodeName& entry : kCommandNames)
        if (entry.code == command)
            return entry.name;
    return "Unknown command";
}

CString CSockQuorvaneLight::FrameStatusName(int status)
{
    switch (status) {
    case FrameHeader: return "FrameHeader";
    case FrameDatas: return "FrameDatas";
    case FrameReady: return "FrameReady";
    default: return "[Unknown frame status]";
    }
}

CSockQuorvaneLight::CSockQuorvaneLight() : CSockQuorvaneLight(INVALID_SOCKET, "") {}

CSockQuorvaneLight::CSockQuorvaneLight(SOCKET socket, LPCTSTR name)
    : CSockLight(name, socket),
      m_recvBuffer(new BYTE[RecvBufferSize]),
      m_dataBuffer(new BYTE[RecvBufferSize]),
      m_sendBuffer(new BYTE[SendBufferSize])
{
    if (socket != INVALID_SOCKET)
        m_connected = TRUE;
    std::memset(m_recvBuffer.get(), 0, HeaderSize);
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
    FRAME_LOG(LogLevelTrace, "[%u] InitRecvFrame", m_connectionNumber);
    m_recvStatus = FrameHeader;
    m_headerBytes = 0;
    m_dataBytes = 0;
    m_readOffset = 0;
}

BOOL CSockQuorvaneLight::ConnectServer(const CSockLightAddress& address, WORD port)
{
    m_compressionLevel = -1;
    FRAME_LOG(LogLevelDebug, "CompresionLevel:%d", m_compressionLevel);
    if (CreateAndConnect(address, port))
        return TRUE;
    m_lastErrorText = GetSocketErrorText();
    return FALSE;
}

BOOL CSockQuorvaneLight::SendFrame(int command, const void* data, DWORD size, DWORD* wireSize, BOOL noCompression)
{
    FRAME_LOG(LogLevelTrace, "[%u] ------------ SendFrame ------------------", m_connectionNumber);
    if (size > MaxFrameSize) {
        m_lastErrorText = "Frame size too long";
        FRAME_LOG(LogLevelError, "[%u] SendFrame (%s)", m_connectionNumber, (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    FRAME_LOG(LogLevelDebug, "[%u] SendFrame %d bytes (Command:%s, NoCompression=%d)...", m_connectionNumber,
              (int)size, (LPCTSTR)CommandCodeName(command), (int)m_noCompression);
    PrintFrameHeader header = {};
    header.connectionId = m_connectionNumber;
    header.seq = g_frameSequence.fetch_add(1, std::memory_order_relaxed);
    header.command = command;
    BYTE* payload = m_sendBuffer.get() + HeaderSize;
    if (size == 0 || noCompression || m_noCompression) {
        header.FrameSizeInflate = header.FrameSizeDeflate = size;
        if (size)
            std::memcpy(payload, data, size);
    } else {
        header.hflags = PRINT_FRAME_FLAG_COMPRESSED;
        header.FrameSizeInflate = size;
        FRAME_LOG(LogLevelTrace, "[%u] Compressing %d (%08lXh) bytes (compression level:%d)...", m_connectionNumber,
                  (int)size, (unsigned long)size, m_compressionLevel);
        uLongf compressed = SendBufferSize - HeaderSize;
        int status = compress2(payload, &compressed, (const Bytef*)data, size, m_compressionLevel);
        FRAME_LOG(LogLevelTrace, "[%u] After compress2.", m_connectionNumber);
        if (status != Z_OK) {
            m_lastErrorText.Format("zlib error %s)", (LPCTSTR)CSockZ::GetZlibErrorText(status));
            FRAME_LOG(LogLevelError, "[%u] SendFrame (%s)", m_connectionNumber, (LPCTSTR)m_lastErrorText);
            return FALSE;
        }
        header.FrameSizeDeflate = (DWORD)compressed;
        FRAME_LOG(LogLevelTrace, "[%u] compression result: DeflateSize=%u OriginalSize=%u ratio=%0.2lf%%",
                  m_connectionNumber, header.FrameSizeDeflate, size, header.FrameSizeDeflate * 100.0 / size);
    }
    std::memcpy(m_sendBuffer.get(), &header, HeaderSize);
    DWORD total = HeaderSize + header.FrameSizeDeflate;
    if (wireSize)
        *wireSize = total;
    FRAME_LOG(LogLevelTrace, "[%u] Bytes to send:%u", m_connectionNumber, total);
    DWORD done = 0;
    while (done < total) {
        FRAME_LOG(LogLevelTrace, "[%u] Sending %u bytes...", m_connectionNumber, total - done);
        int sent = 0;
        if (!Send(m_sendBuffer.get() + done, (int)(total - done), sent)) {
            m_lastErrorText.Format("send error (%s)", (LPCTSTR)GetSocketErrorText());
            FRAME_LOG(LogLevelError, "[%u] SendFrame (%s)", m_connectionNumber, (LPCTSTR)m_lastErrorText);
            return FALSE;
        }
        done += (DWORD)sent;
    }
    FRAME_LOG(LogLevelDebug,
              "[%u] Total bytes sent:%u (%u+%u) header infos: seq:%u inflate:%d deflate:%d, RecvStatus:%s",
              m_connectionNumber, total, HeaderSize, header.FrameSizeDeflate, header.seq,
              (int)header.FrameSizeInflate, (int)header.FrameSizeDeflate, (LPCTSTR)FrameStatusName(m_recvStatus));
    return TRUE;
}

BOOL CSockQuorvaneLight::CheckHeaderSizes()
{
    const PrintFrameHeader& header = RecvHeader();
    if (header.FrameSizeDeflate > MaxWireSize) {
        m_lastErrorText.Format("header frame size overflow (FrameSizeDeflate:%u > BufferLength:%u)",
                               header.FrameSizeDeflate, MaxWireSize);
        return FALSE;
    }
    // The data must fit the data buffer whatever the sender claims, and an
    // uncompressed frame carries exactly the bytes it announces.
    if (header.FrameSizeInflate > RecvBufferSize) {
        m_lastErrorText.Format("header frame size overflow (FrameSizeInflate:%u > BufferLength:%u)",
                               header.FrameSizeInflate, RecvBufferSize);
        return FALSE;
    }
    if (header.hflags == 0 && header.FrameSizeInflate != header.FrameSizeDeflate) {
        m_lastErrorText.Format("header frame sizes differ (FrameSizeInflate:%u != FrameSizeDeflate:%u)",
                               header.FrameSizeInflate, header.FrameSizeDeflate);
        return FALSE;
    }
    // A compressed frame with data but no payload would have its payload
    // received as zero bytes, which reads as the client having closed.
    if ((header.FrameSizeInflate == 0) != (header.FrameSizeDeflate == 0)) {
        m_lastErrorText.Format("header frame sizes differ (FrameSizeInflate:%u != FrameSizeDeflate:%u)",
                               header.FrameSizeInflate, header.FrameSizeDeflate);
        return FALSE;
    }
    return TRUE;
}

BOOL CSockQuorvaneLight::FailPump()
{
    FRAME_LOG(LogLevelError, "[%u] PumpReceive (%s)", m_connectionNumber, (LPCTSTR)m_lastErrorText);
    return FALSE;
}

BOOL CSockQuorvaneLight::PumpReceive(long seconds, long microseconds, BOOL& closed)
{
    closed = FALSE;
    if (!WaitReadable(seconds, microseconds))
        return TRUE;
    FRAME_LOG(LogLevelTrace, "[%u] -------------- PumpReceive --------------", m_connectionNumber);
    FRAME_LOG(LogLevelTrace, "[%u] status:%s", m_connectionNumber, (LPCTSTR)FrameStatusName(m_recvStatus));
    PrintFrameHeader& header = RecvHeader();
    int received = 0;
    switch (m_recvStatus) {
    case FrameHeader: {
        if (m_headerBytes == 0) {
            FRAME_LOG(LogLevelTrace, "[%u] Reading header...", m_connectionNumber);
            header.connectionId = m_connectionNumber;
            header.seq = 0;
            header.hflags = 0;
            header.FrameSizeInflate = 0;
            header.FrameSizeDeflate = 0;
            header.command = PrintSvcNoCommand;
        } else {
            FRAME_LOG(LogLevelTrace, "[%u] Reading header(next)...", m_connectionNumber);
        }
        if (!Recv(m_recvBuffer.get() + m_headerBytes, (int)(HeaderSize - m_headerBytes), received))
            break;
        if (received == 0) {
            FRAME_LOG(LogLevelDebug, "[%u] connection closed by remote host", m_connectionNumber);
            closed = TRUE;
            return TRUE;
        }
        m_headerBytes += (DWORD)received;
        FRAME_LOG(LogLevelDebug, "[%u] Receive %u bytes (header) total:%u", m_connectionNumber, (DWORD)received,
                  m_headerBytes);
        if (m_headerBytes < HeaderSize) {
            FRAME_LOG(LogLevelWarn, "[%u] Receive header not complete (%d < %d)", m_connectionNumber,
                      (int)m_headerBytes, (int)HeaderSize);
            if (Log().GetPriority() >= LogLevelWarn)
                Log().Dump(LogLevelWarn, "PumpReceive", m_recvBuffer.get(), m_headerBytes);
            return TRUE;
        }
        FRAME_LOG(LogLevelTrace, "[%u] Receive header complete:inflate:%d deflate:%d", m_connectionNumber,
                  (int)header.FrameSizeInflate, (int)header.FrameSizeDeflate);
        if (!CheckHeaderSizes())
            return FailPump();
        m_recvStatus = header.FrameSizeInflate == 0 ? FrameReady : FrameDatas;
        FRAME_LOG(LogLevelTrace, "[%u] NewStatus:%s Header infos: seq:%u FrameSizeDeflate:%u FrameSizeInflate:%u",
                  m_connectionNumber, (LPCTSTR)FrameStatusName(m_recvStatus), header.seq, header.FrameSizeDeflate,
                  header.FrameSizeInflate);
        if (Log().GetPriority() >= LogLevelTrace)
            Log().Dump(LogLevelTrace, "PumpReceive", m_recvBuffer.get(), HeaderSize);
        return TRUE;
    }
    case FrameDatas: {
        DWORD left = header.FrameSizeDeflate - m_dataBytes;
        FRAME_LOG(LogLevelTrace, "[%u] Next frame's piece (left:%u)...", m_connectionNumber, left);
        if (!Recv(m_recvBuffer.get() + HeaderSize + m_dataBytes, (int)left, received))
            break;
        if (received == 0) {
            FRAME_LOG(LogLevelDebug, "[%u] connection closed by remote host", m_connectionNumber);
            closed = TRUE;
            return TRUE;
        }
        m_dataBytes += (DWORD)received;
        FRAME_LOG(LogLevelTrace, "[%u] Receive %u bytes (datas) left:%u", m_connectionNumber, (DWORD)received,
                  header.FrameSizeDeflate - m_dataBytes);
        if (m_dataBytes < header.FrameSizeDeflate)
            return TRUE;
        BYTE* wire = m_recvBuffer.get() + HeaderSize;
        if (header.hflags != 0) {
            FRAME_LOG(LogLevelTrace, "[%u] Frame ready [seq:%u], decompressing %u bytes...", m_connectionNumber,
                      header.seq, header.FrameSizeDeflate);
            uLongf inflated = header.FrameSizeInflate;
            int status = uncompress(m_dataBuffer.get(), &inflated, wire, header.FrameSizeDeflate);
            if (status != Z_OK) {
                m_lastErrorText.Format("zlib error (seq:%u) %s", header.seq, (LPCTSTR)CSockZ::GetZlibErrorText(status));
                FailPump();
                if (Log().GetPriority() >= LogLevelTrace)
                    Log().Dump(LogLevelTrace, "Uncompress error buffer", wire, header.FrameSizeDeflate);
                return FALSE;
            }
            FRAME_LOG(LogLevelTrace, "[%u] DeflateSize=%u OriginalSize=%u ratio=%0.2lf%%", m_connectionNumber,
                      header.FrameSizeDeflate, (DWORD)inflated,
                      inflated ? header.FrameSizeDeflate * 100.0 / inflated : 0.0);
            header.FrameSizeInflate = (DWORD)inflated;
            m_readyData = m_dataBuffer.get();
        } else {
            FRAME_LOG(LogLevelTrace, "[%u] Frame ready [seq:%u], storing %u bytes...", m_connectionNumber,
                      header.seq, header.FrameSizeDeflate);
            m_readyData = wire;  // no copy: the frame is handed out before the next receive
        }
        m_recvStatus = FrameReady;
        FRAME_LOG(LogLevelTrace, "[%u] NewStatus:%s Header infos: (datas) FrameSizeDeflate:%u FrameSizeInflate:%u",
                  m_connectionNumber, (LPCTSTR)FrameStatusName(m_recvStatus), header.FrameSizeDeflate,
                  header.FrameSizeInflate);
        return TRUE;
    }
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
    const PrintFrameHeader& header = RecvHeader();
    command = header.command;
    data = nullptr;
    DWORD size = header.FrameSizeInflate;
    if (size == 0) {
        InitRecvFrame();
        return 0;
    }
    DWORD count = std::min(capacity, size - m_readOffset);
    data = m_readyData + m_readOffset;
    m_readOffset += count;
    if (m_readOffset >= size)
        InitRecvFrame();
    return count;
}

DWORD CSockQuorvaneLight::RecvFrame(int& command, void* buffer, DWORD capacity, DWORD* flag)
{
    if (flag)
        *flag = 1;
    const BYTE* data = nullptr;
    DWORD count = RecvFrameInPlace(command, data, capacity);
    if (count)
        std::memcpy(buffer, data, count);
    return count;
}

BOOL CSockQuorvaneLight::WaitForReply(DWORD seconds, DWORD milliseconds, BOOL& closed)
{
    ULONGLONG start = GetTickCount64();
    ULONGLONG limit = (ULONGLONG)seconds * 1000 + milliseconds;
    for (;;) {
        if (!PumpReceive(0, 10, closed))
            return FALSE;
        if (GetTickCount64() - start > limit) {
            m_lastErrorText = "wait for receive timed out";
            return FALSE;
        }
        if (closed || IsFrameReady())
            return TRUE;
    }
}

BOOL CSockQuorvaneLight::ZOdozeVIdent(LPCTSTR identifier, LPCTSTR address, LPCTSTR port, CString& reply)
{
    FRAME_LOG(LogLevelInfo, "Sending ZOdozeV ident with '%s:%s:%s'...", identifier, address, port);
    CString payload;
    payload.Format("%s|%s|%s", (LPCTSTR)CString(identifier).Left(255), (LPCTSTR)CString(address).Left(255),
                   (LPCTSTR)CString(port).Left(255));
    BOOL ok = SendFrame(PrintSvcZOdozeVIdent, (LPCTSTR)payload, (DWORD)payload.GetLength() + 1, nullptr, TRUE);
    BOOL closed = FALSE;
    if (ok)
        ok = WaitForReply(m_replyTimeout, 0, closed);
    if (ok && closed) {
        m_lastErrorText = "Connection closed by remote host";
        ok = FALSE;
    }
    if (ok) {
        std::unique_ptr<char[]> text(new char[MaxFrameSize + 1]);
        int command = PrintSvcNoCommand;
        DWORD size = RecvFrame(command, text.get(), MaxFrameSize);
        text[size] = '\0';
        if (command != PrintSvcCommandOK) {
            m_lastErrorText.Format("Error while processing ZOdozeVIdent (%s)", text.get());
            ok = FALSE;
        } else {
            reply = text.get();
            FRAME_LOG(LogLevelInfo, "ZOdozeVIdent reply(port):'%s'", (LPCTSTR)reply);
            FRAME_LOG(LogLevelDebug, "QuorvaneS attached port:'%s'", (LPCTSTR)reply);
        }
    }
    if (!ok) {
        CString cause = m_lastErrorText;
        m_lastErrorText.Format("ZOdozeVIdent: error (%s).", (LPCTSTR)cause);
        Log().LogError(m_lastErrorText);
    }
    return ok;
}
