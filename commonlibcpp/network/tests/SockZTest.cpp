/*
 * Checks the CSockZ frame protocol by sending frames through host socket pairs and comparing wire
 * bytes, decoded data, frame states, error texts and log output. Two setups carry the tests:
 * SockZConnected joins two CSockZ ends, while SockZRawPeer gives one CSockZ a bare peer whose
 * bytes the test writes and reads itself. A received frame goes through three states: header,
 * datas, ready; waiting or pumping moves it forward, and RecvFrame brings it back to header once
 * the last byte is taken. Coding is checked against outside tools as well as against CSockZ
 * itself, so a mistake made alike in both directions would still show. The log capture and its
 * priority are shared by the tests, so those that raise the priority set it back.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <thread>

#include "SockZTestSupport.h"
#include "platform/registry/WinReg.h"
#include "testing/MachineFolder.h"

namespace {

// Two frame connections joined by a host socket pair.
class SockZConnected
{
public:
    // Both ends get the same version, so that the sender's header size is the one the receiver
    // expects.
    explicit SockZConnected(int version = -1) : m_a(version), m_b(version)
    {
        int fds[2];
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow; a failure here is reported and the test goes on.
        EXPECT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
        EXPECT_TRUE(m_a.Attach((SOCKET)fds[0]));
        EXPECT_TRUE(m_b.Attach((SOCKET)fds[1]));
    }
    CSockZ& A() { return m_a; }
    CSockZ& B() { return m_b; }

private:
    CSockZ m_a;
    CSockZ m_b;
};

TEST(SockZFrameHeader, MatchesTheByteExactFixturesOfBothVersions)
{
    // The fields not set below stay zero, and the fixtures are compared over them too.
    SockZFrameHeader header{};
    header.connectionId = 0x11223344;
    header.seq = 5;
    header.hflags = SOCKZ_FLAG_COMPRESSED | SOCKZ_FLAG_ENCIPHERED;
    header.FrameSizeInflate = 0x100;
    header.FrameSizeDeflate = 0x84;
    header.command = SockzCmdFileOpen;
    header.opt1 = 0x0102030405060708ull;
    header.opt2 = 0xF0E0D0C0B0A09080ull;
    const BYTE* bytes = (const BYTE*)&header;
    EXPECT_EQ(SockZReadFile(NetworkTestData("sockz-header-v2.bin")), SockZBytes(bytes, bytes + SOCKZ_HEADER_SIZE_V2));
    // Version 1 is compared with the front of the same structure: its header is a shorter prefix
    // of the version 2 layout, not a different one. A field inserted in the middle would therefore
    // break both fixtures.
    EXPECT_EQ(SockZReadFile(NetworkTestData("sockz-header-v1.bin")), SockZBytes(bytes, bytes + SOCKZ_HEADER_SIZE_V1));
}

TEST(SockZFrameHeader, SendFrameWritesThatLayoutForEachVersion)
{
    for (int version : {1, 2}) {
        SockZRawPeer raw(version);
        // Connection id, options and command must equal the fixture's values, because those bytes
        // are compared as they stand; only bytes 4 to 19 are patched below.
        raw.Z().SetConnectionId(0x11223344);
        raw.Z().SetOptions(0x0102030405060708ull, 0xF0E0D0C0B0A09080ull);
        DWORD wire = 0;
        ASSERT_TRUE(raw.Z().SendFrame(SockzCmdFileOpen, "abc", 3, &wire));
        const DWORD headerSize = version == 1 ? SOCKZ_HEADER_SIZE_V1 : SOCKZ_HEADER_SIZE_V2;
        // The wire count includes the header: with version 2 it is 64 + 3 = 67.
        EXPECT_EQ(headerSize + 3, wire);
        SockZBytes sent = raw.Read(wire);
        ASSERT_EQ(wire, sent.size());
        SockZBytes expected =
            SockZReadFile(NetworkTestData(version == 1 ? "sockz-header-v1.bin" : "sockz-header-v2.bin"));
        // The copies below write inside the fixture's header.
        ASSERT_EQ(headerSize, expected.size()) << "fixture of version " << version;
        // The fixture's sequence number and sizes are its own; the flags are plain.
        memcpy(expected.data() + 4, sent.data() + 4, 4);
        // A plain frame states its length twice, as inflated and as deflated size, so the same 3
        // goes to offsets 12 and 16, after the flags at offset 8.
        const DWORD flags = 0, size = 3;
        memcpy(expected.data() + 8, &flags, 4);
        memcpy(expected.data() + 12, &size, 4);
        memcpy(expected.data() + 16, &size, 4);
        expected.insert(expected.end(), {'a', 'b', 'c'});
        EXPECT_EQ(expected, sent) << "version " << version;
    }
}

// One frame to send: the protocol version, the data length and the codings asked for. The coding
// used can differ from the one asked for, as with empty data.
struct SockZRoundTripCase {
    int version;
    size_t size;
    BOOL compress;
    BOOL encipher;
};

class SockZRoundTrip : public ::testing::TestWithParam<SockZRoundTripCase> {};

TEST_P(SockZRoundTrip, TheReceiverGetsTheDataFlagsAndOptions)
{
    const SockZRoundTripCase& c = GetParam();
    SockZConnected pair(c.version);
    const SockZBytes data = SockZPattern(c.size);
    pair.A().SetOptions(0x1111222233334444ull, 0x5555666677778888ull);
    DWORD wire = 0;
    BOOL sent = FALSE;
    // The largest case is 1048576 bytes, which may not fit in the socket's buffers. A send on this
    // thread could then wait for a reader that never gets its turn, so sending has its own thread.
    std::thread sender([&] { sent = pair.A().SendFrame(SockzCmdFileWrite, data.data(), (DWORD)data.size(), &wire,
                                                          c.compress, c.encipher); });
    BOOL closed = FALSE;
    BOOL received = SockZWaitFrame(pair.B(), closed);
    // The join comes before the assertions: it makes sent and wire readable here, and an assertion
    // that returned with the thread still joinable would end the program.
    sender.join();
    ASSERT_TRUE(sent) << pair.A().GetErrorText().GetString();
    ASSERT_TRUE(received) << pair.B().GetErrorText().GetString();
    EXPECT_FALSE(closed);
    ASSERT_TRUE(pair.B().IsFrameReady());

    const DWORD headerSize = c.version == 1 ? SOCKZ_HEADER_SIZE_V1 : SOCKZ_HEADER_SIZE_V2;
    // Empty data is not compressed even when the caller asks for it, so the flag must be absent
    // then.
    const bool compressed = c.compress && c.size > 0;
    if (!compressed) {
        // Enciphered data is a 4-byte size followed by whole 16-byte blocks. For 17 bytes that is
        // 4 + 32 = 36, for 32 bytes also 36, and for none just the 4. Compressed lengths are left
        // out because they depend on zlib.
        EXPECT_EQ(headerSize + (c.encipher ? 4 + (c.size + 15) / 16 * 16 : c.size), wire);
    }
    EXPECT_EQ(compressed, (bool)pair.B().IsLastFrameCompressed());
    EXPECT_EQ((bool)c.encipher, (bool)pair.B().IsLastFrameEnciphered());
    // The version 1 header has no room for the options: they are set on the sender all the same
    // and must read as 0 here.
    EXPECT_EQ(c.version == 1 ? 0 : 0x1111222233334444ull, pair.B().GetOption1());
    EXPECT_EQ(c.version == 1 ? 0 : 0x5555666677778888ull, pair.B().GetOption2());

    // One spare byte gives an empty frame a real buffer, and lets a receiver that hands out one
    // byte too many show it in the count.
    SockZBytes out(c.size + 1);
    int command = -5;
    DWORD id = 0;
    DWORD count = pair.B().RecvFrame(command, out.data(), (DWORD)out.size(), &id);
    out.resize(count);
    EXPECT_EQ(SockzCmdFileWrite, command);
    // The sender was given no connection id, and that state travels as all bits set.
    EXPECT_EQ(0xFFFFFFFFu, id);
    EXPECT_EQ(data, out);
    EXPECT_EQ(SockZFrameHeaderStatus, pair.B().GetFrameStatus());
}

// The sizes cover no data, a partial last block (17), an exact number of blocks (32), and 1048576,
// the largest inflated size accepted: one byte more is refused in the bad frame cases below.
INSTANTIATE_TEST_SUITE_P(Cases, SockZRoundTrip, ::testing::Values(
    SockZRoundTripCase{2, 0, FALSE, FALSE},
    SockZRoundTripCase{2, 0, TRUE, TRUE},
    SockZRoundTripCase{1, 0, FALSE, TRUE},
    SockZRoundTripCase{2, 17, FALSE, TRUE},
    SockZRoundTripCase{1, 32, FALSE, TRUE},
    SockZRoundTripCase{2, 1000, TRUE, FALSE},
    SockZRoundTripCase{1, 1000, TRUE, TRUE},
    SockZRoundTripCase{1, 1000, FALSE, FALSE},
    SockZRoundTripCase{2, 1048576, FALSE, FALSE},
    SockZRoundTripCase{2, 1048576, TRUE, TRUE}));

TEST(SockZSend, DataAboveTheMaximumIsRefusedAndNothingSent)
{
    SockZRawPeer raw;
    SockZBytes data(CSockZ::GetMaxFrameSize() + 1);
    EXPECT_FALSE(raw.Z().SendFrame(SockzCmdFileWrite, data.data(), (DWORD)data.size()));
    EXPECT_STREQ("Frame size too long", raw.Z().GetErrorText());
    // The length is checked before the header goes out. A header sent ahead of the refusal would
    // leave the peer waiting for data that does not come.
    EXPECT_FALSE(raw.HasPendingBytes());
}

TEST(SockZSend, NoCompressionSendsPlainAndRatiosCountTheWire)
{
    SockZRawPeer raw;
    // The connection's setting wins over the TRUE passed for compression in the call below.
    raw.Z().SetNoCompression(1);
    const SockZBytes data = SockZPattern(500);
    DWORD wire = 0;
    ASSERT_TRUE(raw.Z().SendFrame(SockzCmdFileWrite, data.data(), 500, &wire, TRUE, FALSE));
    SockZBytes sent = raw.Read(wire);
    SockZFrameHeader header{};
    memcpy(&header, sent.data(), SOCKZ_HEADER_SIZE_V2);
    EXPECT_EQ(0u, header.hflags & SOCKZ_FLAG_COMPRESSED);
    EXPECT_EQ(500u, header.FrameSizeDeflate);
    // The header counts as sent, so a plain frame costs more than its data: 100 * 564 / 500 =
    // 112.8 percent.
    EXPECT_DOUBLE_EQ(100.0 * (500 + 64) / 500, raw.Z().GetSendRatio());
    raw.Z().ResetStatistics();
    // With nothing counted the ratio is 0, not the result of a division by zero.
    EXPECT_EQ(0.0, raw.Z().GetSendRatio());
}

TEST(SockZSend, EncipheredFrameWithoutDataCarriesItsZeroSize)
{
    SockZRawPeer raw;
    DWORD wire = 0;
    ASSERT_TRUE(raw.Z().SendFrame(SockzCmdDirectoryExists, NULL, 0, &wire, TRUE, TRUE));
    // No data means no cipher block: the payload is just the 4-byte size.
    ASSERT_EQ(SOCKZ_HEADER_SIZE_V2 + 4, wire);
    SockZBytes sent = raw.Read(wire);
    SockZFrameHeader header{};
    memcpy(&header, sent.data(), SOCKZ_HEADER_SIZE_V2);
    EXPECT_EQ(SOCKZ_FLAG_ENCIPHERED, header.hflags);
    EXPECT_EQ(0u, header.FrameSizeInflate);
    // The deflated size counts the whole payload, the size prefix included, while the inflated
    // size counts the caller's data alone. Hence 4 and 0.
    EXPECT_EQ(4u, header.FrameSizeDeflate);
    EXPECT_EQ(SockZBytes(4, 0), SockZBytes(sent.begin() + SOCKZ_HEADER_SIZE_V2, sent.end()));
}

// Checked by tools that know nothing of this code: Python's zlib inflates the
// payload, and openssl deciphers it with the key and a zero IV; the fill up to
// the block is zeros even after a larger frame went through the buffers.
TEST(SockZPayload, OutsideToolsDecodeWhatIsSent)
{
    HostTempDir dir;
    SockZRawPeer raw;
    const SockZBytes noise = SockZPattern(4000, 7);
    DWORD wire = 0;
    ASSERT_TRUE(raw.Z().SendFrame(SockzCmdFileWrite, noise.data(), (DWORD)noise.size(), &wire, TRUE, TRUE));
    // The noise frame is read only to empty the socket, so that the next read starts at a header.
    // The frame itself matters for what it leaves in the send buffers.
    raw.Read(wire);

    const SockZBytes data = SockZPattern(3000, 3);
    ASSERT_TRUE(raw.Z().SendFrame(SockzCmdFileWrite, data.data(), (DWORD)data.size(), &wire, TRUE, FALSE));
    SockZBytes sent = raw.Read(wire);
    // The payload without its header must be a complete zlib stream, as the tool gets nothing
    // else.
    SockZWriteFile(dir.File("deflated"), SockZBytes(sent.begin() + SOCKZ_HEADER_SIZE_V2, sent.end()));
    ASSERT_EQ(0, SockZRunTool({"/usr/bin/python3", "-c",
                               "import sys, zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))"},
                              dir.File("deflated"), dir.File("inflated")));
    EXPECT_EQ(data, SockZReadFile(dir.File("inflated")));

    // A frame received leaves its decoded bytes in the connection's buffers.
    raw.Write(SockZFrameBytes(2, 0, 100, SockZBytes(100, 0xEE)));
    BOOL closed = FALSE;
    ASSERT_TRUE(SockZWaitFrame(raw.Z(), closed));
    BYTE taken[100];
    int command = 0;
    // The frame must be taken before going on, and its 0xEE bytes are what the fill checked below
    // would show if it were not zeroed.
    ASSERT_EQ(100u, raw.Z().RecvFrame(command, taken, sizeof taken));

    // 17 bytes fill one block and one byte of a second, which leaves 15 bytes of fill to look at.
    const SockZBytes small(data.begin(), data.begin() + 17);
    ASSERT_TRUE(raw.Z().SendFrame(SockzCmdFileWrite, small.data(), 17, &wire, FALSE, TRUE));
    sent = raw.Read(wire);
    ASSERT_EQ(SOCKZ_HEADER_SIZE_V2 + 4 + 32, sent.size());
    DWORD stated = 0;
    // The size prefix travels unenciphered; the receiver needs it to tell the data from the fill.
    memcpy(&stated, sent.data() + SOCKZ_HEADER_SIZE_V2, 4);
    EXPECT_EQ(17u, stated);
    SockZWriteFile(dir.File("enciphered"), SockZBytes(sent.begin() + SOCKZ_HEADER_SIZE_V2 + 4, sent.end()));
    // With -nopad openssl keeps the fill in its output instead of checking and removing its own
    // kind of padding, so the zeros can be compared. The 32 zero digits spell the 16-byte IV.
    ASSERT_EQ(0, SockZRunTool({"/usr/bin/openssl", "enc", "-d", "-aes-256-cbc", "-nopad", "-K", kSockZDefaultKeyHex,
                               "-iv", std::string(32, '0')},
                              dir.File("enciphered"), dir.File("deciphered")));
    SockZBytes expected = small;
    expected.resize(32, 0);
    EXPECT_EQ(expected, SockZReadFile(dir.File("deciphered")));
}

// The reverse direction: a frame is built by hand in the order compress, fill to whole blocks,
// encipher, put the size in front. A receiver has to undo these steps from the last to the first.
TEST(SockZPayload, FramesMadeByOutsideToolsAreDecoded)
{
    HostTempDir dir;
    const SockZBytes data = SockZPattern(2500, 5);
    SockZWriteFile(dir.File("data"), data);
    ASSERT_EQ(0, SockZRunTool({"/usr/bin/python3", "-c",
                               "import sys, zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read(), 9))"},
                              dir.File("data"), dir.File("deflated")));
    SockZBytes deflated = SockZReadFile(dir.File("deflated"));
    // The length is taken before the fill is added: it becomes the size prefix, and afterwards the
    // zeros could not be told from the stream.
    const DWORD plainSize = (DWORD)deflated.size();
    deflated.resize((deflated.size() + 15) / 16 * 16, 0);
    SockZWriteFile(dir.File("padded"), deflated);
    ASSERT_EQ(0, SockZRunTool({"/usr/bin/openssl", "enc", "-e", "-aes-256-cbc", "-nopad", "-K", kSockZDefaultKeyHex,
                               "-iv", std::string(32, '0')},
                              dir.File("padded"), dir.File("enciphered")));
    SockZBytes payload((const BYTE*)&plainSize, (const BYTE*)&plainSize + 4);
    SockZBytes enciphered = SockZReadFile(dir.File("enciphered"));
    payload.insert(payload.end(), enciphered.begin(), enciphered.end());

    SockZRawPeer raw;
    // Two different sizes are announced: the header gives the 2500 bytes after inflating, the
    // prefix the length of the zlib stream after deciphering.
    raw.Write(SockZFrameBytes(2, SOCKZ_FLAG_COMPRESSED | SOCKZ_FLAG_ENCIPHERED, (DWORD)data.size(), payload));
    BOOL closed = FALSE;
    ASSERT_TRUE(SockZWaitFrame(raw.Z(), closed)) << raw.Z().GetErrorText().GetString();
    SockZBytes out(data.size());
    int command = 0;
    EXPECT_EQ(data.size(), raw.Z().RecvFrame(command, out.data(), (DWORD)out.size()));
    EXPECT_EQ(data, out);
}

// The key comes from the machine setting when it is well formed.
struct SockZKeyCase {
    const char* stored;   // NULL: no value
    // The registry type the value is stored with; a well-formed text under another type does not
    // count.
    DWORD type;
    // The key openssl must be given to decipher the frame, which shows the key the connection
    // really used.
    const char* keyHex;
};

class SockZKeySetting : public ::testing::TestWithParam<SockZKeyCase> {};

TEST_P(SockZKeySetting, EnciphersWithTheSettingOrTheBuiltInKey)
{
    const SockZKeyCase& c = GetParam();
    MachineFolder machine;
    // The setting is written before the connection exists, so the test holds whether the key is
    // read when the connection is made or when it is first needed.
    if (c.stored) {
        HKEY key = NULL;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Maltro\\Quorvane", 0, NULL, 0,
                                                KEY_ALL_ACCESS, NULL, &key, NULL));
        // The stored size includes the terminating null, as a REG_SZ value expects.
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "SockZEncryptionKey", 0, c.type, (const BYTE*)c.stored,
                                               (DWORD)strlen(c.stored) + 1));
        RegCloseKey(key);
    }
    HostTempDir dir;
    SockZRawPeer raw;
    // 48 bytes are exactly three blocks, so there is no fill and the deciphered file equals the
    // data without trimming.
    const SockZBytes data = SockZPattern(48, 9);
    DWORD wire = 0;
    ASSERT_TRUE(raw.Z().SendFrame(SockzCmdFileWrite, data.data(), 48, &wire, FALSE, TRUE));
    SockZBytes sent = raw.Read(wire);
    SockZWriteFile(dir.File("enciphered"), SockZBytes(sent.begin() + SOCKZ_HEADER_SIZE_V2 + 4, sent.end()));
    ASSERT_EQ(0, SockZRunTool({"/usr/bin/openssl", "enc", "-d", "-aes-256-cbc", "-nopad", "-K", c.keyHex, "-iv",
                               std::string(32, '0')},
                              dir.File("enciphered"), dir.File("deciphered")));
    EXPECT_EQ(data, SockZReadFile(dir.File("deciphered")));
}

// 64 hex digits for a 32-byte key, the first half in capitals and the second in small letters, as
// both must be accepted.
const char kSockZOtherKey[] = "00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff";

// After the missing value and the good key come three malformed settings: 63 digits, a g among the
// digits, and the good text stored as REG_BINARY. Each falls back to the built-in key instead of
// making the send fail.
INSTANTIATE_TEST_SUITE_P(Cases, SockZKeySetting, ::testing::Values(
    SockZKeyCase{NULL, REG_SZ, kSockZDefaultKeyHex},
    SockZKeyCase{kSockZOtherKey, REG_SZ, kSockZOtherKey},
    SockZKeyCase{"00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeef", REG_SZ, kSockZDefaultKeyHex},
    SockZKeyCase{"0011223344556677889gAABBCCDDEEFF00112233445566778899aabbccddeeff", REG_SZ, kSockZDefaultKeyHex},
    SockZKeyCase{kSockZOtherKey, REG_BINARY, kSockZDefaultKeyHex}));

// Announced sizes a receiver refuses before it copies, deciphers or inflates,
// and after which it reads the next frame as a frame again.
struct SockZBadFrameCase {
    const char* name;
    DWORD hflags;
    DWORD inflate;
    SockZBytes payload;
    const char* error;
};

// Builds an enciphered payload whose stated size and real length are chosen apart. The filler is
// no real cipher text, which does not matter as long as the sizes alone get the frame refused.
SockZBytes SockZSizePrefixed(DWORD stated, size_t cipherBytes)
{
    SockZBytes payload((const BYTE*)&stated, (const BYTE*)&stated + 4);
    payload.resize(4 + cipherBytes, 0x5A);
    return payload;
}

// A whole zlib stream of that many bytes.
SockZBytes SockZDeflated(size_t size)
{
    const SockZBytes plain(size, 'x');
    // compressBound gives room for the worst case; compress2 then puts the real length in the same
    // variable, and the resize below cuts the buffer to it.
    uLongf length = compressBound(size);
    SockZBytes out(length);
    compress2(out.data(), &length, plain.data(), size, 9);
    out.resize(length);
    return out;
}

class SockZBadFrame : public ::testing::TestWithParam<SockZBadFrameCase> {};

TEST_P(SockZBadFrame, IsRefusedAndTheNextFrameArrives)
{
    const SockZBadFrameCase& c = GetParam();
    SockZRawPeer raw;
    raw.Write(SockZFrameBytes(2, c.hflags, c.inflate, c.payload));
    BOOL closed = FALSE;
    EXPECT_FALSE(SockZWaitFrame(raw.Z(), closed));
    // Only the start of the text is compared, so a case may leave out the details that follow,
    // such as zlib's own wording.
    EXPECT_EQ(c.error, std::string(raw.Z().GetErrorText()).substr(0, strlen(c.error))) << c.name;
    // The refused frame's payload has been consumed. Were part of it left in the stream, the next
    // header would be read from the middle of it.
    EXPECT_EQ(SockZFrameHeaderStatus, raw.Z().GetFrameStatus());

    raw.Write(SockZFrameBytes(2, 0, 2, {'o', 'k'}));
    ASSERT_TRUE(SockZWaitFrame(raw.Z(), closed)) << raw.Z().GetErrorText().GetString();
    // The zeroed buffer ends the two received bytes as a string for the comparison below.
    char out[8] = {};
    int command = 0;
    EXPECT_EQ(2u, raw.Z().RecvFrame(command, out, sizeof out));
    EXPECT_STREQ("ok", out);
}

// Each case breaks one rule: 3 bytes cannot hold the 4-byte size, 17 is not a multiple of 16, and
// 40 bytes cannot come from 32. The size 1153433 with 16 cipher bytes reports the buffer limit, so
// that check comes before the one on the blocks. A stream of 100 bytes fails in both directions:
// announced as 10 it runs out of room inside zlib, and announced as 200 it inflates well but is
// refused for the difference.
INSTANTIATE_TEST_SUITE_P(Cases, SockZBadFrame, ::testing::Values(
    SockZBadFrameCase{"shorter than its size", SOCKZ_FLAG_ENCIPHERED, 0, {1, 0, 0}, "enciphered frame size error"},
    SockZBadFrameCase{"not whole blocks", SOCKZ_FLAG_ENCIPHERED, 8, SockZSizePrefixed(8, 17),
                      "enciphered frame size error"},
    SockZBadFrameCase{"size beyond its blocks", SOCKZ_FLAG_ENCIPHERED, 40, SockZSizePrefixed(40, 32),
                      "original size overflow error (40 > 32)"},
    SockZBadFrameCase{"size beyond every buffer", SOCKZ_FLAG_ENCIPHERED, 16, SockZSizePrefixed(1153433, 16),
                      "original size overflow error (1153433 > 1153433)"},
    SockZBadFrameCase{"inflates beyond the buffer", SOCKZ_FLAG_COMPRESSED, 1048577, {0x78, 0x9C, 3, 0},
                      "inflate size overflow error"},
    SockZBadFrameCase{"not a zlib stream", SOCKZ_FLAG_COMPRESSED, 10, {1, 2, 3, 4}, "zlib error (seq:1)"},
    SockZBadFrameCase{"inflates beyond its announcement", SOCKZ_FLAG_COMPRESSED, 10, SockZDeflated(100),
                      "zlib error (seq:1) ZLib:buffer error"},
    SockZBadFrameCase{"inflates short of its announcement", SOCKZ_FLAG_COMPRESSED, 200, SockZDeflated(100),
                      "frame inflates to 100 bytes, not to the 200 announced (seq:1)"}));

TEST(SockZReceive, PayloadLimitIsTheMaximumPlusATenth)
{
    SockZRawPeer raw;
    const DWORD limit = CSockZ::GetMaxDeflateSize();
    // 1048576 plus its tenth, 104857 after rounding down, is 1153433.
    ASSERT_EQ(1153433u, limit);
    // Only the header is sent, with the deflated size given apart from the empty payload. Reaching
    // the datas state is enough to show that the size was accepted.
    raw.Write(SockZFrameBytes(2, 0, limit, {}, 1, 0, 0, limit));
    BOOL closed = FALSE;
    ASSERT_TRUE(raw.Z().PumpReceive(5, 0, closed));
    EXPECT_EQ(SockZFrameDatasStatus, raw.Z().GetFrameStatus());

    SockZRawPeer over;
    over.Write(SockZFrameBytes(2, 0, limit + 1, {}, 1, 0, 0, limit + 1));
    EXPECT_FALSE(over.Z().PumpReceive(5, 0, closed));
    EXPECT_STREQ("header frame size overflow", over.Z().GetErrorText());
    // What follows cannot be found to start a frame: the stream is given up.
    EXPECT_FALSE(over.Z().HasSocket());
}

// The header announces 5000 inflated bytes, but the frame carries 3 and is not compressed. The
// count handed out must be 3; with 5000 the caller would get buffer contents that never arrived.
TEST(SockZReceive, PlainFrameHandsOutWhatArrivedNotWhatWasAnnounced)
{
    SockZRawPeer raw;
    raw.Write(SockZFrameBytes(2, 0, 5000, {'a', 'b', 'c'}));
    BOOL closed = FALSE;
    ASSERT_TRUE(SockZWaitFrame(raw.Z(), closed));
    SockZBytes out(5000, 0);
    int command = 0;
    EXPECT_EQ(3u, raw.Z().RecvFrame(command, out.data(), (DWORD)out.size()));
    EXPECT_EQ(SockZFrameHeaderStatus, raw.Z().GetFrameStatus());
}

TEST(SockZReceive, HeaderInPiecesWarnsUntilComplete)
{
    qvtest::LogCapture& log = SockZLog();
    SetSockZLogPriority(LogLevelTrace);
    // The capture is shared, so lines left by earlier tests could satisfy the checks below.
    log.Clear();
    SockZRawPeer raw;
    SockZBytes frame = SockZFrameBytes(2, 0, 0, {});
    BOOL closed = FALSE;
    raw.Write(frame.data(), 10);
    ASSERT_TRUE(raw.Z().PumpReceive(5, 0, closed));
    EXPECT_TRUE(log.Mentions("Receive header not complete (10 < 64)"));
    raw.Write(frame.data() + 10, 30);
    ASSERT_TRUE(raw.Z().PumpReceive(5, 0, closed));
    // The count is the running total, 10 + 30, and not the size of the last read: the partial
    // header is kept between pumps.
    EXPECT_TRUE(log.Mentions("Receive header not complete (40 < 64)"));
    EXPECT_EQ(SockZFrameHeaderStatus, raw.Z().GetFrameStatus());
    raw.Write(frame.data() + 40, frame.size() - 40);
    ASSERT_TRUE(raw.Z().PumpReceive(5, 0, closed));
    // Both sizes 0: ready at once, and taking it hands out nothing.
    EXPECT_TRUE(raw.Z().IsFrameReady());
    int command = 0;
    char out[4];
    EXPECT_EQ(0u, raw.Z().RecvFrame(command, out, sizeof out));
    // No command was given when the frame was built, and the helper then uses 1, the code for OK.
    EXPECT_EQ(1, command);
    EXPECT_EQ(SockZFrameHeaderStatus, raw.Z().GetFrameStatus());
    SetSockZLogPriority(LogLevelInfo);
}

TEST(SockZReceive, SmallBufferTakesTheFrameInPieces)
{
    SockZRawPeer raw;
    const SockZBytes data = SockZPattern(1000);
    raw.Write(SockZFrameBytes(2, 0, 1000, data));
    BOOL closed = FALSE;
    ASSERT_TRUE(SockZWaitFrame(raw.Z(), closed));
    SockZBytes out;
    std::vector<DWORD> counts;
    int command = 0;
    for (int i = 0; i < 4; ++i) {
        BYTE piece[300];
        counts.push_back(raw.Z().RecvFrame(command, piece, sizeof piece));
        out.insert(out.end(), piece, piece + counts.back());
        // The frame stays ready while bytes remain; the fourth call takes the last 100 and frees
        // the connection for the next header.
        EXPECT_EQ(i < 3 ? SockZFrameReadyStatus : SockZFrameHeaderStatus, raw.Z().GetFrameStatus());
    }
    EXPECT_EQ((std::vector<DWORD>{300, 300, 300, 100}), counts);
    EXPECT_EQ(data, out);
}

// A short frame after a long one through the same buffers, in each coding:
// what is handed out is the short frame's bytes alone, and the caller's
// buffer beyond them is untouched.
TEST(SockZReceive, ShortFrameAfterALongOneCarriesNothingOfIt)
{
    for (BOOL compress : {FALSE, TRUE})
        for (BOOL encipher : {FALSE, TRUE}) {
            SCOPED_TRACE(testing::Message() << "compress " << compress << " encipher " << encipher);
            SockZConnected pair;
            const SockZBytes longData = SockZPattern(30000, 3);
            const SockZBytes shortData = SockZPattern(17, 9);
            for (const SockZBytes* data : {&longData, &shortData}) {
                // Sent on the thread that reads it afterwards, so the frame has to fit in the
                // socket's buffers; 30000 bytes is long enough for the purpose without needing a
                // sender thread.
                ASSERT_TRUE(pair.A().SendFrame(SockzCmdFileWrite, data->data(), (DWORD)data->size(), NULL, compress,
                                               encipher));
                BOOL closed = FALSE;
                ASSERT_TRUE(SockZWaitFrame(pair.B(), closed));
                SockZBytes out(longData.size(), 0xA5);
                int command = 0;
                ASSERT_EQ(data->size(), pair.B().RecvFrame(command, out.data(), (DWORD)out.size()));
                EXPECT_EQ(*data, SockZBytes(out.begin(), out.begin() + data->size()));
                EXPECT_EQ(SockZBytes(out.size() - data->size(), 0xA5),
                          SockZBytes(out.begin() + data->size(), out.end()));
            }
        }
}

// A frame taken in pieces keeps its bytes while the connection sends an
// enciphered frame between two pieces.
TEST(SockZReceive, SendingKeepsAFrameBeingTakenInPieces)
{
    SockZConnected pair;
    const SockZBytes data = SockZPattern(1000, 4);
    ASSERT_TRUE(pair.A().SendFrame(SockzCmdFileRead, data.data(), (DWORD)data.size()));
    BOOL closed = FALSE;
    ASSERT_TRUE(SockZWaitFrame(pair.B(), closed));
    SockZBytes out(data.size());
    int command = 0;
    // The limit of 300 leaves 700 bytes waiting inside the connection while it sends.
    ASSERT_EQ(300u, pair.B().RecvFrame(command, out.data(), 300));
    const SockZBytes reply = SockZPattern(2000, 5);
    // Enciphering needs working space of its own, and this reply is longer than the waiting frame.
    // If it were prepared in the buffer that holds the frame, the 700 bytes taken next would be
    // wrong.
    ASSERT_TRUE(pair.B().SendFrame(SockzCmdOK, reply.data(), (DWORD)reply.size(), NULL, FALSE, TRUE));
    ASSERT_EQ(700u, pair.B().RecvFrame(command, out.data() + 300, 700));
    EXPECT_EQ(data, out);
}

TEST(SockZReceive, BytesBeyondAWaitingFrameFail)
{
    SockZRawPeer raw;
    raw.Write(SockZFrameBytes(2, 0, 2, {'a', 'b'}));
    BOOL closed = FALSE;
    ASSERT_TRUE(SockZWaitFrame(raw.Z(), closed));
    raw.Write("x", 1);
    // Pumping directly while a complete frame waits is an error once more bytes arrive, because
    // there is no place for them. Callers take the frame first, or use the wait, which hands out a
    // ready frame without reading.
    EXPECT_FALSE(raw.Z().PumpReceive(5, 0, closed));
    EXPECT_STREQ("recv buffer already filled, overflowing datas...", raw.Z().GetErrorText());
}

// The peer closing in each receive state.
struct SockZCloseCase {
    const char* state;
    size_t bytesBefore;   // of a frame with 100 bytes of payload
    // The state expected before the peer closes, and unchanged after it.
    int status;
    // A close in the middle of a frame, or before one, sets the closed error; with a complete
    // frame waiting the code stays 0.
    int lastError;
};

class SockZPeerCloses : public ::testing::TestWithParam<SockZCloseCase> {};

TEST_P(SockZPeerCloses, ReportsClosedInEveryState)
{
    const SockZCloseCase& c = GetParam();
    SockZRawPeer raw;
    SockZBytes frame = SockZFrameBytes(2, 0, 100, SockZPattern(100));
    raw.Write(frame.data(), c.bytesBefore);
    BOOL closed = FALSE;
    // One pump may stop after the header, so reaching the ready state can take several. The two
    // header cases do not pump at all: the connection starts in that state, and the 20 bytes are
    // first read after the close.
    for (int i = 0; i < 3 && c.bytesBefore > 0 && raw.Z().GetFrameStatus() != c.status; ++i)
        ASSERT_TRUE(raw.Z().PumpReceive(5, 0, closed));
    ASSERT_EQ(c.status, raw.Z().GetFrameStatus()) << c.state;
    // Cleared so that the code checked below can only come from the close.
    raw.Z().SetLastErrorCode(0);
    raw.ClosePeer();
    // Bytes still in the socket are delivered before the close is seen, so more than one pump may
    // be needed. Each must succeed: a close is reported through closed, not as a failure.
    for (int i = 0; i < 3 && !closed; ++i)
        EXPECT_TRUE(raw.Z().PumpReceive(5, 0, closed));
    EXPECT_TRUE(closed);
    EXPECT_EQ(c.status, raw.Z().GetFrameStatus());
    EXPECT_EQ(c.lastError, raw.Z().GetLastErrorCode());
    // A frame that was complete is still there to take; anything less is lost.
    EXPECT_EQ(c.status == SockZFrameReadyStatus, (bool)raw.Z().WaitAck(5, 0));
}

// The byte counts are a 64-byte header plus part of the payload: 64 + 30 stops inside the data, 64
// + 100 completes the frame.
INSTANTIATE_TEST_SUITE_P(Cases, SockZPeerCloses, ::testing::Values(
    SockZCloseCase{"FrameHeader", 0, SockZFrameHeaderStatus, SockErrorClosed},
    SockZCloseCase{"FrameHeader", 20, SockZFrameHeaderStatus, SockErrorClosed},
    SockZCloseCase{"FrameDatas", 64 + 30, SockZFrameDatasStatus, SockErrorClosed},
    SockZCloseCase{"FrameReady", 64 + 100, SockZFrameReadyStatus, 0}));

TEST(SockZWait, TimesOutWithItsText)
{
    SockZRawPeer raw;
    BOOL closed = FALSE;
    EXPECT_FALSE(raw.Z().WaitReceive(0, 20, closed));
    EXPECT_STREQ("wait for receive timed out", raw.Z().GetErrorText());
}

TEST(SockZWait, AWaitingFrameIsNotPumpedOver)
{
    // The wait may end just after a frame completed; the next wait must hand
    // that frame out rather than read into the one behind it.
    SockZRawPeer raw;
    raw.Write(SockZFrameBytes(2, 0, 1, {'1'}));
    BOOL closed = FALSE;
    ASSERT_TRUE(SockZWaitFrame(raw.Z(), closed));
    raw.Write(SockZFrameBytes(2, 0, 1, {'2'}));
    char out[2] = {};
    int command = 0;
    // The second frame was already in the socket when the first was still waiting. Each wait must
    // give exactly one frame, in the order sent.
    for (char expected : {'1', '2'}) {
        ASSERT_TRUE(SockZWaitFrame(raw.Z(), closed)) << raw.Z().GetErrorText().GetString();
        ASSERT_EQ(1u, raw.Z().RecvFrame(command, out, 1));
        EXPECT_EQ(expected, out[0]);
    }
}

TEST(SockZWait, AckTakesTheWholeReplyAndKeepsItsTextShort)
{
    SockZRawPeer raw;
    raw.Write(SockZFrameBytes(2, 0, 0, {}, SockzCmdOK));
    EXPECT_TRUE(raw.Z().WaitAck(5, 0));

    std::string text(600, 'k');
    // 601 is the 600 characters and their terminating null.
    raw.Write(SockZFrameBytes(2, 0, 601, SockZBytes(text.c_str(), text.c_str() + 601), SockzCmdKO));
    EXPECT_FALSE(raw.Z().WaitAck(5, 0));
    // The error text keeps at most 511 characters of the reply, while the frame itself is taken to
    // its end.
    EXPECT_EQ("Ack KO (" + text.substr(0, 511) + ")", std::string(raw.Z().GetErrorText()));
    // The rest of the long reply does not stand in the way of the next one.
    raw.Write(SockZFrameBytes(2, 0, 0, {}, SockzCmdOK));
    EXPECT_TRUE(raw.Z().WaitAck(5, 0)) << raw.Z().GetErrorText().GetString();
}

TEST(SockZLog, DumpsOfEncipheredFramesShowOnlyLengths)
{
    qvtest::LogCapture& log = SockZLog();
    SetSockZLogPriority(LogLevelTrace);
    SockZBytes secret;
    // Eight copies of eight letters make 64 bytes, so the word turns up in a text dump or a hex
    // dump wherever an excerpt starts.
    for (int i = 0; i < 8; ++i)
        secret.insert(secret.end(), {'S', 'E', 'C', 'R', 'E', 'T', 'S', 'E'});
    for (BOOL encipher : {FALSE, TRUE}) {
        for (BOOL compress : {FALSE, TRUE}) {
            // Cleared for each combination: the plain rounds do log the word, and it would be
            // found again in the enciphered ones.
            log.Clear();
            SockZConnected pair;
            ASSERT_TRUE(pair.A().SendFrame(SockzCmdFileWrite, secret.data(), (DWORD)secret.size(), NULL, compress,
                                           encipher));
            BOOL closed = FALSE;
            ASSERT_TRUE(SockZWaitFrame(pair.B(), closed));
            BYTE out[64];
            int command = 0;
            ASSERT_EQ(64u, pair.B().RecvFrame(command, out, sizeof out));
            // The same word is looked for as text and as the hex codes of its first six letters,
            // since a dump may show either.
            const bool shown = log.Mentions("SECRETSE") || log.Mentions("53 45 43 52 45 54");
            // Plain frames are dumped in full, which shows the test would see it.
            EXPECT_EQ(!encipher, shown) << "compress " << compress;
            if (encipher) {
                EXPECT_TRUE(log.Mentions("bytes of an enciphered frame"));
            }
        }
    }
    SetSockZLogPriority(LogLevelInfo);
}

TEST(SockZNames, CommandsStatesAndZlibCodes)
{
    // Names and texts need no socket, so the connection is left unattached.
    CSockZ sockz;
    const std::vector<std::pair<int, const char*>> commands = {
        {-1, "No command"}, {0, "command KO"}, {1, "command OK"}, {7, "Get SockZ version"},
        {8, "Get capabilities"}, {9, "Get SockZ version(old)"}, {50, "SockzCmdExecuteProgram"},
        {104, "SockzCmdFileRead"}, {209, "SockzCmdDirectoryExists"}, {401, "SockzCmdPrinterDelete"},
        {5, "[command 5 not referenced]"}};
    for (const auto& [code, name] : commands)
        EXPECT_STREQ(name, sockz.GetCommandName(code)) << code;
    EXPECT_STREQ("FrameHeader", CSockZ::GetFrameStatusName(0));
    EXPECT_STREQ("FrameReady", CSockZ::GetFrameStatusName(2));
    // 2 is the last state, so 3 is the first value past the known names.
    EXPECT_STREQ("[Unknown frame status]", CSockZ::GetFrameStatusName(3));
    EXPECT_STREQ("ZLib:dictonnary is needed", CSockZ::GetZlibErrorText(2));
    EXPECT_STREQ("ZLib:buffer error", CSockZ::GetZlibErrorText(-5));
    EXPECT_STREQ("ZLib error -7", CSockZ::GetZlibErrorText(-7));
    EXPECT_STREQ("0.2.0", CSockZ::GetProtocolVersionText());
    // A total of 0 gives 0 percent instead of dividing by it.
    EXPECT_EQ(0.0, Percent(5, 0));
    EXPECT_DOUBLE_EQ(50.0, Percent(1, 2));
}

TEST(SockZNames, LogExcerptKeepsHeadAndTail)
{
    // Control characters are written as names, which keeps an excerpt on one line.
    EXPECT_STREQ("a<LF>b<CR><TAB>", CSockZ::FormatLogExcerpt("a\nb\r\t"));
    const std::string head(120, 'h');
    // The first 120 characters are kept and the tail is taken only from what follows them: with
    // 123 characters it is the last 3, and nothing of the head is repeated.
    EXPECT_EQ(head + "...tt<LF>", std::string(CSockZ::FormatLogExcerpt((head + "tt\n").c_str())));
    const std::string tail(50, 't');
    // With 170 characters the head takes 120 and the tail the last 40; the 10 between them are
    // what the dots replace.
    EXPECT_EQ(head + "..." + std::string(40, 't'), std::string(CSockZ::FormatLogExcerpt((head + tail).c_str())));
    // Exactly 120 characters fit whole, so no dots are added.
    EXPECT_EQ(head, std::string(CSockZ::FormatLogExcerpt(head.c_str())));
}

} // namespace
