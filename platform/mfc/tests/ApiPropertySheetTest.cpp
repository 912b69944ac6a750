// The property sheet of the Windows API over pages of dialog procedures:
// the notifications the procedures see, their answers through
// DWLP_MSGRESULT, and the sheet's result. Each case's steps run inside the
// sheet's modal loop, as a user's clicks through the window model's test API.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

namespace {

// Private messages that a page's procedure posts to itself: one runs the case's steps, the other
// comes behind them to see whether the sheet is still up.
const UINT kRunSteps = WM_APP + 7;
const UINT kCheckEnded = WM_APP + 8;
// Indexed by a page record's lParam, so a test may only give its records the values 0 to 2.
const char* const kPageNames[] = {"First", "Second", "Third"};

// The pages' notifications and the answers of the "?" steps go into this one list, so a comparison
// also checks when a state was seen relative to the notifications around it.
std::vector<std::string> g_events;
// Answers by "<page> <notification>", each given once.
std::map<std::string, LONG_PTR> g_answers;
// The procedure has no parameter for test data, so a test sets its steps here before it opens the
// sheet.
std::vector<std::string> g_steps;
// Filled as pages get WM_INITDIALOG; a page that was not yet visited has no entry.
std::map<std::string, HWND> g_pages;

// PSN_APPLY is the one code with two texts: a nonzero lParam means OK asked and gives "apply ok",
// zero gives "apply". Passing FALSE therefore yields the plain form, which PageProc uses for its
// answer keys.
std::string Notification(UINT code, LPARAM lParam)
{
    switch (code) {
    case PSN_SETACTIVE: return "set";
    case PSN_KILLACTIVE: return "kill";
    case PSN_APPLY: return lParam ? "apply ok" : "apply";
    case PSN_RESET: return "reset";
    case PSN_QUERYCANCEL: return "query cancel";
    case PSN_HELP: return "help";
    }
    return "other";
}

HWND SheetOf(HWND page)
{
    return GetParent(page);
}

// Runs one step, a verb with an optional argument: "tab Second" gives the verb "tab" and the
// argument "Second". The verbs ending in "?" change nothing in the sheet and only add an event.
void RunStep(HWND sheet, const std::string& step)
{
    std::istringstream words(step);
    std::string verb, argument;
    words >> verb;
    std::getline(words >> std::ws, argument);
    // Zero marks a verb that is no button. The comparison takes whole words, so "apply?" does not
    // press Apply.
    const int button = verb == "ok" ? IDOK : verb == "cancel" ? IDCANCEL : verb == "apply" ? ID_APPLY_NOW : 0;
    if (button) {
        EXPECT_TRUE(QvUiClick(QvUiFind(sheet, button, "Button", NULL))) << step;
    } else if (verb == "tab") {
        // A page may refuse the change, which the events show.
        QvUiSelect(QvUiFind(sheet, AFX_IDC_TAB_CONTROL, NULL, NULL), argument);
    } else if (verb == "changed") {
        // The page must have been created by now, because the subscript would add a null handle
        // for an unknown name.
        SendMessageA(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(g_pages[argument]), 0);
    } else if (verb == "apply?") {
        g_events.push_back(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)) ? "apply enabled" : "apply disabled");
    } else if (verb == "tabs?") {
        HWND tab = QvUiFind(sheet, AFX_IDC_TAB_CONTROL, NULL, NULL);
        std::string tabs = "tabs";
        // Reads the captions back from the tab control itself; two tabs give "tabs First|Mine",
        // with a blank before the first and a bar before each later one.
        for (LRESULT i = 0; i < SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0); ++i) {
            char text[64] = "";
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = int(sizeof(text));
            SendMessageA(tab, TCM_GETITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
            tabs += std::string(i ? "|" : " ") + text;
        }
        g_events.push_back(tabs);
    } else if (verb == "frame?") {
        const bool help = GetWindowLongPtrA(sheet, GWL_EXSTYLE) & WS_EX_CONTEXTHELP;
        g_events.push_back(help ? "frame with help" : "frame without help");
    } else if (verb == "caption?") {
        char text[64] = "";
        GetWindowTextA(sheet, text, int(sizeof(text)));
        g_events.push_back(std::string("caption ") + text);
    } else if (verb == "size?") {
        HWND current = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        // A client rectangle starts at 0,0, so right and bottom are the width and height.
        RECT area{};
        GetClientRect(current, &area);
        g_events.push_back("page " + std::to_string(area.right) + "x" + std::to_string(area.bottom));
    } else if (verb == "current?") {
        HWND current = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        // The message returns a handle, so the name is searched for. If no page matches, no event
        // is added and the comparison of the lists fails.
        for (const auto& [name, page] : g_pages)
            if (page == current)
                g_events.push_back("current " + name);
    } else {
        ADD_FAILURE() << "no such step: " << step;
    }
}

