#include "OptionTags.h"

#include <cstdio>

#include "DevModeServices.h"
#include "DrvCfgLookup.h"
#include "HlvSpooler.h"
#include "ModuleInit.h"
#include "PpdCache.h"
#include "PsDevMode.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/Resource.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WinError.h"

namespace {

// The tags of this group; each installable option's lookup number is its tag.
enum : DWORD {
    TAG_USER_MEDIA_TYPE = 4,
    TAG_USER_OUTPUT_BIN = 7,
    TAG_INST_PAPER_SOURCE = 256,
    TAG_INST_OUTPUT_BINS = 257,
    TAG_INST_DUPLEXER = 258,
    TAG_INST_FLASH_MEMORY = 260,
    TAG_INST_HARD_DISK = 261,
    TAG_INST_TONER_CARTRIDGE = 262,
    TAG_INST_INK_CARTRIDGE = 263,
    TAG_INST_FONT_SIMM = 264,
    TAG_INST_FAX_CARD = 265,
};

// The stored duplexer values of its first and second choice, whatever their keywords.
enum : DWORD { DUPLEXER_FIRST = 15, DUPLEXER_SECOND = 16 };
// An output bin whose D2 is this carries its D3 as well.
const DWORD kBinWithD3 = 15;
// Which cartridge a record names, and the lookup selectors of the two.
enum : DWORD { CARTRIDGE_LEFT = 28, CARTRIDGE_RIGHT = 29 };
enum : DWORD { SELECTOR_LEFT = 0, SELECTOR_RIGHT = 1 };
// The printer data's selection array holds this many installable options.
const DWORD kMaxInstallable = FEATURE_SELECTIONS;

enum : UINT { IDS_USER_MAILBOX_PREFIX = 450, IDS_USER_MEDIA_PREFIX = 451 };
// Prefix, value name and name: 8-bit texts with their terminators.
const DWORD kUserNameBytes = 256;

DWORD D(const EXTOPTION* extension, DWORD n)
{
    return DrvCfgNumber(extension, n);
}

const EXTOPTION* CurrentOption(CFGDATACREATECNTRL* config, const PPDOBJ* ppd, DWORD lookup, DWORD selector = 0)
{
    return GetPPDExtensionCurSetting(config, ppd, lookup, DRVCFG_SOURCE_PRINTERDATA, selector);
}

const EXTOPTION* ExtensionOf(const UIGROUP* feature, OPTIONHEAD* option)
{
    return *UIOPTION_Extension(feature, option);
}

OPTIONHEAD* NextOption(const OPTIONHEAD* option)
{
    return (OPTIONHEAD*)option->list.next;
}

int OpenTag(CFGDATACREATECNTRL* config, DWORD id)
{
    return TagCreate_Create(config->create, id, DRVCFG_TAG_STEP);
}

int AddValue(CFGDATACREATECNTRL* config, DWORD id, DWORD value)
{
    return TagCreate_AddValueTag(config->create, id, value);
}

// Ends a record container: added to the setting tag only when all its
// subtags were, so that no record is applied from part of its numbers.
int CloseRecord(CFGDATACREATECNTRL* config, bool written)
{
    const int added = written && TagCreate_AddTagToParentTag(config->create);
    TagCreate_Close(config->create);
    return added;
}

// Subtags first to last taken from the option's numbers of the same place,
// each only when the option has that number.
bool AddPresentNumbers(CFGDATACREATECNTRL* config, const EXTOPTION* extension, DWORD first, DWORD last)
{
    for (DWORD n = first; n <= last; ++n)
        if (extension->drvCfgCount > n && !AddValue(config, n, D(extension, n)))
            return false;
    return true;
}

// The record of flash memory and hard disk: the constant, D3 and D4 when the
// option has more than 4 and 5 numbers, D1.
int AddStorageRecord(CFGDATACREATECNTRL* config, const EXTOPTION* extension, DWORD first)
{
    if (!HasDrvCfgNumbers(extension) || !OpenTag(config, DRVCFG_RECORD_ID))
        return 0;
    bool written = AddValue(config, 1, first);
    written = written && (extension->drvCfgCount <= 4 || AddValue(config, 2, D(extension, 3)));
    written = written && (extension->drvCfgCount <= 5 || AddValue(config, 3, D(extension, 4)));
    written = written && AddValue(config, 4, D(extension, 1));
    return CloseRecord(config, written);
}

// The record of the font SIMM and the fax card: the constant, D2 when the
// option has more than the given count of numbers, D1.
int AddCardRecord(CFGDATACREATECNTRL* config, const EXTOPTION* extension, DWORD first, DWORD countForD2)
{
    if (!HasDrvCfgNumbers(extension) || !OpenTag(config, DRVCFG_RECORD_ID))
        return 0;
    bool written = AddValue(config, 1, first);
    written = written && (extension->drvCfgCount <= countForD2 || AddValue(config, 2, D(extension, 2)));
    written = written && AddValue(config, 3, D(extension, 1));
    return CloseRecord(config, written);
}

// A tag of one option with its D1 first and one record after it: flash
// memory and hard disk.
int CreateStorageTag(CFGDATACREATECNTRL* config, DWORD flags, DWORD tag,
                     int (*record)(CFGDATACREATECNTRL*, const EXTOPTION*, DWORD))
{
    CDrvCfgPpd loaded(config->printer);
    const PPDOBJ* ppd = loaded.Get();
    const EXTOPTION* current = ppd ? CurrentOption(config, ppd, tag) : nullptr;
    if (!HasDrvCfgNumbers(current) || !OpenTag(config, tag))
        return 0;
    AddValue(config, 1, D(current, 1));
    record(config, current, 1);
    PerformCreateTagFlagsRoutines(config, flags);
    return 1;
}

// A tag of one option holding one record: the font SIMM and the fax card.
int CreateCardTag(CFGDATACREATECNTRL* config, DWORD flags, DWORD tag,
                  int (*record)(CFGDATACREATECNTRL*, const EXTOPTION*, DWORD))
{
    CDrvCfgPpd loaded(config->printer);
    const PPDOBJ* ppd = loaded.Get();
    const EXTOPTION* current = ppd ? CurrentOption(config, ppd, tag) : nullptr;
    if (!HasDrvCfgNumbers(current) || !OpenTag(config, tag))
        return 0;
    record(config, current, 1);
    PerformCreateTagFlagsRoutines(config, flags);
    return 1;
}

// The values of the open record container's subtags.
TOptionRecord ReadRecord(TAGPARSECNTRL* parse)
{
    TOptionRecord record = {};
    TagParse_ForEachChild(parse, [&](const TAGINFO& child) {
        DWORD value = 0;
        if (child.id < OPTION_RECORD_SUBTAGS && TagParse_GetValue(child, &value))
            record.subtag[child.id] = value;
    });
    return record;
}

// Each record container of the open setting tag in turn.
void ForEachRecord(CFGDATAPARSECNTRL* config, void (*apply)(CFGDATAPARSECNTRL*, const TOptionRecord&))
{
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& child) {
        if (child.id == DRVCFG_RECORD_ID && child.data)
            apply(config, ReadRecord(config->parse));
    });
}

