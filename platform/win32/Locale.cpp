// Stands in for GetLocaleInfo and the default languages over the host's
// LC_TIME locale and the machine's locale profile; see Locale.h.
#include "platform/win32/Locale.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Utf16.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The host locale of the user's date and time texts. Loading one costs far
// more than a formatted date, so each thread keeps the last it loaded, and
// loads again only when the variables that choose it have changed.
class HostTimeLocale
{
public:
    HostTimeLocale()
    {
        thread_local TKept kept;
        const std::string choice = Variable("LC_ALL") + '\n' + Variable("LC_TIME") + '\n' + Variable("LANG");
        if (!kept.locale || kept.choice != choice) {
            kept.Release();
            kept.locale = ::newlocale(LC_TIME_MASK, "", (locale_t)0);
            if (!kept.locale)
                kept.locale = ::newlocale(LC_TIME_MASK, "C", (locale_t)0);
            kept.choice = choice;
        }
        m_locale = kept.locale;
    }

    std::string Item(nl_item item) const
    {
        const char* text = m_locale ? ::nl_langinfo_l(item, m_locale) : nullptr;
        return text ? text : "";
    }

private:
    struct TKept {
        locale_t locale = (locale_t)0;
        std::string choice;
        ~TKept() { Release(); }
        void Release()
        {
            if (locale)
                ::freelocale(locale);
            locale = (locale_t)0;
        }
    };
    static std::string Variable(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? value : "";
    }

    locale_t m_locale;
};

// Windows pictures take letters as fields, so literal letters go in quotes,
// and a quote itself is doubled.
void AppendLiteral(std::string& picture, char ch)
{
    if (ch == '\'')
        picture += "''";
    else if (std::isalpha((unsigned char)ch))
        picture.append(1, '\'').append(1, ch).append(1, '\'');
    else
        picture += ch;
}

// A POSIX strftime format as a Windows date or time picture. Conversions
// that have no picture field (time zone, week numbers, ...) are left out.
std::string PictureFromPosix(const std::string& format)
{
    std::string picture;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            AppendLiteral(picture, format[i]);
            continue;
        }
        ++i;
        bool unpadded = false;
        while (i < format.size() && std::strchr("-_0^#", format[i])) {
            unpadded = unpadded || format[i] == '-';
            ++i;
        }
        while (i < format.size() && (std::isdigit((unsigned char)format[i]) || format[i] == 'E' || format[i] == 'O'))
            ++i;
        if (i >= format.size())
            break;
        switch (format[i]) {
        case 'd': picture += unpadded ? "d" : "dd"; break;
        case 'e': picture += "d"; break;
        case 'm': picture += unpadded ? "M" : "MM"; break;
        case 'y': picture += "yy"; break;
        case 'Y': picture += "yyyy"; break;
        case 'H': picture += unpadded ? "H" : "HH"; break;
        case 'k': picture += "H"; break;
        case 'I': picture += unpadded ? "h" : "hh"; break;
        case 'l': picture += "h"; break;
        case 'M': picture += unpadded ? "m" : "mm"; break;
        case 'S': picture += unpadded ? "s" : "ss"; break;
        case 'p':
        case 'P': picture += "tt"; break;
        case 'a': picture += "ddd"; break;
        case 'A': picture += "dddd"; break;
        case 'b':
        case 'h': picture += "MMM"; break;
        case 'B': picture += "MMMM"; break;
        case 'D': picture += "MM/dd/yy"; break;
        case 'F': picture += "yyyy-MM-dd"; break;
        case 'T': picture += "HH:mm:ss"; break;
        case 'R': picture += "HH:mm"; break;
        case 'r': picture += "hh:mm:ss tt"; break;
        case '%': picture += '%'; break;
        default: break;
        }
    }
    return picture;
}

// The long date: the full day name, then the short date's day, month and
// year in the short date's order (any it lacks at the end).
std::string LongDatePicture(const std::string& shortDate)
{
    static const char* const kLongFields[] = {"d", "MMMM", "yyyy"};
    int order[3];
    int count = 0;
    bool quoted = false;
    for (size_t i = 0; i < shortDate.size(); ++i) {
        const char ch = shortDate[i];
        if (ch == '\'')
            quoted = !quoted;
        if (quoted || ch == '\'')
            continue;
        size_t run = 1;
        while (i + run < shortDate.size() && shortDate[i + run] == ch)
            ++run;
        i += run - 1;
        // "ddd" and "dddd" are day names, not the day.
        const int field = ch == 'd' && run <= 2 ? 0 : ch == 'M' ? 1 : ch == 'y' ? 2 : -1;
        if (field >= 0 && std::find(order, order + count, field) == order + count)
            order[count++] = field;
    }
    for (int field = 0; field < 3; ++field)
        if (std::find(order, order + count, field) == order + count)
            order[count++] = field;
    std::string picture = "dddd,";
    for (int field : order)
        (picture += ' ') += kLongFields[field];
    return picture;
}

