/*
 * Translates the DEVMODE's print-quality choices into configuration tags and back. The Create
 * functions take the numbers D0, D1 and so on that the PPD attaches to the selected option and
 * write them as subtags; the Restore functions read the subtags of the open tag and select the
 * first option with the same numbers. Some settings, such as colour balance and the
 * colour-correction words, live in the DEVMODE itself and travel beside the option's number. Each
 * pair must agree on which number goes into which subtag. A CDrvCfgPpd is kept while its data is
 * in use and let go before calling a function that takes its own.
 */
#include "QualityTags.h"

#include <cstring>
#include <initializer_list>

#include "DevModeServices.h"
#include "DrvCfgLookup.h"
#include "PpdCache.h"
#include "PsDevMode.h"

namespace {

#define TAG_MEDIATYPE 3
#define TAG_RESOLUTION 16
#define TAG_PRINTDARKNESS 177
#define TAG_PRINTQUALITY 178
#define TAG_ECONOMODE 179
#define TAG_COLORCORRECTION 186
#define TAG_BOLDBLACK 192
#define TAG_PRINTDELAY 193
#define TAG_COLORSCREENING 355
#define TAG_COLORBALANCE 357
#define TAG_MONOSCREENING 401
#define TAG_MANUALCOLORADJ 65606

// Lookup numbers that stand for no tag of their own.
#define LOOKUP_TONERDARKNESS 356
#define LOOKUP_IMAGEENHANCEMENT 756

#define SELECT_BRIGHTNESS 6
#define SELECT_CONTRAST 7

// A print-quality tag that follows a resolution of four numbers says so.
#define QUALITY_OF_RESOLUTION 258
#define QUALITY_OF_RESOLUTION_KIND 4


// One value subtag of a tag to write; a missing one ends the tag's list.
struct TSubtag
{
    DWORD id;
    DWORD value;
    bool present = true;
};

// A tag's value is little-endian whatever the host's order.
struct TLe32
{
    BYTE bytes[4];
};

// Splits by shifts, so the result does not depend on the machine: 0x01020304 becomes the bytes 04
// 03 02 01.
TLe32 Le32(DWORD value)
{
    return {{BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)}};
}

// Keeps negative settings negative in 32 bits: -5 becomes 0xFFFFFFFB, and the restorers' casts to
// 16 bits give -5 back.
DWORD SignExtended(SHORT word)
{
    return (DWORD)(LONG)word;
}

// Writes a tag of 32-bit value subtags, in the given order, with the caller's flags.
int WriteValueTag(CFGDATACREATECNTRL* config, DWORD id, std::initializer_list<TSubtag> subtags, DWORD flags)
{
    // Subtags past the eighth are dropped. The longest list passed here has five, so a longer one
    // needs this raised.
    enum { MAX_SUBTAGS = 8 };
    // Two entries more than the subtags: the tag itself in front and a zeroed one at the end to
    // close the list.
    TAGLISTENTRY list[MAX_SUBTAGS + 2] = {};
    TLe32 values[MAX_SUBTAGS] = {};
    list[0] = {1, id, 0, nullptr, 0, 0};
    DWORD n = 0;
    for (const TSubtag& subtag : subtags) {
        if (n == MAX_SUBTAGS)
            break;
        // The list entry points at these bytes rather than holding them, so the array has to last
        // until the tag has been created.
        values[n] = Le32(subtag.value);
        list[n + 1] = {1, subtag.id, TAGLIST_VALUE, subtag.present ? values[n].bytes : nullptr,
                       subtag.present ? (DWORD)sizeof(TLe32) : 0, 0};
        ++n;
    }
    return TagCreate_CreateWholeTagFromList(config, list, flags);
}

// The extension data of the DEVMODE's option for a lookup, when it has numbers.
const EXTOPTION* CurrentNumbers(CFGDATACREATECNTRL* config, const PPDOBJ* ppd, DWORD lookup, DWORD selector = 0)
{
    // Accepts a null PPD, so callers can pass ppd.Get() untested and handle a missing PPD and a
    // missing number the same way.
    if (!ppd)
        return nullptr;
    // Callers keep their CDrvCfgPpd alive for as long as they read the numbers returned.
    const EXTOPTION* extension = GetPPDExtensionCurSetting(config, ppd, lookup, DRVCFG_SOURCE_DEVMODE, selector);
    return HasDrvCfgNumbers(extension) ? extension : nullptr;
}

