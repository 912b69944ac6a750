// The one-slot channel to a setup front end: what a sender learns from its
// result, what a late receiver does to the messages behind its own, and who
// meets whom across sessions, processes and accounts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/ChannelNames.h"
#include "base/IpcHandler.h"
#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "testing/ChildProcess.h"
#include "testing/WaitFor.h"

namespace {

using Clock = std::chrono::steady_clock;

// A front end that records each message it handles, taking the time given
// for the message of that place.
class RecordingServer : public IpcHandler
{
public:
    explicit RecordingServer(std::vector<int> delays = {}) : m_delays(std::move(delays)) {}
    ~RecordingServer() override { Close(); }

    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_texts;
    }
    size_t Handled() { return Texts().size(); }

protected:
    bool Write(ChannelMessage&, int, const char*, int) override { return false; }
    bool Handle(const ChannelMessage& message) override
    {
        const size_t index = m_started++;
        if (index < m_delays.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(m_delays[index]));
        std::lock_guard<std::mutex> guard(m_lock);
        m_texts.push_back(message.text);
        return true;
    }

private:
    std::vector<int> m_delays;
    std::atomic<size_t> m_started{0};
    std::mutex m_lock;
    std::vector<std::string> m_texts;
};

class Client : public IpcHandler
{
public:
    ~Client() override { Close(); }

protected:
    bool Write(ChannelMessage& slot, int kind, const char* text, int value) override
    {
        std::memset(&slot, 0, sizeof slot);
        slot.kind = kind;
        std::strncpy(slot.text, text, kChannelTextLimit);
        slot.value = value;
        return true;
    }
    bool Handle(const ChannelMessage&) override { return false; }
};

long MillisecondsSince(Clock::time_point start)
{
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct UnopenedCase {
    const char* name;
    bool tryOpen;
};

class ChannelUnopened : public ::testing::TestWithParam<UnopenedCase> {};

TEST_P(ChannelUnopened, SendAnswersFalseAtOnceAndWritesNothing)
{
    Client client;
    if (GetParam().tryOpen) {
        // No front end has made the section.
        EXPECT_FALSE(client.Open(true));
    }
    RecordingServer server;
    ASSERT_TRUE(server.Open(false));
    const auto start = Clock::now();
    EXPECT_FALSE(client.Send(2, "lost", 0));
    EXPECT_LT(MillisecondsSince(start), 100);
    // The server's slot and signals stayed as they were.
    Client late;
    ASSERT_TRUE(late.Open(true));
    ASSERT_TRUE(late.Send(2, "arrives", 0));
    EXPECT_EQ(std::vector<std::string>{"arrives"}, server.Texts());
}

INSTANTIATE_TEST_SUITE_P(Clients, ChannelUnopened,
                         ::testing::Values(UnopenedCase{"NeverOpened", false}, UnopenedCase{"OpenFailed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChannelServer, ASecondServerOfTheSessionFailsAndTheFirstGoesOnServing)
{
    RecordingServer first, second;
    ASSERT_TRUE(first.Open(false));
    EXPECT_FALSE(second.Open(false));
    second.Close();
    Client client;
    ASSERT_TRUE(client.Open(true));
    EXPECT_TRUE(client.Send(1, "step", 1));
    EXPECT_EQ(std::vector<std::string>{"step"}, first.Texts());
    // Once the first server is gone a new one takes the channel.
    client.Close();
    first.Close();
    EXPECT_TRUE(second.Open(false));
}

TEST(ChannelLateReceiver, CostsTheSenderItsWaitAndStillGetsItsOwnMessage)
{
    RecordingServer server({400});
    ASSERT_TRUE(server.Open(false));
    Client client;
    ASSERT_TRUE(client.Open(true));
    const auto start = Clock::now();
    EXPECT_FALSE(client.Send(2, "first", 0));
    const long waited = MillisecondsSince(start);
    EXPECT_GE(waited, 240);
    EXPECT_LT(waited, 400);
    // The lock is free again, and the next message is written while the
    // first is still being handled.
    client.Send(2, "second", 0);
    ASSERT_TRUE(qvtest::WaitFor([&] { return server.Handled() >= 2; }, 5));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), server.Texts());
}

TEST(ChannelLateReceiver, LeavesNoAnswerThatStandsForTheNextMessage)
{
    RecordingServer server({400});
    ASSERT_TRUE(server.Open(false));
    Client client;
    ASSERT_TRUE(client.Open(true));
    EXPECT_FALSE(client.Send(2, "first", 0));
    // The late answer to the first message comes while nobody waits.
    ASSERT_TRUE(qvtest::WaitFor([&] { return server.Handled() == 1; }, 5));
    EXPECT_TRUE(client.Send(2, "second", 0));
    EXPECT_EQ(2u, server.Handled());
    EXPECT_TRUE(client.Send(2, "third", 0));
    EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), server.Texts());
}

