// The DDE client of the PDF reader against the reader's stand-in, and
// against no reader at all: the service chosen from the reader's path, the
// texts of its failures, its waits and its retries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "PdfReaderStandIn.h"
#include "foundation/ErrorText.h"
#include "platform/win32/LastError.h"
#include "platform/win32/TestClock.h"
#include "platform/win32/Time.h"
#include "util/DdeClient.h"

namespace {

// One row: a path to a reader program and the exact service name expected for it. The comparison
// respects case, so "acroview" and "AcroViewR10" are different kinds of answer.
struct ServiceCase {
    const char* path;
    const char* service;
};

class DdeServiceName : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(DdeServiceName, FollowsTheVersionAndTheProgram)
{
    EXPECT_STREQ(GetParam().service, CDdeClient::GetServiceName(GetParam().path).GetString());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DdeServiceName,
    ::testing::Values(ServiceCase{"C:\\Program Files\\Reader 11.0\\Reader\\AcroRd32.exe", "AcroViewR11"},
                      ServiceCase{"C:\\Program Files\\Reader 11.0\\Reader\\Acrobat.exe", "AcroViewA11"},
                      ServiceCase{"C:\\Program Files\\Reader\\AcroRd32.exe", "acroview"},
                      // The first row of the table that the path holds wins.
                      ServiceCase{"C:\\Reader 14.0\\Old 10.1\\AcroRd32.exe", "AcroViewR10"},
                      ServiceCase{"C:\\Acrobat 13.0\\ACRORD32.EXE", "AcroViewR13"},
                      ServiceCase{"C:\\Reader 12.0\\acrord32.exe", "AcroViewR12"},
                      ServiceCase{"D:\\14.\\x.exe", "AcroViewA14"},
                      ServiceCase{"AcroRd32.exe", "acroview"}, ServiceCase{"Rd32.exe 10.", "AcroViewA10"},
                      ServiceCase{"C:\\Reader 9.0\\AcroRd32.exe", "acroview"}, ServiceCase{"", "acroview"}));

// The two numbers outside the range are its direct neighbours: 0x3FFF is 16383, one below
// DMLERR_FIRST, and 0x4012 is 16402, one above DMLERR_LAST. They get the general text with the
// decimal code, while 0 has a text of its own.
TEST(DdeErrorTexts, NameEachCodeOfTheLibrary)
{
    EXPECT_STREQ("No DDE Error.", CDdeClient::DdeErrorText(0).GetString());
    EXPECT_STREQ("DDE Error 16402", CDdeClient::DdeErrorText(0x4012).GetString());
    EXPECT_STREQ("DDE Error 16383", CDdeClient::DdeErrorText(0x3FFF).GetString());
    std::set<std::string> texts;
    for (UINT code = DMLERR_FIRST; code <= DMLERR_LAST; ++code) {
        const std::string text = CDdeClient::DdeErrorText(code).GetString();
        // The general text would contain "DDE Error", so finding it here means that a code of the
        // library has no text of its own.
        EXPECT_EQ(std::string::npos, text.find("DDE Error")) << code;
        // The insertion reports false for a text already in the set, which catches two codes
        // sharing one text.
        EXPECT_TRUE(texts.insert(text).second) << code;
    }
    // The possible causes of a refused parameter stand one a line.
    const std::string invalid = CDdeClient::DdeErrorText(DMLERR_INVALIDPARAMETER).GetString();
    EXPECT_EQ(5, std::count(invalid.begin(), invalid.end(), '\n'));
}

// Calls made too early return false and leave a text that names the missing step. This needs no
// reader, because each refused call lacks a step that has to come before it.
TEST(DdeClientOrder, TellsWhatIsMissing)
{
    CDdeClient client(1000);
    EXPECT_STREQ("No error", client.GetLastErrorText().GetString());
    EXPECT_FALSE(client.DdeClientConnect(kReaderPath));
    EXPECT_STREQ("DDE not yet initialized", client.GetLastErrorText().GetString());
    EXPECT_FALSE(client.DdeClientExecute("[DocOpen(\"C:\\a.pdf\")]"));
    EXPECT_STREQ("DDE not yet initialized", client.GetLastErrorText().GetString());
    // From here on the same Execute call fails for a different reason: the library is ready but no
    // conversation exists.
    ASSERT_TRUE(client.DdeClientInitialize());
    EXPECT_FALSE(client.DdeClientExecute("[DocOpen(\"C:\\a.pdf\")]"));
    EXPECT_STREQ("DDE server not yet connected", client.GetLastErrorText().GetString());
    EXPECT_FALSE(client.DdeClientDisconnect());
    EXPECT_STREQ("Not yet connected to DDE server", client.GetLastErrorText().GetString());
}

// The tick count of the test while it lives: waits pass at once.
class TestTicks
{
public:
    // The start value is read before the test's ticks are set, as members are initialised ahead of
    // the constructor's body. Passed() subtracts it, so a test sees just the ticks that went by
    // since this object was made.
    TestTicks() : m_start(GetTickCount64()) { QvSetTestTicks(&m_start); }
    // Giving the ticks back in the destructor also covers a test that a failed ASSERT leaves
    // early, so that later tests do not run on them.
    ~TestTicks() { QvSetTestTicks(NULL); }
    ULONGLONG Passed() const { return GetTickCount64() - m_start; }

private:
    ULONGLONG m_start;
};

using DdeClientReader = ReaderWorld;

TEST_F(DdeClientReader, PrintsThroughTheReaderAndEndsOnce)
{
    // The reader offers its service a moment after its start, so the first
    // attempts to connect fail; each command still reaches it once.
    CDdeClient client(3600000);
    ASSERT_TRUE(client.DdeClientInitialize());
    ASSERT_TRUE(client.DdeClientConnect(kReaderPath)) << client.GetLastErrorText().GetString();
    EXPECT_TRUE(client.DdeClientExecute("[DocOpen(\"C:\\docs\\a.pdf\")]")) << client.GetLastErrorText().GetString();
    EXPECT_TRUE(client.DdeClientExecute("[FilePrintTo(\"C:\\docs\\a.pdf\",\"Office\",\"Driver\",\"LPT1\")]"));
    EXPECT_TRUE(client.DdeClientExecute("[DocClose(\"C:\\docs\\a.pdf\")]"));
    // The whole record is compared, so a command delivered twice or out of order fails here, even
    // if each Execute call returned true.
    EXPECT_EQ((std::vector<std::string>{"ack [DocOpen(\"C:\\docs\\a.pdf\")]",
                                        "ack [FilePrintTo(\"C:\\docs\\a.pdf\",\"Office\",\"Driver\",\"LPT1\")]",
                                        "ack [DocClose(\"C:\\docs\\a.pdf\")]"}),
              Recorded());

    EXPECT_TRUE(client.DdeClientDisconnect());
    // The first disconnect used up the conversation; the second finds none and reports the same
    // text as a client that was never connected.
    EXPECT_FALSE(client.DdeClientDisconnect());
    EXPECT_STREQ("Not yet connected to DDE server", client.GetLastErrorText().GetString());
    client.DdeClientUninitialize();
    // Ending twice must do no harm. Afterwards the client answers like a new one that has not been
    // initialised.
    client.DdeClientUninitialize();
    EXPECT_STREQ("DDE not yet initialized", client.GetLastErrorText().GetString());
    EXPECT_FALSE(client.DdeClientExecute("[DocOpen(\"C:\\docs\\a.pdf\")]"));
    EXPECT_STREQ("DDE not yet initialized", client.GetLastErrorText().GetString());
}

// Two clients hold conversations with one reader at the same time. The first client's DocClose
// comes after the second has connected, which proves that the second start did not cut the first
// conversation.
TEST_F(DdeClientReader, StartsTheReaderAgainWithoutBreakingItsConversation)
{
    CDdeClient first(3600000), second(3600000);
    ASSERT_TRUE(first.DdeClientInitialize() && second.DdeClientInitialize());
    ASSERT_TRUE(first.DdeClientConnect(kReaderPath)) << first.GetLastErrorText().GetString();
    EXPECT_TRUE(first.DdeClientExecute("[DocOpen(\"C:\\docs\\a.pdf\")]"));
    // The second start finds the first reader serving and hands over to it.
    ASSERT_TRUE(second.DdeClientConnect(kReaderPath)) << second.GetLastErrorText().GetString();
    EXPECT_TRUE(second.DdeClientExecute("[FilePrintTo(\"C:\\docs\\a.pdf\",\"Office\",\"Driver\",\"LPT1\")]"));
    EXPECT_TRUE(first.DdeClientExecute("[DocClose(\"C:\\docs\\a.pdf\")]"));
    EXPECT_EQ(3u, Recorded().size());
}

TEST_F(DdeClientReader, FailsAtOnceForAReaderThatCannotStart)
{
    // The folder looks like that of a real version, so a service name can be derived; what fails
    // is starting the program.
    const char missing[] = "C:\\Program Files\\Reader 11.0\\Missing.exe";
    CDdeClient client(3600000);
    ASSERT_TRUE(client.DdeClientInitialize());
    EXPECT_FALSE(client.DdeClientConnect(missing));
    EXPECT_EQ(std::string("Unable to execute DDE server ") + missing + " (" + GetSystemErrorText(ERROR_FILE_NOT_FOUND) +
                  ")",
              client.GetLastErrorText().GetString());
}

TEST_F(DdeClientReader, GivesUpAfterThirtySecondsOnAReaderOfAnotherService)
{
    ::setenv("QV_PDFREADER_SERVICE", "AcroViewA11", 1);
    CDdeClient client(3600000);
    ASSERT_TRUE(client.DdeClientInitialize());
    // Made after the initialisation and just before the connect, so that the waits of the connect
    // alone are counted.
    TestTicks ticks;
    EXPECT_FALSE(client.DdeClientConnect(kReaderPath));
    EXPECT_EQ(std::string("Unable to connect to DDE server (") +
                  CDdeClient::DdeErrorText(DMLERR_NO_CONV_ESTABLISHED).GetString() + ")",
              client.GetLastErrorText().GetString());
    // The lower bound shows that the client does not give up early, the upper one that it stops
    // within ten ticks of the limit.
    EXPECT_GE(ticks.Passed(), 30000u);
    EXPECT_LE(ticks.Passed(), 30000u + 10u);
}

TEST_F(DdeClientReader, RetriesARefusedCommandElevenTimes)
{
    CDdeClient client(3600000);
    ASSERT_TRUE(client.DdeClientInitialize());
    ASSERT_TRUE(client.DdeClientConnect(kReaderPath)) << client.GetLastErrorText().GetString();
    TestTicks ticks;
    const std::string command = "[DocClose(\"C:\\docs\\a.pdf\")]";
    EXPECT_FALSE(client.DdeClientExecute(command.c_str()));
    EXPECT_EQ("Unable to execute DDE transaction '" + command + "' (" +
                  CDdeClient::DdeErrorText(DMLERR_NOTPROCESSED).GetString() + ")",
              client.GetLastErrorText().GetString());
    // One entry for each attempt: the first one and ten retries.
    EXPECT_EQ(std::vector<std::string>(11, "refused " + command), Recorded());
    // Ten waits of 100 ms between the eleven attempts.
    EXPECT_EQ(1000u, ticks.Passed());
}

TEST_F(DdeClientReader, EndsTheRetriesOnALostConversation)
{
    CDdeClient client(3600000);
    ASSERT_TRUE(client.DdeClientInitialize());
    ASSERT_TRUE(client.DdeClientConnect(kReaderPath)) << client.GetLastErrorText().GetString();
    EXPECT_TRUE(client.DdeClientExecute("[AppExit()]"));
    // AppExit is acknowledged before the reader is gone. Without this wait the next command could
    // still reach it, and the test would depend on timing.
    ASSERT_TRUE(qvtest::WaitFor([] { return !ReaderConversation(kReaderService).Open(); }));
    TestTicks ticks;
    const std::string command = "[DocOpen(\"C:\\docs\\a.pdf\")]";
    EXPECT_FALSE(client.DdeClientExecute(command.c_str()));
    // The reason given is the missing conversation, not the refusal (DMLERR_NOTPROCESSED) that a
    // living reader would cause.
    EXPECT_EQ("Unable to execute DDE transaction '" + command + "' (" +
                  CDdeClient::DdeErrorText(DMLERR_NO_CONV_ESTABLISHED).GetString() + ")",
              client.GetLastErrorText().GetString());
    // The waits add up to the same 1000 ticks as for a refused command, so a lost conversation
    // does not shorten them. The record below shows that none of these attempts reached the
    // reader.
    EXPECT_EQ(1000u, ticks.Passed());
    EXPECT_EQ((std::vector<std::string>{"ack [AppExit()]"}), Recorded());
}

} // namespace
