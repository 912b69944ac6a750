#pragma once
// A job sent to a network printer as one gzip member (RFC 1952) over a TCP
// socket, or as its plain bytes when compression is off. Compressed output
// leaves in blocks of the output buffer's size as the buffer fills.
#include <zlib.h>

#include <vector>

#include "network/Sock.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CSockGzip
{
public:
    static const DWORD OutputBufferSize = 16384;

    CSockGzip();
    ~CSockGzip();
    CSockGzip(const CSockGzip&) = delete;
    CSockGzip& operator=(const CSockGzip&) = delete;

    CSock& GetSock() { return m_sock; }

    // Starts the stream on the connected socket: the gzip header, unless
    // compression is off.
    BOOL Open();
    // written: the bytes taken, all of them on success.
    BOOL Write(const void* data, DWORD length, DWORD& written);
    // Finishes the stream: the rest of the deflate data and the trailer.
    BOOL Close();

    // The previous value.
    int SetNoCompression(int flag);
    void ResetCounters();
    const CString& GetErrorText() const { return m_errorText; }

    // Counted modulo 2^32, as the protocol's counters are.
    DWORD GetUncompressedBytes() const { return m_uncompressedBytes; }
    DWORD GetBytesSent() const { return m_bytesSent; }
    DWORD GetSendCalls() const { return m_sendCalls; }

private:
    // Every byte, continuing after a send that took only part of them: only
    // a socket error or a send that takes nothing fails. sent: what went out.
    BOOL SendAll(const void* data, DWORD length, DWORD& sent);
    // The buffered deflate output; false with the error logged under the
    // step's name.
    BOOL SendOutput(LPCTSTR step);
    BOOL Finish();
    void EndDeflate();

    CSock m_sock;
    DWORD m_uncompressedBytes = 0;
    DWORD m_bytesSent = 0;
    DWORD m_sendCalls = 0;
    uLong m_crc = 0;
    z_stream m_stream = {};
    BOOL m_deflateActive = FALSE;
    std::vector<Bytef> m_output;
    int m_noCompression = 0;
    CString m_errorText;
};
