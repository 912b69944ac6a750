#include "ZlibEx.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

const int kWindowSize = 32768;
const int kWindowMask = kWindowSize - 1;
constexpr DWORD kMinMatch = 3;
constexpr DWORD kMaxMatchSymbol = 258;
const int kHashBits = 15;
const int kBucketCount = 1 << kHashBits;         // bucket numbers fit the chain's 16-bit fields
const int kMaxCandidates = 32;
const DWORD kOutputGrowth = 64;

// Fixed-Huffman block header (final bit 0, type 1) and the stream header
// 0x78 0x9C, written least significant byte first.
const DWORD kFixedBlockHeader = 2;
const DWORD kStreamHeader = 0x9C78;

constexpr std::array<BYTE, 256> MakeBitReversal()
{
    std::array<BYTE, 256> table{};
    for (int i = 0; i < 256; ++i) {
        int reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (i & (1 << bit))
                reversed |= 0x80 >> bit;
        table[i] = static_cast<BYTE>(reversed);
    }
    return table;
}

// Deflate sends Huffman codes most significant bit first into a stream that
// is otherwise packed least significant bit first.
constexpr std::array<BYTE, 256> kBitReversal = MakeBitReversal();

// Length codes 257 to 285 and distance codes 0 to 29: base and extra bits.
constexpr DWORD kLengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                   35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const BYTE kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                               3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr DWORD kDistanceBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
                                     257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145,
                                     8193, 12289, 16385, 24577};
const BYTE kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The code of each length and distance, looked up rather than searched for
// every match: the last code whose base is not above the value.
constexpr int LastCodeAtOrBelow(const DWORD* bases, int count, DWORD value)
{
    int code = 0;
    while (code + 1 < count && bases[code + 1] <= value)
        ++code;
    return code;
}

constexpr std::array<BYTE, kMaxMatchSymbol + 1> MakeLengthCodes()
{
    std::array<BYTE, kMaxMatchSymbol + 1> codes{};
    for (DWORD length = kMinMatch; length <= kMaxMatchSymbol; ++length)
        codes[length] = static_cast<BYTE>(LastCodeAtOrBelow(kLengthBase, 29, length));
    return codes;
}

// Distances 1 to 256 one by one, longer ones by 128s: from 257 on, every
// code's base is one more than a multiple of 128.
constexpr std::array<BYTE, 512> MakeDistanceCodes()
{
    std::array<BYTE, 512> codes{};
    for (DWORD i = 0; i < 512; ++i) {
        const DWORD distance = i < 256 ? i + 1 : ((i - 256) << 7) + 1;
        codes[i] = static_cast<BYTE>(LastCodeAtOrBelow(kDistanceBase, 30, distance));
    }
    return codes;
}

constexpr std::array<BYTE, kMaxMatchSymbol + 1> kLengthCode = MakeLengthCodes();
constexpr std::array<BYTE, 512> kDistanceCode = MakeDistanceCodes();

inline int DistanceCode(DWORD distance)
{
    return distance <= 256 ? kDistanceCode[distance - 1] : kDistanceCode[256 + ((distance - 1) >> 7)];
}

// Which texts share a bucket never changes the stream, since a chain walk
// counts only the places whose three bytes match; it changes the speed. As
// many buckets as window positions keep the chains to those places, where a
// few thousand buckets would make every walk pass a dozen others.
inline int Hash(BYTE b0, BYTE b1, BYTE b2)
{
    return static_cast<int>(((DWORD(b0) << 16 | DWORD(b1) << 8 | b2) * 2654435761u) >> (32 - kHashBits));
}

// Number of equal leading bytes of a and b, at most n.
inline DWORD CommonPrefix(const BYTE* a, const BYTE* b, DWORD n)
{
    DWORD k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (k + 8 <= n) {
            uint64_t x;
            uint64_t y;
            std::memcpy(&x, a + k, 8);
            std::memcpy(&y, b + k, 8);
            if (x != y)
                return k + static_cast<DWORD>(std::countr_zero(x ^ y)) / 8;
            k += 8;
        }
    }
    while (k < n && a[k] == b[k])
        ++k;
    return k;
}

} // namespace

