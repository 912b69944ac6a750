/*
 * Looks up the user's country code, stored as text in the registry, in a fixed list; a failed read
 * leaves it at 1, which is not listed.
 */
#include "UserCountry.h"

#include "platform/registry/WinReg.h"

#include <cstdlib>

namespace {
enum : DWORD { COUNTRY_BYTES = 10, COUNTRY_NOT_SET = 1 };
const DWORD kFarEast[] = {81, 82, 86, 852, 886};
} // namespace

BOOL IsFarEast()
{
    DWORD country = COUNTRY_NOT_SET;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // One byte more than the query may fill, so a value stored without its terminator still
        // ends.
        char text[COUNTRY_BYTES + 1] = {};
        DWORD type = 0, size = COUNTRY_BYTES;
        if (RegQueryValueExA(key, "iCountry", nullptr, &type, (LPBYTE)text, &size) == ERROR_SUCCESS &&
            type == REG_SZ)
            country = (DWORD)std::strtoul(text, nullptr, 10);
        RegCloseKey(key);
    }
    for (DWORD code : kFarEast) {
        if (country == code)
            return TRUE;
    }
    return FALSE;
}
