// The profile utility is another maker's module: it is loaded only by an
// absolute path of the driver directory, its records are checked after each
// call, a block it gives is bounded before any buffer is made and goes
// through the configuration block parser, and a description reaches the
// list only once its size, version, kind and name are checked.
#include "ProfilesPage.h"

#include <cstring>
#include <string>
#include <vector>

#include "CompanionFiles.h"
#include "Constraints.h"
#include "DevModeServices.h"
#include "DrvCfgData.h"
#include "ErrorMessages.h"
#include "FormIcons.h"
#include "HlvSpooler.h"
#include "InstalledConfig.h"
#include "JobAccessors.h"
#include "ModuleInit.h"
#include "PagePattern.h"
#include "PropSheetServices.h"
#include "SheetStrings.h"
#include "StrCopy.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/SystemVersion.h"

namespace {

// Ids from 1696 to 1715 are taken by the table in GetCFIErrorMessage, so a new id here must stay
// out of that range.
enum : UINT {
    IDS_UNKNOWN_PROFILE = 1653,
    IDS_FACTORY_PROFILE = 1654,
    IDS_INSTALLED_PROFILE = 1655,
    IDS_CAPTION = 1674,
    IDS_CONFIRM_DELETE = 1675,
    IDS_CONFIRM_CHANGE = 1676,
    IDS_GET_FAILED = 1683,
    IDS_DELETE_FAILED = 1684,
    IDS_INVALID_NAME_1 = 1686,
    IDS_INVALID_NAME_2 = 1687,
    IDS_MAX_ADMIN = 1688,
    IDS_MAX_USER = 1689,
    IDS_NAME_EXISTS = 1691,
    IDS_WRITE_FAILED = 1692,
    IDS_LOAD_FAILED = 1693,
    IDS_CHANGE_FAILED = 1695,
    IDS_RENAME_FAILED = 1716,
    IDS_OUT_OF_STEP_1 = 1717,
    IDS_OUT_OF_STEP_2 = 1718,
    IDS_CREATE_TEXT_1 = 1720,
    IDS_CREATE_TEXT_2 = 1721,
};
enum : int { DRIVER_ERROR_NO_MEMORY = 600 };
// CreateNewPP gives this back when it wrote nothing or could not use the answer; ON_PP_Dlg_Save
// shows no error box for it.
enum : DWORD { WRITE_CANCELLED = 2 };
enum : WPARAM { DOCUMENT_SHEET = 0 };

const WCHAR kInstalledBlock[] = u"DCD_InstalledDocDefaults";
const WCHAR kWatermarkCount[] = u"Number of Watermark Strings";
const char kFormatText[] = "1.0";
// The row order is relied on elsewhere: row 0 is the factory entry and row 1 the installed one.
// Only the first word differs, and LoadBuiltIn looks at that word alone.
const DWORD kBuiltInIds[2][PERPROF_ID_WORDS] = {{PP_FACTORY_ID, 0, 0, 0}, {PP_INSTALLED_ID, 0, 0, 0}};
// Paper sizes the driver stores as extra variants of a standard one, and
// that one.
const struct {
    short variant;
    short standard;
} kPaperVariants[] = {{53, 9}, {52, 3}, {51, 5}, {50, 1}};
// A profile never sends a job elsewhere nor holds it.
const DWORD kDestinationBits = (1u << 10) - 1;
// DrawEntry uses these two as the text colour of an entry, and as its background once the entry is
// selected.
const COLORREF kSharedColour = RGB(255, 0, 0);
const COLORREF kPersonalColour = RGB(0, 0, 255);

// The pair of zeros has to stay last, because the table is handed to AnswerHelpMessage without a
// count.
const DWORD kProfilesHelp[] = {3997, 7000, 3998, 7018, 3999, 7013, 4000, 7014, 4006, 7015, 4005, 7016,
                               4001, 7002, 4003, 7019, 4007, 7019, 4004, 7004, 3001, 5096, 3002, 5096,
                               2392, 5120, 2393, 5120, 0,    0};
const DWORD kCreateHelp[] = {4012, 7017, 4013, 7017, 0, 0};
const DWORD kRenameHelp[] = {4015, 7017, 4009, 7017, 0, 0};

// The buttons of each state, from state 10 on: Load, Save, Change, Rename,
// Delete, and whether Load is the default.
const int kButtons[] = {IDC_PROFILES_LOAD, IDC_PROFILES_SAVE, IDC_PROFILES_CHANGE, IDC_PROFILES_RENAME,
                        IDC_PROFILES_DELETE};
// A row is found by the state less PP_BUTTONS_UNKNOWN and its columns follow kButtons, so both
// orders must be kept. State 12 is row 2: all five buttons are enabled and Load is the default.
const struct {
    bool enabled[5];
    bool loadDefault;
} kButtonStates[] = {
    {{false, true, false, false, false}, false}, // 10
    {{true, true, false, false, false}, true},   // 11
    {{true, true, true, true, true}, true},      // 12
    {{true, true, false, false, false}, true},   // 13
    {{true, true, true, true, true}, true},      // 14
    {{false, true, false, false, false}, false}, // 15
    {{false, true, false, true, true}, false},   // 16
    {{false, true, false, false, false}, false}, // 17
    {{false, true, false, true, true}, false},   // 18
    {{false, false, false, false, false}, false}, // 19
    {{true, false, false, false, false}, true},  // 20
};

// Null before InitPage has stored the record and again after Destroy; fnDrvProfilesDlg declines
// most messages in that time.
TPerProfDlg* PageRecord(HWND page)
{
    return reinterpret_cast<TPerProfDlg*>(GetWindowLongPtrA(page, DWLP_USER));
}

HWND List(HWND page)
{
    return GetDlgItem(page, IDC_PROFILES_LIST);
}

bool SameId(const DWORD* a, const DWORD* b)
{
    return std::memcmp(a, b, sizeof(DWORD) * PERPROF_ID_WORDS) == 0;
}

// Folds A to Z only: 'A' is 65 and becomes 97, 'a'. Accented letters are left alone, so two names
// that differ in the case of such a letter count as different.
WCHAR Folded(WCHAR c)
{
    return c >= u'A' && c <= u'Z' ? WCHAR(c + 32) : c;
}

bool SameTextNoCase(LPCWSTR a, LPCWSTR b)
{
    for (; *a && *b; ++a, ++b)
        if (Folded(*a) != Folded(*b))
            return false;
    // At least one text has ended here, so they are equal only if both have. "ab" against "abc"
    // compares the terminator with 'c' and fails.
    return *a == *b;
}

// The buffer is zeroed first, so an id without a string gives an empty text. A string longer than
// PP_NAME_CHARS - 1 is cut; longer messages are therefore stored in two parts and joined by
// ProfileMessage.
std::u16string LangString(UINT id)
{
    WCHAR text[PP_NAME_CHARS] = {};
    LoadStringW(GetLangResModule(), id, text, PP_NAME_CHARS);
    return text;
}

// A box of the page's caption over the texts joined, formatted with the
// values; the button pressed.
int ProfileMessage(HWND owner, std::initializer_list<UINT> texts, UINT style,
                   std::initializer_list<TFormatArg> args = {})
{
    std::u16string format;
    for (UINT id : texts)
        format += LangString(id);
    WCHAR text[FORMAT_RESULT_CHARS] = {};
    BuildFormatMessage(text, format.c_str(), args.begin(), args.size());
    // The caption is a temporary that lives until MessageBoxW returns, so its characters stay
    // valid as long as the box is open.
    return MessageBoxW(owner, text, LangString(IDS_CAPTION).c_str(), style);
}

void UtilityError(HWND owner, DWORD code, UINT fallback)
{
    // Code 5 has its own text, 1698. Code 3 is not in the table, gives 0 and so takes the caller's
    // fallback. The number is passed to the format in both cases.
    const UINT text = GetCFIErrorMessage(code);
    ProfileMessage(owner, {text ? text : fallback}, MB_OK | MB_ICONERROR, {FormatNumber(LONG(code))});
}

// Nothing checks that the function type fits the index, so the two must be changed together. The
// table is usable only while the module is loaded: each use is preceded by HasUtility, in the same
// method or in its caller.
template <typename PFN>
PFN Entry(const TPerProfDlg* record, DWORD index)
{
    return reinterpret_cast<PFN>(reinterpret_cast<void*>(record->utility.entries[index]));
}

bool HasUtility(const TPerProfDlg* record)
{
    return record && record->utility.module;
}

// The kind under which this user creates profiles, asks for the limit and looks up names. It
// follows the access test that ON_PP_Dlg_SetActive repeats at each activation.
DWORD UserKind(const TPerProfDlg* record)
{
    return record->administrator ? DWORD(PP_ADMINISTRATOR) : DWORD(PP_USER);
}

// The record belongs to the list item and is freed by DeletePPFromLB and ResetListboxContents, so
// a caller that needs it past either of them must copy it first. Gives null for index -1, for an
// index out of range and for an item without data.
const TPerProfEntry* EntryAt(HWND page, int index)
{
    const LRESULT data = SendMessageW(List(page), LB_GETITEMDATA, WPARAM(index), 0);
    return index < 0 || data == LB_ERR ? nullptr : reinterpret_cast<const TPerProfEntry*>(data);
}

// Gives -1 when nothing is selected, which EntryAt turns into null.
int Selected(HWND page)
{
    const LRESULT index = SendMessageW(List(page), LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? -1 : int(index);
}

int Count(HWND page)
{
    const LRESULT count = SendMessageW(List(page), LB_GETCOUNT, 0, 0);
    return count == LB_ERR ? 0 : int(count);
}

std::u16string EntryName(HWND page, int index)
{
    const LRESULT length = SendMessageW(List(page), LB_GETTEXTLEN, WPARAM(index), 0);
    if (length == LB_ERR || length < 0)
        return std::u16string();
    // LB_GETTEXTLEN does not count the terminator but LB_GETTEXT writes it, hence one character
    // more, which the resize below takes off again.
    std::u16string name(size_t(length) + 1, u'\0');
    SendMessageW(List(page), LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(name.data()));
    name.resize(size_t(length));
    return name;
}

// LB_SETCURSEL sends no LBN_SELCHANGE, so the code sends it itself after moving the selection. The
// handler has run by the time this returns, and it still sees the operation of the button that led
// here, since OnCommand clears that only after the button's handler.
void SelChange(HWND page)
{
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_PROFILES_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(List(page)));
}

void Focus(HWND page, int id)
{
    if (HWND control = GetDlgItem(page, id))
        SetFocus(control);
}

// The id must have as many words as profileId, since the whole array is copied. The checksum is
// not touched; callers have to set it themselves where the settings changed.
void SetReference(PSDEVMODE* devMode, DWORD kind, const DWORD* id)
{
    devMode->profileKind = kind;
    std::memcpy(devMode->profileId, id, sizeof(devMode->profileId));
}

// Kind 0 stands for settings that belong to no profile, and GetPPIndexInLBByID then gives -1
// without looking at the list.
void ClearReference(PSDEVMODE* devMode)
{
    static const DWORD kNone[PERPROF_ID_WORDS] = {};
    SetReference(devMode, 0, kNone);
}

bool IsReference(const PSDEVMODE* devMode, DWORD kind, const DWORD* id)
{
    return devMode->profileKind == kind && SameId(devMode->profileId, id);
}

// The partner's drivers show the status window unless told otherwise.
BYTE DefaultStatusSwitch(const UiData* uiData)
{
    static const char kPartner[] = "vannic";
    LPCWSTR name = uiData->driverName;
    if (!name)
        return 0;
    // Only the start of the driver name has to match, without regard to case. A shorter name
    // differs at its terminator, so nothing is read beyond its end.
    for (size_t i = 0; kPartner[i]; ++i)
        if (Folded(name[i]) != WCHAR(kPartner[i]))
            return 0;
    return 1;
}

// These values and the test in DriverDefaultSwitches must stay in step. Otherwise settings just
// loaded from the factory entry would not be recognised as such by RecogniseSettings.
void WriteDriverDefaultSwitches(UiData* uiData)
{
    setJobSummary(uiData, 0);
    setShowPrinterStatus(uiData, DefaultStatusSwitch(uiData));
}

bool DriverDefaultSwitches(const UiData* uiData)
{
    return getJobSummary(uiData) == 0 && getShowPrinterStatus(uiData) == DefaultStatusSwitch(uiData);
}

// The installed document defaults, bounded; empty when there are none.
std::vector<BYTE> InstalledBlock(HANDLE printer)
{
    DWORD type = 0, needed = 0;
    // The first call has no buffer and only asks for the size; both success and "more data" are
    // valid answers to it. The size is held against DCD_LARGEST_BLOCK before any memory is taken
    // for it.
    const DWORD status = HlvGetPrinterData(printer, kInstalledBlock, &type, nullptr, 0, &needed);
    if ((status != ERROR_SUCCESS && status != ERROR_MORE_DATA) || needed == 0 || needed > DCD_LARGEST_BLOCK)
        return {};
    std::vector<BYTE> block(needed);
    DWORD read = 0;
    // The value can be replaced between the two calls. If it grew, the call fails; if it shrank,
    // the count read differs from the count asked for. Either way no partial block is returned.
    if (HlvGetPrinterData(printer, kInstalledBlock, &type, block.data(), needed, &read) != ERROR_SUCCESS
        || read != needed)
        return {};
    return block;
}

// Asks only whether the value is there, not whether InstalledBlock would accept it. An entry
// listed on this answer can still fail to load, and ON_PP_Dlg_Load then takes it out of the list.
bool InstalledBlockExists(HANDLE printer)
{
    DWORD type = 0, needed = 0;
    const DWORD status = HlvGetPrinterData(printer, kInstalledBlock, &type, nullptr, 0, &needed);
    return status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
}

// The parser writes into the devMode and printerData passed in, so a caller that only wants to
// compare must pass copies, as RecogniseSettings does. An empty block counts as a failure, which
// lets callers pass on the result of InstalledBlock unchecked.
bool ApplyBlock(UiData* uiData, PSDEVMODE* devMode, PRINTERDATA* printerData, std::vector<BYTE>& block)
{
    if (block.empty())
        return false;
    CFGDATAPARSECNTRL* config =
        InitParseCfgDataCntrl(uiData->printer, devMode, printerData, block.data(), DWORD(block.size()));
    if (!config)
        return false;
    const int applied = RestoreDrvCfgDataBlockToCurSet(config);
    FreeParseCfgDataCntrl(config);
    return applied != 0;
}

// The current document settings as a configuration block (GlobalFree).
LPBYTE DocumentBlock(UiData* uiData, DWORD* size)
{
    CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(uiData->printer, &uiData->devMode, &uiData->printerData);
    if (!config)
        return nullptr;
    LPBYTE block = nullptr;
    if (GenerateDrvCfgDataBlockByType(config, DRVCFG_DOCUMENT) && config->block && config->blockSize) {
        block = config->block;
        *size = config->blockSize;
        // The pointer is taken out of the control record before that is freed, so the block stays
        // with the caller. The size is set only on this path, so it means nothing when null is
        // returned.
        config->block = nullptr;
    }
    FreeCreateCfgDataCntrl(config);
    return block;
}

void NoneSelectedAsZero(PSDEVMODE* devMode)
{
    for (BYTE& selection : devMode->features)
        if (selection == 0xFF)
            selection = 0;
}

// Both records come by value, so turning 0xFF into 0 touches only the copies; a feature at 0xFF in
// one and 0 in the other counts as equal. The whole structure is compared, so fields that are no
// settings must be made equal by the caller beforehand.
bool SameSettings(PSDEVMODE candidate, PSDEVMODE current)
{
    NoneSelectedAsZero(&candidate);
    NoneSelectedAsZero(&current);
    return std::memcmp(&candidate, &current, sizeof(PSDEVMODE)) == 0;
}

// Which built-in entry the settings are, when the sheet brought none.
void RecogniseSettings(UiData* uiData)
{
    PSDEVMODE& current = uiData->devMode;
    // The installed defaults are tried before the factory ones, so settings that match both are
    // shown as the installed entry.
    std::vector<BYTE> block = InstalledBlock(uiData->printer);
    if (!block.empty()) {
        // Starts from the current settings, so a field the block does not mention compares equal.
        // The printer data is copied as well, since this is only a trial and must leave the page's
        // own data alone.
        PSDEVMODE installed = current;
        PRINTERDATA printerData = uiData->printerData;
        if (ApplyBlock(uiData, &installed, &printerData, block)) {
            // A block with paper 53 is compared as paper 9, with the length and width of the
            // current settings. No standard number is also a variant, so at most one row applies.
            for (const auto& paper : kPaperVariants) {
                if (installed.dm.dmPaperSize == paper.variant) {
                    installed.dm.dmPaperSize = paper.standard;
                    installed.dm.dmPaperLength = current.dm.dmPaperLength;
                    installed.dm.dmPaperWidth = current.dm.dmPaperWidth;
                }
            }
            // The user key is not something the installed block should decide on, so it is made
            // equal before the comparison.
            installed.userKey = current.userKey;
            if (SameSettings(installed, current)) {
                SetReference(&current, PP_BUILT_IN, kBuiltInIds[1]);
                return;
            }
        }
    }
    PSDEVMODE defaults = {};
    if (!SetDefaultDevMode(&defaults, uiData->printerName, uiData->ppd, IsMetricCountry(TRUE)))
        return;
    // The reference, checksum, paper dimensions and user key are carried over because
    // SetDefaultDevMode started from an empty record. Without this the bytewise comparison would
    // fail on them even for untouched settings.
    defaults.profileKind = current.profileKind;
    std::memcpy(defaults.profileId, current.profileId, sizeof(defaults.profileId));
    defaults.profileCrc = current.profileCrc;
    defaults.dm.dmPaperLength = current.dm.dmPaperLength;
    defaults.dm.dmPaperWidth = current.dm.dmPaperWidth;
    defaults.userKey = current.userKey;
    if (!SameSettings(defaults, current))
        return;
    // Where the user may change settings, the two switches kept outside the devMode must be at
    // their defaults too. On a page that may not be changed they are not looked at.
    if (!uiData->mayChange || DriverDefaultSwitches(uiData))
        SetReference(&current, PP_BUILT_IN, kBuiltInIds[0]);
}

// The profiles of the enumeration, each once checked, into the list; the
// context is a cell holding the page.
DWORD WINAPI ListProfileCallback(LPVOID context, const PERPROFDESC* description)
{
    TProfileEntry entry;
    if (!context || !ReadProfileDescription(description, &entry))
        return 1;
    // An exact comparison, not a test of bits: the utility can add only its own two kinds to the
    // list, and cannot bring in an entry that passes for a built-in one.
    if (entry.flags != PP_ADMINISTRATOR && entry.flags != PP_USER)
        return 1;
    const std::u16string name = WideString(entry.name);
    if (name.empty())
        return 1;
    // A list that cannot take the entry is reported as 3, a description that was refused as 1, and
    // an entry added as 0.
    return AddPPToLB(*static_cast<HWND*>(context), name.c_str(), entry.flags, entry.id) < 0 ? 3 : 0;
}

// The context is the found flag.
DWORD WINAPI ProfileExistsCallback(LPVOID context, const PERPROFDESC* description)
{
    // A description that does not pass the check leaves the flag as it was, so it does not count
    // as a profile found.
    TProfileEntry entry;
    if (!context || !ReadProfileDescription(description, &entry))
        return 1;
    *static_cast<DWORD*>(context) = 1;
    return 0;
}

// The utility's names: the printer's and the profile's, which a
// description must be able to carry back with its end.
bool UtilityNames(const UiData* uiData, LPCWSTR profile, std::string* printer, std::string* name)
{
    *printer = AnsiString(uiData->printerName);
    *name = AnsiString(profile);
    // The size is counted in bytes after conversion, which can be more than the characters typed.
    // A name of exactly PERPROF_NAME_BYTES is refused, because its terminator would not fit.
    return !printer->empty() && !name->empty() && name->size() < PERPROF_NAME_BYTES;
}

// The record of ChangePerProf with what a change and a rename share.
PERPROFCHANGE ChangeRecord(const std::string& printer, const std::string& driver, const TPerProfEntry& entry,
                           const std::string& name)
{
    // The record holds pointers into the strings passed in, not copies. They must be named
    // variables of the caller that live until the utility has returned.
    PERPROFCHANGE record = {};
    record.size = sizeof(record);
    record.version = PERPROF_VERSION;
    record.printer = printer.c_str();
    record.kind = 2;
    record.flags = entry.kind;
    std::memcpy(record.id, entry.id, sizeof(record.id));
    record.profileName = name.c_str();
    // The mask says what is to change. ON_PP_Dlg_Change keeps this value and adds a block;
    // RenamePP replaces it with the name mask and sends no block.
    record.mask = PERPROF_CHANGE_SETTINGS;
    record.mask2 = 0x180;
    record.one1 = record.one2 = record.one3 = 1;
    record.formatText = kFormatText;
    record.printer2 = printer.c_str();
    record.driver = driver.c_str();
    return record;
}

// Reads the block of a stored profile into the settings; the utility's
// error code, or 0 with loaded saying whether it was applied.
DWORD LoadStoredProfile(HWND page, TPerProfDlg* record, const TPerProfEntry& entry, bool* loaded)
{
    *loaded = false;
    UiData* uiData = record->uiData;
    std::string printer, name;
    // The name is read from the current selection, so the selection must still be on the entry
    // passed in. A name that cannot be converted returns 0 with loaded false, which the caller
    // reports as a failed load.
    if (!UtilityNames(uiData, EntryName(page, Selected(page)).c_str(), &printer, &name))
        return 0;
    auto get = Entry<PFN_PERPROFGET>(record, CFI_GET);
    PERPROFGET request = {};
    request.size = sizeof(request);
    request.version = PERPROF_VERSION;
    request.printer = printer.c_str();
    request.flags = entry.kind;
    std::memcpy(request.id, entry.id, sizeof(request.id));
    request.profileName = name.c_str();
    // The buffer is still null here: this first call only asks how large the block is.
    DWORD status = get(&request);
    if (status != 0)
        return status;
    // The utility can write to the record during a call, so its size and version are checked again
    // after each call before other fields are used.
    auto intact = [&request] { return request.size == sizeof(PERPROFGET) && request.version == PERPROF_VERSION; };
    if (!intact() || request.bufferSize == 0 || request.bufferSize > DCD_LARGEST_BLOCK)
        return 0;
    // Kept apart from the record, because the second call may change bufferSize and the check
    // after it needs the size that was really allocated.
    const DWORD needed = request.bufferSize;
    std::vector<BYTE> block(needed);
    request.buffer = block.data();
    status = get(&request);
    if (status != 0)
        return status;
    // A block that now needs another size did not fit the buffer it was given.
    if (!intact() || request.buffer != block.data() || request.bufferSize != needed)
        return 0;
    PSDEVMODE& devMode = uiData->devMode;
    devMode.optionFlags &= ~kDestinationBits;
    if (!ApplyBlock(uiData, &devMode, &uiData->printerData, block))
        return 0;
    // The PIN belongs to one job: a profile never brings one.
    std::memset(devMode.holdPin, 0, sizeof(devMode.holdPin));
    // Done only after the block was applied, so settings are never marked as belonging to a
    // profile that was not read.
    SetReference(&devMode, entry.kind, entry.id);
    *loaded = true;
    return 0;
}

bool LoadBuiltIn(UiData* uiData, const TPerProfEntry& entry)
{
    PSDEVMODE& devMode = uiData->devMode;
    if (entry.id[0] == PP_FACTORY_ID) {
        // SetDefaultDevMode works directly on the live settings here, so the device name and the
        // user key are set aside and put back. The key is put back only if the defaults left it at
        // 0.
        WCHAR deviceName[32];
        std::memcpy(deviceName, devMode.dm.dmDeviceName, sizeof(deviceName));
        const DWORD userKey = devMode.userKey;
        if (!SetDefaultDevMode(&devMode, uiData->printerName, uiData->ppd, IsMetricCountry(TRUE)))
            return false;
        std::memcpy(devMode.dm.dmDeviceName, deviceName, sizeof(deviceName));
        if (devMode.userKey == 0)
            devMode.userKey = userKey;
        // The factory entry covers these two switches as well, and RecogniseSettings tests them
        // before it names settings as the factory ones.
        WriteDriverDefaultSwitches(uiData);
    } else {
        std::vector<BYTE> block = InstalledBlock(uiData->printer);
        if (!ApplyBlock(uiData, &devMode, &uiData->printerData, block))
            return false;
    }
    SetReference(&devMode, entry.kind, entry.id);
    return true;
}

// Selects the entry that moved up into the gap, or the last one if the gap was at the end.
// Removing index 2 of 3 leaves 2 entries and selects 1; removing index 1 of 3 selects 1 again. An
// empty list is left alone.
void SelectAfterRemoval(HWND page, int index)
{
    const int count = Count(page);
    if (count > 0)
        SendMessageW(List(page), LB_SETCURSEL, WPARAM(index < count ? index : count - 1), 0);
}

void OnLoaded(HWND page, TPerProfDlg* record, const PSDEVMODE& kept)
{
    UiData* uiData = record->uiData;
    PSDEVMODE& devMode = uiData->devMode;
    // A result other than 0 means the loaded settings are not to be kept. The copy made before the
    // load then goes back whole, including the earlier profile reference.
    if (HandleConstraintsOnApply(page, uiData))
        devMode = kept;
    DWORD type = 0, needed = 0;
    WORD count = 0;
    // Only the presence of the value counts; the number read is not used. A missing value, or one
    // that does not fit a WORD, gives 0.
    devMode.watermarkFirstShared =
        HlvGetPrinterData(uiData->printer, kWatermarkCount, &type, reinterpret_cast<LPBYTE>(&count), sizeof(count),
                          &needed)
                == ERROR_SUCCESS
            ? 1
            : 0;
    RefreshPagePictures(page, uiData, DOCUMENT_SHEET);
    HlvPropSheet_Changed_No_RstPrPf(page, uiData);
    Focus(page, IDC_PROFILES_LIST);
    // Must come after the last change to the settings and before SelChange. The selection handler
    // looks up the loaded entry through GetPPIndexInLBByID, which refuses a checksum that does not
    // match, and the handler would then clear the new reference.
    devMode.profileCrc = Filter_CalcCRC32(&devMode);
    SelChange(page);
    ResetListboxContents(page, record);
}

// The controls a page without the utility cannot use.
void DisableWithoutUtility(HWND page)
{
    // Runs over the whole id range and passes over ids without a control. The list and Load stay
    // usable because the built-in entries can be loaded without the utility.
    for (int id = IDC_PROFILES_LABEL; id <= IDC_PROFILES_LAST; ++id) {
        switch (id) {
        case IDC_PROFILES_LABEL:
        case IDC_PROFILES_LIST:
        case IDC_PROFILES_LOAD:
        case IDC_PROFILES_LOADED:
        case IDC_PROFILES_LOADED_LABEL:
        case IDC_PROFILES_LIST_NOTE:
        case IDC_PROFILES_WIZARD_NOTE:
            break;
        default:
            if (HWND control = GetDlgItem(page, id))
                EnableWindow(control, FALSE);
        }
    }
}

void DrawEntry(const DRAWITEMSTRUCT* item)
{
    // An empty list asks for its focus to be drawn with item -1; there is no entry to draw then.
    if (item->itemID == UINT(-1))
        return;
    const auto* entry = reinterpret_cast<const TPerProfEntry*>(item->itemData);
    // AddPPToLB sets the item data only after the string was added, so an item can be drawn
    // without data. It is then drawn like an entry of no special kind.
    const DWORD kind = entry ? entry->kind : 0;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const COLORREF kindColour = kind & PP_KIND_SHARED     ? kSharedColour
                                : kind & PP_KIND_PERSONAL ? kPersonalColour
                                                          : GetSysColor(COLOR_WINDOWTEXT);
    COLORREF background = GetSysColor(COLOR_WINDOW);
    // A selected shared or personal entry swaps its colours: its own colour fills the background
    // and the text takes the highlight text colour. Other entries use the system highlight.
    if (selected)
        background = kind & (PP_KIND_SHARED | PP_KIND_PERSONAL) ? kindColour : GetSysColor(COLOR_HIGHLIGHT);
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(item->hDC, &item->rcItem, brush);
    DeleteObject(brush);
    if (kind & PP_KIND_SHARED)
        DisplayAdminIcon(item);
    const int length = int(SendMessageW(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0));
    if (length > 0) {
        // The list's own font, which the item's DC does not come with.
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(item->hwndItem, WM_GETFONT, 0, 0));
        if (!font)
            font = reinterpret_cast<HGDIOBJ>(SendMessageW(GetParent(item->hwndItem), WM_GETFONT, 0, 0));
        if (!font)
            font = GetStockObject(DEFAULT_GUI_FONT);
        HGDIOBJ oldFont = font ? SelectObject(item->hDC, font) : nullptr;
        std::u16string text(size_t(length) + 1, u'\0');
        SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text.data()));
        SIZE test = {};
        GetTextExtentPoint32W(item->hDC, u"test", 4, &test);
        SetBkMode(item->hDC, TRANSPARENT);
        SetTextColor(item->hDC, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : kindColour);
        // The text starts one text height plus 4 to the right, which leaves room for the icon of
        // shared entries and lines up all names. With a height of 16 it starts at 20.
        // ResetListboxScrollExtents counts with the same offset.
        TextOutW(item->hDC, item->rcItem.left + test.cy + 4, item->rcItem.top + 1, text.c_str(), length);
        // The DC belongs to the list, so the font it came with is put back before returning.
        if (oldFont)
            SelectObject(item->hDC, oldFont);
    }
    if (item->itemState & ODS_FOCUS) {
        HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT));
        HGDIOBJ oldPen = SelectObject(item->hDC, pen);
        // Rectangle fills its inside with the current brush, so without the null brush the focus
        // frame would wipe out the text just drawn.
        HGDIOBJ oldBrush = SelectObject(item->hDC, GetStockObject(NULL_BRUSH));
        Rectangle(item->hDC, item->rcItem.left, item->rcItem.top, item->rcItem.right, item->rcItem.bottom);
        SelectObject(item->hDC, oldBrush);
        SelectObject(item->hDC, oldPen);
        // A pen cannot be deleted while it is selected into a DC, so the old one goes back first.
        DeleteObject(pen);
    }
}

