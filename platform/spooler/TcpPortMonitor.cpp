// The Standard TCP/IP Port monitor behind the same MONITOR2 table a module
// gives: ports kept under the monitor's key (Ports\<name> with HostName,
// PortNumber, Protocol and the other values Windows keeps), added, deleted and
// read through the published Xcv records, and raw printing: one connection
// per job, the data as it comes, the sending side shut at the end of the job.
// The connection and each send wait for a silent printer in short steps, and
// between them ask the spooler whether the job is still to be printed, so
// that a cancel, a restart or the spooler's stop ends them however long the
// printer stays silent; a cancelled job's connection is reset, which drops
// the bytes the printer has not yet read.
// Where it differs from Windows: LPR and SNMP are not carried out (their
// settings are kept), and no user-interface module is offered. Like a
// Windows monitor it works through Winsock, started when it is initialised.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/spooler/TcpXcv.h"
#include "platform/spooler/WinSpool.h"
#include "platform/spooler/internal/BuiltinMonitor.h"
#include "platform/spooler/internal/Monitor.h"
#include "platform/spooler/internal/WideText.h"
#include "platform/winsock/WinSock.h"

namespace {

const char kMonitor[] = "Standard TCP/IP Port";
// How long the end of a job waits for the printer to close its side.
const int kCloseWaitMs = 10000;
// How long a send waits for a printer that takes no byte before WritePort
// fails with WSAETIMEDOUT and the job shows in error: longer than a busy
// printer stays silent while it renders a heavy page or warms up, so that a
// slow printer still gets its jobs whole; the spooler offers the data again.
const auto kSendTimeout = std::chrono::seconds(90);
// How long a connection to a printer that does not answer is tried: as long
// as Windows' own TCP tries one (a SYN and two retries, given 3, 6 and 12 s);
// the spooler tries the job again after the printer's transmission retry.
const auto kConnectTimeout = std::chrono::seconds(21);
// How often a wait for the printer looks whether its job is still wanted.
const int kJobCheckMs = 200;

struct PortConfig {
    std::string host;
    std::string address;
    std::string community;
    std::string queue;
    DWORD protocol = PROTOCOL_RAWTCP_TYPE;
    DWORD version = 1;
    DWORD portNumber = 9100;
    DWORD doubleSpool = 0;
    DWORD snmpEnabled = 0;
    DWORD snmpIndex = 1;
};

struct TcpPort {
    HKEY root;
    std::string name;
    SOCKET socket = INVALID_SOCKET;
    // The job being sent, to see its cancel while the printer takes nothing.
    HANDLE printer = nullptr;
    DWORD job = 0;
    bool abandoned = false;
};

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL FailSocket()
{
    int error = WSAGetLastError();
    return Fail(error ? (DWORD)error : ERROR_GEN_FAILURE);
}

HKEY Root(HANDLE monitor)
{
    return (HKEY) static_cast<PMONITORINIT>(monitor)->hckRegistryRoot;
}

std::string PortKey(const std::string& name)
{
    std::string key = "Ports\\";
    for (char c : name)
        key += c == '\\' ? ',' : c;
    return key;
}

std::string Text(HKEY key, const char* name)
{
    char data[1024] = {};
    DWORD size = sizeof(data) - 1, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size) != ERROR_SUCCESS
        || type != REG_SZ)
        return {};
    return std::string(data, strnlen(data, size));
}

DWORD Number(HKEY key, const char* name, DWORD fallback)
{
    DWORD value = 0, size = sizeof(value), type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS
        || type != REG_DWORD)
        return fallback;
    return value;
}

// The port's configuration; ERROR_UNKNOWN_PORT when it has none.
DWORD ReadConfig(HKEY root, const std::string& name, PortConfig* config)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, PortKey(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ERROR_UNKNOWN_PORT;
    config->host = Text(key, "HostName");
    config->address = Text(key, "IPAddress");
    config->community = Text(key, "SNMP Community");
    config->queue = Text(key, "Queue");
    config->protocol = Number(key, "Protocol", PROTOCOL_RAWTCP_TYPE);
    config->version = Number(key, "Version", 1);
    config->portNumber = Number(key, "PortNumber", 9100);
    config->doubleSpool = Number(key, "Double Spool", 0);
    config->snmpEnabled = Number(key, "SNMP Enabled", 0);
    config->snmpIndex = Number(key, "SNMP Index", 1);
    RegCloseKey(key);
    return ERROR_SUCCESS;
}

