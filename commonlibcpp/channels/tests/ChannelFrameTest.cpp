// The channel protocols' frames: the byte-exact header, the command names of
// each protocol, and the reply check that keeps a reply's length word inside
// the bytes that arrived and the payload buffer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "channels/ChannelFrame.h"
#include "channels/ChannelReplies.h"

namespace {

// The path is relative, so the tests must run where the data directory is. Binary mode keeps bytes
// from being translated as line ends. A file that can't be opened gives an empty vector, which
// makes the comparison fail.
std::vector<BYTE> ReadFixture(const char* name)
{
    std::ifstream in(std::string("data/") + name, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ChannelFrame, HeaderIsFourBigEndianWords)
{
    BYTE frame[ChannelHeaderSize] = {};
    // The length 0x0102 has two different bytes, so a swapped order would show.
    PutChannelHeader(frame, TChannelHeader{ChannelMarkerQorPrt, 1, ChannelCmdFileRead, 0x0102});
    // The fixed bytes are needed besides the round trip below, which would also pass if writer and
    // reader shared the same wrong order.
    const std::vector<BYTE> expected = ReadFixture("qorprt-fileread-header.bin");
    EXPECT_EQ(expected, std::vector<BYTE>(frame, frame + sizeof(frame)));
    const TChannelHeader back = GetChannelHeader(frame);
    EXPECT_EQ(ChannelMarkerQorPrt, back.Marker);
    EXPECT_EQ(1, back.Ack);
    EXPECT_EQ(ChannelCmdFileRead, back.Command);
    EXPECT_EQ(0x0102, back.Length);
}

TEST(ChannelFrame, PayloadNumbersAndTimesKeepTheirByteOrder)
{
    BYTE bytes[8];
    PutLittleEndian32(bytes, 0x11223344);
    // 2000 is 0x07D0, so its low byte 0xD0 comes first, at offset 4.
    PutLittleEndian16(bytes + 4, 2000);
    EXPECT_EQ(std::vector<BYTE>({0x44, 0x33, 0x22, 0x11, 0xD0, 0x07}), std::vector<BYTE>(bytes, bytes + 6));
    // Overwrites the first four bytes with 01 02 03 04; the last check finds the lowest byte at
    // the end.
    PutBigEndian32(bytes, 0x01020304);
    EXPECT_EQ(0x01020304u, GetBigEndian32(bytes));
    EXPECT_EQ(4, bytes[3]);

    // SYSTEMTIME puts the weekday between month and day: this is Thursday (4), 17 December 2026,
    // 08:30:59.999.
    const SYSTEMTIME time = {2026, 12, 4, 17, 8, 30, 59, 999};
    BYTE record[ChannelTimeRecordSize];
    PutChannelTime(record, time);
    // The year 2026 is 0x07EA, stored low byte first. The milliseconds are the eighth word and so
    // start at offset 14.
    EXPECT_EQ(0xEA, record[0]);
    EXPECT_EQ(0x07, record[1]);
    EXPECT_EQ(999, GetLittleEndian16(record + 14));
    const SYSTEMTIME back = GetChannelTime(record);
    // Comparing raw memory works because SYSTEMTIME is eight WORDs with no padding.
    EXPECT_EQ(0, memcmp(&time, &back, sizeof(time)));
}

struct NameCase { EChannelProtocol protocol; WORD code; const char* name; };

// The same code can have a name in one protocol and none in the other: 120 is known only to
// QorPrt, 300 only to QvChan, and 9 to both. Code 0xFFFF is special, giving an empty name and not
// the unknown text.
TEST(ChannelFrame, EachProtocolNamesItsOwnCommands)
{
    const NameCase cases[] = {
        {EChannelProtocol::QorPrt, 9, "GetVersion"},     {EChannelProtocol::QvChan, 9, "GetVersion"},
        {EChannelProtocol::QorPrt, 120, "EnumPrinters"}, {EChannelProtocol::QvChan, 120, "[Unknown VC command]"},
        {EChannelProtocol::QorPrt, 134, "WinPrinterWrite"}, {EChannelProtocol::QvChan, 60, "[Unknown VC command]"},
        {EChannelProtocol::QorPrt, 140, "[Unknown VC command]"}, {EChannelProtocol::QorPrt, 300, "[Unknown VC command]"},
        {EChannelProtocol::QvChan, 300, "GetINIParameter"}, {EChannelProtocol::QvChan, 89, "SetLogLevel"},
        {EChannelProtocol::QorPrt, 89, "[Unknown VC command]"}, {EChannelProtocol::QvChan, 201, "GetHTTPRest"},
        {EChannelProtocol::QorPrt, 0xFFFF, ""},          {EChannelProtocol::QvChan, 0, "NACK"},
    };
    for (const NameCase& c : cases)
        EXPECT_STREQ(c.name, GetChannelCommandName(c.protocol, c.code)) << c.code;
}

// A reply as it came from the channel against the payload buffer it is read for.
struct ReplyCase { const char* name; std::vector<BYTE> reply; DWORD capacity; BOOL ok; WORD length; };

TEST(ChannelFrame, ReplyLengthStaysInsideWhatArrivedAndTheBuffer)
{
    // Four big-endian words: marker 0, ack 1, command 14 and length 0x07D0, which is 2000. The
    // resize then adds exactly 2000 payload bytes after the 8 of the header.
    const std::vector<BYTE> maxLength = [] {
        std::vector<BYTE> reply = {0, 0, 0, 1, 0, 14, 0x07, 0xD0};
        reply.resize(8 + 2000, 'x');
        return reply;
    }();
    // Announces 0x07D1, or 2001 bytes, and really carries them, so only the buffer limit can
    // refuse it: 2000 is too small, 4096 is enough.
    std::vector<BYTE> overBuffer = maxLength;
    overBuffer[6] = 0x07, overBuffer[7] = 0xD1;
    overBuffer.push_back('x');
    // The expected length is the one announced, even for a refused reply: 4 is reported though
    // only 3 payload bytes came. With less than a full header it is 0.
    const ReplyCase cases[] = {
        {"ack without payload", {0, 0, 0, 1, 0, 9, 0, 0}, 2000, TRUE, 0},
        {"payload as announced", {0, 0, 0, 1, 0, 9, 0, 3, 'a', 'b', 'c'}, 2000, TRUE, 3},
        {"more bytes than announced", {0, 0, 0, 1, 0, 9, 0, 1, 'a', 'b', 'c'}, 2000, TRUE, 1},
        {"full payload", maxLength, 2000, TRUE, 2000},
        {"length past the bytes that came", {0, 0, 0, 1, 0, 9, 0, 4, 'a', 'b', 'c'}, 2000, FALSE, 4},
        {"length past the buffer", overBuffer, 2000, FALSE, 2001},
        {"the same length fits the larger protocol", overBuffer, 4096, TRUE, 2001},
        {"largest length word", {0, 0, 0, 1, 0, 9, 0xFF, 0xFF}, 4096, FALSE, 0xFFFF},
        {"half a header", {0, 0, 0, 1}, 2000, FALSE, 0},
        {"nothing", {}, 2000, FALSE, 0},
    };
    for (const ReplyCase& c : cases) {
        TChannelHeader header;
        CString error;
        // An empty vector's data() may be null, so the "nothing" case passes a valid address with
        // size 0.
        BYTE empty = 0;
        EXPECT_EQ(c.ok, CheckChannelReply(c.reply.empty() ? &empty : c.reply.data(), DWORD(c.reply.size()),
                                          c.capacity, header, error)) << c.name;
        EXPECT_EQ(c.length, header.Length) << c.name;
        // The error text must be empty exactly when the reply is accepted.
        EXPECT_EQ(c.ok, error.IsEmpty()) << c.name;
    }
}

TEST(ChannelFrame, TextsEndAtTheirZeroAndAreCutToFit)
{
    // The bytes after the zero show whether reading stops there or runs on to the given length.
    const BYTE payload[] = {'1', '.', '2', 0, 'z', 'z'};
    EXPECT_STREQ("1.2", GetChannelReplyText(payload, sizeof(payload)));
    EXPECT_STREQ("1.", GetChannelReplyText(payload, 2)) << "a text without its zero ends at the length";
    EXPECT_STREQ("", GetChannelReplyText(payload, 0));

    BYTE out[8];
    // The fill value makes a write past the limit visible at out[5].
    memset(out, 0xAA, sizeof(out));
    // The limit of 5 includes the ending zero, so four characters fit, and the returned 5 counts
    // the zero too. An empty text therefore returns 1.
    EXPECT_EQ(5u, PutChannelText(out, 5, "abcdefgh"));
    EXPECT_EQ(std::vector<BYTE>({'a', 'b', 'c', 'd', 0, 0xAA}), std::vector<BYTE>(out, out + 6));
    EXPECT_EQ(1u, PutChannelText(out, 5, ""));
}

TEST(ChannelReplies, CommandOutcomeReadsItsMembersWhateverTheirCase)
{
    struct Case { const char* text; const char* result; const char* err; int number; };
    // A missing member gives an empty text. ResultNumber is 0 for "0", for the non-numeric "many"
    // and for input that isn't JSON, so only the Result text tells these apart.
    const Case cases[] = {
        {R"({"result":"0","stdout":"ok","stderr":"warn"})", "0", "warn", 0},
        {R"({"RESULT":"2","StdErr":"denied"})", "2", "denied", 2},
        {R"({"result":"-1"})", "-1", "", -1},
        {R"({"result":"many"})", "many", "", 0},
        {"not json", "", "", 0},
    };
    for (const Case& c : cases) {
        const TCommandOutcome outcome = ParseCommandOutcome(c.text);
        EXPECT_STREQ(c.result, outcome.Result) << c.text;
        EXPECT_STREQ(c.err, outcome.StdErr) << c.text;
        EXPECT_EQ(c.number, outcome.ResultNumber) << c.text;
    }
}

TEST(ChannelReplies, MountListSkipsEmptyEntriesAndFillsMissingFields)
{
    UsbMountEntryArray entries;
    // One entry is put in first to prove that parsing appends and doesn't clear the array.
    entries.Add(UsbMountEntry());
    // A bar separates entries and a semicolon fields. The double bar encloses an empty entry,
    // which is dropped, so two entries join the existing one and make 3.
    ParseUsbMountList("sdb1;/media/key;vfat;1024;-5;KEY;rw;usb||sdc", entries);
    // ASSERT ends the test on a wrong count, so the indexing below can't run past the array.
    ASSERT_EQ(3, entries.GetCount()) << "appended after what the array held";
    const UsbMountEntry& full = entries[1];
    EXPECT_STREQ("sdb1", full.Field1);
    EXPECT_STREQ("/media/key", full.Field2);
    EXPECT_STREQ("vfat", full.Field3);
    EXPECT_EQ(1024, full.Field4);
    EXPECT_EQ(-5, full.Field5);
    EXPECT_STREQ("KEY", full.Field6);
    EXPECT_STREQ("rw", full.Field7);
    EXPECT_STREQ("usb", full.Field8);
    // With only the first field present, the missing texts read as empty and the missing numbers
    // as 0.
    const UsbMountEntry& one = entries[2];
    EXPECT_STREQ("sdc", one.Field1);
    EXPECT_STREQ("", one.Field2);
    EXPECT_EQ(0, one.Field4);
    EXPECT_EQ(0, one.Field5);
    EXPECT_STREQ("", one.Field8);
}

} // namespace
