// The job header against its wire bytes, whole and in pieces, and the
// headers a reader must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "usrheader/UsrHeaderInfos.h"

namespace {

// A monitor's header for a job of port type 6, byte by byte at its offsets.
std::vector<BYTE> FixtureBytes()
{
    // The offsets are written out as literals rather than taken from the struct, so a moved field
    // shows up as a difference.
    std::vector<BYTE> bytes(USR_HEADER_SIZE, 0);
    auto text = [&](size_t at, const char* s) { std::memcpy(bytes.data() + at, s, std::strlen(s)); };
    // Spells out the byte order independently of the codec: 2200 is 0x898 and becomes 98 08 00 00.
    auto u32 = [&](size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = (BYTE)(v >> (8 * i));
    };
    u32(0, 2200);
    text(8, "Report");
    text(520, "alice");
    text(1032, "Sales printer");
    text(1544, "[NoRemoteHost]");
    text(1672, "HP on client");
    u32(2184, 6);
    u32(2188, 1);
    u32(2192, 0);
    u32(2196, USR_FLAG_ARCHIVED | USR_FLAG_NOTIFY_USER);
    return bytes;
}

// The same job built through the public functions. RecordSize is set by hand because neither
// UsrEmptyHeader nor the encoder fills it in, and IsDirectNetUSB keeps the zero of the empty
// record.
UsrHeaderInfos FixtureHeader()
{
    UsrHeaderInfos h = UsrEmptyHeader();
    h.RecordSize = 2200;
    UsrSetHeaderText(h.DocName, "Report");
    UsrSetHeaderText(h.UserName, "alice");
    UsrSetHeaderText(h.PrinterName, "Sales printer");
    UsrSetHeaderText(h.RemoteHost, "[NoRemoteHost]");
    UsrSetHeaderText(h.RemotePrinter, "HP on client");
    h.PortType = 6;
    h.DirectPrinting = 1;
    h.Flags = USR_FLAG_ARCHIVED | USR_FLAG_NOTIFY_USER;
    return h;
}

}

TEST(UsrHeaderInfos, EncodesToTheFixtureBytes)
{
    BYTE out[USR_HEADER_SIZE];
    UsrEncodeHeader(FixtureHeader(), out);
    EXPECT_EQ(FixtureBytes(), std::vector<BYTE>(out, out + USR_HEADER_SIZE));
}

TEST(UsrHeaderInfos, DecodesInPiecesAndLeavesTheJobBytes)
{
    std::vector<BYTE> stream = FixtureBytes();
    // Four bytes of job data follow the header, making the stream 2204 bytes long.
    stream.insert(stream.end(), {'%', '!', 'P', 'S'});
    CUsrHeaderReader reader;
    size_t at = 0;
    // The pieces bring the reader to 1, 8 and 1008 bytes. The last is clipped to the 1196 bytes
    // left in the stream, of which the reader takes 1192 to reach 2200.
    for (size_t piece : {1u, 7u, 1000u, 5000u}) {
        EXPECT_FALSE(reader.IsComplete());
        at += reader.Append(stream.data() + at, std::min(piece, stream.size() - at));
    }
    ASSERT_TRUE(reader.IsComplete());
    EXPECT_EQ(USR_HEADER_SIZE, at);
    // A whole header takes nothing more, so the four job bytes are still the caller's.
    EXPECT_EQ(0u, reader.Append(stream.data() + at, stream.size() - at));

    UsrHeaderInfos h;
    ASSERT_TRUE(reader.Decode(&h)) << (LPCTSTR)reader.GetLastErrorText();
    EXPECT_EQ(2200u, h.RecordSize);
    EXPECT_STREQ("Report", h.DocName);
    EXPECT_STREQ("alice", h.UserName);
    EXPECT_STREQ("Sales printer", h.PrinterName);
    EXPECT_STREQ("[NoRemoteHost]", h.RemoteHost);
    EXPECT_STREQ("HP on client", h.RemotePrinter);
    EXPECT_EQ(6u, h.PortType);
    EXPECT_EQ(1u, h.DirectPrinting);
    EXPECT_EQ(0u, h.IsDirectNetUSB);
    EXPECT_EQ(USR_FLAG_ARCHIVED | USR_FLAG_NOTIFY_USER, h.Flags);
}

TEST(UsrHeaderInfos, TextIsCutToKeepTheTerminatingZero)
{
    UsrHeaderInfos h = UsrEmptyHeader();
    // RemoteHost holds 128 bytes, so 300 characters are cut to 127 plus the zero. The comparison
    // reads the field as a C string and thus relies on that zero.
    UsrSetHeaderText(h.RemoteHost, std::string(300, 'h').c_str());
    EXPECT_EQ(std::string(127, 'h'), h.RemoteHost);
    UsrSetHeaderText(h.DocName, std::string(600, 'd').c_str());
    EXPECT_EQ(std::string(511, 'd'), h.DocName);
}

// Each text field filled to its last byte, and a header that stops short.
// A full field before an emptied one has a zero right after its end, which a
// reader that looks one byte too far takes for the field's own.
struct RefusedCase {
    const char* what;
    size_t offset;
    size_t size;
    size_t sent;
    // Zero sizes make the second memset in the test do nothing, which suits the cases that empty
    // no field.
    size_t emptied = 0;
    size_t emptiedSize = 0;
};

class UsrHeaderRefused : public ::testing::TestWithParam<RefusedCase> {};

// Starts from valid bytes and spoils one thing per case, so the error text has to name exactly
// that field or the short length.
TEST_P(UsrHeaderRefused, GivesAnErrorAndNoHeader)
{
    const RefusedCase& c = GetParam();
    std::vector<BYTE> bytes = FixtureBytes();
    std::memset(bytes.data() + c.offset, 'x', c.size);
    std::memset(bytes.data() + c.emptied, 0, c.emptiedSize);
    CUsrHeaderReader reader;
    reader.Append(bytes.data(), c.sent);
    UsrHeaderInfos h = UsrEmptyHeader();
    EXPECT_FALSE(reader.Decode(&h));
    EXPECT_NE(-1, reader.GetLastErrorText().Find(c.what)) << (LPCTSTR)reader.GetLastErrorText();
    // The fixture carries port type 6, so a zero here shows that the refused header was not copied
    // out.
    EXPECT_EQ(0u, h.PortType);
}

// In the second row DocName fills bytes 8 to 519 and UserName is zeroed from 520, so a search of
// 513 bytes would wrongly succeed. The last row fills nothing and sends 2199 bytes.
INSTANTIATE_TEST_SUITE_P(Fields, UsrHeaderRefused, ::testing::Values(
    RefusedCase{"DocName", 8, 512, USR_HEADER_SIZE},
    RefusedCase{"DocName", 8, 512, USR_HEADER_SIZE, 520, 512},
    RefusedCase{"UserName", 520, 512, USR_HEADER_SIZE},
    RefusedCase{"PrinterName", 1032, 512, USR_HEADER_SIZE},
    RefusedCase{"RemoteHost", 1544, 128, USR_HEADER_SIZE},
    RefusedCase{"RemotePrinter", 1672, 512, USR_HEADER_SIZE},
    RefusedCase{"cut off after 2199", 0, 0, USR_HEADER_SIZE - 1}));
