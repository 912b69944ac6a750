/*
 * Carries the printer's lists to and from tagged configuration data. The Create functions read a
 * list from printer data, the DEVMODE or the forms database and write one setting tag with a
 * record element for each item; CreateOverlaySelectionTag instead writes one element for each of
 * the two overlay slots. The Restore functions walk those elements through ForEachRecord, gather
 * the fields into locals and pass the complete ones to a writer, except that the overlay selection
 * goes straight into the DEVMODE. Field numbers and coded values must therefore stay the same in
 * each Create and Restore pair. Tags nest by open and close calls on one shared control, so each
 * opened tag has to be closed before its parent goes on.
 */
#include "ListTags.h"

#include <cstring>
#include <string>
#include <vector>

#include "ConfigRegData.h"
#include "DrvCfgLookup.h"
#include "FormIcons.h"
#include "ModuleInit.h"
#include "Overlays.h"
#include "PpdCache.h"
#include "PrinterRecords.h"
#include "PsDevMode.h"
#include "PsForms.h"
#include "StrCopy.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Memory.h"

namespace {

#define DRVCFG_ID_OVERLAYS 0x10001
#define DRVCFG_ID_DOWNLOADED_FONTS 0x10201
#define DRVCFG_ID_USER_PAPERS 9

// The value names' prefixes of the user names, in the module's own strings.
#define IDS_USER_MAILBOX_PREFIX 450
#define IDS_USER_MEDIA_PREFIX 451

// What the configuration-file utility expects in the selection elements and
// the paper records; only a record's second field is read back.
const DWORD kSelectionTrailer = 33;
const DWORD kMetricUnits[] = {254, 72, 35};
const DWORD kInchUnits[] = {100, 72, 37};
const DWORD kPaperRecordSize = 20;

// The bytes of a "Macro" value that are read; a longer one is not read.
const DWORD kNameValueBytes = OVERLAY_VALUE_BYTES;
// A stored count is data: the loops over the names stop here, however
// large it is.
const DWORD kMaxOverlays = OVERLAY_MAX_COUNT;
// The restore buffer for one table entry: 256 bytes, which are 128 UTF-16 units.
const DWORD kFontEntryBytes = 256;
// User names of media types and output bins, without their terminator.
const DWORD kUserNameChars = 40;

// Written in the selection for a slot whose DEVMODE name is empty.
const CHAR kNoOverlay[] = "(None)";
const DWORD kSelectionCodePage = 1252;
const WCHAR kOverlayCount[] = OVERLAY_COUNT_VALUE;

// Opens a child of the innermost open tag, writes its value and adds it.
// A failed tag is left out; the element goes on with the others.
void AddValueTag(CFGDATACREATECNTRL* config, DWORD id, const void* value, DWORD length)
{
    if (!TagCreate_Create(config->create, id, DRVCFG_TAG_STEP))
        return;
    // The tag joins its parent only when it took the data, but it is closed either way, so that
    // the parent is the innermost open tag again for the next field.
    if (TagCreate_AddData(config->create, length, value))
        TagCreate_AddTagToParentTag(config->create);
    TagCreate_Close(config->create);
}

// A text child: tag id holding the text's string subtag (none for an empty text).
void AddTextTag(CFGDATACREATECNTRL* config, DWORD id, const void* text, DWORD entryFlags, DWORD codePage)
{
    if (!TagCreate_Create(config->create, id, DRVCFG_TAG_STEP))
        return;
    // The string subtag is added to this child and closed by its flag, so the child itself is the
    // innermost tag again when the next line joins it to the element.
    CreateStringSubTag(text, entryFlags | TAGLIST_TEXT, codePage, config, DRVCFG_ADD_AND_CLOSE);
    TagCreate_AddTagToParentTag(config->create);
    TagCreate_Close(config->create);
}

// Reads the string subtag of the open text child into the destination.
int ReadTextTag(CFGDATAPARSECNTRL* config, void* destination, DWORD size, DWORD flags)
{
    // Starting from "no text" keeps the loop going: it stops at the first container that gives
    // another result, success or failure, or when no child is left to open.
    int result = TAGPARSE_NO_TEXT;
    TAGINFO container;
    while (result == TAGPARSE_NO_TEXT && TagParse_Open(config->parse, &container)) {
        if (container.id == 1 && container.data)
            result = ParseStringSubTag(config->parse, destination, size, nullptr, flags);
        // Closed even after the text was found, since the caller goes on parsing at the level of
        // the text child.
        TagParse_Close(config->parse);
    }
    return result;
}

// Calls the visitor with each record element of the open setting tag open.
template <class Visit> void ForEachRecord(CFGDATAPARSECNTRL* config, Visit visit)
{
    // The element is still open while the visitor runs, so the visitor can walk its fields with
    // the same parse control.
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& element) {
        if (element.id == DRVCFG_RECORD_ID && element.data)
            visit();
    });
}

