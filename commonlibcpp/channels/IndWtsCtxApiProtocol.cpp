/*
 * Carries out file, directory, drive, INI and log operations on the client workstation by
 * exchanging messages over the session's virtual channel. A command fills the shared request
 * buffer and calls VCWrite, which adds the header, sends the message and, if asked, waits for an
 * ack whose payload stays in the shared reply buffer. One exchange must therefore end, and its
 * reply be copied out, before the next starts. WriteClientLog, EnumClientDrives and GetClientType
 * open and close the channel themselves; PutFile and GetFile need it already open. Failures return
 * FALSE and most leave their text in m_lastError.
 */
#include "IndWtsCtxApiProtocol.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "foundation/ErrorText.h"
#include "foundation/FileEx.h"
#include "logging/LogIf.h"
#include "platform/win32/Time.h"

// The Request and Reply buffers of format must each hold ChannelHeaderSize + PayloadSize bytes,
// because VCWrite sends and reads up to that many. The channel itself is not opened here.
CIndWtsCtxApiProtocol::CIndWtsCtxApiProtocol(const TChannelProtocolFormat& format, LPCTSTR channelName,
                                             CLogger& logger)
    : CIndWtsCtxApi(0), m_log(logger), m_channelName(channelName), m_format(format)
{
}

// Formats the text into m_lastError and returns FALSE, so that a caller can record a failure and
// leave in one statement. CString arguments need the LPCTSTR cast, since they pass through a
// variable argument list.
BOOL CIndWtsCtxApiProtocol::Fail(LPCTSTR format, ...)
{
    va_list args;
    va_start(args, format);
    m_lastError.FormatV(format, args);
    va_end(args);
    return FALSE;
}

BOOL CIndWtsCtxApiProtocol::OpenChannel(DWORD sessionId)
{
    QV_LOG(m_log, LogLevelInfo, "Trying to open virtual channel '%s'...", (LPCTSTR)m_channelName);
    if (!CIndWtsCtxApi::OpenChannel(sessionId, m_channelName)) {
        // Fetched before the log call, which could itself change the system's last error.
        m_lastError = ::GetLastErrorText();
        QV_LOG(m_log, LogLevelError, "Unable to open virtual channel (%s)", (LPCTSTR)m_lastError);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "Virtual channel '%s' opened.", (LPCTSTR)m_channelName);
    return TRUE;
}

BOOL CIndWtsCtxApiProtocol::CloseChannel()
{
    QV_LOG(m_log, LogLevelInfo, "Trying to close virtual channel '%s'...", (LPCTSTR)m_channelName);
    if (!CIndWtsCtxApi::CloseChannel()) {
        m_lastError = ::GetLastErrorText();
        QV_LOG(m_log, LogLevelError, "ChannelClose: Unable to close virtual channel (%s)", (LPCTSTR)m_lastError);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "Virtual channel '%s' closed.", (LPCTSTR)m_channelName);
    return TRUE;
}

