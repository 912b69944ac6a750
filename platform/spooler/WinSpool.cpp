// The winspool client API over the spooler engine: argument checks, A and W
// text, the packing of records into the caller's buffer, and the monitors'
// user-interface modules, which run in the calling process.
#include "platform/spooler/WinSpool.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/spooler/internal/ClientCalls.h"
#include "platform/spooler/internal/DevModeBytes.h"
#include "platform/spooler/internal/InfoPacker.h"
#include "platform/spooler/internal/PrinterAccess.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/Time.h"
#include "platform/win32/Token.h"
#include "platform/spooler/WinSplp.h"

using namespace QvClient;

namespace {

// The three registry types whose data is characters. GetDataAny and SetDataAny convert these
// between UTF-16 and UTF-8 for wide callers; a value of another type passes through byte for byte,
// since converting binary data would corrupt it.
bool IsText(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Text values travel as UTF-16 in the W forms and are kept as UTF-8.
std::vector<BYTE> WideBytes(const std::vector<BYTE>& utf8)
{
    // Built from the byte range, not as a C string, so zero bytes in the value are handed on to
    // the conversion too. That matters for REG_MULTI_SZ, which separates its strings with zeros.
    std::u16string wide = Wide(std::string(utf8.begin(), utf8.end()));
    // The size is counted in bytes, two per UTF-16 unit: a result of 3 units gives a vector of 6
    // bytes.
    std::vector<BYTE> bytes(wide.size() * sizeof(WCHAR));
    std::memcpy(bytes.data(), wide.data(), bytes.size());
    return bytes;
}

// The reverse of WideBytes, for text that a wide caller sets. The size is in bytes and is halved
// to count UTF-16 units, so an odd last byte is not taken: 5 bytes give 2 units.
std::vector<BYTE> Utf8Bytes(const BYTE* data, DWORD size)
{
    std::u16string wide(size / sizeof(WCHAR), u'\0');
    // Copied instead of read through a WCHAR pointer, because the caller's data is a plain byte
    // buffer that need not be aligned for 16-bit access.
    std::memcpy(wide.data(), data, wide.size() * sizeof(WCHAR));
    std::string utf8;
    // WideCharToMultiByte fails when told to convert 0 characters, so an empty value skips the
    // conversion and stays empty.
    if (!wide.empty()) {
        // The first call measures and the second fills. Both pass an explicit length, so the
        // conversion does not stop at a zero character and terminators are kept: an "é" followed
        // by a terminator is 4 bytes in and 3 bytes out.
        int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
        utf8.resize(bytes);
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), utf8.data(), bytes, nullptr, nullptr);
    }
    return std::vector<BYTE>(utf8.begin(), utf8.end());
}

// Adds one printer to the packer as a record of the given level. The offsets come from the A
// structures for both forms, which works because the A and W records differ only in what their
// text pointers point to, not in layout. Callers check the level first, as an unlisted one would
// add a record with no fields written.
void PackPrinter(QvInfoPacker& packer, DWORD level, const QvPrinterState& p, bool wide)
{
    packer.AddRecord();
    switch (level) {
    case 1:
        packer.Dword(offsetof(PRINTER_INFO_1A, Flags), PRINTER_ENUM_ICON8);
        // Level 1 has no separate driver or location field, so the description joins them with
        // commas: printer "Office", driver "Generic" and location "Floor 2" give
        // "Office,Generic,Floor 2". An empty location still leaves the last comma.
        packer.Text(offsetof(PRINTER_INFO_1A, pDescription), p.printerName + "," + p.driverName + "," + p.location);
        packer.Text(offsetof(PRINTER_INFO_1A, pName), p.printerName);
        packer.Text(offsetof(PRINTER_INFO_1A, pComment), p.comment);
        break;
    case 2:
        packer.Text(offsetof(PRINTER_INFO_2A, pPrinterName), p.printerName);
        packer.Text(offsetof(PRINTER_INFO_2A, pShareName), p.shareName);
        packer.Text(offsetof(PRINTER_INFO_2A, pPortName), p.portName);
        packer.Text(offsetof(PRINTER_INFO_2A, pDriverName), p.driverName);
        packer.Text(offsetof(PRINTER_INFO_2A, pComment), p.comment);
        packer.Text(offsetof(PRINTER_INFO_2A, pLocation), p.location);
        packer.Text(offsetof(PRINTER_INFO_2A, pSepFile), p.sepFile);
        packer.Text(offsetof(PRINTER_INFO_2A, pPrintProcessor), p.printProcessor);
        packer.Text(offsetof(PRINTER_INFO_2A, pDatatype), p.datatype);
        packer.Text(offsetof(PRINTER_INFO_2A, pParameters), p.parameters);
        // The engine's state holds the wide DEVMODE. Its device and form names are text inside the
        // block, which the packer cannot convert as it does a Text field, so A callers get a
        // narrowed copy.
        packer.Block(offsetof(PRINTER_INFO_2A, pDevMode), wide ? p.devMode : QvNarrowDevMode(p.devMode));
        packer.Block(offsetof(PRINTER_INFO_2A, pSecurityDescriptor), p.security);
        packer.Dword(offsetof(PRINTER_INFO_2A, Attributes), p.attributes);
        packer.Dword(offsetof(PRINTER_INFO_2A, Priority), p.priority);
        packer.Dword(offsetof(PRINTER_INFO_2A, DefaultPriority), p.defaultPriority);
        packer.Dword(offsetof(PRINTER_INFO_2A, StartTime), p.startTime);
        packer.Dword(offsetof(PRINTER_INFO_2A, UntilTime), p.untilTime);
        packer.Dword(offsetof(PRINTER_INFO_2A, Status), p.status);
        packer.Dword(offsetof(PRINTER_INFO_2A, cJobs), p.jobs);
        packer.Dword(offsetof(PRINTER_INFO_2A, AveragePPM), p.averagePPM);
        break;
    case 3:
        packer.Block(offsetof(PRINTER_INFO_3, pSecurityDescriptor), p.security);
        break;
    case 4:
        packer.Text(offsetof(PRINTER_INFO_4A, pPrinterName), p.printerName);
        packer.Dword(offsetof(PRINTER_INFO_4A, Attributes), p.attributes);
        break;
    case 7:
        // The publishing state is kept as one attribute bit and turned into an action here.
        // SetPrinterAny does the opposite at level 7, so the two must agree on the bit.
        packer.Dword(offsetof(PRINTER_INFO_7A, dwAction),
                     (p.attributes & PRINTER_ATTRIBUTE_PUBLISHED) ? DSPRINT_PUBLISH : DSPRINT_UNPUBLISH);
        break;
    }
}

