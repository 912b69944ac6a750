/*
 * Tests CSockZClient over real sockets in protocol versions 1 and 2, checking both what goes out
 * and how replies are read. In most tests a fixture starts an answering thread on loopback and
 * connects a client to it; the test calls the client, then looks at its results and at the
 * requests the thread recorded. The thread records a request before it handles it, so a call that
 * waited for its reply can be checked at once. Refusals and canned answers are set from the test
 * thread under a shared lock, ahead of the call they affect. The last test has no answering side
 * and compares digests of the raw frames with a data file.
 */
#include <gtest/gtest.h>

#include <openssl/sha.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "SockZTestSupport.h"
#include "network/SockZClient.h"
#include "testing/MachineFolder.h"
#include "platform/win32/Machine.h"

namespace {

// One request as the answering side received it.
struct SockZRequest {
    int command;
    DWORD hflags;
    // Taken from the connection, not from the payload. In version 1 the prefixed commands carry
    // their options inside the payload, so the tests compare these two fields only from version 2
    // on.
    ULONGLONG opt1;
    ULONGLONG opt2;
    SockZBytes payload;   // decoded, option prefix included
};

// In version 1 these commands put two 8-byte options, 16 bytes in all, ahead of their payload.
// Handle also uses the set, less copy and move, to tell which requests name an open file in their
// first option.
const std::set<int> kSockZPrefixed = {SockzCmdFileClose,   SockzCmdFileRead,    SockzCmdFileWrite, SockzCmdFileGetSize,
                                      SockzCmdFileGetTime, SockzCmdFileSetTime, SockzCmdFileCopy,  SockzCmdFileMove};

// The answering side on loopback: a thread with the server end of one
// connection, keeping its files in a host folder and recording each request.
class SockZAnswerer
{
public:
    // Port 0 lets the system choose a free port, which GetSockName then reads back for Port(). The
    // thread starts last, when the listener is open and every member it uses has been constructed.
    explicit SockZAnswerer(int version) : m_version(version), m_connection(version)
    {
        CSockAddressList loopback("127.0.0.1");
        EXPECT_TRUE(m_listener.OpenListener(loopback, CSockPort(WORD(0))));
        CSockAddressList bound;
        EXPECT_TRUE(m_listener.GetSockName(bound, m_port));
        m_thread = std::thread([this] { Serve(); });
    }
    // The join has to come before the members go, since Serve uses them until it returns. Serve
    // waits in short steps and looks at m_stop between them, so the join also ends when no client
    // ever connected.
    ~SockZAnswerer()
    {
        m_stop = true;
        m_thread.join();
    }

    CString Port() const
    {
        CString text;
        text.Format("%u", (unsigned)m_port);
        return text;
    }
    std::string Path(const std::string& name) const { return m_files.File(name); }
    // Returns a copy, so the caller can walk it while the thread goes on recording. File writes
    // get no reply; they are certain to be in the list once a later request on the same connection
    // has been answered.
    std::vector<SockZRequest> Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    // The command is answered with command 0 and this text.
    void Refuse(int command)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_refused.insert(command);
    }
    // The reply to the command carries these bytes instead.
    void Answer(int command, const SockZBytes& data)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_answers[command] = data;
    }