// A tag of subtag 1 = D1, or empty for an option of D0 alone.
int WriteGenericTag(CFGDATACREATECNTRL* config, DWORD id, const EXTOPTION* numbers, DWORD flags)
{
    if (numbers->drvCfgCount == 1)
        return WriteValueTag(config, id, {}, flags);
    return WriteValueTag(config, id, {{1, DrvCfgNumber(numbers, 1)}}, flags);
}

// D0 names which of two tags the option stands for.
int WriteTagByKind(CFGDATACREATECNTRL* config, DWORD flags, DWORD lookup, DWORD kind, DWORD other)
{
    CDrvCfgPpd ppd(config->printer);
    const EXTOPTION* numbers = CurrentNumbers(config, ppd.Get(), lookup);
    if (!numbers)
        return 0;
    // A D0 that differs from kind means the other tag, whatever its value; D0 itself is not
    // written.
    const DWORD id = DrvCfgNumber(numbers, 0) == kind ? kind : other;
    return WriteValueTag(config, id, {{1, DrvCfgNumber(numbers, 1)}}, flags);
}

// The open tag's subtags 1 to count into values[0] onwards; an absent one reads as 0.
void ReadSubtags(TAGPARSECNTRL* parse, DWORD* values, DWORD count)
{
    // Clearing first lets callers pass uninitialised arrays.
    std::memset(values, 0, count * sizeof(DWORD));
    TagParse_ForEachChild(parse, [&](const TAGINFO& child) {
        // Subtag ids count from 1 and the array from 0; ids beyond count are ignored.
        if (child.id >= 1 && child.id <= count)
            TagParse_GetValue(child, &values[child.id - 1]);
    });
}

// Gives 0 both for a subtag that holds 0 and for one that is absent.
DWORD ReadSubtag1(CFGDATAPARSECNTRL* config)
{
    DWORD value = 0;
    ReadSubtags(config->parse, &value, 1);
    return value;
}

// Selects the feature's first option whose numbers fit.

BOOL HasFeature(CFGDATAPARSECNTRL* config, const PPDOBJ* ppd, DWORD lookup)
{
    return FindCurOptFeat(config->printer, ppd, lookup, 0) != nullptr;
}

// The screening tags go to the first feature of the list the PPD has.
void RestoreScreening(CFGDATAPARSECNTRL* config, std::initializer_list<DWORD> lookups)
{
    const DWORD value = ReadSubtag1(config);
    DWORD found = 0;
    {
        // The block ends the hold on the PPD before the setting is restored below.
        CDrvCfgPpd ppd(config->printer);
        if (!ppd.Get())
            return;
        // The order of the list is the priority: once one feature is found, the later ones are not
        // tried.
        for (DWORD lookup : lookups) {
            if (HasFeature(config, ppd.Get(), lookup)) {
                found = lookup;
                break;
            }
        }
    }
    // None of the lookup numbers is 0, so 0 can stand for "no such feature".
    if (found)
        RestorePPDFeatureCurSetting(config, value, found, 0);
}

// Which colour-correction form applies is the PPD's to say.
void RestoreColorCorrectionOfPpd(CFGDATAPARSECNTRL* config)
{
    BOOL advanced = FALSE;
    {
        CDrvCfgPpd ppd(config->printer);
        if (!ppd.Get())
            return;
        // Copied out because the PPD is let go before either restorer runs, and both of them take
        // it again further down.
        advanced = ppd.Get()->advancedColor != 0;
    }
    if (advanced)
        RestorePPDColorCorrection(config);
    else
        RestorePPDNewColorCorrection(config);
}

