// Drives the headless windows as a user would; see platform/ui/UiTest.h.
#include "platform/ui/UiTest.h"

#include <strings.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowObject.h"
#include "platform/ui/internal/ThreadQueue.h"
#include "platform/ui/internal/WindowAccess.h"
#include "platform/ui/internal/WindowList.h"
#include "platform/win32/TestClock.h"
#include "platform/win32/Time.h"

namespace {

// Drops each "&", doubled ones too, so "&Save" equals "Save". QvUiFind passes both sides through
// here, which keeps the comparison even.
std::string WithoutAmpersands(const std::string& text)
{
    std::string plain;
    for (char c : text)
        if (c != '&')
            plain += c;
    return plain;
}

// A window does not count as being under itself; QvUiDump therefore tests for its root separately.
bool IsUnder(HWND window, HWND parent)
{
    for (HWND up = GetParent(window); up; up = GetParent(up))
        if (up == parent)
            return true;
    return false;
}

struct Flag {
    DWORD bit;
    const char* name;
};

// The order here is the order in the dump. Some bits have two meanings in Windows: WS_GROUP and
// WS_TABSTOP are also the minimize and maximize boxes of a frame window, which then shows these
// names.
const Flag kStyles[] = {
    {WS_POPUP, "WS_POPUP"},       {WS_CHILD, "WS_CHILD"},         {WS_MINIMIZE, "WS_MINIMIZE"},
    {WS_VISIBLE, "WS_VISIBLE"},   {WS_DISABLED, "WS_DISABLED"},   {WS_CLIPSIBLINGS, "WS_CLIPSIBLINGS"},
    {WS_CLIPCHILDREN, "WS_CLIPCHILDREN"}, {WS_MAXIMIZE, "WS_MAXIMIZE"}, {WS_BORDER, "WS_BORDER"},
    {WS_DLGFRAME, "WS_DLGFRAME"}, {WS_VSCROLL, "WS_VSCROLL"},     {WS_HSCROLL, "WS_HSCROLL"},
    {WS_SYSMENU, "WS_SYSMENU"},   {WS_THICKFRAME, "WS_THICKFRAME"}, {WS_GROUP, "WS_GROUP"},
    {WS_TABSTOP, "WS_TABSTOP"},
};

// Each named bit is cleared once written, so that what remains is the unnamed part: WS_CHILD,
// WS_VISIBLE and 3 give "WS_CHILD|WS_VISIBLE|0x3", and a style of 0 gives "0x0".
std::string StyleText(DWORD style)
{
    std::string text;
    for (const Flag& flag : kStyles)
        if (style & flag.bit) {
            if (!text.empty())
                text += '|';
            text += flag.name;
            style &= ~flag.bit;
        }
    // The class's own bits, as a number.
    if (style || text.empty()) {
        char number[16];
        std::snprintf(number, sizeof number, "0x%X", unsigned(style));
        if (!text.empty())
            text += '|';
        text += number;
    }
    return text;
}

} // namespace

HWND QvUiFind(HWND parent, int id, const char* className, const char* text)
{
    HWND found = NULL;
    // The walk is not stopped at a match; the first test turns the remaining calls into no-ops, so
    // the first match in the walk's order wins.
    QvForEachWindow([&](const QvWindowView& view) {
        if (found)
            return;
        if (parent && !IsUnder(view.window, parent))
            return;
        // An id is compared only for windows with a parent, so a top-level window is not found by
        // id.
        if (id != -1 && (!view.parent || view.id != id))
            return;
        if (className && ::strcasecmp(view.className.c_str(), className) != 0)
            return;
        if (text && WithoutAmpersands(view.object->GetText()) != WithoutAmpersands(text))
            return;
        found = view.window;
    });
    return found;
}

BOOL QvUiClick(HWND control)
{
    BOOL clicked = FALSE;
    // The control's own class has the first say; the button fallback below is reached only when it
    // reports that it did nothing.
    QvWithWindowObject(control, [&](QvWindowObject& object) { clicked = object.OnTestClick(); });
    if (clicked)
        return TRUE;
    char className[64] = "";
    if (!GetClassNameA(control, className, sizeof className) || ::strcasecmp(className, "Button") != 0)
        return FALSE;
    HWND parent = GetParent(control);
    if (!parent || !IsWindowEnabled(control))
        return FALSE;
    // Sent, not posted: the call returns after the parent has handled the click, including a modal
    // loop it opens. BN_CLICKED is 0, so for id 5 wParam is simply 5.
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED), (LPARAM)control);
    return TRUE;
}