struct CZlibEx::MatchState {
    // The chain entry of each window position, -1 for none: the next older
    // and the next newer position of its bucket, and the bucket. A walk reads
    // only the older links, so each field has its own array.
    SHORT older[kWindowSize];
    SHORT newer[kWindowSize];
    SHORT bucketOf[kWindowSize];
    SHORT heads[kBucketCount];
    BYTE window[kWindowSize];           // the last 32 KB of input, a ring
    int position = 0;                   // the slot the next input byte takes
    // Bytes already encoded whose two successors are not known yet.
    BYTE heldBack[2] = {};
    int heldBackCount = 0;

    MatchState()
    {
        std::fill(std::begin(older), std::end(older), SHORT(-1));
        std::fill(std::begin(newer), std::end(newer), SHORT(-1));
        std::fill(std::begin(bucketOf), std::end(bucketOf), SHORT(-1));
        std::fill(std::begin(heads), std::end(heads), SHORT(-1));
        std::memset(window, 0, sizeof(window));
    }

    // Stores the byte at the current position; the entry it replaces, 32768
    // bytes back, is the oldest of its bucket and leaves that chain first.
    void Insert(int bucket, BYTE value)
    {
        const int slot = position;
        if (bucketOf[slot] >= 0) {
            if (newer[slot] >= 0)
                older[newer[slot]] = -1;
            else
                heads[bucketOf[slot]] = -1;
        }
        const SHORT oldHead = heads[bucket];
        older[slot] = oldHead;
        newer[slot] = -1;
        bucketOf[slot] = static_cast<SHORT>(bucket);
        if (oldHead >= 0)
            newer[oldHead] = static_cast<SHORT>(slot);
        heads[bucket] = static_cast<SHORT>(slot);
        window[slot] = value;
        position = (slot + 1) & kWindowMask;
    }

    // The byte k places after the start of a match at window slot p that lies
    // distance bytes before current; past the window it reads the current input.
    BYTE Reference(int p, DWORD distance, const BYTE* current, DWORD k) const
    {
        return k < distance ? window[(p + k) & kWindowMask] : current[k - distance];
    }

    // Length of the match at slot p, known to hold for `from` bytes, up to
    // maxLength bytes of current.
    DWORD Extend(int p, DWORD distance, const BYTE* current, DWORD from, DWORD maxLength) const
    {
        DWORD k = from;
        const DWORD ringEnd = std::min(distance, maxLength);
        while (k < ringEnd) {
            const int slot = (p + k) & kWindowMask;
            const DWORD run = std::min<DWORD>(ringEnd - k, kWindowSize - slot);
            const DWORD same = CommonPrefix(window + slot, current + k, run);
            k += same;
            if (same < run)
                return k;
        }
        if (k < maxLength)
            k += CommonPrefix(current + k - distance, current + k, maxLength - k);
        return k;
    }

    // The longest match for current among the first candidates of its bucket
    // that share its first three bytes, nearest first; among equally long
    // ones the nearest wins. 0 when there is none.
    DWORD FindMatch(int bucket, const BYTE* current, DWORD maxLength, DWORD& distance) const
    {
        DWORD best = 0;
        int candidates = 0;
        const DWORD first3 = DWORD(current[0]) | DWORD(current[1]) << 8 | DWORD(current[2]) << 16;
        for (int p = heads[bucket]; p >= 0; p = older[p]) {
            const DWORD d = static_cast<DWORD>(((position - p - 1) & kWindowMask) + 1);
            if (d >= kMinMatch && p <= kWindowSize - 4) {
                // All three bytes lie in the window, in one piece.
                DWORD there;
                std::memcpy(&there, window + p, 4);
                if (((there ^ first3) & 0xFFFFFF) != 0)
                    continue;
            } else if (window[p] != current[0] || Reference(p, d, current, 1) != current[1]
                       || Reference(p, d, current, 2) != current[2]) {
                continue;
            }
            // A candidate that differs at the best length so far cannot beat it.
            if (best == 0 || Reference(p, d, current, best) == current[best]) {
                const DWORD length = Extend(p, d, current, kMinMatch, maxLength);
                if (length > best) {
                    best = length;
                    distance = d;
                    if (best == maxLength)
                        break;
                }
            }
            if (++candidates == kMaxCandidates)
                break;
        }
        return best;
    }
};

