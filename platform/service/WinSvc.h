#pragma once
// The service control manager of the Windows API over the machine folder.
// The service table is the registry's HKLM\SYSTEM\CurrentControlSet\Services
// (ImagePath, Start, Type, DisplayName, ErrorControl, ObjectName,
// DependOnService, as Windows keeps them); a service's program is a host
// program started from its ImagePath as CreateProcess starts one. Where it
// differs from Windows: a service program needs no dispatcher: it is running
// from its start until it ends, and SERVICE_CONTROL_STOP asks it to end with
// SIGTERM (stop pending until it has). A service runs as the machine's
// system account, so QUORVANE_USER of the caller does not reach it. Changes
// to the service table need an administrator (platform/win32/Account.h), as
// starting and stopping do; anyone may connect, enumerate and query.
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

typedef HANDLE SC_HANDLE;
typedef SC_HANDLE* LPSC_HANDLE;

#define SERVICES_ACTIVE_DATABASEA "ServicesActive"

#define SC_MANAGER_CONNECT 0x0001
#define SC_MANAGER_CREATE_SERVICE 0x0002
#define SC_MANAGER_ENUMERATE_SERVICE 0x0004
#define SC_MANAGER_LOCK 0x0008
#define SC_MANAGER_QUERY_LOCK_STATUS 0x0010
#define SC_MANAGER_MODIFY_BOOT_CONFIG 0x0020
#define SC_MANAGER_ALL_ACCESS 0x000F003F

#define SERVICE_QUERY_CONFIG 0x0001
#define SERVICE_CHANGE_CONFIG 0x0002
#define SERVICE_QUERY_STATUS 0x0004
#define SERVICE_ENUMERATE_DEPENDENTS 0x0008
#define SERVICE_START 0x0010
#define SERVICE_STOP 0x0020
#define SERVICE_PAUSE_CONTINUE 0x0040
#define SERVICE_INTERROGATE 0x0080
#define SERVICE_USER_DEFINED_CONTROL 0x0100
#define SERVICE_ALL_ACCESS 0x000F01FF

#define SERVICE_KERNEL_DRIVER 0x00000001
#define SERVICE_FILE_SYSTEM_DRIVER 0x00000002
#define SERVICE_WIN32_OWN_PROCESS 0x00000010
#define SERVICE_WIN32_SHARE_PROCESS 0x00000020
#define SERVICE_INTERACTIVE_PROCESS 0x00000100
#define SERVICE_DRIVER 0x0000000B
#define SERVICE_WIN32 0x00000030

#define SERVICE_ACTIVE 0x00000001
#define SERVICE_INACTIVE 0x00000002
#define SERVICE_STATE_ALL 0x00000003

#define SERVICE_BOOT_START 0x00000000
#define SERVICE_SYSTEM_START 0x00000001
#define SERVICE_AUTO_START 0x00000002
#define SERVICE_DEMAND_START 0x00000003
#define SERVICE_DISABLED 0x00000004

#define SERVICE_ERROR_IGNORE 0x00000000
#define SERVICE_ERROR_NORMAL 0x00000001
#define SERVICE_ERROR_SEVERE 0x00000002
#define SERVICE_ERROR_CRITICAL 0x00000003

#define SERVICE_NO_CHANGE 0xFFFFFFFF

#define SERVICE_STOPPED 0x00000001
#define SERVICE_START_PENDING 0x00000002
#define SERVICE_STOP_PENDING 0x00000003
#define SERVICE_RUNNING 0x00000004

#define SERVICE_CONTROL_STOP 0x00000001
#define SERVICE_CONTROL_PAUSE 0x00000002
#define SERVICE_CONTROL_CONTINUE 0x00000003
#define SERVICE_CONTROL_INTERROGATE 0x00000004

#define SERVICE_ACCEPT_STOP 0x00000001

typedef struct _SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
} SERVICE_STATUS, *LPSERVICE_STATUS;

typedef struct _ENUM_SERVICE_STATUSA {
    LPSTR lpServiceName;
    LPSTR lpDisplayName;
    SERVICE_STATUS ServiceStatus;
} ENUM_SERVICE_STATUSA, *LPENUM_SERVICE_STATUSA;

typedef enum _SC_STATUS_TYPE { SC_STATUS_PROCESS_INFO = 0 } SC_STATUS_TYPE;

typedef struct _SERVICE_STATUS_PROCESS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
    DWORD dwProcessId;
    DWORD dwServiceFlags;
} SERVICE_STATUS_PROCESS, *LPSERVICE_STATUS_PROCESS;

