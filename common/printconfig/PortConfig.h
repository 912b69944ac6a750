#pragma once
// The configuration of the monitor's ports as every program sees it in the
// spooler's registry key of the monitor, one key per port, and the lists of a
// monitor's ports. The operations log under "qorlog.Quorvane.PortConfig" once
// the process has made its first CPortConfig; before that they write nothing.
#include "PortTypes.h"
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CJSon;
class CLogger;

// The registry name of the product's monitor: the operations that take no
// monitor name work on its ports.
constexpr TCHAR QuorvaneMonitorName[] = "Quorvane Monitor";

enum EPortKeyDirection { PortNameToKeyName, KeyNameToPortName };

// A registry key name holds no "\": a port name's backslashes become ","
// in its key name, and back.
CString ConvertPortKeyName(LPCTSTR text, EPortKeyDirection direction);
// "SYSTEM\CurrentControlSet\Control\Print\Monitors\<monitor>\Ports\<key name>"
// under the local machine; the product's monitor for a null or empty name.
CString GetPortKeyPath(LPCTSTR portName, LPCTSTR monitorName = NULL);

// One port's configuration, read from its key. A stored text longer than its
// field's capacity is not read and the field keeps its default.
class CPortConfig
{
public:
    CPortConfig();

    // Every field but the dynamic host list back to its default.
    void Reset();
    // Fills the configuration from the port's key of the monitor, starting
    // from the defaults of every field. FALSE, with the configuration reset,
    // when the key does not open; the registry's error is then the thread's
    // last error.
    BOOL Read(LPCTSTR portName, LPCTSTR monitorName = NULL);

    CString GetPortName() const { return m_portName; }
    PortType GetPortType() const { return m_portType; }
    LPCTSTR GetPortTypeName() const { return ::GetPortTypeName(m_portType); }
    CString GetDescription() const { return m_description; }
    int GetNetPrinting() const { return m_netPrinting; }
    int GetArchived() const { return m_archived; }
    int GetLeased() const { return m_leased; }
    int GetUseLocalPrinterName() const { return m_useLocalPrinterName; }
    int GetNoCompression() const { return m_noCompression; }
    // For a dynamic port, the dynamic host list once read.
    CString GetRemoteHost() const { return m_remoteHost; }
    CString GetRemotePrinter() const { return m_remotePrinter; }
    DWORD GetMaxBandwidth() const { return m_maxBandwidth; }
    int GetDynamicHosting() const { return m_dynamicHosting; }
    CString GetDynamicIdentifier() const { return m_dynamicIdentifier; }
    int GetCreateSpoolFile() const { return m_createSpoolFile; }
    CString GetDynamicHostsList() const { return m_dynamicHostsList; }
    // The hosts a job goes to: the dynamic host list of a dynamic port, else
    // the remote hosts.
    CString GetEffectiveRemoteHosts() const { return m_dynamicHosting ? m_dynamicHostsList : m_remoteHost; }

    void SetMaxBandwidth(DWORD maxBandwidth) { m_maxBandwidth = maxBandwidth; }
    void SetRemotePrinter(LPCTSTR remotePrinter) { m_remotePrinter = remotePrinter ? remotePrinter : ""; }
    void SetRemoteHost(LPCTSTR remoteHost) { m_remoteHost = remoteHost ? remoteHost : ""; }

    // Appends the members "PortName" to "DynamicHostsList" to the object.
    void WriteJson(CJSon& json) const;
    // Every field from those members, found in any letter case: a missing
    // text reads as "", a missing number as 0 and a flag that is not JSON
    // true as 0. The fields are taken as they are: a dynamic port's remote
    // hosts are not replaced by its host list here.
    void ReadJson(const CJSon& json);
    // The attributes of a port change, "PortType" to "CreateSpoolFile", as
    // the print service takes them; a null text is written as "".
    static void WriteJsonAttributes(CJSon& json, PortType portType, LPCTSTR description, int netPrinting,
                                    int useLocalPrinterName, int noCompression, LPCTSTR remoteHost,
                                    LPCTSTR remotePrinter, int archived, DWORD maxBandwidth, int dynamicHosting,
                                    LPCTSTR dynamicIdentifier, int createSpoolFile);

    // The category's logger, NULL until the first configuration was made.
    static CLogger* GetLogger();

private:
    CString m_portName;
    PortType m_portType = PortTypeQuorvaneThin;
    CString m_description;
    int m_netPrinting = 0;
    int m_archived = 0;
    int m_leased = 0;
    int m_useLocalPrinterName = 0;
    int m_noCompression = 0;
    CString m_remoteHost;
    CString m_remotePrinter;
    DWORD m_maxBandwidth = 0;
    int m_dynamicHosting = 0;
    CString m_dynamicIdentifier;
    int m_createSpoolFile = 0;
    CString m_dynamicHostsList;
};

// One port of a monitor's port list.
struct TPort {
    CString PortName;
    CString Description;
    CString PortTypeName;
    LONG PortType = 0;
    CString RemoteHost;
    CString RemotePrinter;
    int NetPrinting = 0;
    int Archived = 0;
    int UseLocalPrinterName = 0;
    int DynamicHosting = 0;
    CString DynamicIdentifier;
    int Leased = 0;
};

// Writes the twelve values of a port of the product's monitor, creating its
// key when missing; a null text is written as "". FALSE only when the key
// can be neither opened nor created: a single value that fails to be written
// is not reported. The lease and the dynamic host lists are not touched.
BOOL WritePortConfig(LPCTSTR portName, PortType portType, LPCTSTR description, int netPrinting,
                     int useLocalPrinterName, int noCompression, LPCTSTR remoteHost, LPCTSTR remotePrinter,
                     int archived, DWORD maxBandwidth, int dynamicHosting, LPCTSTR dynamicIdentifier,
                     int createSpoolFile);

// The type of a port of the product's monitor; 0 for an empty name or a
// configuration that cannot be read.
PortType GetPortTypeOfPort(LPCTSTR portName);
// The first port of the product's monitor, in the spooler's order, of the
// type. FALSE, the name unchanged, when there is none or the ports cannot be
// listed.
BOOL FindPortOfType(CString& portName, PortType portType);

// Empties the array, then one entry per port of the monitor in the spooler's
// order. FALSE when the ports cannot be listed, or at the first port whose
// configuration cannot be read, with the ports read before it kept.
BOOL LoadMonitorPorts(CArray<TPort>& ports, LPCTSTR monitorName);
// Whether a port of the list has the name, ignoring case.
BOOL ContainsPort(const CArray<TPort>& ports, LPCTSTR portName);
// The monitor of the first spooler port of that name, ignoring case; the
// output is left as it is when no port has the name. Always TRUE.
BOOL GetPortMonitorName(LPCTSTR portName, CString& monitorName);
