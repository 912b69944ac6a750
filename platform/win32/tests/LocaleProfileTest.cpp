// The machine's locale profile against the locale calls: what each profile
// makes each call answer, through the A and the W forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/win32/Locale.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"

namespace {

// The host's locale is the C locale for these cases, so dates and times are
// the same on every machine.
class LocaleProfileCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The value is copied into a string because the setenv below may invalidate getenv's
        // pointer. m_had tells a variable that was unset from one that was empty, so TearDown can
        // restore either.
        if (const char* value = std::getenv("LC_ALL"))
            m_saved = value, m_had = true;
        ::setenv("LC_ALL", "C", 1);
    }
    void TearDown() override { m_had ? ::setenv("LC_ALL", m_saved.c_str(), 1) : ::unsetenv("LC_ALL"); }

    MachineFolder m_machine;
    std::string m_saved;
    bool m_had = false;
};

// Gives the text, or a marker in its place, so that a table can expect a failure as a plain string
// such as "<error 87>", which is ERROR_INVALID_PARAMETER.
std::string Info(LCID locale, LCTYPE type)
{
    char narrow[64];
    const int n = GetLocaleInfoA(locale, type, narrow, sizeof narrow);
    if (n <= 0)
        return "<error " + std::to_string(GetLastError()) + ">";
    // The W form gives the same text in UTF-16, counted in characters.
    char16_t wide[64];
    const int units = GetLocaleInfoW(locale, type, reinterpret_cast<LPWSTR>(wide), 64);
    // The count returned includes the terminator: "DEU" must give 4.
    if (units <= 0 || QvUtf16(narrow) != wide || (size_t)units != QvUtf16(narrow).size() + 1)
        return "<W form differs>";
    return narrow;
}

// Like Info, turns failures into text. A value that the A form refuses returns its error before
// the W form is tried.
std::string Number(const char* value, const NUMBERFMTA* format = nullptr)
{
    char narrow[64];
    if (GetNumberFormatA(LOCALE_USER_DEFAULT, 0, value, format, narrow, sizeof narrow) <= 0)
        return "<error " + std::to_string(GetLastError()) + ">";
    char16_t wide[64];
    // The W call gets no format, so its text is compared only when the A call had none either.
    // With a format given, it still has to succeed.
    if (GetNumberFormatW(LOCALE_USER_DEFAULT, 0, QvUtf16(value).c_str(), nullptr, reinterpret_cast<LPWSTR>(wide),
                         64) <= 0
        || (!format && QvUtf16(narrow) != wide))
        return "<W form differs>";
    return narrow;
}

struct ProfileCallCase {
    const char* label;
    QvLocaleProfile profile;
    // Run by the test body once the profile is set. A result computed while the table is built
    // would answer for whatever profile held then.
    std::function<std::string()> call;
    std::string expected;
};

// gtest prints a parameter through this operator, so a failing case shows its label.
std::ostream& operator<<(std::ostream& out, const ProfileCallCase& c)
{
    return out << c.label;
}

// Only the language is set, 0x0407 or 1031, so the country 49 and the separators expected for it
// have to follow from the language.
QvLocaleProfile German()
{
    QvLocaleProfile profile;
    profile.userLanguage = 0x0407;
    return profile;
}

QvLocaleProfile Swiss()
{
    // Keeps German as the user's language and overrides the rest, so a case can tell what comes
    // from the language ("de") from what comes from the country ("CH"). The system language,
    // 0x0411 or 1041, differs from the user's to keep those two apart as well.
    QvLocaleProfile profile = German();
    profile.country = 41;
    profile.decimal = ".";
    profile.thousand = "'";
    profile.systemLanguage = 0x0411;
    return profile;
}

QvLocaleProfile Austrian()
{
    QvLocaleProfile profile;
    // The low ten bits are the language, 7 as in 0x0407, and the bits above are the sublanguage, 3
    // here against 1 there. So "de" stays while the country becomes "AT".
    profile.userLanguage = 0x0C07;
    return profile;
}

// Combines the fixture that pins LC_ALL with a parameter, so the table's cases run under the C
// locale too.
class LocaleProfileCall : public LocaleProfileCalls, public ::testing::WithParamInterface<ProfileCallCase> {};

TEST_P(LocaleProfileCall, AnswersAsTheProfileSays)
{
    const ProfileCallCase& c = GetParam();
    // The "no profile" cases set a default-made profile here, so they do not inherit one from a
    // case that ran before.
    ASSERT_TRUE(QvSetLocaleProfile(c.profile));
    EXPECT_EQ(c.expected, c.call());
}

// These three return closures, which delays the call until the test body. Language ids are written
// in decimal, so 0x0409 is expected as "1033".
auto Lang(LANGID (*call)()) { return [call] { return std::to_string(call()); }; }
auto InfoOf(LCID locale, LCTYPE type) { return [=] { return Info(locale, type); }; }
auto NumberOf(const char* value) { return [=] { return Number(value); }; }

