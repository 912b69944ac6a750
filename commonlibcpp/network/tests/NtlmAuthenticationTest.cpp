// The NTLMv2 messages and responses, against fixed bytes and against
// python3-ntlm-auth as an independent implementation.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "NtlmTestSupport.h"
#include "ProxyTestSupport.h"
#include "network/NtlmAuthentication.h"

namespace {

// The names as a caller passes them, and the whole message expected, as upper-case hexadecimal
// digits.
struct Type1Case {
    const char* domain;
    const char* workstation;
    const char* hex;
};

class NtlmType1 : public ::testing::TestWithParam<Type1Case> {};

TEST_P(NtlmType1, IsByteExact)
{
    const Type1Case& c = GetParam();
    CString text;
    ASSERT_TRUE(MakeNtlmRequest1(text, c.domain, c.workstation));
    EXPECT_EQ(c.hex, Hex(Decode(text)));
}

// A name field holds length, length again and offset, low byte first, the domain's before the
// workstation's. "dom" gives 3, 3 and 35, because pc1 fills bytes 32 to 34. An empty name has
// length 0, and with no workstation the domain itself starts at 32.
INSTANTIATE_TEST_SUITE_P(Cases, NtlmType1, ::testing::Values(
    // Names upper-cased; workstation at 32, domain behind it.
    Type1Case{"dom", "pc1",
              "4E544C4D5353500001000000" "05B208A2" "0300030023000000" "0300030020000000" "504331" "444F4D"},
    Type1Case{"", "", "4E544C4D5353500001000000" "05B208A2" "0000000020000000" "0000000020000000"},
    Type1Case{"Corp", "", "4E544C4D5353500001000000" "05B208A2" "0400040020000000" "0000000020000000" "434F5250"}));

TEST(NtlmType3, IsByteExactWithUpperCasedUnicodeNames)
{
    // Each response gets a rising byte pattern, so a shifted or exchanged one shows in the
    // comparison.
    Bytes lm(24);
    Bytes nt(248);
    for (size_t i = 0; i < lm.size(); ++i)
        lm[i] = (BYTE)(0xA0 + i);
    for (size_t i = 0; i < nt.size(); ++i)
        nt[i] = (BYTE)i;
    CString text;
    ASSERT_TRUE(MakeNtlmRequest3(text, nt, lm, "jdoe", "dom", "pc1"));
    const Bytes message = Decode(text);
    // 64 bytes of fields, names of 6, 8 and 6 bytes in UTF-16, then 24 and 248 bytes of responses.
    ASSERT_EQ(356u, message.size());

    Bytes expected = FromHex("4E544C4D53535000" "03000000"
                             "1800180054000000"   // LMv2 at 84
                             "F800F8006C000000"   // NTLMv2 at 108
                             "0600060040000000"   // domain at 64
                             "0800080046000000"   // user at 70
                             "060006004E000000"   // workstation at 78
                             "0000000064010000"   // no session key, at the end
                             "01020000");
    // The data follows in another order than the fields: the names come first, then the responses,
    // with LMv2 before NTLMv2 although the call takes them the other way round.
    for (const Bytes& part : {Utf16("DOM"), Utf16("JDOE"), Utf16("PC1"), lm, nt})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(Hex(expected), Hex(message));
}

TEST(NtlmHash, NtHashOfAnEmptyPasswordAndCaseOfUserAndDomain)
{
    BYTE ntHash[21];
    // The filling proves that HashNtPassword itself writes the five zero bytes behind the 16-byte
    // hash.
    memset(ntHash, 0xEE, sizeof ntHash);
    HashNtPassword(ntHash, "");
    EXPECT_EQ("31D6CFE0D16AE931B73C59D7E0C089C00000000000", Hex(Bytes(ntHash, ntHash + 21)));

    // The hash is taken over the upper-cased user and domain.
    BYTE lower[16];
    BYTE upper[16];
    HashNtlm2Password(lower, "jdoe", "dom", "Secret");
    HashNtlm2Password(upper, "JDOE", "DOM", "Secret");
    EXPECT_EQ(Hex(Bytes(upper, upper + 16)), Hex(Bytes(lower, lower + 16)));
}

// Nonce and timestamp are given, not drawn, because both implementations must work from the same
// values to agree.
struct ReferenceCase {
    const char* user;
    const char* domain;
    const char* password;
    const char* nonce;
    unsigned long long timestamp;
    Bytes info;
};

class NtlmReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(NtlmReference, ResponsesMatchPythonNtlmAuth)
{
    const ReferenceCase& c = GetParam();
    HostTempDir temp;
    ASSERT_FALSE(temp.Path().empty());
    // The reference hashes with MD4, which OpenSSL 3 keeps in its legacy provider.
    const std::string config = temp.Write("openssl.cnf", LegacyOpenSslConfig());
    // The configuration is passed in the child's environment, and temp must live until the child
    // has ended, since the file is in its folder.
    ChildProcess reference({"/usr/bin/python3", DataPath("ntlm-reference.py"), c.user, c.domain, c.password,
                            kServerChallenge, c.nonce, std::to_string(c.timestamp), Hex(c.info)},
                           {"OPENSSL_CONF=" + config});
    ASSERT_TRUE(reference.Started());
    ASSERT_EQ(0, reference.Wait()) << reference.Output();