private:
    void Serve()
    {
        // Accept when the client has come, or give up when the test ends first.
        while (!m_stop && !m_listener.IsReadable(0, 100000)) {
        }
        if (m_stop || !m_listener.Accept(m_connection, "answerer"))
            return;
        while (!m_stop) {
            BOOL closed = FALSE;
            if (!m_connection.WaitReceive(0, 100, closed)) {
                // A timeout is told from a real error by its text alone, so this string must match
                // the one CSockZ sets; otherwise an idle wait would count as a test failure and
                // end the thread.
                if (m_connection.GetErrorText() == "wait for receive timed out")
                    continue;
                ADD_FAILURE() << "answerer: " << m_connection.GetErrorText().GetString();
                return;
            }
            if (closed)
                return;
            SockZRequest request{m_connection.GetReceivedHeader().command, m_connection.GetReceivedHeader().hflags,
                                 m_connection.GetOption1(), m_connection.GetOption2(), {}};
            // The buffer is made as large as a frame can be, then cut to the length RecvFrame
            // returns, so that the recorded payload has exactly the size that was received.
            request.payload.resize(CSockZ::GetMaxFrameSize());
            int command = 0;
            request.payload.resize(
                m_connection.RecvFrame(command, request.payload.data(), (DWORD)request.payload.size()));
            {
                // The lock covers the recording only. Handle takes the same non-recursive mutex,
                // so calling it from inside this block would deadlock.
                std::lock_guard<std::mutex> guard(m_lock);
                m_requests.push_back(request);
            }
            Handle(request);
        }
    }

    // Version 2 carries opt1 through SetOptions alone. In version 1 a non-zero opt1 on an OK or KO
    // reply also goes ahead of the data as 16 bytes, the second eight zero: a successful open
    // there is a payload of just those 16 bytes. With opt1 at 0 no prefix is added.
    void Reply(int command, const SockZBytes& data, ULONGLONG opt1 = 0)
    {
        SockZBytes payload;
        if (m_version < 2 && (command == SockzCmdOK || command == SockzCmdKO) && opt1 != 0) {
            payload.assign((const BYTE*)&opt1, (const BYTE*)&opt1 + 8);
            payload.resize(16, 0);
        }
        payload.insert(payload.end(), data.begin(), data.end());
        m_connection.SetOptions(opt1, 0);
        EXPECT_TRUE(m_connection.SendFrame(command, payload.data(), (DWORD)payload.size(), NULL, FALSE, TRUE));
    }
    void ReplyText(int command, const std::string& text)
    {
        // The terminating NUL is sent too, so an empty text is a payload of one byte.
        Reply(command, SockZBytes(text.c_str(), text.c_str() + text.size() + 1));
    }

    // Works in a fixed order: unpack the options, then refusals, canned answers, requests for
    // files that are not open, and last the command itself. A FileWrite stays without reply when
    // refused, when its file is unknown and when it is carried out; a reply there would be waiting
    // on the connection when the client reads the answer to its next request.
    void Handle(const SockZRequest& request)
    {
        ULONGLONG opt1 = request.opt1, opt2 = request.opt2;
        SockZBytes body = request.payload;
        // Moves the version 1 options out of the body, so that the code below sees the same opt1,
        // opt2 and body in both versions. The recorded request keeps its prefix, as this works on
        // a copy.
        if (m_version < 2 && kSockZPrefixed.count(request.command)) {
            memcpy(&opt1, body.data(), 8);
            memcpy(&opt2, body.data() + 8, 8);
            body.erase(body.begin(), body.begin() + 16);
        }
        // Ends at the first NUL, or takes the whole body when there is none.
        const std::string text(body.begin(), std::find(body.begin(), body.end(), 0));
        bool refused;
        SockZBytes answer;
        bool answered;
        {
            // The settings are copied out so that no reply is sent while the lock is held.
            std::lock_guard<std::mutex> guard(m_lock);
            refused = m_refused.count(request.command) > 0;
            answered = m_answers.count(request.command) > 0;
            if (answered)
                answer = m_answers[request.command];
        }
        if (refused) {
            if (request.command == SockzCmdFileOpen) {
                // A failed open has its reason after 16 bytes in both versions. Reply adds no
                // prefix when opt1 is 0, so the zeros are put in here.
                SockZBytes reply(16, 0);
                const std::string reason = "no such remote file";
                reply.insert(reply.end(), reason.begin(), reason.end() + 1);
                Reply(SockzCmdKO, reply);
            } else if (request.command != SockzCmdFileWrite) {
                ReplyText(SockzCmdKO, "refused by the test peer");
            }
            return;
        }
        if (answered) {
            Reply(SockzCmdOK, answer);
            return;
        }
        // For copy and move opt1 is a flag and not a file ident: FileMove with flags 5 must not be
        // looked up as file 5.
        const bool fileRequest = kSockZPrefixed.count(request.command) && request.command != SockzCmdFileCopy &&
                                 request.command != SockzCmdFileMove;
        if (fileRequest && !m_open.count(opt1)) {
            // Closing or stamping a file it never opened is acknowledged, so
            // each request can be looked at on its own.
            if (request.command == SockzCmdFileClose || request.command == SockzCmdFileSetTime)
                ReplyText(SockzCmdOK, "");
            else if (request.command != SockzCmdFileWrite)
                ReplyText(SockzCmdKO, "unknown file");
            return;
        }
        switch (request.command) {
        case SockzCmdGetVersion: ReplyText(SockzCmdOK, "SockZ test peer"); return;
        // Five bytes: 7 as a little-endian DWORD and one byte more. That suits GetCapabitlity,
        // which must give 7, and is longer than the 3-byte buffer of the GetCapabilitiesData case.
        case SockzCmdGetCapabilities: Reply(SockzCmdOK, {7, 0, 0, 0, 9}); return;
        case SockzCmdDirectoryExists: Reply(SockzCmdOK, {}, 1); return;
        case SockzCmdFileOpen: {
            // The text is name, bar, decimal flags: "written.bin|4097" gives "written.bin" and
            // 4097. Any flags other than SockZOpenRead open the file for writing and empty it.
            const std::string name = text.substr(0, text.find('|'));
            const int flags = atoi(text.substr(text.find('|') + 1).c_str());
            std::FILE* file = std::fopen(Path(name).c_str(), flags == SockZOpenRead ? "rb" : "wb");
            if (!file) {
                SockZBytes reply(16, 0);
                const std::string reason = "cannot open " + name;
                reply.insert(reply.end(), reason.begin(), reason.end() + 1);
                Reply(SockzCmdKO, reply);
                return;
            }
            // The first file opened gets 0xF11E000000000001, the value the FileOpen case expects.
            // The upper half is set, so an ident cut to 32 bits on its way would not match.
            const ULONGLONG ident = 0xF11E000000000000ull + ++m_lastIdent;
            m_open[ident] = {file, Path(name)};
            Reply(SockzCmdOK, {}, ident);
            return;
        }
        case SockzCmdFileWrite:
            std::fwrite(body.data(), 1, body.size(), m_open.at(opt1).file);
            return;
        case SockzCmdFileRead: {
            // opt2 is the number of bytes asked for. The reply is shortened to what was read, so
            // at the end of the file it is an OK without data.
            SockZBytes data(opt2);
            data.resize(std::fread(data.data(), 1, data.size(), m_open.at(opt1).file));
            Reply(SockzCmdOK, data);
            return;
        }
        case SockzCmdFileGetTime: {
            struct stat status {};
            stat(m_open.at(opt1).path.c_str(), &status);
            // The modification time fills all three places. SYSTEMTIME holds milliseconds, so
            // anything finer is lost on the way to the client.
            SYSTEMTIME times[3];
            FILETIME modified = QvFileTimeFromTimespec(status.st_mtim);
            for (SYSTEMTIME& time : times)
                FileTimeToSystemTime(&modified, &time);
            Reply(SockzCmdOK, SockZBytes((const BYTE*)times, (const BYTE*)times + sizeof times));
            return;
        }
        case SockzCmdFileSetTime: {
            // Of the three times only the last, the write time, is kept. It is put on the file at
            // close, because data written or flushed after this point would change the
            // modification time again.
            SYSTEMTIME times[3];
            memcpy(times, body.data(), sizeof times);
            FILETIME lastWrite;
            SystemTimeToFileTime(&times[2], &lastWrite);
            std::fflush(m_open.at(opt1).file);
            m_setTimes[m_open.at(opt1).path] = lastWrite;
            ReplyText(SockzCmdOK, "");
            return;
        }
        case SockzCmdFileClose: {
            auto found = m_open.find(opt1);
            std::fclose(found->second.file);
            // The time is set after fclose, when nothing more can be written through the stream.
            // The entry stays in the map, so a later close of the same path, even after reading,
            // sets the same time again.
            auto time = m_setTimes.find(found->second.path);
            if (time != m_setTimes.end()) {
                struct timespec times[2] = {QvTimespecFromFileTime(time->second), QvTimespecFromFileTime(time->second)};
                utimensat(AT_FDCWD, found->second.path.c_str(), times, 0);
            }
            m_open.erase(found);
            ReplyText(SockzCmdOK, "");
            return;
        }
        // The remaining commands are acknowledged without being carried out; the tests look at
        // what was sent, not at an effect in the folder.
        default: ReplyText(SockzCmdOK, ""); return;
        }
    }

    struct OpenFile {
        std::FILE* file;
        // Kept beside the stream because reading and setting the file's time go by path.
        std::string path;
    };

    int m_version;
    CSock m_listener;
    WORD m_port = 0;
    CSockZ m_connection;
    HostTempDir m_files;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // Guards m_requests, m_refused and m_answers, which the test thread and the serving thread
    // share. m_open, m_setTimes and m_lastIdent are used by the serving thread alone and need no
    // lock.
    std::mutex m_lock;
    std::vector<SockZRequest> m_requests;
    std::set<int> m_refused;
    std::map<int, SockZBytes> m_answers;
    std::map<ULONGLONG, OpenFile> m_open;
    std::map<std::string, FILETIME> m_setTimes;
    ULONGLONG m_lastIdent = 0;
};