// Pairs a tag with the function that reads it back. The restorers expect the parser to stand
// inside their tag, as they go straight to its children. A new tag that is to be restored from
// here needs a row of its own.
const TTagRestorer kRestorers[] = {
    {TAG_RESOLUTION, RestorePPDResolution},
    {TAG_PRINTQUALITY, RestorePPDPrintQuality},
    {TAG_BOLDBLACK, RestorePPDPrintQualityBoldBlack},
    {TAG_PRINTDELAY, RestorePPDPrintQualityPrintDelay},
    {TAG_PRINTDARKNESS, RestorePPDPrintDarkness},
    {TAG_ECONOMODE, RestorePPDEconomode},
    {TAG_COLORCORRECTION, RestoreColorCorrectionOfPpd},
    {TAG_COLORSCREENING, RestorePPDColorScreening},
    {TAG_COLORBALANCE, RestorePPDColorBalance},
    {TAG_MONOSCREENING, RestorePPDMonoScreening},
    {TAG_MANUALCOLORADJ, RestorePPDManualColorAdj},
};

} // namespace

// The span refers to a constant array with static lifetime, so callers may keep it.
std::span<const TTagRestorer> QualityRestorers()
{
    return kRestorers;
}

// Writes the resolution from D1 and D2 and, for an option of four numbers, a print-quality tag
// after it. The return value tells only about the resolution tag.
int CreatePPDResolutionTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    BOOL fourNumbers = FALSE;
    int written = 0;
    {
        CDrvCfgPpd ppd(config->printer);
        const EXTOPTION* numbers = CurrentNumbers(config, ppd.Get(), TAG_RESOLUTION);
        if (!numbers)
            return 0;
        // Four numbers means D0 to D3; with fewer there is no D3, and subtag 3 is marked missing.
        fourNumbers = numbers->drvCfgCount == 4;
        // The resolution sits in the upper 16 bits of its subtag: 600 is written as 0x02580000,
        // and RestorePPDResolution shifts it down again.
        written = WriteValueTag(config, TAG_RESOLUTION,
                                {{1, DrvCfgNumber(numbers, 1) << 16},
                                 {2, DrvCfgNumber(numbers, 2) << 16},
                                 {3, DrvCfgNumber(numbers, 3), fourNumbers != FALSE}},
                                flags);
    }
    // The non-zero last argument makes this write a fixed pair of values without consulting the
    // PPD, so it can run after the block has ended.
    if (fourNumbers)
        CreatePPDPrintQualityTag(config, flags, PRINTQUALITY_AFTER_RESOLUTION);
    return written;
}

// An option with a D0 of 401 becomes the mono screening tag and any other the colour screening
// tag. Both screening restorers try this same feature first, so either tag finds its way back.
int CreatePPDImageEnhancementTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteTagByKind(config, flags, LOOKUP_IMAGEENHANCEMENT, TAG_MONOSCREENING, TAG_COLORSCREENING);
}

int CreatePPDScreeningTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteTagByKind(config, flags, TAG_COLORSCREENING, TAG_MONOSCREENING, TAG_COLORSCREENING);
}

// The darkness feature may hold economode options as well: a D0 of 177 writes the darkness tag,
// anything else the economode tag. RestorePPDEconomode covers that second case in its last branch.
int CreatePPDPrintDarknessTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteTagByKind(config, flags, TAG_PRINTDARKNESS, TAG_PRINTDARKNESS, TAG_ECONOMODE);
}

int CreatePPDEconomodeTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    CDrvCfgPpd ppd(config->printer);
    const EXTOPTION* numbers = CurrentNumbers(config, ppd.Get(), TAG_ECONOMODE);
    // An option that has D0 alone still writes the tag, just with no subtags; an option without
    // numbers writes nothing.
    return numbers ? WriteGenericTag(config, TAG_ECONOMODE, numbers, flags) : 0;
}

int CreatePPDTonerDarknessTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    CDrvCfgPpd ppd(config->printer);
    const EXTOPTION* numbers = CurrentNumbers(config, ppd.Get(), LOOKUP_TONERDARKNESS);
    if (!numbers)
        return 0;
    // One toner option carries two settings, D1 for darkness and D3 for economode. Darkness is
    // written first because restoring economode relies on the darkness level already selected.
    WriteValueTag(config, TAG_PRINTDARKNESS, {{1, DrvCfgNumber(numbers, 1)}}, flags);
    return WriteValueTag(config, TAG_ECONOMODE, {{1, DrvCfgNumber(numbers, 3)}}, flags);
}

int CreatePPDColorCorrectionTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    CDrvCfgPpd ppd(config->printer);
    const EXTOPTION* numbers = CurrentNumbers(config, ppd.Get(), TAG_COLORCORRECTION);
    return numbers ? WriteGenericTag(config, TAG_COLORCORRECTION, numbers, flags) : 0;
}

