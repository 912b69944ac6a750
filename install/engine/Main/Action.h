#pragma once
// One step of a component's script: a line of an action section made into
// an object that performs it and records what it installed in the
// uninstall log.
#include "base/StdStr.h"

class Action
{
public:
    Action() = default;
    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // The action's work; true on success.
    virtual bool Perform() = 0;
    // Asked after every Perform: true freezes the running set after this
    // action, to be performed again when the set is thawed.
    virtual bool MustWait() { return false; }
    // Asked only after a failed Perform: true makes the failure the set's.
    virtual bool IsPending() { return false; }
    // True when the other action does the same thing, so that sets merged
    // from several components run it once.
    virtual bool IsSameAs(const Action& other) const = 0;
    // Records the item under the component, an empty name meaning the
    // uninstall log's current component (the one whose set is running);
    // records nothing and answers false while the log flag is clear.
    virtual bool LogItem(int type, const CStdStr& component, const CStdStr& item);

    // The progress steps the action stands for.
    int GetStepCount() const { return m_stepCount; }
    bool GetLogFlag() const { return m_logFlag; }
    void SetLogFlag(bool logFlag) { m_logFlag = logFlag; }

protected:
    void SetStepCount(int steps) { m_stepCount = steps; }

private:
    int m_stepCount = 0;
    bool m_logFlag = true;
};
