// The JSON administration requests of the print-service client: the ports,
// printers, drivers and configuration of the service's machine.
#include "PrintSvcClient.h"

#include "foundation/OrEmpty.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "printconfig/PrinterConfig.h"

namespace {

// A request object whose first member names it.
CJSon Command(LPCTSTR name)
{
    CJSon request;
    request.AddString("command", name);
    return request;
}

// The printer attributes of a request: the service fills in jobs, status and
// the port's type itself.
void AddPrinterAttributes(CJSon& request, LPCTSTR printerName, LPCTSTR comment, LPCTSTR location,
                          LPCTSTR driverName, LPCTSTR portName, LPCTSTR localPrinterName, DWORD directPrinting,
                          DWORD directNetUSB, LPCTSTR remoteHost)
{
    // Filling a CPrinterConfig and letting its WriteJson choose the member names gives AddPrinter
    // and SetPrinterConfig the same request layout.
    CPrinterConfig config;
    // Set takes the comment before the location, and most neighbouring arguments are plain
    // LPCTSTR, so a swapped pair would compile and send the wrong text.
    config.Set(printerName, comment, location, driverName, portName, 0, 0, CPrinterConfig::kNoMonitorPortType,
               localPrinterName, (int)directPrinting, (int)directNetUSB, remoteHost);
    config.WriteJson(request);
}

} // namespace

// Logs the failure under the operation's name and returns FALSE, so a caller can leave with one
// return statement. The reason must already be in m_lastErrorText, where JsonRequest puts it; the
// text is left as it is for the caller to read.
BOOL CPrintSvcClient::FailLogged(LPCTSTR operation)
{
    QV_LOG(m_log, LogLevelError, "%s: error (%s).", operation, (LPCTSTR)m_lastErrorText);
    return FALSE;
}

// Turns the reply's "ports" array into TPort records in the order the service sent them. Old
// entries go first, so calling twice with the same array does not pile up duplicates.
void CPrintSvcClient::ReadEnumPortsReply(const CJSon& reply, CArray<TPort>& ports)
{
    ports.RemoveAll();
    CJSon list;
    list.AttachMember(reply, "ports");
    // This test also protects the walk below, which reads the node's child without checking the
    // node. A reply without the array leaves ports empty and is not reported as an error.
    if (!list.IsArray())
        return;
    // Walked node by node: an index lookup would start from the head each time.
    for (cJSON* node = list.GetNode()->child; node; node = node->next) {
        CJSon item;
        item.Attach(node);
        TPort port;
        port.PortName = item.GetString("PortName");
        port.RemotePrinter = item.GetString("RemotePrinter");
        // The record keeps its flags as numbers, so the JSON boolean is stored as exactly 1 or 0.
        port.DynamicHosting = item.GetBool("DynamicHosting") ? 1 : 0;
        port.DynamicIdentifier = item.GetString("DynamicIdentifier");
        port.RemoteHost = item.GetString("RemoteHost");
        port.Description = item.GetString("Description");
        port.PortType = item.GetInt("PortType");
        port.Archived = item.GetBool("Archived") ? 1 : 0;
        ports.Add(port);
    }
}

// Reads the port's settings and then settles which host text the caller sees as the remote host.
void CPrintSvcClient::ReadPortConfigReply(const CJSon& reply, CPortConfig& config)
{
    config.ReadJson(reply);
    // Must follow ReadJson, since both values come from the reply. With dynamic hosting on, a
    // remote host "a" and a dynamic list "b" leave "b" as the remote host; with it off, "a" stays.
    // SetPortConfig sends what GetRemoteHost returns, so a config read here and written back
    // carries the list in that member.
    if (config.GetDynamicHosting())
        config.SetRemoteHost(config.GetDynamicHostsList());
}

