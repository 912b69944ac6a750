/*
 * Checks the texts GetLocaleInfoA gives for the user default locale, and the language
 * GetUserDefaultLangID names, against the host's locale variables. The fixture pins LC_ALL to "C"
 * and clears LOCPATH before each of its tests and puts both back afterwards; a test may then
 * select another locale and read it through LocaleText. The environment belongs to the whole
 * process, so a variable changed here must be restored or later tests would see it.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/LastError.h"
#include "platform/win32/Locale.h"

#if defined(QV_SANITIZED)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace {

// glibc's newlocale keeps the list it makes of LOCPATH at every call; only
// the tests set that variable.
struct IgnoreLocalePathLeaks {
#if defined(QV_SANITIZED)
    // Allocations made by this thread between the two calls are left out of the leak report. The
    // calls are counted, so each disable needs its enable, which the destructor guarantees even
    // when a test returns early.
    IgnoreLocalePathLeaks() { __lsan_disable(); }
    ~IgnoreLocalePathLeaks() { __lsan_enable(); }
#endif
};

// A failure comes back as text with its error code, such as "<failed 1004>" for
// ERROR_INVALID_FLAGS, so a plain comparison of strings also shows why a call failed.
std::string LocaleText(LCTYPE type)
{
    char buffer[100];
    const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof(buffer));
    return length > 0 ? std::string(buffer) : "<failed " + std::to_string(GetLastError()) + ">";
}

// The locale variables of the host for one test, restored after it.
class HostLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i) {
            // The value is copied because a later setenv may invalidate the pointer. m_had tells
            // an unset variable from one that was set but empty.
            if (const char* value = std::getenv(kNames[i])) {
                m_saved[i] = value;
                m_had[i] = true;
            }
        }
        ::setenv("LC_ALL", "C", 1);
        ::unsetenv("LOCPATH");
    }
    void TearDown() override
    {
        for (int i = 0; i < 2; ++i)
            m_had[i] ? ::setenv(kNames[i], m_saved[i].c_str(), 1) : ::unsetenv(kNames[i]);
        // Set as soon as the folder exists, so a locale that failed to compile is cleared away
        // too. The error_code overload keeps a failed removal from throwing.
        if (!m_compiled.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_compiled, ignored);
        }
    }

    // Compiles a locale of the host's locale sources into a folder of the
    // test's own and selects it; false when the sources are not installed.
    bool UseCompiledLocale(const char* source)
    {
        const std::string definition = std::string("/usr/share/i18n/locales/") + source;
        if (::access(definition.c_str(), R_OK) != 0 || ::access("/usr/share/i18n/charmaps", R_OK) != 0)
            return false;
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp needs the six X at the end and replaces them in place, hence the writable
        // string. An empty TMPDIR counts as unset.
        std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvlocale-XXXXXX";
        if (!::mkdtemp(folder.data()))
            return false;
        m_compiled = folder;
        const std::string name = std::string(source) + ".UTF-8";
        // The slash in this path makes localedef write a folder there instead of adding to the
        // system's locale archive.
        const std::string output = folder + "/" + name;
        const char* argv[] = {"localedef", "-i", source, "-f", "UTF-8", output.c_str(), nullptr};
        pid_t pid;
        if (::posix_spawnp(&pid, "localedef", nullptr, nullptr, (char* const*)argv, environ) != 0)
            return false;
        int status;
        ::waitpid(pid, &status, 0);
        // The written file decides, not the exit status: localedef can report warnings through its
        // status and still have produced the locale.
        if (!std::filesystem::exists(output + "/LC_TIME"))
            return false;
        ::setenv("LOCPATH", folder.c_str(), 1);
        ::setenv("LC_ALL", name.c_str(), 1);
        // With LOCPATH at the folder and LC_ALL at the name, the C library finds for example
        // <folder>/fr_FR.UTF-8/LC_TIME.
        return true;
    }

private:
    static constexpr const char* kNames[2] = {"LC_ALL", "LOCPATH"};
    std::string m_saved[2];
    bool m_had[2] = {false, false};
    std::string m_compiled;
};

} // namespace

TEST_F(HostLocale, CLocaleGivesItsPicturesAndEnglishNames)
{
    EXPECT_EQ("MM/dd/yy", LocaleText(LOCALE_SSHORTDATE));
    EXPECT_EQ("dddd, MMMM d yyyy", LocaleText(LOCALE_SLONGDATE));
    EXPECT_EQ("HH:mm:ss", LocaleText(LOCALE_STIMEFORMAT));
    // Day names count from Monday as 1 to Sunday as 7, unlike tm_wday, where Sunday is 0. A
    // missing shift would show at either end.
    EXPECT_EQ("Monday", LocaleText(LOCALE_SDAYNAME1));
    EXPECT_EQ("Sunday", LocaleText(LOCALE_SDAYNAME7));
    EXPECT_EQ("Wed", LocaleText(LOCALE_SABBREVDAYNAME3));
    EXPECT_EQ("Sun", LocaleText(LOCALE_SABBREVDAYNAME7));
    EXPECT_EQ("January", LocaleText(LOCALE_SMONTHNAME1));
    EXPECT_EQ("December", LocaleText(LOCALE_SMONTHNAME12));
    EXPECT_EQ("May", LocaleText(LOCALE_SABBREVMONTHNAME5));
}

TEST_F(HostLocale, ALocaleThatIsNotInstalledIsTheCLocale)
{
    ::setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    // A name that cannot be loaded must give the C locale's texts, not a failure.
    EXPECT_EQ("MM/dd/yy", LocaleText(LOCALE_SSHORTDATE));
    EXPECT_EQ("Friday", LocaleText(LOCALE_SDAYNAME5));
}

TEST_F(HostLocale, SizesAndErrors)
{
    // "Monday" and its terminator.
    EXPECT_EQ(7, GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, NULL, 0));
    char buffer[8];
    // The filler shows which bytes a call wrote.
    std::memset(buffer, '#', sizeof(buffer));
    // Seven bytes are exactly enough: six letters and the terminator.
    EXPECT_EQ(7, GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, buffer, 7));
    EXPECT_STREQ("Monday", buffer);

    std::memset(buffer, '#', sizeof(buffer));
    SetLastError(0);
    // One byte short: the call must fail and leave the buffer alone, so its first byte is still
    // the filler. Clearing the error beforehand ensures that the code comes from this call.
    EXPECT_EQ(0, GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, buffer, 6));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ('#', buffer[0]);

    EXPECT_EQ(0, GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x1E, buffer, sizeof(buffer)));
    EXPECT_EQ((DWORD)ERROR_INVALID_FLAGS, GetLastError());
    // One past the last abbreviated month name is refused as an unknown type, while a locale id it
    // does not take, below, is an invalid parameter.
    EXPECT_EQ(0, GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVMONTHNAME12 + 1, buffer, sizeof(buffer)));
    EXPECT_EQ((DWORD)ERROR_INVALID_FLAGS, GetLastError());
    EXPECT_EQ(0, GetLocaleInfoA(0x0409, LOCALE_SDAYNAME1, buffer, sizeof(buffer)));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

// Needs the host's locale sources (Debian's "locales" package).
TEST_F(HostLocale, FrenchLocaleGivesItsOwnPicturesAndNames)
{
    if (!UseCompiledLocale("fr_FR"))
        GTEST_SKIP() << "the locale sources of fr_FR are not installed";
    // Lives to the end of the test body, so it covers each lookup made while LOCPATH is set.
    [[maybe_unused]] IgnoreLocalePathLeaks ignore;
    EXPECT_EQ("dd/MM/yyyy", LocaleText(LOCALE_SSHORTDATE));
    EXPECT_EQ("dddd, d MMMM yyyy", LocaleText(LOCALE_SLONGDATE));
    EXPECT_EQ("HH:mm:ss", LocaleText(LOCALE_STIMEFORMAT));
    EXPECT_EQ("lundi", LocaleText(LOCALE_SDAYNAME1));
    EXPECT_EQ("dimanche", LocaleText(LOCALE_SDAYNAME7));
    // The names arrive in UTF-8, where C3 A9 is the accented e. The escape ends at "v" because
    // that is no hex digit.
    EXPECT_EQ("f\xC3\xA9vrier", LocaleText(LOCALE_SMONTHNAME2));
    EXPECT_EQ("f\xC3\xA9vr.", LocaleText(LOCALE_SABBREVMONTHNAME2));
}

TEST_F(HostLocale, UsLocaleGivesATwelveHourClock)
{
    if (!UseCompiledLocale("en_US"))
        GTEST_SKIP() << "the locale sources of en_US are not installed";
    [[maybe_unused]] IgnoreLocalePathLeaks ignore;
    EXPECT_EQ("MM/dd/yyyy", LocaleText(LOCALE_SSHORTDATE));
    // Lower-case hh with tt is the twelve-hour clock with its AM/PM mark; the French case has HH
    // and no mark.
    EXPECT_EQ("hh:mm:ss tt", LocaleText(LOCALE_STIMEFORMAT));
}

// The locale variables against the language the user default locale names.
struct LangIdCase {
    // In the three variables null means unset, while "" means set but empty.
    const char* lcAll;
    const char* lcTime;
    const char* lang;
    LANGID expected;
};

class UserDefaultLangId : public ::testing::TestWithParam<LangIdCase> {};

TEST_P(UserDefaultLangId, IsTheLanguageOfTheFirstLocaleVariableSet)
{
    static const char* const kNames[] = {"LC_ALL", "LC_TIME", "LANG"};
    std::string saved[3];
    bool had[3] = {};
    for (int i = 0; i < 3; ++i)
        if (const char* value = std::getenv(kNames[i])) {
            saved[i] = value;
            had[i] = true;
        }
    const LangIdCase& c = GetParam();
    // Same order as kNames, since one index serves both arrays.
    const char* const values[] = {c.lcAll, c.lcTime, c.lang};
    for (int i = 0; i < 3; ++i)
        values[i] ? ::setenv(kNames[i], values[i], 1) : ::unsetenv(kNames[i]);
    // Read while the case's variables are in force; they are restored before the check, so a
    // mismatch leaves nothing behind.
    const LANGID language = GetUserDefaultLangID();
    for (int i = 0; i < 3; ++i)
        had[i] ? ::setenv(kNames[i], saved[i].c_str(), 1) : ::unsetenv(kNames[i]);
    EXPECT_EQ(c.expected, language);
}

// LC_ALL goes before LC_TIME and LC_TIME before LANG, and an empty value is passed over: with "",
// "es_ES@euro" and "fr_FR" the Spanish 0x040a wins. "C" does count as set, so it hides the French
// LANG and gives 0x0409, as do no variables at all and the Japanese locale. A bare "it" is enough
// for 0x0410.
INSTANTIATE_TEST_SUITE_P(Cases, UserDefaultLangId, ::testing::Values(
    LangIdCase{nullptr, nullptr, nullptr, 0x0409},
    LangIdCase{"C", nullptr, "fr_FR.UTF-8", 0x0409},
    LangIdCase{nullptr, nullptr, "fr_FR.UTF-8", 0x040c},
    LangIdCase{"", "es_ES@euro", "fr_FR", 0x040a},
    LangIdCase{"it", nullptr, nullptr, 0x0410},
    LangIdCase{nullptr, nullptr, "ja_JP.UTF-8", 0x0409}));
