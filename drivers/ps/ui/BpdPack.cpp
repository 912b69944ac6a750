// Packing a parse into the binary PPD's block: a size pass that only adds up
// the bytes, then a write pass over a zero-filled block of that size.
#include <cstring>
#include <new>

#include "BinaryPpd.h"
#include "BpdLayout.h"
#include "platform/win32/CodePage.h"

using namespace bpd;

namespace {

// Floor that PrepareForPacking puts under freeVm; a smaller value, zero included, is packed as
// 102400.
const LONG kLeastFreeVm = 102400;
// Sizes beyond this are no PPD's; they would wrap the block's 32-bit offsets.
const ULONGLONG kLargestBlock = 0x7FFFFFFF;

// The running offset of a pass; a pass that has no block only counts.
struct TPackPass {
    // Null in the size pass, zero-filled memory in the write pass.
    BYTE* block;
    // Next free offset, kept in 64 bits so that a total beyond the limit is seen rather than
    // wrapped.
    ULONGLONG at;

    // Reserves space rounded up to four bytes and gives its start: 5 bytes taken at 356 return 356
    // and move the pass to 364. Past the limit it returns 0, and so does each later call, because
    // the offset never goes back.
    DWORD Take(ULONGLONG bytes)
    {
        const DWORD offset = (DWORD)at;
        at += (bytes + 3) & ~3ull;
        return at > kLargestBlock ? 0 : offset;
    }
    // More than the layout can hold: the size passes every limit.
    DWORD Fail()
    {
        at = kLargestBlock + 1;
        return 0;
    }
    // The offset is not checked against the block. That holds because the write pass runs only
    // after a size pass over the same parse has stayed within the limit.
    void Put(DWORD offset, DWORD value, BYTE width)
    {
        if (block)
            bpd::Put(block + offset, value, width);
    }
    void PutScalars(DWORD record, const void* from, const TScalar* scalars, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Put(record + scalars[i].file, GetField(from, scalars[i].memory, scalars[i].width), scalars[i].width);
    }
};

// T must be the field's exact type, as nothing here checks it against the layout table the offset
// comes from.
template <class T> T FieldAt(const void* record, WORD offset)
{
    return *reinterpret_cast<const T*>(static_cast<const BYTE*>(record) + offset);
}

// Each packing step writes its item at the pass's offset and gives that
// offset (0 for a null item) for the referring field.
DWORD PackPstr(TPackPass& pass, LPCSTR text)
{
    // Null and empty stay distinct: null gives offset 0, while an empty text takes four bytes and
    // has an offset of its own.
    if (!text)
        return 0;
    const size_t bytes = std::strlen(text) + 1;
    const DWORD offset = pass.Take(bytes);
    // An offset of 0 here means the pass ran past its limit; copying would overwrite the header,
    // which lies at 0.
    if (pass.block && offset)
        std::memcpy(pass.block + offset, text, bytes);
    return offset;
}

DWORD PackPwstr(TPackPass& pass, LPCWSTR text)
{
    if (!text)
        return 0;
    size_t units = 0;
    while (text[units])
        ++units;
    // Room for the terminator is taken but never written, as the block is already zero there.
    const DWORD offset = pass.Take((units + 1) * 2);
    for (size_t i = 0; i < units && offset; ++i)
        pass.Put(offset + (DWORD)i * 2, text[i], 2);
    return offset;
}

DWORD PackDWORDArray(TPackPass& pass, const DWORD* values, WORD count)
{
    if (!values || count == 0)
        return 0;
    const DWORD offset = pass.Take((ULONGLONG)count * 4);
    for (WORD i = 0; i < count && offset; ++i)
        pass.Put(offset + i * 4u, values[i], 4);
    return offset;
}

DWORD PackExtension(TPackPass& pass, const EXTOPTION* extension)
{
    if (!extension)
        return 0;
    // The record is reserved before the data it refers to, so the data follow it in the block.
    const DWORD record = pass.Take(EXTENSION_SIZE);
    pass.PutScalars(record, extension, kExtensionScalars, std::size(kExtensionScalars));
    for (const TRef& ref : kExtensionRefs) {
        if (ref.kind == REF_TEXT) {
            pass.Put(record + ref.file, PackPstr(pass, FieldAt<LPSTR>(extension, ref.memory)), 4);
            continue;
        }
        const WORD count = FieldAt<WORD>(extension, ref.memoryCount);
        const DWORD* values = FieldAt<DWORD*>(extension, ref.memory);
        pass.Put(record + ref.file, PackDWORDArray(pass, values, count), 4);
        // The count is dropped along with a null array, so the file never states numbers that have
        // no offset.
        pass.Put(record + ref.fileCount, values ? count : 0, 2);
    }
    return record;
}

// An option of any kind: the record, its name, then its references' data.
DWORD PackUiOption(TPackPass& pass, const TOptionKind& kind, const OPTIONHEAD* option)
{
    // The kind must be that of the option's real type, since its field offsets reach beyond
    // OPTIONHEAD. Both are chosen by the feature's group index.
    const DWORD record = pass.Take(kind.fileSize);
    pass.Put(record + OPTION_NAME, PackPstr(pass, option->list.name), 4);
    pass.PutScalars(record, option, kind.scalars, kind.scalarCount);
    for (size_t i = 0; i < kind.refCount; ++i) {
        const TRef& ref = kind.refs[i];
        const DWORD offset = ref.kind == REF_TEXT ? PackPstr(pass, FieldAt<LPSTR>(option, ref.memory))
                                                  : PackExtension(pass, FieldAt<EXTOPTION*>(option, ref.memory));
        pass.Put(record + ref.file, offset, 4);
    }
    return record;
}

// The option whose name is the default's, 0 when there is none; the font
// set's index by the code page, 0 when it would name no option.
WORD PackUiGroupDefault(const UIGROUP* group)
{
    if (!group->defaultOption.name)
        return 0;
    WORD index = PPD_NOT_FOUND;
    if (std::strcmp(group->list.name, "InstFontSimm") == 0)
        index = FontOptDefaults(group->defaultOption.name);
    else
        LISTOBJ_FindItemIndex((LISTOBJ*)group->options, group->defaultOption.name, &index);
    // Catches a name that was not found as well as a font index past the list: index 4 in a
    // feature of three options becomes 0.
    return index < UIGROUP_CountOptions(group) ? index : 0;
}

DWORD PackUiGroup(TPackPass& pass, const UIGROUP* group)
{
    const TOptionKind& kind = OptionKind(group->groupIndex);
    const DWORD record = pass.Take(FEATURE_SIZE);
    pass.PutScalars(record, group, kFeatureScalars, std::size(kFeatureScalars));
    pass.Put(record + FEATURE_NAME, PackPstr(pass, group->list.name), 4);
    pass.Put(record + kFeatureTranslation.file, PackPstr(pass, group->translation), 4);
    pass.Put(record + FEATURE_DEFAULT, PackUiGroupDefault(group), 4);
    pass.Put(record + FEATURE_OPTION_SIZE, kind.fileSize, 4);
    // Offset of the field that awaits the next option's offset, first in the feature and then in
    // each option. With options at 500 and 560, 500 goes into the feature's field and 560 into the
    // option at 500. The last option's link keeps the block's zero, which ends the chain.
    DWORD link = record + FEATURE_OPTIONS;
    for (const OPTIONHEAD* option = group->options; option; option = (const OPTIONHEAD*)option->list.next) {
        const DWORD offset = PackUiOption(pass, kind, option);
        pass.Put(link, offset, 4);
        link = offset + OPTION_NEXT;
    }
    return record;
}

// The index of a feature, and of one of its options, by name; PPD_NO_OPTION
// for an option not named.
struct TSelection {
    WORD feature;
    WORD option;
};

// The indexes are positions in the feature and option lists, so they hold only for the order
// PpdSortUiGroups has given the features before packing starts.
TSelection FindSelection(const PPDOBJ* ppd, LPCSTR featureName, LPCSTR optionName)
{
    TSelection found = {PPD_NOT_FOUND, PPD_NO_OPTION};
    const UIGROUP* feature = (const UIGROUP*)LISTOBJ_FindItemIndex((LISTOBJ*)ppd->features, featureName,
                                                                  &found.feature);
    if (optionName)
        LISTOBJ_FindItemIndex(feature ? (LISTOBJ*)feature->options : nullptr, optionName, &found.option);
    return found;
}

// An option named but not found disables the entry, as a feature not found
// does; an option not named stays PPD_NO_OPTION.
DWORD PackOrderDep(TPackPass& pass, const PPDOBJ* ppd)
{
    // The table's count field has 16 bits. A longer list fails the whole pack, and PackPpdData
    // then returns an empty block.
    const DWORD count = LISTOBJ_Count(ppd->orderDeps);
    if (count > 0xFFFF)
        return pass.Fail();
    const DWORD table = pass.Take(4 + count * 12ull);
    pass.Put(table, count, 2);
    pass.Put(table + 2, sizeof(ORDERDEPENTRY), 2);
    DWORD entry = table + 4;
    // The size follows from the count alone, so the name searches are left to the write pass.
    for (const LISTOBJ* node = ppd->orderDeps; node && pass.block; node = node->next, entry += 12) {
        const ORDERDEPNODE* dependency = (const ORDERDEPNODE*)node;
        const TSelection selection = FindSelection(ppd, node->name, dependency->option);
        const bool found = selection.feature != PPD_NOT_FOUND && selection.option != PPD_NOT_FOUND;
        // A disabled entry keeps its place in the table; only its feature index marks it, and the
        // option index is written as found.
        pass.Put(entry, found ? selection.feature : (WORD)PPD_NOT_FOUND, 2);
        pass.Put(entry + 2, selection.option, 2);
        pass.Put(entry + 4, (DWORD)dependency->order, 4);
        pass.Put(entry + 8, dependency->section, 2);
    }
    return table;
}

// Eight bytes an entry, in a table that takes twelve an entry.
DWORD PackUiConstraints(TPackPass& pass, const PPDOBJ* ppd)
{
    const DWORD count = LISTOBJ_Count(ppd->constraints);
    if (count > 0xFFFF)
        return pass.Fail();
    const DWORD table = pass.Take(4 + count * 12ull);
    pass.Put(table, count, 2);
    pass.Put(table + 2, sizeof(CONSTRAINTENTRY), 2);
    DWORD entry = table + 4;
    for (const LISTOBJ* node = ppd->constraints; node && pass.block; node = node->next, entry += 8) {
        const CONSTRAINTNODE* constraint = (const CONSTRAINTNODE*)node;
        const TSelection first = FindSelection(ppd, node->name, constraint->option1);
        const TSelection second = FindSelection(ppd, constraint->feature2, constraint->option2);
        // An option that was not named has PPD_NO_OPTION and passes this test, so such a
        // constraint stays in force.
        const bool found = first.feature != PPD_NOT_FOUND && first.option != PPD_NOT_FOUND
                           && second.feature != PPD_NOT_FOUND && second.option != PPD_NOT_FOUND;
        // The first feature index alone marks a disabled entry, whichever of the four names was
        // missing.
        pass.Put(entry, found ? first.feature : (WORD)PPD_NOT_FOUND, 2);
        pass.Put(entry + 2, first.option, 2);
        pass.Put(entry + 4, second.feature, 2);
        pass.Put(entry + 6, second.option, 2);
    }
    return table;
}

DWORD PackFontDir(TPackPass& pass, const FONTDIR* fonts)
{
    // A PPD without fonts still gets a directory, the eight-byte head with a count of 0, so the
    // header's offset is set either way.
    const DWORD count = fonts && fonts->entries ? fonts->count : 0;
    const DWORD directory = pass.Take(8 + count * 8ull);
    pass.Put(directory, count, 4);
    pass.Put(directory + 4, 8, 4);
    for (DWORD i = 0; i < count && pass.block; ++i) {
        pass.Put(directory + 8 + i * 8, fonts->entries[i].resource, 4);
        pass.Put(directory + 12 + i * 8, fonts->entries[i].charSetMask, 4);
    }
    return directory;
}

// One pass over the layout; the size the block takes.
ULONGLONG DoPackPpd(BYTE* block, const PPDOBJ* ppd)
{
    TPackPass pass = {block, 0};
    // The header takes offset 0, which no later item can have, so 0 is free to mean null in the
    // offset fields.
    pass.Take(BPD_HEADER_SIZE);
    pass.PutScalars(0, ppd, kHeaderScalars, std::size(kHeaderScalars));
    pass.Put(HEADER_PATH, PackPwstr(pass, ppd->path), 4);
    for (const TRef& text : kHeaderTexts)
        pass.Put(text.file, PackPstr(pass, FieldAt<LPSTR>(ppd, text.memory)), 4);
    pass.Put(HEADER_ORDERDEPS, PackOrderDep(pass, ppd), 4);
    pass.Put(HEADER_CONSTRAINTS, PackUiConstraints(pass, ppd), 4);
    // Features are chained as the options are, starting from the header's field.
    DWORD link = HEADER_FEATURES;
    for (const UIGROUP* group = ppd->features; group; group = (const UIGROUP*)group->list.next) {
        const DWORD offset = PackUiGroup(pass, group);
        pass.Put(link, offset, 4);
        link = offset + FEATURE_NEXT;
    }
    pass.Put(HEADER_FONTDIR, PackFontDir(pass, ppd->fontDir), 4);
    // Written last, when the total is known. GetBinaryPpdData compares it with the file's size and
    // rejects the file when they differ.
    pass.Put(HEADER_SIZE_FIELD, (DWORD)pass.at, 4);
    // Replaces the parse's own version, which the header scalars put at the same offset.
    pass.Put(12, PPD_FORMAT_VERSION, 2);
    return pass.at;
}

// A page's size and imageable area made consistent: no half-given size, an
// area within the page and not inverted.
void FixMediaGeometry(MEDIAOPTION* media)
{
    // A page with only one dimension, say 612 by 0, becomes 0 by 0.
    if (media->width == 0 || media->height == 0)
        media->width = media->height = 0;
    // The edges are clamped before the area is tested, because clamping can invert it: with width
    // 612, left 615 and right 620, the right edge drops to 612 and falls below the left.
    if (media->imageableRight > media->width)
        media->imageableRight = media->width;
    if (media->imageableTop > media->height)
        media->imageableTop = media->height;
    if (media->imageableLeft >= media->imageableRight || media->imageableBottom >= media->imageableTop) {
        media->imageableLeft = 0;
        media->imageableBottom = 0;
        media->imageableTop = media->height;
    }
}

void PrepareForPacking(PPDOBJ* ppd)
{
    // A flag on the whole input slot feature overrides what each slot says. When both flags are
    // set, the true one wins.
    if (const UIGROUP* slots = ppd->predefined[GROUP_INPUTSLOT];
        slots && (slots->flags & (UIGROUP_PAGERGN_ALL_TRUE | UIGROUP_PAGERGN_ALL_FALSE))) {
        const DWORD required = (slots->flags & UIGROUP_PAGERGN_ALL_TRUE) ? 1 : 0;
        for (OPTIONHEAD* option = slots->options; option; option = (OPTIONHEAD*)option->list.next)
            ((SLOTOPTION*)option)->requiresPageRegion = required;
    }
    // Comes before either pass, as defaults aside, the packed feature indexes and class counts
    // depend on this order. Only links change, so the predefined pointers stay valid.
    PpdSortUiGroups(ppd);
    if (ppd->freeVm < kLeastFreeVm)
        ppd->freeVm = kLeastFreeVm;
    // Custom sizes are switched off only when both maximums are zero; one that is set keeps them.
    if (ppd->maxMediaWidth == 0 && ppd->maxMediaHeight == 0)
        ppd->customPageSize = 0;
    if (const UIGROUP* sizes = ppd->predefined[GROUP_PAGESIZE])
        for (OPTIONHEAD* option = sizes->options; option; option = (OPTIONHEAD*)option->list.next)
            FixMediaGeometry((MEDIAOPTION*)option);
}

} // namespace