// One procedure serves all pages. It logs what each page is told, gives the answers the case
// prepared, and drives the steps from the first page.
INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // For a property page, WM_INITDIALOG carries the page's own record in lParam, not a bare
        // value.
        const PROPSHEETPAGEW* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        const std::string name = kPageNames[record->lParam];
        // Later messages bring only the dialog's handle, so the index is kept in the window;
        // WM_NOTIFY reads it back to name the page.
        SetWindowLongPtrA(dialog, DWLP_USER, record->lParam);
        g_pages[name] = dialog;
        g_events.push_back(name + " init");
        // Only the page with value 0 starts the steps, so they run once per sheet and each sheet
        // needs such a page. Posting delays them until the modal loop dispatches messages, after
        // the first "set" event.
        if (record->lParam == 0)
            PostMessageA(dialog, kRunSteps, 0, 0);
        return TRUE;
    }
    case kRunSteps: {
        HWND sheet = SheetOf(dialog);
        for (const std::string& step : g_steps)
            RunStep(sheet, step);
        // Queued after the steps. When the last step closes the sheet, the page is gone before
        // this message would be handled, so "left open" stays out of the events.
        PostMessageA(dialog, kCheckEnded, 0, 0);
        return TRUE;
    }
    case kCheckEnded:
        // Only a sheet still running gets here: a case whose steps leave it
        // up fails rather than hang.
        g_events.push_back("left open");
        // Posts the command that a click on Cancel sends, so the modal loop can end and
        // PropertySheetW can return to the test.
        PostMessageA(SheetOf(dialog), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    case WM_NOTIFY: {
        const PSHNOTIFY* notify = reinterpret_cast<const PSHNOTIFY*>(lParam);
        const std::string page = kPageNames[GetWindowLongPtrA(dialog, DWLP_USER)];
        const std::string event = page + " " + Notification(notify->hdr.code, notify->lParam);
        g_events.push_back(event);
        // An answer is given by notification, whether OK or Apply asked.
        const std::string key = page + " " + Notification(notify->hdr.code, FALSE);
        // Zero is the consenting answer: it lets a page be left, come, apply or be cancelled.
        LONG_PTR answer = 0;
        if (auto found = g_answers.find(key); found != g_answers.end()) {
            answer = found->second;
            // Used up, so that the same question asked again gets zero. This is how a case refuses
            // the first OK and lets the second one close the sheet.
            g_answers.erase(found);
        }
        // The sheet reads the answer from DWLP_MSGRESULT, and only because the procedure returns
        // TRUE. It is written for zero too, or an earlier refusal would still stand.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, answer);
        return TRUE;
    }
    }
    return FALSE;
}

struct TSheetCase {
    const char* name;
    // Keyed like g_answers, with "apply" and never "apply ok".
    std::map<std::string, LONG_PTR> answers;
    std::vector<std::string> steps;
    std::vector<std::string> events;
    // What PropertySheetW returns: 1 once changes were applied, 0 for a cancel with nothing
    // applied.
    INT_PTR result;
};

