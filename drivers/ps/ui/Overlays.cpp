/*
 * Keeps a printer's overlay names in its printer data and copies them into a linked list for
 * callers. The names are numbered from 1 up to the stored count without gaps, so adding writes at
 * count + 1 and deleting shifts the later names down. Loops over the names take their limit from
 * WalkedCount, and comparisons use the ANSI form that StoredAnsiName returns. A change is a series
 * of separate value writes, with nothing here to undo the earlier ones.
 */
#include "Overlays.h"

#include <cstring>

#include "HlvSpooler.h"
#include "StrCopy.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Memory.h"
#include "platform/win32/WinError.h"

namespace {

// The toolkit and the sheets spell one overlay's name in either case of its
// Latin letters.
bool EqualNoCase(LPCSTR a, LPCSTR b)
{
    // Only A to Z are folded, by adding 32 ('Q', 81, becomes 'q', 113); bytes outside that range
    // must match exactly.
    auto fold = [](CHAR c) { return c >= 'A' && c <= 'Z' ? (CHAR)(c + 32) : c; };
    for (; *a && *b; ++a, ++b) {
        if (fold(*a) != fold(*b))
            return false;
    }
    // The loop ends at the shorter string, so this holds only when both ended together: "Logo"
    // against "Logo2" compares 0 with '2' and fails.
    return *a == *b;
}

DWORD WalkedCount(HANDLE printer)
{
    const DWORD count = GetNumberOfOverlays(printer);
    return count < OVERLAY_MAX_COUNT ? count : OVERLAY_MAX_COUNT;
}

// The stored name n in ANSI, as the in-memory list keeps it.
bool StoredAnsiName(HANDLE printer, DWORD n, CHAR (&name)[OVERLAY_NAME_BYTES])
{
    // 129 units for a read of at most 128 (256 bytes): the last one stays zero and terminates a
    // value stored without its terminator.
    WCHAR wide[OVERLAY_VALUE_BYTES / sizeof(WCHAR) + 1] = {};
    DWORD type = 0, needed = 0;
    if (HlvGetPrinterData(printer, OverlayValueName(n).c_str(), &type, reinterpret_cast<LPBYTE>(wide),
                          OVERLAY_VALUE_BYTES, &needed)
        != ERROR_SUCCESS)
        return false;
    CopyUnicode2Str(name, wide, OVERLAY_NAME_BYTES);
    return true;
}

} // namespace

std::u16string OverlayValueName(DWORD n)
{
    std::u16string name = u"Macro";
    // Decimal digits have the same codes in UTF-16, so each is simply widened: n = 12 gives
    // "Macro12".
    for (char digit : std::to_string(n))
        name += (char16_t)digit;
    return name;
}

WORD GetNumberOfOverlays(HANDLE printer)
{
    DWORD count = 0, type = 0, needed = 0;
    if (HlvGetPrinterData(printer, OVERLAY_COUNT_VALUE, &type, reinterpret_cast<LPBYTE>(&count), sizeof(count),
                          &needed)
        != ERROR_SUCCESS)
        return 0;
    // Only the low half counts: a stored 0x00010002 reads as 2.
    return LOWORD(count);
}

BOOL SetNumberOfOverlays(HANDLE printer, DWORD count)
{
    return HlvSetPrinterData(printer, OVERLAY_COUNT_VALUE, REG_DWORD, reinterpret_cast<LPBYTE>(&count),
                             sizeof(count))
           == ERROR_SUCCESS;
}

// The caller owns the copy and must free it in the same heap.
LPWSTR GetOverlayName(HANDLE heap, HANDLE printer, DWORD n)
{
    WCHAR name[OVERLAY_VALUE_BYTES / sizeof(WCHAR) + 1] = {};
    DWORD type = 0, needed = 0;
    if (!heap || HlvGetPrinterData(printer, OverlayValueName(n).c_str(), &type, reinterpret_cast<LPBYTE>(name),
                                   OVERLAY_VALUE_BYTES, &needed)
                     != ERROR_SUCCESS)
        return nullptr;
    const size_t units = std::char_traits<char16_t>::length(name) + 1;
    auto* copy = static_cast<LPWSTR>(HeapAlloc(heap, HEAP_ZERO_MEMORY, units * sizeof(WCHAR)));
    if (copy)
        std::memcpy(copy, name, units * sizeof(WCHAR));
    return copy;
}

