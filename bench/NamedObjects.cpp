// The named kernel objects against a pipe: a named mutex taken and released
// on one thread, and a ping-pong between two processes over two named
// auto-reset events, each against a ping-pong of one byte over two pipes
// between the same two kinds of process, in the same run. The peer is this
// program started again with "peer". Prints calls per second (a round trip
// counts one) and the ratios, best of several rounds.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Sync.h"

// Measures three rates per round and keeps the best of each. The two ping-pong tests start this
// program again as a peer, which takes the other branch of main and answers in Peer. Both
// processes count to the same kRoundTrips, so no stop message is sent and the peer's exit status
// tells whether its side went well. A failed test returns a negative rate, which ends the run.
extern char** environ;

namespace {

const int kMutexCalls = 2000000;
const int kRoundTrips = 50000;
const int kRounds = 3;
// Both processes use these names: the parent creates the events and the peer opens them, so no
// handle has to be passed on.
const char kPing[] = "Global\\QvBenchPing";
const char kPong[] = "Global\\QvBenchPong";

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peer's side: answers each ping on the events, or each byte on the
// pipes of its standard input and output, until told the count is done.
int Peer(const char* mode)
{
    // The bytes arrive on standard input and leave on standard output, where StartPeer has put the
    // pipe ends. A read of 0 bytes means that the parent has closed its end and counts as a
    // failure.
    if (std::strcmp(mode, "pipe") == 0) {
        char byte;
        for (int i = 0; i < kRoundTrips; ++i)
            if (::read(0, &byte, 1) != 1 || ::write(1, &byte, 1) != 1)
                return 1;
        return 0;
    }
    // Each handle asks only for the right it needs: waiting on the ping, setting the pong.
    HANDLE ping = OpenEventA(SYNCHRONIZE, FALSE, kPing);
    HANDLE pong = OpenEventA(EVENT_MODIFY_STATE, FALSE, kPong);
    if (!ping || !pong)
        return 1;
    // The limit of 10 seconds lets the peer end by itself when the parent stops sending pings.
    for (int i = 0; i < kRoundTrips; ++i)
        if (WaitForSingleObject(ping, 10000) != WAIT_OBJECT_0 || !SetEvent(pong))
            return 1;
    CloseHandle(ping);
    CloseHandle(pong);
    return 0;
}

// Returns -1 when the peer could not be started. A negative input means no redirection, as in the
// event test, and output is then ignored.
pid_t StartPeer(const char* mode, int input, int output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) {
        // The copies made at 0 and 1 stay open in the peer, while the originals, opened with
        // O_CLOEXEC, close when it starts.
        posix_spawn_file_actions_adddup2(&actions, input, 0);
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    }
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), const_cast<char*>("peer"), const_cast<char*>(mode), nullptr};
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno, so any value but 0 is a
    // failure.
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Blocks until the peer has ended and reaps it. The check for a positive pid comes first because
// waitpid with -1 would wait for any child.
bool Ended(pid_t pid)
{
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double MutexCalls()
{
    // Created unowned, so each wait takes the mutex and each release frees it again; no other
    // thread here competes for it.
    HANDLE mutex = CreateMutexA(NULL, FALSE, "Global\\QvBenchMutex");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMutexCalls; ++i)
        if (WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0 || !ReleaseMutex(mutex))
            return -1;
    const double seconds = Seconds(start);
    CloseHandle(mutex);
    return kMutexCalls / seconds;
}

double EventRoundTrips()
{
    // Both events are auto-reset and start unset, so one SetEvent lets one wait through. They must
    // exist before the peer starts, because the peer only opens them.
    HANDLE ping = CreateEventA(NULL, FALSE, FALSE, kPing);
    HANDLE pong = CreateEventA(NULL, FALSE, FALSE, kPong);
    const pid_t peer = StartPeer("events", -1, -1);
    // The clock starts right after the spawn, so the first round trip includes the peer's
    // start-up, here and in the pipe test alike.
    const auto start = std::chrono::steady_clock::now();
    bool ok = peer > 0;
    for (int i = 0; ok && i < kRoundTrips; ++i)
        ok = SetEvent(ping) && WaitForSingleObject(pong, 10000) == WAIT_OBJECT_0;
    const double seconds = Seconds(start);
    // Ended stands first so that the peer is reaped even when a round trip has failed.
    ok = Ended(peer) && ok;
    CloseHandle(ping);
    CloseHandle(pong);
    return ok ? kRoundTrips / seconds : -1;
}

double PipeRoundTrips()
{
    int toPeer[2], fromPeer[2];
    if (::pipe2(toPeer, O_CLOEXEC) != 0 || ::pipe2(fromPeer, O_CLOEXEC) != 0)
        return -1;
    // The parent then closes the two ends it has handed over; otherwise its read would not see the
    // end of the pipe if the peer died.
    const pid_t peer = StartPeer("pipe", toPeer[0], fromPeer[1]);
    ::close(toPeer[0]);
    ::close(fromPeer[1]);
    const auto start = std::chrono::steady_clock::now();
    bool ok = peer > 0;
    char byte = 'q';
    for (int i = 0; ok && i < kRoundTrips; ++i)
        ok = ::write(toPeer[1], &byte, 1) == 1 && ::read(fromPeer[0], &byte, 1) == 1;
    const double seconds = Seconds(start);
    ::close(toPeer[1]);
    ::close(fromPeer[0]);
    // Comes after the parent's ends are closed: a peer still waiting in read then gets the end of
    // input and exits, so the wait cannot hang.
    ok = Ended(peer) && ok;
    return ok ? kRoundTrips / seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    // Branches off before the setup, so the peer makes no folder of its own and inherits
    // QUORVANE_MACHINE_DIR from the parent.
    if (argc == 3 && std::strcmp(argv[1], "peer") == 0)
        return Peer(argv[2]);
    char folder[] = "/tmp/qvbench-objects-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    ::mkdir((dir + "/machine").c_str(), 0700);
    QvInitWindowsEnvironment(true);

    double mutex = 0, events = 0, pipes = 0;
    for (int round = 0; round < kRounds; ++round) {
        const double m = MutexCalls(), e = EventRoundTrips(), p = PipeRoundTrips();
        if (m < 0 || e < 0 || p < 0) {
            std::fprintf(stderr, "a round failed\n");
            std::filesystem::remove_all(dir);
            return 1;
        }
        // These are rates, so the best is the largest, and each may come from a different round.
        mutex = std::max(mutex, m);
        events = std::max(events, e);
        pipes = std::max(pipes, p);
    }
    std::printf("named objects against a pipe ping-pong, best of %d rounds\n", kRounds);
    // Calls per second divided by pipe round trips per second: 500000 against 50000 prints 10.00.
    std::printf("  named mutex wait and release      %12.0f calls/s   ratio to pipe: %.2f\n", mutex, mutex / pipes);
    std::printf("  named events, two processes       %12.0f calls/s   ratio to pipe: %.2f\n", events, events / pipes);
    std::printf("  pipe ping-pong, two processes     %12.0f calls/s\n", pipes);
    std::filesystem::remove_all(dir);
    return 0;
}
