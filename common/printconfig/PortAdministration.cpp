/*
 * Adds, deletes, queries and reconfigures printer ports of the product's own monitor, of the
 * Standard TCP/IP monitor and, by bare name, of others. Most operations fill a TXcvCall with
 * channel, command, binary input and failure texts and hand it to RunXcv, which opens the channel,
 * sends the command, closes it and leaves the outcome as the last error. Adding and deleting go to
 * the channel of a monitor, questions and changes about one port to the channel of that port.
 * AddMonitorPort and DeleteMonitorPort use the spooler's own port calls instead, and
 * SetConfigPortQuorvane can write the registry directly.
 */
#include "PortAdministration.h"

#include <functional>
#include <string>
#include <vector>

#include "MonitorPrinters.h"
#include "MonitorUtilities.h"
#include "WideText.h"
#include "foundation/ErrorText.h"
#include "foundation/OrEmpty.h"
#include "logging/LogIf.h"
#include "platform/spooler/TcpXcv.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"

namespace {

// The longest Xcv open name, in characters.
const int XcvOpenNameLength = 511;
// The longest port name a name-only "AddPort" carries, in characters.
const size_t ForceNameLength = 1023;

CLogger* Log()
{
    return CPortConfig::GetLogger();
}

CString ErrorText(DWORD code)
{
    // The text's buffer is shared by the process: copied before the next call.
    return CString(GetSystemErrorText(code));
}

LPCTSTR YesNo(DWORD flag)
{
    return flag ? "yes" : "no";
}

// ",XcvPort" and "LPT1:" give ",XcvPort LPT1:". The length limit counts the prefix too, and a null
// object leaves the prefix with its blank.
CString XcvName(LPCTSTR kind, LPCTSTR object)
{
    CString name;
    name.Format("%s %s", kind, OrEmpty(object));
    return name.Left(XcvOpenNameLength);
}

// One command on an Xcv channel, with the texts its log lines take.
struct TXcvCall {
    LPCTSTR Operation = "";
    CString OpenName;
    // Serves only the log line of a failed open; the command gets its port name through Input.
    CString PortName;
    // Adding and deleting report an open failure only through the result.
    BOOL SilentOpenFailure = FALSE;
    // Silences the log line of a failed open only; a command that fails on an open channel is
    // still logged.
    BOOL Quiet = FALSE;
    // "PortExists": ERROR_PRINTER_ALREADY_EXISTS is the answer yes.
    BOOL ExistenceQuery = FALSE;
    CString ExecuteLine;
    // Xcv command names are UTF-16, unlike the 8-bit texts around them.
    const char16_t* Command = u"";
    std::vector<BYTE> Input;
    // Belongs to the caller and must stay valid until RunXcv returns, as the monitor's answer is
    // written straight into it.
    BYTE* Output = nullptr;
    DWORD OutputSize = 0;
    // Both texts are built from the error code only when needed. They have to be set before
    // RunXcv, which calls them unchecked: calling an empty std::function throws.
    std::function<CString(DWORD)> CallFailure;
    std::function<CString(DWORD)> StatusFailure;
};

// The open, the call and the close of one Xcv command; the status (or the
// failed call's error) is the last error afterwards.
BOOL RunXcv(TXcvCall& call, BOOL* exists = nullptr)
{
    QV_LOG(Log(), LogLevelDebug, "OpenPrinterCommand:'%s'", (LPCTSTR)call.OpenName);
    // The administer right is requested for every command, plain queries included, so an account
    // without it fails already at the open.
    PRINTER_DEFAULTS defaults = {NULL, NULL, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = NULL;
    if (!OpenPrinterEx(call.OpenName, &xcv, &defaults)) {
        // Saved at once and set again before returning, because building the text and logging may
        // change the last error.
        const DWORD error = GetLastError();
        // For an existence query this error only means that the spooler knows no such name, so it
        // is not logged as an error. The result is FALSE all the same.
        const BOOL unknownName = call.ExistenceQuery && error == ERROR_INVALID_PRINTER_NAME;
        if (!call.SilentOpenFailure && !call.Quiet && !unknownName)
            QV_LOG(Log(), LogLevelError, "Unable to open '%s' (%s)", (LPCTSTR)call.PortName,
                   (LPCTSTR)ErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "%s", (LPCTSTR)call.ExecuteLine);
    // There are two outcomes to tell apart: the return value of XcvDataW says whether the call got
    // through, status says what the monitor made of the command.
    DWORD needed = 0, status = ERROR_SUCCESS;
    BOOL success = FALSE;
    if (!XcvDataW(xcv, call.Command, call.Input.empty() ? nullptr : call.Input.data(), (DWORD)call.Input.size(),
                  call.Output, call.OutputSize, &needed, &status)) {
        // The call failed, so status holds no answer; it takes the call's error instead and is
        // reported from here on like a monitor's status.
        status = GetLastError();
        QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)call.CallFailure(status));
    } else if (call.ExistenceQuery && (status == ERROR_PRINTER_ALREADY_EXISTS || status == ERROR_SUCCESS)) {
        *exists = status == ERROR_PRINTER_ALREADY_EXISTS;
        // The code was an answer and no error, so the caller finds ERROR_SUCCESS as the last error
        // for yes as well as for no.
        status = ERROR_SUCCESS;
        success = TRUE;
    } else if (status != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)call.StatusFailure(status));
    } else {
        success = TRUE;
    }
    // Every path after a successful open comes through here, so the handle is closed after a
    // failed command too.
    ClosePrinter(xcv);
    QV_LOG(Log(), LogLevelDebug, "%s returns %u", call.Operation, (unsigned)status);
    // Set last, since closing the channel and logging may change it.
    SetLastError(status);
    return success;
}

