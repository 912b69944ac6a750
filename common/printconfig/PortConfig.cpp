/*
 * Maps a port name to its registry key and moves the port's settings between that key, a
 * CPortConfig and JSON. CPortConfig::Read fills the object from the key, while WritePortConfig
 * goes the other way from plain arguments and builds no object. The lookups and lists take port
 * names from the spooler and then Read the key of each name, so a port must be known to both to
 * yield a configuration. The state shared by all of this is one logger pointer, which the
 * CPortConfig constructor fills.
 */
#include "PortConfig.h"

#include <atomic>
#include <vector>

#include "MonitorPrinters.h"
#include "PortValues.h"
#include "foundation/ErrorText.h"
#include "foundation/JSon.h"
#include "foundation/OrEmpty.h"
#include "foundation/Registry.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/win32/LastError.h"
#include "platform/spooler/WinSpool.h"
#include "printconfig/SpoolerInfo.h"

namespace {

// Atomic because one thread may log while another makes the first CPortConfig: a reader gets
// either null or a whole pointer.
std::atomic<CLogger*> g_logger{nullptr};

// Returns the caller's own pointer or the constant, so the result lives no longer than the
// argument does.
LPCTSTR MonitorOrDefault(LPCTSTR monitorName)
{
    return monitorName && *monitorName ? monitorName : QuorvaneMonitorName;
}

LPCTSTR YesNo(int flag)
{
    return flag ? "yes" : "no";
}

// The field changes only when the query succeeds, so a missing value keeps the default that Reset
// put there.
template<typename T>
void QueryNumber(CRegistry& key, LPCTSTR name, T& field)
{
    T value = 0;
    if (key.QueryValue(name, value))
        field = value;
}

} // namespace

// For example "\\srv\q" becomes ",,srv,q" as a key name, and KeyNameToPortName turns that back
// into "\\srv\q". A null text gives an empty string.
CString ConvertPortKeyName(LPCTSTR text, EPortKeyDirection direction)
{
    CString converted = OrEmpty(text);
    if (direction == PortNameToKeyName)
        converted.Replace('\\', ',');
    else
        converted.Replace(',', '\\');
    return converted;
}

// Only the port name is converted. Left as it is, a backslash in it would split the path into
// nested keys. An empty port name leaves a path that ends at "Ports\", so Read and WritePortConfig
// reject one before they open anything.
CString GetPortKeyPath(LPCTSTR portName, LPCTSTR monitorName)
{
    CString path;
    path.Format("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\%s\\%s\\%s", MonitorOrDefault(monitorName),
                "Ports", (LPCTSTR)ConvertPortKeyName(portName, PortNameToKeyName));
    return path;
}

// Two threads may both find null and both store, each the logger the factory gives for the same
// category. The address is kept for the rest of the process, so the logger has to live that long.
CPortConfig::CPortConfig()
{
    if (!g_logger.load())
        g_logger.store(&CLogFactory::Get().GetLogger("qorlog.Quorvane.PortConfig"));
}

CLogger* CPortConfig::GetLogger()
{
    return g_logger.load();
}

void CPortConfig::Reset()
{
    m_portName.Empty();
    // The same default as the member's initializer: a key without a readable "PortType" counts as
    // a thin port, not as PortTypeQuorvaneNull.
    m_portType = PortTypeQuorvaneThin;
    m_description.Empty();
    m_netPrinting = 0;
    m_archived = 0;
    m_leased = 0;
    m_useLocalPrinterName = 0;
    m_noCompression = 0;
    m_remoteHost.Empty();
    m_remotePrinter.Empty();
    m_maxBandwidth = 0;
    m_dynamicHosting = 0;
    m_dynamicIdentifier.Empty();
    m_createSpoolFile = 0;
}

