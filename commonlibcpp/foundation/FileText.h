#pragma once
// An 8-bit text file read line by line and written in lines with CR LF or LF
// line ends, with optional local-time prefixes and hex dumps. The four
// printf-style operations format into one 8000-byte buffer of the process
// each (texts are cut to 7999 characters): two threads must not use the same
// operation at once. Read and write errors throw the platform's file exception.
#include "foundation/FileEx.h"
#include "platform/win32/Types.h"

class CFileText : public CFileEx
{
public:
    CFileText();

    void SetCRLFMode() { m_bLFMode = FALSE; }
    void SetLFMode() { m_bLFMode = TRUE; }

    // The next line into lpszLine without its line end, or, for a line of
    // nSize bytes or more, its next nSize - 1 bytes; *pnLength is the length
    // given back. FALSE at the end of the file.
    BOOL Gets(LPTSTR lpszLine, UINT nSize, UINT* pnLength = NULL);

    void WriteText(LPCTSTR lpszText);
    void PutLine(LPCTSTR lpszText);
    // Writes at the end of the file, wherever the position was.
    void AppendLine(LPCTSTR lpszText);
    void PutLineWithTime(LPCTSTR lpszText);

    void Print(LPCTSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));
    void PrintWithTime(LPCTSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));
    void Printf(LPCTSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));
    void PrintfWithTime(LPCTSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));

    // A framed dump of the bytes, 16 to a line, as offset, hex and characters.
    void HexDump(BOOL withTime, LPCTSTR lpszTitle, const void* data, DWORD count);

private:
    void WriteLineEnd();
    // The local time now and a blank.
    void WriteTimePrefix();
    void WriteLine(BOOL withTime, LPCTSTR lpszText);

    BOOL m_bLFMode = FALSE;
};
