#pragma once
// One printer handle of the spooler for raw documents, with the text of its
// last failure: the spooler call's name, ": " and the system's error text.
#include "platform/mfc/String.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Types.h"

class RawPrinter
{
public:
    RawPrinter() = default;
    RawPrinter(const RawPrinter&) = delete;
    RawPrinter& operator=(const RawPrinter&) = delete;
    ~RawPrinter();

    // The handle stays invalid when the printer does not open.
    BOOL Open(LPCTSTR printerName, LPPRINTER_DEFAULTS defaults);
    BOOL StartDocument(LPCTSTR documentName, LPCTSTR outputFile, LPCTSTR dataType);
    // What the spooler took in written, which may be less than count.
    BOOL Write(const void* buffer, DWORD count, DWORD& written);
    BOOL EndDocument();
    // Nothing to do when no printer is open; the handle is invalid afterwards.
    BOOL Close();

    const CString& GetLastErrorText() const { return m_lastError; }

private:
    BOOL Fail(LPCTSTR call);

    CString m_lastError;
    HANDLE m_printer = NULL;
};
