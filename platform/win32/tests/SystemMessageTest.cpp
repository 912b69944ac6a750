#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Module.h"
#include "platform/win32/SystemMessage.h"

namespace {

const DWORD kUserDefault = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);

// The text FormatMessageA allocates for an id, as the callers ask for it; the
// last error when there is none.
struct Lookup {
    DWORD length = 0;
    std::string text;
    DWORD error = 0;
};

Lookup Ask(DWORD flags, LPCVOID source, DWORD id, DWORD language = kUserDefault)
{
    Lookup result;
    LPSTR text = nullptr;
    SetLastError(0);
    result.length = FormatMessageA(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, source, id,
                                   language, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    result.error = GetLastError();
    if (text) {
        result.text = text;
        LocalFree(text);
    }
    return result;
}

Lookup AskSystem(DWORD id, DWORD language = kUserDefault)
{
    return Ask(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, id, language);
}

// FormatMessageA over a definition with a va_list of the arguments.
std::string FormatV(DWORD flags, const char* definition, ...)
{
    va_list args;
    va_start(args, definition);
    char buffer[256] = {};
    DWORD length = FormatMessageA(flags | FORMAT_MESSAGE_FROM_STRING, definition, 0, 0, buffer, sizeof buffer, &args);
    va_end(args);
    return length ? std::string(buffer, length) : "<failed " + std::to_string(GetLastError()) + ">";
}

// The numeric codes a platform header defines, as "#define NAME 123L".
std::vector<std::pair<std::string, DWORD>> CodesOf(const char* header)
{
    std::vector<std::pair<std::string, DWORD>> codes;
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../.." / header);
    std::regex define(R"(^#define (\w+) (\d+)L\s*$)");
    std::smatch match;
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, match, define))
            codes.emplace_back(match[1], DWORD(std::stoul(match[2])));
    return codes;
}

} // namespace

// The exact texts callers print, CR LF included, across the code ranges.
struct SystemTextCase {
    DWORD code;
    const char* text;
};

class SystemMessageText : public ::testing::TestWithParam<SystemTextCase> {};

TEST_P(SystemMessageText, IsTheEnglishTextWithItsLineEnd)
{
    Lookup found = AskSystem(GetParam().code);
    EXPECT_EQ(GetParam().text, found.text);
    EXPECT_EQ(std::string(GetParam().text).size(), found.length);
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemMessageText, ::testing::Values(
    SystemTextCase{0, "The operation completed successfully.\r\n"},
    SystemTextCase{2, "The system cannot find the file specified.\r\n"},
    SystemTextCase{5, "Access is denied.\r\n"},
    SystemTextCase{87, "The parameter is incorrect.\r\n"},
    SystemTextCase{122, "The data area passed to a system call is too small.\r\n"},
    SystemTextCase{193, "%1 is not a valid Win32 application.\r\n"},
    SystemTextCase{234, "More data is available.\r\n"},
    SystemTextCase{259, "No more data is available.\r\n"},
    SystemTextCase{1018, "Illegal operation attempted on a registry key that has been marked for deletion.\r\n"},
    SystemTextCase{10035, "A non-blocking socket operation could not be completed immediately.\r\n"},
    SystemTextCase{10061, "No connection could be made because the target machine actively refused it.\r\n"},
    SystemTextCase{11001, "No such host is known.\r\n"}));

TEST(SystemMessageTable, HasATextForEveryCodeTheHeadersDefine)
{
    // The system's code prints the text of any code it tests or reports.
    auto codes = CodesOf("win32/WinError.h");
    const auto socketCodes = std::count_if(codes.begin(), codes.end(),
                                           [](const auto& code) { return code.first.rfind("WSA", 0) == 0; });
    ASSERT_GT(codes.size() - socketCodes, 150u);
    ASSERT_GT(socketCodes, 50);
    const auto socketHeaderCodes = CodesOf("winsock/WinSock.h");
    codes.insert(codes.end(), socketHeaderCodes.begin(), socketHeaderCodes.end());
    for (const auto& [name, code] : codes) {
        Lookup found = AskSystem(code);
        EXPECT_NE(0u, found.length) << name;
        EXPECT_TRUE(found.text.size() > 3 && found.text.compare(found.text.size() - 3, 3, ".\r\n") == 0)
            << name << ": " << found.text;
    }
}

