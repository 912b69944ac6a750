#include "SimpleTextTags.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ConfigRegData.h"
#include "HlvSpooler.h"
#include "PropSheetServices.h"
#include "SimpleTextStore.h"
#include "WatermarkStore.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Memory.h"
#include "platform/win32/WinError.h"

namespace {

#define DRVCFG_ID_SIMPLE_TEXTS 288
#define DRVCFG_ID_SIMPLE_TEXT_SELECTION 289

const WCHAR kCountName[] = u"Number of Watermark Strings";
const WCHAR kNone[] = u"(None)";
const WCHAR kUserKey[] = u"SOFTWARE\\Hallvik\\Printers";
constexpr DWORD kValueChars = WATERMARK_VALUE_BYTES / sizeof(WCHAR);

// Children of a watermark's record element in tag 288.
enum : DWORD {
    ST_NAME = 1,
    ST_TEXT = 2,
    ST_FONT = 3,
    ST_SIZE = 4,
    ST_STYLE = 5,
    ST_CHARSET = 6,
    ST_ANGLE = 7,
    ST_COLOR = 8,
    ST_INTENSITY = 9,
    ST_POSITIONED = 10,
    ST_X = 11,
    ST_Y = 12,
    ST_UNITS = 13,
    ST_STRIKEOUT = 14,
    ST_UNDERLINE = 15,
    ST_OUTLINE = 16,
    ST_ITALIC = 17,
    ST_WEIGHT = 18,
    ST_LIST = 21,
};

// Children of a selection's record element in tag 289.
enum : DWORD { SEL_NAME = 1, SEL_PAGES = 2, SEL_PLACEMENT = 3, SEL_CONSTANT = 4, SEL_LIST = 5 };
enum : LONG {
    SEL_PAGES_SAME = 18,
    SEL_PAGES_FIRST = 20,
    SEL_PAGES_OTHERS = 21,
    SEL_UNDER = 26,
    SEL_OVER = 27,
    SEL_CONSTANT_VALUE = 33,
};

struct TCharSetPage
{
    DWORD charSet;
    UINT codePage;
};
const TCharSetPage kCharSetPages[] = {
    {0, 1252},   {238, 1250}, {204, 1251}, {161, 1253}, {162, 1254}, {186, 1257}, {128, 932},
    {134, 936},  {136, 950},  {222, 874},  {129, 949},  {177, 1255}, {178, 1256},
};

std::u16string IndexedName(DWORD index)
{
    const std::string digits = std::to_string(index);
    return u"Watermark" + std::u16string(digits.begin(), digits.end());
}

DWORD Capped(DWORD count)
{
    return count > WATERMARK_MAX_INDEX ? WATERMARK_MAX_INDEX : count;
}

WatermarkRecord* NewRecord()
{
    return static_cast<WatermarkRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(WatermarkRecord)));
}

// One stored record of a list, read as the stores keep it: at most the
// value's 512 bytes, and always ended.
bool ReadStored(CFGDATACREATECNTRL* build, HANDLE printer, LPCWSTR valueName, DWORD source, WatermarkRecord* record)
{
    WCHAR value[kValueChars + 1] = {};
    DWORD type = 0;
    DWORD size = WATERMARK_VALUE_BYTES;
    if (!GetCFGRegData(build, nullptr, printer, valueName, &type, reinterpret_cast<BYTE*>(value), &size, source))
        return false;
    return ParseWatermarkValue(value, kValueChars, record);
}

UINT CodePageOf(DWORD charSet, UINT ansi)
{
    UINT codePage = ansi;
    ConvertMSCharSet2CodePage(charSet, &codePage);
    return codePage;
}

