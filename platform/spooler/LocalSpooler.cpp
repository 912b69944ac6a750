// The spooler engine over the machine's registry, at the key paths Windows
// uses, so every process of the machine sees the same printers. Handles,
// loaded monitors and the port workers live in the engine of the process
// that opened them; jobs live in spool files of the machine folder (see
// internal/JobQueue.h), so a restarted engine finds the queued jobs again. A
// job prints while it is spooled, from its first data on, unless its printer
// has PRINTER_ATTRIBUTE_QUEUED. Where it differs from Windows: a failed
// StartDocPort is retried after the printer's transmission retry time
// ("txTimeout" in milliseconds, 45 seconds when not set); a monitor that
// crashes the process takes the engine with it and the spool files bring
// every queued job back at the next start. A monitor key without a "Driver"
// value lists the subkeys of its Ports key as its ports and prints nothing
// (see RegistryPortMonitor.cpp).
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/registry/WinReg.h"
#include "platform/spooler/internal/DriverEvents.h"
#include "platform/spooler/internal/DriverStore.h"
#include "platform/spooler/internal/FormStore.h"
#include "platform/spooler/internal/JobQueue.h"
#include "platform/spooler/internal/Monitor.h"
#include "platform/spooler/internal/PrinterAccess.h"
#include "platform/spooler/internal/SpoolerChannel.h"
#include "platform/spooler/internal/SpoolerKey.h"
#include "platform/spooler/internal/WideText.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Account.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Token.h"
#include "platform/win32/File.h"

namespace {

const char kPrintKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print";
const char kPrintersKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
const char kMonitorsKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
// Starts with a backslash because UserDevicesKey puts it directly behind the account's SID.
const char kUserDevicesParent[] = "\\Software\\Microsoft\\Windows NT\\CurrentVersion";
// The subkey DataKey takes when the caller names none.
const char kPlainDataKey[] = "PrinterDriverData";
const char kLocalMonitor[] = "Local Port";
const char kTcpMonitor[] = "Standard TCP/IP Port";
const char kSpoolFolder[] = "C:\\Windows\\System32\\spool\\PRINTERS";
// The transmission retry of a printer without its own, in milliseconds.
const DWORD kDefaultRetryMs = 45000;
// The longest printer name the spooler accepts.
const size_t kMaxPrinterName = 220;

bool SameText(const std::string& a, const std::string& b) { return QvSameText(a, b); }

using Key = QvSpoolerKey;

std::string PrinterKeyPath(const std::string& name)
{
    return std::string(kPrintersKey) + "\\" + name;
}

// Copies the values of a key and then its subkeys, each by a call to itself. It stops at the first
// failed write and leaves what it has copied so far, so the caller must remove the target, as
// Rename does.
LONG CopyTree(HKEY root, const std::string& from, const std::string& to)
{
    Key source, target;
    if (LONG rc = source.Open(root, from); rc != ERROR_SUCCESS)
        return rc;
    if (LONG rc = target.Create(root, to); rc != ERROR_SUCCESS)
        return rc;
    for (DWORD i = 0;; ++i) {
        // Room for the longest value name the registry allows, 16383 characters, and its
        // terminator.
        char name[16384];
        DWORD nameLength = sizeof(name);
        DWORD type = 0, size = 0;
        // Asks for the name and not the data, which Read fetches below. An error of the
        // enumeration ends the loop just as the end of the values does.
        if (RegEnumValueA(source.Get(), i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        QvPrinterValue value;
        // A value that can't be read, for instance because it was deleted since the enumeration,
        // is left out and doesn't fail the copy.
        if (!source.Read(name, &value))
            continue;
        if (LONG rc = RegSetValueExA(target.Get(), name, 0, value.type, value.data.data(), (DWORD)value.data.size());
            rc != ERROR_SUCCESS)
            return rc;
    }
    // Both paths grow by the same component: copying Printers\A to Printers\B takes
    // Printers\A\PrinterDriverData to Printers\B\PrinterDriverData.
    for (const std::string& sub : source.SubKeys())
        if (LONG rc = CopyTree(root, from + "\\" + sub, to + "\\" + sub); rc != ERROR_SUCCESS)
            return rc;
    return ERROR_SUCCESS;
}

// The name becomes one registry key, so a backslash would make it a nested one. A comma would
// break the "Device" text of the default printer, which GetDefault cuts at the first comma. 220
// characters pass, 221 don't.
bool ValidPrinterName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxPrinterName && name.find_first_of("\\,") == std::string::npos;
}

// A key name below the printer's key: components separated by "\", none empty.
bool ValidDataKey(const std::string& name)
{
    // "A\B" passes, while "\A", "A\" and "A\\B" each contain an empty component and fail.
    if (name.empty() || name.front() == '\\' || name.back() == '\\')
        return false;
    return name.find("\\\\") == std::string::npos;
}

// Asks the account database first and falls back to the SID text that QvAccountSid gives for the
// account. GetLengthSid cuts the result to the bytes the SID really uses, as the buffer has the
// maximum size.
QvBytes AccountSid(const std::string& account)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidLength = sizeof(sid);
    char domain[256];
    DWORD domainLength = sizeof(domain);
    SID_NAME_USE use;
    if (LookupAccountNameA(nullptr, account.c_str(), sid, &sidLength, domain, &domainLength, &use))
        return QvBytes(sid, sid + GetLengthSid(sid));
    return QvSidFromText(QvAccountSid(account));
}

// A path below HKEY_USERS: the account's SID, then Software\Microsoft\Windows NT\CurrentVersion,
// then the leaf, such as "Windows" or "Devices".
std::string UserDevicesKey(const std::string& account, const char* leaf)
{
    return QvAccountSid(account) + kUserDevicesParent + "\\" + leaf;
}

// Reads the printer afresh from its registry key, so a change by another process is seen at the
// next call. It returns false for a name that can't be a key and for a missing key, and then
// leaves the output as it was.
bool ReadPrinter(const std::string& name, QvPrinterState* printer)
{
    Key key;
    if (!ValidPrinterName(name) || key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(name)) != ERROR_SUCCESS)
        return false;
    printer->printerName = key.Text("Name");
    // A key without a "Name" value goes by the name of the key.
    if (printer->printerName.empty())
        printer->printerName = name;
    printer->shareName = key.Text("Share Name");
    printer->portName = key.Text("Port");
    printer->driverName = key.Text("Printer Driver");
    printer->comment = key.Text("Description");
    printer->location = key.Text("Location");
    printer->sepFile = key.Text("Separator File");
    printer->printProcessor = key.Text("Print Processor");
    printer->datatype = key.Text("Datatype");
    printer->parameters = key.Text("Parameters");
    printer->security = key.Binary("Security");
    // A printer written without a descriptor, as a registry fixture may be,
    // gets the default one with SYSTEM as its owner.
    if (!QvIsValidSecurity(printer->security))
        printer->security = QvDefaultPrinterSecurity(QvSidFromText("S-1-5-18"));
    printer->attributes = key.Dword("Attributes");
    printer->priority = key.Dword("Priority");
    printer->defaultPriority = key.Dword("Default Priority");
    printer->startTime = key.Dword("StartTime");
    printer->untilTime = key.Dword("UntilTime");
    printer->status = key.Dword("Status");
    // The job count isn't in the registry. AddQueueState fills it in from the queue where a caller
    // needs it.
    printer->jobs = 0;
    printer->averagePPM = 0;
    printer->devMode = key.Binary("Default DevMode");
    // Callers therefore get either a whole DEVMODE or an empty one, and can test for it with
    // empty().
    if (!QvIsWholeDevMode(printer->devMode))
        printer->devMode.clear();
    return true;
}

// Writes value by value and stops at the first failure, so a failed call can leave part of the
// settings written. Add deletes the new key in that case. The job count and averagePPM aren't
// stored, as ReadPrinter sets them to 0.
LONG WritePrinter(Key& key, const QvPrinterState& printer)
{
    // The value names must match those ReadPrinter asks for, or a setting would be lost at the
    // next read. The table holds pointers, so no text is copied.
    const std::pair<const char*, const std::string*> texts[] = {
        {"Name", &printer.printerName},         {"Share Name", &printer.shareName},
        {"Port", &printer.portName},            {"Printer Driver", &printer.driverName},
        {"Description", &printer.comment},      {"Location", &printer.location},
        {"Separator File", &printer.sepFile},   {"Print Processor", &printer.printProcessor},
        {"Datatype", &printer.datatype},        {"Parameters", &printer.parameters}};
    for (const auto& [name, text] : texts)
        if (LONG rc = key.SetText(name, *text); rc != ERROR_SUCCESS)
            return rc;
    const std::pair<const char*, DWORD> numbers[] = {
        {"Attributes", printer.attributes}, {"Priority", printer.priority},
        {"Default Priority", printer.defaultPriority}, {"StartTime", printer.startTime},
        {"UntilTime", printer.untilTime}, {"Status", printer.status}};
    for (const auto& [name, number] : numbers)
        if (LONG rc = key.SetDword(name, number); rc != ERROR_SUCCESS)
            return rc;
    if (LONG rc = key.SetBinary("Default DevMode", printer.devMode); rc != ERROR_SUCCESS)
        return rc;
    return key.SetBinary("Security", printer.security);
}

