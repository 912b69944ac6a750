// Virtual channels as the channel protocols use them, through each of the
// three libraries: one write is one read, a short buffer loses nothing, reads
// wait as long as they are told, and only the session's user (or an
// administrator) reaches a session's client.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "WtsLibrary.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/wts/ChannelPeer.h"
#include "platform/wts/Session.h"

namespace {

// A connected channel: the client's listener, the server's handle, the
// client's end of it.
class Channel : public ::testing::TestWithParam<WtsProduct>
{
protected:
    // The order matters: the listener must exist before the server opens, because an open with no
    // listener on the channel is refused with ERROR_FILE_NOT_FOUND. A failed ASSERT here skips the
    // test body but not TearDown, so handles that were not reached stay null.
    void SetUp() override
    {
        ASSERT_NE(nullptr, m_library.Module());
        m_listener = QvChannelListen(1, "QORPRT");
        ASSERT_NE(nullptr, m_listener);
        // The listener is on session 1 while the open names the current session, so the two meet
        // only while the test process itself counts as one of session 1.
        m_server = m_library.Open(WTS_CURRENT_SESSION, "QORPRT");
        ASSERT_NE(nullptr, m_server) << GetLastError();
        m_client = QvChannelAccept(m_listener, 5000);
        ASSERT_NE(nullptr, m_client);
    }
    // Closes only what is still held, since SetUp may have stopped half-way and a test may have
    // closed the client itself. Closing the server's handle must succeed even after the client has
    // gone.
    void TearDown() override
    {
        if (m_server) {
            EXPECT_TRUE(m_library.Close(m_server));
        }
        if (m_client)
            QvChannelClose(m_client);
        if (m_listener)
            QvChannelClose(m_listener);
    }

