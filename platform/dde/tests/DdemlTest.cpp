// The DDEML's contract as the PDF reader's client and its stand-in rely on
// it: instances and their last error, string and data handles, connections
// to the services of the session, and what each answer of an execute gives
// the client.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dde/Ddeml.h"
#include "platform/dde/internal/DdeWire.h"
#include "platform/win32/Machine.h"
#include "testing/WaitFor.h"

namespace {

HDDEDATA CALLBACK IgnoreAll(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return NULL;
}

DWORD NewInstance(DWORD flags = APPCLASS_STANDARD, PFNCALLBACK callback = IgnoreAll)
{
    DWORD id = 0;
    EXPECT_EQ((UINT)DMLERR_NO_ERROR, DdeInitializeA(&id, callback, flags, 0));
    return id;
}

// How the test server answers, and what it was asked.
struct TServerScript {
    std::mutex lock;
    WORD answer = DDE_FACK;
    int delayMilliseconds = 0;
    bool endDuringExecute = false;
    bool uninitializeOnConnect = false;
    std::vector<std::string> commands;
    std::vector<ULONG_PTR> sameInstance;
    std::vector<int> serviceMatches;
    std::vector<BOOL> uninitializeResults;
    std::vector<UINT> uninitializeErrors;
};

// A service of this process, answered by its instance's own thread.
class Server
{
public:
    explicit Server(const char* service)
    {
        Current() = this;
        m_id = NewInstance(APPCLASS_STANDARD, Callback);
        m_service = DdeCreateStringHandleA(m_id, service, CP_WINANSI);
        m_topic = DdeCreateStringHandleA(m_id, "control", CP_WINANSI);
        EXPECT_NE(nullptr, DdeNameService(m_id, m_service, NULL, DNS_REGISTER));
    }
    ~Server()
    {
        Stop();
        Current() = nullptr;
    }
    void Stop()
    {
        if (m_id)
            DdeUninitialize(m_id);
        m_id = 0;
    }
    DWORD Id() const { return m_id; }
    TServerScript script;

private:
    static Server*& Current()
    {
        static Server* current = nullptr;
        return current;
    }

    static HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                      ULONG_PTR, ULONG_PTR data2)
    {
        Server& self = *Current();
        std::unique_lock<std::mutex> guard(self.script.lock);
        if (type == XTYP_CONNECT) {
            self.script.sameInstance.push_back(data2);
            self.script.serviceMatches.push_back(DdeCmpStringHandles(hsz2, self.m_service));
            if (self.script.uninitializeOnConnect) {
                self.script.uninitializeResults.push_back(DdeUninitialize(self.m_id));
                self.script.uninitializeErrors.push_back(DdeGetLastError(self.m_id));
            }
            return reinterpret_cast<HDDEDATA>(UINT_PTR(DdeCmpStringHandles(hsz1, self.m_topic) == 0));
        }
        if (type != XTYP_EXECUTE)
            return NULL;
        std::string command(DdeGetData(data, NULL, 0, 0), '\0');
        DdeGetData(data, reinterpret_cast<LPBYTE>(command.data()), DWORD(command.size()), 0);
        self.script.commands.push_back(command);
        if (self.script.endDuringExecute)
            DdeDisconnect(conversation);
        const int delay = self.script.delayMilliseconds;
        const WORD answer = self.script.answer;
        guard.unlock();
        if (delay)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        return reinterpret_cast<HDDEDATA>(UINT_PTR(answer));
    }

    DWORD m_id = 0;
    HSZ m_service = NULL;
    HSZ m_topic = NULL;
};

// A client instance with its string handles.
class Client
{
public:
    Client() : m_id(NewInstance(APPCMD_CLIENTONLY)) {}
    ~Client()
    {
        if (m_id)
            DdeUninitialize(m_id);
    }
    DWORD Id() const { return m_id; }
    HSZ String(const char* text) { return DdeCreateStringHandleA(m_id, text, CP_WINANSI); }
    HCONV Connect(const char* service, const char* topic = "control")
    {
        return DdeConnect(m_id, String(service), String(topic), NULL);
    }
    // One execute of the text with its terminating zero, through a data handle.
    HDDEDATA Execute(HCONV conversation, const std::string& text, DWORD timeout = 10000, DWORD* result = NULL)
    {
        HDDEDATA data = DdeCreateDataHandle(m_id, (LPBYTE)text.c_str(), DWORD(text.size() + 1), 0, NULL, 1, 0);
        EXPECT_NE(nullptr, data);
        return DdeClientTransaction((LPBYTE)data, DWORD(-1), conversation, NULL, 0, XTYP_EXECUTE, timeout, result);
    }

private:
    DWORD m_id;
};

