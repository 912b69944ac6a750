#pragma once
// The enumeration of network connections of the Windows API (MPR). The
// connected resources are the user's persistent drive connections, as Windows
// keeps them in the registry: HKEY_CURRENT_USER\Network\<drive letter> with
// the value "RemotePath" (REG_SZ), and "ConnectionType" (REG_DWORD, 1 for a
// disk, the default, 2 for a printer) and "ProviderName" when present. Each
// is a connected disk share with the local name "<letter>:". Differences from
// Windows: no network is browsed, so only RESOURCE_CONNECTED can be
// enumerated; the connections are read once, when the enumeration opens.
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define RESOURCE_CONNECTED 0x00000001

#define RESOURCETYPE_ANY 0x00000000
#define RESOURCETYPE_DISK 0x00000001
#define RESOURCETYPE_PRINT 0x00000002

#define RESOURCEDISPLAYTYPE_SHARE 0x00000003
#define RESOURCEUSAGE_CONNECTABLE 0x00000001

typedef struct _NETRESOURCEA {
    DWORD dwScope;
    DWORD dwType;
    DWORD dwDisplayType;
    DWORD dwUsage;
    LPSTR lpLocalName;
    LPSTR lpRemoteName;
    LPSTR lpComment;
    LPSTR lpProvider;
} NETRESOURCEA, *LPNETRESOURCEA;
typedef NETRESOURCEA NETRESOURCE;
typedef LPNETRESOURCEA LPNETRESOURCE;

extern "C" {
// NO_ERROR with the enumeration's handle; ERROR_NOT_SUPPORTED for another
// scope, ERROR_INVALID_PARAMETER for a resource given or no handle asked for.
QVAPI DWORD WINAPI WNetOpenEnumA(DWORD scope, DWORD type, DWORD usage, LPNETRESOURCEA resource, LPHANDLE handle);
// The next entries, as many as asked for (0xFFFFFFFF: as many as fit): the
// records first, their texts after them in the same buffer. NO_ERROR with the
// count read; ERROR_MORE_DATA with the size one entry needs when not even one
// fits; ERROR_NO_MORE_ITEMS once every entry was read.
QVAPI DWORD WINAPI WNetEnumResourceA(HANDLE handle, LPDWORD count, LPVOID buffer, LPDWORD bufferSize);
QVAPI DWORD WINAPI WNetCloseEnum(HANDLE handle);
}
inline DWORD WNetOpenEnum(DWORD scope, DWORD type, DWORD usage, LPNETRESOURCEA resource, LPHANDLE handle)
{
    return WNetOpenEnumA(scope, type, usage, resource, handle);
}
inline DWORD WNetEnumResource(HANDLE handle, LPDWORD count, LPVOID buffer, LPDWORD bufferSize)
{
    return WNetEnumResourceA(handle, count, buffer, bufferSize);
}
