// The common property-sheet library as drivers call it: the reasons its
// callers' functions see and in which order, the services of
// pfnComPropSheet, the standard page of option items, its resources, and
// the answer of a machine without it.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/compstui/CompStui.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

namespace {

// The page posts this to itself, so the steps run out of the sheet's own message loop once the
// sheet is up, as a user's input would.
const UINT kRunSteps = WM_APP + 7;
// Posted when all steps have run. A sheet closed by its steps takes the page's window and this
// message with it, so its arrival means the sheet is still running.
const UINT kCheckEnded = WM_APP + 8;
const int kItemList = 1001;

// The log that the callbacks and the steps append to in the order they run. A case passes only
// when the whole sequence matches, so an extra call fails it as much as a missing one.
std::vector<std::string> g_events;
std::vector<std::string> g_steps;

// What a case's functions do beyond recording their reasons.
struct TBuild {
    // The cases fill these fields by position, so their order matters: {false, false, true} sets
    // askIcon. A new field belongs at the end.
    bool addItems = false;
    bool addChild = false;
    bool askIcon = false;
    bool refuseInit = false;
    // Used for one apply only: TItems::Callback hands it out and puts CPSUICB_ACTION_NONE back, so
    // a second OK in the same case goes through.
    LONG itemAnswerAtApply = CPSUICB_ACTION_NONE;
};
TBuild g_build;

std::string Narrow(const std::u16string& text)
{
    return QvUtf8(text.c_str());
}

// A step is a verb and, after the blanks, the rest of the line as one argument, so a tab title may
// contain spaces. "tab Driver" gives "tab" and "Driver"; "ok" leaves the argument empty. An
// unknown verb fails the test instead of being passed over.
void RunStep(HWND sheet, const std::string& step)
{
    std::istringstream words(step);
    std::string verb, argument;
    words >> verb;
    std::getline(words >> std::ws, argument);
    if (verb == "ok" || verb == "cancel") {
        EXPECT_TRUE(QvUiClick(QvUiFind(sheet, verb == "ok" ? IDOK : IDCANCEL, "Button", NULL))) << step;
    } else if (verb == "tab") {
        EXPECT_TRUE(QvUiSelect(QvUiFind(sheet, AFX_IDC_TAB_CONTROL, NULL, NULL), argument)) << step;
    } else if (verb == "list?") {
        HWND list = QvUiFind(sheet, kItemList, "ListBox", NULL);
        const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        // The text is logged as it stands, with its leading blanks, so the cases check the
        // indentation too: "line   Copies: 2 copies" is "line " followed by a text that starts
        // with two blanks.
        for (LRESULT i = 0; i < count; ++i) {
            char line[128] = "";
            SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
            g_events.push_back(std::string("line ") + line);
        }
        char caller[64] = "";
        GetWindowTextA(QvUiFind(sheet, 8000, NULL, NULL), caller, int(sizeof(caller)));
        g_events.push_back(std::string("caller ") + caller);
    } else {
        ADD_FAILURE() << "no such step: " << step;
    }
}

// The caller's own page, from whose loop the steps run.
INT_PTR CALLBACK CallerPageProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // Posted and not run here, because the sheet is still being set up while its page is
        // initialized and its buttons and tabs are not ready to be used.
        PostMessageA(dialog, kRunSteps, 0, 0);
        return TRUE;
    case kRunSteps:
        for (const std::string& step : g_steps)
            RunStep(GetParent(dialog), step);
        // Posted behind whatever the steps themselves posted, so a close they started is handled
        // first.
        PostMessageA(dialog, kCheckEnded, 0, 0);
        return TRUE;
    case kCheckEnded:
        // Only a sheet still running gets here.
        g_events.push_back("left open");
        // Cancelling ends the modal sheet, so a case that forgets to close it fails on the extra
        // "left open" event instead of hanging the test run.
        PostMessageA(GetParent(dialog), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    return FALSE;
}

// The option items of a driver's standard page.
struct TItems {
    // The items below point into these strings and arrays, so an object of this type must stay
    // where it was built: a copy would still point into the first one. The fixture therefore holds
    // it as a member and hands out only its address.
    std::u16string name = u"Driver";
    std::u16string copiesName = u"Copies";
    std::u16string copiesUnit = u"copies";
    std::u16string hiddenName = u"Hidden";
    std::u16string editName = u"Name";
    std::u16string editValue = u"Alice";
    OPTPARAM orientations[2] = {};
    OPTPARAM unit[1] = {};
    OPTTYPE listType{};
    OPTTYPE countType{};
    OPTTYPE editType{};
    OPTITEM items[4] = {};
    COMPROPSHEETUI sheet{};

