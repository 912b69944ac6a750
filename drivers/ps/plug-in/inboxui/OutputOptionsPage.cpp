/*
 * Runs the property page where the user picks a job type and fills in its fax or hold details, and
 * the dialog that edits the fax cover page. Fill loads the controls from the context's settings
 * and from values remembered for the user, each time the page becomes active. On leaving, the
 * input is checked and then stored into those settings; on apply it is stored into the driver's
 * private data. The page and the dialog share the context's coverScratch: the dialog changes only
 * this copy, which reaches the fax settings when the page is stored with the cover box ticked.
 */
#include "OutputOptionsPage.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "CoreFeatures.h"
#include "PlugInPages.h"
#include "PlugInSettings.h"
#include "UiPageContext.h"
#include "UiPlugIn.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/win32/SystemVersion.h"

namespace {

enum PageControl : int {
    JobList = 1084,
    UserLabel = 1087,
    UserEdit = 1085,
    PinLabel = 1088,
    PinEdit = 1086,
    KeepJobsCheck = 1211,
    FaxGroup = 1138,
    RecipientLabel = 1142,
    RecipientEdit = 1124,
    FaxNumberLabel = 1136,
    FaxNumberEdit = 1137,
    StationLabel = 1120,
    StationEdit = 1121,
    ResolutionLabel = 1139,
    ResolutionList = 1122,
    CoverCheck = 1141,
    CoverButton = 1140,
};

// These controls are shown, hidden and enabled as a group; EnableForJobType then narrows the state
// of CoverButton.
const int kFaxControls[] = {FaxGroup,       RecipientLabel, RecipientEdit, FaxNumberLabel, FaxNumberEdit, StationLabel,
                            StationEdit,    ResolutionLabel, ResolutionList, CoverCheck,    CoverButton};
const int kHoldControls[] = {UserLabel, UserEdit, PinLabel, PinEdit};

// Each job type's list text; the list offers them in this order as far as
// the printer has them, the file types never.
enum Offered { Always, WithFaxCard, WithHold, Never };
struct TJobTypeText {
    DWORD jobType;
    UINT string;
    Offered offered;
};
// The first entry must stay the printer's, since SelectJobType falls back to it for an unknown job
// type.
const TJobTypeText kJobTypes[] = {
    {JobPrinter, 58, Always},        {JobFax, 59, WithFaxCard},  {JobConfidential, 60, WithHold},
    {JobDeferred, 61, WithHold},     {JobRepeat, 62, WithHold},  {JobVerify, 63, WithHold},
    {JobFile, 64, Never},            {JobEpsFile, 65, Never},
};

constexpr UINT kFineResolutionString = 78;
// The unit limits count characters without the terminator; Text adds room for it.
constexpr int kUserNameUnits = 24;
constexpr int kPinUnits = 4;
constexpr int kFaxFieldUnits = 127;

// What the printer's description offers the page.
struct TOutputFeatures {
    bool faxCard;
    bool hold;
    bool keepPrevious;
};

// Asks the core afresh on each call. An option that cannot be read comes back empty, which does
// not match "True" and so counts as no fax card.
TOutputFeatures FeaturesOf(const UiPageContext* context)
{
    POEMUIOBJ object = context->params ? context->params->poemuiobj : nullptr;
    return TOutputFeatures{::strcasecmp(CurrentOption(context->core, object, "FaxCard").c_str(), "True") == 0,
                           FeatureDefined(context->core, object, "HasPrintandHold"),
                           FeatureDefined(context->core, object, "HasKeepPreviousPHJobs")};
}

bool Offers(const TOutputFeatures& features, Offered offered)
{
    switch (offered) {
    case Always: return true;
    case WithFaxCard: return features.faxCard;
    case WithHold: return features.hold;
    default: return false;
    }
}

// Tests a range of values, so the hold types must stay together in the numbering: any value
// between JobConfidential and JobVerify is treated as one.
bool IsHoldType(DWORD jobType)
{
    return jobType >= JobConfidential && jobType <= JobVerify;
}

void Enable(HWND page, int id, bool enable)
{
    EnableWindow(GetDlgItem(page, id), enable ? TRUE : FALSE);
}

void Show(HWND page, int id, bool show)
{
    ShowWindow(GetDlgItem(page, id), show ? SW_SHOW : SW_HIDE);
}

bool Checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

// The buffer has one unit more than asked for, 5 for a 4-digit PIN, because the call counts the
// terminator. The result is then cut to the length reported, and is empty when nothing was read.
std::u16string Text(HWND page, int id, int units)
{
    std::u16string buffer(size_t(units) + 1, u'\0');
    const UINT length = GetDlgItemTextW(page, id, buffer.data(), units + 1);
    buffer.resize(length);
    return buffer;
}

void SetText(HWND page, int id, LPCWSTR text, int limit)
{
    // The limit holds back typing only; the text set next is not shortened by it.
    SendDlgItemMessageW(page, id, EM_LIMITTEXT, WPARAM(limit), 0);
    SetDlgItemTextW(page, id, text);
}

// The text into a field of the given units, cut to leave its terminator.
template <size_t N> void Store(WCHAR (&field)[N], const std::u16string& text)
{
    // Clearing first removes the tail of a longer earlier value and supplies the terminator after
    // the copy.
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, text.data(), std::min(text.size(), N - 1) * sizeof(WCHAR));
}