TEST(SystemMessageTable, CodesWithoutTextFailWith317)
{
    for (DWORD code : {DWORD(12345678), DWORD(35), DWORD(12002)}) {
        Lookup found = AskSystem(code);
        EXPECT_EQ(0u, found.length) << code;
        EXPECT_EQ(DWORD(ERROR_MR_MID_NOT_FOUND), found.error) << code;
        EXPECT_EQ("", found.text) << code;
    }
}

struct LanguageCase {
    DWORD language;
    DWORD error; // 0 when the English text comes back
};

class SystemMessageLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(SystemMessageLanguage, OnlyEnglishExists)
{
    Lookup found = AskSystem(ERROR_ACCESS_DENIED, GetParam().language);
    if (GetParam().error) {
        EXPECT_EQ(0u, found.length);
        EXPECT_EQ(GetParam().error, found.error);
    } else {
        EXPECT_EQ("Access is denied.\r\n", found.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemMessageLanguage, ::testing::Values(
    LanguageCase{0, 0},
    LanguageCase{MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), 0},
    LanguageCase{0x0409, 0},       // US English
    LanguageCase{0x0407, 1815},   // German
    LanguageCase{0x040C, 1815})); // French

TEST(SystemMessageBuffer, CallerBufferMustHoldTheTextAndItsNul)
{
    const std::string expected = "Access is denied.\r\n";
    std::vector<char> buffer(expected.size() + 1, 'x');
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 5, 0,
                                  buffer.data(), DWORD(buffer.size()), nullptr);
    EXPECT_EQ(expected.size(), length);
    EXPECT_EQ(expected, buffer.data());

    SetLastError(0);
    length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 5, 0, buffer.data(),
                            DWORD(expected.size()), nullptr);
    EXPECT_EQ(0u, length);
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
}

TEST(SystemMessageBuffer, AllocatedBufferHasAtLeastTheAskedSize)
{
    LPSTR text = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                      | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, 5, 0, reinterpret_cast<LPSTR>(&text), 200, nullptr);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(19u, length);
    text[199] = '\0'; // the whole minimum size is the caller's
    EXPECT_STREQ("Access is denied.\r\n", text);
    EXPECT_EQ(nullptr, LocalFree(text));
}

TEST(SystemMessageModule, WinInetTextsComeOnlyFromTheLoadedWinInetModule)
{
    EXPECT_EQ(DWORD(ERROR_MR_MID_NOT_FOUND), Ask(FORMAT_MESSAGE_FROM_HMODULE, nullptr, 12002).error);

    HMODULE wininet = LoadLibraryA("wininet.dll");
    ASSERT_NE(nullptr, wininet);
    EXPECT_EQ("The request has timed out.\r\n", Ask(FORMAT_MESSAGE_FROM_HMODULE, wininet, 12002).text);
    EXPECT_EQ(DWORD(ERROR_MR_MID_NOT_FOUND), AskSystem(12002).error);
    // A module without the code's text leaves it to the system's table when
    // both are asked.
    EXPECT_EQ(DWORD(ERROR_MR_MID_NOT_FOUND), Ask(FORMAT_MESSAGE_FROM_HMODULE, wininet, 2).error);
    EXPECT_EQ("The system cannot find the file specified.\r\n",
              Ask(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM, wininet, 2).text);
    EXPECT_TRUE(FreeLibrary(wininet));

    EXPECT_EQ(DWORD(ERROR_MR_MID_NOT_FOUND), Ask(FORMAT_MESSAGE_FROM_HMODULE, wininet, 12002).error);
}

