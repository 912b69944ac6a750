/*
 * Fills, merges and repairs the plug-in's own part of the DEVMODE. PlugInDevModeOperation chooses
 * by mode: it reports the size, writes defaults, or lays a given part over defaults, and for a
 * merge it validates the result too. Validation reports no errors; it puts usable values in place
 * of those it finds out of range. The handler of EscSetPlugInDevMode runs the same repair on a
 * part sent through a DC.
 */
#include "PlugInDevMode.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/LastError.h"

namespace {

const char16_t kDefaultFace[] = u"Arial";

// N comes from the array type, so the null lands in the field's last element; text that fills the
// field loses its last character.
template <size_t N>
void Terminate(WCHAR (&text)[N])
{
    text[N - 1] = 0;
}

// Wipes the whole field, so no earlier text stays in the DEVMODE behind the null.
template <size_t N>
void Clear(WCHAR (&text)[N])
{
    std::memset(text, 0, sizeof(text));
}

// A value such as 2 is taken as damage, not as true, and becomes 0.
void Flag(DWORD& value)
{
    if (value > 1)
        value = 0;
}

void Above(DWORD& value, DWORD limit, DWORD replacement)
{
    if (value > limit)
        value = replacement;
}

// Out of range goes back to 0, not to the nearest limit: with -5 to 5, a 7 gives 0. The ranges
// used here must therefore include 0.
void Range(LONG& value, LONG low, LONG high)
{
    if (value < low || value > high)
        value = 0;
}

void SetWatermarkDefaults(PlugInWatermark& mark)
{
    Clear(mark.name);
    Clear(mark.text);
    mark.angle = 0.0;
    std::memset(mark.colour, 0, sizeof(mark.colour));
    Clear(mark.faceName);
    std::memcpy(mark.faceName, kDefaultFace, sizeof(kDefaultFace));
    mark.fontSize = 72;
    mark.fontStyle = 0;
    mark.effects = 0;
    mark.intensity = 100;
    mark.position = 0;
    mark.unit = 1;
    mark.verticalOffset = 0.0;
    mark.horizontalOffset = 0.0;
    mark.charSet = 0;
    mark.dynamicText = 0;
}

void SetFaxDefaults(PlugInFaxInfo& fax)
{
    Clear(fax.faxNumber);
    Clear(fax.stationId);
    fax.resolution = 0;
    fax.coverPage = 0;
    Clear(fax.recipientName);
    Clear(fax.senderName);
    Clear(fax.senderCompany);
    Clear(fax.senderAddress);
    Clear(fax.reserved);
    Clear(fax.senderFax);
    Clear(fax.senderPhone);
    Clear(fax.senderMail);
    Clear(fax.comments);
    fax.coverParts = 7;
}

void ValidateWatermark(PlugInWatermark& mark)
{
    // A NaN angle is outside every range too.
    if (!(mark.angle >= -180.0 && mark.angle <= 180.0))
        mark.angle = 0.0;
    Terminate(mark.name);
    Terminate(mark.text);
    Terminate(mark.faceName);
    Above(mark.fontStyle, 3, 0);
    Above(mark.effects, 7, 0);
    // Zero is out of range too: 0 and 150 both become 100.
    if (mark.intensity == 0 || mark.intensity > 100)
        mark.intensity = 100;
    Above(mark.position, 8, 0);
    if (mark.unit > 1)
        mark.unit = 1;
}

void ValidateFax(PlugInFaxInfo& fax)
{
    Terminate(fax.faxNumber);
    Terminate(fax.stationId);
    Terminate(fax.recipientName);
    Terminate(fax.senderName);
    Terminate(fax.senderCompany);
    Terminate(fax.senderAddress);
    Terminate(fax.reserved);
    Terminate(fax.senderFax);
    Terminate(fax.senderPhone);
    Terminate(fax.senderMail);
    Terminate(fax.comments);
    fax.resolution = 0;
    Flag(fax.coverPage);
    // The three low bits may be set in any combination, none included: 5 stays, while 9 has a bit
    // outside them and becomes 7.
    if (fax.coverParts & ~7u)
        fax.coverParts = 7;
}

void ValidateColour(PlugInColour& colour)
{
    Above(colour.correction, 4, 0);
    for (DWORD* value : {&colour.rgbImages, &colour.rgbText, &colour.rgbGraphics, &colour.cmykImages,
                         &colour.cmykText, &colour.cmykGraphics})
        Above(*value, 5, 0);
    Above(colour.balance, 1, 0);
    for (LONG* value : {&colour.cyan, &colour.magenta, &colour.yellow, &colour.black})
        Range(*value, -5, 5);
    Above(colour.tintkeep, 2, 0);
}

}

