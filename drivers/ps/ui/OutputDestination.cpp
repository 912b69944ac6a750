// The PIN never leaves the DEVMODE but into its own masked edit, and only
// for the user the job is held under; nothing here writes it anywhere else.
#include "OutputDestination.h"

#include <cstring>
#include <string>

#include "Constraints.h"
#include "ErrorMessages.h"
#include "ModuleInit.h"
#include "OptionControlMessages.h"
#include "OptionControls.h"
#include "OutputAccessors.h"
#include "PpdQuery.h"
#include "PropSheetServices.h"
#include "StrCopy.h"
#include "UiAccess.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/win32/File.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Utf16.h"

namespace {

// String resources for the printer and file items of the destination combo.
enum : UINT { IDS_PRINTER = 560, IDS_FILE = 240, IDS_FILE_EPS = 561, IDS_FILE_ARCHIVE = 562, IDS_FILE_OVERLAY = 563 };
enum : int { NO_HOLD_USER_ERROR = 813, SHORT_PIN_ERROR = 815, PIN_DIGITS_ERROR = 817 };
// Lengths in characters, without terminators. A logon name taken over as hold user is cut one
// short of the hold field's 24.
enum : DWORD { PIN_DIGITS = 4, HOLD_USER_CHARS = 24, LOGON_NAME_CHARS = 23, LABEL_CHARS = 256 };
enum : DWORD { FILE_POSITIONS = 4, FIRST_OPTION_POSITION = 5 };
enum : WORD { PAGE_LAYOUT_BOOKLET = 3, PAGE_LAYOUT_POSTER = 4 };

const char kOutputTo[] = "OutputTo";
// The file kinds of list positions 1 to 4.
const DWORD kFileKinds[FILE_POSITIONS] = {4, 5, 6, OUTPUT_OVERLAY_FILE};
// Runs parallel to kFileKinds: the same index gives the kind's code and its label, and index + 1
// its list position.
const UINT kFileKindTexts[FILE_POSITIONS] = {IDS_FILE, IDS_FILE_EPS, IDS_FILE_ARCHIVE, IDS_FILE_OVERLAY};
// The destinations that SwitchOutputToInt looks for among the PPD's options. Each is a single bit,
// so a combined value such as 48 matches none.
const DWORD kOptionDestinations[] = {16, 32, 64, 128, 256, 512};

// True when one of bits 5 to 9 is set while bits 3 and 4 are clear. So 32 is a hold, while the fax
// (16) and the overlay file (14, which has bit 3) are not.
bool IsHold(DWORD outputWord)
{
    const DWORD destination = outputWord & OUTPUT_DESTINATION_BITS;
    return (destination & 0x18) == 0 && (destination & 0x3E0) != 0;
}

// Kinds 32 and 512 need a PIN; 64 is a hold that does not.
bool NeedsPin(DWORD outputWord)
{
    return IsHold(outputWord) && (outputWord & OUTPUT_PIN_KINDS) != 0;
}

// True for 1 to 7 only. The overlay's 14 has bit 3 set and so does not count, which is why its
// file name edit is left empty and disabled.
bool IsFile(DWORD outputWord)
{
    const DWORD destination = outputWord & OUTPUT_DESTINATION_BITS;
    return destination != 0 && (destination & 0x3F8) == 0;
}

// The positions a choice in the combo becomes a destination at; any other
// would leave the job at the printer, so it is never offered.
bool TakesPosition(DWORD position)
{
    return (position >= 1 && position <= 8) || position == 10 || position == 12;
}

// Null without a PPD or without the feature; callers then manage with the printer and the file
// kinds.
UIGROUP* OutputToFeature(const PPDOBJ* ppd)
{
    return ppd ? reinterpret_cast<UIGROUP*>(LISTOBJ_Find(reinterpret_cast<LISTOBJ*>(ppd->features), kOutputTo))
               : nullptr;
}

const OPTIONHEAD* NextOption(const OPTIONHEAD* option)
{
    return reinterpret_cast<const OPTIONHEAD*>(option->list.next);
}

// An "OutputTo" option's destination: the decimal number its invocation
// is; 0 when it is none.
DWORD OptionDestination(const OPTIONHEAD* option)
{
    const char* text = reinterpret_cast<const UIOPTION*>(option)->invocation;
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    DWORD value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Tested after each digit, so the value cannot overflow: 1023 is still accepted, 1024
        // gives 0. Text after the digits is ignored.
        value = value * 10 + DWORD(*text - '0');
        if (value > OUTPUT_DESTINATION_BITS)
            return 0;
    }
    return value;
}

