/*
 * Finds the PPD constraint entries that the current selections violate and runs the dialogs that
 * show them. Both enumerations take their entries from ConstraintTable, test them with HalfHolds
 * and report pairs to a callback, whose FALSE ends the walk. The search for a free option and the
 * two dialog functions are built on these enumerations with small callbacks that record a finding
 * in their context. The UiData carries the state kept between calls: the resolved copy of the
 * table, the installed options it was resolved for, and the flag that silences the dialog after a
 * change.
 */
#include "Constraints.h"
#include "ConflictsDialog.h"
#include "ModuleInit.h"
#include "PpdQuery.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Memory.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

enum : WORD { TRAY_ENCODING_BASE = 4095, COUNT_LIMIT = 0xFFFF };
enum : int { CONFLICTS_CHANGE_TEMPLATE = 305, CONFLICTS_APPLY_TEMPLATE = 315 };

// Encodings start at 4096. PPD_NOT_FOUND is a marker and must not be decoded as a tray.
bool IsTrayEncoding(WORD option)
{
    return option > TRAY_ENCODING_BASE && option != PPD_NOT_FOUND;
}

// The features by combined index, looked up once per walk of the table.
class CFeatureIndex
{
public:
    // A feature's place in the vector is its combined index, so the PPD's list must keep the
    // document features ahead of the printer features. The vector holds plain pointers into the
    // PPD, which has to outlive it.
    explicit CFeatureIndex(const PPDOBJ* ppd)
    {
        for (UIGROUP* group = ppd->features; group; group = (UIGROUP*)group->list.next)
            m_features.push_back(group);
    }
    UIGROUP* At(WORD combined) const { return combined < m_features.size() ? m_features[combined] : nullptr; }

private:
    std::vector<UIGROUP*> m_features;
};

// classIndex counts within the feature's own class: with 12 document features, printer feature 3
// has combined index 15.
WORD CombinedIndex(const PPDOBJ* ppd, const UIGROUP* group)
{
    return (WORD)(group->classIndex + (group->printerFeature ? ppd->documentFeatures : 0));
}

// The selection of a feature by combined index, PPD_NO_OPTION past the
// selections a record holds.
WORD Selection(const UiData* uiData, const PSDEVMODE* devMode, WORD combined)
{
    const WORD documents = uiData->ppd->documentFeatures;
    // Document selections come from the DEVMODE and printer selections from the UiData, so with a
    // null devMode only printer features can have a selection.
    if (combined < documents)
        return devMode && combined < FEATURE_SELECTIONS ? devMode->features[combined] : (WORD)PPD_NO_OPTION;
    // The reverse of CombinedIndex: with 12 document features, combined index 15 is entry 3 of the
    // printer's selections.
    const WORD printer = (WORD)(combined - documents);
    return printer < uiData->ppd->printerFeatures && printer < FEATURE_SELECTIONS ? uiData->printerData.features[printer]
                                                                                  : (WORD)PPD_NO_OPTION;
}

OPTIONHEAD* OptionAt(const UIGROUP* group, WORD option)
{
    if (!group || option == PPD_NO_OPTION)
        return nullptr;
    return (OPTIONHEAD*)LISTOBJ_FindIndexed((LISTOBJ*)group->options, option);
}

// Compares the PPD keywords, case included, and not the translated names, so the answer does not
// depend on the language.
bool IsNoneOption(const OPTIONHEAD* option)
{
    return strcmp(option->list.name, "None") == 0 || strcmp(option->list.name, "False") == 0;
}

// One side of an entry: the feature's selection is the entry's option, or
// the entry names any option and the selection is one that is not None.
// Nothing selected, or a selection that names no option, never holds.
bool HalfHolds(const UiData* uiData, const PSDEVMODE* devMode, const CFeatureIndex& features, WORD combined,
               WORD option)
{
    const WORD selection = Selection(uiData, devMode, combined);
    const OPTIONHEAD* selected = OptionAt(features.At(combined), selection);
    if (!selected)
        return false;
    // An entry that names option 2 holds only while option 2 is selected. One with PPD_NO_OPTION
    // holds for a selected "True" but not for a selected "False".
    return selection == option || (option == PPD_NO_OPTION && !IsNoneOption(selected));
}

