// A port monitor module for the spooler's tests: its ports are the subkeys of
// "Ports" under its key, read through the spooler's registry callbacks; a
// script set by the test makes StartDocPort fail or throw, WritePort take nothing,
// EndDocPort release the job with SetJob, or the next table come out short; every
// entry point is recorded with the account and session of its thread's token.
#include <cstring>
#include <stdexcept>
#include <mutex>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSplp.h"
#include "platform/win32/File.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Account.h"
#include "platform/win32/Token.h"

namespace {

// failStarts and emptyWrites count down by one per use, throwAtStart clears itself after one
// throw, and the other two hold until the next script is set.
struct Script {
    int failStarts = 0;
    int emptyWrites = 0;
    bool releaseAtEnd = false;
    bool throwAtStart = false;
    bool shortTable = false;
};

// Guards the script, the events and the data, which the spooler's threads and the test both touch.
// It is not recursive, so no function may call Record while holding it.
std::mutex g_mutex;
Script g_script;
std::vector<std::string> g_events;
std::string g_data;

// What a port handle points to: made by OpenPort, deleted by ClosePort. StartDocPort fills in the
// printer and job that EndDocPort needs later.
struct Port {
    std::string name;
    std::string printer;
    DWORD job = 0;
};

// UTF-16 to UTF-8; null and empty text both give an empty string.
std::string Narrow(const WCHAR* text)
{
    if (!text || !*text)
        return {};
    // With a length of -1 the count includes the terminator: "T1:" needs 4 bytes, and the resize
    // below cuts the string back to 3.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    out.resize(bytes - 1);
    return out;
}

std::u16string Wide(const std::string& text)
{
    // UTF-8 never has fewer bytes than the same text has UTF-16 units, so one unit per byte plus
    // the terminator is enough. A failed conversion returns 0 units and gives an empty string.
    std::u16string out(text.size() + 1, u'\0');
    int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), (int)out.size());
    out.resize(units > 0 ? units - 1 : 0);
    return out;
}

// Who the thread runs as: "account/session", or "self" without impersonation.
std::string Caller()
{
    HANDLE token = nullptr;
    // Opening fails when the thread has no token of its own, which is the case without
    // impersonation. TOKEN_DUPLICATE is asked for because the session and user are read from a
    // duplicate.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY | TOKEN_DUPLICATE, TRUE, &token))
        return "self";
    HANDLE primary = nullptr;
    DuplicateTokenEx(token, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &primary);
    DWORD session = 0, size = 0;
    GetTokenInformation(primary, TokenSessionId, &session, sizeof(session), &size);
    BYTE user[256];
    // Stays "?" when the user or its account name cannot be read, so the line still carries the
    // session.
    std::string name = "?";
    if (GetTokenInformation(primary, TokenUser, user, sizeof(user), &size)) {
        char account[256], domain[256];
        DWORD accountLength = sizeof(account), domainLength = sizeof(domain);
        SID_NAME_USE use;
        if (LookupAccountSidA(nullptr, reinterpret_cast<TOKEN_USER*>(user)->User.Sid, account, &accountLength, domain,
                              &domainLength, &use))
            name = account;
    }
    CloseHandle(primary);
    CloseHandle(token);
    return name + "/" + std::to_string(session);
}

void Record(const std::string& event)
{
    // Caller runs before the lock is taken, so the mutex is held for the append alone and not
    // during the token calls.
    std::string line = event + " as " + Caller();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events.push_back(line);
}

// The key path below HKEY_LOCAL_MACHINE that InitializePrintMonitor was given; LegacyPorts appends
// "\Ports" to it.
std::string g_legacyRoot;

// A legacy monitor reads its ports with the ordinary registry calls.
std::vector<std::pair<std::string, std::string>> LegacyPorts()
{
    std::vector<std::pair<std::string, std::string>> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (g_legacyRoot + "\\Ports").c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ports;
    for (DWORD i = 0;; ++i) {
        char name[128];
        // In and out: the call replaces the buffer size with the name's length, so it must be set
        // afresh on each turn.
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        ports.emplace_back(std::string(name, length), "Legacy Port");
    }
    RegCloseKey(key);
    return ports;
}

