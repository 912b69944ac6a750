// Address ranges in their text forms, the local print service's address and
// the SIDs of accounts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintConfigTestSupport.h"
#include "foundation/SystemInfo.h"
#include "platform/win32/Machine.h"
#include "printconfig/QuorvaneCommonNetwork.h"
#include "settings/CommonLogger.h"
#include "settings/QuorvaneSettings.h"
#include "testing/MachineFolder.h"

namespace {

struct AddressMaskCase {
    const char* name;
    const char* text;
    DWORD address;
    DWORD mask;
};

class CommonAddressMask : public ::testing::TestWithParam<AddressMaskCase> {};

TEST_P(CommonAddressMask, GivesHostOrderAddressAndMask)
{
    const AddressMaskCase& c = GetParam();
    // Both start at 1 so that an expected 0 proves the function wrote the value.
    DWORD address = 1, mask = 1;
    EXPECT_TRUE(CQuorvaneCommon::ParseAddressMask(c.text, address, mask));
    EXPECT_EQ(c.address, address);
    EXPECT_EQ(c.mask, mask);
}

// A mask part may be dotted or a prefix length, and /16 equals 255.255.0.0. Lengths above 32 act
// as 32, while zero, negative and empty ones give mask 0. An unreadable address becomes 0 and the
// call still returns TRUE with the mask read, so the return value does not tell that the address
// was valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommonAddressMask,
    ::testing::Values(AddressMaskCase{"NoMask", "10.1.2.3", 0x0A010203u, 0},
                      AddressMaskCase{"DottedMask", "10.1.2.3/255.255.0.0", 0x0A010203u, 0xFFFF0000u},
                      AddressMaskCase{"PrefixLength", "10.1.2.3/16", 0x0A010203u, 0xFFFF0000u},
                      AddressMaskCase{"PrefixOfOne", "192.168.0.1/1", 0xC0A80001u, 0x80000000u},
                      AddressMaskCase{"PrefixOfAll", "192.168.0.1/32", 0xC0A80001u, 0xFFFFFFFFu},
                      AddressMaskCase{"PrefixBeyondAll", "192.168.0.1/40", 0xC0A80001u, 0xFFFFFFFFu},
                      AddressMaskCase{"PrefixOfNone", "192.168.0.1/0", 0xC0A80001u, 0},
                      AddressMaskCase{"NegativePrefix", "192.168.0.1/-3", 0xC0A80001u, 0},
                      AddressMaskCase{"EmptyMaskPart", "192.168.0.1/", 0xC0A80001u, 0},
                      AddressMaskCase{"NotAnAddress", "printsrv/24", 0, 0xFFFFFF00u}),
    [](const ::testing::TestParamInfo<AddressMaskCase>& info) { return std::string(info.param.name); });

TEST(CommonAddressAndMask, EmptyMaskTextKeepsTheMask)
{
    DWORD address = 0, mask = 0x12345678u;
    EXPECT_TRUE(CQuorvaneCommon::ParseAddressAndMask("172.16.5.4", "", address, mask));
    EXPECT_EQ(0xAC100504u, address);
    EXPECT_EQ(0x12345678u, mask);
    EXPECT_TRUE(CQuorvaneCommon::ParseAddressAndMask("172.16.5.4", "255.240.0.0", address, mask));
    EXPECT_EQ(0xFFF00000u, mask);
    // A mask text without dots is a prefix length, so "24" sets the upper 24 bits and gives
    // 0xFFFFFF00.
    EXPECT_TRUE(CQuorvaneCommon::ParseAddressAndMask("172.16.5.4", "24", address, mask));
    EXPECT_EQ(0xFFFFFF00u, mask);
}

TEST(CommonAddressMaskBandwidth, KeepsTheTextsBesideTheirValues)
{
    const struct {
        const char* text;
        const char* addressText;
        DWORD address;
        const char* maskText;
        DWORD mask;
        DWORD number;
    } cases[] = {
        {"10.1.0.0/16/512", "10.1.0.0", 0x0A010000u, "16", 0xFFFF0000u, 512},
        {"10.1.0.0/255.255.0.0/512", "10.1.0.0", 0x0A010000u, "255.255.0.0", 0xFFFF0000u, 512},
        {"192.168.1.5//100", "192.168.1.5", 0xC0A80105u, "", 0xFFFFFFFFu, 100},
        {"192.168.1.5", "192.168.1.5", 0xC0A80105u, "", 0xFFFFFFFFu, 0},
        {"0.0.0.0/0/64", "0.0.0.0", 0, "0", 0, 64},
        {"10.0.0.1/8/5/extra", "10.0.0.1", 0x0A000001u, "8", 0xFF000000u, 5},
    };
    for (const auto& c : cases) {
        // The outputs get stale values for each row, so one the function failed to set would show.
        CString addressText = "old", maskText = "old";
        DWORD address = 1, mask = 1, number = 1;
        EXPECT_TRUE(CQuorvaneCommon::ParseAddressMaskBandwidth(c.text, addressText, address, maskText, mask, number));
        EXPECT_STREQ(c.addressText, addressText) << c.text;
        EXPECT_EQ(c.address, address) << c.text;
        EXPECT_STREQ(c.maskText, maskText) << c.text;
        EXPECT_EQ(c.mask, mask) << c.text;
        EXPECT_EQ(c.number, number) << c.text;
    }
}

