// Stands in for the message boxes of the Windows API; see MessageBox.h.
#include "platform/ui/MessageBox.h"

#include <deque>
#include <mutex>

namespace {

struct MessageBoxState {
    std::mutex lock;
    std::deque<int> replies;
    std::vector<QvMessageBoxRecord> shown;
};

MessageBoxState& State()
{
    static MessageBoxState* state = new MessageBoxState;
    return *state;
}

// The buttons of each button set, in their order on the box.
const std::vector<int> kButtons[] = {
    {IDOK},
    {IDOK, IDCANCEL},
    {IDABORT, IDRETRY, IDIGNORE},
    {IDYES, IDNO, IDCANCEL},
    {IDYES, IDNO},
    {IDRETRY, IDCANCEL},
    {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
};

} // namespace

extern "C" int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    UINT set = type & MB_TYPEMASK;
    if (set >= sizeof(kButtons) / sizeof(kButtons[0])) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::vector<int>& buttons = kButtons[set];
    // A default button past the last is the first, as Windows takes it.
    size_t defaultButton = (type & MB_DEFMASK) >> 8;
    int reply = buttons[defaultButton < buttons.size() ? defaultButton : 0];
    MessageBoxState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.replies.empty()) {
        reply = state.replies.front();
        state.replies.pop_front();
    }
    state.shown.push_back({owner, text ? text : "", caption ? caption : "Error", type, reply});
    return reply;
}

void QvScriptMessageBox(int reply)
{
    MessageBoxState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.replies.push_back(reply);
}

std::vector<QvMessageBoxRecord> QvTakeMessageBoxes()
{
    MessageBoxState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    std::vector<QvMessageBoxRecord> shown;
    shown.swap(state.shown);
    state.replies.clear();
    return shown;
}
