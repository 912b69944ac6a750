#pragma once
// The dynamic host lists of the print-daemon ports of the product's monitor:
// daemons attach themselves under a port's identifier, and the hosts that
// stayed silent too long are dropped again. "DynamicHostsList" and
// "DynamicHostsTimestamps" are parallel lists joined by ","; a host's
// timestamp is the local time of its attachment in seconds since 1970, a
// missing or empty one counting as 0.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// Puts the host first, with the time now, in the list of every dynamic
// daemon port whose identifier is the given one (ignoring case), taking it
// out of the place it had; the others keep their order and timestamps.
// portNames receives the ports attached, joined by ",". FALSE, with the
// reason in errorText, when no port has the identifier or a port's key does
// not open.
BOOL AddDynamicHost(LPCTSTR identifier, LPCTSTR host, CString& portNames, CString& errorText);
// Drops, from every dynamic daemon port, the hosts whose timestamp plus the
// idle time is not later than now (the same seconds as the timestamps).
void RemoveIdleDynamicHosts(DWORD now, DWORD idleSeconds);
// Empties the port's dynamic host list; its timestamps stay. FALSE when the
// port has no key.
BOOL ClearDynamicHosts(LPCTSTR portName);
