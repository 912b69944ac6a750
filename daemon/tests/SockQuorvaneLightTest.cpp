/*
 * Tests the framed connection class over a local socket pair, with one end sending and the other
 * receiving. Frames come either from SendFrame or as raw bytes written to the sender's descriptor,
 * which allows headers and bodies that SendFrame would not produce. The receiver is pumped until a
 * frame is ready, and RecvFrame then takes it out, in several calls if the buffer is small. The
 * last test uses neither the fixture nor a receiver object: it reads headers straight from the
 * sockets to compare sequence numbers across threads.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "PrintFrameHeaderCases.h"
#include "daemon/SockQuorvaneLight.h"
#include "testing/LogCapture.h"

namespace {

// Two frame connections over a connected socket pair.
class FramePair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
        int fds[2];
        ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
        // The same descriptor that sender owns, so it must not be closed separately and is of no
        // use once sender is reset.
        rawSender = fds[0];
        sender = std::make_unique<CSockQuorvaneLight>((SOCKET)fds[0], "A");
        receiver = std::make_unique<CSockQuorvaneLight>((SOCKET)fds[1], "B");
    }
    void TearDown() override
    {
        // Both connections go before WSACleanup; left to the fixture's destructor, they would be
        // closed after it.
        sender.reset();
        receiver.reset();
        WSACleanup();
    }

    void SendRaw(const void* data, size_t size) { ASSERT_EQ((ssize_t)size, ::send(rawSender, data, size, 0)); }
    // A header is six DWORDs, 24 bytes, in host byte order. The defaults give command 42 and
    // sequence number 7, the number that the expected error texts quote.
    void SendHeader(DWORD flag, DWORD inflate, DWORD deflate, int command = 42, DWORD seq = 7)
    {
        DWORD header[6] = {5, seq, flag, inflate, deflate, (DWORD)command};
        SendRaw(header, sizeof header);
    }
    // Pumps until a frame is ready, the peer closed or a pump fails.
    BOOL PumpUntilReady(BOOL& closed)
    {
        // The limit makes a receiver that keeps succeeding without finishing a frame fail the test
        // instead of hanging it. TRUE may also mean that the peer closed, so callers that care
        // must look at closed.
        for (int i = 0; i < 100000; ++i) {
            if (!receiver->PumpReceive(5, 0, closed))
                return FALSE;
            if (closed || receiver->IsFrameReady())
                return TRUE;
        }
        return FALSE;
    }

    int rawSender = -1;
    std::unique_ptr<CSockQuorvaneLight> sender;
    std::unique_ptr<CSockQuorvaneLight> receiver;
};

// The compressible data repeats a 24-byte text; the other kind is pseudo-random and hardly
// shrinks. The fixed seed gives the same bytes on every run.
std::vector<BYTE> Payload(size_t size, bool compressible)
{
    std::vector<BYTE> data(size);
    std::mt19937 random(42);
    for (size_t i = 0; i < size; ++i)
        data[i] = compressible ? BYTE("%!PS-Adobe-3.0 showpage\n"[i % 24]) : BYTE(random());
    return data;
}

struct RoundTripCase {
    size_t size;
    bool compressible;
    BOOL noCompression;
};

class FrameRoundTrip : public FramePair, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(FrameRoundTrip, DeliversTheDataAsSent)
{
    const RoundTripCase& c = GetParam();
    std::vector<BYTE> data = Payload(c.size, c.compressible);
    BOOL sent = FALSE;
    DWORD wire = 0;
    // Large frames do not fit the socket's buffer: the receiver must read meanwhile.
    std::thread sending([&] { sent = sender->SendFrame(42, data.data(), (DWORD)data.size(), &wire, c.noCompression); });
    BOOL closed = FALSE;
    ASSERT_TRUE(PumpUntilReady(closed));
    // The thread writes sent and wire, so they are read only after the join.
    sending.join();
    ASSERT_TRUE(sent) << (LPCTSTR)sender->GetLastErrorText();
    ASSERT_FALSE(closed);
    // Without compression the wire count is exact: 24 header bytes plus the data, so 262168 for
    // 262144 bytes. A compressed size depends on zlib and is not checked.
    if (c.noCompression || c.size == 0) {
        EXPECT_EQ(24 + c.size, wire);
    }
    std::vector<BYTE> got(CSockQuorvaneLight::MaxFrameSize);
    int command = -1;
    DWORD count = receiver->RecvFrame(command, got.data(), (DWORD)got.size());
    EXPECT_EQ(42, command);
    ASSERT_EQ(c.size, count);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
    // Taking the whole frame puts the receiver back to waiting for the next header.
    EXPECT_EQ(CSockQuorvaneLight::FrameHeader, receiver->GetRecvStatus());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameRoundTrip,
                         ::testing::Values(RoundTripCase{0, true, FALSE}, RoundTripCase{1, true, FALSE},
                                           RoundTripCase{262144, true, FALSE}, RoundTripCase{262144, false, FALSE},
                                           RoundTripCase{262144, false, TRUE}));

TEST_F(FramePair, RefusesTooLongFrameWithoutWriting)
{
    // One byte more than the largest frame in the round-trip table.
    std::vector<BYTE> data(262145);
    EXPECT_FALSE(sender->SendFrame(42, data.data(), (DWORD)data.size()));
    EXPECT_STREQ("Frame size too long", sender->GetLastErrorText());
    // Not even a header may go out, or the peer would wait for data that never follows.
    EXPECT_FALSE(receiver->WaitReadable(0, 0));
}

// The shared header table through the daemon's end, before anything is
// copied or inflated.
class FrameHeaderCheck : public FramePair, public ::testing::WithParamInterface<TPrintFrameHeaderCase> {};

TEST_P(FrameHeaderCheck, AcceptsOnlySizesThatFit)
{
    const TPrintFrameHeaderCase& c = GetParam();
    SendHeader(c.flag, c.inflate, c.wire);
    BOOL closed = FALSE;
    // Only the header has been sent, so a single pump decides. A frame that announces no data is
    // ready at once; any other accepted one moves on to wait for its data.
    BOOL ok = receiver->PumpReceive(5, 0, closed);
    EXPECT_STREQ(c.daemonError, receiver->GetLastErrorText());
    EXPECT_EQ(c.daemon == PrintFrameHeaderOk, (bool)ok);
    if (ok) {
        EXPECT_EQ(c.inflate == 0 ? CSockQuorvaneLight::FrameReady : CSockQuorvaneLight::FrameDatas,
                  receiver->GetRecvStatus());
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameHeaderCheck, ::testing::ValuesIn(PrintFrameHeaderCases()),
                         PrintFrameHeaderCaseName);

TEST_F(FramePair, AssemblesHeaderArrivingInPieces)
{
    DWORD header[6] = {5, 7, 0, 3, 3, 9};
    BOOL closed = FALSE;
    // Ten of the 24 bytes end in the middle of the third field. The pump must succeed, keep them
    // and stay in the header state.
    SendRaw(header, 10);
    ASSERT_TRUE(receiver->PumpReceive(5, 0, closed));
    EXPECT_EQ(CSockQuorvaneLight::FrameHeader, receiver->GetRecvStatus());
    SendRaw((const BYTE*)header + 10, 14);
    // Three bytes with the terminating zero, matching the size 3 in the header, so the received
    // text can be compared as a string.
    SendRaw("ab", 3);
    ASSERT_TRUE(PumpUntilReady(closed));
    char text[8] = "";
    int command = -1;
    EXPECT_EQ(3u, receiver->RecvFrame(command, text, sizeof text));
    EXPECT_EQ(9, command);
    EXPECT_STREQ("ab", text);
}

TEST_F(FramePair, FailsOnDataThatDoesNotInflate)
{
    // The flag marks the body as compressed. Eight 0xFF bytes are no valid zlib stream, so the
    // failure comes from inflating, after the header has been accepted.
    SendHeader(1, 100, 8, 42, 7);
    const BYTE junk[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    SendRaw(junk, sizeof junk);
    BOOL closed = FALSE;
    EXPECT_FALSE(PumpUntilReady(closed));
    EXPECT_STREQ("zlib error (seq:7) ZLib:invalid or incomplete deflate data", receiver->GetLastErrorText());
}

// A compressed frame must inflate to exactly the size its header announces.
struct InflateCase {
    DWORD announced;  // the data inflates to 1000 bytes
    const char* error;
};

class FrameInflatedSize : public FramePair, public ::testing::WithParamInterface<InflateCase> {};

TEST_P(FrameInflatedSize, IsTheAnnouncedOne)
{
    const InflateCase& c = GetParam();
    std::vector<BYTE> data = Payload(1000, true);
    std::vector<Bytef> wire(compressBound(data.size()));
    uLongf wireSize = wire.size();
    ASSERT_EQ(Z_OK, compress(wire.data(), &wireSize, data.data(), data.size()));
    SendHeader(1, c.announced, (DWORD)wireSize);
    SendRaw(wire.data(), wireSize);
    BOOL closed = FALSE;
    EXPECT_EQ(*c.error == 0, (bool)PumpUntilReady(closed));
    EXPECT_STREQ(c.error, receiver->GetLastErrorText());
}

// With 999 announced, zlib runs out of output room one byte early and fails itself. With 4000 it
// succeeds but yields only 1000 bytes, which the receiver has to notice by comparing the counts.
INSTANTIATE_TEST_SUITE_P(Sizes, FrameInflatedSize,
                         ::testing::Values(InflateCase{1000, ""},
                                           InflateCase{999, "zlib error (seq:7) ZLib:buffer error"},
                                           InflateCase{4000, "frame inflates to 1000 bytes, not to the 4000 announced "
                                                             "(seq:7)"}));

// A header that comes a byte at a time is reported once, not once a piece.
TEST_F(FramePair, ReportsAHeaderInPiecesOnce)
{
    // Created and attached once and never freed, so it outlives the test; Clear drops whatever
    // earlier tests logged.
    static qvtest::LogCapture* log = &(new qvtest::LogCapture("FrameLog"))->Attach("qorlog.quorvane.sockquorvane",
                                                                                    LogLevelWarn);
    log->Clear();
    receiver->SetConnectionNumber(3);
    DWORD header[6] = {5, 7, 0, 0, 0, 9};
    BOOL closed = FALSE;
    for (size_t i = 0; i < sizeof header; ++i) {
        SendRaw((const BYTE*)header + i, 1);
        ASSERT_TRUE(receiver->PumpReceive(5, 0, closed));
    }
    EXPECT_TRUE(receiver->IsFrameReady());
    // The first 23 pumps all end with an incomplete header, but only the first, holding 1 byte,
    // may log.
    EXPECT_EQ((std::vector<std::string>{"[3] Receive header not complete (1 < 24)"}), log->Lines());
}

TEST_F(FramePair, FailsOnBytesWhileAFrameWaits)
{
    // This frame has no data, so it is ready after its header and the extra byte stays unread.
    // Pumping again before RecvFrame has taken the frame must fail.
    SendHeader(0, 0, 0);
    SendRaw("x", 1);
    BOOL closed = FALSE;
    ASSERT_TRUE(PumpUntilReady(closed));
    EXPECT_FALSE(receiver->PumpReceive(5, 0, closed));
    EXPECT_STREQ("recv buffer already filled, overflowing datas...", receiver->GetLastErrorText());
}

TEST_F(FramePair, HandsOutALargeFrameInPieces)
{
    std::vector<BYTE> data = Payload(1000, false);
    ASSERT_TRUE(sender->SendFrame(42, data.data(), (DWORD)data.size()));
    BOOL closed = FALSE;
    ASSERT_TRUE(PumpUntilReady(closed));
    std::vector<BYTE> got;
    // 1000 bytes through a 300-byte buffer take three full pieces and a last one of 100. The frame
    // stays ready until that last piece is taken.
    for (DWORD expected : {300u, 300u, 300u, 100u}) {
        EXPECT_TRUE(receiver->IsFrameReady());
        BYTE piece[300];
        int command = -1;
        ASSERT_EQ(expected, receiver->RecvFrame(command, piece, sizeof piece));
        got.insert(got.end(), piece, piece + expected);
    }
    EXPECT_FALSE(receiver->IsFrameReady());
    EXPECT_EQ(data, got);
}

TEST_F(FramePair, ReportsPeerClosedAsNoFailure)
{
    // Destroying the sender closes its socket. The pump reports this through closed and still
    // returns TRUE, so callers must check both.
    sender.reset();
    BOOL closed = FALSE;
    EXPECT_TRUE(receiver->PumpReceive(5, 0, closed));
    EXPECT_TRUE(closed);
}

// Frames sent by several threads at once each take their own number.
TEST(FrameSequence, NoNumberIsTakenTwiceAcrossThreads)
{
    WSADATA wsa;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &wsa));
    constexpr int kThreads = 4, kFrames = 300;
    std::vector<std::thread> threads;
    // Each thread appends only to its own list, so no lock is needed.
    std::vector<std::vector<DWORD>> seen(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            int fds[2];
            ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
            CSockQuorvaneLight sender((SOCKET)fds[0], "A");
            for (int i = 0; i < kFrames; ++i) {
                // An empty frame is just its 24-byte header, so one read takes it whole and the
                // socket never fills up. The second field is the sequence number.
                sender.SendFrame(1, nullptr, 0);
                DWORD header[6];
                if (::recv(fds[1], header, sizeof header, MSG_WAITALL) == (ssize_t)sizeof header)
                    seen[t].push_back(header[1]);
            }
            ::close(fds[1]);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<DWORD> numbers;
    for (const auto& list : seen)
        numbers.insert(list.begin(), list.end());
    // The set drops duplicates, so 4 threads of 300 frames must leave 1200 numbers. A frame that
    // failed to arrive would lower the count too.
    EXPECT_EQ(size_t(kThreads * kFrames), numbers.size());
    WSACleanup();
}

} // namespace
