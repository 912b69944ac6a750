// Loading a binary PPD's block: every offset, length, count, terminator,
// chain and table is checked before anything is read through it, and the
// in-process records are built beside the block, pointing into it for their
// texts, number arrays and tables. Two passes over the same walk: the first
// checks and counts the bytes the records take, the second builds them.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "BinaryPpd.h"
#include "BpdLayout.h"
#include "PpdKeyword.h"

using namespace bpd;

// Texts are bytes, but number arrays and tables are read where they lie.
static_assert(std::endian::native == std::endian::little, "the binary PPD's numbers are little-endian");

namespace {

// Memory a loaded PPD took after its load, freed with it.
struct TOwnedBlock {
    // PpdAllocate pushes at the front, so the chain runs from the newest allocation to the oldest.
    TOwnedBlock* next;
};

// The loaded PPD owns the block its records point into.
struct TLoadedPpd {
    // Must stay the first member: callers hold a pointer to this field, and PpdDelete and
    // PpdAllocate cast it back to the whole TLoadedPpd.
    PPDOBJ ppd;
    // Taken over from the BPDBLOCK once the load succeeds, and released with delete[], while the
    // record around it came from calloc and goes back with free.
    BYTE* block;
    TOwnedBlock* owned;
};

// One walker serves both passes. Without an area, Take hands out null and the setters do nothing,
// so the same code counts first and builds second. The two passes must make the same Take calls in
// the same order, or the building pass would outgrow what was counted.
class CUnpack
{
public:
    CUnpack(const BPDBLOCK& block, BYTE* area) : m_block(block.bytes), m_size(block.size), m_area(area) {}

    size_t Taken() const { return m_at; }
    bool Building() const { return m_area != nullptr; }

    // Room for an in-process record, aligned for its pointers; null while
    // only counting.
    void* Take(size_t bytes)
    {
        // The null given while counting reaches the setters as their record, so code that writes
        // through a record directly has to test it first.
        void* record = m_area ? m_area + m_at : nullptr;
        // Sizes are rounded up to a multiple of 8: a 20-byte record moves the position by 24, and
        // one of 24 bytes also by 24.
        m_at += (bytes + 7) & ~(size_t)7;
        return record;
    }

    // Whole, aligned and after the header.
    bool Record(DWORD offset, ULONGLONG bytes) const
    {
        // The offset is compared with the size before the subtraction, which is unsigned and would
        // wrap otherwise. In a block of 1000 bytes, offset 996 leaves 4, so 4 bytes pass and 8
        // fail. The byte count is 64-bit so that a caller's count times row size arrives
        // unwrapped.
        return offset % 4 == 0 && offset >= BPD_HEADER_SIZE && offset <= m_size && bytes <= m_size - offset;
    }
    // Neither getter checks its offset; the caller must have passed the surrounding record through
    // Record, or the header through the size test in Walk.
    DWORD Get32(DWORD offset) const { return bpd::Get(m_block + offset, 4); }
    DWORD Get16(DWORD offset) const { return bpd::Get(m_block + offset, 2); }

    // A text at the offset the field holds, terminated within the block.
    bool Text(DWORD field, LPSTR* text) const
    {
        // An offset of zero means no text and succeeds with null, so a caller that needs the text
        // must test the pointer as well, as Name does.
        const DWORD offset = Get32(field);
        *text = nullptr;
        if (offset == 0)
            return true;
        // Asking for one byte refuses an offset equal to the block size, so the search for the
        // terminator has at least one byte to look at.
        if (!Record(offset, 1) || !std::memchr(m_block + offset, 0, m_size - offset))
            return false;
        *text = (LPSTR)(m_block + offset);
        return true;
    }
    bool WideText(DWORD field, LPWSTR* text) const
    {
        // Unlike Text, this has no case for a missing text: offset zero lies inside the header, so
        // Record refuses it and the load fails.
        const DWORD offset = Get32(field);
        if (!Record(offset, 2))
            return false;
        // The bound is on the second byte of the character, so an odd byte at the end of the block
        // is not read as half of one.
        for (DWORD at = offset; at + 1 < m_size; at += 2) {
            if (Get16(at) == 0) {
                *text = (LPWSTR)(m_block + offset);
                return true;
            }
        }
        return false;
    }
    // A number array of count entries; no offset exactly when no numbers.
    bool Numbers(DWORD field, WORD count, DWORD** numbers) const
    {
        // The pointer is formed before the range is checked, so callers may use it only after a
        // true result.
        const DWORD offset = Get32(field);
        *numbers = offset ? (DWORD*)(m_block + offset) : nullptr;
        return offset == 0 ? count == 0 : count > 0 && Record(offset, count * 4ull);
    }
    // A table of count entries of its entry size, taking rowBytes a row.
    bool Table(DWORD field, WORD entrySize, DWORD rowBytes, const PPDTABLE** table) const
    {
        // The head is a 16-bit count and a 16-bit entry size. The first Record covers those 4
        // bytes before they are read, and the last one covers the rows too: 10 entries at 12 bytes
        // a row need 4 + 120 = 124 bytes.
        const DWORD offset = Get32(field);
        if (!Record(offset, 4) || Get16(offset + 2) != entrySize || !Record(offset, 4 + Get16(offset) * (ULONGLONG)rowBytes))
            return false;
        *table = (const PPDTABLE*)(m_block + offset);
        return true;
    }

