#include <gmock/gmock.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "OpenSslTool.h"
#include "foundation/AesCipher.h"
#include "foundation/Rijndael.h"

namespace {

std::vector<BYTE> Bytes(const std::string& hex)
{
    std::string raw = FromHex(hex);
    return std::vector<BYTE>(raw.begin(), raw.end());
}

std::string Text(const std::vector<BYTE>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::vector<BYTE> RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<BYTE> bytes(count);
    for (auto& b : bytes)
        b = (BYTE)random();
    return bytes;
}

std::vector<DWORD> Words(const std::vector<BYTE>& bytes)
{
    std::vector<DWORD> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); i++)
        words[i] = ((DWORD)bytes[4 * i] << 24) | ((DWORD)bytes[4 * i + 1] << 16) | ((DWORD)bytes[4 * i + 2] << 8) |
                   bytes[4 * i + 3];
    return words;
}

} // namespace

// FIPS-197 appendices B and C, and the examples of the Rijndael vector set for
// the 24- and 32-byte blocks that AES left out.
struct BlockCase { int blockSize; const char* key; const char* plain; const char* cipher; int rounds; };

class RijndaelBlock : public ::testing::TestWithParam<BlockCase> {};

TEST_P(RijndaelBlock, EncryptsTheKnownAnswerAndDecryptsItBack)
{
    const auto& c = GetParam();
    std::vector<BYTE> key = Bytes(c.key);
    RijndaelContext context;
    ASSERT_TRUE(RijndaelMakeKey(context, c.blockSize, key.data(), (int)key.size()));
    EXPECT_EQ(c.rounds, context.rounds);
    EXPECT_EQ(c.blockSize / 4, context.blockWords);

    std::vector<DWORD> block = Words(Bytes(c.plain));
    ASSERT_TRUE(RijndaelEncryptBlock(context, block.data()));
    EXPECT_EQ(Words(Bytes(c.cipher)), block);
    ASSERT_TRUE(RijndaelDecryptBlock(context, block.data()));
    EXPECT_EQ(Words(Bytes(c.plain)), block);
}

