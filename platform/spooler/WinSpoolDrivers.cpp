// The winspool client calls of printer drivers, print processors and forms:
// the caller's records read into the engine's plain values, and the engine's
// answers packed into the caller's buffer.
#include <cstring>

#include "platform/spooler/WinSpool.h"
#include "platform/spooler/internal/ClientCalls.h"
#include "platform/spooler/internal/InfoPacker.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/win32/Machine.h"

using namespace QvClient;

namespace {

// The A structures serve both text forms, since a string pointer takes the same room in either. 0
// marks a level that is not supported, such as 4 or 5, and callers turn it into
// ERROR_INVALID_LEVEL.
size_t DriverRecordSize(DWORD level)
{
    switch (level) {
    case 1: return sizeof(DRIVER_INFO_1A);
    case 2: return sizeof(DRIVER_INFO_2A);
    case 3: return sizeof(DRIVER_INFO_3A);
    case 6: return sizeof(DRIVER_INFO_6A);
    }
    return 0;
}

// Adds one record and fills it field by field. Levels 2 and 3 are leading parts of the level 6
// structure, so offsets of DRIVER_INFO_6A fit all three. The level must be one that
// DriverRecordSize knows, as the packer's record size was taken from it.
void PackDriver(QvInfoPacker& packer, DWORD level, const QvDriverState& d)
{
    packer.AddRecord();
    // Level 1 needs its own offset: its name is the first field, where the higher levels have
    // cVersion.
    if (level == 1) {
        packer.Text(offsetof(DRIVER_INFO_1A, pName), d.name);
        return;
    }
    packer.Dword(offsetof(DRIVER_INFO_6A, cVersion), d.version);
    packer.Text(offsetof(DRIVER_INFO_6A, pName), d.name);
    packer.Text(offsetof(DRIVER_INFO_6A, pEnvironment), d.environment);
    packer.Text(offsetof(DRIVER_INFO_6A, pDriverPath), d.driverPath);
    packer.Text(offsetof(DRIVER_INFO_6A, pDataFile), d.dataFile);
    packer.Text(offsetof(DRIVER_INFO_6A, pConfigFile), d.configFile);
    // DRIVER_INFO_2 ends with pConfigFile. Writing further fields would go past the record size
    // the packer was made with.
    if (level == 2)
        return;
    packer.Text(offsetof(DRIVER_INFO_6A, pHelpFile), d.helpFile);
    packer.TextList(offsetof(DRIVER_INFO_6A, pDependentFiles), d.dependentFiles);
    packer.Text(offsetof(DRIVER_INFO_6A, pMonitorName), d.monitorName);
    packer.Text(offsetof(DRIVER_INFO_6A, pDefaultDataType), d.defaultDatatype);
    // DRIVER_INFO_3 ends with pDefaultDataType, so the same limit applies here.
    if (level == 3)
        return;
    packer.TextList(offsetof(DRIVER_INFO_6A, pszzPreviousNames), d.previousNames);
    // A FILETIME is a pair of DWORDs, low half first, so it is written as two fields and not as
    // one Qword.
    packer.Dword(offsetof(DRIVER_INFO_6A, ftDriverDate.dwLowDateTime), d.driverDate.dwLowDateTime);
    packer.Dword(offsetof(DRIVER_INFO_6A, ftDriverDate.dwHighDateTime), d.driverDate.dwHighDateTime);
    packer.Qword(offsetof(DRIVER_INFO_6A, dwlDriverVersion), d.driverVersion);
    packer.Text(offsetof(DRIVER_INFO_6A, pszMfgName), d.manufacturer);
    packer.Text(offsetof(DRIVER_INFO_6A, pszOEMUrl), d.oemUrl);
    packer.Text(offsetof(DRIVER_INFO_6A, pszHardwareID), d.hardwareId);
    packer.Text(offsetof(DRIVER_INFO_6A, pszProvider), d.provider);
}

// Splits a list of texts that each end in a zero, with one more zero after the last. The
// characters a, 0, b, c, 0, 0 give "a" and "bc". A null pointer or a list that starts with a zero
// gives an empty vector. An empty text cannot stand inside such a list, because its zero would end
// it.
template <class Char>
std::vector<std::string> NarrowList(const Char* list)
{
    std::vector<std::string> texts;
    if (!list)
        return texts;
    while (*list) {
        texts.push_back(Narrow(list));
        // Runs to the zero of the text just taken; the step after it moves to the next text or to
        // the closing zero.
        while (*list)
            ++list;
        ++list;
    }
    return texts;
}

// A level 2, 3 or 6 record of either form; each level reads only its own
// fields, as the caller's record may be no larger.
template <class Info6, class Char>
void ReadDriverInfo(DWORD level, const BYTE* record, QvDriverState* driver)
{
    // The record is viewed as level 6 whatever its level, which holds only while the returns below
    // stop before fields that a shorter record lacks.
    const Info6* info = reinterpret_cast<const Info6*>(record);
    driver->version = info->cVersion;
    // The static_cast ties Info6 to Char: pairing the W structure with char would not compile, so
    // wide text cannot be read as narrow by mistake.
    driver->name = Narrow(static_cast<const Char*>(info->pName));
    driver->environment = Narrow(static_cast<const Char*>(info->pEnvironment));
    driver->driverPath = Narrow(static_cast<const Char*>(info->pDriverPath));
    driver->dataFile = Narrow(static_cast<const Char*>(info->pDataFile));
    driver->configFile = Narrow(static_cast<const Char*>(info->pConfigFile));
    // The remaining fields of driver keep the values they were constructed with.
    if (level == 2)
        return;
    driver->helpFile = Narrow(static_cast<const Char*>(info->pHelpFile));
    driver->dependentFiles = NarrowList<Char>(info->pDependentFiles);
    driver->monitorName = Narrow(static_cast<const Char*>(info->pMonitorName));
    driver->defaultDatatype = Narrow(static_cast<const Char*>(info->pDefaultDataType));
    if (level == 3)
        return;
    driver->previousNames = NarrowList<Char>(info->pszzPreviousNames);
    driver->driverDate = info->ftDriverDate;
    driver->driverVersion = info->dwlDriverVersion;
    driver->manufacturer = Narrow(static_cast<const Char*>(info->pszMfgName));
    driver->oemUrl = Narrow(static_cast<const Char*>(info->pszOEMUrl));
    driver->hardwareId = Narrow(static_cast<const Char*>(info->pszHardwareID));
    driver->provider = Narrow(static_cast<const Char*>(info->pszProvider));
}

// The common body of the four AddPrinterDriver entries. It checks server, level and record in that
// order, copies the record into a QvDriverState and hands that to the engine with the copy flags.
template <class Info6, class Char>
BOOL AddDriverAny(const std::string& server, DWORD level, LPBYTE record, DWORD copyFlags)
{
    if (!LocalServer(server))
        return Fail(ERROR_INVALID_NAME);
    // ReadDriverInfo does no check of its own and reads a full level 6 record for anything but 2
    // and 3, so other levels must be stopped here. Level 1 is refused although it can be queried,
    // as it carries nothing but a name.
    if (level != 2 && level != 3 && level != 6)
        return Fail(ERROR_INVALID_LEVEL);
    if (!record)
        return Fail(ERROR_INVALID_PARAMETER);
    QvDriverState driver;
    ReadDriverInfo<Info6, Char>(level, record, &driver);
    return Result(QvSpooler().AddDriverInfo(QvAccountName(), driver, copyFlags));
}

// Looks up one driver through the printer handle and packs it as a single record. The engine is
// asked only after needed and level have passed, and wide decides the form of the packed texts.
BOOL GetDriverAny(HANDLE printer, const std::string& environment, DWORD level, LPBYTE buffer, DWORD size,
                  LPDWORD needed, bool wide)
{
    if (!needed)
        return Fail(ERROR_INVALID_PARAMETER);
    if (DriverRecordSize(level) == 0)
        return Fail(ERROR_INVALID_LEVEL);
    QvDriverState driver;
    if (DWORD rc = QvSpooler().GetDriverInfo(Id(printer), environment, &driver); rc != ERROR_SUCCESS)
        return Fail(rc);
    QvInfoPacker packer(DriverRecordSize(level), wide);
    PackDriver(packer, level, driver);
    // One record has no count to report, hence the null in place of returned.
    return Deliver(packer, buffer, size, needed, nullptr);
}

BOOL EnumDriversAny(const std::string& server, const std::string& environment, DWORD level, LPBYTE buffer,
                    DWORD size, LPDWORD needed, LPDWORD returned, bool wide)
{
    // Both pointers are checked before anything is written. The count is then zeroed, so the
    // failures returned below leave the caller with 0 records and not an old number.
    if (!needed || !returned)
        return Fail(ERROR_INVALID_PARAMETER);
    *returned = 0;
    if (DriverRecordSize(level) == 0)
        return Fail(ERROR_INVALID_LEVEL);
    if (!LocalServer(server))
        return Fail(ERROR_INVALID_NAME);
    // The whole list is fetched before packing starts, so an engine error never leaves a partly
    // filled buffer.
    std::vector<QvDriverState> drivers;
    if (DWORD rc = QvSpooler().EnumDriverInfo(QvAccountName(), environment, &drivers); rc != ERROR_SUCCESS)
        return Fail(rc);
    QvInfoPacker packer(DriverRecordSize(level), wide);
    // Each driver becomes one record of the same level, in the order the engine gave. With no
    // drivers the packer goes to Deliver without records.
    for (const QvDriverState& driver : drivers)
        PackDriver(packer, level, driver);
    return Deliver(packer, buffer, size, needed, returned);
}

// Serves the plain and the Ex deletions; the plain ones pass 0 for both flags and version.
BOOL DeleteDriverAny(const std::string& server, const std::string& environment, const std::string& name,
                     DWORD deleteFlags, DWORD version)
{
    if (!LocalServer(server))
        return Fail(ERROR_INVALID_NAME);
    return Result(QvSpooler().DeleteDriverInfo(QvAccountName(), environment, name, deleteFlags, version));
}

// Chooses the engine query in GetDirectoryAny, so that both kinds of directory share the same
// checks and the same copying.
enum class Directory { Driver, PrintProcessor };

// A directory as level 1 gives it: the text with its zero, sized in bytes.
template <class Char>
BOOL GetDirectoryAny(Directory which, const std::string& server, const std::string& environment, DWORD level,
                     LPBYTE buffer, DWORD size, LPDWORD needed)
{
    // needed is the one output this function cannot do without; buffer may be null, which is how a
    // caller asks for the size.
    if (!needed)
        return Fail(ERROR_INVALID_PARAMETER);
    if (level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    if (!LocalServer(server))
        return Fail(ERROR_INVALID_NAME);
    std::string path;
    QvSpoolerEngine& engine = QvSpooler();
    // Both queries take the same arguments and fill the same path, so everything after this line
    // is common to them.
    DWORD rc = which == Directory::Driver ? engine.GetDriverDirectory(QvAccountName(), environment, &path)
                                          : engine.GetProcessorDirectory(QvAccountName(), environment, &path);
    if (rc != ERROR_SUCCESS)
        return Fail(rc);
    std::basic_string<Char> text;
    // The choice is made at compile time. A plain if would have to compile both assignments for
    // each Char, and a narrow string cannot be assigned to a wide one.
    if constexpr (sizeof(Char) == 1)
        text = path;
    else
        text = Wide(path);
    *needed = (DWORD)((text.size() + 1) * sizeof(Char));
    // The size is stored before this check, so a caller that passes null or too little room learns
    // it from the failed call. A path of 20 characters needs 21 bytes in the A form and 42 in the
    // W form, where a character takes two bytes.
    if (!buffer || size < *needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    // The length already includes the closing zero, which c_str() supplies after the text.
    std::memcpy(buffer, text.c_str(), *needed);
    return TRUE;
}

// Print processors and data types share the one-name record.
BOOL DeliverNames(const std::vector<std::string>& names, LPBYTE buffer, DWORD size, LPDWORD needed,
                  LPDWORD returned, bool wide)
{
    // The record is a single pointer in both text forms, so the A structure gives the size for
    // wide callers too.
    QvInfoPacker packer(sizeof(PRINTPROCESSOR_INFO_1A), wide);
    // One record for each name, in the given order; duplicates are kept.
    for (const std::string& name : names) {
        packer.AddRecord();
        packer.Text(offsetof(PRINTPROCESSOR_INFO_1A, pName), name);
    }
    return Deliver(packer, buffer, size, needed, returned);
}

// Lists print processors at level 1, the one level accepted. The checks follow the order of
// EnumDriversAny: pointers, level, then server.
BOOL EnumProcessorsAny(const std::string& server, const std::string& environment, DWORD level, LPBYTE buffer,
                       DWORD size, LPDWORD needed, LPDWORD returned, bool wide)
{
    if (!needed || !returned)
        return Fail(ERROR_INVALID_PARAMETER);
    *returned = 0;
    if (level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    if (!LocalServer(server))
        return Fail(ERROR_INVALID_NAME);
    std::vector<QvPrintProcessorState> processors;
    if (DWORD rc = QvSpooler().EnumPrintProcessorInfo(QvAccountName(), environment, &processors);
        rc != ERROR_SUCCESS)
        return Fail(rc);
    // The record has room for a name alone, so the other members of each processor are dropped
    // before packing.
    std::vector<std::string> names;
    for (const QvPrintProcessorState& processor : processors)
        names.push_back(processor.name);
    return DeliverNames(names, buffer, size, needed, returned, wide);
}

// Works like EnumProcessorsAny, except that the second text is a print processor's name and not an
// environment. The engine returns plain names, so they go to DeliverNames as they are.
BOOL EnumDatatypesAny(const std::string& server, const std::string& processor, DWORD level, LPBYTE buffer,
                      DWORD size, LPDWORD needed, LPDWORD returned, bool wide)
{
    if (!needed || !returned)
        return Fail(ERROR_INVALID_PARAMETER);
    *returned = 0;
    if (level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    if (!LocalServer(server))
        return Fail(ERROR_INVALID_NAME);
    std::vector<std::string> datatypes;
    // The processor's name is passed on unchecked here; an error from the engine becomes the last
    // error.
    if (DWORD rc = QvSpooler().EnumDatatypeInfo(QvAccountName(), processor, &datatypes); rc != ERROR_SUCCESS)
        return Fail(rc);
    return DeliverNames(datatypes, buffer, size, needed, returned, wide);
}

BOOL AddProcessorAny(const std::string& server, const std::string& environment, const std::string& path,
                     const std::string& name)
{
    if (!LocalServer(server))
        return Fail(ERROR_INVALID_NAME);
    // The members are filled by position: name, environment, path. That differs from the order of
    // this function's parameters, and as all three are strings, a swap would still compile.
    return Result(QvSpooler().AddPrintProcessorInfo(QvAccountName(), {name, environment, path}));
}

// The processor is identified by environment and name together; its path is not needed for
// removal.
BOOL DeleteProcessorAny(const std::string& server, const std::string& environment, const std::string& name)
{
    if (!LocalServer(server))
        return Fail(ERROR_INVALID_NAME);
    return Result(QvSpooler().DeletePrintProcessorInfo(QvAccountName(), environment, name));
}

// Adds one FORM_INFO_1 record, used for a single form and for a list alike. The layout is the same
// for A and W callers; only the text behind pName differs.
void PackForm(QvInfoPacker& packer, const QvFormState& f)
{
    packer.AddRecord();
    packer.Dword(offsetof(FORM_INFO_1A, Flags), f.flags);
    packer.Text(offsetof(FORM_INFO_1A, pName), f.name);
    // The packer takes DWORDs while the structure holds signed LONGs. The cast keeps the bits, so
    // a value of -1 is stored as 0xFFFFFFFF and reads as -1 again in the caller's record.
    packer.Dword(offsetof(FORM_INFO_1A, Size.cx), (DWORD)f.width);
    packer.Dword(offsetof(FORM_INFO_1A, Size.cy), (DWORD)f.height);
    packer.Dword(offsetof(FORM_INFO_1A, ImageableArea.left), (DWORD)f.left);
    packer.Dword(offsetof(FORM_INFO_1A, ImageableArea.top), (DWORD)f.top);
    packer.Dword(offsetof(FORM_INFO_1A, ImageableArea.right), (DWORD)f.right);
    packer.Dword(offsetof(FORM_INFO_1A, ImageableArea.bottom), (DWORD)f.bottom);
}

// Forms are reached through a printer handle and not a server name, so there is no LocalServer
// check as in the driver and processor calls.
BOOL EnumFormsAny(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned,
                  bool wide)
{
    if (!needed || !returned)
        return Fail(ERROR_INVALID_PARAMETER);
    *returned = 0;
    if (level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    std::vector<QvFormState> forms;
    // On an engine error the count is still the 0 set above, and needed has not been written.
    if (DWORD rc = QvSpooler().EnumFormInfo(Id(printer), &forms); rc != ERROR_SUCCESS)
        return Fail(rc);
    QvInfoPacker packer(sizeof(FORM_INFO_1A), wide);
    // Adds the forms in the engine's order, one record each.
    for (const QvFormState& form : forms)
        PackForm(packer, form);
    return Deliver(packer, buffer, size, needed, returned);
}

// Finds one form by name on the printer and packs it with the same PackForm as the listing, so
// both calls give identical records.
BOOL GetFormAny(HANDLE printer, const std::string& name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                bool wide)
{
    if (!needed)
        return Fail(ERROR_INVALID_PARAMETER);
    if (level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    QvFormState form;
    if (DWORD rc = QvSpooler().GetFormInfo(Id(printer), name, &form); rc != ERROR_SUCCESS)
        return Fail(rc);
    QvInfoPacker packer(sizeof(FORM_INFO_1A), wide);
    PackForm(packer, form);
    // A single form is delivered without a count, as in GetDriverAny.
    return Deliver(packer, buffer, size, needed, nullptr);
}

// Reads the caller's level 1 record into a QvFormState and passes it to the engine. Info and Char
// must be the matching A or W pair; the cast on pName fails to compile otherwise.
template <class Info, class Char>
BOOL AddFormAny(HANDLE printer, DWORD level, LPBYTE record)
{
    // The level is checked before the record, so a call with both wrong reports
    // ERROR_INVALID_LEVEL.
    if (level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    if (!record)
        return Fail(ERROR_INVALID_PARAMETER);
    const Info* info = reinterpret_cast<const Info*>(record);
    QvFormState form;
    form.flags = info->Flags;
    // The name is converted into a string of the form's own, so the engine is not handed a pointer
    // into the caller's record.
    form.name = Narrow(static_cast<const Char*>(info->pName));
    // Sizes and edges are carried over one to one, in the caller's units, with no conversion.
    form.width = info->Size.cx;
    form.height = info->Size.cy;
    form.left = info->ImageableArea.left;
    form.top = info->ImageableArea.top;
    form.right = info->ImageableArea.right;
    form.bottom = info->ImageableArea.bottom;
    return Result(QvSpooler().AddFormInfo(Id(printer), form));
}

} // namespace

// As in the other A and W pairs below, the incoming texts are narrowed first, so both forms share
// one body. The template argument decides the character type of the path written back and so the
// byte count in pcbNeeded.
BOOL WINAPI GetPrinterDriverDirectoryA(LPCSTR pName, LPCSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                       DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetDirectoryAny<char>(Directory::Driver, Narrow(pName), Narrow(pEnvironment), Level, pDriverDirectory,
                                 cbBuf, pcbNeeded);
}

BOOL WINAPI GetPrinterDriverDirectoryW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                       DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetDirectoryAny<WCHAR>(Directory::Driver, Narrow(pName), Narrow(pEnvironment), Level, pDriverDirectory,
                                  cbBuf, pcbNeeded);
}

// The same as AddPrinterDriverExA with the copy flag fixed to APD_COPY_NEW_FILES.
BOOL WINAPI AddPrinterDriverA(LPCSTR pName, DWORD Level, LPBYTE pDriverInfo)
{
    return AddDriverAny<DRIVER_INFO_6A, char>(Narrow(pName), Level, pDriverInfo, APD_COPY_NEW_FILES);
}

BOOL WINAPI AddPrinterDriverW(LPCWSTR pName, DWORD Level, LPBYTE pDriverInfo)
{
    // DRIVER_INFO_6W stands for every accepted level here; Level decides how much of it is read.
    return AddDriverAny<DRIVER_INFO_6W, WCHAR>(Narrow(pName), Level, pDriverInfo, APD_COPY_NEW_FILES);
}

// The caller's copy flags go to the engine unchanged, with no default added.
BOOL WINAPI AddPrinterDriverExA(LPCSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags)
{
    return AddDriverAny<DRIVER_INFO_6A, char>(Narrow(pName), Level, pDriverInfo, dwFileCopyFlags);
}

BOOL WINAPI AddPrinterDriverExW(LPCWSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags)
{
    return AddDriverAny<DRIVER_INFO_6W, WCHAR>(Narrow(pName), Level, pDriverInfo, dwFileCopyFlags);
}

// The false at the end asks for narrow texts; the W entry differs only in passing true and in the
// type of its environment.
BOOL WINAPI GetPrinterDriverA(HANDLE hPrinter, LPCSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                              LPDWORD pcbNeeded)
{
    return GetDriverAny(hPrinter, Narrow(pEnvironment), Level, pDriverInfo, cbBuf, pcbNeeded, false);
}

BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                              LPDWORD pcbNeeded)
{
    return GetDriverAny(hPrinter, Narrow(pEnvironment), Level, pDriverInfo, cbBuf, pcbNeeded, true);
}

// An A or W caller gets the same number of records at the same offsets; only the texts and the
// room they take differ.
BOOL WINAPI EnumPrinterDriversA(LPCSTR pName, LPCSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumDriversAny(Narrow(pName), Narrow(pEnvironment), Level, pDriverInfo, cbBuf, pcbNeeded, pcReturned,
                          false);
}

BOOL WINAPI EnumPrinterDriversW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumDriversAny(Narrow(pName), Narrow(pEnvironment), Level, pDriverInfo, cbBuf, pcbNeeded, pcReturned,
                          true);
}

// Deletes with no flags and version 0, which is what DeletePrinterDriverExA does when given two
// zeros.
BOOL WINAPI DeletePrinterDriverA(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pDriverName)
{
    return DeleteDriverAny(Narrow(pName), Narrow(pEnvironment), Narrow(pDriverName), 0, 0);
}

BOOL WINAPI DeletePrinterDriverW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pDriverName)
{
    return DeleteDriverAny(Narrow(pName), Narrow(pEnvironment), Narrow(pDriverName), 0, 0);
}

BOOL WINAPI DeletePrinterDriverExA(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pDriverName, DWORD dwDeleteFlag,
                                   DWORD dwVersionFlag)
{
    return DeleteDriverAny(Narrow(pName), Narrow(pEnvironment), Narrow(pDriverName), dwDeleteFlag, dwVersionFlag);
}

// Flags and version are handed on as given; neither is examined on the way to the engine.
BOOL WINAPI DeletePrinterDriverExW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pDriverName, DWORD dwDeleteFlag,
                                   DWORD dwVersionFlag)
{
    return DeleteDriverAny(Narrow(pName), Narrow(pEnvironment), Narrow(pDriverName), dwDeleteFlag, dwVersionFlag);
}

// Shares GetDirectoryAny with the driver directory entries, so the rules for null and short
// buffers are the same.
BOOL WINAPI GetPrintProcessorDirectoryA(LPCSTR pName, LPCSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
                                        DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetDirectoryAny<char>(Directory::PrintProcessor, Narrow(pName), Narrow(pEnvironment), Level,
                                 pPrintProcessorInfo, cbBuf, pcbNeeded);
}

BOOL WINAPI GetPrintProcessorDirectoryW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
                                        DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetDirectoryAny<WCHAR>(Directory::PrintProcessor, Narrow(pName), Narrow(pEnvironment), Level,
                                  pPrintProcessorInfo, cbBuf, pcbNeeded);
}

// Level reaches EnumProcessorsAny unchecked, and any value but 1 fails there after the count has
// been zeroed.
BOOL WINAPI EnumPrintProcessorsA(LPCSTR pName, LPCSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
                                 DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumProcessorsAny(Narrow(pName), Narrow(pEnvironment), Level, pPrintProcessorInfo, cbBuf, pcbNeeded,
                             pcReturned, false);
}

BOOL WINAPI EnumPrintProcessorsW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
                                 DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumProcessorsAny(Narrow(pName), Narrow(pEnvironment), Level, pPrintProcessorInfo, cbBuf, pcbNeeded,
                             pcReturned, true);
}

