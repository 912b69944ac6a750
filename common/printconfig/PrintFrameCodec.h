#pragma once
// The print protocol's frames on buffers, for every speaker of the protocol:
// building a frame to send, checking a received header against the
// receiver's limits, assembling the payload and inflating it, handing the
// data out. It never touches a socket and never logs: each speaker receives
// into the spaces it hands out, logs in its own category and keeps its own
// texts where its callers read them.
#include <memory>

#include "platform/mfc/String.h"
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"
#include "printconfig/PrintFrame.h"

// The receive states; their log names are CSockZ::GetFrameStatusName's.
typedef SockZFrameStatus PrintFrameStatus;
constexpr PrintFrameStatus PrintFrameHeaderStatus = SockZFrameHeaderStatus;
constexpr PrintFrameStatus PrintFrameDatasStatus = SockZFrameDatasStatus;
constexpr PrintFrameStatus PrintFrameReadyStatus = SockZFrameReadyStatus;

// What one end accepts. The two ends allocate the same buffers but have
// drawn the line for the announced data size in different places.
struct TPrintFrameLimits {
    DWORD maxData;       // data bytes a frame sent carries at most
    DWORD maxWire;       // payload bytes a received header may announce
    DWORD maxInflate;    // data bytes a received header may announce
};

// The print-service client: data as large as a frame may carry.
constexpr TPrintFrameLimits kPrintClientFrameLimits = {PRINT_FRAME_MAX_DATA, PRINT_FRAME_MAX_WIRE,
                                                       PRINT_FRAME_MAX_DATA};
// The print daemon: data as large as its data buffer.
constexpr TPrintFrameLimits kPrintDaemonFrameLimits = {PRINT_FRAME_MAX_DATA, PRINT_FRAME_MAX_WIRE,
                                                       PRINT_FRAME_BUFFER_SIZE};

// Why a received header is refused, in the order the checks run.
enum PrintFrameHeaderCheck : int {
    PrintFrameHeaderOk = 0,
    PrintFrameWireOverflow,    // more payload than the receive buffer holds
    PrintFrameDataOverflow,    // more data than the receiver takes
    PrintFrameSizesDiffer,     // uncompressed sizes differ, or a payload carrying no data
    PrintFrameWithoutPayload,  // data announced and nothing on the wire to inflate
};

// What a piece of payload made of the frame.
enum PrintFramePayloadResult : int {
    PrintFramePayloadPartial = 0,   // more payload to come
    PrintFramePayloadReady,         // the frame's data is ready to be taken
    PrintFramePayloadZlibError,     // the stream does not inflate (zlib status kept)
    PrintFramePayloadInflatedSize,  // it inflates short of the announced size
};

// What building a frame came to.
enum PrintFrameBuildResult : int {
    PrintFrameBuilt = 0,
    PrintFrameTooLong,        // more data than a frame carries
    PrintFrameCompressError,  // compress2 failed (zlib status kept)
};

class CPrintFrameCodec
{
public:
    explicit CPrintFrameCodec(const TPrintFrameLimits& limits);
    CPrintFrameCodec(const CPrintFrameCodec&) = delete;
    CPrintFrameCodec& operator=(const CPrintFrameCodec&) = delete;

    const TPrintFrameLimits& GetLimits() const { return m_limits; }

    static PrintFrameHeaderCheck CheckHeader(const PrintFrameHeader& header, const TPrintFrameLimits& limits);
    // The refusal with the sizes that caused it.
    static CString GetHeaderCheckText(PrintFrameHeaderCheck check, const PrintFrameHeader& header,
                                      const TPrintFrameLimits& limits);
    // The refusal of a stream that inflated short of the header's size.
    CString GetInflatedSizeText() const;
    // The next number of the process-wide frame counter.
    static DWORD NextSequence();