DWORD WriteConfig(HKEY root, const std::string& name, const PortConfig& config)
{
    HKEY key = nullptr;
    if (LONG rc = RegCreateKeyExA(root, PortKey(name).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr);
        rc != ERROR_SUCCESS)
        return (DWORD)rc;
    const std::pair<const char*, const std::string*> texts[] = {
        {"HostName", &config.host}, {"IPAddress", &config.address}, {"SNMP Community", &config.community},
        {"Queue", &config.queue}};
    const std::pair<const char*, DWORD> numbers[] = {
        {"Protocol", config.protocol}, {"Version", config.version}, {"PortNumber", config.portNumber},
        {"Double Spool", config.doubleSpool}, {"SNMP Enabled", config.snmpEnabled},
        {"SNMP Index", config.snmpIndex}};
    LONG rc = ERROR_SUCCESS;
    for (const auto& [value, text] : texts)
        if (rc == ERROR_SUCCESS)
            rc = RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                                (DWORD)text->size() + 1);
    for (const auto& [value, number] : numbers)
        if (rc == ERROR_SUCCESS)
            rc = RegSetValueExA(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    RegCloseKey(key);
    return (DWORD)rc;
}

std::vector<QvPortState> Ports(HKEY root)
{
    std::vector<QvPortState> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, "Ports", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ports;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        std::string port(name, length);
        for (char& c : port)
            if (c == ',')
                c = '\\';
        ports.push_back({port, kMonitor, kMonitor, PORT_TYPE_WRITE | PORT_TYPE_READ});
    }
    RegCloseKey(key);
    return ports;
}

void CopyText(WCHAR* field, size_t units, const std::string& text)
{
    std::u16string wide = QvWide(text);
    size_t n = std::min(wide.size(), units - 1);
    std::memcpy(field, wide.data(), n * sizeof(WCHAR));
    field[n] = 0;
}

// Whether the spooler no longer wants the job sent: cancelled, deleted or
// restarted (as a stopping spooler shows the job it cuts short), or unknown
// to it, as its handles are once it has stopped. A port whose printer could
// not be opened for the job only times out.
bool JobAbandoned(TcpPort* port)
{
    if (port->abandoned || !port->printer)
        return port->abandoned;
    DWORD needed = 0;
    std::vector<BYTE> info;
    BOOL ok = GetJobW(port->printer, port->job, 1, nullptr, 0, &needed);
    if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        info.resize(needed);
        ok = GetJobW(port->printer, port->job, 1, info.data(), needed, &needed);
    }
    if (ok) {
        const DWORD status = reinterpret_cast<const JOB_INFO_1W*>(info.data())->Status;
        port->abandoned = (status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED | JOB_STATUS_RESTART)) != 0;
    } else {
        const DWORD error = GetLastError();
        port->abandoned =
            error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_HANDLE || error == ERROR_PRINTER_DELETED;
    }
    return port->abandoned;
}

void EndJob(TcpPort* port)
{
    if (port->socket != INVALID_SOCKET) {
        if (port->abandoned) {
            LINGER hard = {1, 0};
            setsockopt(port->socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof(hard));
        }
        closesocket(port->socket);
        port->socket = INVALID_SOCKET;
    }
    if (port->printer)
        ClosePrinter(port->printer);
    port->printer = nullptr;
    port->job = 0;
    port->abandoned = false;
}

BOOL WINAPI MonEnumPorts(HANDLE monitor, LPWSTR, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed,
                      LPDWORD returned)
{
    return QvPackMonitorPorts(Ports(Root(monitor)), level, ports, size, needed, returned);
}

BOOL WINAPI MonOpenPort(HANDLE monitor, LPWSTR name, PHANDLE handle)
{
    std::string port = QvNarrow(name);
    PortConfig config;
    if (DWORD rc = ReadConfig(Root(monitor), port, &config); rc != ERROR_SUCCESS)
        return Fail(rc);
    *handle = new TcpPort{Root(monitor), port};
    return TRUE;
}

// The socket connected and left not blocking, so that sends wait in WSAPoll,
// which a cancel can cut short, and not in send; else the error.
DWORD Connect(TcpPort* port, SOCKET s, const sockaddr* address, int length)
{
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0)
        return (DWORD)WSAGetLastError();
    if (connect(s, address, length) == 0)
        return ERROR_SUCCESS;
    if (WSAGetLastError() != WSAEWOULDBLOCK)
        return (DWORD)WSAGetLastError();
    const auto due = std::chrono::steady_clock::now() + kConnectTimeout;
    for (;;) {
        WSAPOLLFD p = {s, POLLWRNORM, 0};
        int ready = WSAPoll(&p, 1, kJobCheckMs);
        if (ready < 0)
            return (DWORD)WSAGetLastError();
        if (ready > 0) {
            int error = 0, size = sizeof(error);
            getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
            return (DWORD)error;
        }
        if (JobAbandoned(port))
            return ERROR_PRINT_CANCELLED;
        if (std::chrono::steady_clock::now() >= due)
            return WSAETIMEDOUT;
    }
}

