/*
 * Sends and receives command frames over a socket, each a header with an optional payload. On the
 * way out the data is compressed, then enciphered, and leaves with its header from one buffer. On
 * the way in, PumpReceive takes one step per call, DecodePayload undoes the cipher and the
 * compression into a work buffer, and RecvFrame copies from there; WaitReceive and WaitAck are
 * built on these steps. A ready frame must be handed out or dropped with InitRecvFrame before the
 * next pump, since a byte arriving meanwhile ends the connection. The size limit and the two
 * counters are shared by the whole process.
 */
#include "network/SockZ.h"

#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>

#include "foundation/AesCipher.h"
#include "foundation/EnvironmentUtil.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/win32/Time.h"

namespace {

// Init copies this value into the connection and sizes the buffers from it. The checks on sent and
// received sizes look at both the copy and the current value, so lowering it takes effect at once,
// while raising it helps a connection only after Init.
std::atomic<DWORD> g_maxFrameSize{1048576};
// Shared by all connections, so the numbers on one connection may have gaps. The receiving side
// uses them in log lines and error texts and does not check their order.
std::atomic<DWORD> g_sequence{0};
// TakeConnectionId hands these numbers out, but nothing assigns them by itself: a connection keeps
// 0xFFFFFFFF until SetConnectionId is called.
std::atomic<DWORD> g_connectionCounter{1};

CLogger& SockZLogger()
{
    // The logger is looked up on the first call and the reference kept; the language makes this
    // initialization happen once even when threads race for it.
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.SockZ");
    return logger;
}

// Room the cipher may add to a payload: its 4-byte size and up to 15 bytes
// that round it to whole blocks.
constexpr DWORD kCipherGrowth = 4 + 15;

// The copy through memcpy allows an address that is not aligned. The bytes are taken in the
// machine's own order, which gives the little-endian value on a little-endian machine: 14 00 00 00
// reads as 20.
DWORD ReadLE32(const BYTE* p)
{
    DWORD value;
    memcpy(&value, p, sizeof value);
    return value;
}

void WriteLE32(BYTE* p, DWORD value)
{
    memcpy(p, &value, sizeof value);
}

// The result can be longer than the text: "a" and a line feed, 2 characters, become "a<LF>" with
// 5. FormatLogExcerpt therefore cuts first and replaces afterwards.
CString ShownCharacters(const CString& text)
{
    CString shown;
    for (int i = 0; i < text.GetLength(); i++) {
        TCHAR c = text[i];
        if (c == '\n')
            shown += "<LF>";
        else if (c == '\r')
            shown += "<CR>";
        else if (c == '\t')
            shown += "<TAB>";
        else
            shown += c;
    }
    return shown;
}

} // namespace


double Percent(int a, int b)
{
    // The cast comes before the multiplication, so the product is formed as a double; as a 32-bit
    // int, 30000000 * 100 would overflow.
    return b == 0 ? 0.0 : (double)a * 100.0 / (double)b;
}

CSockZ::CSockZ(int protocolVersion) : CSock("")
{
    StartupWinsock(NULL, 1, 1, NULL);
    Init(protocolVersion);
}

CSockZ::~CSockZ()
{
    // explicit_bzero is used because a plain memset just before the memory goes away may be
    // dropped by the compiler as having no effect.
    explicit_bzero(m_key, sizeof m_key);
    if (m_workBuffer)
        explicit_bzero(m_workBuffer.get(), m_bufferSize);
}

void CSockZ::Init(int protocolVersion)
{
    m_log = &SockZLogger();
    m_protocolVersion = protocolVersion == -1 ? SOCKZ_DEFAULT_PROTOCOL_VERSION : protocolVersion;
    m_replyTimeout = 10;
    // Stands for "no number given yet" and goes out in the header like any other id.
    m_connectionId = 0xFFFFFFFF;
    m_errorText.Empty();
    // zlib reads -1 as its default compression level.
    m_compressionLevel = -1;
    m_noCompression = 0;
    m_lastEnciphered = m_lastCompressed = FALSE;
    m_opt1 = m_opt2 = 0;
    m_debugRemoteReceived = m_debugRemoteSend = FALSE;
    ResetStatistics();
    // The header is cleared and its command set to "no command", so that RecvFrame and
    // GetReceivedHeader do not report a command before a frame has come.
    m_recvHeader = SockZFrameHeader{};
    m_recvHeader.command = SockzCmdNoCommand;
    DWORD maxFrameSize = GetMaxFrameSize();
    // Buffers of the right size are kept, so a repeated Init allocates nothing. m_maxFrameSize,
    // m_bufferSize and the three buffers must change together, as the size checks elsewhere rely
    // on m_maxFrameSize describing the buffers. With the default limit the size is 1048576 +
    // 104857 + 32 plus the version 2 header, whichever version is in use.
    if (!m_recvBuffer || maxFrameSize != m_maxFrameSize) {
        m_maxFrameSize = maxFrameSize;
        // Header, payload limit, and the cipher's growth of the largest payload.
        m_bufferSize = m_maxFrameSize + m_maxFrameSize / 10 + SOCKZ_HEADER_SIZE_V2 + 32;
        m_recvBuffer.reset(new BYTE[m_bufferSize]);
        m_workBuffer.reset(new BYTE[m_bufferSize]);
        m_sendBuffer.reset(new BYTE[m_bufferSize]);
    }
    GetSockZProtocolKey(m_key);
    // Comes last so that the connection starts out waiting for a header with no bytes counted; the
    // receive counters are set nowhere else in Init.
    InitRecvFrame();
}

