/*
 * Hands out and takes back ports from a fixed pool whose state lives entirely in the registry,
 * under each port's key. Leasing scans the pool in number order for a port not marked "Leased" and
 * writes the caller's configuration into it; releasing clears the mark and puts placeholder texts
 * back. Both report the outcome through the return value and the last error.
 */
#include "SharedPorts.h"

#include "PortConfig.h"
#include "foundation/ErrorText.h"
#include "foundation/OrEmpty.h"
#include "foundation/Registry.h"
#include "logging/LogIf.h"
#include "platform/win32/LastError.h"

namespace {

constexpr UINT SharedPortCount = 100;

} // namespace

BOOL LeaseSharedPort(CString& portName, PortType portType, LPCTSTR description, int noCompression,
                     LPCTSTR remoteHost, LPCTSTR remotePrinter)
{
    CLogger* logger = CPortConfig::GetLogger();
    for (UINT number = 1; number <= SharedPortCount; ++number) {
        CString name;
        // Padded to three digits to match the names of the keys: number 7 gives
        // "QuorvanePortShare007".
        name.Format("%s%03u", "QuorvanePortShare", number);
        CRegistry key(HKEY_LOCAL_MACHINE, GetPortKeyPath(name), NULL, KEY_ALL_ACCESS);
        // A port whose key does not open is passed over, so gaps in the pool do not end the
        // search.
        if (!key.Open(FALSE))
            continue;
        // Stays 0 when the value is absent, which makes a port that was never leased count as
        // free.
        DWORD leased = 0;
        key.QueryValue("Leased", leased);
        if (leased != 0)
            continue;
        // The chain stops at the first value that fails, so the key's error belongs to that value.
        // A failure ends the lease; later ports are not tried.
        const bool written = key.SetValue("PortType", (DWORD)portType) && key.SetValue("Leased", (DWORD)1)
            && key.SetValue("Description", OrEmpty(description)) && key.SetValue("NoCompression", (DWORD)noCompression)
            && key.SetValue("RemoteHost", OrEmpty(remoteHost)) && key.SetValue("RemotePrinter", OrEmpty(remotePrinter));
        if (!written) {
            QV_LOG(logger, LogLevelError, "Unable to lease port '%s' (%s)", (LPCTSTR)name,
                   (LPCTSTR)key.GetLastErrorText());
            SetLastError(key.GetLastError());
            return FALSE;
        }
        QV_LOG(logger, LogLevelInfo, "Port '%s' has been leased", (LPCTSTR)name);
        // Set only on success; on failure the caller's text is unchanged.
        portName = name;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    QV_LOG(logger, LogLevelError, "Unable to get lease for a port (%s)", GetSystemErrorText(ERROR_NO_MORE_ITEMS));
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
}

// Expects a name that LeaseSharedPort returned, since it writes to whatever port key the name
// opens.
BOOL ReleaseSharedPort(LPCTSTR portName)
{
    if (!portName || !*portName) {
        // The empty key name would open the monitor's "Ports" key itself.
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    CRegistry key(HKEY_LOCAL_MACHINE, GetPortKeyPath(portName), NULL, KEY_ALL_ACCESS);
    if (!key.Open(FALSE)) {
        SetLastError(key.GetLastError());
        return FALSE;
    }
    // "PortType" and "NoCompression" keep their old values; the next lease overwrites them.
    const bool written = key.SetValue("Leased", (DWORD)0) && key.SetValue("Description", "Shared Port Available")
        && key.SetValue("RemoteHost", "[None]") && key.SetValue("RemotePrinter", "[None]");
    if (!written) {
        SetLastError(key.GetLastError());
        QV_LOG(CPortConfig::GetLogger(), LogLevelError, "Unable to release '%s' (%s)", portName,
               GetSystemErrorText(key.GetLastError()));
        return FALSE;
    }
    QV_LOG(CPortConfig::GetLogger(), LogLevelInfo, "Port '%s' has been released", portName);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
