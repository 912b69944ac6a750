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
#include "printconfig/PrinterConfig.h"

class CLogger;

constexpr TCHAR MonMngrDefaultMonitor[] = "Quorvane Monitor";
constexpr TCHAR MonMngrDefaultMonitorDll[] = "QuorvaneMon.dll";
constexpr TCHAR MonMngrSpoolProgramMonitor[] = "Quorvane Port Monitor";
constexpr TCHAR MonMngrPrintProcessor[] = "WinPrint";

typedef std::vector<CString> TMonMngrArgs;

// The failure text of a spooler call: the system's text of the code and the
// code, "%s (%08lXh)", or "Error code %u (%s)" when the system has none.
CString GetMonMngrErrorText(DWORD code);

class CMonitorManager
{
public:
    CMonitorManager();

    // Monitors.
    BOOL AddMonitor(const TMonMngrArgs& args);
    BOOL RemoveMonitor(const TMonMngrArgs& args);
    BOOL RemoveMonitorForced(const TMonMngrArgs& args);
    BOOL EnumMonitors(const TMonMngrArgs& args);
    // Ports.
    BOOL AddPort(const TMonMngrArgs& args);
    BOOL AddSharedPorts(const TMonMngrArgs& args);
    BOOL RemovePort(const TMonMngrArgs& args);
    BOOL RemoveSharedPorts(const TMonMngrArgs& args);
    BOOL RemovePortForced(const TMonMngrArgs& args);
    BOOL RemoveAllPortsForced(const TMonMngrArgs& args);
    BOOL EnumPorts(const TMonMngrArgs& args);
    // Printers.
    BOOL AddPrinter(const TMonMngrArgs& args);
    BOOL AddPrinterAndPort(const TMonMngrArgs& args);
    BOOL AddPrinterWithSpoolProgram(const TMonMngrArgs& args);
    BOOL AddProductPrinterOfType(const TMonMngrArgs& args);
    BOOL RemovePrinter(const TMonMngrArgs& args);
    BOOL EnumPrinters(const TMonMngrArgs& args);
    // Drivers.
    BOOL AddDriver(const TMonMngrArgs& args);
    BOOL RemoveDriver(const TMonMngrArgs& args);
    BOOL EnumDrivers(const TMonMngrArgs& args);
    BOOL CopyPrinterDriverFiles(const TMonMngrArgs& args);
    // Print processors and the spooler's queries.
    BOOL EnumPrintProcessors(const TMonMngrArgs& args);
    BOOL EnumPrintProcessorDatatypes(const TMonMngrArgs& args);
    BOOL GetDefaultPrinter(const TMonMngrArgs& args);
    BOOL SetDefaultPrinter(const TMonMngrArgs& args);
    BOOL GetPrinterDriverDirectory(const TMonMngrArgs& args);
    BOOL GetPrintProcessorDirectory(const TMonMngrArgs& args);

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
    CPortConfig m_portConfig;
    CPrinterConfig m_printerConfig;
};