// Sends one message whose payload the caller has already put in the request buffer. Without
// wantAck, TRUE means only that the bytes went into the channel; whether the station carried out
// the command stays unknown. With wantAck, TRUE means that a well-formed reply came back and was
// an ack, with m_replyLength bytes of payload.
BOOL CIndWtsCtxApiProtocol::VCWrite(WORD command, DWORD payloadLength, BOOL wantAck)
{
    // Checked before the header is built, because the length must fit both the buffer and the
    // header's WORD field.
    if (payloadLength > m_format.PayloadSize)
        return Fail("Request of %u bytes is larger than the %u bytes of a payload", payloadLength,
                    m_format.PayloadSize);
    // The header goes in front of the payload in the same buffer, so that one channel write
    // carries both.
    PutChannelHeader(m_format.Request, TChannelHeader{m_format.Marker, WORD(wantAck ? 1 : 0), command,
                                                      WORD(payloadLength)});
    QV_LOG(m_log, LogLevelDebug, "VCWrite: command:%s, wantack:%s, data length:%u.",
           GetChannelCommandName(m_format.Protocol, command), wantAck ? "yes" : "no", payloadLength);
    DWORD written = 0;
    if (!WriteChannel(m_format.Request, ChannelHeaderSize + payloadLength, written)) {
        Fail("Unable to write to virtual channel '%s' (%s)", (LPCTSTR)m_channelName, ::GetLastErrorText());
        QV_LOG(m_log, LogLevelDebug, "VCWrite msg:%s", (LPCTSTR)m_lastError);
        return FALSE;
    }
    // Leaves before m_replyLength is touched: after a command without ack it still describes an
    // earlier exchange, so it must not be used as this command's result.
    if (!wantAck) {
        QV_LOG(m_log, LogLevelDebug, "VCWrite: end.");
        return TRUE;
    }
    QV_LOG(m_log, LogLevelDebug, "VCWrite: waiting for ack...");
    QV_LOG(m_log, LogLevelDebug, "VC read with time out:%u sec...", m_readTimeOut);
    // Cleared before the read, so that a time-out or a malformed reply cannot leave the length of
    // an earlier answer behind.
    m_replyLength = 0;
    DWORD bytesRead = 0;
    // m_readTimeOut is in seconds and ReadChannel takes milliseconds: 5 becomes 5000. The size
    // passed is the largest reply possible, a header and a full payload.
    if (!ReadChannel(m_readTimeOut * 1000, m_format.Reply, ChannelHeaderSize + m_format.PayloadSize, bytesRead)) {
        m_lastReplySize = 0;
        Fail("Unable to read in virtual channel (%s)", ::GetLastErrorText());
        QV_LOG(m_log, LogLevelError, "VCWrite unable to read in channel msg:%s", (LPCTSTR)m_lastError);
        return FALSE;
    }
    TChannelHeader reply;
    CString problem;
    // Compares what the header announces with the bytes that really arrived. The outcome is kept
    // until after the debug lines, so that a bad reply is logged with its figures too.
    BOOL wellFormed = CheckChannelReply(m_format.Reply, bytesRead, m_format.PayloadSize, reply, problem);
    QV_LOG(m_log, LogLevelDebug, "VirtualChannelRead %d bytes (offset:%u, ulRead:%u, wDatasSize:%u, HeaderSize:%u)",
           int(bytesRead), 0u, bytesRead, unsigned(reply.Length), ChannelHeaderSize);
    QV_LOG(m_log, LogLevelDebug, "VCWrite: %d bytes read sizeof(HDR)=%u, Payload:%u, ACK=%d", int(bytesRead),
           ChannelHeaderSize, unsigned(reply.Length), int(reply.Ack));
    m_lastReplySize = WORD(bytesRead);
    if (!wellFormed) {
        // Taking the announced length would copy bytes that are not the reply's.
        Fail("Invalid reply in virtual channel (%s)", (LPCTSTR)problem);
        QV_LOG(m_log, LogLevelError, "VCWrite msg:%s", (LPCTSTR)m_lastError);
        return FALSE;
    }
    // Set only once the reply has passed the check, since later copies from the reply buffer use
    // this length.
    m_replyLength = reply.Length;
    if (reply.Ack == ChannelAck) {
        QV_LOG(m_log, LogLevelDebug, "VCWrite: end.");
        return TRUE;
    }
    // Any other ack value is a refusal, and its payload is the station's explanation. It is
    // extracted here, while m_replyLength still gives its extent.
    CString text = GetChannelReplyText(ReplyPayload(), m_replyLength);
    if (m_format.Protocol == EChannelProtocol::QorPrt) {
        m_lastError = "Station sent a NACK (" + text + ")";
    } else {
        // Removes line ends from the tail, because this text is later placed inside the
        // parentheses of longer messages.
        text.TrimRight("\r\n");
        m_lastError = text;
    }
    // The explanation has been copied, and zero keeps it from being taken for the data of a
    // successful reply.
    m_replyLength = 0;
    QV_LOG(m_log, LogLevelError, "VCWrite msg:%s", (LPCTSTR)m_lastError);
    return FALSE;
}

// Returns the payload length to hand to VCWrite; the text is bounded by PayloadSize.
DWORD CIndWtsCtxApiProtocol::PutPayloadText(LPCTSTR text)
{
    return PutChannelText(RequestPayload(), m_format.PayloadSize, text);
}

// Waits for the ack, so a refusal by the station is reported as FALSE with its text in
// m_lastError.
BOOL CIndWtsCtxApiProtocol::SendText(WORD command, LPCTSTR text)
{
    return VCWrite(command, PutPayloadText(text), TRUE);
}

