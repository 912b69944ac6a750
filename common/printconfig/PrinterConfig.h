#pragma once
// The configuration of one printer of the product as the spooler holds it:
// its spooler fields, the product's printer data values ("QV_LocalName",
// "QV_RemoteHost", the two flags and the four special-rights lists) and the
// type of its port in the port monitor's key; and the printer lists of the
// spooler. Operations on a printer name open the printer themselves through
// OpenPrinterEx; those on a handle use the caller's. Spooler operations
// return FALSE with the cause left as the thread's last error.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Types.h"
#include "printconfig/PrintersList.h"

class CJSon;

// The pauses of a deletion that waits for the printer's queue to empty.
struct TPrinterDeletionWaits {
    // After each round of cancelling the jobs left in the queue.
    DWORD CancelRoundMs = 1000;
    // Before deleting a printer whose jobs were cancelled, so the spooler
    // lets go of them.
    DWORD BeforeDeletionMs = 2000;
};

class CPrinterConfig
{
public:
    // The port type of a printer whose port is not one of the monitor's.
    static const int kNoMonitorPortType = 999;

    CPrinterConfig() = default;

    // Fills the configuration from the spooler, the printer data and the
    // port's configuration; unreadable printer data leaves the defaults.
    BOOL ReadPrinterConfig(LPCTSTR printerName);
    // Every field but ShareName.
    void Set(LPCTSTR printerName, LPCTSTR comment, LPCTSTR location, LPCTSTR driverName, LPCTSTR portName,
             DWORD jobs, DWORD status, int portType, LPCTSTR localPrinterName, int isDirectPrinting,
             int isDirectNetUSB, LPCTSTR remoteHost);
    void SetPortName(LPCTSTR portName) { m_portName = portName; }

    // Appends the members "PrinterName" to "RemoteHost" to the object,
    // "PortTypeStr" being the name of the port type.
    void WriteJson(CJSon& json) const;
    // The whole configuration from those members, found in any letter case,
    // with an empty share name; "PortTypeStr" is not read. A missing text
    // reads as "", a missing number as 0 and a flag that is not JSON true as 0.
    void ReadJson(const CJSon& json);

    const CString& GetPrinterName() const { return m_printerName; }
    const CString& GetComment() const { return m_comment; }
    const CString& GetLocation() const { return m_location; }
    const CString& GetDriverName() const { return m_driverName; }
    const CString& GetShareName() const { return m_shareName; }
    const CString& GetPortName() const { return m_portName; }
    const CString& GetLocalPrinterName() const { return m_localPrinterName; }
    int GetIsDirectPrinting() const { return m_isDirectPrinting; }
    int GetIsDirectNetUSB() const { return m_isDirectNetUSB; }
    const CString& GetRemoteHost() const { return m_remoteHost; }
    int GetPortType() const { return m_portType; }
    DWORD GetStatus() const { return m_status; }
    DWORD GetJobs() const { return m_jobs; }

    // Printer data on an open printer. Text getters give the default
    // ("[LocalNameNotDefined]", "[RemoteHostNotDefined]") and FALSE when the
    // value is absent or larger than its read size (512 and 128 bytes).
    static BOOL GetLocalName(HANDLE printer, CString& localName);
    static BOOL GetRemoteHost(HANDLE printer, CString& remoteHost);
    // The lowest bit of the value's decimal text; 0 when absent.
    static int IsDirectPrinting(HANDLE printer);
    static int IsDirectNetUSB(HANDLE printer);
    // Texts are cut to what a reader takes: 511 and 127 bytes, at a
    // character boundary.
    static BOOL SetLocalName(HANDLE printer, LPCTSTR localName);
    static BOOL SetRemoteHost(HANDLE printer, LPCTSTR remoteHost);
    static BOOL SetDirectPrinting(HANDLE printer, int directPrinting);
    static BOOL SetDirectNetUSB(HANDLE printer, int directNetUSB);
    // The four above, as a printer is made or changed with them; each
    // failure is logged by its own setter.
    static void SetProductValues(HANDLE printer, LPCTSTR localName, int directPrinting, int directNetUSB,
                                 LPCTSTR remoteHost);

