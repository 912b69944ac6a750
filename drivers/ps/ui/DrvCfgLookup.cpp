/*
 * Maps lookup numbers to PPD features and moves between a feature's current option and the DrvCfg
 * numbers in its extension data. For reading, a lookup number gives a feature, the feature's class
 * index picks a selection byte from the document or printer settings, and that byte picks the
 * option whose extension is returned. For restoring, the options of the feature are searched for
 * matching numbers and the first match is selected by its name. Features and options are reached
 * through a loaded PPD, which must stay loaded while they are in use.
 */
#include "DrvCfgLookup.h"
#include "BinaryPpd.h"
#include "DevModeServices.h"
#include "PpdCache.h"
#include "PsDevMode.h"

namespace {

// No predefined feature: the row is found by keyword alone.
const int kByName = -1;

// A lookup number's feature: the predefined one when the PPD has it, else
// the first of the keywords the PPD has.
struct TLookupRow
{
    DWORD lookup;
    // Index into the PPD's predefined features, or kByName to go straight to the keywords.
    int group;
    // Tried from left to right; unused places are null and end the search.
    LPCSTR names[3];
};

// Lookup numbers must be unique, since the search stops at the first row that has the number.
// Keywords may repeat: 355 and 401 both try Screening, then MediaType. Row 1 has no keywords, so
// it gives a feature only where the PPD has the predefined one.
const TLookupRow kLookupRows[] = {
    {1, GROUP_PAGESIZE, {}},
    {2, GROUP_INPUTSLOT, {"InputSlot"}},
    {3, kByName, {"MediaWeight", "KWMediaType", "MediaType"}},
    {6, kByName, {"KWOutputBin", "OutputBin"}},
    {12, GROUP_DUPLEX, {"Duplex"}},
    {13, GROUP_COLLATE, {"JCLCollate"}},
    {14, kByName, {"TraySwitch", "TrayLinking"}},
    {15, kByName, {"StapleLocation"}},
    {16, GROUP_RESOLUTION, {"Resolution"}},
    {21, kByName, {"HolePunch"}},
    {22, kByName, {"Jog"}},
    {176, kByName, {"JCLPortRotation"}},
    {177, kByName, {"JCLDensity"}},
    {178, kByName, {"PrintQuality", "MediaColor"}},
    {179, kByName, {"JCLEconomode"}},
    {181, kByName, {"JCLPictureGrade"}},
    {184, kByName, {"Smoothing"}},
    {186, kByName, {"ColorCorrection"}},
    {187, kByName, {"ColorRegistration"}},
    {189, kByName, {"ImageDiffusion"}},
    {190, kByName, {"OutputMode"}},
    {191, kByName, {"FinishQuality"}},
    {257, kByName, {"OutputBins", "Finisher"}},
    {258, kByName, {"Duplexer"}},
    {259, kByName, {"VMOption"}},
    {260, kByName, {"Flash"}},
    {261, kByName, {"HardDisk"}},
    {264, kByName, {"InstFontSimm"}},
    {265, kByName, {"FaxCard"}},
    {355, kByName, {"Screening", "MediaType"}},
    {356, kByName, {"JCLTonerDarkness"}},
    {357, kByName, {"TColorBalance"}},
    {358, kByName, {"Tintkeep"}},
    {401, kByName, {"Screening", "MediaType"}},
    {756, kByName, {"ImageEnhancement", "ImageEnhance"}},
    {65664, kByName, {"ColorMatching"}},
};

// The first three numbers are resolved by code in FindCurOptFeat and have no row in the table.
const DWORD kInstallableLookup = 256;
const DWORD kCartridgeLookup = 263;
const DWORD kBrightnessLookup = 65606;
const DWORD kInputSlotLookup = 2;
// The same number is also a lookup row; here it is compared with the filter argument and with an
// option's first number.
const DWORD kEconomodeFilter = 179;

UIGROUP* FindFeature(const PPDOBJ* ppd, LPCSTR name)
{
    return (UIGROUP*)LISTOBJ_Find((LISTOBJ*)ppd->features, name);
}

UIGROUP* FindRowFeature(const PPDOBJ* ppd, const TLookupRow& row)
{
    // An empty predefined slot is not final: the keywords are still tried, so lookup 12 falls back
    // to a feature named Duplex.
    if (row.group != kByName && ppd->predefined[row.group])
        return ppd->predefined[row.group];
    for (LPCSTR name : row.names) {
        if (!name)
            break;
        if (UIGROUP* feature = FindFeature(ppd, name))
            return feature;
    }
    return nullptr;
}

EXTOPTION* CurrentExtension(const PPDOBJ* ppd, const PSDEVMODE* devMode, const PRINTERDATA* printerData,
                            DWORD lookup, DWORD source, DWORD selector)
{
    UIGROUP* feature = FindCurOptFeat(nullptr, ppd, lookup, selector);
    // The class index is used as a subscript into the selection arrays below, so a feature outside
    // their range is treated as having no current option.
    if (!feature || feature->classIndex >= FEATURE_SELECTIONS)
        return nullptr;
    const BYTE* selections = nullptr;
    if (source == DRVCFG_SOURCE_DEVMODE && devMode)
        selections = devMode->features;
    else if (source == DRVCFG_SOURCE_PRINTERDATA && printerData)
        selections = printerData->features;
    // Reached with null for an unknown source as well as for a source whose structure is missing.
    if (!selections)
        return nullptr;
    DWORD index = selections[feature->classIndex];
    // An input slot with no selection counts as its first option. For other features the index
    // goes to the search unchanged.
    if (lookup == kInputSlotLookup && index == PPD_NO_OPTION)
        index = 0;
    OPTIONHEAD* option = (OPTIONHEAD*)LISTOBJ_FindIndexed((LISTOBJ*)feature->options, index);
    return option ? *UIOPTION_Extension(feature, option) : nullptr;
}

// Compares the second number with the value, and under filter 179 also requires the first to be
// 179. With value 2, numbers {179, 2} match under any filter, while {5, 2} match only when the
// filter is not 179.
bool Matches(const EXTOPTION* extension, DWORD value, DWORD filter)
{
    if (!extension || extension->drvCfgCount == 0 || DrvCfgNumber(extension, 1) != value)
        return false;
    return filter != kEconomodeFilter || DrvCfgNumber(extension, 0) == kEconomodeFilter;
}

} // namespace

