#pragma once
// The component a script describes entirely: its settings from the script's
// main section, its five action sets, its sub-components and its entry in
// the uninstall log.
#include <vector>

#include "Main/InstallComponent.h"
#include "base/SortedList.h"

class GenericComponent : public InstallComponent
{
public:
    GenericComponent(const CStdStr& name, const CStdStr& version, const CStdStr& sourceLocation,
                     const CStdStr& installDir, bool oemCommon, std::vector<CStdStr> requiredNames,
                     std::vector<CStdStr> platform, std::vector<CStdStr> subComponents,
                     std::vector<CStdStr> groupComponents, std::vector<CStdStr> templates);

    void SetContext(GuiEngineTransfer* transfer) override;
    // The steps of its install, pre-install, post-install and clean-up
    // actions and its children's.
    int GetInstallStepCount() override;
    void Add(std::unique_ptr<InstallComponent> child) override;
    InstallComponent* FindChild(const CStdStr& name, bool recursive) override;
    CStdStr GetName() override { return m_name; }
    // The source location.
    CStdStr GetText() override { return m_sourceLocation; }
    void LogHeader() override;
    // Adds the names the component and its script children require.
    virtual void CollectNames(SortedList<CStdStr>& names);

    // Moves into the gathering sets the pre- and post-install actions that no
    // earlier component has, this component's first, then its children's;
    // the others are dropped, so that each runs once.
    void GatherActionSets(ActionSet& pre, ActionSet& post);
    // Records the component and its script children in the uninstall log,
    // under the log's current component, and runs the pre-install actions.
    void LogComponentInstall();
    bool RunCleanupActions();
    void RunPostInstallActions();
    void RunPreUninstallActions();
    void RunPostUninstallActions();

    ActionSet& GetCleanupActions() { return m_cleanupActions; }
    ActionSet& GetPreInstallActions() { return m_preActions; }
    ActionSet& GetPostInstallActions() { return m_postActions; }

    const CStdStr& GetVersion() const { return m_version; }
    const CStdStr& GetSourceLocation() const { return m_sourceLocation; }
    const CStdStr& GetInstallDir() const { return m_installDir; }
    bool IsOemCommon() const { return m_oemCommon; }
    const std::vector<CStdStr>& GetRequires() const { return m_requires; }
    const std::vector<CStdStr>& GetPlatform() const { return m_platform; }
    const std::vector<CStdStr>& GetSubComponents() const { return m_subComponents; }
    const std::vector<CStdStr>& GetGroupComponents() const { return m_groupComponents; }
    const std::vector<CStdStr>& GetTemplates() const { return m_templates; }
    size_t GetChildCount() const { return m_children.size(); }
    InstallComponent& GetChild(size_t index) const { return *m_children[index]; }

    // The full name in the install script, kept when the component was made
    // under another name than its section's.
    void SetScriptName(const CStdStr& scriptName) { m_scriptName = scriptName; }
    const CStdStr& GetScriptName() const { return m_scriptName; }
    void SetLogFlag(bool logFlag) { m_logFlag = logFlag; }
    bool GetLogFlag() const { return m_logFlag; }
    void SetPlaceHolder(bool placeHolder) { m_placeHolder = placeHolder; }
    bool IsPlaceHolder() const { return m_placeHolder; }
    // Whether the script's version is not older than the installed one.
    void SetUpgrade(bool upgrade) { m_upgrade = upgrade; }
    bool IsUpgrade() const { return m_upgrade; }
    // Set in an uninstall on a component made only as the parent of logged
    // sub-components being removed: its own sets are not run then.
    void SetParentOnly(bool parentOnly) { m_parentOnly = parentOnly; }
    bool IsParentOnly() const { return m_parentOnly; }

private:
    // Runs a set that has not run or is frozen; false only when it failed.
    bool RunActionSet(ActionSet& set);
    // The children that are script components, in order.
    template <typename Visit>
    void ForEachScriptChild(Visit visit);

    ActionSet m_cleanupActions;
    ActionSet m_preActions;
    ActionSet m_postActions;
    CStdStr m_name;
    CStdStr m_version;
    CStdStr m_sourceLocation;
    CStdStr m_installDir;
    bool m_oemCommon;
    bool m_parentOnly = false;
    CStdStr m_scriptName;
    bool m_upgrade = true;
    bool m_logFlag = true;
    bool m_placeHolder = false;
    std::vector<CStdStr> m_requires;
    std::vector<CStdStr> m_platform;
    std::vector<CStdStr> m_subComponents;
    std::vector<CStdStr> m_groupComponents;
    std::vector<CStdStr> m_templates;
    std::vector<std::unique_ptr<InstallComponent>> m_children;
};
