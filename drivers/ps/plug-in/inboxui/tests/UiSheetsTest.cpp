// The plug-in's part of the core driver's sheets, driven as the core and
// compstui drive it: the standard items it watches and hides, its callback
// on the standard pages, the pages it adds to each sheet and the about
// page's contents.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UiPlugInSupport.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Memory.h"
#include "render/PlugInDevMode.h"

namespace {

// What the sheet's compstui function was asked: the pages added, by
// template, and the results set.
struct TSheetCall {
    // The request code as the callback got it, so that a test can tell a page addition from a
    // result being set.
    UINT function;
    // The template's resource number for an added page, and zero for other requests, which carry
    // no page.
    WORD page;
    // For CPSFUNC_SET_RESULT this is the result handed to compstui, which the apply test compares
    // with CPSUI_OK.
    LPARAM lParam2;
};
// Global because the callback is a plain function with no fixture to reach. SetUp empties it, and
// tests that make several calls empty it again between them.
std::vector<TSheetCall> g_sheetCalls;
// Shallow copies of the page records: the template, instance and lParam inside still belong to the
// plug-in, so the tests use them before they send DESTROY.
std::vector<PROPSHEETPAGEW> g_pages;
// Differs from the plug-in's own answers of 0 and 1, so finding it in info.Result proves that the
// callback's answer was passed on.
constexpr LONG_PTR kSetResultAnswer = 77;

// Stands in for compstui's function. It creates no pages but records the request and gives an
// answer that can be recognised later in info.Result.
LONG_PTR CALLBACK RecordingSheet(HANDLE, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    if (function == CPSFUNC_ADD_PROPSHEETPAGEW) {
        const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam1);
        g_pages.push_back(*page);
        // A template given by number travels in the pointer itself, so the cast recovers the
        // number instead of reading a string.
        g_sheetCalls.push_back({function, WORD(reinterpret_cast<ULONG_PTR>(page->pszTemplate)), lParam2});
        // Counted after the push, so the first page is answered with 1001 and the fourth with
        // 1004. The answer is nonzero, as for a successful addition, and shows which page came
        // last.
        return LONG_PTR(1000 + g_pages.size());
    }
    g_sheetCalls.push_back({function, 0, lParam2});
    return function == CPSFUNC_SET_RESULT ? kSetResultAnswer : 0;
}

// Keeps the order of addition, which is the order of the tabs, and leaves out other requests such
// as setting the result.
std::vector<WORD> AddedPages()
{
    std::vector<WORD> pages;
    for (const TSheetCall& call : g_sheetCalls)
        if (call.function == CPSFUNC_ADD_PROPSHEETPAGEW)
            pages.push_back(call.page);
    return pages;
}

// The configuration module the booklet string is looked up in: a resource
// module of the driver directory whose strings 9000 and on name the
// pages-per-sheet choices.
const char kConfigStrings[] =
    "STRING 9000 \"1\"\nSTRING 9001 \"2\"\nSTRING 9002 \"4\"\nSTRING 9003 \"Booklet\"\nSTRING 9004 \"booklet\"\n";

// Describes a driver in one of two variants. They differ in name and configuration file, so the
// bare one cannot pick up the other's strings; it exists to exercise the plug-in when the booklet
// text cannot be looked up.
TTestDriver SheetDriver(bool withConfigStrings = true)
{
    TTestDriver driver;
    driver.name = withConfigStrings ? "QV Plug-in Test" : "QV Plug-in Bare";
    driver.configFile = withConfigStrings ? "QVCONFIG.dll" : "QVBARE.dll";
    // An empty file has no version block, which is why the about page is expected to show "S/O"
    // for it.
    driver.files[driver.configFile] = "";
    if (withConfigStrings)
        driver.files["QVCONFIG.rc.txt"] = kConfigStrings;
    driver.files["KQUIPLUG.dll"] = std::string("@") + QV_KQUIPLUG_PATH;
    driver.files["KQUIPLUG.rc.txt"] = std::string("@") + QV_KQUIPLUG_RESOURCES;
    // This file has a version block but no translation entry, the one case in which the about page
    // leaves a dependent file out altogether.
    driver.files["NOTRANS.dll"] = "";
    driver.files["NOTRANS.rc.txt"] = "VERSIONINFO 1\nFILEVERSION 2,0,0,0\nBLOCK \"040C04B0\"\n"
                                     "VALUE \"FileVersion\" \"2.0\"\nEND\n";
    driver.files["QVHELP.CHM"] = "";
    // The order matters: the about page lists its rows in this order, and the help search takes
    // the first suitable file.
    driver.dependents = {"KQUIPLUG.dll", "KQUIPLUG.rc.txt", "NOTRANS.dll", "QVHELP.CHM"};
    return driver;
}