void SetPlugInDevModeDefaults(PlugInDevMode* part)
{
    part->header = {sizeof(PlugInDevMode), kPlugInSignature, kPlugInVersion};
    part->watermarksOn = 0;
    part->watermarkPageMode = 0;
    SetWatermarkDefaults(part->watermark1);
    SetWatermarkDefaults(part->watermark2);
    part->rotate180 = 0;
    part->jobType = JobPrinter;
    part->pageSizePolicy = 2;
    Clear(part->outputFile);
    Clear(part->holdUserName);
    Clear(part->pin);
    part->refuseEscapes = 0;
    part->fromPaperEdge = 1;
    part->accountOn = 0;
    Clear(part->accountNumber);
    part->suppressed = 0;
    SetFaxDefaults(part->fax);
    std::memset(&part->colour, 0, sizeof(part->colour));
    part->keepHeldJobs = 0;
    part->escapeDrawing = 0;
    part->brightness = 0;
    part->contrast = 0;
    part->autoCorrection = 1;
    part->fineLines = 0;
}

void MergePlugInDevMode(const PlugInDevMode* in, PlugInDevMode* out)
{
    // The output's signature is read before anything is written to it, so its header must be set
    // on entry.
    if (in->header.dwSignature == out->header.dwSignature) {
        // Taken aside first, as the input may be the output itself.
        PlugInDevMode copy;
        // A shorter part gives only its own bytes, and those behind them stay as the defaults call
        // left them; a longer one is cut to this structure.
        const DWORD count = std::min<DWORD>(sizeof(PlugInDevMode), in->header.dwSize);
        std::memcpy(&copy, in, count);
        SetPlugInDevModeDefaults(out);
        std::memcpy(out, &copy, count);
    } else {
        SetPlugInDevModeDefaults(out);
    }
    // The copied header may carry the input's size and version, so both are set to those of the
    // structure now in place.
    out->header.dwSize = sizeof(PlugInDevMode);
    out->header.dwVersion = kPlugInVersion;
}

void ValidatePlugInDevMode(PlugInDevMode* part)
{
    // The header is set anew rather than checked, so a sent part cannot change the size that
    // SetPlugInPart compares the next one with.
    part->header = {sizeof(PlugInDevMode), kPlugInSignature, kPlugInVersion};
    Flag(part->watermarksOn);
    Above(part->watermarkPageMode, 3, 0);
    Flag(part->watermarkAbove);
    ValidateWatermark(part->watermark1);
    ValidateWatermark(part->watermark2);
    Flag(part->rotate180);
    // Relies on JobVerify being the highest job type.
    Above(part->jobType, JobVerify, JobPrinter);
    if (part->pageSizePolicy > 7)
        part->pageSizePolicy = 2;
    Terminate(part->outputFile);
    Terminate(part->holdUserName);
    Terminate(part->pin);
    Flag(part->refuseEscapes);
    // Any non-zero value means on here, where Flag would turn 2 into 0.
    if (part->fromPaperEdge != 0)
        part->fromPaperEdge = 1;
    Flag(part->accountOn);
    Terminate(part->accountNumber);
    ValidateFax(part->fax);
    Flag(part->suppressed);
    ValidateColour(part->colour);
    Range(part->brightness, -6, 6);
    Range(part->contrast, 0, 5);
    Range(part->saturation, 0, 5);
    Flag(part->keepHeldJobs);
    Flag(part->escapeDrawing);
}

HRESULT PlugInDevModeOperation(DWORD mode, POEMDMPARAM param)
{
    if (param == nullptr || mode < OEMDM_SIZE || mode > OEMDM_MERGE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    // Answered before the buffers are looked at, since a caller asking for the size may have none
    // yet.
    if (mode == OEMDM_SIZE) {
        param->cbBufSize = sizeof(PlugInDevMode);
        return S_OK;
    }
    auto* out = static_cast<PlugInDevMode*>(param->pOEMDMOut);
    const auto* in = static_cast<const PlugInDevMode*>(param->pOEMDMIn);
    // The part is written whole: a buffer the block does not give room for
    // is refused rather than overrun.
    if (out == nullptr || param->cbBufSize < sizeof(PlugInDevMode) || (mode != OEMDM_DEFAULT && in == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    if (mode == OEMDM_DEFAULT) {
        SetPlugInDevModeDefaults(out);
        return S_OK;
    }
    MergePlugInDevMode(in, out);
    // A conversion keeps values as they came: an intensity of 150 survives it, while a merge makes
    // it 100.
    if (mode == OEMDM_MERGE)
        ValidatePlugInDevMode(out);
    return S_OK;
}
