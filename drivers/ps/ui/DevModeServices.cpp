/*
 * Builds a printer's current PSDEVMODE and PRINTERDATA from stored records or from defaults, and
 * stores again what had to be rebuilt. ExtDeviceModeNT has MakeEnvironment fill a working record,
 * merges the caller's DEVMODE into it and copies the result out. A change mask gathered while
 * reading decides which stored feature selections are replayed over the new records and what
 * SaveEnvironment writes. The order matters: PRINTERDATA comes first because its metric flag goes
 * into the DEVMODE defaults, and the registry switches come before the feature selections because
 * the input slot mapping reads one of them.
 */
#include "DevModeServices.h"
#include "DrvCfgData.h"
#include "HlvSpooler.h"
#include "PpdQuery.h"
#include "PrinterRecords.h"
#include "PsForms.h"
#include "PrinterUserKey.h"
#include "StrCopy.h"
#include "UninstallLog.h"

#include "platform/registry/WinReg.h"
#include "platform/win32/Memory.h"
#include "platform/win32/WinError.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const WCHAR kDevModeValue[] = u"CurDefPSDEVMODE";
const WCHAR kPaperNameValue[] = u"UpdatePaperName";
const WCHAR kPaperSizeValue[] = u"UpdatePaperSize";
// Driver versions 1 to 368 count as older records whose paper is worth keeping; 0 is what a record
// that was never filled in shows.
const WORD kLastOldDriverVersion = 368;
// Keyword buffers are one byte longer than this, which leaves room for a terminator.
const DWORD kOptionText = 255;
const WORD kFormNameChars = 32;
// The stored form name, in bytes.
const DWORD kPaperNameBytes = 64;
// An older record must hold its form name to have its paper carried over.
const DWORD kOldPaperEnd = offsetof(DEVMODEW, dmFormName) + sizeof(DEVMODEW::dmFormName);

// The bytes of this process that no stored copy may carry: the handle of a
// key opened here, meaningless in any other process, and the PIN, which
// belongs only to the job it was typed for.
void ClearStoredSecrets(PSDEVMODE* devMode)
{
    devMode->userKey = 0;
    memset(devMode->holdPin, 0, sizeof(devMode->holdPin));
}

// A stored DEVMODE as a whole 1804-byte record, zero beyond what was stored,
// with the number of bytes that were.
struct TStoredDevMode
{
    PSDEVMODE record = {};
    DWORD size = 0;
    bool found = false;
};

// Only the bytes that fit are taken: a 2000-byte value counts as 1804, and a 500-byte one leaves
// the last 1304 bytes zero. The kept size lets later checks tell stored bytes from padding.
void TakeStored(TStoredDevMode* stored, const BYTE* bytes, DWORD size)
{
    stored->found = true;
    stored->size = std::min<DWORD>(size, sizeof(PSDEVMODE));
    memcpy(&stored->record, bytes, stored->size);
    stored->record.userKey = 0;
}

// The user's default, the printer's, or the spooler's DEVMODE of the printer.
TStoredDevMode FindStoredDevMode(HANDLE printer, const PRINTER_INFO_2W* info, DWORD* changes)
{
    TStoredDevMode stored;
    DWORD size = 0;
    // The first source that has a value wins, even if that value later proves stale; the others
    // are not tried then.
    LPBYTE bytes = GetPtrObjUserRegKeyValue(printer, HKEY_CURRENT_USER, nullptr, &size, kDevModeValue);
    if (!bytes)
        bytes = GetPrinterDataFromRegistry(printer, &size, RECORD_DEF_PSDEVMODE);
    if (bytes) {
        TakeStored(&stored, bytes, size);
        FreeRecord(bytes);
        return stored;
    }
    *changes |= ENV_DEVMODE_CHANGED;
    // Reaching the spooler's DEVMODE means that no default is stored yet, so the change bit is set
    // even if this record is current, and the build ends by storing one.
    const DEVMODEW* spooler = info ? info->pDevMode : nullptr;
    if (spooler)
        TakeStored(&stored, (const BYTE*)spooler, (DWORD)spooler->dmSize + spooler->dmDriverExtra);
    return stored;
}

