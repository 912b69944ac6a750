/*
 * Keeps a user's settings for one printer driver in the registry, below a path the constructor
 * derives from the driver's name. That path is the only state: while it is empty, OpenKey and
 * CreateKey give no key and the operations built on them fail. OpenKey never makes a key; what has
 * to exist is made through CreateKey. Watermarks are values in a subkey, each under its own name,
 * while their number is a separate value in the settings key, so storing and deleting have to keep
 * the two in step.
 */
#include "PlugInSettings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Utf16.h"

namespace {

const char16_t kSettingsRoot[] = u"Software\\Hallvik\\VEDireDi\\";
const char16_t kDefaultUser[] = u".DEFAULT\\";
const char16_t kFaxInfo[] = u"FaxInfo";
const char16_t kLastUserName[] = u"LastUserName";
const char16_t kWatermarkCount[] = u"NumberOfWaterMarks";
const char16_t kWatermarks[] = u"Watermarks";
const char16_t kProfiles[] = u"Profiles";
const char16_t kDefaultFace[] = u"Arial";

// Counts the terminator, so a stored name has at most 24 characters.
constexpr DWORD kUserNameUnits = 25;
constexpr DWORD kEnumNameUnits = 128;

// Closes the key it holds when it goes.
class OpenedKey
{
public:
    // Takes over the key and closes it later; null is allowed and closes nothing.
    explicit OpenedKey(HKEY key = nullptr) : m_key(key) {}
    ~OpenedKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    // A copy would close the same handle twice.
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;
    HKEY Get() const { return m_key; }
    HKEY Release()
    {
        HKEY key = m_key;
        m_key = nullptr;
        return key;
    }

private:
    HKEY m_key;
};

// N comes from the field's own array type, so the limit passed on cannot differ from the field; a
// plain pointer does not compile here.
template <size_t N>
void CopyText(WCHAR (&field)[N], const std::u16string& text)
{
    QvCopyWide(text, field, int(N));
}

// A string longer than 255 units is cut to the buffer; a missing one has length 0 and gives an
// empty text.
std::u16string ModuleString(HMODULE module, UINT id)
{
    WCHAR buffer[256] = {};
    const int length = LoadStringW(module, id, buffer, 256);
    return length > 0 ? std::u16string(buffer, size_t(length)) : std::u16string();
}

// Copies the values of one key into another from the highest index down,
// each read with buffers as long as the longest name and data; the first
// value that cannot be read or written ends it. The values copied.
DWORD CopyValues(HKEY from, HKEY to)
{
    DWORD values = 0, longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(from, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return 0;
    // The reported longest name leaves out the terminator, hence the added unit. The data buffer
    // has at least one byte, so its pointer is valid even when all values are empty.
    std::vector<WCHAR> name(longestName + 1);
    std::vector<BYTE> data(std::max<DWORD>(longestData, 1));
    DWORD copied = 0;
    // The decrement is part of the test: 3 values are read at index 2, 1 and 0, and with none the
    // body never runs.
    for (DWORD index = values; index-- > 0;) {
        // RegEnumValueW overwrites both lengths with those of the value it read, so they are set
        // anew each round.
        DWORD nameLength = DWORD(name.size());
        DWORD dataLength = longestData;
        DWORD type = 0;
        if (RegEnumValueW(from, index, name.data(), &nameLength, nullptr, &type, data.data(), &dataLength) !=
            ERROR_SUCCESS)
            break;
        if (RegSetValueExW(to, name.data(), 0, type, data.data(), dataLength) != ERROR_SUCCESS)
            break;
        ++copied;
    }
    return copied;
}

DWORD ValueCount(HKEY key)
{
    DWORD values = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return 0;
    return values;
}

// One starting watermark. The name and the text are string ids, looked up in the module when the
// record is written.
struct TDefaultWatermark {
    UINT name;
    UINT text;
    double angle;
    DWORD colour;
    DWORD size;
    DWORD position;
    DWORD dynamic;
};

const TDefaultWatermark kDefaultWatermarks[] = {
    {100, 89, 45.0, 0xCDCDCD, 72, 0, 0},
    {101, 90, 45.0, 0xCDCDCD, 72, 0, 0},
    {174, 175, 0.0, 0, 8, 2, 1},
    {176, 177, 0.0, 0, 8, 7, 1},
};
constexpr UINT kDefaultFaceString = 96;

}

void SetWatermarkDefaults(PlugInWatermark* watermark)
{
    // Clearing comes first: it gives angle, position and colour their 0 and would wipe the values
    // below if it came later.
    std::memset(watermark, 0, sizeof(*watermark));
    CopyText(watermark->faceName, kDefaultFace);
    watermark->fontSize = 72;
    watermark->intensity = 100;
    watermark->unit = 1;
}

PlugInSettings::PlugInSettings(HANDLE printer)
{
    DWORD needed = 0;
    if (!printer)
        return;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    // Less than the fixed structure means there is no record to read; the path then stays empty
    // and HasKey is FALSE.
    if (needed < sizeof(PRINTER_INFO_2W))
        return;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed))
        return;
    // pDriverName points into buffer, so the name is copied into the path before the buffer goes.
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    if (info->pDriverName && *info->pDriverName)
        m_path = std::u16string(kSettingsRoot) + info->pDriverName;
}

