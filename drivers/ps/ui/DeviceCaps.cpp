/*
 * Answers one device capability query at a time. The entry point loads the printer's PPD, merges
 * the caller's DEVMODE with the printer's stored settings, and hands the result to a switch that
 * either reads a field directly or calls one of the enumerations. Those walk the option lists of
 * the PPD, or the forms database for papers, and serve both a counting call with a null output and
 * a filling call with a buffer. The caller must size that buffer from the count, since the
 * enumerations take no buffer length. The PPD, forms, printer data and module answers are held
 * only for the duration of a call and released before it returns.
 */
#include "DeviceCaps.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Constraints.h"
#include "DevModeServices.h"
#include "OptionInstalled.h"
#include "PpdCache.h"
#include "PpdQuery.h"
#include "PrinterChars.h"
#include "PrinterPorts.h"
#include "PrinterRecords.h"
#include "PsForms.h"
#include "SheetServices.h"
#include "UiAccess.h"
#include "UiData.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Memory.h"

namespace {

// Kept apart from 0, which is a valid answer such as no duplex unit or no paper loaded.
const DWORD kFailed = DWORD(-1);

// The media codes a printer reports for the paper in a tray, with the
// PageSize keyword of each.
struct TMediaCode {
    WORD code;
    const char* keyword;
};
// Several codes may share a keyword: 52 and 116 are both B4, 53 and 117 both B5. Code that lists
// papers from this table must therefore remove duplicates by paper as well as by code.
const TMediaCode kMediaReady[] = {
    {1, "Letter"},  {2, "Tabloid"}, {7, "Legal"},    {9, "Executive"}, {21, "A3"},      {22, "A4"},
    {23, "A5"},     {52, "B4"},     {53, "B5"},      {83, "ISOB5"},    {84, "C5"},      {88, "DL"},
    {116, "B4"},    {117, "B5"},    {128, "Monarch"}, {129, "C9"},     {130, "Comm10"}, {224, "A3+"},
    {230, "Folio"}, {231, "Statement"}, {255, "Other"}};

const DWORD kPagesPerSheet[] = {1, 2, 3, 4, 6, 9, 12, 16};
const char16_t kPersonality[] = u"Postscript";
const char kManualFeed[] = "Manual Feed";

// An option whose translation is missing or empty is shown by its PPD keyword, so a list entry is
// not left blank for want of a translation.
LPCSTR OptionText(const OPTIONHEAD* option)
{
    return option->translation && option->translation[0] ? option->translation : option->list.name;
}

// The text in wide characters, cut to the field and the rest of it zeroed.
void WideField(WCHAR* field, DWORD chars, LPCSTR text)
{
    std::memset(field, 0, chars * sizeof(WCHAR));
    std::vector<WCHAR> wide(std::strlen(text) + 1, 0);
    // The conversion goes through a buffer sized for the whole text because MultiByteToWideChar
    // fails, rather than cuts, when its output is too small. Cutting is left to the loop below.
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), int(wide.size()));
    // Stopping one short of the field keeps its last element zero, so a bin name field of 24 holds
    // at most 23 characters and is always terminated.
    for (DWORD i = 0; i + 1 < chars && wide[i]; ++i)
        field[i] = wide[i];
}

// The installed memory in kilobytes, from the selected VMOption setting.
DWORD PrinterMemory(const PPDOBJ* ppd, const PRINTERDATA& printerData)
{
    const UIGROUP* memory = ppd->predefined[GROUP_VMOPTION];
    // The group's classIndex selects the entry in the saved feature selections, and that entry is
    // the option's position in the group's list. The range check comes first because the index is
    // used on a fixed array.
    const MEMOPTION* option = memory && memory->classIndex < FEATURE_SELECTIONS
                                  ? (const MEMOPTION*)LISTOBJ_FindIndexed((LISTOBJ*)memory->options,
                                                                          printerData.features[memory->classIndex])
                                  : nullptr;
    // A negative size counts as unknown. Without this test the cast would turn it into a huge
    // amount of memory.
    if (!option || option->vmOption < 0)
        return kFailed;
    // The option is in bytes: 4194304 gives 4096.
    return DWORD(option->vmOption) / 1024;
}

