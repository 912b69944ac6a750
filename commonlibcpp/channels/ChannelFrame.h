#pragma once
// The frames of the two workstation channel protocols. A frame is an 8-byte
// header of four unsigned 16-bit big-endian words (marker, answer wanted or
// ACK, command, payload length) and the payload right after it; requests and
// replies each travel in one channel message. Numbers inside payloads are
// little-endian, except the file size reply's two big-endian words.
#include "platform/mfc/String.h"
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"

enum EChannelCommand : WORD {
    ChannelCmdGetVersion = 9,
    ChannelCmdFileCreate = 10,
    ChannelCmdFileOpen = 11,
    ChannelCmdFileClose = 12,
    ChannelCmdFileWrite = 13,
    ChannelCmdFileRead = 14,
    ChannelCmdFileDelete = 15,
    ChannelCmdFileSetTime = 17,
    ChannelCmdFileGetTime = 18,
    ChannelCmdFileGetSize = 19,
    ChannelCmdFileExists = 20,
    ChannelCmdDirCreate = 30,
    ChannelCmdDirRemove = 31,
    ChannelCmdDirExists = 32,
    ChannelCmdFilePrint = 60,
    ChannelCmdFileExecute = 70,
    ChannelCmdWriteLog = 80,
    ChannelCmdEnumDrives = 90,
    ChannelCmdUsbMountEnum = 91,
    ChannelCmdUsbUnmount = 92,
    ChannelCmdEnumPrinters = 120,
    ChannelCmdWinPrinterOpen = 130,
    ChannelCmdWinPrinterClose = 131,
    ChannelCmdWinPrinterWrite = 134,
    ChannelCmdNetPrinterOpen = 140,
    ChannelCmdNetPrinterClose = 141,
    ChannelCmdNetPrinterWrite = 144,
    ChannelCmdGetHttpRest = 201,
    ChannelCmdGetIniParameter = 300,
    ChannelCmdSetIniParameter = 301,
};

enum class EChannelProtocol { QorPrt, QvChan };

const DWORD ChannelHeaderSize = 8;
const WORD ChannelMarkerQorPrt = 0x0300;
const WORD ChannelMarkerQvChan = 0x0100;
const WORD ChannelAck = 1;
const DWORD QorPrtPayloadSize = 2000;
const DWORD QvChanPayloadSize = 4096;
// The drives record of EnumDrives; its fields are the client's.
const DWORD ChannelDrivesRecordSize = 104;
// The three times of FileGetTime and FileSetTime: creation, last access, last write.
const DWORD ChannelTimeRecordSize = 16;
const DWORD ChannelTimesSize = 3 * ChannelTimeRecordSize;

struct TChannelHeader {
    WORD Marker = 0;
    WORD Ack = 0;
    WORD Command = 0;
    WORD Length = 0;
};

void PutChannelHeader(BYTE* frame, const TChannelHeader& header);
TChannelHeader GetChannelHeader(const BYTE* frame);

// The name of the command in the request log line of the protocol.
LPCTSTR GetChannelCommandName(EChannelProtocol protocol, WORD command);

// Takes the header of a reply of received bytes. FALSE, with the reason in
// error, when fewer than a header arrived or the length word announces more
// than the bytes after the header or than the payload capacity: the reply's
// payload is then never read.
BOOL CheckChannelReply(const BYTE* reply, DWORD received, DWORD payloadCapacity, TChannelHeader& header,
                       CString& error);

// A reply text: the payload up to its first zero byte, never past length.
CString GetChannelReplyText(const BYTE* payload, DWORD length);

// Copies the text with its zero byte, cut to capacity - 1 characters; the
// bytes used.
DWORD PutChannelText(BYTE* payload, DWORD capacity, LPCTSTR text);

void PutLittleEndian16(BYTE* out, WORD value);
void PutLittleEndian32(BYTE* out, DWORD value);
WORD GetLittleEndian16(const BYTE* in);
DWORD GetLittleEndian32(const BYTE* in);
DWORD GetBigEndian32(const BYTE* in);
void PutBigEndian32(BYTE* out, DWORD value);

void PutChannelTime(BYTE* out, const SYSTEMTIME& time);
SYSTEMTIME GetChannelTime(const BYTE* in);
