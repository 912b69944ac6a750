/*
 * Keeps named profiles as registry subkeys, each holding the driver's options value by value and
 * the plug-in's own settings as one binary image. Save writes them; Load and Matches walk the
 * stored values, find the option each one names, and either put it back or compare it. ValueName
 * and NamesItem are the two halves of that naming and must agree. ReadValues copies a key's values
 * into memory first, so the walks and Rename work on a snapshot. Registry handles are held by
 * HeldKey, which closes them on each way out.
 */
#include "PersonalProfiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "PageTools.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Controls.h"

namespace {

const char16_t kFirstValue[] = u"7";
const char16_t kImageValue[] = u"CustomDevData";
// A name of 127 characters and its null.
constexpr DWORD kNameUnits = 128;
// Option types up to the combo box keep their choice as a number in Sel; the edit box has the next
// higher type and keeps its text in pSel.
constexpr BYTE kLastSelectionType = TVOT_COMBOBOX;

// Owns a key handle for a scope, so early returns need no closing. A null key is allowed and means
// that the opening failed. Copying is barred because two holders would close the same handle
// twice.
class HeldKey
{
public:
    explicit HeldKey(HKEY key) : m_key(key) {}
    ~HeldKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;
    HKEY Get() const { return m_key; }

private:
    HKEY m_key;
};

std::u16string Decimal(unsigned long value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

bool IsResourceNumber(LPCWSTR name)
{
    // A pointer this low is a resource number and must not be read as text. Null counts as number
    // 0.
    return reinterpret_cast<ULONG_PTR>(name) < 0x10000;
}

// The public id comes first, then the resource number, then the text, and NamesItem must test in
// the same order. An item with DMPubID 3 is stored as "3"; one without it whose pName is 0x12 is
// stored as "18". Text is cut to 127 characters, the longest name ReadValues accepts.
std::u16string ValueName(const OPTITEM& item)
{
    if (item.DMPubID != 0)
        return Decimal(item.DMPubID);
    if (IsResourceNumber(item.pName))
        return Decimal(static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(item.pName)));
    return std::u16string(item.pName).substr(0, kNameUnits - 1);
}

// The decimal number a value name spells, or false.
bool NameNumber(const std::u16string& name, unsigned long* number)
{
    // Nine digits reach at most 999999999, which fits 32 bits, so the sum below cannot overflow.
    if (name.empty() || name.size() > 9)
        return false;
    unsigned long value = 0;
    for (char16_t c : name) {
        if (c < u'0' || c > u'9')
            return false;
        // "42" gives 4, then 4 * 10 + 2.
        value = value * 10 + (c - u'0');
    }
    *number = value;
    return true;
}

// `numeric` is tested before the number because `number` stays 0 for a name that is no number, and
// would then match an item whose pName is null.
bool NamesItem(const std::u16string& name, const OPTITEM& item)
{
    unsigned long number = 0;
    const bool numeric = NameNumber(name, &number);
    if (item.DMPubID != 0)
        return numeric && number == item.DMPubID;
    if (IsResourceNumber(item.pName))
        return numeric && number == reinterpret_cast<ULONG_PTR>(item.pName);
    return item.pName && name == item.pName;
}

bool IsSelectionItem(const OPTITEM& item)
{
    return item.pOptType && item.pOptType->Type <= kLastSelectionType;
}

bool IsTextItem(const OPTITEM& item)
{
    return item.pOptType && item.pOptType->Type == TVOT_EDITBOX && item.pSel;
}

// The characters an edit-box item's buffer holds, its null included.
size_t TextRoom(const OPTITEM& item)
{
    // An edit box's second parameter gives the buffer's size in IconID; without it 128 is assumed.
    // The item must have passed IsTextItem, since pOptType is read unchecked.
    const OPTTYPE& type = *item.pOptType;
    if (type.Count >= 2 && type.pOptParam && type.pOptParam[1].IconID > 0)
        return size_t(type.pOptParam[1].IconID);
    return kNameUnits;
}

struct TStoredValue {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Every value of the key with a name of up to 127 characters.
std::vector<TStoredValue> ReadValues(HKEY key)
{
    std::vector<TStoredValue> values;
    for (DWORD index = 0;; ++index) {
        WCHAR name[kNameUnits] = {};
        DWORD nameUnits = kNameUnits, type = 0, size = 0;
        // The first call fetches the name, type and data size; the second fetches the data into a
        // buffer of that size.
        LONG result = RegEnumValueW(key, index, name, &nameUnits, nullptr, &type, nullptr, &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        // The name is too long for the buffer; the value is passed over and the walk goes on.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        TStoredValue value;
        value.name.assign(name, nameUnits);
        value.type = type;
        value.data.resize(size);
        // The first call replaced this with the name's length without its null, which would be too
        // small for the second call.
        nameUnits = kNameUnits;
        // Data that has grown since the first call no longer fits, and the value is left out.
        if (RegEnumValueW(key, index, name, &nameUnits, nullptr, &type, size ? value.data.data() : nullptr, &size) !=
            ERROR_SUCCESS)
            continue;
        // The data may also have shrunk, so only the bytes delivered are kept.
        value.data.resize(size);
        values.push_back(std::move(value));
    }
    return values;
}

// Data shorter than four bytes fills the low bytes and leaves the rest zero, so 05 00 reads as 5;
// longer data counts by its first four bytes.
DWORD StoredNumber(const TStoredValue& value)
{
    DWORD number = 0;
    std::memcpy(&number, value.data.data(), std::min<size_t>(value.data.size(), sizeof(number)));
    return number;
}

// Registry text need not end in a null or have an even size. Nine bytes give four characters, the
// odd byte is dropped, and the text ends at the first null if there is one.
std::u16string StoredText(const TStoredValue& value)
{
    std::u16string text(value.data.size() / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), value.data.data(), text.size() * sizeof(char16_t));
    const size_t end = text.find(u'\0');
    return end == std::u16string::npos ? text : text.substr(0, end);
}

// The size must be exact, because callers then read the bytes as a PlugInDevMode.
bool IsImage(const TStoredValue& value)
{
    return SameNameIgnoringCase(value.name, kImageValue) && value.data.size() == sizeof(PlugInDevMode);
}

// Equal up to the first null means equal; what lies behind it in the buffers does not count.
// Without a null the comparison stops after `units` characters.
bool SameText(const WCHAR* a, const WCHAR* b, size_t units)
{
    for (size_t i = 0; i < units; ++i) {
        if (a[i] != b[i])
            return false;
        if (!a[i])
            return true;
    }
    return true;
}

// The array references carry the field's length, so the bound cannot be given wrongly, and fields
// of different lengths do not compile.
template <size_t N>
bool Same(const WCHAR (&a)[N], const WCHAR (&b)[N])
{
    return SameText(a, b, N);
}

bool SameNameField(const WCHAR* a, const WCHAR* b)
{
    return SameNameIgnoringCase(std::u16string(a), std::u16string(b));
}

}

// The fields are compared one by one because bytes behind a text's null may differ between equal
// settings; only the colour block is compared as bytes. The watermarks count by name alone, so a
// changed watermark under the same name still compares equal. A new setting must be added here, or
// Matches will not notice its change.
bool SameProfileSettings(const PlugInDevMode& a, const PlugInDevMode& b)
{
    const PlugInFaxInfo &fa = a.fax, &fb = b.fax;
    return a.watermarksOn == b.watermarksOn && a.watermarkPageMode == b.watermarkPageMode &&
           a.watermarkAbove == b.watermarkAbove && SameNameField(a.watermark1.name, b.watermark1.name) &&
           SameNameField(a.watermark2.name, b.watermark2.name) && a.jobType == b.jobType &&
           a.pageSizePolicy == b.pageSizePolicy && a.rotate180 == b.rotate180 && a.refuseEscapes == b.refuseEscapes &&
           a.accountOn == b.accountOn && a.suppressed == b.suppressed && a.fromPaperEdge == b.fromPaperEdge &&
           a.escapeDrawing == b.escapeDrawing && a.keepHeldJobs == b.keepHeldJobs &&
           a.profileLoaded == b.profileLoaded && Same(a.outputFile, b.outputFile) && Same(a.pin, b.pin) &&
           Same(a.holdUserName, b.holdUserName) && Same(fa.faxNumber, fb.faxNumber) &&
           Same(fa.stationId, fb.stationId) && Same(fa.recipientName, fb.recipientName) &&
           Same(fa.senderName, fb.senderName) && Same(fa.senderCompany, fb.senderCompany) &&
           Same(fa.senderAddress, fb.senderAddress) && Same(fa.reserved, fb.reserved) &&
           Same(fa.senderFax, fb.senderFax) && Same(fa.senderPhone, fb.senderPhone) &&
           Same(fa.senderMail, fb.senderMail) && Same(fa.comments, fb.comments) && fa.coverPage == fb.coverPage &&
           fa.resolution == fb.resolution && std::memcmp(&a.colour, &b.colour, sizeof(a.colour)) == 0 &&
           a.brightness == b.brightness && a.contrast == b.contrast && a.saturation == b.saturation &&
           a.autoCorrection == b.autoCorrection && a.fineLines == b.fineLines;
}

// Opens a profile without creating it; the caller owns the returned key. An empty name is refused
// because it would open the parent key itself.
HKEY PersonalProfiles::OpenExisting(LPCWSTR name, REGSAM access) const
{
    HeldKey profiles(m_settings.OpenProfileKey(nullptr));
    HKEY key = nullptr;
    if (!profiles.Get() || !name || !*name ||
        RegOpenKeyExW(profiles.Get(), name, 0, access, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

BOOL PersonalProfiles::Save(LPCWSTR name, const POPTITEM items, DWORD count, const PlugInDevMode& image) const
{
    if (!name || !*name)
        return FALSE;
    // The key comes from OpenProfileKey, as in Rename, because OpenExisting refuses a profile that
    // is not there yet.
    HeldKey key(m_settings.OpenProfileKey(name));
    if (!key.Get())
        return FALSE;
    const DWORD zero = 0;
    RegSetValueExW(key.Get(), kFirstValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof(zero));
    // Null items leave the options out and store just the image.
    for (DWORD i = 0; items && i < count; ++i) {
        const OPTITEM& item = items[i];
        const std::u16string valueName = ValueName(item);
        if (IsSelectionItem(item)) {
            // The cast keeps the bits: a Sel of -1 is stored as 0xFFFFFFFF, and Load's cast back
            // to LONG gives -1 again.
            const DWORD selection = DWORD(item.Sel);
            RegSetValueExW(key.Get(), valueName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&selection),
                           sizeof(selection));
        } else if (IsTextItem(item)) {
            // The size is in bytes and includes the null: "Tray" takes five characters, 10 bytes.
            const DWORD bytes = DWORD((std::char_traits<char16_t>::length(item.pSel) + 1) * sizeof(WCHAR));
            RegSetValueExW(key.Get(), valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(item.pSel), bytes);
        }
    }
    RegSetValueExW(key.Get(), kImageValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&image), sizeof(image));
    return TRUE;
}

// Puts a profile into the context's options and settings. FALSE means the key did not open, and
// nothing has changed then. Values that name no present option are passed over, and options the
// profile does not mention keep their state.
BOOL PersonalProfiles::Load(LPCWSTR name, UiPageContext* context) const
{
    HeldKey key(OpenExisting(name, KEY_READ));
    if (!key.Get())
        return FALSE;
    // Without a driver object the items are still changed, but no driver is told.
    POEMUIOBJ driver = context->params ? context->params->poemuiobj : nullptr;
    for (const TStoredValue& value : ReadValues(key.Get())) {
        if (IsImage(value)) {
            CopySettingsImage(reinterpret_cast<const PlugInDevMode*>(value.data.data()), &context->settings);
            continue;
        }
        for (DWORD i = 0; context->optItems && i < context->driverItems; ++i) {
            OPTITEM& item = context->optItems[i];
            if (!NamesItem(value.name, item))
                continue;
            if (IsSelectionItem(item) && value.type == REG_DWORD) {
                item.Sel = LONG(StoredNumber(value));
            } else if (IsTextItem(item) && value.type == REG_SZ) {
                // One character is kept for the null: a room of 32 takes 31 characters, and the
                // copy below adds the null.
                const std::u16string text = StoredText(value).substr(0, TextRoom(item) - 1);
                std::char_traits<char16_t>::copy(item.pSel, text.c_str(), text.size() + 1);
            } else {
                // The stored type does not suit the option, which stays as it was and is not
                // reported as changed.
                break;
            }
            item.Flags |= OPTIF_CHANGED;
            // The driver reads the new choice from the item, so Sel or the text must be in place
            // before this call.
            if (driver && driver->pOemUIProcs && driver->pOemUIProcs->DrvUpdateUISetting)
                driver->pOemUIProcs->DrvUpdateUISetting(driver, &item, 0, OEMCUIP_DOCPROP);
            break;
        }
    }
    return TRUE;
}

// Tells whether the context still holds what the profile stored. A profile that cannot be opened
// counts as matching, and so do options it does not mention.
BOOL PersonalProfiles::Matches(LPCWSTR name, const UiPageContext& context) const
{
    HeldKey key(OpenExisting(name, KEY_READ));
    if (!key.Get())
        return TRUE;
    for (const TStoredValue& value : ReadValues(key.Get())) {
        if (SameNameIgnoringCase(value.name, kImageValue)) {
            // An image of another size is a difference here, whereas Load does not take it as an
            // image.
            if (!IsImage(value) ||
                !SameProfileSettings(*reinterpret_cast<const PlugInDevMode*>(value.data.data()), context.settings))
                return FALSE;
            continue;
        }
        for (DWORD i = 0; context.optItems && i < context.driverItems; ++i) {
            const OPTITEM& item = context.optItems[i];
            if (!NamesItem(value.name, item))
                continue;
            // A stored type that does not suit the option is no difference, as Load would not
            // apply it either.
            if (IsSelectionItem(item) && value.type == REG_DWORD && DWORD(item.Sel) != StoredNumber(value))
                return FALSE;
            if (IsTextItem(item) && value.type == REG_SZ && StoredText(value) != item.pSel)
                return FALSE;
            break;
        }
    }
    return TRUE;
}

// Walks the subkeys instead of opening the name, so a profile whose key may not be opened still
// counts as existing. The end of the list and any error other than a too long name answer FALSE.
BOOL PersonalProfiles::Exists(LPCWSTR name) const
{
    HeldKey profiles(m_settings.OpenProfileKey(nullptr));
    if (!profiles.Get() || !name)
        return FALSE;
    for (DWORD index = 0;; ++index) {
        WCHAR found[kNameUnits] = {};
        DWORD units = kNameUnits;
        const LONG result = RegEnumKeyExW(profiles.Get(), index, found, &units, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            return FALSE;
        if (SameNameIgnoringCase(std::u16string(found, units), name))
            return TRUE;
    }
}

// Copies the values under the new name and then deletes the old key. The inner scopes close both
// handles before any key is deleted.
BOOL PersonalProfiles::Rename(LPCWSTR oldName, LPCWSTR newName) const
{
    std::vector<TStoredValue> values;
    {
        HeldKey from(OpenExisting(oldName, KEY_READ));
        if (!from.Get())
            return FALSE;
        values = ReadValues(from.Get());
    }
    bool copied = true;
    {
        HeldKey to(m_settings.OpenProfileKey(newName));
        if (!to.Get())
            return FALSE;
        for (const TStoredValue& value : values)
            copied = copied && RegSetValueExW(to.Get(), value.name.c_str(), 0, value.type, value.data.data(),
                                              DWORD(value.data.size())) == ERROR_SUCCESS;
    }
    if (!copied) {
        // The incomplete copy goes, and the old profile stays as it was.
        Delete(newName);
        return FALSE;
    }
    // If this deletion fails, the answer is FALSE although the new profile is complete.
    return Delete(oldName);
}

BOOL PersonalProfiles::Delete(LPCWSTR name) const
{
    HeldKey profiles(m_settings.OpenProfileKey(nullptr));
    // An empty name would address the profiles key itself, so it is refused.
    return profiles.Get() && name && *name && RegDeleteKeyW(profiles.Get(), name) == ERROR_SUCCESS;
}

// Adds the names to what the list already holds, so a caller that wants a fresh list must empty it
// first. A null `excluded` leaves nothing out.
BOOL PersonalProfiles::FillList(HWND listBox, LPCWSTR excluded) const
{
    HeldKey profiles(m_settings.OpenProfileKey(nullptr));
    if (!listBox || !profiles.Get())
        return FALSE;
    size_t longest = 0;
    for (DWORD index = 0;; ++index) {
        WCHAR found[kNameUnits] = {};
        DWORD units = kNameUnits;
        const LONG result = RegEnumKeyExW(profiles.Get(), index, found, &units, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        const std::u16string name(found, units);
        if (excluded && SameNameIgnoringCase(name, excluded))
            continue;
        SendMessageW(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        longest = std::max(longest, name.size());
    }
    // One call after the loop serves for the longest name added; with no names the length is 0 and
    // the extent stays.
    GrowListExtent(listBox, longest);
    return TRUE;
}