// In the first case, OK sends kill to the current page First, then apply to First and Second.
// Second refuses, so it is set and current; its answer is now spent, and the second OK goes
// through with result 1. Third was never opened, so it gets no init, apply or reset. In the third
// case the result is 1 despite the cancel, because Apply had already succeeded.
const TSheetCase kSheetCases[] = {
    {"an apply refused with PSNRET_INVALID keeps the sheet open on the refusing page",
     {{"Second apply", PSNRET_INVALID}},
     {"tab Second", "tab First", "ok", "current?", "ok"},
     {"First init", "First set", "First kill", "Second init", "Second set", "Second kill", "First set", "First kill",
      "First apply ok", "Second apply ok", "Second set", "current Second", "Second kill", "First apply ok",
      "Second apply ok"},
     1},
    {"PSNRET_INVALID_NOCHANGEPAGE keeps the sheet open on its current page",
     {{"Second apply", PSNRET_INVALID_NOCHANGEPAGE}},
     {"tab Second", "ok", "current?", "cancel"},
     {"First init", "First set", "First kill", "Second init", "Second set", "Second kill", "First apply ok",
      "Second apply ok", "current Second", "Second query cancel", "First reset", "Second reset"},
     0},
    {"PSM_CHANGED enables Apply, and an applied sheet cancelled afterwards still reports its changes",
     {},
     {"apply?", "changed First", "apply?", "apply", "apply?", "cancel"},
     {"First init", "First set", "apply disabled", "apply enabled", "First kill", "First apply", "apply disabled",
      "First query cancel", "First reset"},
     1},
    {"a page that refuses to be left stays current", {{"First kill", TRUE}},
     {"tab Third", "current?", "cancel"},
     {"First init", "First set", "First kill", "current First", "First query cancel", "First reset"},
     0},
    {"a page that refuses to come leaves the old page current", {{"Third set", -1}},
     {"tab Third", "current?", "cancel"},
     {"First init", "First set", "First kill", "Third init", "Third set", "current First", "First query cancel",
      "First reset", "Third reset"},
     0},
    {"a refused cancel keeps the sheet open", {{"First query cancel", TRUE}},
     {"cancel", "current?", "cancel"},
     {"First init", "First set", "First query cancel", "current First", "First query cancel", "First reset"},
     0},
};

class ApiPropertySheet : public ::testing::TestWithParam<TSheetCase>
{
protected:
    void SetUp() override
    {
        g_events.clear();
        g_pages.clear();
        // A copy, since PageProc erases the answers it gives.
        g_answers = GetParam().answers;
        g_steps = GetParam().steps;
    }

    static PROPSHEETPAGEW Page(int index)
    {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof(page);
        page.hInstance = GetModuleHandleA(NULL);
        // Template, lParam and name run in step: index 2 means template 202, value 2 and "Third".
        page.pszTemplate = MAKEINTRESOURCEW(200 + index);
        page.pfnDlgProc = &PageProc;
        page.lParam = index;
        return page;
    }
};

TEST_P(ApiPropertySheet, PagesSeeTheNotificationsAndAnswerThroughTheirMessageResult)
{
    std::vector<HPROPSHEETPAGE> pages;
    for (int i = 0; i < 3; ++i) {
        const PROPSHEETPAGEW page = Page(i);
        // The record lives for one turn of the loop only, so the handle must hold all that the
        // sheet needs later.
        pages.push_back(CreatePropertySheetPageW(&page));
        ASSERT_NE(nullptr, pages.back());
    }
    const std::u16string caption = u"Sheet";
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.pszCaption = caption.c_str();
    header.nPages = 3;
    // Without PSH_PROPSHEETPAGE in dwFlags, the header takes an array of page handles, here nPages
    // long.
    header.phpage = pages.data();
    // Returns only when the sheet has closed, so the events are complete for the comparison below.
    EXPECT_EQ(GetParam().result, PropertySheetW(&header));
    EXPECT_EQ(GetParam().events, g_events);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApiPropertySheet, ::testing::ValuesIn(kSheetCases),
                         [](const ::testing::TestParamInfo<TSheetCase>& info) {
                             // Test names allow only letters, digits and underscores, so the index
                             // is used and not the sentence in name.
                             return "Case" + std::to_string(info.index);
                         });

// The sheet of records (PSH_PROPSHEETPAGE): each procedure sees its own
// record's value, the tabs show the given title or else the template's
// caption from the start, and the frame has its help button unless
// PSH_NOCONTEXTHELP.
struct TRecordsCase {
    // Added to PSH_PROPSHEETPAGE, which both cases share.
    DWORD flags;
    std::vector<std::string> events;
};

class ApiPropertySheetRecords : public ::testing::TestWithParam<TRecordsCase>
{
};

