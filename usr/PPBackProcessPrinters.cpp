// The user's printers at logon: the print servers chosen for the client (its
// site, the user's choice), the printers they and the workstation list for
// the user, and their creation by the local print service, with the terminal
// printers of a Linux workstation. What was created is kept in the user's
// settings so that it is removed again, even after a crash.
#include "PPBackProcess.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "QuorvaneSEntries.h"
#include "QuorvaneSServersChoiceDlg.h"
#include "channels/IndWtsCtxApiQorVChan.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/JSon.h"
#include "foundation/StringSplitter.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "platform/shell/Shell.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Account.h"
#include "platform/win32/Process.h"
#include "platform/win32/Time.h"
#include "printconfig/DriverMapping.h"
#include "printconfig/PrintSvcClient.h"
#include "printconfig/PrinterConfig.h"
#include "printconfig/QuorvaneCommonNetwork.h"
#include "printconfig/QuorvaneCommonSystem.h"
#include "printconfig/QuorvaneCommonText.h"
#include "settings/QuorvaneSettings.h"

using namespace CQuorvaneCommon;

namespace {

// The logger is looked up on the first call and kept in a function-local static reference, so
// later calls cost no lookup and nothing runs at program start.
CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PPBackProcess");
    return logger;
}

// Fallback port for an address without one, and also the port left out of a printer's server name:
// "srv" and "srv:4558" both give ServerHost "srv", while "srv:4600" stays "srv:4600".
const char kDefaultServicePort[] = "4558";
// A configured address with exactly this host part, case included, is answered by the workstation
// over the virtual channel instead of a print server over a socket.
const char kClientChannel[] = "{CLIENTCHANNEL}";
// A configured address with this host part is replaced by the client's own IP address; a port
// written behind it still counts.
const char kClientHost[] = "{CLIENTHOST}";
// Stands in ServerHost for printers that came over the channel. CreateUserPrinters compares
// ServerHost with it to pick the port type, so the place that sets it and the place that tests it
// must share this constant.
const char kClientChannelServer[] = "[ClientChannel]";
// Takes the place of the created printer's name when the service's reply has fewer than two
// fields.
const char kFormatError[] = "[FormatError]";
const char kPrinterListParameter[] = "QorPrinterList";

// What the user's printers-list request asks for: the enumeration flag the
// service expects from the agent.
constexpr DWORD kUserPrintersEnumFlags = 2;
// The client product id of the maker's Linux thin client.
constexpr WORD kLinuxClientProductId = ClientOsLinux;

// The requests to the print service join their fields, and its printer lists
// their printers, with these: a name that holds one would end its field and
// smuggle in another.
const char kFieldSeparators[] = "|^?*!\r\n";
// What a printer the workstation names may not hold besides: a path
// separator and the list separator of the lists kept in the user's settings.
const char kWorkstationNameExtra[] = "\\,";
// The limit is inclusive: a name of 220 characters passes, one of 221 is refused.
constexpr int kMaxWorkstationPrinterName = 220;
// Of the terminal printers a workstation lists, no more than this are looked
// at for one session: each costs the local service requests.
constexpr int kMaxTerminalPrinters = 64;

// The text as a log line may show it: control characters as "?".
CString Printable(const CString& text)
{
    // Works on a copy and replaces one character by one, so "A\nB" becomes "A?B" and the length
    // stays the same. The unsigned cast in the test matters: without it bytes from 0x80 up could
    // count as negative and accented letters would turn into "?".
    CString shown = text;
    for (int i = 0; i < shown.GetLength(); ++i)
        if ((unsigned char)shown[i] < 0x20 || shown[i] == 0x7F)
            shown.SetAt(i, '?');
    return shown;
}

// FALSE, with the reason, when a field sent to the service holds a separator.
BOOL CheckRequestField(LPCTSTR what, const CString& value, CString& reason)
{
    // FindOneOf gives the index of the first separator or -1, so a hit at index 0 must count as
    // well. An empty value passes, which callers rely on for a client name that was cleared or a
    // port not yet known.
    if (value.FindOneOf(kFieldSeparators) < 0)
        return TRUE;
    // The separators include CR and LF, so the refused value goes through Printable before it
    // becomes part of a message. The reason is written only on refusal.
    reason.Format("Invalid character in %s '%s'", what, (LPCTSTR)Printable(value));
    return FALSE;
}

// A printer name that the workstation gives: a name of its own, that no
// request or list kept here can take for more than one field.
BOOL CheckWorkstationPrinterName(const CString& name, CString& reason)
{
    // The checks run from cheap to detailed and stop at the first failure, so the reason names one
    // cause. Empty is refused here, unlike in CheckRequestField, because a printer cannot do
    // without a name.
    if (name.IsEmpty()) {
        reason = "Empty printer name";
        return FALSE;
    }
    if (name.GetLength() > kMaxWorkstationPrinterName) {
        reason.Format("Printer name longer than %d characters", kMaxWorkstationPrinterName);
        return FALSE;
    }
    for (int i = 0; i < name.GetLength(); ++i) {
        // Control characters are tested on the unsigned value, so that characters from 0x80 up are
        // not taken for ones below 0x20. CR and LF are caught here, before the separator test, and
        // get this more exact reason.
        const unsigned char c = (unsigned char)name[i];
        if (c < 0x20 || c == 0x7F) {
            reason.Format("Control character in printer name '%s'", (LPCTSTR)Printable(name));
            return FALSE;
        }
    }
    // "\\srv\Laser" is refused for its backslashes and "Laser, floor 2" for its comma; the comma
    // would make AppendToList's result read as two printers.
    if (name.FindOneOf(kFieldSeparators) >= 0 || name.FindOneOf(kWorkstationNameExtra) >= 0) {
        reason.Format("Invalid character in printer name '%s'", (LPCTSTR)Printable(name));
        return FALSE;
    }
    return TRUE;
}

// The drivers a workstation may have its printers created with: those the
// driver mapping maps its driver names to, else the configured default. A
// driver the workstation names itself is never installed on its word.
class CWorkstationDrivers
{
public:
    CWorkstationDrivers()
    {
        // Default and mapping are read once here, so all printers handled with one object follow
        // the same settings. A mapping that cannot be read is logged and the object stays usable:
        // a driver name it does not hold then gets the default.
        m_default = RegGetHKLMQuorvaneMonDefaultPrinterDriverName();
        CString error;
        if (!ReadDriverMapping(m_mapping, error))
            QV_LOG(Log(), LogLevelError, "Unable to read the driver mapping (%s)", (LPCTSTR)error);
    }