    // Builds four items that each show something different: a list choice, a number with a unit, a
    // hidden item and an edited text. Three lines are expected from them, since the hidden one is
    // left out.
    TItems()
    {
        for (int i = 0; i < 2; ++i) {
            orientations[i].cbSize = sizeof(OPTPARAM);
            // String ids instead of pointers, which the library looks up in its own resources. The
            // list case expects id 10 to read "Orientation" and id 11, the choice with index 0, to
            // read "Portrait".
            orientations[i].pData = MAKEINTRESOURCEW(11 + i);
        }
        unit[0].cbSize = sizeof(OPTPARAM);
        unit[0].pData = copiesUnit.data();
        // The fourth value is the number of entries in the parameter array and has to agree with
        // it: two orientations here, one unit for the types below.
        listType = OPTTYPE{sizeof(OPTTYPE), TVOT_LISTBOX, 0, 2, 0, orientations, 0, {}, {}};
        countType = OPTTYPE{sizeof(OPTTYPE), TVOT_UDARROW, 0, 1, 0, unit, 0, {}, {}};
        editType = OPTTYPE{sizeof(OPTTYPE), TVOT_EDITBOX, 0, 1, 0, unit, 0, {}, {}};
        for (OPTITEM& item : items)
            item.cbSize = sizeof(OPTITEM);
        items[0].pName = MAKEINTRESOURCEW(10);
        // Starts at the second choice on purpose. The callback changes it to 0 on activation, so
        // the expected "Portrait" shows that the page listed its items again.
        items[0].Sel = 1;
        items[0].pOptType = &listType;
        items[0].DMPubID = DMPUB_ORIENTATION;
        // One level below the item before it, which the list shows as an indent of two blanks.
        items[1].Level = 1;
        items[1].pName = copiesName.data();
        items[1].Sel = 2;
        items[1].pOptType = &countType;
        items[2].pName = hiddenName.data();
        // Keeps the item out of the list, though it still counts: the callback is told of 4 items.
        items[2].Flags = OPTIF_HIDE;
        items[3].pName = editName.data();
        items[3].pSel = editValue.data();
        items[3].pOptType = &editType;
        sheet.cbSize = sizeof(sheet);
        sheet.hInstCaller = GetModuleHandleA(NULL);
        sheet.pCallerName = name.data();
        // Comes back in each callback parameter and is logged in decimal, as "user 81".
        sheet.UserData = 0x51;
        sheet.pfnCallBack = &Callback;
        sheet.pOptItem = items;
        sheet.cOptItem = 4;
        sheet.pOptItemName = name.data();
    }

    // Logs the call before acting on it. Activation answers with a request to list the items
    // again, the apply with the answer the case chose, and other reasons with no action.
    static LONG CALLBACK Callback(PCPSUICBPARAM param)
    {
        g_events.push_back("items reason " + std::to_string(param->Reason) + " user " +
                           std::to_string(param->UserData) + " count " + std::to_string(param->cOptItem));
        if (param->Reason == CPSUICB_REASON_SETACTIVE) {
            // The driver changes an item; the page shows it once asked to.
            param->pOptItem[0].Sel = 0;
            return CPSUICB_ACTION_REINIT_ITEMS;
        }
        if (param->Reason == CPSUICB_REASON_APPLYNOW) {
            const LONG answer = g_build.itemAnswerAtApply;
            // Cleared before returning, so that a refused apply is refused once and the next OK
            // can close the sheet.
            g_build.itemAnswerAtApply = CPSUICB_ACTION_NONE;
            return answer;
        }
        return CPSUICB_ACTION_NONE;
    }
};
// Lets RootFunction, a plain function without access to the fixture, reach the items of the
// running test. It is set only between SetUp and TearDown.
TItems* g_items = nullptr;

// The result is added for PROPSHEETUI_REASON_SET_RESULT alone, because only then is lParam read as
// a SETRESULT_INFO. The texts look like "1" or "3 result 1".
std::string Reason(const PROPSHEETUI_INFO* info, LPARAM lParam)
{
    std::string text = std::to_string(info->Reason);
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT)
        text += " result " + std::to_string(reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result);
    return text;
}

