#pragma once
#include <memory>

#include "SockLight.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "printconfig/PrintFrame.h"
#include "printconfig/PrintFrameCodec.h"

// One end of a print-protocol connection over the daemon's light socket:
// frames with optional zlib compression, the receive state machine and the
// identification request.
class CSockQuorvaneLight : public CSockLight
{
public:
    static constexpr int FrameHeader = PrintFrameHeaderStatus;
    static constexpr int FrameDatas = PrintFrameDatasStatus;
    static constexpr int FrameReady = PrintFrameReadyStatus;
    static constexpr DWORD HeaderSize = PRINT_FRAME_HEADER_SIZE;
    static constexpr DWORD MaxFrameSize = PRINT_FRAME_MAX_DATA;
    static constexpr DWORD MaxWireSize = PRINT_FRAME_MAX_WIRE;
    static constexpr DWORD RecvBufferSize = PRINT_FRAME_BUFFER_SIZE;
    static constexpr DWORD SendBufferSize = PRINT_FRAME_MAX_WIRE;

    CSockQuorvaneLight();
    CSockQuorvaneLight(SOCKET socket, LPCTSTR name);
    virtual ~CSockQuorvaneLight();

    void InitRecvFrame();
    BOOL ConnectServer(const CSockLightAddress& address, WORD port);
    BOOL SendFrame(int command, const void* data, DWORD size, DWORD* wireSize = nullptr, BOOL noCompression = FALSE);
    // Advances the receive state by at most one receive call. A peer that
    // closed is no failure: closed tells it.
    BOOL PumpReceive(long seconds, long microseconds, BOOL& closed);
    BOOL IsFrameReady() const { return m_codec.IsFrameReady(); }
    // Hands out the ready frame's data from where the last call stopped.
    DWORD RecvFrame(int& command, void* buffer, DWORD capacity, DWORD* flag = nullptr);
    // As RecvFrame, handing out the piece where it lies instead of a copy;
    // valid until the next pump.
    DWORD RecvFrameInPlace(int& command, const BYTE*& data, DWORD capacity);
    BOOL WaitForReply(DWORD seconds, DWORD milliseconds, BOOL& closed);
    BOOL ZOdozeVIdent(LPCTSTR identifier, LPCTSTR address, LPCTSTR port, CString& reply);

    void SetConnectionNumber(DWORD number) { m_connectionNumber = number; }
    int GetRecvStatus() const { return m_codec.GetStatus(); }
    const CString& GetLastErrorText() const { return m_lastErrorText; }
    // The socket's own error text, beside the frame's.
    CString GetSocketErrorText() const { return CSockLight::GetLastErrorText(); }

    static CString CommandCodeName(int command);
    static CString FrameStatusName(int status);

protected:
    CLogger& Log();
    BOOL FailPump();

    DWORD m_replyTimeout = 20;
    int m_compressionLevel = -1;
    BOOL m_noCompression = FALSE;
    CPrintFrameCodec m_codec{kPrintDaemonFrameLimits};
    DWORD m_connectionNumber = (DWORD)-1;
    CString m_lastErrorText;
    BOOL m_partialHeaderLogged = FALSE;
};