// Loading can fail, so Get may return null and callers have to check it.
CDrvCfgPpd::CDrvCfgPpd(HANDLE printer) : m_ppd(LoadPpdFile(printer, TRUE)) {}

CDrvCfgPpd::~CDrvCfgPpd()
{
    if (m_ppd)
        UnloadPpdFile(m_ppd);
}

bool HasDrvCfgNumbers(const EXTOPTION* extension)
{
    return extension && extension->drvCfg && extension->drvCfgCount > 0;
}

// Options without numbers are passed over before the test is called, so the test never receives
// null. Returns false with the settings untouched when no option is accepted.
bool SelectFirstNumberedOption(CFGDATAPARSECNTRL* config, const PPDOBJ* ppd, const UIGROUP* feature,
                               const std::function<bool(const EXTOPTION*)>& accepts)
{
    if (!feature)
        return false;
    for (OPTIONHEAD* option = UIGROUP_GetOptions(feature); option; option = (OPTIONHEAD*)option->list.next) {
        const EXTOPTION* extension = *UIOPTION_Extension(feature, option);
        if (HasDrvCfgNumbers(extension) && accepts(extension)) {
            SetOptFeatCurrentSetting(config->printer, ppd, config->devMode, config->printerData, feature, 0, 0, 0,
                                     0, 0, 0, option->list.name);
            return true;
        }
    }
    return false;
}

// A number that is absent reads as 0, the same as a stored 0; HasDrvCfgNumbers tells whether there
// are any numbers at all.
DWORD DrvCfgNumber(const EXTOPTION* extension, DWORD n)
{
    if (!extension || !extension->drvCfg || n >= extension->drvCfgCount)
        return 0;
    return extension->drvCfg[n];
}

// The printer handle is unused, and the selector matters only for the three special lookups. A
// lookup number without a row gives null.
UIGROUP* FindCurOptFeat(HANDLE, const PPDOBJ* ppd, DWORD lookup, DWORD selector)
{
    if (!ppd)
        return nullptr;
    switch (lookup) {
    case kInstallableLookup:
        // Counts on from the document features in the same list: with 12 of them, selector 3 gives
        // index 15.
        return (UIGROUP*)LISTOBJ_FindIndexed((LISTOBJ*)ppd->features, (DWORD)ppd->documentFeatures + selector);
    case kCartridgeLookup:
        // Only the low 16 bits choose the side: 0x10000 gives LeftCartridge and 0x10001 gives
        // RightCartridge.
        return FindFeature(ppd, (selector & 0xFFFF) ? "RightCartridge" : "LeftCartridge");
    case kBrightnessLookup:
        // Low word 6 means PBrightness; every other value falls to PContrast.
        return FindFeature(ppd, (selector & 0xFFFF) == 6 ? "PBrightness" : "PContrast");
    default:
        break;
    }
    for (const TLookupRow& row : kLookupRows) {
        if (row.lookup == lookup)
            return FindRowFeature(ppd, row);
    }
    return nullptr;
}

// The create and parse configs are unrelated types, so each has its own overload that passes its
// settings to the same helper.
EXTOPTION* GetPPDExtensionCurSetting(CFGDATACREATECNTRL* config, const PPDOBJ* ppd, DWORD lookup, DWORD source,
                                     DWORD selector)
{
    if (!config)
        return nullptr;
    return CurrentExtension(ppd, config->devMode, config->printerData, lookup, source, selector);
}

EXTOPTION* GetPPDExtensionCurSetting(CFGDATAPARSECNTRL* config, const PPDOBJ* ppd, DWORD lookup, DWORD source,
                                     DWORD selector)
{
    if (!config)
        return nullptr;
    return CurrentExtension(ppd, config->devMode, config->printerData, lookup, source, selector);
}

// Loads its own PPD for the call and looks the feature up with selector 0. Every path after a
// successful load reaches the unload at the end.
void RestorePPDFeatureCurSetting(CFGDATAPARSECNTRL* config, DWORD value, DWORD lookup, DWORD filter)
{
    if (!config)
        return;
    PPDOBJ* ppd = LoadPpdFile(config->printer, TRUE);
    if (!ppd)
        return;
    if (UIGROUP* feature = FindCurOptFeat(config->printer, ppd, lookup, 0)) {
        for (OPTIONHEAD* option = feature->options; option; option = (OPTIONHEAD*)option->list.next) {
            if (Matches(*UIOPTION_Extension(feature, option), value, filter)) {
                SetOptFeatCurrentSetting(config->printer, ppd, config->devMode, config->printerData, feature, 0, 0,
                                         0, 0, 0, 0, option->list.name);
                // Stops at the first match, so when several options carry the same numbers, their
                // order in the PPD decides.
                break;
            }
        }
    }
    UnloadPpdFile(ppd);
}