// The function of the added child. It logs its user data before changing it, so the first line
// shows 0 and the later ones 12, the 0xC stored at the start.
LONG CALLBACK ChildFunction(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    g_events.push_back("child " + Reason(info, lParam) + " user " + std::to_string(info->UserData));
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        info->UserData = 0xC;
        break;
    case PROPSHEETUI_REASON_SET_RESULT:
        info->Result = reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result;
        break;
    case PROPSHEETUI_REASON_DESTROY: {
        // As a plug-in whose pages applied settings tells its parents.
        const LONG_PTR called = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
        // The call passes the result on before it returns: both "result 1" lines, the child's and
        // the root's, come before this one. The answer 2 agrees with the two functions that heard
        // it.
        g_events.push_back("child told " + std::to_string(called));
        break;
    }
    }
    return 1;
}

// The function given to CommonPropertySheetUIW. On init it adds what g_build asks for; later it
// keeps the result it is told and changes it once more at the destroy, which lets a case tell from
// one number which of these calls took place and in which order.
LONG CALLBACK RootFunction(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    g_events.push_back("root " + Reason(info, lParam) + " user " + std::to_string(info->UserData));
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        EXPECT_EQ(0x77, info->lParamInit);
        // Set before the refusal below, so the refused case can show that user data survives even
        // then: its destroy is logged with "user 10".
        info->UserData = 0xA;
        if (g_build.refuseInit)
            return 0;
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof(page);
        page.hInstance = GetModuleHandleA(NULL);
        page.pszTemplate = MAKEINTRESOURCEW(300);
        page.pfnDlgProc = &CallerPageProc;
        // The page's handle serves as a first result. The later set-result call replaces it, so it
        // does not show in the cases' final numbers.
        info->Result = ULONG_PTR(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                                       reinterpret_cast<LPARAM>(&page), 0));
        EXPECT_NE(0U, info->Result);
        if (g_build.addItems) {
            // Receives how many pages the library made for the items; one standard page is
            // expected.
            ULONG pages = 0;
            EXPECT_NE(0, info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                               reinterpret_cast<LPARAM>(&g_items->sheet),
                                               reinterpret_cast<LPARAM>(&pages)));
            EXPECT_EQ(1U, pages);
        }
        if (g_build.addChild) {
            EXPECT_NE(0, info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                               reinterpret_cast<LPARAM>(&ChildFunction), 0));
        }
        if (g_build.askIcon) {
            // The icon is asked for at 32 by 32. The function's own PROPSHEETUI_REASON_GET_ICON
            // then supplies it, logged as "root 4" between the init and the header request;
            // without this call no case sees that reason.
            EXPECT_NE(0, info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PFNPROPSHEETUI_ICON, 0,
                                               MAKELPARAM(32, 32)));
        }
        break;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        // Static because the header keeps only a pointer to it, which has to stay valid after this
        // function returns.
        static WCHAR title[] = u"Printer";
        reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam)->pTitle = title;
        break;
    }
    case PROPSHEETUI_REASON_GET_ICON:
        reinterpret_cast<PPROPSHEETUI_GETICON_INFO>(lParam)->hIcon =
            LoadIconA(NULL, IDI_APPLICATION);
        break;
    case PROPSHEETUI_REASON_SET_RESULT:
        info->Result = reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result;
        break;
    case PROPSHEETUI_REASON_DESTROY:
        // Added to the result rather than assigned, so the caller's number proves both steps: OK
        // gives 1 + 40 = 41, Cancel 0 + 40 = 40. A refused start gets no set-result call and also
        // ends at 0 + 40.
        info->Result += 40;
        break;
    }
    return 1;
}

