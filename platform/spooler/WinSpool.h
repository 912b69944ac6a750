#pragma once
// The print spooler's client API of Windows (winspool): printers, their data
// and security, ports and the default printer, monitors, the Xcv channel and
// jobs, in the records of 64-bit Windows. A strings are UTF-8, W strings
// UTF-16. Where it differs from Windows: input names are taken as const
// pointers; there are no remote print servers, so a server name must be null,
// empty or this computer's and PRINTER_ENUM_CONNECTIONS adds nothing; a printer
// keeps its default DEVMODE (AddPrinter and SetPrinter level 2 give it, as
// its driver's module shapes it, GetPrinter and EnumPrinters level 2 read it
// back) while the pDevMode members of jobs and defaults stay null; OpenPrinter
// takes only the access of its defaults, not their data type; a printer handle
// is no kernel handle. Print processors are listed but do not run: the data
// types of the "RAW" family and "TEXT" reach the port as spooled; AddJob and
// ScheduleJob are not offered, and SetJob takes controls only (level 0).
#include "platform/win32/AccessRights.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Security.h"
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"

// The device mode record belongs to the GDI; the spooler only passes pointers.
typedef struct _devicemodeA DEVMODEA, *PDEVMODEA, *LPDEVMODEA;
typedef struct _devicemodeW DEVMODEW, *PDEVMODEW, *LPDEVMODEW;

// Access rights of the print server and of printers.
#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define JOB_ACCESS_ADMINISTER 0x00000010
#define JOB_ACCESS_READ 0x00000020
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040
#define SERVER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE)
#define SERVER_READ (STANDARD_RIGHTS_READ | SERVER_ACCESS_ENUMERATE)
#define SERVER_WRITE (STANDARD_RIGHTS_WRITE | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE)
#define SERVER_EXECUTE (STANDARD_RIGHTS_EXECUTE | SERVER_ACCESS_ENUMERATE)
#define PRINTER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)
#define PRINTER_READ (STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE)
#define PRINTER_WRITE (STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE)
#define PRINTER_EXECUTE (STANDARD_RIGHTS_EXECUTE | PRINTER_ACCESS_USE)
#define JOB_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | JOB_ACCESS_ADMINISTER | JOB_ACCESS_READ)
#define JOB_READ (STANDARD_RIGHTS_READ | JOB_ACCESS_READ)
#define JOB_WRITE (STANDARD_RIGHTS_WRITE | JOB_ACCESS_ADMINISTER)
#define JOB_EXECUTE (STANDARD_RIGHTS_EXECUTE | JOB_ACCESS_ADMINISTER)

// EnumPrinters flags.
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_FAVORITE 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_REMOTE 0x00000010
#define PRINTER_ENUM_SHARED 0x00000020
#define PRINTER_ENUM_NETWORK 0x00000040
#define PRINTER_ENUM_EXPAND 0x00004000
#define PRINTER_ENUM_CONTAINER 0x00008000
#define PRINTER_ENUM_ICONMASK 0x00FF0000
#define PRINTER_ENUM_ICON8 0x00800000

// SetPrinter level 0 commands.
#define PRINTER_CONTROL_PAUSE 1
#define PRINTER_CONTROL_RESUME 2
#define PRINTER_CONTROL_PURGE 3
#define PRINTER_CONTROL_SET_STATUS 4

#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PENDING_DELETION 0x00000004
#define PRINTER_STATUS_PAPER_JAM 0x00000008
#define PRINTER_STATUS_PAPER_OUT 0x00000010
#define PRINTER_STATUS_MANUAL_FEED 0x00000020
#define PRINTER_STATUS_PAPER_PROBLEM 0x00000040
#define PRINTER_STATUS_OFFLINE 0x00000080
#define PRINTER_STATUS_IO_ACTIVE 0x00000100
#define PRINTER_STATUS_BUSY 0x00000200
#define PRINTER_STATUS_PRINTING 0x00000400
#define PRINTER_STATUS_OUTPUT_BIN_FULL 0x00000800
#define PRINTER_STATUS_NOT_AVAILABLE 0x00001000
#define PRINTER_STATUS_WAITING 0x00002000
#define PRINTER_STATUS_PROCESSING 0x00004000
#define PRINTER_STATUS_INITIALIZING 0x00008000
#define PRINTER_STATUS_WARMING_UP 0x00010000
#define PRINTER_STATUS_TONER_LOW 0x00020000
#define PRINTER_STATUS_NO_TONER 0x00040000
#define PRINTER_STATUS_PAGE_PUNT 0x00080000
#define PRINTER_STATUS_USER_INTERVENTION 0x00100000
#define PRINTER_STATUS_OUT_OF_MEMORY 0x00200000
#define PRINTER_STATUS_DOOR_OPEN 0x00400000
#define PRINTER_STATUS_SERVER_UNKNOWN 0x00800000
#define PRINTER_STATUS_POWER_SAVE 0x01000000
#define PRINTER_STATUS_SERVER_OFFLINE 0x02000000
#define PRINTER_STATUS_DRIVER_UPDATE_NEEDED 0x04000000

#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000

#define NO_PRIORITY 0
#define MAX_PRIORITY 99
#define MIN_PRIORITY 1
#define DEF_PRIORITY 1

// PRINTER_INFO_7 actions.
#define DSPRINT_PUBLISH 0x00000001
#define DSPRINT_UPDATE 0x00000002
#define DSPRINT_UNPUBLISH 0x00000004
#define DSPRINT_REPUBLISH 0x00000008
#define DSPRINT_PENDING 0x80000000u

#define PORT_TYPE_WRITE 0x0001
#define PORT_TYPE_READ 0x0002
#define PORT_TYPE_REDIRECTED 0x0004
#define PORT_TYPE_NET_ATTACHED 0x0008

// PRINTER_OPTIONS flags of OpenPrinter2.
#define PRINTER_OPTION_NO_CACHE 0x00000001
#define PRINTER_OPTION_CACHE 0x00000002
#define PRINTER_OPTION_CLIENT_CHANGE 0x00000004
#define PRINTER_OPTION_NO_CLIENT_DATA 0x00000008

typedef struct _PRINTER_INFO_1A {
    DWORD Flags;
    LPSTR pDescription;
    LPSTR pName;
    LPSTR pComment;
} PRINTER_INFO_1A, *PPRINTER_INFO_1A, *LPPRINTER_INFO_1A;
typedef struct _PRINTER_INFO_1W {
    DWORD Flags;
    LPWSTR pDescription;
    LPWSTR pName;
    LPWSTR pComment;
} PRINTER_INFO_1W, *PPRINTER_INFO_1W, *LPPRINTER_INFO_1W;