// Folds A to Z only; other letters compare exactly.
WCHAR Folded(WCHAR c)
{
    return c >= u'A' && c <= u'Z' ? WCHAR(c + 32) : c;
}

bool SameText(LPCWSTR a, LPCWSTR b)
{
    for (; *a && *b; ++a, ++b) {
        if (Folded(*a) != Folded(*b))
            return false;
    }
    // At least one text has ended here, so they are equal only if both have.
    return *a == *b;
}

// Text made of spaces alone comes back empty, which LeaveOutputDestination relies on to refuse a
// blank user.
LPCWSTR WithoutLeadingSpaces(LPCWSTR text)
{
    while (*text == u' ')
        ++text;
    return text;
}

// The combo's list position travels in reserved bytes of the DEVMODE, from ChangeOutputDestination
// or UpdateFileName to UpdateOutputTo. It is copied bytewise, so the field needs no particular
// alignment.
DWORD RememberedPosition(const PSDEVMODE& devMode)
{
    DWORD position = 0;
    std::memcpy(&position, devMode.reserved736, sizeof(position));
    return position;
}

void RememberPosition(PSDEVMODE& devMode, DWORD position)
{
    std::memcpy(devMode.reserved736, &position, sizeof(position));
}

// The DEVMODE's file name with its terminator, whatever the field's last unit holds.
void StoredFileName(const PSDEVMODE& devMode, WCHAR (&name)[OUTPUT_FILE_CHARS + 1])
{
    std::memset(name, 0, sizeof(name));
    std::memcpy(name, devMode.outputTo, OUTPUT_FILE_CHARS * sizeof(WCHAR));
}

// Works on a copy one unit longer than what is read, so the name ends even when all 24 units are
// in use.
void StoredHoldUser(const PSDEVMODE& devMode, WCHAR (&name)[HOLD_USER_CHARS + 1])
{
    std::memset(name, 0, sizeof(name));
    std::memcpy(name, devMode.holdUserName, HOLD_USER_CHARS * sizeof(WCHAR));
}

void StoredPin(const PSDEVMODE& devMode, WCHAR (&pin)[PIN_DIGITS + 1])
{
    std::memset(pin, 0, sizeof(pin));
    // Stops at the first zero, so a cleared PIN reads as empty text. The BYTE cast keeps a char
    // above 127 from being sign-extended.
    for (DWORD i = 0; i < PIN_DIGITS && devMode.holdPin[i]; ++i)
        pin[i] = WCHAR(BYTE(devMode.holdPin[i]));
}

void ClearPin(PSDEVMODE& devMode)
{
    std::memset(devMode.holdPin, 0, sizeof(devMode.holdPin));
}

// The position goes into the item's data because positions are skipped when the list is filled, so
// an item's index need not equal its position. A failed add returns a negative value and gets no
// data.
void AddItem(HWND combo, LPCWSTR text, DWORD position)
{
    const LRESULT item = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (item >= 0)
        SendMessageW(combo, CB_SETITEMDATA, WPARAM(item), LPARAM(position));
}

void ShowPair(HWND page, int label, int edit, int show)
{
    ShowWindow(GetDlgItem(page, label), show);
    ShowWindow(GetDlgItem(page, edit), show);
}

void EnablePair(HWND page, int label, int edit, BOOL enable)
{
    EnableWindow(GetDlgItem(page, label), enable);
    EnableWindow(GetDlgItem(page, edit), enable);
}