// A client connected to a fresh answering side of the version.
class SockZClientFixture
{
public:
    explicit SockZClientFixture(int version) : answerer(version), client(version)
    {
        EXPECT_TRUE(client.Connect("127.0.0.1", answerer.Port()));
    }
    // Closing the client first lets Serve see the end of the connection and return, before the
    // answerer's destructor joins the thread.
    ~SockZClientFixture() { client.Close(); }

    // Declared ahead of the client, so it is constructed first and destroyed last; the listener is
    // open before Connect asks for its port.
    SockZAnswerer answerer;
    CSockZClient client;
};

// Request texts travel with their terminating NUL, so "a.txt" is six bytes.
SockZBytes SockZText(const std::string& text)
{
    return SockZBytes(text.c_str(), text.c_str() + text.size() + 1);
}

// A request, what it sends, and where its options travel.
struct SockZRequestCase {
    const char* name;
    std::function<BOOL(CSockZClient&)> call;
    // Written as a plain number in the table, not as a SockzCmd constant, so that a changed
    // constant fails the test.
    int command;
    SockZBytes payload;     // without the option prefix
    // When false, opt1 and opt2 are not compared. DirectoryExists sets it with both at 0, which
    // checks that version 2 sends zeros.
    bool options;           // sends options of its own
    bool prefixed;          // in version 1 they precede the payload
    ULONGLONG opt1;
    ULONGLONG opt2;
};