void InitPage(HWND page, UiData* uiData)
{
    // GPTR gives zeroed memory, so the record starts without a utility, without administrator
    // rights and with PP_OP flags unset until a handler sets them.
    auto* record = static_cast<TPerProfDlg*>(GlobalAlloc(GPTR, sizeof(TPerProfDlg)));
    if (!record) {
        // With no record stored, PageRecord gives null and the window procedure leaves later
        // messages unanswered.
        SetWindowLongPtrA(page, DWLP_USER, 0);
        PSError(DRIVER_ERROR_NO_MEMORY);
        EndDialog(page, 2);
        return;
    }
    record->uiData = uiData;
    SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
    PSDEVMODE& devMode = uiData->devMode;
    // The checksum comes first, so that a reference set by RecogniseSettings is accompanied by one
    // that matches. Settings that arrive with a checksum keep it, which lets a later comparison
    // notice changes.
    if (devMode.profileCrc == 0)
        devMode.profileCrc = Filter_CalcCRC32(&devMode);
    if (devMode.profileKind == 0)
        RecogniseSettings(uiData);
    // The list is not filled here but on PSN_SETACTIVE, by way of ON_PP_Dlg_SetActive.
    if (!LoadCFIUtilityForDlgs(record))
        DisableWithoutUtility(page);
    HDC dc = GetDC(page);
    // The height of 10 points in pixels, plus 2. At 96 dots per inch that is 960 / 72 = 13, plus
    // 2, so 15. Without a DC 16 is used.
    const int height = dc ? 10 * GetDeviceCaps(dc, LOGPIXELSY) / 72 + 2 : 16;
    if (dc)
        ReleaseDC(page, dc);
    // An owner-drawn list asks for its item height before WM_INITDIALOG, when the page has no
    // record yet and declines the message, so the height is set here.
    SendMessageW(List(page), LB_SETITEMHEIGHT, 0, height);
}

