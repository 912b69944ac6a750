/*
 * Turns what a printer reports about itself into the driver's installable option selections, and
 * keeps the user names of its output bins and media types as printer data. BiDiUpdateOptions walks
 * the report and passes each value to BiDiUpdateOptSetting, which finds the PPD feature by
 * keyword, picks an option position by a rule of the value's kind and stores it through
 * SelectInstallable. Names take another path: the two Write functions replace the stored values
 * under a lock, and CreateFeatUserNamesList reads them back in the order of the feature's options.
 * Both paths rely on positions counted along the PPD's option list.
 */
#include "BidiUpdate.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "BinaryPpd.h"
#include "HlvSpooler.h"
#include "ModuleInit.h"
#include "UiAccess.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/Resource.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Utf16.h"

namespace {

enum : UINT { IDS_USER_MAILBOX_PREFIX = 450, IDS_USER_MEDIA_PREFIX = 451 };
enum : DWORD {
    // A user name the printer reports, and one read back from the printer
    // data, is kept to this many characters: the lists show it beside the
    // option's own text.
    USER_NAME_CHARS = 64,
    // The most a stored name's value may take to be read back; what the
    // driver writes takes far less.
    USER_NAME_VALUE_BYTES = 4096,
    // Room for the prefix and its terminator; LoadStringW cuts a longer string to 63 characters.
    PREFIX_CHARS = 64,
    // The installed-memory feature never gives the printer less virtual
    // memory than this.
    LEAST_VIRTUAL_MEMORY = 102400,
};

// A bin entry with this code marks a finisher in BiDiUpdateOptions; CountsAsOutputBin leaves it
// out of the bin count.
const WORD kFinisherCode = 7204;

// Several codes share one keyword, and the stored names are keyed by the keyword. If a report
// holds both 7211 and 7231, the two write the value for "1" and the later bin's usable name stays.
struct TBinKeyword
{
    WORD code;
    const char* keyword;
};

// The output bin codes the printer reports and the option keywords of the
// output bin feature they stand for.
const TBinKeyword kBinKeywords[] = {
    {7205, "False"}, {7211, "1"},  {7231, "1"},  {7251, "1"},  {7276, "1"},  {7280, "1"},  {7295, "1"},
    {7212, "2"},     {7252, "2"},  {7277, "2"},  {7281, "2"},  {7285, "2"},  {7296, "2"},  {7213, "3"},
    {7253, "3"},     {7278, "3"},  {7282, "3"},  {7286, "3"},  {7297, "3"},  {7254, "4"},  {7283, "4"},
    {7287, "4"},     {7298, "4"},  {7255, "5"},  {7284, "5"},  {7288, "5"},  {7299, "5"},  {7256, "6"},
    {7279, "6"},     {7289, "6"},  {7290, "6"},  {7300, "6"},  {7257, "7"},  {7291, "7"},  {7301, "7"},
    {7258, "8"},     {7292, "8"},  {7302, "8"},  {7259, "9"},  {7293, "9"},  {7303, "9"},  {7260, "10"},
    {7294, "10"},    {7304, "10"}, {7261, "11"}, {7262, "12"}, {7263, "13"}, {7264, "14"}, {7265, "15"},
};

// Feeder stands here under three codes. BiDiUpdateOptions goes through the table in its order, so
// when more than one of them is reported, the later entry sets the selection last.
struct TTrayFeature
{
    WORD code;
    const char* feature;
};

// The input tray codes and the installable features they stand for.
const TTrayFeature kTrayFeatures[] = {
    {7104, "LowerTray"}, {7105, "Tray3"},  {7106, "Tray4"},  {7107, "Tray5"},   {7112, "MPFeeder"},
    {7108, "Feeder"},    {7109, "Feeder"}, {7110, "Feeder"}, {7111, "Feeder2"},
};

const char* BinKeyword(WORD code)
{
    for (const TBinKeyword& entry : kBinKeywords)
        if (entry.code == code)
            return entry.keyword;
    return nullptr;
}

// The encoding is chosen by the ANSI code page of this system, not by anything in the report: a
// system on 1250 reads the printer's bytes as 28592, and one not listed here reads them as 850.
UINT PrinterCodePage()
{
    switch (GetACP()) {
    case 932:
    case 936:
    case 949:
    case 950:
        return CP_UTF8;
    case 1250:
        return 28592;
    case 1251:
        return 28595;
    default:
        return 850;
    }
}

// The printer's text as wide characters; FALSE for a byte sequence that is
// not text of the printer's encoding.
BOOL PrinterTextToWide(LPCSTR printerText, std::u16string& wide)
{
    wide.clear();
    if (!printerText)
        return FALSE;
    // Empty text is a success with an empty result, unlike a null pointer; StoredUserName has to
    // reject the empty name itself.
    if (!printerText[0])
        return TRUE;
    const UINT codePage = PrinterCodePage();
    // The first call measures, the second converts. With a length of -1 the count includes the
    // terminator, which the last resize drops: "abc" needs 4 units and ends as 3.
    // MB_ERR_INVALID_CHARS makes bad bytes fail instead of turning into replacement characters.
    const int needed = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, printerText, -1, nullptr, 0);
    if (needed <= 0)
        return FALSE;
    wide.resize(size_t(needed));
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, printerText, -1, wide.data(), needed) != needed)
        return FALSE;
    wide.resize(size_t(needed) - 1);
    return TRUE;
}