// The four member names are the ones SetPrinterSpecialRights writes. They have to change together,
// or rights that are read and written back would lose a list.
void CPrintSvcClient::ReadSpecialRightsReply(const CJSon& reply, CStringArray& users, CStringArray& subnets,
                                             CStringArray& adOUs, CStringArray& workstations)
{
    reply.GetStringArray("users", users);
    reply.GetStringArray("subnets", subnets);
    reply.GetStringArray("adOUs", adOUs);
    reply.GetStringArray("workstations", workstations);
}

// Sends no parameters: the service picks the new port's name and returns it in portName, which
// stays as it was when the request fails.
BOOL CPrintSvcClient::AddPort(CString& portName)
{
    QV_LOG(m_log, LogLevelInfo, "Adding port...");
    CJSon reply;
    // JsonRequest gives TRUE only when a reply came, its command was OK and its "result" member
    // was true, so members read after this test belong to a successful answer.
    if (!JsonRequest(Command("addPort"), reply))
        return FailLogged("AddPort");
    portName = reply.GetString("portName");
    QV_LOG(m_log, LogLevelInfo, " Add port '%s' OK", (LPCTSTR)portName);
    return TRUE;
}

// Nothing is read from the reply, because JsonRequest has already checked the one thing that
// matters here, its result.
BOOL CPrintSvcClient::DeletePort(LPCTSTR portName)
{
    QV_LOG(m_log, LogLevelInfo, "Deleting port '%s'...", OrEmpty(portName));
    CJSon request = Command("deletePort");
    request.AddString("portName", OrEmpty(portName));
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FailLogged("DeletePort");
    QV_LOG(m_log, LogLevelInfo, " Delete port '%s' OK", OrEmpty(portName));
    return TRUE;
}

// The return value tells whether the question was answered, and exists holds the answer. A missing
// port gives TRUE with exists 0, while a failed request gives FALSE, also with exists 0, so test
// the return value first.
BOOL CPrintSvcClient::IsPortExist(LPCTSTR portName, DWORD& exists)
{
    exists = 0;
    QV_LOG(m_log, LogLevelInfo, "Checking port '%s' existence...", OrEmpty(portName));
    CJSon request = Command("isPortExist");
    request.AddString("portName", OrEmpty(portName));
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FailLogged("IsPortExist");
    exists = reply.GetBool("exist") ? 1 : 0;
    QV_LOG(m_log, LogLevelInfo, " Port '%s' exists:%u OK", OrEmpty(portName), exists);
    return TRUE;
}

// Asks for the ports of one monitor. The caller's array is replaced only after a successful reply;
// a failed call leaves the earlier list in place.
BOOL CPrintSvcClient::EnumPorts(CArray<TPort>& ports, LPCTSTR monitorName)
{
    QV_LOG(m_log, LogLevelInfo, "Enumerating ports of '%s'...", OrEmpty(monitorName));
    CJSon request = Command("enumPorts");
    request.AddString("monitorName", OrEmpty(monitorName));
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FailLogged("EnumPorts");
    ReadEnumPortsReply(reply, ports);
    QV_LOG(m_log, LogLevelInfo, " Enum ports (%d) OK", (int)ports.GetSize());
    return TRUE;
}

// config changes only on success and through ReadPortConfigReply, so its remote host may be the
// dynamic hosts list.
BOOL CPrintSvcClient::GetPortConfig(LPCTSTR portName, CPortConfig& config, LPCTSTR monitorName)
{
    QV_LOG(m_log, LogLevelInfo, "Getting port config for '%s' (monitor:%s)...", OrEmpty(portName),
           OrEmpty(monitorName));
    CJSon request = Command("getPortConfig");
    request.AddString("portName", OrEmpty(portName));
    request.AddString("monitorName", OrEmpty(monitorName));
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FailLogged("GetPortConfig");
    ReadPortConfigReply(reply, config);
    QV_LOG(m_log, LogLevelInfo, " Get port config '%s' OK", OrEmpty(portName));
    return TRUE;
}