// The second argument names a print processor, unlike the listing above, where that place holds an
// environment.
BOOL WINAPI EnumPrintProcessorDatatypesA(LPCSTR pName, LPCSTR pPrintProcessorName, DWORD Level, LPBYTE pDatatypes,
                                         DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumDatatypesAny(Narrow(pName), Narrow(pPrintProcessorName), Level, pDatatypes, cbBuf, pcbNeeded,
                            pcReturned, false);
}

BOOL WINAPI EnumPrintProcessorDatatypesW(LPCWSTR pName, LPCWSTR pPrintProcessorName, DWORD Level, LPBYTE pDatatypes,
                                         DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    return EnumDatatypesAny(Narrow(pName), Narrow(pPrintProcessorName), Level, pDatatypes, cbBuf, pcbNeeded,
                            pcReturned, true);
}

// The path comes before the processor's name in this signature; AddProcessorAny keeps that order
// and rearranges it for the engine.
BOOL WINAPI AddPrintProcessorA(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pPathName, LPCSTR pPrintProcessorName)
{
    return AddProcessorAny(Narrow(pName), Narrow(pEnvironment), Narrow(pPathName), Narrow(pPrintProcessorName));
}

BOOL WINAPI AddPrintProcessorW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pPathName, LPCWSTR pPrintProcessorName)
{
    return AddProcessorAny(Narrow(pName), Narrow(pEnvironment), Narrow(pPathName), Narrow(pPrintProcessorName));
}

