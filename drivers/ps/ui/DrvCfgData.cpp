/*
 * Turns the current document and printer settings into one tagged configuration block, and applies
 * such a block back to them. Building starts from a create config, opens the root tag, lets each
 * group selected by the type bits write its tags, then takes the finished root buffer as the
 * block. Restoring starts from a parse config, walks the root's children and offers each ID to the
 * group restorers until one accepts it. The registry functions at the end join both halves: one
 * stores a document-and-printer block as the default, the other reads it back and applies it. Both
 * config kinds borrow the printer handle and the two settings structures, so these must outlive
 * the config.
 */
#include "DrvCfgData.h"

#include "DrvCfgGroups.h"

#include <new>

#include "HlvSpooler.h"
#include "PrinterRecords.h"
#include "PrinterUserKey.h"
#include "UninstallLog.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Memory.h"
#include "platform/win32/WinError.h"

namespace {

// RestoreOne compares these IDs for exact equality, so changing a number makes tags already stored
// under the old one pass unrecognised.
#define DRVCFG_ID_SIMPLE_TEXTS 288
#define DRVCFG_ID_DOWNLOADED_FONTS 66049
#define DRVCFG_ID_OVERLAYS 65537
#define DRVCFG_ID_USER_PAPERS 9

// The groups a block type's own bit selects, written in this order before
// the document and printer settings.
struct TListGroup
{
    DWORD bit;
    // A nonzero result counts as content produced, which decides whether a block made of list
    // groups alone is kept.
    int (*create)(CFGDATACREATECNTRL* config, DWORD flags);
};
const TListGroup kListGroups[] = {
    {DRVCFG_SIMPLE_TEXTS, CreateSimpleTextTag},
    {DRVCFG_DOWNLOADED_FONTS, CreateDownloadedFontTag},
    {DRVCFG_OVERLAYS, CreateOverlayTag},
    {DRVCFG_USER_PAPERS, CreateUserPaperTag},
};

// The restorers in the order a root child is offered to them.
int (*const kRestorers[])(CFGDATAPARSECNTRL*, DWORD) = {
    RestoreNonPPDDocItemsSetting,     RestorePPDDocItemsSetting,         RestoreEDFSetting,
    RestorePrtItemsSetting,           RestoreSimpleTextItemsSetting,     RestoreDownloadedFontItemsSetting,
    RestoreDownloadedOverlayItemsSetting, RestoreUserPaperItemsSetting,
};

// Runs a restorer with the tag open; it ends where it began, whatever it
// opened below the tag.
void RunRestorer(CFGDATAPARSECNTRL* config, void (*restore)(CFGDATAPARSECNTRL*))
{
    // The level count on entry includes the tag being applied. If it is 2 here and the restorer
    // returns with 4, two closes bring it back to 2, so the caller's own close hits the right tag.
    const WORD levels = config->parse->levels;
    restore(config);
    while (config->parse->levels > levels)
        TagParse_Close(config->parse);
}

// The result 1 says only that the table knows the ID; the restorers return nothing, so a value
// they could not use still ends the search.
int RestoreGroup(CFGDATAPARSECNTRL* config, std::span<const TTagRestorer> tags, DWORD id)
{
    for (const TTagRestorer& tag : tags) {
        if (tag.id != id)
            continue;
        RunRestorer(config, tag.restore);
        return 1;
    }
    return 0;
}

int RestoreOne(CFGDATAPARSECNTRL* config, DWORD wanted, void (*restore)(CFGDATAPARSECNTRL*), DWORD id)
{
    if (id != wanted)
        return 0;
    RunRestorer(config, restore);
    return 1;
}

} // namespace

// Returns null with nothing left allocated when an argument is missing or an allocation fails. The
// initializer follows the field order of the struct, so a reordered field must be moved here too.
CFGDATACREATECNTRL* InitCreateCfgDataCntrl(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData)
{
    if (!printer || !devMode || !printerData)
        return nullptr;
    auto* config = new (std::nothrow) CFGDATACREATECNTRL{printer, devMode, printerData, GetACP(), nullptr, nullptr, 0};
    if (!config)
        return nullptr;
    config->create = TagCreate_InitCntrl();
    if (!config->create) {
        delete config;
        return nullptr;
    }
    return config;
}

// Accepts null. The block goes with the config, so a caller that wants to keep it must take the
// pointer and clear the field first.
int FreeCreateCfgDataCntrl(CFGDATACREATECNTRL* config)
{
    if (!config)
        return 1;
    if (config->block)
        GlobalFree(config->block);
    TagCreate_FreeCntrlAll(config->create);
    delete config;
    return 1;
}

