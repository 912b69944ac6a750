#pragma once
// Driving the headless windows as a user would, for tests and for the
// winctl command (testbed/): find a control, click it, pick an item, type into
// it, answer a message box, move the tick count on, run the calling thread's
// messages until none is left, and dump the window tree as text. The same
// commands are served to other processes on a Unix socket in the machine
// folder ("ui/ctl/<pid>.sock", readable by the account alone), inside the
// message loop of the thread that serves it: every command runs on that
// thread, between two of its messages.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

// A window under parent (NULL: any window of the process) by control id (-1:
// any), class (any case; NULL: any) and text (without "&"; NULL: any); the
// oldest that matches, NULL when none does.
QVAPI HWND QvUiFind(HWND parent, int id, const char* className, const char* text);
// What a click of the user does to the control (its class tells, see
// platform/ui/WindowObject.h); a "Button" without its own way sends its
// parent BN_CLICKED. A button of a held message box answers the box.
// FALSE when a click does nothing there.
QVAPI BOOL QvUiClick(HWND control);
// The user picks the item of a list, combo box, tab or tree.
QVAPI BOOL QvUiSelect(HWND control, const std::string& item);
// The user types the text into the control, one WM_CHAR per character (an
// edit sends EN_CHANGE for each); replace empties it first.
QVAPI BOOL QvUiType(HWND control, const std::string& text, BOOL replace);
// A key pressed and released on the window's thread, as input.
QVAPI BOOL QvUiKey(HWND window, WPARAM key);
// Answers the newest held message box with the button of this caption
// ("OK", "Cancel", "Yes"...); FALSE when none is up or it has no such button.
QVAPI BOOL QvUiAnswer(const std::string& button);
// Runs the calling thread's messages until none is left.
QVAPI void QvUiPumpUntilIdle();
// Runs the calling thread's messages until done says so or the bound of real
// time has passed; whether done said so.
QVAPI BOOL QvUiPumpUntil(const std::function<bool()>& done, DWORD milliseconds);
// Moves the tick count on, holding it still from the first call on (see
// platform/win32/TestClock.h), so that timers fall due without waiting.
QVAPI void QvUiAdvanceClock(DWORD milliseconds);
// One line per window under root (NULL: every top-level window of the
// process), children indented below their parent: handle, class, id, text,
// style flags, rectangle, visible or hidden, enabled or disabled, and the
// control's state.
QVAPI std::string QvUiDump(HWND root);

// One command of the served interface, as a line: "dump", "click <target>",
// "select <target> <item>", "type <target> <text>", "replace <target>
// <text>", "answer <button>", "key <target> <key>", "show <target> <SW_
// number>", "foreground <target>", "post <target> <message> <wParam>
// <lParam>", "snapshot <target> <host path of a PNG file>" (the window's
// picture, platform/gdi/Snapshot.h), "hold on|off" (whether the process's
// message boxes stay up, shown in the dump with their text and buttons,
// until "answer" gives one its button, or take their default button at once
// as when no one drives the program). A target is "#<id>" (a control id),
// "@<handle>" (decimal) or a text or class name; text and item run to the end
// of the line.
struct TUiCommand {
    std::string verb;
    std::string target;
    std::vector<std::string> arguments;
};
// FALSE with the reason for a line that is no command.
QVAPI BOOL QvParseUiCommand(const std::string& line, TUiCommand& command, std::string& error);
// Serves the commands on the calling thread's message loop from now on;
// FALSE with the reason when the socket cannot be made.
QVAPI BOOL QvUiServe(std::string& error);
// Sends one command line to the server of a process and gives its answer;
// FALSE with the reason when the process serves none or refused the command.
QVAPI BOOL QvUiRequest(DWORD processId, const std::string& line, std::string& answer);
