/*
 * Answers questions about a finished PPDOBJ: which option matches a resolution, name or
 * translation, which code selects it, whether a custom page fits, and which selections exclude
 * each other. Features are numbered by their place in the feature list, document features first
 * and printer features after them, and a selection array holds one option byte per feature of its
 * class. The conflict check and the printer defaults both go through FindConflict, which tests
 * pairs with SearchUiConstraints. Defaults are read as option indexes, so these functions need the
 * packed form and not the one used while parsing.
 */
#include "PpdQuery.h"
#include "PpdKeyword.h"
#include "PpdLexer.h"

#include <cstring>

namespace {

const WORD kSelectable = 255;   // options 0-254 fit a selection byte

// A null ppd gives null, but index is not checked and must be below PREDEFINED_GROUPS.
UIGROUP* Predefined(const PPDOBJ* ppd, WORD index)
{
    return ppd ? ppd->predefined[index] : nullptr;
}

// Index 254 is kept as it is; from 255 up the feature counts as having no option.
BYTE SelectionOf(DWORD defaultIndex)
{
    return defaultIndex < kSelectable ? (BYTE)defaultIndex : (BYTE)PPD_NO_OPTION;
}

DWORD FeatureCount(const PPDOBJ* ppd)
{
    return (DWORD)ppd->documentFeatures + ppd->printerFeatures;
}

// A conflicting selection; feature is its number in the whole feature list, also for a printer
// feature.
struct TConflict
{
    bool found = false;
    WORD feature = 0;
    BYTE option = 0;
    bool printer = false;
};

DWORD ConflictValue(const TConflict& conflict)
{
    if (!conflict.found)
        return 0;
    const DWORD kind = conflict.printer ? CONFLICT_PRINTER : CONFLICT_DOCUMENT;
    // The option takes the low 8 bits and the feature starts at bit 8, so option 3 of feature 5
    // gives 0x503 plus the shifted kind bits.
    return conflict.option | (((DWORD)conflict.feature | kind) << 8);
}

// The first selection that forbids the feature's option; for a printer
// feature, feature is its index among the printer features.
TConflict FindConflict(const PPDOBJ* ppd, const BYTE* printer, const BYTE* document, WORD feature, WORD option)
{
    TConflict conflict;
    const WORD documents = ppd->documentFeatures;
    // A null document array marks the feature as a printer feature. Otherwise it is a document
    // feature, tested against the other document selections and then the printer ones.
    if (document) {
        if (option == PPD_NO_OPTION)
            return conflict;
        for (WORD e = 0; e < documents; ++e) {
            if (e != feature && document[e] != PPD_NO_OPTION && SearchUiConstraints(ppd, e, document[e], feature, option))
                return TConflict{true, e, document[e], false};
        }
    } else {
        // Constraints use whole-list numbers: with 10 document features, printer feature 2 becomes
        // 12.
        feature = (WORD)(documents + feature);
    }
    for (WORD i = 0; i < ppd->printerFeatures; ++i) {
        const WORD index = (WORD)(documents + i);
        if (!document && index == feature)
            continue;
        if (SearchUiConstraints(ppd, index, printer[i], feature, option))
            return TConflict{true, index, printer[i], true};
    }
    return conflict;
}

}

// Reads the digits a name begins with, so "600x1200dpi" gives 600. Without a leading digit *number
// is left alone.
BOOL PpdLeadingNumber(LPCSTR name, DWORD* number)
{
    if (!(CharClass((BYTE)*name) & CC_DIGIT))
        return FALSE;
    DWORD value = 0;
    for (; CharClass((BYTE)*name) & CC_DIGIT; ++name)
        value = value * 10 + (DWORD)(*name - '0');
    *number = value;
    return TRUE;
}

DWORD PpdDefaultResolution(const PPDOBJ* ppd)
{
    const OPTIONHEAD* option = UIGROUP_GetDefaultOption(Predefined(ppd, GROUP_RESOLUTION));
    // No default option gives 300, while a default whose name has no leading number gives 0.
    if (!option)
        return 300;
    DWORD dpi = 0;
    return PpdLeadingNumber(option->list.name, &dpi) ? dpi : 0;
}

BOOL CompareResolution(LISTOBJ* option, void* context)
{
    RESOLUTIONSEARCH* search = (RESOLUTIONSEARCH*)context;
    RESOPTION* resolution = (RESOPTION*)option;
    DWORD dpi = 0;
    if (PpdLeadingNumber(option->name, &dpi) && dpi == search->dpi) {
        // The first option with the right dpi is kept as a fallback, while a later full match
        // replaces an earlier one.
        if (!search->first)
            search->first = resolution;
        if (resolution->qualityMark == search->qualityMark && resolution->qualityKind == search->qualityKind)
            search->matching = resolution;
    }
    return TRUE;
}

