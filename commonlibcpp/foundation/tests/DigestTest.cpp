/*
 * Checks the MD4, MD5 and HMAC-MD5 functions against fixed published digests and against the
 * openssl command line tool, which gives an independent second result. The small hex helpers hash
 * a whole string in one call, and that result is the reference for the chunked contexts. Random
 * messages come from fixed seeds, so a failing length or chunk size fails again in the same way.
 * The file tests write through the host path and read back through the Windows path, in a machine
 * folder set up for each test.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "OpenSslTool.h"
#include "foundation/Digest.h"
#include "foundation/MD4Context.h"
#include "foundation/MD5Context.h"
#include "testing/MachineFolder.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace {

// The length comes from size(), so zero bytes inside a message are hashed like any others. EXPECT
// is used because the ASSERT macros of gtest return without a value and cannot stand in a function
// that returns a string.
std::string Md4Hex(const std::string& message)
{
    BYTE digest[16];
    EXPECT_TRUE(MD4Buffer((const BYTE*)message.data(), (UINT)message.size(), digest));
    return DigestToHex(digest).GetString();
}

std::string Md5Hex(const std::string& message)
{
    BYTE digest[16];
    EXPECT_TRUE(MD5Buffer((const BYTE*)message.data(), (UINT)message.size(), digest));
    return DigestToHex(digest).GetString();
}

// openssl dgst -r writes the digest, a blank and the file name.
std::string OpenSslDigest(const std::vector<std::string>& options, const std::string& message)
{
    // openssl takes its options before the file name, so the caller's options go between the
    // subcommand and the closing "-r" and "{in}".
    std::vector<std::string> arguments{"dgst"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"-r", "{in}"});
    // A 128-bit digest prints as 32 hex digits, so cutting there drops the blank and the name. A
    // longer digest would be cut short by this helper.
    return RunOpenSsl(arguments, message).substr(0, 32);
}

// OpenSSL 3 keeps MD4 in its legacy provider. Naming a provider switches off the automatic loading
// of the default one, so that is named as well.
const std::vector<std::string> kMd4{"-md4", "-provider", "legacy", "-provider", "default"};
const std::vector<std::string> kMd5{"-md5"};

// The output of mt19937 is fixed by the C++ standard, so a seed and a length give the same message
// on each run. The cast keeps the low byte, so zero bytes and bytes above 127 can occur too.
std::string RandomMessage(size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::string message(length, '\0');
    for (auto& c : message)
        c = (char)random();
    return message;
}

// At 80 characters this is longer than one 64-byte block. The 62 characters of the next string fit
// in a block, but with the padding byte and the 8-byte length they need 71 bytes and so a second
// block.
const std::string kDigits = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
const std::string kAlphanumeric = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

} // namespace

// The test suites of RFC 1320 and RFC 1321, each also checked against openssl.
struct SuiteCase { bool md4; std::string message; const char* digest; };

class DigestSuite : public ::testing::TestWithParam<SuiteCase> {};

TEST_P(DigestSuite, ReproducesTheRfcAndOpenSsl)
{
    const auto& c = GetParam();
    // The flag picks the function here and the openssl options below, and the two must agree. When
    // only the comparison with the table fails, the table entry is the likely culprit, since
    // openssl then confirms the digest.
    std::string digest = c.md4 ? Md4Hex(c.message) : Md5Hex(c.message);
    EXPECT_EQ(c.digest, digest);
    EXPECT_EQ(OpenSslDigest(c.md4 ? kMd4 : kMd5, c.message), digest);
}

INSTANTIATE_TEST_SUITE_P(Rfc1320, DigestSuite, ::testing::Values(
    SuiteCase{true, "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
    SuiteCase{true, "a", "bde52cb31de33e46245e05fbdbd6fb24"},
    SuiteCase{true, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
    SuiteCase{true, "message digest", "d9130a8164549fe818874806e1c7014b"},
    SuiteCase{true, "abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
    SuiteCase{true, kAlphanumeric, "043f8582f241db351ce627e153e7f0e4"},
    SuiteCase{true, kDigits, "e33b4ddc9c38f2199c3e7b164fcc0536"}));

// The same seven messages as for MD4, so the flag and the digest are all that differ between the
// two tables.
INSTANTIATE_TEST_SUITE_P(Rfc1321, DigestSuite, ::testing::Values(
    SuiteCase{false, "", "d41d8cd98f00b204e9800998ecf8427e"},
    SuiteCase{false, "a", "0cc175b9c0f1b6a831c399e269772661"},
    SuiteCase{false, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    SuiteCase{false, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    SuiteCase{false, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    SuiteCase{false, kAlphanumeric, "d174ab98d277d9f5a5611c2c9f419d9f"},
    SuiteCase{false, kDigits, "57edf4a22be3c955ac49da2e2107b67a"}));

// Messages that end just before, on and after the padding boundaries.
class DigestLength : public ::testing::TestWithParam<size_t> {};

TEST_P(DigestLength, MatchesOpenSsl)
{
    // The length is also the seed, so each length gets its own bytes, and both algorithms hash the
    // same message.
    std::string message = RandomMessage(GetParam(), (unsigned)GetParam());
    EXPECT_EQ(OpenSslDigest(kMd4, message), Md4Hex(message));
    EXPECT_EQ(OpenSslDigest(kMd5, message), Md5Hex(message));
}

// Padding adds one byte and an 8-byte length. 55 + 1 + 8 = 64 just fills a block, while 56 spills
// into a second one. 119 and 120 repeat this one block later, 64 and 128 end on a block boundary,
// and 1000 leaves 40 bytes after 15 blocks.
INSTANTIATE_TEST_SUITE_P(Lengths, DigestLength, ::testing::Values(55, 56, 57, 63, 64, 65, 119, 120, 128, 1000));

// Chunks of any size give the digest of the whole message at once.
class DigestChunks : public ::testing::TestWithParam<UINT> {};

TEST_P(DigestChunks, GiveTheDigestOfTheWhole)
{
    std::string message = RandomMessage(1000, 99);
    // Neither context gets an Init call here, so the constructors must leave them ready for the
    // first Update.
    CMD4Context md4;
    CMD5Context md5;
    for (size_t at = 0; at < message.size(); at += GetParam()) {
        // The last chunk is cut to what remains: with size 3, 333 chunks cover 999 bytes and the
        // last one takes 1. The explicit size_t is needed because std::min wants both arguments of
        // one type.
        UINT length = (UINT)std::min<size_t>(GetParam(), message.size() - at);
        md4.Update((const BYTE*)message.data() + at, length);
        md5.Update((const BYTE*)message.data() + at, length);
        // An update of no bytes, with a null pointer, must leave the running digest as it was;
        // otherwise the comparison with the one-call digest below fails.
        md5.Update(NULL, 0);
    }
    BYTE digest[16];
    md4.Final(digest);
    EXPECT_EQ(Md4Hex(message), DigestToHex(digest).GetString());
    CString hex;
    // No Final comes before this: GetHexDigest itself finishes the digest and delivers it as text.
    md5.GetHexDigest(hex);
    EXPECT_EQ(Md5Hex(message), hex.GetString());
}

// Size 1 fills blocks byte by byte, 63 to 65 lie around the block size, 127 spans a buffered rest
// and a full block, 999 leaves a single byte for the end, and 1000 passes the message in one
// piece.
INSTANTIATE_TEST_SUITE_P(Sizes, DigestChunks, ::testing::Values(1, 3, 55, 63, 64, 65, 127, 999, 1000));

TEST(MD5ContextReuse, InitStartsAFreshDigest)
{
    CMD5Context context;
    context.Update((const BYTE*)"something else", 14);
    BYTE digest[16];
    context.Final(digest);
    // Init must clear both the chaining state and the count of bytes seen. If the 14 bytes of the
    // first message still counted, the digest of "abc" would come out wrong.
    context.Init();
    context.Update((const BYTE*)"abc", 3);
    context.Final(digest);
    EXPECT_STREQ("900150983cd24fb0d6963f7d28e17f72", DigestToHex(digest));
    EXPECT_STREQ("900150983cd24fb0d6963f7d28e17f72", MD5BufferHex((const BYTE*)"abc", 3));
}

TEST(DigestText, IsLowerCaseAndComparedWithoutCase)
{
    CString text = MD5BufferHex((const BYTE*)"message digest", 14);
    // MatchesRegex has to match the whole text, so this also proves that there are exactly 32
    // digits.
    EXPECT_THAT(text.GetString(), ::testing::MatchesRegex("[0-9a-f]{32}"));
    EXPECT_TRUE(IsSameDigestText(text, "F96B697D7CB7938D525A2F31AAF161D0"));
    EXPECT_TRUE(IsSameDigestText("f96b697d7cb7938d525a2f31aaf161d0", text));
    // The first wrong text differs in its last digit only and the second lacks that digit, so the
    // comparison must reach the end and must not accept a mere beginning.
    EXPECT_FALSE(IsSameDigestText(text, "F96B697D7CB7938D525A2F31AAF161D1"));
    EXPECT_FALSE(IsSameDigestText(text, "F96B697D7CB7938D525A2F31AAF161D"));
}

// RFC 2104 and RFC 2202; openssl checks the cases with a key.
struct HmacCase { std::string key; std::string data; const char* digest; };

class HmacMd5 : public ::testing::TestWithParam<HmacCase> {};

TEST_P(HmacMd5, ReproducesTheRfc)
{
    const auto& c = GetParam();
    BYTE digest[16];
    HMACMD5((const BYTE*)c.key.data(), (UINT)c.key.size(), (const BYTE*)c.data.data(), (UINT)c.data.size(), digest);
    EXPECT_STREQ(c.digest, DigestToHex(digest));
    // Without a key the option would be "hexkey:" with no digits after it, so such cases rest on
    // the table alone.
    if (!c.key.empty()) {
        // The key goes over in hex because bytes such as 0x0b or 0xaa do not survive as plain
        // command line text.
        EXPECT_EQ(OpenSslDigest({"-md5", "-mac", "HMAC", "-macopt", "hexkey:" + ToHex(c.key)}, c.data), c.digest);
    }
}

// HMAC works with a 64-byte key block. Keys of 16 bytes are padded with zeros up to it, the
// 64-byte key fills it exactly, and the 80-byte keys are first replaced by their digest.
INSTANTIATE_TEST_SUITE_P(Vectors, HmacMd5, ::testing::Values(
    HmacCase{std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
    HmacCase{"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
    HmacCase{std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
    HmacCase{std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
             "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
    HmacCase{std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
             "6f630fad67cda0ee1fb1f562db3aa53e"},
    HmacCase{std::string(64, 'k'), "a key of exactly one block", "ecd1e3acaf7568e7e44361d6b5d594fa"},
    HmacCase{"", "", "74e6f7298a9c2d168935f58c001bad88"},
    HmacCase{"", "what do ya want for nothing?", "ae2e4b39f3b5ee2c8b585994294201ea"}));

TEST(HmacMd5Key, LongerThanABlockActsAsItsDigest)
{
    // 65 bytes is the shortest key that no longer fits the 64-byte block. HMAC then uses the key's
    // 16-byte MD5 in its place, so passing that digest as the key must give the same result.
    std::string key = RandomMessage(65, 7);
    BYTE keyDigest[16];
    MD5Buffer((const BYTE*)key.data(), (UINT)key.size(), keyDigest);
    BYTE byKey[16];
    BYTE byDigest[16];
    HMACMD5((const BYTE*)key.data(), (UINT)key.size(), (const BYTE*)"data", 4, byKey);
    HMACMD5(keyDigest, 16, (const BYTE*)"data", 4, byDigest);
    EXPECT_STREQ(DigestToHex(byDigest), DigestToHex(byKey));
}

class FileDigest : public ::testing::Test
{
protected:
    static void Write(const char* windowsPath, const std::string& content)
    {
        // The temporary stream is destroyed at the end of the statement, so the content is on disk
        // before the code under test opens the file. Binary mode keeps line feed bytes in random
        // content from being translated.
        std::ofstream(QvHostPath(windowsPath), std::ios::binary) << content;
    }

    // gtest builds a new fixture object for each test, so each one gets its own machine folder.
    MachineFolder m_machine;
};

TEST_F(FileDigest, MissingFileLeavesTheOutput)
{
    // The marker shows that a failed call does not clear or overwrite the caller's text. For the
    // byte forms only the return value is checked.
    CString output = "kept";
    BYTE digest[16];
    EXPECT_FALSE(GetFileMD5Hex("C:\\missing.bin", output));
    EXPECT_FALSE(GetFileMD4Hex("C:\\missing.bin", output));
    EXPECT_FALSE(GetFileMD5("C:\\missing.bin", digest));
    EXPECT_FALSE(GetFileMD4("C:\\missing.bin", digest));
    EXPECT_STREQ("kept", output);
}

TEST_F(FileDigest, EmptyFileGivesTheDigestOfNothing)
{
    Write("C:\\empty.bin", "");
    CString output;
    EXPECT_TRUE(GetFileMD5Hex("C:\\empty.bin", output));
    EXPECT_STREQ("d41d8cd98f00b204e9800998ecf8427e", output);
    // The output still holds the MD5 text here, so this also shows that a successful call replaces
    // what was there.
    EXPECT_TRUE(GetFileMD4Hex("C:\\empty.bin", output));
    EXPECT_STREQ("31d6cfe0d16ae931b73c59d7e0c089c0", output);
}

// Larger than two read chunks and not a whole number of blocks, and open for
// writing elsewhere, as a spool file being written is.
TEST_F(FileDigest, FileOpenForWritingMatchesOpenSsl)
{
    // This makes 132073 bytes: two full reads of 65536 and a rest of 1001, which is 15 blocks and
    // 41 bytes.
    std::string content = RandomMessage(2 * 65536 + 1001, 3);
    Write("C:\\job.spl", content);
    // Windows refuses an open whose share mode excludes an access already granted. The digest
    // functions can therefore read this file only if they allow others to write.
    HANDLE writer = CreateFile("C:\\job.spl", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);

    CString md5;
    CString md4;
    EXPECT_TRUE(GetFileMD5Hex("C:\\job.spl", md5));
    // The other spelling of the path must reach the same file, as Windows file names ignore case.
    EXPECT_TRUE(GetFileMD4Hex("c:\\JOB.SPL", md4));
    CloseHandle(writer);
    EXPECT_EQ(OpenSslDigest(kMd5, content), md5.GetString());
    EXPECT_EQ(OpenSslDigest(kMd4, content), md4.GetString());

    BYTE digest[16];
    // One buffer serves both calls, so each result is compared before the next call overwrites it.
    EXPECT_TRUE(GetFileMD5("C:\\job.spl", digest));
    EXPECT_EQ(md5, DigestToHex(digest));
    EXPECT_TRUE(GetFileMD4("C:\\job.spl", digest));
    EXPECT_EQ(md4, DigestToHex(digest));
}
