/*
 * Answers the Win32 window calls from two process-wide tables, one of window classes and one of
 * windows, each with its own mutex. Creating a window copies what it needs from its class, enters
 * a shared record under a new handle and then runs the creation messages. Later calls look the
 * handle up, take that record's own lock and work on the object or its plain fields. A sent
 * message runs at once when the caller's thread owns the window, and otherwise goes through the
 * owner's queue. A lock of a window may be held when the table lock is taken, not the other way
 * round, so code that needs many windows copies a list first and visits them after the table lock
 * is released.
 */
#include "platform/ui/Window.h"

#include <strings.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Help.h"
#include "platform/ui/internal/EditControl.h"
#include "platform/ui/internal/ThreadQueue.h"
#include "platform/ui/internal/WindowAccess.h"
#include "platform/ui/internal/WindowList.h"
#include "platform/ui/WindowObject.h"
#include "platform/win32/Process.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Time.h"

namespace {

// Makes the object of a built-in class; a null one in a class record means the class came from
// RegisterClassA.
typedef std::unique_ptr<QvWindowObject> (*MakeObject)();

// One class: the built-in ones make their own object, those given to
// RegisterClass a plain object answered through their procedure.
struct WindowClass {
    std::string name;
    MakeObject make = nullptr;
    WNDPROC procedure = nullptr;
    ATOM atom = 0;
    WNDCLASSA registered{};      // as given to RegisterClassA, its name aside
};

// The lock guards both the vector and the atom counter. A pointer to a class is good only while
// the lock is held, since adding or erasing a class can move the elements.
struct ClassTable {
    std::mutex lock;
    std::vector<WindowClass> classes;
    ATOM next = 0xC000;
};

// Objects for classes given to RegisterClassA. The base object still keeps style and text, which
// DefWindowProcA reaches when the class's procedure passes a message on.
std::unique_ptr<QvWindowObject> MakePlain()
{
    return std::make_unique<QvWindowObject>();
}

// A built-in class counts as global whatever its style, because its registered record is all zeros
// and CS_GLOBALCLASS cannot be set in it.
bool IsGlobal(const WindowClass& known)
{
    return known.make || (known.registered.style & CS_GLOBALCLASS);
}

// The class a window of that name and instance is made of: the one the
// instance registered, else a global one, else (for callers that give no
// module or another one) any class of that name. Called with the lock held.
const WindowClass* ClassFor(ClassTable& classes, LPCSTR name, HINSTANCE instance)
{
    const WindowClass* global = nullptr;
    const WindowClass* any = nullptr;
    for (const WindowClass& known : classes.classes) {
        // A null name matches no class, so the result is null and callers report the class as
        // missing.
        if (!name || ::strcasecmp(known.name.c_str(), name) != 0)
            continue;
        // A built-in class has a null hInstance in its record and would otherwise pass for the own
        // class of a caller with a null instance; it is picked up below as a global one.
        if (!known.make && known.registered.hInstance == instance)
            return &known;
        // The scan goes on after a global match, because the instance's own class may stand later
        // in the vector and wins over it. With a global "Panel" first and the instance's own
        // "Panel" second, the second is returned.
        if (!global && IsGlobal(known))
            global = &known;
        if (!any)
            any = &known;
    }
    return global ? global : any;
}

// Built once, on first use, with EDIT already in it before another thread can see the table. It is
// not freed, so windows can be handled during static destruction too.
ClassTable& TheClasses()
{
    static ClassTable* table = [] {
        auto made = new ClassTable;
        made->classes.push_back(WindowClass{"EDIT", &QvEditControl::Make, nullptr, 0});
        return made;
    }();
    return *table;
}

// One window: its object and what the table keeps of it. A message in progress
// holds the entry, so a window destroyed meanwhile is freed after it.
enum class ShowState { Normal, Minimised, Maximised };

// Two locks cover a record. The table lock covers its place in the table and the destroying mark,
// while its own lock covers the destroyed mark and the state that handlers change. The parent is
// set before the record enters the table and stays as it is, which lets tree walks read it under
// the table lock alone.
struct WindowEntry {
    HWND handle = NULL;
    HWND parent = NULL;          // the parent of a child, the owner of a top-level window
    std::string className;
    ATOM classAtom = 0;          // the registered class it was made of; 0 for a built-in one
    RECT normal{};              // screen coordinates, or the parent's for a child
    // Apart from the rectangle on purpose: minimising or maximising changes only the state, so
    // restoring needs no saved copy of the normal position.
    ShowState state = ShowState::Normal;
    std::unique_ptr<QvWindowObject> object;
    WNDPROC procedure = nullptr; // NULL: the object's handler answers
    // Taken from the menu argument of CreateWindowExA for a child; it stays 0 for a top-level
    // window until GWL_ID sets it.
    int id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = NULL;
    std::vector<BYTE> extra;     // the class's cbWndExtra bytes, zeroed at creation
    // In client coordinates, and meaningful only while needsPaint is set; ValidateRect empties
    // both together.
    RECT update{};
    bool needsPaint = false;
    // Weak, so a window does not keep the queue of an ended thread alive. When it no longer locks,
    // sends and posts to the window fail with ERROR_INVALID_WINDOW_HANDLE.
    std::weak_ptr<QvThreadQueue> owner;   // the queue of the creating thread
    DWORD ownerThread = 0;
    std::recursive_mutex lock;   // held while the window handles a message
    // Set under the table lock when destruction begins. The window can still be found and sent
    // messages, but enumerations and child lookups leave it out.
    bool destroying = false;
    // Set under the record's own lock after the window has left the table; it turns away callers
    // that found the record earlier and were waiting for that lock.
    bool destroyed = false;
};

// The parent field alone does not make a child, since for a top-level window it holds the owner.
// The style is read afresh at each call, so changing WS_CHILD through GWL_STYLE changes how the
// window is treated from then on.
bool IsChildEntry(const WindowEntry& entry)
{
    return entry.parent && (entry.object->GetStyle() & WS_CHILD);
}

// Handles are drawn from a counter that rises by 2, so sorting by handle value is sorting by age;
// the ordered maps in this code rely on that. The lock guards the foreground window as well as the
// map.
struct WindowTable {
    std::mutex lock;
    std::unordered_map<HWND, std::shared_ptr<WindowEntry>> windows;
    UINT_PTR next = 0x10010;
    HWND foreground = NULL;
};

// Never destroyed: windows may still be destroyed from static destructors.
WindowTable& TheTable()
{
    static WindowTable* table = new WindowTable;
    return *table;
}

// Gives shared ownership and lets go of the table lock before returning. The record therefore
// stays in memory, but the window may be destroyed at any moment after; callers who need it alive
// must take its lock and check destroyed.
std::shared_ptr<WindowEntry> Find(HWND window)
{
    WindowTable& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.windows.find(window);
    return found == table.windows.end() ? nullptr : found->second;
}

// Runs what with the window's lock held, or fails with
// ERROR_INVALID_WINDOW_HANDLE when it is not (or no longer) a window.
template <class Result, class What>
Result WithEntry(HWND window, Result failed, What what)
{
    std::shared_ptr<WindowEntry> entry = Find(window);
    if (entry) {
        // Recursive, because a handler runs with this lock held and commonly calls back into
        // functions on its own window. The check of destroyed has to come after locking, since
        // another thread may finish the destruction between Find and here.
        std::lock_guard<std::recursive_mutex> guard(entry->lock);
        if (!entry->destroyed)
            return what(*entry);
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return failed;
}

template <class Result, class What>
Result WithWindow(HWND window, Result failed, What what)
{
    return WithEntry(window, failed, [&](WindowEntry& entry) { return what(*entry.object); });
}

// The handler of a built-in class, as GWLP_WNDPROC gives it for CallWindowProc.
LRESULT CALLBACK ClassHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return WithWindow(window, LRESULT(0),
                      [&](QvWindowObject& object) { return object.OnMessage(message, wParam, lParam); });
}

// The handles in the window's tree, the window first, then level by level;
// the caller holds the table lock.
std::vector<HWND> TreeOf(WindowTable& table, HWND window)
{
    std::map<UINT_PTR, HWND> ordered;
    std::vector<HWND> handles{window};
    // The vector grows while it is walked, so the loop goes by index and reads the size anew each
    // time. For a window A with children B and C, and D under B, the result is A, B, C, D. Only
    // the parent field is compared, so owned top-level windows are part of the tree as well.
    for (size_t i = 0; i < handles.size(); ++i) {
        ordered.clear();
        for (const auto& [handle, entry] : table.windows)
            if (entry->parent == handles[i])
                ordered.emplace((UINT_PTR)handle, handle);
        for (const auto& [value, handle] : ordered)
            handles.push_back(handle);
    }
    return handles;
}

} // namespace

