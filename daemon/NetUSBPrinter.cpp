/*
 * Sends a print job over a raw TCP socket and makes a failed write stick: later writes and the
 * close report that first failure, not the socket's state. Open clears the record, Write sets it,
 * and Close hands it over once. In USB mode Write and Close refuse with a status text.
 */
#include "NetUSBPrinter.h"

BOOL CNetUSBPrinter::IsOpen() const
{
    return m_usbMode ? m_usbHandle != -1 : m_connected;
}

BOOL CNetUSBPrinter::Open(const CSockLightAddress& address, WORD port)
{
    m_writeFailed = FALSE;
    m_writeError.Empty();
    m_failure.Empty();
    return CreateAndConnect(address, port);
}

BOOL CNetUSBPrinter::Close()
{
    if (m_usbMode) {
        m_usbStatusText = "USBPort not implemented";
        return FALSE;
    }
    // The socket is closed before the job's record is looked at, so a broken job gives up its
    // connection too.
    BOOL closed = CSockLight::Close();
    if (m_writeFailed) {
        // The printer has not got the whole job: the close must not look
        // like a finished print.
        m_writeFailed = FALSE;
        m_failure = m_writeError;
        return FALSE;
    }
    m_failure.Empty();
    return closed;
}

BOOL CNetUSBPrinter::Write(const void* data, int length, int& written)
{
    written = 0;
    if (m_usbMode) {
        m_usbStatusText = "USBPort not implemented";
        return FALSE;
    }
    if (m_writeFailed) {
        // The job is broken already; later bytes would only leave a hole in it.
        m_failure = m_writeError;
        return FALSE;
    }
    const char* bytes = static_cast<const char*>(data);
    // A send may take part of the data: if 600 of 1000 bytes go out, the next call offers 400 from
    // offset 600.
    while (written < length) {
        int sent = 0;
        // Zero bytes sent counts as a failure, or the loop would never end.
        if (!Send(bytes + written, length - written, sent) || sent <= 0) {
            m_writeFailed = TRUE;
            m_writeError.Format("write of %d bytes failed after %d bytes (%s)", length, written,
                                (LPCTSTR)CSockLight::GetLastErrorText());
            m_failure = m_writeError;
            return FALSE;
        }
        written += sent;
    }
    m_failure.Empty();
    return TRUE;
}

CString CNetUSBPrinter::GetLastErrorText() const
{
    if (m_usbMode)
        return m_usbStatusText;
    if (!m_failure.IsEmpty())
        return m_failure;
    return CSockLight::GetLastErrorText();
}