// Writes the four colour-correction words as a record inside whatever tag the caller has open, so
// it must run between that tag's creation and its closing.
int CreatePPDColorCorrectionSubtag(CFGDATACREATECNTRL* config)
{
    const PSDEVMODE* devMode = config->devMode;
    // The casts make a stored 0xFFFF go out as 0xFFFFFFFF; restoring keeps the low 16 bits and
    // gets 0xFFFF again.
    const SHORT words[] = {(SHORT)devMode->rgbText, (SHORT)devMode->rgbGraphics, (SHORT)devMode->rgbImages,
                           (SHORT)devMode->cmykCorrection};
    if (!TagCreate_Create(config->create, DRVCFG_RECORD_ID, DRVCFG_TAG_STEP))
        return 0;
    int last = 0;
    for (DWORD i = 0; i < 4; ++i)
        last = TagCreate_AddValueTag(config->create, i + 1, SignExtended(words[i]));
    // The record joins its parent while it is still open, and the close follows whether or not
    // that worked, to balance the create above.
    const int added = last && TagCreate_AddTagToParentTag(config->create);
    TagCreate_Close(config->create);
    return added;
}

// Adds and closes its tag itself: the tag goes to the root only with its
// words' container.
int CreatePPDNewColorCorrectionTag(CFGDATACREATECNTRL* config, DWORD)
{
    CDrvCfgPpd ppd(config->printer);
    const EXTOPTION* numbers = CurrentNumbers(config, ppd.Get(), TAG_COLORCORRECTION);
    if (!numbers || !TagCreate_Create(config->create, TAG_COLORCORRECTION, DRVCFG_TAG_STEP))
        return 0;
    // D1 goes in ahead of the words because RestorePPDNewColorCorrection applies the key it has
    // read by the time it meets the record.
    TagCreate_AddValueTag(config->create, 1, DrvCfgNumber(numbers, 1));
    const int added = CreatePPDColorCorrectionSubtag(config) && TagCreate_AddTagToParentTag(config->create);
    TagCreate_Close(config->create);
    return added;
}

int CreatePPDManualColorAdjTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    CDrvCfgPpd ppd(config->printer);
    if (!ppd.Get())
        return 0;
    TSubtag brightness = {SELECT_BRIGHTNESS, 0, false}, contrast = {SELECT_CONTRAST, 0, false};
    // Brightness and contrast are looked up separately under the same tag, told apart by the
    // selector, which doubles as the subtag id.
    for (TSubtag* subtag : {&brightness, &contrast}) {
        const EXTOPTION* numbers = CurrentNumbers(config, ppd.Get(), TAG_MANUALCOLORADJ, subtag->id);
        // D1 must repeat the selector before D2 is taken as the value, so an option that belongs
        // to the other setting is not written under this one.
        if (numbers && DrvCfgNumber(numbers, 1) == subtag->id) {
            subtag->value = DrvCfgNumber(numbers, 2);
            subtag->present = true;
        }
    }
    if (!brightness.present && !contrast.present)
        return 0;
    return WriteValueTag(config, TAG_MANUALCOLORADJ, {brightness, contrast}, flags);
}

// Subtag 1 identifies the PPD option, while subtags 2 to 5 are the signed amounts kept in the
// DEVMODE: a cyan of -3 is written as 0xFFFFFFFD. Without numbers on the option the amounts are
// not written either.
int CreatePPDColorBalanceTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    CDrvCfgPpd ppd(config->printer);
    const EXTOPTION* numbers = CurrentNumbers(config, ppd.Get(), TAG_COLORBALANCE);
    if (!numbers)
        return 0;
    const PSDEVMODE* devMode = config->devMode;
    return WriteValueTag(config, TAG_COLORBALANCE,
                         {{1, DrvCfgNumber(numbers, 1)},
                          {2, SignExtended(devMode->balanceCyan)},
                          {3, SignExtended(devMode->balanceMagenta)},
                          {4, SignExtended(devMode->balanceYellow)},
                          {5, SignExtended(devMode->balanceBlack)}},
                         flags);
}