// The ports under the key of the monitor instance the handle names.
std::vector<std::pair<std::string, std::string>> Ports(PMONITORINIT init)
{
    // The legacy entry points pass a null handle, which selects the ordinary registry calls.
    if (!init)
        return LegacyPorts();
    std::vector<std::pair<std::string, std::string>> ports;
    const MONITORREG* reg = init->pMonitorReg;
    HANDLE key = nullptr;
    // Each callback takes hSpooler as its last argument. A missing "Ports" key means no ports, not
    // an error.
    if (reg->fpOpenKey(init->hckRegistryRoot, u"Ports", KEY_READ, &key, init->hSpooler) != ERROR_SUCCESS)
        return ports;
    for (DWORD i = 0;; ++i) {
        WCHAR name[128];
        DWORD length = 128;
        if (reg->fpEnumKey(key, i, name, &length, nullptr, init->hSpooler) != ERROR_SUCCESS)
            break;
        std::string port = Narrow(name);
        // Kept when the subkey cannot be opened, or when its Description is absent, too long for
        // the buffer or not a REG_SZ.
        std::string description = "Quorvane Monitor";
        HANDLE sub = nullptr;
        if (reg->fpOpenKey(key, name, KEY_READ, &sub, init->hSpooler) == ERROR_SUCCESS) {
            WCHAR text[128] = {};
            DWORD type = 0, size = sizeof(text);
            if (reg->fpQueryValue(sub, u"Description", &type, reinterpret_cast<BYTE*>(text), &size, init->hSpooler)
                    == ERROR_SUCCESS
                && type == REG_SZ)
                description = Narrow(text);
            reg->fpCloseKey(sub, init->hSpooler);
        }
        // A registry key name cannot hold a backslash, so the key has a comma in its place: "a,b"
        // is reported as port "a\b". This comes after the subkey is opened, which needs the name
        // as stored.
        for (char& c : port)
            if (c == ',')
                c = '\\';
        ports.emplace_back(port, description);
    }
    reg->fpCloseKey(key, init->hSpooler);
    return ports;
}