// 14 March of the year, 10:20:30. The third field is the day of the week, which
// SystemTimeToFileTime ignores.
FILETIME SockZFileTime(WORD year)
{
    SYSTEMTIME time{year, 3, 0, 14, 10, 20, 30, 0};
    FILETIME file;
    SystemTimeToFileTime(&time, &file);
    return file;
}

// Three equal SYSTEMTIMEs, 48 bytes. The day of the week stays 0, Sunday, which is right for 14
// March 2021, the year used in the table. Converting a FILETIME back fills in the real weekday, so
// for a year in which that date is no Sunday this block would differ from a converted one.
SockZBytes SockZTimeBlock(WORD year)
{
    SYSTEMTIME time{year, 3, 0, 14, 10, 20, 30, 0};
    SockZBytes block;
    for (int i = 0; i < 3; ++i)
        block.insert(block.end(), (const BYTE*)&time, (const BYTE*)&time + sizeof time);
    return block;
}

const std::vector<SockZRequestCase>& SockZRequestCases()
{
    // A local static is built on first use, so the table is ready when INSTANTIATE_TEST_SUITE_P
    // asks for its size during static initialization.
    static const std::vector<SockZRequestCase> cases = {
        {"DirectoryCreate", [](CSockZClient& c) { return c.DirectoryCreate("C:\\Work\\New"); }, 200,
         SockZText("C:\\Work\\New"), false, false, 0, 0},
        {"DirectoryDelete", [](CSockZClient& c) { return c.DirectoryDelete("C:\\Old"); }, 202, SockZText("C:\\Old"),
         false, false, 0, 0},
        {"DirectoryMove", [](CSockZClient& c) { return c.DirectoryMove("C:\\A", "D:\\B"); }, 201,
         SockZText("C:\\A|D:\\B"), false, false, 0, 0},
        {"DirectoryExists",
         [](CSockZClient& c) {
             int exists = 0;
             return c.DirectoryExists("C:\\Work", exists) && exists == 1;
         },
         209, SockZText("C:\\Work"), true, false, 0, 0},
        {"ExecuteProgram", [](CSockZClient& c) { return c.ExecuteProgram("setup.exe", "C:\\Temp", 1, 3); }, 50,
         SockZText("setup.exe|C:\\Temp|1|3"), false, false, 0, 0},
        {"FileOpen",
         [](CSockZClient& c) {
             ULONGLONG ident = 0;
             return c.FileOpen("written.bin", SockZOpenCreateWrite, ident) && ident == 0xF11E000000000001ull;
         },
         101, SockZText("written.bin|4097"), true, false, 0, 0},
        {"FileClose", [](CSockZClient& c) { return c.FileClose(0x0102030405060708ull); }, 102, {}, true, true,
         0x0102030405060708ull, 0},
        {"FileSetTime",
         [](CSockZClient& c) {
             // File 0x42 was never opened; the answerer acknowledges it all the same. The three
             // times are equal, so this case does not show whether their order is right.
             FILETIME t = SockZFileTime(2021);
             return c.FileSetTime(0x42, t, t, t);
         },
         109, SockZTimeBlock(2021), true, true, 0x42, 0},
        {"FileCopy", [](CSockZClient& c) { return c.FileCopy("a.txt", "b.txt", TRUE); }, 123, SockZText("a.txt|b.txt"),
         true, true, 1, 0},
        {"FileMove", [](CSockZClient& c) { return c.FileMove("a.txt", "c.txt", 5); }, 121, SockZText("a.txt|c.txt"),
         true, true, 5, 0},
        {"FileDelete", [](CSockZClient& c) { return c.FileDelete("a.txt"); }, 122, SockZText("a.txt"), false, false,
         0, 0},
        {"GetVersion",
         [](CSockZClient& c) {
             CString version;
             return c.GetVersion(version) && version == "SockZ test peer";
         },
         7, {}, false, false, 0, 0},
        {"GetCapabitlity",
         [](CSockZClient& c) {
             DWORD capabilities = 0;
             return c.GetCapabitlity(capabilities) && capabilities == 7;
         },
         8, {}, false, false, 0, 0},
        {"GetCapabilitiesData",
         [](CSockZClient& c) {
             BYTE data[3];
             // Goes in as the room in the buffer and must come out as the bytes stored: 3 of the 5
             // that the peer sends.
             DWORD size = sizeof data;
             return c.GetCapabilitiesData(data, size) && size == 3 && data[0] == 7;
         },
         8, {}, false, false, 0, 0},
    };
    return cases;
}

