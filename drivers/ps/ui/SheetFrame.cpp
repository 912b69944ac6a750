#include "SheetFrame.h"

#include "CommonUi.h"
#include "ModuleInit.h"
#include "PropSheetEntries.h"
#include "RequestHandler.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"

namespace {

// The library's printer among its own icons.
const ULONG_PTR kPrinterIcon = 64082;

// FALSE when the library refused any page; every page is offered still.
// The pages count themselves as the sheet makes them: one the user never
// opens, or the about page, is never asked to apply.
BOOL AddOwnPages(UiData* uiData, const std::vector<TOwnPage>& pages)
{
    BOOL all = TRUE;
    for (const TOwnPage& own : pages) {
        PROPSHEETPAGEW page = {};
        page.dwSize = sizeof(page);
        page.dwFlags = own.dialogId == OWN_PAGE_ABOUT ? 0 : PSP_HASHELP;
        page.hInstance = GetLangResModule();
        page.pszTemplate = MAKEINTRESOURCEW(own.dialogId);
        page.pfnDlgProc = own.procedure;
        page.lParam = reinterpret_cast<LPARAM>(uiData);
        if (!uiData->comPropSheet(uiData->comPropSheetHandle, CPSFUNC_ADD_PROPSHEETPAGEW,
                                  reinterpret_cast<LPARAM>(&page), 0))
            all = FALSE;
    }
    return all;
}

// Only the key this process opened for the UiData is closed: the DEVMODE's
// field may have come from anywhere, and its handle may be another's key.
void CloseOwnKey(UiData* uiData)
{
    if (uiData->userKey)
        RegCloseKey(uiData->userKey);
    uiData->userKey = nullptr;
    uiData->devMode.userKey = 0;
}

void LetGo(UiData* uiData)
{
    CloseOwnKey(uiData);
    UnloadCommonUI(uiData->commonUi);
    uiData->commonUi = nullptr;
    FreeUiData(uiData);
}

} // namespace

UiData* SheetUiData(PPROPSHEETUI_INFO info)
{
    auto* uiData = reinterpret_cast<UiData*>(info->UserData);
    return IsValidUiData(uiData) ? uiData : nullptr;
}

LONG StartSheet(UiData* uiData, PPROPSHEETUI_INFO info, LPARAM lParam,
                std::vector<TOwnPage> (*ownPages)(const UiData* uiData))
{
    uiData->comPropSheet = info->pfnComPropSheet;
    uiData->comPropSheetHandle = info->hComPropSheet;
    uiData->commonUi = LoadCommonUI();
    const BOOL started = uiData->commonUi ? PassStage(uiData, info, lParam) : AddOwnPages(uiData, ownPages(uiData));
    if (!started) {
        LetGo(uiData);
        return -1;
    }
    info->Result = 0;
    info->UserData = reinterpret_cast<ULONG_PTR>(uiData);
    return 1;
}

BOOL PassStage(UiData* uiData, PPROPSHEETUI_INFO info, LPARAM lParam)
{
    if (!uiData->commonUi)
        return TRUE;
    if (uiData->printerProperties)
        return UIDevicePropertySheets(uiData->commonUi, uiData, &RequestHandler, info, lParam);
    return UIDocumentPropertySheets(uiData->commonUi, uiData, &RequestHandler, info, lParam);
}

void FillInfoHeader(PPROPSHEETUI_INFO_HEADER header, WORD flags, LPWSTR title)
{
    header->Flags = flags;
    header->pTitle = title;
    header->hInst = GetLangResModule();
    header->IconID = kPrinterIcon;
}

LONG EndSheet(UiData* uiData, PPROPSHEETUI_INFO info, LPARAM lParam)
{
    const BOOL saved = uiData->saveSettings != 0;
    info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(info->hComPropSheet),
                          saved ? CPSUI_OK : CPSUI_CANCEL);
    // The library tells the result through this same record, as a stage of
    // its own: the component's last stage is still the destroy.
    info->Reason = PROPSHEETUI_REASON_DESTROY;
    if (uiData->printerProperties)
        WritePrtPropOKRegKey(uiData->printer, saved);
    CloseOwnKey(uiData);
    PassStage(uiData, info, lParam);
    LetGo(uiData);
    info->UserData = 0;
    return 1;
}