void CSockZ::DumpBytes(int level, LPCTSTR title, const void* data, DWORD count, BOOL secret) const
{
    // Leaving early spares the work of a dump that would not be shown. Level numbers grow with
    // detail.
    if (Log().GetPriority() < level)
        return;
    if (secret)
        QV_LOG_CONN(Log(), level, m_connectionId, "%s: %u bytes of an enciphered frame", title, count);
    else
        Log().Dump(level, title, data, count);
}

void CSockZ::SetErrorText(LPCTSTR text)
{
    m_errorText = text ? text : "";
}

// Only stores the value and returns the old one, so a caller can put it back. WaitReceive and
// WaitAck go by their own arguments.
DWORD CSockZ::SetReplyTimeout(DWORD seconds)
{
    DWORD previous = m_replyTimeout;
    m_replyTimeout = seconds;
    return previous;
}

// The level is not checked here. zlib checks it in the next compressing SendFrame, which then
// fails with Z_STREAM_ERROR.
int CSockZ::SetCompressionLevel(int level)
{
    int previous = m_compressionLevel;
    m_compressionLevel = level;
    return previous;
}

// Any value but 0 overrides the compress argument of SendFrame; frames that arrive compressed are
// still inflated.
int CSockZ::SetNoCompression(int off)
{
    int previous = m_noCompression;
    m_noCompression = off;
    return previous;
}

DWORD CSockZ::GetMaxFrameSize()
{
    return g_maxFrameSize.load();
}

DWORD CSockZ::SetMaxFrameSize(DWORD size)
{
    // Swapping and reading the old value are one atomic step, so two threads setting the limit
    // cannot both get the same previous value by accident.
    return g_maxFrameSize.exchange(size);
}

DWORD CSockZ::GetMaxDeflateSize()
{
    DWORD maximum = GetMaxFrameSize();
    // The division drops the remainder: 1048576 gives 1048576 + 104857 = 1153433. SendFrame,
    // PumpReceive and DecodePayload work out the same sum from m_maxFrameSize, so a change here
    // has to be made there too.
    return maximum + maximum / 10;
}

DWORD CSockZ::TakeConnectionId()
{
    return g_connectionCounter.fetch_add(1);
}

double CSockZ::GetRecvRatio() const
{
    // Wire bytes include the headers, so many small frames can give more than 100 even when
    // compressed. 300 wire bytes for 1200 data bytes give 25.
    return Percent((int)m_wireBytesReceived, (int)m_dataBytesReceived);
}

double CSockZ::GetSendRatio() const
{
    return Percent((int)m_wireBytesSent, (int)m_dataBytesSent);
}

void CSockZ::ResetStatistics()
{
    m_wireBytesSent = m_dataBytesSent = m_wireBytesReceived = m_dataBytesReceived = 0;
}

CString CSockZ::GetProtocolVersionText()
{
    // A fixed text, "0.2.0", that does not depend on the version a connection was made with.
    CString text;
    text.Format("%u.%u.%u", 0u, 2u, 0u);
    return text;
}

LPCTSTR CSockZ::GetLoggerCategory()
{
    // Has to stay the same as the name SockZLogger asks for.
    return "qorlog.common.SockZ";
}

CString CSockZ::FormatLogExcerpt(LPCTSTR text)
{
    CString whole(text);
    const int kHead = 120;
    const int kTail = 40;
    if (whole.GetLength() <= kHead)
        return ShownCharacters(whole);
    // The tail is shortened so that it does not repeat part of the head. 130 characters give 120,
    // "..." and the last 10; 200 give 120, "..." and the last 40, leaving out the 40 between.
    int tail = std::min(kTail, whole.GetLength() - kHead);
    return ShownCharacters(whole.Left(kHead)) + "..." + ShownCharacters(whole.Right(tail));
}

CString CSockZ::ExpandEnvironmentText(LPCTSTR text)
{
    return ExpandEnvironmentVars(text, FALSE);
}

