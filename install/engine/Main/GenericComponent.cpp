/*
 * Carries a tree of script components through install and uninstall, each component doing its own
 * part before its children do theirs. Logging, required names and action sets pass only through
 * children that are themselves GenericComponent, while the transfer, the step count and the name
 * search reach children of any class. GatherActionSets takes actions out of the components, so the
 * later run methods find only what is still in their sets. Those sets run through RunActionSet,
 * whose state check keeps a finished or failed one from running again.
 */
#include "Main/GenericComponent.h"

#include "base/DebugLog.h"
#include "base/UninstallLog.h"
#include "base/UninstallLogNames.h"

template <typename Visit>
void GenericComponent::ForEachScriptChild(Visit visit)
{
    for (const auto& child : m_children) {
        // A child of another class gives a null cast and is skipped together with everything below
        // it.
        if (auto* script = dynamic_cast<GenericComponent*>(child.get()))
            visit(*script);
    }
}

GenericComponent::GenericComponent(const CStdStr& name, const CStdStr& version, const CStdStr& sourceLocation,
                                   const CStdStr& installDir, bool oemCommon, std::vector<CStdStr> requiredNames,
                                   std::vector<CStdStr> platform, std::vector<CStdStr> subComponents,
                                   std::vector<CStdStr> groupComponents, std::vector<CStdStr> templates)
    : m_name(name), m_version(version), m_sourceLocation(sourceLocation), m_installDir(installDir),
      m_oemCommon(oemCommon), m_requires(std::move(requiredNames)), m_platform(std::move(platform)),
      m_subComponents(std::move(subComponents)), m_groupComponents(std::move(groupComponents)),
      m_templates(std::move(templates))
{
}

void GenericComponent::SetContext(GuiEngineTransfer* transfer)
{
    InstallComponent::SetContext(transfer);
    for (const auto& child : m_children)
        child->SetContext(transfer);
}

int GenericComponent::GetInstallStepCount()
{
    int steps = GetInstallActions().GetStepCount() + m_preActions.GetStepCount() + m_postActions.GetStepCount() +
                m_cleanupActions.GetStepCount();
    for (const auto& child : m_children)
        steps += child->GetInstallStepCount();
    return steps;
}

// The child is not given the transfer here, so SetContext must follow the last Add or be called
// again.
void GenericComponent::Add(std::unique_ptr<InstallComponent> child) { m_children.push_back(std::move(child)); }

InstallComponent* GenericComponent::FindChild(const CStdStr& name, bool recursive)
{
    for (const auto& child : m_children) {
        if (child->GetName().CompareNoCase(name.c_str()) == 0)
            return child.get();
        // With children X, itself holding a "Tools", and then "Tools", a recursive search returns
        // the one inside X, a flat search the direct child.
        if (recursive) {
            if (InstallComponent* found = child->FindChild(name, true))
                return found;
        }
    }
    return nullptr;
}

void GenericComponent::LogHeader() { GetDebugLog() << "\n-Component: " << m_name << std::endl; }

void GenericComponent::CollectNames(SortedList<CStdStr>& names)
{
    for (const CStdStr& name : m_requires)
        names.Insert(name);
    ForEachScriptChild([&](GenericComponent& child) { child.CollectNames(names); });
}

void GenericComponent::GatherActionSets(ActionSet& pre, ActionSet& post)
{
    m_preActions.MergeUnique(pre);
    m_postActions.MergeUnique(post);
    ForEachScriptChild([&](GenericComponent& child) { child.GatherActionSets(pre, post); });
}

void GenericComponent::LogComponentInstall()
{
    UninstallLog& log = GetUninstallLog();
    // The log's current component is this one's parent, so it must be set before the call.
    log.AddComponent(m_name, log.GetCurrentComponent(), m_oemCommon);
    log.SetProperty(m_name, UninstallLogNames::BaseDir, m_installDir);
    if (!m_version.empty())
        log.SetProperty(m_name, UninstallLogNames::Version, m_version);
    if (!m_scriptName.empty())
        log.SetProperty(m_name, UninstallLogNames::TemplateMold, m_scriptName);
    // The entry is filed under the required component and names this one as its dependant.
    for (const CStdStr& required : m_requires)
        log.AddRequiredBy(required, m_name);
    RunActionSet(m_preActions);
    ForEachScriptChild([&](GenericComponent& child) {
        // Set again for each child, because a child with script children leaves its own name
        // there. For A with children B and C, and D below B, logging D leaves B current; without
        // the reset C would be recorded under B instead of A.
        log.SetCurrentComponent(m_name);
        child.LogComponentInstall();
    });
}

bool GenericComponent::RunCleanupActions()
{
    RunActionSet(m_cleanupActions);
    ForEachScriptChild([&](GenericComponent& child) { child.RunCleanupActions(); });
    return true;
}

void GenericComponent::RunPostInstallActions()
{
    RunActionSet(m_postActions);
    ForEachScriptChild([&](GenericComponent& child) { child.RunPostInstallActions(); });
}

void GenericComponent::RunPreUninstallActions()
{
    // Only this component's own set is held back; the children below are still visited.
    if (!m_parentOnly)
        RunActionSet(m_preActions);
    ForEachScriptChild([&](GenericComponent& child) { child.RunPreUninstallActions(); });
}

void GenericComponent::RunPostUninstallActions()
{
    if (!m_parentOnly)
        RunActionSet(m_postActions);
    ForEachScriptChild([&](GenericComponent& child) { child.RunPostUninstallActions(); });
}

bool GenericComponent::RunActionSet(ActionSet& set)
{
    switch (set.GetState()) {
    case ActionSet::STATE_DONE:
        return true;
    case ActionSet::STATE_FAILED:
        return false;
    default:
        // The flag tells Thaw whether the set was frozen; any resulting state but failed counts as
        // success.
        return set.Thaw(m_name, set.GetState() == ActionSet::STATE_FROZEN) != ActionSet::STATE_FAILED;
    }
}
