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
} // namespace ProductNames