// The user's printers key held in the DEVMODE while a tag needs it, and the
// DEVMODE's own handle given back afterwards: the DEVMODE may belong to a
// sheet that keeps its key open.
class TUserKeyScope
{
public:
    TUserKeyScope(PSDEVMODE* devMode, HANDLE printer, bool bringUpToDate) : m_devMode(devMode)
    {
        if (!m_devMode)
            return;
        m_previous = m_devMode->userKey;
        if (bringUpToDate)
            m_key = RegCompatibility(m_devMode, printer);
        else if (!m_previous && RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ, &m_key) == ERROR_SUCCESS)
            m_devMode->userKey = DWORD(reinterpret_cast<ULONG_PTR>(m_key));
    }
    ~TUserKeyScope()
    {
        if (m_key)
            RegCloseKey(m_key);
        if (m_devMode)
            m_devMode->userKey = m_previous;
    }
    TUserKeyScope(const TUserKeyScope&) = delete;
    TUserKeyScope& operator=(const TUserKeyScope&) = delete;

private:
    PSDEVMODE* m_devMode;
    DWORD m_previous = 0;
    HKEY m_key = nullptr;
};

// The builder's small steps: a value child, a text child and a container.
void AddNumber(CFGDATACREATECNTRL* config, DWORD id, LONG value)
{
    if (!TagCreate_Create(config->create, id, DRVCFG_TAG_STEP))
        return;
    TagCreate_AddData(config->create, sizeof(value), &value);
    PerformCreateTagFlagsRoutines(config, DRVCFG_ADD_AND_CLOSE);
}

void AddText(CFGDATACREATECNTRL* config, DWORD id, LPCWSTR text, UINT codePage)
{
    if (!TagCreate_Create(config->create, id, DRVCFG_TAG_STEP))
        return;
    CreateStringSubTag(text, TAGLIST_TEXT | TAGLIST_UNICODE, codePage, config, DRVCFG_ADD_AND_CLOSE);
    PerformCreateTagFlagsRoutines(config, DRVCFG_ADD_AND_CLOSE);
}

// The reader's steps, on the tag open at the parser's innermost level.
bool ReadNumber(const TAGINFO& info, LONG* value)
{
    if (!info.data || info.size != sizeof(LONG))
        return false;
    std::memcpy(value, info.data, sizeof(LONG));
    return true;
}

// A string subtag's text into a field of that many units; empty when it
// has none.
void ReadText(TAGPARSECNTRL* parse, WCHAR* field, DWORD units)
{
    field[0] = 0;
    TagParse_ForEachChild(parse, [&](const TAGINFO& child) {
        if (child.id == 1)
            ParseStringSubTag(parse, field, units * sizeof(WCHAR), nullptr, TAGPARSE_UNICODE);
    });
}

LONG OnOff(bool on)
{
    return on ? 1 : 2;
}

void ApplySimpleTextChild(TAGPARSECNTRL* parse, const TAGINFO& child, WatermarkRecord* record, DWORD* list)
{
    WCHAR text[WATERMARK_TEXT_CHARS];
    LONG value = 0;
    switch (child.id) {
    case ST_NAME:
        ReadText(parse, text, WATERMARK_NAME_CHARS);
        setWM_Name(record, text);
        return;
    case ST_TEXT:
        ReadText(parse, text, WATERMARK_TEXT_CHARS);
        setWM_Text(record, text);
        return;
    case ST_FONT:
        ReadText(parse, text, WATERMARK_TEXT_CHARS);
        setWM_Font(record, text);
        return;
    default:
        break;
    }
    if (!ReadNumber(child, &value))
        return;
    switch (child.id) {
    case ST_SIZE:
        record->size = value;
        break;
    case ST_STYLE:
        if (value >= 1 && value <= 4)
            record->style = value - 1;
        break;
    case ST_CHARSET:
        if (value >= 1 && value <= 6)
            record->charSet = WORD(value <= 3 ? value - 1 : 3);
        break;
    case ST_ANGLE:
        record->angle = value;
        break;
    case ST_COLOR:
        record->color = DWORD(value);
        break;
    case ST_INTENSITY:
        record->intensity = WORD(value);
        break;
    case ST_POSITIONED:
        record->positioned = value == 1 ? 0 : 1;
        break;
    case ST_X:
        record->x = value;
        break;
    case ST_Y:
        record->y = value;
        break;
    case ST_UNITS:
        record->units = value == 3 ? 0 : 1;
        break;
    case ST_STRIKEOUT:
        record->strikeout = value == 2 ? 0 : 1;
        break;
    case ST_UNDERLINE:
        record->underline = value == 2 ? 0 : 1;
        break;
    case ST_OUTLINE:
        record->outline = value == 2 ? 0 : 1;
        break;
    case ST_LIST:
        *list = DWORD(value);
        break;
    default:
        break;
    }
}

