#pragma once
// The configuration a printer was installed with: the installer leaves a
// reference to it under "SOFTWARE\Hallvik\DrvCfg\<printer>" of the machine;
// each build of the printer's environment asks the configuration utility
// "KQDRVPU.DLL" for the block it names, applies it, saves it as the
// printer's defaults and then consumes the reference, which stays for as
// long as the reference cannot be copied into the printer's data.
#include <cstddef>

#include "platform/win32/Types.h"

struct PSDEVMODE;
struct PRINTERDATA;
struct PPDOBJ;

// Results of one attempt.
enum : int { DCD_APPLIED = 0, DCD_NO_REFERENCE = 1, DCD_NO_CONFIGURATION = 52 };

// The request record of the utility's "GetDCD", in its LP64 form: the same
// seven fields in the same order, the addresses pointer-sized and 8-aligned,
// the size field the LP64 size.
//   field           32-bit  LP64
//   size             0       0
//   version          4       4
//   configFile       8       8
//   shortDesc       12      16
//   buffer          16      24
//   bufferSize      20      32
//   remoteInstall   24      36
//   (record)        28      40
struct DCDREQUEST
{
    DWORD size;            // sizeof(DCDREQUEST)
    DWORD version;         // DCDREQUEST_VERSION
    LPCSTR configFile;     // "DCDConfigFile"
    LPCSTR shortDesc;      // "DCDShortDesc"
    LPBYTE buffer;         // none on the first call, then the caller's buffer
    DWORD bufferSize;      // set by the utility to the size the block needs
    DWORD remoteInstall;   // "DCDRemoteConfigInstall", 0 when absent
};
enum : DWORD { DCDREQUEST_VERSION = 1 };
static_assert(offsetof(DCDREQUEST, version) == 4 && offsetof(DCDREQUEST, configFile) == 8 &&
              offsetof(DCDREQUEST, shortDesc) == 16 && offsetof(DCDREQUEST, buffer) == 24 &&
              offsetof(DCDREQUEST, bufferSize) == 32 && offsetof(DCDREQUEST, remoteInstall) == 36 &&
              sizeof(DCDREQUEST) == 40);
// 0 on success, with the block in the buffer when one was given.
typedef DWORD (WINAPI* PFN_GETDCD)(DCDREQUEST* request);

// The utility from the version folder of the local driver directory, never
// by a search: a module of that name elsewhere on the path is not the
// package's. None when it is not there.
HMODULE LoadConfigUtility();

// The largest block the driver takes from the utility.
enum : DWORD { DCD_LARGEST_BLOCK = 16u * 1024 * 1024 };

// The whole procedure, at the end of every environment build.
void FindAndUseInstallDCD(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData, const PPDOBJ* ppd);
// One attempt for the printer name without its server part.
int FindAndUseInstallDCD2(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData, const PPDOBJ* ppd,
                          LPCSTR printerName);

// The printer's name without its server part (HeapFree), or none when the
// printer's name cannot be read or is empty.
LPSTR GetPrtDevNameWORemoteName(HANDLE printer);
// The part of a printer name after its last backslash, or the whole name
// when nothing follows that backslash.
LPCWSTR PrinterNameWithoutServer(LPCWSTR name);

// The reference of the printer: DCD_APPLIED with both texts (HeapFree) and
// the flag, else DCD_NO_REFERENCE with none and the key left alone.
int DrvGetDCDInstallRef(LPCSTR printerName, LPSTR* configFile, LPSTR* shortDesc, LPDWORD remoteInstall);
// The block the utility gives for the reference (GlobalFree) and its size,
// or none with size 0.
LPBYTE DrvGetDCD(LPCSTR configFile, LPCSTR shortDesc, LPDWORD size, DWORD remoteInstall);
// The reference copied into the printer's data; the status of the second write.
DWORD WriteDCDInstallRefToPrtObjReg(HANDLE printer, LPCSTR configFile, LPCSTR shortDesc);
void ClearDCDInstallRef(LPCSTR printerName);
// The retry box: 1 when the user chose Retry, else 0.
int DisplayDCDInstallErrMsg(LPCSTR printerName);
// The DEVMODE made the printer's default in its printer information.
void SaveCurDevmodeForDrvCfgSetup(HANDLE printer, const PSDEVMODE* devMode);
// The document settings written as the installed document defaults.
void WriteDocSettingDCDForPerProf(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData);
