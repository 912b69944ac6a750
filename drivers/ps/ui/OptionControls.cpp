/*
 * Fills the property pages' option controls from the PPD's feature list and keeps their selections
 * and conflict marks up to date. The multi-column control is addressed by row number only, so its
 * fill and both its updates take their rows from the same walk of the feature list, and the fill
 * has to come before the updates. Option texts are built in one place, with any user's name
 * appended, so that a later search by text finds what the fill wrote. Selections are read from the
 * document or the printer settings, depending on the kind of feature.
 */
#include "OptionControls.h"
#include "Constraints.h"
#include "ModuleInit.h"
#include "OptionControlMessages.h"
#include "ErrorMessages.h"
#include "PpdQuery.h"
#include "UserCountry.h"
#include "BidiUpdate.h"
#include "SheetServices.h"
#include "StrCopy.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resource.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Memory.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The _CHARS sizes count the terminating null, so a slot label of 32 holds at most 31 characters.
enum : int {
    PAPER_SOURCE_CONTROL = 2353,
    FORM_TO_TRAY_FRAME = 2600,
    AUTO_SOURCE_STRING = 100,
    AUTO_SOURCE_CHARS = 24,
    SLOT_LABEL_CHARS = 32,
    COLUMN_CAPTION_CHARS = 257,
    WORK_BUFFER_CHARS = 256,
    MEMORY_ERROR = 600,
};

// A missing or empty translation falls back to the option's name in the PPD. The pointer leads
// into the option's own data, so callers must not free it.
LPCSTR TextOf(const OPTIONHEAD* option)
{
    return option->translation && option->translation[0] ? option->translation : option->list.name;
}

LPCSTR LabelOf(const UIGROUP* group)
{
    return group->translation && group->translation[0] ? group->translation : group->list.name;
}

// The ANSI call suits both kinds of control: the system takes the strings of CB_ and LB_ messages
// as ANSI, but passes messages from WM_USER up unconverted, so the MCSB_ messages can carry UTF-16
// pointers through it.
LRESULT Send(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(control, message, wParam, lParam);
}

// The class index counts within the document or the printer features, so the selections passed
// must be those of the group's own kind. An index at or past FEATURE_SELECTIONS reads nothing and
// gives PPD_NO_OPTION.
WORD SelectionOf(const BYTE* selections, const UIGROUP* group)
{
    return group->classIndex < FEATURE_SELECTIONS ? selections[group->classIndex] : (WORD)PPD_NO_OPTION;
}

const BYTE* Selections(const UiData* uiData, BOOL printerFeatures)
{
    return printerFeatures ? uiData->printerData.features : uiData->devMode.features;
}

// The rows of a control of the section, in order: row n always means the
// same feature for the fill and every update.
std::vector<UIGROUP*> RowFeatures(const UiData* uiData, BOOL printerFeatures, WORD groupSection)
{
    std::vector<UIGROUP*> rows;
    const PPDOBJ* ppd = uiData->ppd;
    // The printer features follow the document features in the one list. With 12 document and 5
    // printer features, the printer walk starts at index 12 and looks at 5 groups; skipped groups
    // count too, so the document walk cannot run on into the printer features.
    const WORD first = printerFeatures ? ppd->documentFeatures : 0;
    const WORD count = printerFeatures ? ppd->printerFeatures : ppd->documentFeatures;
    UIGROUP* group = (UIGROUP*)LISTOBJ_FindIndexed((LISTOBJ*)ppd->features, first);
    bool farEastAsked = false, farEast = false;
    for (WORD i = 0; i < count && group; ++i, group = (UIGROUP*)group->list.next) {
        if (group->groupSection != groupSection || !group->options || (group->flags & UIGROUP_OWN_CONTROL) ||
            strcmp(group->list.name, "OutputTo") == 0)
            continue;
        if (strcmp(group->list.name, "InstFontSimm") == 0) {
            // The country is asked for at the first such feature only, and not at all when the PPD
            // has none.
            if (!farEastAsked) {
                farEast = IsFarEast() != FALSE;
                farEastAsked = true;
            }
            if (!farEast)
                continue;
        }
        rows.push_back(group);
    }
    return rows;
}