// A sheet of the plug-in as the core opens one: the core's records for the
// printer, the plug-in's heap and the job's part.
class Sheet : public ::testing::Test
{
protected:
    // Prepares what the core would have ready before it opens a sheet. The core interface is
    // published before the first call that works on settings, and a failed ASSERT here keeps the
    // test body from running.
    void SetUp() override
    {
        g_sheetCalls.clear();
        g_pages.clear();
        ASSERT_TRUE(loaded.Ready());
        ASSERT_EQ(S_OK, loaded.plugIn->PublishDriverInterface(&core));
        heap = HeapCreate(0, 0, 0);
        OEMDMPARAM dm = {};
        dm.cbSize = sizeof(dm);
        dm.pOEMDMOut = &part;
        dm.cbBufSize = sizeof(part);
        // Fills part with the plug-in's defaults, so each test starts from a valid private part of
        // the job settings.
        ASSERT_EQ(S_OK, loaded.plugIn->DevMode(OEMDM_DEFAULT, &dm));
        params.cbSize = sizeof(params);
        params.poemuiobj = &object;
        params.hOEMHeap = heap;
        // The plug-in works on the fixture's own part through this pointer, so a test can read a
        // change directly from the member.
        params.pOEMDM = &part;
    }
    void TearDown() override { HeapDestroy(heap); }

    // Call it before CommonParam, which copies the handle. Info passes the address of params
    // instead and so sees a later change too.
    void UsePrinter(HANDLE printer) { params.hPrinter = printer; }

    // Builds the record for a sheet's first call. The plug-in stores its context in UserData, so a
    // test has to keep using the same record, changing Reason, until DESTROY has released that
    // context.
    PROPSHEETUI_INFO Info(WORD reason)
    {
        PROPSHEETUI_INFO info = {};
        info.cbSize = sizeof(info);
        info.Version = PROPSHEETUI_INFO_VERSION;
        info.Reason = reason;
        // An arbitrary nonzero handle; RecordingSheet ignores its first argument, so the value is
        // never used there.
        info.hComPropSheet = reinterpret_cast<HANDLE>(0x5150);
        info.pfnComPropSheet = &RecordingSheet;
        info.lParamInit = reinterpret_cast<LPARAM>(&params);
        return info;
    }

    // CommonUIProp of the document sheet over the given items.
    OEMCUIPPARAM CommonParam(std::vector<OPTITEM>& items, DWORD mode = OEMCUIP_DOCPROP)
    {
        OEMCUIPPARAM param = {};
        param.cbSize = sizeof(param);
        param.poemuiobj = &object;
        param.hPrinter = params.hPrinter;
        param.hOEMHeap = heap;
        param.pOEMDM = &part;
        param.pDrvOptItems = items.data();
        param.cDrvOptItems = DWORD(items.size());
        // A non-null pointer marks this as the filling call. It points just past the driver's
        // items, where the plug-in's own would follow if it had any.
        param.pOEMOptItems = items.data() + items.size();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(S_OK, loaded.plugIn->CommonUIProp(mode, &param));
        return param;
    }

    LoadedUiPlugIn loaded;
    TableCore core;
    OEMUIOBJ object = {sizeof(OEMUIOBJ), nullptr};
    HANDLE heap = nullptr;
    // The private settings shared by the callback and the sheets. The apply test reads
    // escapeDrawing here after the callback has run.
    PlugInDevMode part;
    OEMUIPSPARAM params = {};
};

// Items as the core makes them: each has its feature keyword's address as
// its user data.
struct TItems {
    // Sized once by the constructor and never grown here, so the references from Item and the
    // pointers from CommonParam stay valid.
    std::vector<OPTITEM> items;
    std::vector<OPTPARAM> choices;
    // One list type per object, so a second PagesPerSheet call would change the item set up by the
    // first.
    OPTTYPE listType = {};

    explicit TItems(size_t count) : items(count) {}

    // Stores the keyword's address, not a copy, so the text must outlive the item; the tests pass
    // literals. A null keyword gives an item without one.
    OPTITEM& Item(size_t at, const char* keyword, BYTE pubId = 0, DWORD flags = 0)
    {
        // Wipes the whole item, including an earlier selection, so Sel has to be set after this
        // call.
        items[at] = {};
        items[at].cbSize = sizeof(OPTITEM);
        items[at].UserData = reinterpret_cast<ULONG_PTR>(keyword);
        items[at].DMPubID = pubId;
        items[at].Flags = flags;
        return items[at];
    }

