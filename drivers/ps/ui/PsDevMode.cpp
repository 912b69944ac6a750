/*
 * Builds, checks and adjusts the driver's two fixed-layout records, both derived from a parsed
 * PPD. SetDefaultDevMode fills a caller's PSDEVMODE and DefaultPrinterProperties allocates a
 * PRINTERDATA; both stamp the version, sizes, marks and PPD checksum that the two IsLatest checks
 * compare, so the stamping and the checks must change together. While the defaults are made,
 * GetFreqAngValues turns each Resolution option into a halftone row. The frequency and angle
 * accessors later find those rows again through the record's print quality.
 */
#include "PsDevMode.h"
#include "HlvSpooler.h"
#include "PpdQuery.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Memory.h"
#include "platform/win32/WinError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const WCHAR kNone[] = u"(None)";
const DWORD kLeastFreeVm = 102400;
const DWORD kCharSetsEnabled = 0x3C0001;

UIGROUP* Predefined(const PPDOBJ* ppd, WORD index)
{
    return ppd->predefined[index];
}

// Cuts the text to N - 1 characters and always ends it with a zero; a null source gives an empty
// text.
template <size_t N> void CopyWide(WCHAR (&to)[N], LPCWSTR from)
{
    size_t i = 0;
    for (; from && from[i] && i + 1 < N; ++i)
        to[i] = from[i];
    to[i] = 0;
}

// The integer part of a 24.8 real.
WORD IntegerPart(PSREAL real)
{
    // The fraction is dropped, not rounded: 15488 is 60.5 and gives 60.
    return (WORD)(real / 256);
}

// The defaults of a selection array hold one byte per feature, and the
// record only 64: a PPD with more features keeps the first 64, so no
// reader of the record indexes past it.
template <class F> WORD StoreDefaults(const PPDOBJ* ppd, WORD features, BYTE (&to)[FEATURE_SELECTIONS], F fill)
{
    // The fill routine writes by the PPD's own feature count, so it gets a buffer of that size and
    // not the record's 64 bytes. At least one byte is kept so that the pointer is real even
    // without features, and what the routine leaves alone reads as no option.
    std::vector<BYTE> all(std::max<size_t>(features, 1), (BYTE)PPD_NO_OPTION);
    fill(ppd, all.data());
    // With 70 features, 64 are copied and 64 is returned as the record's count. Bytes past the
    // count keep the record's zeros, which look like option 0, so readers must go by the count.
    const WORD kept = std::min<WORD>(features, FEATURE_SELECTIONS);
    memcpy(to, all.data(), kept);
    return kept;
}

void DefaultColorAdjustment(COLORADJUSTMENT* adjustment)
{
    *adjustment = COLORADJUSTMENT{};
    // Gammas are in ten-thousandths, so 10000 is 1.0 and leaves the colours as they are; the
    // reference black stays 0.
    adjustment->caSize = sizeof(COLORADJUSTMENT);
    adjustment->caRedGamma = adjustment->caGreenGamma = adjustment->caBlueGamma = 10000;
    adjustment->caReferenceWhite = 10000;
}

// The default Resolution option's quality mark in the option flags.
void SetQualityFlags(PSDEVMODE* devMode, const PPDOBJ* ppd)
{
    // Both flags are set or cleared on each path. The kind 4 flag is set only together with the
    // quality flag.
    const RESOPTION* option = (const RESOPTION*)UIGROUP_GetDefaultOption(Predefined(ppd, GROUP_RESOLUTION));
    if (option && option->qualityMark) {
        devMode->optionFlags |= PSDM_RESOLUTION_QUALITY;
        if (option->qualityKind == 4)
            devMode->optionFlags2 |= PSDM2_RESOLUTION_KIND4;
        else
            devMode->optionFlags2 &= ~PSDM2_RESOLUTION_KIND4;
    } else {
        devMode->optionFlags &= ~PSDM_RESOLUTION_QUALITY;
        devMode->optionFlags2 &= ~PSDM2_RESOLUTION_KIND4;
    }
}

void SelectDefaultPaper(PSDEVMODE* devMode, const PPDOBJ* ppd, BOOL metric)
{
    const UIGROUP* group = Predefined(ppd, GROUP_PAGESIZE);
    // A printer-sticky group's classIndex counts in PRINTERDATA's features, not in these, so such
    // a group is left alone.
    if (!group || group->printerFeature || group->classIndex >= FEATURE_SELECTIONS)
        return;
    // The index has to fit a byte below the no-option mark. When the PPD has no option of that
    // name, its own default page size stays selected.
    WORD index = PPD_NOT_FOUND;
    if (PpdFindUiOptionWithName(group->options, metric ? "A4" : "Letter", &index) && index < PPD_NO_OPTION)
        devMode->features[group->classIndex] = (BYTE)index;
}

