#pragma once
// An action for the engine's cases: it writes its name and the uninstall
// log's current component into the case's journal when performed, and does
// what its behaviour says, so a case can see which actions ran, where, and
// in what order.
#include <memory>
#include <string>
#include <vector>

#include "Main/Action.h"
#include "Main/ActionSet.h"
#include "base/UninstallLog.h"

struct ActionBehaviour
{
    bool ok = true;
    bool pending = false;
    // How many of its performs ask the set to freeze, from the first.
    int waits = 0;
    int steps = 0;
    // Actions with the same key do the same thing; "*" is the same as any
    // action and "!" as none.
    std::string key = "";
};

class RecordingAction : public Action
{
public:
    RecordingAction(std::string name, ActionBehaviour behaviour, std::vector<std::string>& journal,
                    std::vector<CStdStr> words = {})
        : m_name(std::move(name)), m_behaviour(std::move(behaviour)), m_journal(journal), m_words(std::move(words))
    {
        SetStepCount(m_behaviour.steps);
        if (m_behaviour.key.empty())
            m_behaviour.key = m_name;
    }

    bool Perform() override
    {
        m_journal.push_back(m_name + "@" + GetUninstallLog().GetCurrentComponent().c_str());
        return m_behaviour.ok;
    }
    bool MustWait() override { return m_behaviour.waits-- > 0; }
    bool IsPending() override { return m_behaviour.pending; }
    bool IsSameAs(const Action& other) const override
    {
        const auto* recording = dynamic_cast<const RecordingAction*>(&other);
        if (recording == nullptr || m_behaviour.key == "!" || recording->m_behaviour.key == "!")
            return false;
        return m_behaviour.key == "*" || m_behaviour.key == recording->m_behaviour.key;
    }

    const std::string& Name() const { return m_name; }
    const std::vector<CStdStr>& Words() const { return m_words; }

private:
    std::string m_name;
    ActionBehaviour m_behaviour;
    std::vector<std::string>& m_journal;
    std::vector<CStdStr> m_words;
};

// The names of the set's actions in run order, blank-separated.
inline std::string ActionNamesOf(const ActionSet& set)
{
    std::string names;
    for (size_t i = 0; i < set.GetCount(); ++i) {
        const auto* recording = dynamic_cast<const RecordingAction*>(&set.GetAction(i));
        names += (names.empty() ? "" : " ") + (recording ? recording->Name() : std::string("?"));
    }
    return names;
}

inline std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}