// The record element of one DEVMODE watermark choice.
int CreateSelectionElement(CFGDATACREATECNTRL* config, DWORD flags, const WCHAR* name, bool second)
{
    const PSDEVMODE* devMode = config->devMode;
    WCHAR chosen[WATERMARK_NAME_CHARS] = {};
    std::memcpy(chosen, name, sizeof(chosen) - sizeof(WCHAR));
    UINT codePage = config->codePage;
    const bool none = !chosen[0] || std::u16string_view(chosen) == kNone;
    if (!none) {
        WatermarkRecord* stored = GetSimpleTextEx(config->printer, config->devMode, nullptr, chosen);
        if (stored)
            codePage = CodePageOf(stored->charSet, config->codePage);
        FreeSimpleTextInfoEx(stored);
    }
    if (!TagCreate_Create(config->create, DRVCFG_RECORD_ID, DRVCFG_TAG_STEP))
        return 0;
    AddText(config, SEL_NAME, none ? kNone : chosen, codePage);
    if (TagCreate_Create(config->create, SEL_PAGES, DRVCFG_TAG_STEP)) {
        const LONG pages = devMode->watermarkPageMode ? (second ? SEL_PAGES_OTHERS : SEL_PAGES_FIRST) : SEL_PAGES_SAME;
        AddNumber(config, 1, pages);
        PerformCreateTagFlagsRoutines(config, DRVCFG_ADD_AND_CLOSE);
    }
    AddNumber(config, SEL_PLACEMENT, devMode->watermarkOver ? SEL_OVER : SEL_UNDER);
    AddNumber(config, SEL_CONSTANT, SEL_CONSTANT_VALUE);
    const DWORD shared = second ? devMode->watermarkOthersShared : devMode->watermarkFirstShared;
    AddNumber(config, SEL_LIST, shared ? SIMPLE_TEXT_LIST_ADMIN : SIMPLE_TEXT_LIST_USER);
    return TagCreate_Finish(config->create, flags);
}

// The page mode a selection element's child 2 gives, -1 for none valid.
LONG SelectionPages(TAGPARSECNTRL* parse)
{
    LONG pages = -1;
    TagParse_ForEachChild(parse, [&](const TAGINFO& child) {
        LONG value = 0;
        if (pages < 0 && child.id == 1 && ReadNumber(child, &value) && value >= SEL_PAGES_SAME &&
            value <= SEL_PAGES_OTHERS)
            pages = value >= SEL_PAGES_FIRST ? 1 : 0;
    });
    return pages;
}

} // namespace

int ConvertMSCharSet2CodePage(DWORD charSet, UINT* codePage)
{
    for (const TCharSetPage& entry : kCharSetPages) {
        if (entry.charSet == charSet) {
            if (codePage)
                *codePage = entry.codePage;
            return 1;
        }
    }
    return 0;
}

void GetNumSimpleText(HANDLE printer, DWORD* adminCount, DWORD* userCount)
{
    const struct {
        DWORD source;
        DWORD* count;
    } lists[] = {{CFG_STORE_PRINTER, adminCount}, {CFG_STORE_USER, userCount}};
    for (const auto& list : lists) {
        DWORD count = 0;
        DWORD type = 0;
        DWORD size = sizeof(count);
        if (list.count && GetCFGRegData(nullptr, nullptr, printer, kCountName, &type, reinterpret_cast<BYTE*>(&count),
                                        &size, list.source) &&
            size == sizeof(count))
            *list.count = Capped(count);
    }
}