// Adds one port record. Anything other than level 1 is written as level 2, so the packer must have
// been made with the matching record size; EnumPortsAny lets no other level through.
void PackPort(QvInfoPacker& packer, DWORD level, const QvPortState& p)
{
    packer.AddRecord();
    if (level == 1) {
        packer.Text(offsetof(PORT_INFO_1A, pName), p.portName);
        return;
    }
    packer.Text(offsetof(PORT_INFO_2A, pPortName), p.portName);
    packer.Text(offsetof(PORT_INFO_2A, pMonitorName), p.monitorName);
    packer.Text(offsetof(PORT_INFO_2A, pDescription), p.description);
    packer.Dword(offsetof(PORT_INFO_2A, fPortType), p.portType);
}

// Gives the fixed part of a printer record, and doubles as the list of levels GetPrinterAny
// accepts, 0 meaning unsupported. A level added here needs its case in PackPrinter as well.
size_t PrinterRecordSize(DWORD level)
{
    switch (level) {
    case 1: return sizeof(PRINTER_INFO_1A);
    case 2: return sizeof(PRINTER_INFO_2A);
    case 3: return sizeof(PRINTER_INFO_3);
    case 4: return sizeof(PRINTER_INFO_4A);
    case 7: return sizeof(PRINTER_INFO_7A);
    }
    return 0;
}

// Shared body of GetPrinterA and GetPrinterW: fetch the state from the engine, pack it as one
// record and let Deliver pass it to the caller's buffer. The flag for wide text goes both to the
// packer and to PackPrinter, which needs it for the DEVMODE.
BOOL GetPrinterAny(HANDLE hPrinter, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, bool wide)
{
    if (!needed)
        return Fail(ERROR_INVALID_PARAMETER);
    if (PrinterRecordSize(level) == 0)
        return Fail(ERROR_INVALID_LEVEL);
    QvPrinterState printer;
    if (DWORD rc = QvSpooler().GetPrinterInfo(Id(hPrinter), level, &printer); rc != ERROR_SUCCESS)
        return Fail(rc);
    QvInfoPacker packer(PrinterRecordSize(level), wide);
    PackPrinter(packer, level, printer, wide);
    // There is no record count to return for a single printer, hence the null last argument.
    return Deliver(packer, buffer, size, needed, nullptr);
}

// Shared body of EnumPrintersA and EnumPrintersW. The count is cleared before the level, the name
// and the engine are tried, so a failure at those steps leaves the caller with no records to walk.
// The flags go to the engine as given.
BOOL EnumPrintersAny(DWORD flags, const std::string& name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                     LPDWORD returned, bool wide)
{
    if (!needed || !returned)
        return Fail(ERROR_INVALID_PARAMETER);
    *returned = 0;
    // The levels are listed here instead of asking PrinterRecordSize, because that also knows 3
    // and 7, which can be read for one printer but not enumerated.
    if (level != 1 && level != 2 && level != 4)
        return Fail(ERROR_INVALID_LEVEL);
    if (!LocalServer(name))
        return Fail(ERROR_INVALID_NAME);
    std::vector<QvPrinterState> printers;
    if (DWORD rc = QvSpooler().EnumPrinterInfo(QvAccountName(), flags, &printers); rc != ERROR_SUCCESS)
        return Fail(rc);
    QvInfoPacker packer(PrinterRecordSize(level), wide);
    for (const QvPrinterState& printer : printers)
        PackPrinter(packer, level, printer, wide);
    return Deliver(packer, buffer, size, needed, returned);
}

// The same steps as EnumPrintersAny, for ports. The name is that of a server, not of a port, and
// one that LocalServer does not accept is refused with ERROR_INVALID_NAME.
BOOL EnumPortsAny(const std::string& name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned,
                  bool wide)
{
    if (!needed || !returned)
        return Fail(ERROR_INVALID_PARAMETER);
    *returned = 0;
    if (level != 1 && level != 2)
        return Fail(ERROR_INVALID_LEVEL);
    if (!LocalServer(name))
        return Fail(ERROR_INVALID_NAME);
    std::vector<QvPortState> ports;
    if (DWORD rc = QvSpooler().EnumPortInfo(QvAccountName(), &ports); rc != ERROR_SUCCESS)
        return Fail(rc);
    // The record size and PackPort's choice of fields both follow from the level; they have to
    // change together, or fields would be written past the end of a record.
    QvInfoPacker packer(level == 1 ? sizeof(PORT_INFO_1A) : sizeof(PORT_INFO_2A), wide);
    for (const QvPortState& port : ports)
        PackPort(packer, level, port);
    return Deliver(packer, buffer, size, needed, returned);
}

// Opens whatever object the name stands for; MonitorUi uses the same path for its ",XcvMonitor"
// and ",XcvPort" names. The account is given to the engine here, while later calls on the handle
// pass the handle's id alone.
BOOL OpenPrinterAny(const std::string& name, LPHANDLE handle, ACCESS_MASK desired)
{
    if (!handle)
        return Fail(ERROR_INVALID_PARAMETER);
    *handle = nullptr;
    // The engine knows handles by id; FromId and Id convert between that and the HANDLE the caller
    // holds. The caller's variable is nulled before the open, so a failed open leaves null there.
    QvSpoolHandle id = 0;
    if (DWORD rc = QvSpooler().Open(QvAccountName(), name, desired, &id); rc != ERROR_SUCCESS)
        return Fail(rc);
    *handle = FromId(id);
    return TRUE;
}

