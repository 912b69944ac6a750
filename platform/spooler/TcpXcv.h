#pragma once
// The Xcv records of the Standard TCP/IP Port monitor, in the layouts Windows
// publishes for them: the port record of the "AddPort", "ConfigPort" and
// "GetConfigInfo" commands, the request of "DeletePort" and of
// "GetConfigInfo". Only raw printing (PROTOCOL_RAWTCP_TYPE) is carried out;
// SNMP, LPR queues and double spooling are kept as settings only.
#include <cstddef>

#include "platform/win32/Types.h"

#define MAX_PORTNAME_LEN 64
#define MAX_NETWORKNAME_LEN 49
#define MAX_SNMP_COMMUNITY_STR_LEN 33
#define MAX_QUEUENAME_LEN 33
#define MAX_IPADDR_STR_LEN 16
#define RESERVED_BYTE_ARRAY_SIZE 540

#define PROTOCOL_RAWTCP_TYPE 1
#define PROTOCOL_LPR_TYPE 2

typedef struct _PORT_DATA_1 {
    WCHAR sztPortName[MAX_PORTNAME_LEN];
    DWORD dwVersion;
    DWORD dwProtocol;
    DWORD cbSize;
    DWORD dwReserved;
    WCHAR sztHostAddress[MAX_NETWORKNAME_LEN];
    WCHAR sztSNMPCommunity[MAX_SNMP_COMMUNITY_STR_LEN];
    DWORD dwDoubleSpool;
    WCHAR sztQueue[MAX_QUEUENAME_LEN];
    WCHAR sztIPAddress[MAX_IPADDR_STR_LEN];
    BYTE Reserved[RESERVED_BYTE_ARRAY_SIZE];
    DWORD dwPortNumber;
    DWORD dwSNMPEnabled;
    DWORD dwSNMPDevIndex;
} PORT_DATA_1, *PPORT_DATA_1;

typedef struct _DELETE_PORT_DATA_1 {
    WCHAR psztPortName[MAX_PORTNAME_LEN];
    BYTE Reserved[98];
    DWORD dwVersion;
    DWORD dwReserved;
} DELETE_PORT_DATA_1, *PDELETE_PORT_DATA_1;

typedef struct _CONFIG_INFO_DATA_1 {
    BYTE Reserved[128];
    DWORD dwVersion;
} CONFIG_INFO_DATA_1, *PCONFIG_INFO_DATA_1;

static_assert(sizeof(PORT_DATA_1) == 964 && offsetof(PORT_DATA_1, sztHostAddress) == 144
              && offsetof(PORT_DATA_1, dwDoubleSpool) == 308 && offsetof(PORT_DATA_1, sztIPAddress) == 378
              && offsetof(PORT_DATA_1, dwPortNumber) == 952);
static_assert(sizeof(DELETE_PORT_DATA_1) == 236 && offsetof(DELETE_PORT_DATA_1, dwVersion) == 228);
static_assert(sizeof(CONFIG_INFO_DATA_1) == 132);