// Sends raw bytes without waiting for an ack, which spares a round trip for each block of a file.
BOOL CIndWtsCtxApiProtocol::SendData(WORD command, const BYTE* data, DWORD size)
{
    // VCWrite makes the same check, but it would come after the copy below had already overrun the
    // request buffer.
    if (size > m_format.PayloadSize)
        return Fail("Unable to send %u bytes: a block holds at most %u", size, m_format.PayloadSize);
    // An empty block skips the copy, so data may be null when size is 0.
    if (size)
        memcpy(RequestPayload(), data, size);
    return VCWrite(command, size, FALSE);
}

// Checks the last reply before its fields are read. Fixed records use exact; the other callers
// accept a longer reply and read only its first bytes. With size 4 and a reply of 6 bytes, exact
// fails and the looser test passes.
BOOL CIndWtsCtxApiProtocol::RequireReplyLength(DWORD size, BOOL exact)
{
    if (exact ? m_replyLength == size : m_replyLength >= size)
        return TRUE;
    return Fail("Datas' size returned is different from expected (%d != %d)", int(m_replyLength), int(size));
}

// Asks a question about a path and takes the answer from the first four reply bytes, low byte
// first. flag is also 0 on failure, so the return value must be looked at to tell "no" from "not
// answered".
BOOL CIndWtsCtxApiProtocol::SendFlagQuery(WORD command, LPCTSTR path, DWORD& flag)
{
    flag = 0;
    if (!SendText(command, path) || !RequireReplyLength(4, FALSE))
        return FALSE;
    flag = GetLittleEndian32(ReplyPayload());
    return TRUE;
}

BOOL CIndWtsCtxApiProtocol::GetClientVersion(CString& version)
{
    QV_LOG(m_log, LogLevelDebug, "Command:GetClientVersion...");
    if (!VCWrite(ChannelCmdGetVersion, 0, TRUE))
        return FALSE;
    version = ReplyText();
    return TRUE;
}

BOOL CIndWtsCtxApiProtocol::CreateFile(LPCTSTR path)
{
    QV_LOG(m_log, LogLevelDebug, "Command:CreateFile '%s'...", path);
    return SendText(ChannelCmdFileCreate, path);
}

// Reading, size, time and close commands carry no path: they act on the file that this command, or
// CreateFile, has opened on the station. That fixes the order of calls in GetFile and PutFile.
BOOL CIndWtsCtxApiProtocol::OpenFile(LPCTSTR path)
{
    QV_LOG(m_log, LogLevelDebug, "Command:OpenFile '%s'...", path);
    return SendText(ChannelCmdFileOpen, path);
}

BOOL CIndWtsCtxApiProtocol::CloseFile()
{
    QV_LOG(m_log, LogLevelDebug, "Command:CloseFile");
    return VCWrite(ChannelCmdFileClose, 0, FALSE);
}

BOOL CIndWtsCtxApiProtocol::WriteFile(const BYTE* data, DWORD size)
{
    QV_LOG(m_log, LogLevelDebug, "Command:WriteFile %d bytes", int(size));
    return SendData(ChannelCmdFileWrite, data, size);
}

// Reads at an explicit offset, so the caller advances it between calls. buffer must hold
// largestSize bytes; sizeRead is 0 on failure, and on success may be less than was asked for.
BOOL CIndWtsCtxApiProtocol::ReadFile(BYTE* buffer, DWORD offset, WORD largestSize, DWORD& sizeRead)
{
    QV_LOG(m_log, LogLevelDebug, "Command:ReadFile from offset %u, %d bytes max", offset, int(largestSize));
    sizeRead = 0;
    // The request is six bytes: the offset in four, then the size in two, both low byte first.
    // Offset 4096 and size 1000 go out as 00 10 00 00 E8 03.
    PutLittleEndian32(RequestPayload(), offset);
    PutLittleEndian16(RequestPayload() + 4, largestSize);
    if (!VCWrite(ChannelCmdFileRead, 6, TRUE))
        return FALSE;
    // A reply can be a valid payload and still exceed what was asked for; copying it would write
    // past the end of buffer.
    if (m_replyLength > largestSize)
        return Fail("Reply of %u bytes to a read of at most %u bytes", unsigned(m_replyLength), unsigned(largestSize));
    memcpy(buffer, ReplyPayload(), m_replyLength);
    sizeRead = m_replyLength;
    return TRUE;
}

BOOL CIndWtsCtxApiProtocol::DeleteFile(LPCTSTR path)
{
    QV_LOG(m_log, LogLevelDebug, "Command:DeleteFile %s", path);
    return SendText(ChannelCmdFileDelete, path);
}

