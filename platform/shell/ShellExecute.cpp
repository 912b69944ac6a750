// Stands in for ShellExecute, the folder browser and ExitWindowsEx of the
// Windows shell (see ShellApi.h).
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/shell/ShellApi.h"
#include "platform/ui/Window.h"
#include "platform/win32/Environment.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"

namespace {

// Callers of ShellExecuteA take any code above 32 as success, and both entry points below treat 32
// or less as failure, so this value has to stay above 32.
const INT_PTR kSuccess = 42;

// Journal writes here and QvReadShellJournal reads here, so both must keep taking the path from
// this one place.
std::string JournalPath()
{
    return QvMachineDir() + "/shell/journal.log";
}

// One write of the whole line, appended: lines of several processes never mix.
void Journal(const std::string& line)
{
    ::mkdir((QvMachineDir() + "/shell").c_str(), 0700);
    // O_APPEND puts each write at the current end of the file whichever process makes it, and
    // O_NOFOLLOW makes the open fail when the journal's name is a symbolic link.
    const int fd = ::open(JournalPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A journal that cannot be opened drops the line silently: callers get no sign of it and still
    // report success.
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    size_t done = 0;
    // A short write is continued from where it stopped; an error or a write of nothing gives up
    // the rest of the line.
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0)
            break;
        done += size_t(written);
    }
    ::close(fd);
}

