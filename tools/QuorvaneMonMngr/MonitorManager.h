#pragma once
// The monitor manager's commands: port monitors, ports, printers, printer
// drivers, print processors and the spooler's queries, each run once with
// the words that follow it on the command line. Every handler logs its
// progress and its failure under "qorlog.Quorvane.MonitorManager"; the result
// says whether the command did its work.
#include <vector>

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "printconfig/PortConfig.h"

class CLogger;

constexpr TCHAR MonMngrDefaultMonitor[] = "Quorvane Monitor";
constexpr TCHAR MonMngrDefaultMonitorDll[] = "QuorvaneMon.dll";
constexpr TCHAR MonMngrSpoolProgramMonitor[] = "Quorvane Port Monitor";
constexpr TCHAR MonMngrPrintProcessor[] = "WinPrint";

typedef std::vector<CString> TMonMngrArgs;

// Shared ports are numbered in three digits after their prefix.
constexpr unsigned MonMngrMaxSharedPorts = 999;

// The count of shared ports to add: decimal digits alone, from 1 to
// MonMngrMaxSharedPorts; FALSE for any other text.
BOOL ReadSharedPortCount(LPCTSTR text, unsigned& count);

// The failure text of a spooler call: the system's text of the code and the
// code, "%s (%08lXh)", or "Error code %u (%s)" when the system has none.
CString GetMonMngrErrorText(DWORD code);

class CMonitorManager
{
public:
    CMonitorManager();

    // Monitors.
    BOOL InstallMonitor(const TMonMngrArgs& args);
    BOOL UninstallMonitor(const TMonMngrArgs& args);
    BOOL UninstallMonitorForced(const TMonMngrArgs& args);
    BOOL ListMonitors(const TMonMngrArgs& args);
    // Ports.
    BOOL AddOnePort(const TMonMngrArgs& args);
    BOOL AddSharedPorts(const TMonMngrArgs& args);
    BOOL RemovePort(const TMonMngrArgs& args);
    BOOL RemoveSharedPorts(const TMonMngrArgs& args);
    BOOL RemovePortForced(const TMonMngrArgs& args);
    BOOL RemoveAllPortsForced(const TMonMngrArgs& args);
    BOOL ListPorts(const TMonMngrArgs& args);
    // Printers.
    BOOL AddPrinterOnPort(const TMonMngrArgs& args);
    BOOL AddPrinterAndPort(const TMonMngrArgs& args);
    BOOL AddPrinterWithSpoolProgram(const TMonMngrArgs& args);
    BOOL AddProductPrinterOfType(const TMonMngrArgs& args);
    BOOL RemovePrinter(const TMonMngrArgs& args);
    BOOL ListPrinters(const TMonMngrArgs& args);
    // Drivers.
    BOOL AddDriver(const TMonMngrArgs& args);
    BOOL RemoveDriver(const TMonMngrArgs& args);
    BOOL ListDrivers(const TMonMngrArgs& args);
    BOOL CopyPrinterDriverFiles(const TMonMngrArgs& args);
    // Print processors and the spooler's queries.
    BOOL ListPrintProcessors(const TMonMngrArgs& args);
    BOOL ListPrintProcessorDatatypes(const TMonMngrArgs& args);
    BOOL ShowDefaultPrinter(const TMonMngrArgs& args);
    BOOL ChangeDefaultPrinter(const TMonMngrArgs& args);
    BOOL ShowPrinterDriverDirectory(const TMonMngrArgs& args);
    BOOL ShowPrintProcessorDirectory(const TMonMngrArgs& args);

private:
    // The printer options after the required words, as -at and -atp take them.
    struct TPrinterOptions {
        CString PrintProcessor;
        CString Comment;
        CString Location;
        CString MonitorName;
    };

    BOOL ParsePrinterOptions(const TMonMngrArgs& args, size_t first, TPrinterOptions& options);
    // AddPrinter level 2; the data type only when withDataType.
    BOOL AddSpoolerPrinter(LPCTSTR printerName, LPCTSTR portName, LPCTSTR driverName,
                           const TPrinterOptions& options, BOOL withDataType);
    // A port of the monitor through the spooler's add-port call, its name
    // found in the port lists before and after; the spool program, when
    // given, is written for ports of "Quorvane Port Monitor".
    BOOL AddPortOfMonitor(LPCTSTR monitorName, LPCTSTR spoolProgram, CString& portName, CString& errorText);
    BOOL DeletePortLogged(LPCTSTR portName);
    BOOL RemovePortAndPrinters(LPCTSTR portName);
    BOOL RemoveMonitorNamed(LPCTSTR monitorName);
    BOOL IsDriverInstalled(LPCTSTR driverName);
    BOOL AddDriverFiles(const CString& driverName, const CString files[4], const CString* dependentFiles);
    BOOL CopyIntoDriverDirectory(const CString& directory, const CString& source);

    CLogger& m_log;
    // The first port configuration of the process binds the logger of the
    // port operations that the commands call.
    CPortConfig m_portConfig;
};