// A level 2 record of either form, with its descriptor made self-relative.
template <class Info, class Char>
DWORD ReadInfo2(const Info* info, QvPrinterState* printer)
{
    // The casts tie Info to Char: pairing a W record with char would not compile. They also choose
    // the overload of Narrow that fits the text.
    printer->printerName = Narrow(static_cast<const Char*>(info->pPrinterName));
    printer->shareName = Narrow(static_cast<const Char*>(info->pShareName));
    printer->portName = Narrow(static_cast<const Char*>(info->pPortName));
    printer->driverName = Narrow(static_cast<const Char*>(info->pDriverName));
    printer->comment = Narrow(static_cast<const Char*>(info->pComment));
    printer->location = Narrow(static_cast<const Char*>(info->pLocation));
    printer->sepFile = Narrow(static_cast<const Char*>(info->pSepFile));
    printer->printProcessor = Narrow(static_cast<const Char*>(info->pPrintProcessor));
    printer->datatype = Narrow(static_cast<const Char*>(info->pDatatype));
    printer->parameters = Narrow(static_cast<const Char*>(info->pParameters));
    // Status, cJobs and AveragePPM are not taken from the record, though PackPrinter reports them
    // at level 2.
    printer->attributes = info->Attributes;
    printer->priority = info->Priority;
    printer->defaultPriority = info->DefaultPriority;
    printer->startTime = info->StartTime;
    printer->untilTime = info->UntilTime;
    // A null DEVMODE or descriptor leaves the member empty, which is no error. An empty result
    // from a pointer that was given means the block could not be used, and each of the two has its
    // own error code.
    if (info->pDevMode) {
        // The character size tells the helper which DEVMODE form the caller passed, as the pointer
        // leads to a DEVMODEA or a DEVMODEW.
        printer->devMode = QvDevModeOfCaller(info->pDevMode, sizeof(Char) == sizeof(WCHAR));
        if (printer->devMode.empty())
            return ERROR_INVALID_PARAMETER;
    }
    if (info->pSecurityDescriptor) {
        printer->security = QvSelfRelativeSecurity(info->pSecurityDescriptor);
        if (printer->security.empty())
            return ERROR_INVALID_SECURITY_DESCR;
    }
    return ERROR_SUCCESS;
}

// Shared body of SetPrinterA and SetPrinterW. Level 0 carries a command and no record; the other
// levels carry a record and must have command 0. Just the members belonging to the level are
// filled, so the engine has to go by the level and not read the rest as wishes to clear them.
template <class Info2, class Char>
BOOL SetPrinterAny(HANDLE hPrinter, DWORD level, LPBYTE record, DWORD command)
{
    if (level == 0)
        return Result(QvSpooler().ControlPrinter(Id(hPrinter), command));
    if (command != 0)
        return Fail(ERROR_INVALID_PRINTER_COMMAND);
    QvPrinterState printer;
    if (level == 2) {
        if (!record)
            return Fail(ERROR_INVALID_PARAMETER);
        if (DWORD rc = ReadInfo2<Info2, Char>(reinterpret_cast<Info2*>(record), &printer); rc != ERROR_SUCCESS)
            return Fail(rc);
    } else if (level == 3) {
        // Levels 3 and 7 need no A and W variants here: the first holds only a descriptor, and of
        // the second only the numeric action is read.
        auto* info = reinterpret_cast<PRINTER_INFO_3*>(record);
        if (!info || !info->pSecurityDescriptor)
            return Fail(ERROR_INVALID_PARAMETER);
        printer.security = QvSelfRelativeSecurity(info->pSecurityDescriptor);
        if (printer.security.empty())
            return Fail(ERROR_INVALID_SECURITY_DESCR);
    } else if (level == 7) {
        // The engine hears only whether the printer is to be published.
        auto* info = reinterpret_cast<PRINTER_INFO_7A*>(record);
        if (!info)
            return Fail(ERROR_INVALID_PARAMETER);
        switch (info->dwAction) {
        // The three publishing actions come down to the same wish, so they all set the bit:
        // DSPRINT_UPDATE and DSPRINT_REPUBLISH reach the engine exactly as DSPRINT_PUBLISH does.
        // An action outside the four is refused instead of being taken as "unpublish".
        case DSPRINT_PUBLISH:
        case DSPRINT_UPDATE:
        case DSPRINT_REPUBLISH: printer.attributes = PRINTER_ATTRIBUTE_PUBLISHED; break;
        case DSPRINT_UNPUBLISH: printer.attributes = 0; break;
        default: return Fail(ERROR_INVALID_PARAMETER);
        }
    } else {
        return Fail(ERROR_INVALID_LEVEL);
    }
    return Result(QvSpooler().SetPrinterInfo(Id(hPrinter), level, printer));
}

// Shared body of AddPrinterA and AddPrinterW. It returns a handle, so each failure sets the last
// error itself and gives null. On success the caller owns an open handle to the new printer and
// ends it with ClosePrinter.
template <class Info2, class Char>
HANDLE AddPrinterAny(const std::string& server, DWORD level, LPBYTE record)
{
    if (!LocalServer(server)) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    if (level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return nullptr;
    }
    if (!record) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    QvPrinterState printer;
    DWORD rc = ReadInfo2<Info2, Char>(reinterpret_cast<Info2*>(record), &printer);
    QvSpoolHandle id = 0;
    // The engine is reached only when the whole record was read, so a bad DEVMODE or descriptor
    // creates no printer.
    if (rc == ERROR_SUCCESS)
        rc = QvSpooler().Add(QvAccountName(), printer, &id);
    if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return nullptr;
    }
    return FromId(id);
}

// Shared body of the four data readers. The result is the error code itself, and the last error is
// not set here. Key and value name are already UTF-8; the non-Ex callers pass an empty key.
DWORD GetDataAny(HANDLE hPrinter, const std::string& key, const std::string& value, LPDWORD type, LPBYTE data,
                 DWORD size, LPDWORD needed, bool wide)
{
    if (!needed)
        return ERROR_INVALID_PARAMETER;
    QvPrinterValue stored;
    if (DWORD rc = QvSpooler().GetData(Id(hPrinter), key, value, &stored); rc != ERROR_SUCCESS)
        return rc;
    // Converted before the size is reported, so that *needed counts the bytes this caller will
    // get: 3 stored bytes "abc" are 3 for the A form and 6 for the W form.
    if (wide && IsText(stored.type))
        stored.data = WideBytes(stored.data);
    if (type)
        *type = stored.type;
    *needed = (DWORD)stored.data.size();
    // Type and size are already written at this point, so a caller may ask with no buffer, get
    // ERROR_MORE_DATA and allocate. An empty value needs no buffer and succeeds even with a null
    // one.
    if (stored.data.size() > size || (!data && !stored.data.empty()))
        return ERROR_MORE_DATA;
    if (!stored.data.empty())
        std::memcpy(data, stored.data.data(), stored.data.size());
    return ERROR_SUCCESS;
}

// Shared body of the four data writers. Text from a W caller is turned into UTF-8 before it is
// stored, which is what GetDataAny relies on when it widens. A null pointer is accepted with size
// 0 and stores an empty value.
DWORD SetDataAny(HANDLE hPrinter, const std::string& key, const std::string& value, DWORD type, const BYTE* data,
                 DWORD size, bool wide)
{
    if (!data && size > 0)
        return ERROR_INVALID_PARAMETER;
    QvPrinterValue stored;
    stored.type = type;
    if (wide && IsText(type))
        stored.data = Utf8Bytes(data, size);
    else if (size > 0)
        stored.data.assign(data, data + size);
    return QvSpooler().SetData(Id(hPrinter), key, value, stored);
}