// A config serves for one call that gets past the first check: success and failure both end with a
// null builder, and a further call returns 0 there.
int GenerateDrvCfgDataBlockByType(CFGDATACREATECNTRL* config, DWORD type)
{
    if (!config || !config->create)
        return 0;
    if (type == 0 || !TagCreate_Create(config->create, DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP)) {
        TagCreate_FreeCntrlAll(config->create);
        config->create = nullptr;
        return 0;
    }
    bool requested = false, produced = false;
    for (const TListGroup& group : kListGroups) {
        if (!(type & group.bit))
            continue;
        requested = true;
        // The creator stands left of the || so that it runs even when an earlier group has already
        // produced something; swapped, the short circuit would skip it.
        produced = group.create(config, DRVCFG_ADD_AND_CLOSE) || produced;
    }
    // The results of the document and printer creators are ignored, so one that returns 0 does not
    // stop the others or fail the block.
    if (type & DRVCFG_DOCUMENT) {
        CreatePPDFeaturesTag(config, DRVCFG_ADD_AND_CLOSE);
        CreateNonPPDSetting(config, DRVCFG_ADD_AND_CLOSE);
        CreateEDFTag(config, DRVCFG_ADD_AND_CLOSE);
    }
    if (type & DRVCFG_PRINTER) {
        CreatePPDOptionsTag(config, DRVCFG_ADD_AND_CLOSE);
        CreateUserMediaTypeTag(config, DRVCFG_ADD_AND_CLOSE);
        CreateUserOutputBinTag(config, DRVCFG_ADD_AND_CLOSE);
        CreateInstalledMemTag(config, DRVCFG_ADD_AND_CLOSE);
    }
    // A document or printer bit is enough by itself, while a list-only type needs at least one
    // creator to succeed. Type 0x05 passes even if the simple texts fail, 0x0C passes if either of
    // its two groups succeeds, and 0x40 selects nothing and fails.
    const bool good = (type & DRVCFG_DEFAULT_TYPE) || (requested && produced);
    if (!good) {
        TagCreate_FreeCntrlAll(config->create);
        config->create = nullptr;
        return 0;
    }
    if (config->block)
        GlobalFree(config->block);
    // The root is still open at level 1, so item[0] holds the whole block and its length.
    // Ownership moves to the config here, which is why the builder is then released with the
    // variant that leaves this buffer alone.
    config->block = config->create->item[0].buffer;
    config->blockSize = config->create->item[0].used;
    TagCreate_FreeCntrlPtr(config->create);
    config->create = nullptr;
    return 1;
}

// The parser works on the caller's bytes, so the block must stay allocated until the config is
// freed.
CFGDATAPARSECNTRL* InitParseCfgDataCntrl(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData,
                                         const BYTE* block, DWORD size)
{
    if (!printer || !devMode || !printerData || !block || size == 0)
        return nullptr;
    auto* config = new (std::nothrow) CFGDATAPARSECNTRL{printer, devMode, printerData, GetACP(), nullptr};
    if (!config)
        return nullptr;
    config->parse = TagParse_InitCntrl(block, size);
    if (!config->parse) {
        delete config;
        return nullptr;
    }
    return config;
}

int FreeParseCfgDataCntrl(CFGDATAPARSECNTRL* config)
{
    if (config) {
        TagParse_FreeCntrlAll(config->parse);
        delete config;
    }
    return 1;
}

int RestoreNonPPDDocItemsSetting(CFGDATAPARSECNTRL* config, DWORD id)
{
    return RestoreGroup(config, DocumentRestorers(), id);
}

int RestorePPDDocItemsSetting(CFGDATAPARSECNTRL* config, DWORD id)
{
    // The quality table is searched only when the feature table lacks the ID, so an ID in both
    // would go to the feature table.
    return RestoreGroup(config, PpdFeatureRestorers(), id) || RestoreGroup(config, QualityRestorers(), id);
}

int RestoreEDFSetting(CFGDATAPARSECNTRL* config, DWORD id)
{
    return RestoreGroup(config, PageLayoutRestorers(), id);
}

int RestorePrtItemsSetting(CFGDATAPARSECNTRL* config, DWORD id)
{
    return RestoreGroup(config, UserNameRestorers(), id) || RestoreGroup(config, OptionRestorers(), id);
}

int RestoreSimpleTextItemsSetting(CFGDATAPARSECNTRL* config, DWORD id)
{
    return RestoreOne(config, DRVCFG_ID_SIMPLE_TEXTS, RestoreSimpleText, id);
}

