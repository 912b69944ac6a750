// EnumFontFamiliesEx over the host's font families (the drawing module's
// fontconfig list), on every kind of DC, and on a printer DC of a
// printer-driver module the module's device fonts besides: a face the
// device has is reported as the device's, in place of the host's family of
// that name. Each family is reported once, by its most regular face, with
// metrics of a 16-unit cell: the callers choose fonts by name and kind, not
// by these.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/internal/DeviceContext.h"
#include "platform/gdi/internal/Drawing.h"
#include "platform/gdi/internal/PrinterDriver.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Utf16.h"

namespace {

// The caller's explicit character set is echoed back and excludes no family. Only DEFAULT_CHARSET
// lets the family decide, so a symbol font then reports SYMBOL_CHARSET.
BYTE CharSetOf(const TFontFamily& family, BYTE asked)
{
    if (asked != DEFAULT_CHARSET)
        return asked;
    return family.symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
}

// The script name follows the reported character set, not the font: a filter asking for
// OEM_CHARSET gets "OEM/DOS" for each family.
const char* ScriptOf(BYTE charSet)
{
    switch (charSet) {
    case SYMBOL_CHARSET: return "Symbol";
    case OEM_CHARSET: return "OEM/DOS";
    default: return "Western";
    }
}

// The metrics every report shares, in the character type of the form.
template <class Metrics>
void Fill(Metrics& tm, const TFontFamily& font, BYTE charSet)
{
    // The height must stay the sum of ascent and descent: 13 + 3 = 16.
    tm.tmHeight = 16;
    tm.tmAscent = 13;
    tm.tmDescent = 3;
    tm.tmInternalLeading = 2;
    tm.tmAveCharWidth = font.fixedPitch ? 8 : 7;
    tm.tmMaxCharWidth = 16;
    tm.tmWeight = font.weight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = font.italic ? 1 : 0;
    // TMPF_FIXED_PITCH is set for a variable pitch, as Windows has it.
    tm.tmPitchAndFamily = BYTE((font.fixedPitch ? 0 : TMPF_FIXED_PITCH) |
                               (font.type == RASTER_FONTTYPE ? 0 : TMPF_VECTOR) |
                               (font.type == TRUETYPE_FONTTYPE ? TMPF_TRUETYPE : 0));
    tm.tmCharSet = charSet;
    tm.ntmFlags = font.ntmFlags;
    // PostScript outlines get an em of 1000 units, others 2048. The cell adds a fifth by integer
    // division, so 2048 gives 2048 + 409 = 2457 and 1000 gives 1200.
    tm.ntmSizeEM = (font.ntmFlags & (NTM_PS_OPENTYPE | NTM_TYPE1)) ? 1000 : 2048;
    tm.ntmCellHeight = tm.ntmSizeEM + tm.ntmSizeEM / 5;
    tm.ntmAvgWidth = tm.ntmSizeEM / 2;
}

// The face name is left to Enumerate, where the Copy overloads pick the character type. Fields not
// set here keep the zeros Enumerate starts with.
template <class LogFont>
void FillLogFont(LogFont& font, const TFontFamily& reported, BYTE charSet)
{
    font.lfHeight = 16;
    font.lfWeight = reported.weight;
    font.lfItalic = reported.italic ? 1 : 0;
    font.lfCharSet = charSet;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = BYTE(reported.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH);
}

void Copy(const std::string& text, char* buffer, size_t size)
{
    // One place is kept for the terminator, so 32 places hold at most 31 bytes of the name. The
    // size must not be 0, or size - 1 would wrap round.
    const size_t copied = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
}

void Copy(const std::string& text, BYTE* buffer, size_t size)
{
    Copy(text, reinterpret_cast<char*>(buffer), size);
}

void Copy(const std::string& text, WCHAR* buffer, size_t size)
{
    // Here the size counts WCHARs, not bytes, matching the LF_ constants the callers pass.
    QvCopyWide(QvUtf16(text), buffer, int(size));
}

bool SameFace(const std::string& one, const std::string& other)
{
    return ::strcasecmp(one.c_str(), other.c_str()) == 0;
}

// The families the filter's face name chooses ("": all); false for a DC
// that is none.
bool FontsOf(HDC dc, const std::string& face, std::vector<TFontFamily>& fonts)
{
    std::vector<TFontFamily> device;
    {
        // The lock covers only the driver's query. It is released before the drawing module is
        // asked and before Enumerate calls the caller's procedure.
        CDcLock locked(dc);
        if (!locked)
            return false;
        if (locked->driver)
            device = QvDriverDeviceFonts(*locked);
    }
    std::vector<TFontFamily> all;
    // Without a drawing module the list holds just the device's fonts, and the call still
    // succeeds.
    if (IGdiDrawing* drawing = QvGdiDrawing())
        all = drawing->Families();
    for (const TFontFamily& font : device) {
        // A device face takes over the host family's position and others go to the end: host
        // Arial, Courier with device courier, Zapf gives Arial, courier, Zapf.
        auto host = std::find_if(all.begin(), all.end(),
                                 [&](const TFontFamily& family) { return SameFace(family.name, font.name); });
        if (host != all.end())
            *host = font;
        else
            all.push_back(font);
    }
    // Filtering comes after the merge, so a face asked for by name is also reported as the
    // device's when the device has it.
    for (const TFontFamily& font : all)
        if (face.empty() || SameFace(face, font.name))
            fonts.push_back(font);
    return true;
}

template <class LogFont, class Procedure, class EnumLogFont, class TextMetric, class Metrics>
int Enumerate(HDC dc, const LogFont* filter, Procedure procedure, LPARAM param, DWORD flags, const std::string& face)
{
    std::vector<TFontFamily> fonts;
    // FontsOf runs last, so bad arguments are refused before any DC is locked or font listed.
    if (!filter || !procedure || flags != 0 || !FontsOf(dc, face, fonts)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // This is the result when no family matches: the procedure is never called and no error is
    // set.
    int last = 1;
    for (const TFontFamily& font : fonts) {
        const BYTE charSet = CharSetOf(font, filter->lfCharSet);
        // A fresh zeroed record for each family keeps one report's text and fields out of the
        // next.
        EnumLogFont logFont{};
        FillLogFont(logFont.elfLogFont, font, charSet);
        Copy(font.name, logFont.elfLogFont.lfFaceName, LF_FACESIZE);
        // Style "Bold" turns "Arial" into "Arial Bold"; an empty or "Regular" style leaves the
        // family name alone.
        Copy(font.name + (font.style.empty() || font.style == "Regular" ? "" : " " + font.style),
             logFont.elfFullName, LF_FULLFACESIZE);
        Copy(font.style, logFont.elfStyle, LF_FACESIZE);
        Copy(ScriptOf(charSet), logFont.elfScript, LF_FACESIZE);
        Metrics metrics{};
        Fill(metrics.ntmTm, font, charSet);
        // The procedure is typed for the plain records, which are the first members of the
        // extended ones, so it can cast the pointers back to reach the full name, style and
        // script.
        last = procedure(reinterpret_cast<const LogFont*>(&logFont), reinterpret_cast<const TextMetric*>(&metrics),
                         font.type, param);
        // A zero from the procedure ends the enumeration and becomes the result.
        if (last == 0)
            break;
    }
    return last;
}

} // namespace

extern "C" int WINAPI EnumFontFamiliesExA(HDC dc, LPLOGFONTA filter, FONTENUMPROCA procedure, LPARAM param, DWORD flags)
{
    // The length is bounded because a face name may fill its array without a terminator. A null
    // filter must survive this line, as Enumerate rejects it only later.
    const std::string face = filter ? std::string(filter->lfFaceName, strnlen(filter->lfFaceName, LF_FACESIZE)) : "";
    return Enumerate<LOGFONTA, FONTENUMPROCA, ENUMLOGFONTEXA, TEXTMETRICA, NEWTEXTMETRICEXA>(dc, filter, procedure,
                                                                                            param, flags, face);
}

extern "C" int WINAPI EnumFontFamiliesExW(HDC dc, LPLOGFONTW filter, FONTENUMPROCW procedure, LPARAM param, DWORD flags)
{
    std::string face;
    if (filter) {
        size_t length = 0;
        // The bound is tested first, so a name without a terminator is not read past its array.
        while (length < LF_FACESIZE && filter->lfFaceName[length])
            ++length;
        face = QvUtf8(reinterpret_cast<LPCWSTR>(filter->lfFaceName), int(length));
    }
    return Enumerate<LOGFONTW, FONTENUMPROCW, ENUMLOGFONTEXW, TEXTMETRICW, NEWTEXTMETRICEXW>(dc, filter, procedure,
                                                                                            param, flags, face);
}

namespace {

// The older calls become an extended call with a filter built here; a null or empty family leaves
// the face name empty and so chooses all families.
template <class LogFont, class Char, class Procedure, class ExForm>
int EnumerateFamilies(HDC dc, const Char* family, Procedure procedure, LPARAM param, ExForm exForm)
{
    LogFont filter{};
    // The zeroed filter would otherwise ask for ANSI_CHARSET, which is 0, and symbol fonts would
    // be reported as ANSI.
    filter.lfCharSet = DEFAULT_CHARSET;
    // Stopping one short leaves the last element zero as the terminator; a longer name is cut and
    // then matched in its cut form.
    for (int i = 0; family && family[i] && i < LF_FACESIZE - 1; ++i)
        filter.lfFaceName[i] = family[i];
    return exForm(dc, &filter, procedure, param, 0);
}

} // namespace

extern "C" int WINAPI EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA procedure, LPARAM param)
{
    return EnumerateFamilies<LOGFONTA>(dc, family, procedure, param, EnumFontFamiliesExA);
}

extern "C" int WINAPI EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW procedure, LPARAM param)
{
    return EnumerateFamilies<LOGFONTW>(dc, family, procedure, param, EnumFontFamiliesExW);
}
