// The simple text page's four lists: the overlays and the simple texts of
// the first and of the other pages, each filled afresh from the stores and
// showing the DEVMODE's choice.
#include "SimpleTextStore.h"

#include <iterator>
#include <string>
#include <vector>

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

struct TListedText {
    std::u16string text;
    DWORD source;
};

// A text field up to its terminator, never past the field.
std::u16string FieldText(const WCHAR* field, size_t chars)
{
    size_t length = 0;
    while (length < chars && field[length])
        ++length;
    return std::u16string(field, length);
}

// The place's records in their order; a value the store cannot read whole
// or parse is left out, as every other reader of the place leaves it.
void AppendTexts(const UiData* uiData, DWORD source, std::vector<TListedText>& entries)
{
    const DWORD count = GetNumberOfSimpleTexts(uiData->printer, &uiData->devMode, source);
    SimpleTextRecord record;
    for (DWORD index = 1; index <= count; ++index) {
        if (GetSimpleTextInfoFromReg(uiData->printer, &uiData->devMode, index, source, &record))
            entries.push_back({FieldText(record.text, SIMPLETEXT_TEXT_CHARS), record.source});
    }
}

// The entry of the DEVMODE's name: the one of its source, else the first of
// that text in the other place, else the none entry.
WPARAM ChosenText(const std::vector<TListedText>& entries, const WCHAR* name, size_t chars, DWORD source)
{
    const std::u16string wanted = FieldText(name, chars);
    // The none entry comes first, so 0 stands for no other-place match yet too.
    WPARAM otherPlace = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].text != wanted)
            continue;
        if (entries[i].source == source)
            return WPARAM(i);
        if (otherPlace == 0)
            otherPlace = WPARAM(i);
    }
    return otherPlace;
}

void FillTextList(HWND dialog, int list, const std::vector<TListedText>& entries, WPARAM chosen)
{
    SendDlgItemMessageW(dialog, list, CB_RESETCONTENT, 0, 0);
    for (const TListedText& entry : entries) {
        const LRESULT at = AddEntry(dialog, list, entry.text.c_str());
        // Out of memory: the list keeps the entries it took, in order.
        if (at < 0)
            break;
        SendDlgItemMessageW(dialog, list, CB_SETITEMDATA, WPARAM(at), LPARAM(entry.source));
    }
    SendDlgItemMessageW(dialog, list, CB_SETCURSEL, chosen, 0);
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

void GetSimpleTextFromReg(HWND dialog, UiData* uiData)
{
    if (!dialog || !uiData)
        return;
    WCHAR none[NONE_TEXT_CHARS];
    LoadNoneText(none);
    std::vector<TListedText> entries{{none, SIMPLETEXT_SOURCE_NONE}};
    AppendTexts(uiData, SIMPLETEXT_SOURCE_PRINTER, entries);
    // The device page sets up the printer: the user's own texts are not its.
    if (!GetDlgItem(dialog, IDC_DEVICE_PAGE_MARK))
        AppendTexts(uiData, SIMPLETEXT_SOURCE_USER, entries);
    const PSDEVMODE& devMode = uiData->devMode;
    FillTextList(dialog, IDC_FIRST_PAGE_TEXTS, entries,
                 ChosenText(entries, devMode.watermarkFirst, std::size(devMode.watermarkFirst),
                            devMode.watermarkFirstShared));
    FillTextList(dialog, IDC_OTHER_PAGE_TEXTS, entries,
                 ChosenText(entries, devMode.watermarkOthers, std::size(devMode.watermarkOthers),
                            devMode.watermarkOthersShared));
}