    // Special-rights lists, stored as their non-empty entries joined by "!"
    // (each cut to 1023 bytes, the whole to 8191). Getters empty the list
    // first and give FALSE when the value is absent.
    static BOOL GetSpecialRightsUsers(HANDLE printer, CStringArray& users);
    static BOOL GetSpecialRightsSubnets(HANDLE printer, CStringArray& subnets);
    static BOOL GetSpecialRightsADOUs(HANDLE printer, CStringArray& organisationalUnits);
    static BOOL GetSpecialRightsWorkStations(HANDLE printer, CStringArray& workStations);
    static BOOL SetSpecialRightsUsers(HANDLE printer, const CStringArray& users);
    static BOOL SetSpecialRightsSubnets(HANDLE printer, const CStringArray& subnets);
    static BOOL SetSpecialRightsADOUs(HANDLE printer, const CStringArray& organisationalUnits);
    static BOOL SetSpecialRightsWorkStations(HANDLE printer, const CStringArray& workStations);

    // One TPrinter per printer of the enumeration, in the spooler's order;
    // withConnections adds PRINTER_ENUM_CONNECTIONS to the flags. The step
    // that failed is logged and given in errorText when there is one.
    static BOOL EnumPrinters(TPrinterArray& printers, BOOL withConnections, CString* errorText = nullptr,
                             DWORD enumFlags = PRINTER_ENUM_LOCAL);

    // Deletes the printer once its queue is empty: at most attempts checks,
    // cancelling the jobs found and pausing between rounds. Without force a
    // busy printer stays and the result is FALSE with ERROR_BUSY. With force
    // the printer is deleted whatever the check found, and the result still
    // reports the check (ERROR_BUSY when jobs remained, the printer stayed
    // busy or no check was made); a deletion the spooler refuses is always
    // the result, forced or not.
    static BOOL DeletePrinter(LPCTSTR printerName, DWORD attempts, BOOL force,
                              const TPrinterDeletionWaits& waits = TPrinterDeletionWaits());

private:
    CString m_printerName;
    CString m_comment;
    CString m_location;
    CString m_driverName;
    CString m_shareName;
    CString m_portName;
    CString m_localPrinterName;
    int m_isDirectPrinting = 0;
    int m_isDirectNetUSB = 0;
    CString m_remoteHost;
    int m_portType = kNoMonitorPortType;
    DWORD m_status = 0;
    DWORD m_jobs = 0;
};

// The monitor manager's name for CPrinterConfig::DeletePrinter.
inline BOOL DeletePrinterWhenIdle(LPCTSTR printerName, DWORD attempts, BOOL force,
                                  const TPrinterDeletionWaits& waits = TPrinterDeletionWaits())
{
    return CPrinterConfig::DeletePrinter(printerName, attempts, force, waits);
}

// Changes the printer's name, port, driver, comment and location, then
// writes its local name, flags and remote host (those writes are not looked
// at: the change is done once the spooler took it).
BOOL SetPrinterConfig(LPCTSTR printerName, LPCTSTR newPrinterName, LPCTSTR localName, LPCTSTR remoteHost,
                      LPCTSTR portName, LPCTSTR driverName, int directPrinting, int directNetUSB, LPCTSTR comment,
                      LPCTSTR location);
// The LocalPrinterName and RemoteHost of the printer's configuration; FALSE
// when it cannot be read.
BOOL GetPrinterLocalName(LPCTSTR printerName, CString& localName);
BOOL GetPrinterRemoteHost(LPCTSTR printerName, CString& remoteHost);

// The four special-rights lists; an absent value leaves its list empty.
// message gets the open failure's text.
BOOL GetPrinterSpecialRights(LPCTSTR printerName, CStringArray& users, CStringArray& subnets,
                             CStringArray& organisationalUnits, CStringArray& workStations, CString& message);
// Writes the four lists; the writes are not looked at (each logs its own
// failure). message gets the open failure's text.
BOOL SetPrinterSpecialRights(LPCTSTR printerName, const CStringArray& users, const CStringArray& subnets,
                             const CStringArray& organisationalUnits, const CStringArray& workStations,
                             CString& message);

// The printer names of the enumeration, as CPrinterConfig::EnumPrinters
// lists them.
BOOL EnumPrinterNames(CStringArray& printerNames, BOOL withConnections, CString* errorText = nullptr,
                      DWORD enumFlags = PRINTER_ENUM_LOCAL);
// The printer names joined by the separator, or "[Error: (%s)]" around the
// enumeration's failure.
CString FormatLocalPrintersList(BOOL withConnections, TCHAR separator, DWORD enumFlags = PRINTER_ENUM_LOCAL);
// The printers-list text of the local printers; an empty list when they
// cannot be enumerated.
CString GetLocalPrintersListText(BOOL withConnections);

// The default printer's name, or the empty text when there is none.
CString GetCurrentDefaultPrinter();
BOOL IsDefaultPrinter(LPCTSTR printerName);