QvWindowObject::~QvWindowObject() = default;

// The common behaviour below all window classes: it keeps the text and answers the text messages
// from it. Built-in objects come here through QvRunWindowHandler, windows with a procedure through
// DefWindowProcA.
LRESULT QvWindowObject::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // CreateWindowExA takes a zero answer as a refusal and destroys the window, so the default has
    // to be TRUE.
    case WM_NCCREATE:
        return TRUE;
    case WM_PAINT:
        // A built-in control draws nothing here, but must take back the
        // request, else the queue hands out WM_PAINT for it forever.
        ValidateRect(GetHandle(), NULL);
        return 0;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        m_text = text ? text : "";
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // The size in wParam counts the terminator. With the text "Hello" and wParam 4, three
        // characters are copied, the buffer holds "Hel" and 3 is returned; a wParam of 0 was
        // turned away above, so the subtraction cannot wrap.
        const size_t copied = std::min(m_text.size(), size_t(wParam) - 1);
        std::memcpy(buffer, m_text.data(), copied);
        buffer[copied] = '\0';
        return LRESULT(copied);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(m_text.size());
    // Help asked of a child goes on up to the window that gives it.
    case WM_HELP:
        // GetParent gives the owner of a top-level window too, so the style is tested as well;
        // without that test a help request would climb from a dialog into its owner.
        if (HWND parent = GetParent(m_handle); parent && (m_style & WS_CHILD))
            return SendMessageA(parent, WM_HELP, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

// Adds a built-in class. Its name must differ from every known one, registered classes included,
// without regard to case. The atom stays 0, and failure is told by FALSE alone, with no error set.
BOOL QvRegisterWindowClass(const char* name, std::unique_ptr<QvWindowObject> (*make)())
{
    if (!name || !*name || !make)
        return FALSE;
    ClassTable& classes = TheClasses();
    std::lock_guard<std::mutex> guard(classes.lock);
    for (const WindowClass& known : classes.classes)
        if (::strcasecmp(known.name.c_str(), name) == 0)
            return FALSE;
    classes.classes.push_back(WindowClass{name, make, nullptr, 0});
    return TRUE;
}

extern "C" HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                       int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                       LPVOID param)
{
    // The record is filled in while no other thread can reach it: first from the class, then from
    // the arguments. It enters the table under the table lock, and the creation messages run last,
    // with neither table locked.
    auto entry = std::make_shared<WindowEntry>();
    {
        ClassTable& classes = TheClasses();
        std::lock_guard<std::mutex> guard(classes.lock);
        if (const WindowClass* known = ClassFor(classes, className, instance)) {
            // The maker runs with the class lock held, and that mutex is not recursive, so a maker
            // must not register a class or create a window itself.
            entry->object = known->make ? known->make() : MakePlain();
            entry->procedure = known->procedure;
            entry->className = known->name;
            entry->classAtom = known->atom;
            // A negative count would turn into a huge size_t, so it is taken as 0.
            entry->extra.assign(size_t(std::max(0, known->registered.cbWndExtra)), 0);
        }
    }
    if (!entry->object) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return NULL;
    }
    entry->parent = parent;
    entry->instance = instance;
    entry->owner = QvThreadQueue::Current();
    entry->ownerThread = GetCurrentThreadId();
    entry->object->SetStyle(style);
    entry->object->SetExStyle(exStyle);
    entry->object->SetText(windowName ? windowName : "");
    // For a child the menu argument carries the control's id, which GetDlgItem later looks for.
    if (style & WS_CHILD)
        entry->id = int((UINT_PTR)menu);
    // CW_USEDEFAULT becomes 0 before any sum is made with it. A default x with a width of 200
    // gives left 0 and right 200.
    auto given = [](int value) { return value == CW_USEDEFAULT ? 0 : value; };
    entry->normal = RECT{given(x), given(y), given(x) + given(width), given(y) + given(height)};

    HWND window = NULL;
    {
        WindowTable& table = TheTable();
        std::lock_guard<std::mutex> guard(table.lock);
        // Checked under the same lock that enters the new window, so the parent cannot leave the
        // table in between. A refusal here uses up no handle.
        if (parent && !table.windows.count(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return NULL;
        }
        window = reinterpret_cast<HWND>(table.next);
        table.next += 2;
        // The record and its object both learn the handle before the window is in the table, so
        // whoever finds it there finds the handle set.
        entry->handle = window;
        entry->object->SetHandle(window);
        table.windows.emplace(window, entry);
    }
    // Top-level windows are announced before their creation messages run. If creation then fails,
    // DestroyWindow sends the matching notice with null names.
    if (!IsChildEntry(*entry)) {
        QvWindowListChanged(window, entry->ownerThread, entry->className.c_str(), entry->object->GetText().c_str());
        QvUiServeOnce();
    }
    // The structure's own order puts height before width and y before x. The sizes come from the
    // stored rectangle, so a handler sees 0 where the caller gave CW_USEDEFAULT.
    CREATESTRUCTA create{param,   instance,   menu,  parent, entry->normal.bottom - entry->normal.top,
                         entry->normal.right - entry->normal.left, entry->normal.top, entry->normal.left,
                         LONG(style), windowName, className, exStyle};
    // The two messages refuse in different ways: WM_NCCREATE with zero, WM_CREATE with -1, so a
    // plain 0 from WM_CREATE is a success. Both run directly on this thread, which owns the
    // window.
    if (!QvRunWindowHandler(window, WM_NCCREATE, 0, (LPARAM)&create) ||
        QvRunWindowHandler(window, WM_CREATE, 0, (LPARAM)&create) == -1) {
        DestroyWindow(window);
        // Set after DestroyWindow, whose handlers may change the last error.
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return NULL;
    }
    return window;
}