CZlibEx::CZlibEx() = default;

CZlibEx::~CZlibEx()
{
    std::free(m_writer.buffer);
}

void CZlibEx::ResetCompressor()
{
    m_match = std::make_unique<MatchState>();
    std::free(m_writer.buffer);
    m_writer = BitWriter{};
    m_writer.headerPending = 1;
}

int CZlibEx::Compress(const BYTE* input, DWORD inputLength, BYTE** output, DWORD* outputLength)
{
    std::free(m_writer.buffer);         // left only by a call that ran out of memory
    m_writer.buffer = nullptr;
    m_writer.length = 0;
    m_writer.capacity = 0;
    if (m_writer.headerPending) {
        PutBits(kStreamHeader, 16);
        m_writer.headerPending = 0;
        PutBits(kFixedBlockHeader, 3);
    }
    EncodeBlock(input, inputLength);
    PutBits(0, 7);                      // end of block
    PutBits(kFixedBlockHeader, 10);     // the partial flush: an empty fixed block
    PutBits(kFixedBlockHeader, 3);      // the block the next piece continues
    *output = m_writer.buffer;
    *outputLength = m_writer.length;
    m_writer.buffer = nullptr;
    m_writer.length = 0;
    m_writer.capacity = 0;
    return 1;
}

void CZlibEx::EncodeBlock(const BYTE* input, DWORD count)
{
    MatchState& s = *m_match;

    // Bytes held back at the end of the last call get their successors now.
    const int held = s.heldBackCount;
    if (held > 0) {
        BYTE joined[4];
        const int taken = static_cast<int>(std::min<DWORD>(count, 2));
        std::copy(s.heldBack, s.heldBack + held, joined);
        std::copy(input, input + taken, joined + held);
        int entered = 0;
        while (entered < held && entered + 2 < held + taken) {
            s.Insert(Hash(joined[entered], joined[entered + 1], joined[entered + 2]), joined[entered]);
            ++entered;
        }
        s.heldBackCount = held - entered;
        std::copy(s.heldBack + entered, s.heldBack + held, s.heldBack);
    }

    DWORD i = 0;
    auto passOver = [&](DWORD steps) {
        for (; steps > 0; --steps, ++i) {
            if (i + 2 < count)
                s.Insert(Hash(input[i], input[i + 1], input[i + 2]), input[i]);
            else
                s.heldBack[s.heldBackCount++] = input[i];
        }
    };

    bool pending = false;
    DWORD pendingDistance = 0;
    DWORD pendingLength = 0;
    BYTE pendingByte = 0;
    while (i < count) {
        DWORD distance = 0;
        DWORD length = 0;
        if (count - i >= kMinMatch)
            length = s.FindMatch(Hash(input[i], input[i + 1], input[i + 2]), input + i, count - i, distance);
        if (length == 0) {
            if (pending) {
                PutMatch(pendingDistance, pendingLength);
                pending = false;
                passOver(pendingLength - 1);
            } else {
                PutLiteral(input[i]);
                passOver(1);
            }
        } else if (!pending) {
            pending = true;
            pendingDistance = distance;
            pendingLength = length;
            pendingByte = input[i];
            passOver(1);
        } else if (length <= pendingLength + 1) {
            PutMatch(pendingDistance, pendingLength);
            pending = false;
            passOver(pendingLength - 1);
        } else {
            PutLiteral(pendingByte);
            pendingDistance = distance;
            pendingLength = length;
            pendingByte = input[i];
            passOver(1);
        }
    }
}

void CZlibEx::PutLiteral(BYTE value)
{
    if (value < 144) {
        PutBits(kBitReversal[0x30 + value], 8);
    } else {
        const DWORD code = 0x190 + (value - 144);
        PutBits((DWORD(kBitReversal[code & 0xFF]) << 1) | (code >> 8), 9);
    }
}