// Stops the enumeration at the option it looks for among the forbidden ones.
struct TForbiddenSearch {
    // Compared by address, so it must come from the same UiData whose constraints are enumerated.
    const OPTIONHEAD* option;
    bool forbidden;
};

BOOL FindForbiddenOption(UIGROUP*, OPTIONHEAD*, UIGROUP*, OPTIONHEAD* forbidden, LPVOID context)
{
    auto* search = static_cast<TForbiddenSearch*>(context);
    if (forbidden != search->option)
        return TRUE;
    search->forbidden = true;
    return FALSE;
}

// 1 when the stapling's current setting conflicts with nothing, in the
// printer's settings merged with the DEVMODE.
DWORD Staple(HANDLE printer, const PPDOBJ* ppd, const PSDEVMODE& devMode)
{
    // Tested on the PPD first, so that a printer without stapling gets its answer without the cost
    // of building a UiData.
    if (!LISTOBJ_Find((LISTOBJ*)ppd->features, "StapleLocation"))
        return 0;
    UiData* uiData = FillUiData(printer, &devMode.dm);
    if (!uiData)
        return kFailed;
    // The feature is looked up again in the UiData because the selection and the constraint search
    // both work on that structure.
    const UIGROUP* staple = FindFeatureByKeyword(uiData, "StapleLocation");
    DWORD result = 0;
    if (staple && staple->classIndex < FEATURE_SELECTIONS) {
        TForbiddenSearch search{SelectedFeatureOption(uiData, staple), false};
        EnumConstraintConflictsForOptFeat(staple, uiData, &uiData->devMode, FindForbiddenOption, &search);
        // A missing selection also gives 0: the search then has no option to look for and could
        // never report one as forbidden.
        result = search.option && !search.forbidden ? 1 : 0;
    }
    FreeUiData(uiData);
    return result;
}

// The paper capabilities, over the printer's forms database.
DWORD Papers(HANDLE printer, const PPDOBJ* ppd, const PSDEVMODE& devMode, WORD capability, LPVOID output)
{
    DWORD formCount = 0;
    FORM_INFO_1W* forms = GetDatabaseForms(printer, &formCount);
    if (!forms)
        return kFailed;
    // Passed on to each paper call below, so that names, codes, sizes and extents are all worked
    // out under the same margin setting.
    const BOOL fullPage = (devMode.optionFlags & PSDM_MARGINS) != 0;
    DWORD result = kFailed;
    // Each of the three lists fills one output of the same enumeration and leaves the others null.
    // As long as they share its order, entry i of the codes, sizes and names is one paper.
    switch (capability) {
    case DC_PAPERS:
        result = PsEnumPaperSizes(ppd, forms, formCount, nullptr, static_cast<WORD*>(output), nullptr, nullptr,
                                  fullPage, 0);
        break;
    case DC_PAPERSIZE:
        result = PsEnumPaperSizes(ppd, forms, formCount, nullptr, nullptr, static_cast<POINTL*>(output), nullptr,
                                  fullPage, 0);
        break;
    case DC_PAPERNAMES:
        result = PsEnumPaperSizes(ppd, forms, formCount, static_cast<PAPERNAME*>(output), nullptr, nullptr, nullptr,
                                  fullPage, 0);
        break;
    default:
        // Reached for the two extents, the only other capabilities that the caller routes here.
        result = PsCalcMinMaxExtent(ppd, forms, formCount, capability, fullPage);
        break;
    }
    HeapFree(GetProcessHeap(), 0, forms);
    return result;
}

// Returns the number of elements, not bytes, whether or not anything was copied. The output must
// hold the whole array.
template <class T, size_t N> DWORD WriteAll(LPVOID output, const T (&values)[N])
{
    if (output)
        std::memcpy(output, values, sizeof(values));
    return DWORD(N);
}