    // The pages-per-sheet choices: string numbers of the configuration module.
    void PagesPerSheet(size_t at, BYTE type, LONG selection)
    {
        // Six choices against five strings: numbers 9000 to 9004 exist, while the last choice
        // refers to 9005, which has no text.
        choices.assign(6, OPTPARAM{});
        for (size_t i = 0; i < choices.size(); ++i) {
            choices[i].cbSize = sizeof(OPTPARAM);
            // The number is stored in the pointer itself. Choice 3 becomes 9003, "Booklet", and
            // choice 4 becomes 9004, "booklet".
            choices[i].pData = reinterpret_cast<LPWSTR>(ULONG_PTR(9000 + i));
        }
        listType = {};
        listType.cbSize = sizeof(OPTTYPE);
        listType.Type = type;
        listType.Count = WORD(choices.size());
        listType.pOptParam = choices.data();
        Item(at, "%PagesPerSheet", DMPUB_NUP).pOptType = &listType;
        // Set after Item, which has just cleared the entry. The value is not checked against the
        // number of choices, so a case can select 6 although the list ends at 5.
        items[at].Sel = selection;
    }
};

// APPLYNOW on the standard pages routes the watermarks through the per-page
// escape for a booklet (the choice whose text is compstui's booklet string)
// or a reversed page order.
TEST_F(Sheet, ApplyingTheStandardPagesChoosesTheEscapeRoute)
{
    // The rows come in contrasting pairs. Choices 3 and 4 differ only in the case of their text,
    // and only "Booklet" gives 1. The same choice 3 gives 0 in a combo box. Without readable
    // strings the position decides instead: 6 is the booklet and 3 is not.
    const struct {
        const char* name;
        bool configStrings;
        BYTE type;
        LONG pagesPerSheet;
        const char* orderKeyword;  // the page-order item's keyword
        // Zero in the "OutputOrder" row, so that item can be recognised by its keyword alone.
        BYTE orderPubId;
        DWORD orderFlags;
        LONG order;
        // Expected escapeDrawing: 1 for the per-page route, 0 for the ordinary one, and 5 where
        // the callback must leave the seeded value alone.
        DWORD escape;
    } cases[] = {
        {"booklet choice", true, TVOT_LISTBOX, 3, "%PageOrder", DMPUB_PAGEORDER, 0, 0, 1},
        {"the lower-case choice is not the booklet", true, TVOT_LISTBOX, 4, "%PageOrder", DMPUB_PAGEORDER, 0, 0, 0},
        {"reversed order", true, TVOT_LISTBOX, 1, "%PageOrder", DMPUB_PAGEORDER, 0, 1, 1},
        {"plain job", true, TVOT_LISTBOX, 0, "%PageOrder", DMPUB_PAGEORDER, 0, 0, 0},
        {"a combo box has no booklet", true, TVOT_COMBOBOX, 3, "%PageOrder", DMPUB_PAGEORDER, 0, 0, 0},
        {"unreadable strings put the booklet at 6", false, TVOT_LISTBOX, 6, "%PageOrder", DMPUB_PAGEORDER, 0, 0, 1},
        {"unreadable strings, choice 3", false, TVOT_LISTBOX, 3, "%PageOrder", DMPUB_PAGEORDER, 0, 0, 0},
        {"output order of the description", true, TVOT_LISTBOX, 0, "OutputOrder", 0, 0, 1, 1},
        {"a hidden page order counts for nothing", true, TVOT_LISTBOX, 0, "%PageOrder", DMPUB_PAGEORDER,
         OPTIF_HIDE, 1, 5},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The index gives each case a printer of its own, for instance "Booklet 1", so nothing
        // stored for an earlier one is picked up.
        TestDriverPrinter printer(SheetDriver(c.configStrings), ("Booklet " + std::to_string(++index)).c_str());
        UsePrinter(printer.handle);
        // Neither 0 nor 1, so a callback that writes nothing can be told from one that chooses a
        // route.
        part.escapeDrawing = 5;
        TItems items(3);
        items.PagesPerSheet(0, c.type, c.pagesPerSheet);
        items.Item(1, c.orderKeyword, c.orderPubId, c.orderFlags).Sel = c.order;
        items.Item(2, "Duplex", DMPUB_DUPLEX);
        OEMCUIPPARAM param = CommonParam(items.items);
        ASSERT_NE(nullptr, param.OEMCUIPCallback);
        // The item fields stay null here, so the callback has to find the items through param,
        // where CommonParam put them.
        CPSUICBPARAM cb = {};
        cb.cbSize = sizeof(cb);
        cb.Reason = CPSUICB_REASON_APPLYNOW;
        // The answer is the same in the hidden-order case: the apply is acknowledged even though
        // the setting is not written.
        EXPECT_EQ(CPSUICB_ACTION_ITEMS_APPLIED, param.OEMCUIPCallback(&cb, &param));
        EXPECT_EQ(c.escape, part.escapeDrawing);

        // The sheet that made the context frees it and, as settings were
        // applied, sets the sheet's result.
        PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT);
        // Hands the callback's context to the sheet call. No INIT is sent, so the context reaching
        // DESTROY is the one CommonUIProp made.
        info.UserData = reinterpret_cast<ULONG_PTR>(param.pOEMUserData);
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        g_sheetCalls.clear();
        EXPECT_EQ(S_OK, loaded.plugIn->DocumentPropertySheets(&info, 0));
        // False only for the hidden page order. There nothing was written, so closing must look
        // like closing without an apply.
        const bool applied = c.escape != 5;
        // After an apply, Result holds the answer of the set-result call, 77; otherwise the
        // plug-in's own 1.
        EXPECT_EQ(applied ? ULONG_PTR(kSetResultAnswer) : ULONG_PTR(1), info.Result);
        EXPECT_EQ(applied ? 1u : 0u, g_sheetCalls.size());
        if (applied) {
            EXPECT_EQ(UINT(CPSFUNC_SET_RESULT), g_sheetCalls[0].function);
            EXPECT_EQ(CPSUI_OK, g_sheetCalls[0].lParam2);
        }
    }
}