extern "C" {
// The machine name must be null, empty or this computer's ("\\NAME" too);
// another gives RPC_S_SERVER_UNAVAILABLE. The database must be null or
// SERVICES_ACTIVE_DATABASEA.
QVAPI SC_HANDLE WINAPI OpenSCManagerA(LPCSTR machineName, LPCSTR databaseName, DWORD desiredAccess);
QVAPI SC_HANDLE WINAPI OpenServiceA(SC_HANDLE manager, LPCSTR serviceName, DWORD desiredAccess);
// The load-order group, the tag and the password are not kept; the
// dependencies are a double-zero-terminated list.
QVAPI SC_HANDLE WINAPI CreateServiceA(SC_HANDLE manager, LPCSTR serviceName, LPCSTR displayName,
                                      DWORD desiredAccess, DWORD serviceType, DWORD startType,
                                      DWORD errorControl, LPCSTR binaryPathName, LPCSTR loadOrderGroup,
                                      LPDWORD tagId, LPCSTR dependencies, LPCSTR serviceStartName,
                                      LPCSTR password);
// A stopped service goes at once; a running one once it has stopped.
QVAPI BOOL WINAPI DeleteService(SC_HANDLE service);
// The arguments follow the ImagePath's own on the program's command line.
QVAPI BOOL WINAPI StartServiceA(SC_HANDLE service, DWORD argumentCount, LPCSTR* arguments);
QVAPI BOOL WINAPI ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
QVAPI BOOL WINAPI QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
QVAPI BOOL WINAPI QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE level, LPBYTE buffer, DWORD bufferSize,
                                       LPDWORD bytesNeeded);
// Null texts and SERVICE_NO_CHANGE leave the setting as it is.
QVAPI BOOL WINAPI ChangeServiceConfigA(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                                       LPCSTR binaryPathName, LPCSTR loadOrderGroup, LPDWORD tagId,
                                       LPCSTR dependencies, LPCSTR serviceStartName, LPCSTR password,
                                       LPCSTR displayName);
// The records come first in the buffer, their names after them. A buffer
// too small takes the records that fit and fails with ERROR_MORE_DATA, the
// bytes the others need and, with a resume handle, where to go on.
QVAPI BOOL WINAPI EnumServicesStatusA(SC_HANDLE manager, DWORD serviceType, DWORD serviceState,
                                      LPENUM_SERVICE_STATUSA services, DWORD bufferSize, LPDWORD bytesNeeded,
                                      LPDWORD servicesReturned, LPDWORD resumeHandle);
QVAPI BOOL WINAPI CloseServiceHandle(SC_HANDLE object);
}

inline SC_HANDLE OpenSCManager(LPCSTR machineName, LPCSTR databaseName, DWORD desiredAccess)
{
    return OpenSCManagerA(machineName, databaseName, desiredAccess);
}
inline SC_HANDLE OpenService(SC_HANDLE manager, LPCSTR serviceName, DWORD desiredAccess)
{
    return OpenServiceA(manager, serviceName, desiredAccess);
}
inline SC_HANDLE CreateService(SC_HANDLE manager, LPCSTR serviceName, LPCSTR displayName, DWORD desiredAccess,
    DWORD serviceType, DWORD startType, DWORD errorControl, LPCSTR binaryPathName, LPCSTR loadOrderGroup, LPDWORD tagId,
    LPCSTR dependencies, LPCSTR serviceStartName, LPCSTR password)
{
    return CreateServiceA(manager, serviceName, displayName, desiredAccess, serviceType, startType, errorControl,
        binaryPathName, loadOrderGroup, tagId, dependencies, serviceStartName, password);
}
inline BOOL StartService(SC_HANDLE service, DWORD argumentCount, LPCSTR* arguments)
{
    return StartServiceA(service, argumentCount, arguments);
}
inline BOOL ChangeServiceConfig(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
    LPCSTR binaryPathName, LPCSTR loadOrderGroup, LPDWORD tagId, LPCSTR dependencies, LPCSTR serviceStartName,
    LPCSTR password, LPCSTR displayName)
{
    return ChangeServiceConfigA(service, serviceType, startType, errorControl, binaryPathName, loadOrderGroup, tagId,
        dependencies, serviceStartName, password, displayName);
}
inline BOOL EnumServicesStatus(SC_HANDLE manager, DWORD serviceType, DWORD serviceState,
    LPENUM_SERVICE_STATUSA services, DWORD bufferSize, LPDWORD bytesNeeded, LPDWORD servicesReturned,
    LPDWORD resumeHandle)
{
    return EnumServicesStatusA(manager, serviceType, serviceState, services, bufferSize, bytesNeeded, servicesReturned,
        resumeHandle);
}
using ENUM_SERVICE_STATUS = ENUM_SERVICE_STATUSA;
using LPENUM_SERVICE_STATUS = LPENUM_SERVICE_STATUSA;
inline constexpr char SERVICES_ACTIVE_DATABASE[] = SERVICES_ACTIVE_DATABASEA;