// Shared body of both GetDefaultPrinter forms, with the character type deduced from the buffer.
// The count is in characters and includes the terminator, both on input and on output.
template <class Char>
BOOL GetDefaultAny(Char* buffer, LPDWORD count)
{
    if (!count)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string name;
    if (DWORD rc = QvSpooler().GetDefault(QvAccountName(), &name); rc != ERROR_SUCCESS)
        return Fail(rc);
    std::basic_string<Char> text;
    // Must be decided at compile time: the branch not taken would assign a string of the wrong
    // character type and not compile.
    if constexpr (sizeof(Char) == 1)
        text = name;
    else
        text = Wide(name);
    // For a printer named "Lab" this is 4: the A form then copies 4 bytes and the W form 8.
    const DWORD needed = (DWORD)text.size() + 1;
    // A null buffer is treated as one that is too small, so a caller can learn the size first and
    // call again.
    if (!buffer || *count < needed) {
        *count = needed;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, text.c_str(), needed * sizeof(Char));
    *count = needed;
    return TRUE;
}

} // namespace

BOOL WINAPI OpenPrinterA(LPCSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault)
{
    // Of the defaults, the desired access is what gets used; without defaults 0 is passed and the
    // engine decides what that grants.
    return OpenPrinterAny(Narrow(pPrinterName), phPrinter, pDefault ? pDefault->DesiredAccess : 0);
}

BOOL WINAPI OpenPrinterW(LPCWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault)
{
    return OpenPrinterAny(Narrow(pPrinterName), phPrinter, pDefault ? pDefault->DesiredAccess : 0);
}

// The options only steer the caching of printers on other servers.
BOOL WINAPI OpenPrinter2A(LPCSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault,
                          PPRINTER_OPTIONSA pOptions)
{
    return OpenPrinterA(pPrinterName, phPrinter, pDefault);
}

BOOL WINAPI OpenPrinter2W(LPCWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault,
                          PPRINTER_OPTIONSW pOptions)
{
    return OpenPrinterW(pPrinterName, phPrinter, pDefault);
}

namespace {

// Programs look the extended open up in the system's "WINSPOOL.DRV" to learn
// whether the system has it.
struct ExportOpenPrinter2 {
    // The constructor of this file's one static object registers the function while the program's
    // static objects are being set up, so a lookup by name finds it afterwards without any call
    // from elsewhere. The object itself holds nothing.
    ExportOpenPrinter2() { QvAddBuiltinExport("winspool", "OpenPrinter2W", (FARPROC)(void (*)())&OpenPrinter2W); }
} g_exportOpenPrinter2;

} // namespace

BOOL WINAPI ClosePrinter(HANDLE hPrinter)
{
    // Also ends the Xcv handles that OpenPrinter gives, as MonitorUi does with its own.
    return Result(QvSpooler().Close(Id(hPrinter)));
}

BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetPrinterAny(hPrinter, Level, pPrinter, cbBuf, pcbNeeded, false);
}

BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetPrinterAny(hPrinter, Level, pPrinter, cbBuf, pcbNeeded, true);
}

BOOL WINAPI SetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command)
{
    return SetPrinterAny<PRINTER_INFO_2A, char>(hPrinter, Level, pPrinter, Command);
}

BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command)
{
    return SetPrinterAny<PRINTER_INFO_2W, WCHAR>(hPrinter, Level, pPrinter, Command);
}

BOOL WINAPI EnumPrintersA(DWORD Flags, LPCSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumPrintersAny(Flags, Narrow(Name), Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned, false);
}

BOOL WINAPI EnumPrintersW(DWORD Flags, LPCWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumPrintersAny(Flags, Narrow(Name), Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned, true);
}

HANDLE WINAPI AddPrinterA(LPCSTR pName, DWORD Level, LPBYTE pPrinter)
{
    return AddPrinterAny<PRINTER_INFO_2A, char>(Narrow(pName), Level, pPrinter);
}

HANDLE WINAPI AddPrinterW(LPCWSTR pName, DWORD Level, LPBYTE pPrinter)
{
    return AddPrinterAny<PRINTER_INFO_2W, WCHAR>(Narrow(pName), Level, pPrinter);
}

BOOL WINAPI DeletePrinter(HANDLE hPrinter)
{
    return Result(QvSpooler().Delete(Id(hPrinter)));
}

BOOL WINAPI EnumPortsA(LPCSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumPortsAny(Narrow(pName), Level, pPort, cbBuf, pcbNeeded, pcReturned, false);
}

BOOL WINAPI EnumPortsW(LPCWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumPortsAny(Narrow(pName), Level, pPort, cbBuf, pcbNeeded, pcReturned, true);
}

DWORD WINAPI GetPrinterDataA(HANDLE hPrinter, LPCSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded)
{
    // Checked before the call because the name becomes a std::string there, and building one from
    // a null pointer is undefined. The W forms keep the same rule so that both answer alike.
    if (!pValueName)
        return ERROR_INVALID_PARAMETER;
    return GetDataAny(hPrinter, {}, pValueName, pType, pData, nSize, pcbNeeded, false);
}

DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded)
{
    if (!pValueName)
        return ERROR_INVALID_PARAMETER;
    return GetDataAny(hPrinter, {}, Narrow(pValueName), pType, pData, nSize, pcbNeeded, true);
}

DWORD WINAPI GetPrinterDataExA(HANDLE hPrinter, LPCSTR pKeyName, LPCSTR pValueName, LPDWORD pType, LPBYTE pData,
                               DWORD nSize, LPDWORD pcbNeeded)
{
    // The Ex forms demand a key, whereas GetPrinterDataA and GetPrinterDataW send an empty one, so
    // the two families do not overlap. The order of the tests matters: the pointer is checked
    // before its first character is read.
    if (!pKeyName || !*pKeyName || !pValueName)
        return ERROR_INVALID_PARAMETER;
    return GetDataAny(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded, false);
}

DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                               DWORD nSize, LPDWORD pcbNeeded)
{
    if (!pKeyName || !*pKeyName || !pValueName)
        return ERROR_INVALID_PARAMETER;
    return GetDataAny(hPrinter, Narrow(pKeyName), Narrow(pValueName), pType, pData, nSize, pcbNeeded, true);
}

DWORD WINAPI SetPrinterDataA(HANDLE hPrinter, LPCSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData)
{
    if (!pValueName)
        return ERROR_INVALID_PARAMETER;
    return SetDataAny(hPrinter, {}, pValueName, Type, pData, cbData, false);
}

DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData)
{
    if (!pValueName)
        return ERROR_INVALID_PARAMETER;
    return SetDataAny(hPrinter, {}, Narrow(pValueName), Type, pData, cbData, true);
}

DWORD WINAPI SetPrinterDataExA(HANDLE hPrinter, LPCSTR pKeyName, LPCSTR pValueName, DWORD Type, LPBYTE pData,
                               DWORD cbData)
{
    if (!pKeyName || !*pKeyName || !pValueName)
        return ERROR_INVALID_PARAMETER;
    return SetDataAny(hPrinter, pKeyName, pValueName, Type, pData, cbData, false);
}

DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                               DWORD cbData)
{
    if (!pKeyName || !*pKeyName || !pValueName)
        return ERROR_INVALID_PARAMETER;
    return SetDataAny(hPrinter, Narrow(pKeyName), Narrow(pValueName), Type, pData, cbData, true);
}

DWORD WINAPI DeletePrinterDataA(HANDLE hPrinter, LPCSTR pValueName)
{
    // Like the non-Ex readers and writers, this works on the values under the empty key.
    if (!pValueName)
        return ERROR_INVALID_PARAMETER;
    return QvSpooler().DeleteData(Id(hPrinter), {}, pValueName);
}

DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPCWSTR pValueName)
{
    if (!pValueName)
        return ERROR_INVALID_PARAMETER;
    return QvSpooler().DeleteData(Id(hPrinter), {}, Narrow(pValueName));
}

BOOL WINAPI GetDefaultPrinterA(LPSTR pszBuffer, LPDWORD pcchBuffer)
{
    return GetDefaultAny(pszBuffer, pcchBuffer);
}

BOOL WINAPI GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer)
{
    return GetDefaultAny(pszBuffer, pcchBuffer);
}

BOOL WINAPI SetDefaultPrinterA(LPCSTR pszPrinter)
{
    return Result(QvSpooler().SetDefault(QvAccountName(), Narrow(pszPrinter)));
}

BOOL WINAPI SetDefaultPrinterW(LPCWSTR pszPrinter)
{
    return Result(QvSpooler().SetDefault(QvAccountName(), Narrow(pszPrinter)));
}

// ---------------------------------------------------------------- monitors, ports, Xcv, jobs

namespace {

// Both levels begin with pName, so the level 2 offset serves for level 1 too; the other two fields
// exist at level 2 alone and would lie outside the smaller record.
void PackMonitor(QvInfoPacker& packer, DWORD level, const QvMonitorState& m)
{
    packer.AddRecord();
    packer.Text(offsetof(MONITOR_INFO_2A, pName), m.name);
    if (level == 2) {
        packer.Text(offsetof(MONITOR_INFO_2A, pEnvironment), m.environment);
        packer.Text(offsetof(MONITOR_INFO_2A, pDLLName), m.dllName);
    }
}

BOOL EnumMonitorsAny(const std::string& name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                     LPDWORD returned, bool wide)
{
    if (!needed || !returned)
        return Fail(ERROR_INVALID_PARAMETER);
    *returned = 0;
    if (level != 1 && level != 2)
        return Fail(ERROR_INVALID_LEVEL);
    if (!LocalServer(name))
        return Fail(ERROR_INVALID_NAME);
    std::vector<QvMonitorState> monitors;
    if (DWORD rc = QvSpooler().EnumMonitorInfo(QvAccountName(), &monitors); rc != ERROR_SUCCESS)
        return Fail(rc);
    QvInfoPacker packer(level == 1 ? sizeof(MONITOR_INFO_1A) : sizeof(MONITOR_INFO_2A), wide);
    for (const QvMonitorState& monitor : monitors)
        PackMonitor(packer, level, monitor);
    return Deliver(packer, buffer, size, needed, returned);
}

// Shared body of AddMonitorA and AddMonitorW. Level 2 is required because it is the one that names
// the module to load along with the monitor.
template <class Info, class Char>
BOOL AddMonitorAny(const std::string& server, DWORD level, LPBYTE record)
{
    if (!LocalServer(server))
        return Fail(ERROR_INVALID_NAME);
    if (level != 2)
        return Fail(ERROR_INVALID_LEVEL);
    if (!record)
        return Fail(ERROR_INVALID_PARAMETER);
    auto* info = reinterpret_cast<Info*>(record);
    // Filled by position, so name, environment and module must stay in the order in which
    // QvMonitorState declares them.
    QvMonitorState monitor = {Narrow(static_cast<const Char*>(info->pName)),
                              Narrow(static_cast<const Char*>(info->pEnvironment)),
                              Narrow(static_cast<const Char*>(info->pDLLName))};
    return Result(QvSpooler().AddMonitorInfo(QvAccountName(), monitor));
}

// The monitor's UI module as its Xcv command "MonitorUI" names it, loaded in
// this process; null when the monitor names none.
PMONITORUI MonitorUi(const std::string& server, const std::string& xcvName)
{
    // A server goes in front with one backslash: "\\PC" and ",XcvPort LPT1:" give "\\PC\,XcvPort
    // LPT1:". Without a server the Xcv name stands alone.
    std::string name = server.empty() ? xcvName : server + "\\" + xcvName;
    // SERVER_ACCESS_ENUMERATE is all that is asked for, since the command just reads a name.
    // Asking for administrative access would be more than this query needs.
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, SERVER_ACCESS_ENUMERATE};
    HANDLE xcv = nullptr;
    if (!OpenPrinterA(name.c_str(), &xcv, &defaults))
        return nullptr;
    std::vector<BYTE> output;
    DWORD needed = 0, status = 0;
    // Asked with no room first, to learn the size. Two results come back: rc says whether the call
    // reached the monitor, and status is the monitor's own answer, so both have to be looked at.
    DWORD rc = QvSpooler().XcvCall(Id(xcv), "MonitorUI", {}, 0, &output, &needed, &status);
    // The second call is made only for the expected "too small" answer with a size between 1 and
    // 65535. Any other size leaves the status as an error, and the function ends with null below.
    if (rc == ERROR_SUCCESS && status == ERROR_INSUFFICIENT_BUFFER && needed > 0 && needed < 65536)
        rc = QvSpooler().XcvCall(Id(xcv), "MonitorUI", {}, needed, &output, &needed, &status);
    // Closed before the results are judged, so the handle is released on success and failure
    // alike.
    ClosePrinter(xcv);
    if (rc != ERROR_SUCCESS || status != ERROR_SUCCESS)
        return nullptr;
    // The answer is UTF-16 in a byte vector. It is copied into a string of whole characters, and
    // reading it through c_str() cuts the name at its first terminator, so padding after it does
    // no harm.
    std::u16string wide(output.size() / 2, u'\0');
    std::memcpy(wide.data(), output.data(), wide.size() * 2);
    std::string dll = Narrow(wide.c_str());
    HMODULE module = dll.empty() ? nullptr : LoadLibraryA(dll.c_str());
    if (!module)
        return nullptr;
    // The module stays loaded for the life of the process, as its entries may
    // hand back memory it owns.
    auto initialize = reinterpret_cast<PFN_INITIALIZEPRINTMONITORUI>(
        reinterpret_cast<void*>(GetProcAddress(module, "InitializePrintMonitorUI")));
    return initialize ? initialize() : nullptr;
}