    void CopyScalars(void* record, DWORD from, const TScalar* scalars, size_t count) const
    {
        // The loop condition includes the record, so the counting pass copies nothing. The file
        // offsets are relative to the start of the record, whose range the caller has already
        // checked.
        for (size_t i = 0; i < count && record; ++i)
            SetField(record, scalars[i].memory, scalars[i].width, bpd::Get(m_block + from + scalars[i].file, scalars[i].width));
    }

    bool Extension(DWORD field, EXTOPTION** built);
    bool Option(DWORD offset, const TOptionKind& kind, OPTIONHEAD** built);
    bool Feature(DWORD offset, UIGROUP** built, WORD* optionCount);
    bool Walk(PPDOBJ* ppd);

private:
    // The type of the value decides how many bytes are written, so it must match the field at that
    // offset.
    template <class T> static void Set(void* record, WORD offset, T value)
    {
        if (record)
            *reinterpret_cast<T*>(static_cast<BYTE*>(record) + offset) = value;
    }
    // A name with the hash the lists look it up by.
    bool Name(DWORD record, DWORD nameField, DWORD hashField, LPSTR* name) const
    {
        // A missing name fails here, and so does a stored hash that differs from the one
        // HashKeyword gives, since a lookup by hash would then miss the entry.
        return Text(record + nameField, name) && *name && Get32(record + hashField) == HashKeyword(*name);
    }

