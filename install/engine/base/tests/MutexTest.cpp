// The installer's named mutex: the name it takes on each platform, whether it
// was there before, what the debug log says when it cannot be had, and which
// waits obtain it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FileFixtures.h"
#include "VersionValues.h"
#include "base/Mutex.h"
#include "base/OSInfo.h"
#include "platform/win32/File.h"
#include "platform/win32/Sync.h"
#include "testing/WaitFor.h"

namespace {

// Opens the mutex by name without creating it, and closes the handle at once, so that the check
// itself does not keep the mutex alive.
bool MutexNamed(const char* name)
{
    HANDLE found = OpenMutexA(SYNCHRONIZE, FALSE, name);
    if (found)
        CloseHandle(found);
    return found != NULL;
}

struct NameCase {
    const char* name;
    TVersionValues values;
    bool global;
};

class MutexName : public ::testing::TestWithParam<NameCase> {};

TEST_P(MutexName, IsTheMachinesOnlyOnWindows2000AndXp)
{
    const NameCase& c = GetParam();
    WriteVersionValues(c.values);
    // Has to stand between writing the version values and making the Mutex, so that the platform
    // is detected anew from this case's values.
    OSInfo::ForgetDetection();
    Mutex mutex("QvSetupLock");
    ASSERT_TRUE(mutex.IsValid());
    // The mutex must still be in scope here, as a named mutex vanishes with its last handle.
    // Checking both names shows that it was made under just one of them.
    EXPECT_EQ(c.global, MutexNamed("Global\\QvSetupLock"));
    EXPECT_EQ(!c.global, MutexNamed("QvSetupLock"));
}

// Versions 5.0 and 5.1 get the "Global\" prefix; the others, among them the unrecognised 3.51, get
// the plain name.
INSTANTIATE_TEST_SUITE_P(Platforms, MutexName,
                         ::testing::Values(NameCase{"Win98", {.versionNumber = "4.10.1998"}, false},
                                           NameCase{"WinME", {.versionNumber = "4.90.3000"}, false},
                                           NameCase{"NT4", {.currentVersion = "4.0"}, false},
                                           NameCase{"Win2000", {.currentVersion = "5.0"}, true},
                                           NameCase{"XP", {.currentVersion = "5.1"}, true},
                                           NameCase{"Unknown", {.currentVersion = "3.51"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MutexCreation, TellsWhetherTheMutexWasThereAndTakesNoOwnership)
{
    Mutex first("QvSetupLock");
    EXPECT_FALSE(first.Existed());
    // The first object is still alive, which is what makes the name exist already.
    Mutex second("QvSetupLock");
    EXPECT_TRUE(second.Existed());
    // Neither constructor took it: another thread obtains it at once.
    std::atomic<bool> taken{false};
    // A thread of its own is needed: a mutex is recursive, so a wait on this thread would succeed
    // even if a constructor had taken it.
    std::thread([&] {
        Mutex other("QvSetupLock");
        taken = other.Wait(0);
    }).join();
    EXPECT_TRUE(taken.load());
}

struct FailureCase {
    const char* name;
    TVersionValues values;
    const char* used;
};

class MutexFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(MutexFailure, WritesThreeLinesWithTheNameUsedAndThenNeverObtains)
{
    const FailureCase& c = GetParam();
    // Set up before the mutex, since the constructor is what writes the lines.
    fixtures::CaseLog log;
    WriteVersionValues(c.values);
    OSInfo::ForgetDetection();
    Mutex mutex("Setup/Lock");
    EXPECT_FALSE(mutex.IsValid());
    // The name is logged with its prefix, as the system was given it, so on XP it reads
    // "Global\Setup/Lock".
    EXPECT_EQ(std::string("Mutex::ctor: Could not get a handle to the mutex.\r\n\tMutex name: ") + c.used +
                  "\r\n\tError code: " + std::to_string(ERROR_INVALID_NAME) + "\r\n",
              log.Text());
    EXPECT_FALSE(mutex.Wait(0));
    EXPECT_FALSE(mutex.Release());
}

INSTANTIATE_TEST_SUITE_P(Platforms, MutexFailure,
                         ::testing::Values(FailureCase{"NT4", {.currentVersion = "4.0"}, "Setup/Lock"},
                                           FailureCase{"XP", {.currentVersion = "5.1"}, "Global\\Setup/Lock"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Who holds the mutex when this thread waits for it.
enum class Holder { Nobody, LiveThread, EndedThread };

// For EndedThread obtained is false: a wait that meets an abandoned mutex counts as a failure,
// although Windows hands over the ownership.
struct WaitCase {
    const char* name;
    Holder holder;
    bool obtained;
};

class MutexWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(MutexWait, ObtainsOnlyAFreeMutexAndLeavesAnAbandonedOneFree)
{
    const WaitCase& c = GetParam();
    // The platform without "Global\\", so the raw handles below name it alike.
    WriteVersionValues({.currentVersion = "4.0"});
    OSInfo::ForgetDetection();
    Mutex mutex("QvSetupLock");
    // The two flags fix the order: held tells this thread that the mutex is taken, done tells the
    // holder that it may let go.
    std::atomic<bool> held{false}, done{false};
    std::thread holder;
    if (c.holder != Holder::Nobody) {
        holder = std::thread([&] {
            HANDLE raw = OpenMutexA(SYNCHRONIZE, FALSE, "QvSetupLock");
            held = WaitForSingleObject(raw, 0) == WAIT_OBJECT_0;
            // A live holder stays here until the wait has been tried. An ended one falls through
            // and exits without a release, which abandons the mutex.
            while (c.holder == Holder::LiveThread && !done)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (c.holder == Holder::LiveThread)
                ReleaseMutex(raw);
            // Closing the handle does not give up ownership; the end of the thread does.
            CloseHandle(raw);
        });
        ASSERT_TRUE(qvtest::WaitFor([&] { return held.load(); }, 5));
        // Joined before the wait, so that the mutex is surely abandoned by then and not merely
        // held.
        if (c.holder == Holder::EndedThread)
            holder.join();
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.obtained, mutex.Wait(c.holder == Holder::EndedThread ? 2000 : 100));
    const auto waited = std::chrono::steady_clock::now() - start;
    if (c.holder == Holder::LiveThread) {
        // Shows that the wait lasted its full time and did not fail at once.
        EXPECT_GE(waited, std::chrono::milliseconds(100));
    }
    // Release succeeds only for the owner. It fails after an abandoned mutex too, because Wait
    // must already have given it up for the last check to pass.
    EXPECT_EQ(c.obtained, mutex.Release());
    // Set only now, or the live holder could release the mutex during the timed wait.
    done = true;
    // False when no holder was started or when it was joined above.
    if (holder.joinable())
        holder.join();
    // Whatever the wait gave, another thread now obtains it.
    std::atomic<bool> next{false};
    std::thread([&] {
        Mutex other("QvSetupLock");
        next = other.Wait(100);
    }).join();
    EXPECT_TRUE(next.load());
}

INSTANTIATE_TEST_SUITE_P(Holders, MutexWait,
                         ::testing::Values(WaitCase{"Free", Holder::Nobody, true},
                                           WaitCase{"TimedOut", Holder::LiveThread, false},
                                           WaitCase{"Abandoned", Holder::EndedThread, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
