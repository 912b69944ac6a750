#pragma once
// The driver's two records of its own: PSDEVMODE, the DEVMODE that carries
// every per-document setting, and PRINTERDATA, the printer-sticky settings
// kept in the printer's data. Both cross processes and persist in the
// spooler and the registry, so every offset and reserved byte is a format,
// pinned below; integers are little-endian, wide texts UTF-16.
//
// A record is current only when its version check holds, with the checksum
// of the PPD it was made from: any other record is rebuilt from defaults.
#include "PpdObj.h"
#include "platform/gdi/WinGdi.h"
#include "platform/win32/Types.h"

#include <cstddef>

// A Windows colour adjustment, as the halftone settings carry it.
struct COLORADJUSTMENT
{
    WORD caSize;
    WORD caFlags;
    WORD caIlluminantIndex;
    WORD caRedGamma;
    WORD caGreenGamma;
    WORD caBlueGamma;
    WORD caReferenceBlack;
    WORD caReferenceWhite;
    SHORT caContrast;
    SHORT caBrightness;
    SHORT caColorfulness;
    SHORT caRedGreenTint;
};
static_assert(sizeof(COLORADJUSTMENT) == 24);

enum : WORD {
    PSDEVMODE_DRIVER_VERSION = 0x0100,
    PSDEVMODE_PUBLIC_SIZE = 220,
    PSDEVMODE_PRIVATE_SIZE = 1584,
    PSDEVMODE_SIZE = 1804,
    PRINTERDATA_VERSION = 0x0100,
    PRINTERDATA_SIZE = 116,
};
enum : DWORD { PSDEVMODE_MARK = 43, PRINTERDATA_MARK = 19 };

// The fields a new DEVMODE has, and those that colour devices add.
enum : DWORD {
    PSDEVMODE_DEFAULT_FIELDS = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE |
                               DM_PRINTQUALITY | DM_TTOPTION | DM_FORMNAME,
    PSDEVMODE_COLOR_FIELDS = DM_COLOR | DM_ICMMETHOD | DM_ICMINTENT,
};

// Option flags (offset 224). Bits 0-4 are the output destination code, 5-8
// the print-and-hold kind, 9 keeps a held job's duplicates.
enum : DWORD {
    PSDM_OUTPUT_MASK = 0x0000001F,
    PSDM_PRINTHOLD_MASK = 0x000001E0,
    PSDM_KEEP_DUPLICATES = 1u << 9,
    PSDM_COMPRESS = 1u << 10,
    PSDM_ENUM_DEVFONTS = 1u << 11,
    PSDM_CLEAR_MEMORY = 1u << 12,
    PSDM_LANDSCAPE_MINUS90 = 1u << 13,
    PSDM_RESOLUTION_QUALITY = 1u << 14,
    PSDM_CTRLD_START = 1u << 15,
    PSDM_CTRLD_END = 1u << 16,
    PSDM_TBCP = 1u << 18,
    PSDM_NO_PJL = 1u << 19,
    PSDM_HT_CUSTOM = 1u << 20,
    PSDM_ROTATE180 = 1u << 21,
    PSDM_ERROR_HANDLER = 1u << 23,
    PSDM_MIRROR = 1u << 24,
    PSDM_MARGINS = 1u << 25,
    PSDM_PRINTER_WIDTHS = 1u << 26,
    PSDM_ALL_BLACK = 1u << 27,
    PSDM_NEGATIVE = 1u << 28,
    PSDM_SMOOTH_IMAGE = 1u << 29,
    PSDM_FONT_SUBSTITUTION = 1u << 30,
    PSDM_COMPRESS2 = 1u << 31,
};

// Second option flags (offset 228).
enum : DWORD {
    PSDM2_NO_PASSTHROUGH = 1u << 0,
    PSDM2_CANCELLED = 1u << 1,
    PSDM2_WIN_BIN_INDEX = 1u << 2,
    PSDM2_TAG_MANUAL_DUPLEX = 1u << 3,
    PSDM2_MANUAL_DUPLEX = 1u << 5,
    PSDM2_MANUAL_DUPLEX_INST = 1u << 6,
    PSDM2_FAX_COVER = 1u << 7,
    PSDM2_RESOLUTION_KIND4 = 1u << 8,
    PSDM2_TEXTS_EVERY_PAGE = 1u << 9,
};

// Printer flags of PRINTERDATA (offset 8).
enum : DWORD {
    PD_METRIC = 1u << 0,
    PD_PRINTER_HALFTONE = 1u << 1,
    PD_NOT_CP1252 = 1u << 3,
    PD_PRINTER_COLLATE = 1u << 5,
    PD_AUTO_BIDI_UPDATE = 1u << 22,
};

