// The spooler engine over the machine's registry, at the key paths Windows
// uses, so every process of the machine sees the same printers. Handles live
// in the engine of the process that opened them.
#include <map>
#include <mutex>

#include "platform/registry/WinReg.h"
#include "platform/spooler/internal/PrinterAccess.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Account.h"
#include "platform/win32/Machine.h"

namespace {

const char kPrintKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print";
const char kPrintersKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
const char kMonitorsKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
const char kDriversKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3";
const char kUserDevicesParent[] = "\\Software\\Microsoft\\Windows NT\\CurrentVersion";
const char kPlainDataKey[] = "PrinterDriverData";
const char kLocalMonitor[] = "Local Port";
const char* const kLocalPorts[] = {"LPT1:", "LPT2:", "LPT3:", "COM1:", "COM2:", "COM3:", "COM4:", "FILE:", "nul:"};
// The longest printer name the spooler accepts.
const size_t kMaxPrinterName = 220;

bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = (char)(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = (char)(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

class Key
{
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { Close(); }

    LONG Open(HKEY root, const std::string& path, REGSAM access = KEY_READ)
    {
        Close();
        return RegOpenKeyExA(root, path.c_str(), 0, access, &m_key);
    }
    LONG Create(HKEY root, const std::string& path, bool* created = nullptr)
    {
        Close();
        DWORD disposition = 0;
        LONG rc = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                  &m_key, &disposition);
        if (created)
            *created = disposition == REG_CREATED_NEW_KEY;
        return rc;
    }
    void Close()
    {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
    }
    HKEY Get() const { return m_key; }

    bool Read(const char* name, QvPrinterValue* value) const
    {
        DWORD size = 0;
        if (RegQueryValueExA(m_key, name, nullptr, &value->type, nullptr, &size) != ERROR_SUCCESS)
            return false;
        value->data.resize(size);
        if (RegQueryValueExA(m_key, name, nullptr, &value->type, value->data.data(), &size) != ERROR_SUCCESS)
            return false;
        value->data.resize(size);
        return true;
    }
    std::string Text(const char* name) const
    {
        QvPrinterValue value;
        if (!Read(name, &value) || (value.type != REG_SZ && value.type != REG_EXPAND_SZ))
            return {};
        std::string text(value.data.begin(), value.data.end());
        return text.substr(0, text.find('\0'));
    }
    DWORD Dword(const char* name) const
    {
        QvPrinterValue value;
        if (!Read(name, &value) || value.type != REG_DWORD || value.data.size() != 4)
            return 0;
        return (DWORD)value.data[0] | (DWORD)value.data[1] << 8 | (DWORD)value.data[2] << 16
            | (DWORD)value.data[3] << 24;
    }
    QvBytes Binary(const char* name) const
    {
        QvPrinterValue value;
        if (!Read(name, &value) || value.type != REG_BINARY)
            return {};
        return value.data;
    }
    LONG SetText(const char* name, const std::string& text)
    {
        return RegSetValueExA(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              (DWORD)text.size() + 1);
    }
    LONG SetDword(const char* name, DWORD value)
    {
        return RegSetValueExA(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    }
    LONG SetBinary(const char* name, const QvBytes& data)
    {
        return RegSetValueExA(m_key, name, 0, REG_BINARY, data.data(), (DWORD)data.size());
    }

    std::vector<std::string> SubKeys() const
    {
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD length = sizeof(name);
            if (RegEnumKeyExA(m_key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.emplace_back(name, length);
        }
        return names;
    }

private:
    HKEY m_key = nullptr;
};

std::string PrinterKeyPath(const std::string& name)
{
    return std::string(kPrintersKey) + "\\" + name;
}

LONG DeleteTree(HKEY root, const std::string& path)
{
    {
        Key key;
        if (LONG rc = key.Open(root, path, KEY_ALL_ACCESS); rc != ERROR_SUCCESS)
            return rc;
        for (const std::string& sub : key.SubKeys())
            DeleteTree(root, path + "\\" + sub);
    }
    return RegDeleteKeyA(root, path.c_str());
}

LONG CopyTree(HKEY root, const std::string& from, const std::string& to)
{
    Key source, target;
    if (LONG rc = source.Open(root, from); rc != ERROR_SUCCESS)
        return rc;
    if (LONG rc = target.Create(root, to); rc != ERROR_SUCCESS)
        return rc;
    for (DWORD i = 0;; ++i) {
        char name[16384];
        DWORD nameLength = sizeof(name);
        DWORD type = 0, size = 0;
        if (RegEnumValueA(source.Get(), i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        QvPrinterValue value;
        if (!source.Read(name, &value))
            continue;
        if (LONG rc = RegSetValueExA(target.Get(), name, 0, value.type, value.data.data(), (DWORD)value.data.size());
            rc != ERROR_SUCCESS)
            return rc;
    }
    for (const std::string& sub : source.SubKeys())
        if (LONG rc = CopyTree(root, from + "\\" + sub, to + "\\" + sub); rc != ERROR_SUCCESS)
            return rc;
    return ERROR_SUCCESS;
}

bool ValidPrinterName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxPrinterName && name.find_first_of("\\,") == std::string::npos;
}

// A key name below the printer's key: components separated by "\", none empty.
bool ValidDataKey(const std::string& name)
{
    if (name.empty() || name.front() == '\\' || name.back() == '\\')
        return false;
    return name.find("\\\\") == std::string::npos;
}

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

std::string UserDevicesKey(const std::string& account, const char* leaf)
{
    return QvAccountSid(account) + kUserDevicesParent + "\\" + leaf;
}

bool ReadPrinter(const std::string& name, QvPrinterState* printer)
{
    Key key;
    if (!ValidPrinterName(name) || key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(name)) != ERROR_SUCCESS)
        return false;
    printer->printerName = key.Text("Name");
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
    printer->jobs = 0;
    printer->averagePPM = 0;
    return true;
}

LONG WritePrinter(Key& key, const QvPrinterState& printer)
{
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
    return key.SetBinary("Security", printer.security);
}

// What a new or changed printer must name: a port that exists and a
// registered driver. The print processor and data type fall back to the
// spooler's own.
DWORD CheckSettings(QvPrinterState* printer, const std::vector<QvPortState>& ports)
{
    bool portFound = false;
    for (const QvPortState& port : ports)
        if (SameText(port.portName, printer->portName)) {
            printer->portName = port.portName;
            portFound = true;
            break;
        }
    if (!portFound)
        return ERROR_UNKNOWN_PORT;
    Key driver;
    if (printer->driverName.empty() || printer->driverName.find('\\') != std::string::npos
        || driver.Open(HKEY_LOCAL_MACHINE, std::string(kDriversKey) + "\\" + printer->driverName) != ERROR_SUCCESS)
        return ERROR_UNKNOWN_PRINTER_DRIVER;
    if (printer->priority > MAX_PRIORITY || printer->defaultPriority > MAX_PRIORITY)
        return ERROR_INVALID_PRIORITY;
    if (printer->priority == NO_PRIORITY)
        printer->priority = DEF_PRIORITY;
    if (printer->printProcessor.empty())
        printer->printProcessor = "winprint";
    if (printer->datatype.empty())
        printer->datatype = "RAW";
    return ERROR_SUCCESS;
}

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

struct HandleState {
    std::string account;
    QvBytes sid;
    std::string printer;  // key name; empty for the server
    ACCESS_MASK granted = 0;
};

class LocalSpooler : public QvSpoolerEngine
{
public:
    DWORD Open(const std::string& account, const std::string& printerName, ACCESS_MASK desired,
               QvSpoolHandle* handle) override
    {
        std::string name = printerName;
        if (name.compare(0, 2, "\\\\") == 0) {
            size_t end = name.find('\\', 2);
            if (!SameText(name.substr(2, end == std::string::npos ? std::string::npos : end - 2), QvComputerName()))
                return ERROR_INVALID_PRINTER_NAME;
            name = end == std::string::npos ? std::string() : name.substr(end + 1);
        }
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
        if (desired == 0)
            desired = server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
        desired = QvMapSpoolerRights(desired, server);
        ACCESS_MASK granted = QvGrantedRights(security, state.sid, server);
        if ((desired & ~granted) != 0)
            return ERROR_ACCESS_DENIED;
        state.granted = desired;
        *handle = AddHandle(std::move(state));
        return ERROR_SUCCESS;
    }

    DWORD Close(QvSpoolHandle handle) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_handles.erase(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    }

    DWORD GetPrinterInfo(QvSpoolHandle handle, DWORD level, QvPrinterState* printer) override
    {
        HandleState state;
        if (DWORD rc = PrinterHandle(handle, &state, printer); rc != ERROR_SUCCESS)
            return rc;
        const bool readControl = (state.granted & READ_CONTROL) != 0;
        if (level == 3 && !readControl)
            return ERROR_ACCESS_DENIED;
        if (!readControl)
            printer->security.clear();
        return ERROR_SUCCESS;
    }

    DWORD SetPrinterInfo(QvSpoolHandle handle, DWORD level, const QvPrinterState& change) override
    {
        HandleState state;
        QvPrinterState printer;
        if (DWORD rc = PrinterHandle(handle, &state, &printer); rc != ERROR_SUCCESS)
            return rc;
        if (level == 2 && !(state.granted & PRINTER_ACCESS_ADMINISTER))
            return ERROR_ACCESS_DENIED;
        if (!change.security.empty()) {
            bool ownerChanged = false;
            QvBytes merged = QvMergeSecurity(printer.security, change.security, &ownerChanged);
            if (merged.empty())
                return ERROR_INVALID_SECURITY_DESCR;
            ACCESS_MASK needed = WRITE_DAC | (ownerChanged ? WRITE_OWNER : 0);
            if ((state.granted & needed) != needed)
                return ERROR_ACCESS_DENIED;
            printer.security = merged;
        } else if (level == 3) {
            return ERROR_INVALID_SECURITY_DESCR;
        }
        std::string keyName = state.printer;
        if (level == 2) {
            QvPrinterState next = change;
            next.security = printer.security;
            next.status = printer.status;
            next.attributes = (next.attributes | PRINTER_ATTRIBUTE_LOCAL) & ~PRINTER_ATTRIBUTE_NETWORK;
            if (!ValidPrinterName(next.printerName))
                return ERROR_INVALID_PRINTER_NAME;
            if (DWORD rc = CheckSettings(&next, Ports()); rc != ERROR_SUCCESS)
                return rc;
            if (!SameText(next.printerName, state.printer)) {
                if (DWORD rc = Rename(state.printer, next.printerName); rc != ERROR_SUCCESS)
                    return rc;
                keyName = next.printerName;
            }
            printer = next;
        }
        Key key;
        if (key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(keyName), KEY_ALL_ACCESS) != ERROR_SUCCESS)
            return ERROR_PRINTER_DELETED;
        return (DWORD)WritePrinter(key, printer);
    }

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
        if (printersKey.Open(HKEY_LOCAL_MACHINE, kPrintersKey) != ERROR_SUCCESS)
            return ERROR_SUCCESS;
        for (const std::string& name : printersKey.SubKeys()) {
            QvPrinterState printer;
            if (!ReadPrinter(name, &printer))
                continue;
            if ((flags & PRINTER_ENUM_SHARED) && !(printer.attributes & PRINTER_ATTRIBUTE_SHARED))
                continue;
            if (!(QvGrantedRights(printer.security, sid, false) & READ_CONTROL))
                printer.security.clear();
            printers->push_back(std::move(printer));
        }
        return ERROR_SUCCESS;
    }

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
        if (ReadPrinter(printer.printerName, &existing))
            return ERROR_PRINTER_ALREADY_EXISTS;
        if (DWORD rc = CheckSettings(&printer, Ports()); rc != ERROR_SUCCESS)
            return rc;
        if (printer.security.empty())
            printer.security = QvDefaultPrinterSecurity(state.sid);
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
            key.Close();
            DeleteTree(HKEY_LOCAL_MACHINE, PrinterKeyPath(printer.printerName));
            return (DWORD)rc;
        }
        state.printer = printer.printerName;
        state.granted = PRINTER_ALL_ACCESS;
        *handle = AddHandle(std::move(state));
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
        LONG rc = DeleteTree(HKEY_LOCAL_MACHINE, PrinterKeyPath(state.printer));
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_PRINTER_DELETED : (DWORD)rc;
    }