// Which of the three port operations PortUiCall carries out. It decides the Xcv name that is
// opened, the entry of the UI table and the engine call used as fallback.
enum class PortCall { Add, Configure, Delete };

// Shared body of AddPort, ConfigurePort and DeletePort. It tries the monitor's UI module in this
// process first and falls back to the engine when there is no module or its table lacks the entry.
// When the entry exists its answer is final, and a failure or a cancelled dialog does not lead to
// the fallback.
BOOL PortUiCall(PortCall call, const std::string& server, HWND window, const std::string& name)
{
    if (!LocalServer(server))
        return Fail(ERROR_INVALID_NAME);
    if (name.empty())
        return Fail(ERROR_INVALID_PARAMETER);
    // For Add the name is the monitor's, as no port exists yet, so ",XcvMonitor Local Port" is
    // opened; for the other two it is the port's, as in ",XcvPort LPT1:".
    PMONITORUI ui = MonitorUi(server, (call == PortCall::Add ? ",XcvMonitor " : ",XcvPort ") + name);
    std::u16string wideServer = Wide(server), wideName = Wide(name);
    // The module gets null for an empty server name. The pointers lead into the two local strings,
    // which have to live until the module's call returns.
    const WCHAR* serverArg = server.empty() ? nullptr : wideServer.c_str();
    if (ui) {
        switch (call) {
        case PortCall::Add: {
            // AddPort has no way to hand the new port's name to its caller, so the name the module
            // allocated is freed here. Starting from null means there is nothing to free when the
            // module sets none.
            PWSTR added = nullptr;
            if (!ui->pfnAddPortUI)
                break;
            BOOL ok = ui->pfnAddPortUI(serverArg, window, wideName.c_str(), &added);
            if (added)
                GlobalFree(added);
            return ok;
        }
        case PortCall::Configure:
            if (ui->pfnConfigurePortUI)
                return ui->pfnConfigurePortUI(serverArg, window, wideName.c_str());
            break;
        case PortCall::Delete:
            if (ui->pfnDeletePortUI)
                return ui->pfnDeletePortUI(serverArg, window, wideName.c_str());
            break;
        }
    }
    // Without a UI module the monitor's own table gets the call.
    const std::string account = QvAccountName();
    // The window is not passed on, so what the engine runs here has no parent for a dialog.
    switch (call) {
    case PortCall::Add: return Result(QvSpooler().AddMonitorPort(account, name));
    case PortCall::Configure: return Result(QvSpooler().ConfigureMonitorPort(account, name));
    case PortCall::Delete: return Result(QvSpooler().DeleteMonitorPort(account, name));
    }
    // Reached only by a value outside the enum, as each of the three cases returns.
    return Fail(ERROR_INVALID_PARAMETER);
}

// Shared body of StartDocPrinterA and StartDocPrinterW. The result is the job's id, so 0 stands
// for failure with the reason in the last error.
template <class Doc, class Char>
DWORD StartDocAny(HANDLE printer, DWORD level, LPBYTE record)
{
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return 0;
    }
    if (!record) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto* info = reinterpret_cast<Doc*>(record);
    QvDocState doc;
    doc.document = Narrow(static_cast<const Char*>(info->pDocName));
    doc.outputFile = Narrow(static_cast<const Char*>(info->pOutputFile));
    doc.datatype = Narrow(static_cast<const Char*>(info->pDatatype));
    // The client's own name and session are recorded here, in the calling process, with the
    // machine in the "\\PC" form.
    doc.machineName = "\\\\" + QvComputerName();
    doc.sessionId = QvProcessSessionId();
    DWORD id = 0;
    if (DWORD rc = QvSpooler().StartDoc(Id(printer), doc, &id); rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return 0;
    }
    return id;
}

// Gives the fixed part of a job record, or 0 for an unsupported level. EnumJobsAny uses it as its
// level check; GetJobAny has a narrower one.
size_t JobRecordSize(DWORD level)
{
    switch (level) {
    case 1: return sizeof(JOB_INFO_1A);
    case 2: return sizeof(JOB_INFO_2A);
    case 3: return sizeof(JOB_INFO_3);
    }
    return 0;
}

// Writes a time as the SYSTEMTIME embedded in a job record. The structure is 8 WORDs and the
// packer takes DWORDs, so the words go in pairs.
void PutTime(QvInfoPacker& packer, size_t offset, const FILETIME& time)
{
    // Zeroed first, so a time that cannot be converted shows as all zeros and not as stray stack
    // bytes.
    SYSTEMTIME st = {};
    FileTimeToSystemTime(&time, &st);
    // The order is that of SYSTEMTIME's members, with the day of the week before the day, and must
    // stay so.
    const WORD parts[] = {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond,
                          st.wMilliseconds};
    for (size_t i = 0; i < 8; i += 2)
        packer.Dword(offset + i * 2, (DWORD)parts[i] | (DWORD)parts[i + 1] << 16);
}

