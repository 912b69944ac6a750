/*
 * Builds a tree of tagged records in memory, each one an id, a total length and a body holding
 * either data or further records. The builder keeps one growable buffer per open level. A tag is
 * created at the next level, filled, copied whole into the buffer one level up and then closed. A
 * child's bytes reach its parent only through that copy, so the order is always create, fill, add
 * to parent, close. The list and string routines drive these same steps from a table of entries,
 * and the outermost buffer ends up holding the whole block.
 */
#include "DrvCfgTag.h"

#include <cstring>
#include <new>
#include <vector>

#include "DrvCfgData.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Memory.h"

namespace {

// Byte by byte, lowest first, so the stored form depends on neither the processor's byte order nor
// the alignment: 0x12345678 becomes 78 56 34 12.
void PutLe32(BYTE* at, DWORD value)
{
    at[0] = (BYTE)value;
    at[1] = (BYTE)(value >> 8);
    at[2] = (BYTE)(value >> 16);
    at[3] = (BYTE)(value >> 24);
}

// The slot that data goes to: with three levels open it is item[2]. Null when nothing is open,
// which callers test instead of the level count.
TAGITEMCNTRL* Innermost(const TAGCREATECNTRL* control)
{
    if (!control || control->levels == 0)
        return nullptr;
    return const_cast<TAGITEMCNTRL*>(&control->item[control->levels - 1]);
}

// Appends bytes to a level and keeps its length field equal to its used count.
int Append(TAGITEMCNTRL* slot, DWORD length, const void* source)
{
    // The first test keeps used + length within 32 bits. The source must not lie in this slot's
    // own buffer, because growing may move that buffer before the copy.
    if (slot->used > 0xFFFFFFFFu - length || !AllocTagItemSpace(slot, length))
        return 0;
    std::memcpy(slot->buffer + slot->used, source, length);
    slot->used += length;
    PutLe32(slot->buffer + 4, slot->used);
    return 1;
}

size_t WideLength(LPCWSTR text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

// The text's bytes in the ANSI code page, terminator included; empty when
// there is no text.
std::vector<char> AnsiText(const void* text, DWORD entryFlags)
{
    if (!(entryFlags & TAGLIST_UNICODE)) {
        const char* narrow = static_cast<const char*>(text);
        return std::vector<char>(narrow, narrow + std::strlen(narrow) + (*narrow ? 1 : 0));
    }
    LPCWSTR wide = static_cast<LPCWSTR>(text);
    const size_t units = WideLength(wide);
    if (units == 0)
        return {};
    // Sized by the conversion itself: in a multi-byte code page a character
    // may take more bytes than its two UTF-16 ones.
    const int needed = WideCharToMultiByte(CP_ACP, 0, wide, (int)units, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::vector<char> bytes((size_t)needed + 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, (int)units, bytes.data(), needed, nullptr, nullptr);
    return bytes;
}

TAGCREATECNTRL* CreateControl(CFGDATACREATECNTRL* config) { return config ? config->create : nullptr; }

// Opens a child of the innermost tag, writes a value into it and applies flags.
int AddValueChild(TAGCREATECNTRL* control, DWORD id, DWORD length, const void* value, DWORD flags)
{
    if (!TagCreate_Create(control, id, DRVCFG_TAG_STEP))
        return 0;
    // The child is closed below even when adding failed, so the builder returns to the level it
    // had before the call.
    int added = TagCreate_AddData(control, length, value);
    if (flags & DRVCFG_ADD_TO_PARENT)
        added = TagCreate_AddTagToParentTag(control) && added;
    if (flags & DRVCFG_CLOSE)
        TagCreate_Close(control);
    return added;
}

} // namespace

TAGCREATECNTRL* TagCreate_InitCntrl()
{
    return new (std::nothrow) TAGCREATECNTRL{};
}

// Makes room for request more bytes after the used ones without changing used. With growth 100, a
// first request of 8 allocates 100 bytes and a first request of 100 allocates 200.
int AllocTagItemSpace(TAGITEMCNTRL* slot, DWORD request)
{
    if (!slot->buffer) {
        const DWORD capacity = request < slot->growth ? slot->growth : request + slot->growth;
        // The sum wrapped around 32 bits.
        if (capacity < request)
            return 0;
        BYTE* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, capacity));
        if (!buffer)
            return 0;
        slot->buffer = buffer;
        slot->capacity = capacity;
        return 1;
    }
    // A strict comparison, so an exact fit grows too: 92 used plus 8 in a capacity of 100 goes on
    // to allocate 92 + 8 + 100 = 200. A buffer kept from a closed tag starts at used 0 and is
    // usually large enough here.
    if ((ULONGLONG)slot->used + request < slot->capacity)
        return 1;
    const ULONGLONG capacity = (ULONGLONG)slot->used + request + slot->growth;
    if (capacity > 0xFFFFFFFFu)
        return 0;
    // GMEM_MOVEABLE lets the fixed block change its address, so pointers fetched earlier may no
    // longer hold. On failure the old block and the slot's fields stay as they were.
    BYTE* buffer = static_cast<BYTE*>(GlobalReAlloc(slot->buffer, (SIZE_T)capacity, GMEM_MOVEABLE | GMEM_ZEROINIT));
    if (!buffer)
        return 0;
    slot->buffer = buffer;
    slot->capacity = (DWORD)capacity;
    return 1;
}