// The user's names of the options of the output bins and the media types.
FeatUserNamesList* UserNames(const UiData* uiData, const UIGROUP* group)
{
    // The list is made anew at each call, and the caller hands it to FreeFeatUserNamesList, as it
    // does the null of all other features.
    if (strcmp(group->list.name, "KWOutputBin") == 0)
        return CreateFeatUserNamesList(uiData->ppd->features, uiData->printer, FEAT_USER_NAMES_MAILBOXES);
    if (strcmp(group->list.name, "KWMediaType") == 0)
        return CreateFeatUserNamesList(uiData->ppd->features, uiData->printer, FEAT_USER_NAMES_MEDIA);
    return nullptr;
}

// The position is the option's index in its feature's list, and the user's names are read by that
// same index. An option without a name, or past the end of the names, keeps its plain text.
std::string OptionText(const OPTIONHEAD* option, const FeatUserNamesList* names, DWORD position)
{
    const LPCSTR userName = names && position < names->count ? names->names[position] : nullptr;
    if (!userName || !userName[0])
        return TextOf(option);
    // The first snprintf only measures. "Bin 1" with the user's name "Legal" needs 13 characters;
    // the string gets 14 to take the terminating null, then is cut back to 13 so that the null is
    // not part of the text.
    const int needed = snprintf(nullptr, 0, "%s - %s", TextOf(option), userName);
    std::string text((size_t)needed + 1, '\0');
    snprintf(text.data(), text.size(), "%s - %s", TextOf(option), userName);
    text.resize((size_t)needed);
    return text;
}

// The rows' control sized to its client area and repainted.
void Layout(HWND control, size_t rows, const RECT& client)
{
    // The control takes its number of rows in WM_SIZE's wParam, where the message normally has the
    // kind of resizing.
    Send(control, WM_SIZE, (WPARAM)rows,
         MAKELPARAM((WORD)(client.right - client.left), (WORD)(client.bottom - client.top)));
    InvalidateRect(control, nullptr, TRUE);
}

// Passed through the enumeration's context pointer, since the groups and options the callback
// receives do not tell which row they are shown in.
struct TRowMarks {
    HWND control;
    WPARAM row;
};

BOOL UpdateMCSBConstraintCallback(UIGROUP*, OPTIONHEAD*, UIGROUP* group2, OPTIONHEAD* option2, LPVOID context)
{
    const TRowMarks* marks = (const TRowMarks*)context;
    // The fill adds options in list order, so an option's position in the list is also its index
    // in the row. Position 2 is sent as 2 in the low word and the mark 1 in the high word.
    WORD position = PPD_NOT_FOUND;
    if (PpdFindUiOptionWithName(group2->options, option2->list.name, &position) && position != PPD_NOT_FOUND)
        Send(marks->control, MCSB_MARK, marks->row, MAKELPARAM(position, 1));
    return TRUE;
}

BOOL UpdateHLV_CBConstraintsCallback(UIGROUP*, OPTIONHEAD*, UIGROUP*, OPTIONHEAD* option2, LPVOID context)
{
    HWND control = (HWND)context;
    const LRESULT entry = Send(control, CB_FINDSTRING, (WPARAM)-1, (LPARAM)TextOf(option2));
    if (entry != CB_ERR)
        Send(control, HLVCB_MARK, (WPARAM)entry, 1);
    return TRUE;
}

} // namespace