    // Built from the test parameter before SetUp runs, so each test has its own loaded library,
    // and the same test body serves the three products.
    WtsLibrary m_library{GetParam()};
    HANDLE m_listener = nullptr;
    HANDLE m_server = nullptr;
    HANDLE m_client = nullptr;
};

// Byte i is seed + 7 * i cut to a char, so Pattern(3, 'a') is 97, 104, 111. As 7 and 256 have no
// common factor, the bytes repeat only after 256, and a lost or shifted piece of a message shows
// up in the comparison.
std::string Pattern(size_t size, char seed)
{
    std::string text(size, 0);
    for (size_t i = 0; i < size; ++i)
        text[i] = (char)(seed + i * 7);
    return text;
}

TEST_P(Channel, EachWriteIsOneRead)
{
    // The sizes run from a single byte to more than a 16-bit length can hold. All four messages
    // are written before the first is read, on the same thread, so the channel has to take 76113
    // bytes without blocking the writer.
    const std::vector<std::string> fromClient{Pattern(1, 'a'), Pattern(2008, 'b'), Pattern(4104, 'c'),
                                              Pattern(70000, 'd')};
    for (const std::string& message : fromClient) {
        DWORD written = 0;
        ASSERT_TRUE(QvChannelWrite(m_client, message.data(), (DWORD)message.size(), &written));
        EXPECT_EQ(message.size(), written);
    }
    // Larger than the longest message, so the size of each read is decided by the message boundary
    // alone: the first read must return 1 byte although 76112 more are waiting.
    std::vector<char> buffer(100000);
    for (const std::string& message : fromClient) {
        ULONG read = 0;
        ASSERT_TRUE(m_library.Read(m_server, 1000, buffer.data(), (ULONG)buffer.size(), &read));
        EXPECT_EQ(message, std::string(buffer.data(), read));
    }
    // The same rule the other way round: the library writes and the client's end reads, again with
    // both messages queued before the first read.
    const std::vector<std::string> fromServer{Pattern(8, 'e'), Pattern(2008, 'f')};
    for (const std::string& message : fromServer) {
        ULONG written = 0;
        ASSERT_TRUE(m_library.Write(m_server, message.data(), (ULONG)message.size(), &written));
        EXPECT_EQ(message.size(), written);
    }
    for (const std::string& message : fromServer) {
        DWORD read = 0;
        ASSERT_TRUE(QvChannelRead(m_client, 1000, buffer.data(), (DWORD)buffer.size(), &read));
        EXPECT_EQ(message, std::string(buffer.data(), read));
    }
}

// The buffer offered first is one byte too short, 2008 for a message of 2009. The read must refuse
// it whole instead of handing over the part that fits, and must keep the message for the next
// read.
TEST_P(Channel, ShortBufferFailsAndKeepsTheMessage)
{
    const std::string message = Pattern(2009, 'x');
    DWORD written = 0;
    ASSERT_TRUE(QvChannelWrite(m_client, message.data(), (DWORD)message.size(), &written));
    // The fill byte and the odd count of 77 are there to be checked: after the failed read the
    // buffer must still hold only 0x55, and the count must have been set to 0.
    std::vector<char> buffer(4000, 0x55);
    ULONG read = 77;
    EXPECT_FALSE(m_library.Read(m_server, 1000, buffer.data(), 2008, &read));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(0u, read);
    EXPECT_EQ(std::string(4000, 0x55), std::string(buffer.data(), buffer.size()));
    // With a time-out of 0 this read succeeds only if the refused message is still at hand, and
    // 2009 bytes show that an exact fit is enough.
    ASSERT_TRUE(m_library.Read(m_server, 0, buffer.data(), 2009, &read));
    EXPECT_EQ(message, std::string(buffer.data(), read));
}

TEST_P(Channel, ReadWaitsAsToldAndNoLonger)
{
    char buffer[16];
    ULONG read = 5;
    // 0 asks without waiting and 30 waits a little, and both end in the same error. The count
    // starts at 5, so the first pass also shows that a timed-out read sets it to 0.
    for (ULONG timeOut : {0u, 30u}) {
        EXPECT_FALSE(m_library.Read(m_server, timeOut, buffer, sizeof(buffer), &read));
        EXPECT_EQ((DWORD)WAIT_TIMEOUT, GetLastError());
        EXPECT_EQ(0u, read);
    }
    // A read without time-out gets the message that comes later.
    std::thread client([this] {
        DWORD written = 0;
        DWORD read = 0;
        char go[4];
        // The server's go-ahead says that its read is about to start.
        if (QvChannelRead(m_client, 5000, go, sizeof(go), &read))
            QvChannelWrite(m_client, "late", 4, &written);
    });
    ULONG written = 0;
    // The client thread writes only after it has read this go-ahead, so "late" cannot already be
    // queued when the test reaches its endless read.
    ASSERT_TRUE(m_library.Write(m_server, "go", 2, &written));
    EXPECT_TRUE(m_library.Read(m_server, INFINITE, buffer, sizeof(buffer), &read));
    // The thread uses m_client, so it must have ended before TearDown closes that handle.
    client.join();
    EXPECT_EQ("late", std::string(buffer, read));
}

// Each read waits as long as it is told, whatever the read before it was told.
TEST_P(Channel, EachReadKeepsItsOwnTimeOut)
{
    char buffer[16];
    ULONG read = 0;
    DWORD written = 0;
    ASSERT_TRUE(QvChannelWrite(m_client, "first", 5, &written));
    // The message is already there, so this endless read returns at once. What counts is that the
    // read of 30 ms after it still times out and does not inherit the endless wait.
    ASSERT_TRUE(m_library.Read(m_server, INFINITE, buffer, sizeof(buffer), &read));
    EXPECT_FALSE(m_library.Read(m_server, 30, buffer, sizeof(buffer), &read));
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, GetLastError());
    std::thread client([this] {
        DWORD count = 0;
        char go[4];
        if (!QvChannelRead(m_client, 5000, go, sizeof(go), &count))
            return;
        // Later than the time-out of the read before.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Sent 150 ms after the go-ahead, five times the 30 ms of the earlier read. If the endless
        // read below still kept those 30 ms, it would fail with WAIT_TIMEOUT before this message
        // came.
        QvChannelWrite(m_client, "late", 4, &count);
    });
    ULONG sent = 0;
    ASSERT_TRUE(m_library.Write(m_server, "go", 2, &sent));
    EXPECT_TRUE(m_library.Read(m_server, INFINITE, buffer, sizeof(buffer), &read)) << GetLastError();
    client.join();
    EXPECT_EQ("late", std::string(buffer, read));
    // After an endless read, 0 and then 30 ms must apply again; a time-out left over from the read
    // above would make these calls hang.
    EXPECT_FALSE(m_library.Read(m_server, 0, buffer, sizeof(buffer), &read));
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, GetLastError());
    EXPECT_FALSE(m_library.Read(m_server, 30, buffer, sizeof(buffer), &read));
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, GetLastError());
}

