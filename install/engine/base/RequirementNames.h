#pragma once
// The operators and value types of extended requirement statements.

namespace RequirementNames {
inline constexpr char Equal[] = "EQ";
inline constexpr char NotEqual[] = "NE";
inline constexpr char Less[] = "LT";
inline constexpr char Greater[] = "GT";
inline constexpr char GreaterOrEqual[] = "GTE";
inline constexpr char LessOrEqual[] = "LTE";
inline constexpr char Has[] = "HAS";

inline constexpr char Number[] = "NUM";
inline constexpr char VersionType[] = "VER";
inline constexpr char Text[] = "STR";
inline constexpr char List[] = "LST";
} // namespace RequirementNames
