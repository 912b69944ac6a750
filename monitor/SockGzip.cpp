/*
 * Turns a print job into gzip data as it arrives and sends it down a socket, or passes the bytes
 * straight through when compression is off. The calls run in the order Open, Write as often as
 * needed, Close, and share one zlib stream, one output buffer and a running checksum. Write sends
 * compressed data only when it needs room in the buffer, so part of a job may still be waiting
 * when Close drains it and adds the checksum and length.
 */
#include "SockGzip.h"

#include "StreamSend.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "network/SockZ.h"

namespace {
CLogger& Log() { static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneMon.SockGzip"); return logger; }

// Modification time none, no extra flags, written on NTFS; sent in the
// pieces a reader of the magic, the method and the flags expects them.
const BYTE kHeaderMagic1 = 0x1F;
const BYTE kHeaderMagic2 = 0x8B;
const BYTE kHeaderMethodDeflate = 8;
const BYTE kHeaderFlags = 0;
const BYTE kHeaderExtraFlags = 0;
const BYTE kHeaderSystemNtfs = 11;

// The gzip trailer wants its numbers lowest byte first, whatever the machine's own order:
// 0x12345678 becomes 78 56 34 12.
void PutLittleEndian(BYTE* bytes, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = BYTE(value >> (8 * i));
}
} // namespace

CSockGzip::CSockGzip() : m_sock(""), m_output(OutputBufferSize)
{
}

CSockGzip::~CSockGzip()
{
    EndDeflate();
}

int CSockGzip::SetNoCompression(int flag)
{
    const int previous = m_noCompression;
    m_noCompression = flag;
    return previous;
}

void CSockGzip::ResetCounters()
{
    m_uncompressedBytes = m_bytesSent = m_sendCalls = 0;
}

BOOL CSockGzip::SendAll(const void* data, DWORD length, DWORD& sent)
{
    const BOOL ok = SendContinued(m_sock, data, length, sent, m_sendCalls);
    // Added before the result is looked at, so the bytes of a send that broke off half-way still
    // count.
    m_bytesSent += sent;
    if (!ok)
        m_errorText = m_sock.GetLastErrorText();
    return ok;
}

// May be called twice or without an Open: the flag lets deflateEnd run only on a stream that
// deflateInit2 has set up.
void CSockGzip::EndDeflate()
{
    if (m_deflateActive)
        deflateEnd(&m_stream);
    m_deflateActive = FALSE;
}

BOOL CSockGzip::Open()
{
    Log().Debug("GzOpening...");
    if (m_output.empty()) {
        m_errorText = "GzipWrapper not initialized";
        return FALSE;
    }
    if (m_noCompression) {
        Log().Debug("No compression mode choosen...");
        return TRUE;
    }
    // A job that ended without its close leaves its stream behind.
    EndDeflate();
    m_crc = crc32(0L, Z_NULL, 0);
    // The zeroed allocator fields make zlib use its own allocation; deflateInit2 reads them, so
    // this has to come first.
    m_stream = z_stream{};
    m_stream.next_out = m_output.data();
    m_stream.avail_out = OutputBufferSize;
    // The negative window size asks for raw deflate without zlib's own header and trailer, because
    // the gzip ones are written by hand here and in Close.
    const int status = deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (status != Z_OK) {
        m_errorText.Format("Unable to init deflate %s", (LPCTSTR)CSockZ::GetZlibErrorText(status));
        return FALSE;
    }
    m_deflateActive = TRUE;
    Log().Debug("Sending GZip header...");
    const BYTE noTime[4] = {0, 0, 0, 0};
    const struct {
        const BYTE* bytes;
        DWORD length;
    } pieces[] = {{&kHeaderMagic1, 1}, {&kHeaderMagic2, 1}, {&kHeaderMethodDeflate, 1}, {&kHeaderFlags, 1},
                  {noTime, 4},         {&kHeaderExtraFlags, 1}, {&kHeaderSystemNtfs, 1}};
    // Ten bytes in seven pieces, so a complete header adds 10 to the bytes sent and at least 7 to
    // the send calls.
    for (const auto& piece : pieces) {
        DWORD sent = 0;
        if (!SendAll(piece.bytes, piece.length, sent)) {
            QV_LOG(Log(), LogLevelError, "GzOpen-%u/%u bytes sent.", (unsigned)sent, (unsigned)piece.length);
            EndDeflate();
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CSockGzip::SendOutput(LPCTSTR step)
{
    // deflate moves next_out forward as it fills the buffer, so its distance from the start is the
    // length to send.
    const DWORD length = DWORD(m_stream.next_out - m_output.data());
    DWORD sent = 0;
    if (!SendAll(m_output.data(), length, sent)) {
        QV_LOG(Log(), LogLevelError, "%s-%u/%u bytes sent.", step, (unsigned)sent, (unsigned)length);
        return FALSE;
    }
    m_stream.next_out = m_output.data();
    m_stream.avail_out = OutputBufferSize;
    return TRUE;
}

BOOL CSockGzip::Write(const void* data, DWORD length, DWORD& written)
{
    QV_LOG(Log(), LogLevelDebug, "GzWriting %d bytes (NoCompression:%u)...", (int)length, (unsigned)m_noCompression);
    // Counted before anything is sent: a write that fails still adds its whole length.
    m_uncompressedBytes += length;
    written = 0;
    if (m_noCompression) {
        QV_LOG(Log(), LogLevelDebug, "GzWrite-Sending %d bytes...", (int)length);
        if (!SendAll(data, length, written)) {
            QV_LOG(Log(), LogLevelError, "GzWrite-%u/%u bytes sent.", (unsigned)written, (unsigned)length);
            return FALSE;
        }
        return TRUE;
    }
    if (!m_deflateActive) {
        m_errorText = "GzipWrapper not initialized";
        return FALSE;
    }
    m_stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    m_stream.avail_in = length;
    while (m_stream.avail_in > 0) {
        // A full buffer is sent only once more room is needed, here or in Finish, so many small
        // writes send nothing.
        if (m_stream.avail_out == 0 && !SendOutput("GzWrite"))
            return FALSE;
        const int status = deflate(&m_stream, Z_NO_FLUSH);
        // With room in the buffer and input left, anything but progress is a
        // broken stream.
        if (status != Z_OK) {
            m_errorText.Format("Deflate error: %s", (LPCTSTR)CSockZ::GetZlibErrorText(status));
            QV_LOG(Log(), LogLevelError, "GzWrite-%s", (LPCTSTR)m_errorText);
            return FALSE;
        }
        QV_LOG(Log(), LogLevelDebug, "GzWrite-Stream:avail_out:%u", (unsigned)m_stream.avail_out);
    }
    // The checksum covers the uncompressed bytes; it starts from data because next_in has moved on
    // by now.
    m_crc = crc32(m_crc, static_cast<const Bytef*>(data), length);
    written = length;
    return TRUE;
}

// Alternates between sending what is buffered and asking deflate for more, until deflate has ended
// and its last block is out. With 5000 bytes waiting and 40000 still to come, the sends are 5000,
// 16384, 16384 and 7232 bytes.
BOOL CSockGzip::Finish()
{
    Log().Debug("GzFlushing datas...");
    int status = Z_OK;
    BOOL finished = FALSE;
    for (;;) {
        const DWORD pending = DWORD(m_stream.next_out - m_output.data());
        if (pending > 0) {
            QV_LOG(Log(), LogLevelDebug, "GzFlush-Sending %d bytes...", (int)pending);
            if (!SendOutput("GzFlush"))
                return FALSE;
        }
        if (finished)
            break;
        status = deflate(&m_stream, Z_FINISH);
        // No progress is possible only when nothing was sent to make room.
        if (status == Z_BUF_ERROR && pending == 0)
            status = Z_OK;
        // Room left over, or the end mark, means nothing more will come; the next pass still has
        // to send this last block before the loop ends.
        finished = m_stream.avail_out != 0 || status == Z_STREAM_END;
        if (status != Z_OK && status != Z_STREAM_END)
            break;
    }
    if (status != Z_OK && status != Z_STREAM_END) {
        m_errorText.Format("Flush error: %s", (LPCTSTR)CSockZ::GetZlibErrorText(status));
        return FALSE;
    }
    return TRUE;
}

BOOL CSockGzip::Close()
{
    Log().Debug("GzClosing...");
    if (m_noCompression)
        return TRUE;
    if (!m_deflateActive) {
        m_errorText = "GzipWrapper not initialized";
        return FALSE;
    }
    // The trailer's length field holds the input size modulo 2^32, which is what the cast keeps.
    const DWORD total = DWORD(m_stream.total_in);
    const BOOL finished = Finish();
    // Runs before the result is tested, so zlib's memory is released on a failed finish too.
    EndDeflate();
    if (!finished)
        return FALSE;
    BYTE trailer[4];
    DWORD sent = 0;
    QV_LOG(Log(), LogLevelDebug, "GzClose-Sending CRC %08lX...", (unsigned long)m_crc);
    // The trailer's order is fixed by the format: checksum first, then length. After a failed
    // Finish neither is sent.
    PutLittleEndian(trailer, DWORD(m_crc));
    if (!SendAll(trailer, 4, sent)) {
        QV_LOG(Log(), LogLevelError, "GzClose-%u/%u bytes sent.", (unsigned)sent, 4u);
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "GzClose-Sending total bytes %u bytes...", (unsigned)total);
    PutLittleEndian(trailer, total);
    if (!SendAll(trailer, 4, sent)) {
        QV_LOG(Log(), LogLevelError, "GzClose-%u/%u bytes sent.", (unsigned)sent, 4u);
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "GzClose-deflate:%u/inflate:%u.", (unsigned)m_bytesSent,
           (unsigned)m_uncompressedBytes);
    return TRUE;
}