void CZlibEx::PutMatch(DWORD distance, DWORD length)
{
    auto putSymbol = [this](DWORD dist, DWORD len) {
        const int lengthCode = kLengthCode[len];
        const int symbol = 257 + lengthCode;
        DWORD code;
        DWORD codeBits;
        if (symbol < 280) {
            code = kBitReversal[symbol - 256] >> 1;
            codeBits = 7;
        } else {
            code = kBitReversal[0xC0 + (symbol - 280)];
            codeBits = 8;
        }
        PutBits(code | ((len - kLengthBase[lengthCode]) << codeBits), codeBits + kLengthExtra[lengthCode]);

        const int distanceCode = DistanceCode(dist);
        PutBits((kBitReversal[distanceCode] >> 3) | ((dist - kDistanceBase[distanceCode]) << 5),
                5 + kDistanceExtra[distanceCode]);
    };

    DWORD rest = length;
    while (rest >= kMaxMatchSymbol + 3) {
        putSymbol(distance, kMaxMatchSymbol);
        rest -= kMaxMatchSymbol;
    }
    if (rest > kMaxMatchSymbol) {
        // 259 or 260: leave 3 for the last symbol.
        putSymbol(distance, rest - kMinMatch);
        rest = kMinMatch;
    }
    putSymbol(distance, rest);
}

void CZlibEx::PutBits(DWORD value, DWORD count)
{
    BitWriter& w = m_writer;
    w.bits |= value << w.bitCount;
    w.bitCount += count;
    while (w.bitCount >= 8) {
        if (w.length == w.capacity) {
            BYTE* grown = static_cast<BYTE*>(std::realloc(w.buffer, w.capacity + kOutputGrowth));
            if (grown == nullptr)
                throw std::bad_alloc();
            w.buffer = grown;
            w.capacity += kOutputGrowth;
        }
        w.buffer[w.length++] = static_cast<BYTE>(w.bits);
        w.bits >>= 8;
        w.bitCount -= 8;
    }
}

namespace {

const DWORD kDecodeGrowth = 512;
const int kLiteralSymbols = 288;
const int kDistanceSymbols = 32;
const int kCodeLengthSymbols = 19;
const int kEndOfBlock = 256;
const int kLastLengthSymbol = 285;
const int kDistanceCodes = 30;
const BYTE kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The low `count` bits of code in the opposite order: a table is indexed by
// the bits as they arrive, the first bit of a code lowest.
inline DWORD Reverse(DWORD code, int count)
{
    const DWORD reversed = DWORD(kBitReversal[code & 0xFF]) << 8 | kBitReversal[(code >> 8) & 0xFF];
    return reversed >> (16 - count);
}

// A canonical Huffman code as a lookup table of the next 9 bits, with a
// sub-table of the following bits behind each 9-bit prefix that longer codes
// share. Bit patterns that no code begins with stay in the table as entries
// without symbol, as wide as their level, so that a pattern cut short by the
// end of the input waits for more bits instead of failing.
class DecodeTable
{
public:
    static constexpr int kNeedBits = -1;
    static constexpr int kNoCode = -2;

