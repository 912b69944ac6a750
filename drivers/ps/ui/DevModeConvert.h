#pragma once
// Settings copied between DEVMODEs of other versions than the driver's own:
// what both share, never a byte past either record, with the sizes a caller
// gives checked against the sizes the records claim.
#include "platform/spooler/WinDdiUi.h"
#include "platform/win32/Types.h"

// The driver's figures for conversion.
struct DRIVER_VERSION_INFO
{
    WORD currentDriverVersion;
    WORD currentPrivateSize;
    WORD driverVersion351;
    WORD privateSize351;
};
extern const DRIVER_VERSION_INFO g_driverVersionInfo;

enum : LONG { CONVERT_FAILED = 0, CONVERT_DONE = 1, CONVERT_NOT_HANDLED = 2 };

// The DEVMODE version (dmSpecVersion) its public size stands for; 0 for a
// size of no known version.
WORD CheckDevmodeVersion(const DEVMODEW* devMode);
// Copies what both share; the bytes copied, or -1. Each record's sizes must
// fit in the room its caller has for it.
LONG ConvertDevmode(const DEVMODEW* input, DEVMODEW* output);
// The current DEVMODE into the caller's output in the caller's version.
BOOL ConvertDevmodeOut(const DEVMODEW* current, const DEVMODEW* callerInput, DEVMODEW* output);
// The modes: CONVERT_DONE, CONVERT_FAILED (the last error set) or
// CONVERT_NOT_HANDLED (mode 4's defaults are the caller's to fill).
LONG CommonDrvConvertDevmode(LPCWSTR printerName, const DEVMODEW* input, DEVMODEW* output, PLONG size, DWORD mode,
                             const DRIVER_VERSION_INFO* info);
// The module's DrvConvertDevMode entry: the modes, mode 4 filled with the
// printer's defaults from a fresh parse of its PPD.
BOOL ConvertPrinterDevMode(LPWSTR printerName, PDEVMODEW input, PDEVMODEW output, PLONG size, DWORD mode);
