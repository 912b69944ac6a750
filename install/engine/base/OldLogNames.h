#pragma once
// The vocabulary of converting the older uninstall logs. Each table ends
// with a row whose first text is empty; a reader stops there.
//
// The tables that would rename the sections, tools, values and start-menu
// items of the maker's former products hold only their end marker: those
// names are not carried, so a converted log keeps them as they were.

namespace OldLogNames {
inline constexpr char StartMenuSection[] = "StartMenu";
inline constexpr char SchedulerDirSection[] = "Scheduler_DIR";

// Old and new key names of the keys of "Scheduler_DIR".
inline constexpr const char* KeyRenames[][2] = {
    {"schedulerscheduletaskname", "SchedulerTaskName"},
    {"scheduler_type", "SchedulerType"},
    {"_dir", "BaseDir"},
    {"", ""},
};

// Old section names and, in the row of the same position, their new ones.
inline constexpr const char* OldSectionNames[] = {""};
inline constexpr const char* NewSectionNames[] = {""};

// A section whose name ends with one of these gets the tools' handling.
inline constexpr const char* ToolComponentNames[] = {""};

// Old section, old key, new section, new key; each may hold %s for the
// edition.
inline constexpr const char* ValueMoves[][4] = {{"", "", "", ""}};

// Item name, start-menu section of a component, "1" for an item or "2" for
// a folder.
inline constexpr const char* StartMenuItems[][3] = {{"", "", ""}};

// Component, the section that lists it and its value there; this table has
// exactly this row and no end marker.
inline constexpr const char* InstallMarks[][3] = {{"Tools", "Install", "1"}};
} // namespace OldLogNames