// Searches by item data, since the index says nothing certain about the position.
void SelectPosition(HWND combo, DWORD position)
{
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item) {
        if (DWORD(SendMessageW(combo, CB_GETITEMDATA, WPARAM(item), 0)) == position) {
            SendMessageW(combo, CB_SETCURSEL, WPARAM(item), 0);
            return;
        }
    }
    // A destination no choice makes (set through the driver's requests)
    // shows as no item rather than as one it is not.
    SendMessageW(combo, CB_SETCURSEL, WPARAM(-1), 0);
}

// The focus is set after the error call, so that it ends on the control to be corrected.
void RefuseAt(HWND page, int control, int error)
{
    PSError(error);
    SetFocus(GetDlgItem(page, control));
}

// A dialog procedure returns a notification's result through DWLP_MSGRESULT; nonzero there refuses
// to let the page go.
void KeepPage(HWND page)
{
    SetWindowLongPtrA(page, DWLP_MSGRESULT, TRUE);
}

} // namespace

void InitializeOutputTo(HWND page, const PPDOBJ* ppd)
{
    HWND combo = GetDlgItem(page, IDC_OUTPUT_TO);
    if (!combo)
        return;
    // Emptied first, so that filling the combo again does not double its items.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    WCHAR text[LABEL_CHARS] = {};
    LoadStringW(GetLangResModule(), IDS_PRINTER, text, LABEL_CHARS);
    AddItem(combo, text, 0);
    // The overlay kind is offered only where its file can be named.
    WCHAR overlay[OUTPUT_FILE_CHARS + 1] = {};
    // The overlay is the last file kind, so dropping it from the count leaves positions 1 to 3
    // unchanged.
    const DWORD fileKinds = GetOverlayOutputFile(overlay) ? FILE_POSITIONS : FILE_POSITIONS - 1;
    for (DWORD kind = 0; kind < fileKinds; ++kind) {
        LoadStringW(GetLangResModule(), kFileKindTexts[kind], text, LABEL_CHARS);
        AddItem(combo, text, kind + 1);
    }
    // The PIN is typed unseen whatever the page's template says of it.
    SendDlgItemMessageW(page, IDC_HOLD_PIN, EM_SETPASSWORDCHAR, WPARAM('*'), 0);
    const UIGROUP* feature = OutputToFeature(ppd);
    if (!feature) {
        ShowPair(page, IDC_HOLD_USER_LABEL, IDC_HOLD_USER, SW_HIDE);
        ShowPair(page, IDC_HOLD_PIN_LABEL, IDC_HOLD_PIN, SW_HIDE);
        return;
    }
    const OPTIONHEAD* option = UIGROUP_GetOptions(feature);
    // The PPD's first option is passed over, and the next one takes position 5. The counter also
    // advances for options that are not offered: if the fifth is skipped at position 9, the sixth
    // still gets 10, the number UpdateOutputTo needs to find it again.
    DWORD position = FILE_POSITIONS;
    for (option = option ? NextOption(option) : nullptr; option; option = NextOption(option)) {
        if (!TakesPosition(++position))
            continue;
        // The PPD's translated label is preferred, and the option's plain name stands in when that
        // is missing or empty.
        const char* label = option->translation && option->translation[0] ? option->translation : option->list.name;
        CopyStr2Unicode(text, label, LABEL_CHARS);
        AddItem(combo, text, position);
    }
}

// Turns a destination back into its combo position, the reverse of UpdateOutputTo. If the third
// option's invocation is 32, then n is 2 when it is reached and the answer is 6. When two options
// carry the same number, the first wins.
DWORD SwitchOutputToInt(DWORD outputWord, const PPDOBJ* ppd)
{
    const DWORD destination = outputWord & OUTPUT_DESTINATION_BITS;
    for (DWORD kind = 0; kind < FILE_POSITIONS; ++kind) {
        if (kFileKinds[kind] == destination)
            return kind + 1;
    }
    bool fromOption = false;
    for (DWORD known : kOptionDestinations)
        fromOption = fromOption || known == destination;
    // Leaving the feature null for other values skips the option search and gives 0.
    const UIGROUP* feature = fromOption ? OutputToFeature(ppd) : nullptr;
    const OPTIONHEAD* option = feature ? UIGROUP_GetOptions(feature) : nullptr;
    DWORD n = 1;
    for (option = option ? NextOption(option) : nullptr; option; option = NextOption(option), ++n) {
        if (OptionDestination(option) == destination)
            return FILE_POSITIONS + n;
    }
    return 0;
}

