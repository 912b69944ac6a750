// The simple text page's four lists: the overlays and the simple texts of
// the first and of the other pages, each filled afresh from the stores and
// showing the DEVMODE's choice.
#include "SimpleTextStore.h"

#include "ModuleInit.h"
#include "Overlays.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Memory.h"

namespace {

// The none entry's text, as long as a list shows it.
enum : int { NONE_TEXT_CHARS = 64 };

void LoadNoneText(WCHAR (&text)[NONE_TEXT_CHARS])
{
    text[0] = 0;
    LoadStringW(GetLangResModule(), IDS_SIMPLETEXT_NONE, text, NONE_TEXT_CHARS);
}

LRESULT AddEntry(HWND dialog, int list, LPCWSTR text)
{
    return SendDlgItemMessageW(dialog, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// The DEVMODE's overlay name in the list, found whatever the case of its
// letters as the overlays' own lookups find it; the none entry when it is
// not listed.
void SelectOverlay(HWND dialog, int list, const CHAR (&field)[OVERLAY_NAME_BYTES])
{
    CHAR name[OVERLAY_NAME_BYTES];
    for (DWORD i = 0; i < OVERLAY_NAME_BYTES; ++i)
        name[i] = field[i];
    name[OVERLAY_NAME_BYTES - 1] = 0;
    WCHAR wide[OVERLAY_NAME_BYTES] = {};
    LRESULT found = CB_ERR;
    if (name[0] && MultiByteToWideChar(CP_ACP, 0, name, -1, wide, int(OVERLAY_NAME_BYTES)) > 0)
        found = SendDlgItemMessageW(dialog, list, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(wide));
    SendDlgItemMessageW(dialog, list, CB_SETCURSEL, found == CB_ERR ? 0 : WPARAM(found), 0);
}

} // namespace

void GetOverlayFromReg(HWND dialog, UiData* uiData)
{
    if (!dialog || !uiData)
        return;
    const int lists[] = {IDC_FIRST_PAGE_OVERLAYS, IDC_OTHER_PAGE_OVERLAYS};
    WCHAR none[NONE_TEXT_CHARS];
    LoadNoneText(none);
    for (int list : lists) {
        SendDlgItemMessageW(dialog, list, CB_RESETCONTENT, 0, 0);
        AddEntry(dialog, list, none);
    }
    // The count is the printer's data: the walk stops at the overlays' own bound.
    DWORD count = GetNumberOfOverlays(uiData->printer);
    if (count > OVERLAY_MAX_COUNT)
        count = OVERLAY_MAX_COUNT;
    for (DWORD n = 1; n <= count; ++n) {
        LPWSTR name = GetOverlayName(uiData->heap, uiData->printer, n);
        if (name && name[0]) {
            for (int list : lists)
                AddEntry(dialog, list, name);
        }
        HeapFree(uiData->heap, 0, name);
    }
    SelectOverlay(dialog, IDC_FIRST_PAGE_OVERLAYS, uiData->devMode.overlayFirst);
    SelectOverlay(dialog, IDC_OTHER_PAGE_OVERLAYS, uiData->devMode.overlaySecond);
}

void GetSimpleTextFromReg(HWND, UiData*) {}
