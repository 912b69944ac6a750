#pragma once
#include <memory>

#include "SmtpMessage.h"
#include "platform/mfc/String.h"
#include "platform/winsock/WinSock.h"

// A connection to an SMTP server that sends plain-text mails with attachments,
// without authentication or TLS. Works on a Winsock socket of its own; the
// program has started Winsock. Failures leave the reason in the thread's last
// error and, for a refused or missing reply, in GetLastCommandResponse.
class CSMTPConnection
{
public:
    CSMTPConnection() = default;
    CSMTPConnection(const CSMTPConnection&) = delete;
    CSMTPConnection& operator=(const CSMTPConnection&) = delete;
    ~CSMTPConnection();

    // Connects and greets the server with HELO; a refused step ends the dialogue with QUIT.
    BOOL Connect(LPCTSTR host, WORD port = 25);
    BOOL SendMessage(CSMTPMessage& message);
    // TRUE when the server answered QUIT with 221; FALSE also when not connected.
    BOOL Disconnect();

    virtual BOOL ReadReply(int expectedCode);
    // Reads one reply, of one line or of several ("250-..." lines up to the
    // last "250 ..." one), into buffer, growing it into grown by growStep when
    // it fills; the reply ends at a line ended by terminator.
    virtual BOOL ReadReplyInto(char* buffer, int bufferSize, LPCTSTR terminator, int expectedCode,
                               std::unique_ptr<char[]>& grown, int growStep);

    // The socket part of Connect, step by step: a new IPv4 TCP socket alone
    // (an earlier connection is ended first); a connect to a ready address,
    // on a new socket unless one is held unconnected; and the host form,
    // which resolves a dotted address or a name first. A failed connect
    // closes the socket and keeps the error.
    BOOL ConnectTo();
    BOOL ConnectTo(const SOCKADDR* address, int length);
    BOOL ConnectTo(LPCTSTR host, WORD port);
    BOOL SendText(const char* text, int length);
    int ReceiveText(char* buffer, int size);
    // Whether data waits on the socket within the time given (none: at once);
    // FALSE when the wait fails.
    BOOL IsReadableNow(BOOL& readable, DWORD waitMilliseconds = 0);

    BOOL IsConnected() const { return m_bConnected; }
    const CString& GetLastCommandResponse() const { return m_sLastCommandResponse; }
    UINT GetLastReplyCode() const { return m_nLastReplyCode; }

private:
    BOOL SendCommand(const CString& command, int expectedCode);
    void CloseSocket();

    SOCKET m_socket = INVALID_SOCKET;
    BOOL m_bConnected = FALSE;
    CString m_sLastCommandResponse;
    DWORD m_dwTimeout = 2000;
    UINT m_nLastReplyCode = 0;
};
