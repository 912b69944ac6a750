// The print protocol's frames on the wire: their layout, what the client
// sends for each size and compression choice, and how its receive state
// machine takes headers and payloads that arrive whole, in pieces, too large
// or broken.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PrintConfigTestSupport.h"
#include "PrintFrameHeaderCases.h"
#include "PrintSvcTestSupport.h"

namespace {

// Pins the byte layout by comparing a whole frame: 24 header bytes plus 3 of payload give 27. The
// fields are the connection number, the sequence number, the flag, two sizes and the command, 42
// here, each sent with its lowest byte first.
TEST(PrintSvcFrameLayout, HeaderIsSixLittleEndianFieldsBeforeThePayload)
{
    PsSocketPair pair;
    pair.Client().SetConnectionNumber(0x11223344);
    DWORD wire = 0;
    // The last argument turns compression off for this call. The payload therefore stays readable
    // as 'a', 'b', 'c', and both size fields hold 3.
    ASSERT_TRUE(pair.Client().SendFrame(PrintSvcWriteNetPrinter, "abc", 3, &wire, 1));
    EXPECT_EQ(27u, wire);
    PsBytes sent(27);
    ASSERT_TRUE(PsReadExact(pair.Peer(), sent.data(), sent.size(), 5000));
    // Taken from the frame itself because the counter is shared by the process, so its value here
    // depends on what earlier tests sent.
    const DWORD seq = PsGet32(sent.data() + 4);
    const PsBytes expected = {0x44, 0x33, 0x22, 0x11, BYTE(seq), BYTE(seq >> 8), BYTE(seq >> 16), BYTE(seq >> 24),
                              0, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 42, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(expected, sent);

    // One counter for the whole process, whatever connection sends.
    PsSocketPair other;
    // A null pointer with length 0 is a valid frame: it goes out as a header alone.
    ASSERT_TRUE(other.Client().SendFrame(PrintSvcCloseFile, nullptr, 0));
    PsFrame next;
    ASSERT_TRUE(PsReadFrame(other.Peer(), next, 5000));
    // This holds only while nothing else in the process sends a frame between the two calls.
    EXPECT_EQ(seq + 1, next.seq);
    EXPECT_EQ(0xFFFFFFFFu, next.connection) << "a new client has no connection number yet";
}

// One send and what must come of it. The size and compressible fields shape the generated data,
// the next three are the compression choices, and the rest is the expected result.
struct PsSendCase {
    const char* name;
    size_t size;
    bool compressible;
    // Set on the client and so in force for its later sends, while noCompressionArgument below
    // covers a single call. Either one alone gives a plain frame.
    DWORD noCompressionFlag;
    int noCompressionArgument;
    // Level -1 is zlib's default and 0 stores the data without shrinking it, yet still marks the
    // frame as compressed. Level 10 is out of range and makes the send fail.
    int level;
    BOOL ok;
    DWORD flag;
    std::string error;
};

class PrintSvcSendFrame : public ::testing::TestWithParam<PsSendCase> {};

// Sends one frame from the client while a thread reads it at the peer, then compares the frame,
// the returned byte count and the client's counters with the row.
TEST_P(PrintSvcSendFrame, PutsTheDataOnTheWireAsTheChoicesSay)
{
    const PsSendCase& c = GetParam();
    PsSocketPair pair;
    pair.Client().SetNoCompression(c.noCompressionFlag);
    pair.Client().SetCompressionLevel(c.level);
    const PsBytes data = PsPattern(c.size, c.compressible);

    // Read while sending: a frame larger than the socket's buffer leaves in
    // several sends, and every byte must arrive.
    PsFrame frame;
    bool read = false;
    // The thread writes frame and read through references, so neither may be looked at before the
    // join below.
    std::thread reader([&] { read = PsReadFrame(pair.Peer(), frame, 5000); });
    DWORD wire = 0;
    const BOOL ok = pair.Client().SendFrame(PrintSvcWriteWinPrinter, data.data(), DWORD(data.size()), &wire,
                                            c.noCompressionArgument);
    // A refused frame leaves the reader with nothing to read. Shutting down its socket ends the
    // wait at once instead of after the 5000 timeout.
    if (!ok)
        ::shutdown(pair.Peer(), SHUT_RDWR);
    reader.join();

    EXPECT_EQ(c.ok, ok);
    EXPECT_EQ(c.error, std::string(pair.Client().GetLastErrorText()));
    if (!c.ok) {
        EXPECT_FALSE(read) << "nothing reaches the socket";
        EXPECT_EQ(0u, pair.Client().GetWireBytesSent());
        return;
    }
    ASSERT_TRUE(read);
    EXPECT_EQ(c.flag, frame.flag);
    // The inflated size is that of the caller's data in both modes, so a receiver knows how much
    // to expect before it inflates.
    EXPECT_EQ(DWORD(c.size), frame.inflate);
    // The count handed back includes the 24 header bytes: an empty frame reports 24, not 0.
    EXPECT_EQ(24 + frame.wire, wire);
    // Only plain frames have a fixed relation between the two sizes. Compressed data may come out
    // larger than its input, as with level 0, so nothing is claimed for it.
    if (!c.flag) {
        EXPECT_EQ(frame.inflate, frame.wire);
    }
    EXPECT_EQ(data, frame.data);
    // The client is new, so its running totals must equal this single frame: header and payload on
    // the wire side, the caller's bytes alone on the data side.
    EXPECT_EQ(wire, pair.Client().GetWireBytesSent());
    EXPECT_EQ(DWORD(c.size), pair.Client().GetDataBytesSent());
    EXPECT_EQ(1u, pair.Client().GetSendCallCount());
}

// The size rows sit on both sides of the limit: 262144 bytes pass and 262145 are refused. Data
// that does not compress is still sent with flag 1, as there is no fallback to a plain frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintSvcSendFrame,
    ::testing::Values(PsSendCase{"Empty", 0, true, 0, 0, -1, TRUE, 0, ""},
                      PsSendCase{"LargestCompressed", 262144, true, 0, 0, -1, TRUE, 1, ""},
                      PsSendCase{"IncompressibleStillCompressed", 262144, false, 0, 0, -1, TRUE, 1, ""},
                      PsSendCase{"FlagSet", 262144, false, 1, 0, -1, TRUE, 0, ""},
                      PsSendCase{"AskedPerCall", 262144, true, 0, 1, -1, TRUE, 0, ""},
                      PsSendCase{"StoredLevel", 5000, true, 0, 0, 0, TRUE, 1, ""},
                      PsSendCase{"OneByteTooLong", 262145, true, 0, 0, -1, FALSE, 0, "Frame size too long"},
                      PsSendCase{"BadLevel", 100, true, 0, 0, 10, FALSE, 0,
                                 "zlib error ZLib:invalid compression level)"}),
    [](const ::testing::TestParamInfo<PsSendCase>& info) { return std::string(info.param.name); });

TEST(PrintSvcSendFrameFailure, APeerThatIsGoneFailsTheSend)
{
    PsSocketPair pair;
    pair.ClosePeer();
    const PsBytes data = PsPattern(1000, true);
    EXPECT_FALSE(pair.Client().SendFrame(PrintSvcWriteFile, data.data(), DWORD(data.size())));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the text is left open and shown if the test fails.
    EXPECT_EQ(0u, std::string(pair.Client().GetLastErrorText()).rfind("send error (", 0))
        << pair.Client().GetLastErrorText();
}

// Bytes arrive in the given pieces; the client pumps after each one.
struct PsReceiveCase {
    const char* name;
    std::vector<PsBytes> pieces;
    // Shuts the peer's sending side once the last piece is written, so the client sees the end of
    // the stream after those bytes.
    bool closeAfter;
    // A close by the peer is no failure here: the pump still returns TRUE and reports it through
    // closed.
    BOOL ok;
    bool ready;
    bool closed;
    PsBytes data;
    std::string error;
    // Counts log lines, one for each receive that leaves the header unfinished. A payload that is
    // cut short adds none.
    int incompleteHeaderLines;
};

PsBytes PsConcat(std::initializer_list<PsBytes> parts)
{
    PsBytes out;
    for (const PsBytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Takes the half-open range from..to. The end is clamped to the size but the start is not, so from
// must not lie beyond the end.
PsBytes PsSlice(const PsBytes& bytes, size_t from, size_t to)
{
    return PsBytes(bytes.begin() + from, bytes.begin() + std::min(to, bytes.size()));
}

std::vector<PsReceiveCase> PsReceiveCases()
{
    const PsBytes small = PsBytesOf("Command done");
    const PsBytes largest = PsPattern(262144, false);
    const PsBytes frame = PsFrameBytes(1, small, true, 5);
    PsBytes broken = PsFrameBytes(1, small, true, 9);
    // Offset 24 skips the header, which stays valid. The frame is thus accepted and fails only
    // when its payload is inflated.
    broken[24 + 3] ^= 0xFF;  // inside the deflate data
    // A stream that inflates to more than its header announces.
    const PsBytes longer = PsDeflate(PsPattern(100, true));
    // The header announces 50 bytes while the stream holds 100, so inflating runs out of room. The
    // error names sequence number 3 from this header.
    const PsBytes overgrown = PsConcat({PsHeader(7, 3, 1, 50, DWORD(longer.size()), 1), longer});
    // A whole stream that gives less than its header announces.
    const PsBytes stunted = PsConcat({PsHeader(7, 6, 1, 200, DWORD(longer.size()), 1), longer});
    // The largest payload a receiver takes: a stream padded to the limit.
    PsBytes padded = PsDeflate(largest);
    // The padding follows the end of the deflate stream. Inflating stops before it, so the frame
    // still yields the original 262144 bytes.
    padded.resize(288358, 0);
    const PsBytes atTheLimit = PsConcat({PsHeader(7, 4, 1, 262144, 288358, 34), padded});
    // The cuts are chosen around the 24-byte header. Pieces ending at bytes 5 and 20 leave it
    // unfinished twice, hence two log lines. Ten bytes and a close leave it unfinished once, while
    // 28 bytes complete it and stop 4 bytes into the payload, hence none.
    return {
        {"EmptyFrameIsReadyAtOnce", {PsHeader(7, 1, 0, 0, 0, 12)}, false, TRUE, true, false, {}, "", 0},
        {"CompressedFrame", {frame}, false, TRUE, true, false, small, "", 0},
        {"LargestUncompressedFrame", {PsFrameBytes(34, largest, false)}, false, TRUE, true, false, largest, "", 0},
        {"LargestCompressedFrame", {PsFrameBytes(34, largest, true)}, false, TRUE, true, false, largest, "", 0},
        {"HeaderInThreePieces",
         {PsSlice(frame, 0, 5), PsSlice(frame, 5, 20), PsSlice(frame, 20, frame.size())},
         false, TRUE, true, false, small, "", 2},
        {"WireSizeAtTheLimit", {atTheLimit}, false, TRUE, true, false, largest, "", 0},
        {"BrokenDeflateData", {broken}, false, FALSE, false, false, {},
         "zlib error (seq:9) ZLib:invalid or incomplete deflate data", 0},
        {"InflatesBeyondTheAnnouncedSize", {overgrown}, false, FALSE, false, false, {},
         "zlib error (seq:3) ZLib:buffer error", 0},
        {"InflatesShortOfTheAnnouncedSize", {stunted}, false, FALSE, false, false, {},
         "frame inflates to 100 bytes, not to the 200 announced (seq:6)", 0},
        {"ByteAfterAReadyFrame", {frame, {0x55}}, false, FALSE, false, false, {},
         "recv buffer already filled, overflowing datas...", 0},
        {"PeerClosesInTheHeader", {PsSlice(frame, 0, 10)}, true, TRUE, false, true, {}, "", 1},
        {"PeerClosesInThePayload", {PsSlice(frame, 0, 28)}, true, TRUE, false, true, {}, "", 0},
    };
}

class PrintSvcReceiveFrame : public ::testing::TestWithParam<PsReceiveCase> {};

TEST_P(PrintSvcReceiveFrame, TakesWhatTheHeaderAnnouncesOrRefusesIt)
{
    const PsReceiveCase& c = GetParam();
    LineCapture& capture = CaptureOf("qorlog.Quorvane.SockZ");
    // The capture may hold lines of earlier tests, which would spoil the count at the end.
    capture.Clear();
    PsSocketPair pair;
    CPrintSvcClient& client = pair.Client();
    BOOL ok = TRUE, closed = FALSE;
    // A failure or a close ends the feeding, so later pieces are not written to a client that has
    // stopped reading.
    for (size_t i = 0; i < c.pieces.size() && ok && !closed; ++i) {
        // Written from a thread, as a piece may be larger than the socket's
        // buffer; the next piece waits until this one is taken.
        std::atomic<bool> written{false};
        std::thread writer([&] {
            EXPECT_TRUE(PsWriteAll(pair.Peer(), c.pieces[i]));
            if (c.closeAfter && i + 1 == c.pieces.size())
                ::shutdown(pair.Peer(), SHUT_WR);
            // Set after the shutdown as well, so the pump loop cannot stop between the last bytes
            // and the end of the stream.
            written = true;
        });
        // Each pump makes at most one receive call.
        for (int pumps = 0; ok && !closed && pumps < 100000; ++pumps) {
            // The order matters: once written is true no more bytes will come, and only then does
            // an unreadable socket mean that the piece is used up.
            if (written && !client.IsReadable(0, 0))
                break;
            ok = client.PumpReceive(0, 1000, closed);
        }
        // The pumping may have stopped on an error while the writer is still blocked on a full
        // socket. The shutdown frees it, so the join cannot hang.
        if (!written)
            ::shutdown(pair.Peer(), SHUT_RDWR);
        writer.join();
    }
    EXPECT_EQ(c.ok, ok);
    EXPECT_EQ(c.closed, bool(closed));
    EXPECT_EQ(c.ready, bool(client.IsFrameReady()));
    EXPECT_EQ(c.error, std::string(client.GetLastErrorText()));
    if (c.ready) {
        // Ten bytes more than the largest frame, so a single call must drain it.
        PsBytes data(262144 + 10);
        int command = -2;
        // An empty frame gives 0 here although it was ready. That read still has to happen, as it
        // is what clears the ready state.
        const DWORD count = client.ReadFrameData(command, data.data(), DWORD(data.size()));
        data.resize(count);
        EXPECT_EQ(c.data, data);
        EXPECT_FALSE(client.IsFrameReady()) << "a frame read whole starts the next one";
    }
    int incomplete = 0;
    for (const std::string& line : capture.Lines())
        incomplete += line.find("Receive header not complete") != std::string::npos;
    EXPECT_EQ(c.incompleteHeaderLines, incomplete);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintSvcReceiveFrame, ::testing::ValuesIn(PsReceiveCases()),
                         [](const ::testing::TestParamInfo<PsReceiveCase>& info) {
                             return std::string(info.param.name);
                         });

// The shared header table through the codec with each end's limits, and
// through the client, which refuses every bad header with its one text.
class PrintFrameHeaderTable : public ::testing::TestWithParam<TPrintFrameHeaderCase> {};

TEST_P(PrintFrameHeaderTable, EachEndJudgesTheHeaderByItsOwnLimits)
{
    const TPrintFrameHeaderCase& c = GetParam();
    // The other fields stay zero, so the verdict can rest only on the flag and the two sizes set
    // below.
    PrintFrameHeader header{};
    header.hflags = c.flag;
    header.FrameSizeInflate = c.inflate;
    header.FrameSizeDeflate = c.wire;
    EXPECT_EQ(c.client, CPrintFrameCodec::CheckHeader(header, kPrintClientFrameLimits));
    EXPECT_EQ(c.daemon, CPrintFrameCodec::CheckHeader(header, kPrintDaemonFrameLimits));
    EXPECT_EQ(std::string(c.daemonError),
              std::string(CPrintFrameCodec::GetHeaderCheckText(c.daemon, header, kPrintDaemonFrameLimits)));
}

TEST_P(PrintFrameHeaderTable, TheClientTakesOrRefusesTheHeader)
{
    const TPrintFrameHeaderCase& c = GetParam();
    PsSocketPair pair;
    // Only the header is sent. The client must judge it without waiting for the payload it
    // announces.
    ASSERT_TRUE(PsWriteAll(pair.Peer(), PsHeader(7, 1, c.flag, c.inflate, c.wire, 1)));
    BOOL closed = FALSE;
    const BOOL ok = pair.Client().PumpReceive(5, 0, closed);
    EXPECT_EQ(c.client == PrintFrameHeaderOk, bool(ok));
    EXPECT_EQ(std::string(ok ? "" : "header frame size overflow"), std::string(pair.Client().GetLastErrorText()));
    // An accepted header that announces no data completes its frame at once. With any other size
    // the client goes on waiting for the payload.
    EXPECT_EQ(ok && c.inflate == 0, bool(pair.Client().IsFrameReady()));
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintFrameHeaderTable, ::testing::ValuesIn(PrintFrameHeaderCases()),
                         PrintFrameHeaderCaseName);

TEST(PrintSvcReadFrameData, HandsALargeFrameOutInPiecesThenStartsAgain)
{
    PsSocketPair pair;
    CPrintSvcClient& client = pair.Client();
    const PsBytes data = PsPattern(1000, false);
    ASSERT_TRUE(PsWriteAll(pair.Peer(), PsFrameBytes(14, data, false)));
    BOOL closed = FALSE;
    ASSERT_TRUE(client.WaitForReply(5, 0, closed));
    PsBytes got;
    // The 1000 bytes leave in pieces of 300, 300, 300 and 100. The frame stays ready until the
    // last one, and each read repeats its command and connection number.
    for (DWORD expected : {300u, 300u, 300u, 100u}) {
        EXPECT_TRUE(client.IsFrameReady());
        BYTE piece[300];
        int command = 0;
        DWORD connection = 0;
        ASSERT_EQ(expected, client.ReadFrameData(command, piece, sizeof piece, &connection));
        EXPECT_EQ(14, command);
        EXPECT_EQ(7u, connection);
        got.insert(got.end(), piece, piece + expected);
    }
    EXPECT_EQ(data, got);
    EXPECT_FALSE(client.IsFrameReady());
    // The header counts on the wire side only: 1024 bytes received there against 1000 bytes of
    // data.
    EXPECT_EQ(DWORD(24 + 1000), client.GetWireBytesReceived());
    EXPECT_EQ(1000u, client.GetDataBytesReceived());
}

TEST(PrintSvcWaitForReply, RunsOutOfTimeWithoutAFrame)
{
    PsSocketPair pair;
    CPrintSvcClient unconnected;
    for (CPrintSvcClient* client : {&pair.Client(), &unconnected}) {
        // Starts as TRUE to show that the wait resets it. A client that was never connected gives
        // the same timeout as a silent peer.
        BOOL closed = TRUE;
        EXPECT_FALSE(client->WaitForReply(0, 50, closed));
        EXPECT_FALSE(closed);
        EXPECT_STREQ("wait for receive timed out", client->GetLastErrorText());
    }
}

TEST(PrintSvcWaitForReply, AClosedPeerEndsTheWaitButFailsTheAck)
{
    PsSocketPair pair;
    ::shutdown(pair.Peer(), SHUT_WR);
    BOOL closed = FALSE;
    // The wait returns TRUE for a close as well as for a frame, so a caller must look at closed
    // before it reads. WaitAck turns the same close into a failure.
    EXPECT_TRUE(pair.Client().WaitForReply(5, 0, closed));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(pair.Client().WaitAck(5, 0));
    EXPECT_STREQ("", pair.Client().GetLastErrorText()) << "a closed peer sets no text of its own";
}

} // namespace
