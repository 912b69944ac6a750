#include "SimpleTextStamp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DocumentData.h"
#include "PpdCache.h"
#include "PsForms.h"
#include "SheetServices.h"
#include "SimpleTextPreview.h"
#include "UninstallLog.h"
#include "WatermarkRecord.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/CodePage.h"

namespace {

const WCHAR kPrintersKey[] = u"Software\\Hallvik\\Printers";
const char kPrintersKeyA[] = "Software\\Hallvik\\Printers";
const WCHAR kNone[] = u"(None)";
// The DEVMODE's name fields are 40 units, not always terminated.
enum : size_t { NAME_CHARS = 40 };
// The code page whose fonts the rendering module places only in device units.
enum : UINT { CP_SIMPLIFIED_CHINESE = 936 };
// Larger than any page in device units: the clip keeps the text whole.
const long long kClipSquare = 100000;
const long long kTableScale = 10000;

std::u16string NameOf(LPCWSTR field)
{
    if (!field)
        return std::u16string();
    size_t length = 0;
    while (length < NAME_CHARS && field[length])
        ++length;
    return std::u16string(field, length);
}

bool IsNone(LPCWSTR field)
{
    return NameOf(field) == kNone;
}

// The user's printers key opened into the DEVMODE's key field for one read
// of the stored definitions, and the field's old value put back when it is
// closed. The value a DEVMODE brings may be another process's handle or one
// long closed: the read never goes through it, and none of this read's is
// left behind to name whatever the process opens next.
class CUserKeyHold
{
public:
    CUserKeyHold(PSDEVMODE* devMode, HANDLE printer, bool open)
        : m_devMode(devMode), m_previous(devMode->userKey), m_held(open)
    {
        if (!m_held)
            return;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kPrintersKey, 0, nullptr, 0, KEY_READ, nullptr, &m_key, nullptr) !=
            ERROR_SUCCESS)
            m_key = nullptr;
        m_devMode->userKey = DWORD(reinterpret_cast<ULONG_PTR>(m_key));
        if (m_key)
            LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", nullptr, kPrintersKeyA, nullptr,
                                nullptr, UNINSTALL_DRIVER_ITEM);
    }
    ~CUserKeyHold()
    {
        if (!m_held)
            return;
        if (m_key)
            RegCloseKey(m_key);
        m_devMode->userKey = m_previous;
    }
    CUserKeyHold(const CUserKeyHold&) = delete;
    CUserKeyHold& operator=(const CUserKeyHold&) = delete;

private:
    PSDEVMODE* m_devMode;
    DWORD m_previous;
    bool m_held;
    HKEY m_key = nullptr;
};

// The stored definition whose display name is the name, read where the
// selector says: 0 the user's key, any other the printer's data.
BOOL FindDefinition(HANDLE printer, PSDEVMODE* devMode, LPCWSTR name, DWORD selector, WatermarkRecord* found)
{
    SimpleTextLookup lookup;
    std::memset(&lookup, 0, sizeof(lookup));
    const std::u16string wanted = NameOf(name);
    std::memcpy(lookup.watermark.text, wanted.data(), wanted.size() * sizeof(WCHAR));
    lookup.adminList = selector;
    CUserKeyHold hold(devMode, printer, selector == 0);
    if (!ParseSimpleTextInReg(printer, devMode, &lookup))
        return FALSE;
    *found = lookup.watermark;
    return TRUE;
}

LONG Clamped(long long value, long long bound)
{
    return LONG(std::max(-bound, std::min(bound, value)));
}

// Stored numbers are whatever the value held: each result is kept within
// the clip square, so no later sum can overflow.
LONG Scaled(long long value, long long multiplier, long long divisor)
{
    return Clamped(value * multiplier / divisor, kClipSquare);
}

// Dots per inch: the DEVMODE's print quality, or the DC's resolution when
// the quality is one of the negative draft-to-high codes.
LONG Resolution(const PSDEVMODE* devMode, HDC dc)
{
    return devMode->dm.dmPrintQuality > 0 ? devMode->dm.dmPrintQuality : GetDeviceCaps(dc, LOGPIXELSX);
}

struct TPageSize {
    LONG width;
    LONG height;
    bool swapped;
};