BOOL QvUiSelect(HWND control, const std::string& item)
{
    BOOL selected = FALSE;
    QvWithWindowObject(control, [&](QvWindowObject& object) { selected = object.OnTestSelect(item); });
    return selected;
}

BOOL QvUiType(HWND control, const std::string& text, BOOL replace)
{
    if (!IsWindow(control))
        return FALSE;
    if (replace)
        SendMessageA(control, WM_SETTEXT, 0, (LPARAM) "");
    // The unsigned type keeps a byte such as 0xE9 from being sign-extended in wParam. A newline
    // goes out as a carriage return, which is what the Enter key produces.
    for (unsigned char c : text)
        SendMessageA(control, WM_CHAR, WPARAM(c == '\n' ? '\r' : c), 1);
    return TRUE;
}

BOOL QvUiKey(HWND window, WPARAM key)
{
    std::shared_ptr<QvThreadQueue> queue = QvWindowQueue(window);
    if (!queue)
        return FALSE;
    const DWORD time = GetTickCount();
    // In lParam, 1 is the repeat count; the release also sets the two top bits, for a key that was
    // down and is now going up. The release is not queued when the press could not be.
    return queue->PostInput(MSG{window, WM_KEYDOWN, key, 1, time, POINT{0, 0}}) &&
                   queue->PostInput(MSG{window, WM_KEYUP, key, LPARAM(0xC0000001), time, POINT{0, 0}})
               ? TRUE
               : FALSE;
}

BOOL QvUiAnswer(const std::string& button)
{
    const int reply = QvMessageBoxReplyOf(button);
    // A reply of 0 means that the caption names no known button, and the message box is then not
    // asked.
    return reply != 0 && QvAnswerMessageBox(reply) ? TRUE : FALSE;
}

