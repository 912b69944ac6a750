/*
 * Translates the DEVMODE's output, halftone, colour and font settings into small numbers and words
 * for callers, and back again. Getters decode the DEVMODE inside the UiData, and setters write
 * back to the same place. Format, font and character set names go through tables that both
 * directions read, so one new row serves getter and setter alike. Some setters move a second field
 * to keep it in step: the overlay format stores its file name, image smoothing moves a PPD
 * selection, and black and white moves the public colour field.
 */
#include "OutputAccessors.h"
#include "ModuleInit.h"
#include "UiAccess.h"

#include "platform/ui/Resource.h"
#include "platform/win32/File.h"
#include "platform/win32/Utf16.h"

#include <cstring>
#include <string>

namespace {

// Bits 0-4 the destination code, 5-8 the hold kind, 9 keep duplicates.
const DWORD kDestinationAndHold = 0x3FF;
enum : UINT { IDS_OUTPUT_FILE = 452 };

// Callers' format numbers beside the codes kept in the output word: format 2, for one, is stored
// as 6.
const struct {
    int format;
    DWORD code;
} kOutputFormats[] = {{1, 5}, {2, 6}, {4, 4}, {8, 14}};

// The bits are not contiguous, as WL sits at bit 7, so a bit cannot be worked out from its row.
const struct {
    const char* name;
    DWORD bit;
} kCharSets[] = {{"W1", 1u << 0}, {"WE", 1u << 1}, {"WR", 1u << 2},
                 {"WG", 1u << 3}, {"WT", 1u << 4}, {"WL", 1u << 7}};

// Row order counts: with several bits set, getFontDownloadFormat answers the first row that
// matches.
const struct {
    const char* name;
    DWORD bit;
} kDownloadFormats[] = {{"Bitmaps", 1u << 0}, {"Type1", 1u << 1}, {"Type42", 1u << 2}};

} // namespace

BOOL GetOverlayOutputFile(WCHAR (&path)[40])
{
    // Cleared first, so a failure leaves the path empty and the copy below needs no terminator.
    std::memset(path, 0, sizeof(path));
    char folder[MAX_PATH * 4] = {};
    const DWORD length = GetTempPathA(sizeof(folder), folder);
    WCHAR leaf[MAX_PATH] = {};
    // GetTempPathA answers 0 on failure and the size it needs when the buffer is too small, hence
    // both tests.
    if (length == 0 || length >= sizeof(folder) || LoadStringW(GetOwnModule(), IDS_OUTPUT_FILE, leaf, MAX_PATH) <= 0)
        return FALSE;
    const std::u16string whole = QvUtf16(folder) + reinterpret_cast<const char16_t*>(leaf);
    // At most 39 characters fit, because the fortieth unit has to stay zero.
    if (whole.size() >= sizeof(path) / sizeof(path[0]))
        return FALSE;
    std::memcpy(path, whole.data(), whole.size() * sizeof(WCHAR));
    return TRUE;
}

int getOutputFormat(const UiData* uiData)
{
    const DWORD code = uiData->devMode.optionFlags & PSDM_OUTPUT_MASK;
    for (const auto& format : kOutputFormats) {
        if (format.code == code)
            return format.format;
    }
    return 0;
}

BOOL setOutputFormat(UiData* uiData, int format)
{
    // The overlay file's name must fit before the destination changes.
    WCHAR overlay[40];
    if (format == 8 && !GetOverlayOutputFile(overlay))
        return FALSE;
    DWORD& flags = uiData->devMode.optionFlags;
    // The hold kind and keep-duplicates bits are cleared along with the code. A format missing
    // from the table leaves all ten bits at 0, which is the printer.
    flags &= ~kDestinationAndHold;
    for (const auto& known : kOutputFormats) {
        if (known.format == format)
            flags |= known.code;
    }
    if (format == 8)
        std::memcpy(uiData->devMode.outputTo, overlay, sizeof(overlay));
    return TRUE;
}

BOOL getDataCompress(UiData* uiData, LPWSTR buffer, DWORD length)
{
    const DWORD flags = uiData->devMode.optionFlags;
    // With both bits set, High wins.
    return WriteAnswer(buffer, length, (flags & PSDM_COMPRESS) ? "High" : (flags & PSDM_COMPRESS2) ? "Low" : "None");
}

BOOL setDataCompress(UiData* uiData, LPCWSTR text)
{
    DWORD& flags = uiData->devMode.optionFlags;
    // Both flags follow the one word, so going from High to Low clears the first, and any other
    // word clears both.
    SetFlag(&flags, PSDM_COMPRESS, IsWord(text, "High"));
    SetFlag(&flags, PSDM_COMPRESS2, IsWord(text, "Low"));
    return TRUE;
}

BOOL getBinary(UiData* uiData, LPWSTR buffer, DWORD length)
{
    return WriteAnswer(buffer, length, (uiData->devMode.optionFlags & PSDM_TBCP) ? "TaggedBinary" : "ASCII85");
}

