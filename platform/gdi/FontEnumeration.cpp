// EnumFontFamiliesEx over the host's font families (the drawing module's
// fontconfig list) and, on a printer DC, the printer's device fonts first.
// Each family is reported once, by its most regular face, with metrics of a
// 16-unit cell: the callers choose fonts by name and kind, not by these.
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

// One reported font, in UTF-8.
struct TReported {
    TFontFamily family;
    bool device = false;
};

BYTE CharSetOf(const TFontFamily& family, BYTE asked)
{
    if (asked != DEFAULT_CHARSET)
        return asked;
    return family.symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
}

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
void Fill(Metrics& tm, const TReported& font, BYTE charSet)
{
    tm.tmHeight = 16;
    tm.tmAscent = 13;
    tm.tmDescent = 3;
    tm.tmInternalLeading = 2;
    tm.tmAveCharWidth = font.family.fixedPitch ? 8 : 7;
    tm.tmMaxCharWidth = 16;
    tm.tmWeight = font.family.weight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = font.family.italic ? 1 : 0;
    // TMPF_FIXED_PITCH is set for a variable pitch, as Windows has it.
    tm.tmPitchAndFamily = BYTE((font.family.fixedPitch ? 0 : TMPF_FIXED_PITCH) |
                               (font.family.type == RASTER_FONTTYPE ? 0 : TMPF_VECTOR) |
                               (font.family.type == TRUETYPE_FONTTYPE ? TMPF_TRUETYPE : 0) |
                               (font.device ? TMPF_DEVICE : 0));
    tm.tmCharSet = charSet;
    tm.ntmFlags = font.family.ntmFlags;
    tm.ntmSizeEM = (font.family.ntmFlags & (NTM_PS_OPENTYPE | NTM_TYPE1)) ? 1000 : 2048;
    tm.ntmCellHeight = tm.ntmSizeEM + tm.ntmSizeEM / 5;
    tm.ntmAvgWidth = tm.ntmSizeEM / 2;
}

template <class LogFont>
void FillLogFont(LogFont& font, const TReported& reported, BYTE charSet)
{
    font.lfHeight = 16;
    font.lfWeight = reported.family.weight;
    font.lfItalic = reported.family.italic ? 1 : 0;
    font.lfCharSet = charSet;
    font.lfOutPrecision = reported.device ? OUT_DEVICE_PRECIS : OUT_TT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = BYTE(reported.family.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH);
}

void Copy(const std::string& text, char* buffer, size_t size)
{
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
    QvCopyWide(QvUtf16(text), buffer, int(size));
}

DWORD TypeOf(const TReported& font)
{
    return font.device ? (DEVICE_FONTTYPE | (font.family.type & TRUETYPE_FONTTYPE)) : font.family.type;
}

// The fonts of the DC the filter's face name chooses ("": all), the
// device's first and each name once; false for a DC that is none.
bool FontsOf(HDC dc, const std::string& face, std::vector<TReported>& fonts)
{
    std::vector<std::string> deviceFonts;
    {
        CDcLock locked(dc);
        if (!locked)
            return false;
        if (locked->kind == TDcKind::Printer)
            deviceFonts = locked->deviceFonts;
    }
    const auto wanted = [&](const std::string& name) { return face.empty() || ::strcasecmp(face.c_str(), name.c_str()) == 0; };
    const auto reported = [&](const std::string& name) {
        return std::any_of(fonts.begin(), fonts.end(),
                           [&](const TReported& font) { return ::strcasecmp(font.family.name.c_str(), name.c_str()) == 0; });
    };
    for (const std::string& name : deviceFonts) {
        if (!wanted(name) || reported(name))
            continue;
        TReported font;
        font.family.name = name;
        font.family.style = "Regular";
        font.family.ntmFlags = NTM_REGULAR | NTM_TYPE1;
        font.family.fixedPitch = name.rfind("Courier", 0) == 0;
        font.family.symbol = name == "Symbol";
        font.device = true;
        fonts.push_back(font);
    }
    if (IGdiDrawing* drawing = QvGdiDrawing())
        for (const TFontFamily& family : drawing->Families())
            if (wanted(family.name) && !reported(family.name))
                fonts.push_back(TReported{family, false});
    return true;
}

template <class LogFont, class Procedure, class EnumLogFont, class TextMetric, class Metrics>
int Enumerate(HDC dc, const LogFont* filter, Procedure procedure, LPARAM param, DWORD flags, const std::string& face)
{
    std::vector<TReported> fonts;
    if (!filter || !procedure || flags != 0 || !FontsOf(dc, face, fonts)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int last = 1;
    for (const TReported& font : fonts) {
        const BYTE charSet = CharSetOf(font.family, filter->lfCharSet);
        EnumLogFont logFont{};
        FillLogFont(logFont.elfLogFont, font, charSet);
        Copy(font.family.name, logFont.elfLogFont.lfFaceName, LF_FACESIZE);
        Copy(font.family.name + (font.family.style.empty() || font.family.style == "Regular" ? "" : " " + font.family.style),
             logFont.elfFullName, LF_FULLFACESIZE);
        Copy(font.family.style, logFont.elfStyle, LF_FACESIZE);
        Copy(ScriptOf(charSet), logFont.elfScript, LF_FACESIZE);
        Metrics metrics{};
        Fill(metrics.ntmTm, font, charSet);
        last = procedure(reinterpret_cast<const LogFont*>(&logFont), reinterpret_cast<const TextMetric*>(&metrics),
                         TypeOf(font), param);
        if (last == 0)
            break;
    }
    return last;
}

} // namespace

extern "C" int WINAPI EnumFontFamiliesExA(HDC dc, LPLOGFONTA filter, FONTENUMPROCA procedure, LPARAM param, DWORD flags)
{
    const std::string face = filter ? std::string(filter->lfFaceName, strnlen(filter->lfFaceName, LF_FACESIZE)) : "";
    return Enumerate<LOGFONTA, FONTENUMPROCA, ENUMLOGFONTEXA, TEXTMETRICA, NEWTEXTMETRICEXA>(dc, filter, procedure,
                                                                                            param, flags, face);
}

extern "C" int WINAPI EnumFontFamiliesExW(HDC dc, LPLOGFONTW filter, FONTENUMPROCW procedure, LPARAM param, DWORD flags)
{
    std::string face;
    if (filter) {
        size_t length = 0;
        while (length < LF_FACESIZE && filter->lfFaceName[length])
            ++length;
        face = QvUtf8(reinterpret_cast<LPCWSTR>(filter->lfFaceName), int(length));
    }
    return Enumerate<LOGFONTW, FONTENUMPROCW, ENUMLOGFONTEXW, TEXTMETRICW, NEWTEXTMETRICEXW>(dc, filter, procedure,
                                                                                            param, flags, face);
}
