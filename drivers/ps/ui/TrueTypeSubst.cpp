/*
 * Builds, searches and stores a singly linked list that maps a TrueType face to a device font. The
 * defaults come from runs of string resources, and the printer's stored pairs are then laid over
 * them, each replacing the first entry of its face or joining at the front. An entry is one
 * process-heap block, so a single HeapFree releases it with its texts. Searching reorders the
 * list, which is why the head is passed by address.
 */
#include "TrueTypeSubst.h"

#include <cstring>
#include <vector>

#include "HlvSpooler.h"
#include "PrinterRecords.h"
#include "platform/ui/Resource.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Memory.h"

namespace {

// The order sets precedence: the runs are joined in this sequence and a search takes the first
// match, so a face in the 5300 run hides the same face in a later one.
const UINT kFirstIds[] = {5300, 5500, 5700, 5900, 6100};
// A resource string holds at most 255 characters.
const int kResourceText = 256;

size_t Units(LPCWSTR text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

// Both texts follow the structure in the same block, and the zeroed memory supplies their
// terminators. For "Arial" and "Helvetica" that is 5 + 9 + 2 = 16 units, or 32 bytes, with the
// device text starting 6 units after the face.
TTSUBSTENTRY* NewEntry(LPCWSTR face, size_t faceUnits, LPCWSTR device, size_t deviceUnits)
{
    const size_t bytes = sizeof(TTSUBSTENTRY) + (faceUnits + deviceUnits + 2) * sizeof(WCHAR);
    auto* entry = static_cast<TTSUBSTENTRY*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
    if (!entry)
        return nullptr;
    entry->face = reinterpret_cast<LPWSTR>(entry + 1);
    entry->device = entry->face + faceUnits + 1;
    std::memcpy(entry->face, face, faceUnits * sizeof(WCHAR));
    std::memcpy(entry->device, device, deviceUnits * sizeof(WCHAR));
    return entry;
}

bool SameText(LPCWSTR a, LPCWSTR b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// Applies one stored pair: it replaces the entry of its face, which is
// then at the front, or goes in front itself.
void ApplyStoredPair(TTSUBSTENTRY** head, TTSUBSTENTRY* entry)
{
    // The search has already moved a match to the front, so taking over its next pointer and
    // resetting the head is enough to unlink it.
    TTSUBSTENTRY* found = FindTrueTypeSubst(head, entry->face);
    if (found) {
        entry->next = found->next;
        HeapFree(GetProcessHeap(), 0, found);
    } else {
        entry->next = *head;
    }
    *head = entry;
}

// The length in units of the text at unit index at, ending before units; -1 when it does not.
long StoredText(const WCHAR* table, size_t at, size_t units)
{
    for (size_t end = at; end < units; ++end)
        if (table[end] == 0)
            return long(end - at);
    return -1;
}

} // namespace

TTSUBSTENTRY* GetSubTableResource(HMODULE resources, UINT firstId)
{
    TTSUBSTENTRY* list = nullptr;
    WCHAR text[kResourceText];
    // The run ends at the first id without a string or with an empty one, so a gap in the ids
    // hides whatever follows it.
    for (UINT id = firstId; LoadStringW(resources, id, text, kResourceText) > 0; ++id) {
        const size_t units = Units(text);
        size_t comma = 0;
        while (comma < units && text[comma] != u',')
            ++comma;
        // "Arial,Helvetica" gives comma 5 and deviceAt 6, which leaves 9 units for the device.
        // Without a comma the whole string is the face and the device text is empty.
        const size_t deviceAt = comma < units ? comma + 1 : units;
        TTSUBSTENTRY* entry = NewEntry(text, comma, text + deviceAt, units - deviceAt);
        if (!entry)
            break;
        // Because each entry goes in front, the higher id wins when one run names a face twice.
        entry->next = list;
        list = entry;
    }
    return list;
}

// The entries of more become part of the returned list, so the caller frees only the result.
TTSUBSTENTRY* AddSubTables(TTSUBSTENTRY* list, TTSUBSTENTRY* more)
{
    if (!list)
        return more;
    TTSUBSTENTRY* last = list;
    while (last->next)
        last = last->next;
    last->next = more;
    return list;
}

TTSUBSTENTRY* DefaultTrueTypeSubstTable(HMODULE resources)
{
    TTSUBSTENTRY* list = nullptr;
    for (UINT firstId : kFirstIds)
        list = AddSubTables(list, GetSubTableResource(resources, firstId));
    return list;
}

TTSUBSTENTRY* FindTrueTypeSubst(TTSUBSTENTRY** head, LPCWSTR face)
{
    if (!head || !face)
        return nullptr;
    for (TTSUBSTENTRY** link = head; *link; link = &(*link)->next) {
        TTSUBSTENTRY* entry = *link;
        if (SameText(entry->face, face)) {
            *link = entry->next;
            // For a match that is already first, the unlinking has just moved the head to its
            // successor, so this gives the entry the same successor back.
            entry->next = *head;
            *head = entry;
            return entry;
        }
    }
    return nullptr;
}

TTSUBSTENTRY* NewTrueTypeSubst(LPCWSTR face, LPCWSTR device)
{
    return face && device ? NewEntry(face, Units(face), device, Units(device)) : nullptr;
}

TTSUBSTENTRY* StoredTrueTypeSubstTable(HANDLE printer)
{
    DWORD version = 0;
    if (GetRegSwitch(printer, u"TTFontSubTableVer", &version) != ERROR_SUCCESS || version != TTSUBST_TABLE_VERSION)
        return nullptr;
    DWORD size = 0;
    LPBYTE record = GetPrinterDataFromRegistry(printer, &size, RECORD_TTFONT_SUBST);
    if (!record)
        return nullptr;
    // Units are copied out, as a record of bytes need not be aligned for them;
    // a pair whose texts do not end inside the record ends the table.
    std::vector<WCHAR> table(size / sizeof(WCHAR));
    std::memcpy(table.data(), record, table.size() * sizeof(WCHAR));
    FreeRecord(record);
    TTSUBSTENTRY* list = nullptr;
    TTSUBSTENTRY** tail = &list;
    // An empty face is the end mark. For "Arial" and "Helvetica", face is 5, deviceAt 6 and device
    // 9, so the next pair would start at unit 16, where the closing zero stops the loop.
    for (size_t at = 0; at < table.size() && table[at];) {
        const long face = StoredText(table.data(), at, table.size());
        if (face < 0)
            break;
        const size_t deviceAt = at + (size_t)face + 1;
        const long device = StoredText(table.data(), deviceAt, table.size());
        if (device < 0)
            break;
        TTSUBSTENTRY* entry = NewEntry(&table[at], (size_t)face, &table[deviceAt], (size_t)device);
        if (!entry)
            break;
        *tail = entry;
        // Appending at the tail keeps the stored order without walking the list again.
        tail = &entry->next;
        at = deviceAt + (size_t)device + 1;
    }
    return list;
}

TTSUBSTENTRY* CurrentTrueTypeSubstTable(HANDLE printer, HMODULE resources)
{
    TTSUBSTENTRY* list = DefaultTrueTypeSubstTable(resources);
    TTSUBSTENTRY* stored = StoredTrueTypeSubstTable(printer);
    while (stored) {
        // The next pointer is read first, since applying the pair relinks it into the other list.
        // The last stored pair ends up at the front.
        TTSUBSTENTRY* next = stored->next;
        ApplyStoredPair(&list, stored);
        stored = next;
    }
    return list;
}

DWORD SizeOfSubTable(const TTSUBSTENTRY* list)
{
    // The 2 bytes are the closing zero unit. One pair "Arial" and "Helvetica" adds (5 + 9 + 2) * 2
    // = 32, giving 34, the number of bytes that saving writes for it.
    DWORD size = 2;
    for (const TTSUBSTENTRY* entry = list; entry; entry = entry->next)
        size += DWORD((Units(entry->face) + Units(entry->device) + 2) * sizeof(WCHAR));
    return size;
}

BOOL SaveTrueTypeSubstTable(HANDLE printer, HMODULE, const TTSUBSTENTRY* list)
{
    std::vector<WCHAR> table;
    for (const TTSUBSTENTRY* entry = list; entry; entry = entry->next) {
        table.insert(table.end(), entry->face, entry->face + Units(entry->face) + 1);
        table.insert(table.end(), entry->device, entry->device + Units(entry->device) + 1);
    }
    table.push_back(0);
    // The version is written only after the pairs are stored, so a failed first save does not make
    // the reader accept a record that is not there.
    if (!SavePrinterDataToRegistry(printer, reinterpret_cast<const BYTE*>(table.data()),
                                   DWORD(table.size() * sizeof(WCHAR)), RECORD_TTFONT_SUBST))
        return FALSE;
    DWORD version = TTSUBST_TABLE_VERSION;
    return HlvSetPrinterData(printer, u"TTFontSubTableVer", REG_DWORD, reinterpret_cast<LPBYTE>(&version),
                             sizeof(version))
           == ERROR_SUCCESS;
}

void FreeSubTable(TTSUBSTENTRY* list)
{
    while (list) {
        TTSUBSTENTRY* next = list->next;
        HeapFree(GetProcessHeap(), 0, list);
        list = next;
    }
}
