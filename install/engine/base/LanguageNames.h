#pragma once
// Names of the language message files and of the language conversion file.

namespace LanguageNames {
inline constexpr char NlsExtension[] = ".nls";
inline constexpr char CommonNls[] = "Common.nls";
inline constexpr char OemNls[] = "OEM.nls";
inline constexpr char LangConvFile[] = "LangConv.ini";
inline constexpr char ConversionSection[] = "Conversion";
// Where a text named by its key alone is looked up.
inline constexpr char GlobalSection[] = "Global";
} // namespace LanguageNames
