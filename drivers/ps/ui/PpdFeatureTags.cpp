/*
 * Writes a printer's current paper, media and finishing options as tags of configuration data, and
 * applies such tags to the DEVMODE again. CreatePPDFeaturesTag runs the creators in table order; a
 * typical one looks up the current option's numbers in the PPD and writes them as subtags. For
 * reading, PpdFeatureRestorers gives out a table that pairs a tag id with its restorer, which
 * walks the children of the open tag and selects the option that carries the stored number. The
 * two directions share only the tag and subtag ids, so a change to one side needs the same change
 * on the other.
 */
#include "PpdFeatureTags.h"

#include <vector>

#include "DevModeServices.h"
#include "DrvCfgLookup.h"
#include "PpdCache.h"
#include "PsDevMode.h"
#include "PsForms.h"
#include "QualityTags.h"

namespace {

// Apart from the paper size, whose group is found by its predefined index, each id here serves
// twice: as the tag in the data and as the key that finds the feature in the PPD. Changing one
// breaks both the lookup and the reading of data already written.
#define TAG_PAPERSIZE 1
#define TAG_PAPERSOURCE 2
#define TAG_MEDIATYPE 3
#define TAG_OUTPUTBINS 6
#define TAG_DUPLEX 12
#define TAG_COLLATE 13
#define TAG_TRAYLINKING 14
#define TAG_STAPLE 15
#define TAG_HOLEPUNCH 21
#define TAG_JOBOFFSET 22
#define TAG_PORTROTATION 176
#define TAG_PICTUREGRADE 181
#define TAG_SMOOTHING 184
#define TAG_COLORREGISTRATION 187
#define TAG_IMAGEDIFFUSION 189
#define TAG_BLUEADJUST 190
#define TAG_FINISHQUALITY 191
#define TAG_TINTKEEP 358
// Does not fit in 16 bits, so tag ids have to stay DWORDs all the way through.
#define TAG_COLORMATCHING 65664

// Subtags of the paper size, in the order they are written.
#define PAPER_VALUE 1
// The width is written before the height although its id is higher. RestorePPDPaperSize goes by
// id, so it does not depend on the order.
#define PAPER_WIDTH 3
#define PAPER_HEIGHT 2
#define PAPER_NAME 4

#define DUPLEX_MANUAL 4
// Off has a value of its own, so a block can switch manual duplex off; a block without the subtag
// leaves the setting alone.
#define MANUAL_DUPLEX_ON 1
#define MANUAL_DUPLEX_OFF 2

// The staple kind whose options tell locations apart by further numbers.
#define STAPLE_BY_POSITION 1

// The stored form name's buffer, in bytes.
const DWORD kFormNameBytes = 256;

struct TSubtag
{
    DWORD id;
    DWORD value;
};

// A setting tag of value subtags in the given order, with the caller's flags.
int WriteValueTag(CFGDATACREATECNTRL* config, DWORD id, const std::vector<TSubtag>& subtags, DWORD flags)
{
    // Nothing has been added yet when this fails, so there is nothing to undo.
    if (!TagCreate_Create(config->create, id, DRVCFG_TAG_STEP))
        return 0;
    for (const TSubtag& subtag : subtags)
        TagCreate_AddValueTag(config->create, subtag.id, subtag.value);
    // The flags are carried out only when the last subtag is in. An empty list still gives a tag,
    // and the result is still 1.
    PerformCreateTagFlagsRoutines(config, flags);
    return 1;
}

// The extension data of the DEVMODE's option for a lookup, when it has numbers.
const EXTOPTION* CurrentNumbers(CFGDATACREATECNTRL* config, const PPDOBJ* ppd, DWORD lookup)
{
    const EXTOPTION* extension = GetPPDExtensionCurSetting(config, ppd, lookup, DRVCFG_SOURCE_DEVMODE, 0);
    return HasDrvCfgNumbers(extension) ? extension : nullptr;
}

// Subtag 1 = D1 (none for an option of D0 alone) and, when asked and the
// option has one, subtag 2 = D2.
int WriteFeatureTag(CFGDATACREATECNTRL* config, DWORD flags, DWORD id, bool withD2)
{
    // Stays in scope to the end of the function because the numbers are read out of this PPD.
    CDrvCfgPpd ppd(config->printer);
    const EXTOPTION* numbers = ppd.Get() ? CurrentNumbers(config, ppd.Get(), id) : nullptr;
    if (!numbers)
        return 0;
    std::vector<TSubtag> subtags;
    // The count includes D0, so Dn exists only when the count is above n. With a count of 3 and
    // withD2 set, both D1 and D2 are written; with 2 only D1; with 1 the tag goes out without
    // subtags.
    if (numbers->drvCfgCount > 1)
        subtags.push_back({1, DrvCfgNumber(numbers, 1)});
    if (withD2 && numbers->drvCfgCount > 2)
        subtags.push_back({2, DrvCfgNumber(numbers, 2)});
    return WriteValueTag(config, id, subtags, flags);
}

// Every subtag 1 selects the option of its value; the others are not read.
void RestoreFeatureTag(CFGDATAPARSECNTRL* config, DWORD id)
{
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& info) {
        DWORD value = 0;
        // The value is used only when it could be read. The tag's id doubles as the feature to
        // look up, so subtag 1 = 5 under tag 3 asks for the media type option numbered 5.
        if (info.id == 1 && TagParse_GetValue(info, &value))
            RestorePPDFeatureCurSetting(config, value, id, 0);
    });
}