// Expects settings that are already merged and a PPD that stays loaded during the call. List
// capabilities return their count and fill the output if there is one; the others return the value
// itself and leave the output alone.
DWORD Answer(HANDLE printer, LPCWSTR deviceName, const PPDOBJ* ppd, const PSDEVMODE& devMode,
             const PRINTERDATA& printerData, WORD capability, LPVOID output)
{
    switch (capability) {
    case DC_FIELDS:
        return devMode.dm.dmFields;
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
    case DC_PAPERNAMES:
        return Papers(printer, ppd, devMode, capability, output);
    case DC_BINS:
        // The flag chooses between the slots' own Windows bin numbers and numbers given out in
        // sequence.
        return PsEnumBins(static_cast<WORD*>(output), ppd, (devMode.optionFlags2 & PSDM2_WIN_BIN_INDEX) != 0);
    case DC_DUPLEX:
        // The PPD must support duplex, and beyond that either the duplex unit is installed or the
        // PPD allows duplex by hand. Support in the PPD alone gives 0.
        return PpdSupportDuplex(ppd) && (IsOptionInstalled(ppd, &printerData, "Duplexer") || ppd->manualDuplex) ? 1 : 0;
    case DC_SIZE:
        return devMode.dm.dmSize;
    case DC_EXTRA:
        return devMode.dm.dmDriverExtra;
    case DC_VERSION:
        return devMode.dm.dmSpecVersion;
    case DC_DRIVER:
        return devMode.dm.dmDriverVersion;
    case DC_BINNAMES:
        return PsEnumBinNames(static_cast<WCHAR(*)[BIN_NAME_CHARS]>(output), ppd);
    case DC_ENUMRESOLUTIONS:
        return PsEnumResolutions(static_cast<LONG*>(output), ppd);
    case DC_FILEDEPENDENCIES:
        // No dependent files: the list is an empty string and the count is 0.
        if (output)
            *static_cast<WCHAR*>(output) = 0;
        return 0;
    case DC_TRUETYPE:
        return (devMode.dm.dmFields & DM_TTOPTION) ? DCTT_DOWNLOAD | DCTT_SUBDEV : 0;
    case DC_ORIENTATION:
        // The angle by which landscape is turned from portrait.
        return (devMode.optionFlags & PSDM_LANDSCAPE_MINUS90) ? 270 : 90;
    case DC_COPIES:
        return 9999;
    case DC_COLLATE:
        return PpdFindCollateCode(ppd, TRUE) ? 1 : 0;
    case DC_PERSONALITY:
        // The helper would return 11, the characters of the name with its terminator, but the
        // capability counts personalities, so its result is dropped and 1 is returned.
        WriteAll(output, kPersonality);
        return 1;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM:
        // One value serves both rates because the unit reported below is pages per minute.
        return DWORD(ppd->throughput);
    case DC_PRINTRATEUNIT:
        return PRINTRATEUNIT_PPM;
    case DC_PRINTERMEM:
        return PrinterMemory(ppd, printerData);
    case DC_MEDIAREADY:
        return PsEnumMediaReady(printer, deviceName, static_cast<WCHAR(*)[MEDIA_READY_CHARS]>(output), ppd);
    case DC_STAPLE:
        return Staple(printer, ppd, devMode);
    case DC_COLORDEVICE:
        return DWORD(ppd->colorDevice);
    case DC_NUP:
        // Copies eight DWORDs and returns 8.
        return WriteAll(output, kPagesPerSheet);
    default:
        return kFailed;
    }
}

} // namespace

