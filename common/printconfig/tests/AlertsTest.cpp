// The alert types and the mails of the alerts, sent to a capturing SMTP
// server on loopback.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PrintConfigTestSupport.h"
#include "platform/win32/Environment.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/Alerts.h"
#include "settings/CommonLogger.h"
#include "settings/QuorvaneSettings.h"
#include "testing/ChildProcess.h"
#include "testing/HostTempDir.h"
#include "testing/WaitFor.h"

namespace {

// Reads each row by index, then looks its code up again, so the table and the lookup by code have
// to agree.
TEST(AlertTypes, TableAndUnknownCodes)
{
    ASSERT_EQ(6, CQuorvaneCommon::GetAlertTypeCount());
    const struct {
        const char* source;
        const char* description;
        UINT code;
    } rows[] = {{"", "[None]", 99001},
                {"TestQuorvaneADM", "Test", 99002},
                {"QuorvaneUSR", "Thin client communication", 3},
                {"QuorvaneUSR", "QuorvaneS communication", 4},
                {"QuorvaneUSR", "Printers creation", 2},
                {"QuorvaneUSR", "Miscellaneous", 1}};
    for (int i = 0; i < 6; ++i) {
        CString source, description;
        UINT code = 0;
        ASSERT_TRUE(CQuorvaneCommon::GetAlertTypeEntry(i, source, description, code));
        EXPECT_STREQ(rows[i].source, source);
        EXPECT_STREQ(rows[i].description, description);
        EXPECT_EQ(rows[i].code, code);
        ASSERT_TRUE(CQuorvaneCommon::GetAlertTypeText(code, source, description));
        EXPECT_STREQ(rows[i].description, description);
    }
    CString source, description;
    UINT code = 0;
    // Index 6 is one past the last row.
    EXPECT_FALSE(CQuorvaneCommon::GetAlertTypeEntry(6, source, description, code));
    // 5 is a valid index but no row's code. The lookup fails and still fills the description with
    // a text that names the code.
    EXPECT_FALSE(CQuorvaneCommon::GetAlertTypeText(5, source, description));
    EXPECT_STREQ("[Unknown alert type 5]", description);
}

// The aiosmtpd server of the network tests: prints its port, writes each
// mail as message-N.eml and its envelope as message-N.json.
class AlertMail : public ::testing::Test
{
protected:
    // Sockets are started first, then the server, whose port is known once it has printed it; the
    // tests build their settings from m_serverText.
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
        CQuorvaneCommon::SetCommonModuleName("QuorvaneTest");
        // Cleared so that the log checks see the lines of this test alone.
        CaptureOf("qorlog.Quorvane.Common").Clear();
        m_server = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", QV_SMTP_SERVER_SCRIPT, m_folder.Path()});
        // The whole match and its one group make two entries; port[1] is the number.
        std::vector<std::string> port = m_server->WaitFor("^(\\d+)\n");
        ASSERT_EQ(2u, port.size()) << "the SMTP server did not start";
        m_serverText = "127.0.0.1:" + port[1];
        // The subject and body quote these two variables, so fixed values make the mails
        // predictable.
        SetEnvironmentVariableA("COMPUTERNAME", "TS01");
        SetEnvironmentVariableA("USERNAME", "alice");
    }

    void TearDown() override
    {
        // Does nothing when the test has already ended the server itself.
        m_server.reset();
        WSACleanup();
    }

    // Stores what SendAlert is not given as arguments: the mask of enabled types, the server, the
    // sender and the recipients.
    void Configure(DWORD mask, const char* recipients)
    {
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneAlertsType(mask));
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneAlertSMTPServer(m_serverText.c_str()));
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneAlertFrom("qv@server.test"));
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneAlertRecipientsList(recipients));
    }

    // Reads message-1, message-2 and so on up to the first number without a file. The folder is
    // read afresh on each call, so WaitFor can poll it.
    std::vector<std::string> Mails()
    {
        std::vector<std::string> mails;
        for (int n = 1;; ++n) {
            std::ifstream in(m_folder.File("message-" + std::to_string(n) + ".eml"), std::ios::binary);
            if (!in)
                return mails;
            std::ostringstream text;
            text << in.rdbuf();
            mails.push_back(text.str());
        }
    }

    // A missing file gives an empty text, which then fails the caller's search.
    std::string Envelope(int n)
    {
        std::ifstream in(m_folder.File("message-" + std::to_string(n) + ".json"));
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    HostTempDir m_folder;
    // Held by pointer so that a test can end the server before TearDown.
    std::unique_ptr<ChildProcess> m_server;
    std::string m_serverText;
    LineCapture& m_log = CaptureOf("qorlog.Quorvane.Common");
};

