// The winspool client API over the spooler engine: argument checks, A and W
// text, and the packing of records into the caller's buffer.
#include "platform/spooler/WinSpool.h"

#include <cctype>
#include <cstring>

#include "platform/spooler/internal/InfoPacker.h"
#include "platform/spooler/internal/PrinterAccess.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Machine.h"

namespace {

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL Result(DWORD error)
{
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

QvSpoolHandle Id(HANDLE handle)
{
    return (QvSpoolHandle)(uintptr_t)handle;
}

HANDLE FromId(QvSpoolHandle id)
{
    return (HANDLE)(uintptr_t)id;
}

std::string Narrow(const char* text)
{
    return text ? std::string(text) : std::string();
}

std::string Narrow(const WCHAR* text)
{
    if (!text || !*text)
        return {};
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(bytes > 0 ? bytes : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), bytes, nullptr, nullptr);
    result.resize(result.size() - 1);
    return result;
}

std::u16string Wide(const std::string& text)
{
    if (text.empty())
        return {};
    int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::u16string result(units, u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), result.data(), units);
    return result;
}

// A server name of the caller: none, or this computer's.
bool LocalServer(const std::string& name)
{
    if (name.empty())
        return true;
    if (name.compare(0, 2, "\\\\") != 0)
        return false;
    std::string computer = QvComputerName();
    std::string given = name.substr(2);
    if (given.size() != computer.size())
        return false;
    for (size_t i = 0; i < given.size(); ++i)
        if (std::toupper((unsigned char)given[i]) != std::toupper((unsigned char)computer[i]))
            return false;
    return true;
}

bool IsText(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Text values travel as UTF-16 in the W forms and are kept as UTF-8.
std::vector<BYTE> WideBytes(const std::vector<BYTE>& utf8)
{
    std::u16string wide = Wide(std::string(utf8.begin(), utf8.end()));
    std::vector<BYTE> bytes(wide.size() * sizeof(WCHAR));
    std::memcpy(bytes.data(), wide.data(), bytes.size());
    return bytes;
}

std::vector<BYTE> Utf8Bytes(const BYTE* data, DWORD size)
{
    std::u16string wide(size / sizeof(WCHAR), u'\0');
    std::memcpy(wide.data(), data, wide.size() * sizeof(WCHAR));
    std::string utf8;
    if (!wide.empty()) {
        int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
        utf8.resize(bytes);
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), utf8.data(), bytes, nullptr, nullptr);
    }
    return std::vector<BYTE>(utf8.begin(), utf8.end());
}

void PackPrinter(QvInfoPacker& packer, DWORD level, const QvPrinterState& p)
{
    packer.AddRecord();
    switch (level) {
    case 1:
        packer.Dword(offsetof(PRINTER_INFO_1A, Flags), PRINTER_ENUM_ICON8);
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
        packer.Dword(offsetof(PRINTER_INFO_7A, dwAction), DSPRINT_UNPUBLISH);
        break;
    }
}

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

// The caller's buffer gets the records, or the size they need.
BOOL Deliver(const QvInfoPacker& packer, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    *needed = packer.Needed();
    if (!buffer && size > 0)
        return Fail(ERROR_INVALID_USER_BUFFER);
    if (size < *needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (*needed > 0 && !packer.Write(buffer, size)) {
        // Only a buffer that is not aligned as malloc aligns gets here.
        *needed = size + 8;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (returned)
        *returned = packer.Count();
    return TRUE;
}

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
    PackPrinter(packer, level, printer);
    return Deliver(packer, buffer, size, needed, nullptr);
}

BOOL EnumPrintersAny(DWORD flags, const std::string& name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                     LPDWORD returned, bool wide)
{
    if (!needed || !returned)
        return Fail(ERROR_INVALID_PARAMETER);
    *returned = 0;
    if (level != 1 && level != 2 && level != 4)
        return Fail(ERROR_INVALID_LEVEL);
    if (!LocalServer(name))
        return Fail(ERROR_INVALID_NAME);
    std::vector<QvPrinterState> printers;
    if (DWORD rc = QvSpooler().EnumPrinterInfo(QvAccountName(), flags, &printers); rc != ERROR_SUCCESS)
        return Fail(rc);
    QvInfoPacker packer(PrinterRecordSize(level), wide);
    for (const QvPrinterState& printer : printers)
        PackPrinter(packer, level, printer);
    return Deliver(packer, buffer, size, needed, returned);
}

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
    QvInfoPacker packer(level == 1 ? sizeof(PORT_INFO_1A) : sizeof(PORT_INFO_2A), wide);
    for (const QvPortState& port : ports)
        PackPort(packer, level, port);
    return Deliver(packer, buffer, size, needed, returned);
}