void SetBit(DWORD* flags, DWORD bit, bool on)
{
    *flags = on ? (*flags | bit) : (*flags & ~bit);
}

// Micrometres in PostScript points, rounded to the nearest.
DWORD MicronsToPoints(LONG microns)
{
    // The product needs 64 bits: as a 32-bit LONG it would overflow above 29,826,161 micrometres.
    const LONGLONG scaled = (LONGLONG)microns * 72;
    // An inch is 25400 micrometres, and 12700 is half of that; it is added or subtracted by sign
    // because integer division cuts toward zero. A width of 210000 gives 15120000, plus 12700 is
    // 15132700, and the division leaves 595 points.
    return (DWORD)(LONG)(scaled >= 0 ? (scaled + 12700) / 25400 : (scaled - 12700) / 25400);
}

// Decides whether an option whose D1 already equals the kind is the stored location. Kinds 0 and 2
// need no further test, kind 1 compares D3 and D4 as far as the option has them, and other kinds
// are refused.
bool StaplePasses(const EXTOPTION* numbers, DWORD kind, DWORD number3, DWORD number4)
{
    if (kind == 0 || kind == 2)
        return true;
    if (kind != STAPLE_BY_POSITION)
        return false;
    // A count below 4 means there is no D3 to compare, so the kind alone decides.
    if (numbers->drvCfgCount < 4)
        return true;
    if (DrvCfgNumber(numbers, 3) != number3)
        return false;
    // With a count of 4 the numbers end at D3, which has just matched; only a longer list has a D4
    // to compare.
    return numbers->drvCfgCount == 4 || DrvCfgNumber(numbers, 4) == number4;
}

// Gives the three-argument print quality creator the signature the table needs, with 0 as its last
// argument.
int CreateQualityTailTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreatePPDPrintQualityTag(config, flags, 0);
}

// The colour-correction form the PPD asks for.
int CreateColorCorrectionTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    // Copied out of the PPD so that the PPD object is out of scope before the chosen creator runs.
    bool advanced = false;
    {
        CDrvCfgPpd ppd(config->printer);
        if (!ppd.Get())
            return 0;
        advanced = ppd.Get()->advancedColor != 0;
    }
    return advanced ? CreatePPDColorCorrectionTag(config, flags) : CreatePPDNewColorCorrectionTag(config, flags);
}

// The order here is the order in which the creators run, with the print quality tag last. A
// feature that is to be read back through this unit also needs an entry in kRestorers; several
// creators, such as the resolution's, have none there.
int (*const kCreators[])(CFGDATACREATECNTRL*, DWORD) = {
    CreatePPDPaperSizeTag,         CreatePPDPaperSourceTag,      CreatePPDMediaTypeTag,
    CreatePPDOutputBinsTag,        CreatePPDDuplexTag,           CreatePPDCollateTag,
    CreatePPDTrayLinkingTag,       CreatePPDStapleTag,           CreatePPDResolutionTag,
    CreatePPDImageEnhancementTag,  CreatePPDHoldPunchTag,        CreatePPDJobOffsetTag,
    CreatePPDPortRotationTag,      CreatePPDPrintDarknessTag,    CreatePPDEconomodeTag,
    CreatePPDTonerDarknessTag,     CreatePPDPictureGradeTag,     CreatePPDSmoothingTag,
    CreateColorCorrectionTag,      CreatePPDColorRegistrationTag, CreatePPDFinishQualityTag,
    CreatePPDColorMatchingTag,     CreatePPDScreeningTag,        CreatePPDImageDiffusionTag,
    CreatePPDBlueAdjustTag,        CreatePPDManualColorAdjTag,   CreatePPDColorBalanceTag,
    CreatePPDTintkeepTag,          CreateQualityTailTag,
};

