#pragma once
// Sections and keys of the driver list file.

namespace DriverListNames {
inline constexpr char ManufacturerSection[] = "Manufacturer";
// Stands in for the manufacturer sections when "Manufacturer" is missing.
inline constexpr char PrinterSection[] = "Printer";
inline constexpr char Streams[] = "Streams";
inline constexpr char DefaultDriver[] = "DefaultDriver";
// Endings and names of the per-stream model keys.
inline constexpr char NameEnding[] = "Name";
inline constexpr char Inf[] = "INF";
inline constexpr char InfPath[] = "INFPath";
inline constexpr char NotSupportedEnding[] = "NOT.Supported";
inline constexpr char NwLevel[] = "NWLevel";
// Platform qualifiers of model keys: the 9x family, NT 4, 2000 and XP.
inline constexpr char Qualifier95[] = "95";
inline constexpr char QualifierNT[] = "NT";
inline constexpr char Qualifier2K[] = "2K";
// Models listed as values of this section are scanners.
inline constexpr char ScannersSection[] = "Scanners";
// The driver list's file in the engine's configuration folder.
inline constexpr char DriverListFile[] = "Drivers.ini";
} // namespace DriverListNames