std::string SessionFolder()
{
    return QvMachineDir() + "/dde/1";
}

std::vector<BYTE> Bytes(const std::string& text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

// The packets of a conversation, byte for byte, and what a reader of them
// refuses: a packet cut short, one with bytes past its message, an unknown kind.
TEST(DdeWire, KeepsEachMessageInOnePacket)
{
    TQvDdeMessage connect;
    connect.kind = EQvDdeMessage::Connect;
    connect.process = 0x01020304;
    connect.instance = 0x100;
    connect.topic = "control";
    connect.service = "AcroViewR11";
    const std::vector<BYTE> connectBytes =
        Bytes(std::string("C\x04\x03\x02\x01\x00\x01\x00\x00\x07" "control\x0b" "AcroViewR11", 29));
    TQvDdeMessage execute;
    execute.kind = EQvDdeMessage::Execute;
    execute.transaction = 2;
    execute.format = 1;
    execute.data = Bytes(std::string("[AppExit()]", 12));
    const std::vector<BYTE> executeBytes =
        Bytes(std::string("E\x02\0\0\0\0\0\0\0\x01\0\0\0[AppExit()]\0", 25));
    TQvDdeMessage ack;
    ack.kind = EQvDdeMessage::Ack;
    ack.transaction = 2;
    ack.flags = DDE_FACK;
    const std::vector<BYTE> ackBytes = Bytes(std::string("A\x02\0\0\0\0\0\0\0\x00\x80", 11));

    for (const auto& [message, bytes] : {std::pair{connect, connectBytes}, std::pair{execute, executeBytes},
                                         std::pair{ack, ackBytes}}) {
        EXPECT_EQ(bytes, QvDdeEncode(message));
        TQvDdeMessage read;
        ASSERT_TRUE(QvDdeDecode(bytes.data(), bytes.size(), &read));
        EXPECT_EQ(bytes, QvDdeEncode(read));
        // Execute data runs to the end of its packet: only its header can be
        // cut short, and a longer packet is longer data.
        const bool execute = bytes[0] == 'E';
        EXPECT_FALSE(QvDdeDecode(bytes.data(), execute ? 12 : bytes.size() - 1, &read)) << bytes[0];
        std::vector<BYTE> longer = bytes;
        longer.push_back(0);
        EXPECT_EQ(execute, QvDdeDecode(longer.data(), longer.size(), &read)) << bytes[0];
    }
    TQvDdeMessage read;
    EXPECT_TRUE(QvDdeDecode(Bytes("Y").data(), 1, &read));
    EXPECT_EQ(EQvDdeMessage::Accept, read.kind);
    EXPECT_FALSE(QvDdeDecode(Bytes("Q").data(), 1, &read));
    EXPECT_FALSE(QvDdeDecode(NULL, 0, &read));
    // A name longer than its packet.
    const std::vector<BYTE> cut = Bytes(std::string("C\0\0\0\0\0\0\0\0\x09" "control\0", 18));
    EXPECT_FALSE(QvDdeDecode(cut.data(), cut.size(), &read));
}

TEST(DdeInstances, RefuseWhatTheyCannotTake)
{
    DWORD id = 0;
    EXPECT_EQ((UINT)DMLERR_INVALIDPARAMETER, DdeInitializeA(&id, NULL, APPCMD_CLIENTONLY, 0));
    EXPECT_EQ((UINT)DMLERR_INVALIDPARAMETER, DdeInitializeA(&id, IgnoreAll, 0x00002000, 0));
    id = 12345;
    EXPECT_EQ((UINT)DMLERR_INVALIDPARAMETER, DdeInitializeA(&id, IgnoreAll, APPCMD_CLIENTONLY, 0));

    // What a call on an instance that is not (or no longer) there gives.
    const DWORD ended = NewInstance();
    ASSERT_TRUE(DdeUninitialize(ended));
    for (DWORD unknown : {DWORD(0), ended}) {
        EXPECT_FALSE(DdeUninitialize(unknown));
        EXPECT_EQ(nullptr, DdeCreateStringHandleA(unknown, "acroview", CP_WINANSI));
        EXPECT_EQ(nullptr, DdeConnect(unknown, NULL, NULL, NULL));
        EXPECT_EQ(nullptr, DdeNameService(unknown, NULL, NULL, DNS_UNREGISTER));
        EXPECT_EQ((UINT)DMLERR_DLL_NOT_INITIALIZED, DdeGetLastError(unknown));
    }
}

TEST(DdeInstances, KeepTheirOwnLastErrorUntilRead)
{
    Client first, second;
    EXPECT_EQ(nullptr, DdeNameService(first.Id(), first.String("acroview"), NULL, DNS_REGISTER));
    EXPECT_EQ(nullptr, DdeCreateStringHandleA(second.Id(), "x", 437));
    EXPECT_EQ((UINT)DMLERR_DLL_USAGE, DdeGetLastError(first.Id()));
    EXPECT_EQ((UINT)DMLERR_NO_ERROR, DdeGetLastError(first.Id()));
    EXPECT_EQ((UINT)DMLERR_INVALIDPARAMETER, DdeGetLastError(second.Id()));
    // A handle that names no instance reports to the caller's.
    EXPECT_FALSE(DdeDisconnect(reinterpret_cast<HCONV>(UINT_PTR(7))));
    EXPECT_EQ((UINT)DMLERR_INVALIDPARAMETER, DdeGetLastError(first.Id()));
}

TEST(DdeStrings, AreOneHandlePerTextWhateverItsCase)
{
    Client client;
    HSZ lower = client.String("acroviewr11");
    HSZ mixed = client.String("AcroViewR11");
    HSZ other = client.String("AcroViewA11");
    ASSERT_NE(nullptr, lower);
    EXPECT_EQ(0, DdeCmpStringHandles(lower, mixed));
    EXPECT_NE(0, DdeCmpStringHandles(lower, other));
    EXPECT_EQ(-DdeCmpStringHandles(lower, other), DdeCmpStringHandles(other, lower));
    EXPECT_EQ(nullptr, client.String(""));
    EXPECT_EQ((UINT)DMLERR_NO_ERROR, DdeGetLastError(client.Id()));
    EXPECT_EQ(nullptr, client.String(std::string(256, 'a').c_str()));
    EXPECT_EQ((UINT)DMLERR_INVALIDPARAMETER, DdeGetLastError(client.Id()));
    EXPECT_NE(nullptr, client.String(std::string(255, 'a').c_str()));

    EXPECT_TRUE(DdeFreeStringHandle(client.Id(), other));
    EXPECT_FALSE(DdeFreeStringHandle(client.Id(), other));
    EXPECT_EQ((UINT)DMLERR_INVALIDPARAMETER, DdeGetLastError(client.Id()));
    // Each creation counts: the text lives while one of them is held.
    EXPECT_TRUE(DdeFreeStringHandle(client.Id(), lower));
    EXPECT_EQ(0, DdeCmpStringHandles(mixed, client.String("ACROVIEWR11")));
}

TEST(DdeData, GiveBackTheirBytesFromAnOffset)
{
    Client client;
    BYTE bytes[] = {'a', 'b', 'c', 'd'};
    HDDEDATA data = DdeCreateDataHandle(client.Id(), bytes, 4, 2, NULL, 1, 0);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(6u, DdeGetData(data, NULL, 0, 0));
    BYTE out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(6u, DdeGetData(data, out, sizeof out, 0));
    EXPECT_EQ(0, std::memcmp(out, "\0\0abcd\x09\x09", 8));
    EXPECT_EQ(2u, DdeGetData(data, out, 2, 3));
    EXPECT_EQ(0, std::memcmp(out, "bc", 2));
    EXPECT_EQ(0u, DdeGetData(data, out, sizeof out, 7));
    EXPECT_EQ((UINT)DMLERR_INVALIDPARAMETER, DdeGetLastError(client.Id()));
    EXPECT_EQ(nullptr, DdeCreateDataHandle(client.Id(), bytes, 4, 0, NULL, 1, 0x0001));
    EXPECT_EQ((UINT)DMLERR_INVALIDPARAMETER, DdeGetLastError(client.Id()));
}

TEST(DdeConnections, ReachOnlyAServerThatOffersServiceAndTopic)
{
    Client client;
    EXPECT_EQ(nullptr, client.Connect("AcroViewR11"));
    EXPECT_EQ((UINT)DMLERR_NO_CONV_ESTABLISHED, DdeGetLastError(client.Id()));

    Server server("AcroViewR11");
    EXPECT_EQ(nullptr, client.Connect("AcroViewR11", "system"));
    EXPECT_EQ((UINT)DMLERR_NO_CONV_ESTABLISHED, DdeGetLastError(client.Id()));
    EXPECT_EQ(nullptr, client.Connect("AcroViewA11"));
    HCONV conversation = client.Connect("ACROVIEWR11", "Control");
    ASSERT_NE(nullptr, conversation) << DdeGetLastError(client.Id());
    {
        std::lock_guard<std::mutex> guard(server.script.lock);
        // Asked twice (refused "system", then "Control"), each time about its own service.
        EXPECT_EQ((std::vector<int>{0, 0}), server.script.serviceMatches);
        EXPECT_EQ((std::vector<ULONG_PTR>{0, 0}), server.script.sameInstance);
    }
    EXPECT_TRUE(DdeDisconnect(conversation));
    EXPECT_FALSE(DdeDisconnect(conversation));
    EXPECT_EQ((UINT)DMLERR_INVALIDPARAMETER, DdeGetLastError(client.Id()));
    EXPECT_EQ(nullptr, DdeConnect(client.Id(), NULL, client.String("control"), NULL));
    EXPECT_EQ((UINT)DMLERR_INVALIDPARAMETER, DdeGetLastError(client.Id()));

    // The server's own instance is told that the client is itself.
    HSZ service = DdeCreateStringHandleA(server.Id(), "AcroViewR11", CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(server.Id(), "control", CP_WINANSI);
    HCONV self = DdeConnect(server.Id(), service, topic, NULL);
    ASSERT_NE(nullptr, self);
    std::lock_guard<std::mutex> guard(server.script.lock);
    EXPECT_EQ(1u, server.script.sameInstance.back());
}

TEST(DdeConnections, StaySeparatePerSession)
{
    Server server("AcroViewR11");
    Client client;
    ::setenv("QUORVANE_SESSION", "2", 1);
    HCONV elsewhere = client.Connect("AcroViewR11");
    ::unsetenv("QUORVANE_SESSION");
    EXPECT_EQ(nullptr, elsewhere);
    EXPECT_EQ((UINT)DMLERR_NO_CONV_ESTABLISHED, DdeGetLastError(client.Id()));
    EXPECT_NE(nullptr, client.Connect("AcroViewR11"));
}

TEST(DdeConnections, LiveInAFolderPrivateToTheAccount)
{
    {
        Server server("AcroViewR11");
        struct stat info;
        ASSERT_EQ(0, ::stat(SessionFolder().c_str(), &info));
        EXPECT_EQ(0700u, info.st_mode & 0777);
        ASSERT_EQ(0, ::chmod(SessionFolder().c_str(), 0777));
        Client client;
        EXPECT_NE(nullptr, client.Connect("AcroViewR11"));
        ASSERT_EQ(0, ::stat(SessionFolder().c_str(), &info));
        EXPECT_EQ(0700u, info.st_mode & 0777);
    }
    // A withdrawn service leaves nothing behind.
    EXPECT_TRUE(std::filesystem::is_empty(SessionFolder()));

    // A link in place of the folder is not followed, by a server or a client.
    std::filesystem::remove(SessionFolder());
    const std::string elsewhere = QvMachineDir() + "/elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, SessionFolder());
    const DWORD id = NewInstance();
    HSZ service = DdeCreateStringHandleA(id, "AcroViewR11", CP_WINANSI);
    EXPECT_EQ(nullptr, DdeNameService(id, service, NULL, DNS_REGISTER));
    EXPECT_EQ((UINT)DMLERR_SYS_ERROR, DdeGetLastError(id));
    EXPECT_EQ(nullptr, DdeConnect(id, service, DdeCreateStringHandleA(id, "control", CP_WINANSI), NULL));
    EXPECT_EQ((UINT)DMLERR_SYS_ERROR, DdeGetLastError(id));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    DdeUninitialize(id);
}

TEST(DdeConnections, PassOverTheFileOfAServerThatEnded)
{
    // A server that was killed left its socket file, with nobody listening.
    std::filesystem::create_directories(SessionFolder());
    const std::string stale = SessionFolder() + "/" + QvDdeServicePrefix("AcroViewR11") + "1-1";
    const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(stale.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, stale.c_str());
    ASSERT_EQ(0, ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ::close(socket);

    Client client;
    EXPECT_EQ(nullptr, client.Connect("AcroViewR11"));
    EXPECT_EQ((UINT)DMLERR_NO_CONV_ESTABLISHED, DdeGetLastError(client.Id()));
    EXPECT_FALSE(std::filesystem::exists(stale));
    Server server("AcroViewR11");
    EXPECT_NE(nullptr, client.Connect("AcroViewR11"));
}

// The server's answer to an execute against what the client sees.
struct ExecuteCase {
    const char* name;
    WORD answer;
    int delayMilliseconds;
    DWORD timeout;
    bool succeeds;
    UINT error;
};

class DdeExecute : public ::testing::TestWithParam<ExecuteCase> {};

TEST_P(DdeExecute, GivesTheServersAnswer)
{
    const ExecuteCase& c = GetParam();
    Server server("AcroViewR11");
    {
        std::lock_guard<std::mutex> guard(server.script.lock);
        server.script.answer = c.answer;
        server.script.delayMilliseconds = c.delayMilliseconds;
    }
    Client client;
    HCONV conversation = client.Connect("AcroViewR11");
    ASSERT_NE(nullptr, conversation);
    const std::string command = "[DocOpen(\"C:\\a.pdf\")]";
    DWORD result = 7;
    const HDDEDATA done = client.Execute(conversation, command, c.timeout, &result);
    EXPECT_EQ(c.succeeds, done != NULL);
    EXPECT_EQ(c.error, DdeGetLastError(client.Id()));
    EXPECT_EQ(c.succeeds ? DWORD(DDE_FACK) : 0u, result);
    {
        std::lock_guard<std::mutex> guard(server.script.lock);
        // The text arrives with its terminating zero.
        EXPECT_EQ((std::vector<std::string>{command + '\0'}), server.script.commands);
        // The conversation goes on; a late answer to the first is not taken
        // for the second's.
        server.script.answer = DDE_FACK;
        server.script.delayMilliseconds = 0;
    }
    EXPECT_NE(nullptr, client.Execute(conversation, "[DocClose(\"C:\\a.pdf\")]"));
    EXPECT_EQ((UINT)DMLERR_NO_ERROR, DdeGetLastError(client.Id()));
}

INSTANTIATE_TEST_SUITE_P(Answers, DdeExecute,
                         ::testing::Values(ExecuteCase{"Acknowledged", DDE_FACK, 0, 10000, true, DMLERR_NO_ERROR},
                                           ExecuteCase{"Busy", DDE_FBUSY, 0, 10000, false, DMLERR_BUSY},
                                           ExecuteCase{"Refused", DDE_FNOTPROCESSED, 0, 10000, false,
                                                       DMLERR_NOTPROCESSED},
                                           ExecuteCase{"TooLate", DDE_FACK, 500, 50, false, DMLERR_EXECACKTIMEOUT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DdeTransactions, TakeTheDataHandleWhateverTheOutcome)
{
    Server server("AcroViewR11");
    Client client;
    HCONV conversation = client.Connect("AcroViewR11");
    ASSERT_NE(nullptr, conversation);
    BYTE text[] = "[AppExit()]";
    HDDEDATA data = DdeCreateDataHandle(client.Id(), text, sizeof text, 0, NULL, 1, 0);
    EXPECT_EQ(nullptr, DdeClientTransaction((LPBYTE)data, DWORD(-1), conversation, NULL, 0, 0x20B0, 1000, NULL));
    EXPECT_EQ((UINT)DMLERR_INVALIDPARAMETER, DdeGetLastError(client.Id()));
    EXPECT_EQ(0u, DdeGetData(data, NULL, 0, 0));

    // Raw bytes, an asynchronous transaction, a handle used twice.
    EXPECT_NE(nullptr, DdeClientTransaction(text, sizeof text, conversation, NULL, 0, XTYP_EXECUTE, 10000, NULL));
    EXPECT_EQ(nullptr, DdeClientTransaction(text, sizeof text, conversation, NULL, 0, XTYP_EXECUTE, TIMEOUT_ASYNC,
                                            NULL));
    EXPECT_EQ((UINT)DMLERR_INVALIDPARAMETER, DdeGetLastError(client.Id()));
    data = DdeCreateDataHandle(client.Id(), text, sizeof text, 0, NULL, 1, 0);
    EXPECT_NE(nullptr, DdeClientTransaction((LPBYTE)data, DWORD(-1), conversation, NULL, 0, XTYP_EXECUTE, 10000, NULL));
    EXPECT_EQ(nullptr, DdeClientTransaction((LPBYTE)data, DWORD(-1), conversation, NULL, 0, XTYP_EXECUTE, 10000, NULL));
    EXPECT_EQ((UINT)DMLERR_INVALIDPARAMETER, DdeGetLastError(client.Id()));
    std::lock_guard<std::mutex> guard(server.script.lock);
    EXPECT_EQ(2u, server.script.commands.size());
}

TEST(DdeTransactions, TellAServerThatWentAwayFromOneThatDiedOnTheWay)
{
    Server server("AcroViewR11");
    Client client;
    HCONV conversation = client.Connect("AcroViewR11");
    ASSERT_NE(nullptr, conversation);
    {
        std::lock_guard<std::mutex> guard(server.script.lock);
        server.script.endDuringExecute = true;
    }
    EXPECT_EQ(nullptr, client.Execute(conversation, "[DocOpen(\"C:\\a.pdf\")]"));
    EXPECT_EQ((UINT)DMLERR_SERVER_DIED, DdeGetLastError(client.Id()));
    EXPECT_EQ(nullptr, client.Execute(conversation, "[DocOpen(\"C:\\a.pdf\")]"));
    EXPECT_EQ((UINT)DMLERR_NO_CONV_ESTABLISHED, DdeGetLastError(client.Id()));

    {
        std::lock_guard<std::mutex> guard(server.script.lock);
        server.script.endDuringExecute = false;
    }
    HCONV second = client.Connect("AcroViewR11");
    ASSERT_NE(nullptr, second);
    server.Stop();
    EXPECT_EQ(nullptr, client.Execute(second, "[DocOpen(\"C:\\a.pdf\")]"));
    EXPECT_EQ((UINT)DMLERR_NO_CONV_ESTABLISHED, DdeGetLastError(client.Id()));
    EXPECT_EQ(nullptr, client.Connect("AcroViewR11"));
    // The client's end of a conversation stays its own to close.
    EXPECT_TRUE(DdeDisconnect(second));
}

TEST(DdeTransactions, EndWithTheClientsInstance)
{
    Server server("AcroViewR11");
    DWORD id = NewInstance(APPCMD_CLIENTONLY);
    HCONV conversation = DdeConnect(id, DdeCreateStringHandleA(id, "AcroViewR11", CP_WINANSI),
                                    DdeCreateStringHandleA(id, "control", CP_WINANSI), NULL);
    ASSERT_NE(nullptr, conversation);
    ASSERT_TRUE(DdeUninitialize(id));
    EXPECT_FALSE(DdeDisconnect(conversation));
    BYTE text[] = "[AppExit()]";
    EXPECT_EQ(nullptr, DdeClientTransaction(text, sizeof text, conversation, NULL, 0, XTYP_EXECUTE, 1000, NULL));
}

TEST(DdeServers, CannotEndTheirInstanceFromTheirCallback)
{
    Server server("AcroViewR11");
    server.script.uninitializeOnConnect = true;
    Client client;
    EXPECT_NE(nullptr, client.Connect("AcroViewR11"));
    std::lock_guard<std::mutex> guard(server.script.lock);
    EXPECT_EQ((std::vector<BOOL>{FALSE}), server.script.uninitializeResults);
    EXPECT_EQ((std::vector<UINT>{DMLERR_REENTRANCY}), server.script.uninitializeErrors);
}

TEST(DdeServers, WithdrawTheirServices)
{
    Server server("AcroViewR11");
    Client client;
    HSZ other = DdeCreateStringHandleA(server.Id(), "AcroViewA11", CP_WINANSI);
    ASSERT_NE(nullptr, DdeNameService(server.Id(), other, NULL, DNS_REGISTER));
    EXPECT_NE(nullptr, DdeNameService(server.Id(), other, NULL, DNS_REGISTER));
    EXPECT_NE(nullptr, client.Connect("AcroViewA11"));
    ASSERT_NE(nullptr, DdeNameService(server.Id(), other, NULL, DNS_UNREGISTER));
    EXPECT_EQ(nullptr, client.Connect("AcroViewA11"));
    EXPECT_NE(nullptr, client.Connect("AcroViewR11"));
    ASSERT_NE(nullptr, DdeNameService(server.Id(), NULL, NULL, DNS_UNREGISTER));
    EXPECT_EQ(nullptr, client.Connect("AcroViewR11"));
    EXPECT_TRUE(std::filesystem::is_empty(SessionFolder()));
}

} // namespace
