#pragma once
// The bidirectional module's answer to a printer-characteristics request
// (GetDrvNPAData), in its LP64 form: the 32-bit module's record with its
// fields in their order, each pointer in an 8-byte aligned slot and the
// 32-bit record's unread stretches kept as reserved bytes. The answer is
// made by a module outside the driver and carries no size, so nothing of it
// is read before CheckedPrinterChars has held its counts and addresses
// against the caps below, and no text of it is read but through NpaText.
#include <cstddef>

#include "platform/win32/Types.h"

// Request masks: 1 the installable options, 4 the download devices, 8 the
// media ready in the input trays; the bidirectional update asks for all.
enum : DWORD {
    NPA_REQUEST_OPTIONS = 1,
    NPA_REQUEST_DOWNLOAD_DEVICES = 4,
    NPA_REQUEST_INPUT_TRAYS = 8,
    NPA_REQUEST_ALL = 1022,
};

// No printer has more trays, bins or media than these; a text of the answer
// is looked at for at most NPA_MAX_TEXT bytes.
enum : DWORD { NPA_MAX_TRAYS = 32, NPA_MAX_BINS = 64, NPA_MAX_MEDIA = 64, NPA_MAX_TEXT = 256 };

// One input tray (64 bytes in both forms).
struct NPATRAY
{
    WORD reserved0;        // 0
    WORD code;             // 2: 7104 "LowerTray" ... 7112 "MPFeeder"
    DWORD capacity;        // 4: sheets
    BYTE reserved8[30];    // 8
    WORD mediaCode;        // 38: the media-ready table's code
    WORD mediaSource;      // 40: the tray's second 16-bit value
    BYTE reserved42[22];   // 42
};

// One output bin (100 bytes in the 32-bit form).
struct NPABIN
{
    WORD reserved0;        // 0
    WORD code;             // 2: 7204 the finisher, 7205 ... the bins
    DWORD reserved4;       // 4
    LPCSTR configuration;  // 8
    LPCSTR userName;       // 16: the name the printer's users gave the bin
    BYTE reserved24[84];   // 24: the 32-bit record's remaining bytes
};

// One media type (32 bytes in the 32-bit form).
struct NPAMEDIA
{
    DWORD reserved0;       // 0
    LPCSTR userName;       // 8: the name the printer's users gave the media
    WORD number;           // 16
    BYTE reserved18[22];   // 18: the 32-bit record's remaining bytes
};

struct NPADATA
{
    DWORD answered;              // 0: nonzero when the printer answered
    BYTE duplex;                 // 4: the duplex unit is installed
    BYTE reserved5[3];           // 5
    LPCSTR info[3];              // 8: general printer information
    DWORD level;                 // 32: bins and media are listed only above 8
    DWORD reserved36;            // 36
    DWORD memory;                // 40
    BYTE reserved44[32];         // 44
    DWORD flashSize;             // 76: bytes, nonzero when flash is present
    DWORD flashFree;             // 80
    DWORD diskSize;              // 84: bytes, nonzero when a disk is present
    DWORD diskSecond;            // 88
    DWORD fontCard;              // 92
    LPCSTR fontCardName;         // 96
    BYTE reserved104[40];        // 104
    DWORD trayCount;             // 144
    const NPATRAY* trays;        // 152
    DWORD binCount;              // 160
    const NPABIN* bins;          // 168
    DWORD mediaCount;            // 176
    const NPAMEDIA* media;       // 184
    const DWORD* cartridges;     // 192: two codes, left and right
    const DWORD* faxCard;        // 200: the fax card flag, null when absent
};

static_assert(offsetof(NPATRAY, code) == 2 && offsetof(NPATRAY, capacity) == 4 &&
              offsetof(NPATRAY, reserved8) == 8 && offsetof(NPATRAY, mediaCode) == 38 &&
              offsetof(NPATRAY, mediaSource) == 40 && offsetof(NPATRAY, reserved42) == 42 && sizeof(NPATRAY) == 64);
static_assert(offsetof(NPABIN, code) == 2 && offsetof(NPABIN, reserved4) == 4 &&
              offsetof(NPABIN, configuration) == 8 && offsetof(NPABIN, userName) == 16 &&
              offsetof(NPABIN, reserved24) == 24 && sizeof(NPABIN) == 112);
static_assert(offsetof(NPAMEDIA, userName) == 8 && offsetof(NPAMEDIA, number) == 16 &&
              offsetof(NPAMEDIA, reserved18) == 18 && sizeof(NPAMEDIA) == 40);
static_assert(offsetof(NPADATA, duplex) == 4 && offsetof(NPADATA, reserved5) == 5 && offsetof(NPADATA, info) == 8 &&
              offsetof(NPADATA, level) == 32 && offsetof(NPADATA, reserved36) == 36 &&
              offsetof(NPADATA, memory) == 40 && offsetof(NPADATA, reserved44) == 44 &&
              offsetof(NPADATA, flashSize) == 76 && offsetof(NPADATA, flashFree) == 80 &&
              offsetof(NPADATA, diskSize) == 84 && offsetof(NPADATA, diskSecond) == 88 &&
              offsetof(NPADATA, fontCard) == 92 && offsetof(NPADATA, fontCardName) == 96 &&
              offsetof(NPADATA, reserved104) == 104 && offsetof(NPADATA, trayCount) == 144 &&
              offsetof(NPADATA, trays) == 152 && offsetof(NPADATA, binCount) == 160 &&
              offsetof(NPADATA, bins) == 168 && offsetof(NPADATA, mediaCount) == 176 &&
              offsetof(NPADATA, media) == 184 && offsetof(NPADATA, cartridges) == 192 &&
              offsetof(NPADATA, faxCard) == 200 && sizeof(NPADATA) == 208);

// The answer as a block whose records may be read, or null: no answer, a
// count beyond its cap, or records counted without an address.
const NPADATA* CheckedPrinterChars(LPCVOID answer);

// A text of the answer, or "" when it is null or has no end within
// NPA_MAX_TEXT bytes.
LPCSTR NpaText(LPCSTR text);