int CreatePPDPrintQualityTag(CFGDATACREATECNTRL* config, DWORD flags, DWORD resolutionFlag)
{
    // Any non-zero flag takes this path, which reads neither the PPD nor the DEVMODE.
    if (resolutionFlag)
        return WriteValueTag(config, TAG_PRINTQUALITY,
                             {{1, QUALITY_OF_RESOLUTION}, {2, QUALITY_OF_RESOLUTION_KIND}}, flags);
    CDrvCfgPpd ppd(config->printer);
    const EXTOPTION* numbers = CurrentNumbers(config, ppd.Get(), TAG_PRINTQUALITY);
    if (!numbers)
        return 0;
    // An option of this feature may really be a screening choice. It goes out as the colour
    // screening tag, which is why RestorePPDColorScreening has print quality as its last resort.
    if (DrvCfgNumber(numbers, 0) != TAG_PRINTQUALITY)
        return WriteValueTag(config, TAG_COLORSCREENING, {{1, DrvCfgNumber(numbers, 1)}}, flags);
    // D1 names the form the choice takes and the numbers after it are its values: 178, 193, 2, 5
    // becomes a print-delay tag holding 2 and 5. In the default case D1 itself is not written.
    switch (DrvCfgNumber(numbers, 1)) {
    case TAG_BOLDBLACK:
        return CreatePPDPrintQualityBoldBlackTag(config, flags, numbers);
    case TAG_PRINTDELAY:
        return CreatePPDPrintQualityPrintDelayTag(config, flags, numbers);
    case TAG_MEDIATYPE:
        return CreatePPDPrintQualityMediaTypeTag(config, flags, numbers);
    default:
        return WriteValueTag(config, TAG_PRINTQUALITY,
                             {{1, DrvCfgNumber(numbers, 2)}, {2, DrvCfgNumber(numbers, 3)}}, flags);
    }
}

int CreatePPDPrintQualityBoldBlackTag(CFGDATACREATECNTRL* config, DWORD flags, const EXTOPTION* numbers)
{
    return WriteValueTag(config, TAG_BOLDBLACK, {{1, DrvCfgNumber(numbers, 2)}}, flags);
}

int CreatePPDPrintQualityPrintDelayTag(CFGDATACREATECNTRL* config, DWORD flags, const EXTOPTION* numbers)
{
    // The list below points into this array, so both must live until the create call returns.
    const TLe32 values[] = {Le32(DrvCfgNumber(numbers, 2)), Le32(DrvCfgNumber(numbers, 3))};
    // A container entry holds every entry after it, so the delay's values
    // sit in container 1 inside the tag.
    const TAGLISTENTRY list[] = {{1, TAG_PRINTDELAY, 0, nullptr, 0, 0},
                                 {1, 1, 0, nullptr, 0, 0},
                                 {1, 1, TAGLIST_VALUE, values[0].bytes, sizeof(TLe32), 0},
                                 {1, 2, TAGLIST_VALUE, values[1].bytes, sizeof(TLe32), 0},
                                 {}};
    return TagCreate_CreateWholeTagFromList(config, list, flags);
}

// D2 goes into subtag 2 here, not into subtag 1 as in the bold-black tag.
int CreatePPDPrintQualityMediaTypeTag(CFGDATACREATECNTRL* config, DWORD flags, const EXTOPTION* numbers)
{
    return WriteValueTag(config, TAG_MEDIATYPE, {{2, DrvCfgNumber(numbers, 2)}}, flags);
}

// Writes one record per halftone screen and returns 1 even when there are none.
int CreateHalfToneResolutionObject(CFGDATACREATECNTRL* config, DWORD flags)
{
    for (const HTSCREEN& screen : config->devMode->htScreens) {
        // The first screen with all four fields zero ends the list, so screens in use must be
        // packed at the front of the array.
        if (!screen.xResolution && !screen.yResolution && !screen.frequency && !screen.angle)
            break;
        const TLe32 values[] = {Le32(screen.xResolution), Le32(screen.yResolution), Le32(screen.frequency),
                                Le32(screen.angle)};
        const TAGLISTENTRY list[] = {{1, DRVCFG_RECORD_ID, 0, nullptr, 0, 0},
                                     {1, 1, TAGLIST_VALUE, values[0].bytes, sizeof(TLe32), 0},
                                     {1, 2, TAGLIST_VALUE, values[1].bytes, sizeof(TLe32), 0},
                                     {1, 3, TAGLIST_VALUE, values[2].bytes, sizeof(TLe32), 0},
                                     {1, 4, TAGLIST_VALUE, values[3].bytes, sizeof(TLe32), 0},
                                     {}};
        TagCreate_CreateWholeTagFromList(config, list, flags);
    }
    return 1;
}

