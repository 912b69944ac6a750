// The engine's progress over the front-end channel: 10,000 step messages
// from an IpcTransfer to a front end listening on a thread of the same
// process, each sent and answered before the next, against a ping-pong of
// one byte over two pipes between two threads in the same run. Prints
// messages per second, the ratio and the 99th percentile of each message's
// time: the listener's 10 ms wait must never show in it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Main/IpcTransfer.h"
#include "base/IpcHandler.h"
#include "platform/win32/Machine.h"

namespace {

const int kMessages = 10000;

using Clock = std::chrono::steady_clock;

// The listening end of the channel: it adds up the steps it receives, so that ChannelRun can tell
// whether all of them arrived.
class CountingFrontEnd : public IpcHandler
{
public:
    // Closes here and not only in the base class, so that listening ends while m_steps and this
    // class's Handle still exist.
    ~CountingFrontEnd() override { Close(); }
    int Steps() const { return m_steps; }

protected:
    bool Write(ChannelMessage&, int, const char*, int) override { return false; }
    bool Handle(const ChannelMessage& message) override
    {
        // Adds the message's value and not 1, so the total equals the message count only because
        // ChannelRun sends steps of 1. Other kinds are accepted without being counted.
        if (message.kind == ChannelStep)
            m_steps += message.value;
        return true;
    }

private:
    // Atomic because Handle runs on the listener's thread while ChannelRun reads the total from
    // its own.
    std::atomic<int> m_steps{0};
};

struct TRun {
    // Stays -1 unless a run completes; main takes anything not above 0 as a failure.
    double seconds = -1;
    std::vector<double> microseconds;   // per message
};

// Takes a copy, so sorting leaves the run's own order alone. For 10,000 values the index is 9900,
// with 99 values above it.
double Percentile99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() * 99 / 100];
}

TRun ChannelRun()
{
    TRun run;
    CountingFrontEnd frontEnd;
    if (!frontEnd.Open(false))
        return run;
    // Made once the front end is open and before the clock starts, so its construction is not
    // timed.
    IpcTransfer transfer;
    const auto start = Clock::now();
    for (int i = 0; i < kMessages; ++i) {
        const auto sent = Clock::now();
        transfer.Step(1);
        run.microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // A run that lost or repeated a step is thrown out. The total can be read at once, since each
    // step is answered before the next is sent.
    if (frontEnd.Steps() != kMessages)
        run.seconds = -1;
    return run;
}

TRun PipeRun()
{
    TRun run;
    int toPeer[2], fromPeer[2];
    if (::pipe2(toPeer, O_CLOEXEC) != 0 || ::pipe2(fromPeer, O_CLOEXEC) != 0)
        return run;
    // Echoes each byte back, and gives up at the first failed read or write.
    std::thread peer([&] {
        char byte;
        for (int i = 0; i < kMessages; ++i)
            if (::read(toPeer[0], &byte, 1) != 1 || ::write(fromPeer[1], &byte, 1) != 1)
                return;
    });
    const auto start = Clock::now();
    bool ok = true;
    char byte = 'q';
    for (int i = 0; ok && i < kMessages; ++i) {
        const auto sent = Clock::now();
        // The read blocks until the peer has answered, so one byte is under way at a time, as with
        // the channel's messages.
        ok = ::write(toPeer[1], &byte, 1) == 1 && ::read(fromPeer[0], &byte, 1) == 1;
        run.microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    run.seconds = ok ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
    // The time is already taken, so the thread's exit does not count. The descriptors may be
    // closed only after the join, as the peer uses them until then.
    peer.join();
    for (int fd : {toPeer[0], toPeer[1], fromPeer[0], fromPeer[1]})
        ::close(fd);
    return run;
}

} // namespace

int main()
{
    char folder[] = "/tmp/qvbench-progress-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    ::mkdir((dir + "/machine").c_str(), 0700);
    QvInitWindowsEnvironment(true);

    // The runs follow one another, so neither takes processor time from the other.
    const TRun channel = ChannelRun(), pipes = PipeRun();
    // Done before the results are checked, so a failed run leaves no folder behind either.
    std::filesystem::remove_all(dir);
    if (channel.seconds <= 0 || pipes.seconds <= 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const double channelRate = kMessages / channel.seconds, pipeRate = kMessages / pipes.seconds;
    std::printf("%d step messages over the front-end channel against a pipe ping-pong between two threads\n",
                kMessages);
    std::printf("  IpcTransfer to a listening thread %10.0f messages/s   p99 %8.1f us   ratio to pipe: %.3f\n",
                channelRate, Percentile99(channel.microseconds), channelRate / pipeRate);
    std::printf("  pipe ping-pong, two threads       %10.0f messages/s   p99 %8.1f us\n", pipeRate,
                Percentile99(pipes.microseconds));
    return 0;
}
