#pragma once
// The exports through which the package's configuration tool reads and
// applies a printer's driver configuration data. Their records are the
// tool's: each is held against its size, its version and its required
// fields before anything of it is used. A record carrying addresses takes
// its LP64 form: the same fields in the same order, the addresses
// pointer-sized and 8-aligned, its size field the LP64 size.
#include <cstddef>

#include "PsDevMode.h"
#include "platform/win32/Types.h"

enum : DWORD { DRVCFG_TEXT_BYTES = 128, DRVCFG_PRINTER_BYTES = 512, DRVCFG_SUPPORT_TEXT_BYTES = 256 };

// What the driver supports, filled by EnumDrvCfgSupport. It has no address,
// so both forms are one; the fields a version reaches must fit in size.
//   field            offset   version
//   size                0
//   version             4
//   value8..value16     8
//   versionText        20
//   value148..value168 148
//   access            172       2
//   textKind          176       3
//   printerName       180       3 (in)
//   text              692       3 (in)
struct DRVCFGSUPPORT
{
    DWORD size;
    DWORD version;
    DWORD value8;
    DWORD value12;
    DWORD value16;
    CHAR versionText[DRVCFG_TEXT_BYTES];
    DWORD value148;
    DWORD value152;
    DWORD value156;
    DWORD value160;
    DWORD configurable;
    DWORD value168;
    DWORD access;
    DWORD textKind;
    CHAR printerName[DRVCFG_PRINTER_BYTES];
    CHAR text[DRVCFG_SUPPORT_TEXT_BYTES];
};
static_assert(offsetof(DRVCFGSUPPORT, versionText) == 20 && offsetof(DRVCFGSUPPORT, value148) == 148 &&
              offsetof(DRVCFGSUPPORT, configurable) == 164 && offsetof(DRVCFGSUPPORT, access) == 172 &&
              offsetof(DRVCFGSUPPORT, textKind) == 176 && offsetof(DRVCFGSUPPORT, printerName) == 180 &&
              offsetof(DRVCFGSUPPORT, text) == 692 && sizeof(DRVCFGSUPPORT) == 948);

// A block to apply to a printer (Cfi2DrvForceDCDIntoPrtObj).
//   field        32-bit  LP64
//   size            0      0
//   version         4      4
//   printerName     8      8
//   text12         12     16
//   devMode        16     24
//   value20        20     32
//   value24        24     36
//   text28         28     40
//   text32         32     48
//   value36        36     56
//   value40        40     60
//   value44        44     64
//   value48        48     68
//   reserved52     52     72
//   text68         68     88
//   block          72     96
//   blockSize      76    104
//   value80        80    108
//   (record)       84    112
struct DRVCFGFORCE
{
    DWORD size;
    DWORD version;
    LPCSTR printerName;
    LPCSTR text12;
    PSDEVMODE* devMode;
    DWORD value20;
    DWORD value24;
    LPCSTR text28;
    LPCSTR text32;
    DWORD value36;
    DWORD value40;
    DWORD value44;
    DWORD value48;
    DWORD reserved52[4];
    LPCSTR text68;
    const BYTE* block;
    DWORD blockSize;
    DWORD value80;
};
static_assert(offsetof(DRVCFGFORCE, printerName) == 8 && offsetof(DRVCFGFORCE, text12) == 16 &&
              offsetof(DRVCFGFORCE, devMode) == 24 && offsetof(DRVCFGFORCE, value20) == 32 &&
              offsetof(DRVCFGFORCE, value24) == 36 && offsetof(DRVCFGFORCE, text28) == 40 &&
              offsetof(DRVCFGFORCE, text32) == 48 && offsetof(DRVCFGFORCE, value36) == 56 &&
              offsetof(DRVCFGFORCE, value40) == 60 && offsetof(DRVCFGFORCE, value44) == 64 &&
              offsetof(DRVCFGFORCE, value48) == 68 && offsetof(DRVCFGFORCE, reserved52) == 72 &&
              offsetof(DRVCFGFORCE, text68) == 88 && offsetof(DRVCFGFORCE, block) == 96 &&
              offsetof(DRVCFGFORCE, blockSize) == 104 && offsetof(DRVCFGFORCE, value80) == 108 &&
              sizeof(DRVCFGFORCE) == 112);

