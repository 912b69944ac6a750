/*
 * Passes a job's bytes unchanged to a socket and keeps count of bytes and sends. Each Write goes
 * out at once, with nothing buffered, so Close has nothing left to send.
 */
#include "SockLPD.h"

#include "StreamSend.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"

namespace {
CLogger& Log() { static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneMon.SockLPD"); return logger; }
}

CSockLPD::CSockLPD() : m_sock("")
{
}

BOOL CSockLPD::Open()
{
    Log().Debug("LPDOpening...");
    return TRUE;
}

BOOL CSockLPD::Close()
{
    Log().Debug("LPDClosing...");
    QV_LOG(Log(), LogLevelDebug, "LPDClose-bytes:%u.", (unsigned)m_bytesSent);
    return TRUE;
}

BOOL CSockLPD::Write(const void* data, DWORD length, DWORD& written)
{
    written = 0;
    const BOOL ok = SendContinued(m_sock, data, length, written, m_sendCalls);
    // Counted on failure as well, so the total includes the part of a piece that went out before
    // the error.
    m_bytesSent += written;
    if (!ok) {
        m_errorText = m_sock.GetLastErrorText();
        QV_LOG(Log(), LogLevelError, "LPDWrite-%u/%u bytes sent (%s).", (unsigned)written, (unsigned)length,
               (LPCTSTR)m_errorText);
    }
    return ok;
}

void CSockLPD::ResetCounters()
{
    m_bytesSent = m_sendCalls = 0;
}