struct TSheetCase {
    const char* name;
    TBuild build;
    std::vector<std::string> steps;
    std::vector<std::string> events;
    // What CommonPropertySheetUIW returns, apart from the result below. In the child case they
    // differ: the answer stays CPSUI_CANCEL while the child's late result of 1 makes the other 41.
    LONG answer;
    DWORD result;
};

const TSheetCase kSheetCases[] = {
    {"OK: the reasons come in order with the user data kept, the outcome set before the destroy",
     {},
     {"ok"},
     {"root 0 user 0", "root 1 user 10", "root 3 result 1 user 10", "root 2 user 10"},
     CPSUI_OK,
     41},
    {"Cancel", {}, {"cancel"}, {"root 0 user 0", "root 1 user 10", "root 3 result 0 user 10", "root 2 user 10"},
     CPSUI_CANCEL, 40},
    {"an icon is asked for only on demand",
     {false, false, true},
     {"ok"},
     {"root 0 user 0", "root 4 user 10", "root 1 user 10", "root 3 result 1 user 10", "root 2 user 10"},
     CPSUI_OK,
     41},
    {"a refused start is destroyed at once without a sheet",
     {false, false, false, true},
     {},
     {"root 0 user 0", "root 2 user 10"},
     CPSUI_CANCEL,
     40},
    {"a child function's result reaches its parents when it is destroyed first",
     {false, true},
     {"cancel"},
     {"root 0 user 0", "child 0 user 0", "root 1 user 10", "root 3 result 0 user 10", "child 2 user 12",
      "child 3 result 1 user 12", "root 3 result 1 user 10", "child told 2", "root 2 user 10"},
     CPSUI_CANCEL,
     41},
    {"the option items show as a list, their callback hears activation and apply",
     {true},
     {"tab Driver", "list?", "ok"},
     {"root 0 user 0", "root 1 user 10", "items reason 10 user 81 count 4", "line Orientation: Portrait",
      "line   Copies: 2 copies", "line Name: Alice", "caller Driver", "items reason 6 user 81 count 4",
      "root 3 result 1 user 10", "root 2 user 10"},
     CPSUI_OK,
     41},
    {"an item callback that refuses the apply keeps the sheet open",
     {true, false, false, false, CPSUICB_ACTION_NO_APPLY_EXIT},
     {"tab Driver", "ok", "ok"},
     {"root 0 user 0", "root 1 user 10", "items reason 10 user 81 count 4", "items reason 6 user 81 count 4",
      "items reason 6 user 81 count 4", "root 3 result 1 user 10", "root 2 user 10"},
     CPSUI_OK,
     41},
};

class CommonPropertySheet : public ::testing::TestWithParam<TSheetCase>
{
protected:
    // Resets the globals before each case, since the callbacks have no other way to learn which
    // case is running and the log would otherwise carry over.
    void SetUp() override
    {
        g_events.clear();
        g_steps = GetParam().steps;
        g_build = GetParam().build;
        g_items = &m_items;
    }
    void TearDown() override { g_items = nullptr; }

    TItems m_items;
};