    const BYTE* m_block;
    DWORD m_size;
    BYTE* m_area;
    // After the counting pass this is the size to allocate; while building it is where the next
    // record goes.
    size_t m_at = 0;
};

// An extension is optional: offset zero gives null and success. While counting, the result is null
// even when the extension exists, so callers judge by the return value.
bool CUnpack::Extension(DWORD field, EXTOPTION** built)
{
    const DWORD offset = Get32(field);
    *built = nullptr;
    if (offset == 0)
        return true;
    if (!Record(offset, EXTENSION_SIZE))
        return false;
    EXTOPTION* extension = (EXTOPTION*)Take(sizeof(EXTOPTION));
    CopyScalars(extension, offset, kExtensionScalars, std::size(kExtensionScalars));
    for (const TRef& ref : kExtensionRefs) {
        if (ref.kind == REF_TEXT) {
            LPSTR text;
            if (!Text(offset + ref.file, &text))
                return false;
            Set(extension, ref.memory, text);
            continue;
        }
        // The count has a field of its own in the file, and Numbers ties the two together: a count
        // without an offset, or an offset with a zero count, fails the load.
        const WORD count = (WORD)Get16(offset + ref.fileCount);
        DWORD* numbers;
        if (!Numbers(offset + ref.file, count, &numbers))
            return false;
        Set(extension, ref.memory, numbers);
        Set(extension, ref.memoryCount, count);
    }
    *built = extension;
    return true;
}

// The kind supplies the file size, the memory size and the lists of fields to carry over, so one
// routine builds the option records of every group.
bool CUnpack::Option(DWORD offset, const TOptionKind& kind, OPTIONHEAD** built)
{
    LPSTR name;
    if (!Record(offset, kind.fileSize) || !Name(offset, OPTION_NAME, 8, &name))
        return false;
    // The room taken is that of the kind's full record, which is addressed through its OPTIONHEAD;
    // the scalars and references are written by offset into the whole of it.
    OPTIONHEAD* option = (OPTIONHEAD*)Take(kind.memorySize);
    Set(option, offsetof(OPTIONHEAD, list.name), name);
    CopyScalars(option, offset, kind.scalars, kind.scalarCount);
    for (size_t i = 0; i < kind.refCount; ++i) {
        const TRef& ref = kind.refs[i];
        if (ref.kind == REF_TEXT) {
            LPSTR text;
            if (!Text(offset + ref.file, &text))
                return false;
            Set(option, ref.memory, text);
        } else {
            EXTOPTION* extension;
            if (!Extension(offset + ref.file, &extension))
                return false;
            Set(option, ref.memory, extension);
        }
    }
    *built = option;
    return true;
}

bool CUnpack::Feature(DWORD offset, UIGROUP** built, WORD* optionCount)
{
    LPSTR name, translation;
    if (!Record(offset, FEATURE_SIZE) || !Name(offset, FEATURE_NAME, 8, &name)
        || !Text(offset + kFeatureTranslation.file, &translation))
        return false;
    const WORD groupIndex = (WORD)Get16(offset + 24);
    // The group index is bounded before it goes to OptionKind, which chooses the layout used for
    // the whole option chain.
    if (groupIndex > GROUP_OTHER || Get16(offset + 28) > UITYPE_PICKMANY)
        return false;
    const TOptionKind& kind = OptionKind(groupIndex);
    // The chain below is walked with the kind's own size, so a feature written with another option
    // size is refused rather than misread.
    if (Get32(offset + FEATURE_OPTION_SIZE) != kind.fileSize)
        return false;
    UIGROUP* group = (UIGROUP*)Take(sizeof(UIGROUP));
    Set(group, offsetof(UIGROUP, list.name), name);
    Set(group, offsetof(UIGROUP, translation), translation);
    CopyScalars(group, offset, kFeatureScalars, std::size(kFeatureScalars));
    // This is the size of the option in memory, which stands apart from the file size compared
    // above.
    Set(group, offsetof(UIGROUP, optionSize), (DWORD)kind.memorySize);

    // Each option lies after the one before it, so the chain ends.
    DWORD count = 0;
    OPTIONHEAD* previous = nullptr;
    // The lower bound is worked out from the current option before the position moves on. If
    // options take 40 bytes, one at 1000 lets the next start at 1040 or later, so a link backwards
    // or to itself fails. A zero link ends the chain.
    for (DWORD at = Get32(offset + FEATURE_OPTIONS), after = offset + FEATURE_SIZE; at;
         after = at + kind.fileSize, at = Get32(at + OPTION_NEXT)) {
        OPTIONHEAD* option;
        // Stopping at 0xFFFF options keeps the count within the WORD it is returned in.
        if (at < after || count == 0xFFFF || !Option(at, kind, &option))
            return false;
        // While counting, the option and group are both null, so neither branch links anything.
        if (previous)
            previous->list.next = &option->list;
        else if (group)
            group->options = option;
        previous = option;
        ++count;
    }
    const DWORD defaultIndex = Get32(offset + FEATURE_DEFAULT);
    // With three options the default may be 0 to 2. Zero is also accepted when the feature has no
    // options, so a reader of the index cannot conclude that an option exists.
    if (defaultIndex >= count && defaultIndex != 0)
        return false;
    Set(group, offsetof(UIGROUP, defaultOption.index), defaultIndex);
    *optionCount = (WORD)count;
    *built = group;
    return true;
}

bool IsReplaceable(WORD index) { return index >= PPD_REPLACEABLE_FIRST && index <= PPD_REPLACEABLE_LAST; }

// A table's selection: a feature of the block and one of its options, none,
// or a "Replaceable" index.
bool ValidSelection(WORD feature, WORD option, const WORD* optionCounts, DWORD features)
{
    // A replaceable feature has no entry in the option counts, so its option may be only none or
    // another replaceable index.
    if (IsReplaceable(feature))
        return option == PPD_NO_OPTION || IsReplaceable(option);
    // The feature is bounded first because it indexes the counts. With 5 features, feature 4
    // having 3 options, option 2 passes and option 3 fails unless it is in the replaceable range.
    return feature < features
           && (option == PPD_NO_OPTION || option < optionCounts[feature] || IsReplaceable(option));
}

bool CUnpack::Walk(PPDOBJ* ppd)
{
    // The header size is tested first, as the other two tests already read from the header. The
    // stored size must equal the real one, so a cut or extended block is refused.
    if (m_size < BPD_HEADER_SIZE || Get32(HEADER_SIZE_FIELD) != m_size || Get16(12) != PPD_FORMAT_VERSION)
        return false;
    CopyScalars(ppd, 0, kHeaderScalars, std::size(kHeaderScalars));
    LPWSTR path;
    if (!WideText(HEADER_PATH, &path))
        return false;
    Set(ppd, offsetof(PPDOBJ, path), path);
    for (const TRef& ref : kHeaderTexts) {
        LPSTR text;
        if (!Text(ref.file, &text))
            return false;
        Set(ppd, ref.memory, text);
    }
    const PPDTABLE* orderDeps;
    const PPDTABLE* constraints;
    // This settles where the tables lie and that their rows fit; what the rows refer to has to
    // wait until the features have been counted.
    if (!Table(HEADER_ORDERDEPS, sizeof(ORDERDEPENTRY), sizeof(ORDERDEPENTRY), &orderDeps)
        || !Table(HEADER_CONSTRAINTS, sizeof(CONSTRAINTENTRY), 12, &constraints))
        return false;
    // The font directory: a u32 count, the u32 8, then the entries.
    const DWORD fontDir = Get32(HEADER_FONTDIR);
    // The first test covers the two numbers that the later ones read. A count of 3 needs 8 + 24 =
    // 32 bytes, and the 64-bit product cannot wrap for a large count.
    if (!Record(fontDir, 8) || Get32(fontDir + 4) != 8 || !Record(fontDir, 8 + Get32(fontDir) * 8ull))
        return false;
    FONTDIR* directory = (FONTDIR*)Take(sizeof(FONTDIR));
    if (directory) {
        directory->count = Get32(fontDir);
        directory->entries = (FONTDIRENTRY*)(m_block + fontDir + 8);
    }

    // Document features first, each class counted in order; each feature
    // lies after the one before it, so the chain ends.
    const DWORD documents = Get16(300), printers = Get16(302);
    // The counts are working memory for the table checks at the end, yet they are part of the
    // single allocation and stay until the PPD is deleted.
    WORD* optionCounts = (WORD*)Take(sizeof(WORD) * (documents + printers));
    DWORD classCounts[2] = {0, 0};
    UIGROUP* previous = nullptr;
    for (DWORD at = Get32(HEADER_FEATURES), after = BPD_HEADER_SIZE; at;
         after = at + FEATURE_SIZE, at = Get32(at + FEATURE_NEXT)) {
        if (at < after || !Record(at, FEATURE_SIZE))
            return false;
        const DWORD printer = Get32(at + 32) ? 1 : 0;
        const DWORD position = classCounts[0] + classCounts[1];
        // The stored index is the position within the class, while the position here runs over
        // both. With 2 document features, the first printer feature has index 0 and position 2.
        // The last test keeps the write to the option counts inside its array.
        if ((printer == 0 && classCounts[1] != 0) || Get16(at + 30) != classCounts[printer]
            || position >= documents + printers)
            return false;
        UIGROUP* group;
        WORD optionCount;
        if (!Feature(at, &group, &optionCount))
            return false;
        ++classCounts[printer];
        if (!ppd)
            continue;
        optionCounts[position] = optionCount;
        if (previous)
            previous->list.next = &group->list;
        else
            ppd->features = group;
        previous = group;
        // If two features name the same predefined group, the later one takes the slot; both
        // remain in the chain.
        if (group->groupIndex < PREDEFINED_GROUPS)
            ppd->predefined[group->groupIndex] = group;
    }
    // Exact totals also mean that each entry of the option counts was filled before the tables are
    // checked against it.
    if (classCounts[0] != documents || classCounts[1] != printers)
        return false;
    // Counting ends here, since the checks below need the option counts, which exist only while
    // building. The second pass can therefore still fail after the first has succeeded.
    if (!ppd)
        return true;

    // The entries follow directly after the table's head. A row whose feature is PPD_NOT_FOUND is
    // passed over without a check of its option.
    const ORDERDEPENTRY* dependency = (const ORDERDEPENTRY*)(orderDeps + 1);
    for (WORD i = 0; i < orderDeps->count; ++i, ++dependency)
        if (dependency->feature != PPD_NOT_FOUND
            && !ValidSelection(dependency->feature, dependency->option, optionCounts, documents + printers))
            return false;
    const CONSTRAINTENTRY* constraint = (const CONSTRAINTENTRY*)(constraints + 1);
    for (WORD i = 0; i < constraints->count; ++i, ++constraint)
        if (constraint->feature1 != PPD_NOT_FOUND
            && (!ValidSelection(constraint->feature1, constraint->option1, optionCounts, documents + printers)
                || !ValidSelection(constraint->feature2, constraint->option2, optionCounts, documents + printers)))
            return false;
    ppd->size = m_size;
    ppd->version = PPD_FORMAT_VERSION;
    // The LISTOBJ type is only the field's; PpdOrderDeps and PpdConstraints cast it back to
    // PPDTABLE to read the rows.
    ppd->orderDeps = (LISTOBJ*)orderDeps;
    ppd->constraints = (LISTOBJ*)constraints;
    ppd->fontDir = directory;
    return true;
}

} // namespace

