/*
 * Hands an installed item to the uninstall log unless the action's log flag is clear.
 */
#include "Main/Action.h"

#include "base/UninstallLog.h"

bool Action::LogItem(int type, const CStdStr& component, const CStdStr& item)
{
    if (!m_logFlag)
        return false;
    return GetUninstallLog().AddItem(type, component, item);
}