TEST_F(Sheet, CommonUIPropRefusesOtherModesAndAddsNoItems)
{
    TItems items(1);
    items.Item(0, "Duplex");
    OEMCUIPPARAM param = {};
    param.cbSize = sizeof(param);
    // Cleared first, so an error left by an earlier call cannot satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(E_FAIL, loaded.plugIn->CommonUIProp(3, &param));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(E_FAIL, loaded.plugIn->CommonUIProp(OEMCUIP_DOCPROP, nullptr));
    // A wrong count on purpose: the plug-in must overwrite it with zero, not merely leave it
    // untouched.
    param.cOEMOptItems = 9;
    param.pDrvOptItems = items.items.data();
    param.cDrvOptItems = 1;
    // pOEMOptItems is still null, which makes this the sizing call; CommonParam sets it and gets a
    // callback.
    EXPECT_EQ(S_OK, loaded.plugIn->CommonUIProp(OEMCUIP_DOCPROP, &param));
    EXPECT_EQ(0u, param.cOEMOptItems);
    EXPECT_EQ(nullptr, param.OEMCUIPCallback) << "the sizing call only counts";
}

// The device settings never show the four installable options, whatever
// the case of their keywords.
TEST_F(Sheet, DeviceSettingsHideTheFourInstallableOptions)
{
    // The mixed-case rows show that case is ignored. "HasManualDuplexUnit" shows that the whole
    // keyword must match and not just its beginning, and the null row stands for an item without a
    // keyword.
    const struct {
        const char* keyword;
        bool hidden;
    } rows[] = {{"HasPrintandHold", true},       {"hasmanualcolorcorrection", true}, {"HasKeepPreviousPHJobs", true},
                {"HASMANUALDUPLEX", true},       {"HasManualDuplexUnit", false},     {"Duplex", false},
                {nullptr, false}};
    TItems items(std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
        items.Item(i, rows[i].keyword);
    // The returned record is not needed, because the items are hidden during the call itself and
    // not later by the callback.
    CommonParam(items.items, OEMCUIP_PRNPROP);
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(rows[i].hidden, (items.items[i].Flags & OPTIF_HIDE) != 0) << i;
}

// Each standard page that becomes active gets the frame's context help
// back, its control 8000 in its lower right corner and every item marked
// changed.
TEST_F(Sheet, ActivatingAStandardPageRedrawsItsItems)
{
    // Builds the nesting of a real sheet: frame, page, control. The callback is given the page,
    // but the help style is expected on the frame, its parent.
    HWND frame = CreateWindowExA(0, "STATIC", "frame", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    HWND page = CreateWindowExA(0, "STATIC", "page", WS_CHILD, 0, 0, 300, 200, frame, nullptr, nullptr, nullptr);
    // Starts at the upper left at 40 by 12, so it can only pass the corner check below if the
    // callback moves it.
    HWND control = CreateWindowExA(0, "STATIC", "8000", WS_CHILD, 10, 10, 40, 12, page,
                                   reinterpret_cast<HMENU>(UINT_PTR(8000)), nullptr, nullptr);
    ASSERT_TRUE(frame && page && control);
    TItems items(2);
    items.Item(0, "Duplex");
    items.Item(1, "Resolution");
    OEMCUIPPARAM param = CommonParam(items.items);
    CPSUICBPARAM cb = {};
    cb.cbSize = sizeof(cb);
    cb.Reason = CPSUICB_REASON_SETACTIVE;
    cb.hDlg = page;
    cb.pOptItem = items.items.data();
    cb.cOptItem = 2;
    // This answer asks compstui to redraw the items marked OPTIF_CHANGED, so the flags and the
    // return value are needed together.
    EXPECT_EQ(CPSUICB_ACTION_REINIT_ITEMS, param.OEMCUIPCallback(&cb, &param));
    EXPECT_NE(0, GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
    for (const OPTITEM& item : items.items)
        EXPECT_NE(0u, item.Flags & OPTIF_CHANGED);
    RECT rect{};
    GetWindowRect(control, &rect);
    RECT pageRect{};
    GetWindowRect(page, &pageRect);
    // Both rectangles are in screen coordinates, so the page's position cancels out. With a 300 by
    // 200 page at the origin, the control must end at 295, 195.
    EXPECT_EQ(pageRect.right - 5, rect.right);
    EXPECT_EQ(pageRect.bottom - 5, rect.bottom);
    // A reason the plug-in does not act on, and then a null record, must both be answered with no
    // action.
    cb.Reason = CPSUICB_REASON_SEL_CHANGED;
    EXPECT_EQ(CPSUICB_ACTION_NONE, param.OEMCUIPCallback(&cb, &param));
    EXPECT_EQ(CPSUICB_ACTION_NONE, param.OEMCUIPCallback(nullptr, &param));

    PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_DESTROY);
    // The callback's context is released through the document sheet's DESTROY, as in the apply
    // test.
    info.UserData = reinterpret_cast<ULONG_PTR>(param.pOEMUserData);
    EXPECT_EQ(S_OK, loaded.plugIn->DocumentPropertySheets(&info, 0));
    DestroyWindow(frame);
}

// The document sheet's pages by what the printer's description defines;
// the watermark, profiles and about pages are always there.
TEST_F(Sheet, DocumentSheetAddsItsPagesByTheDescription)
{
    TestDriverPrinter printer(SheetDriver());
    UsePrinter(printer.handle);
    // Pages 106, 225 and 137 appear in each row. Page 128 comes first if the fax card is set to
    // true or print and hold exists, and 107 takes the place of 229 when manual colour exists.
    const struct {
        const char* name;
        std::vector<std::string> features;
        // The current FaxCard choice, compared without regard to case. An empty string leaves the
        // option without a current value.
        const char* faxCard;
        std::vector<WORD> pages;
    } cases[] = {
        {"neither fax card nor hold", {}, "False", {106, 229, 225, 137}},
        {"fax card", {"FaxCard"}, "True", {128, 106, 229, 225, 137}},
        {"fax card in any case", {"FaxCard"}, "tRUE", {128, 106, 229, 225, 137}},
        {"print and hold", {"HasPrintandHold"}, "", {128, 106, 229, 225, 137}},
        {"manual colour", {"HasManualColorCorrection"}, "False", {106, 107, 225, 137}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The core object lasts for the whole test, so a feature from the previous case would
        // otherwise add its page to this one.
        core.features.clear();
        core.current.clear();
        for (const std::string& feature : c.features)
            core.features[feature] = 1;
        if (*c.faxCard)
            core.current["FaxCard"] = c.faxCard;
        g_sheetCalls.clear();
        PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT);
        EXPECT_EQ(S_OK, loaded.plugIn->DocumentPropertySheets(&info, 0));
        EXPECT_EQ(c.pages, AddedPages());
        // Four pages give 1004 and five give 1005, which relies on g_pages having been emptied
        // before the call.
        EXPECT_EQ(ULONG_PTR(1000 + g_pages.size()), info.Result) << "the last addition's answer";
        ASSERT_NE(0u, info.UserData);
        for (const PROPSHEETPAGEW& page : g_pages) {
            // Each page carries the same context as the sheet; this is how its dialog procedure
            // gets at the shared state.
            EXPECT_EQ(LPARAM(info.UserData), page.lParam);
            // Without this flag the property sheet offers no Help for the page, and PSN_HELP would
            // not be sent.
            EXPECT_NE(0u, page.dwFlags & PSP_HASHELP);
            EXPECT_NE(nullptr, page.pfnDlgProc);
        }
        g_pages.clear();

        PROPSHEETUI_INFO_HEADER header = {};
        info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
        EXPECT_EQ(S_OK, loaded.plugIn->DocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&header)));
        EXPECT_EQ(std::u16string(u"In-Box UI Page"), std::u16string(header.pTitle));
        EXPECT_EQ(1u, info.Result);
        // 42 is an arbitrary value: the plug-in must copy the record's result into info.Result
        // rather than answer with one of its own.
        SETRESULT_INFO result = {sizeof(SETRESULT_INFO), 0, nullptr, 42};
        info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        EXPECT_EQ(S_OK, loaded.plugIn->DocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&result)));
        EXPECT_EQ(42u, info.Result);
        info.Reason = PROPSHEETUI_REASON_GET_ICON;
        EXPECT_EQ(S_OK, loaded.plugIn->DocumentPropertySheets(&info, 0));
        EXPECT_EQ(0u, info.Result);

        g_sheetCalls.clear();
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        EXPECT_EQ(S_OK, loaded.plugIn->DocumentPropertySheets(&info, 0));
        // No APPLYNOW went before, so the result is 1 and compstui is not asked to set one.
        EXPECT_EQ(1u, info.Result) << "closed without apply";
        EXPECT_TRUE(g_sheetCalls.empty()) << "no result is set";
    }
}