TEST_P(CommonPropertySheet, FunctionsSeeTheirReasonsAndServices)
{
    DWORD result = 0;
    // 0x77 has to arrive in RootFunction as lParamInit, which it checks on init.
    EXPECT_EQ(GetParam().answer, CommonPropertySheetUIW(NULL, &RootFunction, 0x77, &result));
    EXPECT_EQ(GetParam().events, g_events);
    EXPECT_EQ(GetParam().result, result);
    // The library is let go after each sheet.
    EXPECT_EQ(nullptr, GetModuleHandleA("compstui.dll"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CommonPropertySheet, ::testing::ValuesIn(kSheetCases),
                         [](const ::testing::TestParamInfo<TSheetCase>& info) {
                             // Numbered, because the cases' descriptions contain blanks and
                             // punctuation, which GoogleTest does not allow in test names.
                             return "Case" + std::to_string(info.index);
                         });

// Makes its calls during init and adds no page, so CommonPropertySheetUIW has no sheet to show and
// answers ERR_CPSUI_NO_PROPSHEETPAGE.
LONG CALLBACK AskingFunction(PPROPSHEETUI_INFO info, LPARAM)
{
    if (info->Reason != PROPSHEETUI_REASON_INIT)
        return 1;
    auto ask = [&](const char* what, HANDLE handle, UINT function) {
        // Cleared first, so the logged error comes from this call. That is how "no page 0 0" shows
        // a plain failure that sets no error, unlike the two refusals that answer -1.
        SetLastError(0);
        const LONG_PTR answer = info->pfnComPropSheet(handle, function, 0, 0);
        g_events.push_back(std::string(what) + " " + std::to_string(answer) + " " + std::to_string(GetLastError()));
    };
    ask("unknown", info->hComPropSheet, 99);
    ask("no handle", reinterpret_cast<HANDLE>(8), CPSFUNC_SET_RESULT);
    ask("no page", info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW);
    // Nothing to show: the sheet does not come up.
    return 1;
}

TEST(CommonPropertySheetServices, UnknownFunctionsAndHandlesAreRefused)
{
    g_events.clear();
    EXPECT_EQ(ERR_CPSUI_NO_PROPSHEETPAGE, CommonPropertySheetUIW(NULL, &AskingFunction, 0, nullptr));
    EXPECT_EQ((std::vector<std::string>{"unknown -1 " + std::to_string(ERROR_INVALID_FUNCTION),
                                        "no handle -1 " + std::to_string(ERROR_INVALID_HANDLE), "no page 0 0"}),
              g_events);
}

TEST(CommonPropertySheetMachine, MissingLibraryOrFunctionGivesGetLastError)
{
    struct TRemoved {
        const char* function;
        DWORD error;
    };
    // A null function name takes away the whole module, a given one only that export. The two are
    // told apart by the last error alone, as the answer is the same.
    for (const TRemoved& removed : {TRemoved{nullptr, ERROR_MOD_NOT_FOUND},
                                    TRemoved{"CommonPropertySheetUIW", ERROR_PROC_NOT_FOUND}}) {
        // Undone at the end of each round, so that the second round removes the function from a
        // module that is there again.
        ASSERT_TRUE(QvRemoveModuleExport("compstui.dll", removed.function));
        SetLastError(0);
        EXPECT_EQ(ERR_CPSUI_GETLASTERROR, CommonPropertySheetUIW(NULL, &RootFunction, 0x77, nullptr));
        EXPECT_EQ(removed.error, GetLastError()) << (removed.function ? removed.function : "module");
        ASSERT_TRUE(QvRestoreModuleExports());
    }
    // The module must not stay loaded even when it was found but its function was not.
    EXPECT_EQ(nullptr, GetModuleHandleA("compstui.dll"));
}

// The library's strings and icons, as a driver reads them with the library
// loaded as a data file.
TEST(CompStuiResources, TheBookletStringAndTheIconsAreThere)
{
    HMODULE library = LoadLibraryExA("compstui.dll", NULL, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, library);
    WCHAR text[64] = {};
    // LoadStringW returns the length without the closing zero: "Booklet" has 7 characters.
    EXPECT_EQ(7, LoadStringW(library, IDS_CPSUI_BOOKLET, text, 64));
    EXPECT_EQ("Booklet", Narrow(text));
    for (WORD icon : {WORD(IDI_CPSUI_ENVELOPE), WORD(IDI_CPSUI_STD_FORM), WORD(64082)})
        EXPECT_NE(nullptr, LoadIconA(library, MAKEINTRESOURCEA(icon))) << icon;
    EXPECT_TRUE(FreeLibrary(library));
}

} // namespace
