/*
 * Runs the work of a machine restart as one sequence in which a failing step does not hold up the
 * ones after it. The helpers share a log and an ok flag: a failure adds a line and clears the
 * flag, and no helper sets it again, so the final result covers the whole run. Failing to take the
 * list of pending renames is the one early exit, before anything has been stopped. The names
 * StopServices returns are handed to StartServices at the end, so file moves and RunOnce commands
 * run in between, while the services are down.
 */
#include "platform/service/MachineRestart.h"

#include <strings.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/registry/PendingRenames.h"
#include "platform/registry/WinReg.h"
#include "platform/service/RestartFiles.h"
#include "platform/service/WinSvc.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"

namespace {

constexpr const char* kRunOnceKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
// The limit for each service on its own, not for all of them together.
constexpr int kStopSeconds = 30;

std::string Code(DWORD error)
{
    return " (error " + std::to_string(error) + ")";
}

// Polls every 20 milliseconds until the service reports the state, the query fails or the time is
// up. A failed first query leaves the state at 0, which matches no service state, so the answer is
// false.
bool WaitState(SC_HANDLE service, DWORD state)
{
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kStopSeconds);
    SERVICE_STATUS status = {};
    while (QueryServiceStatus(service, &status) && status.dwCurrentState != state) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status.dwCurrentState == state;
}

// Stops every running service of the machine; their names, to start again.
std::vector<std::string> StopServices(SC_HANDLE manager, std::vector<std::string>& log, bool& ok)
{
    std::vector<std::string> running;
    DWORD needed = 0;
    DWORD count = 0;
    DWORD resume = 0;
    // Called without a buffer just to learn the size in needed, so its result is not looked at.
    EnumServicesStatusA(manager, SERVICE_WIN32, SERVICE_ACTIVE, nullptr, 0, &needed, &count, &resume);
    // One byte extra keeps the vector from being empty, and its pointer usable, when needed is 0.
    std::vector<BYTE> buffer(needed + 1);
    // The resume value is read as well as written; it has to be 0 again for the second call to
    // list from the start.
    resume = 0;
    if (!EnumServicesStatusA(manager, SERVICE_WIN32, SERVICE_ACTIVE, (LPENUM_SERVICE_STATUSA)buffer.data(),
                             (DWORD)buffer.size(), &needed, &count, &resume)) {
        log.push_back("the services could not be listed" + Code(GetLastError()));
        ok = false;
        // The list is still empty here, so nothing is stopped and StartServices will have nothing
        // to start.
        return running;
    }
    auto* services = (LPENUM_SERVICE_STATUSA)buffer.data();
    for (DWORD i = 0; i < count; ++i)
        running.push_back(services[i].lpServiceName);
    // The names were copied out before the first stop. A service that fails to stop keeps its
    // place in the list, so StartServices asks for it too.
    for (const std::string& name : running) {
        SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_ALL_ACCESS);
        SERVICE_STATUS status = {};
        // The order matters: without a handle nothing is sent, and a refused stop is not waited
        // for. The wait is needed because ControlService can return while the service is still
        // stopping.
        if (!service || !ControlService(service, SERVICE_CONTROL_STOP, &status) || !WaitState(service, SERVICE_STOPPED)) {
            log.push_back("service " + name + " did not stop" + Code(GetLastError()));
            ok = false;
        }
        if (service)
            CloseServiceHandle(service);
    }
    return running;
}

// Starts the services in the order they were listed. It asks for each start and goes on without
// waiting for the running state.
void StartServices(SC_HANDLE manager, const std::vector<std::string>& names, std::vector<std::string>& log, bool& ok)
{
    for (const std::string& name : names) {
        SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_ALL_ACCESS);
        if (!service || !StartServiceA(service, 0, nullptr)) {
            log.push_back("service " + name + " did not start" + Code(GetLastError()));
            ok = false;
        }
        if (service)
            CloseServiceHandle(service);
    }
}

void Carry(const std::string& existing, const std::string& newName, std::vector<std::string>& log, bool& ok)
{
    const DWORD error = newName.empty() ? QvRestartDelete(existing) : QvRestartRename(existing, newName);
    if (error == ERROR_SUCCESS)
        return;
    // A file removed before the restart is no failure of the delete.
    if (newName.empty() && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND))
        return;
    log.push_back((newName.empty() ? "delete of " + existing : "move of " + existing + " to " + newName) + " refused"
                  + Code(error));
    ok = false;
}

