#pragma once
// What the two request-and-reply protocols with the workstation's client
// program share: the channel they open by name, one request written from the
// protocol's process-wide request record and its one reply read into the
// reply record, the file, directory, log and client-setting requests, and the
// file transfers built on them. The protocols differ in the header's marker,
// the payload size and the form of a refusal's text.
#include "ChannelFrame.h"
#include "IndWtsCtxApi.h"
#include "logging/Logger.h"

struct TChannelProtocolFormat {
    EChannelProtocol Protocol;
    WORD Marker;
    DWORD PayloadSize;
    // The protocol's process-wide records, each a header and a payload.
    BYTE* Request;
    BYTE* Reply;
    // The workstation path by which the client names its own log file.
    LPCTSTR ClientLogFile;
};

class CIndWtsCtxApiProtocol : public CIndWtsCtxApi
{
public:
    const CString& GetChannelName() const { return m_channelName; }
    CString GetLastErrorText() const { return m_lastError; }
    // The bytes of the last reply read; 0 after a failed read.
    WORD GetLastReplySize() const { return m_lastReplySize; }
    DWORD GetReadTimeOut() const { return m_readTimeOut; }
    void SetReadTimeOut(DWORD seconds) { m_readTimeOut = seconds; }
    DWORD GetPayloadSize() const { return m_format.PayloadSize; }

    BOOL OpenChannel(DWORD sessionId);
    BOOL CloseChannel();
    // Sends the request record's payload of the length under a header; with
    // an answer wanted, reads the one reply into the reply record.
    BOOL VCWrite(WORD command, DWORD payloadLength, BOOL wantAck);

    BOOL GetClientVersion(CString& version);
    BOOL CreateFile(LPCTSTR path);
    BOOL OpenFile(LPCTSTR path);
    BOOL CloseFile();
    BOOL WriteFile(const BYTE* data, DWORD size);
    // Fails when the reply carries more than the size asked for.
    BOOL ReadFile(BYTE* buffer, DWORD offset, WORD largestSize, DWORD& sizeRead);
    BOOL DeleteFile(LPCTSTR path);
    BOOL SetFileTime(const SYSTEMTIME& creation, const SYSTEMTIME& lastAccess, const SYSTEMTIME& lastWrite);
    BOOL GetFileTime(SYSTEMTIME& creation, SYSTEMTIME& lastAccess, SYSTEMTIME& lastWrite);
    BOOL GetFileSize(DWORD& first, DWORD& size);
    BOOL IsFileExist(LPCTSTR path, DWORD& exists);
    BOOL CreateDirectory(LPCTSTR path);
    BOOL RemoveDirectory(LPCTSTR path);
    BOOL IsDirectoryExist(LPCTSTR path, DWORD& exists);
    // The reply must be the whole drives record.
    BOOL EnumDrives(BYTE* record);
    BOOL WriteLog(DWORD level, LPCTSTR text);
    BOOL GetClientIniParameter(LPCTSTR name, CString& value);
    BOOL SetClientIniParameter(LPCTSTR name, LPCTSTR value);

    // Transfers over the channel the caller has opened; speeds in Kb/s, 0
    // for no limit.
    BOOL PutFile(LPCTSTR localPath, LPCTSTR workstationPath, DWORD speed, CString& errorText);
    BOOL GetFile(LPCTSTR workstationPath, LPCTSTR localPath, DWORD tailLength, DWORD speed, CString& errorText);
    BOOL GetClientLogFile(LPCTSTR localPath, DWORD speed, CString& errorText);
    // These open and close the channel themselves.
    BOOL WriteClientLog(DWORD level, LPCTSTR text);
    BOOL EnumClientDrives(DWORD sessionId, BYTE* record);
    BOOL GetClientType(DWORD sessionId, WORD& productId);

protected:
    CIndWtsCtxApiProtocol(const TChannelProtocolFormat& format, LPCTSTR channelName, CLogger& logger);

    BYTE* RequestPayload() { return m_format.Request + ChannelHeaderSize; }
    const BYTE* ReplyPayload() const { return m_format.Reply + ChannelHeaderSize; }
    // The payload length of the last reply, checked against what arrived.
    WORD ReplyLength() const { return m_replyLength; }
    CString ReplyText() const { return GetChannelReplyText(ReplyPayload(), m_replyLength); }
    // The text with its zero byte as the whole payload, cut to fit.
    DWORD PutPayloadText(LPCTSTR text);
    // Sends a path-like text and wants an answer.
    BOOL SendText(WORD command, LPCTSTR text);
    BOOL SendFlagQuery(WORD command, LPCTSTR path, DWORD& flag);
    BOOL SendData(WORD command, const BYTE* data, DWORD size);
    // The reply must carry at least size bytes.
    BOOL RequireReplyLength(DWORD size, BOOL exact);
    // Keeps the text as the failure of a transfer, in the object and for the caller.
    void ReportFailure(LPCTSTR operation, const CString& text, CString& errorText);
    // Keeps the formatted text as the last error; FALSE.
    BOOL Fail(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
    static void PaceAfterBlock(DWORD speed, DWORD start, DWORD total);
    static void PaceBeforeBlock(DWORD speed, DWORD start, DWORD sent);

    CLogger& m_log;
    CString m_channelName;
    CString m_lastError;

private:
    const TChannelProtocolFormat& m_format;
    WORD m_lastReplySize = 0;
    WORD m_replyLength = 0;
    DWORD m_readTimeOut = 5;
};