RESOPTION* PpdFindResolution(const PPDOBJ* ppd, DWORD dpi, DWORD qualityMark, WORD qualityKind)
{
    UIGROUP* group = Predefined(ppd, GROUP_RESOLUTION);
    if (!group)
        return nullptr;
    RESOLUTIONSEARCH search{dpi, qualityMark, qualityKind, nullptr, nullptr};
    LISTOBJ_Enum((LISTOBJ*)group->options, CompareResolution, &search);
    // An option that also agrees in quality wins over the first one with the same dpi; null means
    // that no option has this dpi.
    return search.matching ? search.matching : search.first;
}

OPTIONHEAD* PpdFindUiOptionWithXlation(OPTIONHEAD* first, LPCSTR text, WORD* index)
{
    const DWORD hash = HashKeyword(text);
    WORD position = 0;
    for (OPTIONHEAD* option = first; option; option = (OPTIONHEAD*)option->list.next, ++position) {
        // An option with a non-empty translation is matched by that alone, never by its name. The
        // name counts only for the others, with the hash compared first to spare most string
        // comparisons.
        const bool byTranslation = option->translation && option->translation[0];
        const bool equal = byTranslation ? strcmp(option->translation, text) == 0
                                         : option->list.hash == hash && strcmp(option->list.name, text) == 0;
        if (equal) {
            *index = position;
            return option;
        }
    }
    *index = PPD_NOT_FOUND;
    return nullptr;
}

OPTIONHEAD* PpdFindUiOptionWithName(OPTIONHEAD* first, LPCSTR name, WORD* index)
{
    // A "Replaceable" name can give a null record together with a usable index, so the index must
    // be looked at as well as the pointer.
    return (OPTIONHEAD*)LISTOBJ_FindItemIndex((LISTOBJ*)first, name, index);
}

MEDIAOPTION* PpdFindMediaOption(const PPDOBJ* ppd, LPCSTR text, WORD* index)
{
    UIGROUP* group = Predefined(ppd, GROUP_PAGESIZE);
    return group ? (MEDIAOPTION*)PpdFindUiOptionWithXlation(group->options, text, index) : nullptr;
}

SLOTOPTION* PpdFindInputSlot(const PPDOBJ* ppd, LPCSTR text, WORD* index)
{
    UIGROUP* group = Predefined(ppd, GROUP_INPUTSLOT);
    return group ? (SLOTOPTION*)PpdFindUiOptionWithXlation(group->options, text, index) : nullptr;
}

// The options must be named exactly "True" and "False". Null can mean a missing feature, a missing
// option or an option without an invocation.
LPCSTR FindBooleanOptionCode(const UIGROUP* feature, BOOL flag)
{
    if (!feature)
        return nullptr;
    const UIOPTION* option = (const UIOPTION*)LISTOBJ_Find((LISTOBJ*)feature->options, flag ? "True" : "False");
    return option ? option->invocation : nullptr;
}

LPCSTR PpdFindManualFeedCode(const PPDOBJ* ppd, BOOL flag)
{
    return FindBooleanOptionCode(Predefined(ppd, GROUP_MANUALFEED), flag);
}

LPCSTR PpdFindCollateCode(const PPDOBJ* ppd, BOOL flag)
{
    return FindBooleanOptionCode(Predefined(ppd, GROUP_COLLATE), flag);
}

BOOL PpdSupportDuplex(const PPDOBJ* ppd)
{
    const UIGROUP* group = Predefined(ppd, GROUP_DUPLEX);
    // A default entry alone can create the feature, so it counts only once it has an option.
    return group && group->options;
}

LPCSTR PpdFindDuplexCode(const PPDOBJ* ppd, LPCSTR optionName)
{
    const UIGROUP* group = Predefined(ppd, GROUP_DUPLEX);
    const UIOPTION* option = group ? (const UIOPTION*)LISTOBJ_Find((LISTOBJ*)group->options, optionName) : nullptr;
    return option ? option->invocation : nullptr;
}

// The result is an option name to look up with PpdFindDuplexCode; any value but 2 and 3 gives
// "None".
LPCSTR MapDevModeDuplexOption(SHORT duplex)
{
    // DMDUP_HORIZONTAL and DMDUP_VERTICAL.
    if (duplex == 3)
        return "DuplexTumble";
    if (duplex == 2)
        return "DuplexNoTumble";
    return "None";
}