BOOL WINAPI MonStartDocPort(HANDLE handle, LPWSTR printerName, DWORD jobId, DWORD, LPBYTE)
{
    auto* port = static_cast<TcpPort*>(handle);
    EndJob(port);
    PortConfig config;
    if (DWORD rc = ReadConfig(port->root, port->name, &config); rc != ERROR_SUCCESS)
        return Fail(rc);
    if (config.protocol != PROTOCOL_RAWTCP_TYPE)
        return Fail(ERROR_NOT_SUPPORTED);
    const std::string& host = config.host.empty() ? config.address : config.host;
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(config.portNumber);
    if (int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0 || !found)
        return Fail(rc ? (DWORD)rc : (DWORD)WSAHOST_NOT_FOUND);
    port->job = jobId;
    if (!OpenPrinterW(printerName, &port->printer, nullptr))
        port->printer = nullptr;
    DWORD error = WSAECONNREFUSED;
    for (addrinfo* a = found; a && port->socket == INVALID_SOCKET; a = a->ai_next) {
        SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET)
            continue;
        error = Connect(port, s, a->ai_addr, (int)a->ai_addrlen);
        if (error == ERROR_SUCCESS)
            port->socket = s;
        else
            closesocket(s);
        if (error == ERROR_PRINT_CANCELLED)
            break;
    }
    freeaddrinfo(found);
    if (port->socket == INVALID_SOCKET) {
        EndJob(port);
        return Fail(error);
    }
    return TRUE;
}

BOOL WINAPI MonWritePort(HANDLE handle, LPBYTE data, DWORD size, LPDWORD written)
{
    auto* port = static_cast<TcpPort*>(handle);
    *written = 0;
    if (port->socket == INVALID_SOCKET)
        return Fail(ERROR_INVALID_HANDLE);
    const auto due = std::chrono::steady_clock::now() + kSendTimeout;
    for (;;) {
        if (port->abandoned)
            return Fail(ERROR_PRINT_CANCELLED);
        int n = send(port->socket, reinterpret_cast<const char*>(data), (int)size, 0);
        if (n >= 0) {
            *written = (DWORD)n;
            return TRUE;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return FailSocket();
        if (std::chrono::steady_clock::now() >= due)
            return Fail(WSAETIMEDOUT);
        WSAPOLLFD p = {port->socket, POLLWRNORM, 0};
        int ready = WSAPoll(&p, 1, kJobCheckMs);
        if (ready < 0)
            return FailSocket();
        if (ready == 0)
            JobAbandoned(port);
    }
}

BOOL WINAPI MonReadPort(HANDLE, LPBYTE, DWORD, LPDWORD read)
{
    if (read)
        *read = 0;
    return Fail(ERROR_NOT_SUPPORTED);
}

BOOL WINAPI MonEndDocPort(HANDLE handle)
{
    auto* port = static_cast<TcpPort*>(handle);
    if (port->socket != INVALID_SOCKET && !JobAbandoned(port)) {
        // The printer has the whole job once it has read up to our end of stream.
        shutdown(port->socket, SD_SEND);
        WSAPOLLFD p = {port->socket, POLLRDNORM, 0};
        char sink[4096];
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseWaitMs);
        while (std::chrono::steady_clock::now() < due) {
            int ready = WSAPoll(&p, 1, kJobCheckMs);
            if (ready < 0 || (ready == 0 && JobAbandoned(port))
                || (ready > 0 && recv(port->socket, sink, (int)sizeof(sink), 0) <= 0))
                break;
        }
    }
    EndJob(port);
    return TRUE;
}

BOOL WINAPI MonClosePort(HANDLE handle)
{
    auto* port = static_cast<TcpPort*>(handle);
    EndJob(port);
    delete port;
    return TRUE;
}

BOOL WINAPI MonXcvOpenPort(HANDLE monitor, LPCWSTR object, ACCESS_MASK granted, PHANDLE xcv)
{
    if (!object || !object[0])
        return Fail(ERROR_INVALID_PARAMETER);
    *xcv = new QvXcvHandle{QvNarrow(object), granted, Root(monitor)};
    return TRUE;
}

PortConfig FromRecord(const PORT_DATA_1& data)
{
    PortConfig config;
    config.host = QvNarrow(data.sztHostAddress, MAX_NETWORKNAME_LEN);
    config.address = QvNarrow(data.sztIPAddress, MAX_IPADDR_STR_LEN);
    config.community = QvNarrow(data.sztSNMPCommunity, MAX_SNMP_COMMUNITY_STR_LEN);
    config.queue = QvNarrow(data.sztQueue, MAX_QUEUENAME_LEN);
    config.protocol = data.dwProtocol;
    config.version = data.dwVersion;
    config.portNumber = data.dwPortNumber;
    config.doubleSpool = data.dwDoubleSpool;
    config.snmpEnabled = data.dwSNMPEnabled;
    config.snmpIndex = data.dwSNMPDevIndex;
    return config;
}

