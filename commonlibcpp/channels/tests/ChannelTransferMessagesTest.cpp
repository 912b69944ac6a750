// The messages of the file transfers, byte for byte, as a client on the
// workstation receives them: the sequence a PutFile and a GetFile send for
// files of no bytes, of whole payloads and of a short last one, against
// frames this test encodes by hand, and the bytes GetFile writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChannelTestSupport.h"
#include "channels/IndWtsCtxApiQorVChan.h"
#include "channels/IndWtsCtxApiQuorvane.h"
#include "platform/wts/ChannelPeer.h"

namespace {

// The request codes as the workstation's client knows them.
enum EWireCode : unsigned {
    Create = 10,
    Open = 11,
    Close = 12,
    Write = 13,
    Read = 14,
    SetTime = 17,
    GetTime = 18,
    GetSize = 19,
    Exists = 20,
};

void Put16(std::string& out, unsigned value, bool bigEndian)
{
    const char high = char(value >> 8), low = char(value);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

// A header of four big-endian words (marker, answer wanted, code, payload
// length) and the payload.
std::string Frame(unsigned marker, bool wantAck, unsigned code, const std::string& payload = "")
{
    std::string frame;
    Put16(frame, marker, true);
    Put16(frame, wantAck ? 1 : 0, true);
    Put16(frame, code, true);
    Put16(frame, unsigned(payload.size()), true);
    return frame + payload;
}

std::string Le32(unsigned value)
{
    std::string out;
    Put16(out, value & 0xFFFF, false);
    Put16(out, value >> 16, false);
    return out;
}

// A time record: year, month, day of the week, day, hour, minute, second
// and millisecond, little-endian words.
std::string TimeRecord(std::vector<unsigned> fields)
{
    std::string out;
    for (unsigned field : fields)
        Put16(out, field, false);
    return out;
}

// The times the test gives the source file, and what they are on the wire.
const timespec AccessTime = {1709214330, 250000000};  // 2024-02-29 13:45:30.250, a Thursday
const timespec WriteTime = {1699168089, 500000000};   // 2023-11-05 07:08:09.500, a Sunday
const std::string AccessRecord = TimeRecord({2024, 2, 4, 29, 13, 45, 30, 250});
const std::string WriteRecord = TimeRecord({2023, 11, 0, 5, 7, 8, 9, 500});

// The workstation's end of the channel, served by the test: it keeps every
// message as it came and answers those that want an answer, reads from the
// bytes it serves.
class CRecordingClient
{
public:
    CRecordingClient(const char* channel, unsigned marker, std::string served)
        : m_listener(QvChannelListen(TestSession, channel)), m_marker(marker), m_served(std::move(served))
    {
        if (m_listener)
            m_thread = std::thread([this] { Serve(); });
    }
    ~CRecordingClient()
    {
        Messages();
        if (m_listener)
            QvChannelClose(m_listener);
    }
    bool Listening() const { return m_listener != nullptr; }
    // Every message, once the server's end has closed.
    const std::vector<std::string>& Messages()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_messages;
    }

private:
    void Serve()
    {
        HANDLE connection = QvChannelAccept(m_listener, 10000);
        if (!connection)
            return;
        std::vector<char> buffer(65536);
        DWORD count = 0;
        while (QvChannelRead(connection, 10000, buffer.data(), DWORD(buffer.size()), &count)) {
            const std::string message(buffer.data(), count);
            m_messages.push_back(message);
            if (count >= 8 && message[3] == 1) {
                const std::string reply = Frame(m_marker, true, unsigned(BYTE(message[5])), Answer(message));
                DWORD written = 0;
                QvChannelWrite(connection, reply.data(), DWORD(reply.size()), &written);
            }
        }
        QvChannelClose(connection);
    }

    std::string Answer(const std::string& message) const
    {
        const BYTE* payload = reinterpret_cast<const BYTE*>(message.data()) + 8;
        switch (BYTE(message[5])) {
        case Exists: return Le32(1);
        case GetSize: return BigEndian(0) + BigEndian(unsigned(m_served.size()));
        case GetTime: return AccessRecord + AccessRecord + WriteRecord;
        case Read: {
            const size_t offset = payload[0] | payload[1] << 8 | payload[2] << 16 | size_t(payload[3]) << 24;
            const size_t largest = payload[4] | payload[5] << 8;
            return offset < m_served.size() ? m_served.substr(offset, largest) : std::string();
        }
        default: return std::string();
        }
    }

    static std::string BigEndian(unsigned value)
    {
        std::string out;
        Put16(out, value >> 16, true);
        Put16(out, value & 0xFFFF, true);
        return out;
    }

    HANDLE m_listener;
    unsigned m_marker;
    std::string m_served;
    std::thread m_thread;
    std::vector<std::string> m_messages;
};

struct TransferCase {
    const char* name;
    bool qvchan;
    size_t size;
};

class TransferMessages : public ::testing::TestWithParam<TransferCase>
{
protected:
    std::unique_ptr<CIndWtsCtxApiProtocol> Api() const
    {
        if (GetParam().qvchan)
            return std::make_unique<CIndWtsCtxApiQorVChan>();
        return std::make_unique<CIndWtsCtxApiQuorvane>();
    }
    const char* Channel() const { return GetParam().qvchan ? "QVCHAN" : "QORPRT"; }
    unsigned Marker() const { return GetParam().qvchan ? 0x0100 : 0x0300; }
    size_t Payload() const { return GetParam().qvchan ? 4096 : 2000; }
};

TEST_P(TransferMessages, PutFileSendsTheFileInWholePayloads)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    HostTempDir local;
    const std::string data = SampleData(GetParam().size, false, 3);
    const std::string source = local.Write("source.bin", data);
    const timespec times[2] = {AccessTime, WriteTime};
    ASSERT_EQ(0, utimensat(AT_FDCWD, source.c_str(), times, 0));
    CRecordingClient client(Channel(), Marker(), "");
    ASSERT_TRUE(client.Listening());
    auto api = Api();
    ASSERT_TRUE(api->OpenChannel(CurrentSessionId));
    CString error;
    ASSERT_TRUE(api->PutFile(WindowsPath(source).c_str(), "%QUORVANEWORKDIR%/copy.bin", 0, error)) << (LPCTSTR)error;
    ASSERT_TRUE(api->CloseChannel());

