/*
 * Reads and writes the registry settings that say whether a service's web pages are offered, and
 * answers that question for a printer. IsWebPageSupported takes the printer's manufacturer as the
 * service name and hands it to IsEcommSupported, which reads both settings through GetRegEcomm and
 * then lets the configuration file overrule a yes. SetRegEcomm is the writing side and notes the
 * key and the values it wrote in the uninstall log. Both sides build the key's path with
 * ServiceKey, so they meet at the same key; no state is kept between calls.
 */
#include "WebAccess.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "HlvSpooler.h"
#include "UiData.h"
#include "UninstallLog.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Profile.h"

namespace {

enum : DWORD { IS_SUPPORTED_BYTES = 4, CONFIGURATION_FILE_BYTES = 512, MANUFACTURER_BYTES = 160 };

// The service name is appended directly, so the trailing backslash has to stay.
const char16_t kWebAccessKey[] = u"SOFTWARE\\Hallvik\\Web_Access\\";

std::u16string ServiceKey(LPCWSTR serviceName)
{
    return kWebAccessKey + std::u16string(serviceName && *serviceName ? serviceName : u"Hallvik");
}

// A text value of the key read into at most size bytes, terminated in the
// buffer of size bytes and one character more; false when it is missing, of
// another type or longer.
bool ReadText(HKEY key, LPCWSTR name, DWORD size, LPWSTR text)
{
    DWORD type = 0, read = size;
    text[0] = 0;
    if (!key
        || RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &read) != ERROR_SUCCESS
        || type != REG_SZ) {
        text[0] = 0;
        return false;
    }
    // A stored text need not carry its terminator, so the end is set from the bytes read: 4 bytes
    // put it at text[2], the extra character.
    text[read / sizeof(WCHAR)] = 0;
    return true;
}

// The size counts the terminator: "1" is stored as 4 bytes, exactly what the read of "IsSupported"
// allows.
bool WriteText(HKEY key, LPCWSTR name, const std::u16string& text)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD((text.size() + 1) * sizeof(WCHAR)))
           == ERROR_SUCCESS;
}

} // namespace

int GetRegEcomm(DWORD flags, EcommRegData* settings, LPCWSTR serviceName)
{
    HKEY key = nullptr;
    // A key that does not open is carried on as null: ReadText then fails and the record still
    // gets its empty texts.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServiceKey(serviceName).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        key = nullptr;
    int result = 0;
    if (flags & ECOMM_CONFIGURATION_FILE) {
        WCHAR path[CONFIGURATION_FILE_BYTES / sizeof(WCHAR) + 1];
        // A path that leaves no room for its terminator in the record is
        // not one the record can carry.
        if (!ReadText(key, u"ConfigurationFile", CONFIGURATION_FILE_BYTES, path)
            || std::char_traits<char16_t>::length(path) >= ECOMM_PATH_CHARS)
            path[0] = 0;
        std::memcpy(settings->configurationFile, path, sizeof(settings->configurationFile));
    }
    if (flags & ECOMM_SUPPORTED) {
        WCHAR supported[IS_SUPPORTED_BYTES / sizeof(WCHAR) + 1];
        // "1" with its terminator just fits the 4 bytes; "10" with one takes 6, so the read fails
        // and the result is ECOMM_FAILED.
        if (!ReadText(key, u"IsSupported", IS_SUPPORTED_BYTES, supported))
            result = ECOMM_FAILED;
        settings->isSupported[0] = supported[0];
        settings->isSupported[1] = 0;
    }
    if (key)
        RegCloseKey(key);
    return result;
}

int SetRegEcomm(DWORD flags, const EcommRegData* settings, LPCWSTR serviceName, const UiData* uiData)
{
    const std::u16string path = ServiceKey(serviceName);
    HKEY key = nullptr;
    // The key is the installer's to make: a service it never set up stays
    // without one.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return ECOMM_FAILED;
    HANDLE printer = uiData ? uiData->printer : nullptr;
    LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hklm", path.c_str(), nullptr, nullptr, nullptr,
                        UNINSTALL_DRIVER_ITEM);
    // A failed write does not stop the other value from being tried; it only turns the result into
    // ECOMM_FAILED.
    bool written = true;
    if (flags & ECOMM_SUPPORTED) {
        if (WriteText(key, u"IsSupported", std::u16string(1, settings->isSupported[0])))
            LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hklm", path.c_str(), nullptr,
                                u"IsSupported", nullptr, UNINSTALL_DRIVER_ITEM);
        else
            written = false;
    }
    if (flags & ECOMM_CONFIGURATION_FILE) {
        // Never past the record, terminated or not.
        const std::u16string file(settings->configurationFile,
                                  std::find(settings->configurationFile,
                                            settings->configurationFile + ECOMM_PATH_CHARS - 1, u'\0'));
        if (WriteText(key, u"ConfigurationFile", file))
            LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hklm", path.c_str(), nullptr,
                                u"ConfigurationFile", nullptr, UNINSTALL_DRIVER_ITEM);
        else
            written = false;
    }
    if (RegCloseKey(key) != ERROR_SUCCESS)
        written = false;
    return written ? 0 : ECOMM_FAILED;
}

BOOL IsEcommSupported(LPCWSTR serviceName)
{
    EcommRegData settings;
    // Both values are asked for together, so both fields are filled before they are looked at.
    if (GetRegEcomm(ECOMM_SUPPORTED | ECOMM_CONFIGURATION_FILE, &settings, serviceName) != 0
        || std::u16string(settings.isSupported) != u"1")
        return FALSE;
    if (!settings.configurationFile[0])
        return TRUE;
    // A missing file, section or key leaves the service on.
    WCHAR value[8] = {};
    GetPrivateProfileStringW(u"CONFIGURE", u"WEB_SUPPORT", u"", value, 8, settings.configurationFile);
    return std::u16string(value) != u"0";
}

BOOL IsWebPageSupported(HANDLE printer)
{
    // The zero-filled extra character ends a name that takes up all 160 bytes.
    WCHAR manufacturer[MANUFACTURER_BYTES / sizeof(WCHAR) + 1] = {};
    DWORD type = 0, needed = 0;
    if (HlvGetPrinterData(printer, u"Manufacturer", &type, reinterpret_cast<LPBYTE>(manufacturer), MANUFACTURER_BYTES,
                          &needed)
        != ERROR_SUCCESS)
        return FALSE;
    // An empty manufacturer ends up at ServiceKey's default service.
    return IsEcommSupported(manufacturer);
}
