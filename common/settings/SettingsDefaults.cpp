/*
 * Builds default paths and window positions; the file helpers join a bare name to the program's or
 * machine's install folder.
 */
#include "settings/SettingsDefaults.h"

#include "foundation/PathUtil.h"
#include "platform/ui/SystemMetrics.h"
#include "settings/QuorvaneSettings.h"

namespace QvSettingDefaults {

CString ProgramDir()
{
    return GetModuleDirectory(NULL);
}

CString ProgramDirFile(LPCTSTR name)
{
    return MakeFilePath(ProgramDir(), name);
}

CString InstallDirFile(LPCTSTR name)
{
    // Only the machine hive is asked, so a user's own install folder has no effect.
    return MakeFilePath(CQuorvaneCommon::RegGetHKLMQuorvaneInstallDir(), name);
}

int ScreenCentreLeft()
{
    // A screen 1920 wide gives 960 - 180 = 780.
    return GetSystemMetrics(SM_CXSCREEN) / 2 - 180;
}

int ScreenCentreTop()
{
    return GetSystemMetrics(SM_CYSCREEN) / 2 - 250;
}

} // namespace QvSettingDefaults