// The parameters are the protocol version and an index into SockZRequestCases().
class SockZClientRequest : public ::testing::TestWithParam<std::tuple<int, size_t>> {};

TEST_P(SockZClientRequest, SendsTheExactPayloadAndReadsTheReply)
{
    const int version = std::get<0>(GetParam());
    const SockZRequestCase& c = SockZRequestCases()[std::get<1>(GetParam())];
    SockZClientFixture fixture(version);
    ASSERT_TRUE(c.call(fixture.client)) << c.name << ": " << fixture.client.GetErrorText().GetString();
    std::vector<SockZRequest> requests = fixture.answerer.Requests();
    ASSERT_EQ(1u, requests.size()) << c.name;
    const SockZRequest& request = requests[0];
    EXPECT_EQ(c.command, request.command) << c.name;
    // Exact equality: enciphered and nothing else, so a compressed request would fail here.
    EXPECT_EQ(SOCKZ_FLAG_ENCIPHERED, request.hflags) << c.name;
    SockZBytes expected = c.payload;
    // Builds the version 1 form. FileCopy with TRUE becomes 16 bytes holding 1 and 0, then
    // "a.txt|b.txt" with its NUL, 28 bytes in all.
    if (version < 2 && c.prefixed) {
        SockZBytes prefix(16);
        memcpy(prefix.data(), &c.opt1, 8);
        memcpy(prefix.data() + 8, &c.opt2, 8);
        expected.insert(expected.begin(), prefix.begin(), prefix.end());
    }
    EXPECT_EQ(expected, request.payload) << c.name;
    if (version >= 2 && c.options) {
        EXPECT_EQ(c.opt1, request.opt1) << c.name;
        EXPECT_EQ(c.opt2, request.opt2) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SockZClientRequest,
                         ::testing::Combine(::testing::Values(1, 2),
                                            ::testing::Range<size_t>(0, SockZRequestCases().size())),
                         [](const ::testing::TestParamInfo<std::tuple<int, size_t>>& info) {
                             // Gives names such as FileOpenV2. The version is part of the name
                             // because each case runs once for each version and test names must be
                             // unique.
                             return std::string(SockZRequestCases()[std::get<1>(info.param)].name) + "V" +
                                    std::to_string(std::get<0>(info.param));
                         });

// Requests whose text would not reach the peer as given go nowhere.
struct SockZRefusalCase {
    const char* name;
    std::function<BOOL(CSockZClient&)> call;
    const char* error;
};

class SockZClientRefusal : public ::testing::TestWithParam<SockZRefusalCase> {};

// The GetVersion call afterwards has two uses: it shows that the connection still works, and, as
// requests arrive in order, anything the refused call had sent would be recorded ahead of it.
TEST_P(SockZClientRefusal, IsRefusedBeforeAnythingIsSent)
{
    const SockZRefusalCase& c = GetParam();
    SockZClientFixture fixture(2);
    EXPECT_FALSE(c.call(fixture.client));
    EXPECT_STREQ(c.error, fixture.client.GetErrorText());
    CString version;
    ASSERT_TRUE(fixture.client.GetVersion(version));
    std::vector<SockZRequest> requests = fixture.answerer.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(SockzCmdGetVersion, requests[0].command);
}

// One character more than a path may have.
const std::string kSockZLongPath(261, 'p');

// The limits apply to the path and to the joined text. A path of 258 passes by itself, but "|64"
// makes the open text 261, over 260. Two names of 270 and the bar make 541, over 540, and that is
// the error expected although each name is over 260 too. The NUL case passes its length of 6
// explicitly, as a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(Cases, SockZClientRefusal, ::testing::Values(
    SockZRefusalCase{"BarInPath", [](CSockZClient& c) { return c.DirectoryCreate("C:\\a|b"); },
                     "request field holds '|' or NUL"},
    SockZRefusalCase{"NulInPath", [](CSockZClient& c) { return c.FileDelete(CString("C:\\a\0b", 6)); },
                     "request field holds '|' or NUL"},
    SockZRefusalCase{"BarInJoinedPart", [](CSockZClient& c) { return c.FileCopy("a|b", "c", FALSE); },
                     "request field holds '|' or NUL"},
    SockZRefusalCase{"BarInProgram", [](CSockZClient& c) { return c.ExecuteProgram("x.exe", "C:\\|", 0, 0); },
                     "request field holds '|' or NUL"},
    SockZRefusalCase{"PathOverLimit", [](CSockZClient& c) { return c.FileDelete(kSockZLongPath.c_str()); },
                     "path too long (261 > 260 characters)"},
    SockZRefusalCase{"OpenTextOverLimit",
                     [](CSockZClient& c) {
                         ULONGLONG ident;
                         return c.FileOpen(std::string(258, 'p').c_str(), SockZOpenRead, ident);
                     },
                     "request text too long (261 > 260 characters)"},
    SockZRefusalCase{"JoinedOverLimit",
                     [](CSockZClient& c) { return c.DirectoryMove(std::string(270, 's').c_str(), std::string(270, 't').c_str()); },
                     "request text too long (541 > 540 characters)"}));

