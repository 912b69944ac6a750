#include "DocumentPaperPage.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "FormIcons.h"
#include "PaperControl.h"
#include "PpdQuery.h"
#include "PsForms.h"
#include "SimpleTextStore.h"
#include "StrCopy.h"
#include "platform/ui/Dialog.h"

namespace {

const WCHAR kNoSimpleText[] = u"(None)";

enum : LONG { PREVIEW_UNIT_SHIFT = 8 };

// The stored record of the name, looked for where the DEVMODE says it is
// kept and then once in the other place, as a text may have moved between
// the user's key and the printer's data since the DEVMODE was saved. A name
// found in neither is sent as none, so the preview never shows a text the
// printer would not print.
SimpleTextRecord LoadSimpleText(HANDLE printer, const PSDEVMODE* devMode, const WCHAR* name, size_t nameChars,
                                DWORD source)
{
    SimpleTextLookup lookup{};
    CopyStringW(lookup.record.text, kNoSimpleText, SIMPLETEXT_TEXT_CHARS);
    const WCHAR* end = std::find(name, name + nameChars, u'\0');
    const std::u16string wanted(name, end);
    if (wanted.empty() || wanted == kNoSimpleText)
        return lookup.record;
    DWORD place = source ? SIMPLETEXT_SOURCE_PRINTER : SIMPLETEXT_SOURCE_USER;
    for (int attempt = 0; attempt < 2; ++attempt) {
        CopyStringW(lookup.record.text, wanted.c_str(), SIMPLETEXT_TEXT_CHARS);
        lookup.record.source = place;
        if (ParseSimpleTextInReg(printer, devMode, &lookup) == 1)
            return lookup.record;
        place = place == SIMPLETEXT_SOURCE_PRINTER ? SIMPLETEXT_SOURCE_USER : SIMPLETEXT_SOURCE_PRINTER;
    }
    SimpleTextRecord none{};
    CopyStringW(none.text, kNoSimpleText, SIMPLETEXT_TEXT_CHARS);
    return none;
}

WORD TwoSidedSelection(const PPDOBJ* ppd, const PSDEVMODE* devMode)
{
    const UIGROUP* duplex = ppd->predefined[GROUP_DUPLEX];
    if (!duplex || duplex->classIndex >= FEATURE_SELECTIONS)
        return 0;
    return devMode->features[duplex->classIndex];
}

} // namespace

void ChangePaperDisplay(HWND page, UiData* uiData, PSDEVMODE* devMode)
{
    HWND preview = GetDlgItem(page, IDC_PAPER_PREVIEW);
    if (!preview || !uiData || !devMode)
        return;
    const SimpleTextRecord first = LoadSimpleText(uiData->printer, devMode, devMode->watermarkFirst,
                                                  std::size(devMode->watermarkFirst), devMode->watermarkFirstShared);
    const SimpleTextRecord other = LoadSimpleText(uiData->printer, devMode, devMode->watermarkOthers,
                                                  std::size(devMode->watermarkOthers), devMode->watermarkOthersShared);
    SendMessageW(preview, PAPER_SET_FIRST_TEXT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessageW(preview, PAPER_SET_OTHER_TEXT, 0, reinterpret_cast<LPARAM>(&other));

    SendMessageW(preview, PAPER_SET_NUP, devMode->nupPreviewOne ? 0 : devMode->pagesPerSheet, 0);
    SendMessageW(preview, PAPER_SET_ORIENTATION, WPARAM(devMode->dm.dmOrientation), 0);
    if (uiData->ppd && PpdSupportDuplex(uiData->ppd))
        SendMessageW(preview, PAPER_SET_TWO_SIDED, WPARAM(TwoSidedSelection(uiData->ppd, devMode)) + 1, 0);

    // The check may rewrite the paper it is given; the preview only looks.
    PSDEVMODE checked = *devMode;
    FORMCHECK form{};
    WCHAR formName[32] = {};
    LONG width = 0, height = 0;
    if (ValidateDevModeForm(uiData->printer, &checked, &form, uiData->ppd) != FORM_CHECK_NONE) {
        CopyStringW(formName, form.form.pName ? form.form.pName : form.name, std::size(formName));
        width = std::max<LONG>(0, form.form.Size.cx);
        height = std::max<LONG>(0, form.form.Size.cy);
    }
    const bool landscape = devMode->dm.dmOrientation == DMORIENT_LANDSCAPE;
    if (landscape ? width < height : width > height)
        std::swap(width, height);

    const PaperLayout layout = {
        DWORD(devMode->nupBorder != 0),
        DWORD((devMode->optionFlags & PSDM_MIRROR) != 0),
        DWORD((devMode->optionFlags & PSDM_ROTATE180) != 0),
        DWORD(GetFormIconID(formName) == FORM_ICON_ENVELOPE),
        DWORD(devMode->nupOrder),
        0,
        devMode->overlayPages,
        devMode->watermarkOver,
        DWORD(devMode->pageLayout),
        DWORD(devMode->bookletEdge),
        devMode->bookletFoldMarks,
        DWORD(devMode->posterSize),
        devMode->posterCropMarks,
    };
    SendMessageW(preview, PAPER_SET_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));

    // A booklet's sheet holds two pages side by side: its paper turned.
    const WPARAM shownWidth = WPARAM(width >> PREVIEW_UNIT_SHIFT);
    const LPARAM shownHeight = LPARAM(height >> PREVIEW_UNIT_SHIFT);
    if (devMode->pageLayout == PAPER_LAYOUT_BOOKLET)
        SendMessageW(preview, PAPER_SET_SIZE, WPARAM(shownHeight), LPARAM(shownWidth));
    else
        SendMessageW(preview, PAPER_SET_SIZE, shownWidth, shownHeight);
    SendMessageW(preview, PAPER_SET_CAPTION, 0, reinterpret_cast<LPARAM>(formName));
    InvalidateRect(preview, nullptr, TRUE);
}
