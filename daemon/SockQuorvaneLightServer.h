#pragma once
#include "NetUSBPrinter.h"
#include "SockQuorvaneLight.h"

// The daemon's side of one client connection: version requests and the
// open, write and close of a network printer.
class CSockQuorvaneLightServer : public CSockQuorvaneLight
{
public:
    static constexpr DWORD RequestBufferSize = 262144;

    // Until told otherwise it waits for frames without a bound.
    CSockQuorvaneLightServer(SOCKET socket, LPCTSTR name) : CSockQuorvaneLight(socket, name) {}

    // The connection ends when no whole frame came in that many seconds; 0
    // waits for ever.
    void SetIdleTimeout(DWORD seconds) { m_idleTimeout = seconds; }

    // Serves the connection until the peer closes (TRUE), a receive fails or
    // the idle time-out passes.
    BOOL ServerMode();
    // "host[:port]" (port 9100 by default); a text beginning with '/' names
    // a USB printer, which fails.
    BOOL OpenNetPrinter(CNetUSBPrinter& printer, LPCTSTR text);

private:
    void ServeCommand(CNetUSBPrinter& printer, int command, const BYTE* data, DWORD size);
    void SendSuccess();
    void SendFailure(LPCTSTR text);

    DWORD m_idleTimeout = 0;
};

// "version|build date|computer name|seconds up".
CString GetVersionReply();