typedef struct _PRINTER_INFO_2A {
    LPSTR pServerName;
    LPSTR pPrinterName;
    LPSTR pShareName;
    LPSTR pPortName;
    LPSTR pDriverName;
    LPSTR pComment;
    LPSTR pLocation;
    LPDEVMODEA pDevMode;
    LPSTR pSepFile;
    LPSTR pPrintProcessor;
    LPSTR pDatatype;
    LPSTR pParameters;
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
} PRINTER_INFO_2A, *PPRINTER_INFO_2A, *LPPRINTER_INFO_2A;
typedef struct _PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    LPDEVMODEW pDevMode;
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W, *LPPRINTER_INFO_2W;

typedef struct _PRINTER_INFO_3 {
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
} PRINTER_INFO_3, *PPRINTER_INFO_3, *LPPRINTER_INFO_3;

typedef struct _PRINTER_INFO_4A {
    LPSTR pPrinterName;
    LPSTR pServerName;
    DWORD Attributes;
} PRINTER_INFO_4A, *PPRINTER_INFO_4A, *LPPRINTER_INFO_4A;
typedef struct _PRINTER_INFO_4W {
    LPWSTR pPrinterName;
    LPWSTR pServerName;
    DWORD Attributes;
} PRINTER_INFO_4W, *PPRINTER_INFO_4W, *LPPRINTER_INFO_4W;

typedef struct _PRINTER_INFO_7A {
    LPSTR pszObjectGUID;
    DWORD dwAction;
} PRINTER_INFO_7A, *PPRINTER_INFO_7A, *LPPRINTER_INFO_7A;
typedef struct _PRINTER_INFO_7W {
    LPWSTR pszObjectGUID;
    DWORD dwAction;
} PRINTER_INFO_7W, *PPRINTER_INFO_7W, *LPPRINTER_INFO_7W;

typedef struct _PRINTER_DEFAULTSA {
    LPSTR pDatatype;
    LPDEVMODEA pDevMode;
    ACCESS_MASK DesiredAccess;
} PRINTER_DEFAULTSA, *PPRINTER_DEFAULTSA, *LPPRINTER_DEFAULTSA;
typedef struct _PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    LPDEVMODEW pDevMode;
    ACCESS_MASK DesiredAccess;
} PRINTER_DEFAULTSW, *PPRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;

typedef struct _PRINTER_OPTIONSA {
    UINT cbSize;
    DWORD dwFlags;
} PRINTER_OPTIONSA, *PPRINTER_OPTIONSA, *LPPRINTER_OPTIONSA;
typedef struct _PRINTER_OPTIONSW {
    UINT cbSize;
    DWORD dwFlags;
} PRINTER_OPTIONSW, *PPRINTER_OPTIONSW, *LPPRINTER_OPTIONSW;

typedef struct _PORT_INFO_1A {
    LPSTR pName;
} PORT_INFO_1A, *PPORT_INFO_1A, *LPPORT_INFO_1A;
typedef struct _PORT_INFO_1W {
    LPWSTR pName;
} PORT_INFO_1W, *PPORT_INFO_1W, *LPPORT_INFO_1W;

typedef struct _PORT_INFO_2A {
    LPSTR pPortName;
    LPSTR pMonitorName;
    LPSTR pDescription;
    DWORD fPortType;
    DWORD Reserved;
} PORT_INFO_2A, *PPORT_INFO_2A, *LPPORT_INFO_2A;
typedef struct _PORT_INFO_2W {
    LPWSTR pPortName;
    LPWSTR pMonitorName;
    LPWSTR pDescription;
    DWORD fPortType;
    DWORD Reserved;
} PORT_INFO_2W, *PPORT_INFO_2W, *LPPORT_INFO_2W;

#define JOB_CONTROL_PAUSE 1
#define JOB_CONTROL_RESUME 2
#define JOB_CONTROL_CANCEL 3
#define JOB_CONTROL_RESTART 4
#define JOB_CONTROL_DELETE 5
#define JOB_CONTROL_SENT_TO_PRINTER 6
#define JOB_CONTROL_LAST_PAGE_EJECTED 7
#define JOB_CONTROL_RETAIN 8
#define JOB_CONTROL_RELEASE 9

#define JOB_STATUS_PAUSED 0x00000001
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_OFFLINE 0x00000020
#define JOB_STATUS_PAPEROUT 0x00000040
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_DELETED 0x00000100
#define JOB_STATUS_BLOCKED_DEVQ 0x00000200
#define JOB_STATUS_USER_INTERVENTION 0x00000400
#define JOB_STATUS_RESTART 0x00000800
#define JOB_STATUS_COMPLETE 0x00001000
#define JOB_STATUS_RETAINED 0x00002000

#define JOB_POSITION_UNSPECIFIED 0

typedef struct _DOC_INFO_1A {
    LPSTR pDocName;
    LPSTR pOutputFile;
    LPSTR pDatatype;
} DOC_INFO_1A, *PDOC_INFO_1A, *LPDOC_INFO_1A;
typedef struct _DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;
    LPWSTR pDatatype;
} DOC_INFO_1W, *PDOC_INFO_1W, *LPDOC_INFO_1W;

typedef struct _JOB_INFO_1A {
    DWORD JobId;
    LPSTR pPrinterName;
    LPSTR pMachineName;
    LPSTR pUserName;
    LPSTR pDocument;
    LPSTR pDatatype;
    LPSTR pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;
} JOB_INFO_1A, *PJOB_INFO_1A, *LPJOB_INFO_1A;
typedef struct _JOB_INFO_1W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pDatatype;
    LPWSTR pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;
} JOB_INFO_1W, *PJOB_INFO_1W, *LPJOB_INFO_1W;

typedef struct _JOB_INFO_2A {
    DWORD JobId;
    LPSTR pPrinterName;
    LPSTR pMachineName;
    LPSTR pUserName;
    LPSTR pDocument;
    LPSTR pNotifyName;
    LPSTR pDatatype;
    LPSTR pPrintProcessor;
    LPSTR pParameters;
    LPSTR pDriverName;
    LPDEVMODEA pDevMode;
    LPSTR pStatus;
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD TotalPages;
    DWORD Size;
    SYSTEMTIME Submitted;
    DWORD Time;
    DWORD PagesPrinted;
} JOB_INFO_2A, *PJOB_INFO_2A, *LPJOB_INFO_2A;
typedef struct _JOB_INFO_2W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pNotifyName;
    LPWSTR pDatatype;
    LPWSTR pPrintProcessor;
    LPWSTR pParameters;
    LPWSTR pDriverName;
    LPDEVMODEW pDevMode;
    LPWSTR pStatus;
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD TotalPages;
    DWORD Size;
    SYSTEMTIME Submitted;
    DWORD Time;
    DWORD PagesPrinted;
} JOB_INFO_2W, *PJOB_INFO_2W, *LPJOB_INFO_2W;