bool Violated(const CONSTRAINTENTRY& entry, const UiData* uiData, const PSDEVMODE* devMode,
              const CFeatureIndex& features)
{
    // PPD_NOT_FOUND in either feature marks a disabled entry, which is how Resolved switches one
    // off.
    if (entry.feature1 == PPD_NOT_FOUND || entry.feature2 == PPD_NOT_FOUND)
        return false;
    return HalfHolds(uiData, devMode, features, entry.feature1, entry.option1) &&
           HalfHolds(uiData, devMode, features, entry.feature2, entry.option2);
}

// The entry with its tray encoding resolved; an encoding that names no
// slot disables the entry.
CONSTRAINTENTRY Resolved(const UiData* uiData, const CONSTRAINTENTRY& entry)
{
    // Works on a copy, because the entry belongs to the parsed PPD. Only the first option is
    // examined for an encoding.
    CONSTRAINTENTRY resolved = entry;
    if (entry.feature1 == PPD_NOT_FOUND || !IsTrayEncoding(entry.option1))
        return resolved;
    resolved.option1 = HlvGetTrayIndexForConstraint(uiData, &entry);
    if (resolved.option1 == PPD_NOT_FOUND)
        resolved.feature1 = PPD_NOT_FOUND;
    return resolved;
}

// The table the checks walk: the PPD's own while it holds no tray
// encoding; otherwise the UiData's copy, resolved again whenever the
// installed options differ from those it was resolved for. When the copy
// cannot be made, the PPD's table is walked as it is, and its tray
// encodings, which no selection equals, forbid nothing.
const CONSTRAINTENTRY* ConstraintTable(UiData* uiData, WORD* count)
{
    const CONSTRAINTENTRY* entries = PpdConstraints(uiData->ppd, count);
    bool trays = false;
    // Stops at the first encoding found; one is enough to need the copy.
    for (WORD i = 0; i < *count && !trays; ++i)
        trays = entries[i].feature1 != PPD_NOT_FOUND && IsTrayEncoding(entries[i].option1);
    if (!trays)
        return entries;
    const BYTE* installed = uiData->printerData.features;
    // The copy is reused only if the whole array of installed selections is unchanged, since any
    // of them may decide which tray an encoding means.
    if (uiData->constraints &&
        memcmp(uiData->constraintsResolvedFor, installed, sizeof(uiData->constraintsResolvedFor)) == 0)
        return uiData->constraints;
    // Allocated once and filled again later, so the UiData must keep the same PPD, and with it the
    // same count, for as long as it holds the copy.
    if (!uiData->constraints && uiData->heap)
        uiData->constraints = (CONSTRAINTENTRY*)HeapAlloc(uiData->heap, 0, (SIZE_T)*count * sizeof(CONSTRAINTENTRY));
    if (!uiData->constraints)
        return entries;
    // Each refill starts from the PPD's entries and not from the old copy, where the encodings
    // have already been replaced by option positions.
    for (WORD i = 0; i < *count; ++i)
        uiData->constraints[i] = Resolved(uiData, entries[i]);
    // Noted only after the whole copy is filled, so the key describes a complete table.
    memcpy(uiData->constraintsResolvedFor, installed, sizeof(uiData->constraintsResolvedFor));
    return uiData->constraints;
}

// Stays at 65535 instead of wrapping to 0, which callers would read as no conflict.
WORD CountUp(WORD count)
{
    return count < COUNT_LIMIT ? (WORD)(count + 1) : count;
}