CString CSockZ::GetCommandName(int code) const
{
    switch (code) {
    case SockzCmdNoCommand: return "No command";
    case SockzCmdKO: return "command KO";
    case SockzCmdOK: return "command OK";
    case SockzCmdGetVersion: return "Get SockZ version";
    case SockzCmdGetCapabilities: return "Get capabilities";
    case SockzCmdGetVersionOld: return "Get SockZ version(old)";
    case SockzCmdGetSystemInfos: return "SockzCmdGetSystemInfos";
    case SockzCmdGetEnvVar: return "SockzCmdGetEnvVar";
    case SockzCmdSetEnvVar: return "SockzCmdSetEnvVar";
    case SockzCmdExecuteProgram: return "SockzCmdExecuteProgram";
    case SockzCmdFileOpen: return "SockzCmdFileOpen";
    case SockzCmdFileClose: return "SockzCmdFileClose";
    case SockzCmdFileWrite: return "SockzCmdFileWrite";
    case SockzCmdFileRead: return "SockzCmdFileRead";
    case SockzCmdFileGetSize: return "SockzCmdFileGetSize";
    case SockzCmdFileGetTime: return "SockzCmdFileGetTime";
    case SockzCmdFileSetTime: return "SockzCmdFileSetTime";
    case SockzCmdFileExists: return "SockzCmdFileExists";
    case SockzCmdFileMove: return "SockzCmdFileMove";
    case SockzCmdFileDelete: return "SockzCmdFileDelete";
    case SockzCmdFileCopy: return "SockzCmdFileCopy";
    case SockzCmdCreateShortcut: return "SockzCmdCreateShortcut";
    case SockzCmdDirectoryCreate: return "SockzCmdDirectoryCreate";
    case SockzCmdDirectoryMove: return "SockzCmdDirectoryMove";
    case SockzCmdDirectoryDelete: return "SockzCmdDirectoryDelete";
    case SockzCmdDirectoryCopy: return "SockzCmdDirectoryCopy";
    case SockzCmdDirectoryExists: return "SockzCmdDirectoryExists";
    case SockzCmdRegistryOpen: return "SockzCmdRegistryOpen";
    case SockzCmdRegistryClose: return "SockzCmdRegistryClose";
    case SockzCmdRegistryQuery: return "SockzCmdRegistryQuery";
    case SockzCmdRegistrySet: return "SockzCmdRegistrySet";
    case SockzCmdPrinterCreate: return "SockzCmdPrinterCreate";
    case SockzCmdPrinterDelete: return "SockzCmdPrinterDelete";
    // An unlisted code keeps its number in the text, so a log line still shows what the peer sent.
    // A derived class can override the method to name further codes.
    default: {
        CString text;
        text.Format("[command %d not referenced]", code);
        return text;
    }
    }
}

CString CSockZ::GetFrameStatusName(int status)
{
    switch (status) {
    case SockZFrameHeaderStatus: return "FrameHeader";
    case SockZFrameDatasStatus: return "FrameDatas";
    case SockZFrameReadyStatus: return "FrameReady";
    default: return "[Unknown frame status]";
    }
}

CString CSockZ::GetZlibErrorText(int status)
{
    // The statuses come from compress2 in SendFrame and uncompress in DecodePayload. Z_BUF_ERROR
    // from compress2 means that the result did not fit the room it was given.
    switch (status) {
    case Z_OK: return "No Zlib error";
    case Z_STREAM_END: return "ZLib:end of stream";
    case Z_NEED_DICT: return "ZLib:dictonnary is needed";
    case Z_ERRNO: return "ZLib:Read/Write error";
    case Z_STREAM_ERROR: return "ZLib:invalid compression level";
    case Z_DATA_ERROR: return "ZLib:invalid or incomplete deflate data";
    case Z_MEM_ERROR: return "ZLib:out of memory";
    case Z_BUF_ERROR: return "ZLib:buffer error";
    case Z_VERSION_ERROR: return "ZLib:zlib version mismatch";
    default: {
        CString text;
        text.Format("ZLib error %d", status);
        return text;
    }
    }
}

// The caller sets m_errorText first, as this logs it. The constant FALSE lets a failing step end
// with one return statement.
BOOL CSockZ::FailSend()
{
    QV_LOG_CONN(Log(), LogLevelError, m_connectionId, "SendFrame (%s)", (LPCTSTR)m_errorText);
    return FALSE;
}

