#include "OwnPages.h"

#include "Placeholders.h"
#include "WebAccess.h"
#include "WebLinks.h"

namespace {

enum : WORD { SECTION_INSTALLABLE = 1, SECTION_FINISHING = 3 };

} // namespace

BOOL IsOptFeatGroupPresent(WORD groupSection, const PPDOBJ* ppd)
{
    const bool printerFeatures = groupSection == SECTION_INSTALLABLE;
    for (const LISTOBJ* node = (const LISTOBJ*)ppd->features; node; node = node->next) {
        const auto* feature = (const UIGROUP*)node;
        if (feature->groupSection == groupSection && (feature->printerFeature != 0) == printerFeatures)
            return TRUE;
    }
    return FALSE;
}

std::vector<TOwnPage> DocumentPages(const UiData* uiData)
{
    std::vector<TOwnPage> pages = {{301, &fnPaperDlg}, {316, &fnPrintDlg}};
    if (IsOptFeatGroupPresent(SECTION_FINISHING, uiData->ppd))
        pages.push_back({313, &fnFinishingDlg});
    pages.insert(pages.end(), {{300, &fnGraphicsDlg}, {304, &fnFeaturesDlg}, {302, &fnPSDlg}, {303, &fnDocFontsDlg}});
    if (uiData->ppd->colorDevice)
        pages.push_back({312, &fnColorDlg});
    pages.insert(pages.end(), {{310, &fnSimpleTextDlg}, {317, &fnDrvProfilesDlg}});
    if (IsWebPageSupported(uiData->printer))
        pages.push_back({308, &fnWebDlg});
    pages.push_back({OWN_PAGE_ABOUT, &fnAboutDlg});
    return pages;
}

std::vector<TOwnPage> PrinterPages(const UiData*)
{
    return {{306, &fnOptionsDlg}, {311, &fnSimpleTextDlg}, {OWN_PAGE_ABOUT, &fnAboutDlg}};
}
