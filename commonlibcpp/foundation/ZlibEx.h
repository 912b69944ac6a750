#pragma once
// The streaming zlib-format encoder of compressed print files. A file sent
// piece by piece becomes one continuous stream of fixed-Huffman deflate
// blocks; every piece ends with a partial flush, so the receiver can decode
// all data given so far from the bytes sent so far. The stream is never
// closed: no final block and no Adler-32, the transfer ends in its protocol.
// The matching streaming decoder takes any zlib stream split anywhere; unlike
// zlib it checks neither the header, the final-block bit, the stored-block
// complement nor the Adler-32.
#include <memory>

#include "platform/win32/Types.h"

class CZlibEx
{
public:
    CZlibEx();
    ~CZlibEx();
    CZlibEx(const CZlibEx&) = delete;
    CZlibEx& operator=(const CZlibEx&) = delete;

    // Starts a new stream (its zlib header goes before the next piece) with
    // an empty window. Called once before the first Compress.
    void ResetCompressor();

    // Encodes the input as the next piece of the stream. Returns 1; the
    // output is a new, never empty allocation of the C runtime that the
    // caller frees with free(). The window, the chains and the open block
    // carry over to the next call, so matches reach back into earlier pieces.
    int Compress(const BYTE* input, DWORD inputLength, BYTE** output, DWORD* outputLength);

    // Builds the fixed decoding tables and starts a new stream to decode.
    void ResetDecompressor();

    // Decodes as much of the stream as the input allows; the rest of a code
    // that the input cuts waits for the next call. Returns 1; the output is a
    // new allocation of the C runtime per call, possibly of 0 bytes, that the
    // caller frees with free(). Invalid data (a distance code of 30 or 31, a
    // distance before the start of the output, bits that match no code, code
    // lengths that do not form a code) ends the stream: the bytes before it
    // are given, and every later call gives none until the next reset. So
    // does a call before any ResetDecompressor.
    int Decompress(const BYTE* input, DWORD inputLength, BYTE** output, DWORD* outputLength);

private:
    struct MatchState;
    struct DecoderState;
    struct BitWriter {
        BYTE* buffer = nullptr;     // the current call's output, owned until Compress returns it
        DWORD length = 0;
        DWORD capacity = 0;
        DWORD bits = 0;
        DWORD bitCount = 0;
        DWORD headerPending = 0;
    };

    void EncodeBlock(const BYTE* input, DWORD count);
    void PutLiteral(BYTE value);
    void PutMatch(DWORD distance, DWORD length);
    void PutBits(DWORD value, DWORD count);

    std::unique_ptr<MatchState> m_match;
    BitWriter m_writer;
    std::unique_ptr<DecoderState> m_decoder;
};
