#pragma once
// The product description file and its keys.

namespace ProductNames {
inline constexpr char ProductFile[] = "product.ini";
inline constexpr char GeneralSection[] = "GENERAL";
inline constexpr char UseDriversIni[] = "UseDriversIni";
// Only "0" keeps the older logs as they are; a missing key converts them.
inline constexpr char ConvertOldLog[] = "ConvertOldLog";
inline constexpr char DefaultDebugLog[] = "install.log";
inline constexpr char DisplayName[] = "DisplayName";
// The product's driver folders of 98, NT 4 and 2000, relative to the media root.
inline constexpr char DriverDir9X[] = "DriverDir9X";
inline constexpr char DriverDirNT[] = "DriverDirNT";
inline constexpr char DriverDir2K[] = "DriverDir2K";
} // namespace ProductNames