// Builds the frame in m_sendBuffer as header, then the 4-byte plain size if enciphered, then the
// body. 20 bytes, enciphered but not compressed, become 32 cipher bytes and a payload of 36, so
// header size + 36 bytes go out.
BOOL CSockZ::SendFrame(int command, const void* data, DWORD size, DWORD* wireSize, BOOL compress, BOOL encipher)
{
    QV_LOG_CONN(Log(), LogLevelDebug, m_connectionId, "Sending frame %d bytes...", (int)size);
    DumpBytes(LogLevelTrace, "SendFrame", data, size, encipher);
    // Both limits count: the process-wide one may have been lowered since Init, and the
    // connection's own is what the buffers were made for.
    if (size > GetMaxFrameSize() || size > m_maxFrameSize) {
        m_errorText = "Frame size too long";
        return FailSend();
    }
    // A frame without data is valid and carries just its command, so NULL is refused only when a
    // size is given.
    if (size > 0 && data == NULL) {
        m_errorText = "no data to send";
        return FailSend();
    }
    QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId, "SendFrame %d bytes...", (int)size);
    // Counted before the frame is sent, while wire bytes are counted as they go out, so a frame
    // that fails to go out adds to this figure alone.
    m_dataBytesSent += size;

    const DWORD headerSize = GetHeaderSize();
    SockZFrameHeader header{};
    header.connectionId = m_connectionId;
    // fetch_add returns the number before the increment, so the first frame of the process carries
    // 0. The number is used up even if the frame then fails.
    header.seq = g_sequence.fetch_add(1);
    header.hflags = m_debugRemoteSend ? SOCKZ_FLAG_DEBUG_REMOTE : 0;
    header.opt1 = m_opt1;
    header.opt2 = m_opt2;
    header.command = command;
    BYTE* payload = m_sendBuffer.get() + headerSize;
    // An enciphered payload starts with its plain size: the data goes
    // behind it at once and is enciphered where it lies, so that it is
    // copied only once.
    BYTE* body = encipher ? payload + 4 : payload;
    // The receiver's limit, less what the cipher may add.
    const DWORD payloadLimit = m_maxFrameSize + m_maxFrameSize / 10;

    // The compressed form is sent even when it turns out larger than the data, as long as it fits
    // the room.
    if (size > 0 && compress && !m_noCompression) {
        header.hflags |= SOCKZ_FLAG_COMPRESSED;
        header.FrameSizeInflate = size;
        QV_LOG_CONN(Log(), LogLevelDebug, m_connectionId, "compressing %d bytes (compression level:%d)...", (int)size,
                    m_compressionLevel);
        // compress2 takes the room in this variable and leaves the size produced in it. The
        // cipher's 19 bytes are held back whether or not the frame is enciphered; with the default
        // limit the room is 1153433 - 19 = 1153414.
        uLongf compressed = payloadLimit - kCipherGrowth;
        int status = compress2(body, &compressed, (const Bytef*)data, size, m_compressionLevel);
        if (status != Z_OK) {
            m_errorText.Format("zlib error %s)", (LPCTSTR)GetZlibErrorText(status));
            return FailSend();
        }
        // FrameSizeInflate keeps the original size, against which the receiver checks what the
        // stream inflates to.
        header.FrameSizeDeflate = (DWORD)compressed;
        QV_LOG_CONN(Log(), LogLevelDebug, m_connectionId,
                    "compression result: DeflateSize=%u OriginalSize=%u ratio=%0.2lf%%",
                    header.FrameSizeDeflate, size, Percent((int)header.FrameSizeDeflate, (int)size));
    } else {
        if (size > 0)
            memcpy(body, data, size);
        header.FrameSizeInflate = header.FrameSizeDeflate = size;
    }

    // Enciphering follows compression because enciphered data hardly compresses; DecodePayload
    // goes through the steps in reverse.
    if (encipher) {
        header.hflags |= SOCKZ_FLAG_ENCIPHERED;
        const DWORD plainSize = header.FrameSizeDeflate;
        QV_LOG_CONN(Log(), LogLevelDebug, m_connectionId, "Crypting frame, %u bytes...", plainSize);
        // The cipher works on blocks of 16 bytes. 20 gives 35 / 16 * 16 = 32, 32 stays 32, and 0
        // stays 0, which leaves a payload of just the 4-byte size.
        const DWORD roundedSize = (plainSize + 15) / 16 * 16;
        if (roundedSize != plainSize)
            QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId, "Adjusting crypting size %u", roundedSize);
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId,
                    "Crypt: uFrameSizeDeflate:%u, uFrameSizeDeflateToCrypt:%u", plainSize,
                    roundedSize);
        // The fill is zeros, never what an earlier frame left in the buffer.
        memset(body + plainSize, 0, roundedSize - plainSize);
        DumpBytes(LogLevelTrace, "Uncrypted block", body, roundedSize, TRUE);
        AesEncryptBuffer(m_key, body, (int)roundedSize);
        DumpBytes(LogLevelTrace, "Crypted block", body, roundedSize, TRUE);
        // Written outside the enciphered blocks because the receiver reads it before deciphering.
        // Without it the zero fill could not be told from data.
        WriteLE32(payload, plainSize);
        QV_LOG_CONN(Log(), LogLevelDebug, m_connectionId,
                    "Crypt : size before crypt:%u, size after crypt:%u", plainSize, roundedSize);
        // From here the field means the bytes on the wire after the header, the size included: 32
        // + 4 = 36.
        header.FrameSizeDeflate = roundedSize + 4;
    }

    // The header is copied last, once its flags and sizes are final. The leading headerSize bytes
    // of the struct go out as they lie in memory, so its layout is the wire format and must not be
    // rearranged.
    memcpy(m_sendBuffer.get(), &header, headerSize);
    const DWORD total = headerSize + header.FrameSizeDeflate;
    if (wireSize)
        *wireSize = total;
    QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId, "Bytes to send:%u", header.FrameSizeDeflate);
    DWORD position = 0;
    // One Send may take fewer bytes than asked, so the loop goes on from where it stopped: after
    // 400 of 1000 bytes the next call offers 600.
    while (position < total) {
        DWORD left = total - position;
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId, "Sending %u bytes...", left);
        DumpBytes(LogLevelTrace, "Sending block", m_sendBuffer.get() + position, left, encipher);
        int sent = 0;
        // A Send that succeeds without taking a byte counts as a failure, since the loop would
        // otherwise make no progress.
        if (!Send(m_sendBuffer.get() + position, (int)left, sent) || sent <= 0) {
            m_errorText.Format("send error (%s)", (LPCTSTR)GetLastErrorText());
            return FailSend();
        }
        position += (DWORD)sent;
        m_wireBytesSent += (DWORD)sent;
    }
    QV_LOG_CONN(Log(), LogLevelDebug, m_connectionId,
                "Total bytes sent:%u (%u[Header]+%u[Datas]) header infos: hflags:%08lX seq:%u inflate:%d "
                "deflate:%d compressed:%d crypted:%d opt1:%016llX op2:%016llX RecvStatus:%s",
                total, headerSize, header.FrameSizeDeflate, (unsigned long)header.hflags, header.seq,
                (int)header.FrameSizeInflate, (int)header.FrameSizeDeflate, (int)(header.hflags & 1),
                (int)((header.hflags >> 1) & 1), (unsigned long long)header.opt1, (unsigned long long)header.opt2,
                (LPCTSTR)GetFrameStatusName(m_recvStatus));
    return TRUE;
}