// What a new or changed printer must name: a port that exists, an installed
// driver and, when it names one, an installed print processor. The print
// processor and data type fall back to the spooler's own.
DWORD CheckSettings(QvPrinterState* printer, const std::vector<QvPortState>& ports)
{
    // The ports come from the caller, as collecting them means asking the monitors, which the
    // class does in Ports.
    bool portFound = false;
    for (const QvPortState& port : ports)
        if (SameText(port.portName, printer->portName)) {
            // Takes over the monitor's own spelling of the port, so the registry holds the name as
            // the monitor lists it.
            printer->portName = port.portName;
            portFound = true;
            break;
        }
    if (!portFound)
        return ERROR_UNKNOWN_PORT;
    const QvDriverStore drivers;
    if (!drivers.Exists(printer->driverName))
        return ERROR_UNKNOWN_PRINTER_DRIVER;
    // An empty print processor passes here and becomes "winprint" below, without a check that this
    // one is installed.
    if (!printer->printProcessor.empty() && !drivers.ProcessorExists(printer->printProcessor))
        return ERROR_UNKNOWN_PRINTPROCESSOR;
    if (printer->priority > MAX_PRIORITY || printer->defaultPriority > MAX_PRIORITY)
        return ERROR_INVALID_PRIORITY;
    // NO_PRIORITY is replaced by the default only after the range check. A default priority of 0
    // is left alone here, and StartDoc puts DEF_PRIORITY in its place for each job.
    if (printer->priority == NO_PRIORITY)
        printer->priority = DEF_PRIORITY;
    if (printer->printProcessor.empty())
        printer->printProcessor = "winprint";
    if (printer->datatype.empty())
        printer->datatype = "RAW";
    return ERROR_SUCCESS;
}

// Read at each call, so a changed descriptor counts from the next check on. A missing key, a
// missing value and an invalid descriptor all give the default one.
QvBytes ServerSecurity()
{
    Key key;
    QvBytes security;
    if (key.Open(HKEY_LOCAL_MACHINE, kPrintKey) == ERROR_SUCCESS)
        security = key.Binary("ServerSecurityDescriptor");
    if (!QvIsValidSecurity(security))
        security = QvDefaultServerSecurity();
    return security;
}

// The monitor's Xcv handle behind a spooler handle: closed through the
// monitor when the last holder lets it go, whether ClosePrinter or a restart
// dropped the spooler handle, and never while a call on it still runs.
struct XcvChannel {
    // Takes over a handle that XcvOpen has already returned; from here on the destructor is what
    // closes it.
    XcvChannel(std::shared_ptr<QvMonitor> owner, HANDLE opened) : monitor(std::move(owner)), handle(opened) {}
    ~XcvChannel() { monitor->XcvClose(handle); }
    // A copy would close the same monitor handle a second time, so the channel is shared through
    // shared_ptr.
    XcvChannel(const XcvChannel&) = delete;
    XcvChannel& operator=(const XcvChannel&) = delete;

    // Holding the monitor here keeps it loaded for as long as the channel lives, even after
    // DeleteMonitorInfo or a restart has taken it off the engine's list.
    std::shared_ptr<QvMonitor> monitor;
    HANDLE handle;
};

// What a spooler handle stands for. A printer handle has printer set, an Xcv handle has xcv set
// and a server handle has neither, and the lookups tell them apart by this. Methods copy the state
// out under m_mutex and work on the copy, so changes must go to the entry in m_handles.
struct HandleState {
    std::string account;
    QvBytes sid;
    std::string printer;  // key name; empty for the server
    // The rights asked for at the open, after mapping. Calls that need a right on the handle test
    // this mask and don't work out the descriptor again.
    ACCESS_MASK granted = 0;
    DWORD job = 0;  // the document open on the handle
    std::shared_ptr<XcvChannel> xcv;
};

// What the engine keeps for one machine folder: a test that moves to a fresh
// one gets a fresh engine.
struct MachineState {
    // The folder the engine was started for. Machine compares it with QvMachineDir to notice a
    // move.
    std::string dir;
    // Shared with callers: Monitors hands out copies of the list, so a monitor taken off it stays
    // loaded until the last call that uses it is done.
    std::vector<std::shared_ptr<QvMonitor>> monitors;
    // Failed loads are remembered too, so a broken monitor isn't loaded again at each enumeration.
    std::set<std::string> tried;  // monitors whose loading was attempted, upper case
    std::unique_ptr<QvJobQueue> queue;
};

struct MachineState;
// The engine a worker thread belongs to: what a monitor asks from the worker's
// thread goes there, even after a test has moved to another machine folder.
thread_local std::shared_ptr<MachineState> t_workerMachine;

// The first three characters decide for RAW, so "RAW [FF appended]" passes like "RAW", while TEXT
// must match as a whole. "NT EMF 1.008" is refused. substr copes with texts shorter than three
// characters.
bool KnownDatatype(const std::string& datatype)
{
    return QvSameText(datatype.substr(0, 3), "RAW") || QvSameText(datatype, "TEXT");
}

// The engine behind the spooler calls. m_mutex guards the handles, the current machine and its
// monitor list, and the queue is given the same mutex. It isn't recursive, so Machine, Monitors
// and the handle lookups, which lock it themselves, must be called before a method takes it.
// Monitors are foreign code that may call back into the spooler, so methods such as XcvCall copy a
// shared pointer under the lock and make the call after releasing it.
class LocalSpooler : public QvSpoolerEngine, private QvJobQueue::Host
{
public:
    DWORD Open(const std::string& account, const std::string& printerName, ACCESS_MASK desired,
               QvSpoolHandle* handle) override
    {
        // Called for its effect: a move to another machine folder clears the old handles now,
        // before the new one is added.
        Machine();
        std::string name = printerName;
        // Strips this machine's own name. For "\\HOST\Office" the search from index 2 finds the
        // backslash at 6, so "HOST" is compared and "Office" is left. "\\HOST" alone leaves an
        // empty name, which means the server. Another computer's name is refused.
        if (name.compare(0, 2, "\\\\") == 0) {
            size_t end = name.find('\\', 2);
            if (!SameText(name.substr(2, end == std::string::npos ? std::string::npos : end - 2), QvComputerName()))
                return ERROR_INVALID_PRINTER_NAME;
            name = end == std::string::npos ? std::string() : name.substr(end + 1);
        }
        // These names begin with a comma, which ValidPrinterName refuses, so they can't hide a
        // printer.
        if (name.compare(0, 11, ",XcvMonitor") == 0 || name.compare(0, 8, ",XcvPort") == 0)
            return OpenXcv(account, name, desired, handle);
        const bool server = name.empty();
        HandleState state;
        state.account = account;
        state.sid = AccountSid(account);
        QvBytes security;
        if (server) {
            security = ServerSecurity();
        } else {
            QvPrinterState printer;
            if (!ReadPrinter(name, &printer))
                return ERROR_INVALID_PRINTER_NAME;
            security = printer.security;
            state.printer = name;
        }
        // A caller that asks for nothing gets the plain right to use the object, and the
        // descriptor must still grant it.
        if (desired == 0)
            desired = server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
        desired = QvMapSpoolerRights(desired, server);
        // One right missing from the descriptor's answer refuses the whole open; the request isn't
        // cut down to what is granted.
        ACCESS_MASK granted = QvGrantedRights(security, state.sid, server);
        if ((desired & ~granted) != 0)
            return ERROR_ACCESS_DENIED;
        // Stores what was asked for and not what the account could have had. An administrator's
        // handle opened for printing can't change settings.
        state.granted = desired;
        *handle = AddHandle(std::move(state));
        return ERROR_SUCCESS;
    }

