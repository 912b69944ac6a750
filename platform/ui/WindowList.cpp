// The machine folder's list of top-level windows, one file per window under
// "ui/windows", named after its process and handle and holding the session,
// the process's start time (so a number given to a new process is not taken
// for a process that ended), the thread, the class and the title. FindWindow
// reads it for the windows of the other processes of its session; files of
// processes that ended are removed by the readers.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <strings.h>
#include <vector>

#include "platform/ui/UiTest.h"
#include "platform/ui/internal/WindowList.h"
#include "platform/win32/Machine.h"
#include "platform/win32/MachineFiles.h"
#include "platform/win32/Process.h"
#include "platform/win32/Token.h"

namespace {

// Publishes this process's top-level windows as small text files and finds those of other
// processes through them. QvWindowListChanged writes or removes a window's file.
// QvFindRemoteWindow scans the folder and hands out a local proxy handle for a match, since
// another process's handle number means nothing here. The other QvRemote calls take such a proxy,
// turn it back into process and handle, and read the file again, so their answers follow the
// file's current content. The proxy maps are the state they share, guarded by one mutex.
struct Listed {
    DWORD processId = 0;
    UINT_PTR handle = 0;
    DWORD session = 0;
    unsigned long long started = 0;
    DWORD thread = 0;
    std::string className;
    std::string title;
};

// Two maps that mirror each other: proxy to target and target to proxy. Both are changed under the
// lock in one step, and entries are never erased, so a proxy keeps naming the same target for the
// life of the process.
struct Proxies {
    std::mutex lock;
    std::map<HWND, std::pair<DWORD, UINT_PTR>> targets;
    std::map<std::pair<DWORD, UINT_PTR>, HWND> handles;
};

Proxies& TheProxies()
{
    // Allocated once and never deleted, so the maps and their mutex stay usable while static
    // objects are destroyed at exit.
    static Proxies* proxies = new Proxies;
    return *proxies;
}

std::string Folder()
{
    return QvMachineDir() + "/ui/windows";
}

std::string FileOf(DWORD processId, UINT_PTR handle)
{
    return Folder() + "/" + std::to_string(processId) + "." + std::to_string(handle);
}

// The start time of a process in clock ticks since boot, 0 when it is gone.
unsigned long long StartOf(DWORD processId)
{
    std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    // The command name may hold spaces and parentheses: fields count from its end.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // The text after the command name begins with field 3. The loop drops fields 3 to 21, which
    // leaves field 22, the start time, for the next read.
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long started = 0;
    fields >> started;
    return started;
}

// Needs the first four lines; a missing title line leaves the title empty. The process and handle
// are not in the file's text, so the caller fills them in.
bool Read(const std::string& path, Listed& listed)
{
    std::ifstream file(path);
    std::string session, started, thread;
    if (!std::getline(file, session) || !std::getline(file, started) || !std::getline(file, thread) ||
        !std::getline(file, listed.className))
        return false;
    std::getline(file, listed.title);
    listed.session = DWORD(std::strtoul(session.c_str(), nullptr, 10));
    listed.started = std::strtoull(started.c_str(), nullptr, 10);
    listed.thread = DWORD(std::strtoul(thread.c_str(), nullptr, 10));
    return true;
}

// The listed windows of the other live processes of this session, oldest
// first within a process; the files of ended processes are removed.
std::vector<Listed> OtherWindows()
{
    std::vector<Listed> found;
    std::error_code error;
    const DWORD self = GetCurrentProcessId();
    const DWORD session = QvProcessSessionId();
    // Keyed by process and then handle, because the directory gives no fixed order and a search
    // that continues after a window needs the same order each time.
    std::map<std::pair<DWORD, UINT_PTR>, Listed> ordered;
    // With the error code given, a folder that can't be opened yields no entries instead of
    // throwing.
    for (const auto& item : std::filesystem::directory_iterator(Folder(), error)) {
        const std::string name = item.path().filename().string();
        unsigned long processId = 0, handle = 0;
        // The pattern alone would also accept "12.34.tmp", a file still being written, hence the
        // second test.
        if (std::sscanf(name.c_str(), "%lu.%lu", &processId, &handle) != 2 || name.find(".tmp") != std::string::npos)
            continue;
        Listed listed;
        if (!Read(item.path().string(), listed))
            continue;
        listed.processId = DWORD(processId);
        listed.handle = UINT_PTR(handle);
        if (listed.processId == self)
            continue;
        // An ended process gives 0 and a reused number gives another start time; either way the
        // file is stale. This comes before the session test, so stale files of other sessions go
        // too.
        if (StartOf(listed.processId) != listed.started) {
            std::filesystem::remove(item.path(), error);
            continue;
        }
        if (listed.session == session)
            ordered.emplace(std::make_pair(listed.processId, listed.handle), listed);
    }
    for (auto& [key, listed] : ordered)
        found.push_back(listed);
    return found;
}

// Knowing the proxy is not enough: the file must still be there and its process must be the one
// that wrote it.
bool Lookup(HWND window, Listed& listed)
{
    DWORD processId = 0;
    UINT_PTR handle = 0;
    if (!QvRemoteTarget(window, processId, handle))
        return false;
    if (!Read(FileOf(processId, handle), listed) || StartOf(processId) != listed.started)
        return false;
    listed.processId = processId;
    listed.handle = handle;
    return true;
}

// Gives the same target the same proxy every time, which lets callers compare handles.
HWND ProxyOf(const Listed& listed)
{
    Proxies& proxies = TheProxies();
    std::lock_guard<std::mutex> guard(proxies.lock);
    const auto key = std::make_pair(listed.processId, listed.handle);
    auto found = proxies.handles.find(key);
    if (found != proxies.handles.end())
        return found->second;
    HWND proxy = QvNewWindowHandle();
    proxies.handles[key] = proxy;
    proxies.targets[proxy] = key;
    return proxy;
}

} // namespace