TEST_F(Sheet, DeviceSheetHasItsAboutPageOnly)
{
    TestDriverPrinter printer(SheetDriver());
    UsePrinter(printer.handle);
    PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT);
    EXPECT_EQ(S_OK, loaded.plugIn->DevicePropertySheets(&info, 0));
    EXPECT_EQ(std::vector<WORD>{109}, AddedPages());
    EXPECT_EQ(1001u, info.Result);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(S_OK, loaded.plugIn->DevicePropertySheets(&info, 0));
    // Unlike the document sheet, which answers 1 when closed without an apply, the device sheet
    // answers 0.
    EXPECT_EQ(0u, info.Result);
}

TEST_F(Sheet, SheetCallsCheckTheirRecord)
{
    PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT);
    // Any version other than PROPSHEETUI_INFO_VERSION has to be refused before the rest of the
    // record is used.
    info.Version = 0x200;
    // Method pointers run the same checks on both entry points, so the two cannot drift apart
    // unnoticed.
    for (auto call : {&IPrintOemUI2::DocumentPropertySheets, &IPrintOemUI2::DevicePropertySheets}) {
        SetLastError(0);
        EXPECT_EQ(E_FAIL, (loaded.plugIn->*call)(&info, 0));
        EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
        EXPECT_EQ(E_FAIL, (loaded.plugIn->*call)(nullptr, 0));
        PROPSHEETUI_INFO withoutParams = Info(PROPSHEETUI_REASON_INIT);
        // A valid record without the core's parameters is not an error: the call succeeds with 1
        // but adds no pages.
        withoutParams.lParamInit = 0;
        EXPECT_EQ(S_OK, (loaded.plugIn->*call)(&withoutParams, 0));
        EXPECT_EQ(1u, withoutParams.Result);
    }
    EXPECT_TRUE(AddedPages().empty());
}

