#pragma once
// The bidirectional module's answer to a printer-characteristics request
// (GetDrvNPAData), in its LP64 form: one record with a section per request
// bit, the input trays in an array the record points at. The answer is made
// by a module outside the driver, so nothing of it is read before
// CheckedPrinterChars has held its sizes, counts, address and texts against
// this form.
#include <cstddef>

#include "platform/win32/Types.h"

// Request bits: 1 the model, 4 the download devices, 8 the input trays; the
// sheets ask for every section but the model at once (1022).
enum : DWORD {
    NPA_REQUEST_MODEL = 0x1,
    NPA_REQUEST_DOWNLOAD_DEVICES = 0x4,
    NPA_REQUEST_INPUT_TRAYS = 0x8,
    NPA_REQUEST_ALL_SECTIONS = 0x3FE,
};

enum : DWORD { NPA_MODEL_CHARS = 56, NPA_TRAY_NAME_CHARS = 32, NPA_MEDIA_NAME_CHARS = 24, NPA_MAX_TRAYS = 32 };

// One input tray (64 bytes).
struct NPATRAY
{
    CHAR name[NPA_TRAY_NAME_CHARS];         // 0, terminated within the field
    DWORD sheets;                           // 32
    WORD status;                            // 36
    WORD mediaCode;                         // 38: the media-ready table's code
    CHAR mediaName[NPA_MEDIA_NAME_CHARS];   // 40
};

struct NPADATA
{
    DWORD size;                    // 0: the LP64 size of this record
    DWORD answered;                // 4: the request bits the sections hold
    CHAR model[NPA_MODEL_CHARS];   // 8: request 1, terminated within the field
    DWORD flash;                   // 64: request 4, non-zero when present
    DWORD flashKBytes;             // 68
    DWORD disk;                    // 72: request 4, non-zero when present
    DWORD diskMBytes;              // 76
    BYTE reserved80[40];           // 80
    DWORD trayRecordSize;          // 120: sizeof(NPATRAY)
    DWORD trayBytes;               // 124: the bytes trays points at
    DWORD trayCount;               // 128: request 8
    DWORD reserved132;             // 132
    NPATRAY* trays;                // 136
};

static_assert(offsetof(NPATRAY, sheets) == 32 && offsetof(NPATRAY, mediaCode) == 38 &&
              offsetof(NPATRAY, mediaName) == 40 && sizeof(NPATRAY) == 64);
static_assert(offsetof(NPADATA, model) == 8 && offsetof(NPADATA, flash) == 64 && offsetof(NPADATA, disk) == 72 &&
              offsetof(NPADATA, trayRecordSize) == 120 && offsetof(NPADATA, trayBytes) == 124 &&
              offsetof(NPADATA, trayCount) == 128 && offsetof(NPADATA, trays) == 136 && sizeof(NPADATA) == 144);

// The answer as a record whose asked sections may be read, or null: too
// small for this form, a section asked for and not answered, a text without
// its end, a tray count beyond NPA_MAX_TRAYS or beyond the bytes declared, or
// trays without an address.
const NPADATA* CheckedPrinterChars(LPCVOID answer, DWORD request);
