#pragma once
#include "NetUSBPrinter.h"
#include "SockQuorvaneLight.h"

// The daemon's side of one client connection: version requests and the
// open, write and close of a network printer.
class CSockQuorvaneLightServer : public CSockQuorvaneLight
{
public:
    static constexpr DWORD RequestBufferSize = 262144;

    CSockQuorvaneLightServer(SOCKET socket, LPCTSTR name) : CSockQuorvaneLight(socket, name) {}

    // Serves the connection until the peer closes (TRUE) or a receive fails.
    BOOL ServerMode();
    // "host[:port]" (port 9100 by default); a text beginning with '/' names
    // a USB printer, which fails.
    BOOL OpenNetPrinter(CNetUSBPrinter& printer, LPCTSTR text);

private:
    void ServeCommand(CNetUSBPrinter& printer, int command, const BYTE* data, DWORD size);
    void SendSuccess();
    void SendFailure(LPCTSTR text);
};

// "version|build date|computer name|seconds up".
CString GetVersionReply();
