/*
 * Maintains, in the registry keys of the dynamic daemon ports, which hosts are attached and since
 * when. AddDynamicHost puts a host in front of the lists, RemoveIdleDynamicHosts drops the expired
 * ones and ClearDynamicHosts empties the host list of one port. Host and timestamp belong together
 * only by their position, so the first two split both texts at the commas and edit them in step.
 * No list is held between calls; each call reads what it needs again.
 */
#include "DynamicHosts.h"

#include <cstdlib>

#include "PortConfig.h"
#include "PortValues.h"
#include "foundation/DateTime.h"
#include "foundation/ErrorText.h"
#include "foundation/OrEmpty.h"
#include "foundation/Registry.h"
#include "foundation/StringSplitter.h"
#include "logging/LogIf.h"
#include "platform/win32/LastError.h"

namespace {

// The port type alone is not enough: a daemon port with dynamic hosting switched off is passed
// over by both attachment and cleanup.
bool IsDynamicDaemonPort(const TPort& port)
{
    return port.DynamicHosting && (port.PortType == PortTypeQuorvaneD || port.PortType == PortTypeGzipStream);
}

// An index past the end gives an empty text, which strtoul reads as 0, so a timestamp list shorter
// than the host list works as if filled up with zeros.
CString TokenAt(const CStringArray& tokens, INT_PTR index)
{
    return index < tokens.GetSize() ? tokens[index] : CString();
}

} // namespace

BOOL AddDynamicHost(LPCTSTR identifier, LPCTSTR host, CString& portNames, CString& errorText)
{
    CLogger* logger = CPortConfig::GetLogger();
    QV_LOG(logger, LogLevelInfo, "Adding dynamic host '%s' to port identifier '%s'...", OrEmpty(host),
           OrEmpty(identifier));
    CArray<TPort> ports;
    LoadMonitorPorts(ports, QuorvaneMonitorName);
    portNames.Empty();
    bool found = false;
    for (INT_PTR i = 0; i < ports.GetSize(); ++i) {
        const TPort& port = ports[i];
        // The loop does not stop at the first match: several ports may share an identifier, and
        // the host is attached to each of them.
        if (!IsDynamicDaemonPort(port) || port.DynamicIdentifier.CompareNoCase(OrEmpty(identifier)) != 0)
            continue;
        found = true;
        QV_LOG(logger, LogLevelInfo, "Port '%s' attached to port identifier '%s'", (LPCTSTR)port.PortName,
               OrEmpty(identifier));
        const CString path = GetPortKeyPath(port.PortName);
        QV_LOG(logger, LogLevelDebug, "  Port key: '%s'", (LPCTSTR)path);
        CRegistry key(HKEY_LOCAL_MACHINE, path, NULL, KEY_ALL_ACCESS);
        if (!key.Open(TRUE)) {
            errorText.Format("Unable to open registry key '%s' (%s)", (LPCTSTR)path, (LPCTSTR)key.GetLastErrorText());
            QV_LOG(logger, LogLevelError, "%s", (LPCTSTR)errorText);
            // Ports handled before this one stay updated and are already named in portNames.
            return FALSE;
        }
        CString hostsText, timestampsText;
        QueryPortText(key, "DynamicHostsList", DynamicHostsListCapacity, hostsText);
        QueryPortText(key, "DynamicHostsTimestamps", DynamicHostsListCapacity, timestampsText);
        CStringSplitter hosts(hostsText, ',');
        CStringSplitter timestamps(timestampsText, ',');
        for (INT_PTR h = 0; h < hosts.GetSize(); ++h) {
            // Empty tokens are passed over, so an empty host name takes nothing out of the list.
            if (hosts[h].IsEmpty() || hosts[h].CompareNoCase(OrEmpty(host)) != 0)
                continue;
            QV_LOG(logger, LogLevelDebug, "Removing dynamic host '%s' from list.", (LPCTSTR)hosts[h]);
            // The same position goes from both lists, otherwise each later host would inherit its
            // neighbour's time. The search ends right after, so the shifted indexes are not used.
            hosts.RemoveAt(h);
            if (h < timestamps.GetSize())
                timestamps.RemoveAt(h);
            break;
        }
        QV_LOG(logger, LogLevelInfo, "Adding dynamic host '%s' to port '%s'...", OrEmpty(host),
               (LPCTSTR)port.PortName);
        // With hosts "a,b,c" and timestamps "10,20,30", attaching "b" at 50 gives "b,a,c" and
        // "50,10,30".
        CString newHosts = OrEmpty(host);
        CString newTimestamps;
        newTimestamps.Format("%u", CDateTime().GetTotalSeconds());
        for (INT_PTR h = 0; h < hosts.GetSize(); ++h) {
            if (hosts[h].IsEmpty())
                continue;
            newHosts += "," + hosts[h];
            // Hosts beyond the end of the timestamps get none. They are the last ones, so the
            // pairs before them stay aligned.
            if (h < timestamps.GetSize())
                newTimestamps += "," + timestamps[h];
        }
        QV_LOG(logger, LogLevelDebug, "Saving dynamic hosts list '%s' for port '%s'...", (LPCTSTR)newHosts,
               (LPCTSTR)port.PortName);
        key.SetValue("DynamicHostsList", newHosts);
        key.SetValue("DynamicHostsTimestamps", newTimestamps);
        if (!portNames.IsEmpty())
            portNames += ",";
        portNames += port.PortName;
    }
    if (found)
        return TRUE;
    errorText.Format("Unable to find a port attached to identifier '%s'", OrEmpty(identifier));
    QV_LOG(logger, LogLevelWarn, "%s", (LPCTSTR)errorText);
    return FALSE;
}