// Pairs each tag with the function that reads it. The id has to be the one the matching creator
// writes.
const TTagRestorer kRestorers[] = {
    {TAG_PAPERSIZE, RestorePPDPaperSize},
    {TAG_PAPERSOURCE, RestorePPDPaperSource},
    {TAG_MEDIATYPE, RestorePPDMediaType},
    {TAG_OUTPUTBINS, RestorePPDOutputBins},
    {TAG_DUPLEX, RestorePPDDuplex},
    {TAG_COLLATE, RestorePPDCollate},
    {TAG_TRAYLINKING, RestorePPDTrayLinking},
    {TAG_STAPLE, RestorePPDStaple},
    {TAG_HOLEPUNCH, RestorePPDHolePunch},
    {TAG_JOBOFFSET, RestorePPDJobOffset},
    {TAG_PORTROTATION, RestorePPDPortRotation},
    {TAG_PICTUREGRADE, RestorePPDPictureGrade},
    {TAG_SMOOTHING, RestorePPDSmoothing},
    {TAG_COLORREGISTRATION, RestorePPDColorRegistration},
    {TAG_IMAGEDIFFUSION, RestorePPDImageDiffusion},
    {TAG_BLUEADJUST, RestorePPDBlueAdjust},
    {TAG_FINISHQUALITY, RestorePPDFinishQuality},
    {TAG_TINTKEEP, RestorePPDTintkeep},
    {TAG_COLORMATCHING, RestorePPDColorMatching},
};

} // namespace

int CreatePPDFeaturesTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    if (!config)
        return 1;
    // The results are dropped on purpose: a creator returns 0 when the printer has no such feature
    // or no numbers for its option, and that must not stop the ones after it.
    for (int (*create)(CFGDATACREATECNTRL*, DWORD) : kCreators)
        create(config, flags);
    return 1;
}

std::span<const TTagRestorer> PpdFeatureRestorers()
{
    // The span refers to a static table, so the caller may keep it.
    return kRestorers;
}

int CreatePPDPaperSizeTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    CDrvCfgPpd ppd(config->printer);
    const UIGROUP* sizes = ppd.Get() ? ppd.Get()->predefined[GROUP_PAGESIZE] : nullptr;
    // classIndex is used below as an index into the DEVMODE's features array, so it is checked
    // against the array's size first.
    if (!sizes || sizes->classIndex >= FEATURE_SELECTIONS || !config->devMode)
        return 0;
    const BYTE selection = config->devMode->features[sizes->classIndex];
    // Stands when the selection is the custom paper index, which has no option in the PPD's list.
    // For other selections it is replaced by the option's D1.
    DWORD value = DRVCFG_USER_FORM;
    if (selection != CUSTOM_PAPER_INDEX) {
        OPTIONHEAD* option = (OPTIONHEAD*)LISTOBJ_FindIndexed((LISTOBJ*)sizes->options, selection);
        const EXTOPTION* numbers = option ? *UIOPTION_Extension(sizes, option) : nullptr;
        if (!numbers || numbers->drvCfgCount == 0)
            return 0;
        value = DrvCfgNumber(numbers, 1);
    }
    // The check rewrites the paper it is given; the settings a block is
    // made from stay as they are.
    PSDEVMODE checked = *config->devMode;
    // Starts zeroed and is filled in by the check. The form's size and name are written for PPD
    // options too, not just for user forms; a form 215900 by 279400 micrometres is stored as 612
    // by 792 points.
    FORMCHECK form = {};
    ValidateDevModeForm(config->printer, &checked, &form, ppd.Get());
    return CreatePaperSizeCurSetting(config, flags, value, MicronsToPoints(form.form.Size.cx),
                                     MicronsToPoints(form.form.Size.cy), form.form.pName);
}

