#include "platform/ui/Window.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/internal/EditControl.h"
#include "platform/ui/internal/ThreadQueue.h"
#include "platform/ui/internal/WindowAccess.h"
#include "platform/ui/WindowObject.h"
#include "platform/win32/Process.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Time.h"

namespace {

struct WindowClass {
    const char* name;
    std::unique_ptr<QvWindowObject> (*make)();
};

const WindowClass kClasses[] = {
    {"EDIT", &QvEditControl::Make},
};

// A window of a class given to RegisterClass: its procedure answers.
class ProcWindow : public QvWindowObject
{
public:
    explicit ProcWindow(WNDPROC procedure) : m_procedure(procedure) {}
    void SetHandle(HWND window) { m_window = window; }
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return m_procedure(m_window, message, wParam, lParam);
    }

private:
    WNDPROC m_procedure;
    HWND m_window = NULL;
};

struct RegisteredClass {
    std::string name;
    WNDPROC procedure;
};

struct ClassTable {
    std::mutex lock;
    std::vector<RegisteredClass> classes;
    ATOM next = 0xC000;
};

ClassTable& TheClasses()
{
    static ClassTable* table = new ClassTable;
    return *table;
}

// One window: its object and what the table keeps of it. A message in progress
// holds the entry, so a window destroyed meanwhile is freed after it.
enum class ShowState { Normal, Minimised, Maximised };

struct WindowEntry {
    HWND parent = NULL;
    std::string className;
    RECT normal{};              // top-level windows only
    ShowState state = ShowState::Normal;
    std::unique_ptr<QvWindowObject> object;
    std::weak_ptr<QvThreadQueue> owner;   // the queue of the creating thread
    DWORD ownerThread = 0;
    std::recursive_mutex lock;   // held while the window handles a message
    bool destroyed = false;
};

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
Result WithWindow(HWND window, Result failed, What what)
{
    std::shared_ptr<WindowEntry> entry = Find(window);
    if (entry) {
        std::lock_guard<std::recursive_mutex> guard(entry->lock);
        if (!entry->destroyed)
            return what(*entry->object);
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return failed;
}

} // namespace

QvWindowObject::~QvWindowObject() = default;

bool QvWindowObject::GetData(int, LONG_PTR&) const
{
    return false;
}

bool QvWindowObject::SetData(int, LONG_PTR, LONG_PTR&)
{
    return false;
}

bool QvWithWindowObject(HWND window, const std::function<void(QvWindowObject&)>& what)
{
    return WithWindow(window, false, [&](QvWindowObject& object) {
        what(object);
        return true;
    });
}

std::vector<HWND> QvChildWindows(HWND parent)
{
    std::map<UINT_PTR, HWND> children;   // handles grow with age: the oldest first
    WindowTable& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const auto& [handle, entry] : table.windows)
        if (entry->parent == parent && parent)
            children.emplace((UINT_PTR)handle, handle);
    std::vector<HWND> ordered;
    for (const auto& [key, handle] : children)
        ordered.push_back(handle);
    return ordered;
}

LRESULT QvWindowObject::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        m_text = text ? text : "";
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        const size_t copied = std::min(m_text.size(), size_t(wParam) - 1);
        std::memcpy(buffer, m_text.data(), copied);
        buffer[copied] = '\0';
        return LRESULT(copied);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(m_text.size());
    default:
        return 0;
    }
}

