/*
 * Reads a printer's port list from its level 2 record and cuts the first port out of it as ANSI
 * text. GetFirstPrinterPort builds on the other two functions: one copies the list, the other
 * converts it up to the comma.
 */
#include "PrinterPorts.h"

#include <cstring>
#include <string>

#include "HlvSpooler.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Memory.h"

LPWSTR GetPrinterPort(HANDLE heap, HANDLE printer)
{
    if (!heap)
        return nullptr;
    DWORD needed = 0;
    // Asks for the size only; the call is expected to fail and fill needed.
    HlvGetPrinter(printer, 2, nullptr, 0, &needed);
    if (!needed)
        return nullptr;
    auto* info = static_cast<PRINTER_INFO_2W*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, needed));
    if (!info)
        return nullptr;
    LPWSTR ports = nullptr;
    if (HlvGetPrinter(printer, 2, reinterpret_cast<LPBYTE>(info), needed, &needed) && info->pPortName) {
        // The name lies inside the record, so it is copied out before the record is freed.
        const size_t bytes = (std::char_traits<char16_t>::length(info->pPortName) + 1) * sizeof(WCHAR);
        ports = static_cast<LPWSTR>(HeapAlloc(heap, 0, bytes));
        if (ports)
            std::memcpy(ports, info->pPortName, bytes);
    }
    HeapFree(heap, 0, info);
    return ports;
}

BOOL GetFirstPrinterPort(HANDLE heap, HANDLE printer, LPSTR output)
{
    if (!output)
        return FALSE;
    // Set first so that every later failure leaves an empty text.
    output[0] = '\0';
    if (!heap)
        heap = GetProcessHeap();
    LPWSTR ports = GetPrinterPort(heap, printer);
    if (!ports)
        return FALSE;
    const DWORD length = AnsiCut(ports, u',', output, FIRST_PORT_CHARS);
    HeapFree(heap, 0, ports);
    return length > 0;
}

DWORD AnsiCut(LPCWSTR text, WCHAR stop, LPSTR output, DWORD maxBytes)
{
    DWORD length = 0;
    // Character by character, so that a cut never splits one.
    for (LPCWSTR at = text; at && *at && *at != stop;) {
        // A surrogate pair is converted as one character; its halves alone would not convert.
        const int units = (*at >= 0xD800 && *at < 0xDC00 && at[1] >= 0xDC00 && at[1] < 0xE000) ? 2 : 1;
        char bytes[8];
        const int size = WideCharToMultiByte(CP_ACP, 0, at, units, bytes, sizeof(bytes), nullptr, nullptr);
        // For "LPT1:,FILE:" the loop ends at the comma with length 5.
        if (size <= 0 || length + DWORD(size) > maxBytes)
            break;
        std::memcpy(output + length, bytes, size);
        length += DWORD(size);
        at += units;
    }
    output[length] = '\0';
    return length;
}