// The call-failure and status-failure texts "<prefix>-0: XcvData error %s"
// and "<prefix>-1: ...".
void SetFailureTexts(TXcvCall& call, LPCTSTR prefix)
{
    // The lambdas run after this function has returned, so each keeps its own copy of the prefix
    // instead of the caller's pointer.
    const CString text = prefix;
    call.CallFailure = [text](DWORD status) { return text + "-0: XcvData error " + ErrorText(status); };
    call.StatusFailure = [text](DWORD status) { return text + "-1: XcvData error " + ErrorText(status); };
}

CString ExecuteLine(LPCTSTR command, LPCTSTR portName)
{
    CString line;
    line.Format("Executing XcvData '%s' command (PortName:%s)...", command, OrEmpty(portName));
    return line;
}

// Copies the structure's memory as it stands, which suits plain records that hold their texts
// inline; a pointer inside would be meaningless to the receiver.
template <class Record>
std::vector<BYTE> RecordBytes(const Record& record)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&record);
    return std::vector<BYTE>(bytes, bytes + sizeof(Record));
}

// The name in UTF-16 with its terminating zero.
std::vector<BYTE> NameBytes(LPCTSTR name, size_t maxUnits)
{
    const std::u16string wide = ToWideText(CutToWideLength(OrEmpty(name), maxUnits));
    const BYTE* bytes = reinterpret_cast<const BYTE*>(wide.c_str());
    // The added unit is the terminating zero, which c_str guarantees: "LPT1:" gives 6 units, that
    // is 12 bytes.
    return std::vector<BYTE>(bytes, bytes + (wide.size() + 1) * sizeof(char16_t));
}

void LogPortConfig(const TXcvPortValues& config)
{
    QV_LOG(Log(), LogLevelDebug,
           "Port config '%s' - type:%s, description:'%s', remoteHosts:'%s', remotePrinterName:'%s', netPrinting:%s, "
           "useLocalPrinterName:%s, noCompression:%s, archived:%s, max. bandwidth:%u(Kb/s), dynamicHosting:%s, "
           "dynamicIdentifier:'%s'",
           (LPCTSTR)config.PortName, GetPortTypeName((PortType)config.PortType), (LPCTSTR)config.Description,
           (LPCTSTR)config.RemoteHost, (LPCTSTR)config.RemotePrinter, YesNo(config.NetPrinting),
           YesNo(config.UseLocalPrinterName), YesNo(config.NoCompression), YesNo(config.Archived),
           (unsigned)config.MaxBandwidth, YesNo(config.DynamicHosting), (LPCTSTR)config.DynamicIdentifier);
}

