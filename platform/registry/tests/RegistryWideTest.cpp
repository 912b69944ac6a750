// The W forms of the registry against their A twins: the same keys and
// values, names counted in UTF-16 characters and string data in UTF-16
// bytes, with texts outside ASCII and outside the BMP.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"

namespace {

// "Drücker" and U+1F5A8 (a surrogate pair): 8 bytes and 7 units, then 4 bytes and 2 units.
const char kName[] = "Dr\xC3\xBC" "cker\xF0\x9F\x96\xA8";
// Nine UTF-16 units, 18 bytes without the terminator, against the 12 bytes of kName. The gap
// between 9 and 12 shows whether a length was counted in characters or in UTF-8 bytes.
const char16_t kWideName[] = u"Dr\u00FCcker\U0001F5A8";

// Gives the bytes of a text in the machine's own byte order, the form in which the W functions
// take and return string data. Without the terminator flag the result ends at the last unit, which
// lets a case store a string that is not terminated.
std::vector<BYTE> WideBytes(const std::u16string& text, bool terminator = true)
{
    // The vector starts as zeros and the copy covers just the text, so the two bytes left over are
    // the terminator.
    std::vector<BYTE> out((text.size() + (terminator ? 1 : 0)) * 2, 0);
    std::memcpy(out.data(), text.data(), text.size() * 2);
    return out;
}

// gtest builds a new fixture for each test, so the tests share no keys. The members outlive
// TearDown, so m_key is closed while m_machine still exists.
class RegistryWide : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The parent key has the non-ASCII name as well, so both the path and the names below it
        // go through the conversion.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, (u"Software\\" + std::u16string(kWideName)).c_str(),
                                                 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr));
    }
    void TearDown() override { RegCloseKey(m_key); }

    MachineFolder m_machine;
    HKEY m_key = nullptr;
};

TEST_F(RegistryWide, KeysMadeByOneFormOpenByTheOther)
{
    HKEY narrow = nullptr;
    // The path says SOFTWARE where SetUp wrote Software, so this open also needs key names to
    // match without regard to case.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (std::string("SOFTWARE\\") + kName).c_str(), 0,
                                           KEY_READ, &narrow));
    RegCloseKey(narrow);
    HKEY child = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(m_key, kName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child,
                                             &disposition));
    RegCloseKey(child);
    // The child was made through the A form just above. The W form must find that same key, which
    // the disposition tells: a second key under a differently converted name would be reported as
    // created.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(m_key, kWideName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child,
                                             &disposition));
    EXPECT_EQ((DWORD)REG_OPENED_EXISTING_KEY, disposition);
    RegCloseKey(child);

    // The name in characters: 10 with its terminator; a buffer of 10 holds it.
    const struct {
        // The count goes in with room for the terminator and comes back without it on success, but
        // with it on ERROR_MORE_DATA. With 9 the characters alone would fit and the terminator
        // would not, so the call fails and asks for 10.
        DWORD cch;
        LONG result;
        DWORD cchAfter;
    } cases[] = {{64, ERROR_SUCCESS, 9}, {10, ERROR_SUCCESS, 9}, {9, ERROR_MORE_DATA, 10}, {1, ERROR_MORE_DATA, 10}};
    for (const auto& c : cases) {
        char16_t name[64];
        // A known filler makes a partial write visible after a failed call and a missing
        // terminator visible after a successful one.
        std::fill(std::begin(name), std::end(name), u'#');
        DWORD cch = c.cch;
        EXPECT_EQ(c.result, RegEnumKeyExW(m_key, 0, reinterpret_cast<LPWSTR>(name), &cch, nullptr, nullptr, nullptr,
                                          nullptr))
            << c.cch;
        EXPECT_EQ(c.cchAfter, cch) << c.cch;
        if (c.result == ERROR_SUCCESS) {
            // The array is compared as a terminated string, so a result without its terminator
            // would run on into the filler and differ.
            EXPECT_EQ(std::u16string(kWideName), name);
        } else {
            EXPECT_EQ(u'#', name[0]) << "nothing written";
        }
    }
    DWORD subKeys = 0, longest = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, &subKeys, &longest, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(1u, subKeys);
    EXPECT_EQ(9u, longest) << "characters, not bytes";
    // Deleted by the wide name and looked up by the narrow one: the key must be gone for both
    // forms.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(m_key, kWideName));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(m_key, kName, 0, KEY_READ, &child));
}

