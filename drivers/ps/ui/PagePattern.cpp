#include "PagePattern.h"

#include "Constraints.h"
#include "DevModeServices.h"
#include "DocumentPaperPage.h"
#include "PaperControl.h"
#include "PrinterBitmap.h"
#include "PropSheetServices.h"
#include "SheetStrings.h"
#include "platform/ui/Dialog.h"
#include "platform/win32/Memory.h"

namespace {

enum : int { PRINTER_PICTURE = 3002 };

} // namespace

UiData* AttachPageUiData(HWND page, LPARAM lParam)
{
    const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* uiData = sheetPage ? reinterpret_cast<UiData*>(sheetPage->lParam) : nullptr;
    SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(uiData));
    // The apply reports the sheet's result at the last page that was made,
    // so a page the user never opened is not waited for.
    if (uiData)
        ++uiData->pageCount;
    return uiData;
}

UiData* PageUiData(HWND page)
{
    return reinterpret_cast<UiData*>(GetWindowLongPtrA(page, DWLP_USER));
}

BOOL ApplyPage(HWND page, UiData* uiData, const PSHNOTIFY* notify)
{
    if (!uiData || uiData->saved) {
        // The answer of an earlier notification must not stand for this one.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return FALSE;
    }
    if (notify && notify->lParam)
        uiData->saveSettings = 1;
    if (SaveDialogInfo(page, uiData) != 0) {
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
        return FALSE;
    }
    SendMessageW(GetParent(page), PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
    SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
}

void ShowSheetHelp(HWND window, const UiData* uiData, UINT command, ULONG_PTR data)
{
    HANDLE heap = uiData && uiData->heap ? uiData->heap : GetProcessHeap();
    LPWSTR helpFile = GetHelpFileName(uiData ? uiData->printer : nullptr, heap);
    if (!helpFile)
        return;
    WinHelpW(window, helpFile, command, data);
    HeapFree(heap, 0, helpFile);
}

BOOL AnswerHelpMessage(const UiData* uiData, UINT message, WPARAM wParam, LPARAM lParam, THelpPairs pairs)
{
    if (message == WM_HELP) {
        if (const auto* info = reinterpret_cast<const HELPINFO*>(lParam))
            ShowSheetHelp(reinterpret_cast<HWND>(info->hItemHandle), uiData, HELP_WM_HELP,
                          reinterpret_cast<ULONG_PTR>(pairs));
        return TRUE;
    }
    if (message == WM_CONTEXTMENU) {
        ShowSheetHelp(reinterpret_cast<HWND>(wParam), uiData, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pairs));
        return TRUE;
    }
    return FALSE;
}

void RefreshPagePictures(HWND page, UiData* uiData, WPARAM sheetKind)
{
    // The preview draws only what it was last sent; another page may have
    // changed those settings, so it is told them all again.
    if (uiData && GetDlgItem(page, IDC_PAPER_PREVIEW))
        ChangePaperDisplay(page, uiData, &uiData->devMode);
    SendDlgItemMessageW(page, PRINTER_PICTURE, PTRBMP_ATTACH, sheetKind, reinterpret_cast<LPARAM>(uiData));
}

void DisablePageControls(HWND page, int first, int last)
{
    for (int id = first; id <= last; ++id)
        if (HWND control = GetDlgItem(page, id))
            EnableWindow(control, FALSE);
}

BOOL ChangePageOption(HWND page, UiData* uiData, const UIGROUP* feature, int option)
{
    SetOptFeatCurrentSetting(uiData->printer, uiData->ppd, &uiData->devMode, &uiData->printerData, feature, 0, 0, 0,
                             0, 0, DWORD(option), nullptr);
    return HandleConstraintConflicts(feature, page, uiData);
}