// Splits the list in two and joins it again, keeping the order within each class. The features D1,
// P1, D2, with P1 a printer feature, become D1, D2, P1 with class indexes 0, 1, 0 and counts 2 and
// 1.
void PpdSortUiGroups(PPDOBJ* ppd)
{
    UIGROUP* classes[2] = {nullptr, nullptr};
    // Each tail points at the link to fill next, at first the list's own head, so an empty class
    // needs no special case: without document features the printer list becomes the whole list.
    UIGROUP** tails[2] = {&classes[0], &classes[1]};
    WORD counts[2] = {0, 0};
    for (UIGROUP* group = ppd->features; group;) {
        UIGROUP* next = (UIGROUP*)group->list.next;
        const int printer = group->printerFeature ? 1 : 0;
        group->classIndex = counts[printer]++;
        // Clears the old link so that the last node of each class ends its list; next was read
        // beforehand for this reason.
        group->list.next = nullptr;
        *tails[printer] = group;
        tails[printer] = (UIGROUP**)&group->list.next;
        group = next;
    }
    *tails[0] = classes[1];
    ppd->features = classes[0];
    ppd->documentFeatures = counts[0];
    ppd->printerFeatures = counts[1];
}

// The result depends on the ANSI code page in force when the PPD is packed, so the same PPD can
// give another default on another system. The caller checks the index against the option count.
WORD FontOptDefaults(LPCSTR defaultName)
{
    struct {
        UINT codePage;
        char letter;
        WORD index;
    } const kFonts[] = {{932, 'J', 1}, {936, 'S', 3}, {949, 'K', 2}, {950, 'T', 4}};
    if (!defaultName)
        return 0;
    const UINT codePage = GetACP();
    // Both must match, and the letter may stand anywhere in the name but only as a capital. Code
    // page 932 with a name containing J gives 1; with a name that has only K it gives 0.
    for (const auto& font : kFonts)
        if (font.codePage == codePage && std::strchr(defaultName, font.letter))
            return font.index;
    return 0;
}