// Tests the page in either orientation. With widths of 100 to 1000 and heights of 200 to 2000, a
// 1500 by 500 page fits: its smaller side 500 lies within 100 to 1000 and its larger side 1500
// within 200 to 2000.
BOOL PpdSupportCustomPageSize(const PPDOBJ* ppd, PSREAL width, PSREAL height)
{
    if (!ppd->customPageSize)
        return FALSE;
    const CUSTOMPARAM* params = ppd->customParams;
    LONGLONG minWidth = params[CUSTOM_WIDTH].minimum, maxWidth = params[CUSTOM_WIDTH].maximum;
    LONGLONG minHeight = params[CUSTOM_HEIGHT].minimum, maxHeight = params[CUSTOM_HEIGHT].maximum;
    // One zero limit discards all four. The range then runs from 1, the smallest PSREAL step, to
    // the maximum media size, or to the largest LONG where none is given.
    if (!minWidth || !maxWidth || !minHeight || !maxHeight) {
        minWidth = minHeight = 1;
        maxWidth = ppd->maxMediaWidth ? ppd->maxMediaWidth : 0x7FFFFFFF;
        maxHeight = ppd->maxMediaHeight ? ppd->maxMediaHeight : 0x7FFFFFFF;
    }
    // Without hardware margins the smallest offsets take up part of the medium, so they reduce the
    // largest page.
    if (!ppd->hwMarginsGiven) {
        maxHeight -= params[CUSTOM_HEIGHTOFFSET].minimum;
        maxWidth -= params[CUSTOM_WIDTHOFFSET].minimum;
    }
    const LONGLONG smaller = width < height ? width : height, larger = width < height ? height : width;
    const LONGLONG smallerMax = maxWidth < maxHeight ? maxWidth : maxHeight;
    const LONGLONG largerMax = maxWidth < maxHeight ? maxHeight : maxWidth;
    const LONGLONG smallerMin = minWidth < minHeight ? minWidth : minHeight;
    const LONGLONG largerMin = minWidth < minHeight ? minHeight : minWidth;
    return smaller <= smallerMax && smaller >= smallerMin && larger <= largerMax && larger >= largerMin;
}

// Null, empty and all-blank texts count alike as no invocation.
BOOL EmptyInvocationStr(LPCSTR text)
{
    if (!text)
        return TRUE;
    for (; *text; ++text) {
        if (!(CharClass((BYTE)*text) & CC_BLANK))
            return FALSE;
    }
    return TRUE;
}

BOOL PpdFindFeatureSelection(const PPDOBJ* ppd, WORD feature, WORD option, UIGROUP** group, OPTIONHEAD** choice)
{
    *group = nullptr;
    *choice = nullptr;
    // Rejecting the two markers and numbers past the last feature first keeps them from being used
    // as list positions. Both outputs are null on every failure.
    if (feature == PPD_NOT_FOUND || option == PPD_NO_OPTION || feature >= FeatureCount(ppd))
        return FALSE;
    UIGROUP* found = (UIGROUP*)LISTOBJ_FindIndexed((LISTOBJ*)ppd->features, feature);
    OPTIONHEAD* selected = found ? (OPTIONHEAD*)LISTOBJ_FindIndexed((LISTOBJ*)found->options, option) : nullptr;
    if (!selected)
        return FALSE;
    *group = found;
    *choice = selected;
    return TRUE;
}

// Tells whether the selection switches its feature off. A selection that cannot be resolved gives
// FALSE, just like an ordinary option.
BOOL FeatureSelectionNone(const PPDOBJ* ppd, WORD feature, WORD option)
{
    UIGROUP* group = nullptr;
    OPTIONHEAD* choice = nullptr;
    if (!PpdFindFeatureSelection(ppd, feature, option, &group, &choice))
        return FALSE;
    return strcmp(choice->list.name, "None") == 0 || strcmp(choice->list.name, "False") == 0;
}

