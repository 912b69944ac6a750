#include <gmock/gmock.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "OpenSslTool.h"
#include "foundation/ValueEncryption.h"
#include "platform/registry/WinReg.h"
#include "testing/MachineFolder.h"

using ::testing::MatchesRegex;
using ::testing::StartsWith;

namespace {

const char kBuiltInKeyHex[] = "b7b7e2e2b7b7e2e2b7b7e2e2b7b7e2e2b7b7e2e2b7b7e2e2b7b7e2e2b7b7e2e2";

std::vector<BYTE> Key(unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<BYTE> key(VALUE_KEY_LENGTH);
    for (auto& b : key)
        b = (BYTE)random();
    return key;
}

std::string KeyHex(const BYTE* key)
{
    return ToHex(std::string((const char*)key, VALUE_KEY_LENGTH));
}

// Printable text with some multibyte characters, as users type them.
std::string RandomText(std::mt19937& random, size_t length)
{
    static const char* const kPieces[] = {"a", "Z", "7", " ", "%", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x96\xa8"};
    std::string text;
    while (text.size() < length)
        text += kPieces[random() % 8];
    return text;
}

void StoreKeySetting(DWORD type, const std::string& data)
{
    HKEY key = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Maltro\\Quorvane", 0, NULL, 0,
                                            KEY_ALL_ACCESS, NULL, &key, NULL));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "ValueEncryptionKey", 0, type, (const BYTE*)data.data(),
                                           (DWORD)data.size()));
    RegCloseKey(key);
}

} // namespace

// Texts around the block boundaries: the zero and the padding decide how many
// blocks the value takes.
struct ValueCase { std::string text; int blocks; };

class ValueEncryption : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueEncryption, IsAes256CbcOfThePaddedTextUnderTheDefaultKey)
{
    MachineFolder machine;
    const auto& c = GetParam();
    CString value;
    ASSERT_TRUE(EncryptValue(c.text.c_str(), value));
    EXPECT_EQ(15 + 32 * c.blocks, value.GetLength());
    EXPECT_THAT(value.GetString(), MatchesRegex("\\{CRYPTED_VALUE\\}[0-9A-F]+"));

    std::string padded = c.text;
    padded.resize(16 * c.blocks, '\0');
    std::string expected = RunOpenSsl({"enc", "-aes-256-cbc", "-nopad", "-K", kBuiltInKeyHex, "-iv",
                                       std::string(32, '0'), "-in", "{in}"},
                                      padded);
    EXPECT_EQ(ToHex(expected), CString(value.GetString() + 15).MakeLower().GetString());

    CString plain = "previous";
    EXPECT_TRUE(DecryptValue(value, plain));
    EXPECT_EQ(c.text, plain.GetString());
}