// The order matters: the entries are freed while the list window still exists, the module is
// released while the record still holds it, and the pointer is cleared last so that later messages
// find no freed record.
void Destroy(HWND page)
{
    TPerProfDlg* record = PageRecord(page);
    FreeAllItemDataInPerProfCntrl(page);
    if (record) {
        UnloadCFIUtilityForDlgs(record);
        GlobalFree(record);
    }
    SetWindowLongPtrA(page, DWLP_USER, 0);
}

BOOL Apply(HWND page, TPerProfDlg* record, const PSHNOTIFY* notify)
{
    UiData* uiData = record->uiData;
    // Another page of the sheet may have saved already; the answer is then success without saving
    // or asking again.
    if (uiData->saved) {
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    // The sheet passes a nonzero lParam when it is closing through OK, and zero for Apply.
    if (notify->lParam)
        uiData->saveSettings = 1;
    // A save that fails ends the test at once, so the question about the selected profile appears
    // only after a save that worked.
    if (SaveDialogInfo(page, uiData) != 0 || CheckIfSelectedAndLoadedPPsOutOfSynch(page, TRUE, TRUE, record) == 1) {
        // Keeps the sheet open on this page. The sheet reads this value only because the procedure
        // returns TRUE.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
        Focus(page, IDC_PROFILES_LOAD);
        return TRUE;
    }
    SendMessageW(GetParent(page), PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
    SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
}

BOOL OnNotify(HWND page, TPerProfDlg* record, const NMHDR* header)
{
    UiData* uiData = record->uiData;
    const auto* notify = reinterpret_cast<const PSHNOTIFY*>(header);
    switch (header->code) {
    case PSN_SETACTIVE:
        ON_PP_Dlg_SetActive(page, record, uiData, &uiData->devMode);
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE: {
        // The sheet sends this before PSN_APPLY too. Once the user has agreed to go on, doNotAsk
        // keeps Apply from putting the same question again; the next activation clears it.
        const int stay = CheckIfSelectedAndLoadedPPsOutOfSynch(page, TRUE, TRUE, record);
        if (stay)
            Focus(page, IDC_PROFILES_LOAD);
        else
            record->doNotAsk = TRUE;
        // TRUE here keeps the page active, FALSE lets the user leave it.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, stay ? TRUE : FALSE);
        return TRUE;
    }
    case PSN_APPLY:
        return Apply(page, record, notify);
    case PSN_RESET:
        if (uiData->mayChange && IsReference(&uiData->devMode, PP_BUILT_IN, kBuiltInIds[0]))
            WriteDriverDefaultSwitches(uiData);
        return TRUE;
    case PSN_HELP:
        ShowSheetHelp(page, uiData, HELP_FINDER, 0);
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL OnCommand(HWND page, TPerProfDlg* record, WORD id, WORD code, LPARAM lParam)
{
    UiData* uiData = record->uiData;
    PSDEVMODE* devMode = &uiData->devMode;
    if (id == IDC_PROFILES_LIST) {
        if (code == LBN_SELCHANGE)
            ON_PP_Dlg_LBN_SELCHANGE_ShortDesc_LB(page, code, lParam, record, uiData, devMode);
        else if (code == LBN_SETFOCUS) {
            // Works once: after the list was refilled, focus that lands on the list is passed on
            // to Save. The flag is then cleared, so the user can move to the list afterwards.
            if (record->focusToSave && GetDlgItem(page, IDC_PROFILES_SAVE))
                Focus(page, IDC_PROFILES_SAVE);
            record->focusToSave = FALSE;
        }
        return TRUE;
    }
    // The buttons act on a click only; their other notifications must not start an operation.
    if (code != BN_CLICKED)
        return FALSE;
    typedef void (*THandler)(HWND, WORD, LPARAM, TPerProfDlg*, UiData*, PSDEVMODE*);
    THandler handler = nullptr;
    switch (id) {
    case IDC_PROFILES_LOAD:
        handler = ON_PP_Dlg_Load;
        break;
    case IDC_PROFILES_SAVE:
        handler = ON_PP_Dlg_Save;
        break;
    case IDC_PROFILES_CHANGE:
        handler = ON_PP_Dlg_Change;
        break;
    case IDC_PROFILES_RENAME:
        handler = ON_PP_Dlg_Rename;
        break;
    case IDC_PROFILES_DELETE:
        handler = ON_PP_Dlg_Delete;
        break;
    case IDC_PROFILES_WIZARD:
        handler = ON_PP_Dlg_Adv;
        break;
    default:
        return FALSE;
    }
    handler(page, code, lParam, record, uiData, devMode);
    // The handlers set the operation so that the selection handler, run inside them through
    // SelChange, knows its cause. It is cleared here once for all of them, whichever way they
    // returned.
    record->operation = PP_OP_NONE;
    return TRUE;
}

// What the two small dialogs share: the request in the user long, the
// name edit, OK by the name's rules, and the checks of the name.
TPPNameRequest* NameRequest(HWND dialog)
{
    // Null for messages that come before WM_INITDIALOG has stored the request.
    return reinterpret_cast<TPPNameRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

std::u16string EditText(HWND dialog, int id)
{
    WCHAR text[PP_NAME_CHARS] = {};
    GetDlgItemTextW(dialog, id, text, PP_NAME_CHARS);
    return text;
}

void AcceptName(HWND dialog, TPPNameRequest* request, int editId)
{
    const std::u16string name = EditText(dialog, editId);
    // The name's form is checked first, so the utility is asked only about names that could be
    // written. Each check shows its own message, and the dialog then stays open with the text
    // selected for retyping.
    if (ValidatePPShortDesc(dialog, name.c_str()) && !DoesPPAlreadyExist(dialog, request->record, name.c_str())) {
        // The result travels in the request, which the caller allocated and frees only after it
        // has read the name.
        CopyStringW(request->name, name.c_str(), PP_NAME_CHARS);
        EndDialog(dialog, IDOK);
        return;
    }
    SendDlgItemMessageW(dialog, editId, EM_SETSEL, 0, -1);
    Focus(dialog, editId);
}

INT_PTR NameDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, int editId, bool rename,
                   THelpPairs help)
{
    if (message == WM_INITDIALOG) {
        auto* request = reinterpret_cast<TPPNameRequest*>(lParam);
        // Stored before any text is set, because setting the edit's text sends EN_CHANGE and the
        // code for that needs the request.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        SendDlgItemMessageW(dialog, editId, EM_LIMITTEXT, PP_NAME_EDIT_CHARS, 0);
        if (rename && request)
            SetDlgItemTextW(dialog, editId, request->oldName);
        else
            SetDlgItemTextW(dialog, IDC_PROFILES_CREATE_TEXT,
                            (LangString(IDS_CREATE_TEXT_1) + LangString(IDS_CREATE_TEXT_2)).c_str());
        // Comes after the texts are set, so OK starts disabled whatever EN_CHANGE did. It becomes
        // available once the user types a name that can be used.
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        return TRUE;
    }
    TPPNameRequest* request = NameRequest(dialog);
    if (!request)
        return FALSE;
    if (message == WM_COMMAND) {
        const WORD id = LOWORD(wParam);
        if (id == editId && HIWORD(wParam) == EN_CHANGE) {
            const std::u16string name = EditText(dialog, editId);
            // A rename also needs a name other than the old one, and a change in the case of A to
            // Z alone does not count as another.
            const bool enable = !name.empty() && (!rename || !SameTextNoCase(name.c_str(), request->oldName));
            EnableWindow(GetDlgItem(dialog, IDOK), enable);
            return TRUE;
        }
        if (id == IDOK) {
            AcceptName(dialog, request, editId);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    // The request can lack a record, so the page data is looked up only when there is one.
    return AnswerHelpMessage(request->record ? request->record->uiData : nullptr, message, wParam, lParam, help);
}

} // namespace

BOOL LoadCFIUtilityForDlgs(TPerProfDlg* record)
{
    // Cleared first, so that the early return below leaves a record for which HasUtility says no.
    record->utility = {};
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    CHAR directory[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetVersionExA(&version)
        || !GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory), sizeof(directory),
                                       &needed))
        return FALSE;
    auto load = [&directory](const char* folder) -> HMODULE {
        const std::string path = std::string(directory) + "\\" + folder + "\\" + GetFileName_CFIUtilUtilDLL_A();
        // A path that would not fit MAX_PATH with its terminator is not tried and counts as a
        // module not found.
        return path.size() < MAX_PATH ? LoadLibraryA(path.c_str()) : nullptr;
    };
    // A major version above 4 tries folder 3 and then folder 2; version 4 and below tries folder 2
    // only.
    const bool newer = version.dwMajorVersion > 4;
    HMODULE module = load(newer ? "3" : "2");
    // Nothing by a search: a module of that name elsewhere is not the package's.
    if (!module && newer)
        module = load("2");
    return ResolveCFIUtility(module, &record->utility);
}

void UnloadCFIUtilityForDlgs(TPerProfDlg* record)
{
    UnloadCFIUtility(&record->utility);
}

void ON_PP_Dlg_SetActive(HWND page, TPerProfDlg* record, UiData* uiData, PSDEVMODE* devMode)
{
    record->operation = PP_OP_ACTIVATE;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE printer = nullptr;
    // The user counts as administrator if the spooler grants a handle with administer access. The
    // handle serves only as this test and is closed at once.
    record->administrator = uiData->printerName && OpenPrinterW(uiData->printerName, &printer, &defaults);
    if (printer)
        ClosePrinter(printer);
    // Coming back to the page allows the question about an unloaded selection to be asked once
    // more.
    record->doNotAsk = FALSE;
    record->focusToSave = FALSE;
    // Must run while operation is PP_OP_ACTIVATE: if no entry matches the settings, the selection
    // handler then moves the focus to Save without marking the sheet as changed.
    ResetListboxContents(page, record);
    RefreshPagePictures(page, uiData, DOCUMENT_SHEET);
    record->operation = PP_OP_NONE;
    // Taken only after the list was refilled. The refill compares the old checksum with the
    // settings, and so notices what was changed on another page; a new checksum taken earlier
    // would hide that change.
    devMode->profileCrc = Filter_CalcCRC32(devMode);
    if (!uiData->mayChange)
        DisablePageControls(page, IDC_PROFILES_LABEL, IDC_PROFILES_LAST);
    // Comes after the refill, because that sets the buttons by state.
    if (HasUtility(record))
        ResetListboxScrollExtents(page);
    else
        DisableWithoutUtility(page);
}

void ON_PP_Dlg_LBN_SELCHANGE_ShortDesc_LB(HWND page, WORD, LPARAM, TPerProfDlg* record, UiData* uiData,
                                          PSDEVMODE* devMode)
{
    const int selected = Selected(page);
    const TPerProfEntry* entry = EntryAt(page, selected);
    // Nothing is selected, so the settings lose their profile reference. The operation then
    // decides the rest: saving, changing and loading mark the sheet as changed, while renaming,
    // deleting and activating only move the focus.
    if (!entry) {
        SetUIInUnknownState(page, devMode);
        switch (record->operation) {
        case PP_OP_SAVE:
            HlvPropSheet_Changed_No_RstPrPf(page, uiData);
            Focus(page, IDC_PROFILES_SAVE);
            break;
        case PP_OP_NONE:
        case PP_OP_ACTIVATE:
            Focus(page, IDC_PROFILES_SAVE);
            break;
        case PP_OP_CHANGE:
        case PP_OP_LOAD_BUILT_IN:
        case PP_OP_LOAD_STORED:
            HlvPropSheet_Changed_No_RstPrPf(page, uiData);
            Focus(page, IDC_PROFILES_LIST);
            break;
        case PP_OP_RENAME:
        case PP_OP_DELETE:
            Focus(page, IDC_PROFILES_LIST);
            break;
        default:
            break;
        }
        return;
    }
    // The loaded entry and the selected one can differ: the text shows the loaded one, while the
    // buttons follow the selected one and whether the two are the same.
    const int loaded = GetPPIndexInLBByID(page, devMode);
    if (loaded >= 0) {
        SetDlgItemTextW(page, IDC_PROFILES_LOADED, EntryName(page, loaded).c_str());
    } else {
        SetDlgItemTextW(page, IDC_PROFILES_LOADED, LangString(IDS_UNKNOWN_PROFILE).c_str());
        // The reference points at no entry of the list, or the settings were changed since it was
        // set, so it no longer holds.
        ClearReference(devMode);
    }
    const bool isLoaded = loaded == selected;
    const bool utility = HasUtility(record);
    // State 0 lies outside the table, so an entry that fits no case below leaves the buttons as
    // they are.
    int state = 0;
    // Tested first, so the built-in bit decides alone, whatever other bits the kind has.
    if (entry->kind & PP_KIND_BUILT_IN) {
        state = !utility ? (isLoaded ? PP_BUTTONS_NO_UTILITY_LOADED : PP_BUTTONS_NO_UTILITY)
                         : (isLoaded ? PP_BUTTONS_BUILT_IN_LOADED : PP_BUTTONS_BUILT_IN);
    } else if (utility && (entry->kind & PP_KIND_SHARED)) {
        if (record->administrator)
            state = isLoaded ? PP_BUTTONS_SHARED_ADMIN_LOADED : PP_BUTTONS_SHARED_ADMIN;
        else
            state = isLoaded ? PP_BUTTONS_SHARED_USER_LOADED : PP_BUTTONS_SHARED_USER;
    } else if (utility && (entry->kind & PP_KIND_PERSONAL)) {
        state = isLoaded ? PP_BUTTONS_PERSONAL_LOADED : PP_BUTTONS_PERSONAL;
    }
    EnableDisablePPButtons(page, state);
}

void ON_PP_Dlg_Load(HWND page, WORD, LPARAM, TPerProfDlg* record, UiData* uiData, PSDEVMODE* devMode)
{
    const int index = Selected(page);
    const TPerProfEntry* selected = EntryAt(page, index);
    if (!selected)
        return;
    // A copy, because the record in the list is freed when the list is refilled.
    const TPerProfEntry entry = *selected;
    // The whole settings before the load, for OnLoaded to put back if the constraints are not
    // accepted.
    const PSDEVMODE kept = *devMode;
    HCURSOR cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    bool loaded = false;
    if (entry.kind & PP_KIND_BUILT_IN) {
        record->operation = PP_OP_LOAD_BUILT_IN;
        loaded = LoadBuiltIn(uiData, entry);
    } else if (HasUtility(record)) {
        record->operation = PP_OP_LOAD_STORED;
        // An error code gets the utility's own message, and then also the general one below, since
        // loaded is still false.
        const DWORD status = LoadStoredProfile(page, record, entry, &loaded);
        if (status != 0)
            UtilityError(page, status, IDS_GET_FAILED);
    } else {
        SetCursor(cursor);
        return;
    }
    SetCursor(cursor);
    if (loaded) {
        OnLoaded(page, record, kept);
        return;
    }
    ProfileMessage(page, {IDS_LOAD_FAILED}, MB_OK | MB_ICONERROR);
    // Only the row is removed; the stored profile is not touched, and a later refill lists it
    // again if the utility still reports it.
    DeletePPFromLB(page, index);
    SelectAfterRemoval(page, index);
    Focus(page, IDC_PROFILES_LIST);
    SelChange(page);
}

void ON_PP_Dlg_Save(HWND page, WORD, LPARAM, TPerProfDlg* record, UiData* uiData, PSDEVMODE*)
{
    if (!HasUtility(record))
        return;
    record->operation = PP_OP_SAVE;
    const std::string printer = AnsiString(uiData->printerName);
    PERPROFMAX question = {sizeof(question), PERPROF_VERSION, printer.c_str(), UserKind(record), 0};
    // Asks whether the limit is reached before the user types a name. If the answer cannot be
    // used, saving goes on, and a refusal by the write itself leads to the same message.
    const DWORD status = Entry<PFN_PERPROFMAX>(record, CFI_MAX_EXISTS)(&question);
    if (status == 0 && question.size == sizeof(question) && question.version == PERPROF_VERSION
        && question.exists) {
        ProfileMessage(page, {record->administrator ? UINT(IDS_MAX_ADMIN) : UINT(IDS_MAX_USER)},
                       MB_OK | MB_ICONERROR);
        Focus(page, IDC_PROFILES_SAVE);
        return;
    }
    // Zeroed, so both names start empty. It is freed below on both outcomes of the dialog.
    auto* request = static_cast<TPPNameRequest*>(GlobalAlloc(GPTR, sizeof(TPPNameRequest)));
    if (!request)
        return;
    request->record = record;
    if (DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_CREATE_PROFILE), page, fnCreatePPDlg,
                        reinterpret_cast<LPARAM>(request))
        == IDOK) {
        const DWORD result = CreateNewPP(page, record, request->name);
        if (result == PERPROF_REFUSED)
            ProfileMessage(page, {record->administrator ? UINT(IDS_MAX_ADMIN) : UINT(IDS_MAX_USER)},
                           MB_OK | MB_ICONERROR);
        else if (result != 0 && result != WRITE_CANCELLED)
            UtilityError(page, result, IDS_WRITE_FAILED);
        // The row that CreateNewPP added is replaced here by what the utility itself enumerates.
        ResetListboxContents(page, record);
    }
    GlobalFree(request);
}

void ON_PP_Dlg_Change(HWND page, WORD, LPARAM, TPerProfDlg* record, UiData* uiData, PSDEVMODE* devMode)
{
    const int index = Selected(page);
    const TPerProfEntry* selected = EntryAt(page, index);
    if (!HasUtility(record) || !selected)
        return;
    record->operation = PP_OP_CHANGE;
    const TPerProfEntry entry = *selected;
    const std::u16string wideName = EntryName(page, index);
    if (ProfileMessage(page, {IDS_CONFIRM_CHANGE}, MB_YESNO | MB_ICONQUESTION, {FormatText(wideName.c_str())})
        != IDYES)
        return;
    std::string printer, name;
    DWORD blockSize = 0;
    // The names come first, so no block is made for a name that cannot be passed on. The block
    // belongs to this method and is freed right after the only call that uses it.
    LPBYTE block = UtilityNames(uiData, wideName.c_str(), &printer, &name) ? DocumentBlock(uiData, &blockSize)
                                                                          : nullptr;
    if (block) {
        const std::string driver = AnsiString(uiData->driverName);
        PERPROFCHANGE request = ChangeRecord(printer, driver, entry, name);
        request.format2 = 0x10001;
        request.block = block;
        request.blockSize = blockSize;
        const DWORD status = Entry<PFN_PERPROFCHANGE>(record, CFI_CHANGE)(&request);
        GlobalFree(block);
        if (status == 0) {
            // The profile now holds the current settings, so they are marked as loaded from it.
            // The checksum follows before SelChange, which would drop the reference if it did not
            // match.
            SetReference(devMode, entry.kind, entry.id);
            devMode->profileCrc = Filter_CalcCRC32(devMode);
            SendMessageW(List(page), LB_SETCURSEL, WPARAM(index), 0);
            HlvPropSheet_Changed_No_RstPrPf(page, uiData);
            Focus(page, IDC_PROFILES_LIST);
            SelChange(page);
        } else {
            ProfileMessage(page, {IDS_CHANGE_FAILED}, MB_OK | MB_ICONERROR, {FormatNumber(LONG(status))});
        }
    }
    ResetListboxContents(page, record);
}

void ON_PP_Dlg_Rename(HWND page, WORD, LPARAM, TPerProfDlg* record, UiData*, PSDEVMODE*)
{
    const int index = Selected(page);
    if (!EntryAt(page, index))
        return;
    record->operation = PP_OP_RENAME;
    auto* request = static_cast<TPPNameRequest*>(GlobalAlloc(GPTR, sizeof(TPPNameRequest)));
    if (!request)
        return;
    request->record = record;
    // The dialog shows this as the starting text and compares against it to decide whether OK is
    // available.
    CopyStringW(request->oldName, EntryName(page, index).c_str(), PP_NAME_CHARS);
    if (DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_RENAME_PROFILE), page, fnRenamePPDlg,
                        reinterpret_cast<LPARAM>(request))
        == IDOK) {
        // RenamePP also gives 0 when there is no utility or the name cannot be converted, so those
        // cases show no message.
        const DWORD status = RenamePP(page, record, index, request->name);
        if (status != 0)
            ProfileMessage(page, {IDS_RENAME_FAILED}, MB_OK | MB_ICONERROR, {FormatNumber(LONG(status))});
        ResetListboxContents(page, record);
    }
    GlobalFree(request);
}

