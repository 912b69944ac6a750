#pragma once
// The spooler's two-call reads shared by the printer operations: a size
// query, then the read into a buffer of that size. The records' texts point
// into the buffer, so it lives as long as they are used.
#include <vector>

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

// The printer's level 2 information in the buffer.
inline SpoolerReadStep ReadPrinterInfo2(HANDLE printer, std::vector<BYTE>& buffer)
{
    DWORD needed = 0;
    buffer.clear();
    if (!::GetPrinter(printer, 2, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return SpoolerReadStep::Size;
    buffer.assign(needed > sizeof(PRINTER_INFO_2) ? needed : sizeof(PRINTER_INFO_2), 0);
    if (!::GetPrinter(printer, 2, buffer.data(), (DWORD)buffer.size(), &needed))
        return SpoolerReadStep::Read;
    return SpoolerReadStep::None;
}

inline const PRINTER_INFO_2& PrinterInfo2Of(const std::vector<BYTE>& buffer)
{
    return *reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
}
