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
// windir, SystemDrive, ProgramFiles, CommonProgramFiles, ProgramData,
// ALLUSERSPROFILE, PUBLIC, HOMEDRIVE, HOMEPATH) from the account and the
// machine folder, and makes the folders programs write into at once: the
// temporary and application-data folders, the profile's Desktop and
// Documents, and the Windows folder with its System32, Fonts and Inf. Runs
// when the platform library loads; tests that switch machine folders call it
// again with replace set, so the variables follow the new folder and account.
QVAPI void QvInitWindowsEnvironment(bool replace = false);

// The value QvInitWindowsEnvironment gives one of its folder and drive
// variables (those above but USERNAME, USERDOMAIN and COMPUTERNAME) for an
// account; empty for another name.
QVAPI std::string QvDefaultEnvironmentValue(const char* variable, const std::string& account);

// A well-known folder: the folder variable of its root and the path below
// it ("" for the root itself). The one source of the environment, the
// shell's special folders and the shell-folder values of the registry, so
// the three agree.
struct QvFolderPlace {
    const char* variable;
    const char* below;
};
namespace QvFolders {
inline constexpr QvFolderPlace Windows{"SystemRoot", ""};
inline constexpr QvFolderPlace ProgramFiles{"ProgramFiles", ""};
inline constexpr QvFolderPlace CommonFiles{"CommonProgramFiles", ""};
inline constexpr QvFolderPlace Desktop{"USERPROFILE", "Desktop"};
inline constexpr QvFolderPlace Programs{"APPDATA", "Microsoft\\Windows\\Start Menu\\Programs"};
inline constexpr QvFolderPlace SendTo{"APPDATA", "Microsoft\\Windows\\SendTo"};
inline constexpr QvFolderPlace CommonDesktop{"PUBLIC", "Desktop"};
inline constexpr QvFolderPlace CommonPrograms{"ProgramData", "Microsoft\\Windows\\Start Menu\\Programs"};
} // namespace QvFolders
// The folder of an account as the default environment places it.
QVAPI std::string QvFolderPath(const QvFolderPlace& place, const std::string& account);
