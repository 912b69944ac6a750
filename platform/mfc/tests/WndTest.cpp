/*
 * Checks how window objects are tied to window handles and how messages find their handlers, using
 * real windows that are not shown. The routing tests send messages to a CDerivedTestWnd, whose
 * handlers and those of its base append a text to the shared g_ran; a test compares that list and
 * the returned value with what it expects. Because g_ran is global, a test that reads it clears it
 * first, after its window exists. The other tests follow an object and its window through
 * subclassing, attaching, temporary lookup and destruction, and follow a colour message from the
 * parent back to the control that sent it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/DC.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/Wnd.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"

namespace {

// The handlers of a base window and of a window derived from it record which
// of them ran, with what.
std::vector<std::string> g_ran;

class CBaseTestWnd : public CWnd
{
protected:
    void OnSave() { g_ran.push_back("base save"); }
    void OnOpen() { g_ran.push_back("base open"); }
    void OnEditChange() { g_ran.push_back("base edit change"); }
    // The 7 is an arbitrary mark that must come back as SendMessage's result, which shows that a
    // handler's return value is passed through.
    LRESULT OnAppMessage(WPARAM wParam, LPARAM) { g_ran.push_back("base app " + std::to_string(wParam)); return 7; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTestWnd, CWnd)
ON_COMMAND(100, OnSave)
ON_COMMAND(101, OnOpen)
ON_EN_CHANGE(300, OnEditChange)
ON_MESSAGE(WM_APP, OnAppMessage)
END_MESSAGE_MAP()

class CDerivedTestWnd : public CBaseTestWnd
{
protected:
    // Not virtual: this version runs because the derived map has its own entry for command 101 and
    // is searched first. OnSave has no such entry, so command 100 falls through to the base map.
    void OnOpen() { g_ran.push_back("derived open"); }
    void OnRange(UINT id) { g_ran.push_back("range " + std::to_string(id)); }
    // A notification handler answers through the result pointer, so 42 must become the return
    // value of SendMessage.
    void OnSelChange(NMHDR* header, LRESULT* result)
    {
        g_ran.push_back("notify " + std::to_string(header->idFrom));
        *result = 42;
    }
    void OnNotifyRange(UINT id, NMHDR*, LRESULT* result)
    {
        g_ran.push_back("notify range " + std::to_string(id));
        *result = 43;
    }
    // The map entry unpacks lParam into signed coordinates before calling this. Passing them on to
    // the base keeps the default processing.
    void OnMove(int x, int y)
    {
        g_ran.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        CWnd::OnMove(x, y);
    }
    DECLARE_MESSAGE_MAP()
};

// Both ends of a range belong to it: 200 and 209 reach OnRange, 210 does not.
BEGIN_MESSAGE_MAP(CDerivedTestWnd, CBaseTestWnd)
ON_COMMAND(101, OnOpen)
ON_COMMAND_RANGE(200, 209, OnRange)
ON_NOTIFY(TVN_SELCHANGED, 400, OnSelChange)
ON_NOTIFY_RANGE(TCN_SELCHANGE, 500, 509, OnNotifyRange)
ON_WM_MOVE()
END_MESSAGE_MAP()

struct RouteCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    UINT notifyCode;      // WM_NOTIFY only
    UINT_PTR notifyId;
    LRESULT result;
    std::vector<std::string> ran;
};

class MessageMapRoute : public ::testing::TestWithParam<RouteCase> {};

// What reaches which handler: the derived map first, the base's after it,
// ranges and codes matched, the rest to the window's own procedure.
TEST_P(MessageMapRoute, ReachesTheMostDerivedMatchingEntry)
{
    const RouteCase& c = GetParam();
    CDerivedTestWnd window;
    ASSERT_TRUE(window.CreateEx(0, NULL, "route", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    // Drops whatever handlers recorded while the window was being created.
    g_ran.clear();
    LRESULT result = 0;
    if (c.message == WM_NOTIFY) {
        // The id travels twice, in wParam and in the header. The header can live on the stack
        // because SendMessage returns only after the handler is done.
        NMHDR header{window.m_hWnd, c.notifyId, c.notifyCode};
        result = window.SendMessage(WM_NOTIFY, c.notifyId, reinterpret_cast<LPARAM>(&header));
    } else {
        // An lParam of 0 marks a WM_COMMAND as coming from a menu or an accelerator and not from a
        // control.
        result = window.SendMessage(c.message, c.wParam, 0);
    }
    EXPECT_EQ(c.ran, g_ran) << c.name;
    EXPECT_EQ(c.result, result) << c.name;
}

// A handled command answers 1 and an unhandled one 0. Code 1 in "accelerator" still reaches
// OnSave, while command 300 runs its handler only with EN_CHANGE, the code its entry names.
INSTANTIATE_TEST_SUITE_P(Cases, MessageMapRoute, ::testing::Values(
    RouteCase{"base command", WM_COMMAND, MAKEWPARAM(100, 0), 0, 0, 1, {"base save"}},
    RouteCase{"accelerator", WM_COMMAND, MAKEWPARAM(100, 1), 0, 0, 1, {"base save"}},
    RouteCase{"derived hides base", WM_COMMAND, MAKEWPARAM(101, 0), 0, 0, 1, {"derived open"}},
    RouteCase{"range first", WM_COMMAND, MAKEWPARAM(200, 0), 0, 0, 1, {"range 200"}},
    RouteCase{"range last", WM_COMMAND, MAKEWPARAM(209, 0), 0, 0, 1, {"range 209"}},
    RouteCase{"past range", WM_COMMAND, MAKEWPARAM(210, 0), 0, 0, 0, {}},
    RouteCase{"control code", WM_COMMAND, MAKEWPARAM(300, EN_CHANGE), 0, 0, 1, {"base edit change"}},
    RouteCase{"other code", WM_COMMAND, MAKEWPARAM(300, EN_UPDATE), 0, 0, 0, {}},
    RouteCase{"click is no command of another code", WM_COMMAND, MAKEWPARAM(300, BN_CLICKED), 0, 0, 0, {}},
    RouteCase{"notify", WM_NOTIFY, 0, TVN_SELCHANGED, 400, 42, {"notify 400"}},
    RouteCase{"notify other code", WM_NOTIFY, 0, TVN_SELCHANGING, 400, 0, {}},
    RouteCase{"notify range", WM_NOTIFY, 0, TCN_SELCHANGE, 505, 43, {"notify range 505"}},
    RouteCase{"message", WM_APP, 3, 0, 0, 7, {"base app 3"}}));

TEST(MessageMap, ACodeOneFromAControlIsNoAccelerator)
{
    CDerivedTestWnd window;
    ASSERT_TRUE(window.CreateEx(0, NULL, "route", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    HWND control = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, window.m_hWnd, NULL, NULL, NULL);
    g_ran.clear();
    // STN_DBLCLK has the value 1, the same code an accelerator sends. Only the control's handle in
    // lParam tells them apart, so OnSave must not run here.
    EXPECT_EQ(0, window.SendMessage(WM_COMMAND, MAKEWPARAM(100, STN_DBLCLK), reinterpret_cast<LPARAM>(control)));
    // The streamed front() is evaluated only when the check fails, and then the list has an entry.
    EXPECT_TRUE(g_ran.empty()) << g_ran.front();
    DestroyWindow(control);
}

TEST(MessageMap, HandlerMayRunTheDefaultAndUnmappedMessagesReachTheWindowProcedure)
{
    CDerivedTestWnd window;
    ASSERT_TRUE(window.CreateEx(0, NULL, "start", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    g_ran.clear();
    // The negative x needs sign extension: the low word of lParam is 0xFFFB, which would read as
    // 65531 if taken as unsigned.
    window.SendMessage(WM_MOVE, 0, MAKELPARAM(-5, 12));
    EXPECT_EQ(std::vector<std::string>{"move -5,12"}, g_ran);
    // No entry takes the text: the default procedure keeps it.
    window.SetWindowText("changed");
    EXPECT_EQ(CString("changed"), window.GetWindowText());
}

TEST(Wnd, SubclassedControlAnswersThroughTheObjectFirst)
{
    HWND edit = CreateWindowExA(0, "EDIT", "abc", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, edit);
    CDerivedTestWnd object;
    ASSERT_TRUE(object.SubclassWindow(edit));
    // Subclassing enters the object in the permanent map, so the lookup returns this very object
    // and not a temporary one.
    EXPECT_EQ(&object, CWnd::FromHandle(edit));
    // A second object cannot take a window that already has one.
    CWnd other;
    EXPECT_FALSE(other.SubclassWindow(edit));

    g_ran.clear();
    // Sent through the plain Windows function, so the answer 7 shows that the window's procedure
    // itself now leads to the object.
    EXPECT_EQ(7, ::SendMessageA(edit, WM_APP, 1, 0));
    EXPECT_EQ(std::vector<std::string>{"base app 1"}, g_ran);
    // No map entry takes the request for the text, so it goes on to the edit control's original
    // procedure.
    EXPECT_EQ(CString("abc"), object.GetWindowText());

    EXPECT_EQ(edit, object.UnsubclassWindow());
    // The same message as before now gets 0, because the control's own procedure is back in place.
    EXPECT_EQ(0, ::SendMessageA(edit, WM_APP, 1, 0));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(edit));
    DestroyWindow(edit);
}

// Counts its own end, as objects that delete themselves in PostNcDestroy do.
class CCountingWnd : public CWnd
{
public:
    int ended = 0;

protected:
    // Runs once the window is gone. The object here lives on the stack, so it counts the call
    // where a heap object could delete itself.
    void PostNcDestroy() override { ++ended; }
};

TEST(Wnd, WindowGoneLeavesNoObjectBehind)
{
    CCountingWnd window;
    ASSERT_TRUE(window.CreateEx(0, NULL, "gone", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    // Kept aside because m_hWnd is NULL after the destruction, while the checks below still need
    // the old value.
    HWND handle = window.m_hWnd;
    EXPECT_TRUE(window.DestroyWindow());
    EXPECT_EQ(1, window.ended);
    EXPECT_EQ(nullptr, window.m_hWnd);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(handle));
    // Without a window there is nothing to destroy: the call fails and PostNcDestroy does not run
    // again.
    EXPECT_FALSE(window.DestroyWindow());
    // A message to the window that is gone fails as Windows fails it.
    SetLastError(0);
    // The last error was reset just before, so the code checked next must come from this call.
    EXPECT_EQ(0, ::SendMessageA(handle, WM_APP, 0, 0));
    EXPECT_EQ(DWORD(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

TEST(Wnd, TemporaryObjectsForwardUntilIdle)
{
    HWND edit = CreateWindowExA(0, "EDIT", "temp", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    CWnd* temporary = CWnd::FromHandle(edit);
    ASSERT_NE(nullptr, temporary);
    // Until the temporary map is emptied, a second lookup yields the same object. It stays out of
    // the permanent map, as the next check shows.
    EXPECT_EQ(temporary, CWnd::FromHandle(edit));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(edit));
    EXPECT_EQ(CString("temp"), temporary->GetWindowText());
    // Deletes the temporary object, so the pointer must not be used from here on.
    CWnd::DeleteTempMap();
    // The window outlives its temporary object.
    EXPECT_TRUE(IsWindow(edit));
    EXPECT_EQ(nullptr, CWnd::FromHandle(NULL));
    DestroyWindow(edit);
}

TEST(Wnd, SystemMenuTakesAnAppendedItemAndItsTemporaryObjectLeavesTheMenu)
{
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, NULL, "sheet", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    // FALSE asks for the window's own copy of the system menu, which may be changed. The returned
    // object is a temporary one.
    CMenu* menu = window.GetSystemMenu(FALSE);
    ASSERT_NE(nullptr, menu);
    ASSERT_TRUE(menu->AppendMenu(MF_STRING, SC_MINIMIZE, "Minimize"));
    const UINT last = menu->GetMenuItemCount() - 1;
    EXPECT_EQ(UINT(SC_MINIMIZE), menu->GetMenuItemID((int)last));
    CString text;
    // The result is the length of the text copied: "Minimize" has 8 characters.
    EXPECT_EQ(8, menu->GetMenuString(last, text, MF_BYPOSITION));
    EXPECT_EQ(CString("Minimize"), text);
    // The raw handle is saved first, since the next line deletes the temporary object behind the
    // pointer.
    HMENU handle = *menu;
    CMenu::DeleteTempMap();
    // Seven standard entries and the appended one. The menu itself must survive the loss of its
    // object.
    EXPECT_EQ(8, GetMenuItemCount(handle));
    EXPECT_EQ(handle, window.GetSystemMenu(FALSE)->m_hMenu);
}

TEST(Wnd, ObjectDestroysTheWindowItOwns)
{
    // Declared outside the block so that the handle can still be tested after the object's
    // destructor has run.
    HWND handle = NULL;
    {
        CWnd window;
        ASSERT_TRUE(window.CreateEx(0, NULL, "owned", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
        handle = window.m_hWnd;
    }
    EXPECT_FALSE(IsWindow(handle));
    // Attach and Detach hand a window over without destroying it.
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    {
        CWnd attached;
        ASSERT_TRUE(attached.Attach(edit));
        // Detach empties the object before its destructor runs; otherwise the destructor would
        // destroy the window, as in the first half.
        EXPECT_EQ(edit, attached.Detach());
    }
    EXPECT_TRUE(IsWindow(edit));
    DestroyWindow(edit);
}


// A control that records when it got its window and answers its colour
// message from its parent, as a link or a coloured label does.
class CColourLabel : public CWnd
{
public:
    // Holds m_hWnd as seen at each call, so one comparison shows both that the hook ran exactly
    // once and that the handle was already set.
    std::vector<HWND> presubclassed;
    // NULL means that the control gives no brush and leaves the answer to the default processing.
    HBRUSH brush = NULL;
    int asked = 0;

protected:
    void PreSubclassWindow() override { presubclassed.push_back(m_hWnd); }
    HBRUSH CtlColor(CDC* dc, UINT ctlColor)
    {
        ++asked;
        EXPECT_EQ(UINT(CTLCOLOR_STATIC), ctlColor);
        // Set even when the brush is NULL, so the DC shows that the control was asked whatever it
        // answered.
        dc->SetTextColor(RGB(0, 0, 255));
        return brush;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColourLabel, CWnd)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// A parent that answers the colour message of its children itself.
class CColouringParent : public CWnd
{
protected:
    // Takes the raw message in the parent's own map, which comes before any reflection to the
    // control.
    LRESULT OnCtlColorStatic(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColouringParent, CWnd)
ON_MESSAGE(WM_CTLCOLORSTATIC, OnCtlColorStatic)
END_MESSAGE_MAP()

TEST(Wnd, PreSubclassWindowRunsOnceTheObjectHasItsWindow)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, NULL, "parent", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0));
    // For a child window the menu parameter carries the control's id, here the 7 that
    // SubclassDlgItem looks for.
    HWND control = CreateWindowExA(0, "STATIC", "label", WS_CHILD, 0, 0, 50, 10, parent.m_hWnd,
                                   reinterpret_cast<HMENU>(UINT_PTR(7)), NULL, NULL);
    CColourLabel subclassed;
    ASSERT_TRUE(subclassed.SubclassDlgItem(7, &parent));
    EXPECT_EQ(std::vector<HWND>{control}, subclassed.presubclassed);

    // Two ways of creating: from the existing STATIC class, and with NULL as class name. In both
    // the hook must run once, with the handle in place.
    CColourLabel created;
    ASSERT_TRUE(created.CreateEx(0, "STATIC", "made", WS_CHILD, CRect(0, 20, 50, 30), &parent, 8));
    CColourLabel own;
    ASSERT_TRUE(own.CreateEx(0, NULL, "own class", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    for (const CColourLabel* label : {&created, &own})
        EXPECT_EQ(std::vector<HWND>{label->m_hWnd}, label->presubclassed);
    CColourLabel refused;
    EXPECT_FALSE(refused.SubclassWindow(control)) << "the window has its object";
    // A refused attempt must not run the hook, since the object never got a window.
    EXPECT_TRUE(refused.presubclassed.empty());
}

struct ReflectCase {
    const char* name;
    bool parentAnswers;     // the parent's own map takes the message
    bool controlObject;     // the control has an object that answers
    bool controlBrush;      // ...with a brush, not NULL
    bool hollowAnswer;      // the answer is the control's hollow brush
    bool whiteAnswer;       // the answer is the parent's white brush
    int controlAsked;
};

class ColourReflection : public ::testing::TestWithParam<ReflectCase> {};

TEST_P(ColourReflection, GoesToTheControlWhenTheParentLeavesIt)
{
    const ReflectCase& c = GetParam();
    CColouringParent colouring;
    CWnd plain;
    // Both parent objects exist, but only the chosen one gets a window. The cast gives the two
    // branches a common type.
    CWnd& parent = c.parentAnswers ? static_cast<CWnd&>(colouring) : plain;
    ASSERT_TRUE(parent.CreateEx(0, NULL, "parent", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0));
    CColourLabel label;
    label.brush = c.controlBrush ? HBRUSH(GetStockObject(HOLLOW_BRUSH)) : NULL;
    HWND control = CreateWindowExA(0, "STATIC", "label", WS_CHILD, 0, 0, 50, 10, parent.m_hWnd,
                                   reinterpret_cast<HMENU>(UINT_PTR(7)), NULL, NULL);
    if (c.controlObject) {
        ASSERT_TRUE(label.SubclassWindow(control));
    }
    HDC dc = CreateCompatibleDC(NULL);
    // Starts from black, so that blue afterwards can only come from the control's handler.
    SetTextColor(dc, RGB(0, 0, 0));

    // Sends what a static control sends its parent before painting: its DC in wParam and its own
    // handle in lParam.
    const LRESULT answer = parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                              reinterpret_cast<LPARAM>(control));

    EXPECT_EQ(c.hollowAnswer, answer == reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH)));
    EXPECT_EQ(c.whiteAnswer, answer == reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
    // When neither brush is expected the answer must be exactly 0, not some third brush.
    EXPECT_EQ(!c.hollowAnswer && !c.whiteAnswer, answer == 0);
    EXPECT_EQ(c.controlAsked, label.asked);
    EXPECT_EQ(c.controlAsked ? RGB(0, 0, 255) : RGB(0, 0, 0), GetTextColor(dc)) << "the control's DC";
    DeleteDC(dc);
    // With an object, the label's destructor destroys the control; without one the test has to do
    // it.
    if (!c.controlObject)
        DestroyWindow(control);
}

// In "ParentFirst" the control has an object and a brush, yet it is asked 0 times because the
// parent's entry answers. In "ControlLeavesIt" it is asked once and gives no brush, so the answer
// is 0 but the text colour is blue.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColourReflection,
    ::testing::Values(ReflectCase{"ControlAnswers", false, true, true, true, false, 1},
                      ReflectCase{"ParentFirst", true, true, true, false, true, 0},
                      // No brush: the default processing answers.
                      ReflectCase{"ControlLeavesIt", false, true, false, false, false, 1},
                      ReflectCase{"ControlWithoutObject", false, false, false, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
