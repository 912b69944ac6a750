// The deflate encoder as the receiving side sees it: one zlib stream whose
// every piece decodes as soon as it arrives, with the literals and matches the
// matcher is meant to choose, byte for byte where the stream is pinned.
#include <gtest/gtest.h>

#include <glob.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

std::string Hex(const Bytes& bytes)
{
    std::string text;
    char digits[3];
    for (BYTE b : bytes) {
        std::snprintf(digits, sizeof(digits), "%02x", b);
        text += digits;
    }
    return text;
}

Bytes RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (BYTE& b : bytes)
        b = static_cast<BYTE>(random());
    return bytes;
}

// The pieces as the encoder gave them, each copied out of its buffer, which
// is freed as the callers free it.
std::vector<Bytes> CompressPieces(CZlibEx& encoder, const std::vector<Bytes>& pieces)
{
    std::vector<Bytes> result;
    for (const Bytes& piece : pieces) {
        BYTE* output = nullptr;
        DWORD length = 0;
        EXPECT_EQ(1, encoder.Compress(piece.data(), static_cast<DWORD>(piece.size()), &output, &length));
        EXPECT_NE(nullptr, output);
        EXPECT_GT(length, 0u);
        result.emplace_back(output, output + length);
        std::free(output);
    }
    return result;
}

std::vector<Bytes> CompressStream(const std::vector<Bytes>& pieces)
{
    CZlibEx encoder;
    encoder.ResetCompressor();
    return CompressPieces(encoder, pieces);
}

// One symbol of a fixed-Huffman block: a literal, or a match when distance is
// not 0.
struct Symbol {
    BYTE literal = 0;
    int distance = 0;
    int length = 0;
};

std::string Render(const std::vector<Symbol>& symbols)
{
    std::string text;
    char buffer[32];
    for (const Symbol& s : symbols) {
        if (s.distance != 0)
            std::snprintf(buffer, sizeof(buffer), "[%d,%d]", s.distance, s.length);
        else if (std::isalnum(s.literal))
            std::snprintf(buffer, sizeof(buffer), "%c", s.literal);
        else
            std::snprintf(buffer, sizeof(buffer), "\\x%02X", s.literal);
        text += buffer;
    }
    return text;
}

