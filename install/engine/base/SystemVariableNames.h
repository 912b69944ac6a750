/*
 * Holds the names without their dollar signs, as GetSystemVariable compares them. A name may
 * contain only ASCII letters, digits and underscores, or FindVariableEnd would not recognise it in
 * a text.
 */
#pragma once
// The $NAME$ values of script texts.

namespace SystemVariableNames {
// Answered with the parent of the program's directory; no drive is queried.
inline constexpr char CdRootDir[] = "CD_ROOT_DIR";
inline constexpr char CommonFilesDir[] = "COMMONFILES_DIR";
inline constexpr char DriverMultiOsDir[] = "DRIVER_MULTI_OS_DIR";
inline constexpr char ProgramFilesDir[] = "PROGRAMFILES_DIR";
inline constexpr char SendToDir[] = "SENDTO_DIR";
inline constexpr char SystemDir[] = "SYSTEM_DIR";
inline constexpr char SystemFontsDir[] = "SYSTEMFONTS_DIR";
inline constexpr char TempDir[] = "TEMP_DIR";
inline constexpr char WindowsDir[] = "WINDOWS_DIR";
inline constexpr char WindowsDrive[] = "WINDOWS_DRIVE";
inline constexpr char Language[] = "LANGUAGE";
// These three are no predefined defines.
inline constexpr char ComputerName[] = "COMPUTER_NAME";
// The user's default language identifier, not the value behind LANGUAGE.
inline constexpr char HexLang[] = "HEX_LANG";
inline constexpr char HlvLangCode[] = "HLV_LANG_CODE";
} // namespace SystemVariableNames