DWORD PsDeviceCapabilities(HANDLE printer, LPCWSTR deviceName, WORD capability, LPVOID output,
                           const DEVMODEW* devMode)
{
    PPDOBJ* ppd = LoadPpdFile(printer, TRUE);
    if (!ppd)
        return kFailed;
    // The printer's own name when the caller gives none.
    std::u16string name = deviceName ? std::u16string(deviceName) : std::u16string();
    // The name is copied into the string before the record is freed, so it stays valid for the
    // calls below. If no name can be found it stays empty and the query fails.
    if (!deviceName) {
        auto* info = (PRINTER_INFO_2W*)MyGetPrinter(printer, 2);
        if (info && info->pPrinterName)
            name = info->pPrinterName;
        FreeRecord(info);
    }
    PSDEVMODE current;
    PRINTERDATA* printerData = nullptr;
    DWORD result = kFailed;
    // DM_COPY asks for the resulting settings in current. DM_MODIFY is added only when there is a
    // caller's DEVMODE to merge in; without one the answer describes the printer's present
    // settings.
    if (!name.empty() && ExtDeviceModeNT(printer, name.c_str(), devMode, &current, &printerData, ppd,
                                         DM_COPY | (devMode ? DM_MODIFY : 0))) {
        result = Answer(printer, name.c_str(), ppd, current, *printerData, capability, output);
        // The printer data is allocated by the call above and belongs to this function once that
        // call succeeds.
        HeapFree(GetProcessHeap(), 0, printerData);
    }
    UnloadPpdFile(ppd);
    return result;
}

// Must keep the same order and the same manual feed test as PsEnumBins, because callers pair the
// two lists by position.
DWORD PsEnumBinNames(WCHAR (*names)[BIN_NAME_CHARS], const PPDOBJ* ppd)
{
    DWORD count = 0;
    if (const UIGROUP* slots = ppd->predefined[GROUP_INPUTSLOT]) {
        for (const OPTIONHEAD* option = slots->options; option; option = (const OPTIONHEAD*)option->list.next) {
            if (names)
                WideField(names[count], BIN_NAME_CHARS, OptionText(option));
            ++count;
        }
    }
    if (PpdFindManualFeedCode(ppd, TRUE)) {
        if (names)
            WideField(names[count], BIN_NAME_CHARS, kManualFeed);
        ++count;
    }
    return count;
}

// With sequential numbering, three slots and manual feed give 15, 256, 257 and 4. With ownNumbers
// the second and third slots take their winBin instead, while the first and the last stay the
// same.
DWORD PsEnumBins(WORD* bins, const PPDOBJ* ppd, BOOL ownNumbers)
{
    DWORD count = 0;
    if (const UIGROUP* slots = ppd->predefined[GROUP_INPUTSLOT]) {
        WORD next = BIN_FIRST_USER;
        for (const SLOTOPTION* slot = (const SLOTOPTION*)slots->options; slot;
             slot = (const SLOTOPTION*)slot->head.list.next) {
            const WORD number = count == 0 ? WORD(BIN_FORMSOURCE) : ownNumbers ? slot->winBin : next;
            // The first slot uses no sequential number, so the second one receives BIN_FIRST_USER
            // itself.
            if (count > 0)
                ++next;
            if (bins)
                bins[count] = number;
            ++count;
        }
    }
    if (PpdFindManualFeedCode(ppd, TRUE)) {
        if (bins)
            bins[count] = BIN_MANUAL;
        ++count;
    }
    return count;
}

DWORD PsEnumResolutions(LONG* resolutions, const PPDOBJ* ppd)
{
    DWORD count = 0;
    if (const UIGROUP* group = ppd->predefined[GROUP_RESOLUTION]) {
        for (const OPTIONHEAD* option = group->options; option; option = (const OPTIONHEAD*)option->list.next) {
            const char* name = option->list.name;
            const size_t length = std::strlen(name);
            DWORD dpi = 0;
            // A keyword ending in 2 names a second rendering of a resolution
            // listed already.
            if (length == 0 || name[length - 1] == '2' || !PpdLeadingNumber(name, &dpi) || dpi == 0 ||
                dpi > 0x7FFFFFFF)
                continue;
            if (resolutions) {
                resolutions[2 * count] = LONG(dpi);
                resolutions[2 * count + 1] = LONG(dpi);
            }
            ++count;
        }
    }
    // A PPD without a usable resolution entry still yields one pair, its default, so the count is
    // at least 1.
    if (count == 0) {
        if (resolutions)
            resolutions[0] = resolutions[1] = LONG(PpdDefaultResolution(ppd));
        count = 1;
    }
    return count;
}