bool IsWholeLatest(const TStoredDevMode& stored, LPCWSTR printerName, const PPDOBJ* ppd)
{
    // The size is tested first, so a short record padded with zeros is never judged as if it were
    // complete.
    return stored.size == sizeof(PSDEVMODE) && IsLatestPSDEVMODE(&stored.record, printerName, ppd);
}

// The result belongs to the caller on either path. A record of the wrong size or one that is not
// current is freed and replaced by defaults, and the change bit makes the build store them.
PRINTERDATA* ReadPrinterData(HANDLE printer, const PPDOBJ* ppd, DWORD* changes)
{
    DWORD size = 0;
    PRINTERDATA* data = (PRINTERDATA*)GetPrinterDataFromRegistry(printer, &size, RECORD_PRINTER_DATA);
    if (data && size == sizeof(PRINTERDATA) && IsLatestPRINTERDATA(data, ppd))
        return data;
    FreeRecord(data);
    *changes |= ENV_PRINTERDATA_CHANGED;
    return DefaultPrinterProperties(printer, ppd);
}

void SetBit(DWORD* flags, DWORD bit, bool on)
{
    *flags = on ? (*flags | bit) : (*flags & ~bit);
}

bool SwitchOn(HANDLE printer, LPCWSTR name)
{
    DWORD number = 0;
    // A value that is missing or cannot be read counts as off.
    return GetRegSwitch(printer, name, &number) == ERROR_SUCCESS && number != 0;
}

// Each bit is cleared as well as set, so a switch removed from the registry also disappears from a
// DEVMODE that was stored while it was on.
void ApplySwitches(HANDLE printer, PSDEVMODE* devMode, const PPDOBJ* ppd)
{
    // The font switch has no effect unless the PPD's language level is above 2.
    SetBit(&devMode->downloadFormat, PSDM_PS2FONTS, SwitchOn(printer, u"PS2Fonts") && ppd->languageLevel > 2);
    SetBit(&devMode->optionFlags, PSDM_NO_PJL, SwitchOn(printer, u"UseNoPJL"));
    SetBit(&devMode->optionFlags2, PSDM2_WIN_BIN_INDEX, SwitchOn(printer, u"UseWinBinIndex"));
}

bool BeginsWithPartner(LPCWSTR name)
{
    static const char kPartner[] = "vannic";
    for (size_t i = 0; kPartner[i]; ++i) {
        const WCHAR c = name[i];
        // Only the letters A to Z are folded: 'V' (86) plus 32 is 'v' (118). A name shorter than
        // the prefix fails at its terminating zero, so nothing is read past its end.
        if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != kPartner[i])
            return false;
    }
    return true;
}

// Writes the value only when it cannot be read, so a setting made earlier survives later builds.
// The printer's name decides just the first value.
void CreateSoftwareSwitch(HANDLE printer, LPCWSTR printerName)
{
    BYTE value = 0;
    DWORD type = 0, needed = 0;
    if (HlvGetPrinterData(printer, u"SWEnable", &type, &value, sizeof(value), &needed) == ERROR_SUCCESS)
        return;
    value = BeginsWithPartner(printerName) ? 1 : 0;
    HlvSetPrinterData(printer, u"SWEnable", REG_BINARY, &value, sizeof(value));
}

// A feature keyword is printable ASCII: each byte is its UTF-16 unit.
std::u16string WideKeyword(LPCSTR keyword)
{
    std::u16string wide;
    // Going through BYTE avoids sign extension where char is signed: 0xE9 would otherwise become
    // 0xFFE9 instead of 0x00E9.
    for (const char* c = keyword; *c; ++c)
        wide += (char16_t)(BYTE)*c;
    return wide;
}

// The Windows paper number of a form that is no predefined paper.
const short kUserFormPaper = 256;
// A form name is compared as far as the forms database keeps one.
const int kFormNameCompared = 63;

