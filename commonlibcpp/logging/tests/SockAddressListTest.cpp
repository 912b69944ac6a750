#include "logging/SockAddressList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

CSockAddressRecord Ipv4(const char* address)
{
    CSockAddressRecord record{};
    record.ipv4.sin_family = AF_INET;
    inet_pton(AF_INET, address, &record.ipv4.sin_addr);
    return record;
}

CSockAddressRecord Ipv6(const char* address)
{
    CSockAddressRecord record{};
    record.ipv6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, address, &record.ipv6.sin6_addr);
    return record;
}

std::string Text(const CSockAddressRecord& record)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (record.sa.sa_family == AF_INET)
        inet_ntop(AF_INET, &record.ipv4.sin_addr, text, sizeof text);
    else if (record.sa.sa_family == AF_INET6)
        inet_ntop(AF_INET6, &record.ipv6.sin6_addr, text, sizeof text);
    else
        return "none";
    return text;
}

struct GetAtCase {
    std::vector<CSockAddressRecord> records;
    int family;
    int index;
    std::string address;
};

class SockAddressListGetAt : public ::testing::TestWithParam<GetAtCase> {};

// Winsock started for the resolver.
class ResolveHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
    }
    void TearDown() override { WSACleanup(); }
};

const std::vector<CSockAddressRecord> kMixed{Ipv4("10.0.0.1"), Ipv6("fe80::1"), Ipv4("10.0.0.2"), Ipv6("fe80::2")};

} // namespace

TEST_P(SockAddressListGetAt, PicksByFamilyAndIndexWithFallbacks)
{
    const auto& c = GetParam();
    CSockAddressList list;
    for (const CSockAddressRecord& record : c.records)
        list.Add(record);
    EXPECT_EQ(c.address, Text(list.GetAt(c.family, c.index)));
}

INSTANTIATE_TEST_SUITE_P(Cases, SockAddressListGetAt, ::testing::Values(
    GetAtCase{kMixed, AF_INET, 0, "10.0.0.1"},
    GetAtCase{kMixed, AF_INET, 1, "10.0.0.2"},
    GetAtCase{kMixed, AF_INET, 5, "10.0.0.2"},                  // the last IPv4 record
    GetAtCase{{Ipv6("fe80::7")}, AF_INET, 0, "fe80::7"},        // no IPv4 record: the first record
    GetAtCase{kMixed, AF_INET6, 1, "fe80::2"},
    GetAtCase{kMixed, AF_INET6, 2, "10.0.0.1"},                 // another family: the first record
    GetAtCase{kMixed, 0, 1, "fe80::1"},
    GetAtCase{kMixed, 0, 9, "fe80::2"},                         // family 0: the last record
    GetAtCase{{}, AF_INET, 0, "none"},
    GetAtCase{{}, 0, 0, "none"}));

TEST_F(ResolveHost, GivesIpv4RecordsOrAnEmptyList)
{
    std::unique_ptr<CSockAddressList> numeric = ResolveHostAddresses("127.0.0.1");
    ASSERT_EQ(1, numeric->GetCount());
    EXPECT_EQ("127.0.0.1", Text(numeric->GetAt(AF_INET, 0)));

    std::unique_ptr<CSockAddressList> local = ResolveHostAddresses("localhost");
    ASSERT_FALSE(local->IsEmpty());
    for (int i = 0; i < local->GetCount(); ++i)
        EXPECT_EQ(AF_INET, local->GetAt(0, i).sa.sa_family);

    EXPECT_TRUE(ResolveHostAddresses("")->IsEmpty());
    EXPECT_EQ(0, ResolveHostAddresses("")->GetAt(AF_INET, 0).sa.sa_family);
}
