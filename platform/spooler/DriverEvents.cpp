/*
 * Calls the entry points of a printer driver's configuration module when drivers and printers are
 * set up, upgraded or removed, when a DEVMODE is stored, and before a job prints. Each function
 * loads the module through its own QvDriverUi, looks up one export and calls it, and the module is
 * unloaded on return. A module or export that is missing is no error: the event is skipped, the
 * DEVMODE kept as given, the job taken as printable. Failed events are only written to the debug
 * output, while a failed conversion or a refused job is reported to the caller.
 */
#include "platform/spooler/internal/DriverEvents.h"

#include <cstring>

#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/spooler/internal/DriverUi.h"
#include "platform/spooler/internal/InfoPacker.h"
#include "platform/spooler/internal/WideText.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/File.h"
#include "platform/win32/Token.h"
#include "platform/win32/TokenIdentity.h"

namespace {

// The public part ends at the latest field every DEVMODE version has.
const size_t kLeastPublicSize = QV_DEVMODEW_EXTRA_OFFSET + sizeof(WORD) + sizeof(DWORD);

// Both sizes of a DEVMODE are 16-bit.
const size_t kMostDevMode = 2 * 0x10000;

// Reads without a bounds check: callers first make sure that the record reaches past the offset.
WORD Word(const std::vector<BYTE>& bytes, size_t offset)
{
    WORD value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

}

// The public and the private size must add up to exactly the bytes given: 220 and 100 make a whole
// record of 320 bytes, but not of 321. Drivers trust these sizes, so records are checked before
// they are handed over.
bool QvIsWholeDevMode(const std::vector<BYTE>& bytes)
{
    if (bytes.size() < kLeastPublicSize)
        return false;
    const size_t size = Word(bytes, QV_DEVMODEW_SIZE_OFFSET);
    return size >= kLeastPublicSize && size + Word(bytes, QV_DEVMODEW_EXTRA_OFFSET) == bytes.size();
}

void QvPrinterInitialized(const std::string& driverDirectory, const QvDriverState& driver,
                          const std::string& printerName, const std::string& account)
{
    // Declared first, so that the module stays loaded as long as the function pointer taken from
    // it is in use.
    QvDriverUi ui;
    if (!ui.Load(driverDirectory, driver))
        return;
    auto event = ui.Get<PFN_DrvPrinterEvent>("DrvPrinterEvent");
    if (!event)
        return;
    std::u16string name = QvWide(printerName);
    // The driver acts for the client that adds the printer, as the spooler
    // serves every call impersonating its caller; the thread's own
    // impersonation, if any, comes back afterwards.
    HANDLE previous = nullptr;
    // The result is not checked: a thread that impersonates nobody has no token, and previous
    // stays null. TRUE has the access checked against the process instead of the client being
    // impersonated.
    OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE | TOKEN_QUERY, TRUE, &previous);
    HANDLE client = QvCreateToken(account, QvProcessSessionId());
    ImpersonateLoggedOnUser(client);
    const BOOL initialised = event(reinterpret_cast<LPWSTR>(name.data()), PRINTER_EVENT_INITIALIZE, 0, 0);
    // Ends the client's impersonation before its token is closed. A thread that had none before
    // stays as the process itself.
    RevertToSelf();
    CloseHandle(client);
    if (previous) {
        ImpersonateLoggedOnUser(previous);
        CloseHandle(previous);
    }
    if (!initialised)
        OutputDebugStringA(("Spooler: the driver " + driver.name + " failed the printer's initialisation\n").c_str());
}

namespace {

// The driver's record at level 3, in 8-byte units so its pointers stay aligned.
bool DriverRecord(const QvDriverState& driver, std::vector<uint64_t>* record)
{
    // The offsets belong to DRIVER_INFO_3W, the structure for the level 3 that DriverEvent names
    // to the driver. Both have to change together.
    QvInfoPacker packer(sizeof(DRIVER_INFO_3W), true);
    packer.AddRecord();
    packer.Dword(offsetof(DRIVER_INFO_3W, cVersion), driver.version);
    packer.Text(offsetof(DRIVER_INFO_3W, pName), driver.name);
    packer.Text(offsetof(DRIVER_INFO_3W, pEnvironment), driver.environment);
    packer.Text(offsetof(DRIVER_INFO_3W, pDriverPath), driver.driverPath);
    packer.Text(offsetof(DRIVER_INFO_3W, pDataFile), driver.dataFile);
    packer.Text(offsetof(DRIVER_INFO_3W, pConfigFile), driver.configFile);
    packer.Text(offsetof(DRIVER_INFO_3W, pHelpFile), driver.helpFile);
    packer.TextList(offsetof(DRIVER_INFO_3W, pDependentFiles), driver.dependentFiles);
    packer.Text(offsetof(DRIVER_INFO_3W, pMonitorName), driver.monitorName);
    packer.Text(offsetof(DRIVER_INFO_3W, pDefaultDataType), driver.defaultDatatype);
    // Rounded up to whole units: 101 bytes needed make 13 units, or 104 bytes.
    record->assign((packer.Needed() + 7) / 8, 0);
    return packer.Write(reinterpret_cast<BYTE*>(record->data()), DWORD(record->size() * 8));
}

// The shared path of the initialize and delete events. The record is built only once the export is
// known to exist.
void DriverEvent(const std::string& driverDirectory, const QvDriverState& driver, DWORD event)
{
    QvDriverUi ui;
    if (!ui.Load(driverDirectory, driver))
        return;
    auto entry = ui.Get<PFN_DrvDriverEvent>("DrvDriverEvent");
    std::vector<uint64_t> record;
    if (!entry || !DriverRecord(driver, &record))
        return;
    if (!entry(event, 3, reinterpret_cast<LPBYTE>(record.data()), 0))
        OutputDebugStringA(("Spooler: the driver " + driver.name + " failed its event " + std::to_string(event)
                            + "\n").c_str());
}

} // namespace