// Adds one job record. The next job matters at level 3 alone, where records are linked by id; null
// marks the end of the list and is written as 0.
void PackJob(QvInfoPacker& packer, DWORD level, const QvJobState& j, const QvJobState* next)
{
    packer.AddRecord();
    if (level == 3) {
        packer.Dword(offsetof(JOB_INFO_3, JobId), j.jobId);
        packer.Dword(offsetof(JOB_INFO_3, NextJobId), next ? next->jobId : 0);
        return;
    }
    if (level == 1) {
        packer.Dword(offsetof(JOB_INFO_1A, JobId), j.jobId);
        packer.Text(offsetof(JOB_INFO_1A, pPrinterName), j.printerName);
        packer.Text(offsetof(JOB_INFO_1A, pMachineName), j.machineName);
        packer.Text(offsetof(JOB_INFO_1A, pUserName), j.userName);
        packer.Text(offsetof(JOB_INFO_1A, pDocument), j.document);
        packer.Text(offsetof(JOB_INFO_1A, pDatatype), j.datatype);
        // pStatus is written only when there is a text, so an empty text is not presented as a
        // status; the Status bits are reported either way.
        if (!j.statusText.empty())
            packer.Text(offsetof(JOB_INFO_1A, pStatus), j.statusText);
        packer.Dword(offsetof(JOB_INFO_1A, Status), j.status);
        packer.Dword(offsetof(JOB_INFO_1A, Priority), j.priority);
        packer.Dword(offsetof(JOB_INFO_1A, Position), j.position);
        packer.Dword(offsetof(JOB_INFO_1A, TotalPages), j.totalPages);
        packer.Dword(offsetof(JOB_INFO_1A, PagesPrinted), j.pagesPrinted);
        PutTime(packer, offsetof(JOB_INFO_1A, Submitted), j.submitted);
        return;
    }
    packer.Dword(offsetof(JOB_INFO_2A, JobId), j.jobId);
    packer.Text(offsetof(JOB_INFO_2A, pPrinterName), j.printerName);
    packer.Text(offsetof(JOB_INFO_2A, pMachineName), j.machineName);
    packer.Text(offsetof(JOB_INFO_2A, pUserName), j.userName);
    packer.Text(offsetof(JOB_INFO_2A, pDocument), j.document);
    packer.Text(offsetof(JOB_INFO_2A, pNotifyName), j.notifyName);
    packer.Text(offsetof(JOB_INFO_2A, pDatatype), j.datatype);
    packer.Text(offsetof(JOB_INFO_2A, pPrintProcessor), j.printProcessor);
    packer.Text(offsetof(JOB_INFO_2A, pParameters), j.parameters);
    packer.Text(offsetof(JOB_INFO_2A, pDriverName), j.driverName);
    if (!j.statusText.empty())
        packer.Text(offsetof(JOB_INFO_2A, pStatus), j.statusText);
    packer.Dword(offsetof(JOB_INFO_2A, Status), j.status);
    packer.Dword(offsetof(JOB_INFO_2A, Priority), j.priority);
    packer.Dword(offsetof(JOB_INFO_2A, Position), j.position);
    packer.Dword(offsetof(JOB_INFO_2A, StartTime), j.startTime);
    packer.Dword(offsetof(JOB_INFO_2A, UntilTime), j.untilTime);
    packer.Dword(offsetof(JOB_INFO_2A, TotalPages), j.totalPages);
    packer.Dword(offsetof(JOB_INFO_2A, Size), j.size);
    PutTime(packer, offsetof(JOB_INFO_2A, Submitted), j.submitted);
    packer.Dword(offsetof(JOB_INFO_2A, Time), j.time);
    packer.Dword(offsetof(JOB_INFO_2A, PagesPrinted), j.pagesPrinted);
}

BOOL GetJobAny(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, bool wide)
{
    if (!needed)
        return Fail(ERROR_INVALID_PARAMETER);
    // Level 3 is refused although JobRecordSize knows it: it links a job to the one after it, and
    // a single job is fetched here without its neighbours.
    if (level != 1 && level != 2)
        return Fail(ERROR_INVALID_LEVEL);
    QvJobState job;
    if (DWORD rc = QvSpooler().GetJobInfo(Id(printer), jobId, &job); rc != ERROR_SUCCESS)
        return Fail(rc);
    QvInfoPacker packer(JobRecordSize(level), wide);
    PackJob(packer, level, job, nullptr);
    return Deliver(packer, buffer, size, needed, nullptr);
}

// Shared body of EnumJobsA and EnumJobsW. The first position and the number of jobs go to the
// engine, which picks the range; what it returns is packed in that order.
BOOL EnumJobsAny(HANDLE printer, DWORD first, DWORD count, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                 LPDWORD returned, bool wide)
{
    if (!needed || !returned)
        return Fail(ERROR_INVALID_PARAMETER);
    *returned = 0;
    if (JobRecordSize(level) == 0)
        return Fail(ERROR_INVALID_LEVEL);
    std::vector<QvJobState> jobs;
    if (DWORD rc = QvSpooler().EnumJobInfo(Id(printer), first, count, &jobs); rc != ERROR_SUCCESS)
        return Fail(rc);
    QvInfoPacker packer(JobRecordSize(level), wide);
    // Each job is packed with the one after it: jobs 4, 7 and 9 get the next ids 7, 9 and 0 at
    // level 3. The link ends with this answer, so the last record says 0 even if the queue goes on
    // beyond the requested range.
    for (size_t i = 0; i < jobs.size(); ++i)
        PackJob(packer, level, jobs[i], i + 1 < jobs.size() ? &jobs[i + 1] : nullptr);
    return Deliver(packer, buffer, size, needed, returned);
}

// Carries out the job commands, which travel at level 0 without a record. SetJobA and SetJobW
// differ in nothing but their names for that reason, as there is no text to convert.
BOOL SetJobAny(HANDLE printer, DWORD jobId, DWORD level, DWORD command)
{
    if (level != 0)
        return Fail(ERROR_INVALID_LEVEL);
    return Result(QvSpooler().SetJobControl(Id(printer), jobId, command));
}

} // namespace

BOOL WINAPI AddMonitorA(LPCSTR pName, DWORD Level, LPBYTE pMonitors)
{
    return AddMonitorAny<MONITOR_INFO_2A, char>(Narrow(pName), Level, pMonitors);
}

BOOL WINAPI AddMonitorW(LPCWSTR pName, DWORD Level, LPBYTE pMonitors)
{
    return AddMonitorAny<MONITOR_INFO_2W, WCHAR>(Narrow(pName), Level, pMonitors);
}

BOOL WINAPI DeleteMonitorA(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pMonitorName)
{
    // The server name is checked here because it is not passed on: the engine gets the account,
    // the environment and the monitor's name.
    if (!LocalServer(Narrow(pName)))
        return Fail(ERROR_INVALID_NAME);
    return Result(QvSpooler().DeleteMonitorInfo(QvAccountName(), Narrow(pEnvironment), Narrow(pMonitorName)));
}

BOOL WINAPI DeleteMonitorW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pMonitorName)
{
    if (!LocalServer(Narrow(pName)))
        return Fail(ERROR_INVALID_NAME);
    return Result(QvSpooler().DeleteMonitorInfo(QvAccountName(), Narrow(pEnvironment), Narrow(pMonitorName)));
}

BOOL WINAPI EnumMonitorsA(LPCSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned)
{
    return EnumMonitorsAny(Narrow(pName), Level, pMonitor, cbBuf, pcbNeeded, pcReturned, false);
}

