// The streaming decoder: any zlib stream, split anywhere, gives back its data;
// invalid data ends the stream without touching memory outside the decoder,
// while the deviations it tolerates by design decode on.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "foundation/ZlibEx.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Join(const std::vector<Bytes>& pieces)
{
    Bytes joined;
    for (const Bytes& piece : pieces)
        joined.insert(joined.end(), piece.begin(), piece.end());
    return joined;
}

// One Decompress call as a caller makes it: the buffer copied out and freed.
Bytes DecodeCall(CZlibEx& decoder, const BYTE* input, size_t count)
{
    BYTE* output = nullptr;
    DWORD length = 12345;
    EXPECT_EQ(1, decoder.Decompress(input, static_cast<DWORD>(count), &output, &length));
    EXPECT_NE(nullptr, output);
    Bytes result(output, output + length);
    std::free(output);
    return result;
}

// The stream fed in pieces of the given sizes (the last one takes the rest).
Bytes DecodeSplit(const Bytes& stream, const std::vector<size_t>& sizes)
{
    CZlibEx decoder;
    decoder.ResetDecompressor();
    Bytes output;
    size_t offset = 0;
    for (size_t i = 0; offset < stream.size(); ++i) {
        const size_t size = i < sizes.size() ? std::min(sizes[i], stream.size() - offset) : stream.size() - offset;
        const Bytes piece = DecodeCall(decoder, stream.data() + offset, size);
        output.insert(output.end(), piece.begin(), piece.end());
        offset += size;
    }
    return output;
}

Bytes DecodeWhole(const Bytes& stream)
{
    return DecodeSplit(stream, {});
}

std::vector<size_t> RandomSizes(size_t total, size_t largest, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> size(1, largest);
    std::vector<size_t> sizes;
    for (size_t left = total; left > 0;) {
        const size_t next = std::min(left, size(random));
        sizes.push_back(next);
        left -= next;
    }
    return sizes;
}

// Text that compresses well, random bytes that do not, long runs, and a
// repeat from far back, so that zlib uses stored, fixed and dynamic blocks
// and distances across the whole window.
Bytes MixedData()
{
    static const char* const kWords[] = {"showpage ", "moveto ", "lineto ", "%%Page: ", "gsave ",
                                         "grestore ", "/Helvetica ", "findfont ", "12 ", "setfont\n"};
    std::mt19937 random(1114);
    Bytes data;
    auto text = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const std::string word = kWords[random() % 10];
            data.insert(data.end(), word.begin(), word.end());
        }
    };
    text(3000);
    for (int i = 0; i < 6000; ++i)
        data.push_back(static_cast<BYTE>(random()));
    data.insert(data.end(), 1500, BYTE(0));
    text(1000);
    const Bytes early(data.begin() + 2000, data.begin() + 6000);
    data.insert(data.end(), early.begin(), early.end());
    for (int i = 0; i < 300; ++i)
        data.push_back(static_cast<BYTE>(random() % 4));
    return data;
}

// zlib's deflate of data given in chunks, each deflated with `flush`, the
// last with Z_FINISH when finish is set: one stream piece per chunk.
std::vector<Bytes> ZlibDeflate(const Bytes& data, int level, int strategy, size_t chunk, int flush, bool finish)
{
    z_stream stream{};
    EXPECT_EQ(Z_OK, deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy));
    std::vector<Bytes> pieces;
    for (size_t offset = 0; offset < data.size(); offset += chunk) {
        const size_t count = std::min(chunk, data.size() - offset);
        const bool last = offset + count == data.size();
        stream.next_in = const_cast<Bytef*>(data.data() + offset);
        stream.avail_in = static_cast<uInt>(count);
        Bytes piece;
        BYTE buffer[16384];
        int result;
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof(buffer);
            result = deflate(&stream, last && finish ? Z_FINISH : flush);
            EXPECT_NE(Z_STREAM_ERROR, result);
            piece.insert(piece.end(), buffer, buffer + (sizeof(buffer) - stream.avail_out));
        } while (stream.avail_out == 0 || (last && finish && result != Z_STREAM_END));
        pieces.push_back(piece);
    }
    deflateEnd(&stream);
    return pieces;
}

