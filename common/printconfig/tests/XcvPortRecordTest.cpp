/*
 * Checks how port records are turned into flat byte buffers and back: the configuration of 4276
 * bytes, the query of 136, the deletion of 240, and a bare name. The encoders are compared with
 * bytes that the helpers place at literal offsets, so that an encoder and decoder sharing the same
 * mistake do not pass. Texts are UTF-16LE in the records and narrow strings in the program;
 * numbers are little-endian. Sample and SampleBytes describe the same port and must be changed
 * together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "printconfig/XcvPortRecord.h"

namespace {

typedef std::vector<BYTE> Bytes;

DWORD U32At(const Bytes& data, size_t offset)
{
    // Each byte is widened to DWORD before its shift; as a plain int, a high byte moved up by 24
    // could run into the sign bit.
    return (DWORD)data[offset] | (DWORD)data[offset + 1] << 8 | (DWORD)data[offset + 2] << 16 |
           (DWORD)data[offset + 3] << 24;
}

void PutU32(Bytes& data, size_t offset, DWORD value)
{
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        data[offset + i] = (BYTE)(value >> (8 * i));
}

// UTF-16LE units at an offset, as the Part places them.
void PutText(Bytes& data, size_t offset, const std::u16string& text)
{
    // Writes no closing zero. The text ends only because the callers start from a zeroed buffer,
    // or fill a field completely on purpose.
    for (size_t i = 0; i < text.size(); ++i) {
        data[offset + 2 * i] = (BYTE)(text[i] & 0xFF);
        data[offset + 2 * i + 1] = (BYTE)(text[i] >> 8);
    }
}

// The numbers from PortType to CreateSpoolFile all differ, so two swapped fields show up, and the
// four bytes of MaxBandwidth differ to reveal a wrong byte order. The description has an accented
// letter of one UTF-16 unit and a symbol that takes two.
TXcvPortValues Sample()
{
    TXcvPortValues values;
    values.PortName = "QuorvanePort07:";
    values.Version = 1;
    values.Size = 4276;
    values.Description = "Étage 2 🖨";
    values.RemoteHost = "srv1:4558,srv2";
    values.PortType = 4;
    values.NoCompression = 1;
    values.NetPrinting = 2;
    values.UseLocalPrinterName = 3;
    values.Archived = 5;
    values.MaxBandwidth = 0x01020304;
    values.DynamicHosting = 6;
    values.RemotePrinter = "\\\\srv1\\HP LaserJet";
    values.DynamicIdentifier = "floor-2";
    values.CreateSpoolFile = 7;
    return values;
}

// The Sample laid out by hand from the record's table of offsets.
Bytes SampleBytes()
{
    // Bytes that get no value below, such as 136 to 139 and those after 3763, stay zero, and the
    // encoder has to produce those zeros too.
    Bytes data(4276, 0);
    PutText(data, 0, u"QuorvanePort07:");
    PutU32(data, 128, 1);
    PutU32(data, 132, 4276);
    PutText(data, 140, u"Étage 2 🖨");
    PutText(data, 2188, u"srv1:4558,srv2");
    PutU32(data, 2452, 4);
    PutU32(data, 2456, 1);
    PutU32(data, 2460, 2);
    PutU32(data, 2464, 3);
    PutU32(data, 2468, 5);
    PutU32(data, 2472, 0x01020304);
    PutU32(data, 2476, 6);
    PutText(data, 2480, u"\\\\srv1\\HP LaserJet");
    PutText(data, 3504, u"floor-2");
    PutU32(data, 3760, 7);
    return data;
}

TEST(XcvPortRecord, ConfigEncodesAtTheRecordsOffsets)
{
    // Filled with 0xEE so that every byte which the encoder leaves unwritten makes the comparison
    // fail, gaps and text tails included. The encoder is given no size, so the caller must provide
    // all 4276 bytes.
    Bytes encoded(4276, 0xEE);
    EncodeXcvPortConfig(Sample(), encoded.data());
    EXPECT_EQ(SampleBytes(), encoded);
}

TEST(XcvPortRecord, ConfigDecodesEveryField)
{
    const Bytes data = SampleBytes();
    TXcvPortValues decoded;
    ASSERT_TRUE(DecodeXcvPortConfig(data.data(), (DWORD)data.size(), decoded));
    const TXcvPortValues expected = Sample();
    EXPECT_STREQ(expected.PortName, decoded.PortName);
    EXPECT_STREQ(expected.Description, decoded.Description);
    EXPECT_STREQ(expected.RemoteHost, decoded.RemoteHost);
    EXPECT_STREQ(expected.RemotePrinter, decoded.RemotePrinter);
    EXPECT_STREQ(expected.DynamicIdentifier, decoded.DynamicIdentifier);
    EXPECT_EQ(expected.Version, decoded.Version);
    EXPECT_EQ(expected.Size, decoded.Size);
    EXPECT_EQ(expected.PortType, decoded.PortType);
    EXPECT_EQ(expected.NoCompression, decoded.NoCompression);
    EXPECT_EQ(expected.NetPrinting, decoded.NetPrinting);
    EXPECT_EQ(expected.UseLocalPrinterName, decoded.UseLocalPrinterName);
    EXPECT_EQ(expected.Archived, decoded.Archived);
    EXPECT_EQ(expected.MaxBandwidth, decoded.MaxBandwidth);
    EXPECT_EQ(expected.DynamicHosting, decoded.DynamicHosting);
    EXPECT_EQ(expected.CreateSpoolFile, decoded.CreateSpoolFile);
}

// Each decoder reads nothing unless the input has its record's exact size.
TEST(XcvPortRecord, DecodersRefuseEveryOtherSizeAndLeaveTheirOutputs)
{
    // Longer than any size tried and full of nonzero bytes, so a decoder that read in spite of a
    // wrong size would change its outputs.
    const Bytes data(5000, 'A');
    // The sizes lie one below and one above each record's 136, 240 and 4276 bytes, with 0 and 1
    // added.
    for (DWORD size : {0u, 1u, 135u, 137u, 239u, 241u, 4275u, 4277u}) {
        TXcvPortValues values;
        values.PortName = "kept";
        EXPECT_FALSE(DecodeXcvPortConfig(data.data(), size, values)) << size;
        EXPECT_STREQ("kept", values.PortName);
        CString name = "kept";
        DWORD version = 9;
        EXPECT_FALSE(DecodeXcvPortQuery(data.data(), size, name, version)) << size;
        EXPECT_FALSE(DecodeXcvPortDelete(data.data(), size, name)) << size;
        EXPECT_STREQ("kept", name);
        EXPECT_EQ(9u, version);
    }
    TXcvPortValues values;
    EXPECT_FALSE(DecodeXcvPortConfig(nullptr, 4276, values));
}

TEST(XcvPortRecord, TextsAreCutToTheirFieldWithTheZeroInside)
{
    TXcvPortValues values;
    values.PortName = std::string(100, 'p').c_str();
    values.Description = std::string(1500, 'd').c_str();
    // 126 letters and a symbol of two units make 128, but the field has 128 units including its
    // zero. Only 127 can be used, and half a symbol must not be stored.
    values.DynamicIdentifier = (std::string(126, 'i') + "🖨").c_str();
    Bytes data(4276);
    EncodeXcvPortConfig(values, data.data());
    // The name has 64 units: 63 letters in units 0 to 62, the last one at byte 124, and the zero
    // in bytes 126 and 127.
    EXPECT_EQ('p', data[124]);
    EXPECT_EQ(0, data[126]);
    EXPECT_EQ(0, data[127]);
    // The same rule with 1024 units: the last letter is unit 1022 and unit 1023 is the zero.
    EXPECT_EQ('d', data[140 + 2 * 1022]);
    EXPECT_EQ(0, data[140 + 2 * 1023]);
    TXcvPortValues decoded;
    ASSERT_TRUE(DecodeXcvPortConfig(data.data(), 4276, decoded));
    EXPECT_EQ(63, decoded.PortName.GetLength());
    EXPECT_EQ(1023, decoded.Description.GetLength());
    // A character of two units that would not fit whole is left out.
    EXPECT_STREQ(std::string(126, 'i').c_str(), decoded.DynamicIdentifier);
}

TEST(XcvPortRecord, FieldWithoutZeroEndsAtItsEnd)
{
    Bytes data = SampleBytes();
    // 64 units fill all 128 bytes. A decoder that looked further for a zero would take the version
    // at offset 128 for another character. Decoding may thus give 64 characters where encoding
    // writes at most 63.
    PutText(data, 0, std::u16string(64, u'n'));
    TXcvPortValues decoded;
    ASSERT_TRUE(DecodeXcvPortConfig(data.data(), 4276, decoded));
    EXPECT_STREQ(std::string(64, 'n').c_str(), decoded.PortName);
}

TEST(XcvPortRecord, QueryAndDeleteRecords)
{
    Bytes query(136, 0xEE);
    EncodeXcvPortQuery("LPT9:", query.data());
    Bytes expectedQuery(136, 0);
    PutText(expectedQuery, 0, u"LPT9:");
    // The version follows the name, and then the record's own size, 136.
    PutU32(expectedQuery, 128, 1);
    PutU32(expectedQuery, 132, 136);
    EXPECT_EQ(expectedQuery, query);
    CString name;
    DWORD version = 0;
    ASSERT_TRUE(DecodeXcvPortQuery(query.data(), 136, name, version));
    EXPECT_STREQ("LPT9:", name);
    EXPECT_EQ(1u, version);

    Bytes deletion(240, 0xEE);
    EncodeXcvPortDelete("a\\b", deletion.data());
    Bytes expectedDeletion(240, 0);
    PutText(expectedDeletion, 0, u"a\\b");
    // Here the version is at 228 and the size at 236; the four bytes between them stay zero.
    PutU32(expectedDeletion, 228, 1);
    PutU32(expectedDeletion, 236, 240);
    EXPECT_EQ(expectedDeletion, deletion);
    ASSERT_TRUE(DecodeXcvPortDelete(deletion.data(), 240, name));
    EXPECT_STREQ("a\\b", name);
    // The deletion decoder returns only the name, so the version is read from the bytes
    // themselves.
    EXPECT_EQ(1u, U32At(deletion, 228));
}

// A name as a whole input: up to its zero or the input's end; an odd last
// byte is no unit.
struct NameCase {
    Bytes input;
    std::string name;
};

class XcvName : public ::testing::TestWithParam<NameCase> {};

TEST_P(XcvName, EndsAtItsZeroOrTheInput)
{
    const NameCase& c = GetParam();
    // An empty input is passed as null with size 0, which must give an empty name.
    EXPECT_STREQ(c.name.c_str(), DecodeXcvName(c.input.empty() ? nullptr : c.input.data(), (DWORD)c.input.size()));
}

// A single byte is no unit and gives an empty name, and the lone 'B' after a whole unit is
// dropped. The last case joins the units D83D and DDA8 into one symbol.
INSTANTIATE_TEST_SUITE_P(Cases, XcvName,
                         ::testing::Values(NameCase{{}, ""}, NameCase{{'A'}, ""}, NameCase{{'A', 0, 'B'}, "A"},
                                           NameCase{{'A', 0, 'B', 0}, "AB"}, NameCase{{'A', 0, 0, 0, 'B', 0}, "A"},
                                           NameCase{{0xE9, 0, 0x3D, 0xD8, 0xA8, 0xDD, 0, 0}, "é🖨"}));

} // namespace