void QvDriverInitialized(const std::string& driverDirectory, const QvDriverState& driver)
{
    DriverEvent(driverDirectory, driver, DRIVER_EVENT_INITIALIZE);
}

// Has to run while the driver's files are still in place, since the module is loaded from them.
// Once they are gone the driver hears nothing.
void QvDriverRemoving(const std::string& driverDirectory, const QvDriverState& driver)
{
    DriverEvent(driverDirectory, driver, DRIVER_EVENT_DELETE);
}

void QvPrinterUpgraded(const std::string& driverDirectory, const QvDriverState& driver,
                       const std::string& printerName, const std::string& oldDriverDirectory)
{
    QvDriverUi ui;
    if (!ui.Load(driverDirectory, driver))
        return;
    auto upgrade = ui.Get<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
    if (!upgrade)
        return;
    // The structure below only points to these two strings, so they must live until the driver
    // returns.
    std::u16string name = QvWide(printerName);
    std::u16string directory = QvWide(oldDriverDirectory);
    DRIVER_UPGRADE_INFO_1 info = {reinterpret_cast<LPWSTR>(name.data()), reinterpret_cast<LPWSTR>(directory.data())};
    if (!upgrade(1, reinterpret_cast<LPBYTE>(&info)))
        OutputDebugStringA(("Spooler: the driver " + driver.name + " failed to upgrade the printer " + printerName
                            + "\n").c_str());
}

// Gives the driver the chance to convert a DEVMODE before it is kept. On false, for a broken
// record or a failed conversion, kept is left untouched.
bool QvKeptDevMode(const std::string& driverDirectory, const QvDriverState& driver, const std::string& printerName,
                   const std::vector<BYTE>& given, std::vector<BYTE>* kept)
{
    if (!QvIsWholeDevMode(given))
        return false;
    QvDriverUi ui;
    auto convert = ui.Load(driverDirectory, driver) ? ui.Get<PFN_DrvConvertDevMode>("DrvConvertDevMode") : nullptr;
    if (!convert) {
        *kept = given;
        return true;
    }
    std::u16string name = QvWide(printerName);
    // The units of 8 bytes keep the records aligned for the driver. The output has 131072 bytes,
    // and a whole record is at most 65535 + 65535 = 131070, so the given one fits.
    std::vector<uint64_t> in((given.size() + 7) / 8), out(kMostDevMode / 8);
    std::memcpy(in.data(), given.data(), given.size());
    // The output names the version to convert to: the given one's, so a
    // driver that checks the output's sizes finds a whole record there.
    std::memcpy(out.data(), given.data(), given.size());
    // Tells the driver the room in the output and comes back as the length of the converted
    // record.
    LONG size = LONG(kMostDevMode);
    if (!convert(reinterpret_cast<LPWSTR>(name.data()), reinterpret_cast<PDEVMODEW>(in.data()),
                 reinterpret_cast<PDEVMODEW>(out.data()), &size, CDM_CONVERT)
        || size <= 0 || size_t(size) > kMostDevMode)
        return false;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(out.data());
    std::vector<BYTE> converted(bytes, bytes + size);
    // The driver's answer is checked like the caller's record: its two sizes must add up to the
    // length it returned.
    if (!QvIsWholeDevMode(converted))
        return false;
    *kept = std::move(converted);
    return true;
}

// Only an explicit refusal by the driver gives false. Without a module, the export or a printer
// that opens, nobody can object and the job prints.
bool QvJobPrintable(const std::string& driverDirectory, const QvDriverState& driver, const std::string& printerName,
                    const std::vector<BYTE>& devMode, std::string* reason)
{
    QvDriverUi ui;
    auto query = ui.Load(driverDirectory, driver) ? ui.Get<PFN_DevQueryPrintEx>("DevQueryPrintEx") : nullptr;
    std::u16string name = QvWide(printerName);
    HANDLE printer = nullptr;
    // The export is tested first, so no printer handle is opened that this return would leave
    // open.
    if (!query || !OpenPrinterW(reinterpret_cast<LPWSTR>(name.data()), &printer, nullptr))
        return true;
    std::vector<uint64_t> copy((devMode.size() + 7) / 8);
    std::memcpy(copy.data(), devMode.data(), devMode.size());
    // Room for a status line; a longer reason is cut by the module.
    std::u16string text(256, u'\0');
    DEVQUERYPRINT_INFO info = {};
    info.cbSize = sizeof(info);
    info.Level = 1;
    info.hPrinter = printer;
    // A record whose sizes don't match its bytes is withheld, as the driver would read past its
    // end. The driver is still asked, without one.
    info.pDevMode = QvIsWholeDevMode(devMode) ? reinterpret_cast<DEVMODEW*>(copy.data()) : nullptr;
    info.pszErrorStr = reinterpret_cast<LPWSTR>(text.data());
    info.cchErrorStr = DWORD(text.size());
    const BOOL printable = query(&info);
    // Closed before the answer is looked at, so both outcomes release the handle.
    ClosePrinter(printer);
    if (printable)
        return true;
    *reason = QvNarrow(text.c_str(), text.size());
    return false;
}
