// How a set runs its actions: where it freezes and resumes, what ends it,
// what it reports as progress and under which component its actions record,
// and how sets of several components merge.
#include <gtest/gtest.h>

#include <sstream>

#include "Main/ActionSet.h"
#include "Main/EngineTransfer.h"
#include "RecordingAction.h"
#include "ScriptFixtures.h"

namespace {

// Writes down each step count a set reports, in order. The engine owns the recorder until the
// transfer is replaced at the end of the case, while the list belongs to the test body, so no step
// may be reported after the body returns.
class StepRecorder : public GuiEngineTransfer
{
public:
    explicit StepRecorder(std::vector<std::string>& steps) : m_steps(steps) {}
    void Step(int steps) override { m_steps.push_back(std::to_string(steps)); }

private:
    std::vector<std::string>& m_steps;
};

// Action i is named "a" + i and stands for i + 1 steps.
struct ThawCase
{
    const char* name;
    std::vector<ActionBehaviour> actions;
    // What the first run returns: 1 when it came through, 2 when it failed, 3 when an action waits
    // and the set is frozen.
    int state;
    // The index of the waiting action; compared only for a frozen set.
    size_t resumeIndex;
    // Names of the performed actions, each with the component it ran under, in order.
    const char* performed;
    const char* steps;
    // A second run, thawing; a row without one leaves it empty.
    int thawState = 0;
    // These two hold the second run alone, since both lists are cleared before it.
    const char* thawPerformed = "";
    const char* thawSteps = "";
    bool freezeDuringThawLogged = false;
};

class ActionSetThaw : public ::testing::TestWithParam<ThawCase> {};

TEST_P(ActionSetThaw, RunsFreezesAndResumes)
{
    const ThawCase& c = GetParam();
    fixtures::CaseLog log;
    std::vector<std::string> journal;
    std::vector<std::string> steps;
    SetEngineTransfer(std::make_unique<StepRecorder>(steps));
    ActionSet set;
    for (size_t i = 0; i < c.actions.size(); ++i) {
        ActionBehaviour behaviour = c.actions[i];
        // Each action gets a step count of its own, so the reported numbers tell which action they
        // came from: a 2 is always a1.
        behaviour.steps = static_cast<int>(i) + 1;
        set.Add(std::make_unique<RecordingAction>("a" + std::to_string(i), behaviour, journal));
    }

    // False starts at the first action; the second run passes true and goes on at the one that
    // waited.
    EXPECT_EQ(c.state, set.Thaw("Printers", false));
    EXPECT_EQ(c.state, set.GetState());
    EXPECT_EQ(c.performed, Joined(journal));
    EXPECT_EQ(c.steps, Joined(steps));
    if (c.state == ActionSet::STATE_FROZEN) {
        EXPECT_EQ(c.resumeIndex, set.GetResumeIndex());
    }
    if (c.thawState != 0) {
        journal.clear();
        steps.clear();
        EXPECT_EQ(c.thawState, set.Thaw("Printers", true));
        EXPECT_EQ(c.thawPerformed, Joined(journal));
        EXPECT_EQ(c.thawSteps, Joined(steps));
    }
    // The action number is fixed at 1, the index of the waiting action in the one row that expects
    // these lines.
    const std::string freezeLines = "ActionSet::Thaw: Cannot freeze an action while it is thawing.\r\n"
                                    "\tComponent name: Printers\r\n"
                                    "\tAction number: 1\r\n";
    // Compared as a whole truth value, so a row that does not expect the lines fails when they
    // appear.
    EXPECT_EQ(c.freezeDuringThawLogged, log.Text().find(freezeLines) != std::string::npos) << log.Text();
}

const ActionBehaviour kOk;
const ActionBehaviour kFails{.ok = false};
// The pending flag is what makes a failure end the run; a failure without it is passed over and
// the set still ends in state 1.
const ActionBehaviour kFailsPending{.ok = false, .pending = true};
const ActionBehaviour kWaitsOnce{.waits = 1};
// Still wants to wait when it is performed again on the thaw, whereas kWaitsOnce goes through the
// second time.
const ActionBehaviour kWaitsTwice{.waits = 2};

// In ThawPerformsTheWaitingActionAgain the first run performs a0 and a1, reports 1 and 2 and
// freezes at index 1. The thaw performs a1 once more, reports its 2 again and goes on to a2, so a
// waiting action's steps are reported twice. An action that wants to wait during a thaw does not
// freeze the set again: a2 still runs and only then the set ends in state 2. An action with a
// pending failure is performed but reports no step.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionSetThaw,
    ::testing::Values(
        ThawCase{.name = "AllSucceed", .actions = {kOk, kOk}, .state = 1, .resumeIndex = 0,
                 .performed = "a0@Printers a1@Printers", .steps = "1 2"},
        ThawCase{.name = "FailuresThatAreNotPendingPass", .actions = {kFails, kFails}, .state = 1,
                 .resumeIndex = 0, .performed = "a0@Printers a1@Printers", .steps = "1 2"},
        ThawCase{.name = "PendingFailureEndsWithoutItsStep", .actions = {kOk, kFailsPending, kOk}, .state = 2,
                 .resumeIndex = 0, .performed = "a0@Printers a1@Printers", .steps = "1"},
        ThawCase{.name = "ThawPerformsTheWaitingActionAgain", .actions = {kOk, kWaitsOnce, kOk}, .state = 3,
                 .resumeIndex = 1, .performed = "a0@Printers a1@Printers", .steps = "1 2", .thawState = 1,
                 .thawPerformed = "a1@Printers a2@Printers", .thawSteps = "2 3"},
        ThawCase{.name = "FreezeDuringThawFailsAfterTheRest", .actions = {kOk, kWaitsTwice, kOk}, .state = 3,
                 .resumeIndex = 1, .performed = "a0@Printers a1@Printers", .steps = "1 2", .thawState = 2,
                 .thawPerformed = "a1@Printers a2@Printers", .thawSteps = "2 3",
                 .freezeDuringThawLogged = true},
        ThawCase{.name = "PendingFailureOnThaw", .actions = {kWaitsOnce, kFailsPending}, .state = 3,
                 .resumeIndex = 0, .performed = "a0@Printers", .steps = "1", .thawState = 2,
                 .thawPerformed = "a0@Printers a1@Printers", .thawSteps = "1"}),
    [](const ::testing::TestParamInfo<ThawCase>& info) { return std::string(info.param.name); });

