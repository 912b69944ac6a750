// The help recorders and the activation contexts: what a driver's pages ask
// of WinHelp and HTML Help is kept for the test to read, and contexts are
// made, activated and released without effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ActivationContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Resource.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

namespace {

// Creates an empty file in the temporary folder, replacing one left there before, and returns its
// full path. The folder GetTempPathA gives ends in a backslash, so the name is simply appended.
std::string TempFile(const char* name)
{
    char folder[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    return path;
}

// Makes a run of calls in both character forms, then compares the recorded requests one by one in
// the order they were made. Failed calls must be in the record too.
TEST(HelpRecorder, KeepsEveryCallAndGivesHtmlHelpAWindowForAnExistingFile)
{
    // Taking the requests empties the record, so calls made by earlier tests do not shift the
    // comparison below.
    QvTakeHelpRequests();
    const std::string guide = TempFile("guide.chm");
    // "guide.chm" is 9 characters long; cutting them off leaves the folder with its backslash, to
    // which a name is added that this test does not create.
    const std::string missing = guide.substr(0, guide.size() - 9) + "missing.chm";
    const std::u16string wideGuide = QvUtf16(guide);
    // An invented window value, which the test only compares with what was recorded.
    HWND owner = reinterpret_cast<HWND>(0x1234);

    // WinHelp reports success, yet its request is expected to carry no help window, unlike an
    // HtmlHelp call that finds its file.
    EXPECT_TRUE(WinHelpW(owner, u"c:\\drivers\\aide.hlp", HELP_FINDER, 0));
    HWND shown = HtmlHelpW(owner, wideGuide.c_str(), HH_DISPLAY_INDEX, 0);
    ASSERT_NE(nullptr, shown);
    char caption[64] = "";
    GetWindowTextA(shown, caption, int(sizeof(caption)));
    // The caption is the file's name alone, without its folder.
    EXPECT_STREQ("guide.chm", caption);
    // One window a file, with or without a topic.
    EXPECT_EQ(shown, HtmlHelpA(owner, (guide + "::/index.htm").c_str(), HH_DISPLAY_TOPIC, 0));
    EXPECT_EQ(nullptr, HtmlHelpA(owner, missing.c_str(), HH_DISPLAY_INDEX, 0));
    // Closing everything needs no file: the null name is recorded as an empty string and the call
    // returns no window. The help window made above must be gone afterwards.
    EXPECT_EQ(nullptr, HtmlHelpA(owner, nullptr, HH_CLOSE_ALL, 0));
    EXPECT_FALSE(IsWindow(shown));

    // The window's handle is not known when the table is written, so a case only says whether
    // there should be one.
    struct TExpected {
        std::string call;
        std::string file;
        UINT command;
        bool window;
    };
    // The files are narrow strings here even for the calls made in wide form, as the record keeps
    // one form for both.
    const std::vector<TExpected> expected = {
        {"WinHelp", "c:\\drivers\\aide.hlp", HELP_FINDER, false},
        {"HtmlHelp", guide, HH_DISPLAY_INDEX, true},
        {"HtmlHelp", guide + "::/index.htm", HH_DISPLAY_TOPIC, true},
        {"HtmlHelp", missing, HH_DISPLAY_INDEX, false},
        {"HtmlHelp", "", HH_CLOSE_ALL, false},
    };
    const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
    // Fatal on a difference, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(expected.size(), requests.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].call, requests[i].call) << i;
        EXPECT_EQ(expected[i].file, requests[i].file) << i;
        EXPECT_EQ(expected[i].command, requests[i].command) << i;
        EXPECT_EQ(owner, requests[i].window) << i;
        EXPECT_EQ(expected[i].window, requests[i].helpWindow != nullptr) << i;
    }
    // The take above must have emptied the record.
    EXPECT_TRUE(QvTakeHelpRequests().empty());
}

// Who heard F1's WM_HELP, with what.
struct THelpHeard {
    HWND at;
    // A copy, because the record that lParam points to is only good while the message is being
    // handled.
    HELPINFO info;
};
std::vector<THelpHeard> g_help;

// TRUE says the help was dealt with, so it goes no further up. That is why the tests expect
// exactly one entry.
LRESULT RecordHelp(HWND window, LPARAM lParam)
{
    g_help.push_back(THelpHeard{window, *reinterpret_cast<const HELPINFO*>(lParam)});
    return TRUE;
}

INT_PTR CALLBACK HelpDialogProcedure(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_HELP)
        return RecordHelp(dialog, lParam);
    return message == WM_INITDIALOG;
}