    DWORD Close(QvSpoolHandle handle) override
    {
        std::shared_ptr<MachineState> machine = Machine();
        // Declared outside the locked block so that this copy outlives the map entry. The Xcv
        // channel then closes through the monitor after m_mutex is released.
        HandleState state;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_handles.find(handle);
            if (it == m_handles.end())
                return ERROR_INVALID_HANDLE;
            state = it->second;
            m_handles.erase(it);
            // A document left open is not whole.
            if (state.job)
                machine->queue->Drop(state.job);
        }
        // The state's Xcv channel, if any, closes as the state goes.
        return ERROR_SUCCESS;
    }

    DWORD GetPrinterInfo(QvSpoolHandle handle, DWORD level, QvPrinterState* printer) override
    {
        HandleState state;
        if (DWORD rc = PrinterHandle(handle, &state, printer); rc != ERROR_SUCCESS)
            return rc;
        const bool readControl = (state.granted & READ_CONTROL) != 0;
        // Level 3 is the descriptor alone, so without READ_CONTROL there is nothing to return.
        // Other levels still succeed and come back with an empty descriptor.
        if (level == 3 && !readControl)
            return ERROR_ACCESS_DENIED;
        if (!readControl)
            printer->security.clear();
        AddQueueState(printer, state.printer);
        return ERROR_SUCCESS;
    }

    // Builds the new settings in memory, checks them, moves the key when the name changes and
    // writes everything at the end. A refused change therefore leaves the stored settings as they
    // were.
    DWORD SetPrinterInfo(QvSpoolHandle handle, DWORD level, const QvPrinterState& change) override
    {
        HandleState state;
        QvPrinterState printer;
        if (DWORD rc = PrinterHandle(handle, &state, &printer); rc != ERROR_SUCCESS)
            return rc;
        if ((level == 2 || level == 7) && !(state.granted & PRINTER_ACCESS_ADMINISTER))
            return ERROR_ACCESS_DENIED;
        // A descriptor is taken at whichever level it arrives. Merging it needs WRITE_DAC on the
        // handle, and WRITE_OWNER as well when the owner changes.
        if (!change.security.empty()) {
            bool ownerChanged = false;
            QvBytes merged = QvMergeSecurity(printer.security, change.security, &ownerChanged);
            // An empty result is how QvMergeSecurity reports a descriptor it can't use.
            if (merged.empty())
                return ERROR_INVALID_SECURITY_DESCR;
            ACCESS_MASK needed = WRITE_DAC | (ownerChanged ? WRITE_OWNER : 0);
            if ((state.granted & needed) != needed)
                return ERROR_ACCESS_DENIED;
            printer.security = merged;
        } else if (level == 3) {
            return ERROR_INVALID_SECURITY_DESCR;
        }
        // The key to write at the end. It follows the printer when level 2 renames it.
        std::string keyName = state.printer;
        if (level == 2) {
            // The caller's settings replace the stored ones except for the descriptor, which was
            // merged above, and the status, which is changed through ControlPrinter. The local bit
            // is forced on and the network bit off, as there are no network printers here.
            QvPrinterState next = change;
            next.security = printer.security;
            next.status = printer.status;
            next.attributes = (next.attributes | PRINTER_ATTRIBUTE_LOCAL) & ~PRINTER_ATTRIBUTE_NETWORK;
            if (!ValidPrinterName(next.printerName))
                return ERROR_INVALID_PRINTER_NAME;
            if (DWORD rc = CheckSettings(&next, Ports()); rc != ERROR_SUCCESS)
                return rc;
            // A change without a DEVMODE keeps the printer's present one, and a new one goes
            // through the driver first.
            if (next.devMode.empty())
                next.devMode = printer.devMode;
            else if (DWORD rc = KeepDevMode(&next); rc != ERROR_SUCCESS)
                return rc;
            // The rename comes after the checks and before the write, as the write needs the key
            // under its new name. When the two names are the same text to SameText the key stays,
            // and only its "Name" value takes the new spelling.
            if (!SameText(next.printerName, state.printer)) {
                if (DWORD rc = Rename(state.printer, next.printerName); rc != ERROR_SUCCESS)
                    return rc;
                keyName = next.printerName;
            }
            printer = next;
        }
        // Level 7 passes on the published bit and no other attribute.
        if (level == 7)
            printer.attributes = (printer.attributes & ~PRINTER_ATTRIBUTE_PUBLISHED)
                                 | (change.attributes & PRINTER_ATTRIBUTE_PUBLISHED);
        Key key;
        // The printer was there when the call began, so a key that won't open now is reported as a
        // deleted printer.
        if (key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(keyName), KEY_ALL_ACCESS) != ERROR_SUCCESS)
            return ERROR_PRINTER_DELETED;
        return (DWORD)WritePrinter(key, printer);
    }

    // Lists the printers from the registry, not from a list in memory, so printers added by other
    // processes appear as well. The account needs the enumerate right on the server; no right on
    // the single printer is needed.
    DWORD EnumPrinterInfo(const std::string& account, DWORD flags, std::vector<QvPrinterState>* printers) override
    {
        printers->clear();
        QvBytes sid = AccountSid(account);
        if (!(QvGrantedRights(ServerSecurity(), sid, true) & SERVER_ACCESS_ENUMERATE))
            return ERROR_ACCESS_DENIED;
        // Connections are to other print servers, which this machine has none of.
        if (!(flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)))
            return ERROR_SUCCESS;
        Key printersKey;
        // Without the Printers key there are simply no printers, so the empty list is a success.
        if (printersKey.Open(HKEY_LOCAL_MACHINE, kPrintersKey) != ERROR_SUCCESS)
            return ERROR_SUCCESS;
        for (const std::string& name : printersKey.SubKeys()) {
            QvPrinterState printer;
            // A printer deleted between the listing of the keys and this read is passed over.
            if (!ReadPrinter(name, &printer))
                continue;
            if ((flags & PRINTER_ENUM_SHARED) && !(printer.attributes & PRINTER_ATTRIBUTE_SHARED))
                continue;
            // The printer stays in the list for an account that may not read its descriptor; just
            // the descriptor is taken out.
            if (!(QvGrantedRights(printer.security, sid, false) & READ_CONTROL))
                printer.security.clear();
            AddQueueState(&printer, name);
            printers->push_back(std::move(printer));
        }
        return ERROR_SUCCESS;
    }

    // Order matters here: check the request, claim the key, write the settings, make the handle,
    // and then let the driver see the printer. After the handle exists nothing fails the call any
    // more.
    DWORD Add(const std::string& account, const QvPrinterState& request, QvSpoolHandle* handle) override
    {
        HandleState state;
        state.account = account;
        state.sid = AccountSid(account);
        if (!(QvGrantedRights(ServerSecurity(), state.sid, true) & SERVER_ACCESS_ADMINISTER))
            return ERROR_ACCESS_DENIED;
        QvPrinterState printer = request;
        if (!ValidPrinterName(printer.printerName))
            return ERROR_INVALID_PRINTER_NAME;
        QvPrinterState existing;
        // An early answer for the usual case. The created flag below is what decides between two
        // processes adding the same name.
        if (ReadPrinter(printer.printerName, &existing))
            return ERROR_PRINTER_ALREADY_EXISTS;
        if (DWORD rc = CheckSettings(&printer, Ports()); rc != ERROR_SUCCESS)
            return rc;
        // The account that adds the printer becomes the owner in the default descriptor.
        if (printer.security.empty())
            printer.security = QvDefaultPrinterSecurity(state.sid);
        // The driver shapes the default DEVMODE once the printer exists, as
        // it reads the printer's settings; until then none is written.
        std::vector<BYTE> devMode;
        // The swap leaves printer.devMode empty, so WritePrinter stores no DEVMODE the driver
        // hasn't seen. The caller's own is kept aside and checked for wholeness before a key is
        // made.
        devMode.swap(printer.devMode);
        if (!devMode.empty() && !QvIsWholeDevMode(devMode))
            return ERROR_INVALID_PARAMETER;
        printer.attributes = (printer.attributes | PRINTER_ATTRIBUTE_LOCAL) & ~PRINTER_ATTRIBUTE_NETWORK;
        printer.status = 0;
        Key key;
        bool created = false;
        if (LONG rc = key.Create(HKEY_LOCAL_MACHINE, PrinterKeyPath(printer.printerName), &created);
            rc != ERROR_SUCCESS)
            return (DWORD)rc;
        // Another process may have added the same name since the check above.
        if (!created)
            return ERROR_PRINTER_ALREADY_EXISTS;
        if (LONG rc = WritePrinter(key, printer); rc != ERROR_SUCCESS) {
            // The key handle is closed and the half-written key removed, so the name is free for
            // another try.
            key.Close();
            QvDeleteKeyTree(HKEY_LOCAL_MACHINE, PrinterKeyPath(printer.printerName));
            return (DWORD)rc;
        }
        state.printer = printer.printerName;
        // The creator's handle gets full access without a look at the printer's descriptor; the
        // administer right on the server was tested at the start.
        state.granted = PRINTER_ALL_ACCESS;
        *handle = AddHandle(std::move(state));
        // The printer already exists and the handle is given out, so a DEVMODE that can't be kept
        // is only traced to the debug output.
        if (!devMode.empty()) {
            printer.devMode = std::move(devMode);
            if (KeepDevMode(&printer) != ERROR_SUCCESS
                || key.SetBinary("Default DevMode", printer.devMode) != ERROR_SUCCESS)
                OutputDebugStringA(
                    ("Spooler: the printer " + printer.printerName + " keeps no default DEVMODE\n").c_str());
        }
        // The driver hears of the printer last, when its key, handle and DEVMODE are in place. A
        // driver or folder that can't be found just skips this step.
        QvDriverState driver;
        std::string directory;
        if (m_drivers.Get("", printer.driverName, &driver) == ERROR_SUCCESS
            && m_drivers.Directory("", &directory) == ERROR_SUCCESS)
            QvPrinterInitialized(directory, driver, printer.printerName, account);
        return ERROR_SUCCESS;
    }

    // The printer's new default DEVMODE as its driver keeps it.
    DWORD KeepDevMode(QvPrinterState* printer)
    {
        // When the driver or its folder can't be found, directory is left empty and QvKeptDevMode
        // still decides whether the DEVMODE is kept.
        QvDriverState driver;
        std::string directory;
        if (m_drivers.Get("", printer->driverName, &driver) != ERROR_SUCCESS
            || m_drivers.Directory("", &directory) != ERROR_SUCCESS)
            directory.clear();
        std::vector<BYTE> kept;
        if (!QvKeptDevMode(directory, driver, printer->printerName, printer->devMode, &kept))
            return ERROR_INVALID_PARAMETER;
        // Replaced only on success, so a refused DEVMODE leaves the caller's state unchanged.
        printer->devMode = std::move(kept);
        return ERROR_SUCCESS;
    }

    DWORD Delete(QvSpoolHandle handle) override
    {
        HandleState state;
        QvPrinterState printer;
        if (DWORD rc = PrinterHandle(handle, &state, &printer); rc != ERROR_SUCCESS)
            return rc;
        if (!(state.granted & DELETE))
            return ERROR_ACCESS_DENIED;
        // The key goes first, so a later StartDoc already fails. Handles still open on the printer
        // stay in the table and answer ERROR_PRINTER_DELETED, as PrinterHandle no longer finds the
        // key.
        LONG rc = QvDeleteKeyTree(HKEY_LOCAL_MACHINE, PrinterKeyPath(state.printer));
        if (rc == ERROR_SUCCESS) {
            // The printer's jobs go with it; one printing ends at its next write.
            std::shared_ptr<MachineState> machine = Machine();
            std::lock_guard<std::mutex> lock(m_mutex);
            machine->queue->CancelPrinterJobs(state.printer);
        }
        // The key was there when PrinterHandle read it, so a missing one now means somebody else
        // deleted the printer in between.
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_PRINTER_DELETED : (DWORD)rc;
    }

    DWORD EnumPortInfo(const std::string& account, std::vector<QvPortState>* ports) override
    {
        *ports = Ports();
        return ERROR_SUCCESS;
    }

    // Opens an Xcv handle: the access comes from the server's descriptor, the
    // monitor gets the object (the port, or the monitor's own name) and the
    // access granted.
    DWORD OpenXcv(const std::string& account, const std::string& name, ACCESS_MASK desired, QvSpoolHandle* handle)
    {
        const bool isPort = name.compare(0, 8, ",XcvPort") == 0;
        // ",XcvPort" has 8 characters and ",XcvMonitor" 11. From ",XcvPort LPT1:" this leaves "
        // LPT1:", and the space must be there and is then dropped. ",XcvPortLPT1:" is refused.
        std::string object = name.substr(isPort ? 8 : 11);
        if (object.empty() || object[0] != ' ')
            return ERROR_INVALID_PRINTER_NAME;
        object = object.substr(1);
        HandleState state;
        state.account = account;
        state.sid = AccountSid(account);
        if (desired == 0)
            desired = SERVER_ACCESS_ENUMERATE;
        // The second argument marks server rights, which apply here even when the object is a
        // port.
        desired = QvMapSpoolerRights(desired, true);
        if ((desired & ~QvGrantedRights(ServerSecurity(), state.sid, true)) != 0)
            return ERROR_ACCESS_DENIED;
        // Replaced by the spelling the monitor uses: PortMonitor writes the listed port name, and
        // for a monitor its own name is taken below. The monitor so gets a name it knows, however
        // the caller wrote it.
        std::string exact = object;
        std::shared_ptr<QvMonitor> monitor = isPort ? PortMonitor(object, &exact) : FindMonitor(object);
        if (!monitor || exact.empty())
            return ERROR_INVALID_PRINTER_NAME;
        if (!isPort)
            exact = monitor->Name();
        HANDLE xcv = nullptr;
        if (DWORD rc = monitor->XcvOpen(exact, desired, &xcv); rc != ERROR_SUCCESS)
            return rc;
        state.granted = desired;
        // From here the channel owns the monitor's handle. It closes with the last HandleState
        // that refers to it.
        state.xcv = std::make_shared<XcvChannel>(monitor, xcv);
        *handle = AddHandle(std::move(state));
        return ERROR_SUCCESS;
    }

    // The printer's status as its queue makes it, and its count of jobs.
    void AddQueueState(QvPrinterState* printer, const std::string& keyName)
    {
        std::shared_ptr<MachineState> machine = Machine();
        std::lock_guard<std::mutex> lock(m_mutex);
        machine->queue->AddPrinterState(keyName, printer);
    }

    void Restart()
    {
        // The engine and the handles are taken out under both locks, m_startMutex first as in
        // Start, and ended after the locks are released. m_machine is then null, so the next call
        // that needs the engine starts a new one, which reads the queued jobs back from the spool
        // files.
        std::shared_ptr<MachineState> old;
        decltype(m_handles) handles;
        {
            std::lock_guard<std::mutex> start(m_startMutex);
            std::lock_guard<std::mutex> lock(m_mutex);
            old = std::move(m_machine);
            handles.swap(m_handles);
        }
        // The monitors close their Xcv handles outside the lock.
        handles.clear();
        Stop(old);
    }

    // Asks DataKey for no right, so a printer handle opened just for use can read the data. A
    // missing key and a missing value give the same error.
    DWORD GetData(QvSpoolHandle handle, const std::string& keyName, const std::string& valueName,
                  QvPrinterValue* value) override
    {
        std::string path;
        if (DWORD rc = DataKey(handle, keyName, 0, &path); rc != ERROR_SUCCESS)
            return rc;
        Key key;
        if (key.Open(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE) != ERROR_SUCCESS || !key.Read(valueName.c_str(), value))
            return ERROR_FILE_NOT_FOUND;
        return ERROR_SUCCESS;
    }

    DWORD SetData(QvSpoolHandle handle, const std::string& keyName, const std::string& valueName,
                  const QvPrinterValue& value) override
    {
        std::string path;
        if (DWORD rc = DataKey(handle, keyName, PRINTER_ACCESS_ADMINISTER, &path); rc != ERROR_SUCCESS)
            return rc;
        Key key;
        // Create and not Open, as the first value of a data key also makes the key.
        if (LONG rc = key.Create(HKEY_LOCAL_MACHINE, path); rc != ERROR_SUCCESS)
            return (DWORD)rc;
        return (DWORD)RegSetValueExA(key.Get(), valueName.c_str(), 0, value.type, value.data.data(),
                (DWORD)value.data.size());
    }

    DWORD DeleteData(QvSpoolHandle handle, const std::string& keyName, const std::string& valueName) override
    {
        std::string path;
        if (DWORD rc = DataKey(handle, keyName, PRINTER_ACCESS_ADMINISTER, &path); rc != ERROR_SUCCESS)
            return rc;
        Key key;
        if (key.Open(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS) != ERROR_SUCCESS)
            return ERROR_FILE_NOT_FOUND;
        // Removes the value alone. The key stays even when this was its last value.
        return (DWORD)RegDeleteValueA(key.Get(), valueName.c_str());
    }

    DWORD GetDefault(const std::string& account, std::string* printerName) override
    {
        Key key;
        if (key.Open(HKEY_USERS, UserDevicesKey(account, "Windows")) != ERROR_SUCCESS)
            return ERROR_FILE_NOT_FOUND;
        std::string device = key.Text("Device");
        // The text is the printer, the driver and the port, as in "Office,winspool,LPT1:", and the
        // part before the first comma is the name. Without a comma find gives npos and the whole
        // text is taken.
        std::string name = device.substr(0, device.find(','));
        QvPrinterState printer;
        // A default that names a deleted printer is no default.
        if (name.empty() || !ReadPrinter(name, &printer))
            return ERROR_FILE_NOT_FOUND;
        *printerName = printer.printerName;
        return ERROR_SUCCESS;
    }

    DWORD SetDefault(const std::string& account, const std::string& printerName) override
    {
        QvPrinterState printer;
        // An empty name means any default will do: one that still works is kept, otherwise the
        // first printer listed is chosen. With no printer at all the call fails.
        if (printerName.empty()) {
            std::string current;
            if (GetDefault(account, &current) == ERROR_SUCCESS)
                return ERROR_SUCCESS;
            std::vector<QvPrinterState> printers;
            if (EnumPrinterInfo(account, PRINTER_ENUM_LOCAL, &printers) != ERROR_SUCCESS || printers.empty())
                return ERROR_INVALID_PRINTER_NAME;
            printer = printers.front();
        } else if (!ReadPrinter(printerName, &printer)) {
            return ERROR_INVALID_PRINTER_NAME;
        }
        // All three keys are opened before a value is written, so a key that can't be made leaves
        // the old default untouched.
        Key windows, devices, printerPorts;
        if (LONG rc = windows.Create(HKEY_USERS, UserDevicesKey(account, "Windows")); rc != ERROR_SUCCESS)
            return (DWORD)rc;
        if (LONG rc = devices.Create(HKEY_USERS, UserDevicesKey(account, "Devices")); rc != ERROR_SUCCESS)
            return (DWORD)rc;
        if (LONG rc = printerPorts.Create(HKEY_USERS, UserDevicesKey(account, "PrinterPorts")); rc != ERROR_SUCCESS)
            return (DWORD)rc;
        // For the printer Office on LPT1: the "Devices" value is "winspool,LPT1:", the
        // "PrinterPorts" value "winspool,LPT1:,15,45" and "Device" becomes
        // "Office,winspool,LPT1:", the form GetDefault takes apart. The result of this last write
        // is what the caller gets.
        const std::string device = "winspool," + printer.portName;
        devices.SetText(printer.printerName.c_str(), device);
        printerPorts.SetText(printer.printerName.c_str(), device + ",15,45");
        return (DWORD)windows.SetText("Device", printer.printerName + "," + device);
    }

    // Pause and resume change one bit of the stored status, so they outlast a restart and are seen
    // by other processes. Purge cancels the jobs and leaves the status alone.
    DWORD ControlPrinter(QvSpoolHandle handle, DWORD command) override
    {
        std::shared_ptr<MachineState> machine = Machine();
        HandleState state;
        QvPrinterState printer;
        if (DWORD rc = PrinterHandle(handle, &state, &printer); rc != ERROR_SUCCESS)
            return rc;
        if (!(state.granted & PRINTER_ACCESS_ADMINISTER))
            return ERROR_ACCESS_DENIED;
        Key key;
        if (key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(state.printer), KEY_ALL_ACCESS) != ERROR_SUCCESS)
            return ERROR_PRINTER_DELETED;
        std::lock_guard<std::mutex> lock(m_mutex);
        switch (command) {
        case PRINTER_CONTROL_PAUSE:
            return (DWORD)key.SetDword("Status", printer.status | PRINTER_STATUS_PAUSED);
        case PRINTER_CONTROL_RESUME:
            // The lock is held until the return value is worked out, which includes the write
            // below. A thread that is woken here and then takes m_mutex finds the paused bit
            // already cleared.
            machine->queue->Wake();
            return (DWORD)key.SetDword("Status", printer.status & ~PRINTER_STATUS_PAUSED);
        case PRINTER_CONTROL_PURGE:
            machine->queue->CancelPrinterJobs(state.printer);
            return ERROR_SUCCESS;
        }
        return ERROR_INVALID_PRINTER_COMMAND;
    }

    // Loads the monitor before its "Driver" value is written, so the registry names a DLL only
    // after it has loaded once. Each way of failing after that tries to leave the registry as it
    // was found.
    DWORD AddMonitorInfo(const std::string& account, const QvMonitorState& request) override
    {
        std::shared_ptr<MachineState> machine = Machine();
        if (!IsAdministrator(account))
            return ERROR_ACCESS_DENIED;
        // Monitors run in the spooler, so they are of its own environment.
        if (!request.environment.empty() && !QvSameText(request.environment, QvMachineEnvironment()))
            return ERROR_INVALID_ENVIRONMENT;
        // The name becomes one key below Monitors, so a backslash would nest it.
        if (request.name.empty() || request.name.find('\\') != std::string::npos || request.dllName.empty())
            return ERROR_INVALID_PARAMETER;
        // FindMonitor first loads what the registry names, so a monitor installed by another
        // process counts as installed too.
        if (FindMonitor(request.name))
            return ERROR_PRINT_MONITOR_ALREADY_INSTALLED;
        DWORD error = 0;
        const std::string path = std::string(kMonitorsKey) + "\\" + request.name;
        Key existing;
        // Remembers whether the key was there before, as a failed load may remove only a key that
        // this call brought about.
        const bool hadKey = existing.Open(HKEY_LOCAL_MACHINE, path) == ERROR_SUCCESS;
        existing.Close();
        std::shared_ptr<QvMonitor> monitor = QvMonitor::Load(request.name, request.dllName, &error);
        if (!monitor) {
            // Loading opens the monitor's key; a failed add leaves none behind.
            if (!hadKey)
                QvDeleteKeyTree(HKEY_LOCAL_MACHINE, path);
            return error;
        }
        Key key;
        if (LONG rc = key.Create(HKEY_LOCAL_MACHINE, path); rc != ERROR_SUCCESS)
            return (DWORD)rc;
        if (LONG rc = key.SetText("Driver", request.dllName); rc != ERROR_SUCCESS) {
            key.Close();
            // The monitor is let go before its key is deleted, so it isn't still loaded when its
            // settings vanish.
            monitor.reset();
            QvDeleteKeyTree(HKEY_LOCAL_MACHINE, path);
            return (DWORD)rc;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Marks the name as tried. Otherwise LoadRegisteredMonitors would find the new key and
        // load the monitor a second time.
        machine->tried.insert(QvUpperText(request.name));
        machine->monitors.push_back(std::move(monitor));
        return ERROR_SUCCESS;
    }

    // Refuses while something depends on the monitor: a printer set to one of its ports, or the
    // queue still using it. The two built-in monitors can't be deleted at all.
    DWORD DeleteMonitorInfo(const std::string& account, const std::string& environment, const std::string& name) override
    {
        std::shared_ptr<MachineState> machine = Machine();
        if (!IsAdministrator(account))
            return ERROR_ACCESS_DENIED;
        // Removal takes either machine's name, so one installer serves both.
        if (!environment.empty() && !QvSameText(environment, "Windows x64") && !QvSameText(environment, "Windows NT x86"))
            return ERROR_INVALID_ENVIRONMENT;
        std::shared_ptr<QvMonitor> monitor = FindMonitor(name);
        if (!monitor)
            return ERROR_UNKNOWN_PRINT_MONITOR;
        if (QvSameText(name, kLocalMonitor) || QvSameText(name, kTcpMonitor))
            return ERROR_PRINT_MONITOR_IN_USE;
        std::vector<QvPortState> ports;
        monitor->ListPorts(&ports);
        std::vector<QvPrinterState> printers;
        // Collected without the lock, as both this and ListPorts take time and EnumPrinterInfo
        // locks m_mutex itself.
        EnumPrinterInfo(account, PRINTER_ENUM_LOCAL, &printers);
        for (const QvPrinterState& printer : printers)
            for (const QvPortState& port : ports)
                if (QvSameText(printer.portName, port.portName))
                    return ERROR_PRINT_MONITOR_IN_USE;
        {
            // The test and the removal share one lock, so the queue can't take up the monitor
            // between them.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (machine->queue->UsesMonitor(monitor))
                return ERROR_PRINT_MONITOR_IN_USE;
            auto& list = machine->monitors;
            list.erase(std::remove(list.begin(), list.end(), monitor), list.end());
        }
        // The last reference unloads it, after any call still running.
        monitor.reset();
        // A monitor without a key of its own is already gone once it is off the list, so a missing
        // key counts as success.
        LONG rc = QvDeleteKeyTree(HKEY_LOCAL_MACHINE, std::string(kMonitorsKey) + "\\" + name);
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : (DWORD)rc;
    }

    DWORD EnumMonitorInfo(const std::string& account, std::vector<QvMonitorState>* monitors) override
    {
        monitors->clear();
        // The loop works on the copy that Monitors returns, so the list can change meanwhile.
        for (auto& monitor : Monitors())
            monitors->push_back({monitor->Name(), QvMachineEnvironment(), monitor->Driver()});
        return ERROR_SUCCESS;
    }

    DWORD AddMonitorPort(const std::string& account, const std::string& monitorName) override
    {
        if (!IsAdministrator(account))
            return ERROR_ACCESS_DENIED;
        std::shared_ptr<QvMonitor> monitor = FindMonitor(monitorName);
        // Passes the monitor's own spelling of its name and not the caller's.
        return monitor ? monitor->CallAddPort(monitor->Name()) : ERROR_INVALID_PARAMETER;
    }

    DWORD ConfigureMonitorPort(const std::string& account, const std::string& portName) override
    {
        if (!IsAdministrator(account))
            return ERROR_ACCESS_DENIED;
        std::string exact;
        // PortMonitor finds the port by asking the monitors for their present lists, and exact
        // receives the name as its monitor writes it.
        std::shared_ptr<QvMonitor> monitor = PortMonitor(portName, &exact);
        return monitor ? monitor->CallConfigurePort(exact) : ERROR_UNKNOWN_PORT;
    }

    DWORD DeleteMonitorPort(const std::string& account, const std::string& portName) override
    {
        if (!IsAdministrator(account))
            return ERROR_ACCESS_DENIED;
        std::string exact;
        // No check is made here whether a printer still uses the port; the monitor alone answers.
        std::shared_ptr<QvMonitor> monitor = PortMonitor(portName, &exact);
        return monitor ? monitor->CallDeletePort(exact) : ERROR_UNKNOWN_PORT;
    }

    DWORD AddMonitorPortEx(const std::string& account, const std::string& portName, const std::string& monitorName) override
    {
        if (!IsAdministrator(account))
            return ERROR_ACCESS_DENIED;
        std::shared_ptr<QvMonitor> monitor = FindMonitor(monitorName);
        return monitor ? monitor->CallAddPortEx(portName, monitor->Name()) : ERROR_INVALID_PARAMETER;
    }

    // Gives two results: the return value says whether the handle was good, and status carries the
    // monitor's own answer to the command. A caller must look at both.
    DWORD XcvCall(QvSpoolHandle handle, const std::string& command, const std::vector<BYTE>& input,
                  DWORD outputSize, std::vector<BYTE>* output, DWORD* needed, DWORD* status) override
    {
        std::shared_ptr<XcvChannel> xcv;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_handles.find(handle);
            if (it == m_handles.end() || !it->second.xcv)
                return ERROR_INVALID_HANDLE;
            // The copied pointer keeps the channel open while the command runs, even if Close
            // removes the handle meanwhile. The lock is released before the monitor is called.
            xcv = it->second.xcv;
        }
        *status = xcv->monitor->CallXcvData(xcv->handle, command, input, outputSize, output, needed);
        return ERROR_SUCCESS;
    }

    DWORD StartDoc(QvSpoolHandle handle, const QvDocState& doc, DWORD* jobId) override
    {
        std::shared_ptr<MachineState> machine = Machine();
        HandleState state;
        QvPrinterState printer;
        if (DWORD rc = PrinterHandle(handle, &state, &printer); rc != ERROR_SUCCESS)
            return rc;
        if (!(state.granted & PRINTER_ACCESS_USE))
            return ERROR_ACCESS_DENIED;
        // The document's data type wins, and the printer's is used when the document names none.
        const std::string datatype = doc.datatype.empty() ? printer.datatype : doc.datatype;
        if (!KnownDatatype(datatype))
            return ERROR_INVALID_DATATYPE;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Looked up a second time because PrinterHandle has released the lock, and the handle may
        // have been closed since.
        auto it = m_handles.find(handle);
        if (it == m_handles.end())
            return ERROR_INVALID_HANDLE;
        // A handle carries one document at a time; EndDoc or Abort sets job back to 0.
        if (it->second.job != 0)
            return ERROR_INVALID_PRINTER_STATE;
        QvJob job;
        job.info.document = doc.document;
        job.info.machineName = doc.machineName;
        job.info.datatype = datatype;
        job.info.status = JOB_STATUS_SPOOLING;
        job.info.priority = printer.defaultPriority ? printer.defaultPriority : DEF_PRIORITY;
        GetSystemTimeAsFileTime(&job.info.submitted);
        // The key name and not the display name. VisitJobs, SetJobControl and CancelPrinterJobs
        // find a printer's jobs by it, and Rename keeps it current.
        job.printer = state.printer;
        job.account = state.account;
        job.session = doc.sessionId;
        job.outputFile = doc.outputFile;
        // A copy of the printer's default as it is now, so a later change of the default doesn't
        // reach this job.
        job.devMode = printer.devMode;
        if (DWORD rc = machine->queue->Add(std::move(job), jobId); rc != ERROR_SUCCESS)
            return rc;
        // Set only after the queue took the job, so a failed start leaves the handle free for
        // another.
        it->second.job = *jobId;
        return ERROR_SUCCESS;
    }

    DWORD StartPage(QvSpoolHandle handle) override
    {
        std::shared_ptr<MachineState> machine = Machine();
        std::lock_guard<std::mutex> lock(m_mutex);
        DWORD error = 0;
        QvJob* job = HandleJob(*machine, handle, &error);
        if (!job)
            return error;
        // Counts pages as they are begun. The change is made on the queue's own job, which is why
        // the lock is held.
        ++job->info.totalPages;
        return ERROR_SUCCESS;
    }

    DWORD EndPage(QvSpoolHandle handle) override
    {
        std::shared_ptr<MachineState> machine = Machine();
        std::lock_guard<std::mutex> lock(m_mutex);
        DWORD error = 0;
        // Nothing is recorded at the end of a page. The call just checks that the handle has an
        // open document.
        return HandleJob(*machine, handle, &error) ? ERROR_SUCCESS : error;
    }

    DWORD Write(QvSpoolHandle handle, const void* data, DWORD size, DWORD* written) override
    {
        std::shared_ptr<MachineState> machine = Machine();
        *written = 0;
        // Only the id leaves the locked block. The job pointer is good while m_mutex is held, as
        // another thread may drop the job right after, and the queue looks the id up again.
        DWORD id = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            DWORD error = 0;
            QvJob* job = HandleJob(*machine, handle, &error);
            if (!job)
                return error;
            id = job->info.jobId;
        }
        return machine->queue->Write(id, data, size, written);
    }

    DWORD EndDoc(QvSpoolHandle handle) override
    {
        std::shared_ptr<MachineState> machine = Machine();
        std::lock_guard<std::mutex> lock(m_mutex);
        DWORD error = 0;
        QvJob* job = HandleJob(*machine, handle, &error);
        if (!job)
            return error;
        // The handle is freed before End runs, so it can start another document even when End
        // reports an error. The entry surely exists, as HandleJob found it under this same lock.
        m_handles[handle].job = 0;
        return machine->queue->End(job->info.jobId);
    }

    DWORD Abort(QvSpoolHandle handle) override
    {
        std::shared_ptr<MachineState> machine = Machine();
        std::lock_guard<std::mutex> lock(m_mutex);
        DWORD error = 0;
        QvJob* job = HandleJob(*machine, handle, &error);
        if (!job)
            return error;
        // The job is dropped whole, data already spooled included, and the handle can start a new
        // document.
        m_handles[handle].job = 0;
        machine->queue->Drop(job->info.jobId);
        return ERROR_SUCCESS;
    }

    DWORD GetJobInfo(QvSpoolHandle handle, DWORD jobId, QvJobState* out) override
    {
        bool found = false;
        // The position isn't stored with a job, so it is found by walking the printer's jobs up to
        // this one. A job of another printer isn't met on the way and gives
        // ERROR_INVALID_PARAMETER.
        DWORD rc = VisitJobs(handle, [&](DWORD id, const QvJob& job, DWORD position, const QvPrinterState& printer) {
            if (id != jobId)
                return true;
            *out = JobView(job, position, printer);
            found = true;
            return false;
        });
        if (rc != ERROR_SUCCESS)
            return rc;
        return found ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    }

    DWORD EnumJobInfo(QvSpoolHandle handle, DWORD first, DWORD count, std::vector<QvJobState>* jobs) override
    {
        jobs->clear();
        return VisitJobs(handle, [&](DWORD, const QvJob& job, DWORD position, const QvPrinterState& printer) {
            // first counts from 0 and position from 1. With five jobs, first 2 and count 2,
            // positions 3 and 4 are returned and the walk stops there. A count of 0 stops at the
            // first job with an empty list.
            if (position > first && jobs->size() < count)
                jobs->push_back(JobView(job, position, printer));
            return jobs->size() < count;
        });
    }

    DWORD SetJobControl(QvSpoolHandle handle, DWORD jobId, DWORD command) override
    {
        std::shared_ptr<MachineState> machine = Machine();
        HandleState state;
        QvPrinterState printer;
        if (DWORD rc = PrinterHandle(handle, &state, &printer); rc != ERROR_SUCCESS)
            return rc;
        std::lock_guard<std::mutex> lock(m_mutex);
        const QvJob* job = machine->queue->Find(jobId);
        // A job id is good only through a handle of the printer the job is on.
        if (!job || !QvSameText(job->printer, state.printer))
            return ERROR_INVALID_PARAMETER;
        // Either the handle was opened with the administer right, or the printer's descriptor
        // gives the caller rights on this job, worked out from the SIDs of the job's account and
        // the caller.
        const bool administer = (state.granted & PRINTER_ACCESS_ADMINISTER)
            || (QvJobRights(printer.security, AccountSid(job->account), state.sid) & JOB_ACCESS_ADMINISTER);
        if (!administer)
            return ERROR_ACCESS_DENIED;
        return machine->queue->Control(jobId, command);
    }

    DWORD GetDriverDirectory(const std::string& account, const std::string& environment, std::string* path) override
    {
        return m_drivers.Directory(environment, path);
    }

    // Stores the driver's files first and then lets its module know. Once Add has succeeded, a
    // driver or folder that can't be found doesn't turn the call into a failure.
    DWORD AddDriverInfo(const std::string& account, const QvDriverState& driver, DWORD copyFlags) override
    {
        if (!IsAdministrator(account))
            return ERROR_ACCESS_DENIED;
        // The monitor a driver names must be one the spooler has.
        if (!driver.monitorName.empty() && !FindMonitor(driver.monitorName))
            return ERROR_UNKNOWN_PRINT_MONITOR;
        // Only a driver of the spooler's own environment has a module this
        // process can load.
        const bool native = driver.environment.empty()
                            || SameText(driver.environment, QvDriverStore::NativeEnvironment());
        // Asked before Add, because afterwards the driver is found whether it is new or not.
        QvDriverState installed;
        const bool replaces = native && m_drivers.Get("", driver.name, &installed) == ERROR_SUCCESS;
        if (DWORD rc = m_drivers.Add(driver, copyFlags); rc != ERROR_SUCCESS)
            return rc;
        std::string directory;
        // Read again, as the events need the driver as the store now holds it. A driver for
        // another environment ends here.
        if (!native || m_drivers.Get("", driver.name, &installed) != ERROR_SUCCESS
            || m_drivers.Directory("", &directory) != ERROR_SUCCESS)
            return ERROR_SUCCESS;
        // The driver's own event comes before those of its printers.
        QvDriverInitialized(directory, installed);
        // The stand-in keeps a driver's versions in one folder, so the old
        // files were where the new ones are.
        if (replaces)
            for (const std::string& printerName : DriverPrinters(driver.name))
                QvPrinterUpgraded(directory, installed, printerName,
                                  directory + "\\" + std::to_string(installed.version));
        return ERROR_SUCCESS;
    }

    // The printers that print through the driver.
    std::vector<std::string> DriverPrinters(const std::string& driverName)
    {
        std::vector<std::string> names;
        Key printersKey;
        if (printersKey.Open(HKEY_LOCAL_MACHINE, kPrintersKey) != ERROR_SUCCESS)
            return names;
        // Goes through the stored printers and compares their driver names. The names returned are
        // those of the "Name" value, which ReadPrinter takes from the key when the value is
        // missing.
        for (const std::string& name : printersKey.SubKeys()) {
            QvPrinterState printer;
            if (ReadPrinter(name, &printer) && SameText(printer.driverName, driverName))
                names.push_back(printer.printerName);
        }
        return names;
    }

    DWORD GetDriverInfo(QvSpoolHandle handle, const std::string& environment, QvDriverState* driver) override
    {
        HandleState state;
        QvPrinterState printer;
        if (DWORD rc = PrinterHandle(handle, &state, &printer); rc != ERROR_SUCCESS)
            return rc;
        // The handle's printer supplies the driver name and the caller the environment, so one
        // printer can be asked for its driver on another platform.
        return m_drivers.Get(environment, printer.driverName, driver);
    }

    DWORD EnumDriverInfo(const std::string& account, const std::string& environment,
                         std::vector<QvDriverState>* drivers) override
    {
        drivers->clear();
        if (!(QvGrantedRights(ServerSecurity(), AccountSid(account), true) & SERVER_ACCESS_ENUMERATE))
            return ERROR_ACCESS_DENIED;
        return m_drivers.Enum(environment, drivers);
    }

    DWORD DeleteDriverInfo(const std::string& account, const std::string& environment, const std::string& name,
                           DWORD deleteFlags, DWORD version) override
    {
        if (!IsAdministrator(account))
            return ERROR_ACCESS_DENIED;
        const bool native = environment.empty() || SameText(environment, QvDriverStore::NativeEnvironment());
        std::string directory;
        // A driver of another environment, or one whose folder isn't known, is deleted without a
        // word to its module, which this process couldn't call.
        if (!native || m_drivers.Directory("", &directory) != ERROR_SUCCESS)
            return m_drivers.Delete(environment, name, deleteFlags, version);
        // The callback hands the store's driver state to QvDriverRemoving. It captures directory
        // by reference, which is fine as long as the store calls it before Delete returns.
        return m_drivers.Delete(environment, name, deleteFlags, version,
                                [&](const QvDriverState& driver) { QvDriverRemoving(directory, driver); });
    }

    DWORD GetProcessorDirectory(const std::string& account, const std::string& environment,
                                std::string* path) override
    {
        return m_drivers.ProcessorDirectory(environment, path);
    }

    DWORD EnumPrintProcessorInfo(const std::string& account, const std::string& environment,
                                 std::vector<QvPrintProcessorState>* processors) override
    {
        processors->clear();
        // Needs the server's enumerate right. The list was cleared before, so a refused caller is
        // left with an empty one.
        if (!(QvGrantedRights(ServerSecurity(), AccountSid(account), true) & SERVER_ACCESS_ENUMERATE))
            return ERROR_ACCESS_DENIED;
        return m_drivers.EnumProcessors(environment, processors);
    }

    DWORD EnumDatatypeInfo(const std::string& account, const std::string& processorName,
                           std::vector<std::string>* datatypes) override
    {
        datatypes->clear();
        if (!(QvGrantedRights(ServerSecurity(), AccountSid(account), true) & SERVER_ACCESS_ENUMERATE))
            return ERROR_ACCESS_DENIED;
        return m_drivers.EnumDatatypes(processorName, datatypes);
    }

    DWORD AddPrintProcessorInfo(const std::string& account, const QvPrintProcessorState& processor) override
    {
        if (!IsAdministrator(account))
            return ERROR_ACCESS_DENIED;
        return m_drivers.AddProcessor(processor);
    }

    DWORD DeletePrintProcessorInfo(const std::string& account, const std::string& environment,
                                   const std::string& name) override
    {
        if (!IsAdministrator(account))
            return ERROR_ACCESS_DENIED;
        return m_drivers.DeleteProcessor(environment, name);
    }

    DWORD EnumFormInfo(QvSpoolHandle handle, std::vector<QvFormState>* forms) override
    {
        forms->clear();
        HandleState state;
        // Printer and server handles both do, as the forms are the same for the whole machine. An
        // Xcv handle is refused.
        if (DWORD rc = AnyHandle(handle, &state); rc != ERROR_SUCCESS)
            return rc;
        return m_forms.Enum(forms);
    }

    DWORD GetFormInfo(QvSpoolHandle handle, const std::string& name, QvFormState* form) override
    {
        HandleState state;
        if (DWORD rc = AnyHandle(handle, &state); rc != ERROR_SUCCESS)
            return rc;
        return m_forms.Get(name, form);
    }

    DWORD AddFormInfo(QvSpoolHandle handle, const QvFormState& form) override
    {
        HandleState state;
        if (DWORD rc = AnyHandle(handle, &state); rc != ERROR_SUCCESS)
            return rc;
        // The forms database is the server's, whichever handle reaches it.
        if (!IsAdministrator(state.account))
            return ERROR_ACCESS_DENIED;
        return m_forms.Add(form);
    }

    DWORD DeleteFormInfo(QvSpoolHandle handle, const std::string& name) override
    {
        HandleState state;
        if (DWORD rc = AnyHandle(handle, &state); rc != ERROR_SUCCESS)
            return rc;
        // Decided by the account behind the handle and the server's descriptor at this moment, not
        // by the rights the handle was opened with.
        if (!IsAdministrator(state.account))
            return ERROR_ACCESS_DENIED;
        return m_forms.Delete(name);
    }