std::vector<std::string> ListRows(HWND list)
{
    std::vector<std::string> rows;
    const LRESULT count = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        std::string line;
        for (int column = 0; column < 2; ++column) {
            // Cleared for each cell, so a column without text cannot repeat the text of the one
            // before.
            char text[128] = "";
            LVITEMA item = {};
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(row), reinterpret_cast<LPARAM>(&item));
            line += (column ? " " : "") + std::string(text);
        }
        rows.push_back(line);
    }
    return rows;
}

// The about page lists the configuration file, the driver file and each
// dependent file with its version: "S/O" for a file without a version
// block, no row for a block without its translation.
TEST_F(Sheet, AboutPageListsTheDriversFilesWithTheirVersions)
{
    TestDriverPrinter printer(SheetDriver());
    UsePrinter(printer.handle);
    // The name is expected to come from the core interface, not from the printer or driver name;
    // the title checked below contains it.
    core.nickName = "QV Test Printer";
    for (bool document : {true, false}) {
        SCOPED_TRACE(document ? "document sheet" : "device sheet");
        g_pages.clear();
        g_sheetCalls.clear();
        PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT);
        auto call = document ? &IPrintOemUI2::DocumentPropertySheets : &IPrintOemUI2::DevicePropertySheets;
        ASSERT_EQ(S_OK, (loaded.plugIn->*call)(&info, 0));
        // The about page is the last one added on both sheets. The reference stays valid because
        // no page is added before the next round clears the list.
        const PROPSHEETPAGEW& about = g_pages.back();
        const WORD id = WORD(reinterpret_cast<ULONG_PTR>(about.pszTemplate));
        EXPECT_EQ(document ? 137 : 109, id);
        HWND parent = CreateWindowExA(0, "STATIC", "sheet", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr, nullptr,
                                      nullptr);
        // Passes the page record as the creation parameter, as a property sheet does, so the
        // dialog procedure can find the context in its lParam.
        HWND page = CreateDialogParamA(about.hInstance, MAKEINTRESOURCEA(id), parent, about.pfnDlgProc,
                                       reinterpret_cast<LPARAM>(&about));
        ASSERT_NE(nullptr, page);
        HWND list = GetDlgItem(page, 1081);
        ASSERT_NE(nullptr, list);
        // Configuration file, driver file, then the dependents in their listed order. NOTRANS.dll
        // is missing because its version block names no translation.
        const std::vector<std::string> expected = {"QVCONFIG.dll S/O", "pscore.dll S/O", "KQUIPLUG.dll 1.0.0.0",
                                                   "KQUIPLUG.rc.txt S/O", "QVHELP.CHM S/O"};
        EXPECT_EQ(expected, ListRows(list));
        RECT client{};
        GetClientRect(list, &client);
        // The columns share the client width less 25. For a width of 326 that is 301, split into
        // 100 and 201: the second column takes what the division leaves over.
        const int room = client.right - 25;
        EXPECT_EQ(room / 3, SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
        EXPECT_EQ(room - room / 3, SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0));
        char text[128] = "";
        GetDlgItemTextA(page, 1165, text, sizeof text);
        EXPECT_STREQ("Pilote QV Test Printer", text);
        GetDlgItemTextA(page, 1080, text, sizeof text);
        EXPECT_STREQ("Version 1.0", text);
        // Takes the page down with its parent. This comes before DESTROY because the page still
        // refers to the context released there.
        DestroyWindow(parent);
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        EXPECT_EQ(S_OK, (loaded.plugIn->*call)(&info, 0));
    }
}

