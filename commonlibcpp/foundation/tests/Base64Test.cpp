#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/Base64.h"

namespace {

std::string Encode(const std::string& bytes)
{
    std::vector<char> output(4 * ((bytes.size() + 2) / 3) + 1, 'x');
    int written = Base64Encode((const BYTE*)bytes.data(), (int)bytes.size(), output.data());
    EXPECT_EQ(output.size() - 1, (size_t)written);
    EXPECT_EQ(0, output.back());
    return std::string(output.data());
}

} // namespace

// RFC 4648 section 10, and bytes that reach both ends of the alphabet.
struct CodingCase { std::string bytes; const char* text; };

class Base64Coding : public ::testing::TestWithParam<CodingCase> {};

TEST_P(Base64Coding, EncodesAndDecodesBack)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.text, Encode(c.bytes));

    std::vector<char> text(c.text, c.text + strlen(c.text) + 1);
    std::vector<BYTE> output(c.bytes.size() + 3);
    int rest = -1;
    int count = Base64Decode(text.data(), output.data(), rest);
    EXPECT_EQ(c.bytes, std::string((const char*)output.data(), count));
    EXPECT_EQ(0, rest);
}

INSTANTIATE_TEST_SUITE_P(Vectors, Base64Coding, ::testing::Values(
    CodingCase{"", ""},
    CodingCase{"f", "Zg=="},
    CodingCase{"fo", "Zm8="},
    CodingCase{"foo", "Zm9v"},
    CodingCase{"foob", "Zm9vYg=="},
    CodingCase{"fooba", "Zm9vYmE="},
    CodingCase{"foobar", "Zm9vYmFy"},
    CodingCase{std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97"
                           "\x61\x96\x9b\x71\xd7\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf"
                           "\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf", 48),
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"}));

TEST(Base64EncodeEdge, LengthBelowOneWritesOnlyTheZero)
{
    for (int length : {0, -1}) {
        char output[8] = "xxxxxxx";
        EXPECT_EQ(0, Base64Encode((const BYTE*)"abc", length, output));
        EXPECT_STREQ("", output);
        EXPECT_EQ('x', output[1]);
    }
}

struct GroupEncodeCase { int count; const char* group; };

class Base64EncodeOneGroup : public ::testing::TestWithParam<GroupEncodeCase> {};

TEST_P(Base64EncodeOneGroup, PadsAShortGroupAndWritesNoZero)
{
    const auto& c = GetParam();
    char output[6] = "?????";
    Base64EncodeGroup((const BYTE*)"\xfb\xff\xbf", c.count, output);
    EXPECT_EQ(c.group, std::string(output, 4));
    EXPECT_EQ('?', output[4]);
}

INSTANTIATE_TEST_SUITE_P(Cases, Base64EncodeOneGroup, ::testing::Values(
    GroupEncodeCase{1, "+w=="}, GroupEncodeCase{2, "+/8="}, GroupEncodeCase{3, "+/+/"}));

// Where padding may stand in a group and what it leaves of the group.
struct GroupDecodeCase { std::string group; std::string bytes; };

class Base64DecodeOneGroup : public ::testing::TestWithParam<GroupDecodeCase> {};

TEST_P(Base64DecodeOneGroup, YieldsTheBytesOfAValidGroupOnly)
{
    const auto& c = GetParam();
    BYTE output[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    int count = Base64DecodeGroup(c.group.data(), output);
    EXPECT_EQ(c.bytes, std::string((const char*)output, count));
    EXPECT_EQ(0xEE, output[count]);
}

INSTANTIATE_TEST_SUITE_P(Cases, Base64DecodeOneGroup, ::testing::Values(
    GroupDecodeCase{"QUJD", "ABC"},
    GroupDecodeCase{"QUI=", "AB"},
    GroupDecodeCase{"QQ==", "A"},
    GroupDecodeCase{"QU=D", ""},
    GroupDecodeCase{"=QUI", ""},
    GroupDecodeCase{"Q=UI", ""},
    GroupDecodeCase{"====", ""},
    GroupDecodeCase{"QU I", ""},
    GroupDecodeCase{"QU-I", ""},
    GroupDecodeCase{"QU_I", ""},
    GroupDecodeCase{std::string("QU\0I", 4), ""}));

// The decoder over a text: bad groups are skipped, padding does not end it,
// and the incomplete tail moves to the front for the next chunk.
struct DecodeCase { const char* text; std::string bytes; int rest; const char* tail; };

class Base64DecodeText : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64DecodeText, DecodesWholeGroupsAndKeepsTheTail)
{
    const auto& c = GetParam();
    std::vector<char> text(c.text, c.text + strlen(c.text) + 1);
    std::vector<BYTE> output(text.size());
    int rest = -1;
    int count = Base64Decode(text.data(), output.data(), rest);
    EXPECT_EQ(c.bytes, std::string((const char*)output.data(), count));
    EXPECT_EQ(c.rest, rest);
    EXPECT_EQ(c.tail, std::string(text.data(), rest));
}

INSTANTIATE_TEST_SUITE_P(Cases, Base64DecodeText, ::testing::Values(
    DecodeCase{"QQ==", "A", 0, ""},
    DecodeCase{"Zm9vYm", "foo", 2, "Ym"},
    DecodeCase{"Zm9", "", 3, "Zm9"},
    DecodeCase{"Zm 9Zm9vYmFy", "foobar", 0, ""},
    DecodeCase{"Zg==Zm8=Zm9v", "ffofoo", 0, ""},
    DecodeCase{"Zm=vYmFyQQ", "bar", 2, "QQ"},
    DecodeCase{"", "", 0, ""}));

TEST(Base64DecodeChunks, TailAndNextChunkDecodeAsOneText)
{
    char text[32] = "Zm9vYmFyYm";
    BYTE output[32];
    int rest = 0;
    int count = Base64Decode(text, output, rest);
    ASSERT_EQ(2, rest);
    EXPECT_STREQ("Ym", text);
    strcpy(text + rest, "F6");
    count += Base64Decode(text, output + count, rest);
    EXPECT_EQ("foobarbaz", std::string((const char*)output, count));
    EXPECT_EQ(0, rest);
}

TEST(Base64RoundTrip, EveryLengthAndByteValue)
{
    std::string bytes;
    for (int i = 0; i < 256; i++)
        bytes += (char)(255 - i);
    for (size_t length = 0; length <= bytes.size(); length += 7) {
        std::string part = bytes.substr(0, length);
        std::string text = Encode(part);
        std::vector<BYTE> output(part.size() + 3);
        int rest = -1;
        int count = Base64Decode(text.data(), output.data(), rest);
        EXPECT_EQ(part, std::string((const char*)output.data(), count)) << length;
        EXPECT_EQ(0, rest);
    }
}