    // FALSE when the lengths (0 to 15, 0 for an unused symbol) over-subscribe
    // the code space; an incomplete code is kept.
    bool Build(const BYTE* lengths, int count)
    {
        int counts[kMaxCodeBits + 1] = {};
        for (int symbol = 0; symbol < count; ++symbol)
            ++counts[lengths[symbol]];
        counts[0] = 0;
        int left = 1;
        for (int length = 1; length <= kMaxCodeBits; ++length) {
            left = (left << 1) - counts[length];
            if (left < 0)
                return false;
        }
        DWORD next[kMaxCodeBits + 1] = {};
        DWORD code = 0;
        for (int length = 1; length <= kMaxCodeBits; ++length) {
            code = (code + counts[length - 1]) << 1;
            next[length] = code;
        }
        DWORD codes[kLiteralSymbols];
        for (int symbol = 0; symbol < count; ++symbol)
            codes[symbol] = lengths[symbol] != 0 ? next[lengths[symbol]]++ : 0;

        m_entries.assign(kRootSize, Entry{kNoSymbol, kRootBits, 0});
        BYTE subBits[kRootSize] = {};
        for (int symbol = 0; symbol < count; ++symbol) {
            const int length = lengths[symbol];
            if (length > kRootBits) {
                const DWORD prefix = Reverse(codes[symbol] >> (length - kRootBits), kRootBits);
                subBits[prefix] = std::max<BYTE>(subBits[prefix], static_cast<BYTE>(length - kRootBits));
            }
        }
        for (int prefix = 0; prefix < kRootSize; ++prefix) {
            if (subBits[prefix] != 0) {
                m_entries[prefix] = Entry{static_cast<WORD>(m_entries.size()), kRootBits, subBits[prefix]};
                m_entries.resize(m_entries.size() + (size_t(1) << subBits[prefix]), Entry{kNoSymbol, subBits[prefix], 0});
            }
        }
        for (int symbol = 0; symbol < count; ++symbol) {
            const int length = lengths[symbol];
            if (length == 0)
                continue;
            const WORD value = static_cast<WORD>(symbol);
            if (length <= kRootBits) {
                for (DWORD i = Reverse(codes[symbol], length); i < kRootSize; i += DWORD(1) << length)
                    m_entries[i] = Entry{value, static_cast<BYTE>(length), 0};
            } else {
                const Entry& link = m_entries[Reverse(codes[symbol] >> (length - kRootBits), kRootBits)];
                const int rest = length - kRootBits;
                const DWORD size = DWORD(1) << link.subBits;
                const size_t first = link.value;
                for (DWORD i = Reverse(codes[symbol] & ((DWORD(1) << rest) - 1), rest); i < size; i += DWORD(1) << rest)
                    m_entries[first + i] = Entry{value, static_cast<BYTE>(rest), 0};
            }
        }
        return true;
    }

    // The symbol whose code begins the low `available` bits of bits, with the
    // code's length in used; kNeedBits when more bits must arrive first,
    // kNoCode when the bits begin no code.
    int Decode(DWORD bits, DWORD available, DWORD& used) const
    {
        const Entry* entry = &m_entries[bits & (kRootSize - 1)];
        used = entry->bits;
        if (entry->subBits != 0) {
            entry = &m_entries[entry->value + ((bits >> kRootBits) & ((DWORD(1) << entry->subBits) - 1))];
            used += entry->bits;
        }
        if (used > available)
            return kNeedBits;
        return entry->value == kNoSymbol ? kNoCode : entry->value;
    }

private:
    static constexpr int kRootBits = 9;
    static constexpr int kRootSize = 1 << kRootBits;
    static constexpr int kMaxCodeBits = 15;
    static constexpr WORD kNoSymbol = 0xFFFF;

    struct Entry {
        WORD value;         // the symbol, or where a prefix's sub-table starts
        BYTE bits;          // bits the entry takes at its level
        BYTE subBits;       // bits that index the prefix's sub-table, 0 for a symbol
    };

    std::vector<Entry> m_entries;
};

// The output of one Decompress call; always allocated, so the caller has a
// buffer to free even when the call decodes nothing.
class DecodeOutput
{
public:
    DecodeOutput() { Grow(); }
    ~DecodeOutput() { std::free(m_buffer); }
    DecodeOutput(const DecodeOutput&) = delete;
    DecodeOutput& operator=(const DecodeOutput&) = delete;

    void Put(BYTE value)
    {
        if (m_length == m_capacity)
            Grow();
        m_buffer[m_length++] = value;
    }

    void Release(BYTE** buffer, DWORD* length)
    {
        *buffer = m_buffer;
        *length = m_length;
        m_buffer = nullptr;
    }

private:
    void Grow()
    {
        BYTE* grown = static_cast<BYTE*>(std::realloc(m_buffer, m_capacity + kDecodeGrowth));
        if (grown == nullptr)
            throw std::bad_alloc();
        m_buffer = grown;
        m_capacity += kDecodeGrowth;
    }

    BYTE* m_buffer = nullptr;
    DWORD m_length = 0;
    DWORD m_capacity = 0;
};

} // namespace

struct CZlibEx::DecoderState {
    enum class Step {
        StreamHeader, BlockHeader, DynamicHeader, CodeLengths, Lengths, Symbol,
        LengthExtra, Distance, DistanceExtra, StoredLength, StoredComplement, StoredBytes,
        Broken,                         // invalid data seen: nothing more is decoded
    };

