#pragma once
// An appender that sends each event's text to remote log consoles over UDP:
// every host of its list gets the text with "\r\n" line ends, in datagrams of
// at most 1024 bytes, with nothing added. Host names are resolved when the
// hosts parameter is set, not when sending; optional pacing sleeps after each
// block of bytes, with the lock held.
#include "logging/AppenderSkeleton.h"
#include "network/HostIPs.h"
#include "platform/mfc/Array.h"
#include "platform/winsock/WinSock.h"

class CUDPConsoleAppender : public CAppenderSkeleton
{
public:
    // Starts Winsock; sends to localhost port 4884 until told otherwise.
    CUDPConsoleAppender(LPCTSTR name, int threshold);
    // Closes a socket that is still open, without the footer.
    ~CUDPConsoleAppender() override;

    LPCTSTR GetClassName() const override;
    CString GetParamsText() const override;
    // hosts or host (names cut at ',', ';' and blanks), port,
    // BlockSizeForTempo (bytes), WaitTimeForTempo (milliseconds); hosts and
    // port answer the text last set.
    BOOL SetParam(LPCTSTR name, LPCTSTR value) override;
    CString GetParam(LPCTSTR name) const override;
    // Nothing to do, and TRUE, when inactive or already open.
    BOOL Open(CString& errorText) override;
    BOOL Close(CString& errorText) override;
    void Write(const CString& text, const CLoggingEvent* event) override;
    BOOL DoAppend(const CLoggingEvent& event) override;

    // Empties the host list and resolves each name of the text into it; an
    // empty field is a host of its own, without addresses.
    void SetHosts(LPCTSTR hosts);
    // The first 19 characters read as a decimal port.
    void SetPort(LPCTSTR port);

protected:
    // Called when the socket has just been created; FALSE stops the opening.
    virtual BOOL OnOpen();
    // Sends at most the first 16383 characters to every host, in list order; a
    // failed send is printed to the standard output and ends that host's part.
    void UDPSend(const CString& text);

private:
    void ResolveHosts(LPCTSTR hosts);

    BOOL m_winsockStarted = FALSE;
    int m_pauseBlockSize = 0;
    DWORD m_bytesSincePause = 0;
    int m_pauseTime = 0;
    CArray<CHostIPs> m_hosts;
    u_short m_port;            // network byte order
    SOCKET m_socket = INVALID_SOCKET;
    CString m_portText;
    CString m_hostsText;
};