TEST_P(Channel, ClientGoneBreaksTheChannel)
{
    DWORD written = 0;
    ASSERT_TRUE(QvChannelWrite(m_client, "last", 4, &written));
    QvChannelClose(m_client);
    // Cleared so that TearDown does not close the same handle a second time.
    m_client = nullptr;
    char buffer[16];
    ULONG read = 0;
    // What the client wrote before it went is still read.
    ASSERT_TRUE(m_library.Read(m_server, 1000, buffer, sizeof(buffer), &read));
    EXPECT_EQ("last", std::string(buffer, read));
    // The one queued message has been taken, so now the missing client shows. ERROR_BROKEN_PIPE
    // tells the caller that the other end is gone, where WAIT_TIMEOUT would only say that it is
    // silent.
    EXPECT_FALSE(m_library.Read(m_server, 1000, buffer, sizeof(buffer), &read));
    EXPECT_EQ((DWORD)ERROR_BROKEN_PIPE, GetLastError());
    ULONG sent = 0;
    EXPECT_FALSE(m_library.Write(m_server, "more", 4, &sent));
    EXPECT_EQ((DWORD)ERROR_BROKEN_PIPE, GetLastError());
}

TEST_P(Channel, PurgeInputDropsWhatWasNotRead)
{
    DWORD written = 0;
    ASSERT_TRUE(QvChannelWrite(m_client, "old1", 4, &written));
    ASSERT_TRUE(QvChannelWrite(m_client, "old2", 4, &written));
    // Both old messages must have arrived before the purge.
    char buffer[16];
    ULONG read = 0;
    // Takes "old1" and leaves "old2" as the message that the purge has to drop.
    ASSERT_TRUE(m_library.Read(m_server, 1000, buffer, sizeof(buffer), &read));
    // The function is asked for without its prefix, so the same line reaches the WTS, WF and VDP_
    // form, depending on the product under test.
    EXPECT_TRUE(m_library.Get<PFN_WTSVirtualChannelPurgeInput>("VirtualChannelPurgeInput")(m_server));
    EXPECT_TRUE(m_library.Get<PFN_WTSVirtualChannelPurgeOutput>("VirtualChannelPurgeOutput")(m_server));
    ASSERT_TRUE(QvChannelWrite(m_client, "new", 3, &written));
    // If the purge had left "old2" in place, this read would return it instead of "new".
    ASSERT_TRUE(m_library.Read(m_server, 1000, buffer, sizeof(buffer), &read));
    EXPECT_EQ("new", std::string(buffer, read));

    // A message that a short buffer left waiting goes too.
    const std::string kept = Pattern(40, 'k');
    ASSERT_TRUE(QvChannelWrite(m_client, kept.data(), (DWORD)kept.size(), &written));
    // 40 bytes do not fit in 16, so the message stays waiting, as in
    // ShortBufferFailsAndKeepsTheMessage. A purge that emptied only the channel and not this kept
    // message would make the read of "newer" fail with ERROR_INSUFFICIENT_BUFFER again.
    EXPECT_FALSE(m_library.Read(m_server, 1000, buffer, sizeof(buffer), &read));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_TRUE(m_library.Get<PFN_WTSVirtualChannelPurgeInput>("VirtualChannelPurgeInput")(m_server));
    ASSERT_TRUE(QvChannelWrite(m_client, "newer", 5, &written));
    ASSERT_TRUE(m_library.Read(m_server, 1000, buffer, sizeof(buffer), &read));
    EXPECT_EQ("newer", std::string(buffer, read));
}

TEST_P(Channel, FileHandleOfTheChannelReadsMessages)
{
    PVOID memory = nullptr;
    DWORD bytes = 0;
    // The answer is a block of library memory whose content is a handle, so its size must be that
    // of a HANDLE and not of anything the handle refers to.
    ASSERT_TRUE(m_library.Get<PFN_WTSVirtualChannelQuery>("VirtualChannelQuery")(m_server, WTSVirtualFileHandle,
                                                                                 &memory, &bytes));
    ASSERT_EQ(sizeof(HANDLE), bytes);
    // The handle value is copied out before the block is freed. The test does not close it,
    // because it belongs to the channel, which TearDown closes.
    HANDLE file = *(HANDLE*)memory;
    m_library.Get<PFN_WTSFreeMemory>("FreeMemory")(memory);
    DWORD written = 0;
    ASSERT_TRUE(QvChannelWrite(m_client, "via file", 8, &written));
    char buffer[16];
    DWORD read = 0;
    // A plain ReadFile keeps the message boundary as well: 8 bytes come back although the buffer
    // has room for 16.
    ASSERT_TRUE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ("via file", std::string(buffer, read));
}

// Runs each of the seven tests above once for each product, so a difference in behaviour between
// the libraries fails under the name of the one that differs.
INSTANTIATE_TEST_SUITE_P(Products, Channel, ::testing::Values(kMicrosoft, kCitrix, kVmware));

// Opening a channel: who may, and what each refusal says.
struct OpenCase {
    const char* name;
    const char* caller;    // QUORVANE_USER, null for the host user (an administrator)
    // The session the open asks for. The test always creates session 5, so any other number here
    // stands for a session that is not in the table.
    DWORD session;
    bool listening;
    WTS_CONNECTSTATE_CLASS state;
    DWORD error;           // 0: the open succeeds
};