struct ZlibCase {
    const char* name;
    int level;
    int strategy;
    size_t chunk;
    int flush;
    bool finish;
};

std::ostream& operator<<(std::ostream& out, const ZlibCase& c)
{
    return out << c.name;
}

class ZlibExDecodeZlib : public ::testing::TestWithParam<ZlibCase> {
protected:
    void SetUp() override
    {
        const ZlibCase& c = GetParam();
        data = MixedData();
        pieces = ZlibDeflate(data, c.level, c.strategy, c.chunk, c.flush, c.finish);
        if (c.finish) {
            // The Adler-32 is not deflate data: the decoder checks no trailer
            // and would read it as the next block.
            ASSERT_GE(pieces.back().size(), 4u);
            pieces.back().resize(pieces.back().size() - 4);
        }
        stream = Join(pieces);
    }

    Bytes data;
    std::vector<Bytes> pieces;
    Bytes stream;
};

TEST_P(ZlibExDecodeZlib, DecodesWhole)
{
    EXPECT_EQ(data, DecodeWhole(stream));
}

// Without a flush zlib holds data back, so only a prefix is known to arrive.
TEST_P(ZlibExDecodeZlib, DecodesAllDataUpToEveryFlush)
{
    CZlibEx decoder;
    decoder.ResetDecompressor();
    Bytes output;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Bytes piece = DecodeCall(decoder, pieces[i].data(), pieces[i].size());
        output.insert(output.end(), piece.begin(), piece.end());
        const size_t flushed = std::min(data.size(), (i + 1) * GetParam().chunk);
        if (GetParam().flush != Z_NO_FLUSH) {
            ASSERT_EQ(flushed, output.size()) << "after piece " << i;
        }
        ASSERT_LE(output.size(), flushed) << "after piece " << i;
        ASSERT_TRUE(std::equal(output.begin(), output.end(), data.begin())) << "after piece " << i;
    }
    EXPECT_EQ(data, output);
}

TEST_P(ZlibExDecodeZlib, DecodesInRandomSplits)
{
    for (unsigned seed : {1u, 2u}) {
        for (size_t largest : {3u, 40u, 700u})
            EXPECT_EQ(data, DecodeSplit(stream, RandomSizes(stream.size(), largest, seed)))
                << "seed " << seed << ", pieces up to " << largest;
    }
}