void ON_PP_Dlg_Delete(HWND page, WORD, LPARAM, TPerProfDlg* record, UiData* uiData, PSDEVMODE* devMode)
{
    const int index = Selected(page);
    const TPerProfEntry* selected = EntryAt(page, index);
    if (!HasUtility(record) || !selected)
        return;
    record->operation = PP_OP_DELETE;
    const TPerProfEntry entry = *selected;
    const std::u16string wideName = EntryName(page, index);
    // An empty name or one that starts with a space is not sent to the utility;
    // ValidatePPShortDesc does not let such names be created here.
    if (wideName.empty() || wideName[0] == u' ')
        return;
    if (ProfileMessage(page, {IDS_CONFIRM_DELETE}, MB_YESNO | MB_ICONQUESTION, {FormatText(wideName.c_str())})
        != IDYES)
        return;
    std::string printer, name;
    if (!UtilityNames(uiData, wideName.c_str(), &printer, &name))
        return;
    PERPROFDELETE request = {};
    request.size = sizeof(request);
    request.version = PERPROF_VERSION;
    request.kind = 2;
    request.printer = printer.c_str();
    request.flags = entry.kind;
    std::memcpy(request.id, entry.id, sizeof(request.id));
    request.profileName = name.c_str();
    const DWORD status = Entry<PFN_PERPROFDELETE>(record, CFI_DELETE)(&request);
    if (status == 0) {
        // Has to be asked before the row goes: afterwards the entry cannot be found by its id, and
        // the indexes behind it have moved.
        const bool wasLoaded = GetPPIndexInLBByID(page, devMode) == index;
        DeletePPFromLB(page, index);
        ResetListboxScrollExtents(page);
        if (wasLoaded)
            HlvPropSheet_Changed_No_RstPrPf(page, uiData);
        SelectAfterRemoval(page, index);
        SelChange(page);
        const TPerProfEntry* now = EntryAt(page, Selected(page));
        // Focus stays on Delete only if the entry now selected can be deleted too: a personal one,
        // or a shared one for an administrator. Otherwise it goes to the list.
        const bool mine = now && ((now->kind & PP_KIND_PERSONAL)
                                  || (record->administrator && (now->kind & PP_KIND_SHARED)
                                      && !(now->kind & PP_KIND_BUILT_IN)));
        Focus(page, mine ? IDC_PROFILES_DELETE : IDC_PROFILES_LIST);
    } else {
        UtilityError(page, status, IDS_DELETE_FAILED);
    }
    ResetListboxContents(page, record);
}

