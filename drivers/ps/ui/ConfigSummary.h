#pragma once
// The job summary shown before a document prints: the job's settings in
// rows, the page preview and the printer picture, read only; the user
// prints the job or cancels it, and may switch the summary off for the
// next jobs.
#include "PsDevMode.h"
#include "UiData.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_CONFIG_SUMMARY = 3046,
    IDC_SUMMARY_TEXT_LABEL = 3010,
    IDC_SUMMARY_TEXT = 3011,
    IDC_SUMMARY_SWITCH = 3012,
    IDC_SUMMARY_JOB_GROUP = 3013,
    IDC_SUMMARY_PAPER_GROUP = 3014,
    IDC_SUMMARY_RESOLUTION_LABEL = 3015,
    IDC_SUMMARY_RESOLUTION = 3016,
    IDC_SUMMARY_NOTE = 3017,
    IDC_SUMMARY_COPIES_LABEL = 3018,
    IDC_SUMMARY_COPIES = 3019,
    IDC_SUMMARY_MEDIA_LABEL = 3020,
    IDC_SUMMARY_MEDIA = 3021,
    IDC_SUMMARY_DUPLEX_LABEL = 3022,
    IDC_SUMMARY_DUPLEX = 3023,
    IDC_SUMMARY_SOURCE_LABEL = 3024,
    IDC_SUMMARY_SOURCE = 3025,
    IDC_SUMMARY_BIN_LABEL = 3026,
    IDC_SUMMARY_BIN = 3027,
    IDC_SUMMARY_EXTRAS_GROUP = 3028,
    IDC_SUMMARY_OVERLAY_LABEL = 3029,
    IDC_SUMMARY_OVERLAY_NONE = 3030,
    IDC_SUMMARY_OVERLAY_FIRST_LABEL = 3031,
    IDC_SUMMARY_OVERLAY_SECOND_LABEL = 3032,
    IDC_SUMMARY_OVERLAY_FIRST = 3033,
    IDC_SUMMARY_OVERLAY_SECOND = 3034,
    IDC_SUMMARY_STEXT_LABEL = 3035,
    IDC_SUMMARY_STEXT_NONE = 3036,
    IDC_SUMMARY_STEXT_FIRST_LABEL = 3037,
    IDC_SUMMARY_STEXT_SECOND_LABEL = 3038,
    IDC_SUMMARY_STEXT_FIRST = 3039,
    IDC_SUMMARY_STEXT_SECOND = 3040,
    IDC_SUMMARY_LAYOUT_LABEL = 3041,
    IDC_SUMMARY_LAYOUT = 3042,
    IDC_SUMMARY_LAST_FIRST = 3043,
    IDC_SUMMARY_CANCEL_JOB = 3044,
    IDC_SUMMARY_PRINT = 3045,
};

// The rows InitPaperSource fills.
enum : int { SUMMARY_PAPER_SOURCE = 1, SUMMARY_OUTPUT_BIN = 2 };

// The dialog's parameter is the job's UiData; it ends with
// IDC_SUMMARY_PRINT, or IDC_SUMMARY_CANCEL_JOB when the job is cancelled.
INT_PTR CALLBACK fnConfigDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The text in the control, cut at its end with "..." when it would not fit.
void SetSimpleText(HWND dialog, int id, LPCWSTR text);
// The text in the control without its "&" and ":".
void KwSetControlText(HWND dialog, int id, LPCWSTR text);

// The rows of the job's settings.
void InitMediaType(HWND dialog, UiData* uiData);
void InitDuplex(HWND dialog, const PSDEVMODE* devMode);
void InitPaperSource(HWND dialog, UiData* uiData, int row);
void InitOverlay(HWND dialog, const PSDEVMODE* devMode);
void InitSimpleText(HWND dialog, const PSDEVMODE* devMode);
void InitPrintStyle(HWND dialog, const PSDEVMODE* devMode);

// The page preview 2393 told the job's page, its simple texts read from
// where the DEVMODE keeps them through the user's printers key held open
// meanwhile, its paper in points.
void ChangePaperDisplayCS(HWND dialog, UiData* uiData, PSDEVMODE* devMode);
// The printer picture's modules released.
void ExitSummaryDialog(HWND dialog, UiData* uiData);
