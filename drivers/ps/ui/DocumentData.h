#pragma once
// The two blocks the rendering module "ZOZADEV.DLL" keeps for a printing
// DC and hands over through its private escapes, in their LP64 form: each
// 32-bit address of the module's own layout is a pointer here, 8-aligned,
// and the fields after it move by the growth.
#include "PsDevMode.h"
#include "platform/win32/Types.h"

#include <cstddef>

// The rendering module's private escapes.
enum : int {
    ESC_SIMPLE_TEXT_SETUP = 5001,      // 1 or 0: brackets the simple texts' setup
    ESC_SIMPLE_TEXT_DRAWING = 5002,    // 1 or 0: brackets their drawing pass
    ESC_DOCUMENT_DATA = 5003,          // out: the document data block
    ESC_OUTLINE_TEXT = 5004,           // 1 or 0: brackets outlined simple text
    ESC_SET_DEVMODE = 5005,            // in: the document's PSDEVMODE
    ESC_RENDER_VERSION = 5006,         // out: the module's 32-bit version
    ESC_SET_JOB_INFO = 5007,           // in: the job information block; none: it was consumed
    ESC_GET_JOB_INFO = 5008,           // out: the stored job information block
    ESC_END_SIMPLE_TEXT_SETUP = 5009,
};

// Page values handed to the simple-text output, 32 of them; the page's
// horizontal and vertical origin are points times 256.
enum { PAGE_VALUES = 32, PAGE_VALUE_ORIGIN_X = 24, PAGE_VALUE_ORIGIN_Y = 25 };

// The flags byte's bit that keeps the simple texts off the document.
#define DOCDATA_NO_SIMPLE_TEXT 0x01

//   field                32-bit  LP64
//   devMode                 4       4
//   printer              1824    1824
//   flags                2094    2094
//   pageValues           2096    2096
//   pageState            2228    2228
//   duplexDialogId       6408    6408
struct DOCUMENTDATA
{
    DWORD reserved0;
    PSDEVMODE devMode;
    BYTE reserved1808[16];
    HANDLE printer;
    BYTE reserved1832[262];
    BYTE flags;
    BYTE reserved2095;
    DWORD pageValues[PAGE_VALUES];
    DWORD reserved2224;
    DWORD pageState;             // 0 while the document's first page starts
    BYTE reserved2232[4176];
    DWORD duplexDialogId;        // the manual-duplex prompt's dialog
};
static_assert(offsetof(DOCUMENTDATA, devMode) == 4 && offsetof(DOCUMENTDATA, printer) == 1824 &&
              offsetof(DOCUMENTDATA, flags) == 2094 && offsetof(DOCUMENTDATA, pageValues) == 2096 &&
              offsetof(DOCUMENTDATA, pageState) == 2228 && offsetof(DOCUMENTDATA, duplexDialogId) == 6408);

// The job information block: this header, then the strings its offsets
// name, each a null-terminated wide string.
//   field                32-bit  LP64
//   size                    0       0
//   jobId                   4       4
//   docInfo                 8       8
//   outputName             12      16
//   docNameOffset          16      24
//   outputOffset           20      28
//   printFileOffset        24      32
//   jobFileOffset          28      36
//   (strings)              32      40
struct JOBINFO
{
    DWORD size;             // the whole block's
    DWORD jobId;            // 0 when stored at the document's start
    DOCINFOW* docInfo;      // the application's
    LPWSTR outputName;      // the application's at the start; then the driver's allocated one
    DWORD docNameOffset;    // each 0 when the string is absent
    DWORD outputOffset;
    DWORD printFileOffset;
    DWORD jobFileOffset;
};
static_assert(offsetof(JOBINFO, docInfo) == 8 && offsetof(JOBINFO, outputName) == 16 &&
              offsetof(JOBINFO, docNameOffset) == 24 && offsetof(JOBINFO, jobFileOffset) == 36 &&
              sizeof(JOBINFO) == 40);