BOOL WideToAnsi(const std::u16string& wide, LPSTR ansi, DWORD ansiSize)
{
    // The size goes to the API as an int, so one beyond INT32_MAX is refused before the cast could
    // make it negative.
    if (!ansi || ansiSize == 0 || ansiSize > DWORD(INT32_MAX))
        return FALSE;
    // Characters the ANSI code page lacks are replaced, not refused. A buffer too small for the
    // text and its terminator does fail, and is then emptied so that no partial text is left in
    // it.
    const int written = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi, int(ansiSize), nullptr, nullptr);
    if (written <= 0) {
        ansi[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

bool IsControl(char16_t unit)
{
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

// A user name as the lists may show it: without control characters, and
// cut to its first USER_NAME_CHARS characters, a surrogate pair counting
// as one.
std::u16string BoundedUserName(const std::u16string& name)
{
    std::u16string bounded;
    DWORD characters = 0;
    // Control characters are skipped without counting. As a pair takes two units but one count, 64
    // characters may come to 128 units, and the cut cannot fall inside a pair.
    for (size_t i = 0; i < name.size() && characters < USER_NAME_CHARS; ++i) {
        const char16_t unit = name[i];
        if (IsControl(unit))
            continue;
        bounded += unit;
        const bool pairStarts = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
                                name[i + 1] <= 0xDFFF;
        if (pairStarts)
            bounded += name[++i];
        ++characters;
    }
    return bounded;
}

// The printer data value name of a feature's user names: the driver's own
// prefix string of the list and the option's keyword.
BOOL UserNamePrefix(DWORD listId, std::u16string& prefix)
{
    // An unknown list id leaves the id at 0 and fails, as does a string missing from the module.
    // Callers stop then, because without the prefix the value names would be bare option keywords.
    UINT id = 0;
    if (listId == FEAT_USER_NAMES_MAILBOXES)
        id = IDS_USER_MAILBOX_PREFIX;
    else if (listId == FEAT_USER_NAMES_MEDIA)
        id = IDS_USER_MEDIA_PREFIX;
    WCHAR text[PREFIX_CHARS] = {};
    if (!id || LoadStringW(GetOwnModule(), id, text, PREFIX_CHARS) <= 0)
        return FALSE;
    prefix = text;
    return TRUE;
}

// Answers null for an id that is neither list, which the callers take as a reason to do nothing.
const char* UserNamesFeature(DWORD listId)
{
    return listId == FEAT_USER_NAMES_MAILBOXES ? "KWOutputBin" : listId == FEAT_USER_NAMES_MEDIA ? "KWMediaType" : nullptr;
}

UIGROUP* FindFeature(const UIGROUP* features, const char* name)
{
    // The cast to LISTOBJ relies on a group beginning with its list node, so one loop can follow
    // next and read name. The comparison is case-sensitive.
    for (LISTOBJ* node = (LISTOBJ*)features; node; node = node->next)
        if (node->name && std::strcmp(node->name, name) == 0)
            return (UIGROUP*)node;
    return nullptr;
}

UIGROUP* FindInstallableFeature(const UiData* uiData, const char* keyword)
{
    if (!uiData || !uiData->ppd || !keyword)
        return nullptr;
    for (LISTOBJ* node = (LISTOBJ*)uiData->ppd->features; node; node = node->next) {
        const UIGROUP* feature = (const UIGROUP*)node;
        // A group of the same name without printerFeature is passed over, so the search goes on to
        // an installable one behind it.
        if (feature->printerFeature && node->name && std::strcmp(node->name, keyword) == 0)
            return (UIGROUP*)node;
    }
    return nullptr;
}

// The option becomes the installable feature's selection; the installed
// memory's option also gives the printer's virtual memory.
void SelectInstallable(UiData* uiData, const UIGROUP* feature, DWORD position)
{
    // A position past the options, or a class index past the selections array, leaves the current
    // selection as it is. The check must stay ahead of the store, which indexes the array and
    // narrows the position to a byte.
    if (position >= PPD_NO_OPTION || position >= UIGROUP_CountOptions(feature) ||
        feature->classIndex >= FEATURE_SELECTIONS)
        return;
    uiData->printerData.features[feature->classIndex] = BYTE(position);
    if (feature->groupIndex != GROUP_VMOPTION)
        return;
    const MEMOPTION* memory = (const MEMOPTION*)LISTOBJ_FindIndexed((LISTOBJ*)feature->options, position);
    const LONG bytes = memory ? memory->vmOption : 0;
    // A missing option or a negative amount counts as 0 and is then raised to the minimum: 50000
    // gives 102400, while 200000 stays 200000.
    uiData->printerData.freeVm = std::max<DWORD>(bytes > 0 ? DWORD(bytes) : 0, LEAST_VIRTUAL_MEMORY);
}

// The position counts options without a name too, so that it agrees with the index
// SelectInstallable uses. It is written only on a match; on a miss the caller's value stays.
template <class TTest> bool FirstOption(const UIGROUP* feature, TTest test, DWORD* position)
{
    DWORD at = 0;
    for (const OPTIONHEAD* option = UIGROUP_GetOptions(feature); option;
         option = (const OPTIONHEAD*)option->list.next, ++at)
        if (option->list.name && test(option->list.name)) {
            *position = at;
            return true;
        }
    return false;
}

// Trays: the option of the capacity, else the one that says installed,
// else the one nearest the capacity, else the feature's default.
bool TrayPosition(const UIGROUP* feature, int value, DWORD* position)
{
    // A capacity of 0 matches an option named False here, since GetLastNumInStr reads that word as
    // 0. This is how the first pass of BiDiUpdateOptions marks a tray as absent.
    if (FirstOption(feature, [value](LPCSTR name) { return GetLastNumInStr(name) == value; }, position))
        return true;
    const auto installed = [](LPCSTR name) {
        return std::strcmp(name, "True") == 0 || std::strcmp(name, "1True") == 0 || std::strcmp(name, "2True") == 0;
    };
    if (FirstOption(feature, installed, position))
        return true;
    // With options False, 500 and 1000 and a capacity of 550, the distances are 550, 50 and 450,
    // so position 1 is taken. On equal distances the earlier option stays, and LLONG_MAX left over
    // means that no option held a number.
    long long nearest = LLONG_MAX;
    DWORD at = 0;
    for (const OPTIONHEAD* option = UIGROUP_GetOptions(feature); option;
         option = (const OPTIONHEAD*)option->list.next, ++at) {
        const int number = GetLastNumInStr(option->list.name);
        if (number < 0)
            continue;
        const long long distance = std::llabs((long long)number - value);
        if (distance < nearest) {
            nearest = distance;
            *position = at;
        }
    }
    if (nearest != LLONG_MAX)
        return true;
    // Without a default option either, the answer is false and the caller keeps the selection the
    // feature had.
    if (!UIGROUP_GetDefaultOption(feature))
        return false;
    *position = feature->defaultOption.index;
    return true;
}

// Numbers: the option of the number, else the last one below it, else the
// first option.
DWORD NumberPosition(const UIGROUP* feature, int value)
{
    DWORD position = 0;
    if (FirstOption(feature, [value](LPCSTR name) { return GetLastNumInStr(name) == value; }, &position))
        return position;
    // The last smaller number in list order wins, which is the nearest one below only if the
    // options ascend. For 4, 8 and 16 with a value of 10, position 0 and then 1 is noted, and 1 is
    // returned.
    DWORD at = 0;
    for (const OPTIONHEAD* option = UIGROUP_GetOptions(feature); option;
         option = (const OPTIONHEAD*)option->list.next, ++at) {
        const int number = GetLastNumInStr(option->list.name);
        if (number >= 0 && number < value)
            position = at;
    }
    return position;
}

// Capping keeps a large value from turning negative: 0xFFFFFFFF would become -1, which is what
// GetLastNumInStr answers for a name without digits. That function caps at INT_MAX as well, so two
// oversized numbers compare as equal.
int AsNumber(DWORD value)
{
    return value > DWORD(INT_MAX) ? INT_MAX : int(value);
}

// A missing option, extension or text gives an empty string and not null, so callers can compare
// it or test its first character directly.
const char* ConfigurationText(const UIGROUP* feature, const OPTIONHEAD* option)
{
    EXTOPTION** extension = option ? UIOPTION_Extension(feature, const_cast<OPTIONHEAD*>(option)) : nullptr;
    return extension && *extension && (*extension)->bidi ? (*extension)->bidi : "";
}

// The printer's user name in the form kept as printer data: without control
// characters, bounded, in the ANSI code page and back in wide characters as
// a REG_SZ holds it; FALSE for a name that is empty then or that is not
// text of the printer's encoding.
BOOL StoredUserName(LPCSTR printerName, std::u16string& stored)
{
    std::u16string wide;
    if (!PrinterTextToWide(printerName, wide))
        return FALSE;
    // The bound comes before the conversion, so the buffer below, with four bytes for each of the
    // 64 characters and one for the terminator, is sized by characters and not by what the printer
    // sent.
    const std::u16string bounded = BoundedUserName(wide);
    if (bounded.empty())
        return FALSE;
    CHAR ansi[USER_NAME_CHARS * 4 + 1];
    if (!WideToAnsi(bounded, ansi, sizeof(ansi)))
        return FALSE;
    // Converting back shows what the ANSI code page made of the name, so the stored text already
    // carries its replacements. A count of 1 is the terminator alone and means an empty name.
    const int units = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    if (units <= 1)
        return FALSE;
    stored.assign(size_t(units), u'\0');
    if (MultiByteToWideChar(CP_ACP, 0, ansi, -1, stored.data(), units) != units)
        return FALSE;
    stored.resize(size_t(units) - 1);
    return TRUE;
}

void WriteUserName(HANDLE printer, const std::u16string& prefix, const std::string& keyword, LPCSTR printerName)
{
    std::u16string name;
    // An unusable name writes nothing. As the callers have cleared the old values by then, the
    // option is left without a user name.
    if (!StoredUserName(printerName, name))
        return;
    const std::u16string valueName = prefix + QvUtf16(keyword);
    // The size is in bytes and includes the terminator: a name of 3 units is written as 4 times
    // the size of WCHAR.
    HlvSetPrinterData(printer, valueName.c_str(), REG_SZ, (LPBYTE)name.c_str(),
                      DWORD((name.size() + 1) * sizeof(WCHAR)));
}

// A name value as the lists show it, in the ANSI code page, or none when
// the value is missing, not a text, too large, empty or not representable;
// FALSE only when the name cannot be allocated.
BOOL ReadUserName(HANDLE printer, const std::u16string& valueName, LPSTR* name)
{
    *name = nullptr;
    DWORD type = 0;
    DWORD needed = 0;
    // This call asks for the size alone. Its result is not checked, because a size still at 0 or
    // above the limit ends the read just below.
    HlvGetPrinterData(printer, valueName.c_str(), &type, nullptr, 0, &needed);
    if (needed == 0 || needed > USER_NAME_VALUE_BYTES)
        return TRUE;
    WCHAR value[USER_NAME_VALUE_BYTES / sizeof(WCHAR) + 1] = {};
    // The call is given the size measured before, not the whole buffer, and its result and type
    // are checked again because the value may have changed between the two calls.
    if (HlvGetPrinterData(printer, valueName.c_str(), &type, (LPBYTE)value, needed, &needed) != ERROR_SUCCESS ||
        type != REG_SZ)
        return TRUE;
    // A stored REG_SZ need not end with a terminator, so the text ends at the first zero or after
    // the units read, whichever comes first. An odd last byte is dropped by the division.
    const size_t units = std::min<size_t>(needed / sizeof(WCHAR), USER_NAME_VALUE_BYTES / sizeof(WCHAR));
    const std::u16string bounded = BoundedUserName(std::u16string(value, std::find(value, value + units, u'\0')));
    CHAR ansi[USER_NAME_CHARS * 4 + 1];
    if (bounded.empty() || !WideToAnsi(bounded, ansi, sizeof(ansi)))
        return TRUE;
    // The name is allocated with malloc, to match the free in FreeFeatUserNamesList, and the copy
    // of length + 1 bytes brings the terminator along.
    const size_t length = std::strlen(ansi);
    *name = static_cast<LPSTR>(std::malloc(length + 1));
    if (!*name)
        return FALSE;
    std::memcpy(*name, ansi, length + 1);
    return TRUE;
}

} // namespace

BOOL PrinterTextToAnsi(LPCSTR printerText, LPSTR ansi, DWORD ansiSize)
{
    std::u16string wide;
    if (!PrinterTextToWide(printerText, wide)) {
        if (ansi && ansiSize)
            ansi[0] = '\0';
        return FALSE;
    }
    return WideToAnsi(wide, ansi, ansiSize);
}

void ClearAllFeatUserNamesFromReg(UiData* uiData, HANDLE printer, DWORD listId)
{
    const char* featureName = UserNamesFeature(listId);
    std::u16string prefix;
    // The PPD is needed because the value names are built from its option keywords. A stored name
    // whose keyword is not an option of this PPD is not found here and stays.
    if (!featureName || !uiData || !uiData->ppd || !UserNamePrefix(listId, prefix))
        return;
    const UIGROUP* feature = FindFeature(uiData->ppd->features, featureName);
    for (const OPTIONHEAD* option = feature ? UIGROUP_GetOptions(feature) : nullptr; option;
         option = (const OPTIONHEAD*)option->list.next)
        if (option->list.name)
            HlvDelPrinterData(printer, (prefix + QvUtf16(option->list.name)).c_str());
}

void WriteMailboxNames(HWND, const NPADATA* data, UiData* uiData, HANDLE printer)
{
    data = CheckedPrinterChars(data);
    std::u16string prefix;
    // A report without bins returns before the clearing, so the names stored earlier survive it.
    // The media types below follow the same rule.
    if (!data || data->binCount == 0 || !UserNamePrefix(FEAT_USER_NAMES_MAILBOXES, prefix))
        return;
    // The names are replaced as a whole, against any other writer of them.
    CPrinterDataLock lock;
    ClearAllFeatUserNamesFromReg(uiData, printer, FEAT_USER_NAMES_MAILBOXES);
    for (DWORD i = 0; i < data->binCount; ++i) {
        const NPABIN& bin = data->bins[i];
        const char* keyword = BinKeyword(bin.code);
        // A bin with an unknown code or without a name is skipped; a name stored for it earlier is
        // already gone through the clearing above.
        if (keyword && NpaText(bin.userName)[0])
            WriteUserName(printer, prefix, keyword, NpaText(bin.userName));
    }
}

void WriteMediaTypeNames(HWND, const NPADATA* data, UiData* uiData, HANDLE printer)
{
    data = CheckedPrinterChars(data);
    std::u16string prefix;
    if (!data || data->mediaCount == 0 || !UserNamePrefix(FEAT_USER_NAMES_MEDIA, prefix))
        return;
    CPrinterDataLock lock;
    ClearAllFeatUserNamesFromReg(uiData, printer, FEAT_USER_NAMES_MEDIA);
    for (DWORD i = 0; i < data->mediaCount; ++i) {
        const NPAMEDIA& media = data->media[i];
        // The media number in decimal serves as the keyword, so number 7 is stored under the
        // prefix and "7". CreateFeatUserNamesList finds it again only if the PPD has an option of
        // that name.
        if (NpaText(media.userName)[0])
            WriteUserName(printer, prefix, std::to_string(media.number), NpaText(media.userName));
    }
}

// Code 7205 has a keyword in kBinKeywords, "False", but does not count here; the other codes of
// that table do.
BOOL CountsAsOutputBin(WORD code)
{
    return (code >= 7211 && code <= 7213) || code == 7231 || (code >= 7251 && code <= 7265) ||
           (code >= 7276 && code <= 7304);
}

// Reads the last run of digits: "2x500" gives 500 and "Tray3Sheets" gives 3. The word False counts
// as 0, a null or a text without digits gives -1, and a number past INT_MAX is capped.
int GetLastNumInStr(LPCSTR text)
{
    if (!text)
        return -1;
    if (std::strcmp(text, "False") == 0)
        return 0;
    const char* end = nullptr;
    for (const char* at = text; *at; ++at)
        if (*at >= '0' && *at <= '9')
            end = at;
    if (!end)
        return -1;
    const char* start = end;
    while (start > text && start[-1] >= '0' && start[-1] <= '9')
        --start;
    long long number = 0;
    // The sum is a long long and is checked after each digit, so it cannot overflow however long
    // the run is.
    for (const char* at = start; at <= end; ++at) {
        number = number * 10 + (*at - '0');
        if (number > INT_MAX)
            return INT_MAX;
    }
    return int(number);
}

void BiDiUpdateOptSetting(DWORD kind, LPCSTR featureKeyword, DWORD value, UiData* uiData)
{
    const UIGROUP* feature = FindInstallableFeature(uiData, featureKeyword);
    if (!feature || !UIGROUP_GetOptions(feature))
        return;
    const int number = AsNumber(value);
    DWORD position = 0;
    // The kind decides how the value becomes a position. Trays and cartridges may find no option
    // and then keep the old selection, while memory and output bins fall back to the first option.
    switch (kind) {
    case BIDI_KIND_TRAY:
        if (TrayPosition(feature, number, &position))
            SelectInstallable(uiData, feature, position);
        break;
    case BIDI_KIND_MEMORY:
    case BIDI_KIND_OUTPUT_BINS:
        SelectInstallable(uiData, feature, NumberPosition(feature, number));
        break;
    case BIDI_KIND_LEFT_CARTRIDGE:
    case BIDI_KIND_RIGHT_CARTRIDGE:
        if (FirstOption(feature, [number](LPCSTR name) { return GetLastNumInStr(name) == number; }, &position))
            SelectInstallable(uiData, feature, position);
        break;
    case BIDI_KIND_FONT_SIMM:
        // Here the value is the position itself, with no search through the names;
        // SelectInstallable drops it if the feature has fewer options.
        SelectInstallable(uiData, feature, value);
        break;
    case FEAT_USER_NAMES_MAILBOXES:
    case FEAT_USER_NAMES_MEDIA:
        break;
    default:
        // These yes-or-no features are taken by position, not by name: a value other than 0
        // selects the first option and 0 the second. The PPD has to list the installed option
        // first.
        SelectInstallable(uiData, feature, value ? 0 : 1);
        break;
    }
}

void BiDiUpdateOptSettingByStr(DWORD, LPCSTR featureKeyword, LPCSTR text, UiData* uiData)
{
    const UIGROUP* feature = FindInstallableFeature(uiData, featureKeyword);
    if (!feature || !text)
        return;
    // The position starts at 0, so a text that matches no option selects the first one instead of
    // keeping the old selection.
    DWORD position = 0;
    DWORD at = 0;
    for (const OPTIONHEAD* option = UIGROUP_GetOptions(feature); option;
         option = (const OPTIONHEAD*)option->list.next, ++at)
        if (strcasecmp(ConfigurationText(feature, option), text) == 0) {
            position = at;
            break;
        }
    SelectInstallable(uiData, feature, position);
}

void BiDiUpdateOptions(const NPADATA* data, UiData* uiData)
{
    data = CheckedPrinterChars(data);
    if (!data || !uiData || !uiData->ppd)
        return;
    // Setting 0 first makes a tray the report leaves out count as absent. It has to be a loop of
    // its own: Feeder is listed three times, and a reset in the loop below would undo a capacity
    // set by an earlier entry.
    for (const TTrayFeature& tray : kTrayFeatures)
        BiDiUpdateOptSetting(BIDI_KIND_TRAY, tray.feature, 0, uiData);
    for (const TTrayFeature& tray : kTrayFeatures)
        for (DWORD i = 0; i < data->trayCount; ++i)
            if (data->trays[i].code == tray.code) {
                BiDiUpdateOptSetting(BIDI_KIND_TRAY, tray.feature, data->trays[i].capacity, uiData);
                break;
            }

    BiDiUpdateOptSetting(BIDI_KIND_DUPLEXER, "Duplexer", data->duplex, uiData);
    BiDiUpdateOptSetting(BIDI_KIND_MEMORY, "VMOption", data->memory, uiData);
    // The division makes a size below one unit count as not there: a flashSize of 1023999 gives 0
    // and selects the second option, 2048000 gives 2 and selects the first. The disk works
    // likewise with 1024.
    BiDiUpdateOptSetting(BIDI_KIND_FLASH, "Flash", data->flashSize / 1024000, uiData);
    BiDiUpdateOptSetting(BIDI_KIND_HARD_DISK, "HardDisk", data->diskSize / 1024, uiData);

    static const char* const kFontCards[] = {"JPNFONT", "KORFONT", "CHSFONT", "CHTFONT"};
    // The card's place in the array plus one is the option position, so CHSFONT selects position 3
    // and an unlisted name position 0. The order of the array must therefore follow the PPD's
    // options.
    DWORD fontCard = 0;
    for (DWORD i = 0; i < sizeof(kFontCards) / sizeof(kFontCards[0]); ++i)
        if (strcasecmp(NpaText(data->fontCardName), kFontCards[i]) == 0)
            fontCard = i + 1;
    BiDiUpdateOptSetting(BIDI_KIND_FONT_SIMM, "InstFontSimm", fontCard, uiData);

    // The fax card of model 54 is not the printer's to report.
    const LPCSTR model = uiData->ppd->prtFamilyId;
    // A null faxCard counts as 0, the same as a card reported absent.
    if (!model || std::strcmp(model, "54") != 0)
        BiDiUpdateOptSetting(BIDI_KIND_FAX_CARD, "FaxCard", data->faxCard ? *data->faxCard : 0, uiData);

    bool finisher = false;
    DWORD outputBins = 0;
    std::string configuration;
    for (DWORD i = 0; i < data->binCount; ++i) {
        finisher = finisher || data->bins[i].code == kFinisherCode;
        outputBins += CountsAsOutputBin(data->bins[i].code) ? 1 : 0;
        // The texts of the bins are joined in the order of the report, and the joined text is
        // compared as a whole with an option's configuration text, so another order of the same
        // bins may not match.
        configuration += NpaText(data->bins[i].configuration);
    }
    BiDiUpdateOptSetting(BIDI_KIND_FINISHER, "Finisher", finisher, uiData);

    const char* binsName = FindInstallableFeature(uiData, "OutputBins") ? "OutputBins" : "OutputBin";
    const UIGROUP* bins = FindInstallableFeature(uiData, binsName);
    // A report without bins keeps the selection. Otherwise the option selected now decides the
    // way: if it has a configuration text, the joined text is looked up, else the number of bins.
    if (bins && data->binCount) {
        if (ConfigurationText(bins, SelectedFeatureOption(uiData, bins))[0])
            BiDiUpdateOptSettingByStr(BIDI_KIND_OUTPUT_BINS, binsName, configuration.c_str(), uiData);
        else
            BiDiUpdateOptSetting(BIDI_KIND_OUTPUT_BINS, binsName, outputBins, uiData);
    }

    // Without cartridge data both selections stay as they were.
    if (data->cartridges) {
        BiDiUpdateOptSetting(BIDI_KIND_LEFT_CARTRIDGE, "LeftCartridge", data->cartridges[0], uiData);
        BiDiUpdateOptSetting(BIDI_KIND_RIGHT_CARTRIDGE, "RightCartridge", data->cartridges[1], uiData);
    }
}

BOOL GetOptSettingStrFromBiDiInfo(UiData* uiData, DWORD kind, LPCSTR featureKeyword, DWORD code, DWORD, LPSTR text)
{
    if (!text)
        return FALSE;
    // The text is emptied before the checks, so a FALSE answer leaves an empty string in the
    // caller's buffer.
    text[0] = '\0';
    if (kind != BIDI_KIND_LEFT_CARTRIDGE && kind != BIDI_KIND_RIGHT_CARTRIDGE)
        return FALSE;
    const UIGROUP* feature = FindInstallableFeature(uiData, featureKeyword);
    const std::string keyword = std::to_string(code);
    for (const OPTIONHEAD* option = feature ? UIGROUP_GetOptions(feature) : nullptr; option;
         option = (const OPTIONHEAD*)option->list.next) {
        // The whole name must equal the code in decimal, a stricter test than the last number
        // BiDiUpdateOptSetting looks for: code 12 does not match an option named "A12" here.
        if (!option->list.name || keyword != option->list.name)
            continue;
        const char* shown = option->translation && option->translation[0] ? option->translation : option->list.name;
        // A longer text is cut at BIDI_OPTION_TEXT_CHARS bytes and the terminator follows, so the
        // caller's buffer must hold one byte more than that.
        const size_t length = std::min<size_t>(std::strlen(shown), BIDI_OPTION_TEXT_CHARS);
        std::memcpy(text, shown, length);
        text[length] = '\0';
        return TRUE;
    }
    return FALSE;
}

FeatUserNamesList* CreateFeatUserNamesList(const UIGROUP* features, HANDLE printer, DWORD listId)
{
    const char* featureName = UserNamesFeature(listId);
    std::u16string prefix;
    if (!featureName || !UserNamePrefix(listId, prefix))
        return nullptr;
    const UIGROUP* feature = FindFeature(features, featureName);
    if (!feature)
        return nullptr;
    const DWORD count = UIGROUP_CountOptions(feature);
    auto* list = static_cast<FeatUserNamesList*>(std::calloc(1, sizeof(FeatUserNamesList)));
    if (!list)
        return nullptr;
    // The array runs parallel to the options, and calloc leaves null where an option has no name
    // or no stored user name. A feature without options still gives a list, with count 0 and no
    // array.
    list->names = count ? static_cast<LPSTR*>(std::calloc(count, sizeof(LPSTR))) : nullptr;
    if (count && !list->names) {
        std::free(list);
        return nullptr;
    }
    // The count is set before the names are read, so that freeing the list after a failed read
    // covers the names made so far; the entries not reached are null.
    list->count = count;
    DWORD position = 0;
    for (const OPTIONHEAD* option = UIGROUP_GetOptions(feature); option && position < count;
         option = (const OPTIONHEAD*)option->list.next, ++position)
        if (option->list.name &&
            !ReadUserName(printer, prefix + QvUtf16(option->list.name), &list->names[position])) {
            FreeFeatUserNamesList(list);
            return nullptr;
        }
    return list;
}

// The caller owns a list from CreateFeatUserNamesList and gives it back here. A null list and null
// names are accepted, since free ignores null.
void FreeFeatUserNamesList(FeatUserNamesList* list)
{
    if (!list)
        return;
    for (DWORD i = 0; i < list->count; ++i)
        std::free(list->names[i]);
    std::free(list->names);
    std::free(list);
}