// The peer program in a session of its own choosing (NULL: this one's) or as
// another host account.
std::unique_ptr<ChildProcess> StartPeer(const std::vector<std::string>& arguments, const char* session = nullptr)
{
    std::vector<std::string> command = {QV_CHANNELPEER_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    if (session)
        ::setenv("QUORVANE_SESSION", session, 1);
    auto peer = std::make_unique<ChildProcess>(command);
    ::unsetenv("QUORVANE_SESSION");
    return peer;
}

struct SessionCase {
    const char* name;
    const char* session;
    bool meets;
};

class ChannelSessions : public ::testing::TestWithParam<SessionCase> {};

TEST_P(ChannelSessions, MeetOnlyInTheirOwnSession)
{
    const SessionCase& c = GetParam();
    RecordingServer server;
    ASSERT_TRUE(server.Open(false));
    auto client = StartPeer({"send", "2", "0", "hello"}, c.session);
    EXPECT_EQ(c.meets ? "open 1" : "open 0", client->WaitFor("open \\d").at(0)) << client->Output();
    EXPECT_EQ(c.meets ? "sent 1" : "sent 0", client->WaitFor("sent \\d").at(0));
    EXPECT_EQ(0, client->WaitExit());
    EXPECT_EQ(c.meets ? std::vector<std::string>{"hello"} : std::vector<std::string>{}, server.Texts());
    // A server of the other session is no second server of this one.
    auto other = StartPeer({"serve"}, c.session);
    EXPECT_EQ(c.meets ? "open 0" : "open 1", other->WaitFor("open \\d").at(0)) << other->Output();
}

INSTANTIATE_TEST_SUITE_P(Sessions, ChannelSessions,
                         ::testing::Values(SessionCase{"Same", nullptr, true}, SessionCase{"Other", "2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChannelPeers, AKilledServerIsReplacedByTheNextOne)
{
    auto first = StartPeer({"serve"});
    ASSERT_EQ("open 1", first->WaitFor("open \\d").at(0)) << first->Output();
    {
        Client client;
        ASSERT_TRUE(client.Open(true));
        EXPECT_TRUE(client.Send(3, "Title\nText", -1));
        EXPECT_FALSE(first->WaitFor("got 3 -1 5469746c650a54657874").empty()) << first->Output();
    }
    first.reset();
    RecordingServer next;
    ASSERT_TRUE(next.Open(false));
    Client client;
    ASSERT_TRUE(client.Open(true));
    EXPECT_TRUE(client.Send(0, "", 5));
    EXPECT_EQ(1u, next.Handled());
}

// The other account: a host account of its own, which the platform puts
// in the services' session, or an account the machine's host user plays in
// this process's session.
enum class Stranger { HostAccount, PlayedAccount };

// What the other account holds, and which side this process then opens.
struct SquatCase {
    const char* name;
    Stranger stranger;
    std::vector<std::string> peer;
    bool client;
};

class ChannelSquatter : public ::testing::TestWithParam<SquatCase> {};

TEST_P(ChannelSquatter, ANameAnotherAccountHoldsMakesOpenFail)
{
    const SquatCase& c = GetParam();
    std::vector<std::string> command = {QV_CHANNELPEER_PATH};
    command.insert(command.end(), c.peer.begin(), c.peer.end());
    const char* const session = c.stranger == Stranger::HostAccount ? "0" : "1";
    ::setenv("QUORVANE_SESSION", session, 1);
    std::unique_ptr<ChildProcess> peer;
    if (c.stranger == Stranger::HostAccount) {
        if (const std::string reason = NoOtherHostAccount(); !reason.empty()) {
            ::unsetenv("QUORVANE_SESSION");
            GTEST_SKIP() << reason;
        }
        ASSERT_EQ(0, ::chmod(QvMachineDir().c_str(), 0755));
        // The session's object folder is made by this account, as the other
        // one may not write into the machine folder.
        HANDLE folder = CreateEventA(NULL, FALSE, FALSE, "QvChannelTestFolder");
        ASSERT_NE((HANDLE)NULL, folder);
        CloseHandle(folder);
        peer = std::make_unique<ChildProcess>(AsHostAccount(4242, command));
    } else {
        ::setenv("QUORVANE_USER", "bob", 1);
        peer = std::make_unique<ChildProcess>(command);
        ::unsetenv("QUORVANE_USER");
    }
    ASSERT_FALSE(peer->WaitFor("(open|held) 1").empty()) << peer->Output();
    {
        RecordingServer server;
        Client client;
        if (!c.client) {
            EXPECT_FALSE(server.Open(false));
        } else {
            if (c.peer[0] != "serve") {
                ASSERT_TRUE(server.Open(false));
            }
            EXPECT_FALSE(client.Open(true));
            EXPECT_FALSE(client.Send(2, "to whom", 0));
        }
    }
    ::unsetenv("QUORVANE_SESSION");
}

const std::vector<std::string> kHeldSection = {"hold", "mapping", ChannelNames::SharedSection};
const std::vector<std::string> kHeldRequest = {"hold", "event", ChannelNames::RequestSignal};
const std::vector<std::string> kHeldDone = {"hold", "event", ChannelNames::DoneSignal};
const std::vector<std::string> kHeldLock = {"hold", "mutex", ChannelNames::SendLock};
const std::vector<std::string> kServing = {"serve"};

INSTANTIATE_TEST_SUITE_P(
    Objects, ChannelSquatter,
    ::testing::Values(SquatCase{"HostSection", Stranger::HostAccount, kHeldSection, false},
                      SquatCase{"HostRequestSignal", Stranger::HostAccount, kHeldRequest, false},
                      SquatCase{"HostDoneSignal", Stranger::HostAccount, kHeldDone, false},
                      SquatCase{"HostSendLock", Stranger::HostAccount, kHeldLock, true},
                      SquatCase{"HostServer", Stranger::HostAccount, kServing, true},
                      SquatCase{"PlayedSection", Stranger::PlayedAccount, kHeldSection, false},
                      SquatCase{"PlayedRequestSignal", Stranger::PlayedAccount, kHeldRequest, false},
                      SquatCase{"PlayedDoneSignal", Stranger::PlayedAccount, kHeldDone, false},
                      SquatCase{"PlayedSendLock", Stranger::PlayedAccount, kHeldLock, true},
                      SquatCase{"PlayedServer", Stranger::PlayedAccount, kServing, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