// Expects RememberPosition to have run, since the choice is read from the DEVMODE and not from the
// combo.
void UpdateOutputTo(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    const DWORD position = RememberedPosition(devMode);
    // GetOverlayOutputFile takes an array of exactly 40, so this compiles only while the DEVMODE's
    // file name field has that size.
    WCHAR overlay[OUTPUT_FILE_CHARS + 1] = {};
    // Tested before anything is written, because the lines below already reset the PPD selection.
    if (position == FILE_POSITIONS && !GetOverlayOutputFile(overlay))
        return;
    DWORD destination = OUTPUT_PRINTER;
    UIGROUP* feature = OutputToFeature(uiData->ppd);
    BYTE* selection = feature ? FeatureSelection(uiData, feature) : nullptr;
    // The first option is the default; a file kind or the printer leaves it selected.
    if (selection)
        *selection = 0;
    if (position >= 1 && position < FILE_POSITIONS) {
        destination = kFileKinds[position - 1];
        WCHAR name[OUTPUT_FILE_CHARS + 1] = {};
        GetDlgItemTextW(page, IDC_OUTPUT_FILE, name, int(OUTPUT_FILE_CHARS + 1));
        CopyStringW(devMode.outputTo, name, sizeof(devMode.outputTo) / sizeof(WCHAR));
    } else if (position == FILE_POSITIONS) {
        destination = OUTPUT_OVERLAY_FILE;
        CopyStringW(devMode.outputTo, overlay, sizeof(devMode.outputTo) / sizeof(WCHAR));
    } else if (TakesPosition(position) && selection) {
        // Position minus 4 is the option's index in the whole list, first option included:
        // position 6 is index 2, and the same number becomes the selection.
        const OPTIONHEAD* option =
            reinterpret_cast<const OPTIONHEAD*>(LISTOBJ_FindIndexed(reinterpret_cast<LISTOBJ*>(feature->options),
                                                                    position - FILE_POSITIONS));
        if (option) {
            *selection = BYTE(position - FILE_POSITIONS);
            destination = OptionDestination(option);
        }
    }
    // Only the ten destination bits are replaced; the other option flags in the word stay.
    devMode.optionFlags = (devMode.optionFlags & ~OUTPUT_DESTINATION_BITS) | destination;
    if (!NeedsPin(devMode.optionFlags))
        ClearPin(devMode);
}

// Works from the output word alone and remembers the position it finds, so combo, remembered
// position and destination agree afterwards.
void UpdateFileName(HWND page, BOOL afterChange, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    const DWORD outputWord = devMode.optionFlags;
    const DWORD position = SwitchOutputToInt(outputWord, uiData->ppd);
    RememberPosition(devMode, position);
    SelectPosition(GetDlgItem(page, IDC_OUTPUT_TO), position);
    if (IsHold(outputWord)) {
        ShowWindowByHoldJob(page, 2, NeedsPin(outputWord));
        EnablePair(page, IDC_HOLD_USER_LABEL, IDC_HOLD_USER, TRUE);
        GetHoldPrintJobInfoFromReg(page, uiData);
        return;
    }
    ShowWindowByHoldJob(page, 1, FALSE);
    if (IsFile(outputWord)) {
        WCHAR name[OUTPUT_FILE_CHARS + 1];
        StoredFileName(devMode, name);
        WCHAR overlay[OUTPUT_FILE_CHARS + 1] = {};
        // After the overlay kind the DEVMODE's name field can still hold the overlay's path, which
        // should not appear as a name the user typed.
        if (!afterChange && GetOverlayOutputFile(overlay) && SameText(name, overlay))
            name[0] = 0;
        SetDlgItemTextW(page, IDC_OUTPUT_FILE, name);
        EnablePair(page, IDC_OUTPUT_FILE_LABEL, IDC_OUTPUT_FILE, TRUE);
        return;
    }
    // Reached for the printer, the fax and the overlay file, which take neither a name nor a user.
    SetDlgItemTextW(page, IDC_OUTPUT_FILE, u"");
    SetDlgItemTextW(page, IDC_HOLD_USER, u"");
    EnablePair(page, IDC_OUTPUT_FILE_LABEL, IDC_OUTPUT_FILE, FALSE);
    EnablePair(page, IDC_HOLD_USER_LABEL, IDC_HOLD_USER, FALSE);
}