// The parse is changed by the preparation and then deleted, so the caller must not use it
// afterwards. The block belongs to the caller until BpdFree or UnpackPpdData takes it.
BPDBLOCK PackPpdData(PPDOBJ* ppd)
{
    BPDBLOCK block = {nullptr, 0};
    if (!ppd)
        return block;
    PrepareForPacking(ppd);
    const ULONGLONG size = DoPackPpd(nullptr, ppd);
    if (size <= kLargestBlock) {
        // Zero-filled because the write pass leaves out wide terminators, padding, reserved fields
        // and the last link of each chain.
        block.bytes = new (std::nothrow) BYTE[size]();
        // Both passes must reserve the same bytes; a different total means the block cannot be
        // relied on, so it is dropped as it is when memory runs out.
        if (block.bytes && DoPackPpd(block.bytes, ppd) == size)
            block.size = (DWORD)size;
        else
            BpdFree(&block);
    }
    // The block holds copies and offsets, none of the parse's pointers, so it outlives the parse.
    PPDOBJ_Delete(ppd);
    return block;
}

void BpdFree(BPDBLOCK* block)
{
    // Deleting null does nothing, and the fields are reset, so an empty or already freed block may
    // be passed again.
    delete[] block->bytes;
    block->bytes = nullptr;
    block->size = 0;
}
