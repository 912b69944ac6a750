#include "PrintFrameCodec.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Receivers only log it, so numbers that threads skip or repeat would do no
// harm; the atomic keeps each one to one frame all the same.
std::atomic<DWORD> g_frameSequence{0};

} // namespace

CPrintFrameCodec::CPrintFrameCodec(const TPrintFrameLimits& limits)
    : m_limits(limits),
      m_recvBuffer(new BYTE[PRINT_FRAME_BUFFER_SIZE]),
      m_dataBuffer(new BYTE[PRINT_FRAME_BUFFER_SIZE]),
      // compress2 may write up to the largest wire payload behind the header.
      m_sendBuffer(new BYTE[PRINT_FRAME_BUFFER_SIZE])
{
    std::memset(m_recvBuffer.get(), 0, PRINT_FRAME_HEADER_SIZE);
    InitRecvFrame();
}

DWORD CPrintFrameCodec::NextSequence()
{
    return g_frameSequence.fetch_add(1, std::memory_order_relaxed);
}

PrintFrameHeaderCheck CPrintFrameCodec::CheckHeader(const PrintFrameHeader& header, const TPrintFrameLimits& limits)
{
    // The sizes must fit the buffers and agree with each other before a
    // single payload byte is taken: a lying header could otherwise make the
    // copy or the inflate run past the data buffer.
    if (header.FrameSizeDeflate > limits.maxWire)
        return PrintFrameWireOverflow;
    if (header.FrameSizeInflate > limits.maxInflate)
        return PrintFrameDataOverflow;
    // An uncompressed frame carries exactly the bytes it announces.
    if (header.hflags == 0 && header.FrameSizeInflate != header.FrameSizeDeflate)
        return PrintFrameSizesDiffer;
    if (header.FrameSizeInflate == 0 && header.FrameSizeDeflate != 0)
        return PrintFrameSizesDiffer;
    // Nothing on the wire to inflate from: the frame could never be ready.
    if (header.FrameSizeDeflate == 0 && header.FrameSizeInflate != 0)
        return PrintFrameWithoutPayload;
    return PrintFrameHeaderOk;
}

CString CPrintFrameCodec::GetHeaderCheckText(PrintFrameHeaderCheck check, const PrintFrameHeader& header,
                                             const TPrintFrameLimits& limits)
{
    CString text;
    switch (check) {
    case PrintFrameHeaderOk: break;
    case PrintFrameWireOverflow:
        text.Format("header frame size overflow (FrameSizeDeflate:%u > BufferLength:%u)", header.FrameSizeDeflate,
                    limits.maxWire);
        break;
    case PrintFrameDataOverflow:
        text.Format("header frame size overflow (FrameSizeInflate:%u > BufferLength:%u)", header.FrameSizeInflate,
                    limits.maxInflate);
        break;
    case PrintFrameSizesDiffer:
        text.Format("header frame sizes differ (FrameSizeInflate:%u != FrameSizeDeflate:%u)", header.FrameSizeInflate,
                    header.FrameSizeDeflate);
        break;
    case PrintFrameWithoutPayload:
        text.Format("compressed frame without data (FrameSizeInflate:%u, FrameSizeDeflate:0)",
                    header.FrameSizeInflate);
        break;
    }
    return text;
}

CString CPrintFrameCodec::GetInflatedSizeText() const
{
    CString text;
    text.Format("frame inflates to %u bytes, not to the %u announced (seq:%u)", m_inflatedLength,
                m_header.FrameSizeInflate, m_header.seq);
    return text;
}