extern "C" HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                       int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                       LPVOID param)
{
    const WindowClass* windowClass = nullptr;
    for (const WindowClass& known : kClasses)
        if (className && ::strcasecmp(known.name, className) == 0)
            windowClass = &known;
    auto entry = std::make_shared<WindowEntry>();
    ProcWindow* procWindow = nullptr;
    if (windowClass) {
        entry->object = windowClass->make();
        entry->className = windowClass->name;
    } else {
        ClassTable& classes = TheClasses();
        std::lock_guard<std::mutex> guard(classes.lock);
        for (const RegisteredClass& known : classes.classes)
            if (className && ::strcasecmp(known.name.c_str(), className) == 0) {
                auto object = std::make_unique<ProcWindow>(known.procedure);
                procWindow = object.get();
                entry->object = std::move(object);
                entry->className = known.name;
            }
    }
    if (!entry->object && className)
        entry->object = QvMakeControl(className, entry->className);
    if (!entry->object) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return NULL;
    }
    entry->parent = parent;
    entry->owner = QvThreadQueue::Current();
    entry->ownerThread = GetCurrentThreadId();
    entry->object->SetStyle(style);
    entry->object->SetExStyle(exStyle);
    entry->object->SetText(windowName ? windowName : "");
    if (!parent) {
        auto given = [](int value) { return value == CW_USEDEFAULT ? 0 : value; };
        entry->normal = RECT{given(x), given(y), given(x) + given(width), given(y) + given(height)};
    }

    WindowTable& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    if (parent && !table.windows.count(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return NULL;
    }
    HWND window = reinterpret_cast<HWND>(table.next);
    table.next += 2;
    if (procWindow)
        procWindow->SetHandle(window);
    entry->object->Attach(window, parent, parent ? int(LOWORD(reinterpret_cast<UINT_PTR>(menu))) : 0);
    table.windows.emplace(window, std::move(entry));
    return window;
}

extern "C" BOOL WINAPI DestroyWindow(HWND window)
{
    std::vector<std::shared_ptr<WindowEntry>> gone;
    {
        WindowTable& table = TheTable();
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.windows.find(window);
        if (found == table.windows.end()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The window and every window below it, found level by level.
        std::vector<HWND> handles{window};
        for (size_t i = 0; i < handles.size(); ++i)
            for (const auto& [handle, entry] : table.windows)
                if (entry->parent == handles[i])
                    handles.push_back(handle);
        for (auto handle = handles.rbegin(); handle != handles.rend(); ++handle) {
            auto node = table.windows.find(*handle);
            gone.push_back(node->second);
            table.windows.erase(node);
            if (table.foreground == *handle)
                table.foreground = NULL;
        }
    }
    // Marked outside the table lock: a handler that is running may send to
    // other windows, which takes the table lock.
    for (const auto& entry : gone) {
        std::lock_guard<std::recursive_mutex> guard(entry->lock);
        entry->destroyed = true;
    }
    return TRUE;
}

extern "C" BOOL WINAPI IsWindow(HWND window)
{
    return Find(window) ? TRUE : FALSE;
}

LRESULT QvRunWindowHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return WithWindow(window, LRESULT(0),
                      [&](QvWindowObject& object) { return object.OnMessage(message, wParam, lParam); });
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
    bool known = std::any_of(std::begin(kClasses), std::end(kClasses),
                             [&](const WindowClass& c) { return ::strcasecmp(c.name, name) == 0; }) ||
                 std::any_of(classes.classes.begin(), classes.classes.end(),
                             [&](const RegisteredClass& c) { return ::strcasecmp(c.name.c_str(), name) == 0; });
    if (known) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    classes.classes.push_back(RegisteredClass{name, windowClass->lpfnWndProc});
    return classes.next++;
}

extern "C" LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return WithWindow(window, LRESULT(0), [&](QvWindowObject& object) {
        return object.QvWindowObject::OnMessage(message, wParam, lParam);
    });
}

extern "C" LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<WindowEntry> entry = Find(window);
    if (!entry) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::shared_ptr<QvThreadQueue> owner = entry->owner.lock();
    if (owner && owner.get() == QvThreadQueue::CurrentIfAny())
        return QvRunWindowHandler(window, message, wParam, lParam);
    LRESULT result = 0;
    if (!owner || !owner->Send(window, message, wParam, lParam, result)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return result;
}

extern "C" DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId)
{
    std::shared_ptr<WindowEntry> entry = Find(window);
    if (!entry) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId)
        *processId = GetCurrentProcessId();
    return entry->ownerThread;
}