// Works in stages: mark the whole tree, send the farewell messages, take the tree out of the
// table, then mark each record destroyed. The order matters because SendMessageA finds windows
// through the table, so they must stay in it until the last WM_NCDESTROY has returned.
extern "C" BOOL WINAPI DestroyWindow(HWND window)
{
    // These references keep the records alive after the table has dropped them, for the stages
    // that follow.
    std::vector<std::shared_ptr<WindowEntry>> tree;
    {
        WindowTable& table = TheTable();
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.windows.find(window);
        if (found == table.windows.end()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // A handler of a destruction message that destroys its window again.
        if (found->second->destroying)
            return TRUE;
        // The whole tree is marked under one hold of the table lock. From then on a second
        // DestroyWindow on a member returns TRUE at once, which keeps a WM_DESTROY handler from
        // starting the destruction over.
        for (HWND handle : TreeOf(table, window)) {
            auto& entry = table.windows[handle];
            entry->destroying = true;
            tree.push_back(entry);
        }
    }
    // The window learns first, its descendants after; the last word goes to
    // the deepest ones first, the window last.
    for (const auto& entry : tree)
        SendMessageA(entry->handle, WM_DESTROY, 0, 0);
    // For a tree A, B, C, D the first message went out in that order, and this one goes D, C, B,
    // A, so a parent is still there when its children get their last message.
    for (auto entry = tree.rbegin(); entry != tree.rend(); ++entry)
        SendMessageA((*entry)->handle, WM_NCDESTROY, 0, 0);
    {
        WindowTable& table = TheTable();
        std::lock_guard<std::mutex> guard(table.lock);
        for (const auto& entry : tree) {
            table.windows.erase(entry->handle);
            if (table.foreground == entry->handle)
                table.foreground = NULL;
        }
    }
    // Marked outside the table lock: a handler that is running may send to
    // other windows, which takes the table lock.
    for (const auto& entry : tree) {
        {
            // Taking the lock waits for a handler that is running on another thread. When the
            // destruction was started from the window's own handler on this thread, the recursive
            // lock lets it through.
            std::lock_guard<std::recursive_mutex> guard(entry->lock);
            entry->destroyed = true;
        }
        // Whatever the queue holds for the handle is dropped only if the owning thread's queue
        // still exists.
        if (std::shared_ptr<QvThreadQueue> owner = entry->owner.lock())
            owner->DropWindow(entry->handle);
        if (!IsChildEntry(*entry))
            QvWindowListChanged(entry->handle, 0, nullptr, nullptr);
    }
    return TRUE;
}

// A window counts as one until it leaves the table, so handlers of WM_DESTROY and WM_NCDESTROY
// still get TRUE. Windows of other processes count too.
extern "C" BOOL WINAPI IsWindow(HWND window)
{
    return Find(window) || QvIsRemoteWindow(window) ? TRUE : FALSE;
}

// Draws from the counter that CreateWindowExA uses, so the handle cannot clash with a window's.
// Nothing is entered in the table, so Find gives null for it.
HWND QvNewWindowHandle()
{
    WindowTable& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    HWND window = reinterpret_cast<HWND>(table.next);
    table.next += 2;
    return window;
}

// Runs the handler on the calling thread, without checking that this thread owns the window; Send
// makes that choice. The window's lock is held for the whole handler, so another thread's calls on
// this window wait until it returns.
LRESULT QvRunWindowHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return WithEntry(window, LRESULT(0), [&](WindowEntry& entry) {
        LRESULT result = entry.procedure ? entry.procedure(window, message, wParam, lParam)
                                         : entry.object->OnMessage(message, wParam, lParam);
        // Told after the handler, because the text to pass on is whatever the handler left in the
        // object, which need not be the text that was sent. A window on its way out is left alone,
        // so it is not announced again.
        if (message == WM_SETTEXT && !IsChildEntry(entry) && !entry.destroying)
            QvWindowListChanged(window, entry.ownerThread, entry.className.c_str(),
                                entry.object->GetText().c_str());
        return result;
    });
}

// Null both for a handle not in the table and for a window whose thread's queue is gone.
std::shared_ptr<QvThreadQueue> QvWindowQueue(HWND window)
{
    std::shared_ptr<WindowEntry> entry = Find(window);
    return entry ? entry->owner.lock() : nullptr;
}

extern "C" ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass)
{
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName || !*windowClass->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* name = windowClass->lpszClassName;
    ClassTable& classes = TheClasses();
    std::lock_guard<std::mutex> guard(classes.lock);
    const bool global = (windowClass->style & CS_GLOBALCLASS) != 0;
    // Two modules may each register a local "Panel". A second "Panel" from the same module is
    // refused, as is a second global one, and the name of a built-in class is refused to everyone.
    for (const WindowClass& known : classes.classes) {
        if (::strcasecmp(known.name.c_str(), name) != 0)
            continue;
        // Each module may have its own class of a name; a global one stands
        // for every module, so there is one of its name.
        const bool sameModule = !known.make && known.registered.hInstance == windowClass->hInstance;
        if (sameModule || (global && IsGlobal(known)) || known.make) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    WindowClass added{name, nullptr, windowClass->lpfnWndProc, classes.next, *windowClass};
    // The name was copied into the record's own string. The two pointers belong to the caller and
    // may not outlive the call, so they are not kept.
    added.registered.lpszClassName = nullptr;
    added.registered.lpszMenuName = nullptr;
    classes.classes.push_back(added);
    return classes.next++;
}

// Only the instance that registered a class can remove it, and only when no window in the table
// was made of it. Built-in classes are passed over and so are reported as not existing.
extern "C" BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance)
{
    ClassTable& classes = TheClasses();
    std::lock_guard<std::mutex> guard(classes.lock);
    for (auto known = classes.classes.begin(); known != classes.classes.end(); ++known) {
        if (!className || known->make || known->registered.hInstance != instance ||
            ::strcasecmp(known->name.c_str(), className) != 0)
            continue;
        // The class lock is held while the table lock is taken. Code that holds the table lock
        // must therefore not ask for the class lock, or two threads could block each other.
        WindowTable& table = TheTable();
        std::lock_guard<std::mutex> windowsGuard(table.lock);
        for (const auto& [handle, entry] : table.windows)
            if (entry->classAtom == known->atom) {
                SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
        classes.classes.erase(known);
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

extern "C" BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* windowClass)
{
    ClassTable& classes = TheClasses();
    std::lock_guard<std::mutex> guard(classes.lock);
    // ClassFor may fall back to another module's local class. The test below refuses that one when
    // an instance was given, so a module does not see a stranger's private class.
    const WindowClass* known = windowClass ? ClassFor(classes, className, instance) : nullptr;
    // A module asking is given its own class or a global one; no module, any.
    if (known && !known->make && (!instance || known->registered.hInstance == instance || IsGlobal(*known))) {
        *windowClass = known->registered;
        // The stored name pointer is null, so the caller's own pointer is handed back; it is valid
        // as long as the caller keeps that string.
        windowClass->lpszClassName = className;
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

// The end of the line for a registered class's procedure. Painting, closing and the system
// commands are handled here, and the rest goes to the base object's handler.
extern "C" LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        // A procedure that leaves WM_PAINT to the default has drawn nothing, but the request must
        // still be taken back, or the window would go on asking to be painted.
        ValidateRect(window, NULL);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        // For a list box's owner, -1 means the control should carry out its own default action for
        // the key; 0 would mean that the key was dealt with.
        return -1;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off: 0xF063
        // compares as 0xF060, which is SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
        default: return 0;
        }
    default:
        // The qualified call picks the base class's handler, whatever the object's own type is.
        // This lets a procedure placed over a control fall back to the plain behaviour, while
        // CallWindowProcA with the old procedure reaches the control's own.
        return WithWindow(window, LRESULT(0), [&](QvWindowObject& object) {
            return object.QvWindowObject::OnMessage(message, wParam, lParam);
        });
    }
}

extern "C" LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!procedure) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return procedure(window, message, wParam, lParam);
}