// Gathers the arguments of the add and set calls into one record, so that both send the same
// complete set of fields. Null texts become empty and the flags are passed on as the numbers they
// are.
TXcvPortValues PortValues(LPCTSTR portName, PortType portType, LPCTSTR description, int netPrinting,
                          int useLocalPrinterName, int noCompression, LPCTSTR remoteHost, LPCTSTR remotePrinter,
                          int archived, DWORD maxBandwidth, int dynamicHosting, LPCTSTR dynamicIdentifier,
                          int createSpoolFile)
{
    TXcvPortValues values;
    values.PortName = OrEmpty(portName);
    values.PortType = (DWORD)portType;
    values.Description = OrEmpty(description);
    values.NetPrinting = (DWORD)netPrinting;
    values.UseLocalPrinterName = (DWORD)useLocalPrinterName;
    values.NoCompression = (DWORD)noCompression;
    values.RemoteHost = OrEmpty(remoteHost);
    values.RemotePrinter = OrEmpty(remotePrinter);
    values.Archived = (DWORD)archived;
    values.MaxBandwidth = maxBandwidth;
    values.DynamicHosting = (DWORD)dynamicHosting;
    values.DynamicIdentifier = OrEmpty(dynamicIdentifier);
    values.CreateSpoolFile = (DWORD)createSpoolFile;
    return values;
}

std::vector<BYTE> PortRecordBytes(const TXcvPortValues& values)
{
    // The record has one fixed size whatever the texts hold, which also makes it usable as the
    // answer buffer of GetConfigPortQuorvane.
    std::vector<BYTE> bytes(XCV_PORT_CONFIG_SIZE);
    EncodeXcvPortConfig(values, bytes.data());
    return bytes;
}

} // namespace

// Gives the first of the new names that is not among the old ones, compared with case: old "A,B"
// and new "A,C,B" give "C". When there is none, the name becomes a marker text and not an empty
// one, so a caller has to compare with the marker to notice.
void FindFirstNewName(CString& name, const CStringArray& oldNames, const CStringArray& newNames)
{
    for (INT_PTR i = 0; i < newNames.GetSize(); ++i) {
        BOOL known = FALSE;
        for (INT_PTR j = 0; j < oldNames.GetSize() && !known; ++j)
            known = oldNames[j] == newNames[i];
        if (!known) {
            name = newNames[i];
            return;
        }
    }
    name = "[NotFoundInArray]";
}