// Empty text counts as blank too, as does text of spaces and tabs alone.
bool Blank(const std::u16string& text)
{
    return text.find_first_not_of(u" \t") == std::u16string::npos;
}

// The job type of the list's selection; 0 with none.
DWORD SelectedJobType(HWND page)
{
    const LRESULT selected = SendDlgItemMessageW(page, JobList, LB_GETCURSEL, 0, 0);
    // No selection is read as the printer's type; this is the case after SelectJobType meets a
    // file type, which the list does not offer.
    if (selected == LB_ERR)
        return JobPrinter;
    return DWORD(SendDlgItemMessageW(page, JobList, LB_GETITEMDATA, WPARAM(selected), 0));
}

void EnableForJobType(HWND page, DWORD jobType)
{
    const bool fax = jobType == JobFax;
    for (int id : kFaxControls)
        Enable(page, id, fax);
    // Must follow the loop, which enables the button for any fax job; it stays enabled only if a
    // cover page is also ticked.
    Enable(page, CoverButton, fax && Checked(page, CoverCheck));
    const bool hold = IsHoldType(jobType);
    Enable(page, UserLabel, hold);
    Enable(page, UserEdit, hold);
    Enable(page, KeepJobsCheck, hold);
    // Of the hold types, only the confidential one takes a PIN.
    Enable(page, PinLabel, jobType == JobConfidential);
    Enable(page, PinEdit, jobType == JobConfidential);
}

