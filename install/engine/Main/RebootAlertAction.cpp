/*
 * Performing the action only logs and raises the reboot flag; the restart itself does not happen
 * here.
 */
#include "Main/RebootAlertAction.h"

#include "base/DebugLog.h"
#include "base/FileOp.h"

bool RebootAlertAction::Perform()
{
    GetDebugLog() << "! Reboot Required: Forced reboot by component install - Reboot action. Inside "
                     "RebootAlertAction::Perform."
                  << std::endl;
    FileOp::SetRebootRequired(true);
    return true;
}

bool RebootAlertAction::IsSameAs(const Action& other) const
{
    // With no data to compare, the type decides.
    return dynamic_cast<const RebootAlertAction*>(&other) != nullptr;
}
