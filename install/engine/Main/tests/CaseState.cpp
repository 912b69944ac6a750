// The engine's process-wide state, made fresh for every case as the test
// main makes the machine folder: no case reports through an earlier case's
// transfer, nor writes into its debug log.
#include <gtest/gtest.h>

#include "Main/EngineTransfer.h"
#include "base/DebugLog.h"

namespace {

class FreshEngineStatePerCase : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        SetEngineTransfer(nullptr);
        DebugLog& log = GetDebugLog();
        log.flush();
        log.clear();
        log.SetFileName("");
    }
};

// Appended once the program runs, behind the test main's machine folder, so
// a transfer's channel closes before its folder goes.
class EngineStateListener : public ::testing::Environment
{
public:
    void SetUp() override { ::testing::UnitTest::GetInstance()->listeners().Append(new FreshEngineStatePerCase); }
};

[[maybe_unused]] ::testing::Environment* const g_listener =
    ::testing::AddGlobalTestEnvironment(new EngineStateListener);

} // namespace