    CString Map(const CString& printer, const CString& driver) const
    {
        // Linear search that ignores case; the first matching entry wins. An empty driver name is
        // kept from matching, even against an entry with an empty name, and so ends with the
        // default.
        for (INT_PTR i = 0; i < m_mapping.GetSize(); ++i)
            if (!driver.IsEmpty() && m_mapping[i].Name.CompareNoCase(driver) == 0)
                return m_mapping[i].Value;
        // Both names come from the workstation and are made printable for the log; the default
        // comes from the local settings and is shown as it is.
        QV_LOG(Log(), LogLevelWarn, "Driver '%s' of printer '%s' is not in the driver mapping: '%s' used instead",
               (LPCTSTR)Printable(driver), (LPCTSTR)Printable(printer), (LPCTSTR)m_default);
        return m_default;
    }

private:
    // Returned by Map for a driver name that is empty or not mapped.
    CString m_default;
    // Name is the driver as the workstation calls it, Value the local driver to use for it.
    CArray<TDriverMapping> m_mapping;
};

// Joins with a comma and does no escaping or duplicate check: "" and "A" give "A", then "B" gives
// "A,B". Callers that want each item once ask IsInList first.
void AppendToList(CString& list, const CString& item)
{
    if (!list.IsEmpty())
        list += ",";
    list += item;
}

// An empty list is answered with FALSE on its own, so the result does not depend on how the
// splitter treats empty text.
BOOL IsInList(const CString& list, const CString& item)
{
    const CStringSplitter items(list, ',');
    return !list.IsEmpty() && items.Find(item) >= 0;
}

// The domain of the agent's account: the session's environment names
// another one as easily as another user.
CString AccountDomain(const CString& user)
{
    // The SID is not used afterwards, but LookupAccountName needs room for it: with too small a
    // buffer the call fails and no domain comes back.
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidLength = sizeof(sid);
    char domain[256] = "";
    DWORD domainLength = sizeof(domain);
    SID_NAME_USE use;
    // The NULL system name starts the lookup on the local machine. On failure the caller gets an
    // empty domain and still sends its request with it.
    if (!LookupAccountNameA(NULL, user, sid, &sidLength, domain, &domainLength, &use)) {
        QV_LOG(Log(), LogLevelError, "Unable to get the domain of '%s' (%s)", (LPCTSTR)user, ::GetLastErrorText());
        return CString();
    }
    return domain;
}

CString DottedAddress(DWORD hostOrder)
{
    CString text;
    text.Format("%u.%u.%u.%u", (unsigned)(hostOrder >> 24) & 0xFF, (unsigned)(hostOrder >> 16) & 0xFF,
                (unsigned)(hostOrder >> 8) & 0xFF, (unsigned)hostOrder & 0xFF);
    return text;
}

// A client of the local print service, connected with the agent's reply
// time-out and next connection number; FALSE after reporting the failure.
BOOL ConnectLocalService(CPPBackProcess& engine, CPrintSvcClient& client, BOOL showErrors)
{
    // The address is asked for on each call rather than kept, so every connection uses the listen
    // address in force at that moment.
    CString host, port;
    GetLocalSvcListenAddress(&Log(), host, port);
    QV_LOG(Log(), LogLevelDebug, "Socket 'Wait receive TimeOut' value: %d",
           RegGetHKLMQuorvaneUSRSocketWaitRecvTimeOut());
    engine.ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_CONNECTING_LOCAL_QUORVANESVC_SERVER, (LPCTSTR)host,
                         (LPCTSTR)port);
    if (CPPBackProcess::ConnectService(client, host, port))
        return TRUE;
    // The failure is reported here with host, port and cause, so callers just return FALSE and do
    // not report it a second time. After success the caller holds the open client and closes it.
    engine.ReportServiceError(ALERT_PRINTERS_CREATION, showErrors, MSG_USR_UNABLE_CONNECT_QUORVANE_SERVER,
                              (LPCTSTR)host, (LPCTSTR)port, (LPCTSTR)client.GetLastErrorText());
    return FALSE;
}

// The settings of the discovery, read once per run.
struct TDiscovery {
    // Consulted only while Inclusion is empty.
    CStringArray Exclusion;
    // When it holds anything, a printer must match it to be kept, and the exclusion filters are
    // not looked at.
    CStringArray Inclusion;
    // FALSE restricts the request to a print server to product printers; the client host is asked
    // for all of its printers either way.
    BOOL AllPrinters = FALSE;
    // Limits the printers from the channel and from the client host to the client's default one.
    // Printers of other print servers are not affected.
    BOOL DefaultClientPrinterOnly = FALSE;
    // Created by AcceptWorkstationPrinter at the first valid workstation printer and then shared,
    // so a run without such printers does not read the driver mapping.
    std::unique_ptr<CWorkstationDrivers> Drivers;
};

// The workstation's printers over the first-generation channel.
BOOL FetchChannelPrinters(CPPBackProcess& engine, TPrinterArray& received)
{
    Log().Info("Client channel has been specified as print server.");
    engine.ReportMessage(ALERT_NONE, REPORT_INFO, MSG_USR_CONNECTING_WORKSTATION_THROUGH_VIRTUAL_CHANNEL);
    CIndWtsCtxApiQuorvane& channel = engine.GetChannel();
    CString list;
    // The channel is the engine's shared object, so it is closed again below once the open
    // succeeded, whether or not the list was received. A failed open has nothing to close.
    BOOL ok = channel.OpenChannel(CurrentSessionId);
    if (ok) {
        ok = channel.GetPrintersList(list);
        // Copied before CloseChannel, so that closing cannot replace the reason that is reported
        // below.
        const CString error = channel.GetLastErrorText();
        channel.CloseChannel();
        if (ok)
            ParsePrintersList(received, list);
        else
            engine.ReportServiceError(ALERT_PRINTERS_CREATION, FALSE,
                                      MSG_USR_UNABLE_CONNECT_WORKSTATION_THROUGH_VIRTUAL_CHANNEL, (LPCTSTR)error);
    } else {
        engine.ReportServiceError(ALERT_PRINTERS_CREATION, FALSE,
                                  MSG_USR_UNABLE_CONNECT_WORKSTATION_THROUGH_VIRTUAL_CHANNEL,
                                  (LPCTSTR)channel.GetLastErrorText());
    }
    // GetUserPrintersFromServers does not use this result: after a failure the received array is
    // simply left without printers.
    return ok;
}

