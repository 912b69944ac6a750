/*
 * Packs and unpacks the frames of the workstation channels. A sender writes the header and then
 * the payload with the Put functions. A receiver passes the reply through CheckChannelReply first
 * and reads the payload only after it returns TRUE, because the Get functions check no bounds
 * themselves. The functions share no state beyond a constant table of command names.
 */
#include "ChannelFrame.h"

#include <cstring>

namespace {

struct TCommandName {
    WORD code;
    LPCTSTR name;
    bool qorPrt;
    bool qvChan;
};

// The list is expanded from ChannelCommands.def, so a command gets its name and its protocols
// there; the two flags say in which protocol the name applies.
const TCommandName CommandNames[] = {
#define QV_CHANNEL_COMMAND(code, name, qorprt, qvchan) {code, name, qorprt != 0, qvchan != 0},
#include "ChannelCommands.def"
#undef QV_CHANNEL_COMMAND
};

void PutBigEndian16(BYTE* out, WORD value)
{
    out[0] = BYTE(value >> 8);
    out[1] = BYTE(value);
}

WORD GetBigEndian16(const BYTE* in)
{
    return WORD((in[0] << 8) | in[1]);
}

} // namespace

void PutChannelHeader(BYTE* frame, const TChannelHeader& header)
{
    PutBigEndian16(frame, header.Marker);
    PutBigEndian16(frame + 2, header.Ack);
    PutBigEndian16(frame + 4, header.Command);
    PutBigEndian16(frame + 6, header.Length);
}

TChannelHeader GetChannelHeader(const BYTE* frame)
{
    TChannelHeader header;
    header.Marker = GetBigEndian16(frame);
    header.Ack = GetBigEndian16(frame + 2);
    header.Command = GetBigEndian16(frame + 4);
    header.Length = GetBigEndian16(frame + 6);
    return header;
}

// A code must match and be enabled for the given protocol, so a command belonging to the other
// protocol alone gives the unknown text as well.
LPCTSTR GetChannelCommandName(EChannelProtocol protocol, WORD command)
{
    for (const TCommandName& entry : CommandNames) {
        if (entry.code == command && (protocol == EChannelProtocol::QorPrt ? entry.qorPrt : entry.qvChan))
            return entry.name;
    }
    return "[Unknown VC command]";
}

BOOL CheckChannelReply(const BYTE* reply, DWORD received, DWORD payloadCapacity, TChannelHeader& header,
                       CString& error)
{
    // Cleared first, so a reply that is too short leaves a header of zeros and no stale words.
    header = TChannelHeader();
    // This test has to come first: the subtraction below is unsigned and would wrap for fewer than
    // 8 bytes.
    if (received < ChannelHeaderSize) {
        error.Format("Reply of %u bytes is shorter than its header", received);
        return FALSE;
    }
    header = GetChannelHeader(reply);
    // A length beyond what came or what the buffer holds would have the
    // caller copy bytes that are not the reply's.
    if (header.Length > received - ChannelHeaderSize || header.Length > payloadCapacity) {
        error.Format("Reply announces %u payload bytes but carries %u", header.Length, received - ChannelHeaderSize);
        return FALSE;
    }
    return TRUE;
}

CString GetChannelReplyText(const BYTE* payload, DWORD length)
{
    const void* end = memchr(payload, 0, length);
    // A text without a zero byte is taken at its full length, so the sender may fill the payload
    // completely.
    DWORD count = end ? DWORD(static_cast<const BYTE*>(end) - payload) : length;
    return CString(reinterpret_cast<LPCTSTR>(payload), int(count));
}

DWORD PutChannelText(BYTE* payload, DWORD capacity, LPCTSTR text)
{
    size_t length = text ? strlen(text) : 0;
    // The capacity must be at least 1, as one byte is kept for the zero. With a capacity of 8, ten
    // characters are cut to 7 and 8 is returned.
    if (length > capacity - 1)
        length = capacity - 1;
    if (length)
        memcpy(payload, text, length);
    payload[length] = 0;
    return DWORD(length + 1);
}

void PutLittleEndian16(BYTE* out, WORD value)
{
    out[0] = BYTE(value);
    out[1] = BYTE(value >> 8);
}

void PutLittleEndian32(BYTE* out, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = BYTE(value >> (8 * i));
}

WORD GetLittleEndian16(const BYTE* in)
{
    return WORD(in[0] | (in[1] << 8));
}

DWORD GetLittleEndian32(const BYTE* in)
{
    // Widening before the shift keeps a high top byte out of an int's sign bit.
    return DWORD(in[0]) | (DWORD(in[1]) << 8) | (DWORD(in[2]) << 16) | (DWORD(in[3]) << 24);
}

DWORD GetBigEndian32(const BYTE* in)
{
    return (DWORD(in[0]) << 24) | (DWORD(in[1]) << 16) | (DWORD(in[2]) << 8) | DWORD(in[3]);
}

void PutBigEndian32(BYTE* out, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = BYTE(value >> (24 - 8 * i));
}

void PutChannelTime(BYTE* out, const SYSTEMTIME& time)
{
    // The day of the week stands before the day of the month, and GetChannelTime reads the same
    // order. Eight words make the 16 bytes of a time record.
    const WORD fields[] = {time.wYear, time.wMonth, time.wDayOfWeek, time.wDay,
                           time.wHour, time.wMinute, time.wSecond, time.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        PutLittleEndian16(out + 2 * i, fields[i]);
}

SYSTEMTIME GetChannelTime(const BYTE* in)
{
    SYSTEMTIME time;
    time.wYear = GetLittleEndian16(in);
    time.wMonth = GetLittleEndian16(in + 2);
    time.wDayOfWeek = GetLittleEndian16(in + 4);
    time.wDay = GetLittleEndian16(in + 6);
    time.wHour = GetLittleEndian16(in + 8);
    time.wMinute = GetLittleEndian16(in + 10);
    time.wSecond = GetLittleEndian16(in + 12);
    time.wMilliseconds = GetLittleEndian16(in + 14);
    return time;
}