// The file name and hold user pairs are swapped by visibility, while the PIN pair is only enabled
// or disabled here; InitializeOutputTo is what hides it.
void ShowWindowByHoldJob(HWND page, int kind, BOOL pinNeeded)
{
    const bool hold = kind == 2;
    ShowPair(page, IDC_OUTPUT_FILE_LABEL, IDC_OUTPUT_FILE, hold ? SW_HIDE : SW_SHOW);
    ShowPair(page, IDC_HOLD_USER_LABEL, IDC_HOLD_USER, hold ? SW_SHOW : SW_HIDE);
    // Each edit takes what its DEVMODE field holds, no more.
    if (hold)
        SendDlgItemMessageW(page, IDC_HOLD_USER, EM_LIMITTEXT, HOLD_USER_CHARS, 0);
    else
        SendDlgItemMessageW(page, IDC_OUTPUT_FILE, EM_LIMITTEXT, OUTPUT_FILE_CHARS, 0);
    // Anything but a hold that needs a PIN also empties the edit, so no digits stay behind in a
    // disabled control.
    const BOOL pin = hold && pinNeeded;
    EnablePair(page, IDC_HOLD_PIN_LABEL, IDC_HOLD_PIN, pin);
    if (pin)
        SendDlgItemMessageW(page, IDC_HOLD_PIN, EM_LIMITTEXT, PIN_DIGITS, 0);
    else
        SetDlgItemTextW(page, IDC_HOLD_PIN, u"");
}

void EnableWindowByFax(HWND page, UiData* uiData, BOOL enable)
{
    for (int id : {int(IDC_COPIES), int(IDC_PAPER_SOURCE), int(IDC_PAPER_ADVANCED)})
        EnableWindow(GetDlgItem(page, id), enable);
    const WORD layout = uiData->devMode.pageLayout;
    // For a booklet or poster the two-sided controls are left as they are, so that ending a fax
    // does not enable them under such a layout.
    if (PpdSupportDuplex(uiData->ppd) && layout != PAGE_LAYOUT_BOOKLET && layout != PAGE_LAYOUT_POSTER) {
        for (int id = IDC_TWO_SIDED_FIRST; id <= IDC_TWO_SIDED_LAST; ++id)
            EnableWindow(GetDlgItem(page, id), enable);
    }
    // PPDs name the media type feature by either keyword, and one is enough.
    if (FindFeatureByKeyword(uiData, "MediaType") || FindFeatureByKeyword(uiData, "KWMediaType"))
        EnableWindow(GetDlgItem(page, IDC_MEDIA_TYPE), enable);
}

