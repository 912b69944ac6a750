#include "PrinterPorts.h"

#include <cstring>

#include "HlvSpooler.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Memory.h"

BOOL GetFirstPrinterPort(HANDLE heap, HANDLE printer, LPSTR output)
{
    if (!output)
        return FALSE;
    output[0] = '\0';
    if (!heap)
        heap = GetProcessHeap();
    DWORD needed = 0;
    HlvGetPrinter(printer, 2, nullptr, 0, &needed);
    if (!needed)
        return FALSE;
    auto* info = static_cast<PRINTER_INFO_2W*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, needed));
    if (!info)
        return FALSE;
    if (!HlvGetPrinter(printer, 2, reinterpret_cast<LPBYTE>(info), needed, &needed) || !info->pPortName) {
        HeapFree(heap, 0, info);
        return FALSE;
    }
    const DWORD length = AnsiCut(info->pPortName, u',', output, FIRST_PORT_CHARS);
    HeapFree(heap, 0, info);
    return length > 0;
}

DWORD AnsiCut(LPCWSTR text, WCHAR stop, LPSTR output, DWORD maxBytes)
{
    DWORD length = 0;
    // Character by character, so that a cut never splits one.
    for (LPCWSTR at = text; at && *at && *at != stop;) {
        const int units = (*at >= 0xD800 && *at < 0xDC00 && at[1] >= 0xDC00 && at[1] < 0xE000) ? 2 : 1;
        char bytes[8];
        const int size = WideCharToMultiByte(CP_ACP, 0, at, units, bytes, sizeof(bytes), nullptr, nullptr);
        if (size <= 0 || length + DWORD(size) > maxBytes)
            break;
        std::memcpy(output + length, bytes, size);
        length += DWORD(size);
        at += units;
    }
    output[length] = '\0';
    return length;
}