// Overlay names differ only in the case of their Latin letters when they
// name the same overlay.
bool EqualNoCase(LPCWSTR a, LPCWSTR b)
{
    // Only A to Z are folded, by adding 32 (65 becomes 97); accented letters have to match
    // exactly, and the result does not depend on a locale.
    auto fold = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? (WCHAR)(c + 32) : c; };
    for (; *a && *b; ++a, ++b) {
        if (fold(*a) != fold(*b))
            return false;
    }
    // The loop ends when either text ends, so "ab" and "abc" compare a terminator with "c" here
    // and differ.
    return *a == *b;
}

// 0 when the count is missing or unreadable.
DWORD StoredOverlayCount(CFGDATACREATECNTRL* build, CFGDATAPARSECNTRL* apply, HANDLE printer)
{
    // Callers pass either the build control, with no printer, or the apply control with the
    // printer's handle. A value of any size but four bytes counts as no count.
    DWORD count = 0, type = 0, size = sizeof(count);
    if (!GetCFGRegData(build, apply, printer, kOverlayCount, &type, reinterpret_cast<BYTE*>(&count), &size,
                       CFG_STORE_PRINTER)
        || size != sizeof(count))
        return 0;
    return count;
}

// The stored name "Macro" n, terminated; FALSE when it cannot be read.
BOOL StoredOverlayName(CFGDATACREATECNTRL* build, CFGDATAPARSECNTRL* apply, HANDLE printer, DWORD n,
                       WCHAR (&name)[kNameValueBytes / 2 + 1])
{
    // The buffer is one unit longer than the bytes read and is cleared first, so a value that
    // fills all of kNameValueBytes without a terminator still ends in one.
    std::memset(name, 0, sizeof(name));
    DWORD type = 0, size = kNameValueBytes;
    return GetCFGRegData(build, apply, printer, OverlayValueName(n).c_str(), &type, reinterpret_cast<BYTE*>(name),
                         &size, CFG_STORE_PRINTER);
}

// The entries of a downloaded-font table: texts ended by a terminator, the
// list by an empty text; a text cut off by the record's end is not one.
std::vector<std::u16string> DownloadTableEntries(const BYTE* table, DWORD size)
{
    std::vector<std::u16string> entries;
    std::u16string text;
    // Testing at + 1 keeps a last odd byte from being read as half a unit, and with size 0 the
    // table pointer is not touched at all.
    for (DWORD at = 0; at + 1 < size; at += 2) {
        // Units are put together low byte first, the order in which WriteDownloadedFontToReg lays
        // them out.
        const WCHAR unit = (WCHAR)(table[at] | table[at + 1] << 8);
        if (unit) {
            text += unit;
            continue;
        }
        // A terminator with no text before it ends the list: 41 00 00 00 00 00 gives the one entry
        // "A". Whatever follows is ignored.
        if (text.empty())
            break;
        entries.push_back(text);
        text.clear();
    }
    return entries;
}

