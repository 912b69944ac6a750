#pragma once
// The extension of shortcut files.

namespace ShortcutNames {
inline constexpr char LinkExtension[] = ".LNK";
} // namespace ShortcutNames