typedef struct _JOB_INFO_3 {
    DWORD JobId;
    DWORD NextJobId;
    DWORD Reserved;
} JOB_INFO_3, *PJOB_INFO_3, *LPJOB_INFO_3;

typedef struct _MONITOR_INFO_1A {
    LPSTR pName;
} MONITOR_INFO_1A, *PMONITOR_INFO_1A, *LPMONITOR_INFO_1A;
typedef struct _MONITOR_INFO_1W {
    LPWSTR pName;
} MONITOR_INFO_1W, *PMONITOR_INFO_1W, *LPMONITOR_INFO_1W;
typedef struct _MONITOR_INFO_2A {
    LPSTR pName;
    LPSTR pEnvironment;
    LPSTR pDLLName;
} MONITOR_INFO_2A, *PMONITOR_INFO_2A, *LPMONITOR_INFO_2A;
typedef struct _MONITOR_INFO_2W {
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDLLName;
} MONITOR_INFO_2W, *PMONITOR_INFO_2W, *LPMONITOR_INFO_2W;

// Driver file copy flags of AddPrinterDriverEx.
#define APD_STRICT_UPGRADE 0x00000001
#define APD_STRICT_DOWNGRADE 0x00000002
#define APD_COPY_ALL_FILES 0x00000004
#define APD_COPY_NEW_FILES 0x00000008
#define APD_COPY_FROM_DIRECTORY 0x00000010

// DeletePrinterDriverEx flags.
#define DPD_DELETE_UNUSED_FILES 0x00000001
#define DPD_DELETE_SPECIFIC_VERSION 0x00000002
#define DPD_DELETE_ALL_FILES 0x00000004

typedef struct _DRIVER_INFO_1A {
    LPSTR pName;
} DRIVER_INFO_1A, *PDRIVER_INFO_1A, *LPDRIVER_INFO_1A;
typedef struct _DRIVER_INFO_1W {
    LPWSTR pName;
} DRIVER_INFO_1W, *PDRIVER_INFO_1W, *LPDRIVER_INFO_1W;

typedef struct _DRIVER_INFO_2A {
    DWORD cVersion;
    LPSTR pName;
    LPSTR pEnvironment;
    LPSTR pDriverPath;
    LPSTR pDataFile;
    LPSTR pConfigFile;
} DRIVER_INFO_2A, *PDRIVER_INFO_2A, *LPDRIVER_INFO_2A;
typedef struct _DRIVER_INFO_2W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
} DRIVER_INFO_2W, *PDRIVER_INFO_2W, *LPDRIVER_INFO_2W;

typedef struct _DRIVER_INFO_3A {
    DWORD cVersion;
    LPSTR pName;
    LPSTR pEnvironment;
    LPSTR pDriverPath;
    LPSTR pDataFile;
    LPSTR pConfigFile;
    LPSTR pHelpFile;
    LPSTR pDependentFiles;
    LPSTR pMonitorName;
    LPSTR pDefaultDataType;
} DRIVER_INFO_3A, *PDRIVER_INFO_3A, *LPDRIVER_INFO_3A;
typedef struct _DRIVER_INFO_3W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    LPWSTR pDependentFiles;
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
} DRIVER_INFO_3W, *PDRIVER_INFO_3W, *LPDRIVER_INFO_3W;

typedef struct _DRIVER_INFO_6A {
    DWORD cVersion;
    LPSTR pName;
    LPSTR pEnvironment;
    LPSTR pDriverPath;
    LPSTR pDataFile;
    LPSTR pConfigFile;
    LPSTR pHelpFile;
    LPSTR pDependentFiles;
    LPSTR pMonitorName;
    LPSTR pDefaultDataType;
    LPSTR pszzPreviousNames;
    FILETIME ftDriverDate;
    DWORDLONG dwlDriverVersion;
    LPSTR pszMfgName;
    LPSTR pszOEMUrl;
    LPSTR pszHardwareID;
    LPSTR pszProvider;
} DRIVER_INFO_6A, *PDRIVER_INFO_6A, *LPDRIVER_INFO_6A;
typedef struct _DRIVER_INFO_6W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    LPWSTR pDependentFiles;
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
    LPWSTR pszzPreviousNames;
    FILETIME ftDriverDate;
    DWORDLONG dwlDriverVersion;
    LPWSTR pszMfgName;
    LPWSTR pszOEMUrl;
    LPWSTR pszHardwareID;
    LPWSTR pszProvider;
} DRIVER_INFO_6W, *PDRIVER_INFO_6W, *LPDRIVER_INFO_6W;

typedef struct _PRINTPROCESSOR_INFO_1A {
    LPSTR pName;
} PRINTPROCESSOR_INFO_1A, *PPRINTPROCESSOR_INFO_1A, *LPPRINTPROCESSOR_INFO_1A;
typedef struct _PRINTPROCESSOR_INFO_1W {
    LPWSTR pName;
} PRINTPROCESSOR_INFO_1W, *PPRINTPROCESSOR_INFO_1W, *LPPRINTPROCESSOR_INFO_1W;

typedef struct _DATATYPES_INFO_1A {
    LPSTR pName;
} DATATYPES_INFO_1A, *PDATATYPES_INFO_1A, *LPDATATYPES_INFO_1A;
typedef struct _DATATYPES_INFO_1W {
    LPWSTR pName;
} DATATYPES_INFO_1W, *PDATATYPES_INFO_1W, *LPDATATYPES_INFO_1W;

#define FORM_USER 0x00000000
#define FORM_BUILTIN 0x00000001
#define FORM_PRINTER 0x00000002

typedef struct _FORM_INFO_1A {
    DWORD Flags;
    LPSTR pName;
    SIZEL Size;
    RECTL ImageableArea;
} FORM_INFO_1A, *PFORM_INFO_1A, *LPFORM_INFO_1A;
typedef struct _FORM_INFO_1W {
    DWORD Flags;
    LPWSTR pName;
    SIZEL Size;
    RECTL ImageableArea;
} FORM_INFO_1W, *PFORM_INFO_1W, *LPFORM_INFO_1W;

