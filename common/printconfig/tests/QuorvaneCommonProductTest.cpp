// The product's notice and the XenDesktop question, answered through the
// session stand-in's libraries and the machine setting.
#include <gtest/gtest.h>

#include <cstdlib>

#include "printconfig/QuorvaneCommonProduct.h"
#include "settings/QuorvaneSettings.h"
#include "platform/win32/Account.h"
#include "platform/win32/Machine.h"
#include "platform/win32/SystemVersion.h"
#include "platform/wts/Session.h"
#include "platform/wts/WtsApi.h"

namespace {

// Find gives -1 for an absent text. The year check ends at the dash, so the closing year of the
// range is left open.
TEST(QuorvaneCommonProduct, TheNoticeNamesTheMakerTheFirstYearAndTheEdition)
{
    const CString text = CQuorvaneCommon::GetCopyrightText();
    EXPECT_NE(-1, text.Find("2003-"));
    EXPECT_NE(-1, text.Find("Maltro"));
    EXPECT_NE(-1, text.Find("64-bit"));
}

// The inputs are the session's protocol, the kind of system and the machine setting. Either a
// workstation's console session or the setting can make the answer TRUE.
struct XenCase {
    const char* name;
    USHORT protocolType;
    bool workstationSystem;
    int simulated;      // -1: the setting is absent
    BOOL expected;
};

class XenDesktopOrSimulated : public ::testing::TestWithParam<XenCase> {};

TEST_P(XenDesktopOrSimulated, AsTheSessionAndTheSettingSay)
{
    const XenCase& c = GetParam();
    ::setenv("QUORVANE_LIB_PATH", QV_WTS_LIB_DIR, 1);
    ::setenv("QUORVANE_SESSION", "2", 1);
    TQvSession session;
    // The id has to agree with the "2" placed in QUORVANE_SESSION above, so that the session
    // created here is the one asked about.
    session.id = 2;
    session.user = QvAccountName();
    session.protocolType = c.protocolType;
    ASSERT_TRUE(QvCreateSession(session));
    ASSERT_TRUE(QvSetWorkstationSystem(c.workstationSystem));
    // At -1 nothing is written, which keeps an absent setting apart from an explicit 0.
    if (c.simulated >= 0) {
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneSimulXenDesktop(c.simulated));
    }
    EXPECT_EQ(c.expected, CQuorvaneCommon::IsXenDesktopOrSimulated());
    // The system kind is set back to server so that a workstation case does not carry over into
    // later tests.
    QvSetWorkstationSystem(false);
}

INSTANTIATE_TEST_SUITE_P(Cases, XenDesktopOrSimulated, ::testing::Values(
    XenCase{"ServerConsole", WTS_PROTOCOL_TYPE_CONSOLE, false, -1, FALSE},
    XenCase{"WorkstationConsoleIsXenDesktop", WTS_PROTOCOL_TYPE_CONSOLE, true, -1, TRUE},
    XenCase{"RdpSession", WTS_PROTOCOL_TYPE_RDP, false, 0, FALSE},
    XenCase{"RdpSessionSimulated", WTS_PROTOCOL_TYPE_RDP, false, 1, TRUE}),
    [](const ::testing::TestParamInfo<XenCase>& info) { return std::string(info.param.name); });

} // namespace