// Opens a tag one level deeper, reusing the buffer an earlier tag left at that level. The level
// count rises only after the header is written, so a failed call leaves the depth unchanged.
int TagCreate_Create(TAGCREATECNTRL* control, DWORD id, DWORD growth)
{
    if (!control || growth == 0 || control->levels >= DRVCFG_MAX_LEVELS)
        return 0;
    TAGITEMCNTRL* slot = &control->item[control->levels];
    // Set before the allocation, which reads it to size the buffer.
    slot->growth = growth;
    slot->used = 0;
    if (!AllocTagItemSpace(slot, DRVCFG_HEADER_SIZE)) {
        slot->growth = 0;
        return 0;
    }
    PutLe32(slot->buffer, id);
    // The length counts the header itself, so an empty tag already states DRVCFG_HEADER_SIZE.
    PutLe32(slot->buffer + 4, DRVCFG_HEADER_SIZE);
    slot->used = DRVCFG_HEADER_SIZE;
    ++control->levels;
    return 1;
}

int TagCreate_AddData(TAGCREATECNTRL* control, DWORD length, const void* source)
{
    TAGITEMCNTRL* slot = Innermost(control);
    if (!slot || length == 0 || !source)
        return 0;
    return Append(slot, length, source);
}

// Copies the innermost tag, header included, to the end of the one around it. The child stays
// open, but whatever is added to it afterwards is missing from the copy, so call this once the
// child is complete.
int TagCreate_AddTagToParentTag(TAGCREATECNTRL* control)
{
    if (!control || control->levels < 2)
        return 0;
    TAGITEMCNTRL* child = &control->item[control->levels - 1];
    if (!child->buffer || child->used == 0)
        return 0;
    return Append(&control->item[control->levels - 2], child->used, child->buffer);
}

// Drops the innermost tag but keeps its buffer and capacity for the next tag at that level.
// Without a preceding copy to the parent its contents are lost.
void TagCreate_Close(TAGCREATECNTRL* control)
{
    TAGITEMCNTRL* slot = Innermost(control);
    if (!slot)
        return;
    if (slot->buffer)
        std::memset(slot->buffer, 0, slot->used);
    slot->used = 0;
    slot->growth = 0;
    --control->levels;
}

// Adds before closing, since closing wipes the bytes to be copied. The result is 1 only when the
// copy was asked for and succeeded; closing alone gives 0.
int TagCreate_Finish(TAGCREATECNTRL* control, DWORD flags)
{
    int added = 0;
    if (flags & DRVCFG_ADD_TO_PARENT)
        added = TagCreate_AddTagToParentTag(control);
    if (flags & DRVCFG_CLOSE)
        TagCreate_Close(control);
    return added;
}

// Adds a complete child with a four-byte value to the open tag, leaving the depth as it was. With
// no tag open there is no parent to copy into, and the result is 0.
int TagCreate_AddValueTag(TAGCREATECNTRL* control, DWORD id, DWORD value)
{
    if (!TagCreate_Create(control, id, DRVCFG_TAG_STEP))
        return 0;
    BYTE bytes[4];
    PutLe32(bytes, value);
    const int added = TagCreate_AddData(control, sizeof(bytes), bytes) && TagCreate_AddTagToParentTag(control);
    TagCreate_Close(control);
    return added;
}

