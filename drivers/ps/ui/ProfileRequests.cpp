/*
 * Lists, saves, loads and deletes print setting profiles for the driver's settings tree. The do_
 * functions answer a request with 0 for success and 1 otherwise; they read the chosen or named
 * profile from the tree, call the matching profile operation and then bring tree and most recently
 * used list up to date. Two profiles, factory and installed, are built in and handled here; user
 * and admin profiles are stored by the configuration utility, which is loaded for each operation.
 * Settings travel as one configuration block, made from the current DEVMODE when saving and
 * applied to it when loading. The DEVMODE records which profile was loaded.
 */
#include "ProfileRequests.h"

#include "CompanionFiles.h"
#include "DevModeServices.h"
#include "DrvCfgData.h"
#include "HlvSpooler.h"
#include "InstalledConfig.h"
#include "JobAccessors.h"
#include "ModuleInit.h"
#include "PageAccessors.h"
#include "PrinterAdmin.h"
#include "PsDevMode.h"
#include "RequestAccessors.h"
#include "RequestTree.h"
#include "StrCopy.h"
#include "UiData.h"

#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/WinError.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char16_t kProfileList[] = u"\\PrivateDevmode\\Profiles\\Options";
const char16_t kNextId[] = u"\\PrivateDevmode\\Profiles\\NextId";
const char16_t kTemplate[] = u"\\Templates\\Profile";
const char16_t kMruValue[] = u"MRU_PROFILES";
const char16_t kInstalledBlock[] = u"DCD_InstalledDocDefaults";
const char kFormatText[] = "1.0";

constexpr UINT kFactoryNameString = 1654;
constexpr UINT kInstalledNameString = 1655;
constexpr DWORD kBuiltInFlags = 5;
constexpr DWORD kBuiltInKind = 5;
// The two built-in profiles have fixed identifiers. ReadProfileDescription turns away a stored
// profile that carries one of them, so an identifier in the used list cannot mean two profiles.
constexpr DWORD kFactoryId[PERPROF_ID_WORDS] = {1, 0, 0, 0};
constexpr DWORD kInstalledId[PERPROF_ID_WORDS] = {2, 0, 0, 0};
constexpr DWORD kIdBytes = sizeof(kFactoryId);
constexpr int kNameChars = 256;
// Output destination and print and hold: a profile never sends a job
// elsewhere nor holds it.
constexpr DWORD kDestinationAndHoldBits = (1u << 10) - 1;

// The order is that of the CFI_ indexes: ResolveCFIUtility stores the address of name i in entry
// i, and callers pick it by index. A name moved here would be called with another operation's
// record.
const char* const kExportNames[CFI_EXPORTS] = {
    "DrvProfileWizard", "WritePerProfile", "EnumPerProfs",  "EnumSpecificPerProf",
    "GetPerProf",       "DeletePerProf",   "ChangePerProf", "DoesMaxPerProfsExist",
};

bool SameId(const DWORD* left, const DWORD* right)
{
    return std::memcmp(left, right, kIdBytes) == 0;
}

// The utility for one operation: loaded for it and freed after it, so that
// no module of another maker stays in the process between requests.
class CUtility
{
public:
    CUtility() : m_loaded(LoadCFIUtility(&m_table)) {}
    ~CUtility() { UnloadCFIUtility(&m_table); }
    // A copy would free the same module twice.
    CUtility(const CUtility&) = delete;
    CUtility& operator=(const CUtility&) = delete;

    bool Loaded() const { return m_loaded; }
    // The caller must have checked Loaded, since the entries are null otherwise, and must pair the
    // index with its own function type; nothing here checks the pair.
    template <typename PFN>
    PFN Entry(DWORD index) const
    {
        return reinterpret_cast<PFN>(reinterpret_cast<void*>(m_table.entries[index]));
    }

private:
    // Must stay declared before m_loaded: members are initialized in this order, and the load
    // fills the table while m_loaded is being set. The other way round, the initializer here would
    // wipe the loaded addresses.
    CFIUTILITY m_table = {};
    bool m_loaded;
};

// The printer's and the driver's names as the utility takes them.
struct TNames
{
    std::string printer;
    std::string driver;
    std::string profile;

