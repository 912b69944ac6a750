#pragma once
// The private DEVMODE part both plug-ins keep behind the core driver's
// DEVMODE, and its DevMode operation: one source, built into each plug-in,
// so both size, default, merge and repair the part alike.
#include "platform/pscore/PrintOem.h"

#include <cstddef>

// 'KWHV' as a multi-character constant: 'K' in the most significant byte.
constexpr DWORD kPlugInSignature = ('K' << 24) | ('W' << 16) | ('H' << 8) | 'V';
constexpr DWORD kPlugInVersion = 10;

struct PlugInWatermark {
    WCHAR name[128];
    WCHAR text[128];
    double angle;
    BYTE colour[4];
    WCHAR faceName[64];
    DWORD fontSize;
    DWORD fontStyle;
    DWORD effects;
    WORD intensity;
    BYTE padding1[2];
    DWORD position;
    BYTE unit;
    BYTE padding2[7];
    double verticalOffset;
    double horizontalOffset;
    DWORD charSet;
    DWORD dynamicText;
};
static_assert(sizeof(PlugInWatermark) == 704);
static_assert(offsetof(PlugInWatermark, angle) == 512 && offsetof(PlugInWatermark, colour) == 520 &&
              offsetof(PlugInWatermark, faceName) == 524 && offsetof(PlugInWatermark, fontSize) == 652 &&
              offsetof(PlugInWatermark, intensity) == 664 && offsetof(PlugInWatermark, position) == 668 &&
              offsetof(PlugInWatermark, unit) == 672 && offsetof(PlugInWatermark, verticalOffset) == 680 &&
              offsetof(PlugInWatermark, charSet) == 696 && offsetof(PlugInWatermark, dynamicText) == 700);

struct PlugInFaxInfo {
    WCHAR faxNumber[128];
    WCHAR stationId[128];
    WORD resolution;
    BYTE padding[2];
    DWORD coverPage;
    WCHAR recipientName[128];
    WCHAR senderName[128];
    WCHAR senderCompany[128];
    WCHAR senderAddress[256];
    WCHAR reserved[256];
    WCHAR senderFax[64];
    WCHAR senderPhone[64];
    WCHAR senderMail[64];
    WCHAR comments[1024];
    DWORD coverParts;
};
static_assert(sizeof(PlugInFaxInfo) == 4748);
static_assert(offsetof(PlugInFaxInfo, resolution) == 512 && offsetof(PlugInFaxInfo, coverPage) == 516 &&
              offsetof(PlugInFaxInfo, recipientName) == 520 && offsetof(PlugInFaxInfo, senderAddress) == 1288 &&
              offsetof(PlugInFaxInfo, reserved) == 1800 && offsetof(PlugInFaxInfo, senderFax) == 2312 &&
              offsetof(PlugInFaxInfo, senderMail) == 2568 && offsetof(PlugInFaxInfo, comments) == 2696 &&
              offsetof(PlugInFaxInfo, coverParts) == 4744);

struct PlugInColour {
    DWORD correction;
    DWORD rgbImages;
    DWORD rgbText;
    DWORD rgbGraphics;
    DWORD cmykImages;
    DWORD cmykText;
    DWORD cmykGraphics;
    DWORD balance;
    LONG cyan;
    LONG magenta;
    LONG yellow;
    LONG black;
    DWORD tintkeep;
};
static_assert(sizeof(PlugInColour) == 52);

enum PlugInJobType : DWORD {
    JobPrinter = 0,
    JobFile = 1,
    JobEpsFile = 2,
    JobFax = 3,
    JobConfidential = 4,
    JobDeferred = 5,
    JobRepeat = 6,
    JobVerify = 7,
};

struct PlugInDevMode {
    OEM_DMEXTRAHEADER header;
    DWORD watermarksOn;
    DWORD watermarkPageMode;
    DWORD watermarkAbove;
    PlugInWatermark watermark1;
    PlugInWatermark watermark2;
    DWORD rotate180;
    DWORD jobType;
    WORD pageSizePolicy;
    WCHAR outputFile[512];
    WCHAR holdUserName[25];
    WCHAR pin[5];
    BYTE padding1[2];
    DWORD refuseEscapes;
    DWORD fromPaperEdge;
    DWORD accountOn;
    WCHAR accountNumber[17];
    BYTE padding2[2];
    DWORD suppressed;
    PlugInFaxInfo fax;
    PlugInColour colour;
    DWORD keepHeldJobs;
    DWORD escapeDrawing;
    WCHAR profileName[128];
    DWORD profileLoaded;
    LONG brightness;
    LONG contrast;
    LONG saturation;
    DWORD autoCorrection;
    DWORD fineLines;
    DWORD reserved;
};
static_assert(sizeof(PlugInDevMode) == 7672);
static_assert(offsetof(PlugInDevMode, watermark1) == 24 && offsetof(PlugInDevMode, watermark2) == 728 &&
              offsetof(PlugInDevMode, rotate180) == 1432 && offsetof(PlugInDevMode, jobType) == 1436 &&
              offsetof(PlugInDevMode, pageSizePolicy) == 1440 && offsetof(PlugInDevMode, outputFile) == 1442 &&
              offsetof(PlugInDevMode, holdUserName) == 2466 && offsetof(PlugInDevMode, pin) == 2516 &&
              offsetof(PlugInDevMode, refuseEscapes) == 2528 && offsetof(PlugInDevMode, fromPaperEdge) == 2532 &&
              offsetof(PlugInDevMode, accountOn) == 2536 && offsetof(PlugInDevMode, accountNumber) == 2540 &&
              offsetof(PlugInDevMode, suppressed) == 2576 && offsetof(PlugInDevMode, fax) == 2580 &&
              offsetof(PlugInDevMode, colour) == 7328 && offsetof(PlugInDevMode, keepHeldJobs) == 7380 &&
              offsetof(PlugInDevMode, escapeDrawing) == 7384 && offsetof(PlugInDevMode, profileName) == 7388 &&
              offsetof(PlugInDevMode, profileLoaded) == 7644 && offsetof(PlugInDevMode, brightness) == 7648 &&
              offsetof(PlugInDevMode, saturation) == 7656 && offsetof(PlugInDevMode, autoCorrection) == 7660 &&
              offsetof(PlugInDevMode, reserved) == 7668);

// Defaults over the whole part; the fields that have none keep the bytes the
// buffer held.
void SetPlugInDevModeDefaults(PlugInDevMode* part);
// The input merged over the output when both carry the same signature, else
// the output's defaults; the version is 10 either way. The core hands only
// an input whose size field lies inside the DEVMODE's private bytes.
void MergePlugInDevMode(const PlugInDevMode* in, PlugInDevMode* out);
// Repairs every field outside its range; never rejects a part.
void ValidatePlugInDevMode(PlugInDevMode* part);
// The DevMode operation of both plug-ins' interfaces: size query, defaults,
// convert, merge. E_FAIL with ERROR_INVALID_PARAMETER for a missing block,
// an unknown mode, a missing part or an output buffer shorter than the part.
HRESULT PlugInDevModeOperation(DWORD mode, POEMDMPARAM param);
