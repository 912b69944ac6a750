#pragma once
// Keys of a printer's section in a script.

namespace PrinterNames {
inline constexpr char Name[] = "Name";
inline constexpr char Model[] = "Model";
inline constexpr char Stream[] = "Stream";
inline constexpr char ExistingDriver[] = "ExistingDriver";
inline constexpr char Port[] = "Port";
inline constexpr char CreatePort[] = "CreatePort";
inline constexpr char Monitor[] = "Monitor";
inline constexpr char Share[] = "Share";
inline constexpr char ShareName[] = "ShareName";
inline constexpr char Published[] = "Published";
inline constexpr char Default[] = "Default";
inline constexpr char CfgFile[] = "CfgFile";
inline constexpr char CfgEntry[] = "CfgEntry";
inline constexpr char Comment[] = "Comment";
inline constexpr char Location[] = "Location";
// Ask for the printer's driver of another platform family: 9x, NT 4,
// 2000 and XP.
inline constexpr char Alt9xDrv[] = "Alt9xDrv";
inline constexpr char AltNTDrv[] = "AltNTDrv";
inline constexpr char Alt2000Drv[] = "Alt2000Drv";
// The print processor of every created printer.
inline constexpr char PrintProcessor[] = "winprint";
} // namespace PrinterNames