// A value written by one form, read by each: type, size and bytes.
struct ValueCase {
    const char* label;
    DWORD type;
    bool writtenWide;
    // In the encoding of the form that writes it, UTF-8 bytes for A and UTF-16 bytes for W; the
    // two fields below are what each form must read back, whichever one wrote.
    std::vector<BYTE> written;
    std::vector<BYTE> readNarrow;
    std::vector<BYTE> readWide;
};

// gtest prints a parameter through this operator, so a failing case shows its label instead of a
// dump of the structure's bytes.
std::ostream& operator<<(std::ostream& out, const ValueCase& c)
{
    return out << c.label;
}

// Takes a length because the texts hold zero bytes, and so that the literal's own terminator can
// be counted in or left out.
std::vector<BYTE> Narrow(const char* text, size_t n)
{
    return std::vector<BYTE>(text, text + n);
}

class RegistryWideValue : public RegistryWide, public ::testing::WithParamInterface<ValueCase> {};

// Writes one value through the form the case names, then checks it through the A query, the W
// query, the W enumeration and the key's totals, and at last deletes it through W and looks for it
// through A.
TEST_P(RegistryWideValue, ReadsTheSameThroughBothForms)
{
    const ValueCase& c = GetParam();
    LONG written = c.writtenWide
        ? RegSetValueExW(m_key, kWideName, 0, c.type, c.written.data(), (DWORD)c.written.size())
        : RegSetValueExA(m_key, kName, 0, c.type, c.written.data(), (DWORD)c.written.size());
    ASSERT_EQ(ERROR_SUCCESS, written);

    DWORD type = 0, size = 0;
    // Without a buffer the query just reports the size, which then sizes the vector for the second
    // read.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(m_key, kName, nullptr, &type, nullptr, &size));
    EXPECT_EQ(c.type, type);
    std::vector<BYTE> narrow(size);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(m_key, kName, nullptr, nullptr, narrow.data(), &size));
    EXPECT_EQ(c.readNarrow, narrow);

    // Size only, one byte short (left alone), exact.
    size = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_key, kWideName, nullptr, &type, nullptr, &size));
    EXPECT_EQ(c.readWide.size(), size);
    EXPECT_EQ(c.type, type);
    // Four bytes more than the value needs, filled with 0xEE. For the 20 bytes of kWideSz the
    // buffer has 24, and wide[20] must still be 0xEE after the exact read.
    std::vector<BYTE> wide(c.readWide.size() + 4, 0xEE);
    // The empty case is left out because 0 - 1 would wrap to the largest DWORD and no longer
    // describe a short buffer.
    if (!c.readWide.empty()) {
        size = (DWORD)c.readWide.size() - 1;
        EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExW(m_key, kWideName, nullptr, nullptr, wide.data(), &size));
        EXPECT_EQ(c.readWide.size(), size);
        EXPECT_EQ(0xEE, wide[0]) << "a short buffer is left alone";
    }
    size = (DWORD)c.readWide.size();
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_key, kWideName, nullptr, nullptr, wide.data(), &size));
    EXPECT_EQ(c.readWide, std::vector<BYTE>(wide.begin(), wide.begin() + size));
    EXPECT_EQ(0xEE, wide[size]);

    // Enumerated: the name in characters, the data as the query gives it.
    char16_t name[16];
    DWORD cch = 16;
    // The whole buffer is offered here, guard bytes included, so the size that comes back must be
    // the value's own and not the buffer's.
    size = (DWORD)wide.size();
    ASSERT_EQ(ERROR_SUCCESS, RegEnumValueW(m_key, 0, reinterpret_cast<LPWSTR>(name), &cch, nullptr, &type,
                                           wide.data(), &size));
    EXPECT_EQ(9u, cch);
    EXPECT_EQ(std::u16string(kWideName), name);
    EXPECT_EQ(c.readWide, std::vector<BYTE>(wide.begin(), wide.begin() + size));
    // One short of the 10 that name and terminator need; the count must come back as 10.
    cch = 9;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(m_key, 0, reinterpret_cast<LPWSTR>(name), &cch, nullptr, nullptr,
                                             nullptr, nullptr));
    EXPECT_EQ(10u, cch);

    DWORD longestName = 0, longestData = 0;
    // The name length is in characters without terminator, the data length in bytes as W returns
    // them: a string stored by A as 13 bytes must count as 20.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              &longestName, &longestData, nullptr, nullptr));
    EXPECT_EQ(9u, longestName);
    EXPECT_EQ(c.readWide.size(), longestData);
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(m_key, kWideName));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(m_key, kName, nullptr, nullptr, nullptr, nullptr));
}