// Sends three time records one after the other, in the order creation, last access, last write;
// GetFileTime reads them back in the same order. There is no ack, so a refusal by the station goes
// unnoticed.
BOOL CIndWtsCtxApiProtocol::SetFileTime(const SYSTEMTIME& creation, const SYSTEMTIME& lastAccess,
                                        const SYSTEMTIME& lastWrite)
{
    QV_LOG(m_log, LogLevelDebug, "Command:SetFileTime");
    PutChannelTime(RequestPayload(), creation);
    PutChannelTime(RequestPayload() + ChannelTimeRecordSize, lastAccess);
    PutChannelTime(RequestPayload() + 2 * ChannelTimeRecordSize, lastWrite);
    return VCWrite(ChannelCmdFileSetTime, ChannelTimesSize, FALSE);
}

BOOL CIndWtsCtxApiProtocol::GetFileTime(SYSTEMTIME& creation, SYSTEMTIME& lastAccess, SYSTEMTIME& lastWrite)
{
    QV_LOG(m_log, LogLevelDebug, "Command:GetFileTime");
    if (!VCWrite(ChannelCmdFileGetTime, 0, TRUE) || !RequireReplyLength(ChannelTimesSize, FALSE))
        return FALSE;
    creation = GetChannelTime(ReplyPayload());
    lastAccess = GetChannelTime(ReplyPayload() + ChannelTimeRecordSize);
    lastWrite = GetChannelTime(ReplyPayload() + 2 * ChannelTimeRecordSize);
    return TRUE;
}

BOOL CIndWtsCtxApiProtocol::GetFileSize(DWORD& first, DWORD& size)
{
    QV_LOG(m_log, LogLevelDebug, "Command:GetFileSize");
    if (!VCWrite(ChannelCmdFileGetSize, 0, TRUE) || !RequireReplyLength(8, FALSE))
        return FALSE;
    // Both values come high byte first, unlike the other integers of these commands: 00 00 20 00
    // is 8192.
    first = GetBigEndian32(ReplyPayload());
    size = GetBigEndian32(ReplyPayload() + 4);
    return TRUE;
}

BOOL CIndWtsCtxApiProtocol::IsFileExist(LPCTSTR path, DWORD& exists)
{
    QV_LOG(m_log, LogLevelDebug, "Command:IsFileExist %s", path);
    if (!SendFlagQuery(ChannelCmdFileExists, path, exists))
        return FALSE;
    QV_LOG(m_log, LogLevelDebug, "IsFileExist ? %s", exists ? "yes" : "no");
    return TRUE;
}

BOOL CIndWtsCtxApiProtocol::CreateDirectory(LPCTSTR path)
{
    QV_LOG(m_log, LogLevelDebug, "Command:CreateDirectory %s", path);
    return SendText(ChannelCmdDirCreate, path);
}

BOOL CIndWtsCtxApiProtocol::RemoveDirectory(LPCTSTR path)
{
    QV_LOG(m_log, LogLevelDebug, "Command:RemoveDirectory %s", path);
    return SendText(ChannelCmdDirRemove, path);
}

BOOL CIndWtsCtxApiProtocol::IsDirectoryExist(LPCTSTR path, DWORD& exists)
{
    QV_LOG(m_log, LogLevelDebug, "Command:IsDirectoryExist %s", path);
    if (!SendFlagQuery(ChannelCmdDirExists, path, exists))
        return FALSE;
    QV_LOG(m_log, LogLevelDebug, "IsDirectoryExist ? %s", exists ? "yes" : "no");
    return TRUE;
}

// record must have room for ChannelDrivesRecordSize bytes. The reply must match that size exactly,
// because it is copied whole as one fixed record.
BOOL CIndWtsCtxApiProtocol::EnumDrives(BYTE* record)
{
    QV_LOG(m_log, LogLevelDebug, "Command:EnumDrives");
    if (!SendText(ChannelCmdEnumDrives, "") || !RequireReplyLength(ChannelDrivesRecordSize, TRUE))
        return FALSE;
    memcpy(record, ReplyPayload(), ChannelDrivesRecordSize);
    return TRUE;
}

BOOL CIndWtsCtxApiProtocol::WriteLog(DWORD level, LPCTSTR text)
{
    QV_LOG(m_log, LogLevelDebug, "Command:WriteClientLog:%s", text);
    PutLittleEndian32(RequestPayload(), level);
    // The level takes the first four payload bytes, so the text gets four fewer than PayloadSize
    // and the four are added back to the length sent.
    const DWORD length = 4 + PutChannelText(RequestPayload() + 4, m_format.PayloadSize - 4, text);
    return VCWrite(ChannelCmdWriteLog, length, FALSE);
}

