// GetPrivateProfileString and GetProfileString as installers and drivers use
// them: values, lists, defaults, cuts, encodings and the locale's "intl".
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Profile.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"

namespace {

// Most lines set a trap for the parser: blanks around a value, quotes, a line without "=", a
// comment that looks like a key, a second section differing only in case, and blanks inside the
// brackets. The literal is split after \xBC because the following "c" is a hex digit and would be
// read as part of the escape.
const char kIni[] = "; a comment\r\n"
                    "[Printers]\r\n"
                    "  Name = Dr\xC3\xBC" "cker \xE2\x82\xAC  \r\n"
                    "Quoted = \"  spaced  \"\r\n"
                    "Single='x'\r\n"
                    "Empty=\r\n"
                    "NoEquals\r\n"
                    ";Hidden=1\r\n"
                    "[printers]\r\n"
                    "Name=second\r\n"
                    "[ Other ]\r\n"
                    "Key=1\r\n";

// The size is what the call is told, the result what it must return, which leaves out the closing
// terminator. The text is longer than the result by one terminator, or by two where a list is cut
// or empty.
struct ProfileCase {
    const char* label;
    const char* section;
    const char* key;
    const char* defaultValue;
    DWORD size;
    DWORD result;
    std::string text;    // what the buffer holds, terminators included
};

// Lets a failing case print its label instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const ProfileCase& c)
{
    return out << c.label;
}

class PrivateProfile : public ::testing::TestWithParam<ProfileCase>
{
protected:
    // Binary mode keeps the bytes and line ends of kIni exactly as written.
    void SetUp() override { std::ofstream(m_machine.Host("C:\\Windows\\qvtest.ini"), std::ios::binary) << kIni; }
    MachineFolder m_machine;
};

TEST_P(PrivateProfile, GivesTheValueOrListCutToTheBuffer)
{
    const ProfileCase& c = GetParam();
    char buffer[128];
    // The filler makes a write past the given size visible. The buffer's 128 bytes exceed the
    // largest size used, 64, so the check of buffer[c.size] stays inside it.
    std::memset(buffer, '#', sizeof buffer);
    // Named without a folder: the Windows folder's.
    EXPECT_EQ(c.result, GetPrivateProfileStringA(c.section, c.key, c.defaultValue, buffer, c.size, "qvtest.ini"));
    // Compared by length, since a list holds terminators in its middle and a comparison as a C
    // string would stop at the first.
    EXPECT_EQ(c.text, std::string(buffer, c.text.size()));
    EXPECT_EQ('#', buffer[c.size]) << "nothing past the buffer";
}

// Lengths are in bytes: the name has 12, with two for the u umlaut and three for the euro sign.
// Cut to a buffer of 4 it keeps 3 bytes and so ends inside the umlaut. The section list counts 9 +
// 9 + 6 = 24 with each name's terminator, and one more closes it. A cut list returns the size less
// 2: of 12 bytes, 10 hold "Printers", its terminator and "p", and two terminators follow.
INSTANTIATE_TEST_SUITE_P(Cases, PrivateProfile, ::testing::Values(
    ProfileCase{"value, blanks around it gone", "Printers", "Name", "d", 64, 12,
                std::string("Dr\xC3\xBC" "cker \xE2\x82\xAC\0", 13)},
    ProfileCase{"names without regard to case, the first section", "PRINTERS", "name", "d", 64, 12,
                std::string("Dr\xC3\xBC" "cker \xE2\x82\xAC\0", 13)},
    ProfileCase{"double quotes go, blanks inside stay", "Printers", "Quoted", nullptr, 64, 10,
                std::string("  spaced  \0", 11)},
    ProfileCase{"single quotes go", "Printers", "Single", nullptr, 64, 1, std::string("x\0", 2)},
    ProfileCase{"an empty value is no default", "Printers", "Empty", "d", 64, 0, std::string("\0", 1)},
    ProfileCase{"a line without = is no key", "Printers", "NoEquals", "d", 64, 1, std::string("d\0", 2)},
    ProfileCase{"a comment is no key", "Printers", "Hidden", "d", 64, 1, std::string("d\0", 2)},
    ProfileCase{"the default without its trailing blanks", "Printers", "Missing", "def  ", 64, 3,
                std::string("def\0", 4)},
    ProfileCase{"no default is empty", "Nowhere", "Name", nullptr, 64, 0, std::string("\0", 1)},
    ProfileCase{"a section's name is trimmed", "Other", "Key", nullptr, 64, 1, std::string("1\0", 2)},
    ProfileCase{"a value cut to the buffer", "Printers", "Name", nullptr, 4, 3, std::string("Dr\xC3\0", 4)},
    ProfileCase{"a default cut to the buffer", "Printers", "Missing", "default", 3, 2, std::string("de\0", 3)},
    ProfileCase{"the sections", nullptr, nullptr, "d", 64, 24, std::string("Printers\0printers\0Other\0\0", 25)},
    ProfileCase{"the sections cut, two terminators", nullptr, nullptr, nullptr, 12, 10,
                std::string("Printers\0p\0\0", 12)},
    ProfileCase{"the keys of the first section", "printers", nullptr, nullptr, 64, 25,
                std::string("Name\0Quoted\0Single\0Empty\0\0", 26)},
    ProfileCase{"the keys of no section", "Nowhere", nullptr, "d", 64, 0, std::string("\0\0", 2)}));

// The same file in each encoding, through both forms.
TEST(PrivateProfiles, EachEncodingReadsTheSameThroughBothForms)
{
    MachineFolder machine;
    const std::string text = "[S]\nName=Dr\xC3\xBC" "cker \xE2\x82\xAC\n";
    const std::u16string wideText = QvUtf16(text);
    std::string utf16 = "\xFF\xFE";
    // Writes each unit with its low byte first, matching the mark FF FE: the euro sign U+20AC
    // becomes AC 20.
    for (char16_t unit : wideText)
        utf16 += std::string{(char)(unit & 0xFF), (char)(unit >> 8)};
    // The two marked files are read under code page 1252 to show that a byte order mark outranks
    // the code page. Only the last file is really in 1252, where FC is the u umlaut and 80 the
    // euro sign.
    const struct {
        const char* label;
        UINT ansiCodePage;
        std::string bytes;
    } cases[] = {
        {"UTF-8 as the ANSI code page", 0, text},
        {"UTF-8 marked", 1252, "\xEF\xBB\xBF" + text},
        {"UTF-16LE", 1252, utf16},
        {"code page 1252", 1252, "[S]\nName=Dr\xFC" "cker \x80\n"},
    };
    const std::string path = machine.Dir() + "/p.ini";
    const std::string windowsPath = QvWindowsPath(path);
    for (const auto& c : cases) {
        QvLocaleProfile profile;
        profile.ansiCodePage = c.ansiCodePage;
        // Has to be set before the reads below, as the code page decides how an unmarked file is
        // decoded.
        ASSERT_TRUE(QvSetLocaleProfile(profile));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        char narrow[32];
        // The A form returns UTF-8 whatever the file's encoding, so the count is 12 bytes in all
        // four cases.
        EXPECT_EQ(12u, GetPrivateProfileStringA("S", "Name", "", narrow, sizeof narrow, windowsPath.c_str()))
            << c.label;
        EXPECT_STREQ("Dr\xC3\xBC" "cker \xE2\x82\xAC", narrow) << c.label;
        char16_t wide[32];
        // The same name has 9 UTF-16 units, as the umlaut and the euro sign take one each. Section
        // and key are spelled in another case than in the file.
        EXPECT_EQ(9u, GetPrivateProfileStringW(u"s", u"NAME", u"", reinterpret_cast<LPWSTR>(wide), 32,
                                               QvUtf16(windowsPath).c_str()))
            << c.label;
        EXPECT_EQ(std::u16string(u"Dr\u00FCcker \u20AC"), wide) << c.label;
        // Cut in UTF-16 units.
        EXPECT_EQ(3u, GetPrivateProfileStringW(u"S", u"Name", u"", reinterpret_cast<LPWSTR>(wide), 4,
                                               QvUtf16(windowsPath).c_str()));
        // Three units keep the umlaut whole, where three bytes of the narrow form would split it.
        EXPECT_EQ(std::u16string(u"Dr\u00FC"), wide);
    }
}

TEST(PrivateProfiles, AMissingFileGivesTheDefaultAndALongLineIsCut)
{
    MachineFolder machine;
    char buffer[16];
    // Cleared so that ERROR_FILE_NOT_FOUND below must come from this call, which sets it even
    // though it returns the default.
    SetLastError(0);
    EXPECT_EQ(3u, GetPrivateProfileStringA("S", "K", "def", buffer, sizeof buffer, "C:\\nowhere\\missing.ini"));
    EXPECT_STREQ("def", buffer);
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    // A buffer of size 0 has no room even for a terminator, so nothing is copied and the count is
    // 0.
    EXPECT_EQ(0u, GetPrivateProfileStringA("S", "K", "def", buffer, 0, "missing.ini"));

    // A line counts up to its 65536th byte; the next line is read as ever.
    std::ofstream(machine.Host("C:\\Windows\\long.ini"), std::ios::binary)
        << "[S]\nLong=" << std::string(70000, 'x') << "\nAfter=1\n";
    // Larger than the longest value that can come back, so the cut comes from the line limit and
    // not from this buffer.
    std::string value(70000, '\0');
    // "Long=" takes 5 of the 65536 bytes, which leaves 65531 for the value.
    EXPECT_EQ(65536u - 5, GetPrivateProfileStringA("S", "Long", "", value.data(), (DWORD)value.size(), "long.ini"));
    // The line's remaining bytes are skipped and not taken for a line of their own, so the next
    // key is still found.
    EXPECT_EQ(1u, GetPrivateProfileStringA("S", "After", "", buffer, sizeof buffer, "long.ini"));
}

// "intl" of win.ini is the locale profile; other sections are the file's.
TEST(Profiles, IntlIsTheLocaleProfileAndTheRestIsWinIni)
{
    MachineFolder machine;
    ::setenv("LC_ALL", "C", 1);
    // The profile sets a point as decimal separator although language 0x0407 would give a comma,
    // so the expected "." shows that the profile's own value wins. The short date is not set here
    // and comes out in the form of the C locale.
    QvLocaleProfile profile;
    profile.userLanguage = 0x0407;
    profile.country = 41;
    profile.decimal = ".";
    profile.thousand = "'";
    ASSERT_TRUE(QvSetLocaleProfile(profile));
    // The file has no "intl" section, so the answers for "intl" cannot come from it.
    std::ofstream(machine.Host("C:\\Windows\\win.ini")) << "[windows]\nDevice=QV Printer,winspool,QV1:\n";
    const struct {
        const char* section;
        const char* key;
        std::string text;
    } cases[] = {
        {"intl", "iCountry", "41"},
        {"INTL", "sLanguage", "DEU"},
        {"intl", "sDecimal", "."},
        {"intl", "sThousand", "'"},
        {"intl", "sShortDate", "MM/dd/yy"},
        {"intl", "sNothing", "default"},
        {"windows", "device", "QV Printer,winspool,QV1:"},
        {"windows", "Nothing", "default"},
    };
    // Each entry is asked for in both forms, which must agree, also on the default for an unknown
    // key.
    for (const auto& c : cases) {
        char narrow[64];
        GetProfileStringA(c.section, c.key, "default", narrow, sizeof narrow);
        EXPECT_EQ(c.text, narrow) << c.section << "/" << c.key;
        char16_t wide[64];
        GetProfileStringW(QvUtf16(c.section).c_str(), QvUtf16(c.key).c_str(), u"default",
                          reinterpret_cast<LPWSTR>(wide), 64);
        EXPECT_EQ(QvUtf16(c.text), wide) << c.section << "/" << c.key;
    }
    char keys[256];
    // A null key lists the key names. The first three with their terminators take 9 + 10 + 9 = 28
    // bytes; the list goes on after them, so only this start is compared.
    const DWORD n = GetProfileStringA("intl", nullptr, "", keys, sizeof keys);
    EXPECT_EQ(std::string("iCountry\0sLanguage\0sDecimal\0", 28), std::string(keys, 28));
    // The returned count leaves out the list's closing terminator, so that is the byte at index n.
    EXPECT_EQ('\0', keys[n]);
    ::unsetenv("LC_ALL");
}

// The number separators of "intl" follow the user's locale, or the
// separators the locale profile sets, whole characters in both forms.
TEST(Profiles, IntlSeparatorsAreTheLocalesOrTheProfilesOwn)
{
    MachineFolder machine;
    ::setenv("LC_ALL", "C", 1);
    const struct {
        const char* name;
        LANGID language;
        // Left empty, a separator comes from the language; once set, it replaces the language's
        // own.
        std::optional<std::string> decimal, thousand;
        UINT ansiCodePage;
        const char* key;
        std::string narrow;   // UTF-8, as every A form gives
        std::u16string wide;
    } cases[] = {
        {"English decimal", 0, {}, {}, 0, "sDecimal", ".", u"."},
        {"English thousands", 0, {}, {}, 0, "sThousand", ",", u","},
        {"German decimal", 0x0407, {}, {}, 0, "sDecimal", ",", u","},
        {"German thousands", 0x0407, {}, {}, 0, "sThousand", ".", u"."},
        {"a comma set", 0, ",", {}, 0, "sDecimal", ",", u","},
        {"a point set", 0x0407, {}, ".", 0, "sThousand", ".", u"."},
        {"a no-break space in UTF-8", 0, {}, "\xC2\xA0", 0, "sThousand", "\xC2\xA0", u"\u00A0"},
        {"a no-break space stays UTF-8 under code page 1252", 0, {}, "\xC2\xA0", 1252, "sThousand", "\xC2\xA0",
         u"\u00A0"},
        {"a missing key", 0x0407, ",", ".", 0, "sNoSuchKey", "default", u"default"},
    };
    for (const auto& c : cases) {
        QvLocaleProfile profile;
        // Language 0 leaves the choice to the user's locale, which LC_ALL pins to C, so the
        // English rows do not depend on the host's settings.
        profile.userLanguage = c.language;
        profile.decimal = c.decimal;
        profile.thousand = c.thousand;
        profile.ansiCodePage = c.ansiCodePage;
        ASSERT_TRUE(QvSetLocaleProfile(profile)) << c.name;
        char narrow[16] = "";
        const DWORD copied = GetProfileStringA("intl", c.key, "default", narrow, sizeof narrow);
        EXPECT_EQ(c.narrow, narrow) << c.name;
        // The count is in bytes without the terminator: 2 for the no-break space, which is one
        // unit in the wide form, and 7 for "default".
        EXPECT_EQ(c.narrow.size(), copied) << c.name;
        char16_t wide[16] = u"";
        GetProfileStringW(u"intl", QvUtf16(c.key).c_str(), u"default", reinterpret_cast<LPWSTR>(wide), 16);
        // The wide result must be the same character under either code page, so the set separator
        // is not taken apart into 1252 bytes.
        EXPECT_EQ(c.wide, wide) << c.name;
    }
    ::unsetenv("LC_ALL");
}

} // namespace