namespace {

// A snapshot, oldest first, taken so that callers can send messages or run callbacks with the
// table unlocked. A window may be gone by its turn, which the callers allow for.
std::vector<HWND> TopLevelWindows()
{
    std::map<UINT_PTR, HWND> ordered;
    WindowTable& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const auto& [handle, entry] : table.windows)
        if (!IsChildEntry(*entry) && !entry->destroying)
            ordered.emplace((UINT_PTR)handle, handle);
    std::vector<HWND> handles;
    for (const auto& [value, handle] : ordered)
        handles.push_back(handle);
    return handles;
}

// Sends and gives the outcome: FALSE with the error set when it did not run.
BOOL Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeout, LRESULT& result)
{
    std::shared_ptr<WindowEntry> entry = Find(window);
    if (!entry) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::shared_ptr<QvThreadQueue> owner = entry->owner.lock();
    // A window of this very thread is answered by a direct call; waiting in the queue would be
    // waiting for oneself. The timeout and the flags have no effect on this path.
    if (owner && owner.get() == QvThreadQueue::CurrentIfAny()) {
        result = QvRunWindowHandler(window, message, wParam, lParam);
        return TRUE;
    }
    // The record is still in the table but its thread's queue is gone, so nobody could answer; the
    // window is reported as invalid.
    if (!owner) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The owner's thread runs the handler and this call waits for the outcome. A window that goes
    // away meanwhile ends in the default case, like an invalid handle.
    switch (owner->Send(window, message, wParam, lParam, result, timeout, (flags & SMTO_BLOCK) != 0,
                        (flags & SMTO_ABORTIFHUNG) != 0)) {
    case QvThreadQueue::SendOutcome::Done: return TRUE;
    case QvThreadQueue::SendOutcome::TimedOut: SetLastError(ERROR_TIMEOUT); return FALSE;
    default: SetLastError(ERROR_INVALID_WINDOW_HANDLE); return FALSE;
    }
}

} // namespace

extern "C" LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == HWND_BROADCAST) {
        for (HWND topLevel : TopLevelWindows())
            SendMessageA(topLevel, message, wParam, lParam);
        return 0;
    }
    LRESULT result = 0;
    // A failed send gives 0, which a handler may also answer; a caller who must tell them apart
    // has SendMessageTimeoutA.
    return Send(window, message, wParam, lParam, SMTO_NORMAL, INFINITE, result) ? result : 0;
}

extern "C" LRESULT WINAPI SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                                              UINT timeout, PDWORD_PTR result)
{
    if (window == HWND_BROADCAST) {
        // The timeout applies to each window separately, so three windows that do not answer can
        // take three times as long. The single outcomes are dropped, and *result is left as it
        // was.
        for (HWND topLevel : TopLevelWindows()) {
            LRESULT ignored = 0;
            Send(topLevel, message, wParam, lParam, flags, timeout, ignored);
        }
        return TRUE;
    }
    LRESULT answer = 0;
    if (!Send(window, message, wParam, lParam, flags, timeout, answer))
        return 0;
    if (result)
        *result = DWORD_PTR(answer);
    return TRUE;
}

// A window in the table belongs to this process, so only the thread comes from its record. Other
// handles are passed on to the lookup of remote windows.
extern "C" DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId)
{
    std::shared_ptr<WindowEntry> entry = Find(window);
    if (!entry)
        return QvRemoteThreadProcessId(window, processId);
    if (processId)
        *processId = GetCurrentProcessId();
    return entry->ownerThread;
}

