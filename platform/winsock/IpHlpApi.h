#pragma once
// The TCP table of the IP helper API (GetExtendedTcpTable) with its owning
// processes, read from the host's socket tables (/proc/net/tcp and the
// descriptors under /proc/<pid>/fd). Where it differs from Windows: IPv4 only
// (AF_INET), the owner-PID classes only, and a socket whose process the host
// does not show has owner 0.
#include "platform/win32/Types.h"
#include "platform/winsock/WinSock.h"

#ifndef ANY_SIZE
#define ANY_SIZE 1
#endif

typedef enum _TCP_TABLE_CLASS {
    TCP_TABLE_BASIC_LISTENER,
    TCP_TABLE_BASIC_CONNECTIONS,
    TCP_TABLE_BASIC_ALL,
    TCP_TABLE_OWNER_PID_LISTENER,
    TCP_TABLE_OWNER_PID_CONNECTIONS,
    TCP_TABLE_OWNER_PID_ALL,
    TCP_TABLE_OWNER_MODULE_LISTENER,
    TCP_TABLE_OWNER_MODULE_CONNECTIONS,
    TCP_TABLE_OWNER_MODULE_ALL
} TCP_TABLE_CLASS, *PTCP_TABLE_CLASS;

#define MIB_TCP_STATE_CLOSED 1
#define MIB_TCP_STATE_LISTEN 2
#define MIB_TCP_STATE_SYN_SENT 3
#define MIB_TCP_STATE_SYN_RCVD 4
#define MIB_TCP_STATE_ESTAB 5
#define MIB_TCP_STATE_FIN_WAIT1 6
#define MIB_TCP_STATE_FIN_WAIT2 7
#define MIB_TCP_STATE_CLOSE_WAIT 8
#define MIB_TCP_STATE_CLOSING 9
#define MIB_TCP_STATE_LAST_ACK 10
#define MIB_TCP_STATE_TIME_WAIT 11
#define MIB_TCP_STATE_DELETE_TCB 12

// Addresses and ports in network byte order, the port in the low 16 bits.
typedef struct _MIB_TCPROW_OWNER_PID {
    DWORD dwState;
    DWORD dwLocalAddr;
    DWORD dwLocalPort;
    DWORD dwRemoteAddr;
    DWORD dwRemotePort;
    DWORD dwOwningPid;
} MIB_TCPROW_OWNER_PID, *PMIB_TCPROW_OWNER_PID;

typedef struct _MIB_TCPTABLE_OWNER_PID {
    DWORD dwNumEntries;
    MIB_TCPROW_OWNER_PID table[ANY_SIZE];
} MIB_TCPTABLE_OWNER_PID, *PMIB_TCPTABLE_OWNER_PID;

// NO_ERROR; ERROR_INSUFFICIENT_BUFFER with the size needed in *size;
// ERROR_INVALID_PARAMETER for another family or class.
QVAPI DWORD WINAPI GetExtendedTcpTable(PVOID tcpTable, PDWORD size, BOOL order, ULONG af, TCP_TABLE_CLASS tableClass,
                                       ULONG reserved);
