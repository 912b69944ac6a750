// A session's processes know the session's name from their environment, as
// programs name their per-session files after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wts/Session.h"
#include "testing/ChildProcess.h"

namespace {

struct SessionNameCase {
    const char* name;
    DWORD session;          // the probe's own session
    USHORT protocolType;    // of the session made for it; 0: none is made
    const char* winStation; // stored with the session, when given
    const char* seen;       // "-": no name
};

class SessionName : public ::testing::TestWithParam<SessionNameCase> {};

TEST_P(SessionName, IsTheSessionsOwnWhateverTheParentHad)
{
    const SessionNameCase& c = GetParam();
    if (c.protocolType != 0) {
        TQvSession session;
        session.id = c.session;
        session.user = "alice";
        session.protocolType = c.protocolType;
        session.winStation = c.winStation ? c.winStation : "";
        ASSERT_TRUE(QvCreateSession(session));
    }
    // The parent's name, of another session, must not carry over.
    ChildProcess probe({"/usr/bin/env", "SESSIONNAME=RDP-Tcp#99", "QUORVANE_SESSION=" + std::to_string(c.session),
                        QV_SESSION_NAME_PROBE_PATH});
    ASSERT_EQ(0, probe.WaitExit(30)) << probe.Output();
    EXPECT_EQ(std::string("session name ") + c.seen + "\n", probe.Output());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionName,
    ::testing::Values(
        SessionNameCase{.name = "Console", .session = 1, .protocolType = 0, .winStation = nullptr, .seen = "Console"},
        SessionNameCase{.name = "RemoteDesktop", .session = 2, .protocolType = WTS_PROTOCOL_TYPE_RDP,
                        .winStation = nullptr, .seen = "RDP-Tcp#2"},
        SessionNameCase{.name = "Citrix", .session = 2, .protocolType = WTS_PROTOCOL_TYPE_ICA, .winStation = nullptr,
                        .seen = "ICA-TCP#2"},
        SessionNameCase{.name = "StoredName", .session = 4, .protocolType = WTS_PROTOCOL_TYPE_RDP,
                        .winStation = "RDP-Tcp#17", .seen = "RDP-Tcp#17"},
        // The services' session has no user's logon to name.
        SessionNameCase{.name = "Services", .session = 0, .protocolType = 0, .winStation = nullptr, .seen = "-"},
        SessionNameCase{.name = "NoSuchSession", .session = 9, .protocolType = 0, .winStation = nullptr,
                        .seen = "-"}),
    [](const ::testing::TestParamInfo<SessionNameCase>& info) { return std::string(info.param.name); });

} // namespace
