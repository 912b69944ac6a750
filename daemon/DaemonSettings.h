#pragma once
#include <vector>

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#define QUORVANED_SETTINGS_KEY "Software\\Maltro\\Quorvane\\QuorvaneD"

// The entries of a list setting, separated by commas, semicolons, tabs or
// blanks; empty entries are dropped.
std::vector<CString> SplitSettingList(LPCTSTR text);

// The client addresses a site lets reach its daemon: entries "a.b.c.d",
// "a.b.c.d/bits" or "a.b.c.d/m.m.m.m", separated by commas, semicolons or
// blanks. An empty list lets every client in.
class CClientFilter
{
public:
    // FALSE, with the bad entry in the error text, when an entry is no
    // address or mask; the filter is then left empty.
    BOOL Parse(LPCTSTR text);
    BOOL IsEmpty() const { return m_entries.empty(); }
    // The address in network order.
    BOOL IsAllowed(DWORD address) const;
    const CString& GetLastErrorText() const { return m_lastError; }

private:
    struct Entry {
        DWORD address;  // host order, already masked
        DWORD mask;     // host order
    };
    std::vector<Entry> m_entries;
    CString m_lastError;
};

// The daemon's values in HKLM\Software\Maltro\Quorvane\QuorvaneD:
// "ListenAddress" (text, default "0.0.0.0"), "AllowedClients" (text, default
// empty), "AllowedPrinters" (text, default empty: see CPrinterTargetFilter),
// "MaxConnections" (REG_DWORD, default 256; 0 sets no bound) and
// "IdleTimeout" (REG_DWORD seconds, default 300; 0 sets none).
struct DaemonSettings {
    CString listenAddress = "0.0.0.0";
    CString allowedClients;
    CString allowedPrinters;
    DWORD maxConnections = 256;
    DWORD idleTimeout = 300;

    // Missing key or values keep the defaults. A value that is there but
    // cannot be read as its kind (too long, or stored as another type) fails
    // with the value's name and the cause in error: running on a default
    // would open the daemon wider than the site asked.
    BOOL Read(CString& error);
};