void RestorePPDResolution(CFGDATAPARSECNTRL* config)
{
    DWORD values[3];
    ReadSubtags(config->parse, values, 3);
    // The shifts undo the ones in CreatePPDResolutionTag. A tag without subtag 3 passes 0, which
    // the search takes as "not given".
    RestorePPDResolutionSetting(config, values[0] >> 16, values[1] >> 16, values[2]);
}

void RestorePPDResolutionSetting(CFGDATAPARSECNTRL* config, DWORD d1, DWORD d2, DWORD d3)
{
    CDrvCfgPpd ppd(config->printer);
    if (!ppd.Get())
        return;
    const UIGROUP* resolution = ppd.Get()->predefined[GROUP_RESOLUTION];
    SelectFirstNumberedOption(config, ppd.Get(), resolution, [&](const EXTOPTION* numbers) {
        // With d3 at 0 the first option with the right D1 and D2 wins, whatever its D3. A non-zero
        // d3 demands an option of exactly four numbers: 600, 600, 2 does not settle for a
        // three-number 600 x 600 option.
        return DrvCfgNumber(numbers, 1) == d1 && DrvCfgNumber(numbers, 2) == d2
               && (d3 == 0 || (numbers->drvCfgCount == 4 && DrvCfgNumber(numbers, 3) == d3));
    });
}

void RestorePPDPrintQuality(CFGDATAPARSECNTRL* config)
{
    DWORD values[2];
    ReadSubtags(config->parse, values, 2);
    // Subtags 1 and 2 hold D2 and D3, as the default case of CreatePPDPrintQualityTag writes them;
    // the tag's own number is then looked for in D1.
    RestorePPDPrintQualitySetting(config, TAG_PRINTQUALITY, values[0], values[1]);
}

void RestorePPDPrintQualityBoldBlack(CFGDATAPARSECNTRL* config)
{
    // This tag carries D2 alone, so the search asks for a D3 of 0.
    RestorePPDPrintQualitySetting(config, TAG_BOLDBLACK, ReadSubtag1(config), 0);
}

void RestorePPDPrintQualityPrintDelay(CFGDATAPARSECNTRL* config)
{
    // Zeroed here because ReadSubtags does not run when the tag has no child to open.
    DWORD values[2] = {};
    TAGINFO child;
    // Only the first child holds the delay.
    if (TagParse_Open(config->parse, &child)) {
        ReadSubtags(config->parse, values, 2);
        // Closes only what was opened, so the parser is back in the delay tag for its caller.
        TagParse_Close(config->parse);
    }
    RestorePPDPrintQualitySetting(config, TAG_PRINTDELAY, values[0], values[1]);
}

void RestorePPDPrintQualitySetting(CFGDATAPARSECNTRL* config, DWORD kind, DWORD d2, DWORD d3)
{
    CDrvCfgPpd ppd(config->printer);
    if (!ppd.Get())
        return;
    // Bold black and print delay are options of the print-quality feature too, so the lookup is
    // the same for all kinds and D1 tells them apart.
    UIGROUP* feature = FindCurOptFeat(config->printer, ppd.Get(), TAG_PRINTQUALITY, 0);
    SelectFirstNumberedOption(config, ppd.Get(), feature, [&](const EXTOPTION* numbers) {
        return DrvCfgNumber(numbers, 1) == kind && DrvCfgNumber(numbers, 2) == d2 && DrvCfgNumber(numbers, 3) == d3;
    });
}

void RestorePPDColorScreening(CFGDATAPARSECNTRL* config)
{
    // The image-enhancement feature goes first; print quality comes last, for options that
    // CreatePPDPrintQualityTag wrote as a screening tag.
    RestoreScreening(config, {LOOKUP_IMAGEENHANCEMENT, TAG_COLORSCREENING, TAG_PRINTQUALITY});
}

