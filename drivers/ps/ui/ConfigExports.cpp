/*
 * Answers a configuration tool's three requests: what the driver supports, applying a
 * configuration block to a printer, and turning a printer's settings into such a block. Each
 * request checks its record before using it and reports failure as a number. The two block
 * requests open the printer with full access, load its PPD and take its stored printer data or the
 * defaults. They then hand these to a parse or create control and release everything in reverse
 * order.
 */
#include "ConfigExports.h"

#include <cstring>

#include "DevModeServices.h"
#include "DrvCfgData.h"
#include "InstalledConfig.h"
#include "PpdCache.h"
#include "PrinterRecords.h"
#include "PropSheetServices.h"
#include "StrCopy.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Memory.h"

namespace {

const CHAR kVersionText[] = "1.0";
const DWORD kSupportCode = 384;
const DWORD kConfigurable = 54;
const DWORD kSupportValue168 = 77;
const DWORD kBlockReady = 0x10001;

// The bytes of the support record a version fills and reads.
DWORD SupportBytes(DWORD version)
{
    // Version 3 and up need the whole 948 bytes; version 2 ends before textKind at 176, and older
    // ones before access at 172.
    if (version >= 3)
        return sizeof(DRVCFGSUPPORT);
    return version == 2 ? offsetof(DRVCFGSUPPORT, textKind) : offsetof(DRVCFGSUPPORT, access);
}

// A text of the other module's that ends within the bound and is not empty.
bool IsText(LPCSTR text)
{
    // The bounded count stops after DRVCFG_PRINTER_BYTES, so a text without an end is refused
    // instead of read on.
    return text && *text && strnlen(text, DRVCFG_PRINTER_BYTES) < DRVCFG_PRINTER_BYTES;
}

// Both sizes and the marks at the two places must agree, which refuses a DEVMODE of another driver
// or layout.
bool IsDriverDevMode(const PSDEVMODE* devMode)
{
    return devMode && devMode->dm.dmSize == PSDEVMODE_PUBLIC_SIZE && devMode->dm.dmDriverExtra == PSDEVMODE_PRIVATE_SIZE
           && devMode->privateMark == PSDEVMODE_MARK && devMode->closingMark == PSDEVMODE_MARK;
}

void SetVersionText(CHAR (&text)[DRVCFG_TEXT_BYTES])
{
    // The whole field is cleared first, so nothing the caller left in it remains after the short
    // text.
    std::memset(text, 0, sizeof(text));
    std::memcpy(text, kVersionText, sizeof(kVersionText));
}

// The right is tested by asking for it: the spooler refuses the open when the account may not
// administer the printer.
bool MayAdminister(LPCSTR printerName)
{
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    if (!printerName[0] || !OpenPrinterA(const_cast<LPSTR>(printerName), &printer, &defaults) || !printer)
        return false;
    ClosePrinter(printer);
    return true;
}

// The printer's stored printer data when it is current, else its defaults.
PRINTERDATA* PrinterDataOf(HANDLE printer, const PPDOBJ* ppd)
{
    DWORD size = 0;
    auto* data = reinterpret_cast<PRINTERDATA*>(GetPrinterDataFromRegistry(printer, &size, RECORD_PRINTER_DATA));
    // Stored data of another size or an outdated kind is freed and replaced by defaults. The
    // caller frees either result with FreeRecord.
    if (data && size == sizeof(PRINTERDATA) && IsLatestPRINTERDATA(data, ppd))
        return data;
    FreeRecord(data);
    return DefaultPrinterProperties(printer, ppd);
}

HANDLE OpenFully(LPCSTR printerName)
{
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterA(const_cast<LPSTR>(printerName), &printer, &defaults))
        return nullptr;
    return printer;
}

// A block is one root tag over all its bytes; the parse checks the rest.
bool HasRoot(const BYTE* block, DWORD size)
{
    // Copied out because the block is a plain byte pointer that need not be aligned for a DWORD.
    // The second value must equal the size given, so a block of 200 bytes must say 200.
    DWORD root[2] = {};
    if (size < sizeof(root))
        return false;
    std::memcpy(root, block, sizeof(root));
    return root[0] == DRVCFG_ROOT_ID && root[1] == size;
}

DWORD ApplyBlock(HANDLE printer, PSDEVMODE* devMode, const BYTE* block, DWORD blockSize)
{
    PPDOBJ* ppd = LoadPpdFile(printer, TRUE);
    if (!ppd)
        return DRVCFG_PPD_NOT_LOADED;
    // Stands as the result if no printer data can be had; otherwise one of the branches below
    // replaces it.
    DWORD result = DRVCFG_NO_PRINTER_DATA;
    if (PRINTERDATA* printerData = PrinterDataOf(printer, ppd)) {
        CFGDATAPARSECNTRL* config = nullptr;
        if (HasRoot(block, blockSize))
            config = InitParseCfgDataCntrl(printer, devMode, printerData, block, blockSize);
        if (!config) {
            result = DRVCFG_PARSE_NOT_PREPARED;
        } else if (!RestoreDrvCfgDataBlockToCurSet(config)) {
            result = DRVCFG_NOT_APPLIED;
        } else {
            // Both saves wait until the block has been restored into devMode and printerData, so a
            // block that fails to parse or apply does not reach them.
            SaveEnvironment(printer, nullptr, devMode, printerData, ppd, ENV_PRINTERDATA_CHANGED | ENV_DEVMODE_CHANGED);
            SaveCurDevmodeForDrvCfgSetup(printer, devMode);
            result = DRVCFG_OK;
        }
        FreeParseCfgDataCntrl(config);
        FreeRecord(printerData);
    }
    UnloadPpdFile(ppd);
    return result;
}

} // namespace