// Reads the printer's table into strings of its own. The raw table is released before returning,
// so callers have nothing to free.
std::vector<std::u16string> CurrentDownloadEntries(HANDLE printer)
{
    // Stays 0 if the call sets nothing, which then gives an empty list.
    DWORD size = 0;
    LPBYTE table = CurrentType1DownloadTable(printer, &size);
    std::vector<std::u16string> entries = DownloadTableEntries(table, size);
    FreeType1DownloadTable(table);
    return entries;
}

DWORD DownloadTableSize(const std::vector<std::u16string>& entries)
{
    // Starts with the two bytes of the list's final empty text. "A" and "BC" then add 4 and 6,
    // which makes 12.
    DWORD size = sizeof(WCHAR);
    for (const std::u16string& entry : entries)
        size += (DWORD)(entry.size() + 1) * sizeof(WCHAR);
    return size;
}

// Lays the record out as five 32-bit fields: its own size, the length and three unit values chosen
// by the metric flag. RestoreUserPaper takes the length back from the second one.
void AddPaperRecordTag(CFGDATACREATECNTRL* config, DWORD id, DWORD length, BOOL metric)
{
    const DWORD* units = metric ? kMetricUnits : kInchUnits;
    const DWORD fields[] = {kPaperRecordSize, length, units[0], units[1], units[2]};
    BYTE record[kPaperRecordSize];
    // Written byte by byte, low byte first, whatever the machine's order: a length of 850 (0x352)
    // becomes 52 03 00 00.
    for (size_t i = 0; i < 5; ++i)
        for (size_t b = 0; b < 4; ++b)
            record[i * 4 + b] = (BYTE)(fields[i] >> (8 * b));
    AddValueTag(config, id, record, sizeof(record));
}

// Stores a user name under the value name the prefix string and the keyword
// of the first option of the feature whose D1 is the value key make.
void WriteUserNameInReg(HANDLE printer, LPCSTR featureName, UINT prefixString, DWORD valueKey, LPCSTR name)
{
    CHAR prefix[64] = {};
    // Without a name or a prefix no value name can be made, so this is settled before the PPD is
    // loaded.
    if (!name || !*name || LoadStringA(GetOwnModule(), prefixString, prefix, sizeof(prefix)) <= 0)
        return;
    // Has to be matched by UnloadPpdFile on each way out below. The options and their keywords
    // belong to the loaded PPD and are used only before that.
    PPDOBJ* ppd = LoadPpdFile(printer, TRUE);
    if (!ppd)
        return;
    const UIGROUP* group = (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)ppd->features, featureName);
    // A feature the PPD does not have leaves group null, and the loop then runs over nothing.
    for (OPTIONHEAD* option = group ? group->options : nullptr; option; option = (OPTIONHEAD*)option->list.next) {
        EXTOPTION** extension = UIOPTION_Extension(group, option);
        // An option without an extension or without any number has no D1 to compare and is passed
        // over.
        if (!extension || !*extension || (*extension)->drvCfgCount == 0 || DrvCfgNumber(*extension, 1) != valueKey)
            continue;
        // With a prefix "Name" and an option keyword "Plain" the value would be called
        // "NamePlain".
        const std::string valueName = std::string(prefix) + option->list.name;
        // The length counts the terminator, which a REG_SZ value stores with its text.
        SetPrinterDataA(printer, valueName.c_str(), REG_SZ, (LPBYTE)name, (DWORD)std::strlen(name) + 1);
        // Options further on with the same D1 get no value.
        break;
    }
    UnloadPpdFile(ppd);
}