extern "C" BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == HWND_BROADCAST) {
        for (HWND topLevel : TopLevelWindows())
            PostMessageA(topLevel, message, wParam, lParam);
        return TRUE;
    }
    std::shared_ptr<QvThreadQueue> owner;
    if (window == NULL) {
        // With no window the message goes to the calling thread's own queue, as a thread message.
        owner = QvThreadQueue::Current();
    } else if (std::shared_ptr<WindowEntry> entry = Find(window)) {
        owner = entry->owner.lock();
    } else if (QvIsRemoteWindow(window)) {
        return QvRemotePost(window, message, wParam, lParam);
    }
    MSG queued{window, message, wParam, lParam, GetTickCount(), POINT{0, 0}};
    // There is no queue when the handle is unknown or the owning thread's queue has gone; both
    // fail the same way, as does a queue that refuses the message.
    if (!owner || !owner->Post(queued)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace {

// A registered class's window bytes at a byte offset, as many as the call's
// width; false when they do not lie wholly within the class's count.
bool ReadExtra(const WindowEntry& entry, int index, size_t width, LONG_PTR& value)
{
    // The sign is tested before the cast, which would make a negative index huge. With 8 extra
    // bytes and a width of 4, index 4 ends at 8 and is accepted, while index 6 would end at 10 and
    // is refused.
    if (index < 0 || size_t(index) + width > entry.extra.size())
        return false;
    if (width == sizeof(LONG_PTR)) {
        // Copied bytewise, because an offset chosen by the class need not be aligned for the type.
        std::memcpy(&value, &entry.extra[size_t(index)], width);
    } else if (width == sizeof(LONG)) {
        LONG narrow = 0;
        std::memcpy(&narrow, &entry.extra[size_t(index)], width);
        // A LONG keeps its sign when widened, while a WORD below is filled up with zeros.
        value = narrow;
    } else {
        WORD word = 0;
        std::memcpy(&word, &entry.extra[size_t(index)], width);
        value = word;
    }
    return true;
}

bool WriteExtra(WindowEntry& entry, int index, size_t width, LONG_PTR value, LONG_PTR& before)
{
    // Reading the old value also checks the bounds, so on false nothing has been written.
    if (!ReadExtra(entry, index, width, before))
        return false;
    if (width == sizeof(LONG_PTR)) {
        std::memcpy(&entry.extra[size_t(index)], &value, width);
    } else if (width == sizeof(LONG)) {
        const LONG narrow = LONG(value);
        std::memcpy(&entry.extra[size_t(index)], &narrow, width);
    } else {
        const WORD word = WORD(value);
        std::memcpy(&entry.extra[size_t(index)], &word, width);
    }
    return true;
}

// Tells the LONG calls whether a non-negative index means an offset into the class's bytes or a
// slot of the object's own data.
bool HasExtraBytes(HWND window)
{
    return WithEntry(window, false, [](WindowEntry& entry) { return !entry.extra.empty(); });
}

LONG_PTR GetExtra(HWND window, int index, size_t width)
{
    return WithEntry(window, LONG_PTR(0), [&](WindowEntry& entry) -> LONG_PTR {
        LONG_PTR value = 0;
        if (!ReadExtra(entry, index, width, value))
            SetLastError(ERROR_INVALID_INDEX);
        return value;
    });
}

LONG_PTR SetExtra(HWND window, int index, size_t width, LONG_PTR value)
{
    return WithEntry(window, LONG_PTR(0), [&](WindowEntry& entry) -> LONG_PTR {
        LONG_PTR before = 0;
        if (!WriteExtra(entry, index, width, value, before))
            SetLastError(ERROR_INVALID_INDEX);
        return before;
    });
}

} // namespace

extern "C" LONG WINAPI GetWindowLongA(HWND window, int index)
{
    // Extra bytes are read at LONG width here. The pointer-wide call would want 8 bytes on a
    // 64-bit build and so refuse offset 4 of 8 extra bytes, a valid place for a LONG.
    if (index >= 0 && HasExtraBytes(window))
        return LONG(GetExtra(window, index, sizeof(LONG)));
    return LONG(GetWindowLongPtrA(window, index));
}

// Goes to the extra bytes only; the negative GWL and GWLP indexes fail here with
// ERROR_INVALID_INDEX.
extern "C" WORD WINAPI GetWindowWord(HWND window, int index)
{
    return WORD(GetExtra(window, index, sizeof(WORD)));
}

extern "C" WORD WINAPI SetWindowWord(HWND window, int index, WORD value)
{
    return WORD(SetExtra(window, index, sizeof(WORD), value));
}

extern "C" LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index)
{
    return WithEntry(window, LONG_PTR(0), [&](WindowEntry& entry) -> LONG_PTR {
        switch (index) {
        // Passing through LONG keeps the 32-bit sign, so a style with its top bit set, such as
        // WS_POPUP, comes out negative.
        case GWL_STYLE: return LONG_PTR(LONG(entry.object->GetStyle()));
        case GWL_EXSTYLE: return LONG_PTR(LONG(entry.object->GetExStyle()));
        case GWL_ID: return entry.id;
        case GWLP_USERDATA: return entry.userData;
        case GWLP_HWNDPARENT: return (LONG_PTR)entry.parent;
        case GWLP_HINSTANCE: return (LONG_PTR)entry.instance;
        // A window without a procedure gives ClassHandler, so a caller can save this value and
        // later pass it to CallWindowProcA like any other procedure.
        case GWLP_WNDPROC: return (LONG_PTR)(entry.procedure ? entry.procedure : &ClassHandler);
        default: {
            LONG_PTR value = 0;
            // The object's own data slots are asked first; the class's extra bytes answer only for
            // an index that the object does not know.
            if (entry.object->GetData(index, value) || ReadExtra(entry, index, sizeof(LONG_PTR), value))
                return value;
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        }
    });
}

// Each case returns the former value, and 0 on failure. Since a former value can be 0 too, the
// last error is what tells them apart.
extern "C" LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    return WithEntry(window, LONG_PTR(0), [&](WindowEntry& entry) -> LONG_PTR {
        LONG_PTR before = 0;
        switch (index) {
        case GWL_STYLE:
            before = LONG(entry.object->GetStyle());
            entry.object->SetStyle(DWORD(value));
            return before;
        case GWL_EXSTYLE:
            before = LONG(entry.object->GetExStyle());
            entry.object->SetExStyle(DWORD(value));
            return before;
        case GWL_ID:
            before = entry.id;
            entry.id = int(value);
            return before;
        case GWLP_USERDATA:
            before = entry.userData;
            entry.userData = value;
            return before;
        case GWLP_WNDPROC: {
            // The old handler is handed back in callable form, which is what a replacement
            // procedure needs to pass messages on. QvRunWindowHandler picks the handler at the
            // start of each message, so a change takes effect with the next one.
            before = (LONG_PTR)(entry.procedure ? entry.procedure : &ClassHandler);
            WNDPROC procedure = (WNDPROC)value;
            if (!procedure) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            // The class's own handler again: no procedure stands in between.
            entry.procedure = procedure == &ClassHandler ? nullptr : procedure;
            return before;
        }
        default:
            if (entry.object->SetData(index, value, before) || WriteExtra(entry, index, sizeof(LONG_PTR), value, before))
                return before;
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
    });
}

extern "C" LONG WINAPI SetWindowLongA(HWND window, int index, LONG value)
{
    // Chosen by the same test as in GetWindowLongA, so that a value is written at the width and
    // place where it will be read.
    if (index >= 0 && HasExtraBytes(window))
        return LONG(SetExtra(window, index, sizeof(LONG), value));
    return LONG(SetWindowLongPtrA(window, index, value));
}

extern "C" BOOL WINAPI EnableWindow(HWND window, BOOL enable)
{
    BOOL wasDisabled = FALSE;
    bool changed = false;
    if (!WithWindow(window, FALSE, [&](QvWindowObject& object) {
            const DWORD style = object.GetStyle();
            wasDisabled = (style & WS_DISABLED) ? TRUE : FALSE;
            // The two flags are opposites, so equal values mean a change: a disabled window being
            // enabled gives TRUE and TRUE, an enabled one being disabled gives FALSE and FALSE.
            changed = bool(wasDisabled) == bool(enable);
            object.SetStyle(enable ? (style & ~DWORD(WS_DISABLED)) : (style | WS_DISABLED));
            return TRUE;
        }))
        return FALSE;
    // Sent only on a real change, and after the window's lock is released. The handler may run on
    // another thread, which needs that lock while this one waits for the answer.
    if (changed)
        SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

extern "C" BOOL WINAPI IsWindowEnabled(HWND window)
{
    return WithWindow(window, FALSE, [](QvWindowObject& object) {
        return (object.GetStyle() & WS_DISABLED) ? FALSE : TRUE;
    });
}

// Gives the owner of a top-level window as well as the parent of a child, so callers who want only
// the latter must check WS_CHILD.
extern "C" HWND WINAPI GetParent(HWND window)
{
    return WithEntry(window, HWND(NULL), [](WindowEntry& entry) { return entry.parent; });
}

extern "C" HWND WINAPI GetDlgItem(HWND dialog, int id)
{
    std::map<UINT_PTR, HWND> ordered;
    {
        WindowTable& table = TheTable();
        std::lock_guard<std::mutex> guard(table.lock);
        if (!table.windows.count(dialog)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return NULL;
        }
        for (const auto& [handle, entry] : table.windows)
            if (entry->parent == dialog && IsChildEntry(*entry) && entry->id == id && !entry->destroying)
                ordered.emplace((UINT_PTR)handle, handle);
    }
    if (ordered.empty()) {
        SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
        return NULL;
    }
    // When several children share the id, the oldest is given, as it has the lowest handle. Only
    // direct children were looked at.
    return ordered.begin()->second;
}

extern "C" int WINAPI GetDlgCtrlID(HWND window)
{
    return WithEntry(window, 0, [](WindowEntry& entry) { return IsChildEntry(entry) ? entry.id : 0; });
}

// The callback runs with the window's lock held, and the object is guaranteed only for that time,
// so its reference must not be kept.
bool QvWithWindowObject(HWND window, const std::function<void(QvWindowObject&)>& what)
{
    return WithWindow(window, false, [&](QvWindowObject& object) {
        what(object);
        return true;
    });
}

std::vector<HWND> QvChildWindows(HWND parent)
{
    std::map<UINT_PTR, HWND> ordered;   // handles grow with age: the oldest first
    WindowTable& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const auto& [handle, entry] : table.windows)
        if (parent && entry->parent == parent && IsChildEntry(*entry) && !entry->destroying)
            ordered.emplace((UINT_PTR)handle, handle);
    std::vector<HWND> children;
    for (const auto& [key, handle] : ordered)
        children.push_back(handle);
    return children;
}

// Climbs from the window one parent at a time and stops at the first window that is not a child,
// so ownership is not followed. A window is not its own child.
extern "C" BOOL WINAPI IsChild(HWND parent, HWND window)
{
    for (std::shared_ptr<WindowEntry> entry = Find(window); entry && IsChildEntry(*entry);
         entry = Find(entry->parent))
        if (entry->parent == parent)
            return TRUE;
    return FALSE;
}

extern "C" BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM lParam)
{
    std::vector<HWND> handles;
    {
        WindowTable& table = TheTable();
        std::lock_guard<std::mutex> guard(table.lock);
        if (!table.windows.count(parent))
            return FALSE;
        handles = TreeOf(table, parent);
    }
    // Starts at 1, since the tree's first entry is the parent itself. The callback runs with no
    // lock held and may destroy windows, so each handle is checked again before its turn.
    for (size_t i = 1; i < handles.size(); ++i)
        if (IsWindow(handles[i]) && !procedure(handles[i], lParam))
            break;
    return TRUE;
}

