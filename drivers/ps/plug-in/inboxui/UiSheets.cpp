// The plug-in's part of the core driver's sheets: its view of the core's
// standard items (CommonUIProp and the callback on the standard pages), and
// the pages it adds to the document and device sheets through compstui.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "CoreFeatures.h"
#include "OutputOptionsPage.h"
#include "PageTools.h"
#include "PersonalProfiles.h"
#include "PlugInPages.h"
#include "ProfilesPage.h"
#include "QualityPages.h"
#include "UiPageContext.h"
#include "UiPlugIn.h"
#include "WatermarkPages.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

namespace {

// The bit kept from a sheet's dwFlags. The context's noPermission therefore holds 0 or 0x20, so
// test it for nonzero rather than for 1.
constexpr DWORD kNoPermission = 0x20;
constexpr LONG kDefaultBookletIndex = 6;
constexpr int kPageControl = 8000;

// Dialog template numbers in the module's resources, which AddPage passes on as integer resource
// names; they have to agree with the templates there.
enum PageTemplate : WORD {
    PageAboutDevice = 109,
    PageWatermarks = 106,
    PageManualColour = 107,
    PageOutputOptions = 128,
    PageAboutDocument = 137,
    PageProfiles = 225,
    PageMonochrome = 229,
};

// The installable options the device settings never show: the package's
// own pages and the printer's set-up decide them.
const char* const kHiddenInstallables[] = {"HasPrintandHold", "HasManualColorCorrection", "HasKeepPreviousPHJobs",
                                           "HasManualDuplex"};

// The feature keyword the core hangs on its item, or null.
PCSTR ItemKeyword(const OPTITEM& item)
{
    return reinterpret_cast<PCSTR>(item.UserData);
}

// Reads the record in two calls: the first has no buffer and only learns the size, the second
// fills a buffer of that size. Failure gives an empty vector. The record's string pointers lead
// into the same buffer, so the vector must outlive every use of them.
std::vector<BYTE> DriverRecord(HANDLE printer, DWORD level)
{
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    if (needed == 0 || !GetPrinterDriverW(printer, nullptr, level, record.data(), needed, &needed))
        record.clear();
    return record;
}

// Folds A to Z only and leaves other characters alone, so the result does not depend on the user's
// locale.
std::u16string Lower(std::u16string text)
{
    for (char16_t& unit : text)
        if (unit >= u'A' && unit <= u'Z')
            unit = char16_t(unit - u'A' + u'a');
    return text;
}

// The folder of a driver file's path, with its closing backslash.
std::u16string FolderOf(LPCWSTR path)
{
    if (!path)
        return std::u16string();
    const std::u16string whole(path);
    const size_t slash = whole.rfind(u'\\');
    // The closing backslash stays so that a prefix comparison ends on a folder boundary:
    // C:\drv\ps.dll gives C:\drv\, which C:\drv2\a.chm does not start with.
    return slash == std::u16string::npos ? std::u16string() : whole.substr(0, slash + 1);
}

// A help path reaches the help viewers only when it names a file of the
// driver's own folder: dependent files are data of the driver's
// installation, which must not send a viewer elsewhere.
bool InsideDriverFolder(const std::u16string& path, const std::u16string& folder)
{
    // The path must be longer than the folder, so the bare folder fails, and an empty folder
    // matches nothing. The prefix is compared without regard to ASCII case.
    if (folder.empty() || path.size() <= folder.size() || Lower(path.substr(0, folder.size())) != Lower(folder))
        return false;
    // What follows the folder has to be a single file name. With the folder C:\drv\, the path
    // C:\drv\a.chm leaves a.chm and passes, while C:\drv\sub\a.chm leaves a separator and fails. A
    // colon is refused as well, since it could name a stream of a file.
    const std::u16string rest = path.substr(folder.size());
    return rest.find(u'\\') == std::u16string::npos && rest.find(u'/') == std::u16string::npos &&
           rest.find(u':') == std::u16string::npos && rest != u"." && rest != u"..";
}

// The first dependent file that is a compiled or classic help file, in
// lower case in the heap; null when none qualifies.
LPWSTR FindHelpFile(HANDLE printer, HANDLE heap)
{
    const std::vector<BYTE> record = DriverRecord(printer, 6);
    if (record.empty() || !heap)
        return nullptr;
    const auto* info = reinterpret_cast<const DRIVER_INFO_6W*>(record.data());
    const std::u16string folder = FolderOf(info->pDriverPath);
    // The dependent files form one block of null-terminated strings closed by an empty one, so
    // each step skips a string and its null. A null list ends the loop at once.
    for (LPCWSTR file = info->pDependentFiles; file && *file; file += std::char_traits<char16_t>::length(file) + 1) {
        const std::u16string lower = Lower(file);
        if (lower.find(u".chm") == std::u16string::npos && lower.find(u".hlp") == std::u16string::npos)
            continue;
        if (!InsideDriverFolder(file, folder))
            continue;
        // The extra character is the terminating null. The copy goes into the context's heap
        // because FreePageContext frees it there; if the allocation fails, the search ends with
        // null.
        auto* copy = static_cast<LPWSTR>(HeapAlloc(heap, 0, (lower.size() + 1) * sizeof(WCHAR)));
        if (copy)
            std::memcpy(copy, lower.c_str(), (lower.size() + 1) * sizeof(WCHAR));
        return copy;
    }
    return nullptr;
}

// Text comes back in the ANSI code page, cut to what 512 bytes can hold, and a missing string
// gives an empty result. BookletIndex loads both sides of its comparison through here, so they are
// converted alike.
std::string LoadText(HMODULE module, UINT id)
{
    char buffer[512] = {};
    const int length = LoadStringA(module, id, buffer, sizeof(buffer));
    return length > 0 ? std::string(buffer, size_t(length)) : std::string();
}

// The index of the pages-per-sheet item's choice that reads as compstui's
// booklet string in the driver's configuration module; 6 when a module or a
// string cannot be read or no choice matches.
LONG BookletIndex(const OPTITEM& item, HANDLE printer)
{
    // Loaded as a data file, the module is mapped for its resources and none of its code runs.
    HMODULE compstui = LoadLibraryExW(u"compstui.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!compstui)
        return kDefaultBookletIndex;
    const std::string booklet = LoadText(compstui, IDS_CPSUI_BOOKLET);
    // The booklet text is already a copy of its own, so the module can go before the comparison
    // starts.
    FreeLibrary(compstui);
    const std::vector<BYTE> record = DriverRecord(printer, 2);
    if (booklet.empty() || record.empty())
        return kDefaultBookletIndex;
    HMODULE config =
        LoadLibraryExW(reinterpret_cast<const DRIVER_INFO_2W*>(record.data())->pConfigFile, nullptr,
                       LOAD_LIBRARY_AS_DATAFILE);
    if (!config)
        return kDefaultBookletIndex;
    LONG index = kDefaultBookletIndex;
    const OPTTYPE& type = *item.pOptType;
    for (WORD i = 0; i < type.Count; ++i) {
        // A choice that holds its own text rather than a string number of
        // the module is never the booklet.
        const LPWSTR data = type.pOptParam[i].pData;
        if (!IS_INTRESOURCE(data))
            continue;
        const std::string text = LoadText(config, UINT(reinterpret_cast<ULONG_PTR>(data)));
        // An unreadable string ends the search with the default. If choice 3 reads as the booklet
        // the result is 3, but if choice 2 cannot be read first, the loop stops there and the
        // result stays 6.
        if (text.empty())
            break;
        if (text == booklet) {
            index = i;
            break;
        }
    }
    FreeLibrary(config);
    return index;
}

bool ShowsBooklet(const OPTITEM& item, HANDLE printer)
{
    // BookletIndex reads pOptType and its choices without checking them, so this test has to come
    // first. It also ensures that Sel is a list index, which is what the comparison needs.
    if (!item.pOptType || item.pOptType->Type != TVOT_LISTBOX || !item.pOptType->pOptParam)
        return false;
    return item.Sel == BookletIndex(item, printer);
}

void RecordItems(UiPageContext* context, const OEMCUIPPARAM& param)
{
    // Only the array's address and counts are noted, not the items themselves. Each activation of
    // a standard page notes them again, so the context follows the array the core currently
    // passes.
    context->optItems = param.pDrvOptItems;
    context->driverItems = param.cDrvOptItems;
    context->plugInItems = param.cOEMOptItems;
}

// The profile the profiles page loads as the defaults: the settings as the
// sheet first shows them, made once per user and driver.
void MakeDefaultProfile(const UiPageContext* context, const OEMCUIPPARAM& param)
{
    const PersonalProfiles profiles(param.hPrinter);
    const std::u16string name = PlugInString(kDefaultProfileString);
    // Activation can happen many times for one sheet. Without this test a later one would save
    // settings the user has since changed over the stored defaults.
    if (!profiles.Exists(name.c_str()))
        profiles.Save(name.c_str(), context->optItems, context->driverItems, context->settings);
}

// The core's standard pages show the sheet frame's context help, which the
// plug-in's own pages take away; its control 8000 sits in the page's lower
// right corner.
LONG StandardPageActivated(PCPSUICBPARAM cbParam, POEMCUIPPARAM param, UiPageContext* context)
{
    HWND frame = GetParent(cbParam->hDlg);
    ShowFrameContextHelp(frame, TRUE);
    // The context is null when CommonUIProp could not make one; the help button and the control's
    // placement are still handled then.
    if (context) {
        RecordItems(context, *param);
        MakeDefaultProfile(context, *param);
    }
    HWND control = GetDlgItem(cbParam->hDlg, kPageControl);
    RECT page{}, rect{};
    if (control && GetClientRect(cbParam->hDlg, &page) && GetWindowRect(control, &rect)) {
        // The window rectangle is in screen coordinates, so only its width and height are used.
        // The client rectangle starts at 0,0, which makes its right and bottom the page's size: on
        // a 400 by 300 page an 80 by 20 control lands at 315,275, leaving 5 pixels on both sides.
        const int width = rect.right - rect.left, height = rect.bottom - rect.top;
        MoveWindow(control, page.right - 5 - width, page.bottom - 5 - height, width, height, TRUE);
    }
    const DWORD items = param->cDrvOptItems + param->cOEMOptItems;
    // Marks the items as changed so that the returned action makes compstui show them afresh. The
    // index stays below both the core's total and compstui's own count, whichever is smaller.
    for (DWORD i = 0; cbParam->pOptItem && i < items && i < cbParam->cOptItem; ++i)
        cbParam->pOptItem[i].Flags |= OPTIF_CHANGED;
    return CPSUICB_ACTION_REINIT_ITEMS;
}

// Applying the standard pages decides how the watermarks reach the pages:
// a booklet or a reversed page order draws them through the per-page
// escape.
LONG StandardPagesApplied(POEMCUIPPARAM param, UiPageContext* context)
{
    auto* part = static_cast<PlugInDevMode*>(param->pOEMDM);
    UiPlugIn* owner = context ? context->owner : nullptr;
    // CommonUIProp leaves an item pointer null when the sheet has no such visible item. Without
    // both items the choice cannot be made, so the DEVMODE part keeps its value and the apply
    // still succeeds.
    if (!part || !owner || !owner->PagesPerSheetItem() || !owner->PageOrderItem())
        return CPSUICB_ACTION_ITEMS_APPLIED;
    // The booklet is tested first and settles the matter whatever the page order. Otherwise the
    // order item's selection decides: 1 sets escapeDrawing to 1, any other selection sets it to 0.
    if (ShowsBooklet(*owner->PagesPerSheetItem(), param->hPrinter))
        part->escapeDrawing = 1;
    else
        part->escapeDrawing = owner->PageOrderItem()->Sel == 1 ? 1 : 0;
    // Read when the document sheet is destroyed, where it decides whether CPSUI_OK is reported.
    context->changed = 1;
    return CPSUICB_ACTION_ITEMS_APPLIED;
}

LONG StandardPageCallback(PCPSUICBPARAM cbParam, POEMCUIPPARAM param)
{
    if (!cbParam || !param)
        return CPSUICB_ACTION_NONE;
    // The pointer CommonUIProp stored, which may be null; both handlers below allow for that.
    auto* context = static_cast<UiPageContext*>(param->pOEMUserData);
    switch (cbParam->Reason) {
    case CPSUICB_REASON_APPLYNOW: return StandardPagesApplied(param, context);
    case CPSUICB_REASON_SETACTIVE: return StandardPageActivated(cbParam, param, context);
    default: return CPSUICB_ACTION_NONE;
    }
}

// Fills a context for a sheet from its parameters.
void PrepareContext(UiPageContext* context, const PROPSHEETUI_INFO& info, POEMUIPSPARAM params,
                    IPrintCoreUI2* core, UiPlugIn* owner)
{
    context->sheet = info.hComPropSheet;
    context->params = params;
    context->callback = info.pfnComPropSheet;
    context->core = core;
    context->owner = owner;
    // Looked up only while the context has none, since a second lookup would lose the first heap
    // string. The params are read here unchecked, so callers must rule out null first.
    if (!context->helpFile)
        context->helpFile = FindHelpFile(params->hPrinter, context->heap);
}

// Adds one page from a dialog template and returns compstui's answer. The context travels as the
// page's lParam and may be null when memory ran out, in which case the page is added all the same.
LONG_PTR AddPage(const PROPSHEETUI_INFO& info, UiPageContext* context, WORD id, DLGPROC procedure)
{
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof(page);
    page.dwFlags = PSP_HASHELP;
    page.hInstance = UiModuleHandle();
    page.pszTemplate = MAKEINTRESOURCEW(id);
    page.pfnDlgProc = procedure;
    page.lParam = reinterpret_cast<LPARAM>(context);
    page.hActCtx = UiModuleActivationContext();
    // The flag makes the property sheet use hActCtx, so it is set only when there is a context to
    // use; without one the page is still added.
    if (page.hActCtx)
        page.dwFlags |= PSP_USEFUSIONCONTEXT;
    return info.pfnComPropSheet(info.hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0);
}

bool ValidSheetCall(PPROPSHEETUI_INFO info)
{
    // Another version could mean another layout of the structure, so no further field is read
    // before this test passes.
    if (info && info->Version == PROPSHEETUI_INFO_VERSION)
        return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

void GetInfoHeader(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    auto* header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
    // The header's title is not const, hence the cast. A literal lives as long as the module is
    // loaded, so the pointer stays valid after this call returns.
    if (header)
        header->pTitle = const_cast<LPWSTR>(u"In-Box UI Page");
    info->Result = 1;
}

}

HRESULT UiPlugIn::CommonUIProp(DWORD mode, POEMCUIPPARAM param)
{
    if (!param || (mode != OEMCUIP_DOCPROP && mode != OEMCUIP_PRNPROP)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    // The core first calls without an item array to learn how many items the plug-in adds. The
    // answer is none, and the real work waits for the call that brings an array.
    if (!param->pOEMOptItems) {
        param->cOEMOptItems = 0;
        return S_OK;
    }
    // The device sheet needs only the hiding, so it returns before any context or callback is set.
    // Keywords are compared without regard to case, and items without a keyword are left as they
    // are.
    if (mode == OEMCUIP_PRNPROP) {
        for (DWORD i = 0; param->pDrvOptItems && i < param->cDrvOptItems; ++i) {
            PCSTR keyword = ItemKeyword(param->pDrvOptItems[i]);
            for (const char* hidden : kHiddenInstallables)
                if (keyword && ::strcasecmp(keyword, hidden) == 0)
                    param->pDrvOptItems[i].Flags |= OPTIF_HIDE;
        }
        return S_OK;
    }
    // A context that already exists is kept with its contents. A new one is only partly filled
    // here: its params stay null until DocumentPropertySheets prepares it for the sheet.
    if (!m_pageContext && param->hOEMHeap) {
        m_pageContext = MakePageContext(param->hOEMHeap);
        if (m_pageContext) {
            m_pageContext->core = m_core;
            m_pageContext->owner = this;
            m_pageContext->noPermission = param->dwFlags & kNoPermission;
            if (param->pOEMDM)
                m_pageContext->watermarkOrder = static_cast<const PlugInDevMode*>(param->pOEMDM)->watermarkPageMode;
        }
    }
    param->pOEMUserData = m_pageContext;
    param->OEMCUIPCallback = &StandardPageCallback;
    // The items of an earlier sheet are gone with it: only this sheet's count.
    m_pageOrderItem = nullptr;
    m_pagesPerSheetItem = nullptr;
    for (DWORD i = 0; param->pDrvOptItems && i < param->cDrvOptItems; ++i) {
        OPTITEM& item = param->pDrvOptItems[i];
        // A hidden item is not recorded, so StandardPagesApplied treats it as absent.
        if (item.Flags & OPTIF_HIDE)
            continue;
        if (item.DMPubID == DMPUB_PAGEORDER) {
            m_pageOrderItem = &item;
        } else if (item.DMPubID == DMPUB_NUP) {
            m_pagesPerSheetItem = &item;
        } else if (!m_pageOrderItem) {
            // An item with the OutputOrder keyword stands in for the page order only while none
            // has been found. A DMPUB_PAGEORDER item later in the array still replaces it, because
            // that branch assigns without looking.
            PCSTR keyword = ItemKeyword(item);
            if (keyword && std::strcmp(keyword, "OutputOrder") == 0)
                m_pageOrderItem = &item;
        }
    }
    return S_OK;
}

HRESULT UiPlugIn::DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    if (!ValidSheetCall(info))
        return E_FAIL;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        auto* params = reinterpret_cast<POEMUIPSPARAM>(info->lParamInit);
        if (!params) {
            info->Result = 1;
            break;
        }
        // Normally CommonUIProp has made the context already, and using the same one lets the
        // standard page callback and the plug-in's pages share state. Otherwise it is made here;
        // if that fails too, the pages are added with a null context.
        if (!m_pageContext)
            m_pageContext = MakePageContext(params->hOEMHeap);
        UiPageContext* context = m_pageContext;
        if (context) {
            PrepareContext(context, *info, params, m_core, this);
            context->noPermission = params->dwFlags & kNoPermission;
            if (params->pOEMDM) {
                const auto* part = static_cast<const PlugInDevMode*>(params->pOEMDM);
                context->watermarkOrder = part->watermarkPageMode;
                // The pages work on this copy, so the DEVMODE part itself is not altered by
                // editing alone.
                CopySettingsImage(part, &context->settings);
            }
        }
        info->UserData = reinterpret_cast<ULONG_PTR>(context);
        const bool faxCard = ::strcasecmp(CurrentOption(m_core, params->poemuiobj, "FaxCard").c_str(), "True") == 0;
        // The output options page appears only for a printer with a fax card fitted or with the
        // print-and-hold feature defined; the pages after it do not depend on either.
        if (faxCard || FeatureDefined(m_core, params->poemuiobj, "HasPrintandHold"))
            info->Result = ULONG_PTR(AddPage(*info, context, PageOutputOptions, &OutputOptionsPageProc));
        info->Result = ULONG_PTR(AddPage(*info, context, PageWatermarks, &WatermarkPageProc));
        const bool colour = FeatureDefined(m_core, params->poemuiobj, "HasManualColorCorrection");
        // The two pages exclude each other: printers that define manual colour correction get the
        // colour page, others the monochrome one.
        info->Result = ULONG_PTR(colour ? AddPage(*info, context, PageManualColour, &ColourPageProc)
                                        : AddPage(*info, context, PageMonochrome, &MonochromePageProc));
        info->Result = ULONG_PTR(AddPage(*info, context, PageProfiles, &ProfilesPageProc));
        info->Result = ULONG_PTR(AddPage(*info, context, PageAboutDocument, &AboutPageProc));
        break;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: GetInfoHeader(info, lParam); break;
    case PROPSHEETUI_REASON_DESTROY: {
        auto* context = reinterpret_cast<UiPageContext*>(info->UserData);
        // Taken before the context is freed, since the result below still needs it.
        const bool changed = context && context->changed;
        // The object must forget the pointer before it is freed, or the next sheet would reuse
        // freed memory. A different context stored in the object is left alone.
        if (context == m_pageContext)
            m_pageContext = nullptr;
        FreePageContext(context);
        info->UserData = 0;
        // After an apply, changed is 1 and CPSUI_OK is sent up through compstui; with no apply the
        // result is simply 1 and no call is made.
        info->Result = changed ? ULONG_PTR(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT,
                                                                 reinterpret_cast<LPARAM>(info->hComPropSheet),
                                                                 CPSUI_OK))
                               : 1;
        break;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        // Passes on the result that compstui reports for the sheet's pages.
        if (result)
            info->Result = ULONG_PTR(result->Result);
        break;
    }
    case PROPSHEETUI_REASON_GET_ICON: info->Result = 0; break;
    default: break;
    }
    return S_OK;
}