    DWORD EnumPortInfo(const std::string& account, std::vector<QvPortState>* ports) override
    {
        *ports = Ports();
        return ERROR_SUCCESS;
    }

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
        return (DWORD)RegDeleteValueA(key.Get(), valueName.c_str());
    }

    DWORD GetDefault(const std::string& account, std::string* printerName) override
    {
        Key key;
        if (key.Open(HKEY_USERS, UserDevicesKey(account, "Windows")) != ERROR_SUCCESS)
            return ERROR_FILE_NOT_FOUND;
        std::string device = key.Text("Device");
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
        Key windows, devices, printerPorts;
        if (LONG rc = windows.Create(HKEY_USERS, UserDevicesKey(account, "Windows")); rc != ERROR_SUCCESS)
            return (DWORD)rc;
        if (LONG rc = devices.Create(HKEY_USERS, UserDevicesKey(account, "Devices")); rc != ERROR_SUCCESS)
            return (DWORD)rc;
        if (LONG rc = printerPorts.Create(HKEY_USERS, UserDevicesKey(account, "PrinterPorts")); rc != ERROR_SUCCESS)
            return (DWORD)rc;
        const std::string device = "winspool," + printer.portName;
        devices.SetText(printer.printerName.c_str(), device);
        printerPorts.SetText(printer.printerName.c_str(), device + ",15,45");
        return (DWORD)windows.SetText("Device", printer.printerName + "," + device);
    }