// An action recording its item from inside a set's run.
class LoggingAction : public RecordingAction
{
public:
    LoggingAction(const CStdStr& component, bool logFlag, std::vector<std::string>& journal)
        : RecordingAction("log", {}, journal), m_component(component)
    {
        SetLogFlag(logFlag);
    }
    bool Perform() override
    {
        // The answer is kept apart because Perform's own result speaks for the action, not for the
        // recording.
        m_answer = LogItem(UninstallLog::ITEM_FILE, m_component, "C:\\Hallvik\\Font.dll");
        return true;
    }
    bool m_answer = false;

private:
    CStdStr m_component;
};

struct LogItemCase
{
    bool logFlag;
    const char* component;
    bool answer;
    // Empty when nothing may be recorded; it then equals neither of the component names tried, so
    // both must lack the item.
    const char* recordedUnder;
};

class ActionLogItem : public ::testing::TestWithParam<LogItemCase> {};

TEST_P(ActionLogItem, RecordsUnderTheRunningComponent)
{
    const LogItemCase& c = GetParam();
    std::vector<std::string> journal;
    ActionSet set;
    auto action = std::make_unique<LoggingAction>(c.component, c.logFlag, journal);
    // Taken before the move, as the set owns the action afterwards; it stays good because the set
    // lives to the end of the case.
    LoggingAction& logging = *action;
    set.Add(std::move(action));

    set.Thaw("Printers", false);

    EXPECT_EQ(c.answer, logging.m_answer);
    // Both components are asked, so an item recorded under the wrong one fails too.
    for (const char* component : {"Printers", "Fonts"}) {
        EXPECT_EQ(std::string(component) == c.recordedUnder,
                  GetUninstallLog().HasItem(UninstallLog::ITEM_FILE, component, "C:\\Hallvik\\Font.dll"))
            << component;
    }
}