    bool Fill(const UiData* uiData, LPCWSTR profileName)
    {
        printer = AnsiString(uiData->printerName);
        driver = AnsiString(uiData->driverName);
        // An empty driver name is let through; a printer or profile name that is missing ends the
        // operation.
        profile = AnsiString(profileName);
        // A name must fit a description with its end.
        return !printer.empty() && !profile.empty() && profile.size() < PERPROF_NAME_BYTES;
    }
};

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
        // Taken out of the control before that is freed, so the block passes to the caller instead
        // of going with it.
        config->block = nullptr;
    }
    FreeCreateCfgDataCntrl(config);
    return block;
}

// Put together byte by byte, so neither alignment nor the machine's byte order matters: 10 01 00
// 00 gives 0x110, which is 272.
DWORD LittleEndian(const BYTE* bytes)
{
    return bytes[0] | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
}

// A block is one root tag over all its bytes; the parser checks the rest.
BOOL ApplyBlock(UiData* uiData, const BYTE* block, DWORD size)
{
    // The first four bytes are the root tag, the next four the size with these eight bytes
    // included. A block of 20 bytes must therefore carry 14 00 00 00 there; a truncated or padded
    // one is refused before any setting is touched.
    if (size < 8 || LittleEndian(block) != DRVCFG_ROOT_ID || LittleEndian(block + 4) != size)
        return FALSE;
    CFGDATAPARSECNTRL* config =
        InitParseCfgDataCntrl(uiData->printer, &uiData->devMode, &uiData->printerData, block, size);
    if (!config)
        return FALSE;
    const int applied = RestoreDrvCfgDataBlockToCurSet(config);
    FreeParseCfgDataCntrl(config);
    return applied != 0;
}

// Leaves in the DEVMODE which profile its settings came from. The loaders call it last, so that a
// load that failed does not claim the profile.
void SetReference(UiData* uiData, DWORD kind, const DWORD* id)
{
    uiData->devMode.profileKind = kind;
    std::memcpy(uiData->devMode.profileId, id, kIdBytes);
}

bool InstalledBlockExists(UiData* uiData)
{
    DWORD type = 0, needed = 0;
    // Asks with no buffer, so only the size is wanted; ERROR_MORE_DATA then also means that the
    // value is there.
    const DWORD status = HlvGetPrinterData(uiData->printer, kInstalledBlock, &type, nullptr, 0, &needed);
    return status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
}

BOOL LoadFactory(UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    // The defaults overwrite the whole DEVMODE, so the user key is kept aside and put back when
    // they bring none.
    const DWORD userKey = devMode.userKey;
    if (!SetDefaultDevMode(&devMode, uiData->printerName, uiData->ppd, IsMetricCountry(FALSE)))
        return FALSE;
    if (devMode.userKey == 0)
        devMode.userKey = userKey;
    // Four zero bytes are stored as the user's summary switch, as part of returning to the factory
    // state.
    BYTE summary[4] = {};
    setUserRegData(uiData, u"EnableSummary", summary, sizeof(summary), REG_BINARY);
    static const char16_t kVannic[] = u"vannic";
    bool vannic = uiData->driverName != nullptr;
    // Compares the start of the driver name without regard to ASCII case. A shorter name ends the
    // loop safely: its terminating null differs from the expected letter before anything behind it
    // is read.
    for (size_t i = 0; vannic && kVannic[i]; ++i) {
        WCHAR c = uiData->driverName[i];
        if (c >= u'A' && c <= u'Z')
            c = WCHAR(c - u'A' + u'a');
        vannic = c == kVannic[i];
    }
    BYTE enable = vannic ? 1 : 0;
    HlvSetPrinterData(uiData->printer, u"SWEnable", REG_BINARY, &enable, 1);
    SetReference(uiData, kBuiltInKind, kFactoryId);
    return TRUE;
}

BOOL LoadInstalled(UiData* uiData)
{
    DWORD type = 0, needed = 0;
    const DWORD status = HlvGetPrinterData(uiData->printer, kInstalledBlock, &type, nullptr, 0, &needed);
    // The size comes from stored data, so it is bounded before memory is taken for it.
    if ((status != ERROR_SUCCESS && status != ERROR_MORE_DATA) || needed == 0 || needed > DCD_LARGEST_BLOCK)
        return FALSE;
    std::vector<BYTE> block(needed);
    DWORD read = 0;
    // A value whose size changed between the two reads is refused, as its block would not match
    // the buffer.
    if (HlvGetPrinterData(uiData->printer, kInstalledBlock, &type, block.data(), needed, &read) != ERROR_SUCCESS
        || read != needed || !ApplyBlock(uiData, block.data(), needed))
        return FALSE;
    SetReference(uiData, kBuiltInKind, kInstalledId);
    return TRUE;
}