// 0x0A010203 and 0x0A01FFFF both become 0x0A010000 under the 16-bit mask, while 0x0A020001 becomes
// 0x0A020000. Mask 0 removes every bit, so any two addresses match, and a full mask demands
// equality.
TEST(CommonSameSubnet, ComparesTheMaskedAddresses)
{
    EXPECT_TRUE(CQuorvaneCommon::IsSameSubnet(0x0A010203u, 0x0A01FFFFu, 0xFFFF0000u));
    EXPECT_FALSE(CQuorvaneCommon::IsSameSubnet(0x0A010203u, 0x0A020001u, 0xFFFF0000u));
    EXPECT_TRUE(CQuorvaneCommon::IsSameSubnet(0x01020304u, 0xFEFDFCFBu, 0));
    EXPECT_FALSE(CQuorvaneCommon::IsSameSubnet(0xC0A80105u, 0xC0A80106u, 0xFFFFFFFFu));
}

TEST(CommonLocalSvcListenAddress, SplitsTheSettingAndConnectsToLoopbackForEveryInterface)
{
    MachineFolder machine;
    CLogger& logger = CLogFactory::Get().GetLogger("qortest.CommonNetwork");
    logger.SetPriority(LogLevelDebug);
    LineCapture& capture = CaptureOf("qortest.CommonNetwork");
    // The row without a setting has to come first, because the rows after it write the setting and
    // nothing removes it again.
    const struct {
        const char* setting;
        const char* host;
        const char* port;
    } cases[] = {
        {nullptr, "127.0.0.1", "4558"},
        {"10.0.0.5:4600", "10.0.0.5", "4600"},
        {"0.0.0.0:4700", "127.0.0.1", "4700"},
        {"printsrv", "printsrv", "4558"},
    };
    for (const auto& c : cases) {
        if (c.setting) {
            ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneSvcQVDListenAddr(c.setting));
        }
        capture.Clear();
        CString host, port;
        EXPECT_TRUE(CQuorvaneCommon::GetLocalSvcListenAddress(&logger, host, port));
        EXPECT_STREQ(c.host, host);
        EXPECT_STREQ(c.port, port);
        const std::string line = std::string("Local QuorvaneSvc listen address:") + (c.setting ? c.setting : "0.0.0.0:4558");
        EXPECT_EQ(std::vector<std::string>{line}, capture.Lines());
    }
}

TEST(CommonUserSid, TriesDomainBackslashUserThenUserAtDomain)
{
    MachineFolder machine;
    CQuorvaneCommon::SetCommonModuleName("QuorvaneTest");
    // The lines about the attempts are compared below, so the logger's level has to let debug
    // output through.
    CQuorvaneCommon::GetCommonLogger()->SetPriority(LogLevelDebug);
    LineCapture& capture = CaptureOf("qorlog.Quorvane.Common");
    const std::string user = QvAccountName();
    CString expected;
    // The expected SID is looked up from the bare account name, because it differs from machine to
    // machine.
    ASSERT_TRUE(GetAccountSidString(user.c_str(), expected));

    CString sid;
    capture.Clear();
    // With no domain the bare user name is tried, and one success leaves a single log line.
    EXPECT_TRUE(CQuorvaneCommon::GetUserSid("", user.c_str(), sid));
    EXPECT_EQ(expected, sid);
    EXPECT_EQ(std::vector<std::string>{"Trying to get SID for '" + user + "'..."}, capture.Lines());

    // The result of the first call is removed so that it cannot pass for that of the second.
    sid.Empty();
    // The computer's own name serves as the domain of a local account.
    EXPECT_TRUE(CQuorvaneCommon::GetUserSid(GetComputerNameString(), user.c_str(), sid));
    EXPECT_EQ(expected, sid);

    capture.Clear();
    EXPECT_FALSE(CQuorvaneCommon::GetUserSid("NODOMAIN", user.c_str(), sid));
    // Both forms fail for an unknown domain, and there is no further attempt with the bare user
    // name, which would have succeeded.
    const std::vector<std::string> lines = {
        "Trying to get SID for 'NODOMAIN\\" + user + "'...",
        "Unable to get SID for 'NODOMAIN\\" + user + "', trying with '" + user + "@NODOMAIN'...",
    };
    EXPECT_EQ(lines, capture.Lines());
    EXPECT_FALSE(CQuorvaneCommon::GetUserSid("", "no-such-account", sid));
}

} // namespace