// The page of the DEVMODE's form in device units, turned to its orientation.
TPageSize PageSize(HANDLE printer, const PSDEVMODE* devMode, HDC dc, LONG resolution)
{
    // The check rewrites the paper it is given; the document's stays.
    PSDEVMODE checked = *devMode;
    FORMCHECK form;
    std::memset(&form, 0, sizeof(form));
    PPDOBJ* ppd = LoadPpdFile(printer, TRUE);
    const DWORD result = ppd ? ValidateDevModeForm(printer, &checked, &form, ppd) : FORM_CHECK_NONE;
    UnloadPpdFile(ppd);
    if (result == FORM_CHECK_NONE) {
        // No form of the printer's: the page the DC prints on, already turned.
        return {GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, PHYSICALHEIGHT), false};
    }
    TPageSize page = {Scaled(form.form.Size.cx, resolution, 25400), Scaled(form.form.Size.cy, resolution, 25400),
                      false};
    const short orientation = devMode->dm.dmOrientation;
    page.swapped = (orientation == DMORIENT_LANDSCAPE && page.width < page.height) ||
                   (orientation == DMORIENT_PORTRAIT && page.height < page.width);
    if (page.swapped)
        std::swap(page.width, page.height);
    return page;
}

void PassThrough(HDC dc, const std::string& bytes)
{
    std::vector<char> input(sizeof(WORD) + bytes.size());
    const WORD count = WORD(bytes.size());
    std::memcpy(input.data(), &count, sizeof(count));
    std::memcpy(input.data() + sizeof(count), bytes.data(), bytes.size());
    ExtEscape(dc, PASSTHROUGH, int(input.size()), input.data(), 0, nullptr);
}

void SendValue(HDC dc, int escape, DWORD value)
{
    ExtEscape(dc, escape, sizeof(value), reinterpret_cast<LPCSTR>(&value), 0, nullptr);
}

// Per channel, the stored colour lightened toward white as the darkness falls.
COLORREF Darkened(DWORD color, LONG darkness)
{
    const LONG percent = std::max<LONG>(0, std::min<LONG>(100, darkness));
    auto channel = [percent](BYTE stored) { return BYTE(255 - (255 - stored) * percent / 100); };
    return RGB(channel(GetRValue(color)), channel(GetGValue(color)), channel(GetBValue(color)));
}

HFONT CreateStampFont(const WatermarkRecord& text, LONG resolution, LONG angle)
{
    LOGFONTW font;
    std::memset(&font, 0, sizeof(font));
    font.lfHeight = -Scaled(text.size, resolution, 720);
    font.lfEscapement = angle * 10;
    font.lfWeight = (text.style & 2) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = BYTE(text.style & 1);
    font.lfUnderline = BYTE(text.underline != 0);
    font.lfStrikeOut = BYTE(text.strikeout != 0);
    font.lfCharSet = BYTE(text.charSet);
    const size_t face = std::min<size_t>(NameOf(text.font).size(), LF_FACESIZE - 1);
    std::memcpy(font.lfFaceName, text.font, face * sizeof(WCHAR));
    return CreateFontIndirectW(&font);
}

} // namespace

void CheckSimpleTextSetting(UiData* uiData, DWORD selector, LPWSTR name)
{
    if (!uiData || !name)
        return;
    WatermarkRecord found;
    if (FindDefinition(uiData->printer, &uiData->devMode, name, selector, &found))
        return;
    std::memcpy(name, kNone, sizeof(kNone));
}

