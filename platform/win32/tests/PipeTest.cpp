/*
 * Tests named pipes within one process and, where rights matter, against another host account.
 * Most tests make a server instance, open a client by name and then call ConnectNamedPipe, an
 * order that works on a single thread because the client may arrive first. They check message
 * boundaries, both read modes, the errors when a peer leaves, the limit on instances and the
 * mapping of names to sockets. The last tests cover the rights on the pipe folder and a call that
 * sends and receives in one step. A MachineFolder has to live for as long as the pipes do.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "platform/testing/MachineFolder.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Pipe.h"

namespace {

const char kName[] = "\\\\.\\pipe\\PipeTest";

// Defaults to a single instance in message mode. A second server under the same name therefore
// fails unless the test asks for more instances.
HANDLE CreateServer(DWORD maxInstances = 1, DWORD pipeMode = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                    const char* name = kName)
{
    return CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, pipeMode, maxInstances, 4096, 4096, 0, NULL);
}

HANDLE OpenClient(const char* name = kName)
{
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
}

// Counts a short write as a failure too, so a true result means that the whole text went out as
// one message.
BOOL Send(HANDLE pipe, const std::string& text)
{
    DWORD written = 0;
    return WriteFile(pipe, text.data(), (DWORD)text.size(), &written, NULL) && written == text.size();
}

// A server instance with one client connected to it.
class PipeConnection : public ::testing::Test
{
protected:
    // The client opens before the server connects, so no second thread is needed: ConnectNamedPipe
    // finds it waiting and returns at once.
    void SetUp() override
    {
        server = CreateServer();
        ASSERT_NE(INVALID_HANDLE_VALUE, server);
        client = OpenClient();
        ASSERT_NE(INVALID_HANDLE_VALUE, client);
        ASSERT_TRUE(ConnectNamedPipe(server, NULL));
    }
    void TearDown() override
    {
        // A test may have closed the client itself, and CloseClient leaves the invalid value as
        // the sign of that.
        if (client != INVALID_HANDLE_VALUE)
            CloseHandle(client);
        CloseHandle(server);
    }
    void CloseClient()
    {
        CloseHandle(client);
        client = INVALID_HANDLE_VALUE;
    }

    MachineFolder machine;
    HANDLE server = INVALID_HANDLE_VALUE;
    HANDLE client = INVALID_HANDLE_VALUE;
};

// A message larger than the reader's buffer, read by each read mode.
struct PipeLongReadCase {
    DWORD readMode;
    BOOL firstOk;
    DWORD firstError;
};

// Joins the connected pair with a table of read modes, so each row starts on a new connection.
class PipeLongRead : public PipeConnection, public ::testing::WithParamInterface<PipeLongReadCase> {};

struct PipeNameCase {
    const char* name;
    DWORD error;
};

class PipeNames : public ::testing::TestWithParam<PipeNameCase> {};

} // namespace

// Both client messages are sent before the first read, so the pipe has to keep them apart while
// they wait.
TEST_F(PipeConnection, KeepsMessageBoundariesBothWays)
{
    ASSERT_TRUE(Send(client, "one"));
    ASSERT_TRUE(Send(client, "two!"));
    ASSERT_TRUE(Send(server, "answer"));
    char buffer[64];
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(server, buffer, sizeof(buffer), &read, NULL));
    EXPECT_EQ("one", std::string(buffer, read));
    ASSERT_TRUE(ReadFile(server, buffer, sizeof(buffer), &read, NULL));
    EXPECT_EQ("two!", std::string(buffer, read));
    ASSERT_TRUE(ReadFile(client, buffer, sizeof(buffer), &read, NULL));
    EXPECT_EQ("answer", std::string(buffer, read));
}

TEST_F(PipeConnection, PeekShowsWhatWaitsWithoutTakingIt)
{
    // Starts at 1 so that the zero total must have been written by the call.
    DWORD read = 1, total = 1, left = 1;
    ASSERT_TRUE(PeekNamedPipe(server, NULL, 0, &read, &total, &left));
    EXPECT_EQ(0u, total);
    // The server handle can be waited on: it is unsignalled while nothing waits and signalled once
    // a message has come.
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(server, 0));
    ASSERT_TRUE(Send(client, "0123456789"));
    ASSERT_TRUE(Send(client, "abc"));
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(server, INFINITE));
    char buffer[4];
    // The total counts all waiting messages, 10 + 3 = 13, while left counts only the rest of the
    // first one, 10 - 4 = 6.
    ASSERT_TRUE(PeekNamedPipe(server, buffer, sizeof(buffer), &read, &total, &left));
    EXPECT_EQ("0123", std::string(buffer, read));
    EXPECT_EQ(13u, total);
    EXPECT_EQ(6u, left);
    char whole[16];
    ASSERT_TRUE(ReadFile(server, whole, sizeof(whole), &read, NULL));
    EXPECT_EQ("0123456789", std::string(whole, read));
}


// A 6-byte buffer splits a 10-byte message into 012345 and 6789. The second read has room for two
// more bytes but stops at the message's end, and it does so in byte mode as well.
TEST_P(PipeLongRead, GivesTheRestOnTheNextRead)
{
    const auto& c = GetParam();
    DWORD mode = c.readMode;
    ASSERT_TRUE(SetNamedPipeHandleState(client, &mode, NULL, NULL));
    ASSERT_TRUE(Send(server, "0123456789"));
    ASSERT_TRUE(Send(server, "next"));
    char buffer[6];
    DWORD read = 0;
    // A successful read need not touch the last error, so it is cleared for the row that expects
    // 0.
    SetLastError(0);
    EXPECT_EQ(c.firstOk, ReadFile(client, buffer, sizeof(buffer), &read, NULL));
    EXPECT_EQ(c.firstError, GetLastError());
    EXPECT_EQ("012345", std::string(buffer, read));
    ASSERT_TRUE(ReadFile(client, buffer, sizeof(buffer), &read, NULL));
    EXPECT_EQ("6789", std::string(buffer, read));
    ASSERT_TRUE(ReadFile(client, buffer, sizeof(buffer), &read, NULL));
    EXPECT_EQ("next", std::string(buffer, read));
}

// Message mode reports the cut as a failure although the bytes are delivered; byte mode calls the
// same read a success.
INSTANTIATE_TEST_SUITE_P(Modes, PipeLongRead, ::testing::Values(
    PipeLongReadCase{PIPE_READMODE_MESSAGE, FALSE, ERROR_MORE_DATA},
    PipeLongReadCase{PIPE_READMODE_BYTE, TRUE, 0}));

TEST_F(PipeConnection, EitherEndSeesThePeerGo)
{
    ASSERT_TRUE(Send(client, "last"));
    CloseClient();
    char buffer[16];
    DWORD read = 0, total = 0, left = 0;
    ASSERT_TRUE(ReadFile(server, buffer, sizeof(buffer), &read, NULL));   // what was sent stays readable
    EXPECT_EQ("last", std::string(buffer, read));
    EXPECT_FALSE(ReadFile(server, buffer, sizeof(buffer), &read, NULL));
    EXPECT_EQ((DWORD)ERROR_BROKEN_PIPE, GetLastError());
    EXPECT_FALSE(PeekNamedPipe(server, NULL, 0, &read, &total, &left));
    EXPECT_EQ((DWORD)ERROR_BROKEN_PIPE, GetLastError());

    // Disconnecting returns the same server instance to use, so a new client can open it without
    // another CreateNamedPipeA.
    ASSERT_TRUE(DisconnectNamedPipe(server));
    client = OpenClient();
    ASSERT_NE(INVALID_HANDLE_VALUE, client);
    ASSERT_TRUE(ConnectNamedPipe(server, NULL));
    ASSERT_TRUE(DisconnectNamedPipe(server));
    EXPECT_FALSE(ReadFile(client, buffer, sizeof(buffer), &read, NULL));
    EXPECT_EQ((DWORD)ERROR_BROKEN_PIPE, GetLastError());
    // Writing to a pipe that has gone reports ERROR_NO_DATA, where reading from it reports
    // ERROR_BROKEN_PIPE.
    EXPECT_FALSE(Send(client, "x"));
    EXPECT_EQ((DWORD)ERROR_NO_DATA, GetLastError());
}

TEST_F(PipeConnection, BoundsTheMessageSize)
{
    std::string largest(QV_PIPE_MAX_MESSAGE, 'x');
    // The reader has its own thread so that the large write can finish even if it must wait for
    // room.
    std::thread reader([this] {
        std::string buffer(QV_PIPE_MAX_MESSAGE, '\0');
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(server, &buffer[0], (DWORD)buffer.size(), &read, NULL));
        EXPECT_EQ(QV_PIPE_MAX_MESSAGE, read);
    });
    EXPECT_TRUE(Send(client, largest));
    reader.join();
    largest += 'x';
    // Starts at 7 to show that the refused write, one byte over the limit, sets the count to 0.
    DWORD written = 7;
    EXPECT_FALSE(WriteFile(client, largest.data(), (DWORD)largest.size(), &written, NULL));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_EQ(0u, written);
}

TEST_F(PipeConnection, ReportsEndModeAndAccount)
{
    DWORD flags = 9, out = 0, in = 0, max = 0, state = 9, instances = 0;
    ASSERT_TRUE(GetNamedPipeInfo(server, &flags, &out, &in, &max));
    EXPECT_EQ((DWORD)(PIPE_SERVER_END | PIPE_TYPE_MESSAGE), flags);
    EXPECT_EQ(4096u, out);
    EXPECT_EQ(1u, max);
    // The size and limit pointers may be null when only the flags are wanted.
    ASSERT_TRUE(GetNamedPipeInfo(client, &flags, NULL, NULL, NULL));
    EXPECT_EQ((DWORD)(PIPE_CLIENT_END | PIPE_TYPE_MESSAGE), flags);
    char user[100];
    ASSERT_TRUE(GetNamedPipeHandleStateA(server, &state, &instances, NULL, NULL, user, sizeof(user)));
    EXPECT_EQ((DWORD)PIPE_READMODE_MESSAGE, state);
    EXPECT_EQ(1u, instances);
    EXPECT_EQ(QvAccountName(), user);
    ASSERT_TRUE(GetNamedPipeHandleStateA(client, &state, NULL, NULL, NULL, NULL, 0));
    EXPECT_EQ((DWORD)PIPE_READMODE_BYTE, state);   // a client starts in byte read mode
}

// Follows one name from unknown, through full and busy, to free again. An unknown name fails at
// once with ERROR_FILE_NOT_FOUND, while a known one with no free instance makes the wait time out.
TEST(PipeInstances, AreLimitedAndBusyWhileServing)
{
    MachineFolder machine;
    char buffer[8];
    DWORD read = 0;
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenClient());
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_FALSE(WaitNamedPipeA(kName, 10));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());

    HANDLE first = CreateServer(2);
    HANDLE second = CreateServer(2);
    ASSERT_NE(INVALID_HANDLE_VALUE, first);
    ASSERT_NE(INVALID_HANDLE_VALUE, second);
    // The limit of two is reached, so a third server is refused with the same error that a client
    // gets when no instance is free.
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateServer(2));
    EXPECT_EQ((DWORD)ERROR_PIPE_BUSY, GetLastError());

    HANDLE a = OpenClient();
    HANDLE b = OpenClient();
    ASSERT_NE(INVALID_HANDLE_VALUE, a);
    ASSERT_NE(INVALID_HANDLE_VALUE, b);
    ASSERT_TRUE(ConnectNamedPipe(first, NULL));
    ASSERT_TRUE(ConnectNamedPipe(second, NULL));
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenClient());
    EXPECT_EQ((DWORD)ERROR_PIPE_BUSY, GetLastError());
    EXPECT_FALSE(WaitNamedPipeA(kName, 20));
    EXPECT_EQ((DWORD)ERROR_SEM_TIMEOUT, GetLastError());

    // Each client reaches its own instance.
    ASSERT_TRUE(Send(a, "to 1"));
    ASSERT_TRUE(Send(b, "to 2"));
    ASSERT_TRUE(ReadFile(first, buffer, sizeof(buffer), &read, NULL));
    EXPECT_EQ("to 1", std::string(buffer, read));
    ASSERT_TRUE(ReadFile(second, buffer, sizeof(buffer), &read, NULL));
    EXPECT_EQ("to 2", std::string(buffer, read));

    // The second instance becomes free though b still holds its end, so the endless wait returns
    // and the next client lands there.
    ASSERT_TRUE(DisconnectNamedPipe(second));
    EXPECT_TRUE(WaitNamedPipeA(kName, NMPWAIT_WAIT_FOREVER));
    HANDLE c = OpenClient();
    ASSERT_NE(INVALID_HANDLE_VALUE, c);
    ASSERT_TRUE(ConnectNamedPipe(second, NULL));
    ASSERT_TRUE(Send(c, "to 2 again"));
    // The message has ten characters and the buffer eight, so a message-mode read fails with
    // ERROR_MORE_DATA while still delivering the first eight.
    ASSERT_TRUE(ReadFile(second, buffer, sizeof(buffer), &read, NULL) || GetLastError() == ERROR_MORE_DATA);
    EXPECT_EQ("to 2 aga", std::string(buffer, read));

    for (HANDLE h : {a, b, c, first, second})
        CloseHandle(h);
    // A closed instance frees its place for a new one.
    HANDLE again = CreateNamedPipeA(kName, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE, PIPE_TYPE_MESSAGE, 1, 0,
                                    0, 0, NULL);
    // The flag for a first instance succeeds only if no older instance is left, so this shows that
    // closing the handles cleared them all.
    EXPECT_NE(INVALID_HANDLE_VALUE, again);
    CloseHandle(again);
}


TEST_P(PipeNames, OutsideThePipeNamespaceAreRefused)
{
    MachineFolder machine;
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateServer(1, PIPE_TYPE_MESSAGE, GetParam().name));
    EXPECT_EQ(GetParam().error, GetLastError());
}

// The rows are the right prefix with nothing after it, a misspelled prefix and an ordinary drive
// path.
INSTANTIATE_TEST_SUITE_P(Cases, PipeNames, ::testing::Values(
    PipeNameCase{"\\\\.\\pipe\\", ERROR_INVALID_NAME},
    PipeNameCase{"\\\\.\\pip\\x", ERROR_INVALID_NAME},
    PipeNameCase{"C:\\pipe\\x", ERROR_INVALID_NAME}));

TEST(PipeNames, AreCaseBlindAndStayInThePipeFolder)
{
    MachineFolder machine;
    // Holds a parent folder step, both kinds of slash, a space and capitals, so using it directly
    // as a file name would lead out of the folder. The client's lower-case spelling must still
    // find it.
    const char name[] = "\\\\.\\PIPE\\../Up\\And Out";
    HANDLE server = CreateServer(1, PIPE_TYPE_MESSAGE, name);
    ASSERT_NE(INVALID_HANDLE_VALUE, server);
    HANDLE client = OpenClient("\\\\.\\pipe\\../up\\and out");
    EXPECT_NE(INVALID_HANDLE_VALUE, client);
    CloseHandle(client);
    CloseHandle(server);

    // Long names still name one pipe each.
    std::string longName = std::string("\\\\.\\pipe\\") + std::string(200, 'n');
    // Differs from the first only in its last character, so shortening long names by cutting them
    // would make the two meet.
    std::string otherLong = longName.substr(0, longName.size() - 1) + "m";
    server = CreateServer(1, PIPE_TYPE_MESSAGE, longName.c_str());
    ASSERT_NE(INVALID_HANDLE_VALUE, server);
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenClient(otherLong.c_str()));
    client = OpenClient(longName.c_str());
    EXPECT_NE(INVALID_HANDLE_VALUE, client);
    CloseHandle(client);
    CloseHandle(server);
}

TEST(PipeSafety, FolderAndSocketArePrivate)
{
    MachineFolder machine;
    HANDLE server = CreateServer();
    ASSERT_NE(INVALID_HANDLE_VALUE, server);
    struct stat info;
    ASSERT_EQ(0, ::stat((QvMachineDir() + "/pipe").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    // The socket is named after the pipe in lower case, with the number of the instance behind it.
    ASSERT_EQ(0, ::stat((QvMachineDir() + "/pipe/pipetest.0").c_str(), &info));
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    CloseHandle(server);
}

// A peer of another account, let in by loosened rights, is turned away; the
// instance goes on to serve a client of its own account.
TEST(PipeSafety, ServerAdmitsOnlyItsOwnAccount)
{
    // Only root can switch the child to another user id.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another account";
    MachineFolder machine;
    HANDLE server = CreateServer();
    ASSERT_NE(INVALID_HANDLE_VALUE, server);
    std::string dir = QvMachineDir() + "/pipe";
    std::string socketPath = dir + "/pipetest.0";
    // Opens each level on the way to the socket, so the system itself lets the stranger connect
    // and only the server's own check of the account is left to stop it.
    ASSERT_EQ(0, ::chmod(QvMachineDir().c_str(), 0755));
    ASSERT_EQ(0, ::chmod(dir.c_str(), 0755));
    ASSERT_EQ(0, ::chmod(socketPath.c_str(), 0666));
    // The child connects as nobody, then waits until the server has dropped it.
    int ready[2];
    // The child writes a byte here once it is connected, so the test's own client starts after the
    // stranger is in the queue.
    ASSERT_EQ(0, ::pipe(ready));
    pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Each step has its own exit code, so the final status tells which one failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (socketPath.size() >= sizeof(address.sun_path))
            ::_exit(3);
        std::strcpy(address.sun_path, socketPath.c_str());
        if (::connect(fd, (sockaddr*)&address, sizeof(address)) != 0)
            ::_exit(4);
        char one = 1;
        ::write(ready[1], &one, 1);
        char byte;
        ::_exit(::recv(fd, &byte, 1, 0) <= 0 ? 0 : 5);
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent has closed its writing end, so a child that ends early gives 0 bytes here and not
    // an endless wait.
    ASSERT_EQ(1, ::read(ready[0], &byte, 1));
    ::close(ready[0]);
    std::thread own([] {
        // Busy while the stranger still holds the instance's queue.
        HANDLE client;
        // Tries again after each wait, since another client may take the instance between the wait
        // and the open. An error other than busy ends the loop and fails the check after it.
        while ((client = OpenClient()) == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY)
            WaitNamedPipeA(kName, NMPWAIT_WAIT_FOREVER);
        EXPECT_NE(INVALID_HANDLE_VALUE, client);
        EXPECT_TRUE(Send(client, "mine"));
        CloseHandle(client);
    });
    // Must not return for the stranger: the message read next has to be the one from the own
    // client.
    ASSERT_TRUE(ConnectNamedPipe(server, NULL));
    char buffer[8];
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(server, buffer, sizeof(buffer), &read, NULL));
    EXPECT_EQ("mine", std::string(buffer, read));
    own.join();
    int status = -1;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status));
    // Zero means that the stranger's receive ended without data, so it was dropped and nothing was
    // sent to it.
    EXPECT_EQ(0, WEXITSTATUS(status));
    CloseHandle(server);
}

// What another account put into the pipe folder while its rights were
// loosened is not taken for an instance: here a held lock file that claims
// the name's only instance, which would keep the name busy for good.
TEST(PipeSafety, ServerDropsWhatAnotherAccountPlantedInALoosenedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a file as another account";
    MachineFolder machine;
    const std::string dir = QvMachineDir() + "/pipe";
    ASSERT_EQ(0, ::mkdir(dir.c_str(), 0700));
    // The mode given to mkdir is cut down by the umask, so the loose rights are set separately.
    ASSERT_EQ(0, ::chmod(dir.c_str(), 0777));
    const std::string planted = dir + "/pipetest.0.lock";
    int stranger = ::open(planted.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(stranger, 0);
    ASSERT_EQ(0, ::fchown(stranger, 65534, 65534));
    const char params[] = "1 50 0 0 4\n";
    // One less than the array's size leaves out the terminator.
    ASSERT_EQ((ssize_t)(sizeof(params) - 1), ::write(stranger, params, sizeof(params) - 1));
    // Held until the descriptor is closed at the end, so the file looks like one in use for as
    // long as the server runs.
    ASSERT_EQ(0, ::flock(stranger, LOCK_EX));

    HANDLE server = CreateServer();
    ASSERT_NE(INVALID_HANDLE_VALUE, server) << GetLastError();
    struct stat info;
    ASSERT_EQ(0, ::stat(dir.c_str(), &info));
    // Creating the server must have put the folder's rights back to owner only.
    EXPECT_EQ(0700u, info.st_mode & 0777);
    ASSERT_EQ(0, ::stat(planted.c_str(), &info));
    // The same path now belongs to this account, so the planted file was replaced and not taken
    // over.
    EXPECT_EQ(::geteuid(), info.st_uid);
    HANDLE client = OpenClient();
    EXPECT_NE(INVALID_HANDLE_VALUE, client);
    CloseHandle(client);
    CloseHandle(server);
    ::close(stranger);
}

// CallNamedPipeA opens the pipe, sends the request, reads the reply and closes again, so the
// server side has to run on another thread.
TEST(PipeTransact, CallGetsTheAnswerInOneCall)
{
    MachineFolder machine;
    HANDLE server = CreateServer();
    ASSERT_NE(INVALID_HANDLE_VALUE, server);
    std::thread answer([server] {
        ASSERT_TRUE(ConnectNamedPipe(server, NULL));
        char buffer[32];
        DWORD read = 0;
        ASSERT_TRUE(ReadFile(server, buffer, sizeof(buffer), &read, NULL));
        EXPECT_TRUE(Send(server, "re: " + std::string(buffer, read)));
    });
    char request[] = "ping";
    char reply[32];
    DWORD read = 0;
    // The length 4 leaves out the terminator of ping, and the reply's length comes back in read.
    EXPECT_TRUE(CallNamedPipeA(kName, request, 4, reply, sizeof(reply), &read, 1000));
    EXPECT_EQ("re: ping", std::string(reply, read));
    // The thread uses the server handle, so it has to end before that handle is closed.
    answer.join();
    CloseHandle(server);
}
