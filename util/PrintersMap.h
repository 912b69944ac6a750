#pragma once
// The printers map file: under which name and with which driver each printer
// of a remote print server is created on this server. Its section
// "[DriverMap]" maps remote drivers to local ones ("DriverMap=<remote> |
// <local>") and names a default driver ("DefaultPrinterDriver=<driver>"); its
// section "[Printers]" gives one printer per entry ("Printer=<remote name> |
// <remote driver> | <local name> | <local driver>"), the local driver being a
// name or one of the markers "{DEFAULT}" and "{MAPPING}". SvcGeneratePrintersMapFile
// writes a first version of it, SvcCreatePrinters reads it.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "printconfig/PrintersList.h"

class CDateTime;

class CDriverMap
{
public:
    CDriverMap() = default;
    CDriverMap(LPCTSTR remoteDriver, LPCTSTR localDriver) : m_remoteDriver(remoteDriver), m_localDriver(localDriver)
    {
    }

    CString m_remoteDriver;  // the driver's name on the remote server
    CString m_localDriver;   // its name on this server
};

class CPrinterMap
{
public:
    CPrinterMap() = default;
    CPrinterMap(LPCTSTR remotePrinter, LPCTSTR remoteDriver, LPCTSTR localPrinter, LPCTSTR localDriver)
        : m_remotePrinter(remotePrinter), m_remoteDriver(remoteDriver), m_localPrinter(localPrinter),
          m_localDriver(localDriver)
    {
    }

    CString m_remotePrinter;
    CString m_remoteDriver;
    CString m_localPrinter;
    CString m_localDriver;  // a driver name, "{DEFAULT}" or "{MAPPING}"
};

class CDriverMapArray : public CArray<CDriverMap>
{
public:
    using CArray<CDriverMap>::Add;
    // Both names trimmed of leading and trailing white space.
    INT_PTR Add(LPCTSTR remoteDriver, LPCTSTR localDriver);
};

class CPrinterMapArray : public CArray<CPrinterMap>
{
public:
    using CArray<CPrinterMap>::Add;
    // Every field trimmed of leading and trailing white space.
    INT_PTR Add(LPCTSTR remotePrinter, LPCTSTR remoteDriver, LPCTSTR localPrinter, LPCTSTR localDriver);
};

class CPrintersMap
{
public:
    static const TCHAR kDefaultMarker[];
    static const TCHAR kMappingMarker[];

    // Reads the file into the map, in file order. A file that cannot be
    // opened, and an empty path, read as an empty map. FALSE on the first
    // malformed entry ("Bad format on line '<key>=<value>' in section
    // '<section>'"), the records read before it staying in the map.
    BOOL ReadDriverMapFile(LPCTSTR path, CString& errorText);

    // The local name and driver of a remote printer: its first "Printer"
    // entry, names compared exactly; without one, the remote name and driver
    // when this server has that driver, else the default driver. FALSE with
    // the reason when no driver is found.
    BOOL MapRemotePrinter(LPCTSTR remotePrinter, LPCTSTR remoteDriver, const CStringArray& localDrivers,
                          CString& localPrinter, CString& localDriver, CString& errorText) const;

    const CDriverMapArray& GetDriverMaps() const { return m_driverMaps; }
    const CString& GetDefaultPrinterDriver() const { return m_defaultPrinterDriver; }
    const CPrinterMapArray& GetPrinterMaps() const { return m_printerMaps; }

    // The lines of a first map file for the remote printers, without line
    // ends: this server's drivers listed in comments, an empty default
    // driver, and one "Printer" entry per remote printer that proposes its
    // own name and its own driver when this server has it, else the default.
    // A printer whose entry would not read back as written (a field holding
    // "|", a line end or blanks at its ends, or a line too long to be read
    // whole) is left out, its name in skipped.
    static void BuildMapFileLines(const CDateTime& now, LPCTSTR computerName, const CStringArray& localDrivers,
                                  const TPrinterArray& remotePrinters, CStringArray& lines, CStringArray& skipped);

private:
    CDriverMapArray m_driverMaps;
    CString m_defaultPrinterDriver;
    CPrinterMapArray m_printerMaps;
};
