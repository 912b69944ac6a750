#pragma once
// The spooler's two-call reads shared by the printer operations: a size
// query, then the read into a buffer of that size. The records' texts point
// into the buffer, so it lives as long as they are used.
#include <cstring>
#include <vector>

#include "platform/mfc/String.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

// Which call of a read failed; the spooler's error stays the last error.
enum class SpoolerReadStep { None, Size, Read };

// An enumeration: enumerate(data, size, needed, returned) is the spooler
// call. A size query that succeeds with nothing needed is an empty list.
template<typename Enumerate>
SpoolerReadStep ReadSpoolerEnumeration(std::vector<BYTE>& buffer, DWORD& returned, Enumerate enumerate)
{
    DWORD needed = 0;
    returned = 0;
    buffer.clear();
    if (!enumerate(nullptr, 0, &needed, &returned)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return SpoolerReadStep::Size;
    } else if (needed == 0) {
        returned = 0;
        return SpoolerReadStep::None;
    }
    buffer.assign(needed, 0);
    if (!enumerate(buffer.data(), needed, &needed, &returned))
        return SpoolerReadStep::Read;
    return SpoolerReadStep::None;
}

inline SpoolerReadStep ReadPrinterEnumeration(DWORD flags, std::vector<BYTE>& buffer, DWORD& count)
{
    return ReadSpoolerEnumeration(buffer, count, [flags](LPBYTE data, DWORD size, LPDWORD needed, LPDWORD returned) {
        return ::EnumPrinters(flags, nullptr, 2, data, size, needed, returned);
    });
}

// The ports at level 2.
inline SpoolerReadStep ReadPortEnumeration(std::vector<BYTE>& buffer, DWORD& count)
{
    return ReadSpoolerEnumeration(buffer, count, [](LPBYTE data, DWORD size, LPDWORD needed, LPDWORD returned) {
        return ::EnumPorts(nullptr, 2, data, size, needed, returned);
    });
}

// One record: read(data, size, needed) is the spooler call. The buffer holds
// at least recordSize bytes, so the record's fixed part is there to read
// whatever size the spooler asked for.
template<typename Read>
SpoolerReadStep ReadSpoolerRecord(std::vector<BYTE>& buffer, DWORD recordSize, Read read)
{
    DWORD needed = 0;
    buffer.clear();
    if (!read(nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return SpoolerReadStep::Size;
    buffer.assign(needed > recordSize ? needed : recordSize, 0);
    if (!read(buffer.data(), (DWORD)buffer.size(), &needed))
        return SpoolerReadStep::Read;
    return SpoolerReadStep::None;
}

// A text such as a directory: up to its zero, and never past the buffer when
// the spooler wrote none.
template<typename Read>
SpoolerReadStep ReadSpoolerText(CString& text, Read read)
{
    std::vector<BYTE> buffer;
    const SpoolerReadStep step = ReadSpoolerRecord(buffer, 1, read);
    if (step == SpoolerReadStep::None) {
        const char* data = reinterpret_cast<const char*>(buffer.data());
        text = CString(data, (int)strnlen(data, buffer.size()));
    }
    return step;
}

// The printer's level 2 information in the buffer.
inline SpoolerReadStep ReadPrinterInfo2(HANDLE printer, std::vector<BYTE>& buffer)
{
    return ReadSpoolerRecord(buffer, sizeof(PRINTER_INFO_2), [printer](LPBYTE data, DWORD size, LPDWORD needed) {
        return ::GetPrinter(printer, 2, data, size, needed);
    });
}

inline const PRINTER_INFO_2& PrinterInfo2Of(const std::vector<BYTE>& buffer)
{
    return *reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
}

// The printer's security, level 3.
inline SpoolerReadStep ReadPrinterInfo3(HANDLE printer, std::vector<BYTE>& buffer)
{
    return ReadSpoolerRecord(buffer, sizeof(PRINTER_INFO_3), [printer](LPBYTE data, DWORD size, LPDWORD needed) {
        return ::GetPrinter(printer, 3, data, size, needed);
    });
}

// A job's level 2 information.
inline SpoolerReadStep ReadJobInfo2(HANDLE printer, DWORD jobId, std::vector<BYTE>& buffer)
{
    return ReadSpoolerRecord(buffer, sizeof(JOB_INFO_2), [printer, jobId](LPBYTE data, DWORD size, LPDWORD needed) {
        return ::GetJob(printer, jobId, 2, data, size, needed);
    });
}