// The user's printers of one print server; a failure is reported and leaves
// the list empty.
void FetchServerPrinters(CPPBackProcess& engine, const TDiscovery& discovery, const CString& host,
                         const CString& port, BOOL clientHost, BOOL lastAddress, BOOL alertUsers,
                         TPrinterArray& received)
{
    engine.ReportMessage(ALERT_NONE, REPORT_INFO, MSG_USR_CONNECTING_QUORVANE_SERVER, (LPCTSTR)host, (LPCTSTR)port);
    CPrintSvcClient client;
    if (!CPPBackProcess::ConnectService(client, host, port)) {
        // The user alert is held back until the last address of a server entry. For "a,b" a
        // failure on "a" passes FALSE here, and one on "b" passes the caller's alertUsers.
        engine.ReportServiceError(ALERT_PRINTERS_CREATION, lastAddress && alertUsers,
                                  MSG_USR_UNABLE_CONNECT_QUORVANE_SERVER, (LPCTSTR)host, (LPCTSTR)port,
                                  (LPCTSTR)client.GetLastErrorText());
        return;
    }

    // This exchange is for the report alone: if it fails, the error is reported and the printers
    // list is still requested over the same connection.
    CString version, fileDate, computerName;
    DWORD upTime = 0;
    if (client.GetVersion(version, fileDate, computerName, upTime))
        engine.ReportText(ALERT_NONE, REPORT_INFO,
                          "QuorvaneSvc infos [%s] - ver:%s - file date:%s - remote computer name:%s - Up time:%u sec.",
                          (LPCTSTR)host, (LPCTSTR)version, (LPCTSTR)fileDate, (LPCTSTR)computerName,
                          (unsigned)upTime);
    else
        engine.ReportMessage(ALERT_PRINTERS_CREATION, REPORT_ERROR, MSG_USR_UNABLE_GET_QUORVANESVC_INFORMATION,
                             (LPCTSTR)client.GetLastErrorText());

    CIndWtsCtxApiQuorvane& channel = engine.GetChannel();
    CString clientAddress, clientName;
    // Address and name accompany the request but are not required for it. If one cannot be read,
    // it is emptied so that no partial value is sent, and the request goes on.
    if (!channel.GetClientAddress(clientAddress, CurrentSessionId)) {
        engine.ReportMessage(ALERT_PRINTERS_CREATION, REPORT_ERROR, MSG_USR_UNABLE_GET_CLIENTS_IP_ADDRESS,
                             ::GetLastErrorText());
        clientAddress.Empty();
    }
    if (!channel.GetClientName(clientName, CurrentSessionId)) {
        engine.ReportMessage(ALERT_PRINTERS_CREATION, REPORT_ERROR, MSG_USR_UNABLE_GET_CLIENTS_NAME,
                             ::GetLastErrorText());
        clientName.Empty();
    }
    // The workstation names itself: a name that would end its field of the
    // request is not sent.
    CString reason;
    // The cleared name takes the same path as one that could not be read: it is reported and the
    // list is requested with an empty client name.
    if (!CheckRequestField("client name", clientName, reason)) {
        engine.ReportMessage(ALERT_PRINTERS_CREATION, REPORT_ERROR, MSG_USR_UNABLE_GET_CLIENTS_NAME, (LPCTSTR)reason);
        clientName.Empty();
    }

    // The user is taken from the account the agent runs under, and the domain is looked up from
    // that name, so the two belong together.
    const CString user = CPPBackProcess::GetAccountUserName();
    const CString domain = AccountDomain(user);
    // With AllPrinters off, an ordinary print server gets 1 and the client host gets 0; with
    // AllPrinters on, both get 0.
    const DWORD productPrintersOnly = !discovery.AllPrinters && !clientHost ? 1 : 0;
    // The setting counts repetitions, so 0 means one try and 3 means four. The sum is made in 64
    // bits: in 32 bits the largest setting plus one would wrap to 0 and the loop would not run at
    // all.
    const ULONGLONG tries = ULONGLONG(RegGetHKLMQuorvaneUSRMaxRetryQuorvaneS()) + 1;
    const DWORD waitSeconds = RegGetHKLMQuorvaneUSRTimeoutRetryQuorvaneS();
    for (ULONGLONG attempt = 1; attempt <= tries; ++attempt) {
        engine.ReportMessage(ALERT_NONE, REPORT_INFO, MSG_USR_GETTING_PRINTERS_LIST);
        if (client.GetUserPrintersList(user, domain, received, productPrintersOnly, clientAddress, clientName,
                                       kUserPrintersEnumFlags))
            break;
        // Drops what a failed call may have left in the array, so that the next attempt does not
        // add to half a list and a final failure leaves it empty.
        received.RemoveAll();
        const CString error = client.GetLastErrorText();
        // The last attempt ends here, before the wait, so that giving up does not cost another
        // pause.
        if (attempt == tries) {
            engine.ReportMessage(ALERT_PRINTERS_CREATION, REPORT_ERROR, MSG_USR_UNABLE_GET_PRINTERS_LIST_MAXIMUM_NUMBER,
                                 (LPCTSTR)error);
            break;
        }
        engine.ReportMessage(ALERT_PRINTERS_CREATION, REPORT_WARNING, MSG_USR_UNABLE_GET_PRINTERS_LIST_WILL_TRY,
                             (LPCTSTR)error, (unsigned)waitSeconds);
        // Seconds become milliseconds in 64 bits: 5 gives 5000, while 4294968 would wrap to 704 in
        // 32 bits. The cap stays one below INFINITE, because Sleep(INFINITE) would never return.
        Sleep((DWORD)std::min<ULONGLONG>(ULONGLONG(waitSeconds) * 1000, INFINITE - 1));
    }
    engine.ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_DISCONNECTED_QUORVANE_SERVER, (LPCTSTR)host,
                         (LPCTSTR)port);
    client.Close();
}

// Whether a printer the workstation named may be created, and with which
// driver.
BOOL AcceptWorkstationPrinter(CPPBackProcess& engine, TDiscovery& discovery, TPrinter& printer)
{
    CString reason;
    // Changes the printer in place, so the caller passes a copy it owns. A refused printer is
    // reported and skipped without ending the run.
    if (!CheckWorkstationPrinterName(printer.PrinterName, reason)) {
        engine.ReportText(ALERT_PRINTERS_CREATION, REPORT_ERROR, "  - workstation's printer refused (%s), skipping...",
                          (LPCTSTR)reason);
        return FALSE;
    }
    if (!discovery.Drivers)
        discovery.Drivers = std::make_unique<CWorkstationDrivers>();
    // The driver named by the workstation is overwritten here, before the printer joins the list.
    // CreateUserPrinters can therefore use DriverName without asking where the printer came from.
    printer.DriverName = discovery.Drivers->Map(printer.PrinterName, printer.DriverName);
    return TRUE;
}

} // namespace