// The spooler's AddPort lets the monitor ask the user for the port and does not tell its name. The
// name is therefore found by listing the monitor's ports before and after the call and comparing.
// The result is TRUE even when no new port shows up; portName then holds the marker of
// FindFirstNewName.
BOOL AddMonitorPort(CString& portName, LPCTSTR monitorName)
{
    QV_LOG(Log(), LogLevelDebug, "AddPort MonitorName:%s", OrEmpty(monitorName));
    QV_LOG(Log(), LogLevelDebug, "Enumerating ports (first time)...");
    CStringArray before, after;
    if (!EnumMonitorPortNames(before, monitorName)) {
        // Kept over the text lookup and the log line, so that the caller sees the enumeration's
        // error; the two failure branches below do the same.
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError, "Unable to enumerate ports(step 1) (%s)", (LPCTSTR)ErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "Adding port...");
    if (!AddPort(NULL, NULL, monitorName)) {
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError, "Unable to add port (%s)", (LPCTSTR)ErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "Enumerating ports (second time)...");
    if (!EnumMonitorPortNames(after, monitorName)) {
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError, "Unable to enumerate ports(step 2) (%s)", (LPCTSTR)ErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    FindFirstNewName(portName, before, after);
    QV_LOG(Log(), LogLevelDebug, "Added port is '%s'", (LPCTSTR)portName);
    return TRUE;
}

BOOL DeleteMonitorPort(LPCTSTR portName)
{
    QV_LOG(Log(), LogLevelDebug, "DeletePort '%s'", OrEmpty(portName));
    // Nothing is logged after the call, so the spooler's last error reaches the caller unchanged.
    return DeletePort(NULL, NULL, portName);
}

BOOL FindProductPortOfType(CString& portName, PortType portType)
{
    return FindPortOfType(portName, portType);
}

// Adds a port without any dialog by sending the monitor nothing but the name, so it works for
// monitors whose "AddPort" command takes a bare name. The add functions for Standard TCP/IP and
// Quorvane ports send a whole record instead.
BOOL AddPortForceName(LPCTSTR portName, LPCTSTR monitorName)
{
    QV_LOG(Log(), LogLevelDebug, "AddPortForceName with MonitorName:%s", OrEmpty(monitorName));
    TXcvCall call;
    call.Operation = "AddPortForceName";
    call.OpenName = XcvName(",XcvMonitor", monitorName);
    call.PortName = portName;
    call.SilentOpenFailure = TRUE;
    call.ExecuteLine.Format("Executing XcvData command (PortName:%s)...", OrEmpty(portName));
    call.Command = u"AddPort";
    call.Input = NameBytes(portName, ForceNameLength);
    SetFailureTexts(call, "Unable to add port - AddPortForceName");
    return RunXcv(call);
}

// Counterpart of AddPortForceName, with the same channel and the same name-only input.
BOOL DeletePortForceName(LPCTSTR portName, LPCTSTR monitorName)
{
    QV_LOG(Log(), LogLevelDebug, "DeletePortForceName with MonitorName:%s", OrEmpty(monitorName));
    TXcvCall call;
    call.Operation = "DeletePortForceName";
    call.OpenName = XcvName(",XcvMonitor", monitorName);
    call.PortName = portName;
    call.SilentOpenFailure = TRUE;
    call.ExecuteLine = "Executing XcvData command...";
    call.Command = u"DeletePort";
    call.Input = NameBytes(portName, ForceNameLength);
    SetFailureTexts(call, "Unable to delete port - DeletePortForceName");
    return RunXcv(call);
}

BOOL AddPortStandardTCPIP(LPCTSTR portName, LPCTSTR host, DWORD portNumber)
{
    QV_LOG(Log(), LogLevelInfo, "Adding Standard TCP/IP port %s (Host:%s, Port:%u)...", OrEmpty(portName),
           OrEmpty(host), (unsigned)portNumber);
    // Zeroed first, so the members not set below go out as zeros or empty texts.
    PORT_DATA_1 data = {};
    SetXcvField(data.sztPortName, CString(OrEmpty(portName)));
    data.dwVersion = 1;
    // Raw TCP printing needs only a host and a port number, so no queue name is set.
    data.dwProtocol = PROTOCOL_RAWTCP_TYPE;
    data.cbSize = sizeof(PORT_DATA_1);
    SetXcvField(data.sztHostAddress, CString(OrEmpty(host)));
    // The same text fills the host and the address field; GetConfigPortStandardTCPIP reads the
    // host field back.
    SetXcvField(data.sztIPAddress, CString(OrEmpty(host)));
    data.dwPortNumber = portNumber;
    // Status queries over SNMP stay off for the port.
    data.dwSNMPEnabled = 0;
    data.dwSNMPDevIndex = 1;
    TXcvCall call;
    call.Operation = "AddPortStandardTCPIP";
    call.OpenName = XcvName(",XcvMonitor", StandardTcpIpMonitorName);
    call.PortName = portName;
    call.SilentOpenFailure = TRUE;
    call.ExecuteLine = ExecuteLine("AddPort", portName);
    call.Command = u"AddPort";
    call.Input = RecordBytes(data);
    SetFailureTexts(call, "Unable to add port - AddPortStandardTCPIP");
    return RunXcv(call);
}

// Goes through the monitor's channel, as adding does, and names the port inside the record.
BOOL DeletePortStandardTCPIP(LPCTSTR portName)
{
    QV_LOG(Log(), LogLevelInfo, "Deleting Standard TCP/IP port %s...", OrEmpty(portName));
    DELETE_PORT_DATA_1 data = {};
    SetXcvField(data.psztPortName, CString(OrEmpty(portName)));
    data.dwVersion = 1;
    TXcvCall call;
    call.Operation = "DeletePortStandardTCPIP";
    call.OpenName = XcvName(",XcvMonitor", StandardTcpIpMonitorName);
    call.PortName = portName;
    call.SilentOpenFailure = TRUE;
    call.ExecuteLine = ExecuteLine("DeletePort", portName);
    call.Command = u"DeletePort";
    call.Input = RecordBytes(data);
    SetFailureTexts(call, "Unable to delete port - DeletePortStandardTCPIP");
    // Replaces the text SetFailureTexts has just set, so it must come after that call. A refused
    // deletion is logged with the system's text alone, while a failed call keeps the prefixed one.
    call.StatusFailure = [](DWORD status) { return ErrorText(status); };
    return RunXcv(call);
}

// Asks the port itself through its own channel. The host and the port number are written only on
// success; after a failure they keep the caller's values and the reason is the last error.
BOOL GetConfigPortStandardTCPIP(LPCTSTR portName, CString& host, DWORD& portNumber, BOOL quiet)
{
    QV_LOG(Log(), LogLevelInfo, "Getting config Standard TCP/IP port %s...", OrEmpty(portName));
    CONFIG_INFO_DATA_1 request = {};
    request.dwVersion = 1;
    PORT_DATA_1 answer = {};
    TXcvCall call;
    call.Operation = "GetConfigPortStandardTCPIP";
    call.OpenName = XcvName(",XcvPort", portName);
    call.PortName = portName;
    call.Quiet = quiet;
    call.ExecuteLine = ExecuteLine("GetConfigInfo", portName);
    call.Command = u"GetConfigInfo";
    call.Input = RecordBytes(request);
    // The monitor writes into this local record directly, so it is read only after RunXcv has
    // succeeded.
    call.Output = reinterpret_cast<BYTE*>(&answer);
    call.OutputSize = sizeof(answer);
    SetFailureTexts(call, "Unable to get config port - GetConfigPortStandardTCPIP");
    if (!RunXcv(call))
        return FALSE;
    host = GetXcvField(answer.sztHostAddress);
    portNumber = answer.dwPortNumber;
    return TRUE;
}

// Decides by asking the port for its configuration as a Standard TCP/IP port. Every failure counts
// as no, a refused open included, and the values fetched are dropped. The quiet flag is set
// because not opening is an ordinary outcome of such a test.
BOOL IsStandardTCPIPPort(LPCTSTR portName)
{
    CString host;
    DWORD portNumber = 0;
    return GetConfigPortStandardTCPIP(portName, host, portNumber, TRUE);
}

// The common path of the add functions for single Quorvane port types below. It addresses the
// monitor, because the port has no channel of its own before it exists. The whole configuration
// travels with the "AddPort" command, so no "SetConfigInfo" has to follow.
BOOL AddPortQuorvane(LPCTSTR portName, PortType portType, LPCTSTR description, int netPrinting,
                     int useLocalPrinterName, int noCompression, LPCTSTR remoteHost, LPCTSTR remotePrinter,
                     int archived, DWORD maxBandwidth, int dynamicHosting, LPCTSTR dynamicIdentifier,
                     int createSpoolFile)
{
    QV_LOG(Log(), LogLevelInfo, "Adding Quorvane port '%s'...", OrEmpty(portName));
    TXcvCall call;
    call.Operation = "AddPortQuorvane";
    call.OpenName = XcvName(",XcvMonitor", QuorvaneMonitorName);
    call.PortName = portName;
    call.SilentOpenFailure = TRUE;
    call.ExecuteLine = ExecuteLine("AddPort", portName);
    call.Command = u"AddPort";
    call.Input = PortRecordBytes(PortValues(portName, portType, description, netPrinting, useLocalPrinterName,
                                            noCompression, remoteHost, remotePrinter, archived, maxBandwidth,
                                            dynamicHosting, dynamicIdentifier, createSpoolFile));
    SetFailureTexts(call, "Unable to add port - AddPortQuorvane");
    return RunXcv(call);
}

BOOL AddQuorvaneChannelPort(LPCTSTR portName, LPCTSTR description, int noCompression)
{
    QV_LOG(Log(), LogLevelInfo, "Adding QuorvaneChannel port '%s' (Description:'%s' [NoCompression:%d])...",
           OrEmpty(portName), OrEmpty(description), noCompression);
    // This type is created without remote host and printer; archiving, bandwidth and dynamic
    // hosting go out as zero.
    return AddPortQuorvane(portName, PortTypeQuorvaneChannel, description, 0, 0, noCompression, "", "", 0, 0, 0, "",
                           0);
}

// Fixes the type and passes both the remote hosts and the remote printer on; the settings without
// a parameter here are sent as zero or empty.
BOOL AddQuorvaneDPort(LPCTSTR portName, LPCTSTR description, int noCompression, LPCTSTR remoteHost,
                      LPCTSTR remotePrinter)
{
    QV_LOG(Log(), LogLevelInfo,
           "Adding QuorvaneD port '%s' (Description:'%s', RemoteHosts:'%s', RemotePrinter:'%s' [NoCompression:%d])...",
           OrEmpty(portName), OrEmpty(description), OrEmpty(remoteHost),
           OrEmpty(remotePrinter), noCompression);
    return AddPortQuorvane(portName, PortTypeQuorvaneD, description, 0, 0, noCompression, remoteHost, remotePrinter,
                           0, 0, 0, "", 0);
}

// Like AddQuorvaneDPort, but the remote printer is left empty.
BOOL AddQuorvaneSPort(LPCTSTR portName, LPCTSTR description, int noCompression, LPCTSTR remoteHost)
{
    QV_LOG(Log(), LogLevelInfo, "Adding QuorvaneS port '%s' (Description:'%s', RemoteHosts:'%s' [NoCompression:%d])...",
           OrEmpty(portName), OrEmpty(description), OrEmpty(remoteHost), noCompression);
    return AddPortQuorvane(portName, PortTypeQuorvaneS, description, 0, 0, noCompression, remoteHost, "", 0, 0, 0, "",
                           0);
}

BOOL DeletePortQuorvaneS(LPCTSTR portName)
{
    QV_LOG(Log(), LogLevelInfo, "Deleting Quorvane port '%s'...", OrEmpty(portName));
    std::vector<BYTE> record(XCV_PORT_DELETE_SIZE);
    EncodeXcvPortDelete(OrEmpty(portName), record.data());
    TXcvCall call;
    call.Operation = "DeletePortQuorvaneS";
    call.OpenName = XcvName(",XcvMonitor", QuorvaneMonitorName);
    call.PortName = portName;
    call.SilentOpenFailure = TRUE;
    call.ExecuteLine = ExecuteLine("DeletePort", portName);
    call.Command = u"DeletePort";
    call.Input = record;
    // Both failure texts are set by hand here instead of through SetFailureTexts, because this one
    // also shows the status in hexadecimal: 5 appears as 00000005.
    call.CallFailure = [](DWORD status) {
        CString text;
        text.Format("Unable to delete port - DeletePortQuorvaneS-0: XcvData error (Status:%08lX) %s",
                    (unsigned long)status, (LPCTSTR)ErrorText(status));
        return text;
    };
    call.StatusFailure = [](DWORD status) { return ErrorText(status); };
    return RunXcv(call);
}

// Reads a port's configuration through its own channel. The caller's record is replaced only after
// the answer has arrived, so a failure leaves it untouched.
BOOL GetConfigPortQuorvane(LPCTSTR portName, TXcvPortValues& config, BOOL quiet)
{
    QV_LOG(Log(), LogLevelInfo, "Getting config Quorvane port '%s'...", OrEmpty(portName));
    std::vector<BYTE> request(XCV_PORT_QUERY_SIZE);
    // The query names no port: the channel is the port's own.
    EncodeXcvPortQuery("", request.data());
    // The answer buffer starts as an encoded record of default values. That gives it the full
    // size, and the parts the monitor may leave unwritten still decode to defaults.
    std::vector<BYTE> answer = PortRecordBytes(TXcvPortValues());
    TXcvCall call;
    call.Operation = "GetConfigPortQuorvane";
    call.OpenName = XcvName(",XcvPort", portName);
    call.PortName = portName;
    call.Quiet = quiet;
    call.ExecuteLine = ExecuteLine("GetConfigInfo", portName);
    call.Command = u"GetConfigInfo";
    call.Input = request;
    call.Output = answer.data();
    call.OutputSize = (DWORD)answer.size();
    SetFailureTexts(call, "Unable to get config port - GetConfigPortQuorvane");
    if (!RunXcv(call))
        return FALSE;
    TXcvPortValues received;
    DecodeXcvPortConfig(answer.data(), (DWORD)answer.size(), received);
    config = received;
    LogPortConfig(config);
    // Decoding and logging come after RunXcv has set the last error, so success is stated again.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Changes a port in one of two ways: by writing its registry values, without a channel to the
// monitor, or by sending the record to the port's channel. In the direct form the result is that
// of WritePortConfig. Both take the complete configuration, so a caller wanting to change one
// setting has to supply the others as well.
BOOL SetConfigPortQuorvane(BOOL directRegistry, LPCTSTR portName, PortType portType, LPCTSTR description,
                           int netPrinting, int useLocalPrinterName, int noCompression, LPCTSTR remoteHost,
                           LPCTSTR remotePrinter, int archived, DWORD maxBandwidth, int dynamicHosting,
                           LPCTSTR dynamicIdentifier, int createSpoolFile)
{
    QV_LOG(Log(), LogLevelInfo, "Setting config Quorvane port '%s' (DirectRegistry:%d)...", OrEmpty(portName),
           directRegistry);
    if (directRegistry)
        return WritePortConfig(portName, portType, description, netPrinting, useLocalPrinterName, noCompression,
                               remoteHost, remotePrinter, archived, maxBandwidth, dynamicHosting, dynamicIdentifier,
                               createSpoolFile);
    const TXcvPortValues values = PortValues(portName, portType, description, netPrinting, useLocalPrinterName,
                                             noCompression, remoteHost, remotePrinter, archived, maxBandwidth,
                                             dynamicHosting, dynamicIdentifier, createSpoolFile);
    TXcvCall call;
    call.Operation = "SetConfigPortQuorvane";
    call.OpenName = XcvName(",XcvPort", portName);
    // SilentOpenFailure stays off here, so a port that cannot be opened is logged, unlike with the
    // add and delete commands.
    call.PortName = portName;
    call.ExecuteLine = ExecuteLine("SetConfigInfo", portName);
    call.Command = u"SetConfigInfo";
    call.Input = PortRecordBytes(values);
    SetFailureTexts(call, "Unable to set config port - SetConfigPortQuorvane");
    if (!RunXcv(call))
        return FALSE;
    // Logged only once the monitor has accepted the values, so this line shows a change that took
    // place.
    LogPortConfig(values);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Replaces the configuration as a whole: settings without a parameter here, such as archiving,
// bandwidth and dynamic hosting, are sent as zero or empty and not kept as they were.
BOOL SetConfigQuorvaneDPort(BOOL directRegistry, LPCTSTR portName, LPCTSTR description, int noCompression,
                            LPCTSTR remoteHost, LPCTSTR remotePrinter)
{
    return SetConfigPortQuorvane(directRegistry, portName, PortTypeQuorvaneD, description, 0, 0, noCompression,
                                 remoteHost, remotePrinter, 0, 0, 0, "", 0);
}

// Sends an empty remote host, since this form has only the remote printer to set; the other
// settings are reset as in SetConfigQuorvaneDPort.
BOOL SetConfigQuorvaneThinPort(BOOL directRegistry, LPCTSTR portName, LPCTSTR description, int noCompression,
                               LPCTSTR remotePrinter)
{
    return SetConfigPortQuorvane(directRegistry, portName, PortTypeQuorvaneThin, description, 0, 0, noCompression,
                                 "", remotePrinter, 0, 0, 0, "", 0);
}

// Gives two answers. The result says whether the question could be put and answered, and only when
// it is TRUE does exists hold yes or no. A name the spooler does not know already fails at the
// open, so that case returns FALSE with ERROR_INVALID_PRINTER_NAME and leaves exists as it was.
BOOL pcIsPortExistQuorvaneS(LPCTSTR portName, BOOL& exists, BOOL quiet)
{
    std::vector<BYTE> request(XCV_PORT_QUERY_SIZE);
    // Unlike the configuration query, this record carries the port's name although the channel is
    // opened under the same name.
    EncodeXcvPortQuery(OrEmpty(portName), request.data());
    TXcvCall call;
    call.Operation = "pcIsPortExistQuorvaneS";
    call.OpenName = XcvName(",XcvPort", portName);
    call.PortName = portName;
    call.Quiet = quiet;
    call.ExistenceQuery = TRUE;
    call.ExecuteLine = ExecuteLine("PortExists", portName);
    call.Command = u"PortExists";
    call.Input = request;
    SetFailureTexts(call, "Unable to check existence port - pcIsPortExistQuorvaneS");
    return RunXcv(call, &exists);
}

// Reduces the two answers to one: a port that does not exist and a query that failed both give
// FALSE. A caller who has to tell them apart needs pcIsPortExistQuorvaneS.
BOOL QuorvanePortExists(LPCTSTR portName)
{
    BOOL exists = FALSE;
    return pcIsPortExistQuorvaneS(portName, exists, FALSE) && exists;
}