// A null class name means the window is gone and removes its file; otherwise the whole file is
// written anew.
void QvWindowListChanged(HWND window, DWORD threadId, const char* className, const char* title)
{
    const std::string path = FileOf(GetCurrentProcessId(), (UINT_PTR)window);
    std::error_code error;
    if (!className) {
        std::filesystem::remove(path, error);
        return;
    }
    QvMachinePrivateFolder("ui/windows");
    const std::string temporary = path + ".tmp";
    // A title is one line in the list; a newline in it ends the listed title.
    std::string line = title ? title : "";
    line = line.substr(0, line.find('\n'));
    std::ostringstream text;
    text << QvProcessSessionId() << "\n"
         << StartOf(GetCurrentProcessId()) << "\n"
         << threadId << "\n"
         << className << "\n"
         << line << "\n";
    // The rename replaces the old file in one step, so a reader sees either the old content or the
    // new, never half of it.
    if (QvWritePrivateFile(temporary, text.str(), false))
        std::filesystem::rename(temporary, path, error);
}

// A null class or title matches anything; the class compares without case, the title exactly. With
// after given, entries up to and including that window are skipped, so an after that is not listed
// gives NULL.
HWND QvFindRemoteWindow(LPCSTR className, LPCSTR windowName, HWND after)
{
    bool passed = after == NULL;
    for (const Listed& listed : OtherWindows()) {
        if (!passed) {
            passed = ProxyOf(listed) == after;
            continue;
        }
        if (className && ::strcasecmp(listed.className.c_str(), className) != 0)
            continue;
        if (windowName && listed.title != windowName)
            continue;
        return ProxyOf(listed);
    }
    return NULL;
}

// Looks only in the maps, so it also succeeds for a window that has since closed; Lookup adds that
// check.
bool QvRemoteTarget(HWND window, DWORD& processId, UINT_PTR& handle)
{
    Proxies& proxies = TheProxies();
    std::lock_guard<std::mutex> guard(proxies.lock);
    auto found = proxies.targets.find(window);
    if (found == proxies.targets.end())
        return false;
    processId = found->second.first;
    handle = found->second.second;
    return true;
}

bool QvIsRemoteWindow(HWND window)
{
    Listed listed;
    return Lookup(window, listed);
}

DWORD QvRemoteThreadProcessId(HWND window, LPDWORD processId)
{
    Listed listed;
    if (!Lookup(window, listed)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId)
        *processId = listed.processId;
    return listed.thread;
}

bool QvRemoteGetText(HWND window, std::string& text)
{
    Listed listed;
    if (!Lookup(window, listed)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    text = listed.title;
    return true;
}

BOOL QvRemoteCommand(HWND window, const std::string& verb, const std::string& arguments)
{
    DWORD processId = 0;
    UINT_PTR handle = 0;
    if (!QvIsRemoteWindow(window) || !QvRemoteTarget(window, processId, handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::string answer;
    // The line carries the owner's own handle, not the proxy: "post" for handle 65538 with "16 0
    // 0" becomes "post @65538 16 0 0".
    const std::string line = verb + " @" + std::to_string(handle) + (arguments.empty() ? "" : " " + arguments);
    if (!QvUiRequest(processId, line, answer)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL QvRemotePost(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return QvRemoteCommand(window, "post",
                           std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
}