// The default value of HKEY_CLASSES_ROOT\<path>, expanded; false when absent.
bool ClassValue(const std::string& path, std::string& value)
{
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char data[2048];
    // One byte is held back so that the zero set at data[size] fits even when the stored value has
    // no ending zero: 2047 bytes at most are read, and data[2047] is the last element. A longer
    // value makes the query fail and counts as absent.
    DWORD size = sizeof data - 1, type = 0;
    const LONG status = RegQueryValueExA(key, NULL, NULL, &type, reinterpret_cast<LPBYTE>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    data[size] = '\0';
    value = data;
    if (type == REG_EXPAND_SZ) {
        char expanded[4096];
        const DWORD length = ExpandEnvironmentStringsA(data, expanded, sizeof expanded);
        // The returned length counts the ending zero, so a length equal to the buffer size still
        // fits. When the expansion does not fit, the unexpanded text stays in value.
        if (length > 0 && length <= sizeof expanded)
            value = expanded;
    }
    // An empty value counts as absent, which makes VerbCommand go on to "open" when a class has an
    // empty default verb.
    return !value.empty();
}

// The command of the verb under a class; the class's default verb, else
// "open", when none is asked for.
bool VerbCommand(const std::string& className, const std::string& verb, std::string& command)
{
    std::string chosen = verb;
    // The registry is asked for a default verb only when none was given. For class "txtfile" and
    // no verb, "txtfile\shell" is read first; without a value there, the command comes from
    // "txtfile\shell\open\command".
    if (chosen.empty() && !ClassValue(className + "\\shell", chosen))
        chosen = "open";
    return ClassValue(className + "\\shell\\" + chosen + "\\command", command);
}

bool IsAddress(const std::string& file, std::string& scheme)
{
    const size_t colon = file.find(':');
    if (colon == std::string::npos || colon < 2)   // "C:" is a drive
        return false;
    for (size_t i = 0; i < colon; ++i)
        if (!std::isalnum((unsigned char)file[i]) && !std::strchr("+-.", file[i]))
            return false;
    scheme = file.substr(0, colon);
    return true;
}

// Gives the extension with its dot, or an empty string. The dot must come after the last slash: in
// "C:\a.b\file" the dot is at 4 and the slash at 6, so there is no extension.
std::string Extension(const std::string& file)
{
    const size_t slash = file.find_last_of("\\/");
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return file.substr(dot);
}

// %1 and %L give the file, %* the parameters, %% a percent sign; a command
// that names no %1 gets the file after it.
std::string Substitute(const std::string& command, const std::string& file, const std::string& parameters)
{
    // The command is read once from left to right and inserted text is not scanned again, so a
    // percent sign in a file name stays as it is.
    std::string out;
    bool usedFile = false;
    for (size_t i = 0; i < command.size(); ++i) {
        // A percent sign at the very end has no letter after it and is copied like any other
        // character.
        if (command[i] != '%' || i + 1 >= command.size()) {
            out += command[i];
            continue;
        }
        const char what = command[++i];
        if (what == '1' || what == 'l' || what == 'L') {
            out += file;
            usedFile = true;
        } else if (what == '*') {
            out += parameters;
        } else if (what == '%') {
            // Digits other than 1 fall through both branches and vanish, as placeholders without a
            // value; an unknown letter is kept with its percent sign.
            out += '%';
        } else if (!std::isdigit((unsigned char)what)) {
            out += '%';
            out += what;
        }
    }
    // A command of just notepad.exe with the file C:\a.txt becomes notepad.exe "C:\a.txt"; the
    // quotes keep a path with blanks one word.
    if (!usedFile && !file.empty())
        out += " \"" + file + "\"";
    return out;
}

// Judges by the extension alone, ignoring case; the file itself is not opened.
bool IsProgram(const std::string& file)
{
    const std::string extension = Extension(file);
    for (const char* program : {".exe", ".com", ".bat", ".cmd"})
        if (::strcasecmp(extension.c_str(), program) == 0)
            return true;
    return false;
}

// What Execute reports back: code is the ShellExecute result, error the matching last error, and
// process an open handle only when the caller asked to keep it and a process was really started.
// Whoever receives that handle has to close it.
struct Outcome {
    INT_PTR code;
    DWORD error;
    HANDLE process;
};

// Builds one command line by one of four routes: an address through the class of its scheme, a
// folder through "Folder", a program directly, and any other file through the class of its
// extension. The first word of that line then decides whether a process is started or the command
// only goes to the journal. Failures are returned in the Outcome; setting the last error is left
// to the two entry points.
Outcome Execute(LPCSTR verbText, LPCSTR fileText, LPCSTR parametersText, LPCSTR directory, bool keepProcess)
{
    std::string file = fileText ? fileText : "";
    const std::string verb = verbText ? verbText : "";
    const std::string parameters = parametersText ? parametersText : "";
    // A target given in quotes, as callers quote paths with blanks.
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
        file = file.substr(1, file.size() - 2);
    // Substitute inserts the name as it is, so a quote left inside it would end a quoted %1 early
    // and split the command into different words.
    if (file.empty() || file.find('"') != std::string::npos)
        return Outcome{SE_ERR_FNF, ERROR_FILE_NOT_FOUND, NULL};

    std::string command, scheme;
    if (IsAddress(file, scheme)) {
        if (!VerbCommand(scheme, verb, command))
            return Outcome{SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION, NULL};
        command = Substitute(command, file, parameters);
    } else {
        const DWORD attributes = GetFileAttributesA(file.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const size_t slash = file.find_last_of("\\/");
            // Tells a missing folder from a missing file: for C:\none\a.txt the path error is
            // given when C:\none does not exist, the file error when only a.txt is missing. The
            // test slash > 0 keeps a name such as \a.txt from asking about an empty folder name.
            const bool folderMissing = slash != std::string::npos && slash > 0 &&
                                       GetFileAttributesA(file.substr(0, slash).c_str()) == INVALID_FILE_ATTRIBUTES;
            return folderMissing ? Outcome{SE_ERR_PNF, ERROR_PATH_NOT_FOUND, NULL}
                                 : Outcome{SE_ERR_FNF, ERROR_FILE_NOT_FOUND, NULL};
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Every Windows desktop opens folders, association or not.
            if (!VerbCommand("Folder", verb, command)) {
                // strcasecmp gives nonzero for a difference, so this refuses any verb other than
                // open and explore; no verb at all passes.
                if (!verb.empty() && ::strcasecmp(verb.c_str(), "open") && ::strcasecmp(verb.c_str(), "explore"))
                    return Outcome{SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION, NULL};
                command = "explorer.exe \"%1\"";
            }
            command = Substitute(command, file, parameters);
        } else if (IsProgram(file) && (verb.empty() || ::strcasecmp(verb.c_str(), "open") == 0)) {
            // The quotes keep a program path with blanks as the first word. With any other verb, a
            // program takes the branch below and needs a command registered for its extension.
            command = "\"" + file + "\"" + (parameters.empty() ? "" : " " + parameters);
        } else {
            std::string className;
            const std::string extension = Extension(file);
            // The lookup takes two steps: the default value of ".txt" names a class such as
            // "txtfile", and the verb is looked up under that class.
            bool found = !extension.empty() && ClassValue(extension, className) && VerbCommand(className, verb, command);
            // An extension may also carry its verbs directly under its own key, without a class or
            // beside one that lacks the verb.
            if (!found && !extension.empty())
                found = VerbCommand(extension, verb, command);
            if (!found)
                return Outcome{SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION, NULL};
            command = Substitute(command, file, parameters);
        }
    }

    const std::vector<std::string> words = QvSplitCommandLine(command.c_str());
    const DWORD programAttributes = words.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(words[0].c_str());
    // A program that does not exist as a file is no error here: the command is journalled and
    // success is reported with no process. The folder fallback, for example, leaves the line
    // "ShellExecute", "open" and explorer.exe "C:\Temp", parted by tabs, when no explorer.exe is
    // found.
    if (programAttributes == INVALID_FILE_ATTRIBUTES || (programAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Journal("ShellExecute\t" + (verb.empty() ? std::string("open") : verb) + "\t" + command);
        return Outcome{kSuccess, ERROR_SUCCESS, NULL};
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CreateProcessA takes a writable command line, so it gets a zero-terminated copy instead of
    // the string's own buffer.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    // An empty directory is passed as NULL, which lets the new process start in the current
    // directory of this one.
    if (!CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, directory && *directory ? directory : NULL,
                        &startup, &started)) {
        // Read at once, before another call can replace it. Errors other than the two named here
        // give SE_ERR_FNF as code, but the exact error is kept beside it.
        const DWORD error = GetLastError();
        return Outcome{error == ERROR_PATH_NOT_FOUND ? SE_ERR_PNF : error == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED
                                                                                                  : SE_ERR_FNF,
                       error, NULL};
    }
    CloseHandle(started.hThread);
    if (!keepProcess) {
        // Closing the handle does not end the process; it only gives up this program's reference
        // to it.
        CloseHandle(started.hProcess);
        started.hProcess = NULL;
    }
    return Outcome{kSuccess, ERROR_SUCCESS, started.hProcess};
}

// ---- the folder browser ------------------------------------------------------

struct BrowserScript {
    // Guards both lists below. It is held just long enough to take or add an entry.
    std::mutex lock;
    // Each browser shown takes one answer from the front, so answers are used in the order they
    // were scripted.
    std::deque<std::string> answers;
    std::vector<QvFolderBrowserRecord> shown;
};

// The object is never deleted, so it can still be used while static objects are being destroyed at
// exit.
BrowserScript& Browser()
{
    static BrowserScript* script = new BrowserScript;
    return *script;
}

// What the callback tells the browser through its window.
struct BrowserState {
    // The chosen folder as path text. The callback may preset it, and a scripted answer then
    // replaces it.
    std::string selection;
    bool okEnabled = true;
    std::string status;
};
// The window procedure reaches the state of the running browser through this pointer. Being per
// thread, it keeps browsers on different threads apart; it is null while this thread shows none.
thread_local BrowserState* t_browser = nullptr;

LRESULT CALLBACK BrowserProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (t_browser) {
        switch (message) {
        case BFFM_SETSELECTIONA: {
            char path[MAX_PATH] = "";
            // A nonzero wParam means lParam is path text, zero means it is an item list to be
            // turned into a path. If that conversion fails, the earlier selection stays.
            if (wParam)
                t_browser->selection = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
            else if (SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path))
                t_browser->selection = path;
            return TRUE;
        }
        // The new state is read from lParam, not from wParam.
        case BFFM_ENABLEOK: t_browser->okEnabled = lParam != 0; return 0;
        case BFFM_SETSTATUSTEXTA: t_browser->status = lParam ? reinterpret_cast<LPCSTR>(lParam) : ""; return 0;
        default: break;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

// The window and the show command are ignored. No process handle is kept, since this call has no
// way to hand one back.
extern "C" HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int)
{
    const Outcome outcome = Execute(verb, file, parameters, directory, false);
    // The last error is left alone on success.
    if (outcome.code <= 32)
        SetLastError(outcome.error);
    return reinterpret_cast<HINSTANCE>(outcome.code);
}

// The size must match exactly, as it tells which layout the caller filled in. Both result fields
// are written on failure too.
extern "C" BOOL WINAPI ShellExecuteExA(LPSHELLEXECUTEINFOA info)
{
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Outcome outcome = Execute(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory,
                                    (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0);
    info->hInstApp = reinterpret_cast<HINSTANCE>(outcome.code);
    // The caller must close this handle when it asked for it with SEE_MASK_NOCLOSEPROCESS. It can
    // be NULL although TRUE is returned, namely when the command was only journalled.
    info->hProcess = outcome.process;
    if (outcome.code <= 32) {
        SetLastError(outcome.error);
        return FALSE;
    }
    return TRUE;
}

// Plays a whole dialog without showing one: the callback is told of the start and may preset a
// folder, a scripted answer replaces that preset, the callback hears of the selection, and only
// then is it accepted or refused. With neither a preset nor an answer the result is NULL, as after
// Cancel. The caller owns the returned item list.
extern "C" LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA info)
{
    if (!info)
        return NULL;
    // The class is registered once per process, at the first call. A failure is remembered too, so
    // later calls also return NULL.
    static const bool registered = [] {
        WNDCLASSA browserClass{};
        browserClass.lpfnWndProc = BrowserProcedure;
        browserClass.lpszClassName = "QvFolderBrowser";
        return RegisterClassA(&browserClass) != 0;
    }();
    if (!registered)
        return NULL;
    BrowserState state;
    // Kept so that a browser opened from within a callback gives the outer one its state back when
    // it ends.
    BrowserState* outer = t_browser;
    t_browser = &state;
    // The window has no size; it is there so that the callback has something to send its messages
    // to.
    HWND window = CreateWindowExA(0, "QvFolderBrowser", "Browse For Folder", 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL);
    if (info->lpfn)
        info->lpfn(window, BFFM_INITIALIZED, 0, info->lParam);
    {
        BrowserScript& script = Browser();
        // The lock ends with this block, before the callback runs again: a callback that opens a
        // browser or scripts an answer takes the same lock, which cannot be taken twice by one
        // thread.
        std::lock_guard<std::mutex> guard(script.lock);
        if (!script.answers.empty()) {
            // An empty answer clears the preset as well, and so acts as Cancel.
            state.selection = script.answers.front();
            script.answers.pop_front();
        }
    }
    LPITEMIDLIST chosen = NULL;
    if (!state.selection.empty()) {
        chosen = ILCreateFromPathA(state.selection.c_str());
        // Sent before okEnabled is looked at, because a callback may disable OK in reply to this
        // very selection.
        if (chosen && info->lpfn)
            info->lpfn(window, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(chosen), info->lParam);
        const DWORD attributes = GetFileAttributesA(state.selection.c_str());
        const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        // A disabled OK ends like Cancel, and so does a selection that is not an existing folder
        // when BIF_RETURNONLYFSDIRS is set. The list is freed here because it will not reach the
        // caller.
        if (!state.okEnabled || ((info->ulFlags & BIF_RETURNONLYFSDIRS) && !isFolder)) {
            ILFree(chosen);
            chosen = NULL;
        }
    }
    QvFolderBrowserRecord record{info->hwndOwner, info->lpszTitle ? info->lpszTitle : "", info->ulFlags, "", "",
                                 state.selection, state.status, state.okEnabled, chosen != NULL};
    char text[MAX_PATH] = "";
    if (info->pidlRoot && SHGetPathFromIDListA(info->pidlRoot, text))
        record.root = text;
    // The caption is read back from the window because the callback may have changed it.
    GetWindowTextA(window, text, sizeof text);
    record.caption = text;
    {
        BrowserScript& script = Browser();
        std::lock_guard<std::mutex> guard(script.lock);
        script.shown.push_back(std::move(record));
    }
    if (chosen && info->pszDisplayName) {
        std::string name = state.selection;
        while (name.size() > 3 && (name.back() == '\\' || name.back() == '/'))
            name.pop_back();
        const size_t slash = name.find_last_of("\\/");
        if (slash != std::string::npos && slash + 1 < name.size())
            name = name.substr(slash + 1);
        std::strncpy(info->pszDisplayName, name.c_str(), MAX_PATH - 1);
        // strncpy writes no ending zero when the name fills the space, so it is set here. The
        // caller's buffer must hold MAX_PATH characters.
        info->pszDisplayName[MAX_PATH - 1] = '\0';
        info->iImage = 0;
    }
    DestroyWindow(window);
    // The pointer must leave state before the function returns, or the next message on this thread
    // would reach a dead object.
    t_browser = outer;
    return chosen;
}

// Nothing is shut down: the request is journalled and reported as granted. Flags of 6 give the
// text 0x6 after the tab; the reason is ignored.
extern "C" BOOL WINAPI ExitWindowsEx(UINT flags, DWORD)
{
    // The longest text is "0x" with eight digits and the ending zero, 11 characters.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", flags);
    Journal(std::string("ExitWindowsEx\t") + text);
    return TRUE;
}

// Has to be called before the browser it is meant for is opened; several answers wait in line.
void QvScriptFolderBrowser(const std::string& folder)
{
    BrowserScript& script = Browser();
    std::lock_guard<std::mutex> guard(script.lock);
    script.answers.push_back(folder);
}

// The swap empties the list under the lock, so each record is handed out once.
std::vector<QvFolderBrowserRecord> QvTakeFolderBrowsers()
{
    BrowserScript& script = Browser();
    std::lock_guard<std::mutex> guard(script.lock);
    std::vector<QvFolderBrowserRecord> shown;
    shown.swap(script.shown);
    return shown;
}

// Reading leaves the journal as it is, so a later call gives the same lines again and any added
// since. A missing file gives an empty list.
std::vector<std::string> QvReadShellJournal()
{
    std::vector<std::string> lines;
    std::ifstream in(JournalPath());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
