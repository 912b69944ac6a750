// Test main: the program runs on a machine folder of its own, and every test
// case on a fresh one made before it starts and removed when it ends, so cases
// share no registry, spool, event log or test clock, in any order and in one
// process.
#include <gmock/gmock.h>

#include <memory>

#include "platform/spooler/SpoolerEngine.h"
#include "platform/win32/TestClock.h"
#include "testing/MachineFolder.h"

namespace {

class FreshMachinePerCase : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override { m_machine = std::make_unique<MachineFolder>(); }
    // A case that stopped the clock and then failed must not stop it for the next.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        QvSetTestClock(NULL);
        m_machine.reset();
    }

private:
    std::unique_ptr<MachineFolder> m_machine;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    MachineFolder machine;
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshMachinePerCase);
    const int result = RUN_ALL_TESTS();
    // A job the last case left queued keeps its port's worker calling into
    // the monitor: the engine stops before the objects it calls go at exit.
    QvRestartSpooler();
    return result;
}