// Takes the block over in either outcome: on success the PPD owns the bytes and the caller's block
// is emptied, on failure the block goes to BpdFree. A block without bytes returns null before any
// of that.
PPDOBJ* UnpackPpdData(BPDBLOCK* block)
{
    if (!block || !block->bytes)
        return nullptr;
    CUnpack counting(*block, nullptr);
    counting.Take(sizeof(TLoadedPpd));
    TLoadedPpd* loaded = nullptr;
    // Zeroed memory matters: the ends of the chains, the predefined groups without a feature and
    // the list of owned blocks are left unset by the walk and must read as null.
    if (counting.Walk(nullptr))
        loaded = (TLoadedPpd*)std::calloc(1, counting.Taken());
    if (loaded) {
        CUnpack building(*block, (BYTE*)loaded);
        // The TLoadedPpd sits at the start of its own area. Both passes take it first, so the
        // walk's records begin after it.
        building.Take(sizeof(TLoadedPpd));
        if (building.Walk(&loaded->ppd)) {
            loaded->block = block->bytes;
            block->bytes = nullptr;
            block->size = 0;
            return &loaded->ppd;
        }
        std::free(loaded);
    }
    BpdFree(block);
    return nullptr;
}

// Frees the later allocations, then the block, then the record, which holds the heads of the other
// two. Texts, records and tables obtained from the PPD end with it.
void PpdDelete(PPDOBJ* ppd)
{
    if (!ppd)
        return;
    TLoadedPpd* loaded = reinterpret_cast<TLoadedPpd*>(ppd);
    for (TOwnedBlock* owned = loaded->owned; owned;) {
        // The link is read before the memory that holds it is freed.
        TOwnedBlock* next = owned->next;
        std::free(owned);
        owned = next;
    }
    delete[] loaded->block;
    std::free(loaded);
}

