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
} // namespace DriverModelNames