int CreatePaperSizeCurSetting(CFGDATACREATECNTRL* config, DWORD flags, DWORD value, DWORD width, DWORD height,
                              LPCWSTR formName)
{
    TAGCREATECNTRL* control = config->create;
    if (!TagCreate_Create(control, TAG_PAPERSIZE, DRVCFG_TAG_STEP))
        return 0;
    TagCreate_AddValueTag(control, PAPER_VALUE, value);
    TagCreate_AddValueTag(control, PAPER_WIDTH, width);
    int added = TagCreate_AddValueTag(control, PAPER_HEIGHT, height);
    // The name is a tag nested in the paper size tag, with the text as its own child. A null or
    // empty name leaves it out, and the result is then that of the height subtag.
    if (formName && formName[0] && TagCreate_Create(control, PAPER_NAME, DRVCFG_TAG_STEP)) {
        CreateStringSubTag(formName, TAGLIST_TEXT | TAGLIST_UNICODE, config->codePage, config, DRVCFG_ADD_AND_CLOSE);
        // The name tag is added to its parent before it is closed, and both happen before the
        // flags are carried out, so that those apply to the paper size tag again.
        added = TagCreate_AddTagToParentTag(control);
        TagCreate_Close(control);
    }
    PerformCreateTagFlagsRoutines(config, flags);
    return added;
}

void RestorePPDPaperSize(CFGDATAPARSECNTRL* config)
{
    // The subtags are only collected in the loop and applied after it, because a user form needs
    // the value and the name together and they may come in either order.
    bool given = false;
    DWORD value = 0, width = 0, height = 0;
    // Holds 128 characters and starts zeroed, so a block without a name gives an empty string.
    WCHAR formName[kFormNameBytes / sizeof(WCHAR)] = {};
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& info) {
        switch (info.id) {
        case PAPER_VALUE:
            // The read stands left of the || so that it runs even when a value was found before; a
            // later readable value replaces an earlier one, and an unreadable one does not clear
            // the flag.
            given = TagParse_GetValue(info, &value) || given;
            break;
        case PAPER_WIDTH:
            TagParse_GetValue(info, &width);
            break;
        case PAPER_HEIGHT:
            TagParse_GetValue(info, &height);
            break;
        case PAPER_NAME: {
            TAGINFO text;
            // The text lies one level deeper, so its tag is opened here. It is closed whatever its
            // id, or the walk over the paper size's children would go on at the wrong level.
            if (TagParse_Open(config->parse, &text)) {
                DWORD length = 0;
                if (text.id == 1)
                    ParseStringSubTag(config->parse, formName, sizeof(formName), &length, TAGPARSE_UNICODE);
                TagParse_Close(config->parse);
            }
            break;
        }
        default:
            break;
        }
    });
    // Without a value nothing is selected, even when a name or a size was stored.
    if (given)
        RestorePaperSizeCurSetting(config, value, width, height, formName);
}

// The width and height are not used: a user form is found by its name and a PPD option by its
// number.
void RestorePaperSizeCurSetting(CFGDATAPARSECNTRL* config, DWORD value, DWORD, DWORD, LPCWSTR formName)
{
    CDrvCfgPpd ppd(config->printer);
    const UIGROUP* sizes = ppd.Get() ? ppd.Get()->predefined[GROUP_PAGESIZE] : nullptr;
    if (!sizes || !config->devMode)
        return;
    // Has to be tested before the search, since this value marks a user form and is not the D1 of
    // an option.
    if (value == DRVCFG_USER_FORM) {
        SetFormsTypeCurrentSetting(config->printer, ppd.Get(), config->devMode, sizes->classIndex,
                                   CUSTOM_PAPER_INDEX, formName);
        return;
    }
    WORD index = 0;
    // index counts along with the list because the DEVMODE stores an option's position, not its
    // number: a match on the third option selects 2. The bound keeps a long list from reaching the
    // index reserved for custom paper.
    for (OPTIONHEAD* option = sizes->options; option && index < CUSTOM_PAPER_INDEX;
         option = (OPTIONHEAD*)option->list.next, ++index) {
        const EXTOPTION* numbers = *UIOPTION_Extension(sizes, option);
        if (numbers && numbers->drvCfgCount > 0 && DrvCfgNumber(numbers, 1) == value) {
            SetFormsTypeCurrentSetting(config->printer, ppd.Get(), config->devMode, sizes->classIndex, index,
                                       nullptr);
            return;
        }
    }
}

