/*
 * Checks address lists, host name resolution, port parsing and the small address text helpers,
 * mostly with tables of input and expected result. Entries are built by hand, gathered into a list
 * by ListOf, and the entry picked from the list is turned back into text, so that the tables
 * compare plain strings. Tests that resolve names run in a fixture that puts WSAStartup and
 * WSACleanup around them; the others run without it.
 */
#include "network/SockAddressList.h"
#include "network/SockPort.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

CSockAddress Ipv4(const char* address, WORD port = 0)
{
    CSockAddress entry;
    // Clears the whole union, not just its IPv4 part, so that no stray bytes remain when the entry
    // is looked at as another family.
    std::memset(&entry, 0, sizeof entry);
    entry.ipv4.sin_family = AF_INET;
    // The port comes in host order and is stored in network order, as a socket address needs it.
    entry.ipv4.sin_port = htons(port);
    inet_pton(AF_INET, address, &entry.ipv4.sin_addr);
    return entry;
}

CSockAddress Ipv6(const char* address)
{
    CSockAddress entry;
    std::memset(&entry, 0, sizeof entry);
    entry.ipv6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, address, &entry.ipv6.sin6_addr);
    return entry;
}

// An entry of neither family gives "none" only when its IPv4 field is all ones, which is what
// GetAt answers for an empty list. Any other such entry gives "?", so it cannot pass for the empty
// case.
std::string Text(const CSockAddress& entry)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (entry.sa.sa_family == AF_INET)
        inet_ntop(AF_INET, &entry.ipv4.sin_addr, text, sizeof text);
    else if (entry.sa.sa_family == AF_INET6)
        inet_ntop(AF_INET6, &entry.ipv6.sin6_addr, text, sizeof text);
    else
        return entry.ipv4.sin_addr.s_addr == 0xFFFFFFFF ? "none" : "?";
    return text;
}

CSockAddressList ListOf(const std::vector<CSockAddress>& entries)
{
    CSockAddressList list;
    for (const CSockAddress& entry : entries)
        list.Add(entry);
    return list;
}

struct SockGetAtCase {
    std::vector<CSockAddress> entries;
    int family;
    int index;
    std::string address;
};

class SockAddressGetAt : public ::testing::TestWithParam<SockGetAtCase> {};

// Winsock started for the resolver.
class SockResolve : public ::testing::Test {
protected:
    // A failed start is a fatal failure, which keeps the test body from running.
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
    }
    void TearDown() override { WSACleanup(); }
};

const std::vector<CSockAddress> kMixed{Ipv4("10.0.0.1"), Ipv6("fe80::1"), Ipv4("10.0.0.2"), Ipv6("fe80::2")};
const std::vector<CSockAddress> kTwoIpv4{Ipv4("10.0.0.1"), Ipv4("10.0.0.2")};

} // namespace

TEST_P(SockAddressGetAt, PicksByFamilyAndIndexWithFallbacks)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.address, Text(ListOf(c.entries).GetAt(c.family, c.index)));
}

// An index past the end falls back differently by family: AF_INET takes the last IPv4 entry,
// AF_INET6 the first entry of the whole list, and family 0, which counts over both families, the
// last entry. So index 1 of family 0 is fe80::1.
INSTANTIATE_TEST_SUITE_P(Cases, SockAddressGetAt, ::testing::Values(
    SockGetAtCase{kMixed, AF_INET, 0, "10.0.0.1"},
    SockGetAtCase{kMixed, AF_INET, 1, "10.0.0.2"},
    SockGetAtCase{kMixed, AF_INET, 5, "10.0.0.2"},                 // the last IPv4 entry
    SockGetAtCase{{Ipv6("fe80::7")}, AF_INET, 0, "fe80::7"},       // no IPv4 entry: the first entry
    SockGetAtCase{kMixed, AF_INET6, 1, "fe80::2"},
    SockGetAtCase{kMixed, AF_INET6, 2, "10.0.0.1"},                // another family: the first entry
    SockGetAtCase{kMixed, 0, 1, "fe80::1"},
    SockGetAtCase{kMixed, 0, 9, "fe80::2"},                        // family 0: the last entry
    SockGetAtCase{kTwoIpv4, 0, 5, "10.0.0.2"},
    SockGetAtCase{kTwoIpv4, AF_INET, 5, "10.0.0.2"},
    SockGetAtCase{{}, AF_INET, 0, "none"},
    SockGetAtCase{{}, AF_INET6, 3, "none"},
    SockGetAtCase{{}, 0, 0, "none"}));