// The utility writes into the record, so size and version are compared again after each call; a
// changed one means its other fields cannot be relied on.
bool GetRecordIntact(const PERPROFGET& record)
{
    return record.size == sizeof(PERPROFGET) && record.version == PERPROF_VERSION;
}

BOOL LoadFromUtility(UiData* uiData, LPCWSTR name, const DWORD* id, DWORD flags)
{
    TNames names;
    CUtility utility;
    if (!names.Fill(uiData, name) || !utility.Loaded())
        return FALSE;
    auto get = utility.Entry<PFN_PERPROFGET>(CFI_GET);
    PERPROFGET record = {};
    record.size = sizeof(record);
    record.version = PERPROF_VERSION;
    record.printer = names.printer.c_str();
    record.flags = flags;
    std::memcpy(record.id, id, kIdBytes);
    record.profileName = names.profile.c_str();
    // The first call has no buffer and only brings the block's size; the second is given a buffer
    // of that size and brings the block.
    if (get(&record) != 0 || !GetRecordIntact(record) || record.bufferSize == 0
        || record.bufferSize > DCD_LARGEST_BLOCK)
        return FALSE;
    const DWORD needed = record.bufferSize;
    std::vector<BYTE> block(needed);
    record.buffer = block.data();
    // A block that now needs another size did not fit the buffer it was given.
    if (get(&record) != 0 || !GetRecordIntact(record) || record.buffer != block.data() || record.bufferSize != needed)
        return FALSE;
    // Cleared before the block is applied, so the destination and hold choices of the current
    // settings do not stay behind under the profile.
    uiData->devMode.optionFlags &= ~kDestinationAndHoldBits;
    if (!ApplyBlock(uiData, block.data(), needed))
        return FALSE;
    // The PIN belongs to one job: a profile never brings one.
    std::memset(uiData->devMode.holdPin, 0, sizeof(uiData->devMode.holdPin));
    // Set after the block was applied, so the stored reference is the one asked for, not one the
    // block might have brought.
    SetReference(uiData, PERPROF_KIND, id);
    return TRUE;
}

// The attribute's text; null when the node has none.
LPCWSTR TextAttribute(SettingsNode* node, LPCWSTR name)
{
    LPCWSTR text = nullptr;
    return ReadString(node, name, &text) ? text : nullptr;
}

// False for a missing node, attribute or value, or one that does not read as a number; the target
// is then left as it was.
bool LongAttribute(SettingsNode* node, LPCWSTR name, DWORD* value)
{
    SettingsNode* attribute = node ? node->Find(name) : nullptr;
    SettingsValue* object = attribute ? attribute->Value() : nullptr;
    LONG number = 0;
    if (!object || object->GetLong(&number) != 0)
        return false;
    *value = DWORD(number);
    return true;
}

// The identifier of a node's "CFIUUID": exactly 16 bytes.
bool IdAttribute(SettingsNode* node, DWORD* id)
{
    TaggedValue value{};
    // The length must match exactly, because the copy that follows takes a fixed 16 bytes.
    if (!node || !node->GetAt(u"CFIUUID", &value) || value.type != TAGGED_BYTES || value.bytes.size != kIdBytes
        || !value.bytes.data)
        return false;
    std::memcpy(id, value.bytes.data, kIdBytes);
    return true;
}

void SetLastUsed(SettingsNode* node, DWORD counter)
{
    TaggedValue value{};
    value.type = TAGGED_LONG;
    value.longValue = LONG(counter);
    node->SetAt(u"lastUsed", &value);
}

// The profile the request's "Profile" holds, with what every operation on
// it needs.
struct TChosenProfile
{
    SettingsNode* node = nullptr;
    LPCWSTR name = nullptr;
    LPCWSTR type = nullptr;
    DWORD id[PERPROF_ID_WORDS] = {};
    DWORD flags = 0;

