/*
 * Talks to the print service in frames over a socket, and builds file transfer, printing, user,
 * registry and JSON requests on that. A request leaves through SendFrame, WaitForReply waits for
 * the reply frame, and ReadReplyText or ReadFrameData takes it and makes room for the next. One
 * codec holds both the frame being sent and the one being received, so a reply has to be taken
 * before another can arrive. Data writes get no reply of their own; the closing command that
 * follows them does. Failures return FALSE, usually with the reason in m_lastErrorText.
 */
#include "PrintSvcClient.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

#include "foundation/ErrorText.h"
#include "foundation/OrEmpty.h"
#include "foundation/PathUtil.h"
#include "foundation/StringSplitter.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/LogLevel.h"
#include "logging/Logger.h"
#include "network/SockZ.h"
#include "platform/mfc/File.h"
#include "platform/win32/File.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Time.h"
#include "printconfig/QuorvaneCommonText.h"
#include "settings/QuorvaneSettings.h"

namespace {

LPCTSTR kClosedText = "Connection closed by remote host";
LPCTSTR kDefaultPort = "4558";

// The largest reply text kept: a frame's data less its terminating zero.
const DWORD kMaxReplyText = PRINT_FRAME_MAX_DATA - 1;

// The logger is looked up on the first call and the reference kept, so constructing further
// clients costs no new lookup.
CLogger& ClientLogger()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.SockZ");
    return logger;
}

// Limits a text to maxLength characters. The terminating zero is not counted: SendText adds it
// afterwards, so a text cut to 260 characters takes 261 bytes of frame data.
CString Cut(LPCTSTR text, int maxLength)
{
    CString result(OrEmpty(text));
    if (result.GetLength() > maxLength)
        result = result.Left(maxLength);
    return result;
}

// Leading white space, one sign, then digits up to the first other character.
bool ParseDecimal(LPCTSTR text, bool& negative, unsigned long long& magnitude)
{
    // For " +42abc" this skips the blank and the sign, collects 42 and stops at "a". The sign and
    // the digits are returned apart, so each caller can apply its own range.
    const char* at = OrEmpty(text);
    while (*at == ' ' || (*at >= '\t' && *at <= '\r'))
        ++at;
    // Must be noted before the next step moves past the sign.
    negative = *at == '-';
    if (*at == '+' || *at == '-')
        ++at;
    magnitude = 0;
    bool digits = false;
    // The result tells whether a digit was seen, which separates "0" from a text without a number,
    // such as "-" or "abc". Once magnitude reaches 4294967296 further digits are skipped; the
    // largest value it can take is 42949672959, far from overflowing 64 bits.
    for (; *at >= '0' && *at <= '9'; ++at) {
        digits = true;
        // Saturates: anything past 32 bits is clamped by the callers anyway.
        if (magnitude < 0x100000000ull)
            magnitude = magnitude * 10 + (unsigned long long)(*at - '0');
    }
    return digits;
}

// Reads a 32-bit unsigned number. Text without digits gives 0, "4294967296" is clamped to
// 4294967295, and "-1" wraps round to 4294967295.
DWORD ToUnsigned(LPCTSTR text)
{
    bool negative = false;
    unsigned long long magnitude = 0;
    if (!ParseDecimal(text, negative, magnitude))
        return 0;
    // The range is tested before the sign, so the cast to DWORD below loses no bits.
    if (magnitude > 0xFFFFFFFFull)
        return 0xFFFFFFFF;
    return negative ? (DWORD)(0u - (DWORD)magnitude) : (DWORD)magnitude;
}

// Reads a signed number clamped to the range of int: "3000000000" gives 2147483647 and
// "-3000000000" gives -2147483648. Text without digits gives 0.
int ToSigned(LPCTSTR text)
{
    bool negative = false;
    unsigned long long magnitude = 0;
    if (!ParseDecimal(text, negative, magnitude))
        return 0;
    // The magnitude 2147483648 has no positive int, so it is answered with INT_MIN directly
    // instead of being cast and negated.
    if (negative)
        return magnitude >= 0x80000000ull ? INT_MIN : -(int)magnitude;
    return magnitude > 0x7FFFFFFFull ? INT_MAX : (int)magnitude;
}

// Keeps the low 16 bits of the signed reading and does not clamp: "65535" gives 65535, "70000"
// gives 4464 and "-1" gives 65535.
WORD ToWord(LPCTSTR text)
{
    return (WORD)ToSigned(text);
}

// Percentage of whole that part makes up: 50 of 200 gives 25.0. An empty job has a whole of 0 and
// gives 0.0 instead of a division by zero.
double Ratio(DWORD part, DWORD whole)
{
    return whole ? (double)part * 100.0 / (double)whole : 0.0;
}

// The key handle as the service reads it: HKEY_LOCAL_MACHINE is -2147483646.
int RootKeyNumber(HKEY root)
{
    // On 64-bit Windows the predefined handles are sign-extended, so the handle is first reduced
    // to its low 32 bits. 0xFFFFFFFF80000002 becomes 0x80000002 and then the negative int.
    return (int)(DWORD)(ULONG_PTR)root;
}

// Opens file for the caller and, on failure, builds the message from what, the verb to show:
// "open" gives "unable to open local file ...". errorText is written only on failure.
BOOL OpenLocalFile(CFile& file, LPCTSTR path, UINT flags, LPCTSTR what, CString& errorText)
{
    CFileException error;
    // Binary mode is added for each caller, since print data and transferred files must pass byte
    // for byte, without line-end translation.
    if (file.Open(path, flags | CFile::typeBinary, &error))
        return TRUE;
    errorText.Format("unable to %s local file '%s' (%s)", what, OrEmpty(path),
                     GetSystemErrorText((DWORD)error.m_lOsError));
    return FALSE;
}

} // namespace

CPrintSvcClient::CPrintSvcClient() : CSock("")
{
    Construct();
}

CPrintSvcClient::CPrintSvcClient(SOCKET socket, LPCTSTR name) : CSock(socket, name)
{
    Construct();
}

CPrintSvcClient::~CPrintSvcClient() = default;

// Shared by both constructors. The logger has to be set first, because InitRecvFrame already logs
// through it.
void CPrintSvcClient::Construct()
{
    m_log = &ClientLogger();
    InitRecvFrame();
}

// Takes host and port in one text, with kDefaultPort handed over for a text that names no port,
// then goes on as ConnectAddress does.
BOOL CPrintSvcClient::Connect(LPCTSTR server)
{
    CString host, port;
    CQuorvaneCommon::SplitHostPort(server, kDefaultPort, host, port);
    CSockAddressList list(host);
    return ConnectAddress(list, CSockPort(port, "tcp"));
}

// Connects to addresses that are already resolved and prepares the client for frames. On failure
// the socket's error text is taken over into m_lastErrorText.
BOOL CPrintSvcClient::ConnectAddress(const CSockAddressList& list, const CSockPort& port)
{
    // The level is read from the registry at each connection and replaces whatever
    // SetCompressionLevel set before. A caller that wants its own level has to set it after
    // connecting.
    m_compressionLevel = CQuorvaneCommon::RegGetHKLMQuorvaneCompressionLevel();
    QV_LOG(m_log, LogLevelDebug, "CompresionLevel:%d", m_compressionLevel);
    if (!CSock::Connect(list, port)) {
        m_lastErrorText = CSock::GetLastErrorText();
        return FALSE;
    }
    // Bytes of a frame half received on an earlier connection must not be joined to the first ones
    // of this connection.
    InitRecvFrame();
    return TRUE;
}

// Connects without reading the registry, so a compression level set beforehand stays in force.
// Unlike ConnectAddress, it leaves a failure's text with CSock and does not change
// m_lastErrorText.
BOOL CPrintSvcClient::ConnectHostPort(LPCTSTR host, LPCTSTR port)
{
    CSockAddressList list(host);
    if (!CSock::Connect(list, CSockPort(port, "tcp")))
        return FALSE;
    InitRecvFrame();
    return TRUE;
}

BOOL CPrintSvcClient::Close()
{
    return CSock::Close();
}

// Closes like Close, but also keeps the socket's error text in m_lastErrorText when that fails.
BOOL CPrintSvcClient::Disconnect()
{
    if (CSock::Close())
        return TRUE;
    m_lastErrorText = CSock::GetLastErrorText();
    return FALSE;
}

