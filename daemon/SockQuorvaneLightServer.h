#pragma once
#include <memory>

#include "NetUSBPrinter.h"
#include "PrinterTargets.h"
#include "SockQuorvaneLight.h"

// The daemon's side of one client connection: version requests and the
// open, write and close of a network printer.
class CSockQuorvaneLightServer : public CSockQuorvaneLight
{
public:
    static constexpr DWORD RequestBufferSize = 262144;

    // Until told otherwise the printers it opens are those of an empty
    // AllowedPrinters setting, and it waits for frames without a bound.
    CSockQuorvaneLightServer(SOCKET socket, LPCTSTR name);

    // Shared by the daemon's connections; it must not change while they run.
    void SetPrinterTargets(std::shared_ptr<const CPrinterTargetFilter> targets) { m_targets = std::move(targets); }
    // The connection ends when no whole frame came in that many seconds; 0
    // waits for ever.
    void SetIdleTimeout(DWORD seconds) { m_idleTimeout = seconds; }

    // Serves the connection until the peer closes (TRUE), a receive fails or
    // the idle time-out passes.
    BOOL ServerMode();
    // "host[:port]" (port 9100 by default); a text beginning with '/' names
    // a USB printer, which fails, and so does a target the printer targets
    // refuse.
    BOOL OpenNetPrinter(CNetUSBPrinter& printer, LPCTSTR text);

private:
    // FALSE when the request's reply could not be sent.
    BOOL ServeCommand(CNetUSBPrinter& printer, int command, const BYTE* data, DWORD size);
    // The send's result, so that a reply the client never got is reported.
    BOOL SendSuccess();
    BOOL SendFailure(LPCTSTR text);

    std::shared_ptr<const CPrinterTargetFilter> m_targets;
    DWORD m_idleTimeout = 0;
};

// "version|build date|computer name|seconds up".
CString GetVersionReply();