// An empty component means the one the set is running for, here Printers; a named one takes
// precedence over it. Without the log flag nothing is recorded and LogItem answers false.
INSTANTIATE_TEST_SUITE_P(Cases, ActionLogItem,
                         ::testing::Values(LogItemCase{true, "", true, "Printers"},
                                           LogItemCase{true, "Fonts", true, "Fonts"},
                                           LogItemCase{false, "", false, ""}));

// Keys of the actions in a set and in the gathering set before the merge,
// and the names left in each after it.
struct MergeCase
{
    const char* name;
    std::vector<std::string> gathered;
    std::vector<std::string> own;
    // Names parted by blanks, in the order of the set.
    const char* kept;
    const char* gatheredAfter;
};

class ActionSetMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(ActionSetMerge, KeepsOnlyWhatIsNotGatheredYet)
{
    const MergeCase& c = GetParam();
    std::vector<std::string> journal;
    ActionSet earlier;
    for (size_t i = 0; i < c.gathered.size(); ++i)
        earlier.Add(std::make_unique<RecordingAction>("g" + std::to_string(i), ActionBehaviour{.key = c.gathered[i]},
                                                      journal));
    ActionSet gathering;
    // The gathering set is filled through a merge, as by an earlier component, so the merge under
    // test meets actions that another set holds too.
    earlier.MergeUnique(gathering);
    ActionSet own;
    for (size_t i = 0; i < c.own.size(); ++i)
        own.Add(std::make_unique<RecordingAction>("o" + std::to_string(i), ActionBehaviour{.key = c.own[i]},
                                                  journal));

    own.MergeUnique(gathering);

    EXPECT_EQ(c.kept, ActionNamesOf(own));
    EXPECT_EQ(c.gatheredAfter, ActionNamesOf(gathering));
    // What was dropped is run from the set no more.
    own.Thaw("Printers", false);
    std::vector<std::string> expected;
    // Read back word by word, so an empty text expects no action to run at all.
    std::istringstream kept(c.kept);
    for (std::string name; kept >> name;)
        expected.push_back(name + "@Printers");
    EXPECT_EQ(Joined(expected), Joined(journal));
}

// The key "*" is the same as anything and "!" the same as nothing, not even another "!".
// Duplicates within one set drop as well: of two "x" the first enters the gathering set, and the
// second then finds it there. With "x" gathered and "y", "x" of its own, a set keeps o0 alone, and
// o0 is appended behind g0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionSetMerge,
    ::testing::Values(
        MergeCase{"SameAsEachOtherIntoEmpty", {}, {"x", "x"}, "o0", "o0"},
        MergeCase{"SameAsAnEarlierOne", {"x"}, {"y", "x"}, "o0", "g0 o0"},
        MergeCase{"SameAsAnythingIsDropped", {"x"}, {"*"}, "", "g0"},
        MergeCase{"SameAsNothingStays", {"!"}, {"!", "!"}, "o0 o1", "g0 o0 o1"},
        MergeCase{"NothingInCommon", {"x"}, {"y", "z"}, "o0 o1", "g0 o0 o1"}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST(ActionSetSteps, CountIsTheSumOfWhatTheSetStillRuns)
{
    std::vector<std::string> journal;
    ActionSet gathering;
    ActionSet set;
    set.Add(std::make_unique<RecordingAction>("a", ActionBehaviour{.steps = 3, .key = "x"}, journal));
    // Shares its key with the action before it, so the merge drops its 5 steps: 3 + 5 + 7 = 15
    // before and 3 + 7 = 10 after, in both sets, since a kept action counts in each.
    set.Add(std::make_unique<RecordingAction>("b", ActionBehaviour{.steps = 5, .key = "x"}, journal));
    set.Add(std::make_unique<RecordingAction>("c", ActionBehaviour{.steps = 7, .key = "y"}, journal));
    EXPECT_EQ(15, set.GetStepCount());

    set.MergeUnique(gathering);

    EXPECT_EQ(10, set.GetStepCount());
    EXPECT_EQ(10, gathering.GetStepCount());
}

} // namespace