// Font download formats (offset 232, bits 0-2) and the level-2 fonts bit.
enum : DWORD { PSDM_DOWNLOAD_FORMAT_MASK = 0x7, PSDM_PS2FONTS = 0x10 };

enum : DWORD { HT_SCREEN_ENTRIES = 8, FEATURE_SELECTIONS = 64 };

// One row of the halftone screen table.
struct HTSCREEN
{
    WORD xResolution;
    WORD yResolution;
    WORD frequency;
    WORD angle;
};

struct PSDEVMODE
{
    DEVMODEW dm;                        // 0
    DWORD privateMark;                  // 220
    DWORD optionFlags;                  // 224
    DWORD optionFlags2;                 // 228
    DWORD downloadFormat;               // 232
    WORD subForms;                      // 236
    WCHAR outputTo[40];                 // 238
    COLORADJUSTMENT colorAdjustment;    // 318
    HTSCREEN htScreens[HT_SCREEN_ENTRIES]; // 342
    WORD reserved406;                   // 406
    WORD pagesPerSheet;                 // 408
    BYTE nupOrder;                      // 410
    BYTE nupBorder;                     // 411
    BYTE nupByPrinter;                  // 412
    BYTE nupPreviewOne;                 // 413
    BYTE reserved414[6];                // 414
    WCHAR watermarkFirst[40];           // 420
    WCHAR watermarkOthers[40];          // 500
    DWORD watermarkFirstShared;         // 580
    DWORD watermarkOthersShared;        // 584
    DWORD watermarkPageMode;            // 588
    DWORD watermarkOver;                // 592
    DWORD userKey;                      // 596: a handle of this process only
    DWORD overlayPages;                 // 600
    DWORD overlayPlacement;             // 604
    CHAR overlayFirst[64];              // 608
    CHAR overlaySecond[64];             // 672
    BYTE reserved736[268];              // 736
    DWORD printColor;                   // 1004
    WORD icmRestore;                    // 1008
    WORD checksum;                      // 1010
    WORD featureCount;                  // 1012
    WORD reserved1014;                  // 1014
    DWORD charSetEnable;                // 1016
    WCHAR summaryText[100];             // 1020: shown by the job summary
    BYTE features[FEATURE_SELECTIONS];  // 1220
    WCHAR faxRecipient[31];             // 1284
    BYTE faxTexts[166];                 // 1346: the fax number first, then the other cover-page texts
    DWORD faxCoverRequest;              // 1512
    BYTE faxCoverSections;              // 1516
    BYTE reserved1517[3];               // 1517
    WCHAR holdUserName[25];             // 1520
    CHAR holdPin[6];                    // 1570
    DWORD fillRes;                      // 1576
    DWORD acctTrack;                    // 1580
    CHAR accountId[17];                 // 1584: at most 16 digits and a zero
    CHAR senderComputer[41];            // 1601
    CHAR senderUser[41];                // 1642
    BYTE reserved1683;                  // 1683
    WORD pageLayout;                    // 1684
    WORD reserved1686;                  // 1686
    DWORD lastPageFirst;                // 1688
    WORD bookletSheets;                 // 1692
    WORD reserved1694;                  // 1694
    DWORD bookletFoldMarks;             // 1696
    WORD bookletEdge;                   // 1700
    WORD posterSize;                    // 1702
    DWORD posterCropMarks;              // 1704
    WORD posterOverlap;                 // 1708
    WORD reserved1710;                  // 1710
    DWORD posterMetric;                 // 1712
    DWORD reserved1716;                 // 1716
    DWORD profileKind;                  // 1720
    DWORD profileId[4];                 // 1724
    DWORD profileCrc;                   // 1740
    WORD rgbText;                       // 1744
    WORD rgbGraphics;                   // 1746
    WORD rgbImages;                     // 1748
    WORD cmykCorrection;                // 1750
    SHORT balanceCyan;                  // 1752
    SHORT balanceMagenta;               // 1754
    SHORT balanceYellow;                // 1756
    SHORT balanceBlack;                 // 1758
    DWORD hideAcctMessage;              // 1760
    DWORD hideJobMessage;               // 1764
    DWORD hideFaxMessage;               // 1768
    DWORD contrast;                     // 1772
    DWORD brightness;                   // 1776
    DWORD saturation;                   // 1780
    DWORD greyCorrection;               // 1784
    DWORD fineLines;                    // 1788
    DWORD holes;                        // 1792
    DWORD qualityMagic;                 // 1796
    DWORD closingMark;                  // 1800
};