// Returning FALSE for WM_HELP leaves the request unanswered, so it passes on to the sheet.
INT_PTR CALLBACK SilentPageProcedure(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// F1 in a dialog: the control with the focus is asked, and the help goes up
// from it to the dialog that answers, through a page that does not.
TEST(KeyHelp, F1InADialogSendsTheFocusedControlsHelpUpToItsDialog)
{
    // The page is created with the sheet as its parent, which gives the help a middle step to
    // climb through.
    HWND sheet = CreateDialogParamA(NULL, MAKEINTRESOURCE(200), NULL, HelpDialogProcedure, 0);
    HWND page = CreateDialogParamA(NULL, MAKEINTRESOURCE(132), sheet, SilentPageProcedure, 0);
    ASSERT_NE(nullptr, page);
    struct TCase {
        HWND parent;   // NULL: no focus
        int id;
    };
    // Two controls directly on the sheet, one on the page, and no focus at all, where the sheet
    // itself is the item and the id is 0.
    const TCase cases[] = {{sheet, 1001}, {sheet, 1004}, {page, 1015}, {NULL, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.id);
        HWND focus = c.parent ? GetDlgItem(c.parent, c.id) : NULL;
        SetFocus(focus);
        g_help.clear();
        // Without a focused control the key is given to the sheet.
        ASSERT_TRUE(QvUiKey(focus ? focus : sheet, VK_F1));
        MSG message;
        // The key only waits in the queue until it is pumped here. IsDialogMessageA gets the first
        // look at each message, as in a program's dialog loop; what it does not take is dispatched
        // normally. PeekMessageA returns at once on an empty queue, so the loop ends by itself.
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
            if (!IsDialogMessageA(sheet, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        ASSERT_EQ(1u, g_help.size());
        // The sheet answers in each case, also for the page's control, while the item reported
        // stays the control that had the focus.
        EXPECT_EQ(sheet, g_help[0].at);
        EXPECT_EQ(UINT(sizeof(HELPINFO)), g_help[0].info.cbSize);
        EXPECT_EQ(HELPINFO_WINDOW, g_help[0].info.iContextType);
        EXPECT_EQ(c.id, g_help[0].info.iCtrlId);
        EXPECT_EQ(HANDLE(focus ? focus : sheet), g_help[0].info.hItemHandle);
        EXPECT_EQ(0u, g_help[0].info.dwContextId);
    }
    // The focus is given up before the windows go, so that no later test starts with it on a
    // destroyed one.
    SetFocus(NULL);
    DestroyWindow(sheet);
}

LRESULT CALLBACK HelpOwnerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HELP)
        return RecordHelp(window, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// The key's release ends the loop, which by then has given F1's help.
LRESULT CALLBACK HelpChildProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The release is handled inside the loop the test runs, so the innermost loop is the one to
    // end. Without this, Run would have nothing in the test to make it return.
    if (message == WM_KEYUP)
        QvModalLoop::Innermost()->End(0);
    // WM_HELP is not handled here: the default procedure passes it to the parent window, which is
    // how it reaches the owner.
    return DefWindowProcA(window, message, wParam, lParam);
}

// F1 in a window of a thread in a modal loop: the focused child's help goes
// up to its window.
TEST(KeyHelp, F1InAModalLoopSendsTheFocusedWindowsHelpUp)
{
    WNDCLASSA ownerClass{};
    ownerClass.lpfnWndProc = HelpOwnerProcedure;
    ownerClass.lpszClassName = "QvHelpOwner";
    WNDCLASSA childClass{};
    childClass.lpfnWndProc = HelpChildProcedure;
    childClass.lpszClassName = "QvHelpChild";
    ASSERT_NE(0, RegisterClassA(&ownerClass));
    ASSERT_NE(0, RegisterClassA(&childClass));
    HWND owner = CreateWindowExA(0, "QvHelpOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
    // The 7 in the menu argument is the child's control id, expected again in the help record.
    HWND child = CreateWindowExA(0, "QvHelpChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, owner, HMENU(7), NULL,
                                 NULL);
    SetFocus(child);
    g_help.clear();
    // The key is given before the loop starts; its messages wait in the queue until Run dispatches
    // them.
    ASSERT_TRUE(QvUiKey(child, VK_F1));
    QvModalLoop loop(NULL, owner);
    // The ending must be the one asked for through End, not some other way out of the loop.
    EXPECT_EQ(QvModalLoop::Ending::Ended, loop.Run());
    ASSERT_EQ(1u, g_help.size());
    EXPECT_EQ(owner, g_help[0].at);
    EXPECT_EQ(7, g_help[0].info.iCtrlId);
    EXPECT_EQ(HANDLE(child), g_help[0].info.hItemHandle);
    SetFocus(NULL);
    // The child goes with its owner, and both must be gone before their classes are unregistered,
    // since a class with living windows cannot be.
    DestroyWindow(owner);
    UnregisterClassA("QvHelpOwner", NULL);
    UnregisterClassA("QvHelpChild", NULL);
}

// A record is accepted with a source path, or with a module when the flag says so. One with
// neither, or with a size 8 bytes short, is refused.
TEST(ActivationContext, IsMadeActivatedAndReleasedWithoutEffect)
{
    const std::u16string manifest = u"C:\\drivers\\KQUIPLUG.dll";
    struct TRecordCase {
        ULONG size;
        LPCWSTR source;
        DWORD flags;
        HMODULE module;
        bool made;
    };
    const TRecordCase cases[] = {
        {sizeof(ACTCTXW), manifest.c_str(), ACTCTX_FLAG_RESOURCE_NAME_VALID, nullptr, true},
        {sizeof(ACTCTXW), nullptr, ACTCTX_FLAG_HMODULE_VALID, reinterpret_cast<HMODULE>(0x10), true},
        {sizeof(ACTCTXW), nullptr, 0, nullptr, false},
        {sizeof(ACTCTXW) - 8, manifest.c_str(), 0, nullptr, false},
    };
    for (const TRecordCase& c : cases) {
        ACTCTXW record{};
        record.cbSize = c.size;
        record.dwFlags = c.flags;
        record.lpSource = c.source;
        record.lpResourceName = MAKEINTRESOURCEW(2);
        record.hModule = c.module;
        // Cleared so that the error read below can only come from this call.
        SetLastError(0);
        HANDLE context = CreateActCtxW(&record);
        // Failure is INVALID_HANDLE_VALUE, not null, so a test against null would take a refused
        // context for a good one.
        EXPECT_EQ(c.made, context != INVALID_HANDLE_VALUE) << c.size << " " << c.flags;
        if (!c.made) {
            EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
            continue;
        }
        ULONG_PTR first = 0, second = 0;
        EXPECT_TRUE(ActivateActCtx(context, &first));
        // Activating the same context twice must give two different cookies, which are then given
        // back in reverse order, as for a stack.
        EXPECT_TRUE(ActivateActCtx(context, &second));
        EXPECT_NE(first, second);
        EXPECT_TRUE(DeactivateActCtx(0, second));
        EXPECT_FALSE(DeactivateActCtx(0, second)) << "a cookie deactivates once";
        EXPECT_TRUE(DeactivateActCtx(0, first));
        ReleaseActCtx(context);
        ULONG_PTR cookie = 0;
        // The handle is used after its release on purpose: activation has to notice and fail.
        EXPECT_FALSE(ActivateActCtx(context, &cookie)) << "a released context is gone";
    }
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateActCtxW(nullptr));
}

} // namespace
