#pragma once
// Names of the uninstall log: its files, the components' properties and the
// sections that hold each kind of item.

namespace UninstallLogNames {
inline constexpr char LogFile[] = "HlvFiles.ulf";
inline constexpr char OlderLogFile[] = "HlvFiles.usr";
inline constexpr char BaseDir[] = "BaseDir";
inline constexpr char InstallList[] = "Install";
inline constexpr char RequiredBy[] = "RequiredBy";
inline constexpr char InstalledBy[] = "InstalledBy";
inline constexpr char Shared[] = "Shared";
inline constexpr char TemplateMold[] = "TemplateMold";
inline constexpr char Version[] = "Version";

// The component moves the present installers made: the component, its old
// parent, its new one, and whether the old parent goes once it holds no
// component of any edition.
struct ComponentMove
{
    const char* component;
    const char* oldParent;
    const char* newParent;
    bool removeEmptyOldParent;
};
inline constexpr ComponentMove ComponentMoves[] = {{"FontManager", "Tools", "Install", true}};

// Indexed by the item kind; an item's section is its component's name
// followed by the entry, so kind 0 is the component's own section.
inline constexpr int ItemKindCount = 9;
inline constexpr const char* ItemKindSections[ItemKindCount] = {
    "", "_Files", "_Files", "_Reg", "_Reg", "_Start", "_Start", "_Special", "_Service",
};

// The section entry of an item kind, or null for a kind that selects no
// section (negative, or past the table).
inline const char* ItemKindSection(int kind)
{
    return kind >= 0 && kind < ItemKindCount ? ItemKindSections[kind] : nullptr;
}
} // namespace UninstallLogNames