WatermarkRecord* ParseEachSimpleText(CFGDATACREATECNTRL* build, LPCWSTR valueName, DWORD adminList)
{
    WatermarkRecord* record = NewRecord();
    if (!record)
        return nullptr;
    if (!ReadStored(build, nullptr, valueName, adminList ? CFG_STORE_PRINTER : CFG_STORE_USER, record))
        std::memset(record, 0, sizeof(*record));
    return record;
}

void PerformDuplicateSimpleTextCheck(HANDLE printer, LPCWSTR text, DWORD adminCount, DWORD userCount, DWORD* index,
                                     BOOL admin)
{
    if (!text || !index)
        return;
    const DWORD count = Capped(admin ? adminCount : userCount);
    WatermarkRecord stored;
    for (DWORD at = 1; at <= count; ++at) {
        const std::u16string name = IndexedName(at);
        if (ReadStored(nullptr, printer, name.c_str(), admin ? CFG_STORE_PRINTER : CFG_STORE_USER, &stored) &&
            std::u16string_view(stored.text) == std::u16string_view(text)) {
            *index = at;
            return;
        }
    }
}

int WriteEachSimpleTextInReg(CFGDATAPARSECNTRL*, HANDLE printer, LPCWSTR value, DWORD* adminCount, DWORD* userCount,
                             DWORD list)
{
    if (!value || !adminCount || !userCount)
        return 0;
    const BOOL admin = list != SIMPLE_TEXT_LIST_USER && printer;
    DWORD* count = admin ? adminCount : userCount;
    // The text is the form's first field.
    std::u16string text(value);
    text.resize(std::min(text.find(u','), text.size()));
    DWORD index = 0;
    PerformDuplicateSimpleTextCheck(printer, text.c_str(), *adminCount, *userCount, &index, admin);
    const bool added = index == 0;
    if (added) {
        if (*count >= WATERMARK_MAX_INDEX)
            return 0;
        index = *count + 1;
    }
    const std::u16string name = IndexedName(index);
    const DWORD size = DWORD((std::u16string_view(value).size() + 1) * sizeof(WCHAR));
    if (SetCFGRegData(printer, name.c_str(), REG_SZ, reinterpret_cast<const BYTE*>(value), size,
                      admin ? CFG_STORE_PRINTER : CFG_STORE_USER) != ERROR_SUCCESS)
        return 0;
    if (added)
        ++*count;
    return 1;
}

int BuildEachSimpleText(CFGDATAPARSECNTRL* apply, HANDLE printer, const WatermarkRecord* record, DWORD* adminCount,
                        DWORD* userCount, DWORD list)
{
    WCHAR value[kValueChars];
    // A form longer than a read takes is not stored: it would come back cut.
    if (!record || !FormatWatermarkValue(record, value, kValueChars))
        return 0;
    return WriteEachSimpleTextInReg(apply, printer, value, adminCount, userCount, list);
}

WatermarkRecord* GetSimpleTextEx(HANDLE printer, PSDEVMODE* devMode, LPVOID, LPCWSTR name)
{
    if (!name || !name[0])
        return nullptr;
    auto* lookup =
        static_cast<SimpleTextLookup*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SimpleTextLookup)));
    if (!lookup)
        return nullptr;
    WatermarkRecord* found = nullptr;
    for (DWORD source : {SIMPLETEXT_SOURCE_USER, SIMPLETEXT_SOURCE_PRINTER}) {
        std::memset(lookup, 0, sizeof(*lookup));
        std::u16string_view wanted(name);
        wanted = wanted.substr(0, SIMPLETEXT_TEXT_CHARS - 1);
        std::memcpy(lookup->record.text, wanted.data(), wanted.size() * sizeof(WCHAR));
        lookup->record.source = source;
        if (ParseSimpleTextInReg(printer, devMode, lookup)) {
            found = NewRecord();
            if (found)
                ToWatermarkRecord(&lookup->record, found);
            break;
        }
    }
    HeapFree(GetProcessHeap(), 0, lookup);
    return found;
}

