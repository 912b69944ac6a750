// The code pages against fixtures made by Python's codecs, and the ANSI code
// page of the machine's locale profile.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/win32/CodePage.h"
#include "platform/win32/LocaleProfile.h"
#include "testing/MachineFolder.h"

namespace {

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
    return bytes;
}

// The page's bytes and the same text in UTF-16, from Python's codecs.
bool Fixture(UINT codePage, std::string& bytes, std::u16string& wide)
{
    FILE* script = ::popen(("/usr/bin/python3 " QV_CODEPAGE_FIXTURE " " + std::to_string(codePage)).c_str(), "r");
    if (!script)
        return false;
    std::string out;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, script)) > 0;)
        out.append(chunk, n);
    if (::pclose(script) != 0)
        return false;
    const size_t newline = out.find('\n');
    if (newline == std::string::npos)
        return false;
    bytes = FromHex(out.substr(0, newline));
    const std::string units = FromHex(out.substr(newline + 1));
    wide.assign(units.size() / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = (char16_t)((unsigned char)units[2 * i] | (unsigned char)units[2 * i + 1] << 8);
    return !bytes.empty();
}

class CodePageRoundTrip : public ::testing::TestWithParam<UINT> {};

TEST_P(CodePageRoundTrip, ConvertsTheFixtureBothWays)
{
    const UINT codePage = GetParam();
    std::string bytes;
    std::u16string wide;
    ASSERT_TRUE(Fixture(codePage, bytes, wide));

    const int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), (int)bytes.size(), nullptr, 0);
    ASSERT_EQ((int)wide.size(), units) << GetLastError();
    std::u16string decoded((size_t)units, u'\0');
    ASSERT_EQ(units, MultiByteToWideChar(codePage, 0, bytes.data(), (int)bytes.size(), decoded.data(), units));
    EXPECT_EQ(wide, decoded);

    BOOL usedDefault = TRUE;
    const int length = WideCharToMultiByte(codePage, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr,
                                           &usedDefault);
    ASSERT_EQ((int)bytes.size(), length);
    std::string encoded((size_t)length, '\0');
    ASSERT_EQ(length, WideCharToMultiByte(codePage, 0, wide.data(), (int)wide.size(), encoded.data(), length,
                                          nullptr, &usedDefault));
    EXPECT_EQ(bytes, encoded);
    EXPECT_FALSE(usedDefault);
    // One unit short is refused, not cut.
    EXPECT_EQ(0, MultiByteToWideChar(codePage, 0, bytes.data(), (int)bytes.size(), decoded.data(), units - 1));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
}

INSTANTIATE_TEST_SUITE_P(Pages, CodePageRoundTrip,
                         ::testing::Values(850u, 874u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u,
                                           28592u, 28595u, 932u, 936u, 949u, 950u));

// What a page lacks and bytes that are no text.
TEST(CodePages, LackingCharactersAndBrokenBytes)
{
    const char16_t text[] = u"A\u20AC\U0001F5A8\xD800Z";   // the euro, a pair, a lone surrogate
    char out[16] = {};
    BOOL usedDefault = FALSE;
    const struct {
        UINT codePage;
        const char* defaultChar;
        std::string expected;
        BOOL used;
    } cases[] = {
        {1252, nullptr, std::string("A\x80??Z", 5), TRUE},
        {1252, "#", std::string("A\x80##Z", 5), TRUE},
        {28595, nullptr, "A???Z", TRUE},
        {1251, "_", std::string("A\x88__Z", 5), TRUE},
    };
    for (const auto& c : cases) {
        const int n = WideCharToMultiByte(c.codePage, 0, text, 6, out, sizeof out, c.defaultChar, &usedDefault);
        EXPECT_EQ(c.expected, std::string(out, n > 0 ? (size_t)n : 0)) << c.codePage;
        EXPECT_EQ(c.used, usedDefault) << c.codePage;
    }
    // UTF-8 takes no default character.
    EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, text, 6, out, sizeof out, "?", nullptr));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());

    // A lead byte without its trail: a replacement, or a refusal when asked.
    char16_t wide[8] = {};
    EXPECT_EQ(2, MultiByteToWideChar(932, 0, "A\x82", 2, wide, 8));
    EXPECT_EQ(std::u16string(u"A\uFFFD"), std::u16string(wide, 2));
    EXPECT_EQ(0, MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "A\x82", 2, wide, 8));
    EXPECT_EQ((DWORD)ERROR_NO_UNICODE_TRANSLATION, GetLastError());
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "A\xC3", 2, wide, 8));
    EXPECT_EQ((DWORD)ERROR_NO_UNICODE_TRANSLATION, GetLastError());
    EXPECT_EQ(2, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "A\xEF\xBF\xBD", 4, wide, 8))
        << "U+FFFD itself is text";
    for (UINT unknown : {437u, 1200u, 65000u}) {
        EXPECT_EQ(0, MultiByteToWideChar(unknown, 0, "A", 1, wide, 8)) << unknown;
        EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    }
}

// CP_ACP follows the machine's profile; a fresh machine's is UTF-8.
TEST(CodePages, TheAnsiCodePageIsTheProfiles)
{
    const struct {
        UINT profile;
        UINT acp;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {0, CP_UTF8, "\xC3\xA9", u"\u00E9"},
        {1252, 1252, "\xE9", u"\u00E9"},
        {1250, 1250, "\x9A", u"\u0161"},
        {1251, 1251, "\xC6", u"\u0416"},
        {932, 932, "\x93\xFA", u"\u65E5"},
        {936, 936, "\xD6\xD0", u"\u4E2D"},
        {949, 949, "\xC7\xD1", u"\uD55C"},
        {950, 950, "\xA4\xA4", u"\u4E2D"},
    };
    MachineFolder machine;
    EXPECT_EQ((UINT)CP_UTF8, GetACP());
    for (const auto& c : cases) {
        QvLocaleProfile profile;
        profile.ansiCodePage = c.profile;
        ASSERT_TRUE(QvSetLocaleProfile(profile));
        EXPECT_EQ(c.acp, GetACP());
        char16_t wide[8] = {};
        const int units = MultiByteToWideChar(CP_ACP, 0, c.bytes.data(), (int)c.bytes.size(), wide, 8);
        EXPECT_EQ(c.text, std::u16string(wide, units > 0 ? (size_t)units : 0)) << c.profile;
        char narrow[8] = {};
        const int bytes = WideCharToMultiByte(CP_ACP, 0, c.text.data(), (int)c.text.size(), narrow, 8, nullptr,
                                              nullptr);
        EXPECT_EQ(c.bytes, std::string(narrow, bytes > 0 ? (size_t)bytes : 0)) << c.profile;
    }
    QvLocaleProfile other;
    other.ansiCodePage = 850;
    EXPECT_FALSE(QvSetLocaleProfile(other)) << "850 is no ANSI code page";
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

} // namespace