// A printer data value of four bytes, or FALSE when there is none.
BOOL ReadDword(HANDLE printer, LPCWSTR name, DWORD* value)
{
    DWORD type = 0, needed = 0;
    // Only a value of exactly four bytes counts; callers use the result only after TRUE.
    return HlvGetPrinterData(printer, name, &type, (LPBYTE)value, sizeof(*value), &needed) == ERROR_SUCCESS &&
           needed == sizeof(*value);
}

DWORD InstalledMemory(const PPDOBJ* ppd, const PRINTERDATA* data)
{
    // Reads the selection already stored in the record, so features and featureCount must be
    // filled first. The size is the number that begins the selected option's name; 0 stands for no
    // such group, selection or number.
    const UIGROUP* group = Predefined(ppd, GROUP_VMOPTION);
    if (!group || !group->printerFeature || group->classIndex >= data->featureCount)
        return 0;
    const LISTOBJ* option = LISTOBJ_FindIndexed((LISTOBJ*)group->options, data->features[group->classIndex]);
    DWORD memory = 0;
    return option && PpdLeadingNumber(option->name, &memory) ? memory : 0;
}

bool MatchesQuality(const HTSCREEN& screen, const PSDEVMODE* devMode)
{
    // The public field is a signed short while the table holds WORDs. The cast makes both sides
    // unsigned; a symbolic quality such as -4 becomes 65532 and does not pass for an ordinary
    // resolution.
    const WORD quality = (WORD)devMode->dm.dmPrintQuality;
    return screen.xResolution == quality && screen.yResolution == quality;
}

} // namespace

BOOL PpdHasTrueCollate(const PPDOBJ* ppd)
{
    const UIGROUP* group = ppd ? Predefined(ppd, GROUP_COLLATE) : nullptr;
    return group && LISTOBJ_Find((LISTOBJ*)group->options, "True");
}

BOOL IsLatestPSDEVMODE(const PSDEVMODE* devMode, LPCWSTR printerName, const PPDOBJ* ppd)
{
    // The sizes first: only a record of both sizes has a private part to read.
    return devMode && printerName && ppd && devMode->dm.dmDriverVersion == PSDEVMODE_DRIVER_VERSION &&
           devMode->dm.dmSize == PSDEVMODE_PUBLIC_SIZE && devMode->dm.dmDriverExtra == PSDEVMODE_PRIVATE_SIZE &&
           devMode->privateMark == PSDEVMODE_MARK && devMode->closingMark == PSDEVMODE_MARK &&
           devMode->checksum == ppd->checksum;
}

BOOL IsLatestPRINTERDATA(const PRINTERDATA* data, const PPDOBJ* ppd)
{
    // The closing mark at offset 112 is read only after the size field has proved to be 116.
    return data && ppd && data->version == PRINTERDATA_VERSION && data->size == PRINTERDATA_SIZE &&
           data->mark == PRINTERDATA_MARK && data->closingMark == PRINTERDATA_MARK && data->checksum == ppd->checksum;
}

