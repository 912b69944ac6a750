/*
 * Wraps one spooler printer handle: Open gets it, StartDocument, Write and EndDocument use it in
 * that order, and Close or the destructor gives it back. A failing spooler call goes through Fail,
 * which records its text and returns FALSE with the last error kept.
 */
#include "RawPrinter.h"

#include "foundation/ErrorText.h"

RawPrinter::~RawPrinter()
{
    Close();
}

BOOL RawPrinter::Fail(LPCTSTR call)
{
    // Taken first and set again at the end, since building the text may change the last error that
    // callers read after a FALSE.
    const DWORD error = GetLastError();
    m_lastError.Format("%s: %s", call, GetSystemErrorText(error));
    SetLastError(error);
    return FALSE;
}

BOOL RawPrinter::Open(LPCTSTR printerName, LPPRINTER_DEFAULTS defaults)
{
    if (!OpenPrinter(printerName, &m_printer, defaults)) {
        m_printer = NULL;
        return Fail("OpenPrinter");
    }
    return TRUE;
}

BOOL RawPrinter::StartDocument(LPCTSTR documentName, LPCTSTR outputFile, LPCTSTR dataType)
{
    DOC_INFO_1 info = {const_cast<LPSTR>(documentName), const_cast<LPSTR>(outputFile), const_cast<LPSTR>(dataType)};
    if (StartDocPrinter(m_printer, 1, (LPBYTE)&info) == 0)
        return Fail("StartDocPrinter");
    return TRUE;
}

BOOL RawPrinter::Write(const void* buffer, DWORD count, DWORD& written)
{
    written = 0;
    if (!WritePrinter(m_printer, const_cast<void*>(buffer), count, &written))
        return Fail("WritePrinter");
    return TRUE;
}

BOOL RawPrinter::EndDocument()
{
    if (!EndDocPrinter(m_printer))
        return Fail("EndDocPrinter");
    return TRUE;
}

BOOL RawPrinter::Close()
{
    if (!m_printer)
        return TRUE;
    const BOOL closed = ClosePrinter(m_printer);
    m_printer = NULL;
    return closed ? TRUE : Fail("ClosePrinter");
}