TEST(SockZClientLimits, PathsAtTheLimitGoOutWhole)
{
    SockZClientFixture fixture(2);
    const std::string path(260, 'q');
    EXPECT_TRUE(fixture.client.FileDelete(path.c_str())) << fixture.client.GetErrorText().GetString();
    ULONGLONG ident;
    const std::string openPath(255, 'r');   // with "|64" exactly 258
    // The folder is new, so opening for reading fails. The peer's reason repeats the name it was
    // given, which checks the long text in both directions.
    EXPECT_FALSE(fixture.client.FileOpen(openPath.c_str(), SockZOpenRead, ident));   // no such file
    std::vector<SockZRequest> requests = fixture.answerer.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(SockZText(path), requests[0].payload);
    EXPECT_EQ(SockZText(openPath + "|64"), requests[1].payload);
    EXPECT_EQ("cannot open " + openPath, std::string(fixture.client.GetErrorText()));
}

TEST(SockZClientReplies, FailuresCarryThePeersWords)
{
    SockZClientFixture fixture(2);
    fixture.answerer.Refuse(SockzCmdDirectoryExists);
    int exists = -1;
    EXPECT_FALSE(fixture.client.DirectoryExists("C:\\Work", exists));
    EXPECT_STREQ("Ack KO (refused by the test peer)", fixture.client.GetErrorText());

    // The reason for a failed open comes through bare, while the other refused commands here wrap
    // it as "Ack KO (...)".
    fixture.answerer.Refuse(SockzCmdFileOpen);
    ULONGLONG ident = 0;
    EXPECT_FALSE(fixture.client.FileOpen("x.bin", SockZOpenRead, ident));
    EXPECT_STREQ("no such remote file", fixture.client.GetErrorText());

    // One byte short of the eight a size takes. The client must refuse it and name both lengths,
    // and the connection must stay usable for the next call.
    fixture.answerer.Answer(SockzCmdFileGetSize, {1, 2, 3, 4, 5, 6, 7});
    DWORD low = 0, high = 0;
    EXPECT_FALSE(fixture.client.FileGetSize(1, low, high));
    EXPECT_EQ("[" + std::to_string(fixture.client.GetConnectionId()) +
                  "] Getting file size error, bad buffer length (7!=8)",
              std::string(fixture.client.GetErrorText()));
    // Two little-endian DWORDs, the low one first: 1, 2, 3, 4 give 0x04030201 and 5, 0, 0, 0 give
    // 5.
    fixture.answerer.Answer(SockzCmdFileGetSize, {1, 2, 3, 4, 5, 0, 0, 0});
    EXPECT_TRUE(fixture.client.FileGetSize(1, low, high));
    EXPECT_EQ(0x04030201u, low);
    EXPECT_EQ(5u, high);

    fixture.answerer.Refuse(SockzCmdFileDelete);
    EXPECT_FALSE(fixture.client.FileDelete("a.txt"));
    EXPECT_STREQ("Ack KO (refused by the test peer)", fixture.client.GetErrorText());
}

TEST(SockZClientConnect, TakesAConnectionIdEvenWhenItFails)
{
    ASSERT_TRUE(CSock::StartupWinsock());
    WORD closedPort = 0;
    {
        // Takes a free port from the system and gives it up when the scope ends, which leaves a
        // port number with nobody listening, so both connects below fail.
        CSock listener;
        ASSERT_TRUE(listener.OpenListener(CSockAddressList("127.0.0.1"), CSockPort(WORD(0))));
        CSockAddressList bound;
        ASSERT_TRUE(listener.GetSockName(bound, closedPort));
    }
    CString port;
    port.Format("%u", (unsigned)closedPort);
    CSockZClient first;
    EXPECT_FALSE(first.Connect("127.0.0.1", port));
    CSockZClient second;
    EXPECT_FALSE(second.Connect("127.0.0.1", port));
    EXPECT_NE(0xFFFFFFFFu, first.GetConnectionId());
    // Each attempt must use up exactly one id, so no other client may connect between these two.
    EXPECT_EQ(first.GetConnectionId() + 1, second.GetConnectionId());
}