// Once the key is open the result is TRUE, whichever values could be read, because the individual
// queries report nothing. When the open fails, the object still holds the requested name beside
// the defaults.
BOOL CPortConfig::Read(LPCTSTR portName, LPCTSTR monitorName)
{
    QV_LOG(GetLogger(), LogLevelDebug, "Reading port config for '%s' (monitor:%s)", OrEmpty(portName),
           MonitorOrDefault(monitorName));
    Reset();
    // The list of a port read before must not become this port's remote
    // hosts when this one has none.
    m_dynamicHostsList.Empty();
    m_portName = OrEmpty(portName);
    if (m_portName.IsEmpty()) {
        // The empty key name would read the monitor's "Ports" key as a port.
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    // Read access and Open(FALSE) ask for a key that already exists, where WritePortConfig passes
    // TRUE to have it created.
    CRegistry key(HKEY_LOCAL_MACHINE, GetPortKeyPath(portName, monitorName), NULL, KEY_READ);
    if (!key.Open(FALSE)) {
        SetLastError(key.GetLastError());
        return FALSE;
    }
    QueryNumber(key, "PortType", m_portType);
    QueryPortText(key, "Description", PortDescriptionCapacity, m_description);
    QueryNumber(key, "NetPrinting", m_netPrinting);
    QueryNumber(key, "UseLocalPrinterName", m_useLocalPrinterName);
    QueryNumber(key, "NoCompression", m_noCompression);
    QueryPortText(key, "RemoteHost", PortRemoteHostCapacity, m_remoteHost);
    QueryPortText(key, "RemotePrinter", PortRemotePrinterCapacity, m_remotePrinter);
    QueryNumber(key, "Archived", m_archived);
    QueryNumber(key, "MaxBandwidth", m_maxBandwidth);
    QueryNumber(key, "DynamicHosting", m_dynamicHosting);
    QueryPortText(key, "DynamicIdentifier", PortDynamicIdentifierCapacity, m_dynamicIdentifier);
    QueryPortText(key, "DynamicHostsList", PortDynamicHostsCapacity, m_dynamicHostsList);
    // Has to follow the queries of both host values. With "RemoteHost" as "hostA" and the list as
    // "hostB", a dynamic port ends up with "hostB"; an empty list replaces "hostA" as well. With
    // DynamicHosting 0 the list is kept but "hostA" stays.
    if (m_dynamicHosting)
        m_remoteHost = m_dynamicHostsList;
    QueryNumber(key, "CreateSpoolFile", m_createSpoolFile);
    QueryNumber(key, "Leased", m_leased);
    return TRUE;
}

// Static, so a port change can be sent without a CPortConfig. WriteJson goes through it too, which
// keeps the member names the same in both; ReadJson looks up these names, so a renamed one must
// change there as well. Flags are narrowed to true or false: a 2 goes out as true and comes back
// as 1.
void CPortConfig::WriteJsonAttributes(CJSon& json, PortType portType, LPCTSTR description, int netPrinting,
                                      int useLocalPrinterName, int noCompression, LPCTSTR remoteHost,
                                      LPCTSTR remotePrinter, int archived, DWORD maxBandwidth, int dynamicHosting,
                                      LPCTSTR dynamicIdentifier, int createSpoolFile)
{
    json.AddInt("PortType", (int)portType);
    json.AddString("Description", OrEmpty(description));
    json.AddBool("NetPrinting", netPrinting != 0);
    json.AddBool("UseLocalPrinterName", useLocalPrinterName != 0);
    json.AddBool("NoCompression", noCompression != 0);
    json.AddString("RemoteHost", OrEmpty(remoteHost));
    json.AddString("RemotePrinter", OrEmpty(remotePrinter));
    json.AddBool("Archived", archived != 0);
    // Numbers travel as signed 32-bit values; the bit pattern comes back whole.
    json.AddInt("MaxBandwidth", (int)maxBandwidth);
    json.AddBool("DynamicHosting", dynamicHosting != 0);
    json.AddString("DynamicIdentifier", OrEmpty(dynamicIdentifier));
    json.AddBool("CreateSpoolFile", createSpoolFile != 0);
}

void CPortConfig::WriteJson(CJSon& json) const
{
    json.AddString("PortName", m_portName);
    WriteJsonAttributes(json, m_portType, m_description, m_netPrinting, m_useLocalPrinterName, m_noCompression,
                        m_remoteHost, m_remotePrinter, m_archived, m_maxBandwidth, m_dynamicHosting,
                        m_dynamicIdentifier, m_createSpoolFile);
    json.AddBool("Leased", m_leased != 0);
    json.AddString("DynamicHostsList", m_dynamicHostsList);
}

// Assigns every field, so no Reset is needed first. A missing type becomes 0 here, where Read
// would keep the thin default.
void CPortConfig::ReadJson(const CJSon& json)
{
    m_portName = json.GetString("PortName");
    m_portType = (PortType)json.GetInt("PortType");
    m_description = json.GetString("Description");
    m_netPrinting = json.GetBool("NetPrinting") ? 1 : 0;
    m_useLocalPrinterName = json.GetBool("UseLocalPrinterName") ? 1 : 0;
    m_noCompression = json.GetBool("NoCompression") ? 1 : 0;
    m_remoteHost = json.GetString("RemoteHost");
    m_remotePrinter = json.GetString("RemotePrinter");
    m_archived = json.GetBool("Archived") ? 1 : 0;
    // Undoes the cast made when writing: 3000000000 travels as -1294967296 and becomes 3000000000
    // again.
    m_maxBandwidth = (DWORD)json.GetInt("MaxBandwidth");
    m_dynamicHosting = json.GetBool("DynamicHosting") ? 1 : 0;
    m_dynamicIdentifier = json.GetString("DynamicIdentifier");
    m_createSpoolFile = json.GetBool("CreateSpoolFile") ? 1 : 0;
    m_leased = json.GetBool("Leased") ? 1 : 0;
    m_dynamicHostsList = json.GetString("DynamicHostsList");
}

BOOL WritePortConfig(LPCTSTR portName, PortType portType, LPCTSTR description, int netPrinting,
                     int useLocalPrinterName, int noCompression, LPCTSTR remoteHost, LPCTSTR remotePrinter,
                     int archived, DWORD maxBandwidth, int dynamicHosting, LPCTSTR dynamicIdentifier,
                     int createSpoolFile)
{
    // Null when the process has made no CPortConfig yet, since nothing here constructs one.
    CLogger* logger = CPortConfig::GetLogger();
    if (!portName || !*portName) {
        // The empty key name would write the values into the monitor's "Ports" key.
        SetLastError(ERROR_INVALID_NAME);
        QV_LOG(logger, LogLevelError, "Unable to open registry key (%s)", GetSystemErrorText(ERROR_INVALID_NAME));
        return FALSE;
    }
    // Without a monitor name the path is that of the product's monitor. Full access is requested,
    // so the open fails for an account that lacks it on the key.
    CRegistry key(HKEY_LOCAL_MACHINE, GetPortKeyPath(portName), NULL, KEY_ALL_ACCESS);
    if (!key.Open(TRUE)) {
        SetLastError(key.GetLastError());
        QV_LOG(logger, LogLevelError, "Unable to open registry key (%s)", (LPCTSTR)key.GetLastErrorText());
        return FALSE;
    }
    QV_LOG(logger, LogLevelDebug,
           "Setting port config - type:%s, description:'%s', remoteHosts:'%s', remotePrinterName:'%s', "
           "netPrinting:%s, useLocalPrinterName:%s, noCompression:%s, Archived:%s, max. bandwidth:%u(Kb/s), "
           "DynamicHosting:%s, DynamicIdentifier:'%s'",
           GetPortTypeName(portType), OrEmpty(description), OrEmpty(remoteHost), OrEmpty(remotePrinter),
           YesNo(netPrinting), YesNo(useLocalPrinterName), YesNo(noCompression), YesNo(archived), maxBandwidth,
           YesNo(dynamicHosting), OrEmpty(dynamicIdentifier));
    // Numbers are stored as given, not narrowed to 0 or 1 as in the JSON: a flag of 2 is stored as
    // 2.
    key.SetValue("PortType", (DWORD)portType);
    key.SetValue("Description", OrEmpty(description));
    key.SetValue("NetPrinting", (DWORD)netPrinting);
    key.SetValue("UseLocalPrinterName", (DWORD)useLocalPrinterName);
    key.SetValue("NoCompression", (DWORD)noCompression);
    key.SetValue("RemoteHost", OrEmpty(remoteHost));
    key.SetValue("RemotePrinter", OrEmpty(remotePrinter));
    key.SetValue("Archived", (DWORD)archived);
    key.SetValue("MaxBandwidth", maxBandwidth);
    key.SetValue("DynamicHosting", (DWORD)dynamicHosting);
    key.SetValue("DynamicIdentifier", OrEmpty(dynamicIdentifier));
    key.SetValue("CreateSpoolFile", (DWORD)createSpoolFile);
    return TRUE;
}

// A port of another monitor has no key under the product's monitor, so it normally gives
// PortTypeQuorvaneNull too.
PortType GetPortTypeOfPort(LPCTSTR portName)
{
    if (!portName || !*portName)
        return PortTypeQuorvaneNull;
    CPortConfig config;
    if (!config.Read(portName, QuorvaneMonitorName))
        return PortTypeQuorvaneNull;
    return config.GetPortType();
}

BOOL FindPortOfType(CString& portName, PortType portType)
{
    CStringArray names;
    if (!EnumMonitorPortNames(names, QuorvaneMonitorName))
        return FALSE;
    // Opens one key per port until a type matches. An unreadable port counts as
    // PortTypeQuorvaneNull, so a search for that type stops at the first such port.
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        if (GetPortTypeOfPort(names[i]) == portType) {
            portName = names[i];
            return TRUE;
        }
    return FALSE;
}

BOOL LoadMonitorPorts(CArray<TPort>& ports, LPCTSTR monitorName)
{
    // Done before the listing, so a failed one leaves an empty array and not the ports of an
    // earlier call.
    ports.RemoveAll();
    CStringArray names;
    if (!EnumMonitorPortNames(names, monitorName))
        return FALSE;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        // Constructing it here also sets the logger, so the error line below has one even in a
        // process that had made no configuration before.
        CPortConfig config;
        if (!config.Read(names[i], monitorName)) {
            QV_LOG(CPortConfig::GetLogger(), LogLevelError, "Unable to read port config: %s", (LPCTSTR)names[i]);
            // With three ports and the second unreadable, the caller gets FALSE and an array of
            // one.
            return FALSE;
        }
        TPort port;
        port.PortName = config.GetPortName();
        port.Description = config.GetDescription();
        port.PortTypeName = config.GetPortTypeName();
        port.PortType = config.GetPortType();
        // For a dynamic port this is already the dynamic host list, because Read has replaced the
        // stored hosts.
        port.RemoteHost = config.GetRemoteHost();
        port.RemotePrinter = config.GetRemotePrinter();
        port.NetPrinting = config.GetNetPrinting();
        port.Archived = config.GetArchived();
        port.UseLocalPrinterName = config.GetUseLocalPrinterName();
        port.DynamicHosting = config.GetDynamicHosting();
        port.DynamicIdentifier = config.GetDynamicIdentifier();
        port.Leased = config.GetLeased();
        ports.Add(port);
    }
    return TRUE;
}

// A null name is compared as "", so it matches only an entry whose name is empty.
BOOL ContainsPort(const CArray<TPort>& ports, LPCTSTR portName)
{
    for (INT_PTR i = 0; i < ports.GetSize(); ++i)
        if (ports[i].PortName.CompareNoCase(OrEmpty(portName)) == 0)
            return TRUE;
    return FALSE;
}

// Searches the ports of all monitors. The result does not tell a match from a miss or a failed
// enumeration, so a caller that needs to know should empty monitorName first and look at it
// afterwards.
BOOL GetPortMonitorName(LPCTSTR portName, CString& monitorName)
{
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (ReadPortEnumeration(buffer, count) != SpoolerReadStep::None)
        return TRUE;
    // The names in these records point into the buffer, which must therefore stay alive and
    // unchanged until the loop has copied what it needs.
    const auto* ports = reinterpret_cast<const PORT_INFO_2*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        if (ports[i].pPortName && CString(ports[i].pPortName).CompareNoCase(OrEmpty(portName)) == 0) {
            // A port that has no monitor name sets the output to "", unlike a port that is not
            // found.
            monitorName = OrEmpty(ports[i].pMonitorName);
            return TRUE;
        }
    return TRUE;
}