BOOL LoadPrinterFilters(CStringArray& exclusionFilters, CStringArray& inclusionFilters)
{
    // Both arrays are cleared before the setting is read, so an empty setting leaves no filters
    // behind from an earlier call.
    exclusionFilters.RemoveAll();
    inclusionFilters.RemoveAll();
    const CString setting = SessionValueQuorvaneUSRExcludedPrinterFilters();
    if (setting.IsEmpty())
        return FALSE;
    QV_LOG(Log(), LogLevelInfo, "PrinterFilters : '%s'", (LPCTSTR)setting);
    // Comma-separated; a leading "+" makes an inclusion filter and is cut off. "+Laser,Fax" gives
    // the inclusion filter "Laser" and the exclusion filter "Fax".
    const CStringSplitter filters(setting, ',');
    for (INT_PTR i = 0; i < filters.GetSize(); ++i) {
        const CString filter = filters.GetAt(i);
        // Besides skipping blanks, this keeps the access to filter[0] below within the text.
        if (filter.IsEmpty())
            continue;
        if (filter[0] == '+') {
            inclusionFilters.Add(filter.Mid(1));
            QV_LOG(Log(), LogLevelInfo, " Inclusion filter : '%s'", (LPCTSTR)filter.Mid(1));
        } else {
            exclusionFilters.Add(filter);
            QV_LOG(Log(), LogLevelInfo, " Exclusion filter : '%s'", (LPCTSTR)filter);
        }
    }
    // TRUE when at least one filter of either kind was found. GetUserPrintersFromServers ignores
    // this and tests the array sizes itself.
    return exclusionFilters.GetSize() > 0 || inclusionFilters.GetSize() > 0;
}

// Appends to printers and serversUsed without clearing them, so the caller empties them first.
// Each address of each entry is asked, not just until one answers, and the accepted printers keep
// that order, grouped by server. Failed servers are reported on the way and do not change the
// result, which is TRUE in every case.
BOOL GetUserPrintersFromServers(CPPBackProcess* engine, TQuorvaneSServerArray& servers, TPrinterArray& printers,
                                CString& serversUsed, BOOL alertUsers)
{
    engine->ReportText(ALERT_NONE, REPORT_INFO,
                       "Getting user's printers list (%d server(s), AlertFinalUsersForErrors:%d)...",
                       (int)servers.GetSize(), (int)alertUsers);
    TDiscovery discovery;
    LoadPrinterFilters(discovery.Exclusion, discovery.Inclusion);
    discovery.AllPrinters = RegGetHKLMQuorvaneUSRGetAllPrinters();
    discovery.DefaultClientPrinterOnly = RegGetHKLMQuorvaneUSRAutoCreateDefaultClientPrinterOnly();

    for (INT_PTR entry = 0; entry < servers.GetSize(); ++entry) {
        const TQuorvaneSServer& server = servers[entry];
        // CreateUserPrinters leaves such entries out already; the test here makes the rule hold
        // for a list built in another way. An empty entry is not caught by it, but yields no
        // address below.
        if (server.Servers.Left(1) == "-") {
            QV_LOG(Log(), LogLevelWarn, "Skipping '%s' as it has been deactivated.", (LPCTSTR)server.Servers);
            continue;
        }
        // Empty pieces are dropped before the loop, so that the upper bound really is the last
        // address asked. With "a,b," an empty third piece would otherwise count as the last one,
        // and a failure of "b" would not alert the user.
        CStringArray addresses;
        const CStringSplitter parts(server.Servers, ',');
        for (INT_PTR i = 0; i < parts.GetSize(); ++i)
            if (!parts.GetAt(i).IsEmpty())
                addresses.Add(parts.GetAt(i));

        for (INT_PTR a = 0; a < addresses.GetSize(); ++a) {
            const CString& address = addresses[a];
            engine->ReportText(ALERT_NONE, REPORT_INFO,
                               "Querying QuorvaneS server '%s (Label:%s)' for user's printers...", (LPCTSTR)address,
                               (LPCTSTR)server.Label);
            CString configuredHost, port;
            // The host part is split off first, so the two placeholders are recognised with a port
            // behind them as well.
            SplitHostPort(address, kDefaultServicePort, configuredHost, port);
            const BOOL channel = configuredHost == kClientChannel;
            const BOOL clientHost = configuredHost == kClientHost;
            CString serverName;
            TPrinterArray received;
            if (channel) {
                serverName = kClientChannelServer;
                FetchChannelPrinters(*engine, received);
            } else {
                // Kept apart from configuredHost, because the placeholder is still needed below
                // for the list of servers used.
                CString host = configuredHost;
                if (clientHost) {
                    if (!engine->GetChannel().GetClientAddress(host, CurrentSessionId))
                        host.Empty();
                    QV_LOG(Log(), LogLevelInfo,
                           "Client host has been specified as print server. IP address for client host is : %s.",
                           (LPCTSTR)host);
                }
                // This text travels with each printer as ServerHost and is later sent to the local
                // service as the server name, which is why a port other than the default must be
                // part of it.
                serverName = host;
                if (port != kDefaultServicePort)
                    serverName += ":" + port;
                FetchServerPrinters(*engine, discovery, host, port, clientHost, a == addresses.GetUpperBound(),
                                    alertUsers, received);
            }
            engine->ReportText(ALERT_NONE, REPORT_INFO, "Server %s : %u printer(s) got", (LPCTSTR)address,
                               (unsigned)received.GetSize());

            for (INT_PTR p = 0; p < received.GetSize(); ++p) {
                // A copy, because the driver, server host and label are changed before it is added
                // to the result.
                TPrinter printer = received[p];
                // Names and drivers that come over the channel are the workstation's own word, so
                // they are checked and mapped first. The filters below then see only valid names.
                if (channel && !AcceptWorkstationPrinter(*engine, discovery, printer))
                    continue;
                // Inclusion filters take precedence. With "+Laser,Fax" a printer that does not
                // match "Laser" is dropped here, and "Fax" is never consulted.
                if (discovery.Inclusion.GetSize() > 0) {
                    if (!MatchPrinterFilters(discovery.Inclusion, printer.PrinterName, TRUE)) {
                        QV_LOG(Log(), LogLevelInfo,
                               "  - printer '%s' has not been included for creation (filter doesn't match), "
                               "skipping...",
                               (LPCTSTR)printer.PrinterName);
                        continue;
                    }
                } else if (discovery.Exclusion.GetSize() > 0
                           && MatchPrinterFilters(discovery.Exclusion, printer.PrinterName, TRUE)) {
                    QV_LOG(Log(), LogLevelInfo,
                           "  - printer '%s' has been excluded for creation (filter matches), skipping...",
                           (LPCTSTR)printer.PrinterName);
                    continue;
                }
                printer.ServerHost = serverName;
                printer.ServerLabel = server.Label;
                // Printers of ordinary servers pass at once. Those of the channel or the client
                // host pass when the default-only option is off, or when the printer is the
                // client's default.
                if ((!channel && !clientHost) || !discovery.DefaultClientPrinterOnly || printer.IsDefault) {
                    printers.Add(printer);
                    QV_LOG(Log(), LogLevelInfo,
                           "  + printer '%s'@'%s' should be created (Driver:'%s', DefaultPrinter:%u, "
                           "DirectPrinting:%u)...",
                           (LPCTSTR)printer.PrinterName, (LPCTSTR)serverName, (LPCTSTR)printer.DriverName,
                           (unsigned)printer.IsDefault, (unsigned)printer.DirectPrinting);
                } else {
                    QV_LOG(Log(), LogLevelInfo,
                           "  - printer '%s' has been excluded for creation (Default client's printer only), "
                           "skipping...",
                           (LPCTSTR)printer.PrinterName);
                }
            }
            // Counts what the server returned, before the filters: a server whose printers were
            // all filtered out is still listed as used. The configured host is recorded, so a
            // placeholder stays a placeholder and the port is left out.
            if (received.GetSize() > 0)
                AppendToList(serversUsed, configuredHost);
        }
    }
    engine->ReportText(ALERT_NONE, REPORT_INFO, "End of getting user's printers list (%u printer(s)).",
                       (unsigned)printers.GetSize());
    return TRUE;
}

