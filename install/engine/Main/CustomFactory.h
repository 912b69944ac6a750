#pragma once
// Turns a component that the install script names into a script component:
// its main section's settings, its requirements, source folder and platform
// checked, and its five action sets filled from its action sections.
#include <memory>
#include <vector>

#include "Main/ActionSet.h"
#include "Main/CifFile.h"
#include "Main/GenericComponent.h"
#include "base/IniFile.h"
#include "base/StdStr.h"

class InstallFactory
{
public:
    virtual ~InstallFactory() = default;
    // The component of the name from its script, or none.
    virtual std::unique_ptr<InstallComponent> Make(const CStdStr& componentName, CifFile& script) = 0;
};

class CustomFactory : public InstallFactory
{
public:
    // The install script may be none; it outlives the factory and every
    // script whose defines the factory reads.
    explicit CustomFactory(const IniFile* installScript) : m_installScript(installScript) {}

    std::unique_ptr<InstallComponent> Make(const CStdStr& componentName, CifFile& script) override;

    // Set for the components of a remote install, whose requirements are the
    // target's and are not checked here.
    void SetRemote(bool remote) { m_remote = remote; }
    bool IsRemote() const { return m_remote; }

    std::unique_ptr<GenericComponent> createObject(const CStdStr& componentName, const CStdStr& sectionName,
                                                   CifFile& script, const CStdStr& instanceName);
    // Appends the actions of the section sectionName + suffix, with the
    // sections its GoToSection lines name expanded in place; false when a
    // line rejects the component.
    bool getActionList(ActionSet& actionSet, const CStdStr& sectionName, const CStdStr& suffix, CifFile& script);
    std::unique_ptr<Action> makeServiceAction(const CStdStr& sectionName, const CStdStr& serviceSection,
                                              CifFile& script);

private:
    // False, logged, for a line that rejects the component.
    bool AddLine(ActionSet& actionSet, const std::vector<CStdStr>& words, const CStdStr& sectionName,
                 const CStdStr& suffix, CifFile& script);

    const IniFile* m_installScript;
    bool m_remote = false;
};