    bool Read(SettingsNode* context, bool needType)
    {
        node = ChosenNode(context->Find(u"Profile"));
        name = TextAttribute(node, u"resId");
        type = TextAttribute(node, u"ptype");
        // The type may be missing when needType is false: deletion goes by name, identifier and
        // flags alone.
        return node && name && (type || !needType) && IdAttribute(node, id) && LongAttribute(node, u"flags", &flags);
    }
};

// Calls f for each child of the list until it answers true; that child.
template <typename F>
SettingsNode* FindChild(SettingsNode* list, F f)
{
    NodeList* children = list ? list->Children() : nullptr;
    if (!children)
        return nullptr;
    SettingsNode* found = nullptr;
    for (BOOL more = children->First(); more && children->IsValid() && !found; more = children->Next()) {
        SettingsNode* child = children->Current();
        if (child && f(child))
            found = child;
    }
    children->Release();
    return found;
}

// Returns a usable list whatever is stored: a missing value or one of another shape gives the
// blank list. exists only tells that a value was there, even if its content was not accepted.
MRUPROFILES ReadMruList(UiData* uiData, bool* exists)
{
    MRUPROFILES list = getBlankMruList();
    DWORD size = 0;
    LPBYTE data = getUserRegData(uiData, kMruValue, &size);
    *exists = data != nullptr;
    // A list of another shape is no list this driver wrote.
    if (data && size == sizeof(list)) {
        // Copied into a record of its own, so the fields are read with proper alignment and the
        // blank list is kept until the checks have passed.
        MRUPROFILES stored;
        std::memcpy(&stored, data, sizeof(stored));
        if (stored.one == 1 && stored.entrySize == MRU_ENTRY_BYTES)
            list = stored;
    }
    destroyUserRegData(data);
    return list;
}

void MoveToFront(UiData* uiData, SettingsNode* profile, const DWORD* id)
{
    bool exists = false;
    MRUPROFILES list = ReadMruList(uiData, &exists);
    // Already in front: neither the counter nor the stored list changes, so using the same profile
    // again costs no write.
    if (SameId(list.entries[0].id, id))
        return;
    // The front entry has the highest counter, so one more makes the new front the latest: after 7
    // comes 8. The node gets the same number, which keeps the tree in step with the stored list.
    const DWORD counter = list.entries[0].counter + 1;
    if (profile)
        SetLastUsed(profile, counter);
    DWORD last = MRU_ENTRIES;
    for (DWORD i = 1; i < MRU_ENTRIES; ++i) {
        if (SameId(list.entries[i].id, id)) {
            last = i;
            break;
        }
    }
    // Taking the old entry out and moving the rest down is one move of the
    // entries above it; without one, the sixth falls off.
    const DWORD moved = last < MRU_ENTRIES ? last : MRU_ENTRIES - 1;
    // With the profile found at index 3, entries 0 to 2 move to 1 to 3 and cover its old place.
    // The ranges overlap, which memmove allows and memcpy does not.
    std::memmove(&list.entries[1], &list.entries[0], moved * sizeof(list.entries[0]));
    std::memcpy(list.entries[0].id, id, kIdBytes);
    list.entries[0].counter = counter;
    setUserRegData(uiData, kMruValue, reinterpret_cast<const BYTE*>(&list), sizeof(list), REG_BINARY);
}

LPCWSTR ProfileType(DWORD flags)
{
    return flags & PERPROF_ADMIN ? u"admin" : u"user";
}

std::u16string LangResString(UINT id)
{
    WCHAR text[kNameChars] = {};
    // LoadStringW returns 0 when the string is missing, which gives an empty text; a longer string
    // is cut to 255 characters.
    if (LoadStringW(GetLangResModule(), id, text, kNameChars) <= 0)
        return std::u16string();
    return text;
}

} // namespace

BOOL LoadCFIUtility(CFIUTILITY* utility)
{
    return ResolveCFIUtility(LoadConfigUtility(), utility);
}