void FreeSimpleTextInfoEx(WatermarkRecord* record)
{
    if (record)
        HeapFree(GetProcessHeap(), 0, record);
}

int CreateSimpleTextSubtags(CFGDATACREATECNTRL* config, DWORD flags, const WatermarkRecord* record, DWORD list)
{
    if (!config || !config->create || !record)
        return 0;
    if (!TagCreate_Create(config->create, DRVCFG_RECORD_ID, DRVCFG_TAG_STEP))
        return 0;
    const UINT codePage = CodePageOf(record->charSet, config->codePage);
    AddText(config, ST_NAME, record->name, codePage);
    AddText(config, ST_TEXT, record->text, codePage);
    AddText(config, ST_FONT, record->font, codePage);
    AddNumber(config, ST_SIZE, record->size);
    // Values a reader could not map back are left out: it keeps its own.
    if (record->style >= 0 && record->style <= 3)
        AddNumber(config, ST_STYLE, record->style + 1);
    if (record->charSet <= 5)
        AddNumber(config, ST_CHARSET, LONG(record->charSet) + 1);
    AddNumber(config, ST_ANGLE, record->angle);
    AddNumber(config, ST_COLOR, LONG(record->color));
    AddNumber(config, ST_INTENSITY, record->intensity);
    AddNumber(config, ST_POSITIONED, record->positioned ? 2 : 1);
    AddNumber(config, ST_X, record->x);
    AddNumber(config, ST_Y, record->y);
    AddNumber(config, ST_UNITS, record->units ? 4 : 3);
    AddNumber(config, ST_STRIKEOUT, OnOff(record->strikeout));
    AddNumber(config, ST_UNDERLINE, OnOff(record->underline));
    AddNumber(config, ST_OUTLINE, OnOff(record->outline));
    AddNumber(config, ST_ITALIC, record->style & 1);
    AddNumber(config, ST_WEIGHT, (record->style & 2) ? 700 : 400);
    AddNumber(config, ST_LIST, LONG(list));
    return TagCreate_Finish(config->create, flags);
}

int CreateSimpleTextTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    if (!config || !config->create || !config->devMode)
        return 0;
    TUserKeyScope userKey(config->devMode, config->printer, true);
    DWORD adminCount = 0;
    DWORD userCount = 0;
    GetNumSimpleText(config->printer, &adminCount, &userCount);
    if (adminCount == 0 && userCount == 0)
        return 0;
    if (!TagCreate_Create(config->create, DRVCFG_ID_SIMPLE_TEXTS, DRVCFG_TAG_STEP))
        return 0;
    int result = 0;
    const struct {
        DWORD count;
        DWORD list;
    } lists[] = {{userCount, SIMPLE_TEXT_LIST_USER}, {adminCount, SIMPLE_TEXT_LIST_ADMIN}};
    for (const auto& list : lists) {
        for (DWORD index = 1; index <= list.count; ++index) {
            const std::u16string name = IndexedName(index);
            WatermarkRecord* record =
                ParseEachSimpleText(config, name.c_str(), list.list == SIMPLE_TEXT_LIST_ADMIN ? 1 : 0);
            if (!record)
                continue;
            result = CreateSimpleTextSubtags(config, DRVCFG_ADD_AND_CLOSE, record, list.list);
            FreeSimpleTextInfoEx(record);
        }
    }
    PerformCreateTagFlagsRoutines(config, flags);
    return result;
}