// Unpacks config for the longer overload, which does the sending. The port is chosen by portName
// alone. The getters must keep the order of that overload's parameters: several neighbours are
// ints, so the compiler would not notice two of them changing places.
BOOL CPrintSvcClient::SetPortConfig(LPCTSTR portName, const CPortConfig& config)
{
    return SetPortConfig(portName, config.GetPortType(), config.GetDescription(), config.GetNetPrinting(),
                         config.GetUseLocalPrinterName(), config.GetNoCompression(), config.GetRemoteHost(),
                         config.GetRemotePrinter(), config.GetArchived(), config.GetMaxBandwidth(),
                         config.GetDynamicHosting(), config.GetDynamicIdentifier(), config.GetCreateSpoolFile());
}

// Sends the full set of attributes, not a difference. A caller that wants to change one setting
// has to supply the others too, for instance by starting from what GetPortConfig returned.
BOOL CPrintSvcClient::SetPortConfig(LPCTSTR portName, PortType portType, LPCTSTR description, int netPrinting,
                                    int useLocalPrinterName, int noCompression, LPCTSTR remoteHost,
                                    LPCTSTR remotePrinter, int archived, DWORD maxBandwidth, int dynamicHosting,
                                    LPCTSTR dynamicIdentifier, int createSpoolFile)
{
    QV_LOG(m_log, LogLevelInfo, "Setting port config for '%s'...", OrEmpty(portName));
    CJSon request = Command("setPortConfig");
    request.AddString("portName", OrEmpty(portName));
    // CPortConfig writes the members here and reads them in ReadPortConfigReply, which keeps both
    // directions of the format in one class.
    CPortConfig::WriteJsonAttributes(request, portType, description, netPrinting, useLocalPrinterName,
                                     noCompression, remoteHost, remotePrinter, archived, maxBandwidth,
                                     dynamicHosting, dynamicIdentifier, createSpoolFile);
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FailLogged("SetPortConfig");
    QV_LOG(m_log, LogLevelInfo, " Set port config '%s' OK", OrEmpty(portName));
    return TRUE;
}

// The parameter order differs from that of AddPrinterAttributes: here the local printer name and
// remote host come early, and the location stands before the comment. The call below rearranges
// them, so check both lists when adding a parameter.
BOOL CPrintSvcClient::AddPrinter(LPCTSTR printerName, LPCTSTR localPrinterName, LPCTSTR remoteHost,
                                 LPCTSTR portName, LPCTSTR driverName, LPCTSTR substitutionDriverName,
                                 DWORD directPrinting, DWORD directNetUSB, LPCTSTR location, LPCTSTR comment)
{
    QV_LOG(m_log, LogLevelInfo, "Adding printer '%s' (port:%s, driver:%s)...", OrEmpty(printerName),
           OrEmpty(portName), OrEmpty(driverName));
    CJSon request = Command("addPrinter");
    AddPrinterAttributes(request, printerName, comment, location, driverName, portName, localPrinterName,
                         directPrinting, directNetUSB, remoteHost);
    // AddPrinterAttributes has no place for the substitution driver, so it is added separately.
    // SetPrinterConfig sends no such member.
    request.AddString("substitutionDriverName", OrEmpty(substitutionDriverName));
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FailLogged("AddPrinter");
    QV_LOG(m_log, LogLevelInfo, " Add printer '%s' OK", OrEmpty(printerName));
    return TRUE;
}

// Adds a printer with the settings in config but under printerName, so a config read from one
// printer can serve as the pattern for another. The substitution driver goes as empty text, as
// config is not asked for one.
BOOL CPrintSvcClient::AddPrinter(LPCTSTR printerName, const CPrinterConfig& config)
{
    return AddPrinter(printerName, config.GetLocalPrinterName(), config.GetRemoteHost(), config.GetPortName(),
                      config.GetDriverName(), "", (DWORD)config.GetIsDirectPrinting(),
                      (DWORD)config.GetIsDirectNetUSB(), config.GetLocation(), config.GetComment());
}