// What a language gives when the profile does not say otherwise.
struct Language {
    LANGID id;
    const char* iso639;
    const char* iso3166;
    DWORD country;
    const char* abbreviation;
    const char* decimal;
    const char* thousand;
};

const Language kLanguages[] = {
    {0x0409, "en", "US", 1, "ENU", ".", ","},
    {0x0809, "en", "GB", 44, "ENG", ".", ","},
    {0x0407, "de", "DE", 49, "DEU", ",", "."},
    {0x040C, "fr", "FR", 33, "FRA", ",", "\xC2\xA0"},
    {0x0410, "it", "IT", 39, "ITA", ",", "."},
    {0x0C0A, "es", "ES", 34, "ESN", ",", "."},
    {0x0416, "pt", "BR", 55, "PTB", ",", "."},
    {0x0816, "pt", "PT", 351, "PTG", ",", "\xC2\xA0"},
    {0x0413, "nl", "NL", 31, "NLD", ",", "."},
    {0x0405, "cs", "CZ", 420, "CSY", ",", "\xC2\xA0"},
    {0x0415, "pl", "PL", 48, "PLK", ",", "\xC2\xA0"},
    {0x0419, "ru", "RU", 7, "RUS", ",", "\xC2\xA0"},
    {0x0411, "ja", "JP", 81, "JPN", ".", ","},
    {0x0804, "zh", "CN", 86, "CHS", ".", ","},
    {0x0404, "zh", "TW", 886, "CHT", ".", ","},
    {0x0412, "ko", "KR", 82, "KOR", ".", ","},
    {0x0C07, "de", "AT", 43, "DEA", ",", "."},
    {0x0807, "de", "CH", 41, "DES", ".", "'"},
    {0x080C, "fr", "BE", 32, "FRB", ",", "."},
    {0x0C0C, "fr", "CA", 2, "FRC", ",", "\xC2\xA0"},
    {0x100C, "fr", "CH", 41, "FRS", ".", "'"},
    {0x0810, "it", "CH", 41, "ITS", ".", "'"},
    {0x0813, "nl", "BE", 32, "NLB", ",", "."},
    {0x0C09, "en", "AU", 61, "ENA", ".", ","},
    {0x1009, "en", "CA", 2, "ENC", ".", ","},
    {0x080A, "es", "MX", 52, "ESM", ".", ","},
};

// The ISO 3166 name of a telephone country code of the table, else the
// language's own.
const char* CountryName(DWORD country, const Language& language)
{
    if (country == language.country)
        return language.iso3166;
    for (const Language& entry : kLanguages)
        if (entry.country == country)
            return entry.iso3166;
    return language.iso3166;
}

// The language's entry: the same id, else the first of its primary language.
const Language& LanguageOf(LANGID id)
{
    for (const Language& language : kLanguages)
        if (language.id == id)
            return language;
    for (const Language& language : kLanguages)
        if ((language.id & 0x3FF) == (id & 0x3FF))
            return language;
    return kLanguages[0];
}

// Which default locale a call asks for: the user's, the system's, or none known.
enum class Which { User, System, Unknown };

Which WhichLocale(LCID locale)
{
    if (locale == LOCALE_USER_DEFAULT)
        return Which::User;
    if (locale == LOCALE_SYSTEM_DEFAULT)
        return Which::System;
    return Which::Unknown;
}

// The items of the profile and the language table.
bool ProfileText(Which which, LCTYPE type, std::string& text)
{
    const QvLocaleProfile profile = QvGetLocaleProfile();
    const LANGID id = which == Which::User ? GetUserDefaultLangID() : GetSystemDefaultLangID();
    const Language& language = LanguageOf(id);
    const bool user = which == Which::User;
    char number[16];
    switch (type) {
    case LOCALE_ILANGUAGE:
        std::snprintf(number, sizeof number, "%04x", id);
        text = number;
        return true;
    case LOCALE_SABBREVLANGNAME: text = language.abbreviation; return true;
    case LOCALE_ICOUNTRY:
        text = std::to_string(user && profile.country ? profile.country : language.country);
        return true;
    case LOCALE_SISO639LANGNAME: text = language.iso639; return true;
    case LOCALE_SISO3166CTRYNAME:
        text = CountryName(user && profile.country ? profile.country : language.country, language);
        return true;
    case LOCALE_SDECIMAL: text = user && profile.decimal ? *profile.decimal : language.decimal; return true;
    case LOCALE_STHOUSAND: text = user && profile.thousand ? *profile.thousand : language.thousand; return true;
    // Fixed: two digits, a leading zero, groups of three, "-1.1".
    case LOCALE_SGROUPING: text = std::string("3;0"); return true;
    case LOCALE_IDIGITS: text = std::string(1, '2'); return true;
    case LOCALE_ILZERO:
    case LOCALE_INEGNUMBER: text = std::string(1, '1'); return true;
    case LOCALE_IDEFAULTANSICODEPAGE: text = std::to_string(GetACP()); return true;
    default: return false;
    }
}