void GetHoldPrintJobInfoFromReg(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    WCHAR logon[LABEL_CHARS] = {};
    DWORD size = LABEL_CHARS;
    // The size counts characters. On failure the name is made empty, which keeps the PIN from
    // being shown below.
    if (!GetUserNameW(logon, &size))
        logon[0] = 0;
    WCHAR user[HOLD_USER_CHARS + 1];
    StoredHoldUser(devMode, user);
    WCHAR pin[PIN_DIGITS + 1] = {};
    // With no user kept, the logon name becomes the hold user and the PIN edit stays empty, even
    // if the DEVMODE holds digits. The field is cleared first so that nothing old remains behind a
    // shorter name.
    if (!user[0]) {
        std::memset(devMode.holdUserName, 0, sizeof(devMode.holdUserName));
        CopyStringW(devMode.holdUserName, logon, LOGON_NAME_CHARS + 1);
        // Read back so that the edit shows what was really stored, including any shortening.
        StoredHoldUser(devMode, user);
    } else if (logon[0] && SameText(user, logon) && NeedsPin(devMode.optionFlags)) {
        StoredPin(devMode, pin);
    }
    SetDlgItemTextW(page, IDC_HOLD_PIN, pin);
    // The edit has its own copy by now, so the digits are wiped from the stack.
    std::memset(pin, 0, sizeof(pin));
    SetDlgItemTextW(page, IDC_HOLD_USER, user);
}

void SetHoldPrintJobInfoToReg(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    WCHAR user[HOLD_USER_CHARS + 1] = {};
    GetDlgItemTextW(page, IDC_HOLD_USER, user, int(HOLD_USER_CHARS + 1));
    // The user is stored for every hold kind, before the PIN is looked at.
    CopyStringW(devMode.holdUserName, WithoutLeadingSpaces(user), sizeof(devMode.holdUserName) / sizeof(WCHAR));
    if (!NeedsPin(devMode.optionFlags)) {
        ClearPin(devMode);
        return;
    }
    WCHAR pin[PIN_DIGITS + 1] = {};
    GetDlgItemTextW(page, IDC_HOLD_PIN, pin, int(PIN_DIGITS + 1));
    DWORD count = 0;
    bool digits = true;
    for (; pin[count]; ++count)
        digits = digits && pin[count] >= u'0' && pin[count] <= u'9';
    // An empty edit, or one with anything but digits, leaves the stored PIN alone.
    if (count && digits) {
        ClearPin(devMode);
        // Zeros fill the front and the digits follow: for 42, count is 2, so bytes 0 and 1 become
        // '0' and bytes 2 and 3 take the 4 and the 2, giving 0042.
        std::memset(devMode.holdPin, '0', PIN_DIGITS - count);
        for (DWORD i = 0; i < count; ++i)
            devMode.holdPin[PIN_DIGITS - count + i] = CHAR(pin[i]);
    }
    std::memset(pin, 0, sizeof(pin));
}

// Stricter than SetHoldPrintJobInfoToReg, which would pad a short PIN; leaving the page goes
// through this check first.
BOOL ValidatePassword(HWND page)
{
    WCHAR pin[PIN_DIGITS + 1] = {};
    GetDlgItemTextW(page, IDC_HOLD_PIN, pin, int(PIN_DIGITS + 1));
    DWORD count = 0;
    bool digits = true;
    for (; pin[count]; ++count)
        digits = digits && pin[count] >= u'0' && pin[count] <= u'9';
    // Wiped before either error is raised, as only the count and the digit flag are still needed.
    std::memset(pin, 0, sizeof(pin));
    // Length is tested before content, so 12a is refused as too short and 12a4 for its letter.
    if (count < PIN_DIGITS) {
        RefuseAt(page, IDC_HOLD_PIN, SHORT_PIN_ERROR);
        return FALSE;
    }
    if (!digits) {
        RefuseAt(page, IDC_HOLD_PIN, PIN_DIGITS_ERROR);
        return FALSE;
    }
    return TRUE;
}

BOOL LeaveOutputDestination(HWND page, UiData* uiData)
{
    const DWORD outputWord = uiData->devMode.optionFlags;
    // Without a hold there is nothing to check, and without the right to change settings the page
    // may be left with nothing stored.
    if (!IsHold(outputWord) || !uiData->mayChange)
        return TRUE;
    WCHAR user[HOLD_USER_CHARS + 1] = {};
    GetDlgItemTextW(page, IDC_HOLD_USER, user, int(HOLD_USER_CHARS + 1));
    // The user is checked before the PIN, so with both missing the user is reported first.
    if (!WithoutLeadingSpaces(user)[0]) {
        RefuseAt(page, IDC_HOLD_USER, NO_HOLD_USER_ERROR);
        KeepPage(page);
        return FALSE;
    }
    if (NeedsPin(outputWord) && !ValidatePassword(page)) {
        KeepPage(page);
        return FALSE;
    }
    // Reached only when both checks have passed, so a refused page leaves the DEVMODE as it was.
    SetHoldPrintJobInfoToReg(page, uiData);
    return TRUE;
}