// Takes over the module: on success the table holds it until UnloadCFIUtility, on failure it is
// already freed and the table is blank. The caller must not free it in either case.
BOOL ResolveCFIUtility(HMODULE module, CFIUTILITY* utility)
{
    *utility = {};
    if (!module)
        return FALSE;
    for (DWORD i = 0; i < CFI_EXPORTS; ++i) {
        utility->entries[i] = GetProcAddress(module, kExportNames[i]);
        // All or nothing: one missing export makes the whole utility unusable, so later calls need
        // not test single entries.
        if (!utility->entries[i]) {
            FreeLibrary(module);
            *utility = {};
            return FALSE;
        }
    }
    utility->module = module;
    return TRUE;
}

void UnloadCFIUtility(CFIUTILITY* utility)
{
    // The table is blanked afterwards, so a second call, or one after a failed load, does nothing.
    if (utility->module)
        FreeLibrary(utility->module);
    *utility = {};
}

BOOL ReadProfileDescription(const PERPROFDESC* description, TProfileEntry* entry)
{
    if (!description || description->size != sizeof(PERPROFDESC) || description->version != PERPROF_VERSION)
        return FALSE;
    // The name must end inside its array, or reading it as text would run past the record.
    const void* end = std::memchr(description->name, 0, sizeof(description->name));
    // Blank entries of the used list have an identifier of zeros, so a profile with that
    // identifier would match them and be given their counter.
    static const DWORD kZero[PERPROF_ID_WORDS] = {};
    if (!end || !description->name[0] || SameId(description->id, kZero) || SameId(description->id, kFactoryId)
        || SameId(description->id, kInstalledId))
        return FALSE;
    entry->flags = description->flags;
    std::memcpy(entry->id, description->id, kIdBytes);
    std::memcpy(entry->name, description->name, sizeof(entry->name));
    return TRUE;
}

// The node must be able to find the template and the counter, and its children are the profile
// list. Returns the new node, already in the list, or null when it could not be added.
SettingsNode* AddProfileFeature(LPCWSTR name, LPCWSTR type, const DWORD* id, DWORD flags, SettingsNode* node)
{
    if (!node || !name || !type)
        return nullptr;
    SettingsNode* templateNode = node->Find(kTemplate);
    SettingsNode* clone = templateNode ? templateNode->Clone() : nullptr;
    NodeList* children = clone ? node->Children() : nullptr;
    if (!children)
        return nullptr;
    // The counter gives each node its own name: at 7 the node becomes "profile7" and the counter
    // 8. It is advanced before the node is appended, so a number is not used again even if
    // appending fails.
    SettingsNode* counter = node->Find(kNextId);
    SettingsValue* counterValue = counter ? counter->Value() : nullptr;
    SHORT number = 0;
    if (!counterValue || counterValue->GetShort(&number) != 0) {
        children->Release();
        return nullptr;
    }
    // Write mode is on just for this one change and is switched off again at once.
    counterValue->SetWriteMode(1);
    counterValue->SetShort(SHORT(number + 1));
    counterValue->SetWriteMode(0);
    const std::string nodeName = "profile" + std::to_string(number);
    clone->SetName(std::u16string(nodeName.begin(), nodeName.end()).c_str());
    const LONG appended = children->Append(clone);
    children->Release();
    if (appended != 0)
        return nullptr;
    node->Notify(5, clone, -1);
    node->Notify(6, clone, -1);
    TaggedValue value = TaggedString(name);
    clone->SetAt(u"resId", &value);
    value = TaggedString(type);
    clone->SetAt(u"ptype", &value);
    DWORD idCopy[PERPROF_ID_WORDS];
    std::memcpy(idCopy, id, kIdBytes);
    // Reset before each change of kind, so nothing of the previous value stays in the fields.
    value = {};
    value.type = TAGGED_BYTES;
    value.bytes.data = idCopy;
    value.bytes.size = kIdBytes;
    clone->SetAt(u"CFIUUID", &value);
    value = {};
    value.type = TAGGED_LONG;
    value.longValue = LONG(flags);
    clone->SetAt(u"flags", &value);
    // Zero stands for not used yet; do_EnumProfiles or MoveToFront sets the real counter.
    SetLastUsed(clone, 0);
    return clone;
}