// Reads back the symbols of each piece from the concatenated stream and
// checks its frame: the zlib header once, then only non-final fixed blocks,
// and after each piece's symbols the end of its block, an empty block and the
// header of the block the next piece continues (the last of these may still
// be in the encoder).
std::vector<std::vector<Symbol>> ReadSymbols(const std::vector<Bytes>& pieces)
{
    static const int kLengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                        35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                         3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const int kDistanceBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
                                          257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145,
                                          8193, 12289, 16385, 24577};
    static const int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                           7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

    Bytes stream;
    std::vector<size_t> pieceEnds;                  // in bits
    for (const Bytes& piece : pieces) {
        stream.insert(stream.end(), piece.begin(), piece.end());
        pieceEnds.push_back(stream.size() * 8);
    }
    std::vector<std::vector<Symbol>> symbols(pieces.size());
    if (stream.size() < 2 || stream[0] != 0x78 || stream[1] != 0x9C) {
        ADD_FAILURE() << "no zlib header: " << Hex(stream);
        return symbols;
    }

    size_t bit = 16;
    auto have = [&](size_t count) { return bit + count <= stream.size() * 8; };
    auto take = [&](int count) {
        int value = 0;
        for (int i = 0; i < count; ++i, ++bit)
            value |= ((stream[bit / 8] >> (bit % 8)) & 1) << i;
        return value;
    };
    auto takeCode = [&](int count) {
        int code = 0;
        for (int i = 0; i < count; ++i)
            code = (code << 1) | take(1);
        return code;
    };
    // -1 when the stream ends inside the code.
    auto takeLiteralOrLength = [&]() {
        if (!have(7))
            return -1;
        int code = takeCode(7);
        if (code <= 0x17)
            return 256 + code;
        if (!have(1))
            return -1;
        code = (code << 1) | take(1);
        if (code >= 0x30 && code <= 0xBF)
            return code - 0x30;
        if (code >= 0xC0 && code <= 0xC7)
            return 280 + code - 0xC0;
        if (!have(1))
            return -1;
        return 144 + ((code << 1) | take(1)) - 0x190;
    };

    std::string frame;                              // H block header, E end of block, D data symbol
    std::vector<size_t> dataCounts(pieces.size());
    for (bool more = true; more && have(3);) {
        const int header = take(3);
        if (header != 2) {
            ADD_FAILURE() << "block header " << header << " at bit " << bit - 3;
            return symbols;
        }
        frame += 'H';
        while (true) {
            const size_t start = bit;
            const size_t piece = std::upper_bound(pieceEnds.begin(), pieceEnds.end(), start) - pieceEnds.begin();
            const int code = takeLiteralOrLength();
            if (code < 0) {
                more = false;
                break;
            }
            if (code == 256) {
                frame += 'E';
                break;
            }
            Symbol symbol;
            if (code < 256) {
                symbol.literal = static_cast<BYTE>(code);
            } else {
                if (code > 285) {
                    ADD_FAILURE() << "length code " << code << " at bit " << start;
                    return symbols;
                }
                const int lengthIndex = code - 257;
                if (!have(kLengthExtra[lengthIndex] + 5)) {
                    more = false;
                    break;
                }
                symbol.length = kLengthBase[lengthIndex] + take(kLengthExtra[lengthIndex]);
                const int distanceCode = takeCode(5);
                if (distanceCode >= 30 || !have(kDistanceExtra[distanceCode])) {
                    ADD_FAILURE() << "distance code " << distanceCode << " at bit " << start;
                    return symbols;
                }
                symbol.distance = kDistanceBase[distanceCode] + take(kDistanceExtra[distanceCode]);
            }
            if (piece >= pieces.size()) {
                ADD_FAILURE() << "symbol after the last piece at bit " << start;
                return symbols;
            }
            symbols[piece].push_back(symbol);
            ++dataCounts[piece];
            frame += 'D';
        }
    }

    std::string expected = "H";
    for (size_t count : dataCounts)
        expected += std::string(count, 'D') + "EHEH";
    // Up to seven bits of the last piece's flush stay in the encoder.
    EXPECT_GE(frame.size() + 3, expected.size()) << frame;
    EXPECT_EQ(expected.substr(0, frame.size()), frame);
    return symbols;
}

// A standard zlib inflater fed piece by piece.
class Inflater
{
public:
    Inflater() { m_ok = inflateInit(&m_stream) == Z_OK; }
    ~Inflater() { inflateEnd(&m_stream); }

    // FALSE when zlib rejects the data or finds the stream closed.
    bool Feed(const Bytes& piece)
    {
        if (!m_ok)
            return false;
        m_stream.next_in = const_cast<Bytef*>(piece.data());
        m_stream.avail_in = static_cast<uInt>(piece.size());
        BYTE buffer[16384];
        do {
            m_stream.next_out = buffer;
            m_stream.avail_out = sizeof(buffer);
            const int result = inflate(&m_stream, Z_SYNC_FLUSH);
            if (result != Z_OK && result != Z_BUF_ERROR)
                return false;
            m_output.insert(m_output.end(), buffer, buffer + (sizeof(buffer) - m_stream.avail_out));
        } while (m_stream.avail_in > 0 || m_stream.avail_out == 0);
        return true;
    }

    const Bytes& Output() const { return m_output; }

private:
    z_stream m_stream{};
    bool m_ok = false;
    Bytes m_output;
};

// Feeds the data through one encoder in pieces of the given sizes; after
// every piece zlib must give back exactly all data so far.
void ExpectDecodableAfterEveryPiece(const Bytes& data, const std::vector<size_t>& sizes)
{
    CZlibEx encoder;
    encoder.ResetCompressor();
    Inflater inflater;
    size_t offset = 0;
    for (size_t index = 0; index < sizes.size(); ++index) {
        const Bytes piece(data.begin() + offset, data.begin() + offset + sizes[index]);
        offset += sizes[index];
        const Bytes compressed = CompressPieces(encoder, {piece}).front();
        const size_t boundBits = 7 + 9 * piece.size() + 20 + (index == 0 ? 19 : 0);
        ASSERT_LE(compressed.size(), boundBits / 8) << "piece " << index << " of " << piece.size() << " bytes";
        ASSERT_TRUE(inflater.Feed(compressed)) << "piece " << index;
        ASSERT_EQ(offset, inflater.Output().size()) << "piece " << index;
        ASSERT_TRUE(std::equal(data.begin(), data.begin() + offset, inflater.Output().begin())) << "piece " << index;
    }
}

