#pragma once
// Adding and deleting ports of the product's monitor and of the Standard
// TCP/IP port monitor through the spooler, and reading and changing a port's
// configuration over the Xcv channel. Every operation returns FALSE on
// failure; the Xcv operations leave the monitor's status (or the error of the
// call that failed) as the thread's last error, the spooler calls their own.
// They log under "qorlog.Quorvane.PortConfig" once the process has made its
// first CPortConfig.
#include "PortConfig.h"
#include "PortTypes.h"
#include "XcvPortRecord.h"
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

constexpr TCHAR StandardTcpIpMonitorName[] = "Standard TCP/IP Port";

// The first name of the new list that the old one does not hold, letter
// case counting; "[NotFoundInArray]" when there is none.
void FindFirstNewName(CString& name, const CStringArray& oldNames, const CStringArray& newNames);

// The spooler's add-port call for the monitor, without window or server; the
// monitor chooses the name, found by listing the monitor's ports before and
// after. TRUE also when no new name shows ("[NotFoundInArray]").
BOOL AddMonitorPort(CString& portName, LPCTSTR monitorName);
// The spooler's delete-port call, without window or server.
BOOL DeleteMonitorPort(LPCTSTR portName);

// The first port of the product's monitor of the type; FALSE, the name
// unchanged, when there is none.
BOOL FindProductPortOfType(CString& portName, PortType portType);

// The monitor's "AddPort" and "DeletePort" with the name as the whole input.
BOOL AddPortForceName(LPCTSTR portName, LPCTSTR monitorName);
BOOL DeletePortForceName(LPCTSTR portName, LPCTSTR monitorName);

// A raw port of the Standard TCP/IP port monitor to host:portNumber, and its
// deletion.
BOOL AddPortStandardTCPIP(LPCTSTR portName, LPCTSTR host, DWORD portNumber);
BOOL DeletePortStandardTCPIP(LPCTSTR portName);
// The host and port number of a Standard TCP/IP port; quiet writes no error
// line for a port that cannot be opened.
BOOL GetConfigPortStandardTCPIP(LPCTSTR portName, CString& host, DWORD& portNumber, BOOL quiet);
BOOL IsStandardTCPIPPort(LPCTSTR portName);

// A port of the product's monitor with its whole configuration, in the order
// of WritePortConfig.
BOOL AddPortQuorvane(LPCTSTR portName, PortType portType, LPCTSTR description, int netPrinting,
                     int useLocalPrinterName, int noCompression, LPCTSTR remoteHost, LPCTSTR remotePrinter,
                     int archived, DWORD maxBandwidth, int dynamicHosting, LPCTSTR dynamicIdentifier,
                     int createSpoolFile);
BOOL AddQuorvaneChannelPort(LPCTSTR portName, LPCTSTR description, int noCompression);
BOOL AddQuorvaneDPort(LPCTSTR portName, LPCTSTR description, int noCompression, LPCTSTR remoteHost,
                      LPCTSTR remotePrinter);
BOOL AddQuorvaneSPort(LPCTSTR portName, LPCTSTR description, int noCompression, LPCTSTR remoteHost);
// The monitor's "DeletePort" with the deletion record.
BOOL DeletePortQuorvaneS(LPCTSTR portName);

// The configuration the monitor gives for its port; the values stay as they
// were on failure. quiet writes no error line for a port that cannot be
// opened.
BOOL GetConfigPortQuorvane(LPCTSTR portName, TXcvPortValues& config, BOOL quiet);
// With directRegistry the port's key is written at once (WritePortConfig),
// without asking the monitor; else the monitor's "SetConfigInfo".
BOOL SetConfigPortQuorvane(BOOL directRegistry, LPCTSTR portName, PortType portType, LPCTSTR description,
                           int netPrinting, int useLocalPrinterName, int noCompression, LPCTSTR remoteHost,
                           LPCTSTR remotePrinter, int archived, DWORD maxBandwidth, int dynamicHosting,
                           LPCTSTR dynamicIdentifier, int createSpoolFile);
BOOL SetConfigQuorvaneDPort(BOOL directRegistry, LPCTSTR portName, LPCTSTR description, int noCompression,
                            LPCTSTR remoteHost, LPCTSTR remotePrinter);
BOOL SetConfigQuorvaneThinPort(BOOL directRegistry, LPCTSTR portName, LPCTSTR description, int noCompression,
                               LPCTSTR remotePrinter);

// The monitor's "PortExists" for the port; quiet writes no error line for a
// port that cannot be opened, and an unknown port name writes none anyway.
BOOL pcIsPortExistQuorvaneS(LPCTSTR portName, BOOL& exists, BOOL quiet);
// Whether the monitor knows the port; FALSE also when it cannot be asked.
BOOL QuorvanePortExists(LPCTSTR portName);
