#pragma once
// The reads of a port key's texts into fields of fixed capacity, shared by the
// port configuration and the dynamic host lists.
#include "foundation/Registry.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// Capacities in TCHARs, without the terminating NUL.
constexpr DWORD PortDescriptionCapacity = 1023;
// The Xcv port record holds 131 UTF-16 characters of remote hosts, and a host
// list set through it must also be read at job start: as UTF-8, each of them
// takes up to three bytes.
constexpr DWORD PortRemoteHostCapacity = 131 * 3;
constexpr DWORD PortRemotePrinterCapacity = 511;
constexpr DWORD PortDynamicIdentifierCapacity = 249;
constexpr DWORD PortDynamicHostsCapacity = 1023;
// The dynamic-host operations read the lists with more room.
constexpr DWORD DynamicHostsListCapacity = 8191;

// The text of the value when it fits the capacity; FALSE, the text unchanged,
// when it is missing or longer.
BOOL QueryPortText(CRegistry& key, LPCTSTR name, DWORD capacity, CString& text);