    Step step = Step::StreamHeader;
    DWORD bits = 0;                     // least significant bit first
    DWORD bitCount = 0;
    BYTE window[kWindowSize] = {};      // the last 32 KB of output, a ring
    int position = 0;                   // the slot the next output byte takes
    DWORD windowFill = 0;               // slots holding output, up to the window size

    DecodeTable fixedLiterals;
    DecodeTable fixedDistances;
    DecodeTable dynamicLiterals;
    DecodeTable dynamicDistances;
    DecodeTable codeLengthCode;
    const DecodeTable* literals = nullptr;     // the tables of the current block
    const DecodeTable* distances = nullptr;

    // A dynamic block header while it is read.
    int literalCount = 0;
    int distanceCount = 0;
    int codeLengthCount = 0;
    int lengthsRead = 0;
    BYTE codeLengthLengths[kCodeLengthSymbols] = {};
    BYTE lengths[kLiteralSymbols + kDistanceSymbols] = {};

    // The match or stored block in progress.
    int lengthCode = 0;
    int distanceCode = 0;
    DWORD matchLength = 0;
    DWORD storedLeft = 0;

    DecoderState()
    {
        BYTE fixed[kLiteralSymbols];
        std::fill(fixed, fixed + 144, BYTE(8));
        std::fill(fixed + 144, fixed + 256, BYTE(9));
        std::fill(fixed + 256, fixed + 280, BYTE(7));
        std::fill(fixed + 280, fixed + kLiteralSymbols, BYTE(8));
        fixedLiterals.Build(fixed, kLiteralSymbols);
        std::fill(fixed, fixed + kDistanceSymbols, BYTE(5));
        fixedDistances.Build(fixed, kDistanceSymbols);
    }

    void Emit(BYTE value, DecodeOutput& out)
    {
        out.Put(value);
        window[position] = value;
        position = (position + 1) & kWindowMask;
        if (windowFill < DWORD(kWindowSize))
            ++windowFill;
    }

    void Run(const BYTE* input, DWORD inputLength, DecodeOutput& out);
};

