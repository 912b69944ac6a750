/*
 * Runs a property page that lists personal profiles, and the small name dialog it opens for a new
 * or a renamed one. The window procedures look up a UiPageContext stored on their window, and
 * names and results travel through it: the dialog leaves newProfileName and dialogResult there,
 * and the page reads them once the dialog has closed. Saving takes its values from
 * context->settings, while loading and applying also write to the sheet's own PlugInDevMode,
 * reached through SheetPart. The current profile's name lives only in the text of the kCurrent
 * control, from which the button rule, Activate and Apply read it back.
 */
#include "ProfilesPage.h"

#include <string>

#include "PageHelp.h"
#include "PageTools.h"
#include "PersonalProfiles.h"
#include "PlugInPages.h"
#include "UiPlugIn.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"

namespace {

enum : int {
    kList = 1051,
    kLoad = 1053,
    kSave = 1054,
    kOverwrite = 1055,
    kRename = 1056,
    kDelete = 1057,
    kLoadDefaults = 1062,
    kCurrent = 1020,
    // Shares its number with kCurrent without a clash, because kCurrent is looked up on the page
    // and kNameEdit in the name dialog.
    kNameEdit = 1020,
};
constexpr UINT kConfirmOverwrite = 179, kConfirmDelete = 180, kCaption = 181;
constexpr UINT kEndsInBlank = 192, kReservedName = 213, kForbiddenCharacter = 199, kNameTaken = 183;
constexpr size_t kNameUnits = 128;
constexpr DWORD kAccepted = 1, kCancelled = 2;

void CopyName(WCHAR* to, const std::u16string& name)
{
    // Keeps at most 127 units, so that with the terminator the copy fits a field of kNameUnits; a
    // name of 200 units loses its last 73. The target must have room for 128 units.
    const std::u16string kept = name.substr(0, kNameUnits - 1);
    std::char_traits<char16_t>::copy(to, kept.c_str(), kept.size() + 1);
}

PlugInDevMode* SheetPart(const UiPageContext* context)
{
    return static_cast<PlugInDevMode*>(context->params->pOEMDM);
}

PersonalProfiles ProfilesOf(const UiPageContext* context)
{
    return PersonalProfiles(context->params->hPrinter);
}

std::u16string SelectedProfile(HWND page)
{
    HWND list = GetDlgItem(page, kList);
    return ListItemText(list, SendMessageA(list, LB_GETCURSEL, 0, 0));
}

void ApplyButtonRule(HWND page)
{
    const std::u16string current = ControlText(page, kCurrent);
    const std::u16string defaults = PlugInString(kDefaultProfileString);
    HWND list = GetDlgItem(page, kList);
    EnableControl(page, kSave, TRUE);
    // LB_GETCURSEL gives -1 when nothing is selected. With a selection, the four buttons that act
    // on it are enabled only if it is not the profile already shown as current.
    if (SendMessageA(list, LB_GETCURSEL, 0, 0) >= 0) {
        const BOOL other = SelectedProfile(page) != current;
        for (int id : {kLoad, kOverwrite, kRename, kDelete})
            EnableControl(page, id, other);
    } else {
        // Without a selection there is no entry to rename or delete.
        EnableControl(page, kRename, FALSE);
        EnableControl(page, kDelete, FALSE);
        const BOOL listed = current == defaults && FindExactListItem(list, defaults) >= 0;
        EnableControl(page, kLoad, listed);
        EnableControl(page, kOverwrite, listed);
    }
    EnableControl(page, kLoadDefaults, current != defaults);
    // Moves the focus to the list, so that it does not stay on a button which this rule has just
    // disabled.
    SetFocus(list);
}

void Refresh(HWND page, const UiPageContext* context)
{
    // The order matters: the button rule enables controls, so the lock for a missing permission
    // has to come last or it would be partly undone.
    ApplyButtonRule(page);
    if (context->noPermission)
        DisableAllControls(page);
}

void Initialise(HWND page, UiPageContext* context)
{
    SetControlText(page, kCurrent, PlugInString(kDefaultProfileString));
    HWND list = GetDlgItem(page, kList);
    ProfilesOf(context).FillList(list, PlugInString(kDefaultProfileString).c_str());
    if (const PlugInDevMode* part = SheetPart(context)) {
        // The sheet's profile is selected only if the list still holds it. Otherwise nothing is
        // selected and the page keeps the default name set above.
        const LRESULT found = FindExactListItem(list, part->profileName);
        if (found >= 0) {
            SendMessageA(list, LB_SETCURSEL, WPARAM(found), 0);
            SetControlText(page, kCurrent, part->profileName);
        }
    }
    Refresh(page, context);
}

// The profile's settings become the sheet's, under its name.
void LoadNamed(HWND page, UiPageContext* context, const std::u16string& name)
{
    PlugInDevMode* part = SheetPart(context);
    // A sheet without a plug-in part still gets the profile loaded into the context; just the name
    // and the loaded mark are left out.
    if (part)
        CopyName(part->profileName, name);
    SetControlText(page, kCurrent, name.substr(0, kNameUnits - 1));
    ProfilesOf(context).Load(name.c_str(), context);
    if (part)
        part->profileLoaded = 1;
    TellSheetChanged(page);
}

INT_PTR RunNameDialog(HWND page, UiPageContext* context, DLGPROC procedure)
{
    // Set beforehand, so that a dialog which cannot be created, and thus never writes a result,
    // counts as cancelled.
    context->dialogResult = kCancelled;
    DialogBoxParamA(UiModuleHandle(), MAKEINTRESOURCEA(kProfileNameDialog), page, procedure,
                    reinterpret_cast<LPARAM>(context));
    return context->dialogResult;
}

void SelectAdded(HWND page, const std::u16string& name)
{
    HWND list = GetDlgItem(page, kList);
    // The index the list returns is used for the selection, since a sorted list may insert the
    // name anywhere and not at the end.
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    GrowListExtent(list, name.size());
    SendMessageA(list, LB_SETCURSEL, WPARAM(at), 0);
}

void SaveNew(HWND page, UiPageContext* context)
{
    if (RunNameDialog(page, context, &ProfileNameSaveProc) != kAccepted)
        return;
    const std::u16string name = context->newProfileName;
    ProfilesOf(context).Save(name.c_str(), context->optItems, context->driverItems, context->settings);
    SelectAdded(page, name);
    SetControlText(page, kCurrent, name);
}

bool Confirmed(HWND page, UINT question, const std::u16string& name, UINT icon)
{
    const std::u16string text = FormatString(PlugInString(question), {name});
    const std::u16string caption = PlugInString(kCaption);
    // Anything but Yes, including a message box that fails and returns 0, counts as a refusal.
    return MessageBoxW(page, text.c_str(), caption.c_str(), MB_YESNO | icon) == IDYES;
}

void Overwrite(HWND page, UiPageContext* context)
{
    const std::u16string name = SelectedProfile(page);
    if (name.empty() || !Confirmed(page, kConfirmOverwrite, name, MB_ICONQUESTION))
        return;
    const PersonalProfiles profiles = ProfilesOf(context);
    // The old profile is removed before the new one is saved under the same name. The list needs
    // no change, as its entry stays valid.
    profiles.Delete(name.c_str());
    profiles.Save(name.c_str(), context->optItems, context->driverItems, context->settings);
    SetControlText(page, kCurrent, name);
}

void Rename(HWND page, UiPageContext* context)
{
    HWND list = GetDlgItem(page, kList);
    // Taken before the dialog runs and still right afterwards, because the dialog is modal and the
    // page's list does not change meanwhile.
    const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    const std::u16string old = SelectedProfile(page);
    if (old.empty())
        return;
    // Has to be in the context before the dialog opens: ProfileNameRenameProc shows it as the
    // initial text and compares each edit with it.
    CopyName(context->oldProfileName, old);
    if (RunNameDialog(page, context, &ProfileNameRenameProc) != kAccepted)
        return;
    const std::u16string renamed = context->newProfileName;
    SendMessageA(list, LB_DELETESTRING, WPARAM(selected), 0);
    SelectAdded(page, renamed);
    ProfilesOf(context).Rename(old.c_str(), renamed.c_str());
}

void Delete(HWND page, UiPageContext* context)
{
    const std::u16string name = SelectedProfile(page);
    if (name.empty() || !Confirmed(page, kConfirmDelete, name, 0))
        return;
    ProfilesOf(context).Delete(name.c_str());
    HWND list = GetDlgItem(page, kList);
    SendMessageA(list, LB_DELETESTRING, WPARAM(SendMessageA(list, LB_GETCURSEL, 0, 0)), 0);
    // Selects the first remaining entry; if the list is now empty, the message fails and nothing
    // is selected. The settings are not touched, and the page shows the unknown profile name as
    // current.
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    SetControlText(page, kCurrent, PlugInString(kUnknownProfileString));
}

void Activate(HWND page, UiPageContext* context)
{
    ShowFrameContextHelp(GetParent(page), FALSE);
    if (context->noPermission) {
        DisableAllControls(page);
        return;
    }
    const std::u16string current = ControlText(page, kCurrent);
    const std::u16string unknown = PlugInString(kUnknownProfileString);
    // Other pages may have changed the settings since this one was last shown. If they no longer
    // match the named profile, the page stops showing that name. The unknown name stands for no
    // profile, so it is not looked up.
    if (current != unknown && !ProfilesOf(context).Matches(current.c_str(), *context)) {
        SetControlText(page, kCurrent, unknown);
        SendDlgItemMessageA(page, kList, LB_SETCURSEL, 0, 0);
    }
    ApplyButtonRule(page);
}

void Apply(HWND page, UiPageContext* context)
{
    const std::u16string current = ControlText(page, kCurrent);
    const std::u16string unknown = PlugInString(kUnknownProfileString);
    if (current == unknown)
        CopyName(context->settings.profileName, unknown);
    else if (ProfilesOf(context).Matches(current.c_str(), *context))
        CopyName(context->settings.profileName, current);
    CopySettingsImage(&context->settings, SheetPart(context));
    context->changed = 1;
}

INT_PTR Notice(HWND page, UiPageContext* context, const NMHDR& header)
{
    // The return value only says that the notice was handled; the answer the sheet acts on is
    // given by AnswerNotice. FALSE for PSN_KILLACTIVE lets the user leave the page.
    switch (header.code) {
    case PSN_SETACTIVE: Activate(page, context); AnswerNotice(page, 0); return TRUE;
    case PSN_KILLACTIVE: AnswerNotice(page, FALSE); return TRUE;
    case PSN_APPLY: Apply(page, context); AnswerNotice(page, PSNRET_NOERROR); return TRUE;
    case PSN_HELP: ShowPageHelp(page, context->helpFile); return TRUE;
    default: return FALSE;
    }
}

INT_PTR Command(HWND page, UiPageContext* context, int id, int code)
{
    switch (id) {
    case kList:
        // Other list notices end here without a refresh, among them the focus notice that the
        // refresh itself causes by setting the focus to the list.
        if (code != LBN_SELCHANGE)
            return TRUE;
        break;
    case kLoad: {
        const std::u16string name = SelectedProfile(page);
        if (!name.empty())
            LoadNamed(page, context, name);
        break;
    }
    case kSave: SaveNew(page, context); break;
    case kOverwrite: Overwrite(page, context); break;
    case kRename: Rename(page, context); break;
    case kDelete: Delete(page, context); break;
    case kLoadDefaults: LoadNamed(page, context, PlugInString(kDefaultProfileString)); break;
    default: return TRUE;
    }
    Refresh(page, context);
    return TRUE;
}

// The checks of a typed name, each failure shown; whether one failed.
bool NameRefused(HWND dialog, UiPageContext* context, const std::u16string& name)
{
    const std::u16string defaults = PlugInString(kDefaultProfileString);
    const std::u16string unknown = PlugInString(kUnknownProfileString);
    // Checked in a fixed order, and the first failure alone is reported: "Draft " is refused for
    // its ending before anything else is tested.
    if (!name.empty() && (name.back() == u' ' || name.back() == u'\t')) {
        ShowError(dialog, kEndsInBlank, kNameEdit, kCaption);
        return true;
    }
    if (SameNameIgnoringCase(name, defaults) || SameNameIgnoringCase(name, unknown)) {
        ShowErrorText(dialog, FormatString(PlugInString(kReservedName), {defaults, unknown}), kNameEdit, kCaption);
        return true;
    }
    if (name.find_first_of(u"./\\") != std::u16string::npos || !IsSafeRegistryName(name)) {
        ShowError(dialog, kForbiddenCharacter, kNameEdit, kCaption);
        return true;
    }
    // Comes last, so that only names free of separators and forbidden characters are used to look
    // up a profile.
    if (ProfilesOf(context).Exists(name.c_str())) {
        ShowErrorText(dialog, FormatString(PlugInString(kNameTaken), {name}), kNameEdit, kCaption);
        return true;
    }
    return false;
}

UiPageContext* BeginNameDialog(HWND dialog, LPARAM lParam)
{
    auto* context = reinterpret_cast<UiPageContext*>(lParam);
    // A context without params is stored as null, so the later messages of the dialog are left
    // unhandled instead of reaching code that reads params.
    if (context && !context->params)
        context = nullptr;
    StoreContext(dialog, context);
    // Limits typing to 127 units, the most CopyName keeps, so an accepted name is not cut.
    SendDlgItemMessageA(dialog, kNameEdit, EM_LIMITTEXT, kNameUnits - 1, 0);
    EnableControl(dialog, IDOK, FALSE);
    return context;
}

INT_PTR NameDialogEnd(HWND dialog, UiPageContext* context, int id)
{
    if (id == IDOK) {
        const std::u16string name = ControlText(dialog, kNameEdit);
        // A refused name leaves the dialog open with its text, so the user can correct it.
        if (NameRefused(dialog, context, name))
            return TRUE;
        CopyName(context->newProfileName, WithoutTrailingBlanks(name));
        context->dialogResult = kAccepted;
        EndDialog(dialog, IDOK);
    } else if (id == IDCANCEL) {
        context->dialogResult = kCancelled;
        EndDialog(dialog, IDCANCEL);
    }
    return TRUE;
}

}

