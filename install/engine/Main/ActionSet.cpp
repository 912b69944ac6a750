/*
 * Runs a section's actions in order, can stop at one that must wait, and drops actions that
 * another set already does. A set lists raw pointers in run order and holds the owned actions
 * apart, so a gathering set can list the actions of several others without owning them. A run
 * first sets the uninstall log's current component, under which actions may record their items,
 * and moves the transfer forward by the steps of the actions it gets past.
 */
#include "Main/ActionSet.h"

#include <algorithm>

#include "Main/EngineTransfer.h"
#include "base/DebugLog.h"
#include "base/UninstallLog.h"

void ActionSet::Add(std::unique_ptr<Action> action)
{
    // The pointer is taken before the move, which leaves the unique_ptr null.
    m_actions.push_back(action.get());
    m_owned.push_back(std::move(action));
}

int ActionSet::Thaw(const CStdStr& componentName, bool thawing)
{
    // Counts as done until an action says otherwise, so an empty set is done at once.
    m_state = STATE_DONE;
    GetUninstallLog().SetCurrentComponent(componentName);
    for (size_t i = thawing ? m_resumeIndex : 0; i < m_actions.size(); ++i) {
        Action& action = *m_actions[i];
        // A failed action that is not pending does not stop the run, and the set can still end as
        // done.
        if (!action.Perform() && action.IsPending()) {
            m_state = STATE_FAILED;
            return m_state;
        }
        GetEngineTransfer().Step(action.GetStepCount());
        if (action.MustWait()) {
            if (!thawing) {
                // The waiting action itself is where a thaw starts again.
                m_resumeIndex = i;
                m_state = STATE_FROZEN;
                return m_state;
            }
            GetDebugLog() << "ActionSet::Thaw: Cannot freeze an action while it is thawing." << std::endl
                          << "\tComponent name: " << componentName << std::endl
                          << "\tAction number: " << i << std::endl;
            m_state = STATE_FAILED;
        }
    }
    return m_state;
}

int ActionSet::GetStepCount() const
{
    int steps = 0;
    for (const Action* action : m_actions)
        steps += action->GetStepCount();
    return steps;
}

void ActionSet::ForEach(ActionOperator& op)
{
    for (Action* action : m_actions) {
        if (!op.Apply(*action))
            return;
    }
}

void ActionSet::MergeUnique(ActionSet& gathering)
{
    std::vector<Action*> kept;
    for (Action* action : m_actions) {
        // Compared with what was gathered so far, this set's own kept
        // actions included, so a set's duplicates go as well.
        const bool known = std::any_of(gathering.m_actions.begin(), gathering.m_actions.end(),
                                       [action](const Action* other) { return action->IsSameAs(*other); });
        if (known)
            continue;
        kept.push_back(action);
        gathering.m_actions.push_back(action);
    }
    m_actions = kept;
    // A dropped action is listed nowhere now; it goes, unless another set
    // owns it.
    m_owned.erase(std::remove_if(m_owned.begin(), m_owned.end(),
                                 [&kept](const std::unique_ptr<Action>& owned) {
                                     return std::find(kept.begin(), kept.end(), owned.get()) == kept.end();
                                 }),
                  m_owned.end());
}

void ActionSet::Clear()
{
    m_actions.clear();
    m_owned.clear();
}