// Works by the usual two calls: the first learns the size from needed, the second brings a buffer.
// The ports are read from the registry each time, so the size can change between the calls.
// Fixed-size records fill the buffer from the front and their strings from the back.
BOOL WINAPI EnumPortsEntry(HANDLE monitor, LPWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                           LPDWORD returned)
{
    auto ports = Ports(static_cast<PMONITORINIT>(monitor));
    std::vector<std::u16string> texts;
    const std::u16string monitorName = u"Quorvane Monitor";
    // Adds a record and its strings for each port, two bytes per unit with terminators. At level 1
    // the port "T1:" takes sizeof(PORT_INFO_1W) plus (3 + 1) * 2 = 8 bytes.
    DWORD total = 0;
    for (auto& [name, description] : ports)
        total += (DWORD)(level == 1 ? sizeof(PORT_INFO_1W) + (Wide(name).size() + 1) * 2
                                    : sizeof(PORT_INFO_2W) + (Wide(name).size() + 1 + monitorName.size() + 1
                                                              + Wide(description).size() + 1) * 2);
    *needed = total;
    *returned = 0;
    if (!buffer || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    size_t recordSize = level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
    // Starts at the end of the counted size, not of the caller's buffer, so a larger buffer keeps
    // its tail untouched.
    BYTE* end = buffer + total;
    // Moves the end down by the string's size, copies it there with its terminator and returns its
    // address. The strings must be the same ones counted in total; a longer one would run down
    // into the records.
    auto put = [&](const std::u16string& text) {
        end -= (text.size() + 1) * 2;
        std::memcpy(end, text.c_str(), (text.size() + 1) * 2);
        return reinterpret_cast<LPWSTR>(end);
    };
    for (size_t i = 0; i < ports.size(); ++i) {
        BYTE* record = buffer + i * recordSize;
        if (level == 1) {
            reinterpret_cast<PORT_INFO_1W*>(record)->pName = put(Wide(ports[i].first));
        } else {
            auto* info = reinterpret_cast<PORT_INFO_2W*>(record);
            info->pPortName = put(Wide(ports[i].first));
            info->pMonitorName = put(monitorName);
            info->pDescription = put(Wide(ports[i].second));
            info->fPortType = PORT_TYPE_WRITE;
            info->Reserved = 0;
        }
    }
    *returned = (DWORD)ports.size();
    return TRUE;
}

BOOL WINAPI OpenPortEntry(HANDLE, LPWSTR name, PHANDLE handle)
{
    // The Port allocated here belongs to the handle until ClosePortEntry deletes it.
    Record("OpenPort " + Narrow(name));
    *handle = new Port{Narrow(name), {}, 0};
    return TRUE;
}

BOOL WINAPI StartDocPortEntry(HANDLE handle, LPWSTR printer, DWORD job, DWORD, LPBYTE doc)
{
    auto* port = static_cast<Port*>(handle);
    // Recorded before the script is looked at, so starts that fail or throw show up in the events
    // too.
    Record("StartDocPort " + std::to_string(job) + " " + Narrow(reinterpret_cast<DOC_INFO_1W*>(doc)->pDocName));
    port->printer = Narrow(printer);
    port->job = job;
    // Taken only after Record, which locks the same mutex. Being a scoped lock, it is also
    // released when the throw below leaves the function.
    std::unique_lock<std::mutex> lock(g_mutex);
    if (g_script.throwAtStart) {
        // Cleared before the throw, so only one start faults. The throw comes ahead of the
        // failStarts check and uses up none of those failures.
        g_script.throwAtStart = false;
        throw std::runtime_error("monitor fault");
    }
    if (g_script.failStarts > 0) {
        // With failStarts at 2, two starts fail with ERROR_NOT_READY and the third succeeds.
        --g_script.failStarts;
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI WritePortEntry(HANDLE, LPBYTE data, DWORD size, LPDWORD written)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Reports success with nothing taken. The event is appended directly, because Record would
    // lock the mutex already held here, and so it carries no account.
    if (g_script.emptyWrites > 0) {
        --g_script.emptyWrites;
        g_events.push_back("WritePort 0");
        *written = 0;
        return TRUE;
    }
    // Takes at most 1000 bytes at a time, so a job is offered in pieces.
    DWORD taken = size < 1000 ? size : 1000;
    // Only the taken bytes are kept. A caller with 2500 bytes that offers the rest again gets
    // 1000, 1000 and 500 accepted, and g_data ends up with all of them in order.
    g_data.append(reinterpret_cast<const char*>(data), taken);
    *written = taken;
    return TRUE;
}

BOOL WINAPI ReadPortEntry(HANDLE, LPBYTE, DWORD, LPDWORD)
{
    // The port is write-only, as PORT_TYPE_WRITE says in the level 2 records.
    return FALSE;
}

BOOL WINAPI EndDocPortEntry(HANDLE handle)
{
    auto* port = static_cast<Port*>(handle);
    bool release = false;
    {
        // The flag is copied in a scope of its own, so that the lock is gone before the calls into
        // the spooler and before Record.
        std::lock_guard<std::mutex> lock(g_mutex);
        release = g_script.releaseAtEnd;
    }
    std::string line = "EndDocPort " + std::to_string(port->job);
    if (release) {
        HANDLE printer = nullptr;
        // The handle does not carry the printer, so it is opened by the name StartDocPort stored.
        std::u16string name = Wide(port->printer);
        if (OpenPrinterW(name.c_str(), &printer, nullptr)) {
            BYTE buffer[4096];
            DWORD needed = 0;
            // When the job cannot be read, the " user=" part is left out and the release is still
            // tried.
            if (GetJobW(printer, port->job, 2, buffer, sizeof(buffer), &needed))
                line += " user=" + Narrow(reinterpret_cast<JOB_INFO_2W*>(buffer)->pUserName);
            DWORD returned = 0;
            // A call without a buffer, made only for the size. Level 3 records hold no strings, so
            // the bytes needed divided by the record size give the number of jobs in the queue.
            EnumJobsW(printer, 0, 9999, 3, nullptr, 0, &needed, &returned);
            line += " queue=" + std::to_string(needed / sizeof(JOB_INFO_3));
            // Cancels the job first and then reports it as sent; the second call is made only if
            // the first succeeds. The error code goes into the line before ClosePrinter can change
            // it.
            BOOL ok = SetJobW(printer, port->job, 0, nullptr, JOB_CONTROL_CANCEL)
                && SetJobW(printer, port->job, 0, nullptr, JOB_CONTROL_SENT_TO_PRINTER);
            line += ok ? " released" : " release failed " + std::to_string(GetLastError());
            ClosePrinter(printer);
        }
    }
    // Comes last so that one line holds the outcome of the release. The entry returns TRUE even
    // when the release failed.
    Record(line);
    return TRUE;
}

BOOL WINAPI ClosePortEntry(HANDLE handle)
{
    // The name is read from the Port before the delete below ends it.
    Record("ClosePort " + static_cast<Port*>(handle)->name);
    delete static_cast<Port*>(handle);
    return TRUE;
}

#ifndef QV_LEGACY_MONITOR
// What an Xcv handle points to. It keeps the monitor's init pointer because RegistryWalk needs the
// callbacks and root key behind it.
struct Xcv {
    std::string object;
    PMONITORINIT init;
};

// Every registry callback once, on a port key below the monitor's root, with
// one line per step: what a monitor's port store relies on.
std::string RegistryWalk(PMONITORINIT init)
{
    const MONITORREG* reg = init->pMonitorReg;
    HANDLE spooler = init->hSpooler;
    std::string out;
    HANDLE key = nullptr;
    DWORD disposition = 0;
    // The disposition tells a newly created key from one that was already there. The key is
    // deleted at the end, so that a repeated walk starts from the same state.
    LONG rc = reg->fpCreateKey(init->hckRegistryRoot, u"Ports\\T1:", 0, KEY_ALL_ACCESS, nullptr, &key, &disposition,
                               spooler);
    out += "create=" + std::to_string(rc) + " disposition=" + std::to_string(disposition) + "\n";
    const std::u16string text = u"Tee";
    DWORD seven = 7;
    // Sizes are in bytes: "Tee" is three units and a terminator, 4 * 2 = 8.
    reg->fpSetValue(key, u"Description", REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), 8, spooler);
    reg->fpSetValue(key, u"Num", REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4, spooler);
    // The key is an ordinary registry key too.
    char narrow[16] = {};
    DWORD size = sizeof(narrow);
    // Passes the callback's key handle straight to the registry API. The ANSI call converts the
    // text, so a match reads "plain=Tee".
    RegQueryValueExA((HKEY)key, "Description", nullptr, nullptr, reinterpret_cast<BYTE*>(narrow), &size);
    out += std::string("plain=") + narrow + "\n";
    for (DWORD i = 0;; ++i) {
        WCHAR name[32];
        // The name and data sizes are overwritten by each call and so start anew for every value.
        DWORD nameSize = 32, type = 0, dataSize = 64;
        BYTE data[64];
        rc = reg->fpEnumValue(key, i, name, &nameSize, &type, data, &dataSize, spooler);
        if (rc != ERROR_SUCCESS) {
            // Records the code that ended the loop, so the test can check it is the proper end and
            // not some other error.
            out += "enum end=" + std::to_string(rc) + "\n";
            break;
        }
        out += "value " + Narrow(name) + " type=" + std::to_string(type) + " size=" + std::to_string(dataSize) + "\n";
    }
    // Two bytes are too few for the 8-byte Description on purpose: the line shows the error
    // returned and the size reported with it.
    BYTE small[2];
    DWORD smallSize = sizeof(small), type = 0;
    rc = reg->fpQueryValue(key, u"Description", &type, small, &smallSize, spooler);
    out += "short=" + std::to_string(rc) + " needed=" + std::to_string(smallSize) + "\n";
    // Of the two values set above only Description should remain, so the count printed next is 1
    // if the deletion worked.
    reg->fpDeleteValue(key, u"Num", spooler);
    DWORD subKeys = 0, values = 0;
    reg->fpQueryInfoKey(key, &subKeys, nullptr, &values, nullptr, nullptr, nullptr, nullptr, spooler);
    out += "values=" + std::to_string(values) + "\n";
    reg->fpCloseKey(key, spooler);
    out += "delete=" + std::to_string(reg->fpDeleteKey(init->hckRegistryRoot, u"Ports\\T1:", spooler)) + "\n";
    HANDLE gone = nullptr;
    // Opens the key just deleted; the code in this last line shows whether it is really gone.
    out += "open=" + std::to_string(reg->fpOpenKey(init->hckRegistryRoot, u"Ports\\T1:", KEY_READ, &gone, spooler))
        + "\n";
    return out;
}

BOOL WINAPI XcvOpenPortEntry(HANDLE monitor, LPCWSTR object, ACCESS_MASK granted, PHANDLE xcv)
{
    // An Xcv handle needs an object name; without one nothing is recorded or allocated.
    if (!object || !*object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Record("XcvOpenPort " + Narrow(object) + " " + std::to_string(granted));
    *xcv = new Xcv{Narrow(object), static_cast<PMONITORINIT>(monitor)};
    return TRUE;
}

// Returns an error code itself, unlike the BOOL entries that use SetLastError. Each command sets
// needed in bytes before it checks the buffer, so a first call can ask for the size.
DWORD WINAPI XcvDataPortEntry(HANDLE handle, LPCWSTR command, PBYTE, DWORD, PBYTE output, DWORD outputSize,
                              PDWORD needed)
{
    auto* xcv = static_cast<Xcv*>(handle);
    Record("XcvDataPort " + xcv->object + " " + Narrow(command));
    if (Narrow(command) == "RegistryWalk") {
        // The walk runs on every call, including one that then finds the buffer too small. The
        // text is copied without a terminator, so the caller must go by needed.
        std::string text = RegistryWalk(xcv->init);
        *needed = (DWORD)text.size();
        if (!output || outputSize < text.size())
            return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(output, text.data(), text.size());
        return ERROR_SUCCESS;
    }
    if (Narrow(command) == "MonitorUI") {
        // The size includes the terminator: 13 units and one more, two bytes each, make 28.
        const std::u16string dll = u"QvTestMon.dll";
        *needed = (DWORD)(dll.size() + 1) * 2;
        if (!output || outputSize < *needed)
            return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(output, dll.c_str(), *needed);
        return ERROR_SUCCESS;
    }
    return ERROR_INVALID_PARAMETER;
}

BOOL WINAPI XcvClosePortEntry(HANDLE xcv)
{
    // Frees only the Xcv; the init it points to is not the monitor's to delete.
    delete static_cast<Xcv*>(xcv);
    return TRUE;
}

VOID WINAPI ShutdownEntry(HANDLE)
{
    // There is nothing to free, since the monitor handle is the init pointer the spooler passed
    // in.
    Record("Shutdown");
}

// Filled by position, so the order must match MONITOR2. Null slots are entry points this monitor
// does not offer, among them adding, configuring and deleting ports.
MONITOR2 g_table = {sizeof(MONITOR2), EnumPortsEntry, OpenPortEntry, nullptr, StartDocPortEntry, WritePortEntry,
                    ReadPortEntry, EndDocPortEntry, ClosePortEntry, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, XcvOpenPortEntry, XcvDataPortEntry, XcvClosePortEntry, ShutdownEntry, nullptr};
// Handed out when the script asks for a short table: its stated size of 16 is less than
// sizeof(MONITOR2), and it has no entry points.
MONITOR2 g_short = {16, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

BOOL WINAPI AddPortUi(PCWSTR, HWND, PCWSTR monitor, PWSTR*)
{
    // Shows no window and adds no port; the event is the only trace of the call.
    Record("AddPortUI " + Narrow(monitor));
    return TRUE;
}

// Only adding a port has a user interface; the slots for configuring and deleting one are null.
MONITORUI g_ui = {sizeof(MONITORUI), AddPortUi, nullptr, nullptr};
#endif

} // namespace

#ifdef QV_LEGACY_MONITOR
// Built as a legacy module: InitializePrintMonitor alone, with the entry
// points that take no monitor handle.
BOOL WINAPI LegacyEnumPorts(LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    // The null monitor handle makes Ports read through LegacyPorts.
    return EnumPortsEntry(nullptr, name, level, buffer, size, needed, returned);
}

BOOL WINAPI LegacyOpenPort(LPWSTR name, PHANDLE handle)
{
    return OpenPortEntry(nullptr, name, handle);
}

// Entries that work on a port handle are shared with the other table; only EnumPorts and OpenPort
// need wrappers, as their signatures lack the monitor handle.
MONITOREX g_legacy = {MONITOR_SIZE_NO_XCV,
                      {LegacyEnumPorts, LegacyOpenPort, nullptr, StartDocPortEntry, WritePortEntry, ReadPortEntry,
                       EndDocPortEntry, ClosePortEntry, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr}};

extern "C" __attribute__((visibility("default"))) LPMONITOREX WINAPI InitializePrintMonitor(LPWSTR root)
{
    // Must be stored before the table is returned, since enumerating ports depends on it.
    g_legacyRoot = Narrow(root);
    Record("InitializePrintMonitor " + g_legacyRoot);
    return &g_legacy;
}
#else
extern "C" __attribute__((visibility("default"))) LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT init,
                                                                                           PHANDLE monitor)
{
    *monitor = init;
    bool shortTable = false;
    {
        // Copies the flag under the lock and lets go, as Record below locks again. With a short
        // table the function returns before recording anything.
        std::lock_guard<std::mutex> lock(g_mutex);
        shortTable = g_script.shortTable;
    }
    if (shortTable)
        return &g_short;
    Record("InitializePrintMonitor2");
    return &g_table;
}

extern "C" __attribute__((visibility("default"))) PMONITORUI WINAPI InitializePrintMonitorUI(VOID)
{
    return &g_ui;
}
#endif

// The test's side: the script, and what the monitor saw.
extern "C" __attribute__((visibility("default"))) void QvTestMonitorScript(int failStarts, int emptyWrites,
                                                                           bool releaseAtEnd, bool throwAtStart,
                                                                           bool shortTable)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Replaces the whole script by position, so the arguments must follow the order of Script's
    // fields. Events and data are cleared under the same lock, so a case does not see what an
    // earlier one left.
    g_script = {failStarts, emptyWrites, releaseAtEnd, throwAtStart, shortTable};
    g_events.clear();
    g_data.clear();
}

// Ends the writes that take nothing.
extern "C" __attribute__((visibility("default"))) void QvTestMonitorAcceptWrites()
{
    // The rest of the script and all that was recorded so far stay as they are.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_script.emptyWrites = 0;
}

extern "C" __attribute__((visibility("default"))) void QvTestMonitorSeen(std::vector<std::string>* events,
                                                                         std::string* data)
{
    // Copies both under one lock, so they belong to the same moment. Nothing is cleared, and
    // neither pointer may be null.
    std::lock_guard<std::mutex> lock(g_mutex);
    *events = g_events;
    *data = g_data;
}