bool SameFormName(LPCWSTR a, LPCWSTR b)
{
    for (int i = 0; i < kFormNameCompared; ++i) {
        if (a[i] != b[i])
            return false;
        if (!a[i])
            return true;
    }
    // Names that agree in all 63 characters count as the same form, even if they differ after
    // that.
    return true;
}

bool HasKeywordAndOptions(const UIGROUP* feature)
{
    return feature && feature->list.name && feature->list.name[0] && feature->options;
}

// Calls the step for each document feature (printer false) or each printer
// feature, those with a keyword and options: the document features come
// first in the list, the printer features after them.
template <class F> void ForEachFeature(const PPDOBJ* ppd, bool printer, F step)
{
    // Both loops also stop at the end of the list, so counts larger than the list do no harm.
    // Skipping the document features is what brings the walk to the first printer feature.
    const UIGROUP* feature = ppd->features;
    if (printer) {
        for (DWORD i = 0; feature && i < ppd->documentFeatures; ++i)
            feature = (const UIGROUP*)feature->list.next;
    }
    const DWORD count = printer ? ppd->printerFeatures : ppd->documentFeatures;
    for (DWORD i = 0; feature && i < count; ++i, feature = (const UIGROUP*)feature->list.next) {
        if (HasKeywordAndOptions(feature))
            step(feature);
    }
}

// The option keyword stored for a feature, read from the spooler itself:
// these reads are many and each is a value of its own.
bool ReadOptionKeyword(HANDLE printer, const UIGROUP* feature, CHAR (&keyword)[kOptionText + 1])
{
    DWORD type = 0, needed = 0;
    // Zeroing 256 bytes and offering only 255 keeps the last byte zero, so the keyword is
    // terminated even if the stored value is not.
    memset(keyword, 0, sizeof(keyword));
    return GetPrinterDataW(printer, (LPCWSTR)WideKeyword(feature->list.name).c_str(), &type, (LPBYTE)keyword,
                           kOptionText, &needed) == ERROR_SUCCESS;
}

// Nothing is written for a selection beyond the record's count or for one that names no option;
// the value stored earlier then stays.
void WriteOptionKeyword(HANDLE printer, const UIGROUP* feature, const BYTE* selections, WORD count)
{
    if (feature->classIndex >= count)
        return;
    const LISTOBJ* option = LISTOBJ_FindIndexed((LISTOBJ*)feature->options, selections[feature->classIndex]);
    if (!option || !option->name)
        return;
    // The keyword is stored as single-byte text with its terminator, the same form
    // ReadOptionKeyword reads back into a CHAR buffer; the two must change together.
    SetPrinterDataW(printer, (LPCWSTR)WideKeyword(feature->list.name).c_str(), REG_SZ, (LPBYTE)option->name,
                    (DWORD)strlen(option->name) + 1);
}

// An option name that yields no number leaves dmPrintQuality alone, but both flags are rewritten
// each time, so nothing of the previous resolution's marks remains. Kind 4 counts only together
// with a quality mark.
void SetResolution(PSDEVMODE* devMode, const RESOPTION* option)
{
    DWORD dpi = 0;
    if (PpdLeadingNumber(option->head.list.name, &dpi))
        devMode->dm.dmPrintQuality = (short)dpi;
    SetBit(&devMode->optionFlags, PSDM_RESOLUTION_QUALITY, option->qualityMark != 0);
    SetBit(&devMode->optionFlags2, PSDM2_RESOLUTION_KIND4, option->qualityMark != 0 && option->qualityKind == 4);
}