BOOL CIndWtsCtxApiProtocol::GetClientIniParameter(LPCTSTR name, CString& value)
{
    QV_LOG(m_log, LogLevelDebug, "Command:GetClientIniParameter '%s'...", name);
    CString text;
    // The name is ended by '^': Lang is sent as "Lang^".
    text.Format("%s^", name);
    if (!SendText(ChannelCmdGetIniParameter, text))
        return FALSE;
    value = ReplyText();
    if (m_format.Protocol == EChannelProtocol::QorPrt)
        QV_LOG(m_log, LogLevelDebug, "Command:GetClientIniParameter returns: Value:%s", (LPCTSTR)value);
    else
        QV_LOG(m_log, LogLevelInfo, "GetClientIniParameter returns: Value:%s", (LPCTSTR)value);
    return TRUE;
}

BOOL CIndWtsCtxApiProtocol::SetClientIniParameter(LPCTSTR name, LPCTSTR value)
{
    QV_LOG(m_log, LogLevelDebug, "Command:SetClientIniParameter '%s/%s'...", name, value);
    CString text;
    // Name and value go unescaped, each ended by '^': Lang and fr give "Lang^fr^".
    text.Format("%s^%s^", name, value);
    if (!SendText(ChannelCmdSetIniParameter, text))
        return FALSE;
    if (m_format.Protocol == EChannelProtocol::QorPrt)
        QV_LOG(m_log, LogLevelDebug, "Command:SetClientIniParameter returns: %s", (LPCTSTR)ReplyText());
    else
        QV_LOG(m_log, LogLevelInfo, "SetClientIniParameter returns: %s", (LPCTSTR)ReplyText());
    return TRUE;
}

// Gives the same text to the caller and to m_lastError. Callers build text from m_lastError
// beforehand, since it is replaced here.
void CIndWtsCtxApiProtocol::ReportFailure(LPCTSTR operation, const CString& text, CString& errorText)
{
    m_lastError = text;
    errorText = text;
    QV_LOG(m_log, LogLevelError, "Command:%s msg:%s", operation, (LPCTSTR)text);
}

namespace {

// Milliseconds since start, at least 1 because the callers divide by it. The unsigned subtraction
// stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives 32.
DWORD ElapsedSince(DWORD start)
{
    const DWORD elapsed = GetTickCount() - start;
    return elapsed ? elapsed : 1;
}

} // namespace

// Holds the sender back until the average rate since start has fallen to speed, counted in tenths
// of a byte per millisecond; 0 means no limit. The division comes first and drops the fraction:
// with speed 50 the quotient may be at most 5, so 64000 bytes wait until 10667 ms have passed.
void CIndWtsCtxApiProtocol::PaceAfterBlock(DWORD speed, DWORD start, DWORD total)
{
    while (speed && (total / ElapsedSince(start)) * 10 > speed)
        Sleep(1);
}

// The same limit, but multiplying before dividing keeps the tenths: with speed 50, 64000 bytes
// wait until 12550 ms have passed instead of 10667.
void CIndWtsCtxApiProtocol::PaceBeforeBlock(DWORD speed, DWORD start, DWORD sent)
{
    while (speed && (sent * 10) / ElapsedSince(start) > speed)
        Sleep(1);
}

namespace {

// The local file is read and written in blocks of many payloads: a system
// call for each payload would cost more than its message on the channel.
const DWORD PayloadsPerFileBlock = 64;

// Changes only the representation; the time remains in UTC.
SYSTEMTIME ToSystemTime(const FILETIME& time)
{
    SYSTEMTIME system = {};
    FileTimeToSystemTime(&time, &system);
    return system;
}

// Reads the next block; FALSE with the system's text when the read fails.
BOOL ReadBlock(CFileEx& file, BYTE* buffer, UINT size, UINT& count, CString& problem)
{
    try {
        count = file.Read(buffer, size);
        return TRUE;
    } catch (CFileException* e) {
        // The system code is read before Delete, which destroys the exception. MFC throws it by
        // pointer, so the handler has to release it.
        problem = GetSystemErrorText(DWORD(e->m_lOsError));
        e->Delete();
        count = 0;
        return FALSE;
    }
}

BOOL WriteBlock(CFileEx& file, const BYTE* buffer, UINT size, CString& problem)
{
    try {
        file.Write(buffer, size);
        return TRUE;
    } catch (CFileException* e) {
        problem = GetSystemErrorText(DWORD(e->m_lOsError));
        e->Delete();
        return FALSE;
    }
}

} // namespace

