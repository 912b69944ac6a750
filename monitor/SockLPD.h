#pragma once
// A job sent to a network printer as its plain bytes over a TCP socket.
#include "network/Sock.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CSockLPD
{
public:
    CSockLPD();
    CSockLPD(const CSockLPD&) = delete;
    CSockLPD& operator=(const CSockLPD&) = delete;

    CSock& GetSock() { return m_sock; }

    // Nothing to announce on a raw port: both only log.
    BOOL Open();
    BOOL Close();
    // Every byte, continuing after a send that took only part of them;
    // written: the bytes taken.
    BOOL Write(const void* data, DWORD length, DWORD& written);

    void ResetCounters();
    const CString& GetErrorText() const { return m_errorText; }

    // Counted modulo 2^32, as the protocol's counters are.
    DWORD GetBytesSent() const { return m_bytesSent; }
    DWORD GetSendCalls() const { return m_sendCalls; }

private:
    CSock m_sock;
    DWORD m_bytesSent = 0;
    DWORD m_sendCalls = 0;
    CString m_errorText;
};
