#include "WebAccess.h"

#include <string>

#include "HlvSpooler.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Profile.h"

namespace {

enum : DWORD { IS_SUPPORTED_BYTES = 4, CONFIGURATION_FILE_BYTES = 512, MANUFACTURER_BYTES = 160 };

// A text value of the key read into at most size bytes, terminated; false
// when it is missing, of another type or longer.
bool ReadText(HKEY key, LPCWSTR name, DWORD size, std::u16string* text)
{
    std::u16string buffer(size / sizeof(WCHAR) + 1, u'\0');
    DWORD type = 0, read = size;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &read) != ERROR_SUCCESS
        || type != REG_SZ)
        return false;
    buffer.resize(read / sizeof(WCHAR));
    *text = buffer.c_str();
    return true;
}

} // namespace

BOOL IsEcommSupported(LPCWSTR serviceName)
{
    const std::u16string service = serviceName && *serviceName ? serviceName : u"Hallvik";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\Hallvik\\Web_Access\\" + service).c_str(), 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return FALSE;
    std::u16string supported, configuration;
    const bool offered = ReadText(key, u"IsSupported", IS_SUPPORTED_BYTES, &supported) && supported == u"1";
    const bool named = ReadText(key, u"ConfigurationFile", CONFIGURATION_FILE_BYTES, &configuration)
                       && !configuration.empty();
    RegCloseKey(key);
    if (!offered)
        return FALSE;
    if (!named)
        return TRUE;
    // A missing file, section or key leaves the service on.
    WCHAR value[8] = {};
    GetPrivateProfileStringW(u"CONFIGURE", u"WEB_SUPPORT", u"", value, 8, configuration.c_str());
    return std::u16string(value) != u"0";
}

BOOL IsWebPageSupported(HANDLE printer)
{
    WCHAR manufacturer[MANUFACTURER_BYTES / sizeof(WCHAR) + 1] = {};
    DWORD type = 0, needed = 0;
    if (HlvGetPrinterData(printer, u"Manufacturer", &type, reinterpret_cast<LPBYTE>(manufacturer), MANUFACTURER_BYTES,
                          &needed)
        != ERROR_SUCCESS)
        return FALSE;
    return IsEcommSupported(manufacturer);
}
