#pragma once
// The stand-in machine: the folder that holds all persistent state, the mapping
// of Windows paths onto host paths, the current account and the Windows
// environment every process sees.
#include <string>
#include "platform/win32/Types.h"

// The machine folder (QUORVANE_MACHINE_DIR, default $HOME/.local/state/quorvane),
// created on first use; no trailing slash.
QVAPI std::string QvMachineDir();

// Host path of a Windows path. "C:\x" lies under <machine>/drive_c/x, "Z:\x" is
// the host's /x, "\\server\share\x" lies under <machine>/unc/server/share/x; a
// path without drive is taken relative to the current directory (or, with a
// leading separator, from the host root). "\" and "/" are both separators. Each
// component that exists is matched exactly first, then without regard to case;
// the rest is kept as given.
QVAPI std::string QvHostPath(const char* windowsPath);

// Windows path of a host path: below <machine>/drive_<x>/ on drive X:, else on Z:.
QVAPI std::string QvWindowsPath(const std::string& hostPath);

// The current account: the one the calling thread impersonates
// (platform/win32/Token.h), else the process's own account: QUORVANE_USER
// when set and the process runs as the machine folder's owner or root, else
// its host user (QvProcessAccountName, platform/win32/Process.h).
QVAPI std::string QvAccountName();
// The machine's name in upper case, as COMPUTERNAME gives it.
QVAPI std::string QvComputerName();
// Stable SID text of a local account: S-1-5-21-<machine>-<rid>.
QVAPI std::string QvAccountSid(const std::string& accountName);

// Sets the Windows environment variables that are missing (TEMP, TMP, USERNAME,
// USERDOMAIN, COMPUTERNAME, USERPROFILE, APPDATA, LOCALAPPDATA, SystemRoot,
// windir, SystemDrive, ProgramFiles, ProgramData, ALLUSERSPROFILE, PUBLIC,
// HOMEDRIVE, HOMEPATH) from the account and the machine folder, and makes the
// folders programs write into at once: the temporary and application-data
// folders and the profile's Desktop and Documents. Runs when the
// platform library loads; tests that switch machine folders call it again with
// replace set, so the variables follow the new folder and account.
QVAPI void QvInitWindowsEnvironment(bool replace = false);