PlugInSettings::PlugInSettings(const std::u16string& driverName)
{
    if (!driverName.empty())
        m_path = std::u16string(kSettingsRoot) + driverName;
}

// The caller closes the key that is returned. The access asked for applies to that key alone: on
// the way to a subkey the settings key is opened just for reading and closed again.
HKEY PlugInSettings::OpenKey(REGSAM access, LPCWSTR subKey) const
{
    if (m_path.empty())
        return nullptr;
    HKEY settings = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, subKey ? KEY_READ : access, &settings) != ERROR_SUCCESS)
        return nullptr;
    if (!subKey)
        return settings;
    OpenedKey parent(settings);
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent.Get(), subKey, 0, access, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Unlike OpenKey this makes both levels when they are missing and opens them with full access; the
// caller closes the key.
HKEY PlugInSettings::CreateKey(LPCWSTR subKey) const
{
    if (m_path.empty())
        return nullptr;
    HKEY settings = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &settings, nullptr) != ERROR_SUCCESS)
        return nullptr;
    if (!subKey)
        return settings;
    OpenedKey parent(settings);
    HKEY key = nullptr;
    if (RegCreateKeyExW(parent.Get(), subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

BOOL PlugInSettings::ReadFaxInfo(PlugInFaxInfo* fax) const
{
    OpenedKey key(OpenKey(KEY_READ));
    if (!fax || !key.Get())
        return FALSE;
    DWORD size = 0;
    // A value larger than the structure is refused rather than cut. A shorter one is accepted and
    // fills only the front of fax, leaving the rest as the caller had it.
    if (RegQueryValueExW(key.Get(), kFaxInfo, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0 ||
        size > sizeof(PlugInFaxInfo))
        return FALSE;
    return RegQueryValueExW(key.Get(), kFaxInfo, nullptr, nullptr, reinterpret_cast<LPBYTE>(fax), &size) ==
           ERROR_SUCCESS;
}

BOOL PlugInSettings::WriteFaxInfo(const PlugInFaxInfo* fax) const
{
    if (!fax)
        return FALSE;
    OpenedKey key(CreateKey());
    return key.Get() && RegSetValueExW(key.Get(), kFaxInfo, 0, REG_BINARY, reinterpret_cast<const BYTE*>(fax),
                                       sizeof(PlugInFaxInfo)) == ERROR_SUCCESS;
}

BOOL PlugInSettings::ReadLastUserName(LPWSTR buffer) const
{
    OpenedKey key(OpenKey(KEY_READ));
    if (!buffer || !key.Get())
        return FALSE;
    // One unit more than the reader may fill, so a name stored without its
    // terminator still ends inside the copy.
    WCHAR name[kUserNameUnits + 1] = {};
    DWORD size = kUserNameUnits * sizeof(WCHAR);
    DWORD type = 0;
    if (RegQueryValueExW(key.Get(), kLastUserName, nullptr, &type, reinterpret_cast<LPBYTE>(name), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return FALSE;
    const std::u16string text(name);
    // A name of 24 characters passes. 25 units stored without a terminator give a size of 25 and
    // are refused, as the caller's buffer would have no room for the terminator.
    if (text.empty() || text.size() >= kUserNameUnits)
        return FALSE;
    QvCopyWide(text, buffer, int(kUserNameUnits));
    return TRUE;
}

BOOL PlugInSettings::WriteLastUserName(LPCWSTR name) const
{
    if (!name)
        return FALSE;
    const std::u16string text(name);
    if (text.size() >= kUserNameUnits)
        return FALSE;
    OpenedKey key(CreateKey());
    // The size is in bytes and includes the terminator: a name of 5 characters is stored as 12
    // bytes.
    return key.Get() && RegSetValueExW(key.Get(), kLastUserName, 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                                       DWORD((text.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

DWORD PlugInSettings::ReadWatermarkCount() const
{
    OpenedKey key(OpenKey(KEY_READ));
    if (!key.Get())
        return 0;
    DWORD count = 0, size = sizeof(count), type = 0;
    // A value of another type or size counts as no count at all.
    if (RegQueryValueExW(key.Get(), kWatermarkCount, nullptr, &type, reinterpret_cast<LPBYTE>(&count), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(count))
        return 0;
    return count;
}

BOOL PlugInSettings::WriteWatermarkCount(DWORD count) const
{
    OpenedKey key(CreateKey());
    return key.Get() && RegSetValueExW(key.Get(), kWatermarkCount, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                                       sizeof(count)) == ERROR_SUCCESS;
}

BOOL PlugInSettings::ReadWatermark(LPCWSTR name, PlugInWatermark* watermark) const
{
    OpenedKey key(OpenKey(KEY_READ, kWatermarks));
    if (!name || !watermark || !key.Get())
        return FALSE;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0 ||
        size > sizeof(PlugInWatermark))
        return FALSE;
    // A stored record may be shorter than the structure, and the defaults fill what it does not
    // reach. They are set after the size check, so a missing name leaves the caller's record
    // untouched.
    SetWatermarkDefaults(watermark);
    if (RegQueryValueExW(key.Get(), name, nullptr, nullptr, reinterpret_cast<LPBYTE>(watermark), &size) !=
        ERROR_SUCCESS)
        return FALSE;
    // A stored record is outside data: its texts end inside their fields.
    watermark->name[127] = 0;
    watermark->text[127] = 0;
    watermark->faceName[63] = 0;
    return TRUE;
}

BOOL PlugInSettings::WatermarkExists(LPCWSTR name) const
{
    PlugInWatermark scratch;
    return ReadWatermark(name, &scratch);
}

BOOL PlugInSettings::WriteWatermark(const PlugInWatermark* watermark) const
{
    // The copy lets the name be ended inside its field without changing the caller's record. The
    // pointer must not be null; StoreWatermark checks that beforehand.
    PlugInWatermark record = *watermark;
    record.name[127] = 0;
    OpenedKey key(CreateKey(kWatermarks));
    return key.Get() && RegSetValueExW(key.Get(), record.name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&record),
                                       sizeof(record)) == ERROR_SUCCESS;
}

BOOL PlugInSettings::StoreWatermark(const PlugInWatermark* watermark) const
{
    if (!watermark || m_path.empty())
        return FALSE;
    // The count and the existence are asked for before the write, since afterwards the name would
    // already be there and the count would not rise. From a count of 4, a new name makes 5 and a
    // replaced one leaves 4.
    const DWORD count = ReadWatermarkCount();
    const BOOL existed = WatermarkExists(watermark->name);
    if (!WriteWatermark(watermark))
        return FALSE;
    return existed || WriteWatermarkCount(count + 1);
}

BOOL PlugInSettings::DeleteWatermark(LPCWSTR name) const
{
    if (!name)
        return FALSE;
    const DWORD count = ReadWatermarkCount();
    // OpenKey is used so that a missing subkey is not made just to delete from it. The count
    // changes only after the value is gone.
    OpenedKey key(OpenKey(KEY_WRITE, kWatermarks));
    if (!key.Get() || RegDeleteValueW(key.Get(), name) != ERROR_SUCCESS)
        return FALSE;
    // A count that was already wrong stays at 0 rather than wrapping round.
    return WriteWatermarkCount(count > 0 ? count - 1 : 0);
}

DWORD PlugInSettings::CountWatermarks() const
{
    OpenedKey key(OpenKey(KEY_READ, kWatermarks));
    if (!key.Get())
        return 0;
    DWORD count = 0;
    for (DWORD index = 0;; ++index) {
        WCHAR name[kEnumNameUnits];
        DWORD length = kEnumNameUnits;
        const LONG result = RegEnumValueW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            return count;
        // ERROR_MORE_DATA stands for a name too long for the buffer, which is still a value and is
        // counted. Another failure gives 0 instead of a partial count.
        if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA)
            return 0;
        ++count;
    }
}

BOOL PlugInSettings::FillWatermarkList(HWND listBox) const
{
    OpenedKey key(OpenKey(KEY_READ, kWatermarks));
    if (!listBox || !key.Get())
        return FALSE;
    size_t longest = 0;
    for (DWORD index = 0;; ++index) {
        WCHAR name[kEnumNameUnits];
        // Goes in as the room including the terminator and comes back as the name's length without
        // it, so it is reset each round and can measure the name below.
        DWORD length = kEnumNameUnits;
        const LONG result = RegEnumValueW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        // A name too long for a watermark's own field names no record the
        // pages could open: it is counted, never listed.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            return FALSE;
        const std::string text = QvUtf8(name, int(length));
        // Names are added to whatever the list already holds; a caller that refills it has to
        // empty it first.
        SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        longest = std::max<size_t>(longest, length);
    }
    // The names are in the list by now, so without a device context only the horizontal extent is
    // missing and the answer is still TRUE.
    HDC dc = GetDC(listBox);
    if (!dc)
        return TRUE;
    // A fresh device context carries the system font, so the list's own font is selected for
    // measuring. The extent is the widest character times the longest name: 20 pixels and 12 units
    // give 240.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(listBox, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA metrics = {};
    if (GetTextMetricsA(dc, &metrics))
        SendMessageA(listBox, LB_SETHORIZONTALEXTENT, WPARAM(metrics.tmMaxCharWidth * LONG(longest)), 0);
    // The old font goes back before the context is released, so the list's font does not stay
    // selected in it.
    if (previous)
        SelectObject(dc, previous);
    ReleaseDC(listBox, dc);
    return TRUE;
}

HKEY PlugInSettings::OpenProfileKey(LPCWSTR name) const
{
    OpenedKey settings(CreateKey());
    if (!settings.Get())
        return nullptr;
    // The name "Draft" gives "Profiles\Draft", and RegCreateKeyExW makes both levels in one call.
    std::u16string path = kProfiles;
    if (name && *name)
        path += u"\\" + std::u16string(name);
    HKEY key = nullptr;
    // The key can be read, given values and given subkeys; the caller closes it.
    if (RegCreateKeyExW(settings.Get(), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

void PlugInSettings::SeedFromDefaultUser() const
{
    if (m_path.empty())
        return;
    {
        // This test has to come before CreateKey, which would itself make the key whose absence is
        // the condition. The block closes the handle before the copying starts.
        OpenedKey own(OpenKey(KEY_READ));
        if (own.Get())
            return;
    }
    HKEY opened = nullptr;
    const std::u16string defaults = std::u16string(kDefaultUser) + m_path;
    if (RegOpenKeyExW(HKEY_USERS, defaults.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return;
    OpenedKey from(opened);
    OpenedKey to(CreateKey());
    if (!to.Get())
        return;
    // Copies values only. Of the subkeys just the watermarks follow below, so the default user's
    // profiles are not taken over.
    DWORD copied = CopyValues(from.Get(), to.Get());
    HKEY openedMarks = nullptr;
    if (RegOpenKeyExW(from.Get(), kWatermarks, 0, KEY_READ, &openedMarks) != ERROR_SUCCESS)
        return;
    OpenedKey fromMarks(openedMarks);
    OpenedKey toMarks(CreateKey(kWatermarks));
    if (!toMarks.Get())
        return;
    copied += CopyValues(fromMarks.Get(), toMarks.Get());
    const DWORD marks = ValueCount(fromMarks.Get());
    // Replaces the count that came over with the plain values by the number of values in the
    // default user's watermark key: a copied 2 beside 4 watermarks becomes 4.
    if (marks > 0 && copied > 0)
        WriteWatermarkCount(marks);
}

BOOL PlugInSettings::WriteDefaultWatermarks(HMODULE module) const
{
    if (m_path.empty())
        return FALSE;
    const std::u16string face = ModuleString(module, kDefaultFaceString);
    BOOL all = TRUE;
    for (const TDefaultWatermark& row : kDefaultWatermarks) {
        const std::u16string name = ModuleString(module, row.name);
        // The name becomes the registry value's name, so a row without one is passed over. The
        // other rows are still written, and FALSE tells that not all were.
        if (name.empty()) {
            all = FALSE;
            continue;
        }
        PlugInWatermark watermark;
        SetWatermarkDefaults(&watermark);
        CopyText(watermark.name, name);
        CopyText(watermark.text, ModuleString(module, row.text));
        // Without string 96 the face from SetWatermarkDefaults stays.
        if (!face.empty())
            CopyText(watermark.faceName, face);
        watermark.angle = row.angle;
        // The colour is copied as it lies in memory: 0xCDCDCD becomes the bytes CD, CD, CD and 0.
        std::memcpy(watermark.colour, &row.colour, sizeof(row.colour));
        watermark.fontSize = row.size;
        watermark.position = row.position;
        watermark.dynamicText = row.dynamic;
        // StoreWatermark would raise the count for each new name, so the record is written
        // directly.
        if (!WriteWatermark(&watermark))
            all = FALSE;
    }
    return all;
}
