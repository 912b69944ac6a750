#pragma once
// The session and virtual-channel interfaces of the three remote-desktop
// products, as their libraries export them: "WTSAPI32.DLL" (WTS...), the
// Citrix "WFAPI64.DLL" (WF...) and VMware's "vdp_rdpvcbridge.dll" (VDP_...).
// Programs load them by name and resolve the functions with GetProcAddress;
// the PFN_ types are the functions' pointer types. The stand-in libraries
// answer from the machine's session table (platform/wts/Session.h) and carry
// channels to the workstation's peer (platform/wts/ChannelPeer.h).
//
// Where they differ from the products: one server only, this computer; a
// channel message is never cut into chunks (one write is one read, whatever
// its size); a read whose buffer is smaller than the next message fails with
// ERROR_INSUFFICIENT_BUFFER and leaves the message for the next read; a read
// that times out fails with WAIT_TIMEOUT; a channel whose peer has gone fails
// with ERROR_BROKEN_PIPE. Opening a channel that no peer serves, or of a
// session that is not connected, fails with ERROR_FILE_NOT_FOUND; a session
// that does not exist gives ERROR_CTX_WINSTATION_NOT_FOUND; another user's
// session gives ERROR_ACCESS_DENIED unless the caller is an administrator;
// the same holds for disconnecting or logging off a session and for ending
// another account's process. Processes whose environment the host does not
// show are left out of the process list.
// A message to a session is a message box of the calling process
// (platform/ui/MessageBox.h), answered as that is; the time-out is not
// waited for. Shutting the system down, waiting for system events,
// shadowing, the users' configuration and Citrix's server version are not
// supported here (ERROR_NOT_SUPPORTED). Logging a session off ends its entry in the table;
// its processes keep running. Texts of the A forms are UTF-8.
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

typedef CHAR* PCHAR;

#define WTS_CURRENT_SERVER ((HANDLE)NULL)
#define WTS_CURRENT_SERVER_HANDLE ((HANDLE)NULL)
#define WTS_CURRENT_SERVER_NAME (NULL)
#define WTS_CURRENT_SESSION ((DWORD)-1)

#define WTS_PROTOCOL_TYPE_CONSOLE 0
#define WTS_PROTOCOL_TYPE_ICA 1
#define WTS_PROTOCOL_TYPE_RDP 2

// WTSSendMessage responses beside the message box's own.
#define IDTIMEOUT 32000
#define IDASYNC 32001

#define CHANNEL_CHUNK_LENGTH 1600
#define CHANNEL_NAME_LEN 7

typedef enum _WTS_CONNECTSTATE_CLASS {
    WTSActive,
    WTSConnected,
    WTSConnectQuery,
    WTSShadow,
    WTSDisconnected,
    WTSIdle,
    WTSListen,
    WTSReset,
    WTSDown,
    WTSInit
} WTS_CONNECTSTATE_CLASS;

typedef enum _WTS_INFO_CLASS {
    WTSInitialProgram,
    WTSApplicationName,
    WTSWorkingDirectory,
    WTSOEMId,
    WTSSessionId,
    WTSUserName,
    WTSWinStationName,
    WTSDomainName,
    WTSConnectState,
    WTSClientBuildNumber,
    WTSClientName,
    WTSClientDirectory,
    WTSClientProductId,
    WTSClientHardwareId,
    WTSClientAddress,
    WTSClientDisplay,
    WTSClientProtocolType,
    WTSIdleTime,
    WTSLogonTime,
    WTSIncomingBytes,
    WTSOutgoingBytes,
    WTSIncomingFrames,
    WTSOutgoingFrames
} WTS_INFO_CLASS;

// The Citrix library's own classes beside the shared numbers above.
#define WFClientDrives ((WTS_INFO_CLASS)17)
#define WFServerVersion ((WTS_INFO_CLASS)22)
#define WFClientInfo ((WTS_INFO_CLASS)23)

typedef enum _WTS_VIRTUAL_CLASS { WTSVirtualClientData, WTSVirtualFileHandle } WTS_VIRTUAL_CLASS;

typedef enum _WTS_CONFIG_CLASS {
    WTSUserConfigInitialProgram,
    WTSUserConfigWorkingDirectory,
    WTSUserConfigfInheritInitialProgram
} WTS_CONFIG_CLASS;

typedef struct _WTS_SERVER_INFOA {
    LPSTR pServerName;
} WTS_SERVER_INFOA, *PWTS_SERVER_INFOA;
typedef struct _WTS_SERVER_INFOW {
    LPWSTR pServerName;
} WTS_SERVER_INFOW, *PWTS_SERVER_INFOW;