BOOL WINAPI DeletePrintProcessorA(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pPrintProcessorName)
{
    return DeleteProcessorAny(Narrow(pName), Narrow(pEnvironment), Narrow(pPrintProcessorName));
}

BOOL WINAPI DeletePrintProcessorW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pPrintProcessorName)
{
    return DeleteProcessorAny(Narrow(pName), Narrow(pEnvironment), Narrow(pPrintProcessorName));
}

// No text comes in with this call, so the A and W entries differ only in the flag for the texts
// going out.
BOOL WINAPI EnumFormsA(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned)
{
    return EnumFormsAny(hPrinter, Level, pForm, cbBuf, pcbNeeded, pcReturned, false);
}

BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned)
{
    return EnumFormsAny(hPrinter, Level, pForm, cbBuf, pcbNeeded, pcReturned, true);
}

// The form's name is narrowed for the lookup, while the last argument sets the form of the name in
// the answer.
BOOL WINAPI GetFormA(HANDLE hPrinter, LPCSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetFormAny(hPrinter, Narrow(pFormName), Level, pForm, cbBuf, pcbNeeded, false);
}

BOOL WINAPI GetFormW(HANDLE hPrinter, LPCWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded)
{
    return GetFormAny(hPrinter, Narrow(pFormName), Level, pForm, cbBuf, pcbNeeded, true);
}

BOOL WINAPI AddFormA(HANDLE hPrinter, DWORD Level, LPBYTE pForm)
{
    return AddFormAny<FORM_INFO_1A, char>(hPrinter, Level, pForm);
}

// FORM_INFO_1W and WCHAR have to be changed together, as AddFormAny reads pName through the second
// type.
BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm)
{
    return AddFormAny<FORM_INFO_1W, WCHAR>(hPrinter, Level, pForm);
}

// Goes straight to the engine: there is no level, record or buffer to check, so no shared helper
// stands between.
BOOL WINAPI DeleteFormA(HANDLE hPrinter, LPCSTR pFormName)
{
    return Result(QvSpooler().DeleteFormInfo(Id(hPrinter), Narrow(pFormName)));
}

BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPCWSTR pFormName)
{
    return Result(QvSpooler().DeleteFormInfo(Id(hPrinter), Narrow(pFormName)));
}