    BYTE hash[16];
    HashNtlm2Password(hash, c.user, c.domain, c.password);
    Bytes nt;
    Bytes lm;
    const Bytes challenge = FromHex(kServerChallenge);
    const Bytes nonce = FromHex(c.nonce);
    CalcNtlm2Response(nt, lm, hash, challenge.data(), c.info.data(), (int)c.info.size(), nonce.data(),
                      c.timestamp);
    // The 48 bytes are a 16-byte proof, 28 bytes before the target information and 4 behind it, so
    // 200 bytes of information give 248. The LMv2 response is a 16-byte proof and the 8-byte
    // nonce.
    EXPECT_EQ(c.info.size() + 48, nt.size());
    EXPECT_EQ(24u, lm.size());
    EXPECT_EQ("NT " + Hex(nt) + "\nLM " + Hex(lm) + "\n", reference.Output());
}

// The domains are upper-case already, so the upper-casing of the domain that NtlmHash checks plays
// no part in this comparison. The second case has neither password nor target information and
// gives the shortest response, 48 bytes.
INSTANTIATE_TEST_SUITE_P(Cases, NtlmReference, ::testing::Values(
    ReferenceCase{"jdoe", "DOM", "Secret123", "FFFFFF0011223344", 133000000000000000ULL, TargetInfo()},
    ReferenceCase{"Alice", "EXAMPLE", "", "0000000000000000", 0ULL, {}},
    ReferenceCase{"svc-print", "CORP", "p@ss:w0rd!", "A1B2C3D4E5F60718", 132550000123456789ULL, Bytes(200, 0x5A)}));

// Each case starts from a valid challenge and lets change alter it in place.
struct ChallengeCase {
    const char* name;
    std::function<void(Bytes&)> change;
    const char* error;   // empty when the challenge is accepted
};

class NtlmChallenge : public ::testing::TestWithParam<ChallengeCase> {};

TEST_P(NtlmChallenge, IsCheckedBeforeUse)
{
    const ChallengeCase& c = GetParam();
    const Bytes info = TargetInfo();
    Bytes message = Challenge(info);
    c.change(message);
    // Both start with a stale byte, so the sizes checked below show that an accepted challenge
    // replaces the old contents.
    Bytes nt{1};
    Bytes lm{1};
    CString error;
    const BOOL ok = ParseNtlmReply(nt, lm, Encode(message), "jdoe", "DOM", "Secret", error);
    EXPECT_STREQ(c.error, error);
    if (*c.error) {
        EXPECT_FALSE(ok);
        return;
    }
    ASSERT_TRUE(ok);
    // The target information as the message's fields give it.
    const size_t length = message[40] | (message[41] << 8);
    const size_t offset = message[44] | (message[45] << 8);
    ASSERT_EQ(length + 48, nt.size());
    EXPECT_EQ(Hex(Bytes(message.begin() + offset, message.begin() + offset + length)),
              Hex(Bytes(nt.begin() + 16 + 28, nt.end() - 4)));
    ASSERT_EQ(24u, lm.size());
    // The same nonce in both responses.
    EXPECT_EQ(Hex(Bytes(lm.begin() + 16, lm.end())), Hex(Bytes(nt.begin() + 32, nt.begin() + 40)));
}

// The valid message has 78 bytes, with 24 bytes of information at 54 that end exactly at its end;
// length 25 goes one byte past it. Offset 4294967280 plus 24 would wrap to 8 in 32 bits and seem
// to fit, so the check must not rely on such a sum. A target name outside the message is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, NtlmChallenge, ::testing::Values(
    ChallengeCase{"Valid", [](Bytes&) {}, ""},
    ChallengeCase{"TargetNameOutside", [](Bytes& m) { Put32(m, 16, 5000); }, ""},
    ChallengeCase{"NoTargetInformation", [](Bytes& m) { Put16(m, 40, 0); }, ""},
    ChallengeCase{"OtherSignature", [](Bytes& m) { m[6] = 'Q'; }, "NTLM header not recognized (NTLMSSP was expected)"},
    ChallengeCase{"ShorterThanSignature", [](Bytes& m) { m.assign(6, 0); }, "NTLM header not recognized (NTLMSSP was expected)"},
    ChallengeCase{"AuthenticateMessage", [](Bytes& m) { Put32(m, 8, 3); }, "Unexpected message type : 3"},
    ChallengeCase{"CutInFields", [](Bytes& m) { m.resize(40); }, "NTLM challenge too short (40 bytes)"},
    ChallengeCase{"InformationOffsetOutside", [](Bytes& m) { Put32(m, 44, 300); },
                  "NTLM challenge: target information (offset 300, length 24) outside the message (78 bytes)"},
    ChallengeCase{"InformationLengthOutside", [](Bytes& m) { Put16(m, 40, 25); },
                  "NTLM challenge: target information (offset 54, length 25) outside the message (78 bytes)"},
    ChallengeCase{"InformationOffsetWraps", [](Bytes& m) { Put32(m, 44, 0xFFFFFFF0); },
                  "NTLM challenge: target information (offset 4294967280, length 24) outside the message (78 bytes)"}),
    [](const ::testing::TestParamInfo<ChallengeCase>& info) { return std::string(info.param.name); });