    // Sending. Data may already lie at GetSendPayload(), where it is not
    // copied again; compression needs it elsewhere.
    BYTE* GetSendPayload() { return m_sendBuffer.get() + PRINT_FRAME_HEADER_SIZE; }
    PrintFrameBuildResult BuildFrame(DWORD connectionNumber, int command, const void* data, DWORD size,
                                     BOOL compress, int level);
    const BYTE* GetSendFrame() const { return m_sendBuffer.get(); }
    // Header and payload of the frame built last.
    DWORD GetSendFrameLength() const { return PRINT_FRAME_HEADER_SIZE + m_sendHeader.FrameSizeDeflate; }
    const PrintFrameHeader& GetSendHeader() const { return m_sendHeader; }

    // Receiving.
    void InitRecvFrame();
    PrintFrameStatus GetStatus() const { return m_status; }
    BOOL IsFrameReady() const { return m_status == PrintFrameReadyStatus; }
    // The header as received so far; before its first byte, an empty header
    // with the receiver's connection number and no command.
    const PrintFrameHeader& GetHeader() const { return m_header; }
    void SetInflatedSize(DWORD size) { m_header.FrameSizeInflate = size; }
    DWORD GetHeaderBytes() const { return m_headerBytes; }
    DWORD GetPayloadBytes() const { return m_payloadBytes; }
    // Where the rest of the header goes, and how many bytes are missing.
    BYTE* GetHeaderSpace(DWORD connectionNumber, DWORD& missing);
    // Counts bytes received into the header space; once the header is whole,
    // checks it and moves to the payload or to a ready frame.
    PrintFrameHeaderCheck HeaderReceived(DWORD count);
    BOOL IsHeaderComplete() const { return m_headerBytes >= PRINT_FRAME_HEADER_SIZE; }
    // The header's bytes as they came, for dumps.
    const BYTE* GetRecvBuffer() const { return m_recvBuffer.get(); }
    BYTE* GetPayloadSpace(DWORD& missing);
    const BYTE* GetPayload() const { return m_recvBuffer.get() + PRINT_FRAME_HEADER_SIZE; }
    PrintFramePayloadResult PayloadReceived(DWORD count);
    int GetZlibStatus() const { return m_zlibStatus; }
    // Hands out at most capacity bytes of the ready frame where they lie,
    // valid until the next receive; starts the next frame once all are out.
    DWORD TakeData(DWORD capacity, const BYTE*& data);
    DWORD GetRemainingData() const { return IsFrameReady() ? m_header.FrameSizeInflate - m_readOffset : 0; }
    const BYTE* GetReadyData() const { return m_readyData + m_readOffset; }

private:
    TPrintFrameLimits m_limits;
    PrintFrameStatus m_status = PrintFrameHeaderStatus;
    PrintFrameHeader m_header{};
    PrintFrameHeader m_sendHeader{};
    DWORD m_headerBytes = 0;
    DWORD m_payloadBytes = 0;
    DWORD m_readOffset = 0;
    DWORD m_inflatedLength = 0;
    int m_zlibStatus = 0;
    std::unique_ptr<BYTE[]> m_recvBuffer;
    std::unique_ptr<BYTE[]> m_dataBuffer;
    // The ready frame's data: the data buffer, or the payload where it came
    // for a frame sent uncompressed.
    const BYTE* m_readyData = nullptr;
    std::unique_ptr<BYTE[]> m_sendBuffer;
};

// Pumps with a 10-microsecond readability wait until a frame is ready or the
// peer closed (TRUE), a pump fails or the time runs out (FALSE, with the
// time-out's text). The time is tested before the readiness, so a frame that
// completes in the pass that runs out counts as too late.
template <class Speaker>
BOOL WaitForPrintFrame(Speaker& speaker, DWORD seconds, DWORD milliseconds, BOOL& closed, CString& errorText)
{
    const ULONGLONG limit = (ULONGLONG)seconds * 1000 + milliseconds;
    const ULONGLONG start = GetTickCount64();
    closed = FALSE;
    for (;;) {
        if (!speaker.PumpReceive(0, 10, closed))
            return FALSE;
        if (GetTickCount64() - start > limit) {
            errorText = "wait for receive timed out";
            return FALSE;
        }
        if (closed || speaker.IsFrameReady())
            return TRUE;
    }
}