// Copies a local file to the workstation. The blocks go out without ack, so success is judged by
// the local sends and by a final question whether the file exists there. After a failed block the
// remaining steps still run, so that the remote file gets closed; errorText then holds the last
// failure reported.
BOOL CIndWtsCtxApiProtocol::PutFile(LPCTSTR localPath, LPCTSTR workstationPath, DWORD speed, CString& errorText)
{
    QV_LOG(m_log, LogLevelInfo, "Command:PutFile %s --> %s speed:%u", localPath, workstationPath, speed);
    CString text;
    CFileEx local;
    // Opened before the remote file is created, so that a missing source leaves nothing on the
    // workstation.
    if (!local.Open(localPath, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) {
        text.Format("Unable to open source file '%s' (%s)", localPath, ::GetLastErrorText());
        ReportFailure("PutFile", text, errorText);
        return FALSE;
    }
    if (!CreateFile(workstationPath)) {
        text.Format("Unable to create remote file '%s' (%s)", workstationPath, (LPCTSTR)m_lastError);
        ReportFailure("PutFile", text, errorText);
        return FALSE;
    }
    BOOL result = TRUE;
    const DWORD payloadSize = m_format.PayloadSize;
    const DWORD blockSize = payloadSize * PayloadsPerFileBlock;
    std::unique_ptr<BYTE[]> block(new BYTE[blockSize]);
    const DWORD start = GetTickCount();
    DWORD total = 0;
    for (BOOL last = FALSE; !last && result;) {
        UINT count = 0;
        CString problem;
        if (!ReadBlock(local, block.get(), blockSize, count, problem)) {
            text.Format("Unable to read source file '%s' (%s)", localPath, (LPCTSTR)problem);
            ReportFailure("PutFile", text, errorText);
            result = FALSE;
            break;
        }
        // A short read marks the end of the file. With payloads of 1000 bytes a block is 64000,
        // and a file of 130000 bytes is read as 64000, 64000 and 2000. A file of exactly 64000
        // needs a second read, which returns 0 and sends nothing.
        last = count < blockSize;
        for (UINT sent = 0; sent < count;) {
            const DWORD piece = std::min<DWORD>(payloadSize, count - sent);
            if (!WriteFile(block.get() + sent, piece)) {
                text.Format("Unable to write remote file (%s)", (LPCTSTR)m_lastError);
                ReportFailure("PutFile", text, errorText);
                result = FALSE;
                // Leaves only the inner loop; result being FALSE ends the outer one.
                break;
            }
            sent += piece;
            total += piece;
            PaceAfterBlock(speed, start, total);
        }
    }
    QV_LOG(m_log, LogLevelInfo, "Command:PutFile: remote file written %u total bytes.", total);

    FILETIME creation = {}, lastAccess = {}, lastWrite = {};
    local.GetFileTime(&creation, &lastAccess, &lastWrite);
    // Must come before CloseFile, as the command names no file and applies to the one that is
    // open.
    if (!SetFileTime(ToSystemTime(creation), ToSystemTime(lastAccess), ToSystemTime(lastWrite))) {
        text.Format("Unable to set remote file time (%s)", (LPCTSTR)m_lastError);
        ReportFailure("PutFile", text, errorText);
        result = FALSE;
    }
    if (!CloseFile()) {
        text.Format("Unable to close remote file (%s)", (LPCTSTR)m_lastError);
        ReportFailure("PutFile", text, errorText);
        result = FALSE;
    }
    DWORD exists = 0;
    // This question is acknowledged, unlike the writes, times and close before it, so it also
    // shows that the station still answers.
    const BOOL asked = IsFileExist(workstationPath, exists);
    if (!asked) {
        text.Format("Unable to determine if file exists (%s)", (LPCTSTR)m_lastError);
        ReportFailure("PutFile", text, errorText);
    }
    if (!asked || !exists) {
        ReportFailure("PutFile", "Remote file was not created on remote station", errorText);
        result = FALSE;
    }
    local.Close();
    QV_LOG(m_log, LogLevelInfo, "Command:PutFile ended.");
    return result;
}

// Copies a workstation file, or its last tailLength bytes, to a local one. Remote data is fetched
// one payload at a time and gathered into larger local writes. An existing local file is emptied
// before the remote one is opened, so it is lost even if that open fails.
BOOL CIndWtsCtxApiProtocol::GetFile(LPCTSTR workstationPath, LPCTSTR localPath, DWORD tailLength, DWORD speed,
                                    CString& errorText)
{
    QV_LOG(m_log, LogLevelDebug, "Command:GetFile %s --> %s speed:%u", workstationPath, localPath, speed);
    CString text;
    CFileEx local;
    if (!local.Open(localPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        text.Format("Unable to create local file '%s' (%s)", localPath, ::GetLastErrorText());
        ReportFailure("GetFile", text, errorText);
        return FALSE;
    }
    if (!OpenFile(workstationPath)) {
        text.Format("Unable to open remote file '%s' (%s)", workstationPath, (LPCTSTR)m_lastError);
        ReportFailure("GetFile", text, errorText);
        return FALSE;
    }
    DWORD first = 0, size = 0;
    if (!GetFileSize(first, size)) {
        text.Format("Unable to get file size for '%s' (%s)", localPath, (LPCTSTR)m_lastError);
        ReportFailure("GetFile", text, errorText);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelDebug, "Command:GetFile: File size: %u", size);
    // A tailLength of 0, or one not smaller than the file, takes everything. With size 100000 and
    // tailLength 8192 reading starts at 91808. The size serves only for this; the loop below ends
    // on a short reply.
    DWORD offset = tailLength && tailLength < size ? size - tailLength : 0;
    QV_LOG(m_log, LogLevelDebug, "Command:GetFile Offset is %u", offset);

    BOOL result = TRUE;
    const DWORD payloadSize = m_format.PayloadSize;
    const DWORD blockSize = payloadSize * PayloadsPerFileBlock;
    std::unique_ptr<BYTE[]> block(new BYTE[blockSize]);
    const DWORD start = GetTickCount();
    DWORD total = 0;
    DWORD gathered = 0;
    CString problem;
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(block.get() + gathered, offset, WORD(payloadSize), count)) {
            // What came before the failure is kept, as it would have been
            // written already.
            if (gathered && !WriteBlock(local, block.get(), gathered, problem))
                text.Format("Unable to write local file '%s' (%s)", localPath, (LPCTSTR)problem);
            else
                text.Format("Unable to read remote file (%s)", (LPCTSTR)m_lastError);
            ReportFailure("GetFile", text, errorText);
            result = FALSE;
            break;
        }
        gathered += count;
        total += count;
        QV_LOG(m_log, LogLevelDebug, "ms_vc_datas_rec.wDatasSize=%d", int(count));
        // ReadFile rejects replies longer than requested, so a different count means a shorter
        // one, and thus the end. A file that is an exact multiple of the payload size ends with a
        // reply of 0 bytes.
        const BOOL last = count != payloadSize;
        // Writes out when another full payload would no longer fit. With payloads of 1000 bytes
        // and a block of 64000, 63000 gathered bytes leave room for one more read, and 64000 do
        // not.
        if (last || gathered + payloadSize > blockSize) {
            if (!WriteBlock(local, block.get(), gathered, problem)) {
                text.Format("Unable to write local file '%s' (%s)", localPath, (LPCTSTR)problem);
                ReportFailure("GetFile", text, errorText);
                result = FALSE;
                break;
            }
            gathered = 0;
        }
        if (last)
            break;
        offset += count;
        PaceAfterBlock(speed, start, total);
    }
    QV_LOG(m_log, LogLevelDebug, "Command:GetFile: local file written %u total bytes.", total);

    SYSTEMTIME creation, lastAccess, lastWrite;
    // Done after the last local write, which would otherwise replace the last-write time. Failing
    // to copy the times is only logged and does not change the result, unlike in PutFile.
    if (GetFileTime(creation, lastAccess, lastWrite)) {
        FILETIME times[3] = {};
        SystemTimeToFileTime(&creation, &times[0]);
        SystemTimeToFileTime(&lastAccess, &times[1]);
        SystemTimeToFileTime(&lastWrite, &times[2]);
        if (!local.SetFileTime(&times[0], &times[1], &times[2]))
            QV_LOG(m_log, LogLevelError, "Unable to set file time for local file '%s' (%s)", localPath,
                   ::GetLastErrorText());
    } else {
        QV_LOG(m_log, LogLevelError, "Unable to get file time for '%s' (%s)", workstationPath, (LPCTSTR)m_lastError);
    }
    if (!CloseFile()) {
        text.Format("Unable to close remote file (%s)", (LPCTSTR)m_lastError);
        ReportFailure("GetFile", text, errorText);
        result = FALSE;
    }
    local.Close();
    QV_LOG(m_log, LogLevelDebug, "Command:GetFile ended.");
    return result;
}