// Sets the seconds that later requests wait for their reply. The old value is returned so that a
// caller can lengthen the wait for one slow request and then restore it.
DWORD CPrintSvcClient::SetReplyTimeout(DWORD seconds)
{
    const DWORD previous = m_replyTimeout;
    m_replyTimeout = seconds;
    return previous;
}

int CPrintSvcClient::SetCompressionLevel(int level)
{
    const int previous = m_compressionLevel;
    m_compressionLevel = level;
    return previous;
}

// A nonzero flag turns compression off for the frames sent from now on, including those whose call
// would allow it, and makes SendFileChunks read straight into the send buffer. Returns the old
// flag so it can be restored.
DWORD CPrintSvcClient::SetNoCompression(DWORD flag)
{
    const DWORD previous = m_noCompression;
    m_noCompression = flag;
    return previous;
}

CString CPrintSvcClient::GetZlibErrorText(int status)
{
    return CSockZ::GetZlibErrorText(status);
}

// The counters run on across connections, as connecting does not clear them; call this to measure
// a single transfer.
void CPrintSvcClient::ResetCounters()
{
    m_wireBytesSent = m_dataBytesSent = m_wireBytesReceived = m_dataBytesReceived = 0;
    m_recvCalls = m_sendCalls = 0;
}

void CPrintSvcClient::LogErrorText(LPCTSTR text)
{
    QV_LOG(m_log, LogLevelError, "%s", OrEmpty(text));
}

void CPrintSvcClient::LogDebugText(LPCTSTR text)
{
    QV_LOG(m_log, LogLevelDebug, "%s", OrEmpty(text));
}