TEST_P(ZlibExDecodeZlib, DecodesByteByByte)
{
    EXPECT_EQ(data, DecodeSplit(stream, std::vector<size_t>(stream.size(), 1)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ZlibExDecodeZlib, ::testing::Values(
    ZlibCase{"Level0StoredFinish", 0, Z_DEFAULT_STRATEGY, 10000, Z_NO_FLUSH, true},
    ZlibCase{"Level0SyncFlush", 0, Z_DEFAULT_STRATEGY, 1000, Z_SYNC_FLUSH, false},
    ZlibCase{"Level1SyncFlushFinish", 1, Z_DEFAULT_STRATEGY, 2000, Z_SYNC_FLUSH, true},
    ZlibCase{"Level6FixedPartialFlushFinish", 6, Z_FIXED, 2000, Z_PARTIAL_FLUSH, true},
    ZlibCase{"Level6PartialFlush", 6, Z_DEFAULT_STRATEGY, 4096, Z_PARTIAL_FLUSH, false},
    ZlibCase{"Level6HuffmanOnlySyncFlush", 6, Z_HUFFMAN_ONLY, 3000, Z_SYNC_FLUSH, true},
    ZlibCase{"Level6RlePartialFlush", 6, Z_RLE, 1000, Z_PARTIAL_FLUSH, true},
    ZlibCase{"Level9SyncFlush", 9, Z_DEFAULT_STRATEGY, 5000, Z_SYNC_FLUSH, false},
    ZlibCase{"Level9Finish", 9, Z_DEFAULT_STRATEGY, 1 << 20, Z_NO_FLUSH, true},
    ZlibCase{"Level9FixedFinish", 9, Z_FIXED, 1 << 20, Z_NO_FLUSH, true}),
    [](const ::testing::TestParamInfo<ZlibCase>& info) { return std::string(info.param.name); });

// A stream cut anywhere gives a prefix of its data, and the rest of the
// stream, given later, the remainder.
TEST(ZlibExDecodeTruncated, GivesAPrefixAndContinues)
{
    Bytes data = MixedData();
    data.resize(5000);
    data.insert(data.end(), data.begin() + 3000, data.begin() + 5000);
    for (const Bytes& stream : {Join(ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY, data.size(), Z_SYNC_FLUSH, false)),
                                Join(ZlibDeflate(data, 6, Z_FIXED, data.size(), Z_SYNC_FLUSH, false))}) {
        size_t previous = 0;
        for (size_t cut = 0; cut <= stream.size(); ++cut) {
            CZlibEx decoder;
            decoder.ResetDecompressor();
            const Bytes head = DecodeCall(decoder, stream.data(), cut);
            ASSERT_LE(previous, head.size()) << "cut at " << cut;
            ASSERT_TRUE(std::equal(head.begin(), head.end(), data.begin())) << "cut at " << cut;
            Bytes whole = head;
            const Bytes tail = DecodeCall(decoder, stream.data() + cut, stream.size() - cut);
            whole.insert(whole.end(), tail.begin(), tail.end());
            ASSERT_EQ(data, whole) << "cut at " << cut;
            previous = head.size();
        }
        EXPECT_EQ(data.size(), previous);
    }
}

// The encoder's own pieces decode as they arrive; one object does both, as
// the encoder and the decoder keep separate state.
TEST(ZlibExDecodeRoundTrip, DecodesEveryPieceOfTheEncoder)
{
    const Bytes data = MixedData();
    CZlibEx codec;
    codec.ResetCompressor();
    codec.ResetDecompressor();
    std::vector<size_t> sizes = RandomSizes(data.size(), 2000, 7);
    sizes.insert(sizes.begin() + 3, 0);
    sizes.insert(sizes.begin() + 1, 1);
    Bytes stream;
    Bytes output;
    size_t offset = 0;
    for (size_t size : sizes) {
        size = std::min(size, data.size() - offset);
        BYTE* compressed = nullptr;
        DWORD length = 0;
        ASSERT_EQ(1, codec.Compress(data.data() + offset, static_cast<DWORD>(size), &compressed, &length));
        offset += size;
        stream.insert(stream.end(), compressed, compressed + length);
        const Bytes piece = DecodeCall(codec, compressed, length);
        std::free(compressed);
        output.insert(output.end(), piece.begin(), piece.end());
        ASSERT_EQ(offset, output.size());
    }
    EXPECT_EQ(data, output);
    EXPECT_EQ(data, DecodeSplit(stream, RandomSizes(stream.size(), 5, 8)));
}

// Deflate bits written as a stream carries them: values least significant
// bit first, Huffman codes most significant bit first.
class BitStream
{
public:
    BitStream& Put(DWORD value, int count)
    {
        for (int i = 0; i < count; ++i)
            PutBit((value >> i) & 1);
        return *this;
    }

    BitStream& Code(DWORD code, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            PutBit((code >> i) & 1);
        return *this;
    }

    BitStream& Header() { return Put(0x78, 8).Put(0x9C, 8); }

    // A block header, final bit clear unless asked for.
    BitStream& Block(int type, bool final = false) { return Put(final ? 1 : 0, 1).Put(type, 2); }

    // A symbol of the fixed literal/length code.
    BitStream& Fixed(int symbol)
    {
        if (symbol < 144)
            return Code(0x30 + symbol, 8);
        if (symbol < 256)
            return Code(0x190 + symbol - 144, 9);
        if (symbol < 280)
            return Code(symbol - 256, 7);
        return Code(0xC0 + symbol - 280, 8);
    }

    BitStream& Literals(const std::string& text)
    {
        for (char c : text)
            Fixed(static_cast<BYTE>(c));
        return *this;
    }

    // A whole fixed block of the text.
    BitStream& FixedBlock(const std::string& text) { return Block(1).Literals(text).Fixed(256); }

    BitStream& Stored(const std::string& text, DWORD complement)
    {
        Block(0);
        while (m_count % 8 != 0)
            PutBit(0);
        Put(static_cast<DWORD>(text.size()), 16).Put(complement, 16);
        for (char c : text)
            Put(static_cast<BYTE>(c), 8);
        return *this;
    }

    // A dynamic block header and its code-length code, given by symbol; the
    // lengths themselves follow with CodeLength.
    BitStream& Dynamic(int literalCount, int distanceCount, const std::vector<int>& codeLengthLengths)
    {
        static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        m_codeLengthCodes = Canonical(codeLengthLengths);
        m_codeLengthLengths = codeLengthLengths;
        int count = 4;
        for (int i = 0; i < 19; ++i)
            if (codeLengthLengths[kOrder[i]] != 0)
                count = std::max(count, i + 1);
        Block(2).Put(literalCount - 257, 5).Put(distanceCount - 1, 5).Put(count - 4, 4);
        for (int i = 0; i < count; ++i)
            Put(codeLengthLengths[kOrder[i]], 3);
        return *this;
    }

    BitStream& CodeLength(int symbol, DWORD extra = 0)
    {
        Code(m_codeLengthCodes[symbol], m_codeLengthLengths[symbol]);
        if (symbol == 16)
            Put(extra, 2);
        else if (symbol == 17)
            Put(extra, 3);
        else if (symbol == 18)
            Put(extra, 7);
        return *this;
    }

    Bytes Done() const { return m_bytes; }

    static std::vector<DWORD> Canonical(const std::vector<int>& lengths)
    {
        std::vector<DWORD> codes(lengths.size());
        DWORD code = 0;
        for (int length = 1; length <= 15; ++length) {
            for (size_t symbol = 0; symbol < lengths.size(); ++symbol)
                if (lengths[symbol] == length)
                    codes[symbol] = code++;
            code <<= 1;
        }
        return codes;
    }

private:
    void PutBit(DWORD bit)
    {
        if (m_count % 8 == 0)
            m_bytes.push_back(0);
        m_bytes.back() |= static_cast<BYTE>(bit << (m_count % 8));
        ++m_count;
    }

    Bytes m_bytes;
    size_t m_count = 0;
    std::vector<int> m_codeLengthLengths;
    std::vector<DWORD> m_codeLengthCodes;
};

// The code-length code 0, 1, 2 and 18 of two bits each: complete.
const std::vector<int> kSmallCodeLengths = {2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};

// A dynamic block whose literal/length code has only 'a', 256 and 257 (two
// bits each, the pattern 11 unused) and whose distance code has only
// distance 1 (one bit, the pattern 1 unused).
BitStream& SmallDynamic(BitStream& bits)
{
    return bits.Dynamic(258, 1, kSmallCodeLengths)
        .CodeLength(18, 97 - 11).CodeLength(2)
        .CodeLength(18, 138 - 11).CodeLength(18, 20 - 11)
        .CodeLength(2).CodeLength(2)
        .CodeLength(1);
}

// A dynamic block with all 32 distance codes: its literal/length code has
// only 'A', 256 and 257 (two bits each), its distance code only distance 1,
// and the codes 30 and 31 that name no distance (two bits each).
BitStream& WideDistances(BitStream& bits)
{
    return bits.Dynamic(258, 32, kSmallCodeLengths)
        .CodeLength(18, 65 - 11).CodeLength(2)
        .CodeLength(18, 138 - 11).CodeLength(18, 52 - 11)
        .CodeLength(2).CodeLength(2)
        .CodeLength(2).CodeLength(18, 29 - 11).CodeLength(2).CodeLength(2);
}

// Known bytes in stored blocks, for distances to the end of the window.
BitStream& FillWindow(BitStream& bits, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += static_cast<char>('A' + i % 23);
    for (size_t offset = 0; offset < text.size(); offset += 20000) {
        const std::string part = text.substr(offset, 20000);
        bits.Stored(part, ~static_cast<DWORD>(part.size()) & 0xFFFF);
    }
    return bits;
}

// Each stream is followed by a fixed block "tail" and an empty stored block,
// which leaves the decoder at a byte boundary for more blocks; a stream that the decoder
// finds invalid gives only its output up to the fault, and nothing after it.
struct EdgeCase {
    const char* name;
    Bytes stream;
    std::string output;
    bool broken;
};

std::ostream& operator<<(std::ostream& out, const EdgeCase& c)
{
    return out << c.name;
}

Bytes WithTail(BitStream bits)
{
    return bits.FixedBlock("tail").Stored("", 0xFFFF).Done();
}

std::vector<EdgeCase> EdgeCases()
{
    const std::string window = [] {
        std::string text;
        for (size_t i = 0; i < 32768; ++i)
            text += static_cast<char>('A' + i % 23);
        return text;
    }();
    std::vector<EdgeCase> cases;
    auto add = [&](const char* name, BitStream bits, const std::string& output, bool broken) {
        cases.push_back(EdgeCase{name, WithTail(bits), output, broken});
    };
    BitStream b;

    // Tolerated by design.
    add("Valid", BitStream().Header().FixedBlock("ok"), "ok", false);
    add("HeaderNotChecked", BitStream().Put(0, 16).FixedBlock("ok"), "ok", false);
    add("FinalBitIgnored", BitStream().Header().Block(1, true).Literals("end").Fixed(256), "end", false);
    add("BlockType3Passed", BitStream().Header().Block(3).Block(3, true).FixedBlock("x"), "x", false);
    add("StoredComplementNotCompared", BitStream().Header().Stored("xyz", 0x1234), "xyz", false);
    add("EmptyStoredBlock", BitStream().Header().Stored("", 0), "", false);
    add("Symbols286And287Passed", BitStream().Header().Block(1).Literals("a").Fixed(286).Fixed(287)
        .Literals("b").Fixed(256), "ab", false);
    add("LongestMatch", BitStream().Header().Block(1).Literals("z").Fixed(285).Code(0, 5).Fixed(256),
        std::string(259, 'z'), false);
    b = BitStream().Header();
    add("DistanceToWindowStart", FillWindow(b, 32768).Block(1).Fixed(257).Code(29, 5).Put(8191, 13).Fixed(256),
        window + window.substr(0, 3), false);
    b = BitStream().Header();
    add("IncompleteCodesWhereDefined", SmallDynamic(b).Code(0, 2).Code(2, 2).Code(0, 1).Code(1, 2), "aaaa", false);
    b = BitStream().Header();
    add("DynamicDistanceCount32", WideDistances(b).Code(0, 2).Code(2, 2).Code(0, 2).Code(1, 2), "AAAA", false);

    // Invalid: the stream ends at the fault.
    add("DistanceCode30", BitStream().Header().Block(1).Literals("abc").Fixed(257).Code(30, 5).Fixed(256),
        "abc", true);
    add("DistanceCode31", BitStream().Header().Block(1).Literals("abc").Fixed(257).Code(31, 5).Fixed(256),
        "abc", true);
    add("DistanceBeforeOutputStart", BitStream().Header().Block(1).Literals("ab").Fixed(257).Code(2, 5)
        .Fixed(256), "ab", true);
    b = BitStream().Header();
    add("DistanceBeyondWindowStart", FillWindow(b, 32767).Block(1).Fixed(257).Code(29, 5).Put(8191, 13)
        .Fixed(256), window.substr(0, 32767), true);
    b = BitStream().Header();
    add("LiteralCodeMatchesNothing", SmallDynamic(b).Code(0, 2).Code(3, 2).Code(0, 2), "a", true);
    b = BitStream().Header();
    add("DistanceCodeMatchesNothing", SmallDynamic(b).Code(0, 2).Code(2, 2).Code(1, 1).Code(1, 2), "a", true);
    b = BitStream().Header();
    add("DynamicDistanceCode30", WideDistances(b).Code(0, 2).Code(2, 2).Code(1, 2).Code(1, 2), "A", true);
    b = BitStream().Header();
    add("DynamicDistanceCode31", WideDistances(b).Code(0, 2).Code(2, 2).Code(2, 2).Code(1, 2), "A", true);
    add("CodeLengthCodeOversubscribed", BitStream().Header().FixedBlock("p")
        .Dynamic(257, 1, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), "p", true);
    add("CodeLengthCodeEmpty", BitStream().Header().FixedBlock("p")
        .Dynamic(257, 1, std::vector<int>(19, 0)), "p", true);
    add("RepeatWithoutPreviousLength", BitStream().Header().FixedBlock("p")
        .Dynamic(257, 1, {2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0}).CodeLength(16, 0), "p", true);
    add("RepeatPastTheLastLength", BitStream().Header().FixedBlock("p")
        .Dynamic(257, 1, kSmallCodeLengths).CodeLength(18, 127).CodeLength(18, 127), "p", true);
    add("LiteralCodeOversubscribed", BitStream().Header().FixedBlock("p")
        .Dynamic(257, 1, kSmallCodeLengths).CodeLength(1).CodeLength(1).CodeLength(1)
        .CodeLength(18, 138 - 11).CodeLength(18, 116 - 11).CodeLength(1), "p", true);
    return cases;
}

class ZlibExDecodeEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ZlibExDecodeEdge, GivesThisOutputWholeAndByteByByte)
{
    const EdgeCase& c = GetParam();
    const Bytes expected = ToBytes(c.output + (c.broken ? "" : "tail"));
    EXPECT_EQ(expected, DecodeWhole(c.stream));
    EXPECT_EQ(expected, DecodeSplit(c.stream, std::vector<size_t>(c.stream.size(), 1)));
}