void AddJobTypes(HWND page, const TOutputFeatures& features)
{
    for (const TJobTypeText& type : kJobTypes) {
        if (!Offers(features, type.offered))
            continue;
        const std::u16string text = PlugInString(type.string);
        const LRESULT index = SendDlgItemMessageW(page, JobList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The job type travels with the item, so SelectedJobType does not depend on the item's
        // position. A negative index is an error, and then there is no item to attach it to.
        if (index >= 0)
            SendDlgItemMessageW(page, JobList, LB_SETITEMDATA, WPARAM(index), LPARAM(type.jobType));
    }
}

// The item whose text begins with the job type's own; a job type the page
// does not know is the printer's.
void SelectJobType(HWND page, PlugInDevMode* image)
{
    const TJobTypeText* known = nullptr;
    for (const TJobTypeText& type : kJobTypes)
        if (type.jobType == image->jobType)
            known = &type;
    if (!known) {
        // The settings themselves are corrected, so Fill's later use of the job type agrees with
        // the list.
        image->jobType = JobPrinter;
        known = &kJobTypes[0];
    }
    LRESULT index = LB_ERR;
    if (known->offered != Never) {
        const std::u16string text = PlugInString(known->string);
        // Starting at -1 searches the list from the top. A known type that the printer does not
        // offer is not found, and the LB_ERR passed on below clears the selection.
        index = SendDlgItemMessageW(page, JobList, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendDlgItemMessageW(page, JobList, LB_SETCURSEL, WPARAM(index), 0);
}

// Chooses one source, the remembered fax or the job's own, and takes every value from it,
// including the cover details. The initial flag guards the resolution entry, which would otherwise
// be added again each time the page becomes active.
void FillFax(HWND page, UiPageContext* context, bool initial)
{
    const PlugInSettings settings(context->params->hPrinter);
    const PlugInFaxInfo* source = &context->settings.fax;
    // The last fax of this user and driver wins over the job's own when it
    // names someone.
    if (settings.ReadFaxInfo(&context->storedFax) &&
        (context->storedFax.faxNumber[0] != 0 || context->storedFax.recipientName[0] != 0))
        source = &context->storedFax;
    SetText(page, RecipientEdit, source->recipientName, 45);
    SetText(page, FaxNumberEdit, source->faxNumber, 60);
    SetText(page, StationEdit, source->stationId, 24);
    if (initial) {
        const std::u16string fine = PlugInString(kFineResolutionString);
        SendDlgItemMessageW(page, ResolutionList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fine.c_str()));
    }
    // The list has a single entry, standing for resolution 0; any other value leaves it
    // unselected.
    SendDlgItemMessageW(page, ResolutionList, CB_SETCURSEL, source->resolution == 0 ? 0 : WPARAM(-1), 0);
    CheckDlgButton(page, CoverCheck, source->coverPage ? BST_CHECKED : BST_UNCHECKED);
    // Loads the cover part of the chosen source for the dialog to edit. This replaces what the
    // scratch held, so it happens on every activation of a page with a fax card.
    std::memcpy(context->coverScratch, reinterpret_cast<const BYTE*>(source) + kCoverPageOffset, kCoverPageBytes);
}

std::u16string LogonName()
{
    WCHAR name[257] = {};
    DWORD size = 257;
    return GetUserNameW(name, &size) ? std::u16string(name) : std::u16string();
}

// The user name comes from the first source that has one: the name last used, then the job's own,
// then the logon name cut to 24 units. The PIN is shown only when the job is already confidential.
void FillHold(HWND page, const UiPageContext* context)
{
    const PlugInDevMode& image = context->settings;
    SetText(page, PinEdit, image.jobType == JobConfidential ? image.pin : u"", kPinUnits);
    WCHAR last[kUserNameUnits + 1] = {};
    std::u16string user;
    if (PlugInSettings(context->params->hPrinter).ReadLastUserName(last) && last[0] != 0)
        user = last;
    else if (image.holdUserName[0] != 0)
        user = image.holdUserName;
    else
        user = LogonName().substr(0, kUserNameUnits);
    SetText(page, UserEdit, user.c_str(), kUserNameUnits);
}

// The order matters: SelectJobType may replace the job type that EnableForJobType reads at the
// end, and FillFax must have set the cover check box before the cover button's state is worked out
// from it.
void Fill(HWND page, UiPageContext* context, bool initial)
{
    const TOutputFeatures features = FeaturesOf(context);
    if (initial)
        AddJobTypes(page, features);
    SelectJobType(page, &context->settings);
    if (features.faxCard)
        FillFax(page, context, initial);
    for (int id : kFaxControls)
        Show(page, id, features.faxCard);
    if (features.hold)
        FillHold(page, context);
    for (int id : kHoldControls)
        Show(page, id, features.hold);
    // Keeping earlier jobs is a printer feature of its own, so this box is shown apart from the
    // other hold controls.
    Show(page, KeepJobsCheck, features.keepPrevious);
    CheckDlgButton(page, KeepJobsCheck, context->settings.keepHeldJobs ? BST_CHECKED : BST_UNCHECKED);
    EnableForJobType(page, context->settings.jobType);
}

// The control to look at again and the message saying why; none when the
// page may be left.
struct TRefusal {
    UINT message;
    int control;
};

// Stops at the first problem, and a message of 0 means there was none. Only the fields that the
// selected job type uses are looked at, so leftovers in disabled controls do not hold the user on
// the page.
TRefusal Check(HWND page, const UiPageContext* context)
{
    const DWORD jobType = SelectedJobType(page);
    if (IsHoldType(jobType)) {
        const std::u16string user = Text(page, UserEdit, kUserNameUnits);
        if (Blank(user))
            return {80, UserEdit};
        if (user.find(u'"') != std::u16string::npos)
            return {155, UserEdit};
    }
    if (jobType == JobConfidential) {
        const std::u16string pin = Text(page, PinEdit, kPinUnits);
        // The PIN must be exactly four digits: "123" is refused here with message 79, and "12a4"
        // by the loop below with message 66.
        if (pin.size() != size_t(kPinUnits))
            return {79, PinEdit};
        for (char16_t unit : pin)
            if (unit < u'0' || unit > u'9')
                return {66, PinEdit};
    }
    // Without a fax card the fax controls are hidden, so the user could not correct them and they
    // are not checked.
    if (jobType == JobFax && FeaturesOf(context).faxCard) {
        const struct {
            int control;
            UINT message;
        } required[] = {{RecipientEdit, 82}, {FaxNumberEdit, 158}, {StationEdit, 151}};
        for (const auto& field : required)
            if (Blank(Text(page, field.control, kFaxFieldUnits)))
                return {field.message, field.control};
        PlugInFaxInfo cover;
        // Fills only the cover part of the structure, which must therefore include coverParts; the
        // fields before the offset do not come from the page.
        std::memcpy(reinterpret_cast<BYTE*>(&cover) + kCoverPageOffset, context->coverScratch, kCoverPageBytes);
        if (Checked(page, CoverCheck) && (cover.coverParts & 7) == 0)
            return {150, StationEdit};
    }
    return {0, 0};
}

// Serves both the context's settings on leaving the page and the driver's data on apply. Details
// of job types other than the selected one keep their earlier values. The user name and the fax
// are also remembered through PlugInSettings, where FillHold and FillFax look first the next time.
void StoreInto(HWND page, const UiPageContext* context, PlugInDevMode* part)
{
    const DWORD jobType = SelectedJobType(page);
    part->jobType = jobType;
    const PlugInSettings settings(context->params->hPrinter);
    if (jobType == JobConfidential)
        Store(part->pin, Text(page, PinEdit, kPinUnits));
    if (IsHoldType(jobType)) {
        Store(part->holdUserName, Text(page, UserEdit, kUserNameUnits));
        settings.WriteLastUserName(part->holdUserName);
        part->keepHeldJobs = Checked(page, KeepJobsCheck) ? 1 : 0;
    }
    if (jobType == JobFax) {
        Store(part->fax.recipientName, Text(page, RecipientEdit, kFaxFieldUnits));
        Store(part->fax.faxNumber, Text(page, FaxNumberEdit, kFaxFieldUnits));
        Store(part->fax.stationId, Text(page, StationEdit, kFaxFieldUnits));
        part->fax.coverPage = Checked(page, CoverCheck) ? 1 : 0;
        // With the box unticked, the cover details already in the fax settings stay as they were.
        if (part->fax.coverPage)
            std::memcpy(reinterpret_cast<BYTE*>(&part->fax) + kCoverPageOffset, context->coverScratch, kCoverPageBytes);
        // With no entry selected, the stored resolution is left alone, so a value the list cannot
        // show survives.
        if (SendDlgItemMessageW(page, ResolutionList, CB_GETCURSEL, 0, 0) == 0)
            part->fax.resolution = 0;
        settings.WriteFaxInfo(&part->fax);
    }
}

// Answering TRUE to the notice keeps the page active, with the focus on the field to correct;
// nothing is stored in that case. FALSE lets the sheet move on.
void LeavePage(HWND page, UiPageContext* context)
{
    const TRefusal refusal = Check(page, context);
    if (refusal.message != 0) {
        MessageBoxW(page, PlugInString(refusal.message).c_str(), nullptr, MB_ICONERROR);
        SetFocus(GetDlgItem(page, refusal.control));
        AnswerNotice(page, TRUE);
        return;
    }
    StoreInto(page, context, &context->settings);
    AnswerNotice(page, FALSE);
}

void Command(HWND page, UiPageContext* context, WORD id, WORD code)
{
    if (id == JobList) {
        if (code == LBN_SELCHANGE) {
            EnableForJobType(page, SelectedJobType(page));
            TellSheetChanged(page);
        }
        return;
    }
    if (id == CoverCheck) {
        Enable(page, CoverButton, Checked(page, CoverCheck));
        return;
    }
    if (id == CoverButton) {
        // The call is modal, and OK changes only the context's scratch copy; StoreInto later
        // carries it into the settings.
        DialogBoxParamA(UiModuleHandle(), MAKEINTRESOURCEA(130), page, &CoverPageDialogProc,
                        reinterpret_cast<LPARAM>(context));
        return;
    }
    if (code == BN_CLICKED || code == EN_CHANGE)
        TellSheetChanged(page);
}

// The cover-page dialog's controls and the scratch fields they edit.
enum CoverControl : int {
    RecipientPart = 1132,
    SenderPart = 1134,
    CommentsPart = 1135,
    CommentsGroup = 1149,
    CommentsEdit = 1130,
};

struct TSenderField {
    int label;
    int edit;
    size_t offset;
    int units;
};
// Each units value must be one less than its array's size, because AcceptCoverDialog clears units
// + 1 characters and copies up to units with no other bound. For 127 that is 128 characters, or
// 256 bytes; a larger number here would overwrite the next field.
const TSenderField kSenderFields[] = {
    {1143, 1125, offsetof(PlugInFaxInfo, senderName), 127},
    {1144, 1126, offsetof(PlugInFaxInfo, senderCompany), 127},
    {1145, 1127, offsetof(PlugInFaxInfo, senderAddress), 255},
    {1148, 1123, offsetof(PlugInFaxInfo, senderFax), 63},
    {1146, 1128, offsetof(PlugInFaxInfo, senderPhone), 63},
    {1147, 1129, offsetof(PlugInFaxInfo, senderMail), 63},
};
// Typing is limited to 45 units although the fields hold more, and a longer stored value is still
// read back in full.
constexpr int kSenderTyped = 45;
constexpr int kCommentsUnits = 1023;

WCHAR* Field(PlugInFaxInfo* fax, size_t offset)
{
    return reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(fax) + offset);
}

// OK needs at least one section ticked, the same rule by which Check refuses a ticked cover page
// without sections.
void EnableCoverParts(HWND dialog)
{
    const bool sender = Checked(dialog, SenderPart);
    for (const TSenderField& field : kSenderFields) {
        Enable(dialog, field.label, sender);
        Enable(dialog, field.edit, sender);
    }
    const bool comments = Checked(dialog, CommentsPart);
    Enable(dialog, CommentsGroup, comments);
    Enable(dialog, CommentsEdit, comments);
    Enable(dialog, IDOK, Checked(dialog, RecipientPart) || sender || comments);
}

void FillCoverDialog(HWND dialog, const UiPageContext* context)
{
    PlugInFaxInfo cover;
    std::memcpy(reinterpret_cast<BYTE*>(&cover) + kCoverPageOffset, context->coverScratch, kCoverPageBytes);
    CheckDlgButton(dialog, RecipientPart, (cover.coverParts & 1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, SenderPart, (cover.coverParts & 2) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, CommentsPart, (cover.coverParts & 4) ? BST_CHECKED : BST_UNCHECKED);
    for (const TSenderField& field : kSenderFields)
        SetText(dialog, field.edit, Field(&cover, field.offset), kSenderTyped);
    SetText(dialog, CommentsEdit, cover.comments, kCommentsUnits);
    EnableCoverParts(dialog);
}

// Starts from the current scratch copy, so unticking a section clears its bit but keeps its text
// for later. With parts = 7 and only the sender unticked, the result is 5.
void AcceptCoverDialog(HWND dialog, UiPageContext* context)
{
    PlugInFaxInfo cover;
    std::memcpy(reinterpret_cast<BYTE*>(&cover) + kCoverPageOffset, context->coverScratch, kCoverPageBytes);
    DWORD parts = cover.coverParts;
    if (Checked(dialog, SenderPart)) {
        parts |= 2;
        for (const TSenderField& field : kSenderFields) {
            const std::u16string text = Text(dialog, field.edit, field.units);
            WCHAR* target = Field(&cover, field.offset);
            std::memset(target, 0, size_t(field.units + 1) * sizeof(WCHAR));
            // No cut is needed here, since Text returns at most field.units characters; the
            // cleared unit after them is the terminator.
            std::memcpy(target, text.data(), text.size() * sizeof(WCHAR));
        }
    } else {
        parts &= ~DWORD(2);
    }
    parts = Checked(dialog, RecipientPart) ? (parts | 1) : (parts & ~DWORD(1));
    if (Checked(dialog, CommentsPart)) {
        parts |= 4;
        Store(cover.comments, Text(dialog, CommentsEdit, kCommentsUnits));
    } else {
        parts &= ~DWORD(4);
    }
    cover.coverParts = parts;
    std::memcpy(context->coverScratch, reinterpret_cast<const BYTE*>(&cover) + kCoverPageOffset, kCoverPageBytes);
}

}

// Leaving and applying return at once, with their answers set through AnswerNotice, while
// activation refills the page and then still goes through SharedConduct. Until a context with
// params is attached, notices and commands take that shared path as well.
INT_PTR CALLBACK OutputOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    UiPageContext* context = StoredContext(page);
    if (message == WM_NOTIFY && context && context->params) {
        switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
        case PSN_SETACTIVE: Fill(page, context, false); break;
        case PSN_KILLACTIVE: LeavePage(page, context); return TRUE;
        case PSN_APPLY:
            // Stores without checking again; the checks belong to PSN_KILLACTIVE. The driver's
            // data may be absent, and then there is nothing to write to.
            if (context->params->pOEMDM)
                StoreInto(page, context, static_cast<PlugInDevMode*>(context->params->pOEMDM));
            AnswerNotice(page, PSNRET_NOERROR);
            return TRUE;
        default: break;
        }
    }
    if (message == WM_COMMAND && context && context->params) {
        Command(page, context, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    UiPageContext* initialised = nullptr;
    if (!SharedConduct(page, message, lParam, FrameHelpOff, &initialised))
        return FALSE;
    if (initialised && initialised->params) {
        // The only call with initial set, so the lists get their entries once. ApplyPermission
        // comes after it because Fill itself enables and disables controls.
        Fill(page, initialised, true);
        ApplyPermission(page, initialised);
    }
    return TRUE;
}

// The context arrives with WM_INITDIALOG and is kept in DWLP_USER for later commands; messages
// before that find null and are left unhandled. Cancel closes the dialog without touching the
// scratch copy.
INT_PTR CALLBACK CoverPageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (lParam)
            FillCoverDialog(dialog, reinterpret_cast<UiPageContext*>(lParam));
        return TRUE;
    }
    auto* context = reinterpret_cast<UiPageContext*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (message != WM_COMMAND || !context)
        return FALSE;
    switch (LOWORD(wParam)) {
    case RecipientPart:
    case SenderPart:
    case CommentsPart: EnableCoverParts(dialog); return TRUE;
    case IDOK:
        AcceptCoverDialog(dialog, context);
        EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
    }
}
