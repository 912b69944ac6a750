#include "platform/ui/Window.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ui/EditControl.h"
#include "platform/ui/WindowObject.h"

namespace {

struct WindowClass {
    const char* name;
    std::unique_ptr<QvWindowObject> (*make)();
};

const WindowClass kClasses[] = {
    {"EDIT", &QvEditControl::Make},
};

// One window: its object and what the table keeps of it. A message in progress
// holds the entry, so a window destroyed meanwhile is freed after it.
struct WindowEntry {
    HWND parent = NULL;
    std::unique_ptr<QvWindowObject> object;
    std::recursive_mutex lock;   // held while the window handles a message
    bool destroyed = false;
};

struct WindowTable {
    std::mutex lock;
    std::unordered_map<HWND, std::shared_ptr<WindowEntry>> windows;
    UINT_PTR next = 0x10010;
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
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return NULL;
    }
    auto entry = std::make_shared<WindowEntry>();
    entry->parent = parent;
    entry->object = windowClass->make();
    entry->object->SetStyle(style);
    entry->object->SetExStyle(exStyle);
    entry->object->SetText(windowName ? windowName : "");

    WindowTable& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    if (parent && !table.windows.count(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return NULL;
    }
    HWND window = reinterpret_cast<HWND>(table.next);
    table.next += 2;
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

extern "C" LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return WithWindow(window, LRESULT(0),
                      [&](QvWindowObject& object) { return object.OnMessage(message, wParam, lParam); });
}

extern "C" LONG WINAPI GetWindowLongA(HWND window, int index)
{
    return WithWindow(window, LONG(0), [&](QvWindowObject& object) -> LONG {
        switch (index) {
        case GWL_STYLE: return LONG(object.GetStyle());
        case GWL_EXSTYLE: return LONG(object.GetExStyle());
        default: SetLastError(ERROR_INVALID_INDEX); return 0;
        }
    });
}