DWORD WINAPI MonXcvDataPort(HANDLE handle, LPCWSTR command, PBYTE input, DWORD inputSize, PBYTE output,
                         DWORD outputSize, PDWORD needed)
{
    auto* xcv = static_cast<QvXcvHandle*>(handle);
    if (needed)
        *needed = 0;
    const std::string name = QvNarrow(command);
    const bool administer = (xcv->granted & SERVER_ACCESS_ADMINISTER) != 0;
    if (name == "AddPort" || name == "ConfigPort") {
        if (!administer)
            return ERROR_ACCESS_DENIED;
        if (!input || inputSize < sizeof(PORT_DATA_1))
            return ERROR_INVALID_PARAMETER;
        PORT_DATA_1 data;
        std::memcpy(&data, input, sizeof(data));
        if (data.dwVersion != 1)
            return ERROR_INVALID_LEVEL;
        std::string port = QvNarrow(data.sztPortName, MAX_PORTNAME_LEN);
        if (port.empty())
            return ERROR_INVALID_PARAMETER;
        bool exists = false;
        for (const QvPortState& p : Ports(xcv->root))
            exists = exists || QvSameText(p.portName, port);
        if (name == "AddPort" && exists)
            return ERROR_ALREADY_EXISTS;
        if (name == "ConfigPort" && !exists)
            return ERROR_UNKNOWN_PORT;
        return WriteConfig(xcv->root, port, FromRecord(data));
    }
    if (name == "DeletePort") {
        if (!administer)
            return ERROR_ACCESS_DENIED;
        if (!input || inputSize < sizeof(DELETE_PORT_DATA_1))
            return ERROR_INVALID_PARAMETER;
        DELETE_PORT_DATA_1 data;
        std::memcpy(&data, input, sizeof(data));
        std::string port = QvNarrow(data.psztPortName, MAX_PORTNAME_LEN);
        LONG rc = RegDeleteKeyA(xcv->root, PortKey(port).c_str());
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_UNKNOWN_PORT : (DWORD)rc;
    }
    if (name == "GetConfigInfo") {
        if (!input || inputSize < sizeof(CONFIG_INFO_DATA_1))
            return ERROR_INVALID_PARAMETER;
        CONFIG_INFO_DATA_1 request;
        std::memcpy(&request, input, sizeof(request));
        if (request.dwVersion != 1)
            return ERROR_INVALID_LEVEL;
        if (needed)
            *needed = sizeof(PORT_DATA_1);
        if (!output || outputSize < sizeof(PORT_DATA_1))
            return ERROR_INSUFFICIENT_BUFFER;
        PortConfig config;
        if (DWORD rc = ReadConfig(xcv->root, xcv->object, &config); rc != ERROR_SUCCESS)
            return rc;
        PORT_DATA_1 data = {};
        CopyText(data.sztPortName, MAX_PORTNAME_LEN, xcv->object);
        data.dwVersion = 1;
        data.dwProtocol = config.protocol;
        data.cbSize = sizeof(PORT_DATA_1);
        CopyText(data.sztHostAddress, MAX_NETWORKNAME_LEN, config.host);
        CopyText(data.sztSNMPCommunity, MAX_SNMP_COMMUNITY_STR_LEN, config.community);
        data.dwDoubleSpool = config.doubleSpool;
        CopyText(data.sztQueue, MAX_QUEUENAME_LEN, config.queue);
        CopyText(data.sztIPAddress, MAX_IPADDR_STR_LEN, config.address);
        data.dwPortNumber = config.portNumber;
        data.dwSNMPEnabled = config.snmpEnabled;
        data.dwSNMPDevIndex = config.snmpIndex;
        std::memcpy(output, &data, sizeof(data));
        return ERROR_SUCCESS;
    }
    return ERROR_INVALID_PARAMETER;
}

BOOL WINAPI MonXcvClosePort(HANDLE handle)
{
    delete static_cast<QvXcvHandle*>(handle);
    return TRUE;
}

VOID WINAPI MonShutdown(HANDLE)
{
    WSACleanup();
}

MONITOR2 g_table = {sizeof(MONITOR2), MonEnumPorts, MonOpenPort, nullptr, MonStartDocPort, MonWritePort, MonReadPort, MonEndDocPort,
                    MonClosePort, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, MonXcvOpenPort, MonXcvDataPort,
                    MonXcvClosePort, MonShutdown, nullptr};

} // namespace

LPMONITOR2 WINAPI QvInitializeTcpPortMonitor(PMONITORINIT init, PHANDLE monitor)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return nullptr;
    *monitor = init;
    return &g_table;
}
