#pragma once
// The separators of installer paths.

namespace PathNames {
inline constexpr char Separator[] = "\\";
// Tested when creating folders, so that a drive is never made.
inline constexpr char DriveSeparator[] = ":";
} // namespace PathNames
