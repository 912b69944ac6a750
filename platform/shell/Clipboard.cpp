// Stands in for the clipboard of the Windows API within one process; see
// Clipboard.h.
#include "platform/shell/Clipboard.h"

#include <map>
#include <mutex>
#include <thread>

#include "platform/win32/Memory.h"

namespace {

// The opener means something only while open is true. The handles in data belong to the clipboard,
// one per format, and the lock guards all the fields.
struct ClipboardState {
    std::mutex lock;
    bool open = false;
    std::thread::id opener;
    std::map<UINT, HGLOBAL> data;
};

ClipboardState& Clipboard()
{
    // Allocated once and never deleted, so calls made while the process exits still find it.
    static ClipboardState* state = new ClipboardState;
    return *state;
}

// The caller holds the lock.
bool OpenHere(const ClipboardState& state)
{
    if (state.open && state.opener == std::this_thread::get_id())
        return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

} // namespace

extern "C" BOOL WINAPI OpenClipboard(HWND)
{
    ClipboardState& state = Clipboard();
    std::lock_guard<std::mutex> guard(state.lock);
    // The thread that holds the clipboard may open it again. Opens are not counted, so a single
    // close ends them all.
    if (state.open && state.opener != std::this_thread::get_id()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    state.open = true;
    state.opener = std::this_thread::get_id();
    return TRUE;
}

extern "C" BOOL WINAPI CloseClipboard(void)
{
    ClipboardState& state = Clipboard();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!OpenHere(state))
        return FALSE;
    // The data stays for whoever opens the clipboard next.
    state.open = false;
    return TRUE;
}

extern "C" BOOL WINAPI EmptyClipboard(void)
{
    ClipboardState& state = Clipboard();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!OpenHere(state))
        return FALSE;
    for (auto& [format, memory] : state.data)
        GlobalFree(memory);
    state.data.clear();
    return TRUE;
}

extern "C" HANDLE WINAPI SetClipboardData(UINT format, HANDLE memory)
{
    ClipboardState& state = Clipboard();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!OpenHere(state))
        return NULL;
    // A format not seen before gets a null entry here.
    HGLOBAL& held = state.data[format];
    // Setting the same handle again must not free it, or the entry would hold freed memory.
    if (held && held != memory)
        GlobalFree(held);
    held = memory;
    return memory;
}

extern "C" HANDLE WINAPI GetClipboardData(UINT format)
{
    ClipboardState& state = Clipboard();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!OpenHere(state))
        return NULL;
    auto found = state.data.find(format);
    // The clipboard still owns the handle it returns.
    return found == state.data.end() ? NULL : found->second;
}