// The slot number of "Tray2" to "Tray5" in any case, 0 for any other slot.
int TrayNumber(LPCSTR keyword)
{
    // The length test turns away names such as "Tray10"; "tray3" gives 3 and "Tray1" gives 0.
    if (strlen(keyword) != 5 || strncasecmp(keyword, "Tray", 4) != 0)
        return 0;
    return keyword[4] >= '2' && keyword[4] <= '5' ? keyword[4] - '0' : 0;
}

WORD PositionByName(const UIGROUP* group, LPCSTR name)
{
    WORD position = 0;
    for (const LISTOBJ* option = (const LISTOBJ*)group->options; option; option = option->next, ++position) {
        if (strcmp(option->name, name) == 0)
            return position;
    }
    return PPD_NOT_FOUND;
}

// What CheckConstrainedOrConstrainingCallback looks for.
struct TInvolvement {
    // Null accepts the first conflict, whatever its features.
    const UIGROUP* group;
    bool found;
};

bool SameFeature(const UIGROUP* a, const UIGROUP* b)
{
    // The index alone is ambiguous, as a document and a printer feature can both have index 2. The
    // flags are compared as zero or nonzero, not by their exact values.
    return a && b && a->classIndex == b->classIndex && (a->printerFeature != 0) == (b->printerFeature != 0);
}

BOOL CheckConstrainedOrConstrainingCallback(UIGROUP* group1, OPTIONHEAD*, UIGROUP* group2, OPTIONHEAD*,
                                            LPVOID context)
{
    TInvolvement* involvement = (TInvolvement*)context;
    // Going on is the answer while the group is on neither side; the first match settles the
    // question and ends the walk.
    if (involvement->group && !SameFeature(involvement->group, group1) && !SameFeature(involvement->group, group2))
        return TRUE;
    involvement->found = true;
    return FALSE;
}

// What ResolutionConstraintCallback looks for: a candidate forbidden.
struct TCandidate {
    const OPTIONHEAD* option;
    bool forbidden;
};

BOOL ResolutionConstraintCallback(UIGROUP*, OPTIONHEAD*, UIGROUP*, OPTIONHEAD* option2, LPVOID context)
{
    TCandidate* candidate = (TCandidate*)context;
    // Options are matched by keyword and not by address; only the forbidden side of the pair
    // matters here.
    if (strcmp(option2->list.name, candidate->option->list.name) != 0)
        return TRUE;
    candidate->forbidden = true;
    return FALSE;
}

// The enumeration counts a conflict before it calls back, so stopping at once still returns 1.
BOOL StopAtFirst(UIGROUP*, OPTIONHEAD*, UIGROUP*, OPTIONHEAD*, LPVOID)
{
    return FALSE;
}

} // namespace

BOOL CheckConstraint(const CONSTRAINTENTRY* entry, const UiData* uiData, const PSDEVMODE* devMode)
{
    if (!entry || !uiData || !uiData->ppd)
        return FALSE;
    // The entry is taken as it stands, without resolving a tray encoding. The feature index is
    // built anew for each call, so a loop over many entries is better served by the enumerations,
    // which build it once.
    return Violated(*entry, uiData, devMode, CFeatureIndex(uiData->ppd));
}

WORD EnumConstraintConflicts(UiData* uiData, const PSDEVMODE* devMode, CONSTRAINT_CALLBACK callback, LPVOID context)
{
    if (!uiData || !uiData->ppd)
        return 0;
    const CFeatureIndex features(uiData->ppd);
    WORD count = 0;
    const CONSTRAINTENTRY* entries = ConstraintTable(uiData, &count);
    WORD reported = 0;
    for (WORD i = 0; i < count; ++i) {
        const CONSTRAINTENTRY& entry = entries[i];
        if (!Violated(entry, uiData, devMode, features))
            continue;
        // Violated has found a selected option on both sides, so neither group nor either option
        // below can be null.
        UIGROUP* group2 = features.At(entry.feature2);
        if (uiData->printerProperties && !group2->printerFeature)
            continue;
        // The forbidding option is the one selected, also for an entry that
        // names any option of its feature.
        UIGROUP* group1 = features.At(entry.feature1);
        OPTIONHEAD* option1 = OptionAt(group1, Selection(uiData, devMode, entry.feature1));
        OPTIONHEAD* option2 = OptionAt(group2, Selection(uiData, devMode, entry.feature2));
        // Counted before the callback runs, so the conflict that stops the walk is part of the
        // result.
        reported = CountUp(reported);
        if (callback && !callback(group1, option1, group2, option2, context))
            break;
    }
    return reported;
}

