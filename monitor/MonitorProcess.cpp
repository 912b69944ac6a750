#include "MonitorProcess.h"

#include <mutex>

namespace {

const int MaxRegistryPath = 1023;

// The legacy root is set at initialisation while the spooler may already run
// other entry points on its threads: readers take a copy under the lock.
std::mutex s_lock;
HMODULE s_module = NULL;
CString s_legacyRoot;
CString s_legacyPortsPath;
CDateTime s_loadTime;

} // namespace

void SetMonitorModule(HMODULE module)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_module = module;
}

HMODULE GetMonitorModule()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_module;
}

void SetLegacyRegistryRoot(LPCTSTR root)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_legacyRoot = CString(root ? root : "").Left(MaxRegistryPath);
    s_legacyPortsPath = (s_legacyRoot + "\\Ports").Left(MaxRegistryPath);
}

CString GetLegacyRegistryRoot()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_legacyRoot;
}

CString GetLegacyPortsKeyPath()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_legacyPortsPath;
}

void SetMonitorLoadTime(const CDateTime& time)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_loadTime = time;
}

CDateTime GetMonitorLoadTime()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_loadTime;
}
