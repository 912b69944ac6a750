#pragma once
// The machine's locale profile: the ANSI code page, the system and user
// default languages, the country and the number separators, kept in the
// machine folder's "locale.ini" (section [Locale]), so every process of the
// machine and the programs a test starts see it, and a fresh machine folder
// starts from the defaults. A field left unset answers as the platform does
// without a profile: UTF-8 as the ANSI code page, the user's language from
// the host's locale variables (Locale.h), English (United States) as the
// system's, and the country and separators of the language.
#include <optional>
#include <string>

#include "platform/win32/Profile.h"
#include "platform/win32/Types.h"

struct QvLocaleProfile {
    UINT ansiCodePage = 0;            // 1250, 1251, 1252, 932, 936, 949 or 950; 0 for UTF-8
    LANGID systemLanguage = 0;        // 0: unset
    LANGID userLanguage = 0;
    DWORD country = 0;                // the telephone country code; 0: the user language's
    std::optional<std::string> decimal;
    std::optional<std::string> thousand;
};

// Writes the profile; false with ERROR_INVALID_PARAMETER for a code page not
// listed above or a separator longer than three characters (as Windows
// allows), ERROR_WRITE_FAULT when the file cannot be written.
QVAPI bool QvSetLocaleProfile(const QvLocaleProfile& profile);
// The machine's profile as it is now; a field the file gives wrongly is unset.
QVAPI QvLocaleProfile QvGetLocaleProfile();
// The profile read from a locale.ini's bytes.
QVAPI QvLocaleProfile QvParseLocaleProfile(const std::string& bytes);
// The section "intl" of win.ini as GetProfileString gives it: the keys
// iCountry, sLanguage, sDecimal, sThousand, sShortDate, sLongDate,
// sTimeFormat, s1159 and s2359 of the user default locale.
QVAPI QvProfileSection QvIntlSection();