BOOL CPrintSvcClient::DeletePrinter(LPCTSTR printerName, DWORD maxWaitTimeForCancelJob, DWORD forcePrinterDeletion)
{
    QV_LOG(m_log, LogLevelInfo, "Deleting printer '%s' (max wait:%u, force:%u)...", OrEmpty(printerName),
           maxWaitTimeForCancelJob, forcePrinterDeletion);
    CJSon request = Command("deletePrinter");
    request.AddString("printerName", OrEmpty(printerName));
    // The wait travels as a signed number, so values up to 2147483647 reach the service unchanged.
    request.AddInt("maxWaitTimeForCancelJob", (int)maxWaitTimeForCancelJob);
    // Any nonzero value is sent as true, so 2 means the same as 1.
    request.AddBool("forcePrinterDeletion", forcePrinterDeletion != 0);
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FailLogged("DeletePrinter");
    QV_LOG(m_log, LogLevelInfo, " Delete printer '%s' OK", OrEmpty(printerName));
    return TRUE;
}

// config is filled only after success; on failure it keeps its earlier contents.
BOOL CPrintSvcClient::GetPrinterConfig(LPCTSTR printerName, CPrinterConfig& config)
{
    QV_LOG(m_log, LogLevelInfo, "Getting printer config for '%s'...", OrEmpty(printerName));
    CJSon request = Command("getPrinterConfig");
    request.AddString("printerName", OrEmpty(printerName));
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FailLogged("GetPrinterConfig");
    config.ReadJson(reply);
    QV_LOG(m_log, LogLevelInfo, " Get printer config '%s' OK", OrEmpty(printerName));
    return TRUE;
}

// The printer's current name travels among the attributes that AddPrinterAttributes writes, and
// the new name in a member of its own. As with ports, the full set of attributes is sent, so the
// caller supplies unchanged values as well.
BOOL CPrintSvcClient::SetPrinterConfig(LPCTSTR printerName, LPCTSTR newPrinterName, LPCTSTR localPrinterName,
                                       LPCTSTR remoteHost, LPCTSTR portName, LPCTSTR driverName,
                                       DWORD directPrinting, DWORD directNetUSB, LPCTSTR comment, LPCTSTR location)
{
    QV_LOG(m_log, LogLevelInfo, "Setting printer config for '%s' (new name:'%s')...", OrEmpty(printerName),
           OrEmpty(newPrinterName));
    CJSon request = Command("setPrinterConfig");
    request.AddString("newPrinterName", OrEmpty(newPrinterName));
    AddPrinterAttributes(request, printerName, comment, location, driverName, portName, localPrinterName,
                         directPrinting, directNetUSB, remoteHost);
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FailLogged("SetPrinterConfig");
    QV_LOG(m_log, LogLevelInfo, " Set printer config '%s' OK", OrEmpty(printerName));
    return TRUE;
}

// Fills the four lists only when the request succeeds; the caller's arrays are not touched
// otherwise.
BOOL CPrintSvcClient::GetPrinterSpecialRights(LPCTSTR printerName, CStringArray& users, CStringArray& subnets,
                                              CStringArray& adOUs, CStringArray& workstations)
{
    QV_LOG(m_log, LogLevelInfo, "Getting printer special rights for '%s'...", OrEmpty(printerName));
    CJSon request = Command("getPrinterSpecialRights");
    request.AddString("printerName", OrEmpty(printerName));
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FailLogged("GetPrinterSpecialRights");
    ReadSpecialRightsReply(reply, users, subnets, adOUs, workstations);
    QV_LOG(m_log, LogLevelInfo, " Get printer special rights '%s' OK", OrEmpty(printerName));
    return TRUE;
}