// Insert sequences and escapes of a definition, with an argument array.
struct InsertCase {
    const char* definition;
    DWORD flags;
    std::vector<DWORD_PTR> arguments;
    const char* expected; // NULL: the call fails with ERROR_INVALID_PARAMETER
};

class SystemMessageInserts : public ::testing::TestWithParam<InsertCase> {};

TEST_P(SystemMessageInserts, ExpandAsDocumented)
{
    const InsertCase& c = GetParam();
    char buffer[128] = {};
    SetLastError(0);
    DWORD length = FormatMessageA(c.flags | FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, c.definition, 0,
                                  0, buffer, sizeof buffer,
                                  c.arguments.empty() ? nullptr : (va_list*)c.arguments.data());
    if (!c.expected) {
        EXPECT_EQ(0u, length);
        EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
        return;
    }
    EXPECT_EQ(c.expected, std::string(buffer, length));
}

DWORD_PTR Text(const char* text)
{
    return reinterpret_cast<DWORD_PTR>(text);
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemMessageInserts, ::testing::Values(
    InsertCase{"%1 is not a valid Win32 application.%n", FORMAT_MESSAGE_IGNORE_INSERTS, {},
               "%1 is not a valid Win32 application.\r\n"},
    InsertCase{"%1!d! of %2!s! left", FORMAT_MESSAGE_IGNORE_INSERTS, {}, "%1!d! of %2!s! left"},
    InsertCase{"%2 %1 %2", 0, {Text("a"), Text("b")}, "b a b"},
    InsertCase{"%1!d! files, %2!08lX!h", 0, {DWORD_PTR(-3), 0xBEEF}, "-3 files, 0000BEEFh"},
    InsertCase{"[%1!-4s!][%1!4s!][%1!.1s!]", 0, {Text("ab")}, "[ab  ][  ab][a]"},
    InsertCase{"%10 is ten", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, Text("X")}, "X is ten"},
    InsertCase{"100%% done%. %!%t|%r", 0, {}, "100% done. !\t|\r"},
    InsertCase{"kept%0 not kept", 0, {}, "kept"},
    InsertCase{"one\r\ntwo%nthree", FORMAT_MESSAGE_MAX_WIDTH_MASK, {}, "one two\r\nthree"},
    InsertCase{"aaa bbb ccc dddddddddd e", 7, {}, "aaa bbb\r\nccc\r\ndddddddddd\r\ne"},
    InsertCase{"%1 without arguments", 0, {}, nullptr},
    InsertCase{"%1!*s!", 0, {4, Text("x")}, nullptr},
    InsertCase{"%1!f!", 0, {1}, nullptr}));

TEST(SystemMessageInserts, VaListArgumentsFollowTheirConversions)
{
    EXPECT_EQ("-7 x 1099511627776 y", FormatV(0, "%1!d! %2 %3!I64u! %4!c!", -7, "x", 1LL << 40, 'y'));
    EXPECT_EQ("second first", FormatV(0, "%2 %1", "first", "second"));
}

TEST(SystemMessageInserts, MaxWidthMaskTurnsTheLineEndIntoABlank)
{
    char buffer[128] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS
                                      | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                  nullptr, 2, 0, buffer, sizeof buffer, nullptr);
    EXPECT_EQ("The system cannot find the file specified. ", std::string(buffer, length));
}

TEST(LocalMemory, ZeroInitAndFixedBlocksOnly)
{
    auto* block = static_cast<unsigned char*>(LocalAlloc(LPTR, 64));
    ASSERT_NE(nullptr, block);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(0, block[i]);
    EXPECT_EQ(nullptr, LocalFree(block));
    EXPECT_EQ(nullptr, LocalFree(nullptr));

    SetLastError(0);
    EXPECT_EQ(nullptr, LocalAlloc(0x0002, 16)); // movable blocks do not exist here
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}