BOOL SetOverlayName(HANDLE printer, DWORD n, LPCWSTR name)
{
    const WCHAR empty[1] = {0};
    const LPCWSTR text = name ? name : empty;
    // The size is in bytes and includes the terminator: "AB" is 3 units, 6 bytes, and a null name
    // writes 2 bytes.
    const DWORD bytes = DWORD(std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR);
    return HlvSetPrinterData(printer, OverlayValueName(n).c_str(), REG_SZ,
                             reinterpret_cast<LPBYTE>(const_cast<LPWSTR>(text)), bytes)
           == ERROR_SUCCESS;
}

// Null also stands for a printer with no overlays, so the result alone does not tell an empty list
// from a failed one.
OVERLAYSTRUCT* CreateOverlayListFromReg(HANDLE printer, HANDLE heap)
{
    const DWORD count = WalkedCount(printer);
    OVERLAYSTRUCT* list = nullptr;
    for (DWORD n = 1; n <= count; ++n) {
        CHAR name[OVERLAY_NAME_BYTES];
        OVERLAYSTRUCT* record = StoredAnsiName(printer, n, name) ? AllocOverlayStruct(heap, &list) : nullptr;
        if (!record) {
            // A list with a hole would give the toolkit other numbers than the printer's.
            FreeOverlayList(heap, list);
            return nullptr;
        }
        std::memcpy(record->name, name, sizeof(name));
    }
    return list;
}

OVERLAYSTRUCT* AllocOverlayStruct(HANDLE heap, OVERLAYSTRUCT** list)
{
    if (!heap || !list)
        return nullptr;
    auto* record = static_cast<OVERLAYSTRUCT*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(OVERLAYSTRUCT)));
    if (!record)
        return nullptr;
    // Walking the address of each link lets an empty list take the same path as a full one: the
    // new record lands in *list itself.
    OVERLAYSTRUCT** end = list;
    while (*end)
        end = &(*end)->next;
    *end = record;
    return record;
}

void FreeOverlayList(HANDLE heap, OVERLAYSTRUCT* list)
{
    while (list) {
        // The link is read before the record holding it is freed.
        OVERLAYSTRUCT* next = list->next;
        HeapFree(heap, 0, list);
        list = next;
    }
}

BOOL AddOverlayToReg(HANDLE printer, LPCSTR name)
{
    if (!name || !*name)
        return FALSE;
    const DWORD count = GetNumberOfOverlays(printer);
    // A name past the limit would never be reached by the walks.
    if (count >= OVERLAY_MAX_COUNT)
        return FALSE;
    WCHAR wide[OVERLAY_NAME_BYTES + 1];
    CopyStr2Unicode(wide, name, OVERLAY_NAME_BYTES + 1);
    return SetNumberOfOverlays(printer, count + 1) && SetOverlayName(printer, count + 1, wide);
}

BOOL DeleteOverlayFromReg(HANDLE heap, HANDLE printer, const OVERLAYSTRUCT* overlay)
{
    if (!heap || !overlay)
        return FALSE;
    const DWORD count = WalkedCount(printer);
    DWORD found = 0;
    // Stops at the first match. The comparison is by exact case, unlike the one in
    // VerifyOverlayDescriptiveName.
    for (DWORD n = 1; n <= count && !found; ++n) {
        CHAR name[OVERLAY_NAME_BYTES];
        if (StoredAnsiName(printer, n, name) && std::strcmp(name, overlay->name) == 0)
            found = n;
    }
    if (!found)
        return FALSE;
    // With 4 names and found = 2, name 3 is written to 2 and name 4 to 3; then 4 is emptied and
    // the count becomes 3. The names move in UTF-16, so they do not pass through the ANSI
    // conversion.
    for (DWORD n = found; n < count; ++n) {
        LPWSTR next = GetOverlayName(heap, printer, n + 1);
        SetOverlayName(printer, n, next);
        HeapFree(heap, 0, next);
    }
    SetOverlayName(printer, count, nullptr);
    return SetNumberOfOverlays(printer, count - 1);
}

BOOL DeleteAllOverlaysFromReg(HANDLE printer)
{
    const DWORD count = WalkedCount(printer);
    if (count == 0)
        return FALSE;
    for (DWORD n = count; n >= 1; --n)
        SetOverlayName(printer, n, nullptr);
    return SetNumberOfOverlays(printer, 0);
}

BOOL VerifyOverlayDescriptiveName(HANDLE, HANDLE printer, const OVERLAYSTRUCT* overlay)
{
    if (!overlay || !overlay->name[0])
        return FALSE;
    const DWORD count = WalkedCount(printer);
    for (DWORD n = 1; n <= count; ++n) {
        CHAR name[OVERLAY_NAME_BYTES];
        // A stored name that cannot be read is passed over and blocks nothing.
        if (StoredAnsiName(printer, n, name) && EqualNoCase(name, overlay->name))
            return FALSE;
    }
    return TRUE;
}