// m_recvHeader and the buffers are left as they are, so the header of the last frame can still be
// read after its data has been handed out.
void CSockZ::InitRecvFrame()
{
    QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId, "InitRecvFrame");
    m_recvStatus = SockZFrameHeaderStatus;
    m_headerCount = 0;
    m_payloadCount = 0;
    m_handedOut = 0;
}

// m_errorText must be set before the call. Unless the stream is broken the socket stays open, and
// the next bytes to arrive are read as a header.
BOOL CSockZ::FailReceive(BOOL streamBroken)
{
    QV_LOG_CONN(Log(), LogLevelError, m_connectionId, "PumpReceive (%s)", (LPCTSTR)m_errorText);
    InitRecvFrame();
    if (streamBroken)
        Close();
    return FALSE;
}

// A count of 0 is taken for the peer's close and returned as TRUE, so callers have to test closed
// as well. For the same reason they must ask for at least one byte. closed is only ever set here;
// PumpReceive clears it beforehand.
BOOL CSockZ::ReceiveSome(BYTE* buffer, DWORD length, DWORD& received, BOOL& closed, LPCTSTR closedLine)
{
    int count = 0;
    if (!Recv(buffer, (int)length, count) || count < 0) {
        m_errorText.Format("recv error %s", (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    received = (DWORD)count;
    if (count == 0) {
        // closedLine is used as a format string, so it must hold exactly one conversion, for the
        // connection id.
        QV_LOG(Log(), LogLevelDebug, closedLine, m_connectionId);
        closed = TRUE;
    }
    return TRUE;
}

// Each call receives at most once, so even a short frame with a payload takes two calls, one for
// the header and one for the data. TRUE does not mean that a frame is complete; IsFrameReady
// tells.
BOOL CSockZ::PumpReceive(int seconds, int microseconds, BOOL& closed)
{
    closed = FALSE;
    // Nothing is changed when no data is waiting, so a half-received header or payload is
    // continued by a later call.
    if (!IsReadable(seconds, microseconds))
        return TRUE;
    QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId, "-------------- PumpReceive --------------");
    QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId, "status:%s", (LPCTSTR)GetFrameStatusName(m_recvStatus));
    const DWORD headerSize = GetHeaderSize();
    DWORD received = 0;

    switch (m_recvStatus) {
    case SockZFrameHeaderStatus: {
        // Done only at the first byte of a header, so that RecvFrame reports no old command while
        // the new header is coming in.
        if (m_headerCount == 0) {
            QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId, "Reading header...");
            m_recvHeader = SockZFrameHeader{};
            m_recvHeader.connectionId = m_connectionId;
            m_recvHeader.command = SockzCmdNoCommand;
        } else {
            QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId, "Reading header(next)...");
        }
        // Asks for no more than the rest of the header, which leaves the payload in the socket for
        // the next state.
        if (!ReceiveSome(m_recvBuffer.get() + m_headerCount, headerSize - m_headerCount, received, closed,
                         "[%u] connection closed by remote host"))
            return FailReceive(FALSE);
        if (closed) {
            SetLastErrorCode(SockErrorClosed);
            return TRUE;
        }
        m_wireBytesReceived += received;
        m_headerCount += received;
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId,
                    "Receive %u bytes (header) total:%u", received, m_headerCount);
        if (m_headerCount < headerSize) {
            QV_LOG_CONN(Log(), LogLevelWarn, m_connectionId,
                        "Receive header not complete (%d < %d)", (int)m_headerCount, (int)headerSize);
            DumpBytes(LogLevelTrace, "PumpReceive header not complete", m_recvBuffer.get(), m_headerCount, FALSE);
            return TRUE;
        }
        memcpy(&m_recvHeader, m_recvBuffer.get(), headerSize);
        // The peer's bytes in the reserved field are cleared, so GetReceivedHeader does not pass
        // them on.
        memset(m_recvHeader.reserved, 0, sizeof m_recvHeader.reserved);
        const SockZFrameHeader& h = m_recvHeader;
        QV_LOG_CONN(Log(), LogLevelDebug, m_connectionId,
                    "Receive header complete inflate:%d deflate:%d compressed:%d crypted:%d opt1:%016llX "
                    "opt2:%016llX",
                    (int)h.FrameSizeInflate, (int)h.FrameSizeDeflate, (int)(h.hflags & 1), (int)((h.hflags >> 1) & 1),
                    (unsigned long long)h.opt1, (unsigned long long)h.opt2);
        DumpBytes(LogLevelTrace, "PumpReceive header complete", m_recvBuffer.get(), headerSize, FALSE);
        // The smaller limit applies. If the process-wide maximum is raised to 2097152 after Init,
        // a connection made with the default still accepts only 1153433, because its buffers have
        // not grown.
        const DWORD limit = std::min(GetMaxDeflateSize(), m_maxFrameSize + m_maxFrameSize / 10);
        // Tested before any payload byte is read, since the next state writes up to this many
        // bytes into m_recvBuffer.
        if (h.FrameSizeDeflate > limit) {
            m_errorText = "header frame size overflow";
            return FailReceive(TRUE);
        }
        m_lastCompressed = (h.hflags & SOCKZ_FLAG_COMPRESSED) != 0;
        m_lastEnciphered = (h.hflags & SOCKZ_FLAG_ENCIPHERED) != 0;
        // SendFrame puts these two values into its header, so a reply carries the peer's options
        // back unless SetOptions changes them first.
        if (m_protocolVersion >= 2) {
            m_opt1 = h.opt1;
            m_opt2 = h.opt2;
        } else {
            m_opt1 = m_opt2 = 0;
        }
        // A frame without payload must not enter the data state: there it would ask for 0 bytes,
        // and the count of 0 would pass for a close.
        if (h.FrameSizeDeflate > 0) {
            m_recvStatus = SockZFrameDatasStatus;
        } else if (m_lastEnciphered) {
            // Even no data comes with its 4-byte size.
            m_errorText.Format("enciphered frame size error (%u)", h.FrameSizeDeflate);
            return FailReceive(FALSE);
        } else {
            // Nothing came, so nothing is handed out, whatever was announced.
            m_recvHeader.FrameSizeInflate = 0;
            m_recvStatus = SockZFrameReadyStatus;
        }
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId,
                    "NewStatus:%s Header infos: seq:%u FrameSizeDeflate:%u FrameSizeInflate:%u opt1:%016llX "
                    "opt2:%016llX",
                    (LPCTSTR)GetFrameStatusName(m_recvStatus), h.seq, h.FrameSizeDeflate, h.FrameSizeInflate,
                    (unsigned long long)h.opt1, (unsigned long long)h.opt2);
        DumpBytes(LogLevelTrace, "PumpReceive", m_recvBuffer.get(), headerSize, FALSE);
        return TRUE;
    }
    case SockZFrameDatasStatus: {
        SockZFrameHeader& h = m_recvHeader;
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId,
                    "Next frame's piece (left:%u, offset:%u)...", h.FrameSizeDeflate - m_payloadCount,
                    m_payloadCount);
        // Pieces are laid one behind the other after the header. With 1000 bytes announced and 600
        // here, the next one starts at offset 600 and asks for 400.
        BYTE* piece = m_recvBuffer.get() + headerSize + m_payloadCount;
        if (!ReceiveSome(piece, h.FrameSizeDeflate - m_payloadCount, received, closed,
                         "[%u] connection closed by remote host"))
            return FailReceive(FALSE);
        if (closed) {
            SetLastErrorCode(SockErrorClosed);
            return TRUE;
        }
        QV_LOG_CONN(Log(), LogLevelDebug, m_connectionId, "Receive %u bytes (datas), hflags:%08X", received, h.hflags);
        DumpBytes(LogLevelTrace, "PumpReceive datas", piece, received, m_lastEnciphered);
        m_wireBytesReceived += received;
        m_payloadCount += received;
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId,
                    "header.m_uFrameSizeDeflate=%u, m_dwOffsetRecvDeflate=%u", h.FrameSizeDeflate,
                    m_payloadCount);
        // The count cannot pass the announced size, because each receive asks only for what is
        // left.
        if (m_payloadCount == h.FrameSizeDeflate) {
            // On failure DecodePayload has already set the error text and gone back to the header
            // state, so nothing is left to do here.
            if (!DecodePayload())
                return FALSE;
            m_recvStatus = SockZFrameReadyStatus;
            // Added after decoding because DecodePayload may correct FrameSizeInflate to the size
            // that really arrived.
            m_dataBytesReceived += h.FrameSizeInflate;
        }
        // Once set, this stays until Init, whatever later frames carry.
        if (h.hflags & SOCKZ_FLAG_DEBUG_REMOTE)
            m_debugRemoteReceived = TRUE;
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId,
                    "NewStatus:%s Header infos: (datas) FrameSizeDeflate:%u FrameSizeInflate:%u DebugRemote:%u",
                    (LPCTSTR)GetFrameStatusName(m_recvStatus), h.FrameSizeDeflate, h.FrameSizeInflate,
                    (unsigned)m_debugRemoteReceived);
        return TRUE;
    }
    // Data here means that the peer sent more before the waiting frame was taken. The byte read to
    // find out is lost, so the start of the next frame cannot be found and the socket is closed. A
    // close by the peer is no error and leaves the waiting frame to be handed out.
    case SockZFrameReadyStatus: {
        BYTE extra = 0;
        if (!ReceiveSome(&extra, 1, received, closed, "[%u] Connection closed by remote host"))
            return FailReceive(FALSE);
        if (closed)
            return TRUE;
        m_errorText = "recv buffer already filled, overflowing datas...";
        return FailReceive(TRUE);
    }
    default:
        m_errorText = "unknown receive state";
        return FailReceive(FALSE);
    }
}