void InitOptFeatCntrl(HWND page, int controlId, BOOL printerFeatures, WORD groupSection, DWORD, UiData* uiData)
{
    HWND control = GetDlgItem(page, controlId);
    if (!control || !uiData || !uiData->ppd)
        return;
    // Repainting is off while the rows are built and must be on again before Layout, whose
    // invalidation would otherwise paint nothing. The early return above comes first, so no path
    // leaves it off.
    Send(control, WM_SETREDRAW, FALSE, 0);
    Send(control, MCSB_RESET, 0, 0);
    const BYTE* selections = Selections(uiData, printerFeatures);
    const std::vector<UIGROUP*> rows = RowFeatures(uiData, printerFeatures, groupSection);
    for (size_t row = 0; row < rows.size(); ++row) {
        const UIGROUP* group = rows[row];
        const std::u16string label = WideString(LabelOf(group));
        Send(control, MCSB_ADD_ROW, 0, (LPARAM)label.c_str());
        Send(control, MCSB_SET_VALUE, row, (LPARAM)group->classIndex);
        FeatUserNamesList* names = UserNames(uiData, group);
        DWORD position = 0;
        for (const OPTIONHEAD* option = group->options; option;
             option = (const OPTIONHEAD*)option->list.next, ++position) {
            const std::u16string text = WideString(OptionText(option, names, position).c_str());
            Send(control, MCSB_ADD_OPTION, row, (LPARAM)text.c_str());
        }
        FreeFeatUserNamesList(names);
        const WORD selection = SelectionOf(selections, group);
        // After the loop position is the number of options: with three, selections 0 to 2 are set,
        // and a higher one leaves the row as the control made it.
        if (selection < position)
            Send(control, MCSB_SET_CURRENT, row, selection);
    }
    Send(control, WM_SETREDRAW, TRUE, 0);
    RECT client = {};
    GetClientRect(control, &client);
    Layout(control, rows.size(), client);
}

// Changes the current options without refilling, so the rows must still be those InitOptFeatCntrl
// made for the same PPD, section and kind of feature. A row whose selection names no option keeps
// its current one.
void UpdateMCSBSelections(HWND page, int controlId, BOOL printerFeatures, WORD groupSection, DWORD, UiData* uiData)
{
    HWND control = GetDlgItem(page, controlId);
    if (!control || !uiData || !uiData->ppd)
        return;
    const BYTE* selections = Selections(uiData, printerFeatures);
    const std::vector<UIGROUP*> rows = RowFeatures(uiData, printerFeatures, groupSection);
    for (size_t row = 0; row < rows.size(); ++row) {
        const WORD selection = SelectionOf(selections, rows[row]);
        const OPTIONHEAD* selected =
            selection == PPD_NO_OPTION ? nullptr
                                       : (const OPTIONHEAD*)LISTOBJ_FindIndexed((LISTOBJ*)rows[row]->options, selection);
        if (!selected)
            continue;
        // The text the row was filled with, the user's name of the option included.
        FeatUserNamesList* names = UserNames(uiData, rows[row]);
        const std::string text = OptionText(selected, names, selection);
        FreeFeatUserNamesList(names);
        // The structure only points at the text, so the string has to live until the send returns.
        TMcsbFind find{text.c_str(), MCSB_FIND_FROM_START};
        Send(control, MCSB_FIND_EXACT, row, (LPARAM)&find);
    }
}

void UpdateMCSBConstraints(HWND page, int controlId, BOOL printerFeatures, WORD groupSection, UiData* uiData,
                           const PSDEVMODE* devMode)
{
    HWND control = GetDlgItem(page, controlId);
    if (!control || !uiData || !uiData->ppd)
        return;
    // Marks are only ever added below, so those of earlier selections must be cleared first.
    Send(control, MCSB_MARK_ALL, 0, 0);
    const std::vector<UIGROUP*> rows = RowFeatures(uiData, printerFeatures, groupSection);
    for (size_t row = 0; row < rows.size(); ++row) {
        TRowMarks marks{control, row};
        EnumConstraintConflictsForOptFeat(rows[row], uiData, devMode, UpdateMCSBConstraintCallback, &marks);
    }
}