struct PRINTERDATA
{
    WORD version;                       // 0
    WORD size;                          // 2
    DWORD mark;                         // 4
    DWORD flags;                        // 8
    DWORD freeVm;                       // 12: bytes
    DWORD installedMemory;              // 16
    DWORD jobTimeout;                   // 20
    DWORD waitTimeout;                  // 24
    BYTE reserved28[16];                // 28
    WORD checksum;                      // 44
    WORD featureCount;                  // 46
    BYTE features[FEATURE_SELECTIONS];  // 48
    DWORD closingMark;                  // 112
};

static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64 && offsetof(DEVMODEW, dmFields) == 72 &&
              offsetof(DEVMODEW, dmOrientation) == 76 && offsetof(DEVMODEW, dmPrintQuality) == 90 &&
              offsetof(DEVMODEW, dmColor) == 92 && offsetof(DEVMODEW, dmCollate) == 100 &&
              offsetof(DEVMODEW, dmFormName) == 102 && offsetof(DEVMODEW, dmLogPixels) == 166 &&
              offsetof(DEVMODEW, dmDisplayFrequency) == 184 && offsetof(DEVMODEW, dmICMMethod) == 188 &&
              offsetof(DEVMODEW, dmICMIntent) == 192 && offsetof(DEVMODEW, dmMediaType) == 196);
static_assert(offsetof(PSDEVMODE, privateMark) == 220 && offsetof(PSDEVMODE, optionFlags) == 224 &&
              offsetof(PSDEVMODE, optionFlags2) == 228 && offsetof(PSDEVMODE, downloadFormat) == 232 &&
              offsetof(PSDEVMODE, subForms) == 236 && offsetof(PSDEVMODE, outputTo) == 238 &&
              offsetof(PSDEVMODE, colorAdjustment) == 318 && offsetof(PSDEVMODE, htScreens) == 342 &&
              offsetof(PSDEVMODE, reserved406) == 406 && offsetof(PSDEVMODE, pagesPerSheet) == 408 &&
              offsetof(PSDEVMODE, nupOrder) == 410 && offsetof(PSDEVMODE, nupBorder) == 411 &&
              offsetof(PSDEVMODE, nupByPrinter) == 412 && offsetof(PSDEVMODE, nupPreviewOne) == 413 &&
              offsetof(PSDEVMODE, watermarkFirst) == 420 && offsetof(PSDEVMODE, watermarkOthers) == 500 &&
              offsetof(PSDEVMODE, watermarkFirstShared) == 580 && offsetof(PSDEVMODE, watermarkOthersShared) == 584 &&
              offsetof(PSDEVMODE, watermarkPageMode) == 588 && offsetof(PSDEVMODE, watermarkOver) == 592 &&
              offsetof(PSDEVMODE, userKey) == 596 && offsetof(PSDEVMODE, overlayPages) == 600 &&
              offsetof(PSDEVMODE, overlayPlacement) == 604 && offsetof(PSDEVMODE, overlayFirst) == 608 &&
              offsetof(PSDEVMODE, overlaySecond) == 672 && offsetof(PSDEVMODE, reserved736) == 736 &&
              offsetof(PSDEVMODE, printColor) == 1004 && offsetof(PSDEVMODE, icmRestore) == 1008 &&
              offsetof(PSDEVMODE, checksum) == 1010 && offsetof(PSDEVMODE, featureCount) == 1012 &&
              offsetof(PSDEVMODE, charSetEnable) == 1016 && offsetof(PSDEVMODE, features) == 1220 &&
              offsetof(PSDEVMODE, faxRecipient) == 1284 && offsetof(PSDEVMODE, faxTexts) == 1346 &&
              offsetof(PSDEVMODE, faxCoverRequest) == 1512 && offsetof(PSDEVMODE, faxCoverSections) == 1516 &&
              offsetof(PSDEVMODE, holdUserName) == 1520 && offsetof(PSDEVMODE, holdPin) == 1570 &&
              offsetof(PSDEVMODE, fillRes) == 1576 && offsetof(PSDEVMODE, acctTrack) == 1580 &&
              offsetof(PSDEVMODE, accountId) == 1584 && offsetof(PSDEVMODE, senderComputer) == 1601 &&
              offsetof(PSDEVMODE, senderUser) == 1642 && offsetof(PSDEVMODE, reserved1683) == 1683 &&
              offsetof(PSDEVMODE, pageLayout) == 1684 && offsetof(PSDEVMODE, lastPageFirst) == 1688 &&
              offsetof(PSDEVMODE, bookletSheets) == 1692 && offsetof(PSDEVMODE, bookletFoldMarks) == 1696 &&
              offsetof(PSDEVMODE, bookletEdge) == 1700 && offsetof(PSDEVMODE, posterSize) == 1702 &&
              offsetof(PSDEVMODE, posterCropMarks) == 1704 && offsetof(PSDEVMODE, posterOverlap) == 1708 &&
              offsetof(PSDEVMODE, posterMetric) == 1712 && offsetof(PSDEVMODE, reserved1716) == 1716 &&
              offsetof(PSDEVMODE, profileKind) == 1720 && offsetof(PSDEVMODE, profileId) == 1724 &&
              offsetof(PSDEVMODE, profileCrc) == 1740 && offsetof(PSDEVMODE, rgbText) == 1744 &&
              offsetof(PSDEVMODE, cmykCorrection) == 1750 && offsetof(PSDEVMODE, balanceCyan) == 1752 &&
              offsetof(PSDEVMODE, balanceBlack) == 1758 && offsetof(PSDEVMODE, hideAcctMessage) == 1760 &&
              offsetof(PSDEVMODE, hideFaxMessage) == 1768 && offsetof(PSDEVMODE, contrast) == 1772 &&
              offsetof(PSDEVMODE, saturation) == 1780 && offsetof(PSDEVMODE, greyCorrection) == 1784 &&
              offsetof(PSDEVMODE, fineLines) == 1788 && offsetof(PSDEVMODE, holes) == 1792 &&
              offsetof(PSDEVMODE, qualityMagic) == 1796 && offsetof(PSDEVMODE, closingMark) == 1800 &&
              sizeof(PSDEVMODE) == PSDEVMODE_SIZE);