// Each element of a user-name tag: a value key and a name, both needed.
void RestoreUserNames(CFGDATAPARSECNTRL* config, void (*write)(CFGDATAPARSECNTRL*, HANDLE, DWORD, LPCSTR))
{
    // One printer handle serves all the elements and lives until the last of them is written.
    CRestorePrinter printer(config);
    ForEachRecord(config, [&] {
        DWORD valueKey = 0;
        // Kept apart from the key itself, because a key of 0 that was read must differ from a key
        // that is absent.
        BOOL keyed = FALSE;
        // One byte longer than the size given to ReadTextTag and cleared for each element, so the
        // name is terminated and none is carried over from the element before.
        CHAR name[kUserNameChars + 1] = {};
        TagParse_ForEachChild(config->parse, [&](const TAGINFO& field) {
            if (field.id == 1)
                keyed = TagParse_GetValue(field, &valueKey);
            else if (field.id == 2)
                ReadTextTag(config, name, kUserNameChars, 0);
        });
        if (keyed && name[0])
            write(config, printer.Handle(), valueKey, name);
    });
}

// Pairs each user-name tag id with the function that restores it; UserNameRestorers hands the
// table out.
const TTagRestorer kUserNameRestorers[] = {
    {DRVCFG_ID_USER_MEDIA_TYPE, RestoreUserMediaType},
    {DRVCFG_ID_USER_OUTPUT_BIN, RestoreUserOutputBin},
};

} // namespace

// Writes a record element for each stored overlay name that can be read, and no tag at all when no
// overlay is counted.
int CreateOverlayTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    if (!config || !config->create)
        return 0;
    // The count is read first, so that an empty list returns before a tag has been opened.
    DWORD count = StoredOverlayCount(config, nullptr, nullptr);
    if (count == 0 || !TagCreate_Create(config->create, DRVCFG_ID_OVERLAYS, DRVCFG_TAG_STEP))
        return 0;
    if (count > kMaxOverlays)
        count = kMaxOverlays;
    int result = 0;
    WCHAR name[kNameValueBytes / 2 + 1];
    // The stored names are numbered from 1. A number whose value cannot be read is skipped and the
    // next one is tried.
    for (DWORD n = 1; n <= count; ++n) {
        if (StoredOverlayName(config, nullptr, nullptr, n, name))
            result = CreateOverlaySubtags(config, DRVCFG_ADD_AND_CLOSE, name);
    }
    // Ends the setting tag the way the caller asks, after the elements inside it have been added
    // and closed.
    PerformCreateTagFlagsRoutines(config, flags);
    return result;
}

// One overlay element: field 1 holds the name and field 2 the constant 1. RestoreOverlay reads the
// name alone.
int CreateOverlaySubtags(CFGDATACREATECNTRL* config, DWORD flags, LPCWSTR name)
{
    if (!config || !name || !TagCreate_Create(config->create, DRVCFG_RECORD_ID, DRVCFG_TAG_STEP))
        return 0;
    AddTextTag(config, 1, name, TAGLIST_UNICODE, config->codePage);
    TagCreate_AddValueTag(config->create, 2, 1);
    return TagCreate_Finish(config->create, flags);
}

// Merges the names into the printer's list and does not clear it. With "A" and "B" stored, the
// elements "b" and "C" rewrite the second name and add a third, and the count goes from 2 to 3.
void RestoreOverlay(CFGDATAPARSECNTRL* config)
{
    CRestorePrinter printer(config);
    // Read once and then kept here: WriteEachOverlayInReg raises it for each name it adds, so the
    // next one gets the following number.
    DWORD count = StoredOverlayCount(nullptr, config, printer.Handle());
    ForEachRecord(config, [&] {
        // As big as a stored "Macro" value, so that a name comes back whole.
        WCHAR name[kNameValueBytes / 2] = {};
        TagParse_ForEachChild(config->parse, [&](const TAGINFO& field) {
            if (field.id == 1)
                ReadTextTag(config, name, sizeof(name), TAGPARSE_UNICODE);
        });
        if (name[0])
            WriteEachOverlayInReg(config, printer.Handle(), name, &count);
    });
    // Stored once, after all the names. With no names stored and none restored, no count value is
    // created.
    if (count != 0)
        SetCFGRegData(printer.Handle(), kOverlayCount, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                      sizeof(count), CFG_STORE_PRINTER);
}

