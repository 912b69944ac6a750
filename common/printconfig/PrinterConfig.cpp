/*
 * Reads and writes a printer's settings: the spooler's own level 2 fields and extra values kept as
 * printer data under QV_ names. The extra values pass through ReadDataText and WriteDataText as
 * zero-terminated text, with flags and "!"-separated lists built on top, and the setters cut to
 * the sizes the readers accept. The CPrinterConfig calls on a handle need a printer that is
 * already open, while the free functions taking a printer name open it themselves and let CPrinter
 * close it. Failure paths save the last error before logging and set it again for the caller.
 */
#include "PrinterConfig.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/ErrorText.h"
#include "foundation/JSon.h"
#include "foundation/OrEmpty.h"
#include "foundation/StringSplitter.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "printconfig/PortConfig.h"
#include "printconfig/Printer.h"
#include "printconfig/SpoolerInfo.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.PrinterConfig");
    return logger;
}

// These texts stand in for a value that cannot be read, so a caller of the getters sees them
// instead of an empty name.
const TCHAR kLocalNameNotDefined[] = "[LocalNameNotDefined]";
const TCHAR kRemoteHostNotDefined[] = "[RemoteHostNotDefined]";

// Read sizes of the values, their terminating zero included.
const DWORD kLocalNameSize = 512;
// The setters cut to one byte less than these sizes, so a value and its terminating zero fit the
// reader's buffer. Lowering a size makes longer values already stored unreadable.
const DWORD kRemoteHostSize = 128;
const DWORD kFlagSize = 10;
const DWORD kSpecialRightsSize = 8192;
// Limit of a single list entry in bytes, applied before the limit of the whole list.
const int kSpecialRightsEntryLength = 1023;

// Joins and splits the entries without any escaping, so an entry that contains this character
// would read back as two.
const TCHAR kSpecialRightsSeparator = '!';

// One special-rights list: its value, its log texts and the name its
// setter's failure line gives.
struct SpecialRightsValue {
    LPCTSTR valueName;
    // This text and countLine are used as log formats: the first must take one string, the second
    // one unsigned number.
    LPCTSTR listLine;
    LPCTSTR countLine;
    LPCTSTR setter;
};

const SpecialRightsValue kUsers = {"QV_SpecialRightsUsers", "UsersList:'%s'", " --> %u users",
                                   "CPrinterConfig::SetSpecialRightsUsers"};
const SpecialRightsValue kSubnets = {"QV_SpecialRightsSubnet", "SubnetsList:'%s'", " --> %u subnets",
                                     "CPrinterConfig::SetSpecialRightsSubnets"};
const SpecialRightsValue kADOUs = {"QV_SpecialRightsADOU", "ADOUsList:'%s'", " --> %u ADOUs",
                                   "CPrinterConfig::SetSpecialRightsADOUs"};
const SpecialRightsValue kWorkStations = {"QV_SpecialRightsWorkStation", "WorkStationsList:'%s'",
                                          " --> %u WorkStations", "CPrinterConfig::SetSpecialRightsWorkStations"};

// The first bytes of the text that fit maxLength without splitting a UTF-8
// character: the readers' buffers hold whole characters only.
CString CutText(LPCTSTR text, int maxLength)
{
    // A null text becomes empty here, so the setters accept null for a value.
    const CString whole = OrEmpty(text);
    if (whole.GetLength() <= maxLength)
        return whole;
    int length = maxLength;
    // Looks at the first byte left out. If it continues a character (bits 10xxxxxx), the cut would
    // split that character and moves back to its start. For "abc" followed by the bytes C3 A9 and
    // a limit of 4, byte 4 is A9 and byte 3 is C3, so the result is "abc".
    while (length > 0 && (((BYTE)whole[length]) & 0xC0) == 0x80)
        --length;
    return whole.Left(length);
}