// 12 bytes of text and the literal's terminator make 13; the same text is 10 units, or 20 bytes,
// in kWideSz.
const std::vector<BYTE> kNarrowSz = Narrow("Dr\xC3\xBC" "cker\xF0\x9F\x96\xA8", 13);
const std::vector<BYTE> kWideSz = WideBytes(u"Dr\u00FCcker\U0001F5A8");

// The unterminated string must come back unterminated: 8 units are 16 bytes wide and 9 bytes
// narrow, as é takes two. The multi-string passes its length of 5 because of the zero inside it;
// WideBytes adds the closing zero, giving 12 bytes wide and 9 narrow. Binary and DWORD data keep
// their bytes in both forms.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryWideValue, ::testing::Values(
    ValueCase{.label = "REG_SZ by A", .type = REG_SZ, .writtenWide = false, .written = kNarrowSz,
              .readNarrow = kNarrowSz, .readWide = kWideSz},
    ValueCase{.label = "REG_SZ by W", .type = REG_SZ, .writtenWide = true, .written = kWideSz,
              .readNarrow = kNarrowSz, .readWide = kWideSz},
    ValueCase{.label = "REG_EXPAND_SZ by W without terminator", .type = REG_EXPAND_SZ, .writtenWide = true,
              .written = WideBytes(u"%TEMP%\\\u00E9", false), .readNarrow = Narrow("%TEMP%\\\xC3\xA9", 9),
              .readWide = WideBytes(u"%TEMP%\\\u00E9", false)},
    ValueCase{.label = "REG_MULTI_SZ by W", .type = REG_MULTI_SZ, .writtenWide = true,
              .written = WideBytes(std::u16string(u"\u00E0\0\U0001F5A8\0", 5)),
              .readNarrow = Narrow("\xC3\xA0\0\xF0\x9F\x96\xA8\0\0", 9),
              .readWide = WideBytes(std::u16string(u"\u00E0\0\U0001F5A8\0", 5))},
    ValueCase{.label = "REG_BINARY untouched", .type = REG_BINARY, .writtenWide = true,
              .written = {0xC3, 0x00, 0xFF}, .readNarrow = {0xC3, 0x00, 0xFF}, .readWide = {0xC3, 0x00, 0xFF}},
    ValueCase{.label = "REG_DWORD untouched", .type = REG_DWORD, .writtenWide = false,
              .written = {1, 2, 3, 4}, .readNarrow = {1, 2, 3, 4}, .readWide = {1, 2, 3, 4}},
    ValueCase{.label = "empty REG_SZ", .type = REG_SZ, .writtenWide = true, .written = {},
              .readNarrow = {}, .readWide = {}}));

TEST(RegistryWideConnect, TheLocalMachineByItsWideName)
{
    MachineFolder machine;
    HKEY remote = nullptr;
    // A null machine name means the local machine. Any handle it yields is closed before the
    // second call, which names another machine and must fail.
    ASSERT_EQ(ERROR_SUCCESS, RegConnectRegistryW(nullptr, HKEY_LOCAL_MACHINE, &remote));
    RegCloseKey(remote);
    EXPECT_EQ(ERROR_BAD_NETPATH, RegConnectRegistryW(u"\\\\elsewhere", HKEY_LOCAL_MACHINE, &remote));
}

} // namespace