void ON_PP_Dlg_Adv(HWND page, WORD, LPARAM, TPerProfDlg* record, UiData* uiData, PSDEVMODE* devMode)
{
    if (!HasUtility(record))
        return;
    // The wizard works on the current settings, so the user is first asked about a selected
    // profile that is not loaded.
    if (CheckIfSelectedAndLoadedPPsOutOfSynch(page, TRUE, TRUE, record) == 1) {
        Focus(page, IDC_PROFILES_LOAD);
        return;
    }
    const std::string printer = AnsiString(uiData->printerName);
    HANDLE heap = uiData->heap ? uiData->heap : GetProcessHeap();
    LPWSTR helpFile = GetHelpFileName(uiData->printer, heap);
    const std::string help = AnsiString(helpFile);
    // The name was allocated from the heap passed to GetHelpFileName, so it must go back to that
    // same heap. The converted copy lives on until the call below.
    if (helpFile)
        HeapFree(heap, 0, helpFile);
    const DWORD fullSize = DWORD(devMode->dm.dmSize) + devMode->dm.dmDriverExtra;
    PERPROFWIZARD request = {};
    request.size = sizeof(request);
    request.version = PERPROF_WIZARD_VERSION;
    request.printer = printer.c_str();
    request.helpFile = help.c_str();
    request.window = page;
    request.mode = 2;
    request.devMode = devMode;
    // The size follows from the settings' own header but is capped at the structure that really
    // lies behind the pointer, so a header claiming more does not lead the wizard past its end.
    request.devModeSize = fullSize < sizeof(PSDEVMODE) ? fullSize : DWORD(sizeof(PSDEVMODE));
    Entry<PFN_PERPROFWIZARD>(record, CFI_PROFILE_WIZARD)(&request);
}

