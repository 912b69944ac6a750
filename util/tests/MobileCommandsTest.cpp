// The mobile commands run as the built utility on an archive database of the
// machine's SQLite driver: the owners' devices listed, checked and freed,
// and the test notifications up to the point where they would leave the
// machine.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveDataSources.h"
#include "UtilRun.h"
#include "archive/ArchiveDBCon.h"
#include "foundation/Registry.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "settings/QuorvaneSettings.h"

namespace {

bool Has(const UtilRun& run, const std::string& text)
{
    return run.output.find(text) != std::string::npos;
}

std::string Id(char fill, size_t length)
{
    std::string id(length, fill);
    id[0] = 'A';
    id[length - 1] = 'Z';
    return id;
}

const std::string kAndroid40 = Id('a', 40);
const std::string kIos64 = Id('b', 64);
const std::string kIos50 = Id('c', 50);
const std::string kShort = "short-token";

void SetSvcValue(const char* name, const char* value)
{
    CRegistry key(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY_Svc);
    ASSERT_TRUE(key.Open(TRUE));
    ASSERT_TRUE(key.SetValue(name, value));
}

class MobileCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int count = 0;
        m_source = "MobileCommands" + std::to_string(++count);
        qvtest::AddArchiveDataSource(qvtest::ArchiveBackend::SQLite, m_source);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_db.Connect(m_source.c_str(), "", "")) << m_db.GetLastErrorText();
        ASSERT_TRUE(m_db.CheckSchema()) << m_db.GetLastErrorText();
        AddOwner(1, "alice", "S-1-5-21-1",
                 {{0, "android@@" + kAndroid40 + "@@2026/12/01 08:00:00"},
                  {3, "ios@@" + kIos64 + "@@2026/12/02 09:30:00"},
                  {5, "@@" + kAndroid40},
                  {7, "ios@@" + kIos50 + "@@2026/12/03 10:00:00"}});
        AddOwner(2, "bob", "S-1-5-21-2", {{2, "android@@" + kShort + "@@2026/11/30 17:45:00"}});
        // Nothing of a send may leave the machine.
        SetSvcValue("QuorvaneMobileServerGoogleSendUrl", "https://127.0.0.1:9/fcm/send");
        SetSvcValue("QuorvaneMobileServerAPNSGatewayAddress", "127.0.0.1:9");
    }

    void AddOwner(int id, const char* name, const char* sid, const std::vector<std::pair<int, std::string>>& devices)
    {
        CString sql;
        sql.Format("INSERT INTO QUORVANEARC_OWNER (OWNERID, OWNERNAME, CREATIONDATE, SID, LANGID) VALUES (%d, ?, "
                   "'2024-03-05 10:11:12', ?, 12)",
                   id);
        ASSERT_TRUE(m_db.Execute(sql, {name, sid})) << m_db.GetLastErrorText();
        for (const auto& [slot, value] : devices) {
            sql.Format("UPDATE QUORVANEARC_OWNER SET DEVICEID%d = ? WHERE OWNERID = %d", slot, id);
            ASSERT_TRUE(m_db.Execute(sql, {value.c_str()})) << m_db.GetLastErrorText();
        }
    }

    UtilRun Run(std::vector<std::string> arguments)
    {
        qvtest::HostDriverLeaksIgnored leaksIgnored;
        // Right after the command, so that a "--" of the test ends only its own options.
        arguments.insert(arguments.begin() + 1,
                         {"-dbalias", m_source, "-dbuser", "archivist", "-dbpassword", "unused"});
        return RunUtil(arguments);
    }

    std::string m_source;
    CArchiveDBCon m_db;
};