class SockZClientCopy : public ::testing::TestWithParam<int> {};

// A file of two and a half frames goes out and comes back byte for byte,
// in whole frames and a half, with its time.
TEST_P(SockZClientCopy, PutAndGetRoundTripAFileOfTwoAndAHalfFrames)
{
    const int version = GetParam();
    MachineFolder machine;
    const DWORD frame = CSockZ::GetMaxFrameSize();
    const SockZBytes data = SockZPattern(frame * 5 / 2, 11);
    SockZWriteFile(machine.Host("C:\\original.bin"), data);
    // A time years in the past cannot be mistaken for the time at which a copy was written.
    FILETIME stamp = SockZFileTime(2019);
    struct timespec times[2] = {QvTimespecFromFileTime(stamp), QvTimespecFromFileTime(stamp)};
    ASSERT_EQ(0, utimensat(AT_FDCWD, machine.Host("C:\\original.bin").c_str(), times, 0));

    SockZClientFixture fixture(version);
    DWORD dataBytes = 0, wireBytes = 0;
    ASSERT_TRUE(fixture.client.PutFile("C:\\original.bin", "remote.bin", dataBytes, wireBytes))
        << fixture.client.GetErrorText().GetString();
    EXPECT_EQ(data.size(), dataBytes);
    std::vector<size_t> writes;
    // PutFile ends with requests that are answered, so all its writes have been recorded by now.
    for (const SockZRequest& request : fixture.answerer.Requests())
        if (request.command == SockzCmdFileWrite) {
            EXPECT_EQ(SOCKZ_FLAG_COMPRESSED | SOCKZ_FLAG_ENCIPHERED, request.hflags);
            writes.push_back(request.payload.size());
        }
    // In version 1 the option prefix takes 16 bytes of every frame, which leaves that much less
    // for file data.
    const size_t chunk = version >= 2 ? frame : frame - 16;
    const size_t prefix = version >= 2 ? 0 : 16;
    // Two full frames come first in both versions. Version 2 then has half a frame left. In
    // version 1 the two frames carried 32 bytes less data, so the last write holds half a frame
    // plus 32, and 16 more for its prefix.
    std::vector<size_t> expected = {chunk + prefix, chunk + prefix};
    for (size_t left = data.size() - 2 * chunk; left > 0; left -= std::min(left, chunk))
        expected.push_back(std::min(left, chunk) + prefix);
    EXPECT_EQ(expected, writes);

    dataBytes = wireBytes = 0;
    ASSERT_TRUE(fixture.client.GetFile("remote.bin", "C:\\copy.bin", dataBytes, wireBytes))
        << fixture.client.GetErrorText().GetString();
    EXPECT_EQ(data.size(), dataBytes);
    EXPECT_EQ(0, SockZRunTool({"/usr/bin/cmp", machine.Host("C:\\original.bin"), machine.Host("C:\\copy.bin")}));
    struct stat status {};
    ASSERT_EQ(0, stat(machine.Host("C:\\copy.bin").c_str(), &status));
    // Whole seconds only. The time has gone to the peer with PutFile and come back with GetFile,
    // so both directions must keep it.
    EXPECT_EQ(times[1].tv_sec, status.st_mtim.tv_sec);
}

INSTANTIATE_TEST_SUITE_P(Versions, SockZClientCopy, ::testing::Values(1, 2));

TEST(SockZClientCopyEmpty, AnEmptyFileSendsNoDataButItsTimes)
{
    MachineFolder machine;
    SockZWriteFile(machine.Host("C:\\empty.bin"), {});
    SockZClientFixture fixture(2);
    // Start at 1 so that the zeros expected below must have been written by PutFile.
    DWORD dataBytes = 1, wireBytes = 1;
    ASSERT_TRUE(fixture.client.PutFile("C:\\empty.bin", "empty.bin", dataBytes, wireBytes));
    EXPECT_EQ(0u, dataBytes);
    EXPECT_EQ(0u, wireBytes);
    std::vector<int> commands;
    for (const SockZRequest& request : fixture.answerer.Requests())
        commands.push_back(request.command);
    EXPECT_EQ((std::vector<int>{SockzCmdFileOpen, SockzCmdFileSetTime, SockzCmdFileClose}), commands);
    ASSERT_TRUE(fixture.client.GetFile("empty.bin", "C:\\empty-copy.bin", dataBytes, wireBytes));
    EXPECT_TRUE(SockZReadFile(machine.Host("C:\\empty-copy.bin")).empty());
}