extern "C" BOOL WINAPI EnumWindows(WNDENUMPROC procedure, LPARAM lParam)
{
    for (HWND window : TopLevelWindows())
        if (IsWindow(window) && !procedure(window, lParam))
            return FALSE;
    return TRUE;
}

extern "C" BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text)
{
    if (!Find(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Goes by message, so that the window's own procedure sees the new text and it is set on the
    // owner's thread; the result is what the handler answers.
    return SendMessageA(window, WM_SETTEXT, 0, (LPARAM)text) ? TRUE : FALSE;
}

extern "C" int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    if (!Find(window)) {
        // A window outside this process's table has its text fetched as a string and cut to fit
        // here, since the caller's buffer address means nothing in another process.
        std::string text;
        if (!QvRemoteGetText(window, text)) {
            buffer[0] = '\0';
            return 0;
        }
        const size_t copied = std::min(text.size(), size_t(size) - 1);
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
        return int(copied);
    }
    return int(SendMessageA(window, WM_GETTEXT, WPARAM(size), (LPARAM)buffer));
}

extern "C" int WINAPI GetWindowTextLengthA(HWND window)
{
    return int(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

extern "C" int WINAPI GetClassNameA(HWND window, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return WithEntry(window, 0, [&](WindowEntry& entry) {
        const size_t copied = std::min(entry.className.size(), size_t(size) - 1);
        std::memcpy(buffer, entry.className.data(), copied);
        buffer[copied] = '\0';
        return int(copied);
    });
}

extern "C" BOOL WINAPI GetWindowRect(HWND window, LPRECT rect)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The result is built in a local, so the caller's rectangle stays untouched on failure.
    RECT found{};
    HWND parent = NULL;
    if (!WithEntry(window, FALSE, [&](WindowEntry& entry) {
            found = entry.normal;
            parent = IsChildEntry(entry) ? entry.parent : NULL;
            return TRUE;
        }))
        return FALSE;
    // A child's rectangle is relative to its parent, so the parent's screen position is added,
    // itself found by the same call up to the top-level window. With the parent at (100, 50), a
    // child at (10, 20, 60, 40) gives (110, 70, 160, 90). The child's lock is already released
    // here, so no two window locks are held together.
    if (parent) {
        RECT origin{};
        GetWindowRect(parent, &origin);
        found = RECT{found.left + origin.left, found.top + origin.top, found.right + origin.left,
                     found.bottom + origin.top};
    }
    *rect = found;
    return TRUE;
}

// Windows here have no frame, so the client area is the full size of the window, moved to (0, 0).
extern "C" BOOL WINAPI GetClientRect(HWND window, LPRECT rect)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return WithEntry(window, FALSE, [&](WindowEntry& entry) {
        *rect = RECT{0, 0, entry.normal.right - entry.normal.left, entry.normal.bottom - entry.normal.top};
        return TRUE;
    });
}

namespace {

// The screen position of the window's client origin; the screen's is (0, 0).
BOOL ClientOrigin(HWND window, POINT& origin)
{
    origin = POINT{0, 0};
    if (!window)
        return TRUE;
    RECT rect{};
    if (!GetWindowRect(window, &rect))
        return FALSE;
    origin = POINT{rect.left, rect.top};
    return TRUE;
}

} // namespace

extern "C" int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    POINT fromOrigin{};
    POINT toOrigin{};
    if (!ClientOrigin(from, fromOrigin) || !ClientOrigin(to, toOrigin))
        return 0;
    if (!points && count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The offset between the two origins is added to each point. From a window at (100, 50) to one
    // at (30, 20) the offset is (70, 30), so the point (5, 5) becomes (75, 35).
    const LONG dx = fromOrigin.x - toOrigin.x;
    const LONG dy = fromOrigin.y - toOrigin.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // A zero offset is a success too: the caller tells them apart by the error.
    SetLastError(ERROR_SUCCESS);
    return MAKELONG(dx, dy);
}

extern "C" BOOL WINAPI ClientToScreen(HWND window, LPPOINT point)
{
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MapWindowPoints(window, NULL, point, 1);
    // The returned offset is 0 for a window at the screen's corner as well as on failure, so the
    // last error decides; MapWindowPoints sets it on both outcomes.
    return GetLastError() == ERROR_SUCCESS;
}

extern "C" BOOL WINAPI ScreenToClient(HWND window, LPPOINT point)
{
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MapWindowPoints(NULL, window, point, 1);
    return GetLastError() == ERROR_SUCCESS;
}

extern "C" BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    if (!WithEntry(window, FALSE, [&](WindowEntry& entry) {
            entry.normal = RECT{x, y, x + width, y + height};
            return TRUE;
        }))
        return FALSE;
    // Both messages are sent after the lock is released, whether or not the values changed. The
    // position is in the parent's coordinates for a child, as in the stored rectangle.
    SendMessageA(window, WM_MOVE, 0, MAKELPARAM(x, y));
    SendMessageA(window, WM_SIZE, 0, MAKELPARAM(width, height));
    if (repaint)
        InvalidateRect(window, NULL, TRUE);
    return TRUE;
}

extern "C" BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    std::shared_ptr<QvThreadQueue> owner;
    if (!WithEntry(window, FALSE, [&](WindowEntry& entry) {
            const RECT whole{0, 0, entry.normal.right - entry.normal.left, entry.normal.bottom - entry.normal.top};
            const RECT& added = rect ? *rect : whole;
            // With no request pending the old area is empty, and joining with it would stretch the
            // new one to the corner (0, 0), so it is replaced. Otherwise the smallest rectangle
            // around both is kept: (0, 0, 10, 10) and (20, 5, 30, 15) give (0, 0, 30, 15).
            if (!entry.needsPaint)
                entry.update = added;
            else
                entry.update = RECT{std::min(entry.update.left, added.left), std::min(entry.update.top, added.top),
                                    std::max(entry.update.right, added.right),
                                    std::max(entry.update.bottom, added.bottom)};
            entry.needsPaint = true;
            owner = entry.owner.lock();
            return TRUE;
        }))
        return FALSE;
    // The queue is told once the window's lock is released, so its own locking does not nest
    // inside the window's.
    if (owner)
        owner->NeedsPaint(window, true);
    return TRUE;
}