// Builds one frame from data and sends it. With size 0 data may be NULL, as SendEmptyAck does for
// commands without parameters. wireSize, if wanted, receives the frame's whole length on the wire,
// header included, and is set before the send, so it does not prove that the bytes left.
BOOL CPrintSvcClient::SendFrame(int command, const void* data, DWORD size, DWORD* wireSize, int noCompression)
{
    // A larger block has to be split by the caller, as SendFileChunks does. Nothing is counted or
    // sent when this limit is passed.
    if (size > PRINT_FRAME_MAX_DATA) {
        m_lastErrorText = "Frame size too long";
        QV_LOG_CONN(m_log, LogLevelError, m_connectionNumber, "SendFrame (%s)", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    QV_LOG_CONN(m_log, LogLevelDebug, m_connectionNumber, "SendFrame %u bytes (Command:%s)", size,
                GetPrintSvcCommandName(command));
    // Counts the data before compression, while m_wireBytesSent grows by the frame's length once
    // it has been sent; comparing the two shows what compression saved.
    m_dataBytesSent += size;

    // Three conditions must hold: there is data, the call did not pass 1, and the client's own
    // flag is 0. So SendFrame with noCompression 0 still goes uncompressed after
    // SetNoCompression(1).
    const BOOL compress = size != 0 && noCompression != 1 && m_noCompression == 0;
    if (m_codec.BuildFrame(m_connectionNumber, command, data, size, compress, m_compressionLevel) !=
        PrintFrameBuilt) {
        m_lastErrorText.Format("zlib error %s)", (LPCTSTR)GetZlibErrorText(m_codec.GetZlibStatus()));
        QV_LOG_CONN(m_log, LogLevelError, m_connectionNumber, "SendFrame (%s)", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    const DWORD total = m_codec.GetSendFrameLength();
    if (wireSize)
        *wireSize = total;
    ++m_sendCalls;
    if (!SendData(m_codec.GetSendFrame(), (int)total)) {
        m_lastErrorText.Format("send error (%s)", (LPCTSTR)CSock::GetLastErrorText());
        QV_LOG_CONN(m_log, LogLevelError, m_connectionNumber, "SendFrame (%s)", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    m_wireBytesSent += total;
    return TRUE;
}

// Sends the text with its terminating zero, so "abc" makes 4 bytes and even an empty text makes a
// frame with 1 byte of data. The longest text that fits is therefore PRINT_FRAME_MAX_DATA - 1
// characters, the same limit as kMaxReplyText.
BOOL CPrintSvcClient::SendText(int command, LPCTSTR text, DWORD* wireSize, int noCompression)
{
    const char* bytes = OrEmpty(text);
    return SendFrame(command, bytes, (DWORD)strlen(bytes) + 1, wireSize, noCompression);
}

// Sends bytes as they are, without a header, and reports in sent how many went out. A caller has
// to compare sent with size, because TRUE does not promise that they are equal.
BOOL CPrintSvcClient::SendRaw(const void* data, DWORD size, DWORD& sent)
{
    int count = 0;
    ++m_sendCalls;
    if (!Send(data, (int)size, count)) {
        sent = 0;
        m_lastErrorText.Format("send error (%s)", (LPCTSTR)CSock::GetLastErrorText());
        return FALSE;
    }
    sent = (DWORD)count;
    m_wireBytesSent += sent;
    return TRUE;
}

// Drops whatever has been received of a frame and makes the codec expect a header again. Data
// pointers obtained from the codec must not be used after this.
void CPrintSvcClient::InitRecvFrame()
{
    QV_LOG_CONN(m_log, LogLevelTrace, m_connectionNumber, "InitRecvFrame");
    m_codec.InitRecvFrame();
}

// Ends a receive that cannot go on: logs the text that the caller has put in m_lastErrorText,
// resets the frame and returns FALSE.
BOOL CPrintSvcClient::FailPump()
{
    QV_LOG_CONN(m_log, LogLevelError, m_connectionNumber, "PumpReceive (%s)", (LPCTSTR)m_lastErrorText);
    // No later byte can be trusted to start a frame where this one left off.
    InitRecvFrame();
    return FALSE;
}

// Reads at most missing bytes into the codec's space. It may deliver fewer, so received must be
// passed on to the codec. A result of 0 bytes is the peer's orderly close and is reported through
// closed with TRUE, not as an error; a real error has already been through FailPump when FALSE
// returns.
BOOL CPrintSvcClient::ReceiveSome(BYTE* space, DWORD missing, int& received, BOOL& closed)
{
    ++m_recvCalls;
    if (!Recv(space, (int)missing, received)) {
        m_lastErrorText.Format("recv error %s", (LPCTSTR)CSock::GetLastErrorText());
        return FailPump();
    }
    m_wireBytesReceived += (DWORD)received;
    if (received == 0) {
        QV_LOG_CONN(m_log, LogLevelDebug, m_connectionNumber, "connection closed by remote host");
        closed = TRUE;
    }
    return TRUE;
}

// Moves the receive on by at most one step: part of a header, part of the data, or the discovery
// that the peer closed. TRUE therefore does not mean that a frame is there; the caller repeats the
// call until the frame is ready, closed is set or FALSE comes back.
BOOL CPrintSvcClient::PumpReceive(long seconds, long microseconds, BOOL& closed)
{
    closed = FALSE;
    // Nothing arrived in the given time. That is no error here, and a partly received frame stays
    // as it is for the next call.
    if (!IsReadable(seconds, microseconds))
        return TRUE;

    int received = 0;
    // Each branch calls Recv once, because IsReadable vouches for one read only; a second one
    // could block beyond the caller's time limit.
    switch (m_codec.GetStatus()) {
    case PrintFrameHeaderStatus: {
        DWORD missing = 0;
        BYTE* space = m_codec.GetHeaderSpace(m_connectionNumber, missing);
        if (!ReceiveSome(space, missing, received, closed))
            return FALSE;
        if (closed)
            return TRUE;
        // The verdict is kept but looked at only after the header is known to be complete, since
        // the sizes in a partial header mean nothing yet.
        const PrintFrameHeaderCheck check = m_codec.HeaderReceived((DWORD)received);
        // TCP may split a header anywhere. The bytes so far stay in the codec, and the next call
        // asks GetHeaderSpace for the rest only.
        if (!m_codec.IsHeaderComplete()) {
            QV_LOG_CONN(m_log, LogLevelWarn, m_connectionNumber, "Receive header not complete (%d < %d)",
                        (int)m_codec.GetHeaderBytes(), (int)PRINT_FRAME_HEADER_SIZE);
            if (QvLogPasses(m_log, LogLevelWarn))
                m_log->Dump(LogLevelWarn, "PumpReceive", m_codec.GetRecvBuffer(), m_codec.GetHeaderBytes());
            return TRUE;
        }
        if (check != PrintFrameHeaderOk) {
            m_lastErrorText = "header frame size overflow";
            return FailPump();
        }
        const PrintFrameHeader& h = m_codec.GetHeader();
        QV_LOG_CONN(m_log, LogLevelTrace, m_connectionNumber,
                    "NewStatus:%s Header infos: seq:%u FrameSizeDeflate:%u FrameSizeInflate:%u",
                    (LPCTSTR)CSockZ::GetFrameStatusName(m_codec.GetStatus()), h.seq, h.FrameSizeDeflate,
                    h.FrameSizeInflate);
        return TRUE;
    }
    case PrintFrameDatasStatus: {
        // h refers to the codec's own header, so the messages below must be formatted before
        // InitRecvFrame clears it.
        const PrintFrameHeader& h = m_codec.GetHeader();
        DWORD missing = 0;
        BYTE* space = m_codec.GetPayloadSpace(missing);
        if (!ReceiveSome(space, missing, received, closed))
            return FALSE;
        if (closed)
            return TRUE;
        // Large frames usually arrive in several pieces. Each call hands its piece over, and until
        // the last one the result is partial, which returns TRUE and waits for more.
        const PrintFramePayloadResult result = m_codec.PayloadReceived((DWORD)received);
        if (result == PrintFramePayloadPartial)
            return TRUE;
        if (result == PrintFramePayloadInflatedSize) {
            m_lastErrorText = m_codec.GetInflatedSizeText();
            return FailPump();
        }
        // This does the work of FailPump by hand, because the dump of the payload has to come
        // between the log line and the reset that discards the payload.
        if (result != PrintFramePayloadReady) {
            m_lastErrorText.Format("zlib error (seq:%u) %s", h.seq, (LPCTSTR)GetZlibErrorText(m_codec.GetZlibStatus()));
            QV_LOG_CONN(m_log, LogLevelError, m_connectionNumber, "PumpReceive (%s)", (LPCTSTR)m_lastErrorText);
            if (QvLogPasses(m_log, LogLevelTrace))
                m_log->Dump(LogLevelTrace, "Uncompress error buffer", m_codec.GetPayload(), h.FrameSizeDeflate);
            InitRecvFrame();
            return FALSE;
        }
        // Added once per frame, at its inflated size. The wire bytes were already counted piece by
        // piece in ReceiveSome.
        m_dataBytesReceived += h.FrameSizeInflate;
        return TRUE;
    }
    default: {
        // A complete frame is still waiting to be taken, yet the socket is readable. Reading a
        // single byte tells the cases apart: 0 bytes means that the peer closed, while a real byte
        // means that it sent more before this frame was taken. That byte is now gone from the
        // stream, so the receive cannot continue.
        BYTE extra = 0;
        ++m_recvCalls;
        if (!Recv(&extra, 1, received)) {
            m_lastErrorText.Format("recv error %s", (LPCTSTR)CSock::GetLastErrorText());
            return FailPump();
        }
        m_wireBytesReceived += (DWORD)received;
        if (received == 0) {
            closed = TRUE;
            return TRUE;
        }
        m_lastErrorText = "recv buffer already filled, overflowing datas...";
        return FailPump();
    }
    }
}

// A closed connection is reported through closed and not by the return value, so callers have to
// test both before they read a reply.
BOOL CPrintSvcClient::WaitForReply(DWORD seconds, DWORD milliseconds, BOOL& closed)
{
    return WaitForPrintFrame(*this, seconds, milliseconds, closed, m_lastErrorText);
}

// Copies up to capacity bytes of the received frame and returns how many. A frame larger than the
// buffer stays ready, so repeated calls can take it in parts: 100 bytes with a capacity of 60 come
// as 60 and then 40. With no frame ready the result is 0.
DWORD CPrintSvcClient::ReadFrameData(int& command, void* buffer, DWORD capacity, DWORD* connectionNumber)
{
    // The header's values are copied out first, because taking the last of the data resets the
    // frame further down.
    const PrintFrameHeader& header = m_codec.GetHeader();
    command = header.command;
    if (connectionNumber)
        *connectionNumber = header.connectionId;
    if (!IsFrameReady())
        return 0;
    const BYTE* data = nullptr;
    const DWORD count = m_codec.TakeData(capacity, data);
    if (count != 0)
        memcpy(buffer, data, count);
    // The frame is released as soon as its data is used up, so that the next header can be
    // received.
    if (!IsFrameReady())
        InitRecvFrame();
    return count;
}

// Takes the whole reply as text and releases its frame in one go, so it can be called once per
// reply. command comes from the header and tells an OK from a refusal; the text is empty if no
// frame is ready.
CString CPrintSvcClient::ReadReplyText(int& command)
{
    command = m_codec.GetHeader().command;
    CString text;
    if (IsFrameReady()) {
        const char* data = reinterpret_cast<const char*>(m_codec.GetReadyData());
        // The length is bounded by the data left in the frame, so a reply without a terminating
        // zero is not read past its end. With a zero inside, the text stops there.
        text = CString(data, (int)strnlen(data, std::min(m_codec.GetRemainingData(), kMaxReplyText)));
        InitRecvFrame();
    }
    return text;
}

// Waits for the answer to a command that returns no data. Any command other than OK is a refusal,
// and its text goes into m_lastErrorText, cut to PRINT_SVC_MAX_ACK_TEXT characters.
BOOL CPrintSvcClient::WaitAck(DWORD seconds, DWORD milliseconds)
{
    BOOL closed = FALSE;
    if (!WaitForReply(seconds, milliseconds, closed) || closed)
        return FALSE;
    int command = PrintSvcNoCommand;
    const CString text = ReadReplyText(command);
    if (command == PrintSvcCommandOK)
        return TRUE;
    m_lastErrorText = "Ack KO (" + Cut(text, PRINT_SVC_MAX_ACK_TEXT) + ")";
    return FALSE;
}

// Sends a command and waits for its reply without taking it; the caller reads it with
// ReadReplyText or ReadFrameData. TRUE with closed set means that the peer hung up instead of
// answering.
BOOL CPrintSvcClient::Request(int command, LPCTSTR text, int maxLength, BOOL& closed)
{
    closed = FALSE;
    // A NULL text sends a frame without data, while an empty text sends its terminating zero. Both
    // go uncompressed.
    const BOOL sent = text ? SendText(command, Cut(text, maxLength), NULL, 1) : SendFrame(command, NULL, 0, NULL, 1);
    return sent && WaitForReply(m_replyTimeout, 0, closed);
}

// Request plus reading the reply, with a hang-up turned into an error. A refusal still returns
// TRUE, because only the caller knows what to say about it: replyCommand has to be compared with
// PrintSvcCommandOK before reply is used.
BOOL CPrintSvcClient::RequestText(int command, LPCTSTR text, int maxLength, int& replyCommand, CString& reply)
{
    BOOL closed = FALSE;
    if (!Request(command, text, maxLength, closed))
        return FALSE;
    if (closed) {
        m_lastErrorText = kClosedText;
        return FALSE;
    }
    reply = ReadReplyText(replyCommand);
    return TRUE;
}

// The common form of commands whose answer is just yes or no. The acknowledgement is taken here,
// so the connection is ready for the next command on return.
BOOL CPrintSvcClient::SendTextAck(int command, LPCTSTR text, int maxLength)
{
    return SendText(command, Cut(text, maxLength), NULL, 1) && WaitAck(m_replyTimeout, 0);
}

BOOL CPrintSvcClient::SendEmptyAck(int command)
{
    return SendFrame(command, NULL, 0, NULL, 1) && WaitAck(m_replyTimeout, 0);
}

// Names the remote file for the WriteRemoteFile calls that follow, whose frames carry data but no
// path. CloseRemoteFile ends the sequence.
BOOL CPrintSvcClient::CreateRemoteFile(LPCTSTR remotePath)
{
    return SendTextAck(PrintSvcCreateFile, remotePath, MAX_PATH);
}

BOOL CPrintSvcClient::OpenRemoteFile(LPCTSTR remotePath)
{
    return SendTextAck(PrintSvcOpenFile, remotePath, MAX_PATH);
}

BOOL CPrintSvcClient::DeleteRemoteFile(LPCTSTR remotePath)
{
    return SendTextAck(PrintSvcDeleteFile, remotePath, MAX_PATH);
}

BOOL CPrintSvcClient::CloseRemoteFile()
{
    return SendEmptyAck(PrintSvcCloseFile);
}

// Both paths travel in one text, divided by a bar, as in "old|new"; hence the limit of two paths'
// length.
BOOL CPrintSvcClient::MoveRemoteFile(LPCTSTR source, LPCTSTR destination)
{
    CString text;
    text.Format("%s|%s", OrEmpty(source), OrEmpty(destination));
    return SendTextAck(PrintSvcMoveFile, text, 2 * MAX_PATH);
}

BOOL CPrintSvcClient::CopyRemoteFile(LPCTSTR source, LPCTSTR destination)
{
    CString text;
    text.Format("%s|%s", OrEmpty(source), OrEmpty(destination));
    return SendTextAck(PrintSvcCopyFile, text, 2 * MAX_PATH);
}

// Sends one block without waiting for an answer, so a long transfer is not held up by a round trip
// per block. TRUE means that the block was sent, not that it was written; CloseRemoteFile brings
// that answer.
BOOL CPrintSvcClient::WriteRemoteFile(const void* data, DWORD size, DWORD* wireSize)
{
    return SendFrame(PrintSvcWriteFile, data, size, wireSize, 0);
}

// Sends a command without parameters and copies the raw reply into buffer. count is the buffer's
// capacity on entry and the number of bytes copied on return, and it is 0 after a failure. The
// reply's command is handed over unjudged.
BOOL CPrintSvcClient::RequestData(int command, void* buffer, DWORD& count, int& replyCommand, DWORD* wireSize)
{
    const DWORD capacity = count;
    count = 0;
    BOOL closed = FALSE;
    if (!Request(command, NULL, 0, closed))
        return FALSE;
    if (closed) {
        m_lastErrorText = kClosedText;
        return FALSE;
    }
    // Must be read before ReadFrameData, which resets the header once the data has been taken.
    if (wireSize)
        *wireSize = m_codec.GetHeader().FrameSizeDeflate;
    count = ReadFrameData(replyCommand, buffer, capacity);
    // What did not fit would be taken for the start of the next reply.
    if (IsFrameReady())
        InitRecvFrame();
    return TRUE;
}

// Fetches the next block of the file opened with OpenRemoteFile. count has to be set to the
// buffer's size before each call, since the previous call overwrote it; ReceiveFile takes a count
// of 0 as the end of the file.
BOOL CPrintSvcClient::ReadRemoteFile(void* buffer, DWORD& count, DWORD* wireSize)
{
    int command = PrintSvcNoCommand;
    return RequestData(PrintSvcReadFile, buffer, count, command, wireSize);
}

// The text puts the printer first and the user second, the reverse of the parameters:
// "printer|user".
BOOL CPrintSvcClient::OpenWinPrinter(LPCTSTR userName, LPCTSTR printerName)
{
    CString text;
    text.Format("%s|%s", OrEmpty(printerName), OrEmpty(userName));
    return SendTextAck(PrintSvcOpenWinPrinter, text, PRINT_SVC_MAX_OPEN_PRINTER_TEXT);
}

// Part of a fixed sequence shown by RAWPrintFile: open the printer, start the document, write, end
// the document, close the printer.
BOOL CPrintSvcClient::StartDocWinPrinter(LPCTSTR documentName)
{
    return SendTextAck(PrintSvcStartDocWinPrinter, documentName, MAX_PATH);
}

BOOL CPrintSvcClient::WriteWinPrinter(const void* data, DWORD size, DWORD* wireSize)
{
    return SendFrame(PrintSvcWriteWinPrinter, data, size, wireSize, 0);
}

BOOL CPrintSvcClient::EndDocWinPrinter()
{
    return SendEmptyAck(PrintSvcEndDocWinPrinter);
}

BOOL CPrintSvcClient::CloseWinPrinter()
{
    return SendEmptyAck(PrintSvcCloseWinPrinter);
}

// Builds "host:port". The host is cut first, and the joined text is cut to MAX_PATH again when it
// is sent.
BOOL CPrintSvcClient::OpenNetPrinter(LPCTSTR host, LPCTSTR port)
{
    const CString text = Cut(host, MAX_PATH) + ":" + CString(OrEmpty(port));
    return SendTextAck(PrintSvcOpenNetPrinter, text, MAX_PATH);
}

BOOL CPrintSvcClient::WriteNetPrinter(const void* data, DWORD size, DWORD* wireSize)
{
    return SendFrame(PrintSvcWriteNetPrinter, data, size, wireSize, 0);
}

BOOL CPrintSvcClient::CloseNetPrinter()
{
    return SendEmptyAck(PrintSvcCloseNetPrinter);
}

// The parts are joined with stars, a character Windows does not allow in file names:
// "path*printer*2*user" prints two copies. The path is one on the service's machine, where the
// file must already have been put.
BOOL CPrintSvcClient::SendPDFPrint(LPCTSTR userName, LPCTSTR remotePdfPath, LPCTSTR printerName, DWORD copies)
{
    CString text;
    text.Format("%s%c%s%c%u%c%s", OrEmpty(remotePdfPath), '*', OrEmpty(printerName), '*',
                copies, '*', OrEmpty(userName));
    return SendTextAck(PrintSvcPrintPDFFile, text, PRINT_SVC_MAX_PDF_PRINT_TEXT);
}

BOOL CPrintSvcClient::GetVersionText(void* buffer, DWORD& count)
{
    int command = PrintSvcNoCommand;
    return RequestData(PrintSvcGetVersion, buffer, count, command, NULL);
}

// Like GetVersionText this hands over the raw reply, but it also checks the command. After a
// refusal buffer and count hold the refusal's text, so a caller must not read them as a list when
// FALSE returns.
BOOL CPrintSvcClient::GetPrintersListText(void* buffer, DWORD& count)
{
    int command = PrintSvcNoCommand;
    if (!RequestData(PrintSvcGetPrintersList, buffer, count, command, NULL))
        return FALSE;
    if (command != PrintSvcCommandOK) {
        m_lastErrorText = "Ack KO";
        return FALSE;
    }
    return TRUE;
}

// Sends the rest of file as frames of at most PRINT_FRAME_MAX_DATA bytes, two and a half times
// that size making three frames. command selects the target, which must already be open on the
// service. An empty file sends no frame and succeeds. Success covers reading and sending only; the
// caller's closing command reports how the writes went.
BOOL CPrintSvcClient::SendFileChunks(CFile& file, int command, DWORD* dataBytes, DWORD* wireBytes)
{
    // dataBytes counts file bytes and wireBytes counts whole frames, so with compression off the
    // wire count is the larger one, by a header per frame.
    DWORD data = 0, wire = 0;
    // The counts reach the caller however the copy ends.
    auto done = [&](BOOL result) {
        if (dataBytes)
            *dataBytes = data;
        if (wireBytes)
            *wireBytes = wire;
        return result;
    };
    // Frames that go uncompressed are read straight into the send buffer
    // behind the header: a second copy of each chunk would cost a large job
    // as much as its way through the kernel. Compression needs the chunk
    // apart from the buffer it writes.
    const BOOL inPlace = m_noCompression != 0;
    // The chunk stays empty when reading in place, as target then points into the codec's buffer.
    std::vector<BYTE> chunk(inPlace ? 0 : PRINT_FRAME_MAX_DATA);
    BYTE* target = inPlace ? m_codec.GetSendPayload() : chunk.data();
    for (;;) {
        UINT count = 0;
        try {
            count = file.Read(target, (UINT)PRINT_FRAME_MAX_DATA);
        } catch (CFileException* error) {
            // MFC throws a pointer that the handler has to delete, and the message needs its error
            // code, so the text is built before the Delete.
            m_lastErrorText.Format("unable to read local file '%s' (%s)", (LPCTSTR)file.GetFilePath(),
                                   GetSystemErrorText((DWORD)error->m_lOsError));
            error->Delete();
            return done(FALSE);
        }
        // Read returns 0 only at the end of the file; a short last block is sent like the others
        // and the next round ends the loop.
        if (count == 0)
            return done(TRUE);
        DWORD frameWire = 0;
        // In place, 1 is passed as well, so that this frame is sure to go uncompressed: its data
        // already lies where the frame is built.
        if (!SendFrame(command, target, count, &frameWire, inPlace ? 1 : 0))
            return done(FALSE);
        // Counted after the send, so a frame that failed is in neither total.
        data += count;
        wire += frameWire;
    }
}

// Copies a local file to the service: create, write in chunks, close. The local file is opened
// first, so a wrong local path does not leave an empty remote file behind.
BOOL CPrintSvcClient::PutFile(LPCTSTR localPath, LPCTSTR remotePath, DWORD* dataBytes, DWORD* wireBytes)
{
    if (dataBytes)
        *dataBytes = 0;
    CFile file;
    // Opened without denying others access, so a file that another program still has open can be
    // sent where that program's own sharing mode permits it.
    if (!OpenLocalFile(file, localPath, CFile::modeRead | CFile::shareDenyNone, "open", m_lastErrorText)) {
        QV_LOG(m_log, LogLevelError, "PutFile:open local file error (%s)", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "PutFile:putting local file '%s' to remote file '%s'...", localPath,
           OrEmpty(remotePath));
    if (!CreateRemoteFile(remotePath)) {
        QV_LOG(m_log, LogLevelError, "PutFile:create remote file error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    const BOOL result = SendFileChunks(file, PrintSvcWriteFile, dataBytes, wireBytes);
    // A failed send does not return at once: the remote file is open by now and still has to be
    // closed, and result keeps the failure for the end.
    if (!result)
        QV_LOG(m_log, LogLevelError, "PutFile:write remote file error (%s).", (LPCTSTR)m_lastErrorText);
    // Writes are not acknowledged: the service reports a bad write here.
    if (!CloseRemoteFile()) {
        QV_LOG(m_log, LogLevelError, "PutFile:close remote file error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    return result;
}

// Fetches a remote file into a temporary file beside localPath and renames it over localPath when
// ReceiveFile reports success. Each way out after the temporary file exists either renames or
// deletes it.
BOOL CPrintSvcClient::GetFile(LPCTSTR localPath, LPCTSTR remotePath, DWORD* dataBytes, DWORD* wireBytes)
{
    if (dataBytes)
        *dataBytes = 0;
    if (wireBytes)
        *wireBytes = 0;
    // Until it has come whole, the file stays under a name nobody reads: a
    // get that fails leaves what was there before.
    CString folder = GetPathPart(localPath, PathPartDirectory);
    if (folder.IsEmpty())
        folder = ".";
    TCHAR temporary[MAX_PATH] = {};
    // With 0 as its number, GetTempFileNameA also creates the file, which reserves the name. It
    // lies in the target's own folder because MoveFileExA, with the flag used below, cannot move a
    // file to another volume.
    if (!GetTempFileNameA(folder, "qvg", 0, temporary)) {
        m_lastErrorText.Format("unable to create local file '%s' (%s)", localPath, GetSystemErrorText(GetLastError()));
        QV_LOG(m_log, LogLevelError, "GetFile:create local file error (%s)", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    // ReceiveFile owns the open file object, so the file is closed by the time it returns; Windows
    // would otherwise refuse to delete or rename it.
    if (!ReceiveFile(temporary, localPath, remotePath, dataBytes, wireBytes)) {
        ::DeleteFileA(temporary);
        return FALSE;
    }
    if (!::MoveFileExA(temporary, localPath, MOVEFILE_REPLACE_EXISTING)) {
        m_lastErrorText.Format("unable to rename '%s' to '%s' (%s)", temporary, localPath,
                               GetSystemErrorText(GetLastError()));
        QV_LOG(m_log, LogLevelError, "GetFile:%s", (LPCTSTR)m_lastErrorText);
        ::DeleteFileA(temporary);
        return FALSE;
    }
    return TRUE;
}

// Does the transfer for GetFile. It writes to temporaryPath, while the messages name localPath,
// the file the caller asked for.
BOOL CPrintSvcClient::ReceiveFile(LPCTSTR temporaryPath, LPCTSTR localPath, LPCTSTR remotePath, DWORD* dataBytes,
                                  DWORD* wireBytes)
{
    CFile file;
    if (!OpenLocalFile(file, temporaryPath, CFile::modeCreate | CFile::modeWrite, "create", m_lastErrorText)) {
        QV_LOG(m_log, LogLevelError, "GetFile:create local file error (%s)", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "GetFile:getting remote file '%s' to local file '%s'...",
           OrEmpty(remotePath), localPath);
    if (!OpenRemoteFile(remotePath)) {
        QV_LOG(m_log, LogLevelError, "GetFile:open remote file error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    std::vector<BYTE> chunk(PRINT_FRAME_MAX_DATA);
    DWORD data = 0, wire = 0;
    BOOL result = TRUE;
    for (;;) {
        // count is both the capacity and the result, so it is set back to the full chunk size in
        // each round.
        DWORD count = (DWORD)chunk.size(), replyWire = 0;
        if (!ReadRemoteFile(chunk.data(), count, &replyWire)) {
            QV_LOG(m_log, LogLevelError, "GetFile:read remote file error (%s).", (LPCTSTR)m_lastErrorText);
            result = FALSE;
            break;
        }
        // An empty reply marks the end of the remote file; a file with no contents ends here in
        // the first round with result still TRUE.
        if (count == 0)
            break;
        try {
            file.Write(chunk.data(), count);
        } catch (CFileException* error) {
            m_lastErrorText.Format("unable to write local file '%s' (%s)", localPath,
                                   GetSystemErrorText((DWORD)error->m_lOsError));
            error->Delete();
            QV_LOG(m_log, LogLevelError, "GetFile:write local file error (%s).", (LPCTSTR)m_lastErrorText);
            result = FALSE;
            break;
        }
        // Reached only after the local write worked, so data is the number of bytes really stored.
        data += count;
        wire += replyWire;
    }
    // Set before the remote close, so the caller gets the counts even if that close fails.
    if (dataBytes)
        *dataBytes = data;
    if (wireBytes)
        *wireBytes = wire;
    // Also runs after a failed read or write, because the remote file is still open. A failed
    // close makes the whole get fail, and GetFile then discards the temporary file.
    if (!CloseRemoteFile()) {
        QV_LOG(m_log, LogLevelError, "GetFile:close remote file error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "GetFile:remote file '%s' closed (%u bytes/%u compressed).",
           OrEmpty(remotePath), data, wire);
    file.Close();
    return result;
}

// Moves a file from one place to another on the service's machine; no file data crosses the
// connection. MoveRemoteFile does the request, and this adds the logging.
BOOL CPrintSvcClient::MoveFile(LPCTSTR source, LPCTSTR destination)
{
    QV_LOG(m_log, LogLevelInfo, "Moving remote file '%s' to remote file '%s'...", OrEmpty(source),
           OrEmpty(destination));
    if (MoveRemoteFile(source, destination))
        return TRUE;
    QV_LOG(m_log, LogLevelError, "MoveFile: error (%s).", (LPCTSTR)m_lastErrorText);
    return FALSE;
}

BOOL CPrintSvcClient::CopyFile(LPCTSTR source, LPCTSTR destination)
{
    QV_LOG(m_log, LogLevelInfo, "Copying remote file '%s' to remote file '%s'...", OrEmpty(source),
           OrEmpty(destination));
    if (CopyRemoteFile(source, destination))
        return TRUE;
    QV_LOG(m_log, LogLevelError, "CopyFile: error (%s).", (LPCTSTR)m_lastErrorText);
    return FALSE;
}

BOOL CPrintSvcClient::DeleteFile(LPCTSTR remotePath)
{
    QV_LOG(m_log, LogLevelInfo, "Deleting remote file '%s'...", OrEmpty(remotePath));
    if (DeleteRemoteFile(remotePath))
        return TRUE;
    QV_LOG(m_log, LogLevelError, "DeleteFile: error (%s).", (LPCTSTR)m_lastErrorText);
    return FALSE;
}

// Prints a local file unchanged through a printer on the service's machine. The steps depend on
// each other: open the printer, start the document, send the data, end the document, close the
// printer. dataBytes receives the file bytes sent, even when a later step fails.
BOOL CPrintSvcClient::RAWPrintFile(LPCTSTR userName, LPCTSTR localPath, LPCTSTR printerName,
                                   LPCTSTR documentName, DWORD* dataBytes)
{
    if (dataBytes)
        *dataBytes = 0;
    CFile file;
    if (!OpenLocalFile(file, localPath, CFile::modeRead | CFile::shareDenyNone, "open", m_lastErrorText)) {
        QV_LOG(m_log, LogLevelError, "RAWPrintFile:open local file error (%s)", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "RAWPrintFile:printing file '%s' on printer '%s'...", localPath,
           OrEmpty(printerName));
    if (!OpenWinPrinter(userName, printerName)) {
        QV_LOG(m_log, LogLevelError, "RAWPrintFile:open printer error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    if (!StartDocWinPrinter(documentName)) {
        QV_LOG(m_log, LogLevelError, "RAWPrintFile:start doc printer error (%s).", (LPCTSTR)m_lastErrorText);
        // CloseWinPrinter may put its own error in m_lastErrorText, so the reason the document did
        // not start is saved and put back for the caller.
        const CString reason = m_lastErrorText;
        CloseWinPrinter();
        m_lastErrorText = reason;
        return FALSE;
    }
    // Local counters are needed for the ratio in the log line, since dataBytes may be NULL. With
    // 1000 bytes read and 400 sent the ratio is 40.00%.
    DWORD data = 0, sent = 0;
    const BOOL result = SendFileChunks(file, PrintSvcWriteWinPrinter, &data, &sent);
    if (dataBytes)
        *dataBytes = data;
    if (!result)
        QV_LOG(m_log, LogLevelError, "RAWPrintFile:write printer error (%s).", (LPCTSTR)m_lastErrorText);
    QV_LOG(m_log, LogLevelInfo, "RAWPrintFile:file's data printed (%u read/%u sent [ratio:%0.2lf%%]).", data, sent,
           Ratio(sent, data));
    // Runs even after a failed write, so that a started document is ended; the write's failure is
    // then returned through result.
    if (!EndDocWinPrinter()) {
        QV_LOG(m_log, LogLevelError, "RAWPrintFile:end doc printer error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    if (!CloseWinPrinter()) {
        QV_LOG(m_log, LogLevelError, "RAWPrintFile:close printer error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    return result;
}

// Sends a local file to a printer that the service reaches at host and port. There is no document
// to start or end, unlike in RAWPrintFile: open, write and close are the whole sequence.
BOOL CPrintSvcClient::NetPrintFile(LPCTSTR localPath, LPCTSTR host, LPCTSTR port, DWORD* dataBytes,
                                   DWORD* wireBytes)
{
    if (dataBytes)
        *dataBytes = 0;
    CFile file;
    if (!OpenLocalFile(file, localPath, CFile::modeRead | CFile::shareDenyNone, "open", m_lastErrorText)) {
        QV_LOG(m_log, LogLevelError, "NetPrintFile:open local file error (%s)", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "NetPrintFile:printing file '%s' on '%s:%s'...", localPath, OrEmpty(host),
           OrEmpty(port));
    if (!OpenNetPrinter(host, port)) {
        QV_LOG(m_log, LogLevelError, "NetPrintFile:open printer error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    const BOOL result = SendFileChunks(file, PrintSvcWriteNetPrinter, dataBytes, wireBytes);
    if (!result)
        QV_LOG(m_log, LogLevelError, "NetPrintFile:write printer error (%s).", (LPCTSTR)m_lastErrorText);
    if (!CloseNetPrinter()) {
        QV_LOG(m_log, LogLevelError, "NetPrintFile:close printer error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    return result;
}

// Prints in two requests: PutFile places the PDF in the service's work directory, then
// SendPDFPrint names that copy. If the put fails, no print request is made.
BOOL CPrintSvcClient::PDFPrintFile(LPCTSTR userName, LPCTSTR localPdfPath, LPCTSTR printerName, DWORD copies,
                                   DWORD* dataBytes)
{
    const CString local(OrEmpty(localPdfPath));
    // ReverseFind gives -1 when there is no backslash, so Mid starts at 0 and keeps the whole
    // name; for "C:\a\b.pdf" it starts at 5 and gives "b.pdf".
    const CString fileName = local.Mid(local.ReverseFind('\\') + 1);
    // The service expands its work directory's variable itself.
    CString remote;
    remote.Format("%%%s%%\\%s-%s", "QUORVANESVCWORKDIR", OrEmpty(userName), (LPCTSTR)fileName);
    QV_LOG(m_log, LogLevelInfo, "PDFPrintFile:putting file '%s' to '%s' with username:'%s'...", (LPCTSTR)local,
           (LPCTSTR)remote, OrEmpty(userName));
    if (!PutFile(local, remote, dataBytes)) {
        QV_LOG(m_log, LogLevelError, "PDFPrintFile: put file error (%s)", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    if (!SendPDFPrint(userName, remote, printerName, copies)) {
        QV_LOG(m_log, LogLevelError, "PDFPrintFile: sending PDFPrint error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "PDFPrintFile:PDFPrint to '%s' ok!", OrEmpty(printerName));
    return TRUE;
}

// Splits the reply "version|file date|computer|up time" into its fields, where GetVersionText
// returns the same reply raw.
BOOL CPrintSvcClient::GetVersion(CString& version, CString& fileDate, CString& computerName, DWORD& upTime)
{
    BOOL closed = FALSE;
    if (!Request(PrintSvcGetVersion, NULL, 0, closed) || closed) {
        QV_LOG(m_log, LogLevelError, "GetVersion: error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    int command = PrintSvcNoCommand;
    const CStringSplitter fields(ReadReplyText(command), '|');
    version = fields.GetAt(0);
    fileDate = fields.GetAt(1);
    computerName = fields.GetAt(2);
    // The up time is the fourth field; a reply with three fields or fewer gives 0.
    upTime = fields.GetSize() > 3 ? (DWORD)ToSigned(fields.GetAt(3)) : 0;
    QV_LOG(m_log, LogLevelDebug, "Version:'%s', FileDate:'%s', RemoteComputerName:'%s', UpTime:%u",
           (LPCTSTR)version, (LPCTSTR)fileDate, (LPCTSTR)computerName, upTime);
    return TRUE;
}

// Asks the service to exit. A refusal comes back as an ordinary reply with another command, and
// its text is added to the error.
BOOL CPrintSvcClient::RemoteExit(DWORD exitCode, DWORD restartHidden)
{
    QV_LOG(m_log, LogLevelInfo, "Requesting for remote exiting (ExitCode:%u,RestartHidden:%u)...", exitCode,
           restartHidden);
    CString text;
    text.Format("%u|%u", exitCode, restartHidden);
    BOOL closed = FALSE;
    BOOL ok = Request(PrintSvcRemoteExit, text, PRINT_SVC_MAX_REQUEST_TEXT, closed) && !closed;
    if (ok) {
        int command = PrintSvcNoCommand;
        const CString reply = ReadReplyText(command);
        if (command != PrintSvcCommandOK) {
            m_lastErrorText.Format("Unable to exit (%s)", (LPCTSTR)reply);
            ok = FALSE;
        }
    }
    if (!ok)
        QV_LOG(m_log, LogLevelError, "Remote exit: error (%s).", (LPCTSTR)m_lastErrorText);
    return ok;
}

BOOL CPrintSvcClient::GetPrintersList(TPrinterArray& printers)
{
    int command = PrintSvcNoCommand;
    CString reply;
    BOOL ok = RequestText(PrintSvcGetPrintersList, NULL, 0, command, reply);
    // The request can succeed while the service refuses, so the reply's command is tested before
    // the text is parsed as a list.
    if (ok && command != PrintSvcCommandOK) {
        m_lastErrorText = "Ack KO";
        ok = FALSE;
    }
    if (!ok) {
        QV_LOG(m_log, LogLevelError, "GetPrintersList: error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelDebug, "PrintersList:'%s'", (LPCTSTR)reply);
    ParsePrintersList(printers, reply);
    return TRUE;
}

// Works like GetPrintersList but for one user, with the conditions packed into a single text.
BOOL CPrintSvcClient::GetUserPrintersList(LPCTSTR userName, LPCTSTR domain, TPrinterArray& printers,
                                          DWORD productPrintersOnly, LPCTSTR clientAddress, LPCTSTR workstation,
                                          DWORD enumFlags)
{
    CString text;
    // The order on the wire differs from that of the parameters: user, product flag, client
    // address, domain, enumeration flags, workstation. The service tells the fields apart by
    // position, so a new one cannot be slipped in between.
    text.Format("%s|%u|%s|%s|%u|%s", OrEmpty(userName), productPrintersOnly, OrEmpty(clientAddress),
                OrEmpty(domain), enumFlags, OrEmpty(workstation));
    int command = PrintSvcNoCommand;
    CString reply;
    if (!RequestText(PrintSvcGetUserPrintersList, text, PRINT_SVC_MAX_USER_PRINTERS_TEXT, command, reply)) {
        QV_LOG(m_log, LogLevelError, "GetUserPrintersList: error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    // A refusal's text is no list: read as one, it would name printers to create.
    if (command != PrintSvcCommandOK) {
        m_lastErrorText.Format("Unable to get user's printers list (%s)", (LPCTSTR)reply);
        QV_LOG(m_log, LogLevelError, "GetUserPrintersList: error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelDebug, "UserPrintersList:'%s'", (LPCTSTR)reply);
    ParsePrintersList(printers, reply);
    return TRUE;
}

BOOL CPrintSvcClient::ZOdozeVIdent(LPCTSTR identifier, LPCTSTR address, LPCTSTR port, CString& attachedPort)
{
    QV_LOG(m_log, LogLevelInfo, "Sending ZOdozeV ident with '%s:%s:%s'...", OrEmpty(identifier),
           OrEmpty(address), OrEmpty(port));
    // Each field is cut on its own, so an overlong identifier cannot push the address or port out
    // of the text. The request then passes the text's own length as the limit, which makes the
    // later cut do nothing.
    const CString text = Cut(identifier, PRINT_SVC_MAX_IDENT_FIELD) + "|" + Cut(address, PRINT_SVC_MAX_IDENT_FIELD) +
                         "|" + Cut(port, PRINT_SVC_MAX_IDENT_FIELD);
    int command = PrintSvcNoCommand;
    CString reply;
    BOOL ok = RequestText(PrintSvcZOdozeVIdent, text, text.GetLength(), command, reply);
    if (ok && command != PrintSvcCommandOK) {
        m_lastErrorText.Format("Error while processing ZOdozeVIdent (%s)", (LPCTSTR)reply);
        ok = FALSE;
    }
    if (!ok) {
        const CString reason = m_lastErrorText;
        m_lastErrorText.Format("ZOdozeVIdent: error (%s).", (LPCTSTR)reason);
        m_log->LogError(m_lastErrorText);
        return FALSE;
    }
    // On success the reply's text is the attached port itself. attachedPort is not touched on the
    // failure paths.
    attachedPort = reply;
    QV_LOG(m_log, LogLevelDebug, "QuorvaneS attached port:'%s'", (LPCTSTR)attachedPort);
    return TRUE;
}

// Runs a command on the service's machine. Success means that the service answered OK; its reply
// text is only logged and not returned.
BOOL CPrintSvcClient::ExecuteCommand(LPCTSTR command, LPCTSTR parameters, int wait, UINT show)
{
    QV_LOG(m_log, LogLevelInfo, "Executing command '%s'[%s] (Wait:%u, Show:%u)...", OrEmpty(command),
           OrEmpty(parameters), (DWORD)wait, show);
    CString text;
    // Command and parameters have separate limits, so a long command does not cost the parameters
    // their place. show is reduced to its low 16 bits: 0x10005 goes out as 5.
    text.Format("%s|%s|%d|%u", (LPCTSTR)Cut(command, PRINT_SVC_MAX_COMMAND_TEXT),
                (LPCTSTR)Cut(parameters, PRINT_SVC_MAX_REQUEST_TEXT), wait, show & 0xFFFF);
    int replyCommand = PrintSvcNoCommand;
    CString reply;
    BOOL ok = RequestText(PrintSvcExecuteCommand, text, text.GetLength(), replyCommand, reply);
    if (ok && replyCommand != PrintSvcCommandOK) {
        m_lastErrorText.Format("Error while processing ExecuteCommand (%s)", (LPCTSTR)reply);
        ok = FALSE;
    }
    if (!ok) {
        const CString reason = m_lastErrorText;
        m_lastErrorText.Format("ExecuteCommand: error (%s).", (LPCTSTR)reason);
        m_log->LogError(m_lastErrorText);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelDebug, "ExecuteCommand response:%s", (LPCTSTR)reply);
    return TRUE;
}

// userName is assigned only once the service has answered OK, so a failed call leaves the caller's
// value alone.
BOOL CPrintSvcClient::GetUserName(CString& userName)
{
    BOOL closed = FALSE;
    BOOL ok = Request(PrintSvcGetUserName, NULL, 0, closed) && !closed;
    CString reply;
    if (ok) {
        int command = PrintSvcNoCommand;
        reply = ReadReplyText(command);
        if (command != PrintSvcCommandOK) {
            m_lastErrorText.Format("Error while processing GetUserName (%s)", (LPCTSTR)reply);
            ok = FALSE;
        }
    }
    if (!ok) {
        QV_LOG(m_log, LogLevelError, "GetUserName: error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    userName = reply;
    QV_LOG(m_log, LogLevelDebug, "UserName:'%s'", (LPCTSTR)userName);
    return TRUE;
}

BOOL CPrintSvcClient::SetUserName(LPCTSTR userName)
{
    BOOL closed = FALSE;
    // The name always goes as text: a NULL handed to Request would send a frame without data
    // instead of an empty name.
    if (!Request(PrintSvcSetUserName, OrEmpty(userName), PRINT_SVC_MAX_REQUEST_TEXT, closed)) {
        const CString reason = m_lastErrorText;
        m_lastErrorText.Format("SetUserName: error (%s).", (LPCTSTR)reason);
        m_log->LogError(m_lastErrorText);
        return FALSE;
    }
    if (closed) {
        // A hang-up leaves the caller the text it had.
        QV_LOG(m_log, LogLevelError, "SetUserName: error (%s).", (LPCTSTR)m_lastErrorText);
        return FALSE;
    }
    int command = PrintSvcNoCommand;
    const CString reply = ReadReplyText(command);
    if (command != PrintSvcCommandOK) {
        m_lastErrorText.Format("SetUserName: error (Error while processing SetUserName (%s)).", (LPCTSTR)reply);
        m_log->LogError(m_lastErrorText);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelDebug, "SetUserName:%s", (LPCTSTR)reply);
    return TRUE;
}

// Registers a user's device and reads the answer "id|last login|text##text". The later fields may
// be missing: lastLogin then keeps the caller's value and texts stays empty.
BOOL CPrintSvcClient::RegisterUser(LPCTSTR sid, LPCTSTR userName, LPCTSTR deviceId, LPCTSTR deviceText,
                                   DWORD languageId, int& registerId, CString& lastLogin, CStringArray& texts)
{
    // Cleared before the request, so after a failure the caller does not find texts of an earlier
    // call.
    texts.RemoveAll();
    CString text;
    // A Windows language identifier has 16 bits, so only those of languageId are sent.
    text.Format("%s|%s|%s|%s|%u", OrEmpty(sid), OrEmpty(userName), OrEmpty(deviceId),
                OrEmpty(deviceText), languageId & 0xFFFF);
    int command = PrintSvcNoCommand;
    CString reply;
    BOOL ok = RequestText(PrintSvcRegisterUserDevice, text, PRINT_SVC_MAX_REQUEST_TEXT, command, reply);
    if (ok && command != PrintSvcCommandOK) {
        m_lastErrorText.Format("Error while processing RegisterUser (%s)", (LPCTSTR)reply);
        ok = FALSE;
    }
    if (!ok) {
        const CString reason = m_lastErrorText;
        m_lastErrorText.Format("RegisterUser: error (%s).", (LPCTSTR)reason);
        m_log->LogError(m_lastErrorText);
        return FALSE;
    }
    const CStringSplitter fields(reply, '|');
    registerId = ToSigned(fields.GetAt(0));
    if (fields.GetSize() > 1)
        lastLogin = fields.GetAt(1);
    if (fields.GetSize() > 2) {
        // The third field is a list of its own with a double hash between entries. Empty entries
        // are dropped, so "A##B####C" gives A, B and C.
        const CStringSplitter parts(fields.GetAt(2), "##");
        for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
            if (!parts[i].IsEmpty())
                texts.Add(parts[i]);
        }
    }
    QV_LOG(m_log, LogLevelInfo, " registerId for '%s' {%s} / DeviceId:%s / RegisterId:%u / Lastlogin:%s",
           OrEmpty(userName), OrEmpty(sid), OrEmpty(deviceId), (DWORD)registerId,
           (LPCTSTR)lastLogin);
    return TRUE;
}

// Sends the same four leading fields as RegisterUser, without the language. The reply matters only
// for its command and for the text of a refusal.
BOOL CPrintSvcClient::UnregisterDevice(LPCTSTR sid, LPCTSTR userName, LPCTSTR deviceId, LPCTSTR deviceText)
{
    CString text;
    text.Format("%s|%s|%s|%s", OrEmpty(sid), OrEmpty(userName), OrEmpty(deviceId),
                OrEmpty(deviceText));
    int command = PrintSvcNoCommand;
    CString reply;
    BOOL ok = RequestText(PrintSvcUnregisterUserDevice, text, PRINT_SVC_MAX_REQUEST_TEXT, command, reply);
    if (ok && command != PrintSvcCommandOK) {
        m_lastErrorText.Format("Error while processing UnregisterDevice (%s)", (LPCTSTR)reply);
        ok = FALSE;
    }
    if (!ok) {
        const CString reason = m_lastErrorText;
        m_lastErrorText.Format("UnregisterDevice: error (%s).", (LPCTSTR)reason);
        m_log->LogError(m_lastErrorText);
        return FALSE;
    }
    return TRUE;
}

// Carries a JSON request and its reply for the registry and administration calls. Success needs
// three things in turn: the exchange itself, the OK command on the reply frame, and a true
// "result" member in the JSON. m_lastErrorText gets the reason from whichever of them failed, in
// the last case the service's own "msg".
BOOL CPrintSvcClient::JsonRequest(const CJSon& request, CJSon& reply)
{
    // cJSON_Print allocates its text, so it is copied into a CString and released at once; no
    // later return has to remember it.
    char* printed = request.GetNode() ? cJSON_Print(request.GetNode()) : nullptr;
    const CString text(OrEmpty(printed));
    cJSON_free(printed);
    QV_LOG(m_log, LogLevelDebug, "JSon request:%s", (LPCTSTR)text);
    BOOL closed = FALSE;
    // Passing 0 allows compression, unlike the short text commands, as JSON can be long and
    // repetitive. Request and reply each have to fit in one frame.
    if (!SendText(PrintSvcJsonRequest, text, NULL, 0) || !WaitForReply(m_replyTimeout, 0, closed))
        return FALSE;
    if (closed) {
        m_lastErrorText = kClosedText;
        return FALSE;
    }
    int command = PrintSvcNoCommand;
    const CString response = ReadReplyText(command);
    if (command != PrintSvcCommandOK) {
        m_lastErrorText.Format("Error while processing JSon command (%s)", (LPCTSTR)response);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelDebug, "JSon response:%s", (LPCTSTR)response);
    reply.Parse(response);
    // A reply is kept even when its result is false, so reply may hold members after a failure;
    // callers should rely on the return value.
    if (reply.GetBool("result"))
        return TRUE;
    m_lastErrorText = reply.GetString("msg");
    m_log->LogError(m_lastErrorText);
    return FALSE;
}

// Reads one registry value on the service's machine. The value comes back as text whatever
// valueType is, and value is changed only on success.
BOOL CPrintSvcClient::GetRegistryValue(HKEY root, LPCTSTR subKey, DWORD valueType, LPCTSTR valueName,
                                       REGSAM access, CString& value)
{
    QV_LOG(m_log, LogLevelInfo, "Getting registry entry for type:%u [%s/%s]...", valueType, OrEmpty(subKey),
           OrEmpty(valueName));
    CJSon request;
    request.AddString("command", "getRegistryValue");
    request.AddInt("key", RootKeyNumber(root));
    request.AddString("subKey", OrEmpty(subKey));
    request.AddInt("valueType", (int)valueType);
    request.AddString("valueName", OrEmpty(valueName));
    request.AddInt("desiredAccess", (int)access);
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FALSE;
    value = reply.GetString("value");
    QV_LOG(m_log, LogLevelInfo, " Registry value: '%s'", (LPCTSTR)value);
    return TRUE;
}

// Writes one registry value on the service's machine. As in GetRegistryValue the data travels as
// text, with valueType beside it to say what it stands for.
BOOL CPrintSvcClient::SetRegistryValue(HKEY root, LPCTSTR subKey, DWORD valueType, LPCTSTR valueName,
                                       REGSAM access, LPCTSTR value)
{
    QV_LOG(m_log, LogLevelInfo, "Setting registry entry for type:%u [%s/%s]...", valueType, OrEmpty(subKey),
           OrEmpty(valueName));
    CJSon request;
    request.AddString("command", "setRegistryValue");
    request.AddInt("key", RootKeyNumber(root));
    request.AddString("subKey", OrEmpty(subKey));
    request.AddInt("valueType", (int)valueType);
    request.AddString("valueName", OrEmpty(valueName));
    request.AddString("value", OrEmpty(value));
    request.AddInt("desiredAccess", (int)access);
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FALSE;
    QV_LOG(m_log, LogLevelInfo, " Registry value set for '%s'", OrEmpty(valueName));
    return TRUE;
}

BOOL CPrintSvcClient::GetRegistryString(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access,
                                        CString& value)
{
    return GetRegistryValue(root, subKey, REG_SZ, valueName, access, value);
}

// The number reads differ only in how the reply's decimal text becomes their type.
template <typename T>
BOOL CPrintSvcClient::GetRegistryNumber(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access,
                                        T (*convert)(LPCTSTR), T& value)
{
    CString text;
    if (!GetRegistryValue(root, subKey, REG_DWORD, valueName, access, text))
        return FALSE;
    // Reached only with an answer from the service, so value keeps the caller's default when the
    // read fails. Text without digits converts to 0.
    value = convert(text);
    return TRUE;
}

// ToUnsigned keeps the full range, so "4294967295" arrives whole; the signed reading would clamp
// it to 2147483647.
BOOL CPrintSvcClient::GetRegistryDword(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access, DWORD& value)
{
    return GetRegistryNumber(root, subKey, valueName, access, ToUnsigned, value);
}

BOOL CPrintSvcClient::GetRegistryInt(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access, int& value)
{
    return GetRegistryNumber(root, subKey, valueName, access, ToSigned, value);
}

// The value is requested as REG_DWORD and narrowed here, so only its low 16 bits are returned.
BOOL CPrintSvcClient::GetRegistryWord(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access, WORD& value)
{
    return GetRegistryNumber(root, subKey, valueName, access, ToWord, value);
}

BOOL CPrintSvcClient::SetRegistryString(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access,
                                        LPCTSTR value)
{
    return SetRegistryValue(root, subKey, REG_SZ, valueName, access, value);
}

// Written as unsigned decimal, the form ToUnsigned reads back: 0xFFFFFFFF is sent as "4294967295"
// and not as "-1".
BOOL CPrintSvcClient::SetRegistryDword(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access, DWORD value)
{
    CString text;
    text.Format("%u", value);
    return SetRegistryValue(root, subKey, REG_DWORD, valueName, access, text);
}

// Stored as a REG_DWORD, the type GetRegistryWord asks for. Widening a WORD never changes its
// value.
BOOL CPrintSvcClient::SetRegistryWord(HKEY root, LPCTSTR subKey, LPCTSTR valueName, REGSAM access, WORD value)
{
    return SetRegistryDword(root, subKey, valueName, access, (DWORD)value);
}
