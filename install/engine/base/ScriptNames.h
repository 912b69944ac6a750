#pragma once
// Keys and section names of component scripts and of the install map.

namespace ScriptNames {
inline constexpr char Version[] = "Version";
inline constexpr char SourceLocation[] = "SourceLocation";
inline constexpr char OemCommon[] = "OEMCommon";
inline constexpr char Log[] = "Log";
inline constexpr char PlaceHolder[] = "PlaceHolder";
inline constexpr char Requires[] = "Requires";
inline constexpr char Platform[] = "Platform";
inline constexpr char SubComponents[] = "SubComponents";
inline constexpr char GroupComponents[] = "GroupComponents";
inline constexpr char Templates[] = "Templates";

// Appended to a component's name to give the section of each action list.
inline constexpr char ActionsSuffix[] = "_Actions";
inline constexpr char CleanupSuffix[] = "_Cleanup";
inline constexpr char PreInstallSuffix[] = "_PreInstall";
inline constexpr char PostInstallSuffix[] = "_PostInstall";
inline constexpr char UninstallSuffix[] = "_Uninstall";
inline constexpr char ExtReqSuffix[] = "_ExtReq";

inline constexpr char DefinesSection[] = "Defines";
inline constexpr char ComponentsSection[] = "Components";
} // namespace ScriptNames
