/*
 * Exercises the window layer through its Win32-style calls: classes are registered and looked up,
 * windows are created from them, driven by messages and long/word access, then destroyed. Results
 * are checked by return value and by GetLastError, which is set to 0 beforehand so that an earlier
 * failure cannot pass for the expected one. Registered classes outlive the windows made from them
 * and are shared by the whole process, so the class tests destroy their windows and unregister
 * their names before they end. Handles and instances are mostly compared as plain numbers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ui/Window.h"

namespace {

// The edit carries WS_CHILD even with the default NULL parent, so the tests count on a child
// window without a parent being accepted.
HWND CreateEdit(HWND parent = NULL, LPCSTR text = "")
{
    return CreateWindowExA(0, "EDIT", text, WS_CHILD | ES_MULTILINE, 0, 0, 100, 100, parent, NULL, NULL, NULL);
}

// Asks for the length first and allocates one character more, because WM_GETTEXT counts the
// terminator in the buffer size but not in its result. For "start" the length is 5, the buffer 6,
// and the final resize drops the terminator to leave 5.
std::string TextOf(HWND window)
{
    std::string text(size_t(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
    text.resize(size_t(SendMessageA(window, WM_GETTEXT, text.size(), LPARAM(text.data()))));
    return text;
}

} // namespace

TEST(Window, ClassNameIsMatchedWithoutCaseAndUnknownClassesFail)
{
    HWND edit = CreateWindowExA(0, "Edit", "start", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, edit);
    EXPECT_TRUE(IsWindow(edit));
    EXPECT_EQ("start", TextOf(edit));

    SetLastError(0);
    EXPECT_EQ(nullptr, CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL));
    EXPECT_EQ(DWORD(ERROR_CANNOT_FIND_WND_CLASS), GetLastError());
    EXPECT_TRUE(DestroyWindow(edit));
}

// Adds no behaviour of its own; the test needs an address it can recognise when the class is given
// back.
LRESULT CALLBACK PlainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A module's class: given back as registered, removed by name once its
// windows are gone; the built-in classes stay.
TEST(Window, ARegisteredClassIsGivenBackAndRemovedByName)
{
    WNDCLASSA given = {};
    given.style = CS_VREDRAW | CS_HREDRAW;
    given.lpfnWndProc = &PlainProcedure;
    // The offsets below are chosen around this count: 8 bytes at offset 20 end exactly at 28 and
    // fit, while 8 bytes at 21 or 4 bytes at 25 would end at 29 and must be refused.
    given.cbWndExtra = 28;
    // The instance and the cursor are arbitrary numbers that must come back unchanged; neither
    // refers to a real object.
    given.hInstance = reinterpret_cast<HINSTANCE>(0x1234);
    given.hCursor = reinterpret_cast<HCURSOR>(0x5678);
    given.lpszClassName = "ModuleClass";
    ASSERT_NE(0, RegisterClassA(&given));

    WNDCLASSA found = {};
    // The look-up differs from the registration in letter case and passes a null instance, yet
    // must find the class registered under 0x1234.
    ASSERT_TRUE(GetClassInfoA(nullptr, "moduleclass", &found));
    EXPECT_EQ(given.style, found.style);
    EXPECT_EQ(&PlainProcedure, found.lpfnWndProc);
    EXPECT_EQ(28, found.cbWndExtra);
    EXPECT_EQ(given.hInstance, found.hInstance);
    EXPECT_EQ(given.hCursor, found.hCursor);
    // The name that comes back is spelled as the caller asked for it, not as it was registered.
    EXPECT_STREQ("moduleclass", found.lpszClassName);

    HWND window = CreateWindowExA(0, "ModuleClass", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, window);
    // The window's own bytes: zeroed, read at byte offsets in each width,
    // none past the class's count.
    EXPECT_EQ(0, GetWindowLongPtrA(window, 20));
    // Stored low byte first, the value puts 88 77 66 55 in bytes 20 to 23 and 44 33 22 11 in bytes
    // 24 to 27. That is why the long at 20 reads 0x55667788 and the word at 26 reads 0x1122.
    EXPECT_EQ(0, SetWindowLongPtrA(window, 20, LONG_PTR(0x1122334455667788)));
    EXPECT_EQ(LONG(0x55667788), GetWindowLongA(window, 20));
    EXPECT_EQ(WORD(0x1122), GetWindowWord(window, 26));
    // A set call returns the former value of just the bytes it replaces: 0x3344 leaves bytes 24
    // and 25, 0xABCD takes their place, and the neighbours on both sides stay as they were.
    EXPECT_EQ(WORD(0x3344), SetWindowWord(window, 24, 0xABCD));
    EXPECT_EQ(LONG_PTR(0x1122ABCD55667788), GetWindowLongPtrA(window, 20));
    EXPECT_EQ(LONG(0x55667788), SetWindowLongA(window, 20, 7));
    EXPECT_EQ(LONG_PTR(0x1122ABCD00000007), GetWindowLongPtrA(window, 20));
    SetLastError(0);
    EXPECT_EQ(0, GetWindowLongPtrA(window, 21));
    EXPECT_EQ(DWORD(ERROR_INVALID_INDEX), GetLastError());
    // Bytes 25 to 28 would cross the end. Byte 26 lies inside that span, so reading it afterwards
    // shows that the refused write was not carried out in part.
    EXPECT_EQ(0, SetWindowLongA(window, 25, 1));
    EXPECT_EQ(WORD(0x1122), GetWindowWord(window, 26)) << "a write past the count changes nothing";
    struct TRemoval {
        const char* name;
        BOOL removed;
        DWORD error;
    };
    SetLastError(0);
    // While a window of the class exists the removal must fail and leave the class registered; the
    // first row of the table below depends on that.
    EXPECT_FALSE(UnregisterClassA("ModuleClass", given.hInstance));
    EXPECT_EQ(DWORD(ERROR_CLASS_HAS_WINDOWS), GetLastError());
    EXPECT_TRUE(DestroyWindow(window));
    // The order matters: the first row removes the class under another spelling, so the second
    // finds the same name gone. A built-in class and a null name report the same error as an
    // unknown one.
    const TRemoval removals[] = {{"MODULECLASS", TRUE, 0},
                                 {"ModuleClass", FALSE, ERROR_CLASS_DOES_NOT_EXIST},
                                 {"EDIT", FALSE, ERROR_CLASS_DOES_NOT_EXIST},
                                 {nullptr, FALSE, ERROR_CLASS_DOES_NOT_EXIST}};
    for (const TRemoval& removal : removals) {
        SCOPED_TRACE(removal.name ? removal.name : "(null)");
        SetLastError(0);
        EXPECT_EQ(removal.removed, UnregisterClassA(removal.name, given.hInstance));
        EXPECT_EQ(removal.error, GetLastError());
    }
    EXPECT_FALSE(GetClassInfoA(nullptr, "ModuleClass", &found));
    EXPECT_EQ(nullptr, CreateWindowExA(0, "ModuleClass", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL));
    // The refused removal of "EDIT" above must have left the built-in class usable.
    EXPECT_NE(nullptr, window = CreateEdit());
    DestroyWindow(window);
    ASSERT_NE(0, RegisterClassA(&given)) << "the name is free again";
    EXPECT_TRUE(UnregisterClassA("ModuleClass", given.hInstance));
}

// Every Mark yields a separate function, so the answer to WM_USER tells which registration a
// window was made from, and the function's address identifies the class in a look-up.
template <LRESULT Mark>
LRESULT CALLBACK MarkedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_USER ? Mark : DefWindowProcA(window, message, wParam, lParam);
}

// Classes are each module's own: a name once per instance, global names
// once; a window is made of its instance's class first, then a global one,
// then any of the name; removal and look-up go by name and instance.
TEST(Window, ClassesAreKeptPerInstance)
{
    const HINSTANCE first = reinterpret_cast<HINSTANCE>(0x1000);
    const HINSTANCE second = reinterpret_cast<HINSTANCE>(0x2000);
    const HINSTANCE other = reinterpret_cast<HINSTANCE>(0x3000);
    struct TRegistration {
        const char* name;
        HINSTANCE instance;
        UINT style;
        WNDPROC procedure;
        bool made;
    };
    // Rows build on the ones before them. The third fails because the first instance already holds
    // that name, global or not; the fifth because the global name is taken; the sixth succeeds
    // because a class that is not global may share a global one's name. The last shows that a
    // built-in name is refused to any instance tried here.
    const TRegistration registrations[] = {
        {"ModuleShared", first, 0, &MarkedProcedure<1>, true},
        {"moduleshared", second, 0, &MarkedProcedure<2>, true},
        {"ModuleShared", first, CS_GLOBALCLASS, &MarkedProcedure<3>, false},
        {"ModuleGlobal", first, CS_GLOBALCLASS, &MarkedProcedure<4>, true},
        {"ModuleGlobal", second, CS_GLOBALCLASS, &MarkedProcedure<5>, false},
        {"ModuleGlobal", second, 0, &MarkedProcedure<6>, true},
        {"Edit", other, 0, &MarkedProcedure<7>, false},
    };
    for (const TRegistration& registration : registrations) {
        SCOPED_TRACE(std::string(registration.name) + " " + std::to_string(UINT_PTR(registration.instance)));
        WNDCLASSA given = {};
        given.style = registration.style;
        given.lpfnWndProc = registration.procedure;
        given.hInstance = registration.instance;
        given.lpszClassName = registration.name;
        SetLastError(0);
        EXPECT_EQ(registration.made, RegisterClassA(&given) != 0);
        EXPECT_EQ(registration.made ? 0 : DWORD(ERROR_CLASS_ALREADY_EXISTS), GetLastError());
    }
    struct TCreation {
        const char* name;
        HINSTANCE instance;
        LRESULT mark;
    };
    // An instance without a class of its own falls back: "ModuleShared" has no global class, so
    // 0x3000 gets the first instance's, mark 1, while "ModuleGlobal" gives it the global one, mark
    // 4. The second instance's own class, mark 6, goes before the global one.
    const TCreation creations[] = {{"ModuleShared", first, 1},  {"ModuleShared", second, 2},
                                   {"ModuleShared", other, 1},  {"ModuleShared", nullptr, 1},
                                   {"ModuleGlobal", first, 4},  {"ModuleGlobal", second, 6},
                                   {"ModuleGlobal", other, 4}};
    for (const TCreation& creation : creations) {
        SCOPED_TRACE(std::string(creation.name) + " " + std::to_string(UINT_PTR(creation.instance)));
        HWND window = CreateWindowExA(0, creation.name, "", 0, 0, 0, 10, 10, NULL, NULL, creation.instance, NULL);
        ASSERT_NE(nullptr, window);
        EXPECT_EQ(creation.mark, SendMessageA(window, WM_USER, 0, 0));
        // Windows must be gone before the removals below, where a leftover one would turn an
        // expected success into ERROR_CLASS_HAS_WINDOWS.
        DestroyWindow(window);
    }
    struct TLookUp {
        const char* name;
        HINSTANCE instance;
        WNDPROC procedure;          // nullptr: not found
    };
    // Look-up is stricter than creation: 0x3000 can create a "ModuleShared" window but does not
    // find that class here. A null instance does find the first instance's.
    const TLookUp lookUps[] = {{"ModuleShared", second, &MarkedProcedure<2>},
                               {"ModuleShared", other, nullptr},
                               {"ModuleShared", nullptr, &MarkedProcedure<1>},
                               {"ModuleGlobal", other, &MarkedProcedure<4>},
                               {"ModuleGlobal", second, &MarkedProcedure<6>}};
    for (const TLookUp& lookUp : lookUps) {
        SCOPED_TRACE(std::string(lookUp.name) + " " + std::to_string(UINT_PTR(lookUp.instance)));
        WNDCLASSA found = {};
        SetLastError(0);
        EXPECT_EQ(lookUp.procedure != nullptr, GetClassInfoA(lookUp.instance, lookUp.name, &found) != FALSE);
        // Because found starts zeroed, this also checks that a failed look-up leaves the procedure
        // null.
        EXPECT_EQ(lookUp.procedure, found.lpfnWndProc);
        EXPECT_EQ(lookUp.procedure ? 0 : DWORD(ERROR_CLASS_DOES_NOT_EXIST), GetLastError());
    }
    // A window of one module's class keeps only that class.
    HWND kept = CreateWindowExA(0, "ModuleShared", "", 0, 0, 0, 10, 10, NULL, NULL, second, NULL);
    struct TRemoval {
        const char* name;
        HINSTANCE instance;
        DWORD error;                // 0: removed
    };
    // The kept window belongs to the second instance's class, so the first instance's class of the
    // same name can go while the second's is refused. Repeating a removal reports that the class
    // does not exist.
    const TRemoval removals[] = {{"ModuleShared", other, ERROR_CLASS_DOES_NOT_EXIST},
                                 {"ModuleShared", first, 0},
                                 {"ModuleShared", first, ERROR_CLASS_DOES_NOT_EXIST},
                                 {"ModuleShared", second, ERROR_CLASS_HAS_WINDOWS},
                                 {"ModuleGlobal", second, 0},
                                 {"ModuleGlobal", first, 0}};
    for (const TRemoval& removal : removals) {
        SCOPED_TRACE(std::string(removal.name) + " " + std::to_string(UINT_PTR(removal.instance)));
        SetLastError(0);
        EXPECT_EQ(removal.error == 0, UnregisterClassA(removal.name, removal.instance) != FALSE);
        EXPECT_EQ(removal.error, GetLastError());
    }
    // The surviving window still answers with its own class's mark after the classes around it
    // were removed.
    EXPECT_EQ(2, SendMessageA(kept, WM_USER, 0, 0));
    DestroyWindow(kept);
    EXPECT_TRUE(UnregisterClassA("ModuleShared", second));
}

TEST(Window, HandleSurvivesDecimalTextAndIsNeverReused)
{
    HWND first = CreateEdit();
    ASSERT_NE(nullptr, first);
    // The user agent hands its log box to the logging library as decimal text.
    const std::string decimal = std::to_string(reinterpret_cast<UINT_PTR>(first));
    HWND parsed = reinterpret_cast<HWND>(UINT_PTR(std::strtoull(decimal.c_str(), nullptr, 10)));
    EXPECT_EQ(first, parsed);
    // The handle has to fit in 32 bits even where pointers are wider.
    EXPECT_LE(reinterpret_cast<UINT_PTR>(first), UINT_PTR(0xFFFFFFFFu));

    ASSERT_TRUE(DestroyWindow(first));
    // Created right after the first is destroyed, when a recycled handle value would be most
    // likely to show.
    HWND second = CreateEdit();
    EXPECT_NE(first, second);
    EXPECT_FALSE(IsWindow(first));
    DestroyWindow(second);
}

TEST(Window, DestroyedWindowAnswersNothing)
{
    HWND edit = CreateEdit(NULL, "text");
    ASSERT_TRUE(DestroyWindow(edit));
    EXPECT_FALSE(IsWindow(edit));

    SetLastError(0);
    EXPECT_EQ(0, SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0));
    EXPECT_EQ(DWORD(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    SetLastError(0);
    EXPECT_EQ(0, GetWindowLongA(edit, GWL_STYLE));
    EXPECT_EQ(DWORD(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    SetLastError(0);
    // A second destroy is an error with a result, like the other calls on a dead handle, not a
    // silent success.
    EXPECT_FALSE(DestroyWindow(edit));
    EXPECT_EQ(DWORD(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    EXPECT_FALSE(IsWindow(NULL));
}

TEST(Window, DestroyingParentDestroysItsDescendantsOnly)
{
    HWND parent = CreateEdit();
    // Builds a chain of three levels beside an unrelated window, so the test can tell a recursive
    // destroy from one that stops at direct children or takes too much.
    HWND child = CreateEdit(parent);
    HWND grandchild = CreateEdit(child);
    HWND other = CreateEdit();
    ASSERT_TRUE(parent && child && grandchild && other);

    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grandchild));
    EXPECT_TRUE(IsWindow(other));

    SetLastError(0);
    // A dead parent makes creation fail; it is not treated like NULL, which would give a window
    // without a parent.
    EXPECT_EQ(nullptr, CreateEdit(parent));
    EXPECT_EQ(DWORD(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    DestroyWindow(other);
}

TEST(Window, StylesAreReadByIndex)
{
    HINSTANCE module = reinterpret_cast<HINSTANCE>(0x5150);
    HWND edit = CreateWindowExA(0x200, "EDIT", "", WS_CHILD | ES_MULTILINE, 0, 0, 10, 10, NULL, NULL, module, NULL);
    EXPECT_EQ(LONG(WS_CHILD | ES_MULTILINE), GetWindowLongA(edit, GWL_STYLE));
    EXPECT_EQ(0x200, GetWindowLongA(edit, GWL_EXSTYLE));
    // The module whose resources a control's drawing takes.
    EXPECT_EQ(LONG_PTR(module), GetWindowLongPtrA(edit, GWLP_HINSTANCE));
    SetLastError(0);
    // A result of 0 could also be a real value, so the error code is what marks the index as
    // invalid.
    EXPECT_EQ(0, GetWindowLongA(edit, 12345));
    EXPECT_EQ(DWORD(ERROR_INVALID_INDEX), GetLastError());
    DestroyWindow(edit);
}

TEST(Window, GetTextCopiesWhatFitsWithItsTerminator)
{
    HWND edit = CreateEdit(NULL, "abcdef");
    char buffer[8];
    // The fill makes untouched bytes visible: with a size of 4, three letters and the terminator
    // take bytes 0 to 3, and byte 4 must still be 'x'.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(3, SendMessageA(edit, WM_GETTEXT, 4, LPARAM(buffer)));
    EXPECT_STREQ("abc", buffer);
    EXPECT_EQ('x', buffer[4]);
    EXPECT_EQ(0, SendMessageA(edit, WM_GETTEXT, 0, LPARAM(buffer)));
    // Null text is accepted and empties the window, as the length of 0 below confirms.
    EXPECT_EQ(TRUE, SendMessageA(edit, WM_SETTEXT, 0, 0));
    EXPECT_EQ(0, SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0));
    DestroyWindow(edit);
}