// Looks for the name among the stored ones first and appends it only when none of them matches.
void WriteEachOverlayInReg(CFGDATAPARSECNTRL* config, HANDLE printer, LPCWSTR name, DWORD* count)
{
    if (!name || !count)
        return;
    // In bytes with the terminator: "Logo" takes (4 + 1) * 2 = 10.
    const DWORD nameBytes = (DWORD)(std::char_traits<char16_t>::length(name) + 1) * sizeof(WCHAR);
    const DWORD scanned = *count < kMaxOverlays ? *count : kMaxOverlays;
    WCHAR stored[kNameValueBytes / 2 + 1];
    for (DWORD n = 1; n <= scanned; ++n) {
        if (StoredOverlayName(nullptr, config, printer, n, stored) && EqualNoCase(stored, name)) {
            // The value keeps its number and takes the new spelling, so restoring "LOGO" over
            // "Logo" changes only the case.
            SetCFGRegData(printer, OverlayValueName(n).c_str(), REG_SZ, reinterpret_cast<const BYTE*>(name), nameBytes,
                          CFG_STORE_PRINTER);
            return;
        }
    }
    // A full list takes no further name, though a name already in it can still be rewritten above.
    if (*count >= kMaxOverlays)
        return;
    // The new name goes one past the count, since numbers start at 1: with 2 stored it becomes
    // number 3.
    SetCFGRegData(printer, OverlayValueName(*count + 1).c_str(), REG_SZ, reinterpret_cast<const BYTE*>(name), nameBytes,
                  CFG_STORE_PRINTER);
    ++*count;
}

// Writes the two overlay slots of the DEVMODE as two elements, the first slot first. An empty slot
// still gets its element, because the restorer tells the slots apart by position.
int CreateOverlaySelectionTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    if (!config || !config->create || !config->devMode
        || !TagCreate_Create(config->create, DRVCFG_ID_OVERLAY_SELECTION, DRVCFG_TAG_STEP))
        return 0;
    const PSDEVMODE* devMode = config->devMode;
    const CHAR* names[] = {devMode->overlayFirst, devMode->overlaySecond};
    int result = 0;
    for (DWORD element = 0; element < 2; ++element) {
        if (!TagCreate_Create(config->create, DRVCFG_RECORD_ID, DRVCFG_TAG_STEP))
            continue;
        // The DEVMODE's field keeps no terminator when a name fills it.
        CHAR name[sizeof(devMode->overlayFirst) + 1] = {};
        // The whole field is copied into a cleared buffer one byte longer, which supplies the
        // terminator a full field lacks.
        std::memcpy(name, names[element], sizeof(devMode->overlayFirst));
        AddTextTag(config, 1, name[0] ? name : kNoOverlay, TAGLIST_TEXT_8BIT, kSelectionCodePage);
        // This value sits one level deeper than the others, in a child of field 2, which is why
        // the restorer opens an inner tag for it.
        if (TagCreate_Create(config->create, 2, DRVCFG_TAG_STEP)) {
            // Joins the page setting and the slot in one number: 18 and 19 for the two slots while
            // overlayPages is 0, otherwise 20 and 21.
            TagCreate_AddValueTag(config->create, 1, (devMode->overlayPages ? 20 : 18) + element);
            TagCreate_AddTagToParentTag(config->create);
            TagCreate_Close(config->create);
        }
        TagCreate_AddValueTag(config->create, 3, devMode->overlayPlacement ? 27 : 26);
        // Needed only by the reader of the data; RestoreOverlaySelection passes over field 4.
        TagCreate_AddValueTag(config->create, 4, kSelectionTrailer);
        result = TagCreate_AddTagToParentTag(config->create);
        TagCreate_Close(config->create);
    }
    PerformCreateTagFlagsRoutines(config, flags);
    return result;
}