// Selects the first choice of the lookup's feature that the test accepts.
template <class Test> void SelectFirst(CFGDATAPARSECNTRL* config, DWORD lookup, DWORD selector, Test accepts)
{
    CDrvCfgPpd loaded(config->printer);
    const PPDOBJ* ppd = loaded.Get();
    if (!ppd)
        return;
    SelectFirstNumberedOption(config, ppd, FindCurOptFeat(config->printer, ppd, lookup, selector), accepts);
}

// Flash memory and hard disk: the tag's subtag 1, read before the record,
// says whether the record is applied at all.
void RestoreStorageTag(CFGDATAPARSECNTRL* config, void (*apply)(CFGDATAPARSECNTRL*, const TOptionRecord&))
{
    DWORD installed = 0;
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& child) {
        DWORD value = 0;
        if (child.id == 1 && TagParse_GetValue(child, &value))
            installed = value;
        else if (child.id == DRVCFG_RECORD_ID && child.data && installed != 0)
            apply(config, ReadRecord(config->parse));
    });
}

// The user's name for an option, stored as printer data under the prefix
// and the keyword, as 8-bit text that fits the record's buffer with its
// terminator; FALSE when there is none or it is longer.
bool ReadUserName(HANDLE printer, LPCSTR prefix, LPCSTR keyword, CHAR (&name)[kUserNameBytes])
{
    CHAR valueName[kUserNameBytes];
    const int length = std::snprintf(valueName, sizeof(valueName), "%s%s", prefix, keyword);
    // A cut value name would read another option's name.
    if (length < 0 || (DWORD)length >= sizeof(valueName))
        return false;
    WCHAR wideName[kUserNameBytes];
    if (MultiByteToWideChar(CP_ACP, 0, valueName, -1, wideName, (int)kUserNameBytes) <= 0)
        return false;
    DWORD type = 0, needed = 0;
    const DWORD probe = HlvGetPrinterData(printer, wideName, &type, nullptr, 0, &needed);
    // More UTF-16 units than the 8-bit buffer has bytes never fit it.
    if ((probe != ERROR_SUCCESS && probe != ERROR_MORE_DATA) || type != REG_SZ || needed == 0 ||
        needed > kUserNameBytes * sizeof(WCHAR))
        return false;
    WCHAR stored[kUserNameBytes + 1] = {};
    if (HlvGetPrinterData(printer, wideName, &type, reinterpret_cast<LPBYTE>(stored), needed, &needed) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    return WideCharToMultiByte(CP_ACP, 0, stored, -1, name, (int)kUserNameBytes, nullptr, nullptr) > 0;
}

// Tags 4 and 7: one record per option of the feature that has extension
// data and a user name; the tag is written only when a record is.
int CreateUserNameTag(CFGDATACREATECNTRL* config, DWORD flags, DWORD tag, LPCSTR featureName, UINT prefixId,
                      int (*record)(CFGDATACREATECNTRL*, DWORD, DWORD, LPCSTR))
{
    CHAR prefix[kUserNameBytes];
    if (LoadStringA(GetOwnModule(), prefixId, prefix, sizeof(prefix)) <= 0)
        return 0;
    CDrvCfgPpd loaded(config->printer);
    const PPDOBJ* ppd = loaded.Get();
    if (!ppd)
        return 0;
    const UIGROUP* feature = (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)ppd->features, featureName);
    if (!feature)
        return 0;
    bool opened = false;
    for (OPTIONHEAD* option = UIGROUP_GetOptions(feature); option; option = NextOption(option)) {
        const EXTOPTION* extension = ExtensionOf(feature, option);
        CHAR name[kUserNameBytes];
        if (!extension || !option->list.name || !ReadUserName(config->printer, prefix, option->list.name, name))
            continue;
        if (!opened && !OpenTag(config, tag))
            return 0;
        opened = true;
        record(config, DRVCFG_ADD_AND_CLOSE, D(extension, 1), name);
    }
    if (!opened)
        return 0;
    PerformCreateTagFlagsRoutines(config, flags);
    return 1;
}