void RestorePPDMonoScreening(CFGDATAPARSECNTRL* config)
{
    RestoreScreening(config, {LOOKUP_IMAGEENHANCEMENT, TAG_MONOSCREENING});
}

void RestorePPDPrintDarkness(CFGDATAPARSECNTRL* config)
{
    const DWORD value = ReadSubtag1(config);
    BOOL toner = FALSE;
    {
        CDrvCfgPpd ppd(config->printer);
        if (!ppd.Get())
            return;
        // A toner option holds darkness and economode together, so a PPD with that feature needs
        // the search that knows about both numbers.
        toner = HasFeature(config, ppd.Get(), LOOKUP_TONERDARKNESS);
    }
    if (toner)
        RestorePPDTonerDarknessSetting(config, value, TAG_PRINTDARKNESS);
    else
        RestorePPDFeatureCurSetting(config, value, TAG_PRINTDARKNESS, 0);
}

void RestorePPDEconomode(CFGDATAPARSECNTRL* config)
{
    const DWORD value = ReadSubtag1(config);
    BOOL toner = FALSE, economode = FALSE;
    {
        CDrvCfgPpd ppd(config->printer);
        if (!ppd.Get())
            return;
        toner = HasFeature(config, ppd.Get(), LOOKUP_TONERDARKNESS);
        economode = HasFeature(config, ppd.Get(), TAG_ECONOMODE);
    }
    // Tries the combined toner feature, then a feature of economode's own, then the darkness
    // feature. The last call passes TAG_ECONOMODE along because CreatePPDPrintDarknessTag can
    // write economode from an option of that feature.
    if (toner)
        RestorePPDTonerDarknessSetting(config, value, TAG_ECONOMODE);
    else if (economode)
        RestorePPDFeatureCurSetting(config, value, TAG_ECONOMODE, 0);
    else
        RestorePPDFeatureCurSetting(config, value, TAG_PRINTDARKNESS, TAG_ECONOMODE);
}

// Darkness has to be restored before economode. With options (D1, D3) of (3,0), (3,1), (5,0) and
// (5,1), darkness 5 selects (5,0) and economode 1 then moves to (5,1). In the opposite order, the
// darkness step would go back to (5,0) and lose the economode.
void RestorePPDTonerDarknessSetting(CFGDATAPARSECNTRL* config, DWORD value, DWORD kind)
{
    CDrvCfgPpd ppd(config->printer);
    if (!ppd.Get())
        return;
    UIGROUP* feature = FindCurOptFeat(config->printer, ppd.Get(), LOOKUP_TONERDARKNESS, 0);
    if (kind == TAG_PRINTDARKNESS) {
        SelectFirstNumberedOption(config, ppd.Get(), feature,
                                  [&](const EXTOPTION* numbers) { return DrvCfgNumber(numbers, 1) == value; });
        return;
    }
    // Reads the option now selected in the DEVMODE, so that changing economode keeps its darkness
    // level. If that option has no numbers there is no level to keep, and nothing changes.
    const EXTOPTION* current =
        GetPPDExtensionCurSetting(config, ppd.Get(), LOOKUP_TONERDARKNESS, DRVCFG_SOURCE_DEVMODE, 0);
    if (!HasDrvCfgNumbers(current))
        return;
    const DWORD level = DrvCfgNumber(current, 1);
    SelectFirstNumberedOption(config, ppd.Get(), feature, [&](const EXTOPTION* numbers) {
        return DrvCfgNumber(numbers, 3) == value && DrvCfgNumber(numbers, 1) == level;
    });
}

void RestorePPDColorCorrection(CFGDATAPARSECNTRL* config)
{
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& child) {
        DWORD value = 0;
        // Only subtag 1 matters in this form; a record of words in the tag is passed over.
        if (child.id == 1 && TagParse_GetValue(child, &value))
            RestorePPDFeatureCurSetting(config, value, TAG_COLORCORRECTION, 0);
    });
}

void RestorePPDNewColorCorrection(CFGDATAPARSECNTRL* config)
{
    // The key is the one read before the words: a key after them is too late.
    DWORD key = 0;
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& child) {
        if (child.id == 1) {
            TagParse_GetValue(child, &key);
        } else if (child.id == DRVCFG_RECORD_ID) {
            DWORD words[4];
            // Inside the callback the parser stands in the record, so this reads the record's
            // words and not the outer tag's subtags. A word that is absent is restored as 0.
            ReadSubtags(config->parse, words, 4);
            RestoreColorCorrectionCurSetting(config, key, words[0], words[1], words[2], words[3]);
        }
    });
}