int RestoreDownloadedFontItemsSetting(CFGDATAPARSECNTRL* config, DWORD id)
{
    return RestoreOne(config, DRVCFG_ID_DOWNLOADED_FONTS, RestoreDownloadedFont, id);
}

int RestoreDownloadedOverlayItemsSetting(CFGDATAPARSECNTRL* config, DWORD id)
{
    return RestoreOne(config, DRVCFG_ID_OVERLAYS, RestoreOverlay, id);
}

int RestoreUserPaperItemsSetting(CFGDATAPARSECNTRL* config, DWORD id)
{
    return RestoreOne(config, DRVCFG_ID_USER_PAPERS, RestoreUserPaper, id);
}

// Returns 0 only for a missing config or parser. A block with no readable root, or with another
// root ID, changes nothing and still returns 1.
int RestoreDrvCfgDataBlockToCurSet(CFGDATAPARSECNTRL* config)
{
    if (!config || !config->parse)
        return 0;
    TAGINFO root;
    if (!TagParse_Open(config->parse, &root))
        return 1;
    if (root.id == DRVCFG_ROOT_ID && root.data) {
        TAGINFO child;
        while (TagParse_Open(config->parse, &child)) {
            // The break leaves only the restorer loop, so the child is closed below whether or not
            // it was recognised. An ID that no group knows is skipped and the walk goes on with
            // the next sibling.
            for (auto restore : kRestorers)
                if (restore(config, child.id))
                    break;
            TagParse_Close(config->parse);
        }
    }
    TagParse_Close(config->parse);
    return 1;
}

// Returns 1 once the config exists, even if generating or storing the block failed, so the result
// does not prove that anything was written.
int WriteCurSetDrvCfgDataToReg(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData)
{
    CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(printer, devMode, printerData);
    if (!config)
        return 0;
    // The default type is 0x01 | 0x02 = 3, so the list groups are not part of the stored default.
    if (GenerateDrvCfgDataBlockByType(config, DRVCFG_DEFAULT_TYPE)) {
        SavePrinterDataToRegistry(printer, config->block, config->blockSize, RECORD_DEF_DRVCFG_DATA);
        DWORD one = 1;
        HKEY key = nullptr;
        // The user's copy follows the printer's only where the printer's data could be written.
        if (HlvSetPrinterData(printer, u"PRT_HKLM_REG_WRITE_TEST", REG_DWORD, reinterpret_cast<LPBYTE>(&one),
                              sizeof(one))
                == ERROR_SUCCESS
            && GetPrtObjUserRegHandle(printer, HKEY_CURRENT_USER, &key, TRUE)) {
            // The value name must match the one GetStoredDrvCfgData reads. The uninstall entry is
            // logged only after the write succeeds.
            if (RegSetValueExW(key, u"DefDrvCfgData", 0, REG_BINARY, config->block, config->blockSize)
                == ERROR_SUCCESS) {
                LPWSTR path = GetPrtObjUserRegKeyPath(printer);
                LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", path, nullptr,
                                    u"DefDrvCfgData", nullptr, UNINSTALL_PRINTER_ITEM);
                if (path)
                    HeapFree(GetProcessHeap(), 0, path);
            }
            RegCloseKey(key);
        }
    }
    // This also frees the block, so it has to come after both registry writes.
    FreeCreateCfgDataCntrl(config);
    return 1;
}

BYTE* GetStoredDrvCfgData(HANDLE printer, DWORD* size)
{
    DWORD found = 0;
    LPBYTE block = GetPtrObjUserRegKeyValue(printer, HKEY_CURRENT_USER, nullptr, &found, u"DefDrvCfgData");
    if (!block || found == 0) {
        // A user value of zero length is released before the pointer is reused for the printer's
        // copy.
        FreeRecord(block);
        block = GetPrinterDataFromRegistry(printer, &found, RECORD_DEF_DRVCFG_DATA);
    }
    // The size is forced to 0 when there is no block, whatever count the lookups left behind.
    if (size)
        *size = block ? found : 0;
    return block;
}

void RestoreCurSetByDrvCfgDataFromReg(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData)
{
    DWORD size = 0;
    BYTE* block = GetStoredDrvCfgData(printer, &size);
    if (!block)
        return;
    CFGDATAPARSECNTRL* config = InitParseCfgDataCntrl(printer, devMode, printerData, block, size);
    if (config) {
        RestoreDrvCfgDataBlockToCurSet(config);
        FreeParseCfgDataCntrl(config);
    }
    // Freed last, because the parser reads straight from this memory during the restore.
    FreeRecord(block);
}
