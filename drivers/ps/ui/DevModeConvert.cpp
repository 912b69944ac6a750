/*
 * Converts DEVMODE records between layouts of different size and version, and makes a printer's
 * default record. ConvertPrinterDevMode passes each request to CommonDrvConvertDevmode, which
 * checks the room given and converts through ConvertDevmode; only the default record is left to
 * the caller, as it needs the printer's PPD. ConvertDevmode reads the wanted layout from the
 * output's own header, so the sizes and versions there must be set before the call.
 */
#include "DevModeConvert.h"
#include "BinaryPpd.h"
#include "PrinterRecords.h"
#include "PsDevMode.h"

#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

const DRIVER_VERSION_INFO g_driverVersionInfo = {PSDEVMODE_DRIVER_VERSION, PSDEVMODE_PRIVATE_SIZE, 0x0350, 112};

namespace {

// Sizes of the public part by which VersionBySize recognises a layout.
const WORD kPublic320 = 188, kPublic400 = 212, kPublic401 = 220;
// A record shorter than this has no whole header: its sizes and versions
// would lie in the bytes of whatever follows it.
const WORD kHeader = offsetof(DEVMODEW, dmFields);

LONG Fail(DWORD error)
{
    SetLastError(error);
    return CONVERT_FAILED;
}

LONG RecordSize(const DEVMODEW* devMode)
{
    return (LONG)devMode->dmSize + (LONG)devMode->dmDriverExtra;
}

// A known size outweighs the version written in the record: 220 bytes give 0x0401 whatever the
// field says. Only an unknown size falls back on the field.
WORD VersionBySize(WORD size, WORD written)
{
    switch (size) {
    case kPublic320:
        return 0x0320;
    case kPublic400:
        return 0x0400;
    case kPublic401:
        return 0x0401;
    default:
        return written;
    }
}

// The private bytes of the driver's own layout that only this process may
// see: the user key handle, and the PIN a kept default must not carry.
void ClearPrivateSecrets(DEVMODEW* devMode)
{
    // The offsets below are valid only for this exact layout; in another one they would wipe
    // unrelated bytes.
    if (devMode->dmSize != PSDEVMODE_PUBLIC_SIZE || devMode->dmDriverVersion != PSDEVMODE_DRIVER_VERSION)
        return;
    BYTE* bytes = (BYTE*)devMode;
    const size_t end = (size_t)RecordSize(devMode);
    const struct {
        size_t offset;
        size_t size;
    } secrets[] = {{offsetof(PSDEVMODE, userKey), sizeof(PSDEVMODE::userKey)},
                   {offsetof(PSDEVMODE, holdPin), sizeof(PSDEVMODE::holdPin)}};
    for (const auto& secret : secrets) {
        // A record may end before or inside a field, so only bytes within it are cleared: a field
        // of 8 bytes at 1000 in a record of 1004 loses 4.
        if (secret.offset < end)
            memset(bytes + secret.offset, 0, std::min(secret.size, end - secret.offset));
    }
}

} // namespace

// The result is 0 for a null record, or for one of unknown size with no version written;
// ConvertDevmode refuses both.
WORD CheckDevmodeVersion(const DEVMODEW* devMode)
{
    return devMode ? VersionBySize(devMode->dmSize, devMode->dmSpecVersion) : 0;
}

LONG ConvertDevmode(const DEVMODEW* input, DEVMODEW* output)
{
    if (!input || !output || !CheckDevmodeVersion(input) || !CheckDevmodeVersion(output) ||
        input->dmSize < kHeader || output->dmSize < kHeader)
        return -1;
    // Read before the copy, which overwrites these header fields with the input's.
    const WORD driverVersion = output->dmDriverVersion;
    const WORD privateSize = output->dmDriverExtra;
    const WORD publicSize = output->dmSize;
    const WORD version = VersionBySize(publicSize, output->dmSpecVersion);
    const WORD publicCopied = std::min(input->dmSize, publicSize);
    // memmove: a caller may convert a record into itself.
    memmove(output, input, publicCopied);
    output->dmDriverVersion = driverVersion;
    output->dmDriverExtra = privateSize;
    output->dmSize = publicSize;
    output->dmSpecVersion = version;
    const WORD privateCopied = std::min(input->dmDriverExtra, privateSize);
    // The private part starts where each record's public part ends: from a 188-byte to a 220-byte
    // layout it moves from offset 188 to 220. Output bytes that the input has no data for keep
    // their old content.
    memmove((BYTE*)output + publicSize, (const BYTE*)input + input->dmSize, privateCopied);
    return (LONG)publicCopied + privateCopied;
}

