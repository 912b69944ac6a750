#pragma once
// The engine's configuration folder, the files in it and the sections a main
// script must hold.

namespace EngineFileNames {
inline constexpr char ConfigFolder[] = "Config";
inline constexpr char NlsFolder[] = "nls";
inline constexpr char InstallMap[] = "install.map";
inline constexpr char UninstallScript[] = "Uninstall.cif";
inline constexpr char InstallSection[] = "Install";
inline constexpr char UninstallSection[] = "Uninstall";
inline constexpr char PrintersSection[] = "Printers";
inline constexpr char DriversSection[] = "Drivers";

// What the exports and the program folder lookup hand back for nothing.
inline constexpr char Empty[] = "";
} // namespace EngineFileNames
