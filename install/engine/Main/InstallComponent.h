#pragma once
// A unit the engine installs or removes as a whole: a component of a script,
// a printer driver, a printer. It holds the install and uninstall actions
// its script gives it and reports progress through the run's transfer.
#include <memory>

#include "Main/ActionSet.h"
#include "Main/GuiEngineTransfer.h"

class InstallComponent
{
public:
    InstallComponent() = default;
    virtual ~InstallComponent() = default;
    InstallComponent(const InstallComponent&) = delete;
    InstallComponent& operator=(const InstallComponent&) = delete;

    // The run's progress transfer, not owned.
    virtual void SetContext(GuiEngineTransfer* transfer) { m_transfer = transfer; }
    // The progress steps an install of the component reports.
    virtual int GetInstallStepCount() = 0;
    virtual bool IsReady() { return true; }
    // Appends a child, which the component owns from now on.
    virtual void Add(std::unique_ptr<InstallComponent> child) = 0;
    // The first child of the name, letter case ignored; when recursive, a
    // child's own children are searched before the next child. Null if none.
    virtual InstallComponent* FindChild(const CStdStr& name, bool recursive) = 0;
    virtual CStdStr GetName() = 0;
    virtual CStdStr GetText() { return CStdStr(); }
    // The component's header line in the debug log.
    virtual void LogHeader() = 0;

    ActionSet& GetInstallActions() { return m_installActions; }
    ActionSet& GetUninstallActions() { return m_uninstallActions; }
    GuiEngineTransfer* GetContext() const { return m_transfer; }

private:
    ActionSet m_installActions;
    ActionSet m_uninstallActions;
    GuiEngineTransfer* m_transfer = nullptr;
};
