#pragma once
// The INI reader's own name for lines that carry none.

namespace IniNames {
// A three-digit zero-padded number follows.
inline constexpr char AutoKeyPrefix[] = "KEY#";
} // namespace IniNames
