/*
 * Holds the process-wide common logger and module name: the first registration fetches the logger,
 * later ones change only the name.
 */
#include "settings/CommonLogger.h"

#include <atomic>
#include <mutex>

#include "logging/LogFactory.h"

namespace {

std::atomic<CLogger*> s_commonLogger{nullptr};
std::mutex s_moduleNameLock;
CString s_moduleName;

} // namespace

void CQuorvaneCommon::SetCommonModuleName(LPCTSTR moduleName)
{
    if (!s_commonLogger.load())
        s_commonLogger.store(&CLogFactory::Get().GetLogger("qorlog.Quorvane.Common"));
    std::lock_guard<std::mutex> guard(s_moduleNameLock);
    s_moduleName = moduleName ? moduleName : "";
}

CString CQuorvaneCommon::GetCommonModuleName()
{
    // The returned copy is made before the guard unlocks, so a concurrent registration cannot
    // disturb it.
    std::lock_guard<std::mutex> guard(s_moduleNameLock);
    return s_moduleName;
}

CLogger* CQuorvaneCommon::GetCommonLogger()
{
    return s_commonLogger.load();
}