// The option and the four words are restored independently: the words are stored even if no option
// has this D1. Without a PPD neither is touched.
void RestoreColorCorrectionCurSetting(CFGDATAPARSECNTRL* config, DWORD d1, DWORD text, DWORD graphics, DWORD images,
                                      DWORD cmyk)
{
    CDrvCfgPpd ppd(config->printer);
    if (!ppd.Get())
        return;
    SelectFirstNumberedOption(config, ppd.Get(), FindCurOptFeat(config->printer, ppd.Get(), TAG_COLORCORRECTION, 0),
                              [&](const EXTOPTION* numbers) { return DrvCfgNumber(numbers, 1) == d1; });
    PSDEVMODE* devMode = config->devMode;
    devMode->rgbText = (WORD)text;
    devMode->rgbGraphics = (WORD)graphics;
    devMode->rgbImages = (WORD)images;
    devMode->cmykCorrection = (WORD)cmyk;
}

void RestorePPDColorBalance(CFGDATAPARSECNTRL* config)
{
    DWORD values[5];
    // The order matches CreatePPDColorBalanceTag: the option's D1, then cyan, magenta, yellow and
    // black. A missing amount comes back as 0 and replaces the one in the DEVMODE.
    ReadSubtags(config->parse, values, 5);
    RestoreColorBalanceCurSetting(config, values[0], values[1], values[2], values[3], values[4]);
}

void RestoreColorBalanceCurSetting(CFGDATAPARSECNTRL* config, DWORD d1, DWORD cyan, DWORD magenta, DWORD yellow,
                                   DWORD black)
{
    CDrvCfgPpd ppd(config->printer);
    if (!ppd.Get())
        return;
    SelectFirstNumberedOption(config, ppd.Get(), FindCurOptFeat(config->printer, ppd.Get(), TAG_COLORBALANCE, 0),
                              [&](const EXTOPTION* numbers) { return DrvCfgNumber(numbers, 1) == d1; });
    PSDEVMODE* devMode = config->devMode;
    // The low 16 bits bring the sign back: 0xFFFFFFFD becomes -3.
    devMode->balanceCyan = (SHORT)cyan;
    devMode->balanceMagenta = (SHORT)magenta;
    devMode->balanceYellow = (SHORT)yellow;
    devMode->balanceBlack = (SHORT)black;
}

void RestorePPDManualColorAdj(CFGDATAPARSECNTRL* config)
{
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& child) {
        DWORD value = 0;
        // The subtag's id is passed on as the selector, so a tag with just one of the two settings
        // leaves the other alone.
        if ((child.id == SELECT_BRIGHTNESS || child.id == SELECT_CONTRAST) && TagParse_GetValue(child, &value))
            RestorePPDManualColorAdjCurSetting(config, value, child.id);
    });
}

void RestorePPDManualColorAdjCurSetting(CFGDATAPARSECNTRL* config, DWORD value, DWORD selector)
{
    CDrvCfgPpd ppd(config->printer);
    if (!ppd.Get())
        return;
    // The selector already picks the feature here, so the search compares D2 alone.
    const UIGROUP* feature = FindCurOptFeat(config->printer, ppd.Get(), TAG_MANUALCOLORADJ, selector);
    SelectFirstNumberedOption(config, ppd.Get(), feature,
                              [&](const EXTOPTION* numbers) { return DrvCfgNumber(numbers, 2) == value; });
}

// Updates the frequency and angle of screens the DEVMODE already has for this resolution. There is
// no early exit, so all entries with the same x and y change; a resolution that is not present
// adds nothing.
void RestoreHalfToneResolutionSetting(CFGDATAPARSECNTRL* config, DWORD x, DWORD y, DWORD frequency, DWORD angle)
{
    for (HTSCREEN& screen : config->devMode->htScreens) {
        if (screen.xResolution == x && screen.yResolution == y) {
            screen.frequency = (WORD)frequency;
            screen.angle = (WORD)angle;
        }
    }
}