// The context is the node enumProfiles put into its record. Answers 1 for a description that is
// not accepted and 0 otherwise, even when the tree did not take the node.
DWORD WINAPI EnumUserProfileCallback(LPVOID context, const PERPROFDESC* description)
{
    TProfileEntry entry;
    if (!context || !ReadProfileDescription(description, &entry))
        return 1;
    const std::u16string name = WideString(entry.name);
    if (name.empty())
        return 1;
    AddProfileFeature(name.c_str(), ProfileType(entry.flags), entry.id, entry.flags,
                      static_cast<SettingsNode*>(context));
    return 0;
}

// The built-in profiles are added first and without the utility, so they are listed even where it
// cannot be loaded.
void enumProfiles(UiData* uiData, SettingsNode* node)
{
    AddProfileFeature(LangResString(kFactoryNameString).c_str(), u"factory", kFactoryId, kBuiltInFlags, node);
    if (InstalledBlockExists(uiData))
        AddProfileFeature(LangResString(kInstalledNameString).c_str(), u"installed", kInstalledId, kBuiltInFlags,
                          node);
    const std::string printer = AnsiString(uiData->printerName);
    CUtility utility;
    if (!utility.Loaded() || printer.empty())
        return;
    PERPROFENUM record = {sizeof(record), PERPROF_VERSION, printer.c_str(), PERPROF_KIND, EnumUserProfileCallback,
                          node};
    utility.Entry<PFN_PERPROFENUM>(CFI_ENUM)(&record);
}

// Asks whether the maximum for this kind of user has been reached. A missing utility, a failed
// call or an altered record counts as no, so a profile is added only on a clear answer.
BOOL canAddProfile(UiData* uiData, BOOL administrator)
{
    const std::string printer = AnsiString(uiData->printerName);
    CUtility utility;
    if (!utility.Loaded() || printer.empty())
        return FALSE;
    PERPROFMAX record = {sizeof(record), PERPROF_VERSION, printer.c_str(),
                         administrator ? DWORD(PERPROF_MAX_ADMIN) : DWORD(PERPROF_MAX_USER), 0};
    const DWORD status = utility.Entry<PFN_PERPROFMAX>(CFI_MAX_EXISTS)(&record);
    return status == 0 && record.size == sizeof(record) && record.version == PERPROF_VERSION && !record.exists;
}

BOOL SaveProfile(UiData* uiData, LPCWSTR name, SettingsNode* node)
{
    TNames names;
    if (!names.Fill(uiData, name))
        return FALSE;
    DWORD blockSize = 0;
    LPBYTE block = DocumentBlock(uiData, &blockSize);
    if (!block)
        return FALSE;
    // From here to the end there is no early return, since the block must be freed on every path.
    BOOL saved = FALSE;
    CUtility utility;
    if (utility.Loaded()) {
        PERPROFWRITE record = {};
        record.size = sizeof(record);
        record.version = PERPROF_VERSION;
        record.flags = getIsAdministrator(uiData) ? PERPROF_WRITE_ADMIN : PERPROF_WRITE_USER;
        record.mask = 0x380;
        record.one1 = record.one2 = record.one3 = 1;
        record.formatText = kFormatText;
        record.block = block;
        record.blockCount = 1;
        record.blockSize = blockSize;
        record.printer = names.printer.c_str();
        record.driver = names.driver.c_str();
        record.profileName = names.profile.c_str();
        saved = utility.Entry<PFN_PERPROFWRITE>(CFI_WRITE)(&record) == 0 && record.size == sizeof(record)
                && record.version == PERPROF_VERSION;
        if (saved) {
            // The identifier was zero before the call, so it is the utility that assigns it.
            // Identifier and flags are taken from the record afterwards, so the tree shows the
            // profile as it was stored.
            AddProfileFeature(name, ProfileType(record.flags), record.id, record.flags, node);
            uiData->devMode.profileCrc = Filter_CalcCRC32(&uiData->devMode);
        }
    }
    GlobalFree(block);
    return saved;
}