bool LocaleText(LCTYPE type, std::string& text)
{
    HostTimeLocale host;
    if (type == LOCALE_SSHORTDATE)
        text = PictureFromPosix(host.Item(D_FMT));
    else if (type == LOCALE_SLONGDATE)
        text = LongDatePicture(PictureFromPosix(host.Item(D_FMT)));
    else if (type == LOCALE_STIMEFORMAT)
        text = PictureFromPosix(host.Item(T_FMT));
    else if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7)
        // The host counts days from Sunday, Windows from Monday.
        text = host.Item(DAY_1 + (nl_item)((type - LOCALE_SDAYNAME1 + 1) % 7));
    else if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7)
        text = host.Item(ABDAY_1 + (nl_item)((type - LOCALE_SABBREVDAYNAME1 + 1) % 7));
    else if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12)
        text = host.Item(MON_1 + (nl_item)(type - LOCALE_SMONTHNAME1));
    else if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12)
        text = host.Item(ABMON_1 + (nl_item)(type - LOCALE_SABBREVMONTHNAME1));
    else if (type == LOCALE_S1159 || type == LOCALE_S2359)
        // The C locale's are AM and PM; a 24-hour locale has none.
        text = host.Item(type == LOCALE_S1159 ? AM_STR : PM_STR);
    else
        return false;
    return true;
}

// The name of the user default locale as the host chooses it for LC_TIME.
std::string UserLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char* value = std::getenv(variable))
            if (*value)
                return value;
    return "C";
}

} // namespace

extern "C" LANGID WINAPI GetSystemDefaultLangID(void)
{
    const LANGID language = QvGetLocaleProfile().systemLanguage;
    return language ? language : (LANGID)0x0409;
}

extern "C" LANGID WINAPI GetUserDefaultLangID(void)
{
    if (const LANGID language = QvGetLocaleProfile().userLanguage)
        return language;
    static const struct {
        const char* code;
        WORD primary;
    } kLanguages[] = {
        {"en", LANG_ENGLISH}, {"fr", LANG_FRENCH}, {"es", LANG_SPANISH}, {"it", LANG_ITALIAN},
        {"de", 0x07}, {"pt", 0x16}, {"nl", 0x13},
    };
    const std::string name = UserLocaleName();
    const std::string code = name.substr(0, name.find_first_of("_.@"));
    for (const auto& language : kLanguages)
        if (code == language.code)
            return MAKELANGID(language.primary, SUBLANG_DEFAULT);
    return MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);
}

namespace {

// The text of an item, or the error that refuses it.
DWORD ItemText(LCID locale, LCTYPE type, std::string& text)
{
    const Which which = WhichLocale(locale);
    if (which == Which::Unknown)
        return ERROR_INVALID_PARAMETER;
    if (ProfileText(which, type, text))
        return ERROR_SUCCESS;
    // The dates and times of the host's locale are the user's and the system's alike.
    return LocaleText(type, text) ? ERROR_SUCCESS : ERROR_INVALID_FLAGS;
}

} // namespace

extern "C" int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size)
{
    if (size < 0 || (size > 0 && !data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text;
    if (DWORD error = ItemText(locale, type, text)) {
        SetLastError(error);
        return 0;
    }
    return QvDeliverText(text, data, size);
}

extern "C" int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size)
{
    if (size < 0 || (size > 0 && !data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text;
    if (DWORD error = ItemText(locale, type, text)) {
        SetLastError(error);
        return 0;
    }
    return QvDeliverText(QvUtf16(text), data, size);
}

QvProfileSection QvIntlSection()
{
    static const struct {
        const char* key;
        LCTYPE type;
    } kKeys[] = {
        {"iCountry", LOCALE_ICOUNTRY},     {"sLanguage", LOCALE_SABBREVLANGNAME}, {"sDecimal", LOCALE_SDECIMAL},
        {"sThousand", LOCALE_STHOUSAND},   {"sShortDate", LOCALE_SSHORTDATE},     {"sLongDate", LOCALE_SLONGDATE},
        {"sTimeFormat", LOCALE_STIMEFORMAT}, {"s1159", LOCALE_S1159},             {"s2359", LOCALE_S2359},
    };
    QvProfileSection section{"intl", {}};
    for (const auto& key : kKeys) {
        std::string text;
        ItemText(LOCALE_USER_DEFAULT, key.type, text);
        section.keys.emplace_back(key.key, text);
    }
    return section;
}
