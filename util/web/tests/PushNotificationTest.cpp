// The push senders against real peers on loopback: a local HTTPS server as
// Google's send endpoint and openssl s_server, which asks for the client
// certificate, as Apple's gateway; the frame and payload rules; the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WebTestSupport.h"
#include "foundation/ValueEncryption.h"
#include "network/Sock.h"
#include "web/AppleApis.h"
#include "web/GoogleApis.h"
#include "web/MobileSettings.h"

namespace {

using webtest::Certificates;
using webtest::HttpPeer;
using webtest::PeerProcess;
using webtest::ProxyEnvironment;
using webtest::SetSvcValue;

// The path is fixed at compile time through a macro of the build, so moving the peer script means
// changing the build and not this test.
const std::string kPeerScript = QV_HTTP_PEER_SCRIPT;
const char kRegistration[] = "fcm-registration-0123456789abcdef0123456789";

// One canned answer of the send endpoint and the verdict SendNotification must draw from it. The
// status is a full status line, since an HTTP failure is reported with that line quoted in the
// error.
struct ReplyCase {
    const char* name;
    const char* status;
    std::string body;
    BOOL ok;
    const char* error;
};

class GoogleSendNotification : public ::testing::TestWithParam<ReplyCase> {
protected:
    // Held as a member so that the proxy variables stay cleared for the whole test; a proxy from
    // the developer's own environment would otherwise stand between the sender and the loopback
    // peer.
    ProxyEnvironment m_direct;
};

TEST_P(GoogleSendNotification, PostsTheMessageAndJudgesTheReply)
{
    const ReplyCase& c = GetParam();
    ASSERT_TRUE(Certificates::Get().Ok());
    webtest::TrustTestRoot();
    HttpPeer peer(kPeerScript, "localhost");
    ASSERT_NE(0, peer.Port());
    peer.SetReply(c.status, {{"Content-Type", "application/json"}}, c.body);
    // The peer's port is known only once it runs, so the setting is written after the peer has
    // started and before the send. The host must stay "localhost", the name the peer was started
    // with.
    SetSvcValue("QuorvaneMobileServerGoogleSendUrl", "https://localhost:" + std::to_string(peer.Port()) + "/fcm/send");

    CGoogleApis google;
    CString error;
    // The message mixes escaped bytes with a literal accented letter, so this source has to be
    // compiled as UTF-8: the body expected below spells that letter as the bytes C3 AA.
    EXPECT_EQ(c.ok, google.SendNotification("AuthId-123", kRegistration, "Caf\xC3\xA9 \xE2\x82\xAC \"prêt\"", error));
    EXPECT_STREQ(c.error, error);

    const std::string record = peer.Record();
    EXPECT_EQ(0u, record.find("POST /fcm/send HTTP/1.1\r\n")) << record;
    EXPECT_NE(std::string::npos, record.find("\r\nAuthorization: key=AuthId-123\r\n")) << record;
    EXPECT_NE(std::string::npos, record.find("\r\nContent-Type: application/json; charset=utf-8\r\n")) << record;
    const std::string body = std::string("{\"to\":\"") + kRegistration +
                             "\",\"notification\":{\"body\":\"Caf\xC3\xA9 \xE2\x82\xAC \\\"pr\xC3\xAAt\\\"\"}}";
    // The body is compared with the tail of the recorded request. The min keeps substr in range:
    // if the record is shorter than the body, the offset becomes 0 and the comparison fails with
    // the record printed, where an underflowed offset would throw.
    EXPECT_EQ(body, record.substr(record.size() - std::min(record.size(), body.size()))) << record;
}

// A reply past the one 32 KB read that would cut it.
std::string LongReply()
{
    // The 40000 bytes of padding push the success count beyond the first 32768 bytes, so a sender
    // that judged only its first read would find no count and report a failure.
    return "{\"multicast_id\":1,\"padding\":\"" + std::string(40000, 'p') +
           "\",\"success\":1,\"failure\":0,\"results\":[{\"message_id\":\"0:1\"}]}";
}

// A 200 status alone is not success: the reply's counts decide. A reply that is not JSON fails
// with an empty reason inside the message, while an empty reply fails with no error text at all,
// so callers can't take an empty error for success. The lambda turns each name into part of the
// test's name, which is why names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GoogleSendNotification, ::testing::Values(
    ReplyCase{"Accepted", "HTTP/1.1 200 OK",
              "{\"multicast_id\":5,\"success\":1,\"failure\":0,\"results\":[{\"message_id\":\"0:1\"}]}", TRUE, ""},
    ReplyCase{"Refused", "HTTP/1.1 200 OK",
              "{\"success\":0,\"failure\":1,\"results\":[{\"error\":\"InvalidRegistration\"}]}", FALSE,
              "Notification message not properly sent (message:InvalidRegistration)"},
    ReplyCase{"NoJson", "HTTP/1.1 200 OK", "<html>busy</html>", FALSE,
              "Notification message not properly sent (message:)"},
    ReplyCase{"EmptyReply", "HTTP/1.1 200 OK", "", FALSE, ""},
    ReplyCase{"LongReply", "HTTP/1.1 200 OK", LongReply(), TRUE, ""},
    ReplyCase{"Unauthorized", "HTTP/1.1 401 Unauthorized", "", FALSE,
              "Error while sending HTTP Request (HttpGet: Header status: HTTP/1.1 401 Unauthorized)"}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(GoogleSendNotificationSettings, RefusesAnAbsentKeyAndUntrustedEndpoint)
{
    ProxyEnvironment direct;
    // Storing an empty string matters: an absent value would make the getter return its built-in
    // default, and the refusal would not be reached.
    SetSvcValue("QuorvaneMobileServerGoogleAppAuthorizationId", "");
    CGoogleApis unconfigured;
    CString error;
    EXPECT_FALSE(unconfigured.SendNotification(RegGetHKLMQuorvaneMobileServerGoogleAppAuthorizationId(),
                                               kRegistration, "m", error));
    EXPECT_STREQ("Google application authorization id is not configured (value "
                 "'QuorvaneMobileServerGoogleAppAuthorizationId')",
                 error);

    // Without the test's root in the machine's store the endpoint is no one
    // to give the key to.
    ASSERT_TRUE(Certificates::Get().Ok());
    HttpPeer peer(kPeerScript, "localhost");
    ASSERT_NE(0, peer.Port());
    SetSvcValue("QuorvaneMobileServerGoogleSendUrl", "https://localhost:" + std::to_string(peer.Port()) + "/fcm/send");
    CGoogleApis untrusted;
    // The send endpoint and key are the same as in the accepted case; only the call to
    // TrustTestRoot is left out. The test therefore depends on no earlier test having left the
    // root in the store.
    EXPECT_FALSE(untrusted.SendNotification("AuthId-123", kRegistration, "m", error));
    EXPECT_NE(-1, error.Find("The function is unfamiliar with the Certificate Authority")) << error;
    // An empty record shows that the handshake failed before any request was sent, so the
    // Authorization header with the key did not leave the sender.
    EXPECT_EQ("", peer.Record());
}

TEST(GoogleSendNotificationProxy, GoesThroughTheMachinesProxy)
{
    ASSERT_TRUE(Certificates::Get().Ok());
    webtest::TrustTestRoot();
    webtest::Tinyproxy proxy;
    ASSERT_NE(0, proxy.Port());
    // The proxy has to run first because its URL goes into http_proxy and https_proxy. The
    // no-proxy variables are cleared at the same time, so that localhost is not exempted from the
    // proxy.
    ProxyEnvironment environment(proxy.Url().c_str());
    HttpPeer peer(kPeerScript, "localhost");
    ASSERT_NE(0, peer.Port());
    peer.SetReply("HTTP/1.1 200 OK", {}, "{\"success\":1,\"failure\":0,\"results\":[{\"message_id\":\"0:1\"}]}");
    SetSvcValue("QuorvaneMobileServerGoogleSendUrl", "https://localhost:" + std::to_string(peer.Port()) + "/fcm/send");
    CGoogleApis google;
    CString error;
    EXPECT_TRUE(google.SendNotification("AuthId-123", kRegistration, "m", error)) << error << proxy.Output();
    // The peer's reply would look the same on a direct connection. Only the CONNECT line in the
    // proxy's output proves that the request took the tunnel.
    EXPECT_NE(std::string::npos, proxy.Output().find("CONNECT localhost:" + std::to_string(peer.Port())))
        << proxy.Output();
}

struct GoogleReplyCase {
    std::string body;
    int success;
    int failure;
    const char* error;
};

class GoogleParseReply : public ::testing::TestWithParam<GoogleReplyCase> {};

TEST_P(GoogleParseReply, ReadsTheCountsAndTheFirstError)
{
    const GoogleReplyCase& c = GetParam();
    // The outputs start with values that no case expects, so a ParseReply that left one of them
    // untouched, for instance on an empty body, would fail here.
    int success = -1, failure = -1;
    CString error = "unchanged";
    CGoogleApis::ParseReply(c.body, success, failure, error);
    EXPECT_EQ(c.success, success);
    EXPECT_EQ(c.failure, failure);
    EXPECT_STREQ(c.error, error);
}

// Member names match in any letter case and leading white space is skipped. With two failed
// results the first error wins: "NotRegistered", not "x". A results member that is not an array,
// text that is not JSON and an empty body each give zero counts and an empty error.
INSTANTIATE_TEST_SUITE_P(Cases, GoogleParseReply, ::testing::Values(
    GoogleReplyCase{"{\"success\":1,\"failure\":0,\"results\":[{\"message_id\":\"m\"}]}", 1, 0, ""},
    GoogleReplyCase{"\r\n\t {\"SUCCESS\":2,\"Failure\":1,\"Results\":[{\"Error\":\"NotRegistered\"},{\"error\":\"x\"}]}",
                    2, 1, "NotRegistered"},
    GoogleReplyCase{"{\"results\":\"none\"}", 0, 0, ""},
    GoogleReplyCase{"not json", 0, 0, ""},
    GoogleReplyCase{"", 0, 0, ""}));

struct FilterCase {
    const char* text;
    const char* filtered;
};

class AppleFilterAlertText : public ::testing::TestWithParam<FilterCase> {};

TEST_P(AppleFilterAlertText, KeepsPrintableAsciiAndPlainsTheCommonAccents)
{
    EXPECT_STREQ(GetParam().filtered, CAppleApis::FilterAlertText(GetParam().text));
}

// Replacement goes by UTF-16 unit, not by byte: the third case is four bytes but three characters
// and gives three underscores, and the three-byte euro sign gives one. An accent outside the
// handled set, such as the e with diaeresis, becomes an underscore too, as do tab and DEL.
INSTANTIATE_TEST_SUITE_P(Cases, AppleFilterAlertText, ::testing::Values(
    FilterCase{"Print done: 3 pages ~ {ok}", "Print done: 3 pages ~ {ok}"},
    FilterCase{"\xC3\xA8\xC3\xA9\xC3\xAA \xC3\xA0 \xC3\xB9 \xC3\xA7", "eee a u c"},
    FilterCase{"\xC3\xAB\t\x7F", "___"},
    FilterCase{"\xE2\x82\xAC", "_"},
    FilterCase{"\xF0\x9F\x98\x80", "__"},   // two UTF-16 units
    FilterCase{"", ""}));

// The same two strings are reused for the three calls, so each call must overwrite both: the
// "2195" of the first must not survive into the second. An empty address still yields port 443,
// with an empty host.
TEST(AppleSplitGatewayAddress, TakesThePortAfterTheColonOr443)
{
    CString host, port;
    CAppleApis::SplitGatewayAddress("gateway.push.apple.com:2195", host, port);
    EXPECT_STREQ("gateway.push.apple.com", host);
    EXPECT_STREQ("2195", port);
    CAppleApis::SplitGatewayAddress("localhost", host, port);
    EXPECT_STREQ("localhost", host);
    EXPECT_STREQ("443", port);
    CAppleApis::SplitGatewayAddress("", host, port);
    EXPECT_STREQ("", host);
    EXPECT_STREQ("443", port);
}

// A valid device token of 64 hexadecimal digits, which is 32 bytes. Its first half uses lower-case
// letters and its second half upper-case ones, so the decoder has to take both.
const char kToken[] = "00112233445566778899aabbccddeeffFFEEDDCCBBAA99887766554433221100";

// Builds the frame independently of BuildFrame, with the token's bytes written out by hand, so
// that a decoding mistake in the sender can't repeat itself in the expectation.
std::vector<BYTE> ExpectedFrame(const std::string& payload)
{
    // The command byte 0, then the token length 32 as two bytes with the high byte first.
    std::vector<BYTE> frame{0, 0, 32};
    const BYTE token[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
                          0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA,
                          0x99, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00};
    frame.insert(frame.end(), token, token + sizeof token);
    // The payload length also goes high byte first: a payload of 256 bytes gives 01 00, one of 10
    // bytes gives 00 0A.
    frame.push_back((BYTE)(payload.size() >> 8));
    frame.push_back((BYTE)payload.size());
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

TEST(AppleFrame, IsTheSimpleNotificationOfTheTokenAndPayload)
{
    const CString payload = CAppleApis::BuildPayload("R\xC3\xA9sum\xC3\xA9 \"ready\"");
    // The accents are flattened before the text goes into the JSON, and the quotes are escaped
    // rather than filtered out.
    EXPECT_STREQ("{\"aps\":{\"alert\":\"Resume \\\"ready\\\"\",\"sound\":\"default\"}}", payload);
    std::vector<BYTE> frame;
    CString error;
    ASSERT_TRUE(CAppleApis::BuildFrame(kToken, payload, frame, error)) << error;
    EXPECT_EQ(ExpectedFrame(payload.GetString()), frame);
    // The fixed part is 1 command byte, 2 for the token length, 32 for the token and 2 for the
    // payload length, 37 in all.
    EXPECT_EQ(37u + payload.GetLength(), frame.size());
}

struct FrameRefusalCase {
    std::string token;
    size_t payloadLength;
    BOOL ok;
    const char* error;
};

class AppleFrameLimits : public ::testing::TestWithParam<FrameRefusalCase> {};

TEST_P(AppleFrameLimits, RefusesWhatTheGatewayWouldDropUnseen)
{
    const FrameRefusalCase& c = GetParam();
    std::vector<BYTE> frame;
    CString error;
    EXPECT_EQ(c.ok, CAppleApis::BuildFrame(c.token.c_str(), CString(std::string(c.payloadLength, 'x').c_str()),
                                           frame, error));
    EXPECT_STREQ(c.error, error);
    if (c.ok) {
        EXPECT_EQ(37 + c.payloadLength, frame.size());
    }
}

// The limit is inclusive: 256 bytes pass and 257 are refused. The bad token has the right length
// of 64 and is wrong only in its last digit, so it gets past a length check and the scan must
// reach the end to refuse it.
INSTANTIATE_TEST_SUITE_P(Cases, AppleFrameLimits, ::testing::Values(
    FrameRefusalCase{kToken, 256, TRUE, ""},
    FrameRefusalCase{kToken, 257, FALSE, "Notification payload too long (257 bytes, at most 256)"},
    FrameRefusalCase{std::string(63, 'a') + "g", 10, FALSE,
                     "Bad deviceId 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaag' (hexadecimal "
                     "digits expected)"}));

// openssl s_server as the gateway: it asks for a client certificate of the
// test's root and writes what it receives to its output, then ends.
class Gateway
{
public:
    // Port 0 lets the system choose a free port, which the pattern then picks out of the ACCEPT
    // line. With -naccept 1 the server ends after one connection, so a test can wait for its exit
    // but can send only once per Gateway. The capital -Verify makes the client certificate
    // mandatory, and -verify_return_error turns a failed check into a failed handshake. The
    // certificate's name selects what the server presents, so "other" gives a server whose name
    // does not match localhost.
    explicit Gateway(const char* certificate = "localhost")
        : m_process({"openssl", "s_server", "-accept", "127.0.0.1:0", "-naccept", "1", "-cert",
                     Certificates::Get().File(std::string(certificate) + ".pem"), "-key",
                     Certificates::Get().File(std::string(certificate) + ".key"), "-CAfile",
                     Certificates::Get().File("ca.pem"), "-Verify", "1", "-verify_return_error"},
                    "ACCEPT 127\\.0\\.0\\.1:([0-9]+)", true)
    {
    }
    unsigned short Port() const { return m_process.Port(); }
    PeerProcess& Process() { return m_process; }

private:
    PeerProcess m_process;
};

class AppleSendNotification : public ::testing::Test {
protected:
    // The utility starts Winsock before any command.
    void SetUp() override
    {
        ASSERT_TRUE(CSock::StartupWinsock());
        ASSERT_TRUE(Certificates::Get().Ok());
        // This one file serves as certificate and private key; the pass phrase given to Send opens
        // the key in it.
        m_bundle = Certificates::Get().File("client-bundle.pem");
    }
    void TearDown() override { CSock::CleanupWinsock(); }
    // The Apple sender takes its root from a setting of its own, not from the machine's store that
    // TrustTestRoot fills. With trustRoot false that setting is left unwritten, so the gateway's
    // certificate has no known issuer.
    void UseGateway(unsigned short port, bool trustRoot = true)
    {
        SetSvcValue("QuorvaneMobileServerAPNSGatewayAddress", "localhost:" + std::to_string(port));
        if (trustRoot)
            SetSvcValue("QuorvaneMobileServerAPNSRootCertificatePath", Certificates::Get().File("ca.pem"));
    }
    // The accented letter in the message reaches the gateway as a plain "a", which is why the
    // expected frame reads "Printed a 9h".
    BOOL Send(const char* passPhrase, const char* token, CString& error)
    {
        CAppleApis apple;
        return apple.SendNotification(m_bundle.c_str(), passPhrase, token, "Printed \xC3\xA0 9h", error);
    }

    std::string m_bundle;
};

TEST_F(AppleSendNotification, TheGatewayGetsTheFrameByteForByte)
{
    Gateway gateway;
    ASSERT_NE(0, gateway.Port());
    UseGateway(gateway.Port());
    CString error;
    ASSERT_TRUE(Send(Certificates::kPassPhrase, kToken, error)) << error;
    // Waiting for the server's exit comes before reading its output; read earlier, the output
    // could still lack part of the frame.
    ASSERT_TRUE(gateway.Process().WaitExit());
    const std::vector<BYTE> frame = ExpectedFrame("{\"aps\":{\"alert\":\"Printed a 9h\",\"sound\":\"default\"}}");
    const std::string output = gateway.Process().Output();
    // A search is used because the server also prints lines of its own. The string is built from
    // iterators since the frame starts with a zero byte, at which a C string would end.
    EXPECT_NE(std::string::npos, output.find(std::string(frame.begin(), frame.end()))) << output;
}

// The pass phrase setting may hold enciphered text, as its default does, so SendNotification must
// accept that form as well as the plain one used in the other tests.
TEST_F(AppleSendNotification, AnEncipheredPassPhraseOpensTheKeyToo)
{
    Gateway gateway;
    ASSERT_NE(0, gateway.Port());
    UseGateway(gateway.Port());
    CString enciphered, error;
    ASSERT_TRUE(EncryptValue(Certificates::kPassPhrase, enciphered));
    EXPECT_TRUE(Send(enciphered, kToken, error)) << error;
}

struct AppleFailureCase {
    const char* name;
    const char* gatewayCertificate;
    bool trustRoot;
    const char* passPhrase;
    std::string token;
    const char* errorPart;
};

// The fixture already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class AppleSendNotificationFailure : public AppleSendNotification,
                                     public ::testing::WithParamInterface<AppleFailureCase> {};

TEST_P(AppleSendNotificationFailure, FailsWithTheReason)
{
    const AppleFailureCase& c = GetParam();
    Gateway gateway(c.gatewayCertificate);
    ASSERT_NE(0, gateway.Port());
    UseGateway(gateway.Port(), c.trustRoot);
    CString error;
    EXPECT_FALSE(Send(c.passPhrase, c.token.c_str(), error));
    EXPECT_NE(-1, error.Find(c.errorPart)) << error;
}

// Each row departs from a working send in one point only, so the error can be traced to that
// point. The last two share the same text: an unknown issuer and a wrong host name can't be told
// apart from this message.
INSTANTIATE_TEST_SUITE_P(Cases, AppleSendNotificationFailure, ::testing::Values(
    AppleFailureCase{"ShortToken", "localhost", true, Certificates::kPassPhrase, std::string(63, 'a'),
                     "Bad deviceId length (63 provided, 64 expected)"},
    AppleFailureCase{"LongToken", "localhost", true, Certificates::kPassPhrase, std::string(65, 'a'),
                     "Bad deviceId length (65 provided, 64 expected)"},
    AppleFailureCase{"NoPassPhrase", "localhost", true, "", kToken,
                     "APNs client certificate is not configured (values "
                     "'QuorvaneMobileServerAPNSClientCertificatePath' and "
                     "'QuorvaneMobileServerAPNSClientCertificatePassword')"},
    AppleFailureCase{"WrongPassPhrase", "localhost", true, "wrong", kToken, "SSL_CTX_use_PrivateKey_file"},
    AppleFailureCase{"UntrustedGateway", "localhost", false, Certificates::kPassPhrase, kToken,
                     "' (Unable to establish SSL connection. (9889))."},
    AppleFailureCase{"GatewayOfAnotherName", "other", true, Certificates::kPassPhrase, kToken,
                     "' (Unable to establish SSL connection. (9889))."}),
    [](const ::testing::TestParamInfo<AppleFailureCase>& info) { return std::string(info.param.name); });

// No fixture, gateway or gateway setting is prepared here, so the sender has to stop at the
// missing file before it needs a connection.
TEST(AppleSendNotificationCertificate, AMissingFileIsTheSocketLayersMessage)
{
    CAppleApis apple;
    CString error;
    EXPECT_FALSE(apple.SendNotification("C:\\nowhere\\_APNSClient.pem", "phrase", kToken, "m", error));
    EXPECT_STREQ("Client certificate 'C:\\nowhere\\_APNSClient.pem' is missing", error);
}

struct SettingCase {
    // The getter is held as a plain function pointer, so that one test body can run over all the
    // settings.
    CString (*read)();
    const char* valueName;
    const char* absent;  // NULL: the enciphered pass phrase
};

class MobileSettings : public ::testing::TestWithParam<SettingCase> {};

TEST_P(MobileSettings, GiveTheStoredTextEvenEmptyOrTheDefault)
{
    const SettingCase& c = GetParam();
    // The default is read before anything is stored, so the test relies on the value being absent
    // when it starts.
    if (c.absent) {
        EXPECT_STREQ(c.absent, c.read());
    } else {
        // The installation's pass phrase, enciphered as a stored one is.
        const CString absent = c.read();
        CString plain;
        EXPECT_EQ(0, absent.Find("{CRYPTED_VALUE}")) << absent;
        // The default pass phrase is checked by deciphering it, not by comparing the enciphered
        // text; the prefix checked above is what marks it as enciphered.
        ASSERT_TRUE(DecryptValue(absent, plain));
        EXPECT_STREQ("Quapo417", plain);
    }
    SetSvcValue(c.valueName, "stored value");
    EXPECT_STREQ("stored value", c.read());
    // An empty stored value counts as a value and does not bring the default back. This is how a
    // setting with a built-in default can be switched off, as the test of the absent Google key
    // does.
    SetSvcValue(c.valueName, "");
    EXPECT_STREQ("", c.read());
}

INSTANTIATE_TEST_SUITE_P(Cases, MobileSettings, ::testing::Values(
    SettingCase{RegGetHKLMQuorvaneMobileServerAPNSClientCertificatePath,
                "QuorvaneMobileServerAPNSClientCertificatePath", ""},
    SettingCase{RegGetHKLMQuorvaneMobileServerAPNSClientCertificatePassword,
                "QuorvaneMobileServerAPNSClientCertificatePassword", nullptr},
    SettingCase{RegGetHKLMQuorvaneMobileServerGoogleAppAuthorizationId,
                "QuorvaneMobileServerGoogleAppAuthorizationId", "Kq7vRt2mWx9pLb4nZs8cFd3hJy6gTe1uNo5aMwQ"},
    SettingCase{RegGetHKLMQuorvaneMobileServerAPNSGatewayAddress, "QuorvaneMobileServerAPNSGatewayAddress",
                "gateway.push.apple.com:2195"},
    SettingCase{RegGetHKLMQuorvaneMobileServerGoogleSendUrl, "QuorvaneMobileServerGoogleSendUrl",
                "https://fcm.googleapis.com/fcm/send"},
    SettingCase{RegGetHKLMQuorvaneMobileServerAPNSRootCertificatePath,
                "QuorvaneMobileServerAPNSRootCertificatePath", ""}));

// The order of precedence is the service's own value, then the administrator's certificate file,
// then the empty default. The steps must run in this order, since once the service's value is
// stored the fallback can no longer be seen.
TEST(MobileSettingsCertificate, FallsBackToTheAdministratorsCertificateFile)
{
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneApnsClientCertificateFile("C:\\Keys\\apns.pem"));
    EXPECT_STREQ("C:\\Keys\\apns.pem", RegGetHKLMQuorvaneMobileServerAPNSClientCertificatePath());
    SetSvcValue("QuorvaneMobileServerAPNSClientCertificatePath", "C:\\Other\\apns.pem");
    EXPECT_STREQ("C:\\Other\\apns.pem", RegGetHKLMQuorvaneMobileServerAPNSClientCertificatePath());
}

} // namespace