// Works on the DEVMODE alone and needs no printer handle. A field that is not found leaves the
// DEVMODE's member as it was.
void RestoreOverlaySelection(CFGDATAPARSECNTRL* config)
{
    if (!config->devMode)
        return;
    PSDEVMODE* devMode = config->devMode;
    CHAR* names[] = {devMode->overlayFirst, devMode->overlaySecond};
    DWORD element = 0;
    // Both elements carry the page and placement settings, but the DEVMODE has each once. The
    // first valid value is taken and later ones are ignored.
    bool pagesSet = false, placementSet = false;
    ForEachRecord(config, [&] {
        // Counted for each record, even one without a name, so that a second element cannot slip
        // into the first slot.
        ++element;
        TagParse_ForEachChild(config->parse, [&](const TAGINFO& field) {
            DWORD value = 0;
            // There are two slots, so names in further elements are left out and the array is not
            // read past its end.
            if (field.id == 1 && element <= 2) {
                ReadTextTag(config, names[element - 1], sizeof(devMode->overlayFirst), 0);
            } else if (field.id == 2 && !pagesSet) {
                TAGINFO inner;
                // The flag is tested before opening, so no further child is opened once the value
                // is found, and the one that held it is still closed below.
                while (!pagesSet && TagParse_Open(config->parse, &inner)) {
                    if (inner.id == 1 && TagParse_GetValue(inner, &value) && value >= 18 && value <= 21) {
                        // The slot part of the number is dropped: 18 and 19 give 0, 20 and 21 give
                        // 1.
                        devMode->overlayPages = value >= 20 ? 1 : 0;
                        pagesSet = true;
                    }
                    TagParse_Close(config->parse);
                }
            } else if (field.id == 3 && !placementSet && TagParse_GetValue(field, &value) &&
                       (value == 26 || value == 27)) {
                devMode->overlayPlacement = value == 27 ? 1 : 0;
                placementSet = true;
            }
        });
    });
}

// Writes one element for each entry of the current table; an empty table gives no tag.
int CreateDownloadedFontTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    if (!config || !config->create)
        return 0;
    const std::vector<std::u16string> entries = CurrentDownloadEntries(config->printer);
    if (entries.empty() || !TagCreate_Create(config->create, DRVCFG_ID_DOWNLOADED_FONTS, DRVCFG_TAG_STEP))
        return 0;
    int result = 0;
    for (const std::u16string& entry : entries)
        result = CreateDownloadedFontSubtags(config, DRVCFG_ADD_AND_CLOSE, entry.c_str());
    PerformCreateTagFlagsRoutines(config, flags);
    return result;
}

// A font element has a single field, the entry's text.
int CreateDownloadedFontSubtags(CFGDATACREATECNTRL* config, DWORD flags, LPCWSTR entry)
{
    if (!config || !entry || !TagCreate_Create(config->create, DRVCFG_RECORD_ID, DRVCFG_TAG_STEP))
        return 0;
    AddTextTag(config, 1, entry, TAGLIST_UNICODE, config->codePage);
    return TagCreate_Finish(config->create, flags);
}

// Adds each entry to the table the printer has now; entries already there are kept.
void RestoreDownloadedFont(CFGDATAPARSECNTRL* config)
{
    CRestorePrinter printer(config);
    DWORD size = GetDownloadedFontTableSize(printer.Handle());
    ForEachRecord(config, [&] {
        WCHAR entry[kFontEntryBytes / 2] = {};
        TagParse_ForEachChild(config->parse, [&](const TAGINFO& field) {
            if (field.id == 1)
                ReadTextTag(config, entry, sizeof(entry), TAGPARSE_UNICODE);
        });
        if (entry[0])
            WriteDownloadedFontToReg(printer.Handle(), entry, &size);
    });
}