// D2 is written as well, although RestorePPDPaperSource selects by D1 alone; the output bins work
// the same way.
int CreatePPDPaperSourceTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_PAPERSOURCE, true);
}

int CreatePPDMediaTypeTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_MEDIATYPE, false);
}

int CreatePPDOutputBinsTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_OUTPUTBINS, true);
}

int CreatePPDDuplexTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    CDrvCfgPpd ppd(config->printer);
    const EXTOPTION* numbers = ppd.Get() ? CurrentNumbers(config, ppd.Get(), TAG_DUPLEX) : nullptr;
    // Without numbers for the duplex option no tag is written, so the manual duplex setting is
    // left out with it.
    if (!numbers)
        return 0;
    std::vector<TSubtag> subtags;
    if (numbers->drvCfgCount > 1)
        subtags.push_back({1, DrvCfgNumber(numbers, 1)});
    // Subtag 4 appears only for a PPD with manual duplex, and then states on as 1 or off as 2. It
    // does not depend on D1 being present.
    if (ppd.Get()->manualDuplex)
        subtags.push_back({DUPLEX_MANUAL, (config->devMode->optionFlags2 & PSDM2_TAG_MANUAL_DUPLEX)
                                              ? (DWORD)MANUAL_DUPLEX_ON : (DWORD)MANUAL_DUPLEX_OFF});
    return WriteValueTag(config, TAG_DUPLEX, subtags, flags);
}

int CreatePPDCollateTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_COLLATE, false);
}

int CreatePPDTrayLinkingTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_TRAYLINKING, false);
}

int CreatePPDStapleTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    CDrvCfgPpd ppd(config->printer);
    const EXTOPTION* numbers = ppd.Get() ? CurrentNumbers(config, ppd.Get(), TAG_STAPLE) : nullptr;
    if (!numbers)
        return 0;
    std::vector<TSubtag> subtags;
    if (numbers->drvCfgCount >= 2) {
        subtags.push_back({1, DrvCfgNumber(numbers, 1)});
        // Only this kind needs more than D1 to tell its locations apart. The loop stops at the
        // numbers the option has: a count of 4 writes D2 and D3, a count of 5 also D4.
        if (DrvCfgNumber(numbers, 1) == STAPLE_BY_POSITION) {
            for (DWORD n = 2; n <= 4 && n < numbers->drvCfgCount; ++n)
                subtags.push_back({n, DrvCfgNumber(numbers, n)});
        }
    }
    return WriteValueTag(config, TAG_STAPLE, subtags, flags);
}

// Writes the tag that RestorePPDHolePunch reads. The creators from here to CreatePPDTintkeepTag
// all store D1 alone.
int CreatePPDHoldPunchTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_HOLEPUNCH, false);
}

int CreatePPDJobOffsetTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_JOBOFFSET, false);
}

int CreatePPDPortRotationTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_PORTROTATION, false);
}

int CreatePPDPictureGradeTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_PICTUREGRADE, false);
}

int CreatePPDSmoothingTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_SMOOTHING, false);
}

int CreatePPDColorRegistrationTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_COLORREGISTRATION, false);
}

int CreatePPDFinishQualityTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_FINISHQUALITY, false);
}

int CreatePPDColorMatchingTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_COLORMATCHING, false);
}

int CreatePPDImageDiffusionTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_IMAGEDIFFUSION, false);
}

int CreatePPDBlueAdjustTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_BLUEADJUST, false);
}

int CreatePPDTintkeepTag(CFGDATACREATECNTRL* config, DWORD flags)
{
    return WriteFeatureTag(config, flags, TAG_TINTKEEP, false);
}

void RestorePPDPaperSource(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_PAPERSOURCE);
}

void RestorePPDMediaType(CFGDATAPARSECNTRL* config)
{
    // The print-quality creator names a media kind by subtag 2 alone.
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& info) {
        DWORD value = 0;
        if ((info.id != 1 && info.id != 2) || !TagParse_GetValue(info, &value))
            return;
        // Subtag 1 goes on to the print quality setting after selecting the media option, while
        // subtag 2 reaches only the print quality setting.
        if (info.id == 1)
            RestorePPDFeatureCurSetting(config, value, TAG_MEDIATYPE, 0);
        RestorePPDPrintQualitySetting(config, TAG_MEDIATYPE, value, 0);
    });
}