void InitHLV_CBCntrl(HWND page, int controlId, const UIGROUP* group, UiData* uiData)
{
    HWND control = GetDlgItem(page, controlId);
    if (!control || !group || !uiData || !uiData->ppd)
        return;
    Send(control, WM_SETREDRAW, FALSE, 0);
    Send(control, CB_RESETCONTENT, 0, 0);
    if (controlId == PAPER_SOURCE_CONTROL) {
        char automatic[AUTO_SOURCE_CHARS] = {};
        if (LoadStringA(GetLangResModule(), AUTO_SOURCE_STRING, automatic, sizeof(automatic)) > 0)
            Send(control, CB_INSERTSTRING, (WPARAM)-1, (LPARAM)automatic);
    }
    FeatUserNamesList* names = UserNames(uiData, group);
    DWORD position = 0;
    // CB_INSERTSTRING at -1 appends without sorting, even in a sorted combo box, so the options
    // keep their PPD order.
    for (const OPTIONHEAD* option = group->options; option; option = (const OPTIONHEAD*)option->list.next, ++position)
        Send(control, CB_INSERTSTRING, (WPARAM)-1, (LPARAM)OptionText(option, names, position).c_str());
    FreeFeatUserNamesList(names);
    WORD selection = SelectionOf(Selections(uiData, group->printerFeature), group);
    // Without a stored selection the feature's default option is shown.
    if (selection == PPD_NO_OPTION)
        selection = (WORD)group->defaultOption.index;
    Send(control, CB_SETCURSEL, selection, 0);
    Send(control, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(control, nullptr, TRUE);
}

// The count comes from the enumeration, not from the marks set; it is 0 too when the control or
// the feature is missing.
WORD UpdateHLV_CBConstraints(HWND page, int controlId, const UIGROUP* group, UiData* uiData,
                             const PSDEVMODE* devMode)
{
    HWND control = GetDlgItem(page, controlId);
    if (!control || !group || !uiData)
        return 0;
    Send(control, HLVCB_MARK_ALL, 0, 0);
    return EnumConstraintConflictsForOptFeat(group, uiData, devMode, UpdateHLV_CBConstraintsCallback, control);
}

void InitFormToTrayCntrl(HWND page, int controlId, UiData* uiData)
{
    HWND control = GetDlgItem(page, controlId);
    if (!control || !uiData || !uiData->ppd)
        return;
    Send(control, MCSB_RESET, 0, 0);
    LPWSTR work = (LPWSTR)HeapAlloc(uiData->heap, HEAP_ZERO_MEMORY, WORK_BUFFER_CHARS * sizeof(WCHAR));
    // The rows are already removed here, so a failed allocation leaves the control empty.
    if (!work) {
        PSError(MEMORY_ERROR);
        return;
    }
    const PPDOBJ* ppd = uiData->ppd;
    const UIGROUP* slots = ppd->predefined[GROUP_INPUTSLOT];
    const UIGROUP* sizes = ppd->predefined[GROUP_PAGESIZE];
    size_t rows = 0;
    for (const OPTIONHEAD* slot = slots ? slots->options : nullptr; slot; slot = (const OPTIONHEAD*)slot->list.next) {
        if (strcmp(TextOf(slot), "Tray 1") == 0)
            continue;
        // An input slot may have a printer feature of the same name that tells whether it is
        // installed; the slot is left out when that feature's selection means none. The class
        // index counts printer features only, so the number of document features is added: 12 and
        // class index 3 give feature 15.
        const UIGROUP* installed = (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)ppd->features, slot->list.name);
        if (installed && installed->printerFeature &&
            FeatureSelectionNone(ppd, (WORD)(ppd->documentFeatures + installed->classIndex),
                                 SelectionOf(uiData->printerData.features, installed)))
            continue;
        // A failed conversion may leave the buffer without a terminating null, hence the nulls
        // written at both ends.
        work[0] = 0;
        MultiByteToWideChar(CP_ACP, 0, TextOf(slot), -1, work, WORK_BUFFER_CHARS);
        work[WORK_BUFFER_CHARS - 1] = 0;
        // At most 31 characters, a surrogate pair kept whole.
        size_t cut = SLOT_LABEL_CHARS - 1;
        // A value from 0xD800 to 0xDBFF is the first half of a pair. Found at index 30, its second
        // half would fall to the cut at 31, so the label ends after 30 characters instead.
        if (work[cut - 1] >= 0xD800 && work[cut - 1] < 0xDC00)
            --cut;
        work[cut] = 0;
        Send(control, MCSB_ADD_ROW, 0, (LPARAM)work);
        Send(control, MCSB_SET_VALUE, rows, (LPARAM)slots->classIndex);
        // This takes option 0 in each row, so page size n of the PPD's list is option n + 1.
        const std::u16string none = u"No Assignment";
        Send(control, MCSB_ADD_OPTION, rows, (LPARAM)none.c_str());
        for (const OPTIONHEAD* size = sizes ? sizes->options : nullptr; size;
             size = (const OPTIONHEAD*)size->list.next) {
            const std::u16string text = WideString(TextOf(size));
            Send(control, MCSB_ADD_OPTION, rows, (LPARAM)text.c_str());
        }
        Send(control, MCSB_SET_CURRENT, rows, 0);
        // Counts only the rows added, so a row number is not a slot index: with the second of
        // three slots skipped, the third is row 1.
        ++rows;
    }
    HeapFree(uiData->heap, 0, work);
    RECT client = {};
    // The size comes from the frame around the control, not from the control's own client area.
    GetClientRect(GetDlgItem(page, FORM_TO_TRAY_FRAME), &client);
    Layout(control, rows, client);
}