// Counted from the parsed entries and not from the raw value, so bytes after the final empty text
// are left out.
DWORD GetDownloadedFontTableSize(HANDLE printer)
{
    return DownloadTableSize(CurrentDownloadEntries(printer));
}

void WriteDownloadedFontToReg(HANDLE printer, LPCWSTR entry, DWORD* size)
{
    if (!entry || !*entry)
        return;
    // The table is read again for each entry, so that the entries saved by earlier calls are kept
    // and compared too.
    std::vector<std::u16string> entries = CurrentDownloadEntries(printer);
    for (const std::u16string& stored : entries) {
        // Unlike overlay names, entries must match exactly: two that differ in case are both kept.
        if (stored == entry)
            return;
    }
    entries.push_back(entry);
    std::vector<BYTE> table;
    for (const std::u16string& text : entries) {
        for (WCHAR unit : text) {
            table.push_back((BYTE)unit);
            table.push_back((BYTE)(unit >> 8));
        }
        table.insert(table.end(), 2, 0);
    }
    // The last two zero bytes are the empty text that ends the list. "A" and "B" make 41 00 00 00
    // 42 00 00 00 00 00, ten bytes, as DownloadTableSize counts them.
    table.insert(table.end(), 2, 0);
    // The caller's size changes only when the table was really saved.
    if (SaveType1DownloadTable(printer, table.data(), (DWORD)table.size()) && size)
        *size = (DWORD)table.size();
}

// Writes the forms that are neither built in nor the printer's own. The setting tag is opened at
// the first form that qualifies, so a system without such forms gives no tag.
int CreateUserPaperTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    if (!config || !config->create)
        return 0;
    DWORD count = 0;
    FORM_INFO_1W* forms = GetDatabaseForms(config->printer, &count);
    int result = 0;
    bool opened = false, written = false;
    for (DWORD i = 0; i < count; ++i) {
        const FORM_INFO_1W& form = forms[i];
        // Sizes beyond the record's 16-bit fields would come back as others.
        if ((form.Flags & (FORM_BUILTIN | FORM_PRINTER)) || !form.pName || form.Size.cx < 0 || form.Size.cy < 0
            || form.Size.cx / 254 > 0xFFFF || form.Size.cy / 254 > 0xFFFF)
            continue;
        if (!opened && !TagCreate_Create(config->create, DRVCFG_ID_USER_PAPERS, DRVCFG_TAG_STEP))
            break;
        opened = true;
        USERPAPERINFO paper = {};
        CopyStringW(paper.name, form.pName, USER_PAPER_NAME_CHARS);
        // From thousandths of a millimetre to hundredths of an inch, rounded down: 215900 gives
        // 850 exactly, while 210000 gives 826 and comes back as 209804.
        paper.width = (WORD)(form.Size.cx / 254);
        paper.height = (WORD)(form.Size.cy / 254);
        paper.metric = 1;
        paper.icon = GetFormIconID(paper.name) == FORM_ICON_ENVELOPE ? 1 : 0;
        result = CreateUserPaperSubtags(config, DRVCFG_ADD_AND_CLOSE, &paper);
        written = written || result;
    }
    // The forms' names lie in this block, so it is freed only after the loop; a failed opening of
    // the tag leaves the loop and gets here as well.
    HeapFree(GetProcessHeap(), 0, forms);
    if (opened) {
        // If no element could be written, the tag is closed without being added to its parent.
        if (written)
            PerformCreateTagFlagsRoutines(config, flags);
        else
            TagCreate_Close(config->create);
    }
    return result;
}

