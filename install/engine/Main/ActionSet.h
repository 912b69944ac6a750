#pragma once
// The actions of one section of a component's script, run in order: a run
// can freeze at an action that must wait and be continued there later.
#include <cstddef>
#include <memory>
#include <vector>

#include "Main/Action.h"

// Visits the actions of a set; Apply answers false to stop the walk.
class ActionOperator
{
public:
    virtual ~ActionOperator() = default;
    virtual bool Apply(Action& action) = 0;
};

class ActionSet
{
public:
    enum
    {
        STATE_NOT_RUN = 0,
        STATE_DONE = 1,
        STATE_FAILED = 2,
        STATE_FROZEN = 3,
    };

    ActionSet() = default;
    ActionSet(const ActionSet&) = delete;
    ActionSet& operator=(const ActionSet&) = delete;

    // Appends the action; the set owns it from now on.
    void Add(std::unique_ptr<Action> action);

    // Runs the set under the component's name in the uninstall log, from
    // the first action or, when thawing, from where it froze; the new state.
    int Thaw(const CStdStr& componentName, bool thawing);

    int GetStepCount() const;
    void ForEach(ActionOperator& op);

    // Keeps only the actions that none of the gathering set's does the same
    // as, and lists each kept one in the gathering set too; those dropped
    // are destroyed. The gathering set does not own what it gathers, so it
    // must not outlive this set.
    void MergeUnique(ActionSet& gathering);

    // Destroys the set's own actions and forgets every action listed.
    void Clear();

    int GetState() const { return m_state; }
    size_t GetResumeIndex() const { return m_resumeIndex; }
    size_t GetCount() const { return m_actions.size(); }
    // The action at the position, in run order.
    Action& GetAction(size_t index) const { return *m_actions[index]; }

private:
    // In run order; those the set owns are also held in m_owned.
    std::vector<Action*> m_actions;
    std::vector<std::unique_ptr<Action>> m_owned;
    size_t m_resumeIndex = 0;
    int m_state = STATE_NOT_RUN;
};