BOOL AddListViewColumns(HWND listView, const int* widths, int count, UINT firstStringId, UINT mask, int format)
{
    char caption[COLUMN_CAPTION_CHARS];
    for (int n = 0; n < count; ++n) {
        // Emptied each time, so a string that cannot be loaded gives an empty caption and not the
        // previous column's.
        caption[0] = 0;
        LoadStringA(GetLangResModule(), firstStringId + (UINT)n, caption, COLUMN_CAPTION_CHARS);
        LVCOLUMNA column = {};
        column.mask = mask;
        column.fmt = format;
        column.cx = widths[n];
        column.pszText = caption;
        column.iSubItem = n;
        // Columns inserted before a failure stay in the list view.
        if (ListView_InsertColumn(listView, n, &column) == -1)
            return FALSE;
    }
    return TRUE;
}

int FindLBIndex(HWND listBox, LPCSTR text)
{
    // Every entry the text begins is looked at, not only the first: "Letter"
    // is found after "Letter Small".
    LRESULT first = Send(listBox, LB_FINDSTRING, (WPARAM)-1, (LPARAM)text);
    std::vector<char> entry;
    for (LRESULT found = first; found != LB_ERR;) {
        const LRESULT length = Send(listBox, LB_GETTEXTLEN, (WPARAM)found, 0);
        if (length >= 0) {
            entry.assign((size_t)length + 1, '\0');
            Send(listBox, LB_GETTEXT, (WPARAM)found, (LPARAM)entry.data());
            if (strcasecmp(entry.data(), text) == 0)
                return (int)found;
        }
        // The search goes on after the found entry and wraps round at the end, so an index not
        // above the first means every candidate was seen. With "Letter Small" at 0 and "Letter" at
        // 1, "Letter" finds 0, fails the whole comparison, then finds 1 and returns it.
        found = Send(listBox, LB_FINDSTRING, (WPARAM)found, (LPARAM)text);
        if (found <= first)
            break;
    }
    return -1;
}

// Looks only at the kind of feature and its section. The features RowFeatures leaves out count
// here, so TRUE does not promise that the control gets a row.
BOOL IsOptFeatGroupPresent(WORD groupSection, const PPDOBJ* ppd)
{
    if (!ppd)
        return FALSE;
    const bool printer = groupSection == GROUP_SECTION_INSTALLABLE;
    for (const UIGROUP* group = ppd->features; group; group = (const UIGROUP*)group->list.next) {
        if ((group->printerFeature != 0) == printer && group->groupSection == groupSection)
            return TRUE;
    }
    return FALSE;
}
