#pragma once
// Names of the uninstaller component and of its Add/Remove Programs entry.

namespace UninstallerNames {
// A component section of this name, in any letter case, makes the
// uninstaller component.
inline constexpr char ComponentName[] = "Uninstaller";
inline constexpr char UninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char DisplayIcon[] = "DisplayIcon";
inline constexpr char UninstallString[] = "UninstallString";
} // namespace UninstallerNames
