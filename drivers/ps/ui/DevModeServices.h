#pragma once
// The printer's current settings as every entry point sees them: its
// PSDEVMODE and PRINTERDATA built from what is stored (the user's own
// default first, then the printer's, then the spooler's), carried over from
// an older driver's DEVMODE or rebuilt from defaults, merged with a caller's
// DEVMODE and stored back when anything had to be rebuilt.
//
// The handle at offset 596 is meaningful in the process that opened it only:
// a DEVMODE taken in from a caller or from storage, and every DEVMODE stored,
// has it zeroed. The print-and-hold PIN is zeroed in every stored default.
#include "PsDevMode.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Types.h"

struct UIGROUP;

// The change mask of one build: which record was rebuilt and must be stored.
enum : DWORD { ENV_PRINTERDATA_CHANGED = 1u << 0, ENV_DEVMODE_CHANGED = 1u << 1 };

// Builds the current records; with DM_MODIFY merges the input DEVMODE, with
// DM_COPY copies the 1804 bytes into the output. On success *printerData is
// the printer's PRINTERDATA (HeapFree).
BOOL ExtDeviceModeNT(HANDLE printer, LPCWSTR printerName, const DEVMODEW* input, PSDEVMODE* output,
                     PRINTERDATA** printerData, const PPDOBJ* ppd, DWORD mode);
// The build alone, into the caller's 1804-byte buffer.
BOOL MakeEnvironment(HANDLE printer, LPCWSTR printerName, PSDEVMODE* devMode, PRINTERDATA** printerData,
                     const PPDOBJ* ppd);
// Stores what the change mask names, with the configuration data.
BOOL SaveEnvironment(HANDLE printer, const PRINTER_INFO_2W* info, PSDEVMODE* devMode, PRINTERDATA* printerData,
                     const PPDOBJ* ppd, DWORD changes);
// Stores the DEVMODE as the printer's default and, where printer data cannot
// be written or the caller is a printers-folder program, as the user's.
void SavePSDEVMODESettings(HANDLE printer, const PPDOBJ* ppd, const PRINTER_INFO_2W* info, const PSDEVMODE* devMode);

// The per-feature selections stored as printer data, one value per feature
// keyword holding the selected option's keyword.
void ReadOptSettings(HANDLE printer, const PPDOBJ* ppd, PRINTERDATA* printerData);
void ReadFeatSettings(HANDLE printer, const PPDOBJ* ppd, PSDEVMODE* devMode);
void WriteOptSettings(HANDLE printer, const PPDOBJ* ppd, const PRINTERDATA* printerData);
void WriteFeatSettings(HANDLE printer, const PPDOBJ* ppd, const PSDEVMODE* devMode);

// Makes one option (by keyword when given, else by the index's low byte) the
// feature's current setting in the record its group belongs to.
void SetOptFeatCurrentSetting(HANDLE printer, const PPDOBJ* ppd, PSDEVMODE* devMode, PRINTERDATA* printerData,
                              const UIGROUP* feature, DWORD ignored1, DWORD ignored2, DWORD ignored3,
                              DWORD ignored4, DWORD ignored5, DWORD optionIndex, LPCSTR optionKeyword);
// The Windows duplex value of the Duplex option keywords "None",
// "DuplexNoTumble" and "DuplexTumble", and the collate value of "True" and
// "False", compared exactly; FALSE for any other keyword, the value left.
BOOL ConvertDuplexPPDStr2MSDuplexValue(LPCSTR keyword, SHORT* value);
BOOL ConvertCollatePPDStr2MSCollateValue(LPCSTR keyword, SHORT* value);
// Selects a paper at the PageSize feature's selection: with option index
// 255 the user form of that name when the PPD's custom page size takes its
// size, else the PageSize option with its Windows paper number. FALSE when
// nothing was selected.
BOOL SetFormsTypeCurrentSetting(HANDLE printer, const PPDOBJ* ppd, PSDEVMODE* devMode, WORD pageSizeIndex,
                                WORD optionIndex, LPCWSTR formName);
// Defaults that keep the paper of an older driver's DEVMODE, remembered in
// printer data for the next stale DEVMODE.
BOOL RetainFormTypeCurSetting(HANDLE printer, const PSDEVMODE* oldDevMode, PSDEVMODE* devMode, LPCWSTR printerName,
                              const PPDOBJ* ppd, BOOL metric);

// The reflected CRC-32 without its final inversion: the complement of the
// common CRC-32 of the same bytes.
DWORD CalcCRC32(const BYTE* bytes, DWORD length);
// The CRC of the public part, with collate counted as set.
DWORD Filter_CalcCRC32(PSDEVMODE* devMode);