// Needs the whole payload in m_recvBuffer. On success the decoded data starts at m_workBuffer and
// FrameSizeInflate is its length, which is what RecvFrame goes by; on failure the state is back at
// the header.
BOOL CSockZ::DecodePayload()
{
    SockZFrameHeader& h = m_recvHeader;
    BYTE* payload = m_recvBuffer.get() + GetHeaderSize();
    BYTE* work = m_workBuffer.get();
    const DWORD limit = std::min(GetMaxDeflateSize(), m_maxFrameSize + m_maxFrameSize / 10);
    DWORD size = h.FrameSizeDeflate;
    // What the next step reads: the payload, or its deciphered part.
    const BYTE* plain = payload;
    DWORD deciphered = 0;

    if (m_lastEnciphered) {
        // The payload must be the 4-byte size plus whole blocks: 36 passes, as 32 % 16 is 0, while
        // 40 leaves 4 and fails. Below 4 the unsigned subtraction would wrap round, so that test
        // comes first.
        if (size < 4 || (size - 4) % 16 != 0) {
            m_errorText.Format("enciphered frame size error (%u)", size);
            return FailReceive(FALSE);
        }
        const DWORD cipherSize = size - 4;
        QV_LOG(Log(), LogLevelTrace, "FrameSizeToDecrypt:%u", cipherSize);
        const DWORD plainSize = ReadLE32(payload);
        QV_LOG(Log(), LogLevelTrace, "Original size:%u", plainSize);
        if (plainSize >= limit) {
            m_errorText.Format("original size overflow error (%u > %u)", plainSize, limit);
            QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)m_errorText);
            InitRecvFrame();
            return FALSE;
        }
        // The plain size cannot exceed what was deciphered, or the next step would read past it:
        // with 32 cipher bytes 20 is accepted and 40 refused.
        if (plainSize > cipherSize) {
            m_errorText.Format("original size overflow error (%u > %u)", plainSize, cipherSize);
            return FailReceive(FALSE);
        }
        QV_LOG_CONN(Log(), LogLevelDebug, m_connectionId, "Decrypting frame, %u bytes...", plainSize);
        // Deciphered where it arrived; the step below takes it from there.
        DumpBytes(LogLevelTrace, "Crypted block", payload + 4, cipherSize, TRUE);
        AesDecryptBuffer(m_key, payload + 4, (int)cipherSize);
        DumpBytes(LogLevelTrace, "Uncrypted block", payload + 4, cipherSize, TRUE);
        plain = payload + 4;
        deciphered = cipherSize;
        // The header now holds the plain size, for example 20 where 36 arrived, and RecvFrame
        // later returns this value as its wire size.
        size = h.FrameSizeDeflate = plainSize;
    }

    if (m_lastCompressed) {
        QV_LOG_CONN(Log(), LogLevelDebug, m_connectionId, "Decompressing %u bytes...", size);
        // The announced size bounds the output, and the output must fit.
        if (h.FrameSizeInflate > m_maxFrameSize) {
            m_errorText.Format("inflate size overflow error (%u > %u)", h.FrameSizeInflate, m_maxFrameSize);
            return FailReceive(FALSE);
        }
        uLongf produced = h.FrameSizeInflate;
        // uncompress writes no more than the room given in produced. A stream that holds more than
        // was announced ends with Z_BUF_ERROR instead of running past the buffer.
        int status = uncompress(work, &produced, plain, size);
        if (status != Z_OK) {
            m_errorText.Format("zlib error (seq:%u) %s", h.seq, (LPCTSTR)GetZlibErrorText(status));
            QV_LOG_CONN(Log(), LogLevelError, m_connectionId, "PumpReceive (%s)", (LPCTSTR)m_errorText);
            DumpBytes(LogLevelDebug, "Uncompress error buffer", plain, size, m_lastEnciphered);
            InitRecvFrame();
            return FALSE;
        }
        // The announced size is the data's: a stream that stops short of it
        // was cut or forged, and what it gave is not the frame.
        if ((DWORD)produced != h.FrameSizeInflate) {
            m_errorText.Format("frame inflates to %u bytes, not to the %u announced (seq:%u)", (DWORD)produced,
                               h.FrameSizeInflate, h.seq);
            return FailReceive(FALSE);
        }
        QV_LOG_CONN(Log(), LogLevelDebug, m_connectionId,
                    "DeflateSize=%u OriginalSize=%u ratio=%0.2lf%%", size, h.FrameSizeInflate,
                    Percent((int)size, (int)h.FrameSizeInflate));
    } else {
        QV_LOG_CONN(Log(), LogLevelTrace, m_connectionId, "Frame ready [seq:%u], storing %u bytes...", h.seq, size);
        // The size has been held to the receive limit, which is below the work buffer's size, so
        // the copy fits.
        memcpy(work, plain, size);
        // What is handed out is what arrived, whatever the header announced.
        h.FrameSizeInflate = size;
    }
    // Wipes the deciphered text from the receive buffer once the work buffer holds the result.
    // deciphered stays 0 for a plain frame, which needs no wiping.
    if (deciphered)
        explicit_bzero(payload + 4, deciphered);
    return TRUE;
}