int CreateUserNameRecord(CFGDATACREATECNTRL* config, DWORD flags, DWORD value, LPCSTR name)
{
    if (!OpenTag(config, DRVCFG_RECORD_ID))
        return 0;
    AddValue(config, 1, value);
    if (OpenTag(config, 2)) {
        CreateStringSubTag(name, TAGLIST_TEXT | TAGLIST_TEXT_8BIT, config->codePage, config, DRVCFG_ADD_AND_CLOSE);
        PerformCreateTagFlagsRoutines(config, DRVCFG_ADD_AND_CLOSE);
    }
    PerformCreateTagFlagsRoutines(config, flags);
    return 1;
}

const TTagRestorer kOptionRestorers[] = {
    {TAG_INST_PAPER_SOURCE, RestorePPDINSTPaperSource},
    {TAG_INST_OUTPUT_BINS, RestorePPDINSTOutputBins},
    {TAG_INST_DUPLEXER, RestorePPDINSTDuplexer},
    {TAG_INST_FLASH_MEMORY, RestorePPDINSTFlashMemory},
    {TAG_INST_HARD_DISK, RestorePPDINSTHardDisk},
    {TAG_INST_TONER_CARTRIDGE, RestorePPDINSTTonerCartridge},
    {TAG_INST_INK_CARTRIDGE, RestorePPDINSTInkCartridge},
    {TAG_INST_FONT_SIMM, RestorePPDINSTFontSimm},
    {TAG_INST_FAX_CARD, RestorePPDINSTFaxCard},
};

} // namespace

int CreatePPDOptionsTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    CreatePPDINSTPaperSourceTag(config, flags);
    CreatePPDINSTOutputBinsTag(config, flags);
    CreatePPDINSTDuplexerTag(config, flags);
    CreatePPDINSTFlashMemoryTag(config, flags);
    CreatePPDINSTHardDiskTag(config, flags);
    CreatePPDINSTTonerCartridgeTag(config, flags);
    CreatePPDINSTInkCartridgeTag(config, flags);
    CreatePPDINSTFontSimmTag(config, flags);
    CreatePPDINSTFaxCardTag(config, flags);
    return 1;
}

int CreatePPDINSTPaperSourceTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    CDrvCfgPpd loaded(config->printer);
    const PPDOBJ* ppd = loaded.Get();
    if (!ppd || !HasDrvCfgNumbers(CurrentOption(config, ppd, TAG_INST_PAPER_SOURCE, 0)) ||
        !OpenTag(config, TAG_INST_PAPER_SOURCE))
        return 0;
    for (DWORD selector = 0;
         selector < kMaxInstallable && FindCurOptFeat(config->printer, ppd, TAG_INST_PAPER_SOURCE, selector);
         ++selector) {
        const EXTOPTION* current = CurrentOption(config, ppd, TAG_INST_PAPER_SOURCE, selector);
        if (HasDrvCfgNumbers(current) && D(current, 0) == TAG_INST_PAPER_SOURCE)
            CreatePPDOptionPaperSourceSubtag(config, current);
    }
    // Added even without a record: the first option's choice was written as none.
    PerformCreateTagFlagsRoutines(config, flags);
    return 1;
}

int CreatePPDINSTOutputBinsTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    CDrvCfgPpd loaded(config->printer);
    const PPDOBJ* ppd = loaded.Get();
    const UIGROUP* feature = ppd ? FindCurOptFeat(config->printer, ppd, TAG_INST_OUTPUT_BINS, 0) : nullptr;
    if (!feature || feature->classIndex >= FEATURE_SELECTIONS ||
        !HasDrvCfgNumbers(CurrentOption(config, ppd, TAG_INST_OUTPUT_BINS)) || !OpenTag(config, TAG_INST_OUTPUT_BINS))
        return 0;
    // Every choice up to the current one, in order: applied one after
    // another, they leave the current one selected.
    const DWORD current = config->printerData->features[feature->classIndex];
    DWORD index = 0;
    for (OPTIONHEAD* option = UIGROUP_GetOptions(feature); option && index <= current;
         option = NextOption(option), ++index) {
        const EXTOPTION* extension = ExtensionOf(feature, option);
        if (HasDrvCfgNumbers(extension))
            CreatePPDOptionOutputBinsSubtag(config, extension);
    }
    PerformCreateTagFlagsRoutines(config, flags);
    return 1;
}

int CreatePPDINSTDuplexerTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    CDrvCfgPpd loaded(config->printer);
    const PPDOBJ* ppd = loaded.Get();
    const EXTOPTION* current = ppd ? CurrentOption(config, ppd, TAG_INST_DUPLEXER) : nullptr;
    if (!HasDrvCfgNumbers(current) || !OpenTag(config, TAG_INST_DUPLEXER))
        return 0;
    AddValue(config, 1, D(current, 1));
    PerformCreateTagFlagsRoutines(config, flags);
    return 1;
}

int CreatePPDINSTFlashMemoryTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateStorageTag(config, flags, TAG_INST_FLASH_MEMORY, CreatePPDOptionFlashMemorySubtag);
}

int CreatePPDINSTHardDiskTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateStorageTag(config, flags, TAG_INST_HARD_DISK, CreatePPDOptionHardDiskSubtag);
}

// A toner cartridge is no choice a block carries.
int CreatePPDINSTTonerCartridgeTag(CFGDATACREATECNTRL*, DWORD)
{
    return 1;
}

int CreatePPDINSTInkCartridgeTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    CDrvCfgPpd loaded(config->printer);
    const PPDOBJ* ppd = loaded.Get();
    if (!ppd)
        return 0;
    const EXTOPTION* cartridges[] = {CurrentOption(config, ppd, TAG_INST_INK_CARTRIDGE, SELECTOR_LEFT),
                                     CurrentOption(config, ppd, TAG_INST_INK_CARTRIDGE, SELECTOR_RIGHT)};
    if ((!cartridges[0] && !cartridges[1]) || !OpenTag(config, TAG_INST_INK_CARTRIDGE))
        return 0;
    for (const EXTOPTION* cartridge : cartridges)
        if (HasDrvCfgNumbers(cartridge))
            CreatePPDOptionInkCartridgeSubtag(config, cartridge);
    PerformCreateTagFlagsRoutines(config, flags);
    return 1;
}

int CreatePPDINSTFontSimmTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateCardTag(config, flags, TAG_INST_FONT_SIMM, CreatePPDOptionFontSimmSubtag);
}

int CreatePPDINSTFaxCardTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateCardTag(config, flags, TAG_INST_FAX_CARD, CreatePPDOptionFaxCardSubtag);
}

int CreatePPDOptionPaperSourceSubtag(CFGDATACREATECNTRL* config, const EXTOPTION* extension)
{
    if (!HasDrvCfgNumbers(extension) || !OpenTag(config, DRVCFG_RECORD_ID))
        return 0;
    const bool written = AddValue(config, 1, D(extension, 1)) && AddValue(config, 2, D(extension, 2)) &&
                         AddPresentNumbers(config, extension, 3, 5);
    return CloseRecord(config, written);
}

int CreatePPDOptionOutputBinsSubtag(CFGDATACREATECNTRL* config, const EXTOPTION* extension)
{
    if (!HasDrvCfgNumbers(extension) || !OpenTag(config, DRVCFG_RECORD_ID))
        return 0;
    bool written = AddValue(config, 1, D(extension, 1)) && AddValue(config, 2, D(extension, 2));
    written = written && (D(extension, 2) != kBinWithD3 || AddValue(config, 4, D(extension, 3)));
    return CloseRecord(config, written);
}

int CreatePPDOptionFlashMemorySubtag(CFGDATACREATECNTRL* config, const EXTOPTION* extension, DWORD first)
{
    return AddStorageRecord(config, extension, first);
}

int CreatePPDOptionHardDiskSubtag(CFGDATACREATECNTRL* config, const EXTOPTION* extension, DWORD first)
{
    return AddStorageRecord(config, extension, first);
}

int CreatePPDOptionInkCartridgeSubtag(CFGDATACREATECNTRL* config, const EXTOPTION* extension)
{
    if (!HasDrvCfgNumbers(extension) || !OpenTag(config, DRVCFG_RECORD_ID))
        return 0;
    const bool written = AddValue(config, 1, D(extension, 1)) && AddValue(config, 2, D(extension, 2)) &&
                         AddPresentNumbers(config, extension, 3, 6);
    return CloseRecord(config, written);
}

int CreatePPDOptionFontSimmSubtag(CFGDATACREATECNTRL* config, const EXTOPTION* extension, DWORD first)
{
    return AddCardRecord(config, extension, first, 2);
}

int CreatePPDOptionFaxCardSubtag(CFGDATACREATECNTRL* config, const EXTOPTION* extension, DWORD first)
{
    return AddCardRecord(config, extension, first, 3);
}

void RestorePPDINSTPaperSource(CFGDATAPARSECNTRL* config)
{
    ForEachRecord(config, RestorePPDOptionPaperSourceSubtag);
}

void RestorePPDINSTOutputBins(CFGDATAPARSECNTRL* config)
{
    ForEachRecord(config, RestorePPDOptionOutputBinsSubtag);
}

void RestorePPDINSTDuplexer(CFGDATAPARSECNTRL* config)
{
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& child) {
        DWORD value = 0;
        if (child.id != 1 || !TagParse_GetValue(child, &value) ||
            (value != DUPLEXER_FIRST && value != DUPLEXER_SECOND))
            return;
        CDrvCfgPpd loaded(config->printer);
        const PPDOBJ* ppd = loaded.Get();
        const UIGROUP* feature = ppd ? FindCurOptFeat(config->printer, ppd, TAG_INST_DUPLEXER, 0) : nullptr;
        // By position: the two choices' keywords differ from model to model.
        if (feature)
            SetOptFeatCurrentSetting(config->printer, ppd, config->devMode, config->printerData, feature, 0, 0, 0, 0,
                                     0, value == DUPLEXER_FIRST ? 0 : 1, nullptr);
    });
}

void RestorePPDINSTFlashMemory(CFGDATAPARSECNTRL* config)
{
    RestoreStorageTag(config, RestorePPDOptionFlashMemorySubtag);
}

void RestorePPDINSTHardDisk(CFGDATAPARSECNTRL* config)
{
    RestoreStorageTag(config, RestorePPDOptionHardDiskSubtag);
}

void RestorePPDINSTTonerCartridge(CFGDATAPARSECNTRL*) {}

void RestorePPDINSTInkCartridge(CFGDATAPARSECNTRL* config)
{
    ForEachRecord(config, RestorePPDOptionInkCartridgeSubtag);
}