// The locale must be one of the default ids: 0x0407 is refused with 87 even while it is the user's
// language. For the system default, names follow the system language but the separators are the
// profile's. Rounding takes a half away from zero, so -1234567.895 ends in .90.
INSTANTIATE_TEST_SUITE_P(Cases, LocaleProfileCall, ::testing::Values(
    ProfileCallCase{"no profile: the user's language from the host", {}, Lang(GetUserDefaultLangID), "1033"},
    ProfileCallCase{"no profile: the system's is English", {}, Lang(GetSystemDefaultLangID), "1033"},
    ProfileCallCase{"no profile: the country of English (US)", {}, InfoOf(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY),
                    "1"},
    ProfileCallCase{"no profile: separators of English (US)", {}, NumberOf("1234567.891"), "1,234,567.89"},
    ProfileCallCase{"no profile: the ANSI code page", {}, InfoOf(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE),
                    "65001"},
    ProfileCallCase{"user language", German(), Lang(GetUserDefaultLangID), "1031"},
    ProfileCallCase{"the language's country", German(), InfoOf(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), "49"},
    ProfileCallCase{"ISO 639", German(), InfoOf(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME), "de"},
    ProfileCallCase{"ISO 3166", German(), InfoOf(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME), "DE"},
    ProfileCallCase{"the language's abbreviation", German(), InfoOf(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME), "DEU"},
    ProfileCallCase{"the language's own LCID is no default", German(), InfoOf(0x0407, LOCALE_SDECIMAL), "<error 87>"},
    ProfileCallCase{"the language's separators", German(), NumberOf("1234567.891"), "1.234.567,89"},
    ProfileCallCase{"the system stays English", German(), InfoOf(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME),
                    "en"},
    ProfileCallCase{"a country of its own", Swiss(), InfoOf(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), "41"},
    ProfileCallCase{"separators of its own", Swiss(), NumberOf("-1234567.895"), "-1'234'567.90"},
    ProfileCallCase{"decimal separator", Swiss(), InfoOf(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), "."},
    ProfileCallCase{"the ISO 3166 name of its country", Swiss(), InfoOf(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME),
                    "CH"},
    ProfileCallCase{"a sublanguage's country", Austrian(), InfoOf(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME), "AT"},
    ProfileCallCase{"a sublanguage's language", Austrian(), InfoOf(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME), "de"},
    ProfileCallCase{"a sublanguage's abbreviation", Austrian(), InfoOf(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME),
                    "DEA"},
    ProfileCallCase{"system language", Swiss(), Lang(GetSystemDefaultLangID), "1041"},
    ProfileCallCase{"the system's names", Swiss(), InfoOf(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO3166CTRYNAME), "JP"},
    ProfileCallCase{"the profile's separators are the user's", Swiss(), InfoOf(LOCALE_SYSTEM_DEFAULT, LOCALE_SDECIMAL),
                    "."},
    ProfileCallCase{"another locale", Swiss(), InfoOf(0x040C, LOCALE_SDECIMAL), "<error 87>"}));