WORD EnumConstraintConflictsForOptFeat(const UIGROUP* group, UiData* uiData, const PSDEVMODE* devMode,
                                       CONSTRAINT_CALLBACK callback, LPVOID context)
{
    if (!group || !uiData || !uiData->ppd)
        return 0;
    const CFeatureIndex features(uiData->ppd);
    const WORD target = CombinedIndex(uiData->ppd, group);
    // Looked up again by index because the callback takes a non-const group; this also drops a
    // group whose index lies outside the PPD's list.
    UIGROUP* forbidden = features.At(target);
    if (!forbidden)
        return 0;
    WORD count = 0;
    const CONSTRAINTENTRY* entries = ConstraintTable(uiData, &count);
    WORD reported = 0;
    bool goOn = true;
    for (WORD i = 0; i < count && goOn; ++i) {
        const CONSTRAINTENTRY& entry = entries[i];
        // Only entries with the group on the forbidden side matter, and only the other side has to
        // hold. The group's own selection is not consulted, because the question is which of its
        // options could be chosen.
        if (entry.feature2 != target || entry.feature1 == PPD_NOT_FOUND ||
            !HalfHolds(uiData, devMode, features, entry.feature1, entry.option1))
            continue;
        UIGROUP* group1 = features.At(entry.feature1);
        OPTIONHEAD* option1 = OptionAt(group1, Selection(uiData, devMode, entry.feature1));
        if (entry.option2 != PPD_NO_OPTION) {
            // An entry whose option the group does not have is skipped without being counted.
            OPTIONHEAD* option2 = OptionAt(forbidden, entry.option2);
            if (!option2)
                continue;
            reported = CountUp(reported);
            goOn = !callback || callback(group1, option1, forbidden, option2, context);
            continue;
        }
        // An entry against any option forbids each one except None and False: for None, A and B it
        // makes two reports. An option that two entries forbid is reported twice.
        for (OPTIONHEAD* option2 = forbidden->options; option2 && goOn; option2 = (OPTIONHEAD*)option2->list.next) {
            if (IsNoneOption(option2))
                continue;
            reported = CountUp(reported);
            goOn = !callback || callback(group1, option1, forbidden, option2, context);
        }
    }
    return reported;
}

OPTIONHEAD* GetConstraintConflictResolution(const UIGROUP* group, UiData* uiData, const PSDEVMODE* devMode)
{
    if (!group)
        return nullptr;
    // Each candidate costs a walk of the table, which ends at the first entry that forbids it.
    auto isFree = [&](const OPTIONHEAD* option) {
        TCandidate candidate{option, false};
        EnumConstraintConflictsForOptFeat(group, uiData, devMode, ResolutionConstraintCallback, &candidate);
        return !candidate.forbidden;
    };
    OPTIONHEAD* preferred = UIGROUP_GetDefaultOption(group);
    if (preferred && isFree(preferred))
        return preferred;
    for (OPTIONHEAD* option = group->options; option; option = (OPTIONHEAD*)option->list.next) {
        // The default has already been tried above, so it is not tested a second time.
        if (option != preferred && isFree(option))
            return option;
    }
    return nullptr;
}