// The value's text up to its zero; FALSE when it is absent, unreadable or
// larger than size bytes.
BOOL ReadDataText(HANDLE printer, LPCTSTR valueName, DWORD size, CString& text)
{
    // One zeroed byte more than the spooler is told about, so the data is followed by a zero even
    // when it fills the whole size.
    std::vector<BYTE> buffer(size + 1, 0);
    DWORD type = 0;
    DWORD needed = 0;
    const DWORD rc = ::GetPrinterData(printer, valueName, &type, buffer.data(), size, &needed);
    // Leaves text untouched on failure. GetLocalName and GetRemoteHost rely on this to keep the
    // placeholder they set beforehand.
    if (rc != ERROR_SUCCESS)
        return FALSE;
    // Bounds the search for the zero by the bytes received and by the buffer, so a value stored
    // without a terminating zero still ends in the right place.
    const DWORD length = needed < size ? needed : size;
    text = CString(reinterpret_cast<LPCTSTR>(buffer.data()),
                   (int)strnlen(reinterpret_cast<const char*>(buffer.data()), length));
    return TRUE;
}

// Stores the text as binary data together with its terminating zero; an empty text is therefore
// one zero byte, which reads back as empty. The operation text just names the caller in the
// failure line.
BOOL WriteDataText(HANDLE printer, LPCTSTR valueName, const CString& text, LPCTSTR operation)
{
    QV_LOG(Log(), LogLevelDebug, "Setting printer data for '%s'...", valueName);
    // SetPrinterData returns its error code directly, so the code is copied into the last error
    // below for callers that use GetLastError. The cast drops const because the parameter type is
    // not const.
    const DWORD rc = ::SetPrinterData(printer, valueName, REG_BINARY,
                                      reinterpret_cast<LPBYTE>(const_cast<LPTSTR>((LPCTSTR)text)),
                                      (DWORD)text.GetLength() + 1);
    if (rc != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelError, "%s-Unable to set printer data (%s)", operation, GetSystemErrorText(rc));
        SetLastError(rc);
        return FALSE;
    }
    return TRUE;
}

// An absent, unreadable or non-numeric value counts as 0, so callers cannot tell a missing flag
// from one that is off.
int ReadFlag(HANDLE printer, LPCTSTR valueName)
{
    CString text;
    if (!ReadDataText(printer, valueName, kFlagSize, text))
        return 0;
    // Keeps the lowest bit, so the result is 0 or 1: "3" reads as 1 and "2" as 0.
    return (int)(std::strtoll(text, nullptr, 10) & 1);
}

// Stores the flag as decimal text. Pass 0 or 1, because ReadFlag gives back just the lowest bit.
BOOL WriteFlag(HANDLE printer, LPCTSTR valueName, int flag, LPCTSTR operation)
{
    CString text;
    text.Format("%u", (unsigned)flag);
    return WriteDataText(printer, valueName, text, operation);
}

// Fills entries from one stored list. FALSE means that the value could not be read, and entries is
// then empty; a stored empty list gives TRUE with no entries.
BOOL ReadSpecialRights(HANDLE printer, const SpecialRightsValue& value, CStringArray& entries)
{
    entries.RemoveAll();
    CString text;
    if (!ReadDataText(printer, value.valueName, kSpecialRightsSize, text))
        return FALSE;
    QV_LOG(Log(), LogLevelDebug, value.listLine, (LPCTSTR)text);
    CStringSplitter pieces(text, kSpecialRightsSeparator);
    // Empty pieces are dropped: "a!!b" gives two entries, and an empty text gives none.
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i)
        if (!pieces[i].IsEmpty())
            entries.Add(pieces[i]);
    QV_LOG(Log(), LogLevelDebug, value.countLine, (unsigned)entries.GetSize());
    return TRUE;
}