void RestoreSimpleText(CFGDATAPARSECNTRL* config)
{
    if (!config || !config->parse || !config->devMode)
        return;
    TUserKeyScope userKey(config->devMode, config->printer, true);
    const CRestorePrinter restore(config);
    const HANDLE printer = restore.Handle();
    // The counts are read, grown and written back: under the lock the simple
    // text page and the watermark requests change the same lists with.
    CPrinterDataLock lock;
    DWORD adminCount = 0;
    DWORD userCount = 0;
    GetNumSimpleText(printer, &adminCount, &userCount);
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& element) {
        if (element.id == DRVCFG_RECORD_ID) {
            // Each element starts from a new record: what it lacks is the
            // default, never the previous element's.
            WatermarkRecord record;
            DefaultWatermarkRecord(&record, nullptr);
            DWORD list = 0;
            TagParse_ForEachChild(config->parse, [&](const TAGINFO& child) {
                ApplySimpleTextChild(config->parse, child, &record, &list);
            });
            BuildEachSimpleText(config, printer, &record, &adminCount, &userCount, list);
        }
    });
    if (adminCount)
        SetCFGRegData(printer, kCountName, REG_DWORD, reinterpret_cast<const BYTE*>(&adminCount), sizeof(adminCount),
                      CFG_STORE_PRINTER);
    if (userCount)
        SetCFGRegData(printer, kCountName, REG_DWORD, reinterpret_cast<const BYTE*>(&userCount), sizeof(userCount),
                      CFG_STORE_USER);
}

int CreateSimpleTextSelectionTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    if (!config || !config->create || !config->devMode)
        return 0;
    TUserKeyScope userKey(config->devMode, config->printer, false);
    if (!TagCreate_Create(config->create, DRVCFG_ID_SIMPLE_TEXT_SELECTION, DRVCFG_TAG_STEP))
        return 0;
    CreateSelectionElement(config, DRVCFG_ADD_AND_CLOSE, config->devMode->watermarkFirst, false);
    CreateSelectionElement(config, DRVCFG_ADD_AND_CLOSE, config->devMode->watermarkOthers, true);
    PerformCreateTagFlagsRoutines(config, flags);
    return 1;
}

void RestoreSimpleTextSelection(CFGDATAPARSECNTRL* config)
{
    if (!config || !config->parse || !config->devMode)
        return;
    PSDEVMODE* devMode = config->devMode;
    LONG pages = -1;
    LONG placement = -1;
    DWORD elements = 0;
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& element) {
        if (element.id == DRVCFG_RECORD_ID) {
            ++elements;
            const bool named = elements <= 2;
            WCHAR* name = elements == 1 ? devMode->watermarkFirst : devMode->watermarkOthers;
            DWORD* shared = elements == 1 ? &devMode->watermarkFirstShared : &devMode->watermarkOthersShared;
            TagParse_ForEachChild(config->parse, [&](const TAGINFO& child) {
                LONG value = 0;
                if (named && child.id == SEL_NAME) {
                    WCHAR text[WATERMARK_NAME_CHARS] = {};
                    ReadText(config->parse, text, WATERMARK_NAME_CHARS);
                    std::memcpy(name, text, sizeof(text));
                } else if (named && child.id == SEL_LIST && ReadNumber(child, &value) &&
                           (value == SIMPLE_TEXT_LIST_ADMIN || value == SIMPLE_TEXT_LIST_USER)) {
                    *shared = value == SIMPLE_TEXT_LIST_ADMIN ? 1 : 0;
                } else if (child.id == SEL_PAGES && pages < 0) {
                    pages = SelectionPages(config->parse);
                } else if (child.id == SEL_PLACEMENT && placement < 0 && ReadNumber(child, &value) &&
                           (value == SEL_UNDER || value == SEL_OVER)) {
                    placement = value == SEL_OVER ? 1 : 0;
                }
            });
        }
    });
    if (pages >= 0)
        devMode->watermarkPageMode = DWORD(pages);
    if (placement >= 0)
        devMode->watermarkOver = DWORD(placement);
}
