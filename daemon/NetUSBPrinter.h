#pragma once
#include "SockLight.h"

// The connection of one client's jobs to a network printer: raw TCP data to
// the printer's port. A path names a USB printer, which this build has not.
class CNetUSBPrinter : public CSockLight
{
public:
    CNetUSBPrinter() : CSockLight("NetUSBPrinter") {}

    BOOL IsOpen() const;
    // Closes the printer's connection; FALSE when it fails or when a write
    // of the job failed before, the first failure's text kept.
    BOOL Close();
    // Sends every byte or fails; written is what reached the socket.
    BOOL Write(const void* data, int length, int& written);
    CString GetLastErrorText() const;

    // Opening starts a new job, without the last one's failures.
    BOOL Open(const CSockLightAddress& address, WORD port);
    void SetUSBMode(BOOL usbMode) { m_usbMode = usbMode; }
    void SetUSBStatusText(LPCTSTR text) { m_usbStatusText = text; }
    // Why an open did not go ahead, when the socket has no error to tell.
    void SetFailure(LPCTSTR text) { m_failure = text; }

private:
    BOOL m_usbMode = FALSE;
    int m_usbHandle = -1;
    CString m_usbStatusText;
    BOOL m_writeFailed = FALSE;
    CString m_writeError;  // the job's first failed write
    CString m_failure;     // the last failed operation's text, when not the socket's
};