// Type n has bit n - 1 of the mask: type 4 is 1 << 3, the mask 8 set here.
TEST_F(AlertMail, EnabledTypeIsMailedWithSubjectAndBody)
{
    Configure(8, "ann@x.test, bob@x.test");
    CQuorvaneCommon::SendAlert(LANG_ENGLISH, "The workstation did not answer", 4);
    // The server writes the file in its own process, so the mail has to be waited for.
    ASSERT_TRUE(qvtest::WaitFor([&] { return Mails().size() == 1; }));
    const std::string mail = Mails()[0];
    EXPECT_NE(std::string::npos, mail.find("Subject: Quorvane error from TS01")) << mail;
    // Code 4 yields both the module name and the type line through the alert table. Line ends are
    // CRLF, as in the mail itself.
    EXPECT_NE(std::string::npos, mail.find("An error occured within 'QuorvaneUSR' module.\r\n"
                                           "User: alice\r\n"
                                           "Type: QuorvaneS communication\r\n"
                                           "Message: The workstation did not answer"))
        << mail;
    // The envelope shows whom the server was told to deliver to, apart from the mail's headers:
    // the one comma-separated setting has become two recipients.
    const std::string envelope = Envelope(1);
    EXPECT_NE(std::string::npos, envelope.find("\"mail_from\": \"qv@server.test\"")) << envelope;
    EXPECT_NE(std::string::npos, envelope.find("\"rcpt_tos\": [\"ann@x.test\", \"bob@x.test\"]")) << envelope;
}

TEST_F(AlertMail, OnlyTheTypesOfTheMaskAreMailed)
{
    // Type 33 shares the bit of type 1; type 4 is not in the mask, 99001 never mails.
    Configure(1, "ann@x.test");
    CQuorvaneCommon::SendAlert(LANG_ENGLISH, "first", 4);
    CQuorvaneCommon::SendAlert(LANG_ENGLISH, "second", 99001);
    // Bit (33 - 1) mod 32 is 0, the bit of type 1. As this is the last of the three sent, finding
    // it as the first mail shows that the other two were held back.
    CQuorvaneCommon::SendAlert(LANG_ENGLISH, "third", 33);
    ASSERT_TRUE(qvtest::WaitFor([&] { return Mails().size() == 1; }));
    EXPECT_NE(std::string::npos, Mails()[0].find("Message: third"));
    EXPECT_NE(std::string::npos, Mails()[0].find("Type: [Unknown alert type 33]"));

    // No mask, or no recipients: nothing is sent.
    Configure(0, "ann@x.test");
    CQuorvaneCommon::SendAlert(LANG_ENGLISH, "fourth", 1);
    Configure(1, "");
    CQuorvaneCommon::SendAlert(LANG_ENGLISH, "fifth", 1);
    CString errorText;
    // Takes server, sender and recipients as arguments, so the refusal here comes from the empty
    // list and not from the settings.
    EXPECT_FALSE(CQuorvaneCommon::SendAlertMail(m_serverText.c_str(), "qv@server.test", "", LANG_ENGLISH, "sixth",
                                                1, errorText));
    // A last mail that is sent shows that none of those came before it.
    Configure(1, "ann@x.test");
    CQuorvaneCommon::SendAlert(LANG_ENGLISH, "last", 1);
    // Two mails in total, "third" and "last"; one that had slipped through would take the second
    // place.
    ASSERT_TRUE(qvtest::WaitFor([&] { return Mails().size() == 2; }));
    EXPECT_NE(std::string::npos, Mails()[1].find("Message: last"));
    // An alert held back by mask or recipients is no failure and must not be logged as one.
    EXPECT_FALSE(m_log.Mentions("Unable to")) << m_log.Text();
}

// Calls SendAlertMail directly because it hands back a result and an error text to check, next to
// the line in the log.
TEST_F(AlertMail, UnreachableServerIsLoggedAndReported)
{
    // The capture server's port once it has gone: nothing listens there.
    m_server.reset();
    CString errorText;
    EXPECT_FALSE(CQuorvaneCommon::SendAlertMail(m_serverText.c_str(), "qv@server.test", "ann@x.test",
                                                LANG_ENGLISH, "lost", 1, errorText));
    EXPECT_FALSE(errorText.IsEmpty());
    EXPECT_TRUE(m_log.Mentions("Unable to connect to smtp server '" + m_serverText + "'")) << m_log.Text();
}

} // namespace