BOOL HandleConstraintConflicts(const UIGROUP* group, HWND page, UiData* uiData)
{
    // Tested before the enumeration, so once conflicts are ignored a change costs no walk of the
    // table.
    if (!uiData || uiData->conflictsIgnored)
        return FALSE;
    TInvolvement involvement{group, false};
    EnumConstraintConflicts(uiData, &uiData->devMode, CheckConstrainedOrConstrainingCallback, &involvement);
    if (!involvement.found)
        return FALSE;
    const INT_PTR result = DialogBoxParamA(GetLangResModule(), MAKEINTRESOURCEA(CONFLICTS_CHANGE_TEMPLATE), page,
                                           fnConflictsDlg, (LPARAM)uiData);
    if (result == CONFLICTS_IGNORE)
        uiData->conflictsIgnored = 1;
    // The value 1 is IDOK, for which the dialog has already written its rows into the selections.
    // Cancel, ignore and a dialog that did not open give FALSE.
    return result == CONFLICTS_GO_ON;
}

BOOL HandleConstraintsOnApply(HWND page, UiData* uiData)
{
    if (!uiData || !EnumConstraintConflicts(uiData, &uiData->devMode, StopAtFirst, nullptr))
        return FALSE;
    const INT_PTR result = DialogBoxParamA(GetLangResModule(), MAKEINTRESOURCEA(CONFLICTS_APPLY_TEMPLATE), page,
                                           fnConflictsDlg, (LPARAM)uiData);
    // Only Cancel gives TRUE; any other result, ignore included, gives FALSE and leaves
    // conflictsIgnored as it was.
    return result == CONFLICTS_CANCEL;
}

WORD HlvGetTrayIndexForConstraint(const UiData* uiData, const CONSTRAINTENTRY* entry)
{
    const PPDOBJ* ppd = uiData && entry ? uiData->ppd : nullptr;
    if (!ppd || !ppd->printerFeatures || !IsTrayEncoding(entry->option1))
        return PPD_NOT_FOUND;
    const CFeatureIndex features(ppd);
    const UIGROUP* first = features.At(entry->feature1);
    const UIGROUP* slots = ppd->predefined[GROUP_INPUTSLOT];
    if (!first || !slots)
        return PPD_NOT_FOUND;
    // The last decimal digit is the tray and the rest the capacity: 4597 - 4095 = 502 means tray 2
    // with "500", while 4595 gives 500, which is tray 0, any tray, with "500".
    const DWORD encoding = entry->option1 - TRAY_ENCODING_BASE;
    const int tray = (int)(encoding % 10);
    char capacity[16];
    snprintf(capacity, sizeof(capacity), "%lu", (unsigned long)(encoding - tray));

    // installed is the position of feature among the printer features, so the two must move
    // together; slot moves on its own through the input slots.
    WORD installed = 0;
    const UIGROUP* feature = features.At(ppd->documentFeatures);
    const OPTIONHEAD* slot = slots->options;
    for (WORD examined = 0; slot && feature && examined < ppd->printerFeatures;
         ++examined, slot = (const OPTIONHEAD*)slot->list.next) {
        const int number = TrayNumber(slot->list.name);
        if (!number)
            continue;
        const WORD selection =
            installed < FEATURE_SELECTIONS ? uiData->printerData.features[installed] : (WORD)PPD_NO_OPTION;
        const OPTIONHEAD* selected = OptionAt(feature, selection);
        // The capacity may stand anywhere in the name of the installed option. The position
        // returned is that in the entry's first feature, where the slot's keyword is looked up
        // again, and not the position among the input slots.
        if ((tray == 0 || tray == number) && selected && strstr(selected->list.name, capacity))
            return PositionByName(first, slot->list.name);
        // The walk moves to the next printer feature only once the slot that belongs to the
        // present one has been passed. A feature called "LowerTray" belongs to Tray2.
        if (strcmp(slot->list.name, feature->list.name) == 0 ||
            (strcmp(feature->list.name, "LowerTray") == 0 && number == 2)) {
            feature = (const UIGROUP*)feature->list.next;
            ++installed;
        }
    }
    return PPD_NOT_FOUND;
}