void CZlibEx::DecoderState::Run(const BYTE* input, DWORD inputLength, DecodeOutput& out)
{
    DWORD in = 0;
    auto have = [&](DWORD count) {
        while (bitCount < 24 && in < inputLength) {
            bits |= DWORD(input[in++]) << bitCount;
            bitCount += 8;
        }
        return bitCount >= count;
    };
    auto take = [&](DWORD count) {
        const DWORD value = bits & ((DWORD(1) << count) - 1);
        bits >>= count;
        bitCount -= count;
        return value;
    };
    // The next symbol of table, its bits taken, or a negative DecodeTable result.
    auto symbol = [&](const DecodeTable& table) {
        have(24);
        DWORD used = 0;
        const int value = table.Decode(bits, bitCount, used);
        if (value >= 0)
            take(used);
        return value;
    };

    while (true) {
        switch (step) {
        case Step::StreamHeader:
            if (!have(16))
                return;
            take(16);
            step = Step::BlockHeader;
            break;
        case Step::BlockHeader: {
            if (!have(3))
                return;
            const DWORD type = take(3) >> 1;
            if (type == 0) {
                take(bitCount % 8);
                step = Step::StoredLength;
            } else if (type == 1) {
                literals = &fixedLiterals;
                distances = &fixedDistances;
                step = Step::Symbol;
            } else if (type == 2) {
                step = Step::DynamicHeader;
            }
            break;
        }
        case Step::DynamicHeader:
            if (!have(14))
                return;
            literalCount = static_cast<int>(take(5)) + 257;
            distanceCount = static_cast<int>(take(5)) + 1;
            codeLengthCount = static_cast<int>(take(4)) + 4;
            std::fill(std::begin(codeLengthLengths), std::end(codeLengthLengths), BYTE(0));
            lengthsRead = 0;
            step = Step::CodeLengths;
            break;
        case Step::CodeLengths:
            for (; lengthsRead < codeLengthCount; ++lengthsRead) {
                if (!have(3))
                    return;
                codeLengthLengths[kCodeLengthOrder[lengthsRead]] = static_cast<BYTE>(take(3));
            }
            lengthsRead = 0;
            step = codeLengthCode.Build(codeLengthLengths, kCodeLengthSymbols) ? Step::Lengths : Step::Broken;
            break;
        case Step::Lengths: {
            const int total = literalCount + distanceCount;
            while (lengthsRead < total) {
                have(24);
                DWORD used = 0;
                const int value = codeLengthCode.Decode(bits, bitCount, used);
                if (value == DecodeTable::kNeedBits)
                    return;
                if (value == DecodeTable::kNoCode) {
                    step = Step::Broken;
                    return;
                }
                if (value < 16) {
                    take(used);
                    lengths[lengthsRead++] = static_cast<BYTE>(value);
                    continue;
                }
                const DWORD extra = value == 16 ? 2 : value == 17 ? 3 : 7;
                if (bitCount < used + extra)
                    return;
                take(used);
                const int repeat = static_cast<int>(take(extra)) + (value == 18 ? 11 : 3);
                if ((value == 16 && lengthsRead == 0) || repeat > total - lengthsRead) {
                    step = Step::Broken;
                    return;
                }
                const BYTE length = value == 16 ? lengths[lengthsRead - 1] : 0;
                std::fill(lengths + lengthsRead, lengths + lengthsRead + repeat, length);
                lengthsRead += repeat;
            }
            if (!dynamicLiterals.Build(lengths, literalCount)
                || !dynamicDistances.Build(lengths + literalCount, distanceCount)) {
                step = Step::Broken;
                return;
            }
            literals = &dynamicLiterals;
            distances = &dynamicDistances;
            step = Step::Symbol;
            break;
        }
        case Step::Symbol:
            while (step == Step::Symbol) {
                const int value = symbol(*literals);
                if (value == DecodeTable::kNeedBits)
                    return;
                if (value == DecodeTable::kNoCode)
                    step = Step::Broken;
                else if (value < kEndOfBlock)
                    Emit(static_cast<BYTE>(value), out);
                else if (value == kEndOfBlock)
                    step = Step::BlockHeader;
                else if (value <= kLastLengthSymbol) {
                    lengthCode = value - 257;
                    step = Step::LengthExtra;
                }
                // 286 and 287 have codes but no meaning: passed over.
            }
            break;
        case Step::LengthExtra:
            if (!have(kLengthExtra[lengthCode]))
                return;
            matchLength = kLengthBase[lengthCode] + take(kLengthExtra[lengthCode]);
            step = Step::Distance;
            break;
        case Step::Distance: {
            const int value = symbol(*distances);
            if (value == DecodeTable::kNeedBits)
                return;
            if (value == DecodeTable::kNoCode || value >= kDistanceCodes) {
                step = Step::Broken;
                return;
            }
            distanceCode = value;
            step = Step::DistanceExtra;
            break;
        }
        case Step::DistanceExtra: {
            if (!have(kDistanceExtra[distanceCode]))
                return;
            const DWORD distance = kDistanceBase[distanceCode] + take(kDistanceExtra[distanceCode]);
            if (distance > windowFill) {
                step = Step::Broken;
                return;
            }
            for (DWORD k = 0; k < matchLength; ++k)
                Emit(window[(position - static_cast<int>(distance)) & kWindowMask], out);
            step = Step::Symbol;
            break;
        }
        case Step::StoredLength:
            if (!have(16))
                return;
            storedLeft = take(16);
            step = Step::StoredComplement;
            break;
        case Step::StoredComplement:
            if (!have(16))
                return;
            take(16);
            step = storedLeft != 0 ? Step::StoredBytes : Step::BlockHeader;
            break;
        case Step::StoredBytes:
            for (; storedLeft > 0; --storedLeft) {
                if (!have(8))
                    return;
                Emit(static_cast<BYTE>(take(8)), out);
            }
            step = Step::BlockHeader;
            break;
        case Step::Broken:
            return;
        }
    }
}

void CZlibEx::ResetDecompressor()
{
    m_decoder = std::make_unique<DecoderState>();
}

int CZlibEx::Decompress(const BYTE* input, DWORD inputLength, BYTE** output, DWORD* outputLength)
{
    DecodeOutput out;
    if (m_decoder)
        m_decoder->Run(input, inputLength, out);
    out.Release(output, outputLength);
    return 1;
}
