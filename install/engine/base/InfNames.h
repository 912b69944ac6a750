#pragma once
// Names of the Windows INF format for printer drivers, and of the cabinet
// that holds the package's compressed driver files.

namespace InfNames {
inline constexpr char Include[] = "Include";
inline constexpr char Needs[] = "Needs";
inline constexpr char CopyFiles[] = "CopyFiles";
inline constexpr char StringsSection[] = "Strings";
inline constexpr char SourceDisksNames[] = "SourceDisksNames";
inline constexpr char SourceDisksFiles[] = "SourceDisksFiles";
inline constexpr char ManufacturerSection[] = "Manufacturer";
inline constexpr char DataSection[] = "DataSection";
inline constexpr char DataFile[] = "DataFile";
inline constexpr char DriverFile[] = "DriverFile";
inline constexpr char ConfigFile[] = "ConfigFile";
inline constexpr char HelpFile[] = "HelpFile";
inline constexpr char OemUrlsSection[] = "OEM URLS";
inline constexpr char Environment9x[] = "Windows 4.0";
inline constexpr char EnvironmentNt[] = "Windows NT x86";
inline constexpr char DefaultDataType[] = "RAW";
inline constexpr char VersionSection[] = "Version";
inline constexpr char CatalogFile[] = "CatalogFile";
inline constexpr char DriverCabinet[] = "driver.CAB";
// Run with the option " -F:" to take files out of the cabinet.
inline constexpr char ExpandProgram[] = "expand.exe";
} // namespace InfNames