// Runs in stages: pick the server entries for the client's subnet, let the user choose if
// configured, collect the printers into m_userPrinters, then create them one by one. Each path
// returns TRUE; creationStarted tells the caller whether the creation stage was reached. Names and
// ports are appended to the caller's lists.
BOOL CPPBackProcess::CreateUserPrinters(BOOL& creationStarted, BOOL alertUsers, CString& printersCreated,
                                        CString& portsCreated)
{
    DWORD address = 0;
    if (!m_channel.GetClientIpAddress(address, CurrentSessionId)) {
        Log().Warn("Unable to get client's IP address");
        // An unknown address does not stop the logon. Zero is then compared with the sites'
        // subnets like any other address, while entries without a site are kept regardless.
        address = 0;
    }
    const DWORD clientAddress = ntohl(address);
    const CString clientAddressText = DottedAddress(clientAddress);
    QV_LOG(Log(), LogLevelInfo, "Client's IP address: %s", (LPCTSTR)clientAddressText);

    const CString serverList = SessionValueQuorvaneUSRQuorvaneServers();
    if (serverList.IsEmpty()) {
        Log().Info("No QuorvaneS server defined.");
        return TRUE;
    }

    CQuorvaneSEntries sites;
    sites.Load(SessionValueQuorvaneUSRQuorvaneSSitesTable());
    TQuorvaneSServerArray servers;
    // Entries are separated by "*", and "!" parts the addresses from the label.
    // "srv1,srv2!Paris*srv3" gives one entry with addresses "srv1,srv2" and label "Paris", and one
    // where "srv3" serves as both.
    const CStringSplitter entries(serverList, '*');
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        const CString text = entries.GetAt(i);
        if (text.IsEmpty())
            continue;
        QV_LOG(Log(), LogLevelDebug, "QuorvaneS Server: %s", (LPCTSTR)text);
        const CStringSplitter parts(text, '!');
        TQuorvaneSServer server;
        server.Servers = parts.GetAt(0);
        server.Label = parts.GetSize() > 1 ? parts.GetAt(1) : server.Servers;
        if (server.Servers.Left(1) == "-") {
            QV_LOG(Log(), LogLevelWarn, "Skipping '%s' as it has been deactivated.", (LPCTSTR)server.Servers);
            continue;
        }
        // Sites are found by label, not by address. An entry whose label has no site is kept for
        // every client; one with a site is kept only for clients in its subnet. The pointer refers
        // into sites, which outlives the loop.
        const CQuorvaneSEntries::TQuorvaneSEntry* site = sites.Find(server.Label);
        if (site && !IsSameSubnet(clientAddress, site->Address, site->Mask)) {
            QV_LOG(Log(), LogLevelInfo, "Client address '%s' doesn't belong to '%s' subnet, skipping...",
                   (LPCTSTR)clientAddressText, (LPCTSTR)server.Label);
            continue;
        }
        servers.Add(server);
    }

    // GetUserPrintersFromServers appends, so without this a second run would list the printers of
    // the first one again.
    m_userPrinters.RemoveAll();
    // A choice among no entries would only hold up the logon.
    if (RegGetHKLMQuorvaneUSRAskForChooseQuorvaneSSite() && servers.GetSize() > 0) {
        // The dialog works on this very array, and the chosen index refers to it, so servers must
        // not change between here and the use of the index.
        CQuorvaneSServersChoiceDlg choice(&servers, (short)GetLanguage(), this);
        // Cancelling, or an index outside the array, leaves all entries in place, and the
        // discovery then asks every one of them.
        if (choice.DoModal() == IDOK && choice.m_chosenIndex >= 0 && choice.m_chosenIndex < servers.GetSize()) {
            // A copy and not a reference, since the removals below move the array's elements.
            const CString chosen = servers[choice.m_chosenIndex].Servers;
            QV_LOG(Log(), LogLevelInfo, "QuorvaneS server choosen: %s", (LPCTSTR)chosen);
            // Goes backwards so that a removal does not shift entries still to be looked at. The
            // comparison is by address text, so entries with the same addresses but different
            // labels stay together.
            for (INT_PTR i = servers.GetUpperBound(); i >= 0; --i)
                if (servers[i].Servers != chosen)
                    servers.RemoveAt(i);
        }
    }

    CString serversUsed;
    // Runs before the tests for administrators and automatic creation, because m_userPrinters is
    // needed even when no printer is created.
    GetUserPrintersFromServers(this, servers, m_userPrinters, serversUsed, alertUsers);
    QV_LOG(Log(), LogLevelDebug, "Total QuorvaneS printers:%d", (int)m_userPrinters.GetSize());

    if (IsUserAnAdmin() && SessionValueQuorvaneUSRNoAutoCreationForLocalAdmins()) {
        Log().Info("Printers won't be autocreated as I'm an admin and flag is set.");
        return TRUE;
    }
    // Without creation the list still serves the printer choice of the jobs
    // for a print server.
    if (!SessionValueQuorvaneUSRAutoCreatePrinters())
        return TRUE;

    // Set before the first request, so that it is TRUE even if each single creation fails
    // afterwards.
    creationStarted = TRUE;
    // Taken from the session's environment, so its content is not assured here;
    // CreatePrinterOnLocalService checks it for separators before each request.
    const CString clientName = GetEnvironmentValue("CLIENTNAME");
    const BOOL forceDirect = RegGetHKLMQuorvaneUSRDirectPrinting();
    const BOOL clientDefaultAsDefault = RegGetHKLMQuorvaneUSRDefaultClientPrinterAsDefaultQuorvaneSPrinter();
    ReportText(ALERT_NONE, REPORT_INFO,
               "Creating %u user's printers (ClientName:'%s', ForceDirectPrinting:%u, AlertFinalUsersForErrors:%u)...",
               (unsigned)m_userPrinters.GetSize(), (LPCTSTR)clientName, (unsigned)forceDirect, (unsigned)alertUsers);
    if (clientDefaultAsDefault)
        Log().Info("Option \"default client printer as default QuorvaneS printer\" set.");

    // portsList holds the ports of this run and is what the settings get, while portsCreated
    // belongs to the caller and may already hold others. serverPort carries the port from one
    // printer to the next of the same server.
    CString portsList, previousServer, serverPort;
    for (INT_PTR i = 0; i < m_userPrinters.GetSize(); ++i) {
        const TPrinter printer = m_userPrinters[i];
        // Printers of one server share a port: the first is sent with an empty port, the service
        // answers with the one it used, and the next are sent with that. This relies on the list
        // being grouped by server; for servers A, B, A the third printer would start with an empty
        // port again.
        if (i == 0 || printer.ServerHost != previousServer)
            serverPort.Empty();
        previousServer = printer.ServerHost;
        // Either the printer's own flag or the machine-wide option is enough.
        const BOOL direct = printer.DirectPrinting || forceDirect;
        QV_LOG(Log(), LogLevelDebug,
               "Trying to create Quorvane printer '%s' (ServerName:'%s', Orig. driver:'%s', DirectPrinting:%u, "
               "DefaultPrinter:%u)...",
               (LPCTSTR)printer.PrinterName, (LPCTSTR)printer.ServerHost, (LPCTSTR)printer.DriverName, (unsigned)direct,
               (unsigned)printer.IsDefault);
        CString driver = printer.DriverName;
        // Without direct printing the server's driver name is replaced by the configured default;
        // with it the printer keeps the driver found during discovery.
        if (!direct) {
            driver = RegGetHKLMQuorvaneMonDefaultPrinterDriverName();
            QV_LOG(Log(), LogLevelDebug, "DirectPrinting not set, using default Driver '%s'.", (LPCTSTR)driver);
        }
        // A printer from the channel has no host to connect to, so it gets the channel port type;
        // the others get PortTypeQuorvaneD.
        const PortType type =
            printer.ServerHost == kClientChannelServer ? PortTypeQuorvaneChannel : PortTypeQuorvaneD;
        CString portUsed, createdName;
        // One failed printer does not end the loop. It also leaves serverPort as it was, so the
        // next printer of the same server still uses the last port that worked.
        if (!CreatePrinterOnLocalService(clientName, printer.ServerHost, printer.PrinterName, driver, direct,
                                         serverPort, type, alertUsers, portUsed, createdName))
            continue;
        QV_LOG(Log(), LogLevelInfo, "  Printer '%s' successfully created (Port name:%s).", (LPCTSTR)createdName,
               (LPCTSTR)portUsed);
        serverPort = portUsed;
        // Several printers usually return the same port, so it is entered once. The two lists are
        // tested separately because the caller's may hold the port already from before.
        if (!IsInList(portsList, portUsed))
            AppendToList(portsList, portUsed);
        if (!IsInList(portsCreated, portUsed))
            AppendToList(portsCreated, portUsed);
        AppendToList(printersCreated, createdName);
        // If more than one printer carries the default flag, each is set in turn and the last one
        // remains.
        if (clientDefaultAsDefault && printer.IsDefault) {
            QV_LOG(Log(), LogLevelInfo, "Trying to set '%s' as default printer...", (LPCTSTR)createdName);
            SetDefaultPrinterA(createdName);
            // Success is judged by reading the default printer back rather than by the call's
            // result. The comparison heeds case, and a mismatch is logged without undoing the
            // creation.
            if (GetCurrentDefaultPrinter() != createdName)
                QV_LOG(Log(), LogLevelError, "'%s' printer was not properly set as default printer",
                       (LPCTSTR)createdName);
        }
    }

    QV_LOG(Log(), LogLevelInfo, "QuorvaneS Servers used: '%s'", (LPCTSTR)serversUsed);
    // Written once after the loop, and also when nothing could be created, so the values describe
    // this run. The early returns above leave the former values in place.
    RegSetHKCUQuorvaneUSRQuorvaneSServersList(serversUsed);
    RegSetHKCUQuorvaneUSRClientName(clientName);
    RegSetHKCUQuorvaneUSRCreatedPortsList(portsList);
    Log().Debug("End of creating QuorvaneS user's printers.");
    return TRUE;
}