// The builder's own buffer, not a copy: a later addition may move it, and closing the tag clears
// it.
BYTE* TagCreate_GetMemPointer(const TAGCREATECNTRL* control)
{
    const TAGITEMCNTRL* slot = Innermost(control);
    return slot ? slot->buffer : nullptr;
}

DWORD TagCreate_GetSize(const TAGCREATECNTRL* control)
{
    const TAGITEMCNTRL* slot = Innermost(control);
    return slot ? slot->used : 0;
}

void TagCreate_FreeItemCntrlAll(TAGITEMCNTRL* slot)
{
    if (!slot)
        return;
    if (slot->buffer)
        GlobalFree(slot->buffer);
    *slot = TAGITEMCNTRL{};
}

// Goes through every slot rather than the open levels only, because closed tags leave their
// buffers behind.
void TagCreate_FreeCntrlAll(TAGCREATECNTRL* control)
{
    if (!control)
        return;
    for (TAGITEMCNTRL& slot : control->item)
        TagCreate_FreeItemCntrlAll(&slot);
    delete control;
}

// Frees the builder but not the outermost buffer, which passes to whoever fetched its pointer
// beforehand and must then be released with GlobalFree.
void TagCreate_FreeCntrlPtr(TAGCREATECNTRL* control)
{
    if (!control)
        return;
    for (int level = 1; level < DRVCFG_MAX_LEVELS; ++level)
        TagCreate_FreeItemCntrlAll(&control->item[level]);
    delete control;
}

void PerformCreateTagFlagsRoutines(CFGDATACREATECNTRL* config, DWORD flags)
{
    TagCreate_Finish(CreateControl(config), flags);
}

// Writes a text as a tag with two children: id 1 holds the ANSI bytes, id 2 the code page number.
// An empty text creates no tag at all.
int CreateStringSubTag(const void* text, DWORD entryFlags, DWORD codePage, CFGDATACREATECNTRL* config, DWORD flags)
{
    TAGCREATECNTRL* control = CreateControl(config);
    if (!control || !text || !(entryFlags & TAGLIST_TEXT))
        return 0;
    const std::vector<char> bytes = AnsiText(text, entryFlags);
    if (bytes.empty())
        return 0;
    if (!TagCreate_Create(control, 1, DRVCFG_TAG_STEP))
        return 0;
    BYTE page[4];
    PutLe32(page, codePage);
    AddValueChild(control, 1, (DWORD)bytes.size(), bytes.data(), DRVCFG_ADD_AND_CLOSE);
    AddValueChild(control, 2, sizeof page, page, DRVCFG_ADD_AND_CLOSE);
    return TagCreate_Finish(control, flags);
}

// The caller's flags apply to the first entry only; the entries after it are added and closed.
// Passing no flags with a leading container therefore leaves that container open, so its pointer
// and size can be read.
int TagCreate_CreateWholeTagFromList(CFGDATACREATECNTRL* config, const TAGLISTENTRY* list, DWORD flags)
{
    TAGCREATECNTRL* control = CreateControl(config);
    if (!control || !list)
        return 0;
    // Siblings one after another; a container takes the rest of the list, so
    // only containers go one level deeper, and never past the builder's levels.
    for (const TAGLISTENTRY* entry = list; entry->present; ++entry, flags = DRVCFG_ADD_AND_CLOSE) {
        if (!(entry->flags & TAGLIST_VALUE)) {
            if (TagCreate_Create(control, entry->id, DRVCFG_TAG_STEP)) {
                // The recursion consumes all remaining entries as children, so this container is
                // finished after them and the loop ends.
                TagCreate_CreateWholeTagFromList(config, entry + 1, DRVCFG_ADD_AND_CLOSE);
                PerformCreateTagFlagsRoutines(config, flags);
            }
            break;
        }
        if (!entry->value || entry->length == 0)
            break;
        if (TagCreate_Create(control, entry->id, DRVCFG_TAG_STEP)) {
            if (entry->flags & TAGLIST_TEXT)
                CreateStringSubTag(entry->value, entry->flags, entry->codePage, config, DRVCFG_ADD_AND_CLOSE);
            else
                TagCreate_AddData(control, entry->length, entry->value);
            PerformCreateTagFlagsRoutines(config, flags);
        }
    }
    return 1;
}