// Joins the entries into one text and overwrites the stored value. An empty list is written too,
// which clears the former one. What does not fit in 8191 bytes is left out without an error.
BOOL WriteSpecialRights(HANDLE printer, const SpecialRightsValue& value, const CStringArray& entries)
{
    const int maxLength = (int)kSpecialRightsSize - 1;
    CString text;
    // Stops once the text is full. Eight entries of 1023 bytes with seven separators make 8184 + 7
    // = 8191 bytes, exactly the limit, so a ninth is not looked at.
    for (INT_PTR i = 0; i < entries.GetSize() && text.GetLength() < maxLength; ++i) {
        if (entries[i].IsEmpty())
            continue;
        CString next = text;
        // The separator goes in front of an entry when something precedes it, so skipped empty
        // entries leave no doubled or leading separator.
        if (!next.IsEmpty())
            next += kSpecialRightsSeparator;
        next += CutText(entries[i], kSpecialRightsEntryLength);
        // The second cut covers the joined text, so the entry that crosses the limit keeps its
        // first part.
        text = CutText(next, maxLength);
    }
    return WriteDataText(printer, value.valueName, text, value.setter);
}

// The error text of the last error, with the last error kept for the caller.
LPCTSTR KeepLastErrorText(DWORD& error)
{
    // Read before the text is looked up, since that call may change it; the caller sets it again
    // once its logging is done.
    error = GetLastError();
    return GetSystemErrorText(error);
}

// Shared failure exit of the two enumerations. It returns FALSE so that they can return its result
// directly, and it must follow the failed read at once because it takes the reason from the last
// error.
BOOL EnumerationFailed(SpoolerReadStep step, CString* errorText)
{
    CString message;
    const DWORD error = GetLastError();
    // Step 0 is the query for the buffer size and step 1 the read itself.
    message.Format("Unable to enumerate printers [step %d] (%s)", step == SpoolerReadStep::Size ? 0 : 1,
                   GetSystemErrorText(error));
    QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)message);
    if (errorText)
        *errorText = message;
    // Formatting and logging may have changed the last error, so the saved one goes back.
    SetLastError(error);
    return FALSE;
}

// Adds the connections flag but does not take it away: enumFlags that already contain it keep it
// even when withConnections is FALSE. Local 0x2 with connections gives 0x6.
DWORD EnumerationFlags(BOOL withConnections, DWORD enumFlags)
{
    return withConnections ? (enumFlags | PRINTER_ENUM_CONNECTIONS) : enumFlags;
}

} // namespace