// Fetches at most the last 8192 bytes of the log whose path the protocol format supplies.
BOOL CIndWtsCtxApiProtocol::GetClientLogFile(LPCTSTR localPath, DWORD speed, CString& errorText)
{
    QV_LOG(m_log, LogLevelDebug, "Command:GetClientLogFile --> %s speed:%u", localPath, speed);
    return GetFile(m_format.ClientLogFile, localPath, 8192, speed, errorText);
}

// Opens the channel, sends one log line and closes again, so it must not be called while the
// channel is open for other work. If the write fails, it tries once more under a second channel
// name; a failed first open is not retried.
BOOL CIndWtsCtxApiProtocol::WriteClientLog(DWORD level, LPCTSTR text)
{
    if (!OpenChannel(CurrentSessionId))
        return FALSE;
    if (!WriteLog(level, text)) {
        // The first channel has to be closed before another is opened under the new name.
        CloseChannel();
        QV_LOG(m_log, LogLevelWarn, "Unable to write to virtual channel (%s)", (LPCTSTR)m_lastError);
        QV_LOG(m_log, LogLevelInfo, "Virtual channel '%s' not opened, trying other...", (LPCTSTR)m_channelName);
        // The name stays changed in this object, so later calls go directly to this channel.
        m_channelName = "QOROLD";
        if (!OpenChannel(CurrentSessionId))
            return FALSE;
        if (!WriteLog(level, text))
            QV_LOG(m_log, LogLevelWarn, "Unable to write to virtual channel (%s)", (LPCTSTR)m_lastError);
    }
    if (!CloseChannel()) {
        QV_LOG(m_log, LogLevelError, "Unable to close virtual channel (%s)", (LPCTSTR)m_lastError);
        return FALSE;
    }
    return TRUE;
}