// The same challenge is answered twice, so the differing last 8 bytes of the LMv2 responses can
// come only from the nonce.
TEST(NtlmNonce, ComesFreshFromTheSecureGeneratorWithTheTimeNow)
{
    const CString challenge = Encode(Challenge(TargetInfo()));
    Bytes nt1, lm1, nt2, lm2;
    CString error;
    ASSERT_TRUE(ParseNtlmReply(nt1, lm1, challenge, "jdoe", "DOM", "Secret", error));
    ASSERT_TRUE(ParseNtlmReply(nt2, lm2, challenge, "jdoe", "DOM", "Secret", error));
    EXPECT_NE(Hex(Bytes(lm1.begin() + 16, lm1.end())), Hex(Bytes(lm2.begin() + 16, lm2.end())));

    unsigned long long stamp = 0;
    // The time is 8 bytes, low byte first, behind the 16-byte proof and 8 further bytes, so it is
    // put together from the top byte down.
    for (int i = 7; i >= 0; --i)
        stamp = (stamp << 8) | nt1[16 + 8 + i];
    // The stamp counts 100-nanosecond steps from 1601, and 11644473600 seconds lie between that
    // and 1970: 133000000000000000 would be 1655526400 in Unix time.
    const long long seconds = (long long)(stamp / 10000000ULL) - 11644473600LL;
    EXPECT_NEAR((double)time(nullptr), (double)seconds, 600.0);
}

TEST(NtlmLog, ShowsNeitherPasswordNorResponsesNorTheType3Message)
{
    // Recording starts before the first message is made, so the log of all three steps is
    // searched.
    ProxyLogRecorder& log = RecordProxyLog();
    const char* password = "Pa55-Secret";
    CString type1;
    ASSERT_TRUE(MakeNtlmRequest1(type1, "DOM", "PC1"));
    Bytes nt, lm;
    CString error;
    ASSERT_TRUE(ParseNtlmReply(nt, lm, Encode(Challenge(TargetInfo())), "jdoe", "DOM", password, error));
    CString type3;
    ASSERT_TRUE(MakeNtlmRequest3(type3, nt, lm, "jdoe", "DOM", "PC1"));

    const std::string text = log.Text();
    // The bytes behind the log's dumps, so that a secret is found whether it was written as text
    // or dumped.
    const std::string dumped = DumpedBytes(text);
    EXPECT_NE(std::string::npos, text.find("Password:********"));
    // Dumps of what is no secret are still there.
    EXPECT_NE(std::string::npos, dumped.find(std::string(type1.GetString())));
    EXPECT_NE(std::string::npos, dumped.find("NTLMSSP"));
    for (const std::string& log : {text, dumped}) {
        EXPECT_EQ(std::string::npos, log.find(password));
        // A piece from inside the message is searched for, so a partly logged message is noticed
        // too.
        EXPECT_EQ(std::string::npos, log.find(type3.Mid(80, 40).GetString()));
        // The first 16 bytes are the part computed from the password; the target information
        // further on comes from the server's challenge and is no secret.
        EXPECT_EQ(std::string::npos, log.find(std::string(nt.begin(), nt.begin() + 16)));
        EXPECT_EQ(std::string::npos, log.find(std::string(lm.begin(), lm.begin() + 16)));
    }
}

} // namespace
