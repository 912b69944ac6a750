#pragma once
// The fax dialog of a job sent to fax: the recipient's name and number, the
// sender, an option of the fax list and whether a cover page goes first,
// answered into the fax block of the job's PSDEVMODE and kept in the user's
// printer key for the next fax; the cover page dialog it opens edits which
// sections the cover page shows and the sender's texts and comment.
#include "PsDevMode.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_FAX = 3066,
    IDC_FAX_RECIPIENT_GROUP = 3050,
    IDC_FAX_RECIPIENT_LABEL = 3051,
    IDC_FAX_RECIPIENT = 3052,
    IDC_FAX_NUMBER_LABEL = 3053,
    IDC_FAX_NUMBER = 3054,
    IDC_FAX_SENDER_GROUP = 3055,
    IDC_FAX_SENDER_LABEL = 3056,
    IDC_FAX_SENDER = 3057,
    IDC_FAX_OPTIONS_GROUP = 3058,
    IDC_FAX_OPTION_LABEL = 3059,
    IDC_FAX_OPTION = 3060,
    IDC_FAX_COVER = 3061,
    IDC_FAX_COVER_PAGE = 3062,
    IDC_FAX_SEND = 3063,
    IDC_FAX_CANCEL_JOB = 3064,
    IDC_FAX_NOTE = 3065,
    IDC_FAX_SENDING = 3067,
};
// The cover page dialog's template, by name.
#define IDD_FAX_MORE_COVER u"IDD_FAX_MORE_COVER_DLG"
enum : int {
    IDC_COVER_RECIPIENT_GROUP = 3070,
    IDC_COVER_RECIPIENT = 3071,
    IDC_COVER_SENDER_GROUP = 3072,
    IDC_COVER_SENDER = 3073,
    // Each of the sender's six texts follows its label.
    IDC_COVER_NAME = 3075,
    IDC_COVER_COMPANY = 3077,
    IDC_COVER_DEPARTMENT = 3079,
    IDC_COVER_FAX_NUMBER = 3081,
    IDC_COVER_TELEPHONE = 3083,
    IDC_COVER_EMAIL = 3085,
    IDC_COVER_COMMENT_GROUP = 3086,
    IDC_COVER_COMMENT_ON = 3087,
    IDC_COVER_COMMENT = 3088,
};
enum : UINT {
    IDS_FAX_TITLE = 564,
    IDS_FAX_OPTION_FIRST = 1550,
    IDS_FAX_NO_SENDER = 1573,
};
// The driver errors of entries the dialog refuses.
enum : int { FAX_ERROR_NO_RECIPIENT = 1580, FAX_ERROR_NUMBER = 1581 };

// The parameter is the job's UiData; ends with IDC_FAX_SEND, or with
// IDC_FAX_CANCEL_JOB (also for the close box), which cancels the job.
INT_PTR CALLBACK fnFaxDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// TRUE when the entries may be sent; otherwise the user was told what to
// correct and the focus is on it.
BOOL UpdateFaxInfo(HWND dialog);
// The entries into the DEVMODE's fax block, and the block into "FaxInfo".
void SaveFaxInfoToDevmode(HWND dialog, PSDEVMODE* devMode, HANDLE printer);

// The parameter is the job's UiData; ends with IDOK after the sections
// went into the DEVMODE's cover page flags and the texts into
// "CoverPageInfo", or IDCANCEL.
INT_PTR CALLBACK fnFaxMoreCoverDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// "CoverPageInfo" into the cover page dialog's texts, all empty without one.
void GetCoverInfo(HWND dialog, HANDLE printer);
// The dialog's texts into "CoverPageInfo", the comment's word wraps kept as
// the line breaks the user saw.
void SetCoverInfo(HWND dialog, HANDLE printer);