// Needs a successful Startup and no open channel. record must hold ChannelDrivesRecordSize bytes
// and is filled only on success.
BOOL CIndWtsCtxApiProtocol::EnumClientDrives(DWORD sessionId, BYTE* record)
{
    QV_LOG(m_log, LogLevelDebug, "Enumerating drives on client for session ID:%u...", sessionId);
    if (!IsStarted()) {
        m_log.Error("Wts/Ctx api not started");
        return FALSE;
    }
    if (!OpenChannel(sessionId))
        return FALSE;
    const BOOL result = EnumDrives(record);
    if (!result)
        QV_LOG(m_log, LogLevelError, "EnumDrives msg:%s", (LPCTSTR)m_lastError);
    // Closed whether or not the query succeeded; a failed close does not change the result.
    CloseChannel();
    if (!result)
        QV_LOG(m_log, LogLevelError, "Unable to enum drives (%s)", (LPCTSTR)m_lastError);
    return result;
}

// Reports the client's product id through the session query of the base class, not through a
// channel command. The channel must nevertheless open first, so a session without it gives FALSE.
BOOL CIndWtsCtxApiProtocol::GetClientType(DWORD sessionId, WORD& productId)
{
    QV_LOG(m_log, LogLevelDebug, "Trying to get client type for session ID:%u...", sessionId);
    if (!IsStarted()) {
        m_log.Error("Wts/Ctx api not started");
        return FALSE;
    }
    if (!OpenChannel(sessionId))
        return FALSE;
    CString name, directory;
    DWORD buildNumber = 0;
    WORD hardwareId = 0;
    productId = 0;
    const BOOL result = GetClientInfos(name, directory, buildNumber, productId, hardwareId, sessionId);
    if (result) {
        QV_LOG(m_log, LogLevelInfo, "ClientName:%s, ClientDirectory:%s, BuildNumber:%08x, ProductID:%u, HardwareID:%u",
               (LPCTSTR)name, (LPCTSTR)directory, buildNumber, unsigned(productId), unsigned(hardwareId));
    } else {
        // Taken before CloseChannel, whose own system calls could replace the error of the query.
        m_lastError = ::GetLastErrorText();
    }
    CloseChannel();
    if (!result)
        QV_LOG(m_log, LogLevelError, "Unable to get client type (%s)", (LPCTSTR)m_lastError);
    return result;
}