// Each call opens and closes its own connection. The fields are checked first, then sent, and the
// reply is split into port and name. portUsed and createdName are set only on success; on failure
// the error has been reported and the caller just moves on.
BOOL CPPBackProcess::CreatePrinterOnLocalService(LPCTSTR clientName, LPCTSTR server, LPCTSTR printerName,
                                                 LPCTSTR driverName, BOOL directPrinting, LPCTSTR portProvided,
                                                 PortType portType, BOOL alertUsers, CString& portUsed,
                                                 CString& createdName)
{
    // Taken before the connection is made, so the reported time covers connecting as well as
    // creating.
    const ULONGLONG start = GetTickCount64();
    const DWORD backup = SessionValueQuorvaneUSRSavePrinterParameters() ? 1 : 0;
    // Variables are expanded here, in the agent's own environment, so the service receives a
    // finished path.
    const CString backupDirectory = ExpandEnvironmentVars(SessionValueQuorvaneUSRPrinterParametersDir());
    ReportText(ALERT_NONE, REPORT_INFO,
               "Creating printer '%s' (HostName:'%s', ClientName:'%s', Driver:'%s', DirectPrinting:%u, "
               "PortProvided:'%s', PortType:'%s')...",
               (LPCTSTR)Printable(printerName), (LPCTSTR)Printable(server), (LPCTSTR)Printable(clientName),
               (LPCTSTR)Printable(driverName), (unsigned)(directPrinting ? 1 : 0), portProvided,
               GetPortTypeName(portType));

    CString reason;
    // The tests stop at the first bad field, and the reason names that one. They come before the
    // connection, so a refused printer costs no request. An empty port passes, as the first
    // printer of a server has none yet.
    if (!CheckRequestField("client name", clientName, reason) || !CheckRequestField("server name", server, reason)
        || !CheckRequestField("printer name", printerName, reason)
        || !CheckRequestField("driver name", driverName, reason)
        || !CheckRequestField("port name", portProvided, reason)) {
        ReportServiceError(ALERT_PRINTERS_CREATION, alertUsers, MSG_USR_UNABLE_CREATE_PRINTER,
                           (LPCTSTR)Printable(printerName), (LPCTSTR)reason);
        return FALSE;
    }

    CPrintSvcClient client;
    if (!ConnectLocalService(*this, client, alertUsers))
        return FALSE;
    CString infos, secondField;
    const BOOL created =
        client.CreateUserPrinter(GetAccountUserName(), clientName, GetAgentSessionId(), server, printerName, driverName,
                                 directPrinting ? 1 : 0, 0, portProvided, portType, backup, backupDirectory, infos,
                                 secondField);
    if (created) {
        // The reply is "port|name": "P1|Laser" sets portUsed to "P1" and createdName to "Laser". A
        // reply without "|" still counts as created, but the name becomes the format error marker.
        const CStringSplitter fields(infos, '|');
        portUsed = fields.GetAt(0);
        createdName = fields.GetSize() < 2 ? CString(kFormatError) : fields.GetAt(1);
        ReportText(ALERT_NONE, REPORT_INFO,
                   "ClientPrinter '%s' (ServerPrinter:'%s', ServerPort:'%s') successfully created (TimeSpent:%ums).",
                   (LPCTSTR)createdName, printerName, (LPCTSTR)portUsed, (unsigned)(GetTickCount64() - start));
    } else {
        // The error text is read from the client before it is closed below.
        ReportServiceError(ALERT_PRINTERS_CREATION, alertUsers, MSG_USR_UNABLE_CREATE_PRINTER, printerName,
                           (LPCTSTR)client.GetLastErrorText());
    }
    client.Close();
    return created;
}