HRESULT UiPlugIn::DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    if (!ValidSheetCall(info))
        return E_FAIL;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        auto* params = reinterpret_cast<POEMUIPSPARAM>(info->lParamInit);
        if (!params) {
            info->Result = 1;
            break;
        }
        // The device sheet has a context of its own, held only in UserData and never in
        // m_pageContext. Its end therefore cannot disturb a document sheet of the same object.
        UiPageContext* context = MakePageContext(params->hOEMHeap);
        if (context)
            PrepareContext(context, *info, params, m_core, this);
        info->UserData = reinterpret_cast<ULONG_PTR>(context);
        info->Result = ULONG_PTR(AddPage(*info, context, PageAboutDevice, &AboutPageProc));
        break;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: GetInfoHeader(info, lParam); break;
    case PROPSHEETUI_REASON_DESTROY:
        // UserData is the only place the context is kept, so it is cleared right after the free to
        // leave no stale pointer. Nothing on this sheet is reported as changed.
        FreePageContext(reinterpret_cast<UiPageContext*>(info->UserData));
        info->UserData = 0;
        info->Result = 0;
        break;
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        if (result)
            info->Result = ULONG_PTR(result->Result);
        break;
    }
    case PROPSHEETUI_REASON_GET_ICON: info->Result = 0; break;
    default: break;
    }
    return S_OK;
}