void SaveUserDevMode(HANDLE printer, const PSDEVMODE* devMode)
{
    HKEY key = nullptr;
    if (!GetPrtObjUserRegHandle(printer, HKEY_CURRENT_USER, &key, TRUE))
        return;
    // The value is recorded for uninstall only once it has really been written.
    if (RegSetValueExW(key, kDevModeValue, 0, REG_BINARY, (const BYTE*)devMode, sizeof(*devMode)) == ERROR_SUCCESS) {
        LPWSTR path = GetPrtObjUserRegKeyPath(printer);
        LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", path, nullptr, kDevModeValue,
                            nullptr, UNINSTALL_PRINTER_ITEM);
        if (path)
            HeapFree(GetProcessHeap(), 0, path);
    }
    RegCloseKey(key);
}

struct TCrcTable
{
    DWORD entries[256];
};

// Entry n is what eight shifts make of the byte n. For 128, seven shifts bring the bit down to 1
// and the eighth applies the polynomial, giving 0xEDB88320. The table is built at compile time, so
// it needs no setup before first use.
constexpr TCrcTable MakeCrcTable()
{
    TCrcTable table = {};
    for (DWORD n = 0; n < 256; ++n) {
        DWORD c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table.entries[n] = c;
    }
    return table;
}

constexpr TCrcTable kCrcTable = MakeCrcTable();

} // namespace

BOOL ExtDeviceModeNT(HANDLE printer, LPCWSTR printerName, const DEVMODEW* input, PSDEVMODE* output,
                     PRINTERDATA** printerData, const PPDOBJ* ppd, DWORD mode)
{
    // The work is done on a separate record, so the caller's output stays untouched when the build
    // fails.
    PSDEVMODE* working = (PSDEVMODE*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PSDEVMODE));
    if (!working)
        return FALSE;
    if (!MakeEnvironment(printer, printerName, working, printerData, ppd)) {
        HeapFree(GetProcessHeap(), 0, working);
        return FALSE;
    }
    if ((mode & DM_MODIFY) && input) {
        // The private part is taken over whole or not at all: only a DEVMODE accepted as current
        // for this printer and PPD has a layout that can be copied. Any other input still gives
        // its public fields through the merge below.
        if (IsLatestPSDEVMODE((const PSDEVMODE*)input, printerName, ppd)) {
            memcpy((BYTE*)working + PSDEVMODE_PUBLIC_SIZE, (const BYTE*)input + PSDEVMODE_PUBLIC_SIZE,
                   PSDEVMODE_PRIVATE_SIZE);
            // A caller's handle is not one this process opened.
            working->userKey = 0;
        }
        MergeDEVMODE(working, input, ppd);
    }
    // Has to follow the merge, which can set DM_COLLATE again. On a colour device with true
    // collation the bit stays only if the printer's data has PD_PRINTER_COLLATE.
    if (PpdHasTrueCollate(ppd) && ppd->colorDevice && !((*printerData)->flags & PD_PRINTER_COLLATE))
        working->dm.dmFields &= ~DM_COLLATE;
    // Without DM_COPY the merged record is dropped; the caller still gets the PRINTERDATA, and
    // anything that was rebuilt has already been stored.
    if ((mode & DM_COPY) && output)
        memcpy(output, working, sizeof(PSDEVMODE));
    HeapFree(GetProcessHeap(), 0, working);
    return TRUE;
}