TEST(SockAddressListValue, EmptyListHasNoAddressAndNumericTexts)
{
    const CSockAddressList empty;
    EXPECT_EQ(0xFFFFFFFFu, empty.GetIPv4Address());
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(0, empty.GetAt(0, 0).sa.sa_family);
    EXPECT_EQ("", std::string(empty.FormatAddress()));

    const CSockAddressList mixed = ListOf(kMixed);
    EXPECT_TRUE(mixed.IsValid());
    EXPECT_EQ("10.0.0.2", std::string(mixed.FormatAddress(FALSE, AF_INET, 1)));
    EXPECT_EQ("", std::string(mixed.FormatAddress(FALSE, AF_INET6, 0)));  // not IPv4: no text
    EXPECT_EQ("10.0.0.1", std::string(mixed.GetHostText()));              // no host text: the first entry
    EXPECT_EQ("", std::string(FormatSockAddress(Ipv6("fe80::1"))));
}

TEST(SockAddressListValue, AddressAndServiceMakeOneEntryWithItsPort)
{
    const CSockAddressList list(ParseIPv4Address("192.168.1.20"), "4558");
    ASSERT_EQ(1, list.GetCount());
    // 4558 is 0x11CE, so the entry holds the bytes 11 CE in that order.
    EXPECT_EQ(htons(4558), list.GetAt(0).ipv4.sin_port);
    EXPECT_EQ("192.168.1.20", std::string(list.GetHostText()));

    // Only the entry of that address with port 0 counts, in all 28 bytes.
    EXPECT_FALSE(list.ContainsIPv4(ParseIPv4Address("192.168.1.20")));
    CSockAddressList portless;
    portless.SetAddress(ParseIPv4Address("192.168.1.20"), 0);
    EXPECT_TRUE(portless.ContainsIPv4(ParseIPv4Address("192.168.1.20")));
    EXPECT_FALSE(portless.ContainsIPv4(ParseIPv4Address("192.168.1.21")));

    CSockAddressList copy;
    // Gives the target a host text of its own, which the assignment must replace; were it kept,
    // GetHostText would still answer "printer".
    copy.SetHostText("printer");
    copy = list;
    EXPECT_EQ("192.168.1.20", std::string(copy.GetHostText()));
    EXPECT_EQ(1, copy.GetCount());
}

TEST_F(SockResolve, GivesIPv4EntriesOrAnEmptyList)
{
    const std::unique_ptr<CSockAddressList> numeric = ResolveHostAddresses("127.0.0.1");
    ASSERT_EQ(1, numeric->GetCount());
    EXPECT_EQ("127.0.0.1", Text(numeric->GetAt(AF_INET, 0)));
    EXPECT_EQ("127.0.0.1", std::string(numeric->GetHostText()));  // no host text: the first entry

    const std::unique_ptr<CSockAddressList> local = ResolveHostAddresses("localhost");
    ASSERT_FALSE(local->IsEmpty());
    // A host may also know localhost as ::1, so the family of each entry is checked and not just
    // that of the first.
    for (int i = 0; i < local->GetCount(); ++i)
        EXPECT_EQ(AF_INET, local->GetAt(0, i).sa.sa_family);

    // An empty name still yields a list object, never a null pointer, and reading an entry from it
    // gives family 0.
    EXPECT_TRUE(ResolveHostAddresses("")->IsEmpty());
    EXPECT_EQ(0, ResolveHostAddresses("")->GetAt(AF_INET, 0).sa.sa_family);
}

TEST_F(SockResolve, ListKeepsHostTextAndServicePort)
{
    CSockAddressList list("127.0.0.1", "4558");
    EXPECT_TRUE(list.IsValid());
    EXPECT_EQ(htons(4558), list.GetAt(0).ipv4.sin_port);
    EXPECT_EQ("127.0.0.1", std::string(list.GetHostText()));

    // Longer than the 1024 characters the list keeps of a host text: the last 76 are cut off.
    const std::string longHost(1100, 'h');
    CSockAddressList unresolved(longHost.c_str());
    EXPECT_FALSE(unresolved.IsValid());
    EXPECT_EQ(longHost.substr(0, 1024), std::string(unresolved.GetHostText()));
    // The top-level name invalid is reserved and never resolves. The failed call still replaces
    // the host text, as the next check shows.
    EXPECT_FALSE(unresolved.Resolve("no-such-host.invalid"));
    EXPECT_EQ("no-such-host.invalid", std::string(unresolved.GetHostText()));

    EXPECT_NE("[HostNameError]", std::string(GetLocalHostName()));
    EXPECT_TRUE(IsLocalAddress(ParseIPv4Address(GetLocalAddressText(0))));
}

