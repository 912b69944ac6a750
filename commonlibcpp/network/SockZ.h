#pragma once
// One connection of the framed remote-operations protocol over a CSock: frames
// of a header and a payload that may be zlib-compressed and AES-256-CBC
// enciphered, sent whole and received through a state machine that hands the
// decoded data out. Every size a peer announces is checked against the
// connection's buffers before anything is copied, deciphered or inflated.
#include <memory>

#include "network/Sock.h"
#include "network/SockZFrame.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CLogger;

// a x 100 / b, 0 when b is 0.
double Percent(int a, int b);

class CSockZ : public CSock
{
public:
    // -1 asks for the current protocol version (2).
    explicit CSockZ(int protocolVersion = -1);
    virtual ~CSockZ();
    CSockZ(const CSockZ&) = delete;
    CSockZ& operator=(const CSockZ&) = delete;

    // The construction defaults again, for that protocol version, with
    // buffers of the current maximum frame size; the socket stays.
    void Init(int protocolVersion);

    // One frame of the command carrying size bytes of data; the wire size is
    // header plus payload. Compression is skipped when switched off.
    BOOL SendFrame(int command, const void* data, DWORD size, DWORD* wireSize = NULL, BOOL compress = FALSE,
                   BOOL encipher = FALSE);
    // One step of the receive state machine, waiting at most that long for
    // data. TRUE also when nothing arrived and when the peer closed (closed
    // set); FALSE on an error, after which the receive state starts again
    // from a header, and after a broken stream (an announced size out of
    // bounds, bytes beyond a waiting frame) the socket is closed, as no later
    // byte can be trusted to start a frame.
    BOOL PumpReceive(int seconds, int microseconds, BOOL& closed);
    // Until a frame is ready or the peer closed (TRUE), or an error or the
    // time-out (FALSE).
    BOOL WaitReceive(DWORD seconds, DWORD milliseconds, BOOL& closed);
    // TRUE when the next frame is a reply with command 1. The reply is taken
    // whole: what its text holds beyond 511 bytes is dropped.
    BOOL WaitAck(DWORD seconds, DWORD milliseconds);
    // Copies at most maxDatas decoded bytes of the ready frame and returns the
    // count; the state returns to the header once all are handed out.
    DWORD RecvFrame(int& command, void* buffer, DWORD maxDatas, DWORD* connectionId = NULL, DWORD* wireSize = NULL);
    // Drops whatever of the ready frame has not been handed out.
    void InitRecvFrame();
    BOOL IsFrameReady() const { return m_recvStatus == SockZFrameReadyStatus; }
    int GetFrameStatus() const { return m_recvStatus; }
    // The header of the frame received last (command -1 before one arrived).
    const SockZFrameHeader& GetReceivedHeader() const { return m_recvHeader; }

    virtual CString GetCommandName(int code) const;
    static CString GetFrameStatusName(int status);
    static CString GetZlibErrorText(int status);

    const CString& GetErrorText() const { return m_errorText; }
    void SetErrorText(LPCTSTR text = NULL);

    DWORD GetReplyTimeout() const { return m_replyTimeout; }
    DWORD SetReplyTimeout(DWORD seconds);
    int SetCompressionLevel(int level);
    int SetNoCompression(int off);

    DWORD GetConnectionId() const { return m_connectionId; }
    void SetConnectionId(DWORD id) { m_connectionId = id; }
    int GetProtocolVersion() const { return m_protocolVersion; }
    DWORD GetHeaderSize() const { return m_protocolVersion < 2 ? SOCKZ_HEADER_SIZE_V1 : SOCKZ_HEADER_SIZE_V2; }
    // The options put into the next frame sent; after a received header of
    // protocol version 2 those of that header, else 0.
    void SetOptions(ULONGLONG opt1, ULONGLONG opt2)
    {
        m_opt1 = opt1;
        m_opt2 = opt2;
    }
    ULONGLONG GetOption1() const { return m_opt1; }
    ULONGLONG GetOption2() const { return m_opt2; }
    BOOL IsLastFrameCompressed() const { return m_lastCompressed; }
    BOOL IsLastFrameEnciphered() const { return m_lastEnciphered; }
    BOOL IsDebugRemote() const { return m_debugRemoteReceived; }

    // Process-wide. Set before connections are made: each connection sizes
    // its buffers from the value at its construction.
    static DWORD GetMaxFrameSize();
    static DWORD SetMaxFrameSize(DWORD size);
    // The maximum plus a tenth of it: the largest payload a receiver accepts.
    static DWORD GetMaxDeflateSize();
    // The next number of the process-wide connection counter (1 first).
    static DWORD TakeConnectionId();

    double GetRecvRatio() const;
    double GetSendRatio() const;
    void ResetStatistics();

    static CString GetProtocolVersionText();
    static LPCTSTR GetLoggerCategory();
    // The text whole up to 120 characters, else its first 120, "..." and at
    // most 40 of its last; line feeds, returns and tabs shown by name.
    static CString FormatLogExcerpt(LPCTSTR text);
    static CString ExpandEnvironmentText(LPCTSTR text);

protected:
    CLogger& Log() const { return *m_log; }

private:
    BOOL FailSend();
    BOOL FailReceive(BOOL streamBroken);
    // A received frame's payload, complete in the receive buffer, into the
    // work buffer.
    BOOL DecodePayload();
    // Receives into the buffer; FALSE on an error (text set), closed when
    // the peer closed.
    BOOL ReceiveSome(BYTE* buffer, DWORD length, DWORD& received, BOOL& closed, LPCTSTR closedLine);
    // A dump of the bytes, or only their count for what belongs to an
    // enciphered frame.
    void DumpBytes(int level, LPCTSTR title, const void* data, DWORD count, BOOL secret) const;

    CLogger* m_log = nullptr;
    DWORD m_replyTimeout = 10;
    DWORD m_connectionId = 0xFFFFFFFF;
    CString m_errorText;
    int m_recvStatus = SockZFrameHeaderStatus;
    int m_compressionLevel = -1;
    int m_noCompression = 0;
    BOOL m_lastEnciphered = FALSE;
    BOOL m_lastCompressed = FALSE;
    ULONGLONG m_opt1 = 0;
    ULONGLONG m_opt2 = 0;
    BOOL m_debugRemoteReceived = FALSE;
    BOOL m_debugRemoteSend = FALSE;
    DWORD m_wireBytesSent = 0;
    DWORD m_dataBytesSent = 0;
    DWORD m_wireBytesReceived = 0;
    DWORD m_dataBytesReceived = 0;
    SockZFrameHeader m_recvHeader{};
    DWORD m_headerCount = 0;
    DWORD m_payloadCount = 0;
    DWORD m_handedOut = 0;
    DWORD m_maxFrameSize = 0;      // the process-wide maximum when the buffers were made
    DWORD m_bufferSize = 0;
    std::unique_ptr<BYTE[]> m_recvBuffer;
    std::unique_ptr<BYTE[]> m_workBuffer;
    std::unique_ptr<BYTE[]> m_sendBuffer;
    int m_protocolVersion = SOCKZ_DEFAULT_PROTOCOL_VERSION;
    BYTE m_key[SOCKZ_KEY_LENGTH] = {};
};