BOOL OpenPrinterAny(const std::string& name, LPHANDLE handle, ACCESS_MASK desired)
{
    if (!handle)
        return Fail(ERROR_INVALID_PARAMETER);
    *handle = nullptr;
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
    printer->attributes = info->Attributes;
    printer->priority = info->Priority;
    printer->defaultPriority = info->DefaultPriority;
    printer->startTime = info->StartTime;
    printer->untilTime = info->UntilTime;
    if (info->pSecurityDescriptor) {
        printer->security = QvSelfRelativeSecurity(info->pSecurityDescriptor);
        if (printer->security.empty())
            return ERROR_INVALID_SECURITY_DESCR;
    }
    return ERROR_SUCCESS;
}

template <class Info2, class Char>
BOOL SetPrinterAny(HANDLE hPrinter, DWORD level, LPBYTE record, DWORD command)
{
    if (command != 0)
        return Fail(ERROR_INVALID_PRINTER_COMMAND);
    QvPrinterState printer;
    if (level == 2) {
        if (!record)
            return Fail(ERROR_INVALID_PARAMETER);
        if (DWORD rc = ReadInfo2<Info2, Char>(reinterpret_cast<Info2*>(record), &printer); rc != ERROR_SUCCESS)
            return Fail(rc);
    } else if (level == 3) {
        auto* info = reinterpret_cast<PRINTER_INFO_3*>(record);
        if (!info || !info->pSecurityDescriptor)
            return Fail(ERROR_INVALID_PARAMETER);
        printer.security = QvSelfRelativeSecurity(info->pSecurityDescriptor);
        if (printer.security.empty())
            return Fail(ERROR_INVALID_SECURITY_DESCR);
    } else {
        return Fail(ERROR_INVALID_LEVEL);
    }
    return Result(QvSpooler().SetPrinterInfo(Id(hPrinter), level, printer));
}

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
    if (rc == ERROR_SUCCESS)
        rc = QvSpooler().Add(QvAccountName(), printer, &id);
    if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return nullptr;
    }
    return FromId(id);
}

DWORD GetDataAny(HANDLE hPrinter, const std::string& key, const std::string& value, LPDWORD type, LPBYTE data,
                 DWORD size, LPDWORD needed, bool wide)
{
    if (!needed)
        return ERROR_INVALID_PARAMETER;
    QvPrinterValue stored;
    if (DWORD rc = QvSpooler().GetData(Id(hPrinter), key, value, &stored); rc != ERROR_SUCCESS)
        return rc;
    if (wide && IsText(stored.type))
        stored.data = WideBytes(stored.data);
    if (type)
        *type = stored.type;
    *needed = (DWORD)stored.data.size();
    if (stored.data.size() > size || (!data && !stored.data.empty()))
        return ERROR_MORE_DATA;
    if (!stored.data.empty())
        std::memcpy(data, stored.data.data(), stored.data.size());
    return ERROR_SUCCESS;
}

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

template <class Char>
BOOL GetDefaultAny(Char* buffer, LPDWORD count)
{
    if (!count)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string name;
    if (DWORD rc = QvSpooler().GetDefault(QvAccountName(), &name); rc != ERROR_SUCCESS)
        return Fail(rc);
    std::basic_string<Char> text;
    if constexpr (sizeof(Char) == 1)
        text = name;
    else
        text = Wide(name);
    const DWORD needed = (DWORD)text.size() + 1;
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

BOOL WINAPI ClosePrinter(HANDLE hPrinter)
{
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
