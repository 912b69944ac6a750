/*
 * Records each WinHelp and HtmlHelp call in a shared list that QvTakeHelpRequests hands over and
 * empties. HtmlHelp also shows a plain titled window for a help file that exists, one per file,
 * until HH_CLOSE_ALL destroys them. The W forms convert to UTF-8 and go through the A forms, while
 * QvHelpForKey records nothing and sends WM_HELP to the focus window.
 */
#include "platform/ui/Help.h"
#include "platform/ui/internal/KeyHelp.h"

#include <map>
#include <mutex>

#include "platform/win32/File.h"
#include "platform/win32/Utf16.h"

namespace {

const char kHelpClass[] = "HH Parent";

// Guards both the request list and the window map. It is not recursive, so it is released before
// windows are created or destroyed, which runs window procedures.
std::mutex gLock;
std::vector<QvHelpRequest> gRequests;
// The help windows by their files, as the viewer keeps one window a file.
std::map<std::string, HWND> gHelpWindows;

void Record(QvHelpRequest request)
{
    std::lock_guard<std::mutex> lock(gLock);
    gRequests.push_back(std::move(request));
}

HWND HelpWindowFor(const std::string& file)
{
    // Registered once, on first use; if that fails, the zero atom stays and later calls also give
    // NULL.
    static const ATOM helpClass = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &DefWindowProcA;
        windowClass.lpszClassName = kHelpClass;
        return RegisterClassA(&windowClass);
    }();
    if (!helpClass)
        return NULL;
    {
        std::lock_guard<std::mutex> lock(gLock);
        auto found = gHelpWindows.find(file);
        // The window may have been destroyed since it was stored; then a new one is made and
        // replaces the entry.
        if (found != gHelpWindows.end() && IsWindow(found->second))
            return found->second;
    }
    // The title is the bare file name: "C:\docs\app.chm" gives "app.chm".
    const size_t slash = file.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    HWND window = CreateWindowExA(0, kHelpClass, name.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400,
                                  NULL, NULL, NULL, NULL);
    std::lock_guard<std::mutex> lock(gLock);
    gHelpWindows[file] = window;
    return window;
}

void CloseHelpWindows()
{
    std::map<std::string, HWND> windows;
    {
        // Swapping empties the map under the lock, and the windows are then destroyed outside it.
        std::lock_guard<std::mutex> lock(gLock);
        windows.swap(gHelpWindows);
    }
    for (const auto& [file, window] : windows)
        if (IsWindow(window))
            DestroyWindow(window);
}

} // namespace

extern "C" BOOL WINAPI WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data)
{
    Record(QvHelpRequest{"WinHelp", window, helpFile ? helpFile : "", command, data, NULL});
    return TRUE;
}

extern "C" BOOL WINAPI WinHelpW(HWND window, LPCWSTR helpFile, UINT command, ULONG_PTR data)
{
    // The temporary UTF-8 string lives until the call returns, and Record has copied it by then.
    return WinHelpA(window, helpFile ? QvUtf8(helpFile).c_str() : nullptr, command, data);
}

extern "C" HWND WINAPI HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data)
{
    const std::string path = file ? file : "";
    HWND shown = NULL;
    if (command == HH_CLOSE_ALL) {
        CloseHelpWindows();
    } else if (command == HH_DISPLAY_TOPIC || command == HH_DISPLAY_TOC || command == HH_DISPLAY_INDEX ||
               command == HH_DISPLAY_SEARCH || command == HH_HELP_CONTEXT) {
        // A file given with a topic ("help.chm::/page.htm") is the part before "::".
        const std::string container = path.substr(0, path.find("::"));
        if (!container.empty() && GetFileAttributesA(container.c_str()) != INVALID_FILE_ATTRIBUTES)
            shown = HelpWindowFor(container);
    }
    // Recorded last so that the entry holds the window shown, or NULL when the file was not found.
    Record(QvHelpRequest{"HtmlHelp", caller, path, command, ULONG_PTR(data), shown});
    return shown;
}

extern "C" HWND WINAPI HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data)
{
    return HtmlHelpA(caller, file ? QvUtf8(file).c_str() : nullptr, command, data);
}

std::vector<QvHelpRequest> QvTakeHelpRequests()
{
    std::lock_guard<std::mutex> lock(gLock);
    std::vector<QvHelpRequest> taken;
    taken.swap(gRequests);
    return taken;
}

void QvHelpForKey(HWND focus, POINT mouse)
{
    if (!IsWindow(focus))
        return;
    // No window keeps a help context here: dwContextId stays 0.
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(focus), focus, 0, mouse};
    // SendMessageA returns only after the message is handled, so info may live on the stack; a
    // receiver must not keep the pointer.
    SendMessageA(focus, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}