private:
    QvSpoolHandle AddHandle(HandleState state)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QvSpoolHandle handle = m_next;
        m_next += 4;
        m_handles.emplace(handle, std::move(state));
        return handle;
    }

    // The state of a printer handle and its printer as it is now.
    DWORD PrinterHandle(QvSpoolHandle handle, HandleState* state, QvPrinterState* printer)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_handles.find(handle);
            if (it == m_handles.end() || it->second.printer.empty())
                return ERROR_INVALID_HANDLE;
            *state = it->second;
        }
        return ReadPrinter(state->printer, printer) ? ERROR_SUCCESS : ERROR_PRINTER_DELETED;
    }

    DWORD DataKey(QvSpoolHandle handle, const std::string& keyName, ACCESS_MASK needed, std::string* path)
    {
        HandleState state;
        QvPrinterState printer;
        if (DWORD rc = PrinterHandle(handle, &state, &printer); rc != ERROR_SUCCESS)
            return rc;
        if ((state.granted & needed) != needed)
            return ERROR_ACCESS_DENIED;
        if (!keyName.empty() && !ValidDataKey(keyName))
            return ERROR_INVALID_PARAMETER;
        *path = PrinterKeyPath(state.printer) + "\\" + (keyName.empty() ? std::string(kPlainDataKey) : keyName);
        return ERROR_SUCCESS;
    }

    DWORD Rename(const std::string& from, const std::string& to)
    {
        Key target;
        bool created = false;
        if (LONG rc = target.Create(HKEY_LOCAL_MACHINE, PrinterKeyPath(to), &created); rc != ERROR_SUCCESS)
            return (DWORD)rc;
        target.Close();
        if (!created)
            return ERROR_PRINTER_ALREADY_EXISTS;
        if (LONG rc = CopyTree(HKEY_LOCAL_MACHINE, PrinterKeyPath(from), PrinterKeyPath(to)); rc != ERROR_SUCCESS) {
            DeleteTree(HKEY_LOCAL_MACHINE, PrinterKeyPath(to));
            return (DWORD)rc;
        }
        DeleteTree(HKEY_LOCAL_MACHINE, PrinterKeyPath(from));
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [id, state] : m_handles)
            if (SameText(state.printer, from))
                state.printer = to;
        return ERROR_SUCCESS;
    }

    // The local ports, then each registered monitor's: until monitors are
    // loaded, the ports a monitor keeps under its key, whose names write "\"
    // as ",".
    static std::vector<QvPortState> Ports()
    {
        std::vector<QvPortState> ports;
        for (const char* name : kLocalPorts)
            ports.push_back({name, kLocalMonitor, kLocalMonitor, PORT_TYPE_WRITE});
        Key monitors;
        if (monitors.Open(HKEY_LOCAL_MACHINE, kMonitorsKey) != ERROR_SUCCESS)
            return ports;
        for (const std::string& monitor : monitors.SubKeys()) {
            if (SameText(monitor, kLocalMonitor))
                continue;
            Key portsKey;
            if (portsKey.Open(HKEY_LOCAL_MACHINE, std::string(kMonitorsKey) + "\\" + monitor + "\\Ports")
                != ERROR_SUCCESS)
                continue;
            for (std::string name : portsKey.SubKeys()) {
                Key port;
                std::string description;
                if (port.Open(portsKey.Get(), name) == ERROR_SUCCESS)
                    description = port.Text("Description");
                for (char& c : name)
                    if (c == ',')
                        c = '\\';
                ports.push_back({name, monitor, description.empty() ? monitor : description, PORT_TYPE_WRITE});
            }
        }
        return ports;
    }

    std::mutex m_mutex;
    std::map<QvSpoolHandle, HandleState> m_handles;
    QvSpoolHandle m_next = 0x1000;
};

} // namespace

QvSpoolerEngine& QvSpooler()
{
    // Never destroyed: printer handles may still be closed by destructors
    // that run at exit.
    static LocalSpooler* spooler = new LocalSpooler;
    return *spooler;
}
