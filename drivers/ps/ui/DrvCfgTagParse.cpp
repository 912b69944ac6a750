/*
 * Walks a block of nested tags in place, without copying it. Opening steps into the first child of
 * the current tag, or into the sibling after the child opened last, and closing steps back out.
 * The position is kept in the parent's slot, so a loop of open and close visits the children in
 * order. Each tag's length is checked against the end of what encloses it before the tag is
 * entered.
 */
#include "DrvCfgTag.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/win32/CodePage.h"

namespace {

DWORD LengthOf(const BYTE* tag) { return TagParse_Le32(tag + 4); }

// Whether a tag whose 8 header bytes lie inside [begin, end) fits there
// whole. A length below the header is malformed: accepting it would keep
// the walk on the same position or move it backwards.
bool FitsIn(const BYTE* tag, const BYTE* end)
{
    const DWORD length = LengthOf(tag);
    return length >= DRVCFG_HEADER_SIZE && length <= (size_t)(end - tag);
}

} // namespace

DWORD TagParse_Le32(const BYTE* at)
{
    return (DWORD)at[0] | (DWORD)at[1] << 8 | (DWORD)at[2] << 16 | (DWORD)at[3] << 24;
}

// Reads the n-th 32-bit value of the body, counted from 0: n = 1 needs at least 8 bytes and reads
// bytes 4 to 7. On failure value is left untouched.
BOOL TagParse_GetValue(const TAGINFO& tag, DWORD* value, DWORD n)
{
    if (!tag.data || tag.size < (n + 1) * 4)
        return FALSE;
    *value = TagParse_Le32(tag.data + n * 4);
    return TRUE;
}

TAGPARSECNTRL* TagParse_InitCntrl(const BYTE* block, DWORD size)
{
    if (!block || size == 0)
        return nullptr;
    TAGPARSECNTRL* control = new (std::nothrow) TAGPARSECNTRL{};
    if (!control)
        return nullptr;
    // Only the pointer is kept, so the block must outlive the control and every TAGINFO filled
    // from it.
    control->block = block;
    control->size = size;
    return control;
}

// A tag that is only a header succeeds with null data and size 0, so callers must test data before
// reading.
int TagParse_GetTagInfoFromItemCntrl(const TAGPARSEITEM* slot, TAGINFO* info)
{
    if (!info)
        return 0;
    *info = TAGINFO{};
    if (!slot || !slot->tag)
        return 0;
    info->id = TagParse_Le32(slot->tag);
    const DWORD length = LengthOf(slot->tag);
    if (length > DRVCFG_HEADER_SIZE) {
        info->data = slot->tag + DRVCFG_HEADER_SIZE;
        info->size = length - DRVCFG_HEADER_SIZE;
    }
    return 1;
}

// With nothing open this enters the block's first tag, again after each full close. Otherwise it
// takes the next child: in a 28-byte tag whose first child is 12 bytes long, the children start at
// offsets 8 and 20. Returns 0 at the end or at a length that does not fit, with info cleared.
int TagParse_Open(TAGPARSECNTRL* control, TAGINFO* info)
{
    if (info)
        *info = TAGINFO{};
    if (!control || !control->block || control->size == 0 || control->levels >= DRVCFG_MAX_LEVELS)
        return 0;
    const BYTE* candidate = nullptr;
    if (control->levels == 0) {
        const BYTE* end = control->block + control->size;
        if (control->size < DRVCFG_HEADER_SIZE || !FitsIn(control->block, end))
            return 0;
        candidate = control->block;
    } else {
        TAGPARSEITEM& current = control->item[control->levels - 1];
        const BYTE* end = current.tag + LengthOf(current.tag);
        if (!current.lastChild) {
            // A child needs a header of its own behind the parent's; this must hold before FitsIn
            // reads its length.
            if (LengthOf(current.tag) < 2 * DRVCFG_HEADER_SIZE)
                return 0;
            candidate = current.tag + DRVCFG_HEADER_SIZE;
        } else {
            candidate = current.lastChild + LengthOf(current.lastChild);
            if ((size_t)(end - candidate) < DRVCFG_HEADER_SIZE)
                return 0;
        }
        if (!FitsIn(candidate, end))
            return 0;
        // Recorded in the parent, so it survives the child's closing and the next call moves on
        // from here.
        current.lastChild = candidate;
    }
    control->item[control->levels] = TAGPARSEITEM{candidate, nullptr};
    ++control->levels;
    if (info)
        TagParse_GetTagInfoFromItemCntrl(&control->item[control->levels - 1], info);
    return 1;
}

void TagParse_Close(TAGPARSECNTRL* control)
{
    if (!control || control->levels == 0)
        return;
    control->item[control->levels - 1] = TAGPARSEITEM{};
    --control->levels;
}

void TagParse_FreeCntrlAll(TAGPARSECNTRL* control)
{
    delete control;
}

// Reads the text from the open tag's children; if several have id 1, the last with a body wins.
// The walk leaves the tag's position at its end, so a second call without reopening the tag finds
// nothing.
int ParseStringSubTag(TAGPARSECNTRL* control, void* destination, DWORD size, DWORD* length, DWORD flags)
{
    if (length)
        *length = 0;
    if (!control || !destination || size == 0 || control->levels == 0)
        return TAGPARSE_NO_TEXT;
    TAGINFO child;
    std::vector<char> text;
    while (TagParse_Open(control, &child)) {
        if (child.id == 1 && child.data)
            text.assign(child.data, child.data + child.size);
        TagParse_Close(control);
    }
    if (text.empty())
        return TAGPARSE_NO_TEXT;
    // The stored bytes may lack a terminator, and the conversion below counts on one being
    // included in n.
    if (text.back() != '\0')
        text.push_back('\0');
    const DWORD n = (DWORD)text.size();
    if (flags & TAGPARSE_UNICODE) {
        const int units = (int)(size / sizeof(WCHAR));
        if (units == 0)
            return TAGPARSE_NO_TEXT;
        LPWSTR wide = static_cast<LPWSTR>(destination);
        std::vector<WCHAR> converted((size_t)n + 1, 0);
        int written = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)n, converted.data(), (int)n + 1);
        // A failed conversion counts as one unit, which gives an empty text.
        if (written <= 0)
            written = 1;
        const int kept = written < units ? written : units;
        std::memcpy(wide, converted.data(), (size_t)kept * sizeof(WCHAR));
        // Ends the text even when it was cut: with room for 4 units, 3 characters and the zero
        // remain.
        wide[kept - 1] = 0;
        if (length)
            *length = (DWORD)kept;
        return 2ull * n > size ? TAGPARSE_TEXT_CUT : TAGPARSE_TEXT_WHOLE;
    }
    const DWORD copied = n <= size ? n : size;
    std::memcpy(destination, text.data(), copied);
    if (length)
        *length = copied;
    return n <= size ? TAGPARSE_TEXT_WHOLE : TAGPARSE_TEXT_CUT;
}