DWORD PsCalcMinMaxExtent(const PPDOBJ* ppd, FORM_INFO_1W* forms, DWORD formCount, WORD capability, BOOL fullPage)
{
    // The first pass only counts. The second must be given the same forms and margin setting, as
    // it writes into a vector of exactly that size.
    const DWORD count = PsEnumPaperSizes(ppd, forms, formCount, nullptr, nullptr, nullptr, nullptr, fullPage, 0);
    if (count == 0)
        return kFailed;
    std::vector<POINTL> sizes(count);
    PsEnumPaperSizes(ppd, forms, formCount, nullptr, nullptr, sizes.data(), nullptr, fullPage, 0);
    const bool smallest = capability == DC_MINEXTENT;
    LONG width = sizes[0].x, height = sizes[0].y;
    // Width and height are compared separately, so the result need not be a real paper: the
    // minimum of 2100 x 2970 and 2159 x 2794 is 2100 x 2794.
    for (const POINTL& size : sizes) {
        width = smallest ? std::min(width, size.x) : std::max(width, size.x);
        height = smallest ? std::min(height, size.y) : std::max(height, size.y);
    }
    // Limiting both to 15 bits keeps the width out of the high word and keeps the result from
    // equalling DWORD(-1). For example, 2100 by 2970 packs to 0x0B9A0834.
    width = std::clamp<LONG>(width, 0, 0x7FFF);
    height = std::clamp<LONG>(height, 0, 0x7FFF);
    return DWORD(width) | (DWORD(height) << 16);
}

DWORD PsEnumMediaReady(HANDLE printer, LPCWSTR deviceName, WCHAR (*names)[MEDIA_READY_CHARS], const PPDOBJ* ppd)
{
    const UIGROUP* pageSizes = ppd->predefined[GROUP_PAGESIZE];
    CHAR port[FIRST_PORT_CHARS + 1];
    GetFirstPrinterPort(nullptr, printer, port);
    CHAR device[FIRST_PORT_CHARS + 1];
    AnsiCut(deviceName, 0, device, FIRST_PORT_CHARS);
    DWORD count = 0;
    LPVOID answer = nullptr;
    HMODULE module = nullptr;
    // Checked against its form by GetPrinterChars.
    const NPADATA* data = GetPrinterChars(device, port, NPA_REQUEST_INPUT_TRAYS, &answer, &module)
                              ? static_cast<const NPADATA*>(answer)
                              : nullptr;
    // An answer from the printer is final: if none of its trays holds a known paper, the count is
    // 0 and the full PPD list is not used instead.
    if (data && data->answered) {
        std::vector<WORD> codes;
        std::vector<const LISTOBJ*> written;
        for (DWORD i = 0; i < data->trayCount; ++i) {
            const WORD code = data->trays[i].mediaCode;
            // A code seen in an earlier tray is skipped before any lookup, whether or not it led
            // to a paper.
            if (std::find(codes.begin(), codes.end(), code) != codes.end())
                continue;
            codes.push_back(code);
            const auto known = std::find_if(std::begin(kMediaReady), std::end(kMediaReady),
                                            [code](const TMediaCode& media) { return media.code == code; });
            if (known == std::end(kMediaReady) || !pageSizes)
                continue;
            const LISTOBJ* option = LISTOBJ_Find((LISTOBJ*)pageSizes->options, known->keyword);
            // Two codes may name one paper: it is loaded once all the same.
            if (!option || std::find(written.begin(), written.end(), option) != written.end())
                continue;
            // Trays reporting 22, 52, 116 and 22 give A4 and B4 if the PPD has both: 116 finds the
            // B4 option already written, and the second 22 stops at the code test.
            written.push_back(option);
            if (names)
                WideField(names[count], MEDIA_READY_CHARS, OptionText((const OPTIONHEAD*)option));
            ++count;
        }
        // Only after the loop, because the tray data lies inside the answer.
        FreePrinterChars(answer, module);
        return count;
    }
    FreePrinterChars(answer, module);
    if (pageSizes) {
        for (const OPTIONHEAD* option = pageSizes->options; option; option = (const OPTIONHEAD*)option->list.next) {
            if (names)
                WideField(names[count], MEDIA_READY_CHARS, OptionText(option));
            ++count;
        }
    }
    return count;
}