class ChannelOpen : public ::testing::TestWithParam<OpenCase> {};

// Each row changes one condition from the row that succeeds, so the error it expects can be put
// down to that condition. The session of bob and the listener are set up before the library tries
// to open the channel.
TEST_P(ChannelOpen, ChecksSessionClientAndCaller)
{
    const OpenCase& c = GetParam();
    TQvSession bob;
    bob.id = 5;
    bob.user = "bob";
    bob.protocolType = WTS_PROTOCOL_TYPE_RDP;
    bob.state = c.state;
    ASSERT_TRUE(QvCreateSession(bob));
    HANDLE listener = c.listening ? QvChannelListen(5, "QVCHAN") : nullptr;
    if (c.caller)
        ::setenv("QUORVANE_USER", c.caller, 1);
    WtsLibrary library(kMicrosoft);
    // Clears the error first, so that a code left by the set-up cannot pass for the reason of a
    // refusal.
    SetLastError(0);
    HANDLE channel = library.Open(c.session, "QVCHAN");
    // Taken straight after the open, since later calls may change it. The variable is unset before
    // the checks, so a failed check does not leave the following tests running as another user.
    DWORD error = GetLastError();
    ::unsetenv("QUORVANE_USER");
    if (c.error == 0) {
        EXPECT_NE(nullptr, channel) << error;
    } else {
        EXPECT_EQ(nullptr, channel);
        EXPECT_EQ(c.error, error);
    }
    if (channel)
        library.Close(channel);
    if (listener)
        QvChannelClose(listener);
}

// A caller who is neither the session's user nor an administrator is refused even though a client
// is listening. A disconnected session gives the same error as a missing listener, although its
// listener exists. User names are compared without regard to case.
INSTANTIATE_TEST_SUITE_P(Cases, ChannelOpen, ::testing::Values(
    OpenCase{"own user", "bob", 5, true, WTSActive, 0},
    OpenCase{"own user, other case", "BOB", 5, true, WTSActive, 0},
    OpenCase{"administrator", nullptr, 5, true, WTSActive, 0},
    OpenCase{"another user", "alice", 5, true, WTSActive, ERROR_ACCESS_DENIED},
    OpenCase{"no client serves it", "bob", 5, false, WTSActive, ERROR_FILE_NOT_FOUND},
    OpenCase{"session disconnected", "bob", 5, true, WTSDisconnected, ERROR_FILE_NOT_FOUND},
    OpenCase{"no such session", nullptr, 9, true, WTSActive, ERROR_CTX_WINSTATION_NOT_FOUND}),
    [](const ::testing::TestParamInfo<OpenCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character is
        // replaced: "own user, other case" becomes own_user__other_case. Two rows must not become
        // equal this way, as names within a suite have to be unique.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum((unsigned char)c))
                c = '_';
        return name;
    });

TEST(ChannelPeer, OneListenerPerChannelAndNamesOfAnyLength)
{
    HANDLE first = QvChannelListen(1, "QORPRT");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, QvChannelListen(1, "QORPRT"));
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
    // Nobody has opened the channel yet, so accepting without a wait reports a time-out, not a
    // broken listener.
    EXPECT_EQ(nullptr, QvChannelAccept(first, 0));
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, GetLastError());
    QvChannelClose(first);
    // A closed listener serves no more; the channel may be served again.
    WtsLibrary library(kMicrosoft);
    EXPECT_EQ(nullptr, library.Open(1, "QORPRT"));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());

    // A name of 127 characters and one with a slash and spaces must both work unchanged, whatever
    // the platform uses underneath to find the channel.
    const std::string longName(127, 'L');
    for (const std::string& name : {longName, std::string("with/slash and space")}) {
        HANDLE listener = QvChannelListen(1, name.c_str());
        ASSERT_NE(nullptr, listener) << name;
        HANDLE channel = library.Open(1, name.c_str());
        ASSERT_NE(nullptr, channel) << name;
        HANDLE client = QvChannelAccept(listener, 5000);
        EXPECT_NE(nullptr, client);
        // Names differing in the last character are different channels.
        std::string other = name;
        // The long name becomes 126 times L and one M. If names were cut short before they were
        // compared, this open would reach the listener of the first name instead of failing.
        other.back() = 'M';
        EXPECT_EQ(nullptr, library.Open(1, other.c_str()));
        library.Close(channel);
        QvChannelClose(client);
        QvChannelClose(listener);
    }
}

} // namespace