TEST_P(ZlibExDecodeEdge, EndsTheStreamOnlyWhenInvalid)
{
    const EdgeCase& c = GetParam();
    CZlibEx decoder;
    decoder.ResetDecompressor();
    DecodeCall(decoder, c.stream.data(), c.stream.size());
    const Bytes more = BitStream().FixedBlock("more").Stored("", 0xFFFF).Done();
    EXPECT_EQ(c.broken ? Bytes() : ToBytes("more"), DecodeCall(decoder, more.data(), more.size()));

    // A reset starts a new stream, whatever the old one left behind.
    decoder.ResetDecompressor();
    const Bytes fresh = BitStream().Header().FixedBlock("fresh").Done();
    EXPECT_EQ(ToBytes("fresh"), DecodeCall(decoder, fresh.data(), fresh.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ZlibExDecodeEdge, ::testing::ValuesIn(EdgeCases()),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST(ZlibExDecodeLifecycle, GivesNothingBeforeTheFirstReset)
{
    const Bytes stream = BitStream().Header().FixedBlock("data").Done();
    CZlibEx decoder;
    EXPECT_EQ(Bytes(), DecodeCall(decoder, stream.data(), stream.size()));
    decoder.ResetDecompressor();
    EXPECT_EQ(ToBytes("data"), DecodeCall(decoder, stream.data(), stream.size()));
    EXPECT_EQ(Bytes(), DecodeCall(decoder, nullptr, 0));
}

} // namespace