TEST_P(ValueEncryption, RoundTripsUnderAGivenKeyAndNoOtherKey)
{
    MachineFolder machine;
    const auto& c = GetParam();
    std::vector<BYTE> key = Key(1);
    CString value;
    ASSERT_TRUE(EncryptValue(c.text.c_str(), value, key.data()));
    EXPECT_EQ(15 + 32 * c.blocks, value.GetLength());
    CString plain;
    EXPECT_TRUE(DecryptValue(value, plain, key.data()));
    EXPECT_EQ(c.text, plain.GetString());

    // The default key and another key deciphering it: refused, not garbage.
    std::vector<BYTE> otherKey = Key(2);
    for (const BYTE* other : {(const BYTE*)NULL, (const BYTE*)otherKey.data()}) {
        CString kept = "kept";
        EXPECT_FALSE(DecryptValue(value, kept, other));
        EXPECT_STREQ("kept", kept);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, ValueEncryption, ::testing::Values(
    ValueCase{"x", 1},
    ValueCase{"fourteen chars", 1},
    ValueCase{"fifteen chars!!", 1},
    ValueCase{"sixteen chars!!!", 2},
    ValueCase{"thirty-one characters of text.", 2},
    ValueCase{"thirty-two characters of text..!", 3},
    ValueCase{"mobalsquint", 1},
    ValueCase{"p\xc3\xa4ss w\xc3\xb6rd \xe2\x82\xac\t\"quoted\"", 2}));

TEST(ValueEncryptionEdge, EmptyTextGivesEmptyOutputWithoutPrefix)
{
    MachineFolder machine;
    CString value = "previous";
    EXPECT_TRUE(EncryptValue("", value));
    EXPECT_STREQ("", value);

    std::vector<BYTE> key = Key(3);
    CString hex;
    ASSERT_TRUE(EncryptPlainHex(key.data(), "", hex));
    EXPECT_EQ(32, hex.GetLength());
    CString plain = "previous";
    EXPECT_TRUE(DecryptPlainHex(key.data(), hex, plain));
    EXPECT_STREQ("", plain);
}

TEST(ValueEncryptionEdge, PlainHexIsTheValueWithoutItsPrefix)
{
    std::vector<BYTE> key = Key(4);
    CString value;
    CString hex;
    ASSERT_TRUE(EncryptValue("secret", value, key.data()));
    ASSERT_TRUE(EncryptPlainHex(key.data(), "secret", hex));
    EXPECT_EQ(CString("{CRYPTED_VALUE}") + hex, value);
    CString plain;
    EXPECT_TRUE(DecryptPlainHex(key.data(), hex, plain));
    EXPECT_STREQ("secret", plain);
}

// A text that is not UTF-8 could never pass the check of DecryptValue, so it
// is not written at all.
TEST(ValueEncryptionEdge, RefusesTextThatIsNotUtf8)
{
    std::vector<BYTE> key = Key(5);
    for (const char* text : {"caf\xe9", "\xc0\xaf", "\xed\xa0\x80", "ab\xe2\x82"}) {
        CString value = "kept";
        EXPECT_FALSE(EncryptValue(text, value, key.data())) << ToHex(text);
        EXPECT_STREQ("kept", value);
        EXPECT_FALSE(EncryptPlainHex(key.data(), text, value));
        EXPECT_STREQ("kept", value);
    }
}

TEST(ValueEncryptionEdge, PrefixIgnoresCaseButDigitsMustBeUpperCase)
{
    std::vector<BYTE> key = Key(6);
    CString value;
    ASSERT_TRUE(EncryptValue("Printer42", value, key.data()));
    CString lowerPrefix = CString("{crypted_Value}") + (value.GetString() + 15);
    CString plain;
    EXPECT_TRUE(DecryptValue(lowerPrefix, plain, key.data()));
    EXPECT_STREQ("Printer42", plain);
    EXPECT_TRUE(IsEncryptedValue(lowerPrefix));

    CString lowerDigits = CString("{CRYPTED_VALUE}") + CString(value.GetString() + 15).MakeLower();
    CString kept = "kept";
    EXPECT_FALSE(DecryptValue(lowerDigits, kept, key.data()));
    EXPECT_STREQ("kept", kept);
}

// What DecryptValue makes of texts that are not whole enciphered values.
struct DecryptCase { const char* text; BOOL ok; const char* output; };

class ValueDecryptText : public ::testing::TestWithParam<DecryptCase> {};

TEST_P(ValueDecryptText, GivesResultAndOutput)
{
    MachineFolder machine;
    const auto& c = GetParam();
    CString output = "kept";
    EXPECT_EQ(c.ok, DecryptValue(c.text, output));
    EXPECT_STREQ(c.output, output);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueDecryptText, ::testing::Values(
    DecryptCase{"plain password", TRUE, "plain password"},
    DecryptCase{"{CRYPTED_VALU", TRUE, "{CRYPTED_VALU"},
    DecryptCase{"", TRUE, ""},
    DecryptCase{"{CRYPTED_VALUE}", TRUE, ""},
    DecryptCase{"{crypted_value}", TRUE, ""},
    DecryptCase{"[CRYPTED_VALUE]00112233445566778899AABBCCDDEEFF", TRUE, "[CRYPTED_VALUE]00112233445566778899AABBCCDDEEFF"},
    DecryptCase{"{CRYPTED_VALUE}0123456789ABCDEF", FALSE, "kept"},
    DecryptCase{"{CRYPTED_VALUE}0123456789ABCDEF0123456789ABCDE", FALSE, "kept"},
    DecryptCase{"{CRYPTED_VALUE}0123456789ABCDEF0123456789ABCDEF0", FALSE, "kept"},
    DecryptCase{"{CRYPTED_VALUE}0123456789ABCDEF0123456789ABCDEG", FALSE, "kept"},
    DecryptCase{"{CRYPTED_VALUE}0123456789ABCDEF 123456789ABCDEF", FALSE, "kept"}));

// Deciphering under a wrong key, or cipher text with a changed digit, gives
// random bytes: they are refused instead of handed out as the value.
TEST(ValueDecryptDamage, WrongKeysAndChangedDigitsAreRefused)
{
    std::mt19937 random(2024);
    for (int i = 0; i < 200; i++) {
        std::string text = RandomText(random, 1 + random() % 40);
        std::vector<BYTE> key = Key(100 + i);
        CString value;
        ASSERT_TRUE(EncryptValue(text.c_str(), value, key.data()));

        CString kept = "kept";
        EXPECT_FALSE(DecryptValue(value, kept, Key(1000 + i).data())) << text;
        EXPECT_STREQ("kept", kept);

        std::string damaged = value.GetString();
        size_t digit = 15 + random() % (damaged.size() - 15);
        damaged[digit] = damaged[digit] == '0' ? '1' : '0';
        EXPECT_FALSE(DecryptValue(damaged.c_str(), kept, key.data())) << text << " digit " << digit;
        EXPECT_STREQ("kept", kept);
    }
}

TEST(ValueEncryptionOutput, MayBeTheInputString)
{
    std::vector<BYTE> key = Key(7);
    CString text = "same string";
    ASSERT_TRUE(EncryptValue(text, text, key.data()));
    EXPECT_THAT(text.GetString(), StartsWith("{CRYPTED_VALUE}"));
    EXPECT_TRUE(DecryptValue(text, text, key.data()));
    EXPECT_STREQ("same string", text);
}

// The key that applies when the caller gives none: a machine setting, the
// built-in key when the setting is absent or not 64 hexadecimal digits.
struct KeySettingCase { bool store; DWORD type; std::string data; bool used; };

class ValueKeySetting : public ::testing::TestWithParam<KeySettingCase> {};

TEST_P(ValueKeySetting, SelectsTheStoredKeyOnlyWhenWellFormed)
{
    MachineFolder machine;
    const auto& c = GetParam();
    if (c.store)
        StoreKeySetting(c.type, c.data);
    BYTE key[VALUE_KEY_LENGTH];
    GetDefaultValueKey(key);
    std::string expected = c.used ? "00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210" : kBuiltInKeyHex;
    EXPECT_EQ(expected, KeyHex(key));
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueKeySetting, ::testing::Values(
    KeySettingCase{false, REG_SZ, "", false},
    KeySettingCase{true, REG_SZ, std::string("00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210", 65), true},
    KeySettingCase{true, REG_SZ, "00112233445566778899AABBCCDDEEFF0123456789ABCDEFFEDCBA9876543210", true},
    KeySettingCase{true, REG_SZ, "00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210", true},
    KeySettingCase{true, REG_SZ, "00112233445566778899aabbccddeeff0123456789abcdeffedcba987654321", false},
    KeySettingCase{true, REG_SZ, "00112233445566778899aabbccddeeff0123456789abcdeffedcba98765432100", false},
    KeySettingCase{true, REG_SZ, "00112233445566778899aabbccddeeff0123456789abcdeffedcba987654321g", false},
    KeySettingCase{true, REG_SZ, " 0112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210", false},
    KeySettingCase{true, REG_SZ, "", false},
    KeySettingCase{true, REG_BINARY, std::string(32, '\x11'), false},
    KeySettingCase{true, REG_DWORD, std::string(4, '\x01'), false}));

TEST(ValueKeySettingUse, ValuesFollowTheSettingAndOldOnesAreRefusedAfterAChange)
{
    MachineFolder machine;
    CString written;
    ASSERT_TRUE(EncryptValue("archive user", written));

    std::vector<BYTE> key = Key(8);
    StoreKeySetting(REG_SZ, KeyHex(key.data()));
    CString underSetting;
    CString underKey;
    ASSERT_TRUE(EncryptValue("archive user", underSetting));
    ASSERT_TRUE(EncryptValue("archive user", underKey, key.data()));
    EXPECT_EQ(underKey, underSetting);

    CString plain = "kept";
    EXPECT_FALSE(DecryptValue(written, plain));
    EXPECT_STREQ("kept", plain);
    EXPECT_TRUE(DecryptValue(underSetting, plain));
    EXPECT_STREQ("archive user", plain);
}

// The digit rule of stored values: exact for upper-case hexadecimal, some
// byte without an error for anything else.
struct HexPairCase { char high; char low; BYTE byte; };

class HexPair : public ::testing::TestWithParam<HexPairCase> {};

TEST_P(HexPair, FollowsTheDigitRule)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.byte, HexPairToByte(c.high, c.low));
}

INSTANTIATE_TEST_SUITE_P(Cases, HexPair, ::testing::Values(
    HexPairCase{'0', '0', 0x00}, HexPairCase{'4', '1', 0x41}, HexPairCase{'F', 'F', 0xFF},
    HexPairCase{'A', '9', 0xA9}, HexPairCase{'a', '0', 0xA0}, HexPairCase{'0', 'a', 0x2A},
    HexPairCase{' ', '0', 0x00}, HexPairCase{'G', '0', 0x00}, HexPairCase{'1', (char)0xC3, 0xA3}));

TEST(HexDumpOutput, SixteenBytesToALineWithAGapAfterEight)
{
    std::vector<BYTE> data(20);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (BYTE)(i * 17);
    ::testing::internal::CaptureStdout();
    HexDump(data.data(), (int)data.size());
    HexDump(data.data(), 0);
    fflush(stdout);
    EXPECT_EQ("00 11 22 33 44 55 66 77  88 99 AA BB CC DD EE FF \n"
              "10 21 32 43 \n"
              "\n",
              ::testing::internal::GetCapturedStdout());
}