// The direction matters: an entry matches only when its first feature is feature1 and its second
// is feature2.
BOOL SearchUiConstraints(const PPDOBJ* ppd, WORD feature1, WORD option1, WORD feature2, WORD option2)
{
    WORD count = 0;
    const CONSTRAINTENTRY* entries = PpdConstraints(ppd, &count);
    for (WORD i = 0; i < count; ++i) {
        const CONSTRAINTENTRY& entry = entries[i];
        // An entry whose first feature was not found is passed over even if feature1 holds the
        // same marker.
        if (entry.feature1 == PPD_NOT_FOUND || entry.feature1 != feature1 || entry.feature2 != feature2)
            continue;
        // An entry without an option stands for every choice except "None" and "False". If it
        // names feature 3 without an option and option 2 of feature 5, it applies with feature 3
        // at "True" but not at "None".
        const bool first = entry.option1 == option1 ||
                           (entry.option1 == PPD_NO_OPTION && !FeatureSelectionNone(ppd, feature1, option1));
        if (first && (entry.option2 == option2 ||
                      (entry.option2 == PPD_NO_OPTION && !FeatureSelectionNone(ppd, feature2, option2))))
            return TRUE;
    }
    return FALSE;
}

// Gives 0 when the option is free, else the first conflicting selection packed by ConflictValue.
// For a printer feature, pass null documentSelections and its index among the printer features.
DWORD PpdFeatureConstrained(const PPDOBJ* ppd, const BYTE* printerSelections, const BYTE* documentSelections,
                            WORD feature, WORD option)
{
    return ConflictValue(FindConflict(ppd, printerSelections, documentSelections, feature, option));
}

const ORDERDEPENTRY* PpdFindOrderDep(const PPDOBJ* ppd, WORD feature, WORD option)
{
    WORD count = 0;
    const ORDERDEPENTRY* entries = PpdOrderDeps(ppd, &count);
    for (WORD i = 0; i < count; ++i) {
        // The first fitting entry wins, so one without an option hides a later one that names the
        // option.
        if (entries[i].feature == feature && (entries[i].option == PPD_NO_OPTION || entries[i].option == option))
            return &entries[i];
    }
    return nullptr;
}

// Document features lead the list, so the walk starts at its head. selections needs room for
// documentFeatures bytes.
WORD PpdDefaultDocumentStickyFeatures(const PPDOBJ* ppd, BYTE* selections)
{
    const UIGROUP* group = ppd->features;
    for (WORD i = 0; i < ppd->documentFeatures && group; ++i, group = (const UIGROUP*)group->list.next)
        selections[i] = SelectionOf(group->defaultOption.index);
    return ppd->documentFeatures;
}

WORD PpdDefaultPrinterStickyFeatures(const PPDOBJ* ppd, BYTE* selections)
{
    const WORD documents = ppd->documentFeatures, printers = ppd->printerFeatures;
    const UIGROUP* group = (const UIGROUP*)LISTOBJ_FindIndexed((LISTOBJ*)ppd->features, documents);
    // All defaults are stored before any conflict is tested, because FindConflict reads the
    // selections of every printer feature.
    for (WORD i = 0; i < printers && group; ++i, group = (const UIGROUP*)group->list.next)
        selections[i] = SelectionOf(group->defaultOption.index);
    group = (const UIGROUP*)LISTOBJ_FindIndexed((LISTOBJ*)ppd->features, documents);
    for (WORD i = 0; i < printers && group; ++i, group = (const UIGROUP*)group->list.next) {
        const TConflict conflict = FindConflict(ppd, selections, nullptr, i, selections[i]);
        if (!conflict.found)
            continue;
        const DWORD options = UIGROUP_CountOptions(group);
        bool freed = false;
        // The lowest option that conflicts with no other printer selection replaces the default.
        for (DWORD k = 0; k < options && k < kSelectable && !freed; ++k) {
            if (!FindConflict(ppd, selections, nullptr, i, (WORD)k).found) {
                selections[i] = (BYTE)k;
                freed = true;
            }
        }
        if (freed)
            continue;
        // Every option of this feature conflicts: the other feature moves.
        const WORD other = (WORD)(conflict.feature - documents);
        const UIGROUP* otherGroup = (const UIGROUP*)LISTOBJ_FindIndexed((LISTOBJ*)ppd->features, conflict.feature);
        const DWORD otherOptions = UIGROUP_CountOptions(otherGroup);
        for (DWORD j = 0; j < otherOptions && j < kSelectable; ++j) {
            // The candidate is tested only against this feature's selection, in the direction in
            // which the conflict was found.
            if (!SearchUiConstraints(ppd, conflict.feature, (WORD)j, (WORD)(documents + i), selections[i])) {
                // other is the printer index of the conflicting feature: with 10 document
                // features, conflict.feature 12 changes selections[2].
                selections[other] = (BYTE)j;
                break;
            }
        }
    }
    return printers;
}