// Replaces the settings of a stored profile under its existing identifier. The tree needs no new
// node, so unlike SaveProfile this works only on the utility's side.
BOOL ChangeProfile(UiData* uiData, LPCWSTR name, const DWORD* id, DWORD flags)
{
    TNames names;
    if (!names.Fill(uiData, name))
        return FALSE;
    DWORD blockSize = 0;
    LPBYTE block = DocumentBlock(uiData, &blockSize);
    if (!block)
        return FALSE;
    BOOL changed = FALSE;
    CUtility utility;
    if (utility.Loaded()) {
        PERPROFCHANGE record = {};
        record.size = sizeof(record);
        record.version = PERPROF_VERSION;
        record.printer = names.printer.c_str();
        record.kind = 2;
        record.flags = flags;
        std::memcpy(record.id, id, kIdBytes);
        record.profileName = names.profile.c_str();
        record.mask = 0xFFC;
        record.mask2 = 0x180;
        record.one1 = record.one2 = record.one3 = 1;
        record.formatText = kFormatText;
        record.format2 = 0x10001;
        record.block = block;
        record.blockSize = blockSize;
        record.printer2 = names.printer.c_str();
        record.driver = names.driver.c_str();
        changed = utility.Entry<PFN_PERPROFCHANGE>(CFI_CHANGE)(&record) == 0;
    }
    GlobalFree(block);
    return changed;
}

// The type decides who supplies the settings. The built-in types ignore name, identifier and
// flags; an unknown type loads nothing.
BOOL LoadProfile(UiData* uiData, LPCWSTR name, LPCWSTR type, const DWORD* id, DWORD flags)
{
    if (SameText(type, u"factory"))
        return LoadFactory(uiData);
    if (SameText(type, u"installed"))
        return LoadInstalled(uiData);
    if (SameText(type, u"user") || SameText(type, u"admin"))
        return LoadFromUtility(uiData, name, id, flags);
    return FALSE;
}

BOOL DeleteProfile(UiData* uiData, LPCWSTR name, const DWORD* id, DWORD flags)
{
    TNames names;
    CUtility utility;
    if (!names.Fill(uiData, name) || !utility.Loaded())
        return FALSE;
    PERPROFDELETE record = {};
    record.size = sizeof(record);
    record.version = PERPROF_VERSION;
    record.kind = 2;
    record.printer = names.printer.c_str();
    record.flags = flags;
    std::memcpy(record.id, id, kIdBytes);
    record.profileName = names.profile.c_str();
    return utility.Entry<PFN_PERPROFDELETE>(CFI_DELETE)(&record) == 0;
}

// The marker and entry size are what ReadMruList checks, so a list built from this one is accepted
// when read back.
MRUPROFILES getBlankMruList()
{
    MRUPROFILES list = {};
    list.one = 1;
    list.entrySize = MRU_ENTRY_BYTES;
    return list;
}

BOOL Is_PowerOrAdmin(UiData* uiData)
{
    return IsUserAdminOnPrinter(uiData->printerName);
}

// All access carries the right to write the printer's data.
int getIsAdministrator(const UiData* uiData)
{
    // A null name would open the local print server instead of a printer, and the answer would be
    // about the wrong object.
    if (!uiData->printerName)
        return 0;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(uiData->printerName, &printer, &defaults))
        return 0;
    ClosePrinter(printer);
    return 1;
}

// A profile may ask for equipment this printer lacks. Each such setting is put back to its plain
// value when the option is marked "NotInstalled"; an option without a chosen node counts as
// installed and changes nothing.
void ValidateFeatures(UiRequest* request)
{
    SettingsNode* context = request->context;
    UiData* uiData = request->uiData;
    auto notInstalled = [context](LPCWSTR option) {
        SettingsNode* chosen = ChosenNode(context->Find(option));
        return chosen && SameText(chosen->Name(), u"NotInstalled");
    };
    if (getFax(uiData) && notInstalled(u"\\PrivateDevmode\\InstallableOptions\\FaxCard"))
        setFax(uiData, 0);
    WCHAR duplex[kNameChars] = {};
    // Duplex value 1 is simplex, so a printer without a duplexer prints on one side.
    if (getDuplex(uiData, duplex, kNameChars) && !SameText(duplex, u"Simplex")
        && notInstalled(u"\\PrivateDevmode\\InstallableOptions\\Duplexer"))
        setDuplex(uiData, 1);
    if (notInstalled(u"\\PrivateDevmode\\InstallableOptions\\Finisher")) {
        setOptFeat(uiData, u"StapleLocation", u"False", FALSE);
        setOptFeat(uiData, u"HolePunch", u"None", FALSE);
        setOptFeat(uiData, u"Jog", u"None", FALSE);
    }
}

