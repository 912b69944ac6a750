/*
 * Builds the two page lists, pairing each page's number with its dialog function in display order.
 * The document list tests the PPD and the printer as it grows, so uiData and its ppd must be set
 * before the call.
 */
#include "OwnPages.h"

#include "AboutPage.h"
#include "ColorPage.h"
#include "DeviceOptionsPage.h"
#include "DocumentPaperPage.h"
#include "FeaturesPage.h"
#include "FinishingPage.h"
#include "FontsPage.h"
#include "GraphicsPage.h"
#include "OptionControls.h"
#include "PostScriptPage.h"
#include "PrintPage.h"
#include "ProfilesPage.h"
#include "SimpleTextPage.h"
#include "WebAccess.h"
#include "WebLinks.h"

std::vector<TOwnPage> DocumentPages(const UiData* uiData)
{
    // Pages are appended in sheet order, so a new one must be inserted at its place. With none of
    // the three conditions met the list has 9 pages, with all of them 12.
    std::vector<TOwnPage> pages = {{301, &fnPaperDlg}, {316, &fnPrintDlg}};
    if (IsOptFeatGroupPresent(GROUP_SECTION_FINISHING, uiData->ppd))
        pages.push_back({313, &fnFinishingDlg});
    pages.insert(pages.end(), {{300, &fnGraphicsDlg}, {304, &fnFeaturesDlg}, {302, &fnPSDlg}, {303, &fnDocFontsDlg}});
    if (uiData->ppd->colorDevice)
        pages.push_back({312, &fnColorDlg});
    pages.insert(pages.end(), {{IDD_SIMPLETEXT_DOCUMENT, &fnSimpleTextDlg}, {317, &fnDrvProfilesDlg}});
    if (IsWebPageSupported(uiData->printer))
        pages.push_back({308, &fnWebDlg});
    pages.push_back({OWN_PAGE_ABOUT, &fnAboutDlg});
    return pages;
}

std::vector<TOwnPage> PrinterPages(const UiData*)
{
    return {{306, &fnOptionsDlg}, {IDD_SIMPLETEXT_DEVICE, &fnSimpleTextDlg}, {OWN_PAGE_ABOUT, &fnAboutDlg}};
}