BOOL CSockZ::WaitReceive(DWORD seconds, DWORD milliseconds, BOOL& closed)
{
    const ULONGLONG start = GetTickCount64();
    // Widened before multiplying, because a 32-bit product would overflow from 4294968 seconds on.
    const ULONGLONG limit = (ULONGLONG)seconds * 1000 + milliseconds;
    closed = FALSE;
    // A frame that is already waiting is not pumped over: the next byte
    // would be taken for an overflow.
    if (!IsFrameReady() && !PumpReceive(0, 10, closed))
        return FALSE;
    // The limit covers the whole wait and does not start again with each piece that arrives.
    for (;;) {
        // A frame completed at the deadline still counts.
        if (closed || IsFrameReady())
            return TRUE;
        const ULONGLONG elapsed = GetTickCount64() - start;
        if (elapsed > limit) {
            m_errorText = "wait for receive timed out";
            return FALSE;
        }
        // The wait for readable data ends as soon as bytes arrive, so the
        // frame is taken at once without spinning meanwhile.
        const ULONGLONG wait = std::min<ULONGLONG>(limit - elapsed + 1, 100);
        if (!PumpReceive(0, (int)(wait * 1000), closed))
            return FALSE;
    }
}

BOOL CSockZ::WaitAck(DWORD seconds, DWORD milliseconds)
{
    BOOL closed = FALSE;
    if (!WaitReceive(seconds, milliseconds, closed) || closed)
        return FALSE;
    char text[512];
    int command = SockzCmdNoCommand;
    // One byte is held back for the terminator, so count is at most 511 and the next line stays
    // inside the array.
    DWORD count = RecvFrame(command, text, sizeof text - 1);
    text[count] = 0;
    // RecvFrame has already reset the state if the reply fitted. The rest of a longer one is
    // dropped here, or the next wait would find it and take it for a new reply.
    if (IsFrameReady())
        InitRecvFrame();
    if (command == SockzCmdOK)
        return TRUE;
    m_errorText.Format("Ack KO (%s)", text);
    return FALSE;
}

