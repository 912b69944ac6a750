#pragma once
// Keys of a driver INF that describe its models, and the driver list keys
// written from them.

namespace DriverModelNames {
inline constexpr char VersionSection[] = "VERSION";
inline constexpr char DriverOs[] = "KQ_DRV_OS";
inline constexpr char ManufacturerSection[] = "MANUFACTURER";
inline constexpr char DefaultManufacturer[] = "PRINTER";
inline constexpr char DriverInfo[] = "KQ_DRV_INFO";
inline constexpr char NetSupport[] = "KQ_DRV_NETSUPPORT";
inline constexpr char DriverType[] = "KQ_DRV_TYPE";
inline constexpr char DriverDefault[] = "KQ_DRV_DEFAULT";
inline constexpr char DriverInstall[] = "KQ_DRV_INSTALL";

inline constexpr char DefaultDriver[] = "DefaultDriver";
inline constexpr char Name[] = "Name";
inline constexpr char Streams[] = "Streams";
inline constexpr char NwLevel[] = "NWLevel";

// Formats of the per-stream keys: the stream name, and for the INF keys the
// platform name after it.
inline constexpr char StreamNameFormat[] = "%sName";
inline constexpr char InfFormat[] = "%sInf.%s";
inline constexpr char InfPathFormat[] = "%sInfPath.%s";
inline constexpr char NotSupportedFormat[] = "%s.NOT.Supported";

// "KQ_DRV_OS" values read as another platform's.
inline constexpr char Os2000[] = "2000";
inline constexpr char Os9X[] = "9X";
// Tails of a manufacturer's key and of a model's name.
inline constexpr char PsManufacturerTail[] = " (PS)";
inline constexpr char PclManufacturerTail[] = " (PCL)";
inline constexpr char PsModelTail[] = " PS";
// The streams whose INF paths and driver names a model list checks.
inline constexpr char PsStream[] = "PS";
inline constexpr char PclStream[] = "PCL";
inline constexpr char Pcl5Stream[] = "PCL5";
inline constexpr char Pcl6Stream[] = "PCL6";
// What a model key names an INF file by: the stream, "INF", a dot and the platform.
inline constexpr char InfKeyMark[] = "INF.";
inline constexpr char InfPattern[] = "*.inf";
// The folders an INF of each platform is preferred in.
inline constexpr char Folder95[] = "WIN_9X";
inline constexpr char FolderNT[] = "WIN_NT.40";
inline constexpr char Folder2K[] = "WIN_2000";
// The language text that names the current language's folder.
inline constexpr char LanguageFolderText[] = "%LANG%";
// Keys of the models and manufacturers added to a model list.
inline constexpr char NewManufacturerFormat[] = "NewM%d";
inline constexpr char NewPrinterFormat[] = "%s%d";
inline constexpr char NewPrinter[] = "NewPrinter";
} // namespace DriverModelNames
