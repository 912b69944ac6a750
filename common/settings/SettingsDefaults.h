#pragma once
// The computed defaults that the settings table names. They follow the
// calling process, so each is computed anew at every call that needs it.
#include "platform/mfc/String.h"

namespace QvSettingDefaults {

CString ProgramDir();                   // the folder of the running program
CString ProgramDirFile(LPCTSTR name);   // a name in that folder
CString InstallDirFile(LPCTSTR name);   // a name in the machine's install folder
int ScreenCentreLeft();                 // a window position centred on the primary display
int ScreenCentreTop();

} // namespace QvSettingDefaults