static_assert(offsetof(PRINTERDATA, size) == 2 && offsetof(PRINTERDATA, mark) == 4 &&
              offsetof(PRINTERDATA, flags) == 8 && offsetof(PRINTERDATA, freeVm) == 12 &&
              offsetof(PRINTERDATA, installedMemory) == 16 && offsetof(PRINTERDATA, jobTimeout) == 20 &&
              offsetof(PRINTERDATA, waitTimeout) == 24 && offsetof(PRINTERDATA, reserved28) == 28 &&
              offsetof(PRINTERDATA, checksum) == 44 && offsetof(PRINTERDATA, featureCount) == 46 &&
              offsetof(PRINTERDATA, features) == 48 && offsetof(PRINTERDATA, closingMark) == 112 &&
              sizeof(PRINTERDATA) == PRINTERDATA_SIZE);

// Whether the PPD's Collate feature has an option named "True".
BOOL PpdHasTrueCollate(const PPDOBJ* ppd);

// Version checks: true only for a record of this layout made from this PPD.
// The printer name only has to be present.
BOOL IsLatestPSDEVMODE(const PSDEVMODE* devMode, LPCWSTR printerName, const PPDOBJ* ppd);
BOOL IsLatestPRINTERDATA(const PRINTERDATA* data, const PPDOBJ* ppd);

// Fills the caller's 1804 bytes with a new DEVMODE's defaults; A4 when the
// metric flag (the printer data's) is set, else Letter. Returns 1.
BOOL SetDefaultDevMode(PSDEVMODE* devMode, LPCWSTR printerName, const PPDOBJ* ppd, BOOL metric);
// New printer data from the PPD and the printer's data values "FreeMem" and
// "PrinterHT", from the process heap (HeapFree); null when memory runs out.
PRINTERDATA* DefaultPrinterProperties(HANDLE printer, const PPDOBJ* ppd);

// Merges the public fields the incoming mask names into the valid record,
// correcting out-of-range values. Returns 1, also when an argument is missing.
BOOL MergeDEVMODE(PSDEVMODE* valid, const DEVMODEW* incoming, const PPDOBJ* ppd);
// Brings the feature selections in line with the public fields of the mask.
BOOL DevModeFieldsToOptions(PSDEVMODE* devMode, DWORD fields, const PPDOBJ* ppd);

// Whether the user's country uses metric paper. Relaxed: all but codes 1
// and 2; strict: also not 50-54, 56-59 and 500-599. False when the country
// cannot be read.
BOOL IsMetricCountry(BOOL strict);

// The halftone screen of the DEVMODE's print quality: the first matching
// entry's, 60 and 45 when none matches; the setters change every match.
WORD GetCurrentFreq(const PSDEVMODE* devMode);
WORD GetCurrentAng(const PSDEVMODE* devMode);
void SetCurrentFreq(PSDEVMODE* devMode, WORD frequency);
void SetCurrentAng(PSDEVMODE* devMode, WORD angle);

DWORD GetDefdownloadFmt();
WORD PickDefaultHTPatSize(DWORD xResolution, DWORD yResolution, BOOL smaller);

// The default routine's step over one Resolution option (a LISTOBJ_Enum
// callback over the Resolution options, with an HTFILL).
struct HTFILL
{
    PSDEVMODE* devMode;
    const PPDOBJ* ppd;
    DWORD count;
};
BOOL GetFreqAngValues(LISTOBJ* option, void* fill);