// PSN_HELP opens the first help file among the driver's dependent files,
// and only one of the driver's own folder: compiled help beside the sheet,
// which moves so that its right edge lies on the desktop's centre, classic
// help at its contents.
TEST_F(Sheet, HelpOpensTheDriversOwnHelpFile)
{
    const struct {
        const char* name;
        // Order decides: with both kinds of help listed, the first one is opened. An entry outside
        // the driver's folder is skipped and the search goes on.
        std::vector<std::string> dependents;
        const char* call;        // empty: no help call
        const char* file;        // the file's name as the viewer got it
        UINT command;
    } cases[] = {
        {"compiled help", {"KQUIPLUG.dll", "QVHELP.CHM"}, "HtmlHelp", "qvhelp.chm", HH_DISPLAY_INDEX},
        {"classic help", {"QVHELP.HLP", "QVHELP.CHM"}, "WinHelp", "qvhelp.hlp", HELP_FINDER},
        {"a help file outside the driver's folder is passed over", {"..\\OUTSIDE.CHM", "QVHELP.HLP"}, "WinHelp",
         "qvhelp.hlp", HELP_FINDER},
        {"no help file", {"KQUIPLUG.dll"}, "", "", 0},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestDriver driver = SheetDriver();
        driver.name = "QV Help " + std::to_string(++index);
        driver.dependents = c.dependents;
        // Both help files exist in each case, so the last one shows that a file not listed as a
        // dependent is not opened.
        driver.files["QVHELP.HLP"] = "";
        TestDriverPrinter printer(driver, ("Help Printer " + std::to_string(index)).c_str());
        UsePrinter(printer.handle);
        g_pages.clear();
        PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT);
        ASSERT_EQ(S_OK, loaded.plugIn->DocumentPropertySheets(&info, 0));
        // The first page is 106 because no features are set here; a fax card would put 128 in
        // front of it.
        const PROPSHEETPAGEW watermarks = g_pages[0];
        HWND sheet = CreateWindowExA(0, "STATIC", "sheet", WS_POPUP, 300, 40, 400, 300, nullptr, nullptr, nullptr,
                                     nullptr);
        HWND page = CreateDialogParamA(watermarks.hInstance, MAKEINTRESOURCEA(106), sheet, watermarks.pfnDlgProc,
                                       reinterpret_cast<LPARAM>(&watermarks));
        ASSERT_NE(nullptr, page);
        // The returned requests are dropped, so that the list read after the notification holds
        // nothing from an earlier case.
        QvTakeHelpRequests();
        PSHNOTIFY notice = {};
        // The sender is the sheet window, and it is the window expected to move beside the help.
        notice.hdr.hwndFrom = sheet;
        notice.hdr.code = PSN_HELP;
        SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
        const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
        if (!*c.call) {
            EXPECT_TRUE(requests.empty());
        } else {
            ASSERT_EQ(1u, requests.size());
            EXPECT_EQ(c.call, requests[0].call);
            EXPECT_EQ(c.command, requests[0].command);
            const std::string expected = DriverDirectory() + "\\" + c.file;
            EXPECT_EQ(expected.size(), requests[0].file.size());
            // The folder may come back in another case, so the full path is compared without
            // regard to it.
            EXPECT_EQ(0, strcasecmp(expected.c_str(), requests[0].file.c_str())) << requests[0].file;
            // The search starts at the last backslash, so only the file name has to be in lower
            // case.
            EXPECT_EQ(std::string::npos, requests[0].file.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                                                      requests[0].file.rfind('\\')));
            if (requests[0].helpWindow) {
                RECT sheetRect{}, helpRect{};
                GetWindowRect(sheet, &sheetRect);
                GetWindowRect(requests[0].helpWindow, &helpRect);
                const int desktop = GetSystemMetrics(SM_CXSCREEN);
                // On a desktop 1024 wide the sheet goes to 512 - 400 = 112 and ends at 512, with
                // the help beside it 400 wide. On one 640 wide the left edge stops at 0, the sheet
                // ends at 400 and the help gets the remaining 240.
                EXPECT_EQ(std::max(0, desktop / 2 - 400), sheetRect.left);
                EXPECT_EQ(400, sheetRect.right - sheetRect.left);
                EXPECT_EQ(sheetRect.right, helpRect.left);
                EXPECT_EQ(sheetRect.top, helpRect.top);
                EXPECT_EQ(sheetRect.bottom, helpRect.bottom);
                EXPECT_EQ(std::min(400, desktop - int(sheetRect.right)), helpRect.right - helpRect.left);
                DestroyWindow(requests[0].helpWindow);
            } else {
                // Classic help leaves no window to measure, so a missing one is accepted for
                // WinHelp alone.
                EXPECT_STREQ("WinHelp", c.call);
            }
        }
        DestroyWindow(sheet);
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        EXPECT_EQ(S_OK, loaded.plugIn->DocumentPropertySheets(&info, 0));
    }
}