typedef struct _WTS_SESSION_INFOA {
    DWORD SessionId;
    LPSTR pWinStationName;
    WTS_CONNECTSTATE_CLASS State;
} WTS_SESSION_INFOA, *PWTS_SESSION_INFOA;
typedef struct _WTS_SESSION_INFOW {
    DWORD SessionId;
    LPWSTR pWinStationName;
    WTS_CONNECTSTATE_CLASS State;
} WTS_SESSION_INFOW, *PWTS_SESSION_INFOW;

typedef struct _WTS_PROCESS_INFOA {
    DWORD SessionId;
    DWORD ProcessId;
    LPSTR pProcessName;
    PSID pUserSid;
} WTS_PROCESS_INFOA, *PWTS_PROCESS_INFOA;
typedef struct _WTS_PROCESS_INFOW {
    DWORD SessionId;
    DWORD ProcessId;
    LPWSTR pProcessName;
    PSID pUserSid;
} WTS_PROCESS_INFOW, *PWTS_PROCESS_INFOW;

// WTSClientAddress: an IPv4 address (AF_INET, 2) lies in Address[2..5].
typedef struct _WTS_CLIENT_ADDRESS {
    DWORD AddressFamily;
    BYTE Address[20];
} WTS_CLIENT_ADDRESS, *PWTS_CLIENT_ADDRESS;
static_assert(sizeof(WTS_CLIENT_ADDRESS) == 24, "WTS_CLIENT_ADDRESS is 24 bytes");

// WTSClientDisplay; ColorDepth 1 (16 colours), 2 (256), 4 (64K), 8 (16M).
typedef struct _WTS_CLIENT_DISPLAY {
    DWORD HorizontalResolution;
    DWORD VerticalResolution;
    DWORD ColorDepth;
} WTS_CLIENT_DISPLAY, *PWTS_CLIENT_DISPLAY;

// WFClientDrives: one entry per client drive; Flags 2 marks a fixed drive.
#define WF_DRIVE_FIXED 2
typedef struct _WF_DRIVES {
    ULONG DriveLetter;
    ULONG Flags;
} WF_DRIVES, *PWF_DRIVES;
typedef struct _WF_CLIENT_DRIVES {
    BOOLEAN fAutoClientDrives;
    BOOLEAN fAutoClientLpts;
    BOOLEAN fForceClientLptDef;
    BOOLEAN fDisableCpm;
    ULONG Count;
    WF_DRIVES Drives[26];
} WF_CLIENT_DRIVES, *PWF_CLIENT_DRIVES;

// WFClientInfo: the client's name, directory, build number, product id and
// hardware id in one record; the texts lie behind it in the same memory.
typedef struct _WF_CLIENT_INFOA {
    LPSTR Name;
    LPSTR Directory;
    ULONG BuildNumber;
    ULONG ProductID;
    ULONG HardwareId;
    WTS_CLIENT_ADDRESS Address;
} WF_CLIENT_INFOA, *PWF_CLIENT_INFOA;
typedef struct _WF_CLIENT_INFOW {
    LPWSTR Name;
    LPWSTR Directory;
    ULONG BuildNumber;
    ULONG ProductID;
    ULONG HardwareId;
    WTS_CLIENT_ADDRESS Address;
} WF_CLIENT_INFOW, *PWF_CLIENT_INFOW;

// Declarations and pointer types of every function of the three libraries.
#define QV_WTS_DECLARE(prefix, ret, name, params) \
    extern "C" ret WINAPI prefix##name params;    \
    typedef ret(WINAPI* PFN_##prefix##name) params;
#define QV_WTS_ALL(ret, name, params, args) \
    QV_WTS_DECLARE(WTS, ret, name, params)  \
    QV_WTS_DECLARE(WF, ret, name, params)   \
    QV_WTS_DECLARE(VDP_, ret, name, params)
#define QV_WTS_SERVER(ret, name, params, args) \
    QV_WTS_DECLARE(WTS, ret, name, params)     \
    QV_WTS_DECLARE(WF, ret, name, params)
#define QV_WTS_CITRIX(ret, name, params, args) QV_WTS_DECLARE(WF, ret, name, params)
#include "platform/wts/WtsFunctions.def"
#undef QV_WTS_ALL
#undef QV_WTS_SERVER
#undef QV_WTS_CITRIX
#undef QV_WTS_DECLARE