BOOL MakeEnvironment(HANDLE printer, LPCWSTR printerName, PSDEVMODE* devMode, PRINTERDATA** printerData,
                     const PPDOBJ* ppd)
{
    if (!printer || !printerName || !devMode || !printerData || !ppd)
        return FALSE;
    *printerData = nullptr;
    MoveHKUDEVMODERegData(printer);

    DWORD changes = 0;
    // Comes before the DEVMODE because the metric flag read from it is passed to both ways of
    // rebuilding one.
    PRINTERDATA* data = ReadPrinterData(printer, ppd, &changes);
    if (!data)
        return FALSE;
    *printerData = data;
    const BOOL metric = (data->flags & PD_METRIC) != 0;

    // Kept until the end: its DEVMODE may be the source of the settings, and SaveEnvironment is
    // handed the whole record. Both exits below free it.
    PRINTER_INFO_2W* info = (PRINTER_INFO_2W*)MyGetPrinter(printer, 2);
    const TStoredDevMode stored = FindStoredDevMode(printer, info, &changes);
    BOOL built = TRUE;
    if (IsWholeLatest(stored, printerName, ppd)) {
        memcpy(devMode, &stored.record, sizeof(PSDEVMODE));
    } else {
        const WORD version = stored.record.dm.dmDriverVersion;
        // The form name ends at byte 166 (102 plus 64), so a record of at least that size from
        // version 368 keeps its paper. Version 369, version 0 or a shorter record gets plain
        // defaults.
        if (stored.found && stored.size >= kOldPaperEnd && version >= 1 && version <= kLastOldDriverVersion)
            built = RetainFormTypeCurSetting(printer, &stored.record, devMode, printerName, ppd, metric);
        else
            built = SetDefaultDevMode(devMode, printerName, ppd, metric);
        // Set for either kind of rebuild, so that the new record replaces the stale one and the
        // next build finds it whole.
        changes |= ENV_DEVMODE_CHANGED;
    }
    if (!built) {
        FreeRecord(info);
        return FALSE;
    }
    // Applied to a record read whole as well as to a rebuilt one. It must precede
    // ReadFeatSettings, where the input slot's bin number depends on PSDM2_WIN_BIN_INDEX.
    ApplySwitches(printer, devMode, ppd);
    CreateSoftwareSwitch(printer, printerName);
    if (changes) {
        // The saved configuration goes in first and the keyword stored for each single feature
        // after it, so the keyword has the last word on its selection. Only a record that was
        // rebuilt has its keywords replayed.
        RestoreCurSetByDrvCfgDataFromReg(printer, devMode, data);
        if (changes & ENV_PRINTERDATA_CHANGED)
            ReadOptSettings(printer, ppd, data);
        if (changes & ENV_DEVMODE_CHANGED)
            ReadFeatSettings(printer, ppd, devMode);
        // The result is not looked at: the records are usable even if they could not be stored,
        // and the build still succeeds.
        SaveEnvironment(printer, info, devMode, data, ppd, changes);
    }
    FreeRecord(info);
    return TRUE;
}

BOOL SaveEnvironment(HANDLE printer, const PRINTER_INFO_2W* info, PSDEVMODE* devMode, PRINTERDATA* printerData,
                     const PPDOBJ* ppd, DWORD changes)
{
    if (!printer || !devMode || !printerData || !ppd)
        return FALSE;
    // The configuration data covers both records, so a change to either one rewrites it.
    if (changes)
        WriteCurSetDrvCfgDataToReg(printer, devMode, printerData);
    if (changes & ENV_PRINTERDATA_CHANGED)
        SavePrinterProperties(printer, ppd, printerData, sizeof(PRINTERDATA));
    if (changes & ENV_DEVMODE_CHANGED)
        SavePSDEVMODESettings(printer, ppd, info, devMode);
    return TRUE;
}

void SavePSDEVMODESettings(HANDLE printer, const PPDOBJ*, const PRINTER_INFO_2W*, const PSDEVMODE* devMode)
{
    // The handle and the PIN are cleared in a copy, so the caller's record can go on being used
    // with both.
    PSDEVMODE stored = *devMode;
    ClearStoredSecrets(&stored);
    SavePrinterDataToRegistry(printer, (const BYTE*)&stored, sizeof(stored), RECORD_DEF_PSDEVMODE);
    DWORD one = 1;
    // The write is a probe for the right to set printer data. If it fails, the user's own copy is
    // saved at once; if it works, the kind of program decides.
    if (HlvSetPrinterData(printer, u"PRT_HKLM_REG_WRITE_TEST", REG_DWORD, (LPBYTE)&one, sizeof(one)) != ERROR_SUCCESS ||
        IsProcPrtFolderLike(nullptr))
        SaveUserDevMode(printer, &stored);
}

