// Stands in for the message boxes of the Windows API; see MessageBox.h.
#include "platform/ui/MessageBox.h"

#include <strings.h>

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/ui/ModalLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowObject.h"

namespace {

// The reply is what MessageBoxA returns when the button is chosen; the caption serves the state
// dump and the search by caption.
struct Button {
    int reply;
    const char* caption;
};

// The buttons of each button set, in their order on the box.
const std::vector<Button> kButtons[] = {
    {{IDOK, "OK"}},
    {{IDOK, "OK"}, {IDCANCEL, "Cancel"}},
    {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}},
    {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}},
    {{IDYES, "Yes"}, {IDNO, "No"}},
    {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}},
    {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "Try Again"}, {IDCONTINUE, "Continue"}},
};

// Not the dialog class: the dialog manager owns that one.
const char kBoxClass[] = "QvMessageBox";

// Shared by all threads and guarded by lock, which must not be held while a box's loop runs, since
// handlers run there may open or answer boxes themselves.
struct MessageBoxState {
    std::mutex lock;
    std::deque<int> replies;
    std::vector<QvMessageBoxRecord> shown;
    std::vector<UINT> beeps;
    bool hold = false;
    std::vector<std::pair<HWND, UINT>> up;   // the held boxes and their type, newest last
};

MessageBoxState& State()
{
    // Never deleted, so it stays usable while static objects are being destroyed.
    static MessageBoxState* state = new MessageBoxState;
    return *state;
}

// What the next box window shows, given to its class's factory.
thread_local std::string t_nextText;
thread_local UINT t_nextType = 0;

// The window of a held box: its text is the caption; the dump shows the
// message and the buttons.
class BoxWindow : public QvWindowObject
{
public:
    // The class factory takes no arguments, so the message and type come through the thread's two
    // variables, which Hold sets just before it creates the window.
    static std::unique_ptr<QvWindowObject> Make() { return std::make_unique<BoxWindow>(t_nextText, t_nextType); }
    BoxWindow(const std::string& message, UINT type) : m_message(message), m_type(type) {}
    std::string DescribeState() const override
    {
        std::string buttons;
        // The type can index the table because MessageBoxA has refused unknown sets before a box
        // is made. MB_YESNO gives buttons=Yes,No.
        for (const Button& button : kButtons[m_type & MB_TYPEMASK])
            buttons += std::string(buttons.empty() ? "" : ",") + button.caption;
        return "message=\"" + m_message + "\" buttons=" + buttons;
    }

private:
    std::string m_message;
    UINT m_type;
};

bool HasReply(UINT type, int reply)
{
    const std::vector<Button>& buttons = kButtons[type & MB_TYPEMASK];
    return std::any_of(buttons.begin(), buttons.end(), [&](const Button& b) { return b.reply == reply; });
}

// Shows the box until it is answered; 0 when its loop ended otherwise.
int Hold(HWND owner, const char* text, const char* caption, UINT type)
{
    // Initialised once, by the first held box, even when several threads get here together.
    static const bool registered = QvRegisterWindowClass(kBoxClass, &BoxWindow::Make);
    (void)registered;
    // An owner that is no longer a window counts as none, and the box is shown without one.
    if (owner && !IsWindow(owner))
        owner = NULL;
    t_nextText = text ? text : "";
    t_nextType = type;
    HWND box = CreateWindowExA(WS_EX_DLGMODALFRAME, kBoxClass, caption ? caption : "Error",
                               WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 0, owner, NULL, NULL, NULL);
    if (!box)
        return 0;
    {
        MessageBoxState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        // Entered before the loop starts, so that QvPendingMessageBox and QvAnswerMessageBox can
        // find the box while it waits.
        state.up.emplace_back(box, type);
    }
    QvModalLoop loop(owner, box);
    const QvModalLoop::Ending ending = loop.Run();
    {
        MessageBoxState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        // Removed by handle and not from the end, as another thread may have put up a newer box
        // meanwhile.
        state.up.erase(std::remove_if(state.up.begin(), state.up.end(), [&](const auto& b) { return b.first == box; }),
                       state.up.end());
    }
    // The box may already be gone when the loop ends without an answer.
    if (IsWindow(box))
        DestroyWindow(box);
    return ending == QvModalLoop::Ending::Ended ? int(loop.GetResult()) : 0;
}

} // namespace

extern "C" int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // The low four bits can hold 0 to 15 but the table has sets 0 to 6, so larger values are
    // refused before they index it. Such a call is not recorded.
    UINT set = type & MB_TYPEMASK;
    if (set >= sizeof(kButtons) / sizeof(kButtons[0])) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::vector<Button>& buttons = kButtons[set];
    // A default button past the last is the first, as Windows takes it.
    size_t defaultButton = (type & MB_DEFMASK) >> 8;
    // MB_YESNO with MB_DEFBUTTON2 is 0x104, which gives index 1 and IDNO. With MB_DEFBUTTON3 the
    // index is 2, past the two buttons, so the first one, IDYES, is taken.
    int reply = buttons[defaultButton < buttons.size() ? defaultButton : 0].reply;
    bool hold = false;
    MessageBoxState& state = State();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (!state.replies.empty()) {
            // A scripted reply goes before holding and is used up here, so one script entry
            // answers one box.
            reply = state.replies.front();
            state.replies.pop_front();
        } else {
            hold = state.hold;
        }
    }
    // Called with the lock released, since it blocks until the box is answered and the answering
    // thread needs the same lock.
    if (hold)
        reply = Hold(owner, text, caption, type);
    std::lock_guard<std::mutex> guard(state.lock);
    // Recorded once the reply is known, so a box that is still up is not yet in the list.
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
    // Unused replies go too, so that they do not answer boxes of whatever runs next.
    state.replies.clear();
    return shown;
}

BOOL WINAPI MessageBeep(UINT type)
{
    MessageBoxState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.beeps.push_back(type);
    return TRUE;
}

std::vector<UINT> QvTakeBeeps()
{
    MessageBoxState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    std::vector<UINT> beeps;
    beeps.swap(state.beeps);
    return beeps;
}

void QvHoldMessageBoxes(BOOL hold)
{
    MessageBoxState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.hold = hold != FALSE;
}

HWND QvPendingMessageBox()
{
    MessageBoxState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.up.empty() ? NULL : state.up.back().first;
}

// Checks the reply against the newest box's buttons and ends that box's modal loop; Hold, on the
// box's own thread, then takes it off the list and destroys the window.
BOOL QvAnswerMessageBox(int reply)
{
    HWND box = NULL;
    {
        MessageBoxState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.up.empty() || !HasReply(state.up.back().second, reply))
            return FALSE;
        box = state.up.back().first;
    }
    // The lock is released by now, so that Hold can take it as soon as its loop ends.
    return QvModalLoop::EndFor(box, reply);
}

// A caption has the same reply in every set that holds it, so the first match will do: "&yes"
// becomes "yes" and gives IDYES, 6.
int QvMessageBoxReplyOf(const std::string& caption)
{
    std::string plain;
    for (char c : caption)
        if (c != '&')
            plain += c;
    for (const auto& buttons : kButtons)
        for (const Button& button : buttons)
            if (::strcasecmp(button.caption, plain.c_str()) == 0)
                return button.reply;
    return 0;
}