// Takes back the pending request as a whole and tells the owner's queue, so that it stops
// producing WM_PAINT for this window.
extern "C" BOOL WINAPI ValidateRect(HWND window, const RECT*)
{
    std::shared_ptr<QvThreadQueue> owner;
    if (!WithEntry(window, FALSE, [&](WindowEntry& entry) {
            entry.needsPaint = false;
            entry.update = RECT{};
            owner = entry.owner.lock();
            return TRUE;
        }))
        return FALSE;
    if (owner)
        owner->NeedsPaint(window, false);
    return TRUE;
}

extern "C" BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL)
{
    return WithEntry(window, FALSE, [&](WindowEntry& entry) {
        if (rect)
            *rect = entry.update;
        return entry.needsPaint ? TRUE : FALSE;
    });
}

extern "C" BOOL WINAPI UpdateWindow(HWND window)
{
    RECT update{};
    const BOOL needs = GetUpdateRect(window, &update, FALSE);
    // A FALSE from GetUpdateRect may mean nothing to paint or no such window; this check separates
    // the two.
    if (!IsWindow(window))
        return FALSE;
    // Sent straight to the handler instead of waiting for the queue to produce it. The request
    // itself stays pending until the handler validates the window.
    if (needs)
        SendMessageA(window, WM_PAINT, 0, 0);
    return TRUE;
}

// Visits the windows oldest first from a snapshot, each with its own lock held but the table
// unlocked, so the visitor may look up other windows. The view points into the record and is good
// only during the visit.
void QvForEachWindow(const std::function<void(const QvWindowView&)>& visit)
{
    std::vector<std::shared_ptr<WindowEntry>> entries;
    {
        WindowTable& table = TheTable();
        std::lock_guard<std::mutex> guard(table.lock);
        std::map<UINT_PTR, std::shared_ptr<WindowEntry>> ordered;
        for (const auto& [handle, entry] : table.windows)
            ordered.emplace((UINT_PTR)handle, entry);
        for (const auto& [value, entry] : ordered)
            entries.push_back(entry);
    }
    for (const auto& entry : entries) {
        std::lock_guard<std::recursive_mutex> guard(entry->lock);
        if (entry->destroyed)
            continue;
        visit(QvWindowView{entry->handle, IsChildEntry(*entry) ? entry->parent : NULL, entry->parent,
                           entry->className, entry->id, entry->normal, entry->object.get()});
    }
}

