/*
 * Keeps the exact spellings that component scripts and the engine must share, as inline constants
 * that any number of sources can include without duplicate definitions. Changing a text here
 * changes what scripts have to write.
 */
#pragma once
// The predefined and mutable defines of component scripts and the names and
// argument words of the define functions.

namespace DefineNames {
inline constexpr char Oem[] = "OEM";
inline constexpr char ProductKey[] = "PRODUCT_KEY";
inline constexpr char CurrentComp[] = "CURRENT_COMP";
inline constexpr char InstallDir[] = "INSTALL_DIR";
inline constexpr char MutableDef[] = "MUTABLE_DEF";
// Differs from INSTALL_DIR above in case and underscore, so the two constants cannot stand in for
// each other.
inline constexpr char InstallDirKey[] = "InstallDir";
inline constexpr char InstallSection[] = "Install";

inline constexpr char ExistFile[] = "ExistFile";
inline constexpr char ExistReg[] = "ExistReg";
inline constexpr char GetPrinterInfo[] = "GetPrinterInfo";
inline constexpr char GetToken[] = "GetToken";
inline constexpr char InfFile[] = "InfFile";
inline constexpr char ReadFileVer[] = "ReadFileVer";
inline constexpr char ReadIni[] = "ReadIni";
inline constexpr char ReadIsf[] = "ReadIsf";
inline constexpr char ReadReg[] = "ReadReg";
inline constexpr char SetLabel[] = "SetLabel";
inline constexpr char ShortName[] = "ShortName";
inline constexpr char VerifyHostName[] = "VerifyHostName";

inline constexpr char AllKeys[] = "AllKeys";
inline constexpr char AllKeyNames[] = "AllKeyNames";
inline constexpr char StopOnFail[] = "StopOnFail";
} // namespace DefineNames