BOOL SetDefaultDevMode(PSDEVMODE* devMode, LPCWSTR printerName, const PPDOBJ* ppd, BOOL metric)
{
    // Everything not set below relies on this zero fill: reserved bytes, unused halftone rows, the
    // key field and the features past the count.
    memset(devMode, 0, sizeof(*devMode));
    CopyWide(devMode->dm.dmDeviceName, printerName);

    DEVMODEW& dm = devMode->dm;
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = PSDEVMODE_DRIVER_VERSION;
    dm.dmSize = PSDEVMODE_PUBLIC_SIZE;
    dm.dmDriverExtra = PSDEVMODE_PRIVATE_SIZE;
    dm.dmFields = PSDEVMODE_DEFAULT_FIELDS;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = metric ? DMPAPER_A4 : DMPAPER_LETTER;
    dm.dmScale = 100;
    dm.dmCopies = 1;
    dm.dmDefaultSource = DMBIN_FORMSOURCE;
    dm.dmPrintQuality = (short)PpdDefaultResolution(ppd);
    dm.dmColor = DMCOLOR_MONOCHROME;
    dm.dmDuplex = DMDUP_SIMPLEX;
    dm.dmTTOption = DMTT_SUBDEV;
    dm.dmCollate = DMCOLLATE_TRUE;
    dm.dmICMMethod = DMICMMETHOD_NONE;
    dm.dmICMIntent = DMICM_CONTRAST;
    if (ppd->colorDevice) {
        dm.dmFields |= PSDEVMODE_COLOR_FIELDS;
        dm.dmColor = DMCOLOR_COLOR;
    }
    // dmDuplex and dmCollate hold values on every device, but their field bits are set only where
    // the PPD offers the feature.
    if (PpdSupportDuplex(ppd))
        dm.dmFields |= DM_DUPLEX;
    if (PpdHasTrueCollate(ppd))
        dm.dmFields |= DM_COLLATE;

    devMode->privateMark = PSDEVMODE_MARK;
    devMode->closingMark = PSDEVMODE_MARK;
    // This is the relaxed country test, independent of the metric argument that picks the paper.
    // Country 52 gets metric posters although the strict test calls it an inch country.
    devMode->posterMetric = IsMetricCountry(FALSE) ? 1 : 0;
    devMode->nupBorder = 1;
    CopyWide(devMode->watermarkFirst, kNone);
    CopyWide(devMode->watermarkOthers, kNone);
    strcpy(devMode->overlayFirst, "(None)");
    strcpy(devMode->overlaySecond, "(None)");
    devMode->charSetEnable = kCharSetsEnabled;
    devMode->downloadFormat = GetDefdownloadFmt();
    devMode->printColor = (DWORD)ppd->colorDevice;
    devMode->icmRestore = DMICMMETHOD_SYSTEM;
    devMode->greyCorrection = 1;
    devMode->subForms = 2;

    // Without a Resolution group the rows stay zero; a nonzero print quality then matches none,
    // and the getters answer 60 and 45.
    HTFILL fill{devMode, ppd, 0};
    if (const UIGROUP* resolutions = Predefined(ppd, GROUP_RESOLUTION))
        LISTOBJ_Enum((LISTOBJ*)resolutions->options, GetFreqAngValues, &fill);

    // A plain assignment, so it must come before SetQualityFlags, which only changes single bits.
    devMode->optionFlags = PSDM_ENUM_DEVFONTS | PSDM_CTRLD_END | PSDM_FONT_SUBSTITUTION;
    if (ppd->landscapeOrientation == 2)
        devMode->optionFlags |= PSDM_LANDSCAPE_MINUS90;
    if (ppd->languageLevel > 1)
        devMode->optionFlags |= PSDM_COMPRESS;
    if (ppd->protocols & 4)
        devMode->optionFlags |= PSDM_TBCP;
    DefaultColorAdjustment(&devMode->colorAdjustment);
    SetQualityFlags(devMode, ppd);

    devMode->checksum = ppd->checksum;
    devMode->featureCount =
        StoreDefaults(ppd, ppd->documentFeatures, devMode->features, PpdDefaultDocumentStickyFeatures);
    // Must follow StoreDefaults, which would overwrite the chosen paper with the PPD's default.
    SelectDefaultPaper(devMode, ppd, metric);
    devMode->fillRes = 0;
    return TRUE;
}

PRINTERDATA* DefaultPrinterProperties(HANDLE printer, const PPDOBJ* ppd)
{
    if (!ppd)
        return nullptr;
    PRINTERDATA* data = (PRINTERDATA*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PRINTERDATA));
    if (!data)
        return nullptr;
    data->version = PRINTERDATA_VERSION;
    data->size = PRINTERDATA_SIZE;
    data->mark = PRINTERDATA_MARK;
    data->closingMark = PRINTERDATA_MARK;
    data->freeVm = (DWORD)ppd->freeVm;
    data->jobTimeout = (DWORD)ppd->jobTimeout;
    data->waitTimeout = (DWORD)ppd->waitTimeout;
    data->checksum = ppd->checksum;
    data->featureCount = StoreDefaults(ppd, ppd->printerFeatures, data->features, PpdDefaultPrinterStickyFeatures);
    // Needs the features and their count stored just above.
    data->installedMemory = InstalledMemory(ppd, data);

    DWORD kilobytes = 0;
    if (ReadDword(printer, u"FreeMem", &kilobytes)) {
        // Kilobytes beyond what 32 bits of bytes hold stay at the most they hold.
        const unsigned long long bytes = (unsigned long long)kilobytes * 1024;
        // Replaces the PPD's figure, and the floor applies only here: 50 KB is 51200 bytes and
        // becomes 102400. 4194304 KB would wrap to 0 in 32 bits; computed in 64 it becomes
        // 0xFFFFFFFF.
        data->freeVm = (DWORD)std::clamp<unsigned long long>(bytes, kLeastFreeVm, 0xFFFFFFFFull);
    }
    DWORD halftone = 0;
    if (ReadDword(printer, u"PrinterHT", &halftone) && halftone)
        data->flags |= PD_PRINTER_HALFTONE;
    if (IsMetricCountry(TRUE))
        data->flags |= PD_METRIC;
    if (GetACP() != 1252)
        data->flags |= PD_NOT_CP1252;
    if (PpdHasTrueCollate(ppd) && ppd->colorDevice)
        data->flags |= PD_PRINTER_COLLATE;
    return data;
}