extern "C" BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<QvThreadQueue> owner;
    if (window == NULL) {
        owner = QvThreadQueue::Current();
    } else if (std::shared_ptr<WindowEntry> entry = Find(window)) {
        owner = entry->owner.lock();
    }
    MSG queued{window, message, wParam, lParam, GetTickCount(), POINT{0, 0}};
    if (!owner || !owner->Post(queued)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

extern "C" LONG WINAPI GetWindowLongA(HWND window, int index)
{
    return LONG(GetWindowLongPtrA(window, index));
}

extern "C" LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index)
{
    return WithWindow(window, LONG_PTR(0), [&](QvWindowObject& object) -> LONG_PTR {
        LONG_PTR value = 0;
        switch (index) {
        case GWL_STYLE: return LONG_PTR(LONG(object.GetStyle()));
        case GWL_EXSTYLE: return LONG_PTR(LONG(object.GetExStyle()));
        case GWLP_ID: return object.GetId();
        case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(object.GetParentHandle());
        default:
            if (object.GetData(index, value))
                return value;
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
    });
}

extern "C" LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    return WithWindow(window, LONG_PTR(0), [&](QvWindowObject& object) -> LONG_PTR {
        LONG_PTR previous = 0;
        switch (index) {
        case GWL_STYLE:
            previous = LONG(object.GetStyle());
            object.SetStyle(DWORD(value));
            return previous;
        case GWL_EXSTYLE:
            previous = LONG(object.GetExStyle());
            object.SetExStyle(DWORD(value));
            return previous;
        case GWLP_ID:
            previous = object.GetId();
            object.SetId(int(value));
            return previous;
        default:
            if (object.SetData(index, value, previous))
                return previous;
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
    });
}

extern "C" LONG WINAPI SetWindowLongA(HWND window, int index, LONG value)
{
    return LONG(SetWindowLongPtrA(window, index, value));
}

extern "C" HWND WINAPI GetParent(HWND window)
{
    return WithWindow(window, HWND(NULL), [](QvWindowObject& object) { return object.GetParentHandle(); });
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
    if (entry && !entry->parent) {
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
    if (activate)
        table.foreground = window;
    else if (table.foreground == window && (command == SW_HIDE || entry.state == ShowState::Minimised))
        table.foreground = NULL;
    return wasVisible;
}

} // namespace

extern "C" HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName)
{
    std::map<UINT_PTR, std::shared_ptr<WindowEntry>> topLevel;   // the oldest first
    {
        WindowTable& table = TheTable();
        std::lock_guard<std::mutex> guard(table.lock);
        for (const auto& [handle, entry] : table.windows)
            if (!entry->parent)
                topLevel.emplace((UINT_PTR)handle, entry);
    }
    for (const auto& [handle, entry] : topLevel) {
        std::lock_guard<std::recursive_mutex> guard(entry->lock);
        if (entry->destroyed)
            continue;
        if (className && ::strcasecmp(entry->className.c_str(), className) != 0)
            continue;
        if (windowName && entry->object->GetText() != windowName)
            continue;
        return (HWND)handle;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return NULL;
}

extern "C" BOOL WINAPI ShowWindow(HWND window, int command)
{
    return WithTopLevel(window, [&](WindowTable& table, WindowEntry& entry) {
        return Show(table, window, entry, command);
    });
}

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

extern "C" BOOL WINAPI SetForegroundWindow(HWND window)
{
    return WithTopLevel(window, [&](WindowTable& table, WindowEntry&) {
        table.foreground = window;
        return TRUE;
    });
}

extern "C" BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return WithTopLevel(window, [&](WindowTable& table, WindowEntry& entry) {
        RECT& r = entry.normal;
        if (!(flags & SWP_NOMOVE)) {
            r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
        }
        if (!(flags & SWP_NOSIZE)) {
            r.right = r.left + cx;
            r.bottom = r.top + cy;
        }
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
        placement->rcNormalPosition = entry.normal;
        return TRUE;
    });
}

extern "C" BOOL WINAPI SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement)
{
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return WithTopLevel(window, [&](WindowTable& table, WindowEntry& entry) {
        entry.normal = placement->rcNormalPosition;
        Show(table, window, entry, (int)placement->showCmd);
        return TRUE;
    });
}