    const std::string path = std::string("%QUORVANEWORKDIR%/copy.bin") + '\0';
    std::vector<std::string> expected = {Frame(Marker(), true, Create, path)};
    for (size_t at = 0; at < data.size(); at += Payload())
        expected.push_back(Frame(Marker(), false, Write, data.substr(at, Payload())));
    const std::vector<std::string>& sent = client.Messages();
    ASSERT_EQ(expected.size() + 3, sent.size());
    // The first two records are the host's birth time of the file, which
    // nothing sets, and its last access, which the transfer's own reading
    // may move; the test takes them as they came.
    const std::string creationAndAccess = sent[expected.size()].substr(8, 32);
    expected.push_back(Frame(Marker(), false, SetTime, creationAndAccess + WriteRecord));
    expected.push_back(Frame(Marker(), false, Close));
    expected.push_back(Frame(Marker(), true, Exists, path));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], sent[i]) << "message " << i;
}

TEST_P(TransferMessages, GetFileAsksPayloadByPayloadAndWritesWhatCame)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    HostTempDir local;
    const std::string data = SampleData(GetParam().size, false, 5);
    CRecordingClient client(Channel(), Marker(), data);
    ASSERT_TRUE(client.Listening());
    auto api = Api();
    ASSERT_TRUE(api->OpenChannel(CurrentSessionId));
    CString error;
    const std::string copy = local.File("copy.bin");
    ASSERT_TRUE(api->GetFile("%QUORVANEWORKDIR%/copy.bin", WindowsPath(copy).c_str(), 0, 0, error)) << (LPCTSTR)error;
    ASSERT_TRUE(api->CloseChannel());
    EXPECT_EQ(data, ReadHostFile(copy));
    struct stat info = {};
    ASSERT_EQ(0, stat(copy.c_str(), &info));
    EXPECT_EQ(WriteTime.tv_sec, info.st_mtim.tv_sec) << "the copy has the workstation file's time";

    std::string largest;
    Put16(largest, unsigned(Payload()), false);
    std::vector<std::string> expected = {Frame(Marker(), true, Open, std::string("%QUORVANEWORKDIR%/copy.bin") + '\0'),
                                         Frame(Marker(), true, GetSize)};
    // A read that gives less than a whole payload is the last, even an empty one.
    size_t offset = 0;
    do {
        expected.push_back(Frame(Marker(), true, Read, Le32(unsigned(offset)) + largest));
        offset += Payload();
    } while (offset <= data.size());
    expected.push_back(Frame(Marker(), true, GetTime));
    expected.push_back(Frame(Marker(), false, Close));
    EXPECT_EQ(expected, client.Messages());
}

// No bytes, one short payload, whole payloads, several with a short last one,
// and enough for more than one of the local file's blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, TransferMessages, ::testing::Values(
    TransferCase{.name = "QorPrtEmpty", .qvchan = false, .size = 0},
    TransferCase{.name = "QorPrtShort", .qvchan = false, .size = 1999},
    TransferCase{.name = "QorPrtWhole", .qvchan = false, .size = 4000},
    TransferCase{.name = "QorPrt5000", .qvchan = false, .size = 5000},
    TransferCase{.name = "QorPrtBlocks", .qvchan = false, .size = 300007},
    TransferCase{.name = "QvChanEmpty", .qvchan = true, .size = 0},
    TransferCase{.name = "QvChan5000", .qvchan = true, .size = 5000},
    TransferCase{.name = "QvChanBlocks", .qvchan = true, .size = 4096 * 128}),
    [](const ::testing::TestParamInfo<TransferCase>& info) { return std::string(info.param.name); });

} // namespace