TEST_P(ApiPropertySheetRecords, RecordsGiveTheirValueTitleAndTemplateCaption)
{
    g_events.clear();
    g_pages.clear();
    g_answers.clear();
    // The tabs are read before the second page is created, so its title must come from the record.
    // "tab Mine" then selects by that title, though the page logs as "Second".
    g_steps = {"tabs?", "frame?", "caption?", "tab Mine", "ok"};
    const std::u16string title = u"Mine";
    PROPSHEETPAGEW records[2] = {};
    for (int i = 0; i < 2; ++i) {
        records[i].dwSize = sizeof(records[i]);
        records[i].hInstance = GetModuleHandleA(NULL);
        records[i].pszTemplate = MAKEINTRESOURCEW(200 + i);
        records[i].pfnDlgProc = &PageProc;
        records[i].lParam = i;
    }
    // Only the second record has a title; the first tab shows its template's caption.
    records[1].dwFlags = PSP_USETITLE;
    records[1].pszTitle = title.c_str();
    const std::u16string caption = u"Printer";
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE | GetParam().flags;
    header.pszCaption = caption.c_str();
    header.nPages = 2;
    header.ppsp = records;
    EXPECT_EQ(1, PropertySheetW(&header));
    EXPECT_EQ(GetParam().events, g_events);
}

// PSH_PROPTITLE turns "Printer" into "Printer Properties"; the page notifications are the same in
// both cases.
INSTANTIATE_TEST_SUITE_P(
    Flags, ApiPropertySheetRecords,
    ::testing::Values(TRecordsCase{PSH_PROPTITLE,
                                   {"First init", "First set", "tabs First|Mine", "frame with help",
                                    "caption Printer Properties", "First kill", "Second init", "Second set",
                                    "Second kill", "First apply ok", "Second apply ok"}},
                      TRecordsCase{PSH_NOCONTEXTHELP,
                                   {"First init", "First set", "tabs First|Mine", "frame without help",
                                    "caption Printer", "First kill", "Second init", "Second set", "Second kill",
                                    "First apply ok", "Second apply ok"}}));

// The page area grows to a page of another module's template, as to one of
// the program's own.
TEST(ApiPropertySheetPages, PageAreaFitsTheLargestTemplate)
{
    g_events.clear();
    g_pages.clear();
    g_answers.clear();
    g_steps = {"tab Large", "size?", "cancel"};
    SIZE large{};
    // Measured from the template, so the expected size follows the resource and not fixed numbers.
    ASSERT_TRUE(QvGetDialogTemplateSize(GetModuleHandleA(NULL), MAKEINTRESOURCEA(203), &large));
    PROPSHEETPAGEW records[2] = {};
    for (int i = 0; i < 2; ++i) {
        records[i].dwSize = sizeof(records[i]);
        records[i].hInstance = GetModuleHandleA(NULL);
        records[i].pszTemplate = MAKEINTRESOURCEW(i ? 203 : 200);
        records[i].pfnDlgProc = &PageProc;
        // Value 0 starts the steps, and 2 makes the large page log as "Third".
        records[i].lParam = i ? 2 : 0;
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.nPages = 2;
    header.ppsp = records;
    EXPECT_EQ(0, PropertySheetW(&header));
    const std::string size = "page " + std::to_string(large.cx) + "x" + std::to_string(large.cy);
    EXPECT_EQ((std::vector<std::string>{"First init", "First set", "First kill", "Third init", "Third set", size,
                                        "Third query cancel", "First reset", "Third reset"}),
              g_events);
}

TEST(ApiPropertySheetPages, PagesWithoutProcedureOrOfTooSmallARecordAreRefused)
{
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof(page);
    page.pszTemplate = MAKEINTRESOURCEW(200);
    // Cleared so that the code read below must come from this call.
    SetLastError(0);
    EXPECT_EQ(nullptr, CreatePropertySheetPageW(&page));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    page.pfnDlgProc = &PageProc;
    // The procedure is now present, so the size alone is the reason for this refusal.
    page.dwSize = 16;
    EXPECT_EQ(nullptr, CreatePropertySheetPageW(&page));
    page.dwSize = sizeof(page);
    // With both fields right the same record is accepted, which ties the two refusals to those
    // fields.
    HPROPSHEETPAGE made = CreatePropertySheetPageW(&page);
    ASSERT_NE(nullptr, made);
    // No sheet took this page over, so the test has to destroy it.
    EXPECT_TRUE(DestroyPropertySheetPage(made));
    EXPECT_FALSE(DestroyPropertySheetPage(nullptr));
    EXPECT_EQ(-1, PropertySheetW(nullptr));
}

} // namespace