INT_PTR CALLBACK ProfilesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        auto* context = sheetPage ? reinterpret_cast<UiPageContext*>(sheetPage->lParam) : nullptr;
        if (context && !context->params)
            context = nullptr;
        StoreContext(page, context);
        if (context)
            Initialise(page, context);
        return TRUE;
    }
    UiPageContext* context = StoredContext(page);
    if (!context)
        return FALSE;
    if (message == WM_NOTIFY)
        return Notice(page, context, *reinterpret_cast<const NMHDR*>(lParam));
    if (message == WM_COMMAND)
        return Command(page, context, LOWORD(wParam), HIWORD(wParam));
    return FALSE;
}

INT_PTR CALLBACK ProfileNameSaveProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        BeginNameDialog(dialog, lParam);
        return TRUE;
    }
    UiPageContext* context = StoredContext(dialog);
    if (!context || message != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wParam);
    if (id == kNameEdit && HIWORD(wParam) == EN_CHANGE)
        EnableControl(dialog, IDOK, !IsBlank(ControlText(dialog, kNameEdit)));
    // Edit notices pass through here too; their id is neither IDOK nor IDCANCEL, so they end
    // nothing.
    return NameDialogEnd(dialog, context, id);
}

INT_PTR CALLBACK ProfileNameRenameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (UiPageContext* context = BeginNameDialog(dialog, lParam)) {
            SetDlgItemTextW(dialog, kNameEdit, context->oldProfileName);
            // Setting the text can itself raise an edit notice, so OK is switched off after it;
            // the unchanged old name is not acceptable.
            EnableControl(dialog, IDOK, FALSE);
            SetFocus(GetDlgItem(dialog, kNameEdit));
            // FALSE tells the dialog manager to keep the focus set above instead of choosing a
            // control itself.
            return FALSE;
        }
        return TRUE;
    }
    UiPageContext* context = StoredContext(dialog);
    if (!context || message != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wParam);
    if (id == kNameEdit && (HIWORD(wParam) == EN_UPDATE || HIWORD(wParam) == EN_CHANGE)) {
        const std::u16string typed = WithoutTrailingBlanks(ControlText(dialog, kNameEdit));
        CopyName(context->newProfileName, typed);
        // OK needs a name that differs by more than case or trailing blanks: with "Draft" as the
        // old name, "DRAFT" and "Draft " both keep it disabled.
        EnableControl(dialog, IDOK, !IsBlank(typed) && !SameNameIgnoringCase(typed, context->oldProfileName));
    }
    return NameDialogEnd(dialog, context, id);
}