// A copy that fails leaves the local file as it was, and nothing beside it.
class SockZClientGetFails : public ::testing::TestWithParam<int> {};

// The parameter is the one step of GetFile that the peer refuses. Even the close, which comes when
// the data has already been read, must leave the old content in place.
TEST_P(SockZClientGetFails, KeepsTheExistingLocalFile)
{
    const int refused = GetParam();
    MachineFolder machine;
    const SockZBytes precious = SockZText("precious");
    SockZWriteFile(machine.Host("C:\\keep.bin"), precious);
    SockZClientFixture fixture(2);
    // Put straight into the answerer's folder, so no upload is needed and the refused command
    // affects GetFile alone.
    SockZWriteFile(fixture.answerer.Path("remote.bin"), SockZPattern(5000));
    fixture.answerer.Refuse(refused);
    DWORD dataBytes = 0, wireBytes = 0;
    EXPECT_FALSE(fixture.client.GetFile("remote.bin", "C:\\keep.bin", dataBytes, wireBytes));
    EXPECT_EQ(precious, SockZReadFile(machine.Host("C:\\keep.bin")));
    // The dot after the name matters: "keep.bin" itself does not match, while a leftover such as
    // "keep.bin.x" does.
    for (const auto& entry : std::filesystem::directory_iterator(machine.Host("C:\\")))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("keep.bin.")) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Steps, SockZClientGetFails,
                         ::testing::Values(SockzCmdFileOpen, SockzCmdFileRead, SockzCmdFileGetTime, SockzCmdFileClose));

} // namespace

// The frames of the file writes as the wire carries them, for both versions,
// without and with compression, a long chunk and then a short one through
// the same buffers: byte for byte those of the fixture, their sequence
// numbers apart, which go on by one from frame to frame.
TEST(SockZClientWire, FileWriteFramesMatchTheFixture)
{
    MachineFolder machine;
    std::ifstream fixture(NetworkTestData("sockz-filewrite-frames.txt"));
    ASSERT_TRUE(fixture.good());
    std::string line;
    std::vector<std::string> expected;
    while (std::getline(fixture, line))
        if (!line.empty() && line[0] != '#')
            expected.push_back(line);
    // One line for each frame, in the order of the loops: version, compression, size. The data
    // file must list its eight lines in that order.
    std::vector<std::string> sent;
    DWORD lastSequence = 0;
    for (int version : {1, 2})
        for (int compress : {0, 1}) {
            int fds[2];
            // The test reads the far end itself, in the same thread as the write. FileWrite waits
            // for no reply, but the whole frame has to fit into the socket buffer, as nobody reads
            // until it returns.
            ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
            CSockZClient client(version);
            ASSERT_TRUE(client.Attach((SOCKET)fds[0]));
            client.SetConnectionId(0x0A0B0C0D);
            client.SetNoCompression(compress ? 0 : 1);
            // Both sizes go through one client, so bytes left over from the 30000 would change the
            // digest of the 17.
            for (size_t size : {size_t(30000), size_t(17)}) {
                const SockZBytes data = SockZPattern(size, unsigned(size));
                DWORD wire = 0;
                ASSERT_TRUE(client.FileWrite(0x1122334455667788ull, data.data(), (DWORD)size, wire));
                SockZBytes frame(wire);
                size_t have = 0;
                while (have < wire) {
                    // A stream socket may hand over part of the frame, so reading goes on until
                    // all the bytes FileWrite reported are there.
                    const ssize_t n = ::recv(fds[1], frame.data() + have, wire - have, 0);
                    ASSERT_GT(n, 0);
                    have += size_t(n);
                }
                DWORD sequence = 0;
                memcpy(&sequence, frame.data() + 4, 4);
                // The check runs on across the change of client, so the numbering must be shared
                // by all clients in the process, and nothing else may send a frame meanwhile.
                if (!sent.empty()) {
                    EXPECT_EQ(lastSequence + 1, sequence);
                }
                lastSequence = sequence;
                // The sequence number depends on how many frames the process has sent before, so
                // its four bytes are zeroed ahead of the digest.
                memset(frame.data() + 4, 0, 4);
                unsigned char digest[SHA256_DIGEST_LENGTH];
                SHA256(frame.data(), frame.size(), digest);
                std::ostringstream text;
                text << version << ' ' << compress << ' ' << size << ' ' << wire << ' ';
                for (unsigned char b : digest)
                    text << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
                sent.push_back(text.str());
            }
            ::close(fds[1]);
        }
    EXPECT_EQ(expected, sent);
}