typedef DOC_INFO_1A DOC_INFO_1, *PDOC_INFO_1, *LPDOC_INFO_1;
typedef JOB_INFO_1A JOB_INFO_1, *PJOB_INFO_1, *LPJOB_INFO_1;
typedef JOB_INFO_2A JOB_INFO_2, *PJOB_INFO_2, *LPJOB_INFO_2;
typedef MONITOR_INFO_1A MONITOR_INFO_1, *PMONITOR_INFO_1, *LPMONITOR_INFO_1;
typedef MONITOR_INFO_2A MONITOR_INFO_2, *PMONITOR_INFO_2, *LPMONITOR_INFO_2;

typedef PRINTER_INFO_1A PRINTER_INFO_1, *PPRINTER_INFO_1, *LPPRINTER_INFO_1;
typedef PRINTER_INFO_2A PRINTER_INFO_2, *PPRINTER_INFO_2, *LPPRINTER_INFO_2;
typedef PRINTER_INFO_4A PRINTER_INFO_4, *PPRINTER_INFO_4, *LPPRINTER_INFO_4;
typedef PRINTER_INFO_7A PRINTER_INFO_7, *PPRINTER_INFO_7, *LPPRINTER_INFO_7;
typedef PRINTER_DEFAULTSA PRINTER_DEFAULTS, *PPRINTER_DEFAULTS, *LPPRINTER_DEFAULTS;
typedef PRINTER_OPTIONSA PRINTER_OPTIONS, *PPRINTER_OPTIONS, *LPPRINTER_OPTIONS;
typedef PORT_INFO_1A PORT_INFO_1, *PPORT_INFO_1, *LPPORT_INFO_1;
typedef PORT_INFO_2A PORT_INFO_2, *PPORT_INFO_2, *LPPORT_INFO_2;
typedef DEVMODEA DEVMODE, *PDEVMODE, *LPDEVMODE;
typedef DRIVER_INFO_1A DRIVER_INFO_1, *PDRIVER_INFO_1, *LPDRIVER_INFO_1;
typedef DRIVER_INFO_2A DRIVER_INFO_2, *PDRIVER_INFO_2, *LPDRIVER_INFO_2;
typedef DRIVER_INFO_3A DRIVER_INFO_3, *PDRIVER_INFO_3, *LPDRIVER_INFO_3;
typedef DRIVER_INFO_6A DRIVER_INFO_6, *PDRIVER_INFO_6, *LPDRIVER_INFO_6;
typedef PRINTPROCESSOR_INFO_1A PRINTPROCESSOR_INFO_1, *PPRINTPROCESSOR_INFO_1, *LPPRINTPROCESSOR_INFO_1;
typedef DATATYPES_INFO_1A DATATYPES_INFO_1, *PDATATYPES_INFO_1, *LPDATATYPES_INFO_1;
typedef FORM_INFO_1A FORM_INFO_1, *PFORM_INFO_1, *LPFORM_INFO_1;

extern "C" {
// A null or empty name, or "\\<this computer>", opens the print server.
// Without defaults (or with DesiredAccess 0) a printer is opened for
// PRINTER_ACCESS_USE and the server for SERVER_ACCESS_ENUMERATE.
QVAPI BOOL WINAPI OpenPrinterA(LPCSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault);
QVAPI BOOL WINAPI OpenPrinterW(LPCWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
QVAPI BOOL WINAPI OpenPrinter2A(LPCSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault,
                                PPRINTER_OPTIONSA pOptions);
QVAPI BOOL WINAPI OpenPrinter2W(LPCWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault,
                                PPRINTER_OPTIONSW pOptions);
QVAPI BOOL WINAPI ClosePrinter(HANDLE hPrinter);

// Levels 1, 2, 3, 4 and 7 (no directory is reached: level 7 tells whether
// SetPrinter level 7 last published the printer, which also shows as
// PRINTER_ATTRIBUTE_PUBLISHED). The
// descriptor of levels 2 and 3 is self-relative; level 3 needs READ_CONTROL
// on the handle, level 2 leaves it null without.
QVAPI BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
QVAPI BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// Level 0 with PRINTER_CONTROL_PAUSE, PRINTER_CONTROL_RESUME or
// PRINTER_CONTROL_PURGE needs PRINTER_ACCESS_ADMINISTER. Levels 2 and 3 with
// command 0: level 2 needs PRINTER_ACCESS_ADMINISTER, may rename the printer and takes a descriptor when it carries one; level 3
// needs WRITE_DAC, and WRITE_OWNER when the descriptor changes the owner. The
// parts a descriptor leaves out keep their values. Level 7 needs
// PRINTER_ACCESS_ADMINISTER: DSPRINT_PUBLISH, DSPRINT_UPDATE and
// DSPRINT_REPUBLISH record the printer as published, DSPRINT_UNPUBLISH as not.
QVAPI BOOL WINAPI SetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
QVAPI BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);

// The printer's driver user-interface module (platform/spooler/WinDdiUi.h)
// answers: with fMode 0 the size of its DEVMODE; DM_OUT_BUFFER fills
// pDevModeOutput from pDevModeInput (DM_IN_BUFFER) merged into the printer's
// default DEVMODE; DM_IN_PROMPT shows its document sheet on that settings
// (IDOK or IDCANCEL); with DM_UPDATE the module also makes the result the
// printer's default, at SetPrinter level 2 on the handle, which needs
// PRINTER_ACCESS_ADMINISTER. A negative answer fails, with the last error.
// A module that exports DrvDocumentProperties shows the sheet itself: the
// prompt goes there and its answer comes back as it is.
QVAPI LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                      PDEVMODEW pDevModeInput, DWORD fMode);
// The sheet of DocumentPropertiesW with DM_IN_PROMPT | DM_IN_BUFFER |
// DM_OUT_BUFFER on the advanced settings; the DEVMODE's size when
// pDevModeOutput is null. A module that exports
// DrvAdvancedDocumentProperties answers in its place.
QVAPI LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                              PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput);
// The printer's sheet, shown by its driver user-interface module's export
// PrinterProperties in the calling process, which answers; FALSE with
// ERROR_PROC_NOT_FOUND for a module without it (Windows would show the
// module's DrvDevicePropertySheets through compstui instead).
QVAPI BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter);

// The capabilities DeviceCapabilitiesW asks a printer's driver for, by
// their Windows numbers, and the answers some of them take.
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_COLLATE 22
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33
#define DCTT_BITMAP 0x0000001
#define DCTT_DOWNLOAD 0x0000002
#define DCTT_SUBDEV 0x0000004
#define PRINTRATEUNIT_PPM 1
// The printer's driver user-interface module answers in the calling process
// (its DrvDeviceCapabilities, platform/spooler/WinDdiUi.h), on a handle of
// the printer named pDevice opened for the call; the port is not used. -1
// with ERROR_INVALID_PRINTER_NAME for a printer the spooler does not have,
// with the loader's error when the module does not load and with
// ERROR_PROC_NOT_FOUND when it has no such entry.
QVAPI int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                     const DEVMODEW* pDevMode);

