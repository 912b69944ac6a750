#pragma once
// The action keywords of component scripts and the keys of a service
// section, as the component factory reads them.

namespace FactoryNames {
inline constexpr char BidiUnst[] = "BidiUnst";
inline constexpr char CopyInf[] = "CopyInf";
inline constexpr char EnvVariable[] = "EnvVariable";
inline constexpr char File[] = "File";
inline constexpr char GoToSection[] = "GoToSection";
inline constexpr char IniFile[] = "IniFile";
inline constexpr char Monitor[] = "Monitor";
inline constexpr char MsiPackage[] = "MsiPackage";
inline constexpr char Port[] = "Port";
inline constexpr char PostMessage[] = "PostMessage";
inline constexpr char Reboot[] = "Reboot";
inline constexpr char RegisterFont[] = "RegisterFont";
inline constexpr char RegistryEntry[] = "RegistryEntry";
inline constexpr char RunLibFunction[] = "RunLibFunction";
inline constexpr char RunProgram[] = "RunProgram";
inline constexpr char Scan[] = "Scan";
inline constexpr char Service[] = "Service";
inline constexpr char Shortcut[] = "Shortcut";
inline constexpr char TextFile[] = "TextFile";
inline constexpr char Unzip[] = "Unzip";
inline constexpr char Wait[] = "Wait";
inline constexpr char WindowsMessage[] = "WindowsMessage";

// The operation word of a Service line that names a section to create from.
inline constexpr char ServiceCreate[] = "Create";

// The keys of that section, in the order their values follow "Create" in
// the action's parameters.
inline constexpr int ServiceCreateKeyCount = 8;
inline constexpr const char* ServiceCreateKeys[ServiceCreateKeyCount] = {
    "DisplayName", "DesiredAccess", "ServiceType", "StartType",
    "BinaryPath", "Description", "Dependencies", "ServiceArgs",
};
} // namespace FactoryNames