BOOL WINAPI EnumMonitorsW(LPCWSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned)
{
    return EnumMonitorsAny(Narrow(pName), Level, pMonitor, cbBuf, pcbNeeded, pcReturned, true);
}

BOOL WINAPI AddPortA(LPCSTR pName, HWND hWnd, LPCSTR pMonitorName)
{
    return PortUiCall(PortCall::Add, Narrow(pName), hWnd, Narrow(pMonitorName));
}

BOOL WINAPI AddPortW(LPCWSTR pName, HWND hWnd, LPCWSTR pMonitorName)
{
    return PortUiCall(PortCall::Add, Narrow(pName), hWnd, Narrow(pMonitorName));
}

BOOL WINAPI ConfigurePortA(LPCSTR pName, HWND hWnd, LPCSTR pPortName)
{
    return PortUiCall(PortCall::Configure, Narrow(pName), hWnd, Narrow(pPortName));
}

BOOL WINAPI ConfigurePortW(LPCWSTR pName, HWND hWnd, LPCWSTR pPortName)
{
    return PortUiCall(PortCall::Configure, Narrow(pName), hWnd, Narrow(pPortName));
}

BOOL WINAPI DeletePortA(LPCSTR pName, HWND hWnd, LPCSTR pPortName)
{
    return PortUiCall(PortCall::Delete, Narrow(pName), hWnd, Narrow(pPortName));
}

BOOL WINAPI DeletePortW(LPCWSTR pName, HWND hWnd, LPCWSTR pPortName)
{
    return PortUiCall(PortCall::Delete, Narrow(pName), hWnd, Narrow(pPortName));
}

// Adds a port by name without any user interface, so it goes straight to the engine and not
// through PortUiCall. The port's name comes from the level 1 record, and the monitor is named
// separately.
BOOL WINAPI AddPortExA(LPCSTR pName, DWORD Level, LPBYTE lpBuffer, LPCSTR lpMonitorName)
{
    if (!LocalServer(Narrow(pName)))
        return Fail(ERROR_INVALID_NAME);
    if (Level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    if (!lpBuffer)
        return Fail(ERROR_INVALID_PARAMETER);
    return Result(QvSpooler().AddMonitorPortEx(QvAccountName(), Narrow(reinterpret_cast<PORT_INFO_1A*>(lpBuffer)->pName),
                                               Narrow(lpMonitorName)));
}

BOOL WINAPI AddPortExW(LPCWSTR pName, DWORD Level, LPBYTE lpBuffer, LPCWSTR lpMonitorName)
{
    if (!LocalServer(Narrow(pName)))
        return Fail(ERROR_INVALID_NAME);
    if (Level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    if (!lpBuffer)
        return Fail(ERROR_INVALID_PARAMETER);
    // Same as the A form except for the record type, which makes Narrow take the port's name as
    // UTF-16.
    return Result(QvSpooler().AddMonitorPortEx(QvAccountName(), Narrow(reinterpret_cast<PORT_INFO_1W*>(lpBuffer)->pName),
                                               Narrow(lpMonitorName)));
}

// Sends a command to a monitor. TRUE means that the call went through; whether the monitor carried
// the command out is in *pdwStatus, and a caller has to check both, as MonitorUi does. The outputs
// are written only when the call went through.
BOOL WINAPI XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
                     DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus)
{
    // A null buffer is accepted with size 0, which is how a caller asks for the needed size or
    // sends a command without input.
    if (!pszDataName || !pcbOutputNeeded || !pdwStatus || (!pOutputData && cbOutputData > 0)
        || (!pInputData && cbInputData > 0))
        return Fail(ERROR_INVALID_PARAMETER);
    std::vector<BYTE> input(pInputData, pInputData + cbInputData), output;
    DWORD needed = 0, status = 0;
    if (DWORD rc = QvSpooler().XcvCall(Id(hXcv), Narrow(pszDataName), input, cbOutputData, &output, &needed, &status);
        rc != ERROR_SUCCESS)
        return Fail(rc);
    // Copies no more than the smaller of the caller's room and the bytes that came back. With room
    // for 100 bytes and an answer of 40, the remaining 60 stay as they were.
    if (cbOutputData > 0)
        std::memcpy(pOutputData, output.data(), std::min<size_t>(cbOutputData, output.size()));
    *pcbOutputNeeded = needed;
    *pdwStatus = status;
    return TRUE;
}

DWORD WINAPI StartDocPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo)
{
    // The document belongs to the printer handle from here on: the page, write, end and abort
    // calls below pass that handle and no job id.
    return StartDocAny<DOC_INFO_1A, char>(hPrinter, Level, pDocInfo);
}

DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo)
{
    return StartDocAny<DOC_INFO_1W, WCHAR>(hPrinter, Level, pDocInfo);
}

BOOL WINAPI StartPagePrinter(HANDLE hPrinter)
{
    return Result(QvSpooler().StartPage(Id(hPrinter)));
}

BOOL WINAPI EndPagePrinter(HANDLE hPrinter)
{
    return Result(QvSpooler().EndPage(Id(hPrinter)));
}

BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten)
{
    // The count of written bytes is required, as it is how the engine tells a caller about a
    // partial write. A write of 0 bytes may come with a null buffer.
    if (!pcWritten || (!pBuf && cbBuf > 0))
        return Fail(ERROR_INVALID_PARAMETER);
    return Result(QvSpooler().Write(Id(hPrinter), pBuf, cbBuf, pcWritten));
}

BOOL WINAPI EndDocPrinter(HANDLE hPrinter)
{
    return Result(QvSpooler().EndDoc(Id(hPrinter)));
}

BOOL WINAPI AbortPrinter(HANDLE hPrinter)
{
    return Result(QvSpooler().Abort(Id(hPrinter)));
}

BOOL WINAPI GetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetJobAny(hPrinter, JobId, Level, pJob, cbBuf, pcbNeeded, false);
}

BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetJobAny(hPrinter, JobId, Level, pJob, cbBuf, pcbNeeded, true);
}

BOOL WINAPI EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                      LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumJobsAny(hPrinter, FirstJob, NoJobs, Level, pJob, cbBuf, pcbNeeded, pcReturned, false);
}

BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                      LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumJobsAny(hPrinter, FirstJob, NoJobs, Level, pJob, cbBuf, pcbNeeded, pcReturned, true);
}

BOOL WINAPI SetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command)
{
    // The record pointer is not used: with level 0 the command and the job's id say everything.
    return SetJobAny(hPrinter, JobId, Level, Command);
}

BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command)
{
    return SetJobAny(hPrinter, JobId, Level, Command);
}
