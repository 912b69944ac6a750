#pragma once
// A printer's settings as driver configuration data: a block built from the
// current document and printer settings, by block type, and a block applied
// back to them, each root child offered to the setting groups in turn. The
// printer's default configuration is stored as a block of type 3, in
// printer data and in the user's own key; the user's copy is applied first.
#include "DrvCfgTag.h"
#include "platform/win32/Types.h"

struct PSDEVMODE;
struct PRINTERDATA;

// Block types: which setting groups a block carries.
#define DRVCFG_DOCUMENT 0x01
#define DRVCFG_PRINTER 0x02
#define DRVCFG_SIMPLE_TEXTS 0x04
#define DRVCFG_DOWNLOADED_FONTS 0x08
#define DRVCFG_OVERLAYS 0x10
#define DRVCFG_USER_PAPERS 0x20
#define DRVCFG_DEFAULT_TYPE (DRVCFG_DOCUMENT | DRVCFG_PRINTER)

struct CFGDATACREATECNTRL
{
    HANDLE printer;
    PSDEVMODE* devMode;
    PRINTERDATA* printerData;
    UINT codePage;              // the ANSI code page at creation
    TAGCREATECNTRL* create;     // gone after GenerateDrvCfgDataBlockByType
    BYTE* block;                // global memory, owned until taken
    DWORD blockSize;
};

struct CFGDATAPARSECNTRL
{
    HANDLE printer;
    PSDEVMODE* devMode;
    PRINTERDATA* printerData;
    UINT codePage;
    TAGPARSECNTRL* parse;       // over a block it does not own
};

CFGDATACREATECNTRL* InitCreateCfgDataCntrl(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData);
int FreeCreateCfgDataCntrl(CFGDATACREATECNTRL* config);
int GenerateDrvCfgDataBlockByType(CFGDATACREATECNTRL* config, DWORD type);
int CreateNonPPDSetting(CFGDATACREATECNTRL* config, DWORD flags);

CFGDATAPARSECNTRL* InitParseCfgDataCntrl(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData,
                                         const BYTE* block, DWORD size);
int FreeParseCfgDataCntrl(CFGDATAPARSECNTRL* config);
int RestoreDrvCfgDataBlockToCurSet(CFGDATAPARSECNTRL* config);

// Each: 1 when the group knows the ID and applied the open tag, else 0.
int RestoreNonPPDDocItemsSetting(CFGDATAPARSECNTRL* config, DWORD id);
int RestorePPDDocItemsSetting(CFGDATAPARSECNTRL* config, DWORD id);
int RestoreEDFSetting(CFGDATAPARSECNTRL* config, DWORD id);
int RestorePrtItemsSetting(CFGDATAPARSECNTRL* config, DWORD id);
int RestoreSimpleTextItemsSetting(CFGDATAPARSECNTRL* config, DWORD id);
int RestoreDownloadedFontItemsSetting(CFGDATAPARSECNTRL* config, DWORD id);
int RestoreDownloadedOverlayItemsSetting(CFGDATAPARSECNTRL* config, DWORD id);
int RestoreUserPaperItemsSetting(CFGDATAPARSECNTRL* config, DWORD id);

int WriteCurSetDrvCfgDataToReg(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData);
// The stored default configuration: the user's copy when it has bytes, else
// the printer's; none when neither is there. The caller frees it (HeapFree).
BYTE* GetStoredDrvCfgData(HANDLE printer, DWORD* size);
void RestoreCurSetByDrvCfgDataFromReg(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData);