private:
    // The state of a printer or server handle.
    DWORD AnyHandle(QvSpoolHandle handle, HandleState* state)
    {
        // Called for its effect: if the machine folder has changed, the old handles are cleared
        // before the lookup and can't be found by mistake.
        Machine();
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_handles.find(handle);
        if (it == m_handles.end() || it->second.xcv)
            return ERROR_INVALID_HANDLE;
        *state = it->second;
        return ERROR_SUCCESS;
    }

    // Hands out 0x1000, 0x1004, 0x1008 and so on. Restart empties the table but doesn't set the
    // counter back, so an old handle doesn't come to mean a new object.
    QvSpoolHandle AddHandle(HandleState state)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QvSpoolHandle handle = m_next;
        m_next += 4;
        m_handles.emplace(handle, std::move(state));
        return handle;
    }

    // The state of a printer handle.
    DWORD PrinterHandleState(QvSpoolHandle handle, HandleState* state)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_handles.find(handle);
        // Server handles and Xcv handles both have an empty printer name, so this one test refuses
        // both.
        if (it == m_handles.end() || it->second.printer.empty())
            return ERROR_INVALID_HANDLE;
        *state = it->second;
        return ERROR_SUCCESS;
    }

    // The state of a printer handle and its printer as it is now.
    DWORD PrinterHandle(QvSpoolHandle handle, HandleState* state, QvPrinterState* printer)
    {
        // The handle's state and the settings are snapshots taken one after the other, with no
        // lock held on return. A method that goes on to change the handle must look it up again,
        // as StartDoc does.
        if (DWORD rc = PrinterHandleState(handle, state); rc != ERROR_SUCCESS)
            return rc;
        return ReadPrinter(state->printer, printer) ? ERROR_SUCCESS : ERROR_PRINTER_DELETED;
    }

    // Turns a handle and a data key name into a registry path, and is where the right for printer
    // data is tested. With needed at 0 the test passes for each printer handle.
    DWORD DataKey(QvSpoolHandle handle, const std::string& keyName, ACCESS_MASK needed, std::string* path)
    {
        HandleState state;
        if (DWORD rc = PrinterHandleState(handle, &state); rc != ERROR_SUCCESS)
            return rc;
        // The printer's data need only its key, not its settings read whole.
        Key printerKey;
        if (!ValidPrinterName(state.printer)
            || printerKey.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(state.printer)) != ERROR_SUCCESS)
            return ERROR_PRINTER_DELETED;
        if ((state.granted & needed) != needed)
            return ERROR_ACCESS_DENIED;
        // For the printer Office an empty name gives Printers\Office\PrinterDriverData, and "A\B"
        // gives Printers\Office\A\B. ValidDataKey comes first, so the path has no empty component.
        if (!keyName.empty() && !ValidDataKey(keyName))
            return ERROR_INVALID_PARAMETER;
        *path = PrinterKeyPath(state.printer) + "\\" + (keyName.empty() ? std::string(kPlainDataKey) : keyName);
        return ERROR_SUCCESS;
    }

    // The registry has no rename here, so the tree is copied and the old one deleted. The copy
    // still holds the old "Name" value, which SetPrinterInfo overwrites when it writes the
    // settings afterwards.
    DWORD Rename(const std::string& from, const std::string& to)
    {
        Key target;
        bool created = false;
        // Creating the key claims the new name. If it was there already, it belongs to another
        // printer and must not be touched.
        if (LONG rc = target.Create(HKEY_LOCAL_MACHINE, PrinterKeyPath(to), &created); rc != ERROR_SUCCESS)
            return (DWORD)rc;
        target.Close();
        if (!created)
            return ERROR_PRINTER_ALREADY_EXISTS;
        if (LONG rc = CopyTree(HKEY_LOCAL_MACHINE, PrinterKeyPath(from), PrinterKeyPath(to)); rc != ERROR_SUCCESS) {
            // The source hasn't been changed up to here, so removing the partial copy brings back
            // the state before the call.
            QvDeleteKeyTree(HKEY_LOCAL_MACHINE, PrinterKeyPath(to));
            return (DWORD)rc;
        }
        QvDeleteKeyTree(HKEY_LOCAL_MACHINE, PrinterKeyPath(from));
        // Fetched before the lock is taken, as Machine locks m_mutex itself.
        std::shared_ptr<MachineState> machine = Machine();
        std::lock_guard<std::mutex> lock(m_mutex);
        // Open handles follow the printer to its new name. The jobs are renamed under the same
        // lock, so a handle and its jobs don't disagree about the printer.
        for (auto& [id, state] : m_handles)
            if (SameText(state.printer, from))
                state.printer = to;
        machine->queue->RenamePrinter(from, to);
        return ERROR_SUCCESS;
    }

    // The engine of the current machine folder, started on first use: the
    // built-in monitors, those the registry names, and the jobs of the spool
    // files, each queued job on its port's worker.
    std::shared_ptr<MachineState> Machine()
    {
        // On a worker's thread this is set, and the folder isn't compared. An old worker so can't
        // start or stop an engine by calling in.
        if (t_workerMachine)
            return t_workerMachine;
        const std::string dir = QvMachineDir();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_machine && m_machine->dir == dir)
                return m_machine;
        }
        std::shared_ptr<MachineState> old;
        // old receives the engine that was replaced, if there was one. It is stopped after Start
        // has released both locks.
        std::shared_ptr<MachineState> machine = Start(dir, &old);
        // A worker of the old engine may still call in while it is stopped.
        Stop(old);
        return machine;
    }

    // Builds the new engine off to the side under m_startMutex and publishes it at the end.
    // m_mutex is taken just for short steps in between, because loading monitors takes it as well
    // and runs their code.
    std::shared_ptr<MachineState> Start(const std::string& dir, std::shared_ptr<MachineState>* old)
    {
        std::lock_guard<std::mutex> start(m_startMutex);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Tested again, as two threads may both have missed the engine in Machine. The second
            // waits at m_startMutex and then finds what the first one built, with old left null.
            if (m_machine && m_machine->dir == dir)
                return m_machine;
            // Handles belong to the machine folder they were opened on.
            if (m_machine)
                m_handles.clear();
            *old = std::move(m_machine);
        }
        auto machine = std::make_shared<MachineState>();
        machine->dir = dir;
        const std::string spoolDir = QvHostPath(kSpoolFolder);
        // Makes the folders from the top down, as mkdir makes one level at a time. For "/a/b" the
        // first round makes "/a" and the second "/a/b", where no slash is left and the loop ends.
        // Folders that exist already make mkdir fail harmlessly.
        for (std::string path = spoolDir, made;;) {
            size_t slash = path.find('/', made.size() + 1);
            made = path.substr(0, slash);
            ::mkdir(made.c_str(), 0700);
            if (slash == std::string::npos)
                break;
        }
        // What a monitor asks from a worker's thread goes to the worker's engine.
        QvJobQueue::Host& host = *this;
        // The queue is given m_mutex itself, so its jobs and the handle table are guarded by one
        // lock.
        machine->queue = std::make_unique<QvJobQueue>(host, m_mutex, spoolDir,
                                                      [engine = std::weak_ptr<MachineState>(machine)] {
                                                          // The engine owns the queue and the queue keeps this
                                                          // function, so a strong pointer here would be a
                                                          // cycle that never frees the engine. The worker's
                                                          // own thread variable does hold a strong one while
                                                          // the thread runs.
                                                          t_workerMachine = engine.lock();
                                                      });
        const std::pair<const char*, const char*> builtins[] = {{kLocalMonitor, "localspl.dll"},
                                                               {kTcpMonitor, "tcpmon.dll"}};
        // The built-ins come first and are marked as tried even when they fail, so a registry key
        // of the same name doesn't load a second monitor. The engine isn't published yet, so its
        // lists need no lock here.
        for (const auto& [name, driver] : builtins) {
            DWORD error = 0;
            if (auto monitor = QvMonitor::Load(name, driver, &error))
                machine->monitors.push_back(std::move(monitor));
            machine->tried.insert(QvUpperText(name));
        }
        LoadRegisteredMonitors(*machine);
        // Reload comes after the monitors are loaded, since the jobs print through their ports.
        // StartQueued comes after m_machine is set and under the same lock, so no other call sees
        // the engine published with its queued jobs not yet started.
        machine->queue->Reload();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_machine = machine;
        machine->queue->StartQueued();
        return machine;
    }

    // Ends the workers (each after its current call into the monitor), closes
    // their ports and unloads the monitors.
    void Stop(std::shared_ptr<MachineState> machine)
    {
        if (!machine)
            return;
        // The queue must stop before the list is cleared, as its workers call into the monitors. A
        // monitor that an Xcv channel still holds is unloaded later, when the channel goes.
        machine->queue->Stop();
        machine->monitors.clear();
    }

    // Registry monitors not yet tried, as another process may have added one.
    void LoadRegisteredMonitors(MachineState& machine)
    {
        Key monitors;
        if (monitors.Open(HKEY_LOCAL_MACHINE, kMonitorsKey) != ERROR_SUCCESS)
            return;
        for (const std::string& name : monitors.SubKeys()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // insert reports false in second for a name already there. Marking the name before
                // loading keeps two threads from loading the same monitor, and the lock is gone
                // again before the module's code runs.
                if (!machine.tried.insert(QvUpperText(name)).second)
                    continue;
            }
            Key key;
            if (key.Open(HKEY_LOCAL_MACHINE, std::string(kMonitorsKey) + "\\" + name) != ERROR_SUCCESS)
                continue;
            DWORD error = 0;
            std::shared_ptr<QvMonitor> monitor = QvMonitor::Load(name, key.Text("Driver"), &error);
            if (monitor) {
                std::lock_guard<std::mutex> lock(m_mutex);
                machine.monitors.push_back(std::move(monitor));
            }
        }
    }

    // Looks for newly registered monitors and then returns a copy of the list. The shared pointers
    // in the copy let the caller use the monitors without the lock.
    std::vector<std::shared_ptr<QvMonitor>> Monitors()
    {
        std::shared_ptr<MachineState> machine = Machine();
        LoadRegisteredMonitors(*machine);
        std::lock_guard<std::mutex> lock(m_mutex);
        return machine->monitors;
    }

    // Compares with the name the loaded monitor gives for itself. Null means that it isn't
    // installed or that its load failed.
    std::shared_ptr<QvMonitor> FindMonitor(const std::string& name)
    {
        for (auto& monitor : Monitors())
            if (QvSameText(monitor->Name(), name))
                return monitor;
        return nullptr;
    }

    // The monitor that lists the port now.
    std::shared_ptr<QvMonitor> PortMonitor(const std::string& port, std::string* exactName = nullptr) override
    {
        // Asks each monitor in load order, so the built-in ones come first and win when two list
        // the same port. A monitor that can't list its ports is passed over.
        for (auto& monitor : Monitors()) {
            std::vector<QvPortState> ports;
            if (monitor->ListPorts(&ports) != ERROR_SUCCESS)
                continue;
            for (const QvPortState& p : ports)
                if (QvSameText(p.portName, port)) {
                    if (exactName)
                        *exactName = p.portName;
                    return monitor;
                }
        }
        return nullptr;
    }

    // The ports of every monitor, asked of each at the call.
    std::vector<QvPortState> Ports()
    {
        std::vector<QvPortState> ports;
        for (auto& monitor : Monitors()) {
            std::vector<QvPortState> own;
            if (monitor->ListPorts(&own) != ERROR_SUCCESS)
                continue;
            for (QvPortState& port : own) {
                // A monitor may leave its own name out of the port, so it is filled in for the
                // callers.
                if (port.monitorName.empty())
                    port.monitorName = monitor->Name();
                ports.push_back(std::move(port));
            }
        }
        return ports;
    }

    // Works the right out from the server's descriptor at each call, so a change to it counts at
    // once.
    bool IsAdministrator(const std::string& account)
    {
        return (QvGrantedRights(ServerSecurity(), AccountSid(account), true) & SERVER_ACCESS_ADMINISTER) != 0;
    }

    // Serves the queue through the Host interface. Inside the class this name hides the free
    // function, so the leading "::" is needed; without it the method would call itself.
    bool ReadPrinter(const std::string& keyName, QvPrinterState* printer) override
    {
        return ::ReadPrinter(keyName, printer);
    }

    DWORD RetryInterval(const std::string& printerName) override
    {
        Key key;
        if (key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(printerName)) == ERROR_SUCCESS) {
            QvPrinterValue value;
            // A value of another type is ignored and the default used. A stored 0 is a real
            // setting and is returned as 0.
            if (key.Read("txTimeout", &value) && value.type == REG_DWORD)
                return key.Dword("txTimeout");
        }
        return kDefaultRetryMs;
    }

    bool JobPrintable(const std::string& keyName, const std::vector<BYTE>& devMode, std::string* reason) override
    {
        QvPrinterState printer;
        QvDriverState driver;
        std::string directory;
        // The driver is asked only when the printer has the ENABLE_DEVQ attribute and the driver
        // and its folder are found. In the other cases the job counts as printable, so a missing
        // driver doesn't hold it back.
        if (!::ReadPrinter(keyName, &printer) || !(printer.attributes & PRINTER_ATTRIBUTE_ENABLE_DEVQ)
            || m_drivers.Get("", printer.driverName, &driver) != ERROR_SUCCESS
            || m_drivers.Directory("", &directory) != ERROR_SUCCESS)
            return true;
        return QvJobPrintable(directory, driver, printer.printerName, devMode, reason);
    }

    // The job of a printer handle, with the lock held.
    QvJob* HandleJob(MachineState& machine, QvSpoolHandle handle, DWORD* error)
    {
        // Returns a pointer into the queue, good only while the caller keeps holding m_mutex. On
        // null, error says why.
        auto it = m_handles.find(handle);
        if (it == m_handles.end() || it->second.printer.empty()) {
            *error = ERROR_INVALID_HANDLE;
            return nullptr;
        }
        // Null both when no document was started and when the queue no longer has the job, for
        // instance after a purge. The caller gets ERROR_SPL_NO_STARTDOC in both cases.
        QvJob* job = it->second.job ? machine.queue->Find(it->second.job) : nullptr;
        if (!job)
            *error = ERROR_SPL_NO_STARTDOC;
        return job;
    }

    // Calls visit for each job of the handle's printer in queue order, with its
    // position and the printer as it is at the call, read once however many
    // jobs it has; visit returns false to stop.
    template <typename Visit>
    DWORD VisitJobs(QvSpoolHandle handle, Visit visit)
    {
        std::shared_ptr<MachineState> machine = Machine();
        HandleState state;
        QvPrinterState printer;
        if (DWORD rc = PrinterHandle(handle, &state, &printer); rc != ERROR_SUCCESS)
            return rc;
        // Held during the visits, so visit must not call a method that locks m_mutex.
        // PrinterHandle does so itself and therefore runs before.
        std::lock_guard<std::mutex> lock(m_mutex);
        DWORD position = 0;
        for (auto& [id, job] : machine->queue->Jobs()) {
            if (!QvSameText(job.printer, state.printer))
                continue;
            // The position counts this printer's jobs alone. With jobs 4 and 6 on Office and 5 on
            // another printer, Office sees 4 at position 1 and 6 at position 2.
            if (!visit(id, job, ++position, printer))
                break;
        }
        return ERROR_SUCCESS;
    }

    // Starts from the stored job information and fills in what belongs to the printer from its
    // present settings, so a changed driver or name shows in jobs queued earlier. The account that
    // printed serves both as user and as the one to notify.
    QvJobState JobView(const QvJob& job, DWORD position, const QvPrinterState& printer)
    {
        QvJobState view = job.info;
        view.printerName = printer.printerName;
        view.driverName = printer.driverName;
        view.printProcessor = printer.printProcessor;
        view.parameters = printer.parameters;
        view.userName = job.account;
        view.notifyName = job.account;
        view.position = position;
        return view;
    }

    // Lets one thread at a time start or restart the engine. Where both are needed it is locked
    // before m_mutex, and the reverse order could deadlock.
    std::mutex m_startMutex;
    // Null before the first use and after Restart. Callers hold their own shared pointer, so an
    // engine replaced during a call lives until that call is done with it.
    std::shared_ptr<MachineState> m_machine;
    std::mutex m_mutex;
    // Belongs to the current machine folder, so it is emptied when Start replaces an engine and
    // when Restart runs.
    std::map<QvSpoolHandle, HandleState> m_handles;
    QvDriverStore m_drivers;
    QvFormStore m_forms;
    QvSpoolHandle m_next = 0x1000;
};

} // namespace

namespace {

// C++ runs the initializer of a local static once, even when several threads arrive together, so
// the process has a single spooler and a single handle table.
LocalSpooler& Spooler()
{
    // Never destroyed: printer handles may still be closed by destructors
    // that run at exit.
    static LocalSpooler* spooler = [] {
        // The spooler's own module, which the code it runs finds by name.
        LoadLibraryA("spoolss.dll");
        return new LocalSpooler;
    }();
    return *spooler;
}

} // namespace

// Creates the object but starts no engine. That waits for the first call that goes through
// Machine.
QvSpoolerEngine& QvLocalSpooler()
{
    return Spooler();
}

// Without a running engine this does little: Restart finds no engine and Stop returns at once on
// null.
void QvRestartSpooler()
{
    Spooler().Restart();
}