BOOL IsUsableSupportRecord(const DRVCFGSUPPORT* record)
{
    // A larger record is accepted, so a caller may pass more than its version needs.
    return record && record->size >= SupportBytes(record->version);
}

BOOL IsUsableForceRecord(const DRVCFGFORCE* record)
{
    return record && record->size >= sizeof(DRVCFGFORCE) && record->version && record->value20 && record->value24
           && record->value40 && record->value44 && record->value48 && record->value80 && IsText(record->printerName)
           && IsText(record->text12) && IsText(record->text28) && IsText(record->text32) && IsText(record->text68)
           && IsDriverDevMode(record->devMode) && record->block && record->blockSize
           && record->blockSize <= DCD_LARGEST_BLOCK;
}

BOOL IsUsableConvertRecord(const DRVCFGCONVERT* record)
{
    return record && record->size >= sizeof(DRVCFGCONVERT) && record->value12 && record->printerName[0]
           && strnlen(record->printerName, DRVCFG_PRINTER_BYTES) < DRVCFG_PRINTER_BYTES
           && IsDriverDevMode(record->devMode);
}

DWORD SupportTextKind(const DRVCFGSUPPORT* record)
{
    // The field may fill all its bytes without a terminator; the extra zero byte gives strstr an
    // end.
    CHAR text[DRVCFG_SUPPORT_TEXT_BYTES + 1] = {};
    std::memcpy(text, record->text, sizeof(record->text));
    if (!text[0])
        return DRVCFG_TEXT_EMPTY;
    return std::strstr(text, "Hallvik") ? DRVCFG_TEXT_OWN_MAKER : DRVCFG_TEXT_OTHER;
}

int PsEnumDrvCfgSupport(DRVCFGSUPPORT* record)
{
    if (!IsUsableSupportRecord(record))
        return 1;
    record->value8 = kSupportCode;
    record->value12 = record->value16 = 1;
    SetVersionText(record->versionText);
    record->value148 = 1;
    record->value152 = record->value156 = record->value160 = 0;
    bool may = false;
    // From version 3 the record names a printer, and the right is tested on that printer. Older
    // records have no name field, so the account's group decides.
    if (record->version >= 3) {
        CHAR name[DRVCFG_PRINTER_BYTES + 1] = {};
        std::memcpy(name, record->printerName, sizeof(record->printerName));
        may = MayAdminister(name);
    } else {
        may = Is_Administrator() || Is_Power_User();
    }
    record->configurable = may ? kConfigurable : 0;
    record->value168 = kSupportValue168;
    // An older record may end at byte 172, where access begins, so the field is written from
    // version 2 on.
    if (record->version >= 2)
        record->access = may ? 3 : 2;
    if (record->version >= 3)
        record->textKind = SupportTextKind(record);
    return 0;
}

DWORD PsCfi2DrvForceDCDIntoPrtObj(DRVCFGFORCE* record)
{
    if (!IsUsableForceRecord(record))
        return DRVCFG_MISSING_FIELD;
    // The caller's DEVMODE is changed in place here. One memset clears profileKind and profileId
    // together, so the two must stay next to each other in PSDEVMODE.
    PSDEVMODE* devMode = record->devMode;
    // A personal profile's state stays only with the mark of a kept profile.
    if (devMode->profileId[0] != 2)
        std::memset(&devMode->profileKind, 0, sizeof(devMode->profileKind) + sizeof(devMode->profileId));
    HANDLE printer = OpenFully(record->printerName);
    if (!printer)
        return DRVCFG_PRINTER_NOT_OPENED;
    const DWORD result = ApplyBlock(printer, devMode, record->block, record->blockSize);
    ClosePrinter(printer);
    return result;
}

DWORD PsConvertPrtIntoDCD(DRVCFGCONVERT* record)
{
    if (!IsUsableConvertRecord(record))
        return DRVCFG_MISSING_FIELD;
    // Cleared before the first step that can fail, so a later failure hands back no block from an
    // earlier call.
    record->block = nullptr;
    record->blockSize = 0;
    HANDLE printer = OpenFully(record->printerName);
    if (!printer)
        return DRVCFG_CONVERT_FAILED;
    DWORD result = DRVCFG_CONVERT_FAILED;
    PPDOBJ* ppd = LoadPpdFile(printer, TRUE);
    PRINTERDATA* printerData = ppd ? PrinterDataOf(printer, ppd) : nullptr;
    // The caller's DEVMODE is read, never written.
    PSDEVMODE devMode = *record->devMode;
    CFGDATACREATECNTRL* config = printerData ? InitCreateCfgDataCntrl(printer, &devMode, printerData) : nullptr;
    // A refused generation has its own result. A missing control, or one that produced no block,
    // keeps DRVCFG_CONVERT_FAILED.
    if (config && !GenerateDrvCfgDataBlockByType(config, record->blockKind)) {
        result = DRVCFG_GENERATION_FAILED;
    } else if (config && config->block) {
        record->value1556 = kSupportCode;
        record->value1560 = record->value1564 = record->value1568 = 1;
        record->value1572 = record->value1576 = record->value1580 = 0;
        SetVersionText(record->versionText);
        record->block = config->block;
        record->blockSize = config->blockSize;
        // The block now belongs to the caller; clearing the pointer keeps it out of the release of
        // config below.
        config->block = nullptr;
        record->value1720 = kBlockReady;
        result = DRVCFG_OK;
    }
    // Reached after failures too, when config, printerData or ppd may be null.
    FreeCreateCfgDataCntrl(config);
    FreeRecord(printerData);
    UnloadPpdFile(ppd);
    ClosePrinter(printer);
    return result;
}