void RestorePPDOutputBins(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_OUTPUTBINS);
}

void RestorePPDDuplex(CFGDATAPARSECNTRL* config)
{
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& info) {
        DWORD value = 0;
        if (!TagParse_GetValue(info, &value))
            return;
        // Subtag 1 selects the duplex option and subtag 4 changes just one bit of the DEVMODE. A
        // manual duplex value other than 1 or 2 is ignored and the bit stays as it was.
        if (info.id == 1)
            RestorePPDFeatureCurSetting(config, value, TAG_DUPLEX, 0);
        else if (info.id == DUPLEX_MANUAL && (value == MANUAL_DUPLEX_ON || value == MANUAL_DUPLEX_OFF) &&
                 config->devMode)
            SetBit(&config->devMode->optionFlags2, PSDM2_TAG_MANUAL_DUPLEX, value == MANUAL_DUPLEX_ON);
    });
}

void RestorePPDCollate(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_COLLATE);
}

void RestorePPDTrayLinking(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_TRAYLINKING);
}

void RestorePPDStaple(CFGDATAPARSECNTRL* config)
{
    bool given = false;
    // Indexed by subtag id, so slot 0 stays unused. Numbers missing from the block remain 0.
    DWORD numbers[5] = {};
    TagParse_ForEachChild(config->parse, [&](const TAGINFO& info) {
        // The range test comes first because the id is used as an index into the five slots.
        if (info.id < 1 || info.id > 4 || !TagParse_GetValue(info, &numbers[info.id]))
            return;
        // Only subtag 1, the kind, makes the block usable; the other numbers mean nothing without
        // it.
        given = given || info.id == 1;
    });
    if (given)
        RestorePPDStapleCurSetting(config, numbers[1], numbers[2], numbers[3], numbers[4]);
}

// The second number is stored but takes no part in the choice, which rests on the kind and, for
// kind 1, on the third and fourth.
void RestorePPDStapleCurSetting(CFGDATAPARSECNTRL* config, DWORD kind, DWORD, DWORD number3, DWORD number4)
{
    CDrvCfgPpd ppd(config->printer);
    UIGROUP* staple = ppd.Get() ? FindCurOptFeat(config->printer, ppd.Get(), TAG_STAPLE, 0) : nullptr;
    if (!staple)
        return;
    for (OPTIONHEAD* option = staple->options; option; option = (OPTIONHEAD*)option->list.next) {
        const EXTOPTION* numbers = *UIOPTION_Extension(staple, option);
        // The count test ensures D1 exists before it is compared. The first option that passes
        // wins, so for stored numbers 1, 0, 2, 0 an option with D1 = 1 and D3 = 2 is taken unless
        // an earlier one of kind 1 has no D3.
        if (!numbers || numbers->drvCfgCount < 2 || DrvCfgNumber(numbers, 1) != kind ||
            !StaplePasses(numbers, kind, number3, number4))
            continue;
        // The option is handed over by its name, not by its position as with the paper size.
        SetOptFeatCurrentSetting(config->printer, ppd.Get(), config->devMode, config->printerData, staple, 0, 0, 0,
                                 0, 0, 0, option->list.name);
        return;
    }
}

// The restorers from here on read a single D1 and select the option under the tag's own id; a
// number that needs more than that calls for a walk of its own, as in RestorePPDStaple.
void RestorePPDHolePunch(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_HOLEPUNCH);
}

void RestorePPDJobOffset(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_JOBOFFSET);
}

void RestorePPDPortRotation(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_PORTROTATION);
}

void RestorePPDPictureGrade(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_PICTUREGRADE);
}

void RestorePPDSmoothing(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_SMOOTHING);
}

void RestorePPDColorRegistration(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_COLORREGISTRATION);
}

void RestorePPDImageDiffusion(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_IMAGEDIFFUSION);
}

void RestorePPDBlueAdjust(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_BLUEADJUST);
}

void RestorePPDFinishQuality(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_FINISHQUALITY);
}

void RestorePPDTintkeep(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_TINTKEEP);
}

void RestorePPDColorMatching(CFGDATAPARSECNTRL* config)
{
    RestoreFeatureTag(config, TAG_COLORMATCHING);
}