// Gives zeroed memory that lives as long as the PPD and is not to be freed by the caller. The PPD
// must come from UnpackPpdData, because the cast reaches the fields behind it.
void* PpdAllocate(PPDOBJ* ppd, DWORD size)
{
    TLoadedPpd* loaded = reinterpret_cast<TLoadedPpd*>(ppd);
    // The header keeps the allocation 8-aligned, as the records in it need.
    const size_t header = (sizeof(TOwnedBlock) + 7) & ~size_t(7);
    TOwnedBlock* owned = (TOwnedBlock*)std::calloc(1, header + size);
    if (!owned)
        return nullptr;
    owned->next = loaded->owned;
    loaded->owned = owned;
    return (BYTE*)owned + header;
}

// A null PPD gives a null pointer and a count of zero, so a loop over the count needs no test of
// its own.
const ORDERDEPENTRY* PpdOrderDeps(const PPDOBJ* ppd, WORD* count)
{
    const PPDTABLE* table = ppd ? (const PPDTABLE*)ppd->orderDeps : nullptr;
    *count = table ? table->count : 0;
    return table ? (const ORDERDEPENTRY*)(table + 1) : nullptr;
}

const CONSTRAINTENTRY* PpdConstraints(const PPDOBJ* ppd, WORD* count)
{
    const PPDTABLE* table = ppd ? (const PPDTABLE*)ppd->constraints : nullptr;
    *count = table ? table->count : 0;
    return table ? (const CONSTRAINTENTRY*)(table + 1) : nullptr;
}