std::string Trim(const std::string& text)
{
    // A blank text is answered separately, since substr would throw for a start of npos.
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    // For " a=b\r" the first kept character is at 1 and the last at 3, so the length is 3 - 1 + 1
    // = 3.
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The [Rename] lines of WinInit.INI, carried out and taken out of the file;
// lines of any length are read whole.
void ApplyWinInit(std::vector<std::string>& log, bool& ok)
{
    char windows[MAX_PATH];
    // A result as large as the buffer or larger is the size needed, and the buffer then holds no
    // path to use.
    if (GetWindowsDirectoryA(windows, sizeof windows) >= sizeof windows)
        return;
    const std::string path = QvHostPath((std::string(windows) + "\\WinInit.INI").c_str());
    std::ifstream in(path, std::ios::binary);
    // No WinInit.INI means nothing was left to do, which is not an error.
    if (!in)
        return;
    std::vector<std::string> kept;
    std::vector<std::string> renames;
    bool inRename = false;
    bool hadRename = false;
    for (std::string line; std::getline(in, line);) {
        const std::string text = Trim(line);
        // Any section header switches the state, so the rename section ends at the next one. Its
        // own header is dropped, while other headers go on to kept.
        if (!text.empty() && text[0] == '[') {
            inRename = ::strcasecmp(text.c_str(), "[Rename]") == 0;
            hadRename = hadRename || inRename;
            if (inRename)
                continue;
        }
        if (inRename) {
            if (!text.empty())
                renames.push_back(text);
        } else {
            // The raw line is kept, not the trimmed one, so indentation and a carriage return at
            // its end are written back as they were.
            kept.push_back(line);
        }
    }
    in.close();
    // Without a [Rename] section the file is left as it is, not rewritten.
    if (!hadRename)
        return;
    for (const std::string& line : renames) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            log.push_back("WinInit.INI line without \"=\": " + line);
            ok = false;
            continue;
        }
        // The new name stands on the left: "C:\b=C:\a" moves C:\a to C:\b, and "NUL=C:\a" turns
        // into an empty new name, which Carry takes as a delete.
        const std::string newName = Trim(line.substr(0, equals));
        const std::string existing = Trim(line.substr(equals + 1));
        Carry(existing, ::strcasecmp(newName.c_str(), "NUL") == 0 ? std::string() : newName, log, ok);
    }
    // Rewritten after all the moves were tried. A line that failed is taken out as well and
    // remains in the log alone.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : kept)
        out << line << '\n';
    if (!out) {
        log.push_back("WinInit.INI could not be rewritten");
        ok = false;
    }
}

void RunOnce(std::vector<std::string>& log, bool& ok)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    // All commands are collected before the first one runs, because deleting values during the
    // enumeration would shift the indexes and skip some.
    std::vector<std::pair<std::string, std::string>> commands;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameSize = sizeof name;
        BYTE data[4096];
        // One byte is held back for the terminator set below, since registry strings may be stored
        // without one. At most 4095 bytes are read, so data[dataSize] stays inside the array.
        DWORD dataSize = sizeof data - 1;
        DWORD type = 0;
        if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            data[dataSize] = 0;
            commands.emplace_back(name, (const char*)data);
        }
    }
    for (const auto& [name, command] : commands) {
        // Removed first, as Windows does: a command that never ends is not run again.
        RegDeleteValueA(key, name.c_str());
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info = {};
        // CreateProcessA takes a writable command line, so it gets a copy.
        std::string line = command;
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            log.push_back("RunOnce " + name + " did not start" + Code(GetLastError()));
            ok = false;
            continue;
        }
        DWORD code = 0;
        // The commands run one after another. One that outlasts the limit is logged and left
        // running; closing its handles below does not end it.
        if (WaitForSingleObject(info.hProcess, kQvRunOnceMilliseconds) != WAIT_OBJECT_0) {
            log.push_back("RunOnce " + name + " still runs");
            ok = false;
        } else if (GetExitCodeProcess(info.hProcess, &code) && code != 0) {
            log.push_back("RunOnce " + name + " ended with exit code " + std::to_string(code));
            ok = false;
        }
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    RegCloseKey(key);
}

} // namespace

BOOL QvRestartMachine(std::vector<std::string>& log)
{
    std::vector<TPendingFileRename> renames;
    // Taking the list is the administrators' right: nothing is stopped first.
    if (DWORD error = QvTakePendingFileRenames(renames)) {
        log.push_back("the pending renames could not be taken" + Code(error));
        // Set after the log line, so that building the line cannot change the error the caller
        // reads.
        SetLastError(error);
        return FALSE;
    }
    bool ok = true;
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    std::vector<std::string> running;
    // Without a service manager the stop and the start are both skipped, and the file steps and
    // commands still run.
    if (manager)
        running = StopServices(manager, log, ok);
    for (const TPendingFileRename& rename : renames)
        Carry(rename.existing, rename.newName, log, ok);
    // Comes after the pending renames, so its lines meet the files as those left them, and before
    // RunOnce, whose commands see the result of both.
    ApplyWinInit(log, ok);
    RunOnce(log, ok);
    if (manager) {
        StartServices(manager, running, log, ok);
        CloseServiceHandle(manager);
    }
    // The last call before returning, as closing the handle or an earlier step may have left
    // another error code.
    SetLastError(ok ? ERROR_SUCCESS : ERROR_GEN_FAILURE);
    return ok ? TRUE : FALSE;
}