void QvUiPumpUntilIdle()
{
    MSG message;
    // Messages posted by the handlers are run as well, so a handler that keeps posting to its
    // thread keeps this loop going.
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for the loop that owns the thread.
            PostQuitMessage(int(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

BOOL QvUiPumpUntil(const std::function<bool()>& done, DWORD milliseconds)
{
    // Real time from the steady clock, as the tick count may be held still by QvUiAdvanceClock and
    // would then not reach a deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::shared_ptr<QvThreadQueue> queue = QvThreadQueue::Current();
    // The condition is asked before each message, so the loop stops right after the one that
    // fulfils it. With a bound of 0, done is asked once and no message is run.
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return FALSE;
        MSG message;
        if (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(int(message.wParam));
                // The quit message is put back for the outer loop, and the last call of done
                // decides the result.
                break;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            // Sleeps for no longer than the time left, so that the deadline is met even if nothing
            // arrives.
            queue->WaitOnce(int(left));
        }
    }
    return done() ? TRUE : FALSE;
}

void QvUiAdvanceClock(DWORD milliseconds)
{
    // Starts from the current count, held or real, so that calls add up: 1000 and then 500 move it
    // on by 1500.
    ULONGLONG now = GetTickCount64() + milliseconds;
    QvSetTestTicks(&now);
}

std::string QvUiDump(HWND root)
{
    struct Line {
        HWND parent;
        std::string text;
    };
    // The lines are collected first and written as a tree afterwards, so a child may come before
    // its parent in the walk. The key orders siblings by handle.
    std::map<UINT_PTR, Line> lines;
    QvForEachWindow([&](const QvWindowView& view) {
        if (root && view.window != root && !IsUnder(view.window, root))
            return;
        const QvWindowObject& object = *view.object;
        char line[160];
        std::snprintf(line, sizeof line, "%lu \"%s\" id=%d", (unsigned long)(UINT_PTR)view.window,
                      view.className.c_str(), view.id);
        std::string text = line;
        // A password is not shown, as the screen hides it.
        const bool hidden = (object.GetStyle() & ES_PASSWORD) && ::strcasecmp(view.className.c_str(), "EDIT") == 0;
        const std::string shown = hidden ? std::string(object.GetText().size(), '*') : object.GetText();
        text += " text=\"" + shown + "\" style=" + StyleText(object.GetStyle());
        std::snprintf(line, sizeof line, " rect=(%ld,%ld,%ld,%ld)", (long)view.rect.left, (long)view.rect.top,
                      (long)view.rect.right, (long)view.rect.bottom);
        text += line;
        text += (object.GetStyle() & WS_VISIBLE) ? " visible" : " hidden";
        text += (object.GetStyle() & WS_DISABLED) ? " disabled" : " enabled";
        const std::string state = object.DescribeState();
        if (!state.empty())
            text += " " + state;
        // The root is filed under NULL, whatever its real parent, because the writing below starts
        // with the children of NULL.
        lines[(UINT_PTR)view.window] = Line{view.window == root ? NULL : view.parent, text};
    });
    std::string dump;
    // A std::function, as the lambda has to call itself by name. Each level searches the collected
    // lines for its children and indents them by two more spaces.
    std::function<void(HWND, int)> write = [&](HWND parent, int depth) {
        for (const auto& [handle, line] : lines)
            if (line.parent == parent) {
                dump += std::string(size_t(depth) * 2, ' ') + line.text + "\n";
                write((HWND)handle, depth + 1);
            }
    };
    write(NULL, 0);
    return dump;
}

// Splits a line by its verb's row in the table. "type #5 hello world" gives the verb "type", the
// target "#5" and one argument, "hello world". On success, arguments has as many entries as the
// row asks for, which the server relies on when it indexes them.
BOOL QvParseUiCommand(const std::string& line, TUiCommand& command, std::string& error)
{
    struct Verb {
        const char* name;
        bool target;
        int words;        // arguments that are one word each
        bool rest;        // then the rest of the line
    };
    static const Verb kVerbs[] = {
        {"dump", false, 0, false},      {"click", true, 0, false},  {"select", true, 0, true},
        {"type", true, 0, true},        {"replace", true, 0, true}, {"answer", false, 0, true},
        {"key", true, 1, false},        {"show", true, 1, false},   {"foreground", true, 0, false},
        {"post", true, 3, false},       {"snapshot", true, 0, true}, {"hold", false, 1, false},
    };
    command = TUiCommand();
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    size_t at = 0;
    // Takes the next word and moves at behind it. Quotes have no escape, so a quoted word cannot
    // contain one; "" is accepted as an empty word, while the end of the line is a failure.
    auto word = [&](std::string& out) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        const size_t start = at;
        // A quoted word keeps its spaces.
        if (at < text.size() && text[at] == '"') {
            const size_t end = text.find('"', at + 1);
            if (end == std::string::npos)
                return false;
            out = text.substr(at + 1, end - at - 1);
            at = end + 1;
            return true;
        }
        while (at < text.size() && text[at] != ' ')
            ++at;
        out = text.substr(start, at - start);
        return !out.empty();
    };
    if (!word(command.verb)) {
        error = "empty command";
        return FALSE;
    }
    const Verb* verb = nullptr;
    for (const Verb& known : kVerbs)
        if (command.verb == known.name)
            verb = &known;
    if (!verb) {
        error = "unknown command '" + command.verb + "'";
        return FALSE;
    }
    if (verb->target && !word(command.target)) {
        error = command.verb + " needs a target";
        return FALSE;
    }
    for (int i = 0; i < verb->words; ++i) {
        std::string argument;
        if (!word(argument)) {
            error = command.verb + " needs " + std::to_string(verb->words) + " more arguments";
            return FALSE;
        }
        command.arguments.push_back(argument);
    }
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (verb->rest) {
        // Typing nothing is allowed, and replacing by nothing empties the control. The empty text
        // is still added as an argument, so the entry exists.
        if (at >= text.size() && command.verb != "type" && command.verb != "replace") {
            error = command.verb + " needs a text";
            return FALSE;
        }
        // Taken as it stands, inner spaces and quotes included: type #5 "a b" types the quotes
        // too. Only the spaces before it are lost.
        command.arguments.push_back(text.substr(at));
    } else if (at < text.size()) {
        // Surplus words are refused, not ignored: "click #5 now" fails with "unexpected 'now'".
        error = "unexpected '" + text.substr(at) + "'";
        return FALSE;
    }
    return TRUE;
}