void ReadOptSettings(HANDLE printer, const PPDOBJ* ppd, PRINTERDATA* printerData)
{
    ForEachFeature(ppd, true, [&](const UIGROUP* feature) {
        CHAR keyword[kOptionText + 1];
        // With no DEVMODE passed, a feature outside section 1 is ignored here and cannot touch a
        // document setting.
        if (ReadOptionKeyword(printer, feature, keyword))
            SetOptFeatCurrentSetting(printer, ppd, nullptr, printerData, feature, 0, 0, 0, 0, 0, 0, keyword);
    });
}

void ReadFeatSettings(HANDLE printer, const PPDOBJ* ppd, PSDEVMODE* devMode)
{
    ForEachFeature(ppd, false, [&](const UIGROUP* feature) {
        CHAR keyword[kOptionText + 1];
        // The mirror case: no PRINTERDATA is passed, so a feature of section 1 changes nothing.
        if (ReadOptionKeyword(printer, feature, keyword))
            SetOptFeatCurrentSetting(printer, ppd, devMode, nullptr, feature, 0, 0, 0, 0, 0, 0, keyword);
    });
}

void WriteOptSettings(HANDLE printer, const PPDOBJ* ppd, const PRINTERDATA* printerData)
{
    ForEachFeature(ppd, true, [&](const UIGROUP* feature) {
        // The count comes from the record itself, so it is capped at the array's length before it
        // is used as a limit.
        WriteOptionKeyword(printer, feature, printerData->features, std::min<WORD>(printerData->featureCount, FEATURE_SELECTIONS));
    });
}

void WriteFeatSettings(HANDLE printer, const PPDOBJ* ppd, const PSDEVMODE* devMode)
{
    ForEachFeature(ppd, false, [&](const UIGROUP* feature) {
        // PageSize is left out, so ReadFeatSettings finds no keyword for it that was written here.
        if (feature->groupIndex != GROUP_PAGESIZE)
            WriteOptionKeyword(printer, feature, devMode->features, std::min<WORD>(devMode->featureCount, FEATURE_SELECTIONS));
    });
}

// A feature of section 1 only records its selection in the PRINTERDATA. Any other feature records
// it in the DEVMODE and also updates the matching public field, so that applications and the
// feature list agree. An option that cannot be found changes nothing.
void SetOptFeatCurrentSetting(HANDLE printer, const PPDOBJ* ppd, PSDEVMODE* devMode, PRINTERDATA* printerData,
                              const UIGROUP* feature, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD optionIndex,
                              LPCSTR optionKeyword)
{
    if (!printer || !ppd || !HasKeywordAndOptions(feature))
        return;
    // Only a starting value when a keyword is given: the search gets its address so that the index
    // can follow the option found.
    WORD index = (WORD)(optionIndex & 0xFF);
    const OPTIONHEAD* option = nullptr;
    if (optionKeyword)
        option = PpdFindUiOptionWithName(feature->options, optionKeyword, &index);
    else
        option = (const OPTIONHEAD*)LISTOBJ_FindIndexed((LISTOBJ*)feature->options, index);
    // A selection is kept in one byte, and PPD_NO_OPTION is reserved for having none, so an index
    // from there on is refused.
    if (!option || !option->list.name || index >= PPD_NO_OPTION)
        return;
    if (feature->groupSection == 1) {
        if (printerData && feature->classIndex < FEATURE_SELECTIONS)
            printerData->features[feature->classIndex] = (BYTE)index;
        return;
    }
    if (!devMode || feature->classIndex >= FEATURE_SELECTIONS)
        return;
    devMode->features[feature->classIndex] = (BYTE)index;
    DEVMODEW& dm = devMode->dm;
    switch (feature->groupIndex) {
    case GROUP_INPUTSLOT:
        // The first option means that the form chooses the tray. Otherwise the source is the
        // option's own bin number when bin numbers are in use, or its position plus 255: option 1
        // becomes 256, where Windows begins device-specific bins, and option 3 becomes 258.
        if (index == 0)
            dm.dmDefaultSource = DMBIN_FORMSOURCE;
        else if (devMode->optionFlags2 & PSDM2_WIN_BIN_INDEX)
            dm.dmDefaultSource = ((const SLOTOPTION*)option)->winBin ? ((const SLOTOPTION*)option)->winBin
                                                                      : DMBIN_FORMSOURCE;
        else
            dm.dmDefaultSource = (short)(index + 255);
        dm.dmFields |= DM_DEFAULTSOURCE;
        break;
    case GROUP_DUPLEX:
        ConvertDuplexPPDStr2MSDuplexValue(option->list.name, &dm.dmDuplex);
        break;
    case GROUP_COLLATE:
        // The field is marked as set only if the keyword was recognised.
        if (ConvertCollatePPDStr2MSCollateValue(option->list.name, &dm.dmCollate))
            dm.dmFields |= DM_COLLATE;
        break;
    case GROUP_RESOLUTION:
        SetResolution(devMode, (const RESOPTION*)option);
        break;
    default:
        break;
    }
}