// Gives the index at which the list put the entry, or -1. On success the list item owns the new
// record; on failure it is freed here.
int AddPPToLB(HWND page, LPCWSTR name, DWORD kind, const DWORD* id)
{
    auto* entry = static_cast<TPerProfEntry*>(GlobalAlloc(GPTR, sizeof(TPerProfEntry)));
    if (!entry)
        return -1;
    entry->kind = kind;
    std::memcpy(entry->id, id, sizeof(entry->id));
    const LRESULT index = SendMessageW(List(page), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // Covers both failure values of the list, LB_ERR (-1) and LB_ERRSPACE (-2).
    if (index < 0) {
        GlobalFree(entry);
        return -1;
    }
    SendMessageW(List(page), LB_SETITEMDATA, WPARAM(index), reinterpret_cast<LPARAM>(entry));
    return int(index);
}

// The record is freed before the row goes, as the row holds the only pointer to it. Indexes behind
// the row move down by one.
void DeletePPFromLB(HWND page, int index)
{
    if (const TPerProfEntry* entry = EntryAt(page, index))
        GlobalFree(const_cast<TPerProfEntry*>(entry));
    SendMessageW(List(page), LB_DELETESTRING, WPARAM(index), 0);
}

int GetPPIndexInLBByID(HWND page, const PSDEVMODE* devMode)
{
    if (devMode->profileKind == 0)
        return -1;
    PSDEVMODE current = *devMode;
    // The settings were changed since the checksum was taken, so they are no longer those of the
    // profile they refer to. The copy above is there because the function takes a pointer it may
    // write through, and devMode is const here.
    if (Filter_CalcCRC32(&current) != devMode->profileCrc)
        return -1;
    for (int index = 0, count = Count(page); index < count; ++index) {
        const TPerProfEntry* entry = EntryAt(page, index);
        if (entry && IsReference(devMode, entry->kind, entry->id))
            return index;
    }
    return -1;
}

void AddStandardPPsToLB(HWND page, UiData* uiData)
{
    AddPPToLB(page, LangString(IDS_FACTORY_PROFILE).c_str(), PP_BUILT_IN, kBuiltInIds[0]);
    if (InstalledBlockExists(uiData->printer))
        AddPPToLB(page, LangString(IDS_INSTALLED_PROFILE).c_str(), PP_BUILT_IN, kBuiltInIds[1]);
}

// Frees each entry record, so a pointer from EntryAt is no longer valid after this. It ends by
// selecting the loaded entry and running the selection handler, which can clear the settings'
// reference if no row matches.
void ResetListboxContents(HWND page, TPerProfDlg* record)
{
    UiData* uiData = record->uiData;
    HWND list = List(page);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // Must come before LB_RESETCONTENT, which would drop the pointers without freeing the records.
    FreeAllItemDataInPerProfCntrl(page);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    AddStandardPPsToLB(page, uiData);
    const std::string printer = AnsiString(uiData->printerName);
    if (HasUtility(record) && !printer.empty()) {
        // The callback gets the address of this local, which is good only while the call below
        // runs.
        HWND cell = page;
        PERPROFENUM request = {sizeof(request), PERPROF_VERSION, printer.c_str(), PERPROF_KIND, ListProfileCallback,
                               &cell};
        Entry<PFN_PERPROFENUM>(record, CFI_ENUM)(&request);
    }
    const int loaded = GetPPIndexInLBByID(page, &uiData->devMode);
    // With -1 this removes the selection, and the handler run below then shows the unknown state.
    SendMessageW(list, LB_SETCURSEL, WPARAM(loaded), 0);
    // Set before SelChange, whose handler may put the focus on the list; OnCommand then passes it
    // on to Save.
    record->focusToSave = TRUE;
    SelChange(page);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void ResetListboxScrollExtents(HWND page)
{
    HWND list = List(page);
    HDC dc = GetDC(list);
    if (!dc)
        return;
    // The list's own font has to be selected, because a new DC has a default font and would give
    // other widths than the ones drawn.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    SIZE test = {};
    GetTextExtentPoint32W(dc, u"test", 4, &test);
    LONG widest = 0;
    for (int index = 0, count = Count(page); index < count; ++index) {
        const std::u16string name = EntryName(page, index);
        SIZE size = {};
        GetTextExtentPoint32W(dc, name.c_str(), int(name.size()), &size);
        widest = size.cx > widest ? size.cx : widest;
    }
    if (old)
        SelectObject(dc, old);
    ReleaseDC(list, dc);
    // DrawEntry starts the text at its height plus 4, so the extent adds the height and 8, which
    // leaves 4 on the right. With a widest name of 120 and a height of 16 the text runs from 20 to
    // 140 in an extent of 144.
    SendMessageW(list, LB_SETHORIZONTALEXTENT, WPARAM(widest + test.cy + 8), 0);
}

void FreeAllItemDataInPerProfCntrl(HWND page)
{
    for (int index = 0, count = Count(page); index < count; ++index) {
        if (const TPerProfEntry* entry = EntryAt(page, index))
            GlobalFree(const_cast<TPerProfEntry*>(entry));
        // The data is set to 0, so a second pass over the same rows finds nothing and frees no
        // record twice.
        SendMessageW(List(page), LB_SETITEMDATA, WPARAM(index), 0);
    }
}

void EnableDisablePPButtons(HWND page, int state)
{
    if (state < PP_BUTTONS_UNKNOWN || state > PP_BUTTONS_NO_UTILITY)
        return;
    const auto& buttons = kButtonStates[state - PP_BUTTONS_UNKNOWN];
    for (size_t i = 0; i < sizeof(kButtons) / sizeof(kButtons[0]); ++i)
        EnableWindow(GetDlgItem(page, kButtons[i]), buttons.enabled[i]);
    const int defaultId = buttons.loadDefault ? IDC_PROFILES_LOAD : IDC_PROFILES_SAVE;
    const int otherId = buttons.loadDefault ? IDC_PROFILES_SAVE : IDC_PROFILES_LOAD;
    // The other button loses its default frame before the new one gets it, so two are never marked
    // at once. The styles change only the look; DM_SETDEFID below decides which button Enter
    // presses.
    SendDlgItemMessageW(page, otherId, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendDlgItemMessageW(page, defaultId, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SendMessageW(page, DM_SETDEFID, WPARAM(defaultId), 0);
}

void SetUIInUnknownState(HWND page, PSDEVMODE* devMode)
{
    // An index of -1 removes the selection. The handler is not run by this, so there is no way
    // back into it from here.
    SendMessageW(List(page), LB_SETCURSEL, WPARAM(-1), 0);
    ClearReference(devMode);
    EnableDisablePPButtons(page, PP_BUTTONS_UNKNOWN);
    SetDlgItemTextW(page, IDC_PROFILES_LOADED, LangString(IDS_UNKNOWN_PROFILE).c_str());
}

DWORD CreateNewPP(HWND page, TPerProfDlg* record, LPCWSTR name)
{
    UiData* uiData = record->uiData;
    std::string printer, profile;
    if (!HasUtility(record) || !UtilityNames(uiData, name, &printer, &profile))
        return WRITE_CANCELLED;
    DWORD blockSize = 0;
    LPBYTE block = DocumentBlock(uiData, &blockSize);
    if (!block)
        return WRITE_CANCELLED;
    const std::string driver = AnsiString(uiData->driverName);
    PERPROFWRITE request = {};
    request.size = sizeof(request);
    request.version = PERPROF_VERSION;
    request.flags = UserKind(record);
    request.mask = 0x380;
    request.one1 = request.one2 = request.one3 = 1;
    request.formatText = kFormatText;
    request.block = block;
    request.blockCount = 1;
    request.blockSize = blockSize;
    request.printer = printer.c_str();
    request.driver = driver.c_str();
    request.profileName = profile.c_str();
    const DWORD status = Entry<PFN_PERPROFWRITE>(record, CFI_WRITE)(&request);
    // Freed before the status is looked at, so none of the returns below has to do it.
    GlobalFree(block);
    if (status != 0)
        return status;
    // The id and the kind are read back from this record, so it must still have its size and
    // version before they are used.
    if (request.size != sizeof(request) || request.version != PERPROF_VERSION)
        return WRITE_CANCELLED;
    // Only the two kinds a profile of the utility can be.
    const DWORD kind = request.flags == PP_ADMINISTRATOR || request.flags == PP_USER ? request.flags
                                                                                      : UserKind(record);
    PSDEVMODE& devMode = uiData->devMode;
    const int index = AddPPToLB(page, name, kind, request.id);
    devMode.profileCrc = Filter_CalcCRC32(&devMode);
    // The reference is set only if the list took the entry; otherwise index is -1 and the line
    // below removes the selection.
    if (index >= 0)
        SetReference(&devMode, kind, request.id);
    SendMessageW(List(page), LB_SETCURSEL, WPARAM(index), 0);
    ResetListboxScrollExtents(page);
    HlvPropSheet_Changed_No_RstPrPf(page, uiData);
    record->focusToSave = TRUE;
    Focus(page, IDC_PROFILES_SAVE);
    return 0;
}

DWORD RenamePP(HWND page, TPerProfDlg* record, int index, LPCWSTR newName)
{
    const TPerProfEntry* selected = EntryAt(page, index);
    UiData* uiData = record->uiData;
    std::string printer, name;
    if (!HasUtility(record) || !selected || !UtilityNames(uiData, newName, &printer, &name))
        return 0;
    // A copy, because DeletePPFromLB below frees the record that selected points to, while the new
    // row still needs its kind and id.
    const TPerProfEntry entry = *selected;
    const std::string driver = AnsiString(uiData->driverName);
    PERPROFCHANGE request = ChangeRecord(printer, driver, entry, name);
    // Replaces the settings mask of ChangeRecord. No block is set, so only the name is sent to be
    // changed.
    request.mask = PERPROF_CHANGE_NAME;
    request.newName = name.c_str();
    const DWORD status = Entry<PFN_PERPROFCHANGE>(record, CFI_CHANGE)(&request);
    if (status != 0)
        return status;
    DeletePPFromLB(page, index);
    auto* renamed = static_cast<TPerProfEntry*>(GlobalAlloc(GPTR, sizeof(TPerProfEntry)));
    if (renamed) {
        *renamed = entry;
        // LB_INSERTSTRING does not sort, unlike LB_ADDSTRING in a sorted list, so the entry keeps
        // its place. If memory or the insertion fails, the row is missing until the caller refills
        // the list.
        const LRESULT at = SendMessageW(List(page), LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(newName));
        if (at >= 0) {
            SendMessageW(List(page), LB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(renamed));
            SendMessageW(List(page), LB_SETCURSEL, WPARAM(at), 0);
        } else {
            GlobalFree(renamed);
        }
    }
    ResetListboxScrollExtents(page);
    Focus(page, IDC_PROFILES_RENAME);
    SelChange(page);
    return 0;
}

BOOL DoesPPAlreadyExist(HWND dialog, TPerProfDlg* record, LPCWSTR name)
{
    std::string printer, profile;
    // Without a utility or a name that can be converted there is nothing to ask, and the answer is
    // that no such profile exists.
    if (!HasUtility(record) || !UtilityNames(record->uiData, name, &printer, &profile))
        return FALSE;
    DWORD found = 0;
    PERPROFSPECIFIC request = {};
    request.size = sizeof(request);
    request.version = PERPROF_VERSION;
    request.printer = printer.c_str();
    request.kind = UserKind(record);
    request.profileName = profile.c_str();
    request.callback = ProfileExistsCallback;
    request.context = &found;
    // Only the callback tells the outcome: found stays 0 unless it was called with a description
    // that passed the check.
    Entry<PFN_PERPROFSPECIFIC>(record, CFI_ENUM_SPECIFIC)(&request);
    if (!found)
        return FALSE;
    ProfileMessage(dialog, {IDS_NAME_EXISTS}, MB_OK | MB_ICONERROR, {FormatText(name)});
    return TRUE;
}

BOOL ValidatePPShortDesc(HWND dialog, LPCWSTR name)
{
    const std::u16string unknown = LangString(IDS_UNKNOWN_PROFILE);
    // The text for an unknown profile is refused as a name, because the page shows it when no
    // profile is loaded and the two could not be told apart.
    bool valid = name && name[0] && !DoesStrBeginOREndWithSpaceChar(name) && !SameTextNoCase(name, unknown.c_str());
    // A null name has made valid false already, so the loop ends before it reads a character.
    for (LPCWSTR c = name; valid && *c; ++c)
        valid = *c != u'"';
    // The utility gives a name back in a field of its descriptions.
    const std::string ansi = valid ? AnsiString(name) : std::string();
    // Measured in bytes after conversion, by the same limit as in UtilityNames, so a name accepted
    // here is not turned down there for its length.
    if (valid && (ansi.empty() || ansi.size() >= PERPROF_NAME_BYTES))
        valid = false;
    if (!valid)
        ProfileMessage(dialog, {IDS_INVALID_NAME_1, IDS_INVALID_NAME_2}, MB_OK | MB_ICONERROR,
                       {FormatText(unknown.c_str())});
    return valid;
}

BOOL DoesStrBeginOREndWithSpaceChar(LPCWSTR text)
{
    if (!text || !text[0])
        return FALSE;
    size_t length = 0;
    while (text[length])
        ++length;
    // Only the plain space is looked for; tabs and other blanks pass. The test above ensures a
    // length of at least 1, so the index of the last character is valid.
    return text[0] == u' ' || text[length - 1] == u' ';
}

UINT GetCFIErrorMessage(DWORD code)
{
    static const struct {
        DWORD code;
        UINT text;
    } kTexts[] = {{2, 1696},  {4, 1697},  {5, 1698},  {6, 1699},  {7, 1700},  {8, 1701},  {10, 1702},
                  {11, 1703}, {12, 1704}, {14, 1705}, {15, 1706}, {17, 1707}, {20, 1708}, {22, 1709},
                  {23, 1710}, {28, 1711}, {30, 1712}, {32, 1713}, {33, 1714}, {34, 1715}};
    for (const auto& text : kTexts)
        if (text.code == code)
            return text.text;
    // 0 is no string id of the table and tells UtilityError to use its fallback text.
    return 0;
}

// Gives 1 when the user should go back and load the selected profile, and 0 when the caller may go
// on. With remember set, an agreement to go on is kept in doNotAsk and answers later calls until
// the page is activated again.
int CheckIfSelectedAndLoadedPPsOutOfSynch(HWND page, BOOL ask, BOOL remember, TPerProfDlg* record)
{
    const PSDEVMODE& devMode = record->uiData->devMode;
    const int index = Selected(page);
    const TPerProfEntry* entry = EntryAt(page, index);
    static const DWORD kNone[PERPROF_ID_WORDS] = {};
    // With no entry selected, the settings are in step only if they refer to no profile either.
    // The checksum plays no part here.
    if (entry ? IsReference(&devMode, entry->kind, entry->id) : IsReference(&devMode, 0, kNone))
        return 0;
    if (!ask)
        return 1;
    if (record->doNotAsk && remember)
        return 0;
    const std::u16string name = entry ? EntryName(page, index) : LangString(IDS_UNKNOWN_PROFILE);
    if (ProfileMessage(page, {IDS_OUT_OF_STEP_1, IDS_OUT_OF_STEP_2}, MB_YESNO | MB_ICONQUESTION,
                       {FormatText(name.c_str())})
        == IDYES)
        return 1;
    if (remember)
        record->doNotAsk = TRUE;
    return 0;
}

INT_PTR CALLBACK fnCreatePPDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return NameDialog(dialog, message, wParam, lParam, IDC_PROFILES_CREATE_NAME, false, kCreateHelp);
}

INT_PTR CALLBACK fnRenamePPDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return NameDialog(dialog, message, wParam, lParam, IDC_PROFILES_RENAME_NAME, true, kRenameHelp);
}

INT_PTR CALLBACK fnDrvProfilesDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // Without page data no record is made, and the page then answers FALSE to the messages
        // below.
        if (UiData* uiData = AttachPageUiData(dialog, lParam))
            InitPage(dialog, uiData);
        return TRUE;
    }
    // Handled before the record is asked for, since Destroy copes with a page that never got one.
    if (message == WM_DESTROY) {
        Destroy(dialog);
        return TRUE;
    }
    TPerProfDlg* record = PageRecord(dialog);
    if (!record)
        return FALSE;
    switch (message) {
    case WM_NOTIFY:
        return lParam ? OnNotify(dialog, record, reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
    case WM_COMMAND:
        return OnCommand(dialog, record, LOWORD(wParam), HIWORD(wParam), lParam);
    case WM_DRAWITEM:
        // The list is the only control drawn here; a request for another one is left unanswered.
        if (wParam == IDC_PROFILES_LIST && lParam) {
            DrawEntry(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    default:
        return AnswerHelpMessage(record->uiData, message, wParam, lParam, kProfilesHelp);
    }
}
