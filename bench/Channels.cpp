// The channel transfers: PutFile and GetFile of 64 MiB over the session's
// channel to the workstation's client, against the same bytes sent in the
// same blocks over a plain Unix socket pair, with a channel latency of 0 and
// 1 ms (without latency, medians of three rounds); and PrintFile's deflate
// stream against `gzip -6` of the same job.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "channels/IndWtsCtxApiQorVChan.h"
#include "channels/IndWtsCtxApiQuorvane.h"
#include "platform/win32/Machine.h"
#include "platform/wts/Session.h"
#include "testing/ChildProcess.h"

namespace {

// 67,108,864 bytes; the cast keeps the shift in size_t.
const size_t kFileSize = size_t(64) << 20;
// The session made by MakeSession, the QUORVANE_SESSION variable and the client's --session
// argument must all carry this number.
const DWORD kSession = 2;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes a file of exactly size bytes, PostScript-like words and numbers or pseudo-random bytes,
// and returns its path. The seed is fixed, so each run transfers and compresses the same data.
std::string WriteSample(const std::string& path, size_t size, bool text)
{
    std::string data;
    data.reserve(size);
    unsigned seed = 12345;
    static const char* words[] = {"newpath ", "72 720 moveto ", "(Invoice) show ", "0.5 setgray ", "stroke\n",
                                  "/Helvetica findfont ", "12 scalefont setfont ", "showpage\n"};
    while (data.size() < size) {
        // Unsigned arithmetic wraps around by definition. The bits are taken from higher up in the
        // value because the lowest bits of such a generator repeat after a few steps.
        seed = seed * 1103515245 + 12345;
        if (text) {
            data += words[(seed >> 16) % 8];
            data += std::to_string((seed >> 8) % 600) + " ";
        } else {
            data += char(seed >> 16);
        }
    }
    // In text mode the last word and number can run past the size; this cuts them off.
    data.resize(size);
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(data.data(), 1, data.size(), file);
    fclose(file);
    return path;
}

// The same bytes in the same blocks, each a message and each read one
// answered, as the channel carries them, over a socket pair.
double SocketPairSeconds(size_t blockSize, bool answerEach)
{
    int pair[2];
    // SOCK_SEQPACKET keeps message boundaries, so one send is received by exactly one recv,
    // however the two threads are scheduled.
    socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair);
    std::thread peer([&] {
        // Each message is eight bytes longer than its block, on both sides; a smaller buffer here
        // would truncate the messages.
        std::vector<char> buffer(blockSize + 8);
        ssize_t count;
        while ((count = recv(pair[1], buffer.data(), buffer.size(), 0)) > 0) {
            if (answerEach)
                send(pair[1], buffer.data(), size_t(count), 0);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    std::vector<char> block(blockSize + 8, 'x');
    // The last block is sent whole even when the size does not divide evenly: blocks of 4096 bytes
    // make 16,384 messages, blocks of 2000 bytes make 33,555.
    for (size_t sent = 0; sent < kFileSize; sent += blockSize) {
        send(pair[0], block.data(), block.size(), 0);
        // Waiting for the echo before the next send costs a full round trip per block, the pattern
        // of GetFile; without it the blocks stream one way, as for PutFile.
        if (answerEach)
            recv(pair[0], block.data(), block.size(), 0);
    }
    // Ends the peer's loop by making its recv return 0; without it the join would wait forever.
    // Joining before the clock is read counts the time until the peer has taken the last block.
    shutdown(pair[0], SHUT_WR);
    peer.join();
    const double seconds = Seconds(start);
    close(pair[0]);
    close(pair[1]);
    return seconds;
}

// Takes a copy because it sorts. Of three values it returns the middle one, of one value that
// value; an empty vector is not allowed, and an even count gives the upper of the two middle ones.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Turns an absolute host path into one on drive Z:, so /tmp/a/source.bin becomes
// Z:\tmp\a\source.bin.
std::string WindowsPath(const std::string& host)
{
    std::string path = "Z:" + host;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// A template, so that either channel class can be used as long as it has these four calls. The
// file fetched back is the one just put, so the order is fixed. The times are set only as far as
// the steps succeed, and a failed close also makes the result false.
template <typename Protocol>
bool Transfer(const std::string& source, const std::string& back, double& putSeconds, double& getSeconds)
{
    Protocol api;
    if (!api.OpenChannel(CurrentSessionId))
        return false;
    CString error;
    // The clock starts after OpenChannel, so neither figure includes opening the channel.
    auto start = std::chrono::steady_clock::now();
    if (!api.PutFile(WindowsPath(source).c_str(), "%QUORVANEWORKDIR%/copy.bin", 0, error))
        return false;
    putSeconds = Seconds(start);
    start = std::chrono::steady_clock::now();
    if (!api.GetFile("%QUORVANEWORKDIR%/copy.bin", WindowsPath(back).c_str(), 0, 0, error))
        return false;
    getSeconds = Seconds(start);
    return api.CloseChannel();
}

bool MakeSession(DWORD latency)
{
    // The id is used again for each latency, so the session from the previous call is ended first.
    QvEndSession(kSession);
    TQvSession session;
    session.id = kSession;
    session.user = QvAccountName();
    session.protocolType = WTS_PROTOCOL_TYPE_RDP;
    session.channelLatency = latency;
    return QvCreateSession(session);
}

// Lets gzip write to wc, so no compressed file is left behind. Returns 0 when the count cannot be
// read.
size_t GzipSize(const std::string& path)
{
    const std::string command = "gzip -6 -c '" + path + "' | wc -c";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 0;
    unsigned long size = 0;
    if (fscanf(pipe, "%lu", &size) != 1)
        size = 0;
    pclose(pipe);
    return size_t(size);
}

} // namespace

int main()
{
    char folder[] = "/tmp/qvbench-channels-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    setenv("QUORVANE_LIB_PATH", QV_WTS_LIB_DIR, 1);
    setenv("QUORVANE_SESSION", std::to_string(kSession).c_str(), 1);
    if (system(("mkdir -p '" + dir + "/client'").c_str()) != 0)
        return 1;
    const std::string source = WriteSample(dir + "/source.bin", kFileSize, false);

    for (DWORD latency : {0u, 1u}) {
        if (!MakeSession(latency)) {
            fprintf(stderr, "bench_Channels: the session could not be made\n");
            return 1;
        }
        // Started after MakeSession, because it is given the id of the session, and anew for each
        // latency, because the session is then a new one.
        ChildProcess client({QV_WORKSTATION_PATH, "--session", std::to_string(kSession), "--dir", dir + "/client"});
        // Holds the transfers back until the client reports that it is ready; an empty answer
        // means that it did not.
        if (client.WaitFor("ready").empty()) {
            fprintf(stderr, "bench_Channels: the workstation client did not start\n");
            return 1;
        }
        struct Row { const char* name; size_t block; bool qvchan; };
        // The block size goes only to the socket pair baseline and has to match what the protocol
        // puts in one message; the flag picks the class for Transfer.
        for (const Row& row : {Row{"QORPRT", 2000, false}, Row{"QVCHAN", 4096, true}}) {
            // A shared machine's load comes and goes: without latency each
            // figure is the median of rounds that take turns with the baseline.
            const int rounds = latency ? 1 : 3;
            std::vector<double> put, get, pairPut, pairGet;
            for (int round = 0; round < rounds; ++round) {
                // Each round writes its copies anew, as the first did.
                std::remove((dir + "/client/copy.bin").c_str());
                std::remove((dir + "/back.bin").c_str());
                double putSeconds = 0, getSeconds = 0;
                const bool done =
                    row.qvchan ? Transfer<CIndWtsCtxApiQorVChan>(source, dir + "/back.bin", putSeconds, getSeconds)
                               : Transfer<CIndWtsCtxApiQuorvane>(source, dir + "/back.bin", putSeconds, getSeconds);
                if (!done) {
                    fprintf(stderr, "bench_Channels: a transfer over %s failed\n", row.name);
                    return 1;
                }
                put.push_back(putSeconds);
                get.push_back(getSeconds);
                // The baseline runs in the same round right after the transfer, so a busy spell of
                // the machine tends to slow both.
                pairPut.push_back(SocketPairSeconds(row.block, false));
                pairGet.push_back(SocketPairSeconds(row.block, true));
            }
            // The ratios divide the two medians; they are not medians of per-round ratios. Above 1
            // means the channel was slower than the socket pair.
            printf("%s latency %u ms, 64 MiB: PutFile %.2f s (socket pair %.2f s, ratio %.2f), "
                   "GetFile %.2f s (socket pair %.2f s, ratio %.2f)\n",
                   row.name, latency, Median(put), Median(pairPut), Median(put) / Median(pairPut), Median(get),
                   Median(pairGet), Median(get) / Median(pairGet));
            fflush(stdout);
            // At 2 ms a block, the 33,555 blocks of QORPRT alone wait about 67 seconds.
            if (latency)
                break;  // each answered block waits 2 ms: one protocol shows it
        }
    }

    // PrintFile's stream against gzip -6 of the same job.
    if (!MakeSession(0))
        return 1;
    // The loop left a session with a latency of 1 ms. This job gets a new one without latency, and
    // so a new client.
    ChildProcess client({QV_WORKSTATION_PATH, "--session", std::to_string(kSession), "--dir", dir + "/client"});
    if (client.WaitFor("ready").empty())
        return 1;
    // Text rather than random bytes, since random bytes would hardly compress and the two sizes
    // would say little.
    const std::string job = WriteSample(dir + "/job.ps", size_t(8) << 20, true);
    CIndWtsCtxApiQuorvane api;
    DWORD bytesRead = 0, bytesSent = 0;
    CString error;
    if (!api.OpenChannel(CurrentSessionId) ||
        !api.PrintFile(WindowsPath(job).c_str(), "Bench", "Bench job", TRUE, 0, bytesRead, bytesSent, error)) {
        fprintf(stderr, "bench_Channels: PrintFile failed (%s)\n", (LPCTSTR)error);
        return 1;
    }
    api.CloseChannel();
    const size_t gzip = GzipSize(job);
    // Both fractions are of the bytes PrintFile read. A size ratio above 1 means its stream is
    // larger than gzip's.
    printf("PrintFile of 8 MiB PostScript: deflated to %u bytes (%.3f of the job), gzip -6 %zu bytes (%.3f), "
           "size ratio %.2f\n",
           bytesSent, double(bytesSent) / bytesRead, gzip, double(gzip) / bytesRead, double(bytesSent) / gzip);
    system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