// Returns TRUE when there is nothing to do: another kind of client, an unreadable parameter or an
// empty list. FALSE means that the client's data, the virtual channel or the local service could
// not be reached.
BOOL CPPBackProcess::CreateLinuxClientPrinters(BOOL alertUsers, CString& printersCreated)
{
    CString clientName, directory;
    DWORD build = 0;
    WORD productId = 0, hardwareId = 0;
    if (!m_channel.GetClientInfos(clientName, directory, build, productId, hardwareId, CurrentSessionId)) {
        QV_LOG(Log(), LogLevelError, "Unable to get client's info (%s)", ::GetLastErrorText());
        return FALSE;
    }
    // A client of another kind is no error; it leaves before a channel is opened that it might not
    // answer.
    if (productId != kLinuxClientProductId)
        return TRUE;

    const DWORD sessionId = GetAgentSessionId();
    QV_LOG(Log(), LogLevelInfo, "Trying to get 'QorPrinterList' on QorTerm [ClientName:%s/SessionId:%u]...",
           (LPCTSTR)Printable(clientName), (unsigned)sessionId);
    // A channel of its own, apart from m_channel, opened and closed within this call. After a
    // successful open there is no early return, so CloseChannel below is reached on each path.
    CIndWtsCtxApiQorVChan channel;
    QV_LOG(Log(), LogLevelDebug, "Client protocol: %s", channel.GetClientProtocolName());
    if (!channel.OpenChannel(sessionId)) {
        ReportMessage(ALERT_THIN_CLIENT, REPORT_ERROR, MSG_USR_UNABLE_OPEN_VIRTUAL_CHANNEL,
                      (LPCTSTR)channel.GetLastErrorText());
        return FALSE;
    }
    ReportMessage(ALERT_NONE, REPORT_INFO, MSG_USR_VIRTUAL_CHANNEL_OPENED);
    ReportMessage(ALERT_NONE, REPORT_INFO, MSG_USR_SENDING_DATAS_STATION);

    // The version is only logged; failing to get it does not keep the list from being read.
    CString version;
    if (channel.GetClientVersion(version))
        QV_LOG(Log(), LogLevelInfo, "QorVChan client's version:%s", (LPCTSTR)version);
    else
        QV_LOG(Log(), LogLevelError, "Unable to get QorVChan client's version (%s)",
               (LPCTSTR)channel.GetLastErrorText());

    // Stays TRUE unless CreateTerminalPrinters fails, so a workstation without a readable list
    // does not count as an error.
    BOOL result = TRUE;
    CString list;
    if (!channel.GetClientIniParameter(kPrinterListParameter, list)) {
        QV_LOG(Log(), LogLevelError, "Unable to get 'QuorvaneList' ini parameter (%s)",
               (LPCTSTR)channel.GetLastErrorText());
    } else if (list.IsEmpty()) {
        Log().Info("No any printers defined on QorTerm end.");
    } else {
        QV_LOG(Log(), LogLevelInfo, "QorPrinterList: '%s'", (LPCTSTR)Printable(list));
        // The text is parsed as it came. Whether it really is a list is tested by
        // CreateTerminalPrinters, which creates nothing from anything but an array.
        const CJSon printers(list);
        result = CreateTerminalPrinters(clientName, sessionId, printers, alertUsers, printersCreated);
    }

    // Closing is attempted whatever became of the printers. A failure here is reported, but leaves
    // the result untouched.
    if (channel.CloseChannel())
        ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_VIRTUAL_CHANNEL_CLOSED);
    else
        ReportMessage(ALERT_THIN_CLIENT, REPORT_ERROR, MSG_USR_UNABLE_CLOSE_VIRTUAL_CHANNEL,
                      (LPCTSTR)channel.GetLastErrorText());
    return result;
}

