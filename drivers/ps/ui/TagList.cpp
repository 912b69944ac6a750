/*
 * Builds and reads lists of tags stored as id, length and data, with the numbers in little-endian
 * order. InitTagList comes first, then one AddTagToTagList call per tag, which has
 * AllocTagListSpace grow the block when needed; the end tag is not added by itself but takes a
 * call of its own. ParseTheTags goes the other way and spreads the tags it knows over the fields
 * of a record.
 */
#include "TagList.h"

#include <cstring>

#include "platform/win32/Memory.h"

namespace {

WORD ReadLe16(const BYTE* at)
{
    return WORD(at[0] | at[1] << 8);
}

void WriteLe16(BYTE* at, WORD value)
{
    at[0] = BYTE(value);
    at[1] = BYTE(value >> 8);
}

// The tag's data as text, cut to the field and terminated.
void CopyText(CHAR* field, DWORD fieldBytes, const BYTE* data, DWORD dataBytes)
{
    DWORD n = 0;
    // Stops one byte short of the field, so that the fill below leaves a terminator.
    while (n + 1 < fieldBytes && n < dataBytes && data[n])
        ++n;
    std::memcpy(field, data, n);
    std::memset(field + n, 0, fieldBytes - n);
}

// A 16-bit value; a tag too short for one leaves the field.
void CopyWord(WORD* field, const BYTE* data, DWORD dataBytes)
{
    if (dataBytes >= sizeof(WORD))
        *field = ReadLe16(data);
}

} // namespace

BOOL InitTagList(TAGLISTBUILDER* builder)
{
    if (!builder)
        return FALSE;
    builder->block = GlobalAlloc(GHND, TAGLIST_STEP);
    builder->capacity = builder->block ? TAGLIST_STEP : 0;
    builder->used = 0;
    return builder->block != nullptr;
}

BOOL AllocTagListSpace(TAGLISTBUILDER* builder, DWORD bytes)
{
    if (!builder || !builder->block)
        return FALSE;
    // Counted in 32 bits, since the step after 65280 would wrap a WORD to 0. That step passes the
    // limit, so 65280 is the largest capacity a list reaches.
    DWORD capacity = builder->capacity;
    const DWORD wanted = DWORD(builder->used) + bytes;
    // With 250 bytes used, a 9-byte tag wants 259, and the capacity goes from 256 to 512.
    while (capacity < wanted)
        capacity += TAGLIST_STEP;
    if (capacity > TAGLIST_MAX_BYTES)
        return FALSE;
    if (capacity == builder->capacity)
        return TRUE;
    // Kept apart from builder->block, because a failed call leaves the old block valid and still
    // to be freed.
    HGLOBAL grown = GlobalReAlloc(builder->block, capacity, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown)
        return FALSE;
    builder->block = grown;
    builder->capacity = WORD(capacity);
    return TRUE;
}

BOOL AddTagToTagList(TAGLISTBUILDER* builder, WORD id, DWORD type, const void* data)
{
    if (!builder || !data)
        return FALSE;
    DWORD dataBytes = 0;
    switch (type) {
    case TAG_TYPE_BYTE: dataBytes = 1; break;
    case TAG_TYPE_WORD: dataBytes = 2; break;
    case TAG_TYPE_DWORD:
    case TAG_TYPE_LONG: dataBytes = 4; break;
    case TAG_TYPE_STRING: dataBytes = DWORD(std::strlen(static_cast<LPCSTR>(data))) + 1; break;
    default: return FALSE;
    }
    // A 16-bit value gives 4 + 2 + 1 = 7. The last byte is not written below; it is zero because
    // the block's memory starts out zeroed.
    const DWORD length = TAG_HEADER_BYTES + dataBytes + 1;
    if (length > TAGLIST_MAX_BYTES || !AllocTagListSpace(builder, length))
        return FALSE;
    // Locked only after the growth, which may move the block.
    BYTE* list = static_cast<BYTE*>(GlobalLock(builder->block));
    if (!list)
        return FALSE;
    BYTE* tag = list + builder->used;
    WriteLe16(tag, id);
    WriteLe16(tag + 2, WORD(length));
    if (type == TAG_TYPE_WORD) {
        WriteLe16(tag + TAG_HEADER_BYTES, *static_cast<const WORD*>(data));
    } else if (type == TAG_TYPE_DWORD || type == TAG_TYPE_LONG) {
        const DWORD value = *static_cast<const DWORD*>(data);
        for (DWORD b = 0; b < 4; ++b)
            tag[TAG_HEADER_BYTES + b] = BYTE(value >> (8 * b));
    } else {
        std::memcpy(tag + TAG_HEADER_BYTES, data, dataBytes);
    }
    GlobalUnlock(builder->block);
    // Advanced last, so a call that fails leaves the list's contents as they were.
    builder->used = WORD(builder->used + length);
    return TRUE;
}

void FreeTagList(TAGLISTBUILDER* builder)
{
    if (!builder || !builder->block)
        return;
    GlobalFree(builder->block);
    // Cleared so that a second call finds no block and does nothing.
    builder->block = nullptr;
    builder->capacity = builder->used = 0;
}

BOOL ParseTheTags(HANDLE heap, const BYTE* list, DWORD size, TOOLKITFEEDBACK* record)
{
    if (!heap || !list || !record)
        return FALSE;
    if (size > TAGLIST_MAX_BYTES)
        size = TAGLIST_MAX_BYTES;
    DWORD at = 0;
    // A tag longer than the remainder ends the walk, so at never passes size and the subtraction
    // cannot wrap. The minimum length of 4 makes each round advance.
    while (size - at >= TAG_HEADER_BYTES) {
        const WORD id = ReadLe16(list + at);
        const WORD length = ReadLe16(list + at + 2);
        if (id == TAG_END || length < TAG_HEADER_BYTES || length > size - at)
            break;
        const BYTE* data = list + at + TAG_HEADER_BYTES;
        const DWORD dataBytes = length - TAG_HEADER_BYTES;
        switch (id) {
        case 1: CopyWord(&record->command, data, dataBytes); break;
        case 4: CopyText(record->printerName, sizeof(record->printerName), data, dataBytes); break;
        case 6: CopyText(record->text6, sizeof(record->text6), data, dataBytes); break;
        case 16: CopyText(record->text16, sizeof(record->text16), data, dataBytes); break;
        case 17: CopyText(record->text17, sizeof(record->text17), data, dataBytes); break;
        case 9: {
            // Each tag 9 adds a record, whereas a repeated text or value tag overwrites its field.
            // On a failure the records made so far stay in the heap for the caller to release.
            OVERLAYSTRUCT* overlay = AllocOverlayStruct(heap, &record->overlays);
            if (!overlay)
                return FALSE;
            CopyText(overlay->name, sizeof(overlay->name), data, dataBytes);
            break;
        }
        case 11: CopyWord(&record->value11, data, dataBytes); break;
        case 12: CopyWord(&record->value12, data, dataBytes); break;
        case 13: CopyWord(&record->value13, data, dataBytes); break;
        default: break;
        }
        at += length;
    }
    return TRUE;
}