BOOL IsMetricCountry(BOOL strict)
{
    CHAR text[16] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, sizeof(text)) <= 0)
        return FALSE;
    const unsigned long code = strtoul(text, nullptr, 10);
    if (code == 1 || code == 2)
        return FALSE;
    if (!strict)
        return TRUE;
    // Code 49 is metric in both modes, 52 only in the relaxed one, 1 in neither; 55 lies between
    // the ranges and stays metric.
    const bool inch = (code >= 50 && code <= 54) || (code >= 56 && code <= 59) || (code >= 500 && code <= 599);
    return !inch;
}

WORD GetCurrentFreq(const PSDEVMODE* devMode)
{
    for (const HTSCREEN& screen : devMode->htScreens) {
        if (MatchesQuality(screen, devMode))
            return screen.frequency;
    }
    return 60;
}

WORD GetCurrentAng(const PSDEVMODE* devMode)
{
    for (const HTSCREEN& screen : devMode->htScreens) {
        if (MatchesQuality(screen, devMode))
            return screen.angle;
    }
    return 45;
}

void SetCurrentFreq(PSDEVMODE* devMode, WORD frequency)
{
    // Two options may share a resolution and so fill two equal rows. Changing every match keeps
    // them alike; without a match nothing is stored and the getter keeps its fallback.
    for (HTSCREEN& screen : devMode->htScreens) {
        if (MatchesQuality(screen, devMode))
            screen.frequency = frequency;
    }
}

void SetCurrentAng(PSDEVMODE* devMode, WORD angle)
{
    for (HTSCREEN& screen : devMode->htScreens) {
        if (MatchesQuality(screen, devMode))
            screen.angle = angle;
    }
}

DWORD GetDefdownloadFmt()
{
    return 2;
}

WORD PickDefaultHTPatSize(DWORD xResolution, DWORD yResolution, BOOL smaller)
{
    // The coarser axis decides: 600 by 1200 counts as 600 and gives 7, or 5 when the smaller size
    // is asked for. Below 180 the results are 3 and 1.
    const DWORD least = std::min(xResolution, yResolution);
    WORD size = 3;
    if (least >= 2400)
        size = 15;
    else if (least >= 1800)
        size = 13;
    else if (least >= 1200)
        size = 11;
    else if (least >= 900)
        size = 9;
    else if (least >= 400)
        size = 7;
    else if (least >= 180)
        size = 5;
    return smaller ? (WORD)(size - 2) : size;
}

BOOL GetFreqAngValues(LISTOBJ* node, void* context)
{
    HTFILL* fill = (HTFILL*)context;
    // Guards the fixed table of eight rows even if the callback is called again after it has
    // returned FALSE.
    if (fill->count >= HT_SCREEN_ENTRIES)
        return FALSE;
    const RESOPTION* option = (const RESOPTION*)node;
    HTSCREEN& screen = fill->devMode->htScreens[fill->count++];
    DWORD dpi = 0;
    PpdLeadingNumber(node->name, &dpi);
    // The name's leading number serves both axes, as MatchesQuality expects equal ones.
    screen.xResolution = screen.yResolution = (WORD)dpi;
    // A zero in the option counts as not given and takes the PPD's general value; the angle
    // follows the same rule.
    screen.frequency = IntegerPart(option->screenFreq ? option->screenFreq : fill->ppd->screenFreq);
    screen.angle = IntegerPart(option->screenAngle ? option->screenAngle : fill->ppd->screenAngle);
    return fill->count < HT_SCREEN_ENTRIES;
}