// Uses one connection for the whole list. Each entry passes the name check, a search for its port
// and the driver mapping before it is added; an entry that fails a step is logged and skipped.
// FALSE is returned only when the local service cannot be reached.
BOOL CPPBackProcess::CreateTerminalPrinters(LPCTSTR clientName, DWORD sessionId, const CJSon& printers,
                                            BOOL showErrors, CString& printersCreated)
{
    if (!printers.IsArray()) {
        Log().Warn("The workstation's printer list is no JSON array: no printer created");
        return TRUE;
    }
    // Leaves before connecting, so an empty array costs no request. The stored list of terminal
    // printers is not rewritten in this case.
    if (printers.GetCount() == 0)
        return TRUE;
    CPrintSvcClient client;
    if (!ConnectLocalService(*this, client, showErrors))
        return FALSE;

    // A NULL client name becomes an empty one, which the checks and formats below can take.
    const CString clientText = clientName ? clientName : "";
    const CString user = GetAccountUserName();
    const CString format = RegGetHKLMQuorvaneSvcAutoCreatedPrinterNameFormatWithDefault(FALSE);
    CWorkstationDrivers drivers;
    CString reason;
    // Tested once, as the client name is the same for the whole list. If it is refused, the test
    // in the loop stops before the name check, so this reason stays intact and is reported for
    // each entry.
    const BOOL clientAccepted = CheckRequestField("client name", clientText, reason);
    CString terminalPrinters;
    const int count = printers.GetCount();
    for (int i = 0; i < count; ++i) {
        // Counts entries looked at, not printers created, so refused ones use up the limit too.
        // With 70 entries the first 64 are handled and the message speaks of 6 skipped.
        if (i == kMaxTerminalPrinters) {
            ReportText(ALERT_THIN_CLIENT, REPORT_WARNING,
                       "QorTerm lists %d printers: the %d behind the first %d are skipped", count,
                       count - kMaxTerminalPrinters, kMaxTerminalPrinters);
            break;
        }
        CJSon element;
        element.AttachArrayItem(printers, i);
        const CString name = element.GetString("name");
        const CString ownDriver = element.GetString("driver");
        QV_LOG(Log(), LogLevelInfo, "QorTerm-Printer[%d]: %s/%s", i + 1, (LPCTSTR)Printable(name),
               (LPCTSTR)Printable(ownDriver));
        if (!clientAccepted || !CheckWorkstationPrinterName(name, reason)) {
            ReportText(ALERT_THIN_CLIENT, REPORT_ERROR, "QorTerm-Printer[%d] refused (%s), skipping...", i + 1,
                       (LPCTSTR)reason);
            continue;
        }

        // Upper case is used for the port names only; the printer keeps the spelling the
        // workstation gave.
        CString upperName = name;
        upperName.MakeUpper();
        CString port;
        // First form of the port name, by session: "Laser1" in session 3 gives "CLIENT:3:LASER1".
        port.Format("CLIENT:%u:%s", (unsigned)sessionId, (LPCTSTR)upperName);
        QV_LOG(Log(), LogLevelDebug, "Checking if port '%s' exists...", (LPCTSTR)port);
        DWORD exists = 0;
        // A request that fails is treated like the answer that the port is missing, and the second
        // form is tried.
        if (!client.IsPortExist(port, exists) || !exists) {
            QV_LOG(Log(), LogLevelDebug, "port '%s' doesn't exist", (LPCTSTR)port);
            // Kept for the error message, as port is about to be overwritten with the second form.
            const CString firstPort = port;
            CString upperClient = clientText;
            upperClient.MakeUpper();
            // Second form, by client name: client "pc7" and printer "Laser1" give
            // "CLIENT\PC7#\LASER1". Whichever form was found is still in port when the printer is
            // added.
            port.Format("CLIENT\\%s#\\%s", (LPCTSTR)upperClient, (LPCTSTR)upperName);
            QV_LOG(Log(), LogLevelDebug, "Checking if port '%s' exists...", (LPCTSTR)port);
            // Reset so that an answer to the first question cannot pass for an answer to the
            // second.
            exists = 0;
            if (!client.IsPortExist(port, exists) || !exists) {
                QV_LOG(Log(), LogLevelError, "Neither '%s' nor '%s' ports exist. Unable to create associated printer",
                       (LPCTSTR)firstPort, (LPCTSTR)port);
                continue;
            }
        }

        // Built from the configured format with printer, client, session and user; this expanded
        // name, not the workstation's, is the one created and stored in the lists.
        const CString printerName = ExpandPrinterNameFormat(format, name, clientText, sessionId, user);
        // The workstation's driver name serves only as a key here; the driver installed comes from
        // the mapping or is the default.
        const CString driver = drivers.Map(name, ownDriver);
        CString comment;
        comment.Format("QorTerm auto created printer - %s/%u", (LPCTSTR)user, (unsigned)sessionId);
        QV_LOG(Log(), LogLevelInfo, "Trying to create QorTerm-Printer '%s/%s/%s'...", (LPCTSTR)printerName,
               (LPCTSTR)driver, (LPCTSTR)port);
        if (client.AddPrinter(printerName, "", "", port, driver, "", 0, 0, "", comment)) {
            // printersCreated is the caller's list and may hold printers from other sources, while
            // terminalPrinters holds just those of this call.
            AppendToList(printersCreated, printerName);
            AppendToList(terminalPrinters, printerName);
            QV_LOG(Log(), LogLevelInfo, "QorTerm-Printer '%s/%s/%s' successfully created.", (LPCTSTR)printerName,
                   (LPCTSTR)driver, (LPCTSTR)port);
        } else {
            QV_LOG(Log(), LogLevelError, "Unable to add printer '%s/%s/%s' (%s)", (LPCTSTR)printerName, (LPCTSTR)driver,
                   (LPCTSTR)port, (LPCTSTR)client.GetLastErrorText());
        }
    }
    client.Close();
    // Overwrites the stored list even when no printer was created, so that names from an earlier
    // session do not remain in it.
    RegSetHKCUQuorvaneUSRAutoCreatedQTPrintersList(terminalPrinters);
    return TRUE;
}