// Levels 1, 2 and 4 of the local printers, in the order of their names.
QVAPI BOOL WINAPI EnumPrintersA(DWORD Flags, LPCSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                LPDWORD pcbNeeded, LPDWORD pcReturned);
QVAPI BOOL WINAPI EnumPrintersW(DWORD Flags, LPCWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                LPDWORD pcbNeeded, LPDWORD pcReturned);

// Level 2; needs SERVER_ACCESS_ADMINISTER on the print server. The driver must
// be installed for the spooler's own environment (else
// ERROR_UNKNOWN_PRINTER_DRIVER), a print processor named must be installed
// (else ERROR_UNKNOWN_PRINTPROCESSOR). The handle has PRINTER_ALL_ACCESS.
QVAPI HANDLE WINAPI AddPrinterA(LPCSTR pName, DWORD Level, LPBYTE pPrinter);
QVAPI HANDLE WINAPI AddPrinterW(LPCWSTR pName, DWORD Level, LPBYTE pPrinter);
// Needs DELETE on the handle; the handle stays to be closed.
QVAPI BOOL WINAPI DeletePrinter(HANDLE hPrinter);

// Levels 1 and 2: the ports of the "Local Port" monitor, then those of each
// other monitor, asked of the monitor at each call.
QVAPI BOOL WINAPI EnumPortsA(LPCSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                             LPDWORD pcReturned);
QVAPI BOOL WINAPI EnumPortsW(LPCWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                             LPDWORD pcReturned);

// Printer data: the plain forms work in the key "PrinterDriverData". They
// return an error code (ERROR_MORE_DATA with the size in pcbNeeded,
// ERROR_FILE_NOT_FOUND for a missing value). Writing and deleting need
// PRINTER_ACCESS_ADMINISTER. The W forms carry text values as UTF-16.
QVAPI DWORD WINAPI GetPrinterDataA(HANDLE hPrinter, LPCSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                   LPDWORD pcbNeeded);
QVAPI DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                   LPDWORD pcbNeeded);
QVAPI DWORD WINAPI GetPrinterDataExA(HANDLE hPrinter, LPCSTR pKeyName, LPCSTR pValueName, LPDWORD pType,
                                     LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);
QVAPI DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                     LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);
QVAPI DWORD WINAPI SetPrinterDataA(HANDLE hPrinter, LPCSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
QVAPI DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
QVAPI DWORD WINAPI SetPrinterDataExA(HANDLE hPrinter, LPCSTR pKeyName, LPCSTR pValueName, DWORD Type, LPBYTE pData,
                                     DWORD cbData);
QVAPI DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                     LPBYTE pData, DWORD cbData);
QVAPI DWORD WINAPI DeletePrinterDataA(HANDLE hPrinter, LPCSTR pValueName);
QVAPI DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPCWSTR pValueName);

// The calling account's default printer. pcchBuffer counts characters with
// the terminating zero: ERROR_INSUFFICIENT_BUFFER gives the count needed,
// ERROR_FILE_NOT_FOUND says there is none. A null or empty name keeps the
// default printer, or makes the first printer the default when there is none.
QVAPI BOOL WINAPI GetDefaultPrinterA(LPSTR pszBuffer, LPDWORD pcchBuffer);
QVAPI BOOL WINAPI GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer);
QVAPI BOOL WINAPI SetDefaultPrinterA(LPCSTR pszPrinter);
QVAPI BOOL WINAPI SetDefaultPrinterW(LPCWSTR pszPrinter);

// Monitors: the built-in "Local Port" and "Standard TCP/IP Port" and those
// added with AddMonitor level 2, whose module the spooler loads at once. Adding
// and deleting need SERVER_ACCESS_ADMINISTER; the environment must be null,
// empty or the spooler's own; a monitor whose ports a printer uses cannot be
// deleted (ERROR_PRINT_MONITOR_IN_USE).
QVAPI BOOL WINAPI AddMonitorA(LPCSTR pName, DWORD Level, LPBYTE pMonitors);
QVAPI BOOL WINAPI AddMonitorW(LPCWSTR pName, DWORD Level, LPBYTE pMonitors);
QVAPI BOOL WINAPI DeleteMonitorA(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pMonitorName);
QVAPI BOOL WINAPI DeleteMonitorW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pMonitorName);
QVAPI BOOL WINAPI EnumMonitorsA(LPCSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                                LPDWORD pcReturned);
QVAPI BOOL WINAPI EnumMonitorsW(LPCWSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                                LPDWORD pcReturned);

// The user-interface route: the monitor's UI module, named by its Xcv command
// "MonitorUI", is loaded in the calling process and its MONITORUI entry does
// the work; a monitor without one gets the call in its own table.
QVAPI BOOL WINAPI AddPortA(LPCSTR pName, HWND hWnd, LPCSTR pMonitorName);
QVAPI BOOL WINAPI AddPortW(LPCWSTR pName, HWND hWnd, LPCWSTR pMonitorName);
QVAPI BOOL WINAPI ConfigurePortA(LPCSTR pName, HWND hWnd, LPCSTR pPortName);
QVAPI BOOL WINAPI ConfigurePortW(LPCWSTR pName, HWND hWnd, LPCWSTR pPortName);
QVAPI BOOL WINAPI DeletePortA(LPCSTR pName, HWND hWnd, LPCSTR pPortName);
QVAPI BOOL WINAPI DeletePortW(LPCWSTR pName, HWND hWnd, LPCWSTR pPortName);
// Level 1 (PORT_INFO_1), handed to the monitor's pfnAddPortEx.
QVAPI BOOL WINAPI AddPortExA(LPCSTR pName, DWORD Level, LPBYTE lpBuffer, LPCSTR lpMonitorName);
QVAPI BOOL WINAPI AddPortExW(LPCWSTR pName, DWORD Level, LPBYTE lpBuffer, LPCWSTR lpMonitorName);

// A handle opened on ",XcvMonitor <monitor>" or ",XcvPort <port>": FALSE when
// the call could not reach the monitor, else TRUE with the monitor's status.
QVAPI BOOL WINAPI XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
                           DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus);