void RestorePPDINSTFontSimm(CFGDATAPARSECNTRL* config)
{
    ForEachRecord(config, RestorePPDOptionFontSimmSubtag);
}

void RestorePPDINSTFaxCard(CFGDATAPARSECNTRL* config)
{
    ForEachRecord(config, RestorePPDOptionFaxCardSubtag);
}

void RestorePPDOptionPaperSourceSubtag(CFGDATAPARSECNTRL* config, const TOptionRecord& record)
{
    CDrvCfgPpd loaded(config->printer);
    const PPDOBJ* ppd = loaded.Get();
    if (!ppd)
        return;
    // A number beyond an option's count reads as 0, so an option of fewer
    // than 4 numbers matches exactly a record whose subtag 3 is 0.
    const auto matches = [&](const EXTOPTION* extension) {
        return D(extension, 1) == record.subtag[1] && D(extension, 2) == record.subtag[2] &&
               D(extension, 3) == record.subtag[3];
    };
    for (DWORD position = 0; position < kMaxInstallable; ++position) {
        const UIGROUP* feature = FindCurOptFeat(config->printer, ppd, TAG_INST_PAPER_SOURCE, position);
        if (SelectFirstNumberedOption(config, ppd, feature, matches))
            return;
    }
}

void RestorePPDOptionOutputBinsSubtag(CFGDATAPARSECNTRL* config, const TOptionRecord& record)
{
    SelectFirst(config, TAG_INST_OUTPUT_BINS, 0, [&](const EXTOPTION* extension) {
        return D(extension, 1) == record.subtag[1] && D(extension, 2) == record.subtag[2];
    });
}

void RestorePPDOptionFlashMemorySubtag(CFGDATAPARSECNTRL* config, const TOptionRecord& record)
{
    SelectFirst(config, TAG_INST_FLASH_MEMORY, 0,
                [&](const EXTOPTION* extension) { return D(extension, 1) == record.subtag[4]; });
}

void RestorePPDOptionHardDiskSubtag(CFGDATAPARSECNTRL* config, const TOptionRecord& record)
{
    SelectFirst(config, TAG_INST_HARD_DISK, 0,
                [&](const EXTOPTION* extension) { return D(extension, 1) == record.subtag[4]; });
}

void RestorePPDOptionInkCartridgeSubtag(CFGDATAPARSECNTRL* config, const TOptionRecord& record)
{
    if (record.subtag[1] != CARTRIDGE_LEFT && record.subtag[1] != CARTRIDGE_RIGHT)
        return;
    const DWORD selector = record.subtag[1] == CARTRIDGE_LEFT ? SELECTOR_LEFT : SELECTOR_RIGHT;
    SelectFirst(config, TAG_INST_INK_CARTRIDGE, selector,
                [&](const EXTOPTION* extension) { return D(extension, 2) == record.subtag[2]; });
}

void RestorePPDOptionFontSimmSubtag(CFGDATAPARSECNTRL* config, const TOptionRecord& record)
{
    SelectFirst(config, TAG_INST_FONT_SIMM, 0,
                [&](const EXTOPTION* extension) { return D(extension, 1) == record.subtag[3]; });
}

void RestorePPDOptionFaxCardSubtag(CFGDATAPARSECNTRL* config, const TOptionRecord& record)
{
    SelectFirst(config, TAG_INST_FAX_CARD, 0,
                [&](const EXTOPTION* extension) { return D(extension, 1) == record.subtag[3]; });
}

std::span<const TTagRestorer> OptionRestorers()
{
    return kOptionRestorers;
}

int CreateUserMediaTypeTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateUserNameTag(config, flags, TAG_USER_MEDIA_TYPE, "KWMediaType", IDS_USER_MEDIA_PREFIX,
                             CreateUserMediaTypeSubtags);
}

int CreateUserOutputBinTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreateUserNameTag(config, flags, TAG_USER_OUTPUT_BIN, "KWOutputBin", IDS_USER_MAILBOX_PREFIX,
                             CreateUserOutputBinSubtags);
}

int CreateUserMediaTypeSubtags(CFGDATACREATECNTRL* config, DWORD flags, DWORD value, LPCSTR name)
{
    return CreateUserNameRecord(config, flags, value, name);
}

int CreateUserOutputBinSubtags(CFGDATACREATECNTRL* config, DWORD flags, DWORD value, LPCSTR name)
{
    return CreateUserNameRecord(config, flags, value, name);
}
