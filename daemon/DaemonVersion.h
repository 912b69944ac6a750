#pragma once
#include "foundation/DateTime.h"
#include "platform/mfc/String.h"

#define QUORVANED_VERSION "4.7.0220"

// "Mmm dd yyyy" and "hh:mm:ss" of the daemon's build.
LPCTSTR GetDaemonBuildDate();
LPCTSTR GetDaemonBuildTime();
// The build's date and time as "yyyy/mm/dd hh:mm:ss".
CString GetDaemonBuildStamp();

// The local time the daemon noted at its start; the version reply counts its
// up time from it.
void NoteDaemonStartTime();
CDateTime GetDaemonStartTime();