LONG do_EnumProfiles(UiRequest* request)
{
    if (request->action != UIREQUEST_FILL)
        return 1;
    SettingsNode* node = request->context;
    enumProfiles(request->uiData, node);
    bool exists = false;
    const MRUPROFILES list = ReadMruList(request->uiData, &exists);
    if (!exists)
        return 0;
    // Gives each listed profile the counter stored for its identifier; the others keep 0. The
    // function answers false throughout so that the walk does not stop at the first match.
    FindChild(node, [&list](SettingsNode* child) {
        DWORD id[PERPROF_ID_WORDS];
        if (!IdAttribute(child, id))
            return false;
        for (const auto& entry : list.entries) {
            if (SameId(entry.id, id))
                SetLastUsed(child, entry.counter);
        }
        return false;
    });
    return 0;
}

LONG do_SaveProfile(UiRequest* request)
{
    if (request->action != UIREQUEST_EXECUTE)
        return 1;
    SettingsNode* context = request->context;
    UiData* uiData = request->uiData;
    LPCWSTR description = TextAttribute(context, u"Description");
    if (!description || !description[0])
        return 1;
    const std::u16string name(description);
    LPCWSTR type = Is_PowerOrAdmin(uiData) ? u"admin" : u"user";
    SettingsNode* list = context->Find(kProfileList);
    // Name and type together identify a profile, so a user and an admin profile may share a name.
    auto sameProfile = [&name, &type](SettingsNode* child) {
        return SameText(TextAttribute(child, u"resId"), name.c_str()) && SameText(TextAttribute(child, u"ptype"), type);
    };
    BOOL done = FALSE;
    DWORD id[PERPROF_ID_WORDS] = {};
    DWORD flags = 0;
    // A profile already in the list is changed in place; otherwise a new one is added if the
    // maximum allows it. Without a list, neither happens.
    if (SettingsNode* existing = FindChild(list, sameProfile)) {
        done = IdAttribute(existing, id) && LongAttribute(existing, u"flags", &flags)
               && ChangeProfile(uiData, name.c_str(), id, flags);
    } else if (list && canAddProfile(uiData, getIsAdministrator(uiData))) {
        done = SaveProfile(uiData, name.c_str(), list);
    }
    // Searched again because SaveProfile appends its node without returning it.
    if (SettingsNode* saved = FindChild(list, sameProfile)) {
        if (IdAttribute(saved, id))
            MoveToFront(uiData, saved, id);
    }
    return done ? 0 : 1;
}

LONG do_LoadProfile(UiRequest* request)
{
    if (request->action != UIREQUEST_EXECUTE)
        return 1;
    TChosenProfile profile;
    if (!profile.Read(request->context, true)
        || !LoadProfile(request->uiData, profile.name, profile.type, profile.id, profile.flags))
        return 1;
    // Runs before the tree is notified, so what the tree then takes up are the settings already
    // fitted to the installed equipment.
    ValidateFeatures(request);
    LONG result = 1;
    if (SettingsNode* root = request->context->Root()) {
        root->Notify(7, root, -1);
        result = 0;
    }
    MoveToFront(request->uiData, profile.node, profile.id);
    return result;
}

LONG do_DeleteProfile(UiRequest* request)
{
    if (request->action != UIREQUEST_EXECUTE)
        return 1;
    TChosenProfile profile;
    // The utility deletes first; if it refuses, the node stays, so the tree does not lose a
    // profile that still exists.
    if (!profile.Read(request->context, false)
        || !DeleteProfile(request->uiData, profile.name, profile.id, profile.flags))
        return 1;
    // A copy, so the comparison does not depend on the node that is about to be removed.
    const std::u16string nodeName(profile.node->Name() ? profile.node->Name() : u"");
    SettingsNode* list = request->context->Find(kProfileList);
    NodeList* children = list ? list->Children() : nullptr;
    if (!children)
        return 1;
    LONG result = 1;
    for (BOOL more = children->First(); more && children->IsValid(); more = children->Next()) {
        SettingsNode* child = children->Current();
        if (child && SameText(child->Name(), nodeName.c_str())) {
            children->RemoveCurrent();
            result = 0;
            // Leaves the loop right after the removal, so the walk does not go on from a position
            // that has just changed. The list is still released below.
            break;
        }
    }
    children->Release();
    return result;
}