// Fills the object from three sources: the spooler's level 2 information, the configuration of the
// printer's port and the QV_ values. Only a failed open or a failed level 2 read makes it fail,
// and both happen before a member is changed.
BOOL CPrinterConfig::ReadPrinterConfig(LPCTSTR printerName)
{
    printerName = OrEmpty(printerName);
    CPrinter printer(printerName);
    // nullptr selects the overload that takes printer defaults, which opens with the spooler's
    // default access; that is enough for reading.
    if (!printer.OpenPrinter(nullptr)) {
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError, "ReadPrinterConfig/OpenPrinter '%s' msg:%s", printerName,
               GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "OpenPrinter '%s' OK!", printerName);
    std::vector<BYTE> buffer;
    if (ReadPrinterInfo2(printer.GetHandle(), buffer) != SpoolerReadStep::None) {
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError, "ReadPrinterConfig/GetPrinter '%s' msg:%s", printerName,
               GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    // The strings of info point into buffer. They are copied into the members here, so nothing
    // refers to the buffer once the function returns.
    const PRINTER_INFO_2& info = PrinterInfo2Of(buffer);
    m_printerName = OrEmpty(info.pPrinterName);
    m_comment = OrEmpty(info.pComment);
    m_location = OrEmpty(info.pLocation);
    m_driverName = OrEmpty(info.pDriverName);
    m_shareName = OrEmpty(info.pShareName);
    m_portName = OrEmpty(info.pPortName);
    m_status = info.Status;
    m_jobs = info.cJobs;

    // The port is looked up by the name just read, so m_portName has to be set before this.
    CPortConfig portConfig;
    if (portConfig.Read(m_portName))
        m_portType = portConfig.GetPortType();

    // The results of the value reads are not checked: a printer without these values gets the
    // placeholder texts and flags of 0.
    GetLocalName(printer.GetHandle(), m_localPrinterName);
    m_isDirectPrinting = IsDirectPrinting(printer.GetHandle());
    QV_LOG(Log(), LogLevelDebug, "DirectPrinting:'%u'", (unsigned)m_isDirectPrinting);
    m_isDirectNetUSB = IsDirectNetUSB(printer.GetHandle());
    QV_LOG(Log(), LogLevelDebug, "DirectNetUSB:'%u'", (unsigned)m_isDirectNetUSB);
    GetRemoteHost(printer.GetHandle(), m_remoteHost);
    // A value that is not set is no failure, so an error code left by the optional reads is
    // cleared.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Takes over the values without asking the spooler, with null texts becoming empty. The share name
// is not among the parameters and stays as it is, which is why ReadJson deals with it separately.
void CPrinterConfig::Set(LPCTSTR printerName, LPCTSTR comment, LPCTSTR location, LPCTSTR driverName,
                         LPCTSTR portName, DWORD jobs, DWORD status, int portType, LPCTSTR localPrinterName,
                         int isDirectPrinting, int isDirectNetUSB, LPCTSTR remoteHost)
{
    m_printerName = OrEmpty(printerName);
    m_comment = OrEmpty(comment);
    m_location = OrEmpty(location);
    m_driverName = OrEmpty(driverName);
    m_portName = OrEmpty(portName);
    m_jobs = jobs;
    m_status = status;
    m_portType = portType;
    m_localPrinterName = OrEmpty(localPrinterName);
    m_isDirectPrinting = isDirectPrinting;
    m_isDirectNetUSB = isDirectNetUSB;
    m_remoteHost = OrEmpty(remoteHost);
}

// Writes the fields ReadJson reads back; the key texts in the two methods must stay the same.
void CPrinterConfig::WriteJson(CJSon& json) const
{
    json.AddString("PrinterName", m_printerName);
    json.AddString("Comment", m_comment);
    json.AddString("Location", m_location);
    json.AddString("DriverName", m_driverName);
    json.AddString("PortName", m_portName);
    // Numbers travel as signed 32-bit values; the bit pattern comes back whole.
    json.AddInt("Jobs", (int)m_jobs);
    json.AddInt("Status", (int)m_status);
    json.AddInt("PortType", m_portType);
    // A readable form for whoever looks at the JSON. ReadJson uses the number and ignores this
    // name.
    json.AddString("PortTypeStr", GetPortTypeName(m_portType));
    json.AddString("LocalPrinterName", m_localPrinterName);
    json.AddBool("IsDirectPrinting", m_isDirectPrinting != 0);
    json.AddBool("IsDirectNetUSB", m_isDirectNetUSB != 0);
    json.AddString("RemoteHost", m_remoteHost);
}

// Rebuilds the object from the keys of WriteJson. The casts undo the signed form: a status of
// 0xFFFFFFFF travels as -1 and comes back as 0xFFFFFFFF.
void CPrinterConfig::ReadJson(const CJSon& json)
{
    Set(json.GetString("PrinterName"), json.GetString("Comment"), json.GetString("Location"),
        json.GetString("DriverName"), json.GetString("PortName"), (DWORD)json.GetInt("Jobs"),
        (DWORD)json.GetInt("Status"), json.GetInt("PortType"), json.GetString("LocalPrinterName"),
        json.GetBool("IsDirectPrinting") ? 1 : 0, json.GetBool("IsDirectNetUSB") ? 1 : 0,
        json.GetString("RemoteHost"));
    // The share name is not part of the JSON; emptying it keeps that of a printer read earlier
    // from staying beside the new values.
    m_shareName.Empty();
}

BOOL CPrinterConfig::GetLocalName(HANDLE printer, CString& localName)
{
    // Set first, so localName holds a usable text even when the result is FALSE.
    localName = kLocalNameNotDefined;
    if (!ReadDataText(printer, "QV_LocalName", kLocalNameSize, localName))
        return FALSE;
    QV_LOG(Log(), LogLevelDebug, "PrinterLocalName:'%s'", (LPCTSTR)localName);
    return TRUE;
}

BOOL CPrinterConfig::GetRemoteHost(HANDLE printer, CString& remoteHost)
{
    // The same order as in GetLocalName: the placeholder stays unless the read succeeds.
    remoteHost = kRemoteHostNotDefined;
    if (!ReadDataText(printer, "QV_RemoteHost", kRemoteHostSize, remoteHost))
        return FALSE;
    QV_LOG(Log(), LogLevelDebug, "PrinterRemoteHost:'%s'", (LPCTSTR)remoteHost);
    return TRUE;
}

int CPrinterConfig::IsDirectPrinting(HANDLE printer)
{
    return ReadFlag(printer, "QV_DirectPrinting");
}

int CPrinterConfig::IsDirectNetUSB(HANDLE printer)
{
    return ReadFlag(printer, "QV_DirectNetUSB");
}

BOOL CPrinterConfig::SetLocalName(HANDLE printer, LPCTSTR localName)
{
    // At most 511 bytes of text, which with the zero fill the 512 bytes GetLocalName reads.
    return WriteDataText(printer, "QV_LocalName", CutText(localName, (int)kLocalNameSize - 1),
                         "CPrinterConfig::SetLocalName");
}

BOOL CPrinterConfig::SetRemoteHost(HANDLE printer, LPCTSTR remoteHost)
{
    // At most 127 bytes of text and the zero, to match the 128 bytes GetRemoteHost reads.
    return WriteDataText(printer, "QV_RemoteHost", CutText(remoteHost, (int)kRemoteHostSize - 1),
                         "CPrinterConfig::SetRemoteHost");
}

BOOL CPrinterConfig::SetDirectPrinting(HANDLE printer, int directPrinting)
{
    return WriteFlag(printer, "QV_DirectPrinting", directPrinting, "CPrinterConfig::IsDirectPrinting");
}

BOOL CPrinterConfig::SetDirectNetUSB(HANDLE printer, int directNetUSB)
{
    return WriteFlag(printer, "QV_DirectNetUSB", directNetUSB, "CPrinterConfig::IsDirectNetUSB");
}

// Writes the four values one after the other. A failed write does not stop the next, and the
// results are not passed on; WriteDataText logs each failure. The handle must have been opened
// with the right to change printer data.
void CPrinterConfig::SetProductValues(HANDLE printer, LPCTSTR localName, int directPrinting, int directNetUSB,
                                      LPCTSTR remoteHost)
{
    SetLocalName(printer, localName);
    SetDirectPrinting(printer, directPrinting);
    SetDirectNetUSB(printer, directNetUSB);
    SetRemoteHost(printer, remoteHost);
}

// This getter and the three below differ just in the table row they pass on, which supplies the
// value name and the log texts.
BOOL CPrinterConfig::GetSpecialRightsUsers(HANDLE printer, CStringArray& users)
{
    return ReadSpecialRights(printer, kUsers, users);
}

BOOL CPrinterConfig::GetSpecialRightsSubnets(HANDLE printer, CStringArray& subnets)
{
    return ReadSpecialRights(printer, kSubnets, subnets);
}

BOOL CPrinterConfig::GetSpecialRightsADOUs(HANDLE printer, CStringArray& organisationalUnits)
{
    return ReadSpecialRights(printer, kADOUs, organisationalUnits);
}

BOOL CPrinterConfig::GetSpecialRightsWorkStations(HANDLE printer, CStringArray& workStations)
{
    return ReadSpecialRights(printer, kWorkStations, workStations);
}

// The setters take the same rows as the getters, so a list is written under the name it is read
// from. Each call replaces the stored list as a whole.
BOOL CPrinterConfig::SetSpecialRightsUsers(HANDLE printer, const CStringArray& users)
{
    return WriteSpecialRights(printer, kUsers, users);
}

BOOL CPrinterConfig::SetSpecialRightsSubnets(HANDLE printer, const CStringArray& subnets)
{
    return WriteSpecialRights(printer, kSubnets, subnets);
}

BOOL CPrinterConfig::SetSpecialRightsADOUs(HANDLE printer, const CStringArray& organisationalUnits)
{
    return WriteSpecialRights(printer, kADOUs, organisationalUnits);
}

BOOL CPrinterConfig::SetSpecialRightsWorkStations(HANDLE printer, const CStringArray& workStations)
{
    return WriteSpecialRights(printer, kWorkStations, workStations);
}

// Copies the spooler's level 2 records into printers. The list is emptied first, so it holds no
// old entries after a failure, and errorText may be null when the caller does not want the
// message.
BOOL CPrinterConfig::EnumPrinters(TPrinterArray& printers, BOOL withConnections, CString* errorText,
                                  DWORD enumFlags)
{
    printers.RemoveAll();
    std::vector<BYTE> buffer;
    DWORD count = 0;
    const SpoolerReadStep step = ReadPrinterEnumeration(EnumerationFlags(withConnections, enumFlags), buffer, count);
    if (step != SpoolerReadStep::None)
        return EnumerationFailed(step, errorText);
    // Asked once before the loop, so all entries are compared with the same default printer.
    const CString defaultPrinter = GetCurrentDefaultPrinter();
    const auto* infos = reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        const PRINTER_INFO_2& info = infos[i];
        TPrinter printer;
        printer.PrinterName = OrEmpty(info.pPrinterName);
        printer.Comment = OrEmpty(info.pComment);
        printer.Location = OrEmpty(info.pLocation);
        printer.DriverName = OrEmpty(info.pDriverName);
        printer.PortName = OrEmpty(info.pPortName);
        printer.ShareName = OrEmpty(info.pShareName);
        // Without a default printer the name is empty; the first test then keeps a record with an
        // empty name from being marked as the default. Case is ignored in the comparison.
        printer.IsDefault = !defaultPrinter.IsEmpty() && printer.PrinterName.CompareNoCase(defaultPrinter) == 0;
        printer.Status = info.Status;
        printer.Jobs = info.cJobs;
        printers.Add(printer);
    }
    return TRUE;
}

// Changes a printer by reading its level 2 record, replacing five texts in it and writing it back.
// The QV_ values follow only once the spooler has accepted the record, so a refused change leaves
// them alone.
BOOL SetPrinterConfig(LPCTSTR printerName, LPCTSTR newPrinterName, LPCTSTR localName, LPCTSTR remoteHost,
                      LPCTSTR portName, LPCTSTR driverName, int directPrinting, int directNetUSB, LPCTSTR comment,
                      LPCTSTR location)
{
    printerName = OrEmpty(printerName);
    // Reading alone would do with default access, but SetPrinter and the data writes need
    // administrative rights on the printer.
    PRINTER_DEFAULTS defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    CPrinter printer(printerName);
    DWORD error = 0;
    if (!printer.OpenPrinter(&defaults)) {
        error = GetLastError();
        QV_LOG(Log(), LogLevelError, "SetPrinterConfig/OpenPrinter '%s' msg:%s", printerName,
               GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    std::vector<BYTE> buffer;
    const SpoolerReadStep step = ReadPrinterInfo2(printer.GetHandle(), buffer);
    if (step == SpoolerReadStep::Size) {
        error = GetLastError();
        QV_LOG(Log(), LogLevelError, "SetPrinterConfig/GetPrinter(1) msg:%s", GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    if (step == SpoolerReadStep::Read) {
        error = GetLastError();
        QV_LOG(Log(), LogLevelError, "SetPrinterConfig/GetPrinter(2) msg:%s\n", GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    // The record needs writable pointers, so each text gets a local copy that lives past
    // SetPrinter. A null argument becomes an empty text; it does not stand for keeping the present
    // value.
    CString name = OrEmpty(newPrinterName);
    CString port = OrEmpty(portName);
    CString driver = OrEmpty(driverName);
    CString newComment = OrEmpty(comment);
    CString newLocation = OrEmpty(location);
    // A copy of the structure, not of what it points to: the fields that are not replaced still
    // refer to buffer, which must stay unchanged until SetPrinter returns.
    PRINTER_INFO_2 info = PrinterInfo2Of(buffer);
    info.pPrinterName = name.GetBuffer();
    info.pPortName = port.GetBuffer();
    info.pDriverName = driver.GetBuffer();
    info.pComment = newComment.GetBuffer();
    info.pLocation = newLocation.GetBuffer();
    // The printer's rights are not this change's: leaving the descriptor out
    // keeps them as they are now, not as they were read.
    info.pSecurityDescriptor = nullptr;
    if (!::SetPrinter(printer.GetHandle(), 2, reinterpret_cast<LPBYTE>(&info), 0)) {
        error = GetLastError();
        QV_LOG(Log(), LogLevelError, "SetPrinterConfig/SetPrinter msg:%s", GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    // TRUE below speaks for the spooler record; failed writes of these values appear in the log
    // only.
    CPrinterConfig::SetProductValues(printer.GetHandle(), localName, directPrinting, directNetUSB, remoteHost);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Reads the whole configuration to return one field. A printer that has no local name gives TRUE
// with the placeholder text; if the printer cannot be read, localName is not changed.
BOOL GetPrinterLocalName(LPCTSTR printerName, CString& localName)
{
    CPrinterConfig config;
    if (!config.ReadPrinterConfig(printerName))
        return FALSE;
    localName = config.GetLocalPrinterName();
    return TRUE;
}

// Works like GetPrinterLocalName: TRUE means the printer was read, and the text may still be the
// placeholder.
BOOL GetPrinterRemoteHost(LPCTSTR printerName, CString& remoteHost)
{
    CPrinterConfig config;
    if (!config.ReadPrinterConfig(printerName))
        return FALSE;
    remoteHost = config.GetRemoteHost();
    return TRUE;
}

BOOL GetPrinterSpecialRights(LPCTSTR printerName, CStringArray& users, CStringArray& subnets,
                             CStringArray& organisationalUnits, CStringArray& workStations, CString& message)
{
    printerName = OrEmpty(printerName);
    // The lists are emptied before the open, so a caller that overlooks FALSE does not work with
    // rights of another printer.
    users.RemoveAll();
    subnets.RemoveAll();
    organisationalUnits.RemoveAll();
    workStations.RemoveAll();
    CPrinter printer(printerName);
    if (!printer.OpenPrinter(nullptr)) {
        DWORD error = 0;
        // KeepLastErrorText stores the code in error while the message is being built, and the
        // code is set again after the logging.
        message.Format("GetPrinterSpecialRights/OpenPrinter '%s' msg:%s", printerName, KeepLastErrorText(error));
        QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)message);
        SetLastError(error);
        return FALSE;
    }
    // The four results are not checked, because a list that was not stored simply stays empty.
    // FALSE from this function therefore means that the printer could not be opened.
    CPrinterConfig::GetSpecialRightsUsers(printer.GetHandle(), users);
    CPrinterConfig::GetSpecialRightsSubnets(printer.GetHandle(), subnets);
    CPrinterConfig::GetSpecialRightsADOUs(printer.GetHandle(), organisationalUnits);
    CPrinterConfig::GetSpecialRightsWorkStations(printer.GetHandle(), workStations);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Replaces all four lists of the printer. A caller that wants to change one has to pass the other
// three as they are, since an empty array clears the stored list.
BOOL SetPrinterSpecialRights(LPCTSTR printerName, const CStringArray& users, const CStringArray& subnets,
                             const CStringArray& organisationalUnits, const CStringArray& workStations,
                             CString& message)
{
    printerName = OrEmpty(printerName);
    PRINTER_DEFAULTS defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    CPrinter printer(printerName);
    DWORD error = 0;
    if (!printer.OpenPrinter(&defaults)) {
        message.Format("SetPrinterSpecialRights/OpenPrinter '%s' msg:%s", printerName, KeepLastErrorText(error));
        QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)message);
        SetLastError(error);
        return FALSE;
    }
    CPrinterConfig::SetSpecialRightsUsers(printer.GetHandle(), users);
    CPrinterConfig::SetSpecialRightsSubnets(printer.GetHandle(), subnets);
    CPrinterConfig::SetSpecialRightsADOUs(printer.GetHandle(), organisationalUnits);
    CPrinterConfig::SetSpecialRightsWorkStations(printer.GetHandle(), workStations);
    // The writes are not checked, so neither the result nor the last error tells of one that
    // failed; the log does.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Runs the same enumeration as CPrinterConfig::EnumPrinters but keeps just the names and does not
// look up the default printer.
BOOL EnumPrinterNames(CStringArray& printerNames, BOOL withConnections, CString* errorText, DWORD enumFlags)
{
    printerNames.RemoveAll();
    std::vector<BYTE> buffer;
    DWORD count = 0;
    const SpoolerReadStep step = ReadPrinterEnumeration(EnumerationFlags(withConnections, enumFlags), buffer, count);
    if (step != SpoolerReadStep::None)
        return EnumerationFailed(step, errorText);
    const auto* infos = reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        printerNames.Add(OrEmpty(infos[i].pPrinterName));
    return TRUE;
}

// Returns the names in one text. A failed enumeration comes back in the same text, in the form
// "[Error: (...)]", so the caller has to look at the content to notice it.
CString FormatLocalPrintersList(BOOL withConnections, TCHAR separator, DWORD enumFlags)
{
    CStringArray names;
    CString errorText;
    CString list;
    if (!EnumPrinterNames(names, withConnections, &errorText, enumFlags)) {
        list.Format("[Error: (%s)]", (LPCTSTR)errorText);
        QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)list);
        return list;
    }
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        // The separator goes before every name but the first: names A and B with ';' give "A;B",
        // and a single name has none.
        if (i > 0)
            list += separator;
        list += names[i];
    }
    return list;
}

// An enumeration failure gives an empty text, unlike FormatLocalPrintersList, which puts the error
// into its result.
CString GetLocalPrintersListText(BOOL withConnections)
{
    TPrinterArray printers;
    if (!CPrinterConfig::EnumPrinters(printers, withConnections, nullptr, PRINTER_ENUM_LOCAL))
        return CString();
    return FormatPrintersList(printers);
}

CString GetCurrentDefaultPrinter()
{
    // Room for 500 characters and the zero. GetDefaultPrinter expects the size in characters,
    // hence the division by the element size.
    TCHAR name[501] = {};
    DWORD size = (DWORD)(sizeof(name) / sizeof(name[0]));
    // An empty result covers a missing default printer and any other failure; EnumPrinters and
    // IsDefaultPrinter test for it before they compare.
    if (!::GetDefaultPrinter(name, &size))
        return CString();
    return name;
}

BOOL IsDefaultPrinter(LPCTSTR printerName)
{
    const CString defaultPrinter = GetCurrentDefaultPrinter();
    // The emptiness test comes first because a null or empty printerName would otherwise equal the
    // empty text of a missing default.
    return !defaultPrinter.IsEmpty() && defaultPrinter.CompareNoCase(OrEmpty(printerName)) == 0;
}