PrintFrameBuildResult CPrintFrameCodec::BuildFrame(DWORD connectionNumber, int command, const void* data, DWORD size,
                                                   BOOL compress, int level)
{
    if (size > m_limits.maxData)
        return PrintFrameTooLong;
    PrintFrameHeader header{};
    header.connectionId = connectionNumber;
    header.seq = NextSequence();
    header.command = command;
    BYTE* payload = GetSendPayload();
    if (size != 0 && compress) {
        uLongf length = m_limits.maxWire;
        m_zlibStatus = compress2(payload, &length, static_cast<const Bytef*>(data), size, level);
        if (m_zlibStatus != Z_OK)
            return PrintFrameCompressError;
        header.hflags = PRINT_FRAME_FLAG_COMPRESSED;
        header.FrameSizeInflate = size;
        header.FrameSizeDeflate = (DWORD)length;
    } else {
        if (size != 0 && data != payload)
            std::memcpy(payload, data, size);
        header.FrameSizeInflate = header.FrameSizeDeflate = size;
    }
    std::memcpy(m_sendBuffer.get(), &header, PRINT_FRAME_HEADER_SIZE);
    m_sendHeader = header;
    return PrintFrameBuilt;
}

void CPrintFrameCodec::InitRecvFrame()
{
    m_status = PrintFrameHeaderStatus;
    // An empty frame hands out nothing from a valid place.
    m_readyData = m_dataBuffer.get();
    m_headerBytes = 0;
    m_payloadBytes = 0;
    m_readOffset = 0;
}

BYTE* CPrintFrameCodec::GetHeaderSpace(DWORD connectionNumber, DWORD& missing)
{
    if (m_headerBytes == 0) {
        PrintFrameHeader empty{};
        empty.connectionId = connectionNumber;
        empty.command = PrintSvcNoCommand;
        std::memcpy(m_recvBuffer.get(), &empty, PRINT_FRAME_HEADER_SIZE);
        m_header = empty;
    }
    missing = PRINT_FRAME_HEADER_SIZE - m_headerBytes;
    return m_recvBuffer.get() + m_headerBytes;
}

PrintFrameHeaderCheck CPrintFrameCodec::HeaderReceived(DWORD count)
{
    m_headerBytes += count;
    std::memcpy(&m_header, m_recvBuffer.get(), PRINT_FRAME_HEADER_SIZE);
    if (!IsHeaderComplete())
        return PrintFrameHeaderOk;
    const PrintFrameHeaderCheck check = CheckHeader(m_header, m_limits);
    if (check == PrintFrameHeaderOk)
        m_status = m_header.FrameSizeInflate == 0 ? PrintFrameReadyStatus : PrintFrameDatasStatus;
    return check;
}

BYTE* CPrintFrameCodec::GetPayloadSpace(DWORD& missing)
{
    missing = m_header.FrameSizeDeflate - m_payloadBytes;
    return m_recvBuffer.get() + PRINT_FRAME_HEADER_SIZE + m_payloadBytes;
}

PrintFramePayloadResult CPrintFrameCodec::PayloadReceived(DWORD count)
{
    m_payloadBytes += count;
    if (m_payloadBytes < m_header.FrameSizeDeflate)
        return PrintFramePayloadPartial;
    const BYTE* wire = GetPayload();
    if (m_header.hflags != 0) {
        // Room for the announced size only: a stream that inflates to more
        // is refused rather than allowed to grow.
        uLongf length = m_header.FrameSizeInflate;
        m_zlibStatus = uncompress(m_dataBuffer.get(), &length, wire, m_header.FrameSizeDeflate);
        m_inflatedLength = (DWORD)length;
        if (m_zlibStatus != Z_OK)
            return PrintFramePayloadZlibError;
        // The header's size is the data's: a stream that stops short of it
        // was cut or forged, and what it gave is not the frame.
        if (m_inflatedLength != m_header.FrameSizeInflate)
            return PrintFramePayloadInflatedSize;
        m_readyData = m_dataBuffer.get();
    } else {
        m_inflatedLength = m_header.FrameSizeDeflate;
        // No copy: the frame is handed out before the next receive.
        m_readyData = wire;
    }
    m_status = PrintFrameReadyStatus;
    return PrintFramePayloadReady;
}

DWORD CPrintFrameCodec::TakeData(DWORD capacity, const BYTE*& data)
{
    data = nullptr;
    const DWORD size = m_header.FrameSizeInflate;
    if (size == 0) {
        InitRecvFrame();
        return 0;
    }
    const DWORD count = std::min(capacity, size - m_readOffset);
    data = m_readyData + m_readOffset;
    m_readOffset += count;
    if (m_readOffset >= size)
        InitRecvFrame();
    return count;
}
