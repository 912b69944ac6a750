/*
 * Answers numbered requests of the settings tree. RequestHandler looks the code up in a sorted
 * table and calls the row's handler, which reads or writes the SettingsValue of the request's
 * context node. Simple settings share generic handlers that carry a value between that node and a
 * getter and setter pair; small templates bind the pair at compile time, so that a row needs no
 * more than a plain function pointer. A set reads the value first, then calls the setter, then
 * setApply. Zero means success, and a nonzero result means that the request was refused or failed.
 */
#include "RequestHandler.h"

#include "CompanionFiles.h"
#include "JobAccessors.h"
#include "LayoutRequests.h"
#include "ListRequests.h"
#include "OutputAccessors.h"
#include "PageAccessors.h"
#include "ProfileRequests.h"
#include "RequestAccessors.h"
#include "RequestTree.h"
#include "SettingAccessors.h"
#include "UiAccess.h"
#include "UiData.h"
#include "WatermarkRequests.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/WinError.h"

#include <algorithm>
#include <iterator>

namespace {

typedef int (*PFN_IntGetter)(const UiData*);
typedef BOOL (*PFN_IntSetter)(UiData*, int);
typedef BOOL (*PFN_TextGetter)(UiData*, LPWSTR, DWORD);
typedef BOOL (*PFN_TextSetter)(UiData*, LPCWSTR);
// The one signature the table can hold; handlers needing further arguments are wrapped by the
// templates below.
typedef LONG (*PFN_Handler)(UiRequest*);

// Paths of the inline answers, and the texts of doString, in UTF-16 units.
constexpr DWORD kPathChars = 260;
constexpr DWORD kTextChars = 256;

// Null without a context or when the node has no value, so callers test the result before using
// it.
SettingsValue* RequestValue(UiRequest* request)
{
    return request->context ? request->context->Value() : nullptr;
}

// The context's value is looked up first but tested in each branch, so an unknown action gives
// E_INVALIDARG even when the value is missing.
LONG doBool(UiRequest* request, PFN_IntGetter getter, PFN_IntSetter setter)
{
    SettingsValue* value = RequestValue(request);
    if (request->action == UIREQUEST_GET)
        return value ? value->SetBool(getter(request->uiData) != 0) : 1;
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    // A null setter marks a read-only setting, such as getIsAdministrator: a set answers 1 and
    // touches nothing.
    if (!setter || !value)
        return 1;
    BYTE flag = 0;
    // A nonzero result is handed to the caller as it is, before the setter or setApply has run.
    if (const LONG read = value->GetBool(&flag))
        return read;
    setter(request->uiData, flag);
    setApply(request, 1);
    return 0;
}

// Works as doBool does, but through 16 bits: a getter's 70000 would be answered as 4464. The
// setter is called without a null test, so a row must name one.
LONG doShort(UiRequest* request, PFN_IntGetter getter, PFN_IntSetter setter)
{
    SettingsValue* value = RequestValue(request);
    if (request->action == UIREQUEST_GET)
        return value ? value->SetShort(SHORT(getter(request->uiData))) : 1;
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    if (!value)
        return 1;
    SHORT number = 0;
    if (const LONG read = value->GetShort(&number))
        return read;
    setter(request->uiData, number);
    setApply(request, 1);
    return 0;
}

LONG doString(UiRequest* request, PFN_TextGetter getter, PFN_TextSetter setter)
{
    SettingsValue* value = RequestValue(request);
    if (request->action == UIREQUEST_GET) {
        // Zeroed beforehand, so a getter that writes nothing yields an empty string and not stray
        // stack contents.
        WCHAR text[kTextChars] = {};
        getter(request->uiData, text, kTextChars);
        return value ? value->SetString(text) : 1;
    }
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    if (!value)
        return 1;
    LPCWSTR text = nullptr;
    if (const LONG read = value->GetString(&text))
        return read;
    // A null string is passed on as an empty one, so the setter receives a valid pointer.
    setter(request->uiData, text ? text : u"");
    setApply(request, 1);
    return 0;
}

// For settings whose value is a choice node and not a number. A get searches the context's
// "Options" for the node carrying the getter's number and answers with that node; a set goes the
// other way, reading the number out of the chosen node. A number without a matching node answers
// 1.
LONG doShortOptVal(UiRequest* request, PFN_IntGetter getter, PFN_IntSetter setter)
{
    SettingsNode* context = request->context;
    if (request->action == UIREQUEST_GET) {
        const TaggedValue number = TaggedShort(SHORT(getter(request->uiData)));
        SettingsNode* choice = context ? context->FindByValue(u"Options", &number) : nullptr;
        SettingsValue* value = RequestValue(request);
        return choice && value ? value->SetNode(choice) : 1;
    }
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    SHORT number = 0;
    SettingsNode* chosen = ChosenNode(context);
    if (!chosen || !ReadShort(chosen, nullptr, &number))
        return 1;
    // A refused number answers 1 before setApply is reached, so the request is not reported as a
    // change.
    if (!setter(request->uiData, number))
        return 1;
    setApply(request, 1);
    return 0;
}

// Unlike doBool, a set here clears the apply state, by setApply with 0, and does so only when the
// flag is on. With the flag off, the setting is stored and nothing else happens.
LONG doSaveSettings(UiRequest* request)
{
    SettingsValue* value = RequestValue(request);
    if (request->action == UIREQUEST_GET)
        return value ? value->SetBool(getSaveSettings(request->uiData) != 0) : 1;
    if (request->action != UIREQUEST_SET)
        return E_INVALIDARG;
    if (!value)
        return 1;
    BYTE flag = 0;
    if (const LONG read = value->GetBool(&flag))
        return read;
    setSaveSettings(request->uiData, flag);
    // The context can be used without a test because a value was found through it above. Without a
    // batch the apply state stays as it was.
    SettingsUpdateBatch* batch = flag ? request->context->UpdateBatch() : nullptr;
    if (batch) {
        // The change of the apply state has to fall between begin and end to belong to the batch,
        // and the flush comes after the batch is closed.
        batch->BeginUpdate();
        setApply(request, 0);
        batch->EndUpdate();
        batch->Flush();
    }
    return 0;
}

// Index of the last '.' of the path, -1 without one.
int LastDot(LPCWSTR path)
{
    int dot = -1;
    for (int i = 0; path[i]; ++i) {
        if (path[i] == u'.')
            dot = i;
    }
    return dot;
}

// The PPD's path, or the component's beside the driver with module.
BOOL InlinePath(UiData* uiData, BOOL module, LPWSTR path)
{
    if (!module)
        return getPPDName(uiData, path, kPathChars);
    if (!GetModulePath(path, kPathChars))
        return FALSE;
    static const char16_t kComponent[] = u"KQDRVCU.DLL";
    DWORD length = 0;
    while (path[length])
        ++length;
    // The size of the array includes its terminator, 12 units for this name, so a directory of up
    // to 248 characters fits in the 260.
    if (length + std::size(kComponent) > kPathChars)
        return FALSE;
    // Appended directly to what GetModulePath left, with no separator put in between; the copy
    // brings the terminator along.
    std::copy(std::begin(kComponent), std::end(kComponent), path + length);
    return TRUE;
}

// Swaps the extension of the chosen path: a path ending in "AB3.PPD" is answered as "AB3.XML" for
// the extension "XML". A path without a dot is refused, since there is no place to put the
// extension.
LONG AnswerPath(UiRequest* request, BOOL module, const char16_t* extension)
{
    SettingsValue* value = RequestValue(request);
    WCHAR path[kPathChars] = {};
    if (!value || !InlinePath(request->uiData, module, path))
        return 1;
    const int dot = LastDot(path);
    if (dot < 0)
        return 1;
    DWORD at = DWORD(dot) + 1;
    for (const char16_t* c = extension; *c; ++c) {
        // Keeps one unit back for the terminator: the last character can go to index 258 and the
        // zero to 259.
        if (at + 1 >= kPathChars)
            return 1;
        path[at++] = *c;
    }
    // Also cuts off the rest of a longer old extension, so "js" over "DLL" leaves no trailing "L".
    path[at] = 0;
    return value->SetString(path);
}

// Shared end of the numeric answers; 1 when the context has no value to fill.
LONG AnswerLong(UiRequest* request, LONG number)
{
    SettingsValue* value = RequestValue(request);
    return value ? value->SetLong(number) : 1;
}

// Named after the PPD, with only the extension changed. The action is not looked at, so the path
// is filled in for whichever action the request carries.
LONG DescriptionFile(UiRequest* request)
{
    return AnswerPath(request, FALSE, u"XML");
}

// A fixed text, the same for every printer.
LONG PrinterText(UiRequest* request)
{
    SettingsValue* value = RequestValue(request);
    return value ? value->SetString(u"Printer1") : 1;
}

// Tests the action itself, so that anything but a get answers 1 and leaves the value alone.
LONG FrameId(UiRequest* request)
{
    SettingsValue* value = RequestValue(request);
    if (request->action != UIREQUEST_GET || !value)
        return 1;
    return value->SetString(getFrameId(request->uiData));
}

// Built from the component's path and not from the PPD's, so the script is shared by the models
// and its name ends in "KQDRVCU.js".
LONG ScriptFile(UiRequest* request)
{
    return AnswerPath(request, TRUE, u"js");
}

// Like the description file, this one follows the PPD's name.
LONG ResourceFile(UiRequest* request)
{
    return AnswerPath(request, FALSE, u"res");
}

// Printer handles stay below 2^32, so the handle fits the 32-bit answer;
// one that did not would be answered cut, so it is refused.
LONG PrinterHandle(UiRequest* request)
{
    const ULONG_PTR handle = reinterpret_cast<ULONG_PTR>(getPrinterHandle(request->uiData));
    if (handle > 0xFFFFFFFFu)
        return 1;
    return AnswerLong(request, LONG(DWORD(handle)));
}

// A constant answer that does not depend on the printer or its settings.
LONG InterfaceVersion(UiRequest* request)
{
    return AnswerLong(request, 1);
}

// Gives 0 to 15 in either case of letter, and -1 for other characters, which keeps them apart from
// the digit 0.
int HexDigit(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Turns the last character of the PPD's name, read as a hex digit, into a bit. The digit n gives
// bit n - 1: "3" answers 4 and "A" answers 512, up to 16384 for "F". The digit 0 and characters
// that are not hex digits answer 1, the same as the digit 1.
LONG ModelBit(UiRequest* request)
{
    WCHAR path[kPathChars] = {};
    if (!RequestValue(request) || !getPPDName(request->uiData, path, kPathChars))
        return 1;
    const int dot = LastDot(path);
    if (dot < 0)
        return 1;
    // A dot at index 0 has no character before it, so the index is tested before path[dot - 1] is
    // read.
    const int digit = dot > 0 ? HexDigit(path[dot - 1]) : -1;
    return AnswerLong(request, digit > 0 ? LONG(1) << (digit - 1) : 1);
}

// Answers one distinct bit for the system's ANSI code page: 932 gives 0x40 and 1251 gives 0x4. A
// page without a row, such as 1252, keeps the starting bit 0x1.
LONG CodePageBit(UiRequest* request)
{
    static const struct {
        UINT codePage;
        LONG bit;
    } kBits[] = {{932, 0x40}, {936, 0x200}, {949, 0x80}, {950, 0x100}, {1250, 0x2},
                 {1251, 0x4}, {1253, 0x8}, {1254, 0x10}, {1257, 0x20}};
    const UINT codePage = GetACP();
    LONG bit = 0x1;
    for (const auto& row : kBits) {
        if (row.codePage == codePage)
            bit = row.bit;
    }
    return AnswerLong(request, bit);
}

// True when code is exactly the two letters of word, in upper or lower case: "kq" matches "KQ",
// but "KQX" does not. Only code is folded, so the words must be given in capitals.
bool SameCode(LPCWSTR code, const char (&word)[3])
{
    auto upper = [](WCHAR c) { return c >= u'a' && c <= u'z' ? WCHAR(c - u'a' + u'A') : c; };
    // The order of the tests keeps the reads inside a short string: code[1] is read once code[0]
    // is known to be nonzero, and code[2] once code[1] has matched a letter.
    return code && upper(code[0]) == WCHAR(word[0]) && code[0] && upper(code[1]) == WCHAR(word[1]) && code[2] == 0;
}

LONG ManufacturerBit(UiRequest* request)
{
    static const struct {
        char code[3];
        LONG bit;
    } kBits[] = {{"KQ", 1}, {"QX", 2}, {"ZJ", 4}, {"VQ", 8}};
    const LPCWSTR manufacturer = GetBuildInfo_Manufacturer();
    for (const auto& row : kBits) {
        if (SameCode(manufacturer, row.code))
            return AnswerLong(request, row.bit);
    }
    // This is the failure result and not the bit 1: with an unlisted manufacturer the value is
    // left unfilled.
    return 1;
}

// The accessors are template arguments, so each pair makes a function of its own with the handler
// signature. Leaving out Set gives a null setter, which doBool treats as read-only.
template <PFN_IntGetter Get, PFN_IntSetter Set = nullptr>
LONG BoolRequest(UiRequest* request)
{
    return doBool(request, Get, Set);
}

// Set has no default here, since doShort calls it unconditionally.
template <PFN_IntGetter Get, PFN_IntSetter Set>
LONG ShortRequest(UiRequest* request)
{
    return doShort(request, Get, Set);
}

template <PFN_TextGetter Get, PFN_TextSetter Set>
LONG StringRequest(UiRequest* request)
{
    return doString(request, Get, Set);
}

// Used where the tree offers the numbers as choices, as for the colour intent.
template <PFN_IntGetter Get, PFN_IntSetter Set>
LONG ShortOptValRequest(UiRequest* request)
{
    return doShortOptVal(request, Get, Set);
}

// The same binding for doOption_psId, which the output format and the RGB and CMYK settings go
// through.
template <PFN_IntGetter Get, PFN_IntSetter Set>
LONG PsIdRequest(UiRequest* request)
{
    return doOption_psId(request, Get, Set);
}

// The rows from 3000 to 3100 that use this pass TRUE, those below 3000 pass FALSE.
template <BOOL Installable>
LONG OptFeatRequest(UiRequest* request)
{
    return doOptFeat(request, Installable);
}

// Property is compared as an address at compile time, which a string literal cannot serve as; the
// names therefore have to be arrays with static storage, as those below are.
template <const char* Property>
LONG FontPropRequest(UiRequest* request)
{
    return doWM_BoolFontProp(request, Property);
}

constexpr char kBold[] = "Bold";
constexpr char kItalic[] = "Italic";
constexpr char kUnderline[] = "Underline";
constexpr char kOutline[] = "Outline";
constexpr char kStrikeout[] = "Strikeout";

// One code and its handler. Several codes may share a handler, which can still tell them apart
// because it receives the whole request.
struct TRequestRow {
    LONG code;
    PFN_Handler handler;
};

// By code, ascending.
constexpr TRequestRow kRequests[] = {
    {0, DescriptionFile},
    {1, PrinterText},
    {2, FrameId},
    {3, ScriptFile},
    {4, ResourceFile},
    {5, PrinterHandle},
    {20, InterfaceVersion},
    {30, ModelBit},
    {40, CodePageBit},
    {50, ManufacturerBit},
    {100, ShortRequest<getCopies, setCopies>},
    {110, BoolRequest<getCollate, setCollate>},
    {120, doOrientation},
    {130, doDuplex},
    {140, doPagesize},
    {142, do_EnumUserForms},
    {144, do_EnumUserForms},
    {150, doPaperSource},
    {160, doPrintQuality},
    {1000, doSaveSettings},
    {1010, BoolRequest<getIsAdministrator>},
    {1011, BoolRequest<getPermission>},
    {1020, doLastPageFirst},
    {1030, BoolRequest<getRotate180, setRotate180>},
    {1035, BoolRequest<getMirror, setMirror>},
    {1040, BoolRequest<getManualDuplex, setManualDuplex>},
    {1050, doMultiPage},
    {1070, BoolRequest<getPrintBorder, setPrintBorder>},
    {1080, doPageLayout},
    {1085, OptFeatRequest<FALSE>},
    {1090, OptFeatRequest<FALSE>},
    {1100, doHolePunch},
    {1110, OptFeatRequest<FALSE>},
    {1120, OptFeatRequest<FALSE>},
    {1130, BoolRequest<getPrintBW, setPrintBW>},
    {1140, OptFeatRequest<FALSE>},
    {1150, doBooklet},
    {1160, doPoster},
    {1170, doSheetsPerBundle},
    {1180, BoolRequest<getFoldMark, setFoldMark>},
    {1190, doBindingEdge},
    {1200, doPosterSize},
    {1210, BoolRequest<getCropMark, setCropMark>},
    {1220, ShortRequest<getOverlap, setOverlap>},
    {1230, doTintkeep},
    {1235, OptFeatRequest<FALSE>},
    {1240, doPrinterMultiPage},
    {1245, doPQMagicNumber},
    {1250, BoolRequest<getManualDuplexInst, setManualDuplexInst>},
    {1260, ShortRequest<getScaling, setScaling>},
    {1300, doFillRes},
    {1310, BoolRequest<getNegative, setNegative>},
    {1320, BoolRequest<getAllBlack, setAllBlack>},
    {1330, BoolRequest<getSmoothImg, setSmoothImg>},
    {1340, BoolRequest<getHTCustom, setHTCustom>},
    {1350, ShortRequest<getHTFrequency, setHTFrequency>},
    {1360, ShortRequest<getHTAngle, setHTAngle>},
    {1370, doMargins},
    {1380, doSubForms},
    {1395, PsIdRequest<getOutputFormat, setOutputFormat>},
    {1400, doDataCompress},
    {1410, BoolRequest<getErrorInfo, setErrorInfo>},
    {1420, BoolRequest<getClearMemory, setClearMemory>},
    {1430, BoolRequest<getCtrlDStart, setCtrlDStart>},
    {1440, BoolRequest<getCtrlDEnd, setCtrlDEnd>},
    {1450, BoolRequest<getDisablePass, setDisablePass>},
    {1460, doBinary},
    {1465, do_VirtualMemory},
    {1470, OptFeatRequest<FALSE>},
    {1480, PsIdRequest<getRGBImages, setRGBImages>},
    {1490, PsIdRequest<getRGBText, setRGBText>},
    {1500, PsIdRequest<getRGBGraphics, setRGBGraphics>},
    {1510, PsIdRequest<getCMYKCorr, setCMYKCorr>},
    {1530, OptFeatRequest<FALSE>},
    {1540, ShortRequest<getColorBalanceCyan, setColorBalanceCyan>},
    {1550, ShortRequest<getColorBalanceMagenta, setColorBalanceMagenta>},
    {1560, ShortRequest<getColorBalanceYellow, setColorBalanceYellow>},
    {1570, ShortRequest<getColorBalanceBlack, setColorBalanceBlack>},
    {1580, BoolRequest<getColorMethod, setColorMethod>},
    {1590, ShortOptValRequest<getColorIntent, setColorIntent>},
    {1600, doPrintHold},
    {1605, BoolRequest<getKeepDuplicates, setKeepDuplicates>},
    {1610, StringRequest<getPHUserName, setPHUserName>},
    {1620, StringRequest<getPHPssd, setPHPssd>},
    {1630, BoolRequest<getAcctTrack, setAcctTrack>},
    {1640, StringRequest<getAcctCmpName, setAcctCmpName>},
    {1650, StringRequest<getAcctUserName, setAcctUserName>},
    {1660, BoolRequest<getJobSummary, setJobSummary>},
    {1700, ShortRequest<getContrast, setContrast>},
    {1701, ShortRequest<getBrightness, setBrightness>},
    {1702, ShortRequest<getSaturation, setSaturation>},
    {1703, BoolRequest<getGrayCorrection, setGrayCorrection>},
    {1704, BoolRequest<getFineLines, setFineLines>},
    {1805, BoolRequest<getFax, setFax>},
    {1806, BoolRequest<getFaxMsg, setFaxMsg>},
    {1807, BoolRequest<getAcctMsg, setAcctMsg>},
    {1808, BoolRequest<getJobMsg, setJobMsg>},
    {1810, doWatermarkPage},
    {1820, doWatermark1},
    {1830, doWatermark2},
    {1840, doPlacement},
    {1850, doWatermarkOptions},
    {1860, doWatermarkFonts},
    {1870, doWM_wmId},
    {1875, doWM_Origin},
    {1880, doWM_resId},
    {1890, doWM_Angle},
    {1900, doWM_Units},
    {1910, doWM_X},
    {1920, doWM_Y},
    {1930, doWM_Color},
    {1940, doWM_Intensity},
    {1950, doWM_Font},
    {1960, doWM_FontSize},
    {1970, doWM_CharSet},
    {1980, FontPropRequest<kBold>},
    {1990, FontPropRequest<kItalic>},
    {2000, FontPropRequest<kUnderline>},
    {2010, FontPropRequest<kOutline>},
    {2020, FontPropRequest<kStrikeout>},
    {2030, doWM_AddProcDefFont},
    {2050, do_EnumProfiles},
    {2060, do_EnumOverlays},
    {2062, doOverlayPage},
    {2064, doOverlay1},
    {2066, doOverlay2},
    {2068, doOverlayPlacement},
    {2070, do_FontDownloadFormat},
    {2072, BoolRequest<getFontSubstitution, setFontSubstitution>},
    {2076, BoolRequest<getUsePrinterWidths, setUsePrinterWidths>},
    {2078, BoolRequest<getEnumDevFonts, setEnumDevFonts>},
    {2080, do_CharSet},
    {2081, do_CharSet},
    {2082, do_CharSet},
    {2083, do_CharSet},
    {2084, do_CharSet},
    {2085, do_CharSet},
    {2090, BoolRequest<getShowPrinterStatus, setShowPrinterStatus>},
    {2095, BoolRequest<getAutoBidiUpdate, setAutoBidiUpdate>},
    {2110, BoolRequest<getPrinterCollation, setPrinterCollation>},
    {2120, do_CustomPaperTypeName},
    {2130, do_CustomBinName},
    {3000, OptFeatRequest<TRUE>},
    {3010, OptFeatRequest<TRUE>},
    {3020, OptFeatRequest<TRUE>},
    {3030, OptFeatRequest<TRUE>},
    {3040, OptFeatRequest<TRUE>},
    {3045, OptFeatRequest<TRUE>},
    {3046, OptFeatRequest<TRUE>},
    {3050, OptFeatRequest<TRUE>},
    {3060, OptFeatRequest<TRUE>},
    {3070, OptFeatRequest<TRUE>},
    {3080, OptFeatRequest<TRUE>},
    {3090, do_InstalledMemory},
    {3100, OptFeatRequest<TRUE>},
    {3500, doFinisherOptions},
    {3600, doFinisherOptions},
    {3700, doFinisherOptions},
    {3800, doFinisherOptions},
    {5000, do_EnumTTSubTable},
    {5010, do_DevFontFamilies},
    {5020, do_SubFontUpdate},
    {8000, do_WebIP},
    {9000, doAddWatermark},
    {9005, doCanAddWatermark},
    {9010, doRemoveWatermark},
    {9020, do_DownloadOverlay},
    {9030, do_UpdateOverlayList},
    {9040, do_DownloadFonts},
    {9050, do_DownloadFonts},
    {9055, do_DefSubTable},
    {9100, do_SaveProfile},
    {9110, do_LoadProfile},
    {9120, do_DeleteProfile},
};
// Catches a row lost or added by accident; a deliberate change of the table must change this
// number too.
static_assert(std::size(kRequests) == 174);

// Compares neighbours strictly, so a repeated code fails as well as a misplaced one.
constexpr bool Ascending()
{
    for (size_t i = 1; i < std::size(kRequests); ++i) {
        if (kRequests[i - 1].code >= kRequests[i].code)
            return false;
    }
    return true;
}
// The binary search in RequestHandler depends on this order; a row put in the wrong place stops
// the build instead of making codes unreachable.
static_assert(Ascending());

} // namespace

// The single entry to the handlers above. Its checks let them use the request, its UiData and its
// context without testing those again, though the context's value may still be null.
LONG RequestHandler(UiRequest* request)
{
    if (!request || !request->uiData || !request->context)
        return 1;
    // Finds the first row whose code is not below the requested one, which need not be an exact
    // match.
    const auto row = std::lower_bound(std::begin(kRequests), std::end(kRequests), request->code,
                                      [](const TRequestRow& entry, LONG code) { return entry.code < code; });
    // The end is tested first because a code above 9120 gives no row to read. A code in a gap,
    // such as 25, lands on the row for 30 and is refused by the comparison.
    if (row == std::end(kRequests) || row->code != request->code)
        return 1;
    // The handler's result goes back unchanged, including errors from reading or writing the
    // value.
    return row->handler(request);
}