// A sheet whose caller may not change the settings shows the plug-in's
// pages with every control disabled, at their start and again whenever they
// become active.
TEST_F(Sheet, WithoutPermissionThePagesControlsAreDisabled)
{
    TestDriverPrinter printer(SheetDriver());
    UsePrinter(printer.handle);
    // Zero is the counterpart run: the same pages must then keep their controls enabled, so a page
    // that is disabled for another reason would be noticed.
    for (DWORD flags : {DWORD(0), DWORD(0x20)}) {
        SCOPED_TRACE(flags);
        // Set before INIT, since the plug-in receives the flags through the address of params.
        params.dwFlags = flags;
        g_pages.clear();
        PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT);
        ASSERT_EQ(S_OK, loaded.plugIn->DocumentPropertySheets(&info, 0));
        HWND sheet = CreateWindowExA(0, "STATIC", "sheet", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr, nullptr,
                                     nullptr);
        for (const PROPSHEETPAGEW& record : g_pages) {
            const WORD id = WORD(reinterpret_cast<ULONG_PTR>(record.pszTemplate));
            HWND page = CreateDialogParamA(record.hInstance, MAKEINTRESOURCEA(id), sheet, record.pfnDlgProc,
                                           reinterpret_cast<LPARAM>(&record));
            ASSERT_NE(nullptr, page) << id;
            // The page's first child stands for all its controls; the others are not checked.
            HWND child = FindWindowExA(page, nullptr, nullptr, nullptr);
            ASSERT_NE(nullptr, child) << id;
            EXPECT_EQ(flags == 0, IsWindowEnabled(child) != FALSE) << id;
            // Undoes the disabling by hand. Without this the second check would pass on the state
            // left from the page's creation, even if activation did nothing.
            EnableWindow(child, TRUE);
            PSHNOTIFY notice = {};
            notice.hdr.hwndFrom = sheet;
            notice.hdr.code = PSN_SETACTIVE;
            SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
            EXPECT_EQ(flags == 0, IsWindowEnabled(child) != FALSE) << id << " activated";
        }
        // Destroys all the pages created under the sheet at once, before their shared context is
        // released.
        DestroyWindow(sheet);
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        EXPECT_EQ(S_OK, loaded.plugIn->DocumentPropertySheets(&info, 0));
    }
}

}