// A printer's settings to turn into a block (ConvertPrtIntoDCD).
//   field          32-bit  LP64
//   size              0      0
//   version           4      4
//   devMode           8      8
//   value12          12     16
//   blockKind        16     20
//   printerName      20     24
//   reserved532     532    536
//   value1556      1556   1560
//   versionText    1584   1588
//   block          1712   1720
//   blockSize      1716   1728
//   value1720      1720   1732
//   (record)       1724   1736
struct DRVCFGCONVERT
{
    DWORD size;
    DWORD version;
    const PSDEVMODE* devMode;
    DWORD value12;
    DWORD blockKind;
    CHAR printerName[DRVCFG_PRINTER_BYTES];
    BYTE reserved532[1024];
    DWORD value1556;
    DWORD value1560;
    DWORD value1564;
    DWORD value1568;
    DWORD value1572;
    DWORD value1576;
    DWORD value1580;
    CHAR versionText[DRVCFG_TEXT_BYTES];
    LPBYTE block;
    DWORD blockSize;
    DWORD value1720;
};
static_assert(offsetof(DRVCFGCONVERT, devMode) == 8 && offsetof(DRVCFGCONVERT, value12) == 16 &&
              offsetof(DRVCFGCONVERT, blockKind) == 20 && offsetof(DRVCFGCONVERT, printerName) == 24 &&
              offsetof(DRVCFGCONVERT, reserved532) == 536 && offsetof(DRVCFGCONVERT, value1556) == 1560 &&
              offsetof(DRVCFGCONVERT, versionText) == 1588 && offsetof(DRVCFGCONVERT, block) == 1720 &&
              offsetof(DRVCFGCONVERT, blockSize) == 1728 && offsetof(DRVCFGCONVERT, value1720) == 1732 &&
              sizeof(DRVCFGCONVERT) == 1736);

// The results of the two conversions.
enum : DWORD {
    DRVCFG_OK = 0,
    DRVCFG_MISSING_FIELD = 1,
    DRVCFG_CONVERT_FAILED = 3,
    DRVCFG_PRINTER_NOT_OPENED = 17,
    DRVCFG_GENERATION_FAILED = 24,
    DRVCFG_PPD_NOT_LOADED = 36,
    DRVCFG_NO_PRINTER_DATA = 37,
    DRVCFG_PARSE_NOT_PREPARED = 38,
    DRVCFG_NOT_APPLIED = 39,
};
// The support record's text kinds (176).
enum : DWORD { DRVCFG_TEXT_EMPTY = 1, DRVCFG_TEXT_OWN_MAKER = 2, DRVCFG_TEXT_OTHER = 3 };

// The checks each export makes first: TRUE when the record may be used.
// The support record must hold the fields of its version; the other two
// their LP64 size, every required field, texts that end within
// DRVCFG_PRINTER_BYTES, and a DEVMODE of this driver's layout.
BOOL IsUsableSupportRecord(const DRVCFGSUPPORT* record);
BOOL IsUsableForceRecord(const DRVCFGFORCE* record);
BOOL IsUsableConvertRecord(const DRVCFGCONVERT* record);
// The kind of the support record's text, cut to its field.
DWORD SupportTextKind(const DRVCFGSUPPORT* record);

// 0, or 1 for a record that is missing or cannot be used.
int PsEnumDrvCfgSupport(DRVCFGSUPPORT* record);
DWORD PsCfi2DrvForceDCDIntoPrtObj(DRVCFGFORCE* record);
// On success the caller owns the block (GlobalFree).
DWORD PsConvertPrtIntoDCD(DRVCFGCONVERT* record);