INSTANTIATE_TEST_SUITE_P(Vectors, RijndaelBlock, ::testing::Values(
    BlockCase{16, "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
              "3925841d02dc09fbdc118597196a0b32", 10},
    BlockCase{16, "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
              "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
    BlockCase{16, "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
              "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
    BlockCase{16, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
              "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089", 14},
    BlockCase{24, "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e03707344a4093822299f31d",
              "b24d275489e82bb8f7375e0d5fcdb1f481757c538b65148a", 12},
    BlockCase{24, "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5",
              "3243f6a8885a308d313198a2e03707344a4093822299f31d", "725ae43b5f3161de806a7c93e0bca93c967ec1ae1b71e1cf", 12},
    BlockCase{24, "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
              "3243f6a8885a308d313198a2e03707344a4093822299f31d", "0ebacf199e3315c2e34b24fcc7c46ef4388aa475d66c194c", 14},
    BlockCase{32, "2b7e151628aed2a6abf7158809cf4f3c",
              "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
              "7d15479076b69a46ffb3b3beae97ad8313f622f67fedb487de9f06b9ed9c8f19", 14},
    BlockCase{32, "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5",
              "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
              "5d7101727bb25781bf6715b0e6955282b9610e23a43c2eb062699f0ebf5887b2", 14},
    BlockCase{32, "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
              "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
              "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a", 14}));

TEST(RijndaelKey, RefusesUnsupportedSizesAndKeepsTheContext)
{
    std::vector<BYTE> key(64, 0x5A);
    RijndaelContext context;
    ASSERT_TRUE(RijndaelMakeKey(context, 16, key.data(), 16));
    const std::pair<int, int> sizes[] = {{16, 20}, {20, 16}, {0, 16}, {16, 0}, {64, 32}, {16, 64}, {-16, 16}};
    for (const auto& [blockSize, keyLength] : sizes) {
        EXPECT_FALSE(RijndaelMakeKey(context, blockSize, key.data(), keyLength)) << blockSize << "/" << keyLength;
        EXPECT_EQ(10, context.rounds);
        EXPECT_EQ(4, context.blockWords);
    }
}

TEST(RijndaelKey, LeavesTheChainingValueAlone)
{
    std::vector<BYTE> key(32, 1);
    RijndaelContext context;
    context.chain[0] = 0x01020304;
    context.chain[3] = 0xA0B0C0D0;
    ASSERT_TRUE(RijndaelMakeKey(context, 16, key.data(), 32));
    EXPECT_EQ(0x01020304u, context.chain[0]);
    EXPECT_EQ(0xA0B0C0D0u, context.chain[3]);
}

// The chaining works on 16-byte blocks; a context keyed for larger blocks (or
// not at all) would run its block operation past the 16 bytes.
TEST(RijndaelChaining, RefusesContextsNotKeyedForSixteenByteBlocks)
{
    std::vector<BYTE> key(16, 7);
    RijndaelContext wide;
    ASSERT_TRUE(RijndaelMakeKey(wide, 32, key.data(), 16));
    RijndaelContext unkeyed;
    DWORD block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(RijndaelEncryptBlock(unkeyed, block));
    EXPECT_FALSE(RijndaelDecryptBlock(unkeyed, block));
    for (RijndaelContext* context : {&wide, &unkeyed}) {
        std::vector<BYTE> data(32, 0x42);
        EXPECT_FALSE(CbcEncrypt(data.data(), 32, *context));
        EXPECT_FALSE(CbcDecrypt(data.data(), 32, *context));
        EXPECT_FALSE(CtrCrypt(data.data(), 32, *context));
        EXPECT_EQ(std::vector<BYTE>(32, 0x42), data);
    }
}

TEST(RijndaelChaining, LengthOfZeroOrLessChangesNothing)
{
    std::vector<BYTE> key(32, 9);
    RijndaelContext context;
    ASSERT_TRUE(RijndaelMakeKey(context, 16, key.data(), 32));
    context.chain[2] = 77;
    std::vector<BYTE> data(16, 0x33);
    for (int length : {0, -1, -16}) {
        EXPECT_TRUE(CbcEncrypt(data.data(), length, context));
        EXPECT_TRUE(CbcDecrypt(data.data(), length, context));
        EXPECT_TRUE(CtrCrypt(data.data(), length, context));
    }
    EXPECT_EQ(std::vector<BYTE>(16, 0x33), data);
    EXPECT_EQ(77u, context.chain[2]);
    EXPECT_EQ(0u, context.chain[3]);
}

// The cipher object against openssl enc over the same key and IV, the data
// enciphered in two calls to show that the chaining value carries over.
struct ModeCase { const char* cipher; int keyBits; bool ctr; int length; int split; };

class AesMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(AesMode, MatchesOpenSslAndReverses)
{
    const auto& c = GetParam();
    std::vector<BYTE> key = RandomBytes(c.keyBits / 8, c.length);
    std::vector<BYTE> iv = RandomBytes(16, c.length + 1);
    std::vector<BYTE> plain = RandomBytes(c.length, c.length + 2);

    AesCipher cipher;
    AesCipherInit(cipher);
    void (*setEncryptKey)(AesCipher&, const BYTE*) = c.keyBits == 128 ? AesSetEncryptKey128
                                                     : c.keyBits == 192 ? AesSetEncryptKey192
                                                                        : AesSetEncryptKey256;
    void (*setDecryptKey)(AesCipher&, const BYTE*) = c.keyBits == 128 ? AesSetDecryptKey128
                                                     : c.keyBits == 192 ? AesSetDecryptKey192
                                                                        : AesSetDecryptKey256;
    setEncryptKey(cipher, key.data());
    EXPECT_EQ(c.keyBits, cipher.keyLength);
    EXPECT_EQ(16, cipher.blockSize);
    AesSetEncryptIv(cipher, iv.data());
    std::vector<BYTE> data = plain;
    auto encrypt = c.ctr ? AesEncryptCtr : AesEncryptCbc;
    ASSERT_TRUE(encrypt(cipher, data.data(), c.split));
    ASSERT_TRUE(encrypt(cipher, data.data() + c.split, c.length - c.split));

    std::string expected = RunOpenSsl({"enc", std::string("-") + c.cipher, "-nopad", "-K", ToHex(Text(key)), "-iv",
                                       ToHex(Text(iv)), "-in", "{in}"},
                                      Text(plain));
    EXPECT_EQ(ToHex(expected), ToHex(Text(data)));

    setDecryptKey(cipher, key.data());
    AesSetDecryptIv(cipher, iv.data());
    auto decrypt = c.ctr ? AesDecryptCtr : AesDecryptCbc;
    ASSERT_TRUE(decrypt(cipher, data.data(), c.length));
    EXPECT_EQ(plain, data);
}

INSTANTIATE_TEST_SUITE_P(Modes, AesMode, ::testing::Values(
    ModeCase{"aes-128-cbc", 128, false, 64, 32},
    ModeCase{"aes-192-cbc", 192, false, 48, 16},
    ModeCase{"aes-256-cbc", 256, false, 4096, 2048},
    ModeCase{"aes-128-ctr", 128, true, 20, 16},
    ModeCase{"aes-256-ctr", 256, true, 100, 64}));

// A counter whose low words are all ones carries into the words before them,
// as openssl's 128-bit counter does.
struct CounterCase { const char* iv; DWORD after[4]; };

class AesCounter : public ::testing::TestWithParam<CounterCase> {};

TEST_P(AesCounter, CarriesIntoTheWordBefore)
{
    const auto& c = GetParam();
    std::vector<BYTE> key = RandomBytes(32, 5);
    std::vector<BYTE> iv = Bytes(c.iv);
    std::vector<BYTE> data(32, 0);
    AesCipher cipher;
    AesCipherInit(cipher);
    AesSetEncryptKey256(cipher, key.data());
    AesSetEncryptIv(cipher, iv.data());
    ASSERT_TRUE(AesEncryptCtr(cipher, data.data(), 16));
    EXPECT_THAT(cipher.encryptContext.chain, ::testing::ElementsAre(c.after[0], c.after[1], c.after[2], c.after[3],
                                                                     0u, 0u, 0u, 0u));
    ASSERT_TRUE(AesEncryptCtr(cipher, data.data() + 16, 16));

    std::string expected = RunOpenSsl({"enc", "-aes-256-ctr", "-nopad", "-K", ToHex(Text(key)), "-iv", c.iv, "-in",
                                       "{in}"},
                                      std::string(32, '\0'));
    EXPECT_EQ(ToHex(expected), ToHex(Text(data)));
}

INSTANTIATE_TEST_SUITE_P(Counters, AesCounter, ::testing::Values(
    CounterCase{"000000000000000000000000ffffffff", {0, 0, 1, 0}},
    CounterCase{"00000000ffffffffffffffffffffffff", {1, 0, 0, 0}},
    CounterCase{"ffffffffffffffffffffffffffffffff", {0, 0, 0, 0}},
    CounterCase{"0102030405060708090a0b0c0d0e0f10", {0x01020304, 0x05060708, 0x090a0b0c, 0x0d0e0f11}}));

TEST(AesBuffer, MatchesOpenSslWithZeroIvAndEachCallStartsAgain)
{
    std::vector<BYTE> key = RandomBytes(32, 11);
    std::vector<BYTE> plain = RandomBytes(160, 12);
    std::string expected = RunOpenSsl({"enc", "-aes-256-cbc", "-nopad", "-K", ToHex(Text(key)), "-iv",
                                       std::string(32, '0'), "-in", "{in}"},
                                      Text(plain));
    for (int call = 0; call < 2; call++) {
        std::vector<BYTE> data = plain;
        AesEncryptBuffer(key.data(), data.data(), (int)data.size());
        EXPECT_EQ(ToHex(expected), ToHex(Text(data))) << "call " << call;
        AesDecryptBuffer(key.data(), data.data(), (int)data.size());
        EXPECT_EQ(plain, data);
    }
}

TEST(AesBuffer, DecryptCbc128MatchesOpenSsl)
{
    std::vector<BYTE> key = RandomBytes(16, 21);
    std::vector<BYTE> iv = RandomBytes(16, 22);
    std::vector<BYTE> plain = RandomBytes(80, 23);
    std::string cipherText = RunOpenSsl({"enc", "-aes-128-cbc", "-nopad", "-K", ToHex(Text(key)), "-iv",
                                         ToHex(Text(iv)), "-in", "{in}"},
                                        Text(plain));
    std::vector<BYTE> data(cipherText.begin(), cipherText.end());
    AesDecryptCbc128(key.data(), iv.data(), data.data(), (int)data.size());
    EXPECT_EQ(plain, data);
}

// A length that ends inside a block: the buffer is exactly that long, so
// AddressSanitizer would catch any byte touched past it.
TEST(AesBuffer, PartialLastBlockStaysInsideTheBuffer)
{
    std::vector<BYTE> key = RandomBytes(32, 31);
    std::vector<BYTE> plain = RandomBytes(20, 32);
    std::unique_ptr<BYTE[]> exact(new BYTE[20]);
    std::copy(plain.begin(), plain.end(), exact.get());
    AesEncryptBuffer(key.data(), exact.get(), 20);

    // The 20 bytes are those of the zero-filled 32-byte buffer's cipher text.
    std::vector<BYTE> padded = plain;
    padded.resize(32, 0);
    AesEncryptBuffer(key.data(), padded.data(), 32);
    EXPECT_EQ(std::vector<BYTE>(padded.begin(), padded.begin() + 20), std::vector<BYTE>(exact.get(), exact.get() + 20));

    // The whole first block still deciphers; the cut one cannot.
    AesDecryptBuffer(key.data(), exact.get(), 20);
    EXPECT_EQ(std::vector<BYTE>(plain.begin(), plain.begin() + 16), std::vector<BYTE>(exact.get(), exact.get() + 16));

    std::vector<BYTE> fenced = plain;
    fenced.resize(32, 0xEE);
    AesEncryptBuffer(key.data(), fenced.data(), 20);
    AesDecryptBuffer(key.data(), fenced.data(), 20);
    EXPECT_EQ(std::vector<BYTE>(12, 0xEE), std::vector<BYTE>(fenced.begin() + 20, fenced.end()));
}