// Dates and times in the locale's pictures and in pictures given.
TEST_F(LocaleProfileCalls, DatesAndTimesFollowTheirPictures)
{
    // The third field, the day of the week, is 0 for Sunday, yet Saturday is expected: the weekday
    // has to be worked out from the date.
    const SYSTEMTIME when = {2026, 12, 0, 19, 14, 5, 9, 0};   // a Saturday
    // A null picture takes the locale's own, chosen by the flag. In a picture given, quoted text
    // is copied as it stands and a doubled quote yields one quote, so ''x'' gives 'x'.
    const struct {
        DWORD flags;
        const char* picture;
        std::string expected;
    } dates[] = {
        {DATE_SHORTDATE, nullptr, "12/19/26"},
        {DATE_LONGDATE, nullptr, "Saturday, December 19 2026"},
        {0, "dddd d. MMMM yyyy", "Saturday 19. December 2026"},
        {0, "ddd dd MMM yy", "Sat 19 Dec 26"},
        {0, "d/M/y 'day' ''x''", "19/12/26 day 'x'"},
    };
    for (const auto& c : dates) {
        char narrow[64];
        ASSERT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, c.flags, &when, c.picture, narrow, sizeof narrow), 0)
            << GetLastError();
        EXPECT_EQ(c.expected, narrow);
        char16_t wide[64];
        // The converted picture is a temporary that lives to the end of the full expression, and
        // so through the call.
        ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, c.flags, &when, c.picture ? QvUtf16(c.picture).c_str() : nullptr,
                                 reinterpret_cast<LPWSTR>(wide), 64),
                  0);
        EXPECT_EQ(QvUtf16(c.expected), wide);
    }
    // A flag that drops a part drops its separator too: without seconds, "hh:mm:ss tt" gives
    // "02:05 PM". The 24-hour flag turns hh into 14 and also removes the marker, while a single t
    // gives just P.
    const struct {
        DWORD flags;
        const char* picture;
        std::string expected;
    } times[] = {
        {0, "hh:mm:ss tt", "02:05:09 PM"},
        {TIME_NOSECONDS, "hh:mm:ss tt", "02:05 PM"},
        {TIME_NOMINUTESORSECONDS, "hh:mm:ss tt", "02 PM"},
        {TIME_NOTIMEMARKER, "h:mm tt", "2:05"},
        {TIME_FORCE24HOURFORMAT, "hh:mm:ss tt", "14:05:09"},
        {0, "H'h'm t", "14h5 P"},
    };
    for (const auto& c : times) {
        char narrow[64];
        ASSERT_GT(GetTimeFormatA(LOCALE_USER_DEFAULT, c.flags, &when, c.picture, narrow, sizeof narrow), 0);
        EXPECT_EQ(c.expected, narrow) << c.flags;
        char16_t wide[64];
        ASSERT_GT(GetTimeFormatW(LOCALE_USER_DEFAULT, c.flags, &when, QvUtf16(c.picture).c_str(),
                                 reinterpret_cast<LPWSTR>(wide), 64),
                  0);
        EXPECT_EQ(QvUtf16(c.expected), wide);
    }
    char buffer[64];
    // With no buffer the call returns the size needed: 8 characters of "12/19/26" and the
    // terminator. The buffer of 8 in the next call is therefore one short.
    EXPECT_EQ(9, GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &when, nullptr, nullptr, 0)) << "the size";
    EXPECT_EQ(0, GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &when, nullptr, buffer, 8));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    // A flag that picks the locale's picture cannot be combined with a picture given.
    EXPECT_EQ(0, GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &when, "d", buffer, 64));
    EXPECT_EQ((DWORD)ERROR_INVALID_FLAGS, GetLastError());
    // The whole date is checked, even though the picture asks for nothing but the day.
    const SYSTEMTIME february30 = {2026, 2, 0, 30, 0, 0, 0, 0};
    EXPECT_EQ(0, GetDateFormatA(LOCALE_USER_DEFAULT, 0, &february30, "d", buffer, 64));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    const SYSTEMTIME late = {2026, 1, 0, 1, 24, 0, 0, 0};
    EXPECT_EQ(0, GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &late, "H", buffer, 64));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

// Numbers in a format given: digits, rounding, groups and negative orders.
TEST_F(LocaleProfileCalls, NumbersFollowTheirFormat)
{
    const struct {
        const char* value;
        // Rounding comes before grouping, so 999.995 at two digits carries into a new group, "1
        // 000,00". A value that rounds to zero loses its sign: -0.004 gives "0,00".
        UINT digits;
        UINT leadingZero;
        // 3 groups by threes and 0 not at all. 32 makes the last group three digits and those
        // before it two, so 12345678 becomes "1 23 45 678". 7 is refused.
        UINT grouping;
        // From 0 to 4: parentheses, a leading minus, a leading minus with a space, a trailing
        // minus, and a trailing minus after a space.
        UINT negativeOrder;
        std::string expected;
    } cases[] = {
        {"1234567.891", 2, 1, 3, 1, "1 234 567,89"},
        {"-12.5", 0, 1, 3, 0, "(13)"},
        {"-12.5", 1, 1, 3, 2, "- 12,5"},
        {"-12.5", 1, 1, 3, 3, "12,5-"},
        {"-12.5", 1, 1, 3, 4, "12,5 -"},
        {"0.5", 1, 0, 3, 1, ",5"},
        {"999.995", 2, 1, 3, 1, "1 000,00"},
        {"-0.004", 2, 1, 3, 1, "0,00"},
        {"12345678", 0, 1, 32, 1, "1 23 45 678"},
        {"12345678", 0, 1, 0, 1, "12345678"},
        {".25", 3, 1, 3, 1, "0,250"},
        {"abc", 2, 1, 3, 1, "<error 87>"},
        {"1.2.3", 2, 1, 3, 1, "<error 87>"},
        {"", 2, 1, 3, 1, "<error 87>"},
        {"1", 2, 1, 7, 1, "<error 87>"},
    };
    for (const auto& c : cases) {
        // Filled by position, with the decimal separator before the thousands one. The casts are
        // there because the structure's string fields are not const; the literals must not be
        // written to.
        NUMBERFMTA format = {c.digits, c.leadingZero, c.grouping, const_cast<LPSTR>(","), const_cast<LPSTR>(" "),
                             c.negativeOrder};
        EXPECT_EQ(c.expected, Number(c.value, &format)) << c.value;
    }
    // Number does not compare the W text when a format is given, so this checks it directly, with
    // separators outside ASCII to show that they pass through unchanged.
    NUMBERFMTW wide = {2, 1, 3, const_cast<LPWSTR>(u"\u066B"), const_cast<LPWSTR>(u"\u00A0"), 1};
    char16_t out[32];
    ASSERT_GT(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, u"1234.5", &wide, reinterpret_cast<LPWSTR>(out), 32), 0);
    EXPECT_EQ(std::u16string(u"1\u00A0234\u066B50"), out);
}

} // namespace
