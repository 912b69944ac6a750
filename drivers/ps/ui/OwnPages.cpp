#include "OwnPages.h"

#include "DeviceOptionsPage.h"
#include "DocumentPaperPage.h"
#include "FeaturesPage.h"
#include "FinishingPage.h"
#include "FontsPage.h"
#include "GraphicsPage.h"
#include "OptionControls.h"
#include "Placeholders.h"
#include "PostScriptPage.h"
#include "PrintPage.h"
#include "WebAccess.h"
#include "WebLinks.h"

std::vector<TOwnPage> DocumentPages(const UiData* uiData)
{
    std::vector<TOwnPage> pages = {{301, &fnPaperDlg}, {316, &fnPrintDlg}};
    if (IsOptFeatGroupPresent(GROUP_SECTION_FINISHING, uiData->ppd))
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