// Jobs. The data types are those of the "RAW" family and "TEXT"; a null one
// takes the printer's. A job prints while it is spooled, unless the printer
// has PRINTER_ATTRIBUTE_QUEUED.
QVAPI DWORD WINAPI StartDocPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
QVAPI DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
QVAPI BOOL WINAPI StartPagePrinter(HANDLE hPrinter);
QVAPI BOOL WINAPI EndPagePrinter(HANDLE hPrinter);
QVAPI BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
QVAPI BOOL WINAPI EndDocPrinter(HANDLE hPrinter);
QVAPI BOOL WINAPI AbortPrinter(HANDLE hPrinter);
// Levels 1 and 2; EnumJobs also level 3. Jobs are in queue order.
QVAPI BOOL WINAPI GetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);
QVAPI BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);
QVAPI BOOL WINAPI EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                            LPDWORD pcbNeeded, LPDWORD pcReturned);
QVAPI BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                            LPDWORD pcbNeeded, LPDWORD pcReturned);
// Level 0 with a JOB_CONTROL_* command; changing a job's fields (levels 1 to
// 4) is not offered. Controls need JOB_ACCESS_ADMINISTER on the job: its owner
// has it, and whom the printer's descriptor gives it for documents.
QVAPI BOOL WINAPI SetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);
QVAPI BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);

// Drivers of the environments "Windows x64", "Windows NT x86" and "Windows
// 4.0"; the machine's own (QvMachineEnvironment) is the spooler's, which a
// null or empty environment names and printers take their drivers from. The driver directory (level 1) is where
// an installer puts a driver's files; adding the driver copies them into its
// version folder ("3", or "0" for "Windows 4.0"). Levels 2, 3 and 6 add a
// driver: a file given with a directory is taken from there, one given by
// name from the driver directory (or the version folder, where it is
// installed already); APD_COPY_NEW_FILES (AddPrinterDriver's choice) copies
// a file only over an older one, APD_COPY_ALL_FILES over any, neither only
// where none is. A monitor the driver names must be installed
// (ERROR_UNKNOWN_PRINT_MONITOR). Adding and deleting need
// SERVER_ACCESS_ADMINISTER. Levels 1, 2, 3 and 6 are read back, with the
// files as full paths. A driver a printer uses cannot be deleted
// (ERROR_PRINTER_DRIVER_IN_USE); DPD_DELETE_UNUSED_FILES also removes the
// files no other driver of the folder names, DPD_DELETE_ALL_FILES refuses
// when another driver shares one.
QVAPI BOOL WINAPI GetPrinterDriverDirectoryA(LPCSTR pName, LPCSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                             DWORD cbBuf, LPDWORD pcbNeeded);
QVAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level,
                                             LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);
QVAPI BOOL WINAPI AddPrinterDriverA(LPCSTR pName, DWORD Level, LPBYTE pDriverInfo);
QVAPI BOOL WINAPI AddPrinterDriverW(LPCWSTR pName, DWORD Level, LPBYTE pDriverInfo);
QVAPI BOOL WINAPI AddPrinterDriverExA(LPCSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags);
QVAPI BOOL WINAPI AddPrinterDriverExW(LPCWSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags);
QVAPI BOOL WINAPI GetPrinterDriverA(HANDLE hPrinter, LPCSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                    DWORD cbBuf, LPDWORD pcbNeeded);
QVAPI BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                    DWORD cbBuf, LPDWORD pcbNeeded);
QVAPI BOOL WINAPI EnumPrinterDriversA(LPCSTR pName, LPCSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                      DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
QVAPI BOOL WINAPI EnumPrinterDriversW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                      DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
QVAPI BOOL WINAPI DeletePrinterDriverA(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pDriverName);
QVAPI BOOL WINAPI DeletePrinterDriverW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pDriverName);
QVAPI BOOL WINAPI DeletePrinterDriverExA(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pDriverName, DWORD dwDeleteFlag,
                                         DWORD dwVersionFlag);
QVAPI BOOL WINAPI DeletePrinterDriverExW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pDriverName,
                                         DWORD dwDeleteFlag, DWORD dwVersionFlag);

// Print processors: the built-in "winprint" and those added, whose module
// must lie in the print processor directory; level 1. Adding and deleting
// need SERVER_ACCESS_ADMINISTER; "winprint" and a processor a printer uses
// cannot be deleted (ERROR_CAN_NOT_COMPLETE).
QVAPI BOOL WINAPI GetPrintProcessorDirectoryA(LPCSTR pName, LPCSTR pEnvironment, DWORD Level,
                                              LPBYTE pPrintProcessorInfo, DWORD cbBuf, LPDWORD pcbNeeded);
QVAPI BOOL WINAPI GetPrintProcessorDirectoryW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level,
                                              LPBYTE pPrintProcessorInfo, DWORD cbBuf, LPDWORD pcbNeeded);
QVAPI BOOL WINAPI EnumPrintProcessorsA(LPCSTR pName, LPCSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
                                       DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
QVAPI BOOL WINAPI EnumPrintProcessorsW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level,
                                       LPBYTE pPrintProcessorInfo, DWORD cbBuf, LPDWORD pcbNeeded,
                                       LPDWORD pcReturned);
QVAPI BOOL WINAPI EnumPrintProcessorDatatypesA(LPCSTR pName, LPCSTR pPrintProcessorName, DWORD Level,
                                               LPBYTE pDatatypes, DWORD cbBuf, LPDWORD pcbNeeded,
                                               LPDWORD pcReturned);
QVAPI BOOL WINAPI EnumPrintProcessorDatatypesW(LPCWSTR pName, LPCWSTR pPrintProcessorName, DWORD Level,
                                               LPBYTE pDatatypes, DWORD cbBuf, LPDWORD pcbNeeded,
                                               LPDWORD pcReturned);
QVAPI BOOL WINAPI AddPrintProcessorA(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pPathName,
                                     LPCSTR pPrintProcessorName);
QVAPI BOOL WINAPI AddPrintProcessorW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pPathName,
                                     LPCWSTR pPrintProcessorName);
QVAPI BOOL WINAPI DeletePrintProcessorA(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pPrintProcessorName);
QVAPI BOOL WINAPI DeletePrintProcessorW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pPrintProcessorName);

