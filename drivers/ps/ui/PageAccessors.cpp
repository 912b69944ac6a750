/*
 * Reads and changes the print settings held in a UiData, where one setting may live both in a
 * DEVMODE field and in a PPD selection. A selection is one byte, the position of the chosen option
 * in its feature's list, with PPD_NO_OPTION for none. Setters that touch both places keep them in
 * step, and those driven by a keyword look it up before storing. Booklet, poster and pages per
 * sheet share the single pageLayout field, and setMultiPageForEDF settles it after a change of
 * pages per sheet or page order.
 */
#include "PageAccessors.h"
#include "PpdQuery.h"
#include "StrCopy.h"
#include "UiAccess.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The paper source's keyword is answered in at most this many units.
const DWORD kSlotAnswer = 32;
// An option keyword is compared in at most this many bytes.
const int kOptionKeyword = 64;
// The DEVMODE stores the index, not the number of pages, so the order is part of the stored
// format: code 4 means 6 pages.
const WORD kPagesPerSheet[] = {1, 2, 3, 4, 6, 9, 12, 16};
// Indexed by the subForms number: 3 is "FitToNearestSize".
const char* const kSubForms[] = {"Error",          "UsePrinterDefault", "Prompt",         "FitToNearestSize",
                                 "FitToLargerSize", "UseNearestSize",   "UseLargerSize", "IgnoreSizeUseTray"};
// Values of the pageLayout field. The page-layout tags map the same numbers, so the two must
// change together.
enum : WORD { LAYOUT_NORMAL = 0, LAYOUT_EDF = 1, LAYOUT_EDF_REVERSED = 2, LAYOUT_BOOKLET = 3, LAYOUT_POSTER = 4 };

// The DEVMODE's selection of a document feature; null for a printer feature.
BYTE* DocumentSelection(UiData* uiData, const UIGROUP* feature)
{
    // Leaving printer features out keeps the document setters from changing an installable option.
    return feature && !feature->printerFeature ? FeatureSelection(uiData, feature) : nullptr;
}

// The document feature's selected option, or null.
const OPTIONHEAD* SelectedOption(UiData* uiData, const UIGROUP* feature)
{
    const BYTE* selection = DocumentSelection(uiData, feature);
    if (!selection || *selection == PPD_NO_OPTION)
        return nullptr;
    return (const OPTIONHEAD*)LISTOBJ_FindIndexed((LISTOBJ*)feature->options, *selection);
}

// The selection of the option of that keyword: FALSE, nothing changed, when
// the feature has no such option among those a selection reaches.
bool SelectByKeyword(UiData* uiData, UIGROUP* feature, LPCWSTR keyword, BYTE* position)
{
    BYTE* selection = DocumentSelection(uiData, feature);
    // A position equal to the no-option mark is refused, since once stored it would read back as
    // nothing selected.
    if (!selection || !getOptionFromNameW((LISTOBJ*)feature->options, keyword, position)
        || *position == PPD_NO_OPTION)
        return false;
    *selection = *position;
    return true;
}

} // namespace

int getCollate(const UiData* uiData)
{
    return uiData->devMode.dm.dmCollate == DMCOLLATE_TRUE ? 1 : 0;
}

BOOL setCollate(UiData* uiData, int value)
{
    uiData->devMode.dm.dmCollate = value ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    // The DEVMODE field is set even when the PPD has no such feature. When it has one, its options
    // are taken to be off at position 0 and on at position 1.
    if (const UIGROUP* collate = uiData->ppd->predefined[GROUP_COLLATE])
        SelectOptionAt(uiData, collate, value ? 1 : 0);
    return TRUE;
}

int getPageSize(const UiData* uiData)
{
    return uiData->devMode.dm.dmPaperSize;
}