BOOL setBinary(UiData* uiData, LPCWSTR text)
{
    SetFlag(&uiData->devMode.optionFlags, PSDM_TBCP, IsWord(text, "TaggedBinary"));
    return TRUE;
}

int getSmoothImg(const UiData* uiData)
{
    return (uiData->devMode.optionFlags & PSDM_SMOOTH_IMAGE) ? 1 : 0;
}

BOOL setSmoothImg(UiData* uiData, int value)
{
    SetFlag(&uiData->devMode.optionFlags, PSDM_SMOOTH_IMAGE, value != 0);
    // The PPD may offer smoothing as a feature of its own; its selection then follows the flag.
    // Without that feature, or without a True or False option in it, the flag alone changes.
    UIGROUP* feature = FindFeatureByKeyword(uiData, "JCLKWImageSmoothing");
    BYTE position = 0;
    BYTE* selection = feature && !feature->printerFeature ? FeatureSelection(uiData, feature) : nullptr;
    if (selection && getOptionFromName((LISTOBJ*)feature->options, value ? "True" : "False", &position))
        *selection = position;
    return TRUE;
}

int getHTFrequency(const UiData* uiData)
{
    return GetCurrentFreq(&uiData->devMode);
}

BOOL setHTFrequency(UiData* uiData, int frequency)
{
    SetCurrentFreq(&uiData->devMode, (WORD)frequency);
    return TRUE;
}

int getHTAngle(const UiData* uiData)
{
    return GetCurrentAng(&uiData->devMode);
}

BOOL setHTAngle(UiData* uiData, int angle)
{
    SetCurrentAng(&uiData->devMode, (WORD)angle);
    return TRUE;
}

BOOL getFillRes(UiData* uiData, LPWSTR buffer, DWORD length)
{
    return WriteAnswer(buffer, length, uiData->devMode.fillRes == 1 ? "Coarse" : "Fine");
}

BOOL setFillRes(UiData* uiData, LPCWSTR text)
{
    // Any word but Coarse selects Fine.
    uiData->devMode.fillRes = IsWord(text, "Coarse") ? 1 : 0;
    return TRUE;
}

int getPrintBW(const UiData* uiData)
{
    return uiData->devMode.printColor == 0 ? 1 : 0;
}

BOOL setPrintBW(UiData* uiData, int value)
{
    // printColor runs opposite to the value, 0 being black and white, and dmColor is set with it
    // so that the private and public fields agree.
    uiData->devMode.printColor = value ? 0 : 1;
    uiData->devMode.dm.dmColor = value ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    return TRUE;
}

int getColorMethod(const UiData* uiData)
{
    return uiData->devMode.dm.dmICMMethod != DMICMMETHOD_NONE ? 1 : 0;
}

BOOL setColorMethod(UiData* uiData, int value)
{
    // Switching on brings back the method held in icmRestore rather than a fixed one.
    uiData->devMode.dm.dmICMMethod = value ? uiData->devMode.icmRestore : DMICMMETHOD_NONE;
    return TRUE;
}

int getColorIntent(const UiData* uiData)
{
    // The low half is read as signed, so 0xFFFF comes back as -1.
    return (SHORT)(uiData->devMode.dm.dmICMIntent & 0xFFFF);
}

BOOL setColorIntent(UiData* uiData, int intent)
{
    uiData->devMode.dm.dmICMIntent = (DWORD)(LONG)(SHORT)intent;
    return TRUE;
}

BOOL getFontDownloadFormat(UiData* uiData, LPWSTR buffer, DWORD length)
{
    for (const auto& format : kDownloadFormats) {
        if (uiData->devMode.downloadFormat & format.bit)
            return WriteAnswer(buffer, length, format.name);
    }
    return FALSE;
}

BOOL setFontDownloadFormat(UiData* uiData, LPCWSTR text)
{
    for (const auto& format : kDownloadFormats) {
        if (IsWord(text, format.name)) {
            // The old format bits are cleared first, so exactly one of them stays set.
            uiData->devMode.downloadFormat = (uiData->devMode.downloadFormat & ~PSDM_DOWNLOAD_FORMAT_MASK) | format.bit;
            return TRUE;
        }
    }
    return FALSE;
}

int isCharSetEnabled(const UiData* uiData, LPCWSTR name)
{
    for (const auto& charSet : kCharSets) {
        if (IsWord(name, charSet.name))
            return (uiData->devMode.charSetEnable & charSet.bit) ? 1 : 0;
    }
    // An unknown name gives the same answer as a disabled set.
    return 0;
}

BOOL setCharSetEnable(UiData* uiData, LPCWSTR name, int value)
{
    for (const auto& charSet : kCharSets) {
        if (IsWord(name, charSet.name))
            SetFlag(&uiData->devMode.charSetEnable, charSet.bit, value != 0);
    }
    return TRUE;
}