// Tries the values 1 to 3 through the mapping that DevModeFieldsToOptions also uses, so the two
// directions cannot drift apart.
BOOL ConvertDuplexPPDStr2MSDuplexValue(LPCSTR keyword, SHORT* value)
{
    for (SHORT duplex = DMDUP_SIMPLEX; duplex <= DMDUP_HORIZONTAL; ++duplex) {
        if (strcmp(MapDevModeDuplexOption(duplex), keyword) == 0) {
            *value = duplex;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL ConvertCollatePPDStr2MSCollateValue(LPCSTR keyword, SHORT* value)
{
    if (strcmp(keyword, "True") == 0)
        *value = DMCOLLATE_TRUE;
    else if (strcmp(keyword, "False") == 0)
        *value = DMCOLLATE_FALSE;
    else
        return FALSE;
    return TRUE;
}

// Works along two paths, a user form found by name or a PageSize option found by index. Neither
// touches dmFields, so a caller that wants the paper marked as set must do that itself.
BOOL SetFormsTypeCurrentSetting(HANDLE printer, const PPDOBJ* ppd, PSDEVMODE* devMode, WORD pageSizeIndex,
                                WORD optionIndex, LPCWSTR formName)
{
    if (!printer || !ppd || !devMode || pageSizeIndex >= FEATURE_SELECTIONS)
        return FALSE;
    DEVMODEW& dm = devMode->dm;
    if (optionIndex == CUSTOM_PAPER_INDEX) {
        if (!formName)
            return FALSE;
        DWORD count = 0;
        FORM_INFO_1W* forms = GetDatabaseForms(printer, &count);
        if (!forms)
            return FALSE;
        const FORM_INFO_1W* found = nullptr;
        for (DWORD i = 0; i < count && !found; ++i) {
            const FORM_INFO_1W& form = forms[i];
            // The form must be user-defined, carry the name and have a size the PPD accepts as
            // custom. A form of that name that does not fit is passed over and the search goes on.
            if (form.Flags == FORM_USER && form.pName && SameFormName(form.pName, formName) &&
                PpdSupportCustomPageSize(ppd, MicronToPSReal(form.Size.cx), MicronToPSReal(form.Size.cy)))
                found = &form;
        }
        if (found) {
            devMode->features[pageSizeIndex] = CUSTOM_PAPER_INDEX;
            // The match points into the forms block, so its name has to be copied before that
            // block is freed.
            CopyStringW(dm.dmFormName, found->pName, kFormNameChars);
            dm.dmPaperSize = kUserFormPaper;
        }
        HeapFree(GetProcessHeap(), 0, forms);
        return found != nullptr;
    }
    const UIGROUP* sizes = ppd->predefined[GROUP_PAGESIZE];
    const MEDIAOPTION* option =
        sizes ? (const MEDIAOPTION*)LISTOBJ_FindIndexed((LISTOBJ*)sizes->options, optionIndex) : nullptr;
    if (!option)
        return FALSE;
    devMode->features[pageSizeIndex] = (BYTE)optionIndex;
    dm.dmPaperSize = (short)option->winPaper;
    return TRUE;
}

BOOL RetainFormTypeCurSetting(HANDLE printer, const PSDEVMODE* oldDevMode, PSDEVMODE* devMode, LPCWSTR printerName,
                              const PPDOBJ* ppd, BOOL metric)
{
    if (!printer || !oldDevMode || !devMode || !ppd)
        return FALSE;
    DWORD type = 0, needed = 0;
    // Asks for the size only: an existing value answers a zero-length buffer with ERROR_MORE_DATA,
    // which is why that also counts as saved.
    const DWORD probe = HlvGetPrinterData(printer, kPaperNameValue, &type, nullptr, 0, &needed);
    const bool saved = probe == ERROR_SUCCESS || probe == ERROR_MORE_DATA;
    WCHAR formName[kFormNameChars] = {};
    short paperSize = 0;
    if (!saved) {
        // Read before the defaults are filled in, so the old paper survives even if both pointers
        // name the same record.
        paperSize = oldDevMode->dm.dmPaperSize;
        // Copies 31 characters and leaves the last one zero, since the old name may fill its field
        // without a terminator.
        std::copy_n(oldDevMode->dm.dmFormName, kFormNameChars - 1, formName);
    }
    if (!SetDefaultDevMode(devMode, printerName, ppd, metric))
        return FALSE;
    if (!saved) {
        // Happens only the first time. Later calls find the value and use the remembered paper,
        // not that of the DEVMODE passed in.
        HlvSetPrinterData(printer, kPaperNameValue, REG_SZ, (LPBYTE)formName, kPaperNameBytes);
        // Going through WORD stops sign extension: a paper of -1 is stored as 65535, and the cast
        // on reading turns it back into -1.
        DWORD size = (DWORD)(WORD)paperSize;
        HlvSetPrinterData(printer, kPaperSizeValue, REG_DWORD, (LPBYTE)&size, sizeof(size));
    } else {
        HlvGetPrinterData(printer, kPaperNameValue, &type, (LPBYTE)formName, kPaperNameBytes, &needed);
        // The stored value can fill all 64 bytes without a terminator, so one is forced.
        formName[kFormNameChars - 1] = 0;
        DWORD size = 0;
        // A name without a stored size is not enough; the defaults then stand as they are, and
        // that counts as success.
        if (HlvGetPrinterData(printer, kPaperSizeValue, &type, (LPBYTE)&size, sizeof(size), &needed) != ERROR_SUCCESS)
            return TRUE;
        paperSize = (short)size;
    }
    devMode->dm.dmPaperSize = paperSize;
    std::copy_n(formName, kFormNameChars, devMode->dm.dmFormName);
    return TRUE;
}

DWORD CalcCRC32(const BYTE* bytes, DWORD length)
{
    const DWORD* table = kCrcTable.entries;
    // An empty input returns this starting value unchanged. The bytes "123456789" give 0x340BC6D9,
    // the complement of the usual 0xCBF43926, so results cannot be compared directly with those of
    // common CRC-32 tools.
    DWORD crc = 0xFFFFFFFFu;
    for (DWORD i = 0; i < length; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

DWORD Filter_CalcCRC32(PSDEVMODE* devMode)
{
    const DWORD fields = devMode->dm.dmFields;
    // ExtDeviceModeNT may clear this bit, and two records that differ in nothing else should give
    // the same CRC. The value of dmCollate still counts. The bit is set in the caller's own record
    // and restored afterwards, so the record must be writable and not in use by another thread
    // meanwhile.
    devMode->dm.dmFields |= DM_COLLATE;
    // The length is the record's own dmSize, capped at the public part, so private settings never
    // affect the result.
    const DWORD crc = CalcCRC32((const BYTE*)devMode, std::min<DWORD>(devMode->dm.dmSize, PSDEVMODE_PUBLIC_SIZE));
    devMode->dm.dmFields = fields;
    return crc;
}