// Sends all four lists in one request, under the names ReadSpecialRightsReply expects. To add a
// single entry, read the lists first, extend one and pass the four back.
BOOL CPrintSvcClient::SetPrinterSpecialRights(LPCTSTR printerName, const CStringArray& users,
                                              const CStringArray& subnets, const CStringArray& adOUs,
                                              const CStringArray& workstations)
{
    QV_LOG(m_log, LogLevelInfo, "Setting printer special rights for '%s'...", OrEmpty(printerName));
    CJSon request = Command("setPrinterSpecialRights");
    request.AddString("printerName", OrEmpty(printerName));
    request.AddStringArray("users", users);
    request.AddStringArray("subnets", subnets);
    request.AddStringArray("adOUs", adOUs);
    request.AddStringArray("workstations", workstations);
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FailLogged("SetPrinterSpecialRights");
    QV_LOG(m_log, LogLevelInfo, " Set printer special rights '%s' OK", OrEmpty(printerName));
    return TRUE;
}

// The reply holds the drivers as a plain array of texts, so it needs no record type or reader of
// its own, unlike the ports.
BOOL CPrintSvcClient::EnumPrinterDrivers(CStringArray& drivers)
{
    QV_LOG(m_log, LogLevelInfo, "Enumerating printer drivers...");
    CJSon reply;
    if (!JsonRequest(Command("enumPrinterDrivers"), reply))
        return FailLogged("EnumPrinterDrivers");
    reply.GetStringArray("printerDrivers", drivers);
    QV_LOG(m_log, LogLevelInfo, " Enum printer drivers (%d) OK", (int)drivers.GetSize());
    return TRUE;
}

// Hands back one member of the reply as JSON instead of converting it to a record, so the caller
// has to know the layout of ConfigPortsPrinters.
BOOL CPrintSvcClient::GetPortsPrintersConfig(BOOL wantAllPrinters, BOOL excludeSharedPorts, int printersCount,
                                             CJSon& config)
{
    QV_LOG(m_log, LogLevelInfo, "Getting ports and printers config (all printers:%d, exclude shared ports:%d)...",
           wantAllPrinters ? 1 : 0, excludeSharedPorts ? 1 : 0);
    CJSon request = Command("getPortsPrintersConfig");
    // A BOOL can hold any nonzero number; comparing with FALSE turns it into a proper JSON
    // boolean.
    request.AddBool("wantAllPrinters", wantAllPrinters != FALSE);
    request.AddBool("excludeSharedPorts", excludeSharedPorts != FALSE);
    request.AddInt("printersCount", printersCount);
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FailLogged("GetPortsPrintersConfig");
    // config receives just this member, without the reply's own "result" member beside it.
    config.CopyMember(reply, "ConfigPortsPrinters");
    QV_LOG(m_log, LogLevelInfo, " Get ports and printers config OK");
    return TRUE;
}

// The ODBC sources are asked for separately through withODBCSources. The configuration comes back
// as JSON, in the form SetServerConfig takes.
BOOL CPrintSvcClient::GetServerConfig(BOOL withODBCSources, CJSon& config)
{
    QV_LOG(m_log, LogLevelInfo, "Getting server config (ODBC sources:%d)...", withODBCSources ? 1 : 0);
    CJSon request = Command("getServerConfig");
    request.AddBool("withODBCSources", withODBCSources != FALSE);
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FailLogged("GetServerConfig");
    config.CopyMember(reply, "ConfigServer");
    QV_LOG(m_log, LogLevelInfo, " Get server config OK");
    return TRUE;
}

// The counterpart of GetServerConfig: both use the member ConfigServer, so an object obtained
// there can be edited and passed back here without wrapping it again.
BOOL CPrintSvcClient::SetServerConfig(const CJSon& config)
{
    QV_LOG(m_log, LogLevelInfo, "Setting server's configuration...");
    CJSon request = Command("setServerConfig");
    request.AddObject("ConfigServer", config);
    CJSon reply;
    if (!JsonRequest(request, reply))
        return FailLogged("SetServerConfig");
    QV_LOG(m_log, LogLevelInfo, " Set server's config OK");
    return TRUE;
}