BOOL setPageSize(UiData* uiData, int paper)
{
    if (!uiData->paperNumbers)
        return FALSE;
    DWORD position = 0;
    // Compared as 16 bits because dmPaperSize is signed: paper 40000 reads back as -25536, and the
    // cast turns that into 40000 again.
    while (position < uiData->paperCount && uiData->paperNumbers[position] != (WORD)paper)
        ++position;
    if (position == uiData->paperCount)
        return FALSE;
    DEVMODEW& dm = uiData->devMode.dm;
    // An explicit length or width in a DEVMODE overrides the paper number, so both flags are
    // cleared for the new paper to take effect.
    dm.dmFields = (dm.dmFields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE | DM_FORMNAME;
    dm.dmPaperSize = (short)paper;
    // The index found in paperNumbers is used as the option's position, so that list and the
    // PageSize options must be in the same order.
    if (const UIGROUP* pageSize = uiData->ppd->predefined[GROUP_PAGESIZE])
        SelectOptionAt(uiData, pageSize, position);
    return TRUE;
}

BOOL getPaperSource(UiData* uiData, LPWSTR buffer, DWORD length)
{
    const UIGROUP* slots = uiData->ppd->predefined[GROUP_INPUTSLOT];
    if (!slots || !buffer)
        return FALSE;
    const DEVMODEW& dm = uiData->devMode.dm;
    const SLOTOPTION* found = nullptr;
    // The flag tells how dmDefaultSource is coded: with it, the slot's own bin number; without it,
    // 255 plus the slot's position. setPaperSource writes by the same flag.
    if (uiData->devMode.optionFlags2 & PSDM2_WIN_BIN_INDEX) {
        for (const SLOTOPTION* slot = (const SLOTOPTION*)slots->options; slot && !found;
             slot = (const SLOTOPTION*)slot->head.list.next) {
            if (slot->winBin == (WORD)dm.dmDefaultSource)
                found = slot;
        }
        // The first slot is stored as the form's source, whatever its bin:
        // it reads back as itself.
        if (!found && dm.dmDefaultSource == DMBIN_FORMSOURCE)
            found = (const SLOTOPTION*)slots->options;
    } else {
        const int source = dm.dmDefaultSource;
        DWORD position = 0;
        // With binCount 4, the sources 256 to 258 give positions 1 to 3. The form source, a source
        // whose field flag is off, or a number outside that range falls back to position 0, the
        // first slot.
        if (source != DMBIN_FORMSOURCE && (dm.dmFields & DM_DEFAULTSOURCE) && source >= 256
            && source < (int)uiData->binCount + 255)
            position = (DWORD)(source - 255);
        found = (const SLOTOPTION*)LISTOBJ_FindIndexed((LISTOBJ*)slots->options, position);
    }
    if (!found || !found->head.list.name)
        return FALSE;
    // The answer is limited by both the caller's length and kSlotAnswer, whichever is smaller.
    WriteAnswer(buffer, std::min(length, kSlotAnswer), found->head.list.name);
    return TRUE;
}

BOOL setPaperSource(UiData* uiData, LPCWSTR keyword)
{
    UIGROUP* slots = uiData->ppd->predefined[GROUP_INPUTSLOT];
    BYTE position = 0;
    if (!slots || !SelectByKeyword(uiData, slots, keyword, &position))
        return FALSE;
    DEVMODEW& dm = uiData->devMode.dm;
    // The first slot is stored as the form source under either coding; getPaperSource turns it
    // back into the first slot.
    if (position == 0) {
        dm.dmDefaultSource = DMBIN_FORMSOURCE;
    } else if (uiData->devMode.optionFlags2 & PSDM2_WIN_BIN_INDEX) {
        const SLOTOPTION* slot = (const SLOTOPTION*)LISTOBJ_FindIndexed((LISTOBJ*)slots->options, position);
        dm.dmDefaultSource = (short)slot->winBin;
    } else {
        // Position 2 is stored as 257, which getPaperSource turns back into 2.
        dm.dmDefaultSource = (short)(255 + position);
    }
    // Without this flag getPaperSource ignores a source coded by position.
    dm.dmFields |= DM_DEFAULTSOURCE;
    return TRUE;
}

BOOL getResolution(UiData* uiData, LPWSTR buffer, DWORD length)
{
    const OPTIONHEAD* option = SelectedOption(uiData, FindFeatureByKeyword(uiData, "Resolution"));
    if (!buffer || !option || !option->list.name)
        return FALSE;
    // An option "600dpi" is answered as "_600dpi".
    std::string answer = "_";
    answer += option->list.name;
    WriteAnswer(buffer, length, answer.c_str());
    return TRUE;
}

BOOL setResolution(UiData* uiData, int dpi, int mark, int kind)
{
    UIGROUP* feature = FindFeatureByKeyword(uiData, "Resolution");
    BYTE* selection = DocumentSelection(uiData, feature);
    if (!selection)
        return FALSE;
    DWORD position = 0;
    // Position counts along with the options, as it is what gets stored. The bound keeps it within
    // the byte and below the no-option mark.
    for (const RESOPTION* option = (const RESOPTION*)feature->options; option && position < PPD_NO_OPTION;
         option = (const RESOPTION*)option->head.list.next, ++position) {
        DWORD number = 0;
        // All three must agree: the number at the start of the option's keyword, whether there is
        // a quality mark, and the quality kind. The mark counts only as zero or not, while the
        // kind must be equal in its low 16 bits. The first such option wins.
        if (!option->head.list.name || !PpdLeadingNumber(option->head.list.name, &number) || (WORD)number != (WORD)dpi
            || (option->qualityMark != 0) != (mark != 0) || option->qualityKind != (WORD)kind)
            continue;
        *selection = (BYTE)position;
        uiData->devMode.dm.dmPrintQuality = (short)dpi;
        // Both flags are written on every match, so those of an earlier resolution do not linger.
        // The second is set only for kind 4 with a mark.
        SetFlag(&uiData->devMode.optionFlags, PSDM_RESOLUTION_QUALITY, mark != 0);
        SetFlag(&uiData->devMode.optionFlags2, PSDM2_RESOLUTION_KIND4, mark != 0 && (WORD)kind == 4);
        return TRUE;
    }
    return FALSE;
}

BOOL getDuplex(UiData* uiData, LPWSTR buffer, DWORD length)
{
    // DMDUP_VERTICAL binds on the long edge and DMDUP_HORIZONTAL on the short one; a value other
    // than these two reads as "Simplex".
    const short duplex = uiData->devMode.dm.dmDuplex;
    return WriteAnswer(buffer, length, duplex == DMDUP_VERTICAL ? "Longedge" : duplex == DMDUP_HORIZONTAL ? "Shortedge"
                                                                                                   : "Simplex");
}

BOOL setDuplex(UiData* uiData, int duplex)
{
    if (duplex < DMDUP_SIMPLEX || duplex > DMDUP_HORIZONTAL)
        return FALSE;
    uiData->devMode.dm.dmDuplex = (short)duplex;
    // The DEVMODE values run from 1 and the positions from 0, so DMDUP_VERTICAL (2) selects
    // position 1. This relies on the options being in the order simplex, long edge, short edge. A
    // PPD without duplex support still gets the DEVMODE field.
    if (PpdSupportDuplex(uiData->ppd))
        SelectOptionAt(uiData, uiData->ppd->predefined[GROUP_DUPLEX], (DWORD)(duplex - 1));
    return TRUE;
}

BOOL getMargins(UiData* uiData, LPWSTR buffer, DWORD length)
{
    return WriteAnswer(buffer, length, (uiData->devMode.optionFlags & PSDM_MARGINS) ? "NoMargins" : "PrinterDefault");
}

BOOL setMargins(UiData* uiData, LPCWSTR text)
{
    // Text other than "NoMargins" clears the flag.
    SetFlag(&uiData->devMode.optionFlags, PSDM_MARGINS, IsWord(text, "NoMargins"));
    return TRUE;
}

BOOL getSubForms(UiData* uiData, LPWSTR buffer, DWORD length)
{
    if (!buffer)
        return FALSE;
    const WORD mode = uiData->devMode.subForms;
    if (mode < sizeof(kSubForms) / sizeof(kSubForms[0]))
        WriteAnswer(buffer, length, kSubForms[mode]);
    return TRUE;
}

BOOL setSubForms(UiData* uiData, int mode)
{
    uiData->devMode.subForms = (WORD)mode;
    return TRUE;
}

BOOL getMultiPage(UiData* uiData, LPWSTR buffer, DWORD length)
{
    const WORD code = uiData->devMode.pagesPerSheet;
    // The code is checked before it is used as an index, so a DEVMODE with a code past the table
    // gets FALSE.
    if (!buffer || code >= sizeof(kPagesPerSheet) / sizeof(kPagesPerSheet[0]))
        return FALSE;
    char answer[16];
    snprintf(answer, sizeof(answer), "_%uup", (unsigned)kPagesPerSheet[code]);
    WriteAnswer(buffer, length, answer);
    return TRUE;
}

BOOL setMultiPage(UiData* uiData, int pages)
{
    const WORD* end = kPagesPerSheet + sizeof(kPagesPerSheet) / sizeof(kPagesPerSheet[0]);
    const WORD* found = std::find(kPagesPerSheet, end, pages);
    if (pages <= 0 || found == end)
        return FALSE;
    // 9 pages are stored as code 5. This must come before the call below, which reads the code.
    uiData->devMode.pagesPerSheet = (WORD)(found - kPagesPerSheet);
    setMultiPageForEDF(uiData);
    return TRUE;
}

// Example: 4 pages per sheet (code 3) gives LAYOUT_EDF; turning on last page first makes it
// LAYOUT_EDF_REVERSED; going back to 1 page (code 0) gives LAYOUT_NORMAL.
void setMultiPageForEDF(UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    WORD& mode = devMode.pageLayout;
    if (mode == LAYOUT_BOOKLET || mode == LAYOUT_POSTER)
        return;
    if (devMode.pagesPerSheet != 0) {
        // Manual duplex reverses the order just as last page first does, but only while the
        // document is really duplex.
        const bool manualDuplex = uiData->ppd->manualDuplex && devMode.dm.dmDuplex != DMDUP_SIMPLEX;
        mode = devMode.lastPageFirst || manualDuplex ? LAYOUT_EDF_REVERSED : LAYOUT_EDF;
    } else if (mode == LAYOUT_EDF || mode == LAYOUT_EDF_REVERSED) {
        mode = LAYOUT_NORMAL;
    }
}

BOOL getPageLayout(UiData* uiData, LPWSTR buffer, DWORD length)
{
    return WriteAnswer(buffer, length, uiData->devMode.nupOrder ? "Down" : "Across");
}

BOOL setPageLayout(UiData* uiData, LPCWSTR text)
{
    uiData->devMode.nupOrder = IsWord(text, "Down") ? 1 : 0;
    return TRUE;
}

int getPrinterMultiPage(const UiData* uiData)
{
    return uiData->devMode.nupByPrinter;
}

BOOL setPrinterMultiPage(UiData* uiData, int value)
{
    uiData->devMode.nupByPrinter = (BYTE)value;
    // The printer and the page-layout rule cannot both arrange the pages.
    if (uiData->devMode.nupByPrinter)
        uiData->devMode.lastPageFirst = 0;
    return TRUE;
}

int getLastPageFirst(const UiData* uiData)
{
    return (int)uiData->devMode.lastPageFirst;
}

BOOL setLastPageFirst(UiData* uiData, int value)
{
    uiData->devMode.lastPageFirst = (DWORD)value;
    // The other half of the exclusion in setPrinterMultiPage: whichever of the two is turned on
    // last clears the other.
    if (value)
        uiData->devMode.nupByPrinter = 0;
    // Must follow the store, as the rule reads lastPageFirst to choose between the two EDF modes.
    setMultiPageForEDF(uiData);
    return TRUE;
}

int getBooklet(const UiData* uiData)
{
    return uiData->devMode.pageLayout == LAYOUT_BOOKLET ? 1 : 0;
}

BOOL setBooklet(UiData* uiData, int value)
{
    // The mode field holds one value, so turning booklet on ends a poster or pages-per-sheet mode.
    // Turning it off acts only while booklet holds the field, so it cannot end a poster.
    WORD& mode = uiData->devMode.pageLayout;
    if (value)
        mode = LAYOUT_BOOKLET;
    else if (mode == LAYOUT_BOOKLET)
        mode = LAYOUT_NORMAL;
    return TRUE;
}

int getPoster(const UiData* uiData)
{
    return uiData->devMode.pageLayout == LAYOUT_POSTER ? 1 : 0;
}

BOOL setPoster(UiData* uiData, int value)
{
    // Works as setBooklet does: turning the poster off leaves a booklet in place.
    WORD& mode = uiData->devMode.pageLayout;
    if (value)
        mode = LAYOUT_POSTER;
    else if (mode == LAYOUT_POSTER)
        mode = LAYOUT_NORMAL;
    return TRUE;
}

BOOL getSheetsPerBundle(UiData* uiData, LPWSTR buffer, DWORD length)
{
    // A stored 0 is answered as "_16"; the field itself stays 0.
    const WORD sheets = uiData->devMode.bookletSheets ? uiData->devMode.bookletSheets : 16;
    char answer[16];
    snprintf(answer, sizeof(answer), "_%u", (unsigned)sheets);
    return WriteAnswer(buffer, length, answer);
}

BOOL setSheetsPerBundle(UiData* uiData, int sheets)
{
    uiData->devMode.bookletSheets = (WORD)sheets;
    return TRUE;
}

BOOL getBindingEdge(UiData* uiData, LPWSTR buffer, DWORD length)
{
    return WriteAnswer(buffer, length, uiData->devMode.bookletEdge ? "Right" : "Left");
}

BOOL setBindingEdge(UiData* uiData, LPCWSTR text)
{
    // Only "Left" gives 0; other text means the right edge.
    uiData->devMode.bookletEdge = IsWord(text, "Left") ? 0 : 1;
    return TRUE;
}

BOOL getPosterSize(UiData* uiData, LPWSTR buffer, DWORD length)
{
    const WORD size = uiData->devMode.posterSize;
    // The size plus 2 is the number of sheets across, so 1 is "_3x3". Values above 1 all read as
    // "_4x4", and setPosterSize stores 2 for text it does not recognise.
    return WriteAnswer(buffer, length, size == 0 ? "_2x2" : size == 1 ? "_3x3" : "_4x4");
}

BOOL setPosterSize(UiData* uiData, LPCWSTR text)
{
    uiData->devMode.posterSize = IsWord(text, "_2x2") ? 0 : IsWord(text, "_3x3") ? 1 : 2;
    return TRUE;
}

BOOL getHolePunch(UiData* uiData, LPWSTR buffer, DWORD length, WORD* holes)
{
    // The keyword is answered for whichever option is selected, but the stored number of holes
    // counts only for "True"; with another option it is answered as 0.
    const OPTIONHEAD* option = SelectedOption(uiData, FindFeatureByKeyword(uiData, "HolePunch"));
    if (!buffer || !holes || !option || !option->list.name)
        return FALSE;
    WriteAnswer(buffer, length, option->list.name);
    *holes = strcmp(option->list.name, "True") == 0 ? (WORD)uiData->devMode.holes : 0;
    return TRUE;
}

BOOL setHolePunch(UiData* uiData, LPCWSTR keyword, int holes)
{
    BYTE position = 0;
    if (!SelectByKeyword(uiData, FindFeatureByKeyword(uiData, "HolePunch"), keyword, &position))
        return FALSE;
    // Keeps the low 16 bits and extends their sign: 0xFFFF is stored as 0xFFFFFFFF, and
    // getHolePunch cuts it back to 0xFFFF.
    uiData->devMode.holes = (DWORD)(LONG)(SHORT)holes;
    return TRUE;
}

namespace {

// The feature of that keyword when it is of the kind asked for: an
// installable option is a printer feature, every other one a document's.
BYTE* OptFeatSelection(UiData* uiData, LPCWSTR keyword, BOOL installable, UIGROUP** feature)
{
    *feature = (UIGROUP*)getOptionFromNameW((LISTOBJ*)uiData->ppd->features, keyword, nullptr);
    // Both sides are reduced to zero or not before comparing, so a nonzero flag other than 1 still
    // matches.
    if (!*feature || ((*feature)->printerFeature != 0) != (installable != 0))
        return nullptr;
    return FeatureSelection(uiData, *feature);
}

} // namespace

BOOL getOptFeat(UiData* uiData, LPCWSTR feature, LPWSTR buffer, DWORD length, BOOL installable)
{
    UIGROUP* group = nullptr;
    const BYTE* selection = OptFeatSelection(uiData, feature, installable, &group);
    // A feature with nothing selected is answered with FALSE and the buffer is left alone.
    if (!buffer || !selection || *selection == PPD_NO_OPTION)
        return FALSE;
    const LISTOBJ* option = LISTOBJ_FindIndexed((LISTOBJ*)group->options, *selection);
    if (!option || !option->name)
        return FALSE;
    WriteAnswer(buffer, length, option->name);
    return TRUE;
}

BOOL setOptFeat(UiData* uiData, LPCWSTR feature, LPCWSTR option, BOOL installable)
{
    UIGROUP* group = nullptr;
    BYTE* selection = OptFeatSelection(uiData, feature, installable, &group);
    if (!selection || !option)
        return FALSE;
    CHAR keyword[kOptionKeyword];
    // The option's keyword is narrowed first and looked up as ANSI, while the feature's was looked
    // up in UTF-16.
    CopyUnicode2Str(keyword, option, kOptionKeyword);
    BYTE position = 0;
    // The position goes into a local first, so an unknown keyword or an unusable position leaves
    // the old selection in place.
    if (!getOptionFromName((LISTOBJ*)group->options, keyword, &position) || position == PPD_NO_OPTION)
        return FALSE;
    *selection = position;
    return TRUE;
}
