// The session table as every process shares it: what one writes, the
// libraries and the other processes read back whole.
#include <gtest/gtest.h>

#include "platform/win32/LastError.h"
#include "platform/wts/Session.h"
#include "platform/wts/internal/SessionTable.h"
#include "testing/MachineFolder.h"

// Checks the session table at two levels. The parsing tests work on text in memory, through
// QvFormatSessionTable and QvParseSessionTable, while the others go through the list, create, get,
// update and end calls and read failures from GetLastError. Parameterised suites feed rows of
// damaged tables and of client addresses to one test body each. The tests that use the stored
// table count on starting with just the default sessions 0 and 1.
TEST(SessionTable, FreshMachineHasServicesAndConsole)
{
    std::vector<TQvSession> sessions = QvListSessions();
    ASSERT_EQ(2u, sessions.size());
    EXPECT_EQ(0u, sessions[0].id);
    EXPECT_EQ(WTSDisconnected, sessions[0].state);
    EXPECT_TRUE(sessions[0].user.empty());
    EXPECT_EQ(1u, sessions[1].id);
    EXPECT_EQ(WTSActive, sessions[1].state);
    EXPECT_FALSE(sessions[1].user.empty());
}

TEST(SessionTable, TextSurvivesTheRoundTrip)
{
    TQvSession s;
    s.id = 7;
    // Tabs part the fields and newlines the records, so these characters come back only if the
    // writer escapes them, and the backslash too.
    s.user = "al\tice\\x";
    s.clientName = "line\nbreak\r";
    s.state = WTSDisconnected;
    s.protocolType = WTS_PROTOCOL_TYPE_ICA;
    s.vmwareProtocol = 9;
    s.clientAddress = "10.0.0.255";
    // The largest 32-bit value, which a signed parse would not bring back.
    s.clientHardwareId = 0xFFFFFFFFu;
    s.channelLatency = 25;
    s.clientFixedDrives = "CD";
    std::vector<TQvSession> back;
    ASSERT_TRUE(QvParseSessionTable(QvFormatSessionTable({s}), &back));
    ASSERT_EQ(1u, back.size());
    EXPECT_EQ(s.user, back[0].user);
    EXPECT_EQ(s.clientName, back[0].clientName);
    EXPECT_EQ(s.state, back[0].state);
    EXPECT_EQ(s.protocolType, back[0].protocolType);
    EXPECT_EQ(s.vmwareProtocol, back[0].vmwareProtocol);
    EXPECT_EQ(s.clientAddress, back[0].clientAddress);
    EXPECT_EQ(s.clientHardwareId, back[0].clientHardwareId);
    EXPECT_EQ(s.channelLatency, back[0].channelLatency);
    EXPECT_EQ(s.clientFixedDrives, back[0].clientFixedDrives);
}

// Damaged tables: what a reader keeps.
struct ParseCase {
    const char* text;
    // Whether the header line was accepted; a header alone gives true with no ids.
    bool table;
    std::vector<DWORD> ids;
};

class SessionTableParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SessionTableParse, KeepsWhatIsWhole)
{
    std::vector<TQvSession> sessions;
    EXPECT_EQ(GetParam().table, QvParseSessionTable(GetParam().text, &sessions));
    std::vector<DWORD> ids;
    for (const TQvSession& s : sessions)
        ids.push_back(s.id);
    EXPECT_EQ(GetParam().ids, ids);
}

// In the long row, 3 and 5 remain: the others have no id, a non-numeric one, 4294967295 (the value
// of WTS_CURRENT_SESSION) or one too big for a DWORD. The last record counts without its newline,
// a repeated id counts once, and odd or unknown fields don't cost the record.
INSTANTIATE_TEST_SUITE_P(Cases, SessionTableParse, ::testing::Values(
    ParseCase{"", false, {}},
    ParseCase{"something else\nid=1\n", false, {}},
    ParseCase{"quorvane-sessions 1\n", true, {}},
    ParseCase{"quorvane-sessions 1\nid=3\tuser=a\nuser=b\nid=x\nid=4294967295\nid=99999999999\nid=5", true, {3, 5}},
    ParseCase{"quorvane-sessions 1\nid=3\nid=3\tuser=second\n", true, {3}},
    ParseCase{"quorvane-sessions 1\nid=2\tstate=99\tprotocol=70000\tnew=kept\n", true, {2}}));

struct AddressCase {
    const char* text;
    bool ok;
};

class SessionAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(SessionAddress, OnlyDottedIpv4IsTaken)
{
    TQvSession s;
    // Both accepted rows create session 4, so each case needs a table without it: a second create
    // of an id fails.
    s.id = 4;
    s.clientAddress = GetParam().text;
    EXPECT_EQ(GetParam().ok, QvCreateSession(s));
    if (!GetParam().ok) {
        EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionAddress, ::testing::Values(
    AddressCase{"", true}, AddressCase{"192.168.1.20", true}, AddressCase{"256.1.1.1", false},
    AddressCase{"1.2.3", false}, AddressCase{"1.2.3.4.5", false}, AddressCase{"1..3.4", false},
    AddressCase{"a.b.c.d", false}));

TEST(SessionTable, CreateChangeAndEnd)
{
    TQvSession s;
    s.id = 5;
    s.user = "bob";
    ASSERT_TRUE(QvCreateSession(s));
    EXPECT_FALSE(QvCreateSession(s));
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
    s.state = WTSDisconnected;
    ASSERT_TRUE(QvUpdateSession(s));
    TQvSession back;
    ASSERT_TRUE(QvGetSession(5, &back));
    EXPECT_EQ(WTSDisconnected, back.state);
    ASSERT_TRUE(QvEndSession(5));
    EXPECT_FALSE(QvGetSession(5, &back));
    EXPECT_EQ((DWORD)ERROR_CTX_WINSTATION_NOT_FOUND, GetLastError());
    // An update must not bring an ended session back.
    EXPECT_FALSE(QvUpdateSession(s));
    EXPECT_EQ((DWORD)ERROR_CTX_WINSTATION_NOT_FOUND, GetLastError());
    EXPECT_FALSE(QvEndSession(5));
    // The default sessions stay once the table was written.
    EXPECT_EQ(2u, QvListSessions().size());
}