BOOL ConvertDevmodeOut(const DEVMODEW* current, const DEVMODEW* callerInput, DEVMODEW* output)
{
    if (!current || !output)
        return FALSE;
    if (!callerInput) {
        // The output needs room for the whole current record, as no size is passed in.
        memmove(output, current, (size_t)RecordSize(current));
        return TRUE;
    }
    // The two parts are chosen separately: a caller's 188 public and 500 private bytes against a
    // current 220 and 300 give 188 and 300. On a tie the current record decides.
    const DEVMODEW* smallerPublic = callerInput->dmSize < current->dmSize ? callerInput : current;
    const DEVMODEW* smallerPrivate = callerInput->dmDriverExtra < current->dmDriverExtra ? callerInput : current;
    // All four values are read before the output is written, so the output may be the caller's
    // input record itself.
    const WORD specVersion = smallerPublic->dmSpecVersion, publicSize = smallerPublic->dmSize;
    const WORD driverVersion = smallerPrivate->dmDriverVersion, privateSize = smallerPrivate->dmDriverExtra;
    output->dmSpecVersion = specVersion;
    output->dmSize = publicSize;
    output->dmDriverVersion = driverVersion;
    output->dmDriverExtra = privateSize;
    return ConvertDevmode(current, output) > 0;
}

LONG CommonDrvConvertDevmode(LPCWSTR, const DEVMODEW* input, DEVMODEW* output, PLONG size, DWORD mode,
                             const DRIVER_VERSION_INFO* info)
{
    if (!size)
        return Fail(ERROR_INVALID_PARAMETER);
    switch (mode) {
    case CDM_CONVERT: {
        // The output's own sizes must lie inside the room the caller gave,
        // its header first, before any of them is believed.
        if (!output || *size < kHeader || *size < RecordSize(output) || ConvertDevmode(input, output) <= 0)
            return Fail(ERROR_INVALID_PARAMETER);
        // Done after the conversion, since the private bytes copied from the input bring these
        // fields along.
        ClearPrivateSecrets(output);
        *size = RecordSize(output);
        return CONVERT_DONE;
    }
    case CDM_CONVERT351: {
        const LONG needed = (LONG)kPublic320 + info->privateSize351;
        // A caller can learn the size by passing no output; the call then fails with the needed
        // size in *size.
        if (*size < needed || !output) {
            *size = needed;
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        // This header tells ConvertDevmode which layout to produce.
        output->dmSpecVersion = 0x0320;
        output->dmSize = kPublic320;
        output->dmDriverVersion = info->driverVersion351;
        output->dmDriverExtra = info->privateSize351;
        if (ConvertDevmode(input, output) <= 0)
            return Fail(ERROR_INVALID_PARAMETER);
        *size = needed;
        return CONVERT_DONE;
    }
    case CDM_DRIVER_DEFAULT: {
        const LONG needed = (LONG)kPublic401 + info->currentPrivateSize;
        // Compared before *size is replaced by the needed size, which the caller gets in either
        // case.
        const BOOL room = *size >= needed && output;
        *size = needed;
        return room ? CONVERT_NOT_HANDLED : Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    default:
        return CONVERT_NOT_HANDLED;
    }
}

BOOL ConvertPrinterDevMode(LPWSTR printerName, PDEVMODEW input, PDEVMODEW output, PLONG size, DWORD mode)
{
    LONG result = CommonDrvConvertDevmode(printerName, input, output, size, mode, &g_driverVersionInfo);
    if (result == CONVERT_NOT_HANDLED && mode == CDM_DRIVER_DEFAULT) {
        // Failure is assumed until the defaults are written, so each step that fails below needs
        // no code of its own.
        result = CONVERT_FAILED;
        HANDLE printer = nullptr;
        if (OpenPrinterW(printerName, &printer, nullptr)) {
            DRIVER_INFO_2W* driver = (DRIVER_INFO_2W*)MyGetPrinterDriver(printer, 2);
            PPDOBJ* ppd = driver ? PpdCreate(driver->pDataFile) : nullptr;
            if (ppd) {
                // Uses the driver record's name, so that record is released only afterwards.
                SetDefaultDevMode((PSDEVMODE*)output, driver->pName, ppd, IsMetricCountry(FALSE));
                PpdDelete(ppd);
                result = CONVERT_DONE;
            }
            FreeRecord(driver);
            ClosePrinter(printer);
        }
    }
    // A mode that was not handled ends as FALSE, just like a failure.
    return result == CONVERT_DONE;
}