struct SockPortCase {
    const char* text;
    const char* protocol;
    WORD port;
};

class SockPortFromText : public ::testing::TestWithParam<SockPortCase> {};

TEST_P(SockPortFromText, ServiceNameThenDigits)
{
    const auto& c = GetParam();
    const CSockPort port(c.text, c.protocol);
    EXPECT_EQ(c.port, port.GetPort());
    EXPECT_EQ(htons(c.port), port.ToNetwork());
}

// Every refused text gives port 0. The row of nines is larger than 18446744073709551615, the
// greatest 64-bit value, so the range check must also hold for digits that no integer type can
// take.
INSTANTIATE_TEST_SUITE_P(Cases, SockPortFromText, ::testing::Values(
    SockPortCase{"smtp", "tcp", 25},           // from the service database
    SockPortCase{"http", "tcp", 80},
    SockPortCase{"domain", "udp", 53},
    SockPortCase{"4558", "tcp", 4558},         // not a known service: the digits
    SockPortCase{"61800", "tcp", 61800},
    SockPortCase{"65535", "tcp", 65535},
    SockPortCase{"65536", "tcp", 0},           // refused, not wrapped to 0 or 1
    SockPortCase{"70000", "tcp", 0},           // would wrap to 4464
    SockPortCase{"99999999999999999999", "tcp", 0},
    SockPortCase{"45x8", "tcp", 0},            // a letter and no such service
    SockPortCase{"-1", "tcp", 0},
    SockPortCase{"", "tcp", 0},
    SockPortCase{nullptr, "tcp", 0}));

TEST(SockPortValue, NetworkOrderAndServiceNames)
{
    CSockPort port;
    // 631 is 0x0277; without the conversion a little-endian host would read it as 0x7702, which is
    // 30466.
    port.FromNetwork(htons(631));
    EXPECT_EQ(631, port.GetPort());
    EXPECT_TRUE(port == CSockPort(631));
    EXPECT_EQ("smtp", std::string(GetServiceName(25, "tcp")));
    EXPECT_EQ("61799", std::string(GetServiceName(61799, "tcp")));
}

struct SockTextCase {
    const char* text;
    BOOL address;
    BOOL numeric;
};

class SockTextKind : public ::testing::TestWithParam<SockTextCase> {};

TEST_P(SockTextKind, AddressAndNumericTexts)
{
    const auto& c = GetParam();
    // Both results are compared with TRUE itself, so another non-zero value would fail.
    EXPECT_EQ(c.address, IsAddressText(c.text));
    EXPECT_EQ(c.numeric, IsNumericText(c.text));
}

// Counting as address text does not mean that the text can be parsed: FACE passes with nothing but
// hexadecimal digits, and empty and null texts pass both tests.
INSTANTIATE_TEST_SUITE_P(Cases, SockTextKind, ::testing::Values(
    SockTextCase{"192.168.0.1", TRUE, FALSE},
    SockTextCase{"fe80::1", TRUE, FALSE},
    SockTextCase{"FACE", TRUE, FALSE},
    SockTextCase{"printhost", FALSE, FALSE},
    SockTextCase{"4558", TRUE, TRUE},
    SockTextCase{"", TRUE, TRUE},
    SockTextCase{nullptr, TRUE, TRUE}));

TEST(SockIPv4Text, ParseFormatAndLoopback)
{
    // C0 A8 00 01 are 192, 168, 0 and 1; the parsed value is in network order.
    EXPECT_EQ(htonl(0xC0A80001), ParseIPv4Address("192.168.0.1"));
    // Three parts are refused with 0, though inet_aton would take them as a short form of
    // 192.168.0.0.
    EXPECT_EQ(0u, ParseIPv4Address("192.168.0"));
    EXPECT_EQ(0u, ParseIPv4Address("printhost"));
    EXPECT_EQ("10.1.2.3", std::string(FormatIPv4Address(ParseIPv4Address("10.1.2.3"))));
    EXPECT_TRUE(IsLoopbackAddress(ParseIPv4Address("127.0.0.1")));
    EXPECT_FALSE(IsLoopbackAddress(ParseIPv4Address("127.0.0.2")));
    EXPECT_FALSE(IsLoopbackAddress(ParseIPv4Address("10.0.0.1")));
}