int CreateUserPaperSubtags(CFGDATACREATECNTRL* config, DWORD flags, const USERPAPERINFO* paper)
{
    if (!config || !paper || !TagCreate_Create(config->create, DRVCFG_RECORD_ID, DRVCFG_TAG_STEP))
        return 0;
    AddTextTag(config, 1, paper->name, TAGLIST_UNICODE, config->codePage);
    AddPaperRecordTag(config, 2, paper->width, paper->metric);
    AddPaperRecordTag(config, 3, paper->height, paper->metric);
    // The restorer checks for 4 here and for 1 in the icon field, and takes other values as not
    // metric and not an envelope.
    TagCreate_AddValueTag(config->create, 4, paper->metric ? 4 : 3);
    TagCreate_AddValueTag(config->create, 5, paper->icon ? 1 : 2);
    return TagCreate_Finish(config->create, flags);
}

void RestoreUserPaper(CFGDATAPARSECNTRL* config)
{
    CRestorePrinter printer(config);
    ForEachRecord(config, [&] {
        // A record of its own for each element: a field the element lacks
        // must not come from the one before.
        USERPAPERINFO paper = {};
        TagParse_ForEachChild(config->parse, [&](const TAGINFO& field) {
            DWORD value = 0;
            switch (field.id) {
            case 1:
                ReadTextTag(config, paper.name, sizeof(paper.name), TAGPARSE_UNICODE);
                break;
            // Index 1 is the length, which follows the record's size. The units are not consulted:
            // the number is taken as hundredths of an inch.
            case 2:
            case 3:
                // Sizes that do not fit the record's field are not taken.
                if (TagParse_GetValue(field, &value, 1) && value <= 0xFFFF)
                    (field.id == 2 ? paper.width : paper.height) = (WORD)value;
                break;
            case 4:
                if (TagParse_GetValue(field, &value))
                    paper.metric = value == 4 ? 1 : 0;
                break;
            case 5:
                if (TagParse_GetValue(field, &value))
                    paper.icon = value == 1 ? 1 : 0;
                break;
            }
        });
        // A form needs a name and two sizes other than 0; the metric and icon fields may be
        // missing.
        if (paper.name[0] && paper.width && paper.height)
            AddFormToDataBase(printer.Handle(), &paper);
    });
}

// Turns the stored size back into the form's units and adds it as a user form.
void AddFormToDataBase(HANDLE printer, const USERPAPERINFO* paper)
{
    if (!paper)
        return;
    // The form structure takes a pointer to writable text, so the constant name is copied first.
    WCHAR name[USER_PAPER_NAME_CHARS];
    CopyStringW(name, paper->name, USER_PAPER_NAME_CHARS);
    // Widened to LONG before multiplying; the largest size, 65535 * 254 = 16645890, fits easily.
    const LONG width = (LONG)paper->width * 254, height = (LONG)paper->height * 254;
    // The printable area is the whole sheet, with no margins.
    FORM_INFO_1W form = {FORM_USER, name, {width, height}, {0, 0, width, height}};
    AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form));
}

void RestoreUserMediaType(CFGDATAPARSECNTRL* config)
{
    RestoreUserNames(config, WriteEachUserMediaTypeInReg);
}

// The control is not used here; the parameter is there because RestoreUserNames calls its writers
// through one common signature.
void WriteEachUserMediaTypeInReg(CFGDATAPARSECNTRL*, HANDLE printer, DWORD valueKey, LPCSTR name)
{
    WriteUserNameInReg(printer, "KWMediaType", IDS_USER_MEDIA_PREFIX, valueKey, name);
}

void RestoreUserOutputBin(CFGDATAPARSECNTRL* config)
{
    RestoreUserNames(config, WriteEachUserOutputBinInReg);
}

void WriteEachUserOutputBinInReg(CFGDATAPARSECNTRL*, HANDLE printer, DWORD valueKey, LPCSTR name)
{
    WriteUserNameInReg(printer, "KWOutputBin", IDS_USER_MAILBOX_PREFIX, valueKey, name);
}

std::span<const TTagRestorer> UserNameRestorers()
{
    return kUserNameRestorers;
}