BOOL ChangeOutputDestination(HWND page, UiData* uiData)
{
    HWND combo = GetDlgItem(page, IDC_OUTPUT_TO);
    const LRESULT item = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // No item is selected, as after SelectPosition found none for the destination.
    if (item < 0)
        return FALSE;
    // The order matters: the position is remembered, UpdateOutputTo makes it the destination, and
    // UpdateFileName then sets the controls from that destination.
    RememberPosition(uiData->devMode, DWORD(SendMessageW(combo, CB_GETITEMDATA, WPARAM(item), 0)));
    UpdateOutputTo(page, uiData);
    UpdateFileName(page, TRUE, uiData);
    const UIGROUP* feature = OutputToFeature(uiData->ppd);
    BOOL resolved = FALSE;
    if (feature) {
        // The combo's constraint marks are brought up to date before the conflicts are handled and
        // again afterwards, since handling them may change selections.
        UpdateHLV_CBConstraints(page, IDC_OUTPUT_TO, feature, uiData, &uiData->devMode);
        resolved = HandleConstraintConflicts(feature, page, uiData);
        if (resolved) {
            // Clearing the ten bits makes the printer the destination, and UpdateFileName then
            // moves the combo and edits to it.
            uiData->devMode.optionFlags &= ~OUTPUT_DESTINATION_BITS;
            UpdateFileName(page, FALSE, uiData);
        }
        UpdateHLV_CBConstraints(page, IDC_OUTPUT_TO, feature, uiData, &uiData->devMode);
    }
    // Read again from the DEVMODE, because a resolved conflict may have taken the fax away.
    EnableWindowByFax(page, uiData, (uiData->devMode.optionFlags & OUTPUT_DESTINATION_BITS) != OUTPUT_FAX);
    HlvPropSheet_Changed(page, uiData);
    return resolved;
}

BOOL ChangeOutputEdit(HWND page, UiData* uiData, int control)
{
    HWND edit = GetDlgItem(page, control);
    // A disabled edit belongs to no current destination, so a change in it is not the user's.
    if (!edit || !IsWindowEnabled(edit))
        return FALSE;
    const PSDEVMODE& devMode = uiData->devMode;
    // Sized for the file name, the longest of the three texts, so it also holds a user or a PIN.
    WCHAR text[OUTPUT_FILE_CHARS + 1] = {};
    GetDlgItemTextW(page, control, text, int(OUTPUT_FILE_CHARS + 1));
    bool changed = false;
    if (control == IDC_OUTPUT_FILE) {
        WCHAR stored[OUTPUT_FILE_CHARS + 1];
        StoredFileName(devMode, stored);
        // For the overlay kind the edit is empty while the DEVMODE holds the overlay's path, so
        // comparing them would report a change nobody made.
        changed = (devMode.optionFlags & OUTPUT_DESTINATION_BITS) != OUTPUT_OVERLAY_FILE && !SameText(text, stored);
    } else if (control == IDC_HOLD_USER) {
        WCHAR stored[HOLD_USER_CHARS + 1];
        StoredHoldUser(devMode, stored);
        changed = !SameText(text, stored);
    } else if (control == IDC_HOLD_PIN) {
        WCHAR stored[PIN_DIGITS + 1];
        StoredPin(devMode, stored);
        changed = !SameText(text, stored);
        std::memset(stored, 0, sizeof(stored));
    }
    // Wiped for all three edits alike, since it may hold the PIN.
    std::memset(text, 0, sizeof(text));
    if (changed)
        HlvPropSheet_Changed(page, uiData);
    return changed ? TRUE : FALSE;
}