void RemoveIdleDynamicHosts(DWORD now, DWORD idleSeconds)
{
    CLogger* logger = CPortConfig::GetLogger();
    QV_LOG(logger, LogLevelDebug, "Removing dynamic hosts for all ports (idle >= %u sec)...", idleSeconds);
    CArray<TPort> ports;
    LoadMonitorPorts(ports, QuorvaneMonitorName);
    for (INT_PTR i = 0; i < ports.GetSize(); ++i) {
        const TPort& port = ports[i];
        if (!IsDynamicDaemonPort(port))
            continue;
        const CString path = GetPortKeyPath(port.PortName);
        CRegistry key(HKEY_LOCAL_MACHINE, path, NULL, KEY_ALL_ACCESS);
        if (!key.Open(TRUE)) {
            QV_LOG(logger, LogLevelError, "Unable to open registry key '%s' (%s)", (LPCTSTR)path,
                   (LPCTSTR)key.GetLastErrorText());
            continue;
        }
        CString hostsText;
        QueryPortText(key, "DynamicHostsList", DynamicHostsListCapacity, hostsText);
        if (hostsText.IsEmpty())
            continue;
        QV_LOG(logger, LogLevelDebug, "Checking timestamps for port '%s'...", (LPCTSTR)port.PortName);
        CString timestampsText;
        QueryPortText(key, "DynamicHostsTimestamps", DynamicHostsListCapacity, timestampsText);
        CStringSplitter hosts(hostsText, ',');
        CStringSplitter timestamps(timestampsText, ',');
        bool removed = false;
        // Runs from the end so that a removal does not move the tokens still to be checked.
        for (INT_PTR h = hosts.GetSize() - 1; h >= 0; --h) {
            if (hosts[h].IsEmpty())
                continue;
            // A host without a timestamp gets 0, so its limit is just the idle time and it goes as
            // soon as now reaches that.
            const DWORD timestamp = (DWORD)std::strtoul(TokenAt(timestamps, h), nullptr, 10);
            // Unsigned, as the timestamps are: a sum past the range wraps.
            const DWORD limit = timestamp + idleSeconds;
            QV_LOG(logger, LogLevelDebug, " '%s' : comparing %u to %u...", (LPCTSTR)hosts[h], limit, now);
            // With timestamp 1000 and 300 idle seconds the limit is 1300: the host is kept at 1299
            // and dropped at 1300.
            if (now < limit)
                continue;
            QV_LOG(logger, LogLevelInfo, "Removing dynamic host '%s' from port '%s'...", (LPCTSTR)hosts[h],
                   (LPCTSTR)port.PortName);
            hosts.RemoveAt(h);
            if (h < timestamps.GetSize())
                timestamps.RemoveAt(h);
            removed = true;
        }
        // A list that lost nothing is not written back, which spares the registry two writes per
        // port.
        if (!removed)
            continue;
        CString newHosts, newTimestamps;
        for (INT_PTR h = 0; h < hosts.GetSize(); ++h) {
            if (h > 0) {
                newHosts += ",";
                newTimestamps += ",";
            }
            newHosts += hosts[h];
            // Written for each host, even with no timestamp there, so both texts get equally many
            // tokens: hosts "a,b" with the single timestamp "10" are saved with "10,".
            newTimestamps += TokenAt(timestamps, h);
        }
        QV_LOG(logger, LogLevelDebug, "Saving dynamic hosts list: '%s'", (LPCTSTR)newHosts);
        key.SetValue("DynamicHostsList", newHosts);
        QV_LOG(logger, LogLevelDebug, "Saving dynamic timestamps list: '%s'", (LPCTSTR)newTimestamps);
        key.SetValue("DynamicHostsTimestamps", newTimestamps);
    }
}

BOOL ClearDynamicHosts(LPCTSTR portName)
{
    CLogger* logger = CPortConfig::GetLogger();
    QV_LOG(logger, LogLevelInfo, "Removing dynamic hosts for port '%s'...", OrEmpty(portName));
    if (!portName || !*portName) {
        // The empty key name would write into the monitor's "Ports" key.
        SetLastError(ERROR_INVALID_NAME);
        QV_LOG(logger, LogLevelError, "Unable to open registry key (%s)", GetSystemErrorText(ERROR_INVALID_NAME));
        return FALSE;
    }
    // Not created: a key made here would be a new port of the monitor.
    CRegistry key(HKEY_LOCAL_MACHINE, GetPortKeyPath(portName), NULL, KEY_ALL_ACCESS);
    if (!key.Open(FALSE)) {
        // The result says only that it failed; the reason reaches the caller as the last error.
        SetLastError(key.GetLastError());
        QV_LOG(logger, LogLevelError, "Unable to open registry key (%s)", (LPCTSTR)key.GetLastErrorText());
        return FALSE;
    }
    // The timestamps left behind do not reach a later host: AddDynamicHost copies a timestamp only
    // along with its host, and RemoveIdleDynamicHosts skips a port whose host list is empty.
    key.SetValue("DynamicHostsList", "");
    return TRUE;
}