namespace {

// Runs what on a top-level window with its lock and then the table lock held
// (the order a message handler that sends to other windows takes them); the
// table lock guards the foreground window. ERROR_INVALID_WINDOW_HANDLE for
// anything but a top-level window.
template <class What>
BOOL WithTopLevel(HWND window, What what)
{
    std::shared_ptr<WindowEntry> entry = Find(window);
    if (entry && !IsChildEntry(*entry)) {
        // The window's lock comes first and the table's second. The callback runs under both, and
        // the table mutex is not recursive, so it must not call anything that looks up a window or
        // sends a message.
        std::lock_guard<std::recursive_mutex> windowGuard(entry->lock);
        if (!entry->destroyed) {
            WindowTable& table = TheTable();
            std::lock_guard<std::mutex> guard(table.lock);
            return what(table, *entry);
        }
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

bool IsVisible(const WindowEntry& entry)
{
    return (entry.object->GetStyle() & WS_VISIBLE) != 0;
}

// ShowWindow's effect; the caller holds the table lock. TRUE when the
// window was visible before.
BOOL Show(WindowTable& table, HWND window, WindowEntry& entry, int command)
{
    BOOL wasVisible = IsVisible(entry);
    DWORD style = entry.object->GetStyle();
    bool activate = false;
    switch (command) {
    case SW_HIDE:
        entry.object->SetStyle(style & ~DWORD(WS_VISIBLE));
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        activate = true;
        [[fallthrough]];
    case SW_SHOWNOACTIVATE:
        entry.state = ShowState::Normal;
        entry.object->SetStyle(style | WS_VISIBLE);
        break;
    // A minimised window stays visible in its style. It does not become the foreground window, and
    // loses that place below if it had it.
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        entry.state = ShowState::Minimised;
        entry.object->SetStyle(style | WS_VISIBLE);
        break;
    case SW_SHOWMAXIMIZED:
        entry.state = ShowState::Maximised;
        entry.object->SetStyle(style | WS_VISIBLE);
        activate = true;
        break;
    // Unlike SW_SHOWNORMAL, this leaves the show state alone, so a maximised window that was
    // hidden comes back maximised.
    case SW_SHOW:
        activate = true;
        [[fallthrough]];
    case SW_SHOWNA:
        entry.object->SetStyle(style | WS_VISIBLE);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the table's record changes here. The messages about it are sent by Activating, after
    // both locks are released.
    if (activate)
        table.foreground = window;
    else if (table.foreground == window && (command == SW_HIDE || entry.state == ShowState::Minimised))
        table.foreground = NULL;
    return wasVisible;
}

} // namespace

namespace {

// The next top-level window of this process after the one given (NULL: the
// first) of that class and title; NULL when none is.
HWND FindLocal(LPCSTR className, LPCSTR windowName, HWND after)
{
    // Candidates are collected under the table lock and examined after it is released, because
    // taking a window's lock under the table lock would reverse the order that WithTopLevel uses.
    // The start is compared by handle value, so the search can go on even from a window that no
    // longer exists.
    std::map<UINT_PTR, std::shared_ptr<WindowEntry>> topLevel;   // the oldest first
    {
        WindowTable& table = TheTable();
        std::lock_guard<std::mutex> guard(table.lock);
        for (const auto& [handle, entry] : table.windows)
            if (!IsChildEntry(*entry) && (UINT_PTR)handle > (UINT_PTR)after)
                topLevel.emplace((UINT_PTR)handle, entry);
    }
    for (const auto& [handle, entry] : topLevel) {
        std::lock_guard<std::recursive_mutex> guard(entry->lock);
        if (entry->destroyed || entry->destroying)
            continue;
        // A null class or title matches anything. The class is compared without regard to case,
        // the title exactly.
        if (className && ::strcasecmp(entry->className.c_str(), className) != 0)
            continue;
        if (windowName && entry->object->GetText() != windowName)
            continue;
        return (HWND)handle;
    }
    return NULL;
}

} // namespace

extern "C" HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName)
{
    return FindWindowExA(NULL, NULL, className, windowName);
}

extern "C" HWND WINAPI FindWindowExA(HWND parent, HWND child, LPCSTR className, LPCSTR windowName)
{
    if (parent) {
        std::vector<HWND> handles;
        {
            WindowTable& table = TheTable();
            std::lock_guard<std::mutex> guard(table.lock);
            for (const auto& [handle, entry] : table.windows)
                if (entry->parent == parent && IsChildEntry(*entry) && (UINT_PTR)handle > (UINT_PTR)child)
                    handles.push_back(handle);
        }
        std::sort(handles.begin(), handles.end(), [](HWND a, HWND b) { return (UINT_PTR)a < (UINT_PTR)b; });
        for (HWND handle : handles) {
            bool matches = WithEntry(handle, false, [&](WindowEntry& entry) {
                return (!className || ::strcasecmp(entry.className.c_str(), className) == 0) &&
                       (!windowName || entry.object->GetText() == windowName);
            });
            if (matches)
                return handle;
        }
        SetLastError(ERROR_FILE_NOT_FOUND);
        return NULL;
    }
    // This process's windows come first, then those of the session's others.
    const bool remoteAfter = child && !Find(child) && QvIsRemoteWindow(child);
    // A search that goes on from another process's window has already been through the local ones,
    // so they are skipped. From a local window the search runs to the end of the local ones and
    // then starts the remote ones from the first.
    if (!remoteAfter)
        if (HWND found = FindLocal(className, windowName, child))
            return found;
    if (HWND found = QvFindRemoteWindow(className, windowName, remoteAfter ? child : NULL))
        return found;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return NULL;
}

namespace {

// A change of the foreground window told to both windows, with no lock held:
// their handlers may send to other windows.
template <class Change>
BOOL Activating(HWND window, Change change)
{
    const HWND before = GetForegroundWindow();
    const BOOL result = change();
    // Nothing is sent when the window was in front already, or when it is not in front now, as
    // after hiding it or after a failed change.
    if (before == window || GetForegroundWindow() != window)
        return result;
    // The former foreground window may have been destroyed during the change, so it is looked up
    // again before it is told.
    if (before && Find(before))
        SendMessageA(before, WM_ACTIVATE, WA_INACTIVE, LPARAM(window));
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, LPARAM(before));
    SendMessageA(window, WM_QUERYNEWPALETTE, 0, 0);
    return result;
}

} // namespace

extern "C" BOOL WINAPI ShowWindow(HWND window, int command)
{
    // A window of another process is handled by a command to its owner, with the show command
    // passed as a decimal number.
    if (!Find(window) && QvIsRemoteWindow(window))
        return QvRemoteCommand(window, "show", std::to_string(command));
    // A child window is shown or hidden only: the show states are top-level ones.
    std::shared_ptr<WindowEntry> child = Find(window);
    if (child && IsChildEntry(*child))
        return WithEntry(window, FALSE, [&](WindowEntry& entry) {
            const DWORD style = entry.object->GetStyle();
            // Any command but SW_HIDE makes a child visible. Neither its show state nor the
            // foreground window changes.
            entry.object->SetStyle(command == SW_HIDE ? (style & ~DWORD(WS_VISIBLE)) : (style | WS_VISIBLE));
            return (style & WS_VISIBLE) ? TRUE : FALSE;
        });
    return Activating(window, [&] {
        return WithTopLevel(window, [&](WindowTable& table, WindowEntry& entry) {
            return Show(table, window, entry, command);
        });
    });
}

// Answers for top-level windows; a child gives FALSE with ERROR_INVALID_WINDOW_HANDLE set.
extern "C" BOOL WINAPI IsIconic(HWND window)
{
    return WithTopLevel(window, [](WindowTable&, WindowEntry& entry) {
        return entry.state == ShowState::Minimised ? TRUE : FALSE;
    });
}

extern "C" BOOL WINAPI IsZoomed(HWND window)
{
    return WithTopLevel(window, [](WindowTable&, WindowEntry& entry) {
        return entry.state == ShowState::Maximised ? TRUE : FALSE;
    });
}

extern "C" BOOL WINAPI IsWindowVisible(HWND window)
{
    return WithWindow(window, FALSE, [](QvWindowObject& object) {
        return (object.GetStyle() & WS_VISIBLE) ? TRUE : FALSE;
    });
}

extern "C" HWND WINAPI GetForegroundWindow(void)
{
    WindowTable& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.foreground;
}

// The foreground window counts as active only for the thread that created it; other threads get
// null.
extern "C" HWND WINAPI GetActiveWindow(void)
{
    HWND foreground = GetForegroundWindow();
    return foreground && GetWindowThreadProcessId(foreground, nullptr) == GetCurrentThreadId() ? foreground : nullptr;
}

// Changes who is in front and sends the activation messages, but does not show or restore the
// window.
extern "C" BOOL WINAPI SetForegroundWindow(HWND window)
{
    if (!Find(window) && QvIsRemoteWindow(window))
        return QvRemoteCommand(window, "foreground", "");
    return Activating(window, [&] {
        return WithTopLevel(window, [&](WindowTable& table, WindowEntry&) {
            table.foreground = window;
            return TRUE;
        });
    });
}

extern "C" BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return Activating(window, [&] {
        return WithTopLevel(window, [&](WindowTable& table, WindowEntry& entry) {
            RECT& r = entry.normal;
            if (!(flags & SWP_NOMOVE)) {
                // The move keeps the size, and the sizing below then starts from the new corner. A
                // 100 by 50 window at (10, 10) put at (30, 40) with size 200 by 80 is first (30,
                // 40, 130, 90), then (30, 40, 230, 120).
                r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
            }
            if (!(flags & SWP_NOSIZE)) {
                r.right = r.left + cx;
                r.bottom = r.top + cy;
            }
            // Of the stacking order only the topmost mark is kept. Being placed behind some
            // particular window leaves the mark as it was.
            if (!(flags & SWP_NOZORDER)) {
                DWORD exStyle = entry.object->GetExStyle();
                if (insertAfter == HWND_TOPMOST)
                    entry.object->SetExStyle(exStyle | WS_EX_TOPMOST);
                else if (insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM)
                    entry.object->SetExStyle(exStyle & ~DWORD(WS_EX_TOPMOST));
            }
            if (!(flags & SWP_NOACTIVATE))
                table.foreground = window;
            return TRUE;
        });
    });
}

extern "C" BOOL WINAPI GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement)
{
    if (!placement) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return WithTopLevel(window, [&](WindowTable&, WindowEntry& entry) {
        placement->length = sizeof(WINDOWPLACEMENT);
        placement->flags = 0;
        placement->showCmd = entry.state == ShowState::Minimised   ? SW_SHOWMINIMIZED
                             : entry.state == ShowState::Maximised ? SW_SHOWMAXIMIZED
                                                                   : SW_SHOWNORMAL;
        placement->ptMinPosition = POINT{-1, -1};
        placement->ptMaxPosition = POINT{-1, -1};
        // The rectangle is the one for the normal state even while the window is minimised or
        // maximised, so a saved placement restores to it.
        placement->rcNormalPosition = entry.normal;
        return TRUE;
    });
}

extern "C" BOOL WINAPI SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement)
{
    // The caller must fill in the length first, as Windows asks; another value is taken for a
    // different structure and refused.
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Activating(window, [&] {
        return WithTopLevel(window, [&](WindowTable& table, WindowEntry& entry) {
            // The rectangle and the show state change under the same locks, so another thread does
            // not see one without the other. Activation messages follow if the show command
            // brought the window to the front.
            entry.normal = placement->rcNormalPosition;
            Show(table, window, entry, (int)placement->showCmd);
            return TRUE;
        });
    });
}
