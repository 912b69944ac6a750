#include "FileText.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/SystemInfo.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"

namespace {

constexpr size_t kFormatBufferSize = 8000;
constexpr size_t kDumpLineSize = 300;
constexpr DWORD kDumpBytesPerLine = 16;

const char kDoubleRule[] = "===========================================================================";
const char kSingleRule[] = "---------------------------------------------------------------------------";
static_assert(sizeof(kDoubleRule) == 76 && sizeof(kSingleRule) == 76, "rules of 75 characters");

// Shared by every object of the process, one per operation.
char g_printBuffer[kFormatBufferSize];
char g_printWithTimeBuffer[kFormatBufferSize];
char g_printfBuffer[kFormatBufferSize];
char g_printfWithTimeBuffer[kFormatBufferSize];

// Taken by the first object made, so that a program which loads its logging
// configuration before it opens text files has the configured logger.
std::atomic<CLogger*> g_log{nullptr};

CLogger& Log()
{
    return *g_log.load(std::memory_order_acquire);
}

LPCTSTR FormatInto(char (&buffer)[kFormatBufferSize], LPCTSTR format, va_list args)
{
    if (std::vsnprintf(buffer, sizeof(buffer), format, args) < 0)
        buffer[0] = '\0';
    return buffer;
}

} // namespace

CFileText::CFileText()
{
    if (!g_log.load(std::memory_order_acquire))
        g_log.store(&CLogFactory::Get().GetLogger("qorlog.common.FileText"), std::memory_order_release);
}

BOOL CFileText::Gets(LPTSTR lpszLine, UINT nSize, UINT* pnLength)
{
    if (nSize == 0) {
        // Not even the end of a text fits.
        if (pnLength)
            *pnLength = 0;
        return FALSE;
    }
    // Read straight into the caller's buffer; the text ends at the first NUL
    // byte, which is what copying it over from a buffer of its own would keep.
    const UINT read = Read(lpszLine, nSize - 1);
    lpszLine[read] = '\0';
    QV_LOG(Log(), LogLevelDebug, "CFileText::Gets: Read=%u BufSize:%u", read, nSize);
    if (read == 0) {
        if (pnLength)
            *pnLength = 0;
        return FALSE;
    }

    QV_LOG(Log(), LogLevelDebug, "CFileText::Gets: Searching for LF...");
    char* lf = std::strchr(lpszLine, '\n');
    if (!lf) {
        if (pnLength)
            *pnLength = read;
        return TRUE;
    }

    const UINT lineLength = (UINT)(lf - lpszLine) + 1;
    QV_LOG(Log(), LogLevelDebug, "CFileText::Gets: LenLine=%u", lineLength);
    *lf = '\0';
    if (lf > lpszLine && lf[-1] == '\r')
        lf[-1] = '\0';
    if (read > lineLength) {
        const int surplus = (int)(read - lineLength);
        QV_LOG(Log(), LogLevelDebug, "CFileText::Gets: Seeking for %d bytes", surplus);
        Seek(-surplus, current);
    }
    if (pnLength)
        *pnLength = (UINT)std::strlen(lpszLine);
    return TRUE;
}

void CFileText::WriteText(LPCTSTR lpszText)
{
    Write(lpszText, (UINT)std::strlen(lpszText));
}

void CFileText::WriteLineEnd()
{
    if (m_bLFMode)
        Write("\n", 1);
    else
        Write("\r\n", 2);
}

void CFileText::PutLine(LPCTSTR lpszText)
{
    WriteText(lpszText);
    WriteLineEnd();
}

void CFileText::AppendLine(LPCTSTR lpszText)
{
    SeekToEnd();
    PutLine(lpszText);
}

void CFileText::WriteTimePrefix()
{
    Print("%s ", (LPCTSTR)FormatSystemTime(NULL, FALSE));
}

void CFileText::PutLineWithTime(LPCTSTR lpszText)
{
    WriteTimePrefix();
    PutLine(lpszText);
}

void CFileText::Print(LPCTSTR lpszFormat, ...)
{
    va_list args;
    va_start(args, lpszFormat);
    LPCTSTR text = FormatInto(g_printBuffer, lpszFormat, args);
    va_end(args);
    WriteText(text);
}

void CFileText::PrintWithTime(LPCTSTR lpszFormat, ...)
{
    WriteTimePrefix();
    va_list args;
    va_start(args, lpszFormat);
    LPCTSTR text = FormatInto(g_printWithTimeBuffer, lpszFormat, args);
    va_end(args);
    WriteText(text);
}

void CFileText::Printf(LPCTSTR lpszFormat, ...)
{
    va_list args;
    va_start(args, lpszFormat);
    LPCTSTR text = FormatInto(g_printfBuffer, lpszFormat, args);
    va_end(args);
    PutLine(text);
}

void CFileText::PrintfWithTime(LPCTSTR lpszFormat, ...)
{
    WriteTimePrefix();
    va_list args;
    va_start(args, lpszFormat);
    LPCTSTR text = FormatInto(g_printfWithTimeBuffer, lpszFormat, args);
    va_end(args);
    PutLine(text);
}

void CFileText::WriteLine(BOOL withTime, LPCTSTR lpszText)
{
    if (withTime)
        PutLineWithTime(lpszText);
    else
        PutLine(lpszText);
}

void CFileText::HexDump(BOOL withTime, LPCTSTR lpszTitle, const void* data, DWORD count)
{
    WriteLine(withTime, kDoubleRule);
    if (withTime)
        PrintfWithTime("%s - dumping %d (%04Xh) bytes", lpszTitle, (int)count, (unsigned)count);
    else
        Printf("%s - dumping %d (%04Xh) bytes", lpszTitle, (int)count, (unsigned)count);
    WriteLine(withTime, kSingleRule);

    const BYTE* bytes = static_cast<const BYTE*>(data);
    for (DWORD offset = 0; offset < count; offset += kDumpBytesPerLine) {
        const DWORD inBlock = count - offset < kDumpBytesPerLine ? count - offset : kDumpBytesPerLine;
        char line[kDumpLineSize];
        int used = std::snprintf(line, sizeof(line), "%04X  ", (unsigned)offset);
        for (DWORD i = 0; i < kDumpBytesPerLine; ++i) {
            if (i == kDumpBytesPerLine / 2)
                line[used++] = ' ';
            if (i < inBlock)
                used += std::snprintf(line + used, sizeof(line) - used, "%02X ", bytes[offset + i]);
            else
                used += std::snprintf(line + used, sizeof(line) - used, "   ");
        }
        line[used++] = ' ';
        line[used++] = '\'';
        for (DWORD i = 0; i < kDumpBytesPerLine; ++i) {
            if (i == kDumpBytesPerLine / 2)
                line[used++] = ' ';
            const BYTE c = i < inBlock ? bytes[offset + i] : ' ';
            line[used++] = (c >= 0x20 && c <= 0x7E) ? (char)c : '.';
        }
        line[used++] = '\'';
        line[used] = '\0';
        WriteLine(withTime, line);
    }
    WriteLine(withTime, kDoubleRule);
}
