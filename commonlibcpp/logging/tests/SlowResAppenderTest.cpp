// The slow resource appender: half the time-out before the output and half
// after, all of it with the appender's lock held.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/LoggingCoreTestSupport.h"
#include "logging/SlowResAppender.h"

namespace {

// Records its waits and writes, in order and by thread, without waiting; a
// test may run something inside a wait.
class RecordedSlowAppender : public CSlowResAppender
{
public:
    explicit RecordedSlowAppender(int timeOut) : CSlowResAppender("slow", LogLevelAll)
    {
        SetParam("TimeOut", std::to_string(timeOut).c_str());
    }

    std::vector<std::string> Steps()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_steps;
    }
    // True when a step of that thread ("main", "other") comes within the time.
    bool WaitForStepOf(const std::string& who, std::chrono::milliseconds time)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, time, [&] {
            for (const std::string& step : m_steps)
                if (step.rfind(who, 0) == 0)
                    return true;
            return false;
        });
    }

    std::function<void(int wait)> insideWait;

protected:
    void Wait(DWORD milliseconds) override
    {
        int count;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_steps.push_back(Who() + " wait " + std::to_string(milliseconds));
            count = ++m_waits;
        }
        m_changed.notify_all();
        if (insideWait)
            insideWait(count);
    }
    void Write(const CString& text, const CLoggingEvent*) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_steps.push_back(Who() + " write " + text.GetString());
        }
        m_changed.notify_all();
    }

private:
    std::string Who() const { return std::this_thread::get_id() == m_mainThread ? "main" : "other"; }

    std::thread::id m_mainThread = std::this_thread::get_id();
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_steps;
    int m_waits = 0;
};

struct WaitCase {
    int timeOut;
    DWORD half;
};

class SlowResourceWaits : public ::testing::TestWithParam<WaitCase> {};

} // namespace

TEST_P(SlowResourceWaits, HalfBeforeAndHalfAfterTheOutput)
{
    const auto& c = GetParam();
    RecordedSlowAppender appender(c.timeOut);
    CString error;
    ASSERT_TRUE(appender.Start(error));
    EXPECT_TRUE(appender.DoAppend(MakeEvent("line")));
    const std::string half = std::to_string(c.half);
    EXPECT_EQ((std::vector<std::string>{"main wait " + half, "main write line\n", "main wait " + half}),
              appender.Steps());
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowResourceWaits, ::testing::Values(
    WaitCase{100, 50},
    WaitCase{7, 3},
    WaitCase{1, 0},
    WaitCase{0, 0},
    WaitCase{-100, 0}));   // a negative time-out would otherwise wait for weeks

TEST(SlowResourceAppender, WritesToStandardOutput)
{
    CSlowResAppender appender("slow", LogLevelAll);
    appender.SetParam("TimeOut", "0");
    CString error;
    ASSERT_TRUE(appender.Start(error));
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(appender.DoAppend(MakeEvent("to the console")));
    EXPECT_EQ("to the console\n", ::testing::internal::GetCapturedStdout());
}

TEST(SlowResourceAppender, NotStartedTakesNoTimeAndClosedMeanwhileWritesNothing)
{
    RecordedSlowAppender appender(10);
    EXPECT_FALSE(appender.DoAppend(MakeEvent("early")));
    EXPECT_TRUE(appender.Steps().empty());

    CString error;
    ASSERT_TRUE(appender.Start(error));
    appender.insideWait = [&](int wait) {
        if (wait == 1)
            appender.Stop(error);
    };
    EXPECT_TRUE(appender.DoAppend(MakeEvent("closed meanwhile")));
    EXPECT_EQ((std::vector<std::string>{"main wait 5", "main wait 5"}), appender.Steps());
}

TEST(SlowResourceAppender, FormatRefusalStillTakesTheTime)
{
    RecordedSlowAppender appender(20);
    class Refusing : public CLayoutSkeleton
    {
    public:
        BOOL Format(const CLoggingEvent&, CString&) override { return FALSE; }
    } layout;
    appender.SetLayout(&layout);
    CString error;
    ASSERT_TRUE(appender.Start(error));
    EXPECT_TRUE(appender.DoAppend(MakeEvent("refused")));
    EXPECT_EQ((std::vector<std::string>{"main wait 10", "main wait 10"}), appender.Steps());
}

// Another thread's event waits for the whole of the first one, both halves of
// the time-out included: it gets no step in while the first is in a wait.
TEST(SlowResourceAppender, HoldsItsLockThroughBothWaits)
{
    RecordedSlowAppender appender(100);
    CString error;
    ASSERT_TRUE(appender.Start(error));
    std::thread other;
    bool otherGotIn = false;
    appender.insideWait = [&](int wait) {
        if (wait == 1)
            other = std::thread([&] { appender.DoAppend(MakeEvent("second")); });
        // Waits 1 and 2 are the first event's; a step of the other thread
        // within them would mean the lock was free.
        if (wait <= 2)
            otherGotIn |= appender.WaitForStepOf("other", std::chrono::milliseconds(200));
    };
    EXPECT_TRUE(appender.DoAppend(MakeEvent("first")));
    other.join();
    EXPECT_FALSE(otherGotIn);
    EXPECT_EQ((std::vector<std::string>{"main wait 50", "main write first\n", "main wait 50", "other wait 50",
                                        "other write second\n", "other wait 50"}),
              appender.Steps());
}
