#pragma once
// The reads of a port key's texts into fields of fixed capacity, shared by the
// port configuration and the dynamic host lists.
#include "foundation/Registry.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// Capacities in characters, without the terminating zero. They count UTF-16
// characters, as the monitor's wide build and its Xcv record do, so that a
// text is taken or refused alike in every program whatever its letters.
constexpr DWORD PortDescriptionCapacity = 1023;
// What the Xcv record's remote hosts field holds: a host list set through it
// must also be read at job start.
constexpr DWORD PortRemoteHostCapacity = 131;
constexpr DWORD PortRemotePrinterCapacity = 511;
constexpr DWORD PortDynamicIdentifierCapacity = 249;
constexpr DWORD PortDynamicHostsCapacity = 1023;
// The dynamic-host operations read the lists with more room.
constexpr DWORD DynamicHostsListCapacity = 8191;

// The text of the value when it fits the capacity; FALSE, the text unchanged,
// when it is missing or longer.
BOOL QueryPortText(CRegistry& key, LPCTSTR name, DWORD capacity, CString& text);