TEST_F(MobileCommands, ShowListsTheSlotsWithAnOperatingSystem)
{
    UtilRun run = Run({"ShowMobileUserDevices", "alice"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    for (const std::string& line :
         {std::string("Connected at archivist@") + m_source + ".", std::string("Querying for Username 'alice'..."),
          std::string("UserName 'alice': SID 'S-1-5-21-1' [created:"), std::string("  Devices:\n"),
          "   [index: 0] OS:android lastcon:2026/12/01 08:00:00 DeviceID:'" + kAndroid40 + "'\n",
          "   [index: 3] OS:ios     lastcon:2026/12/02 09:30:00 DeviceID:'" + kIos64.substr(0, 23) + "...." +
              kIos64.substr(41) + "'\n",
          "   [index: 7] OS:ios     lastcon:2026/12/03 10:00:00 DeviceID:'" + kIos50 + "'\n",
          std::string("  3 device(s) registered")})
        EXPECT_TRUE(Has(run, line)) << line << "\n" << run.output;
    EXPECT_FALSE(Has(run, "[index: 5]")) << run.output;

    run = Run({"ShowMobileUserDevices", "alice", "-DeviceIdFull"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "DeviceID:'" + kIos64 + "'")) << run.output;

    run = Run({"ShowMobileUserDevices", "carol"});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Unable to find an owner with username 'carol' (")) << run.output;
}

TEST_F(MobileCommands, ConsistencyShowsEveryOwnerOrOnlyTheInvalidDevices)
{
    UtilRun run = Run({"CheckMobileUserDevicesConsistency"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    for (const std::string& line :
         {std::string("Querying all registered devices...\n2 owners in DB\n"),
          "   [index: 0] OS:android lastcon:2026/12/01 08:00:00 DeviceID:'" + kAndroid40 + "' [Valid:Yes]",
          "   [index: 2] OS:android lastcon:2026/11/30 17:45:00 DeviceID:'" + kShort + "' [Valid:No]",
          std::string("UserName 'bob': SID 'S-1-5-21-2'"), std::string("  1 device(s) registered")})
        EXPECT_TRUE(Has(run, line)) << line << "\n" << run.output;

    run = Run({"CheckMobileUserDevicesConsistency", "-InvalidDeviceOnly"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "   [index: 2] {  2}bob                  OS:android lastcon:2026/11/30 17:45:00 DeviceID:'" +
                             kShort + "' [Valid:No]"))
        << run.output;
    EXPECT_FALSE(Has(run, "UserName '")) << run.output;
    EXPECT_FALSE(Has(run, "[Valid:Yes]")) << run.output;
}

TEST_F(MobileCommands, UnregisterFreesOneSlotAndRefusesOthers)
{
    UtilRun run = Run({"UnregisterMobileUserDevice", "alice", "3"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Removing device with index 3...\nUnregistering deviceIndex 3 for {alice} successful"))
        << run.output;
    run = Run({"ShowMobileUserDevices", "alice"});
    EXPECT_TRUE(Has(run, "  2 device(s) registered")) << run.output;
    EXPECT_FALSE(Has(run, "[index: 3]")) << run.output;

    const std::pair<const char*, std::string> refused[] = {
        {"12", "Error occured while unregistering deviceIndex 12 for {alice} (Device index 12 out of range (0 to 9))"},
        {"x1", "Invalid device index 'x1' (a number from 0 to 9)"},
        {"-1", "Invalid device index '-1' (a number from 0 to 9)"}};
    for (const auto& [index, text] : refused) {
        run = Run({"UnregisterMobileUserDevice", "alice", "--", index});
        EXPECT_EQ(1, run.exitCode) << run.output;
        EXPECT_TRUE(Has(run, text)) << text << "\n" << run.output;
    }
    run = Run({"UnregisterMobileUserDevice", "carol", "1"});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Unable to find an owner with username 'carol'\n")) << run.output;
    // The devices that were left are still there.
    run = Run({"ShowMobileUserDevices", "alice"});
    EXPECT_TRUE(Has(run, "  2 device(s) registered")) << run.output;
}

struct NotificationCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> lines;
};

void PrintTo(const NotificationCase& c, std::ostream* os) { *os << c.name; }

class TestMobileNotification : public MobileCommands, public ::testing::WithParamInterface<NotificationCase> {};

TEST_P(TestMobileNotification, ChoosesTheSenderByTheDevicesType)
{
    const NotificationCase& c = GetParam();
    const UtilRun run = RunUtil(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    for (const std::string& line : c.lines)
        EXPECT_TRUE(Has(run, line)) << line << "\n" << run.output;
    EXPECT_FALSE(Has(run, "Kq7vRt2mWx9pLb4nZs8cFd3hJy6gTe1uNo5aMwQ")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, TestMobileNotification, ::testing::Values(
    NotificationCase{"AppleTokenGoesToApple", {"TestMobileNotification", kIos64, "-m", "Hello"}, 1,
                     {"Sending notification message 'Hello' to iOS device '" + kIos64 + "'...",
                      "Unable to send notification to {" + kIos64 + "} (APNs client certificate is not configured"}},
    NotificationCase{"TypeWithoutCase", {"TestMobileNotification", kIos64, "-dt", "android", "-m", "Hello"}, 1,
                     {"Sending notification message 'Hello' to Android device '" + kIos64 +
                          "' with app. auth. id: '********'...",
                      "Unable to send notification to {" + kIos64 + "} ("}},
    NotificationCase{"DefaultMessage", {"TestMobileNotification", kAndroid40, "-gaai", "site-key"}, 1,
                     {"Sending notification message 'Test notification message from '"}},
    NotificationCase{"UnknownType", {"TestMobileNotification", kAndroid40, "-DeviceType", "pager"}, 1,
                     {"Unknown device type 'pager'"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The proxy a send goes through is named in its messages and in the HTTP
// client's log by its host and port, never with its user name and password.
TEST_F(MobileCommands, ProxyCredentialsStayOutOfMessagesAndLog)
{
    ASSERT_TRUE(CreateDirectoryA("C:\\Conf", NULL));
    std::ofstream(QvHostPath("C:\\Conf\\QuorvaneUtil.qorlog.xml"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<logger:configuration replace=\"false\">\r\n"
           "    <appender name=\"Console\" class=\"ConsoleAppender\"><layout class=\"BasicLayout\"/></appender>\r\n"
           "    <appender name=\"HttpFile\" class=\"FileAppender\">\r\n"
           "        <param name=\"File\" value=\"C:/Conf/http.log\"/>\r\n"
           "        <layout class=\"PatternLayout\"><param name=\"ConversionPattern\" value=\"%m%n\"/></layout>\r\n"
           "    </appender>\r\n"
           "    <category name=\"qorlog.common.HTTP\" additivity=\"false\">\r\n"
           "        <priority value=\"Trace\"/>\r\n        <appender-ref ref=\"HttpFile\"/>\r\n"
           "        <appender-ref ref=\"Console\"/>\r\n    </category>\r\n"
           "    <root>\r\n        <priority value=\"error\"/>\r\n        <appender-ref ref=\"Console\"/>\r\n"
           "    </root>\r\n</logger:configuration>\r\n";
    const UtilRun run = RunUtil({"TestMobileNotification", "tok123"},
                                UtilRunSetting{.environment = {"-u", "no_proxy", "-u", "NO_PROXY",
                                                               "https_proxy=http://puser:secret@127.0.0.1:9",
                                                               "QORLOG_CONFIG_PATH=C:\\Conf"}});
    EXPECT_EQ(1, run.exitCode) << run.output;
    std::ifstream file(QvHostPath("C:\\Conf\\http.log"));
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(Has(run, "(ProxyAccess:Proxy-https=http://********@127.0.0.1:9) : ")) << run.output;
    EXPECT_NE(std::string::npos, log.find("MyConn:Proxy config: Access:Proxy, Proxy:https=http://********@127.0.0.1:9"))
        << log;
    for (const char* secret : {"puser", "secret"}) {
        EXPECT_FALSE(Has(run, secret)) << run.output;
        EXPECT_EQ(std::string::npos, log.find(secret)) << log;
    }
}

TEST_F(MobileCommands, UserNotificationWithoutValidDeviceSucceeds)
{
    UtilRun run = Run({"TestUserNotification", "bob", "-m", "Hi"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Notification to device index [deviceid2] as it is not valid")) << run.output;
    EXPECT_TRUE(Has(run, "Unable to notify user {S-1-5-21-2}/bob as no deviceId registered yet")) << run.output;
    EXPECT_TRUE(Has(run, "Test notification message sent successfully to all user's devices.")) << run.output;

    // A device that is tried and fails fails the command.
    SetSvcValue("QuorvaneMobileServerGoogleAppAuthorizationId", "");
    run = Run({"TestUserNotification", "alice", "-m", "Hi"});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Sending notification to [android]" + kAndroid40 + " ...")) << run.output;
    EXPECT_TRUE(Has(run, "Error while sending test notification message.")) << run.output;

    run = Run({"TestUserNotification", "carol"});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Unable to find an owner with username 'carol' (")) << run.output;
}

} // namespace