std::vector<size_t> RandomSizes(size_t total, size_t smallest, size_t largest, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> size(smallest, largest);
    std::vector<size_t> sizes;
    for (size_t left = total; left > 0;) {
        const size_t next = std::min(left, size(random));
        sizes.push_back(next);
        left -= next;
    }
    return sizes;
}

// Ghostscript's own PostScript start-up files, one after the other.
Bytes PostScriptText()
{
    Bytes text;
    glob_t found{};
    if (glob("/usr/share/ghostscript/*/Resource/Init/*.ps", 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            std::ifstream file(found.gl_pathv[i], std::ios::binary);
            text.insert(text.end(), std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    globfree(&found);
    return text;
}

// Random runs mixed with copies of earlier data from near and far, some from
// beyond the window and some overlapping themselves.
Bytes RepeatingBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < count) {
        if (bytes.size() > 100 && random() % 2 == 0) {
            const size_t distance = 1 + random() % std::min<size_t>(bytes.size(), 40000);
            const size_t length = 3 + random() % 600;
            for (size_t i = 0; i < length; ++i)
                bytes.push_back(bytes[bytes.size() - distance]);
        } else {
            for (size_t length = 1 + random() % 50; length > 0; --length)
                bytes.push_back(static_cast<BYTE>(random() % 16));
        }
    }
    bytes.resize(count);
    return bytes;
}

enum class Source { Random, Repeating, PostScript };

struct StreamCase {
    const char* name;
    Source source;
    size_t smallest;
    size_t largest;
    unsigned seed;
    size_t limit;           // bytes of the source used, 0 for all
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class ZlibExStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ZlibExStream, DecodesAfterEveryPiece)
{
    const StreamCase& c = GetParam();
    Bytes data;
    switch (c.source) {
    case Source::Random: data = RandomBytes(300000, c.seed); break;
    case Source::Repeating: data = RepeatingBytes(300000, c.seed); break;
    case Source::PostScript:
        data = PostScriptText();
        if (data.empty())
            GTEST_SKIP() << "no PostScript files found under /usr/share/ghostscript/*/Resource/Init";
        break;
    }
    if (c.limit != 0)
        data.resize(std::min(data.size(), c.limit));
    ExpectDecodableAfterEveryPiece(data, RandomSizes(data.size(), c.smallest, c.largest, c.seed));
}

INSTANTIATE_TEST_SUITE_P(Cases, ZlibExStream, ::testing::Values(
    StreamCase{"RandomPieces", Source::Random, 0, 2000, 1, 0},
    StreamCase{"RepeatsNearAndFar", Source::Repeating, 1, 2000, 2, 0},
    StreamCase{"PostScriptPieces", Source::PostScript, 1, 2000, 3, 0},
    StreamCase{"PostScriptWithEmptyPieces", Source::PostScript, 0, 2000, 4, 0},
    StreamCase{"PostScriptTinyPieces", Source::PostScript, 0, 3, 5, 60000}),
    [](const auto& info) { return std::string(info.param.name); });

// Streams pinned byte for byte.
struct PinnedCase {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::string> hex;
};

void PrintTo(const PinnedCase& c, std::ostream* out) { *out << c.name; }

class ZlibExPinned : public ::testing::TestWithParam<PinnedCase> {};

TEST_P(ZlibExPinned, GivesTheseBytes)
{
    std::vector<Bytes> pieces;
    for (const std::string& piece : GetParam().pieces)
        pieces.push_back(ToBytes(piece));
    std::vector<std::string> hex;
    for (const Bytes& compressed : CompressStream(pieces))
        hex.push_back(Hex(compressed));
    EXPECT_EQ(GetParam().hex, hex);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZlibExPinned, ::testing::Values(
    // Header and open block first; then end of block, empty block and the
    // next block's header, whose last bits wait for the next call.
    PinnedCase{"EmptyPieces", {"", "", ""}, {"789c0208", "208000", "0208"}},
    PinnedCase{"RunOf600", {std::string(600, 'A')}, {"789c721c05a38006002080"}},
    PinnedCase{"HeldBackBytes", {"xy", "zxyzq"}, {"789caaa80408", "a02a202a0408"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Symbols the matcher chooses; only the last pieces named are compared.
struct SymbolCase {
    std::string name;
    std::vector<std::string> pieces;
    std::vector<std::string> lastSymbols;
};

void PrintTo(const SymbolCase& c, std::ostream* out) { *out << c.name; }

class ZlibExSymbols : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(ZlibExSymbols, ChoosesTheseLiteralsAndMatches)
{
    const SymbolCase& c = GetParam();
    std::vector<Bytes> pieces;
    for (const std::string& piece : c.pieces)
        pieces.push_back(ToBytes(piece));
    const std::vector<std::vector<Symbol>> symbols = ReadSymbols(CompressStream(pieces));
    ASSERT_GE(symbols.size(), c.lastSymbols.size());
    std::vector<std::string> last;
    for (size_t i = symbols.size() - c.lastSymbols.size(); i < symbols.size(); ++i)
        last.push_back(Render(symbols[i]));
    EXPECT_EQ(c.lastSymbols, last);
}

// Separators that match nothing else in these inputs.
std::string Separator(int index)
{
    return std::string(1, static_cast<char>(0x01 + index));
}

// "abcQQ", then copies of "abc" closer to the end, each cut off by a separator.
std::string FarMatchBehind(int copies)
{
    std::string text = "abcQQ";
    for (int i = 0; i < copies; ++i)
        text += "abc" + Separator(i);
    return text;
}

// "abcQQ", then three-byte texts that share the encoder's hash bucket of
// "abc" but not its bytes: a walk must pass them without counting them.
std::string FarMatchBehindCollisions(int count)
{
    const auto hash = [](DWORD b0, DWORD b1, DWORD b2) { return ((b0 << 16 | b1 << 8 | b2) * 2654435761u) >> 17; };
    const DWORD bucket = hash('a', 'b', 'c');
    std::string text = "abcQQ";
    int found = 0;
    // A first byte of its own for each, so none repeats another.
    for (DWORD b0 = 0x80; b0 < 0x100 && found < count; ++b0) {
        for (DWORD rest = 0; rest < 0x10000; ++rest) {
            if (hash(b0, rest >> 8, rest & 0xFF) == bucket) {
                text += std::string{char(b0), char(rest >> 8), char(rest & 0xFF)} + Separator(found);
                ++found;
                break;
            }
        }
    }
    EXPECT_EQ(count, found);
    return text;
}

std::string RandomText(size_t count, unsigned seed)
{
    const Bytes bytes = RandomBytes(count, seed);
    return std::string(bytes.begin(), bytes.end());
}

INSTANTIATE_TEST_SUITE_P(Cases, ZlibExSymbols, ::testing::Values(
    SymbolCase{"OneByte", {"A"}, {"A"}},
    SymbolCase{"TwoBytesHeldBackThenMatched", {"xy", "zxyzq"}, {"xy", "z[3,3]q"}},
    SymbolCase{"OneBytePieces", {"a", "b", "c", "abcd"}, {"a", "b", "c", "[3,3]d"}},
    SymbolCase{"RunOf600", {std::string(600, 'A')}, {"A[1,258][1,258][1,83]"}},
    SymbolCase{"NextLongerByOneKeepsPending", {"abcXbcdeYabcde"}, {"abcXbcdeY[9,3]de"}},
    SymbolCase{"NextLongerByTwoReplacesPending", {"abcXbcdefYabcdef"}, {"abcXbcdefYa[7,5]"}},
    SymbolCase{"NearestOfEquallyLong", {"abcdXabcdYabcdZ"}, {"abcdX[5,4]Y[5,4]Z"}},
    SymbolCase{"LongerBeatsNearer", {"abcdeXabcdYabcdeZ"}, {"abcdeX[6,4]Y[11,5]Z"}},
    SymbolCase{"RepeatFromEarlierPiece", {RandomText(1000, 7), RandomText(1000, 7).substr(200, 500)},
               {"[800,258][800,242]"}},
    SymbolCase{"FarMatchAmong32Candidates", {FarMatchBehind(31), "abcQQ"}, {"[129,5]"}},
    SymbolCase{"FarMatchBeyond32Candidates", {FarMatchBehind(32), "abcQQ"}, {"[4,3]QQ"}},
    SymbolCase{"CollisionsAreNoCandidates", {FarMatchBehindCollisions(40), "abcQQ"}, {"[165,5]"}}),
    [](const auto& info) { return info.param.name; });

// A repeat of 300 random bytes from source to target, in pieces of 2000:
// found whole at the window's full reach and where it wraps round the ring.
struct DistanceCase {
    const char* name;
    size_t source;
    size_t target;
    int distance;           // of the matches expected, 0 for none
};

void PrintTo(const DistanceCase& c, std::ostream* out) { *out << c.name; }

class ZlibExDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(ZlibExDistance, ReachesBackThroughTheWindow)
{
    const DistanceCase& c = GetParam();
    const size_t repeat = 300;
    Bytes data = RandomBytes(c.target + repeat + 100, 11);
    std::copy(data.begin() + c.source, data.begin() + c.source + repeat, data.begin() + c.target);
    std::vector<Bytes> pieces;
    for (size_t offset = 0; offset < data.size(); offset += 2000)
        pieces.emplace_back(data.begin() + offset, data.begin() + std::min(data.size(), offset + 2000));

    const std::vector<Bytes> compressed = CompressStream(pieces);
    Inflater inflater;
    for (const Bytes& piece : compressed)
        ASSERT_TRUE(inflater.Feed(piece));
    EXPECT_EQ(data, inflater.Output());

    std::string rendered;
    int longest = 0;
    for (const std::vector<Symbol>& symbols : ReadSymbols(compressed)) {
        rendered += Render(symbols);
        for (const Symbol& s : symbols)
            longest = std::max(longest, s.length);
    }
    if (c.distance != 0) {
        const std::string whole = "[" + std::to_string(c.distance) + ",258][" + std::to_string(c.distance) + ",42]";
        EXPECT_NE(std::string::npos, rendered.find(whole)) << "the repeat as one match of " << whole;
    } else {
        EXPECT_LT(longest, 10) << "random data has no long matches";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZlibExDistance, ::testing::Values(
    DistanceCase{"WholeWindow", 0, 32768, 32768},
    DistanceCase{"BeyondTheWindow", 0, 32769, 0},
    DistanceCase{"AcrossTheRingsEnd", 32700, 40000, 7300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZlibExPieceSize, PatternShrinksRandomGrows)
{
    std::string pattern;
    while (pattern.size() < 2000)
        pattern += "0123456789 pattern ";
    pattern.resize(2000);
    const Bytes random = RandomBytes(2000, 3);

    // Later pieces, so the header does not count.
    EXPECT_LT(CompressStream({ToBytes("x"), ToBytes(pattern)})[1].size(), 100u);
    const size_t grown = CompressStream({ToBytes("x"), random})[1].size();
    EXPECT_GT(grown, 2000u) << "a caller ends the transfer on such a piece";
    EXPECT_LE(grown, 2000u * 9 / 8 + 4);
}

TEST(ZlibExReset, StartsANewStream)
{
    const std::vector<Bytes> pieces = {ToBytes("print file print file"), ToBytes("print file again")};
    CZlibEx encoder;
    encoder.ResetCompressor();
    const std::vector<Bytes> first = CompressPieces(encoder, pieces);
    encoder.ResetCompressor();
    const std::vector<Bytes> second = CompressPieces(encoder, pieces);
    EXPECT_EQ(first, second);
    EXPECT_EQ(CompressStream(pieces), second);
}

} // namespace