void SimpleTextSetup(PSDEVMODE* devMode, const DWORD* pageValues, HANDLE printer, HDC dc)
{
    if (!devMode || (IsNone(devMode->watermarkFirst) && IsNone(devMode->watermarkOthers)))
        return;
    const bool textMapping = GetACP() == CP_SIMPLIFIED_CHINESE;
    const int previousMapping = textMapping ? SetMapMode(dc, MM_TEXT) : 0;

    PassThrough(dc, "\nNTPSOct95 begin\n");
    PassThrough(dc, "\n%KWBeginSimpleTextSetup\n");
    SendValue(dc, ESC_SIMPLE_TEXT_SETUP, 1);
    SendValue(dc, ESC_SIMPLE_TEXT_DRAWING, 1);
    // The drawing pass only brings the fonts into the job: a text the first
    // already drew would bring nothing more.
    const bool secondIsFirst = NameOf(devMode->watermarkOthers) == NameOf(devMode->watermarkFirst) &&
                               devMode->watermarkOthersShared == devMode->watermarkFirstShared;
    if (!IsNone(devMode->watermarkFirst))
        OutputSimpleText(devMode, pageValues, printer, dc, devMode->watermarkFirst, devMode->watermarkFirstShared,
                         FALSE);
    if (!IsNone(devMode->watermarkOthers) && !secondIsFirst)
        OutputSimpleText(devMode, pageValues, printer, dc, devMode->watermarkOthers,
                         devMode->watermarkOthersShared, FALSE);
    SendValue(dc, ESC_SIMPLE_TEXT_DRAWING, 0);

    const TPageSize page = PageSize(printer, devMode, dc, Resolution(devMode, dc));
    struct TForm {
        const char* name;
        LPCWSTR text;
        DWORD selector;
    };
    const TForm forms[] = {{"HlvSimpleText1", devMode->watermarkFirst, devMode->watermarkFirstShared},
                           {"HlvSimpleText2", devMode->watermarkOthers, devMode->watermarkOthersShared}};
    for (const TForm& form : forms) {
        if (IsNone(form.text))
            continue;
        char bbox[64];
        std::snprintf(bbox, sizeof(bbox), "/BBox [0 %ld %ld 0] def \n", long(page.height), long(page.width));
        PassThrough(dc, std::string("\nuserdict /") + form.name + " 7 dict dup begin put \n/FormType 1 def \n"
                            "/Matrix [1 0 0 1 0 0] def \n" + bbox + "/PaintProc { \n");
        OutputSimpleText(devMode, pageValues, printer, dc, form.text, form.selector, TRUE);
        PassThrough(dc, "pop } def end \n");
    }

    SendValue(dc, ESC_SIMPLE_TEXT_SETUP, 0);
    PassThrough(dc, "%KWEndSimpleTextSetup\nend\n\n");
    ExtEscape(dc, ESC_END_SIMPLE_TEXT_SETUP, 0, nullptr, 0, nullptr);
    if (textMapping)
        SetMapMode(dc, previousMapping);
}

void OutputSimpleText(PSDEVMODE* devMode, const DWORD* pageValues, HANDLE printer, HDC dc, LPCWSTR name,
                      DWORD selector, BOOL formPass)
{
    if (!devMode)
        return;
    WatermarkRecord text;
    if (!FindDefinition(printer, devMode, name, selector, &text))
        return;
    const LONG resolution = Resolution(devMode, dc);
    const LONG angle = text.angle % 360;

    COLORREF previousColor = 0;
    if (formPass) {
        previousColor = SetTextColor(dc, Darkened(text.color, text.intensity));
        if (text.outline)
            SendValue(dc, ESC_OUTLINE_TEXT, 1);
    }
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    HFONT font = CreateStampFont(text, resolution, angle);
    HGDIOBJ previousFont = font ? SelectObject(dc, font) : nullptr;

    const int length = int(std::u16string(text.text).size());
    SIZE extent = {0, 0};
    GetTextExtentPoint32W(dc, text.text, length, &extent);
    const long long cosine = RCos(angle);
    const long long sine = RSin(angle);
    const long long widthCos = extent.cx * cosine / kTableScale;
    const long long widthSin = extent.cx * sine / kTableScale;
    const long long heightCos = extent.cy * cosine / kTableScale;
    const long long heightSin = extent.cy * sine / kTableScale;

    long long offsetX = 0;
    long long offsetY = 0;
    if (text.positioned) {
        const long long divisor = text.units ? 254 : 10;
        offsetX = Scaled(text.x, resolution, divisor);
        offsetY = Scaled(text.y, resolution, divisor);
    }
    const TPageSize page = PageSize(printer, devMode, dc, resolution);
    // Points times 256 in the page values.
    long long originX = pageValues ? Scaled(LONG(pageValues[PAGE_VALUE_ORIGIN_X]) / 256, resolution, 72) : 0;
    long long originY = pageValues ? Scaled(LONG(pageValues[PAGE_VALUE_ORIGIN_Y]) / 256, resolution, 72) : 0;
    if (page.swapped)
        std::swap(originX, originY);
    const long long x = (page.width - heightSin - widthCos) / 2 + offsetX - originX;
    const long long y = (page.height + widthSin - heightCos) / 2 - offsetY - originY;
    const RECT clip = {0, 0, LONG(kClipSquare), LONG(kClipSquare)};
    ExtTextOutW(dc, int(x), int(y), ETO_CLIPPED, &clip, text.text, UINT(length), nullptr);

    if (formPass) {
        SetTextColor(dc, previousColor);
        if (text.outline)
            SendValue(dc, ESC_OUTLINE_TEXT, 0);
    }
    SetBkMode(dc, previousMode);
    if (font) {
        SelectObject(dc, previousFont);
        DeleteObject(font);
    }
}
