#pragma once
// The names by which the running platform is known to scripts: bracketed
// platform lists and a component's "Platform" key are made of them.

namespace PlatformNames {
inline constexpr char Win95[] = "95";
inline constexpr char Win98[] = "98";
inline constexpr char Win98SE[] = "98SE";
inline constexpr char WinME[] = "ME";
inline constexpr char WinNT[] = "NT";
inline constexpr char Win2K[] = "2K";
inline constexpr char WinXP[] = "XP";
inline constexpr char Win9X[] = "9X";
inline constexpr char NtToXp[] = "NT_XP";
inline constexpr char Win2KToXp[] = "2K_XP";
} // namespace PlatformNames