// The forms database through a printer or server handle, level 1: the
// built-in forms in the order of their paper numbers, then those added.
// AddForm takes FORM_USER and FORM_PRINTER forms whose imageable area lies on
// the paper; a name in use gives ERROR_FILE_EXISTS, a built-in form refuses
// deletion with ERROR_INVALID_PARAMETER. Adding and deleting need
// SERVER_ACCESS_ADMINISTER for the handle's account.
QVAPI BOOL WINAPI EnumFormsA(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                             LPDWORD pcReturned);
QVAPI BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                             LPDWORD pcReturned);
QVAPI BOOL WINAPI GetFormA(HANDLE hPrinter, LPCSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                           LPDWORD pcbNeeded);
QVAPI BOOL WINAPI GetFormW(HANDLE hPrinter, LPCWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                           LPDWORD pcbNeeded);
QVAPI BOOL WINAPI AddFormA(HANDLE hPrinter, DWORD Level, LPBYTE pForm);
QVAPI BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm);
QVAPI BOOL WINAPI DeleteFormA(HANDLE hPrinter, LPCSTR pFormName);
QVAPI BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPCWSTR pFormName);
}

inline BOOL OpenPrinter(LPCSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault)
{
    return OpenPrinterA(pPrinterName, phPrinter, pDefault);
}
inline BOOL OpenPrinter2(LPCSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault,
    PPRINTER_OPTIONSA pOptions)
{
    return OpenPrinter2A(pPrinterName, phPrinter, pDefault, pOptions);
}
inline BOOL GetPrinter(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetPrinterA(hPrinter, Level, pPrinter, cbBuf, pcbNeeded);
}
inline BOOL SetPrinter(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command)
{
    return SetPrinterA(hPrinter, Level, pPrinter, Command);
}
inline BOOL EnumPrinters(DWORD Flags, LPCSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
    LPDWORD pcReturned)
{
    return EnumPrintersA(Flags, Name, Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
}
inline HANDLE AddPrinter(LPCSTR pName, DWORD Level, LPBYTE pPrinter) { return AddPrinterA(pName, Level, pPrinter); }
inline BOOL EnumPorts(LPCSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumPortsA(pName, Level, pPort, cbBuf, pcbNeeded, pcReturned);
}
inline BOOL AddMonitor(LPCSTR pName, DWORD Level, LPBYTE pMonitors) { return AddMonitorA(pName, Level, pMonitors); }
inline BOOL DeleteMonitor(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pMonitorName)
{
    return DeleteMonitorA(pName, pEnvironment, pMonitorName);
}
inline BOOL EnumMonitors(LPCSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumMonitorsA(pName, Level, pMonitor, cbBuf, pcbNeeded, pcReturned);
}
inline BOOL AddPort(LPCSTR pName, HWND hWnd, LPCSTR pMonitorName) { return AddPortA(pName, hWnd, pMonitorName); }
inline BOOL ConfigurePort(LPCSTR pName, HWND hWnd, LPCSTR pPortName) { return ConfigurePortA(pName, hWnd, pPortName); }
inline BOOL DeletePort(LPCSTR pName, HWND hWnd, LPCSTR pPortName) { return DeletePortA(pName, hWnd, pPortName); }
inline BOOL AddPortEx(LPCSTR pName, DWORD Level, LPBYTE lpBuffer, LPCSTR lpMonitorName)
{
    return AddPortExA(pName, Level, lpBuffer, lpMonitorName);
}
inline BOOL XcvData(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
    DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus)
{
    return XcvDataW(hXcv, pszDataName, pInputData, cbInputData, pOutputData, cbOutputData, pcbOutputNeeded, pdwStatus);
}
inline DWORD StartDocPrinter(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo)
{
    return StartDocPrinterA(hPrinter, Level, pDocInfo);
}
inline BOOL GetJob(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetJobA(hPrinter, JobId, Level, pJob, cbBuf, pcbNeeded);
}
inline BOOL EnumJobs(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
    LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumJobsA(hPrinter, FirstJob, NoJobs, Level, pJob, cbBuf, pcbNeeded, pcReturned);
}
inline BOOL SetJob(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command)
{
    return SetJobA(hPrinter, JobId, Level, pJob, Command);
}
inline DWORD GetPrinterData(HANDLE hPrinter, LPCSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
    LPDWORD pcbNeeded)
{
    return GetPrinterDataA(hPrinter, pValueName, pType, pData, nSize, pcbNeeded);
}
inline DWORD GetPrinterDataEx(HANDLE hPrinter, LPCSTR pKeyName, LPCSTR pValueName, LPDWORD pType, LPBYTE pData,
    DWORD nSize, LPDWORD pcbNeeded)
{
    return GetPrinterDataExA(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded);
}
inline DWORD SetPrinterData(HANDLE hPrinter, LPCSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData)
{
    return SetPrinterDataA(hPrinter, pValueName, Type, pData, cbData);
}
inline DWORD SetPrinterDataEx(HANDLE hPrinter, LPCSTR pKeyName, LPCSTR pValueName, DWORD Type, LPBYTE pData,
    DWORD cbData)
{
    return SetPrinterDataExA(hPrinter, pKeyName, pValueName, Type, pData, cbData);
}
inline DWORD DeletePrinterData(HANDLE hPrinter, LPCSTR pValueName) { return DeletePrinterDataA(hPrinter, pValueName); }
inline BOOL GetDefaultPrinter(LPSTR pszBuffer, LPDWORD pcchBuffer) { return GetDefaultPrinterA(pszBuffer, pcchBuffer); }
inline BOOL SetDefaultPrinter(LPCSTR pszPrinter) { return SetDefaultPrinterA(pszPrinter); }
inline BOOL GetPrinterDriverDirectory(LPCSTR pName, LPCSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
    DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetPrinterDriverDirectoryA(pName, pEnvironment, Level, pDriverDirectory, cbBuf, pcbNeeded);
}
inline BOOL AddPrinterDriver(LPCSTR pName, DWORD Level, LPBYTE pDriverInfo)
{
    return AddPrinterDriverA(pName, Level, pDriverInfo);
}
inline BOOL AddPrinterDriverEx(LPCSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags)
{
    return AddPrinterDriverExA(pName, Level, pDriverInfo, dwFileCopyFlags);
}
inline BOOL GetPrinterDriver(HANDLE hPrinter, LPCSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
    LPDWORD pcbNeeded)
{
    return GetPrinterDriverA(hPrinter, pEnvironment, Level, pDriverInfo, cbBuf, pcbNeeded);
}
inline BOOL EnumPrinterDrivers(LPCSTR pName, LPCSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
    LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumPrinterDriversA(pName, pEnvironment, Level, pDriverInfo, cbBuf, pcbNeeded, pcReturned);
}
inline BOOL DeletePrinterDriver(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pDriverName)
{
    return DeletePrinterDriverA(pName, pEnvironment, pDriverName);
}
inline BOOL DeletePrinterDriverEx(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pDriverName, DWORD dwDeleteFlag,
    DWORD dwVersionFlag)
{
    return DeletePrinterDriverExA(pName, pEnvironment, pDriverName, dwDeleteFlag, dwVersionFlag);
}
inline BOOL GetPrintProcessorDirectory(LPCSTR pName, LPCSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
    DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetPrintProcessorDirectoryA(pName, pEnvironment, Level, pPrintProcessorInfo, cbBuf, pcbNeeded);
}
inline BOOL EnumPrintProcessors(LPCSTR pName, LPCSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo, DWORD cbBuf,
    LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumPrintProcessorsA(pName, pEnvironment, Level, pPrintProcessorInfo, cbBuf, pcbNeeded, pcReturned);
}
inline BOOL EnumPrintProcessorDatatypes(LPCSTR pName, LPCSTR pPrintProcessorName, DWORD Level, LPBYTE pDatatypes,
    DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumPrintProcessorDatatypesA(pName, pPrintProcessorName, Level, pDatatypes, cbBuf, pcbNeeded, pcReturned);
}
inline BOOL AddPrintProcessor(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pPathName, LPCSTR pPrintProcessorName)
{
    return AddPrintProcessorA(pName, pEnvironment, pPathName, pPrintProcessorName);
}
inline BOOL DeletePrintProcessor(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pPrintProcessorName)
{
    return DeletePrintProcessorA(pName, pEnvironment, pPrintProcessorName);
}
inline BOOL EnumForms(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumFormsA(hPrinter, Level, pForm, cbBuf, pcbNeeded, pcReturned);
}
inline BOOL GetForm(HANDLE hPrinter, LPCSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetFormA(hPrinter, pFormName, Level, pForm, cbBuf, pcbNeeded);
}
inline BOOL AddForm(HANDLE hPrinter, DWORD Level, LPBYTE pForm) { return AddFormA(hPrinter, Level, pForm); }
inline BOOL DeleteForm(HANDLE hPrinter, LPCSTR pFormName) { return DeleteFormA(hPrinter, pFormName); }

// The 64-bit Windows layouts.
static_assert(sizeof(PRINTER_INFO_1A) == 32 && offsetof(PRINTER_INFO_1A, pDescription) == 8);
static_assert(sizeof(PRINTER_INFO_2A) == 136 && offsetof(PRINTER_INFO_2A, pSecurityDescriptor) == 96
              && offsetof(PRINTER_INFO_2A, Attributes) == 104 && offsetof(PRINTER_INFO_2A, AveragePPM) == 132);
static_assert(sizeof(PRINTER_INFO_3) == 8);
static_assert(sizeof(PRINTER_INFO_4A) == 24 && offsetof(PRINTER_INFO_4A, Attributes) == 16);
static_assert(sizeof(PRINTER_INFO_7A) == 16 && offsetof(PRINTER_INFO_7A, dwAction) == 8);
static_assert(sizeof(PRINTER_DEFAULTSA) == 24 && offsetof(PRINTER_DEFAULTSA, DesiredAccess) == 16);
static_assert(sizeof(PRINTER_OPTIONSA) == 8);
static_assert(sizeof(PORT_INFO_1A) == 8);
static_assert(sizeof(PORT_INFO_2A) == 32 && offsetof(PORT_INFO_2A, fPortType) == 24);
// The W records lie exactly as the A ones.
static_assert(sizeof(PRINTER_INFO_1W) == 32 && offsetof(PRINTER_INFO_1W, pComment) == 24);
static_assert(sizeof(PRINTER_INFO_2W) == 136 && offsetof(PRINTER_INFO_2W, pSecurityDescriptor) == 96
              && offsetof(PRINTER_INFO_2W, AveragePPM) == 132);
static_assert(sizeof(PRINTER_INFO_4W) == 24 && offsetof(PRINTER_INFO_4W, Attributes) == 16);
static_assert(sizeof(PRINTER_INFO_7W) == 16 && offsetof(PRINTER_INFO_7W, dwAction) == 8);
static_assert(sizeof(PRINTER_DEFAULTSW) == 24 && offsetof(PRINTER_DEFAULTSW, DesiredAccess) == 16);
static_assert(sizeof(PORT_INFO_1W) == 8);
static_assert(sizeof(PORT_INFO_2W) == 32 && offsetof(PORT_INFO_2W, fPortType) == 24);
static_assert(sizeof(DOC_INFO_1A) == 24 && sizeof(DOC_INFO_1W) == 24);
static_assert(sizeof(JOB_INFO_1A) == 96 && offsetof(JOB_INFO_1A, Status) == 56
              && offsetof(JOB_INFO_1A, Submitted) == 76 && sizeof(JOB_INFO_1W) == 96);
static_assert(sizeof(JOB_INFO_2A) == 160 && offsetof(JOB_INFO_2A, Status) == 104
              && offsetof(JOB_INFO_2A, Size) == 128 && offsetof(JOB_INFO_2A, Submitted) == 132
              && offsetof(JOB_INFO_2A, PagesPrinted) == 152 && sizeof(JOB_INFO_2W) == 160);
static_assert(sizeof(JOB_INFO_3) == 12);
static_assert(sizeof(DRIVER_INFO_1A) == 8 && sizeof(DRIVER_INFO_2A) == 48 && offsetof(DRIVER_INFO_2A, pName) == 8
              && sizeof(DRIVER_INFO_2W) == 48);
static_assert(sizeof(DRIVER_INFO_3A) == 80 && offsetof(DRIVER_INFO_3A, pDependentFiles) == 56
              && offsetof(DRIVER_INFO_3A, pDefaultDataType) == 72 && sizeof(DRIVER_INFO_3W) == 80);
static_assert(sizeof(DRIVER_INFO_6A) == 136 && offsetof(DRIVER_INFO_6A, pszzPreviousNames) == 80
              && offsetof(DRIVER_INFO_6A, ftDriverDate) == 88 && offsetof(DRIVER_INFO_6A, dwlDriverVersion) == 96
              && offsetof(DRIVER_INFO_6A, pszProvider) == 128 && sizeof(DRIVER_INFO_6W) == 136);
static_assert(sizeof(PRINTPROCESSOR_INFO_1A) == 8 && sizeof(DATATYPES_INFO_1W) == 8);
static_assert(sizeof(FORM_INFO_1A) == 40 && offsetof(FORM_INFO_1A, pName) == 8 && offsetof(FORM_INFO_1A, Size) == 16
              && offsetof(FORM_INFO_1A, ImageableArea) == 24 && sizeof(FORM_INFO_1W) == 40);
static_assert(sizeof(MONITOR_INFO_1A) == 8 && sizeof(MONITOR_INFO_2A) == 24 && sizeof(MONITOR_INFO_2W) == 24);