// May be called repeatedly for one frame: 1000 bytes with maxDatas 400 come as 400, 400 and 200,
// and the last call frees the state for the next frame. A return of 0 can also mean that no frame
// is ready, and command then comes from the latest header, so IsFrameReady should be asked first.
DWORD CSockZ::RecvFrame(int& command, void* buffer, DWORD maxDatas, DWORD* connectionId, DWORD* wireSize)
{
    QV_LOG_CONN(Log(), LogLevelDebug, m_connectionId, "Receiving frame (maxDatas:%u)...", maxDatas);
    const SockZFrameHeader& h = m_recvHeader;
    if (connectionId)
        *connectionId = h.connectionId;
    command = h.command;
    if (m_recvStatus != SockZFrameReadyStatus)
        return 0;
    // A frame without data is finished by this one call, since no copying would ever complete it.
    if (h.FrameSizeInflate == 0) {
        QV_LOG_CONN(Log(), LogLevelDebug, m_connectionId,
                    "RecvFrame returns: command:%s(%d), headerflags:%08lX (No datas for this command)",
                    (LPCTSTR)GetCommandName(command), command, (unsigned long)h.hflags);
        InitRecvFrame();
        return 0;
    }
    if (m_handedOut >= h.FrameSizeInflate)
        return 0;
    DWORD count = std::min(h.FrameSizeInflate - m_handedOut, maxDatas);
    const BYTE* from = m_workBuffer.get() + m_handedOut;
    if (count > 0)
        memcpy(buffer, from, count);
    m_handedOut += count;
    if (wireSize)
        *wireSize = h.FrameSizeDeflate;
    QV_LOG_CONN(Log(), LogLevelDebug, m_connectionId,
                "RecvFrame returns: command:%s(%d), headerflags:%08lX, inflate:%u deflate:%u",
                (LPCTSTR)GetCommandName(command), command, (unsigned long)h.hflags, count, h.FrameSizeDeflate);
    // The text need not end in a zero byte, so strnlen is bounded by the bytes just handed out.
    if (command == SockzCmdKO) {
        const char* text = (const char*)from;
        m_errorText = "Ack KO (" + CString(text, (int)strnlen(text, count)) + ")";
    }
    if (m_handedOut == h.FrameSizeInflate)
        InitRecvFrame();
    return count;
}
