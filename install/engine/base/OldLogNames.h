#pragma once
// The vocabulary of converting the older uninstall logs: the places they
// lay in and the tables that rename the sections, keys and start-menu
// entries of the package's former installers into the present scheme. Each
// table that a reader walks ends with a row whose first text is empty.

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

// Where the older logs lay: the text log beside the registry log in the
// system directory, and the registry log's key below HKLM.
inline constexpr char RegistryTextLog[] = "Hlvfiles.log";
inline constexpr char RegistryRoot[] = "HKLM";
inline constexpr char RegistryLogKey[] = "Software\\Hallvik\\UnstLog";
// The edition of an old log until its new log gives its own.
inline constexpr char DefaultEdition[] = "No_OEM";

// The driver lists of the package's logging library, their old edition
// word for the present "OEM" and the ending of the present editions.
inline constexpr char DriverListSection[] = "DriverList_Special";
inline constexpr char GenericEdition[] = "Generic";
inline constexpr char OemEdition[] = "OEM";
inline constexpr char EditionEnding[] = "_HostCD";

// The start-menu key of the program group, and where it goes.
inline constexpr char ProgramGroupKey[] = "hallvik";
inline constexpr char ProgramGroupProperty[] = "BaseGroup";
inline constexpr char UninstallerSpecialSection[] = "Uninstaller_Special,";
inline constexpr char UninstallerStartSection[] = "Uninstaller_Start,";
// The section of the scheduler's properties: "Scheduler" and "_Special".
inline constexpr char SchedulerSpecialSection[] = "Scheduler_Special";
inline constexpr char SpecialSuffix[] = "_Special";

// Old section names and their new ones, in the order they are tried.
inline constexpr const char* SectionRenames[][2] = {
    {"Uninstaller Files",                      "Uninstaller_FILES"},
    {"Uninstaller Registries",                 "Uninstaller_REG"},
    {"Uninstaller Registries_REG",             "Uninstaller_REG"},
    {"SnapIns",                                "Tools"},
    {"Drivers_Files",                          "Uninstaller_Files"},
    {"Drivers_Reg",                            "Uninstaller_Reg"},
    {"Uninstaller Special",                    "Uninstaller_SPECIAL"},
    {"Uninstaller Start Menu",                 "Uninstaller_START"},
    {"Uninstaller Shortcuts",                  "Uninstaller_START"},
    {"Drivers_Special",                        "Uninstaller_SPECIAL"},
    {"Uninstaller Program Files",              "Uninstaller_Files"},
    {"Uninstaller Settings",                   "Uninstaller_Reg"},
    {"SnapIns Files",                          "Tools_FILES"},
    {"SnapIns Registries",                     "Tools_REG"},
    {"SnapIns Registries_REG",                 "Tools_REG"},
    {"SnapIns Special",                        "Tools_SPECIAL"},
    {"SnapIns Start Menu",                     "Tools_START"},
    {"SnapIns Program Files",                  "Tools_Files"},
    {"Tool Files",                             "Tools_FILES"},
    {"Tool Registries",                        "Tools_REG"},
    {"Tool Special",                           "Tools_SPECIAL"},
    {"Tool Start Menu",                        "Tools_START"},
    {"Tool Program Files",                     "Tools_Files"},
    {"Utilities",                              "Tools"},
    {"Hallvik Scheduler",                      "Scheduler"},
    {"Hallvik Scheduler Files",                "Scheduler_FILES"},
    {"Hallvik Scheduler Registries",           "Scheduler_REG"},
    {"Hallvik Scheduler Registries_REG",       "Scheduler_REG"},
    {"Hallvik Scheduler Special",              "Scheduler_SPECIAL"},
    {"Hallvik Scheduler Start Menu",           "Scheduler_START"},
    {"Hallvik Scheduler Program Files",        "Scheduler_Files"},
    {"Hlv Scheduler",                          "Scheduler"},
    {"Hlv Scheduler Files",                    "Scheduler_FILES"},
    {"Hlv Scheduler Registries",               "Scheduler_REG"},
    {"Hlv Scheduler Registries_REG",           "Scheduler_REG"},
    {"Hlv Scheduler Special",                  "Scheduler_SPECIAL"},
    {"Hlv Scheduler Start Menu",               "Scheduler_START"},
    {"Hlv Scheduler Program Files",            "Scheduler_Files"},
    {"Hallvik Font Manager",                   "FontManager"},
    {"Hallvik Font Manager Files",             "FontManager_FILES"},
    {"Hallvik Font Manager Registries",        "FontManager_REG"},
    {"Hallvik Font Manager Registries_REG",    "FontManager_REG"},
    {"Hallvik Font Manager Special",           "FontManager_SPECIAL"},
    {"Hallvik Font Manager Start Menu",        "FontManager_START"},
    {"Hallvik Font Manager Program Files",     "FontManager_Files"},
    {"Hlv Font Manager",                       "FontManager"},
    {"Hlv Font Manager Files",                 "FontManager_FILES"},
    {"Hlv Font Manager Registries",            "FontManager_REG"},
    {"Hlv Font Manager Registries_REG",        "FontManager_REG"},
    {"Hlv Font Manager Special",               "FontManager_SPECIAL"},
    {"Hlv Font Manager Start Menu",            "FontManager_START"},
    {"Hlv Font Manager Program Files",         "FontManager_Files"},
    {"Hallvik Status Monitor",                 "StatusMonitor"},
    {"Hallvik Status Monitor Files",           "StatusMonitor_FILES"},
    {"Hallvik Status Monitor Registries",      "StatusMonitor_REG"},
    {"Hallvik Status Monitor Registries_REG",  "StatusMonitor_REG"},
    {"Hallvik Status Monitor Special",         "StatusMonitor_SPECIAL"},
    {"Hallvik Status Monitor Start Menu",      "StatusMonitor_START"},
    {"Hallvik Status Monitor Program Files",   "StatusMonitor_Files"},
    {"Hlv Status Monitor",                     "StatusMonitor"},
    {"Hlv Status Monitor Files",               "StatusMonitor_FILES"},
    {"Hlv Status Monitor Registries",          "StatusMonitor_REG"},
    {"Hlv Status Monitor Registries_REG",      "StatusMonitor_REG"},
    {"Hlv Status Monitor Special",             "StatusMonitor_SPECIAL"},
    {"Hlv Status Monitor Start Menu",          "StatusMonitor_START"},
    {"Hlv Status Monitor Program Files",       "StatusMonitor_Files"},
    {"Hallvik Profile Editor",                 "ProfileEditor"},
    {"Hallvik Profile Editor Files",           "ProfileEditor_FILES"},
    {"Hallvik Profile Editor Registries",      "ProfileEditor_REG"},
    {"Hallvik Profile Editor Registries_REG",  "ProfileEditor_REG"},
    {"Hallvik Profile Editor Special",         "ProfileEditor_SPECIAL"},
    {"Hallvik Profile Editor Start Menu",      "ProfileEditor_START"},
    {"Hallvik Profile Editor Program Files",   "ProfileEditor_Files"},
    {"Hlv Profile Editor",                     "ProfileEditor"},
    {"Hlv Profile Editor Files",               "ProfileEditor_FILES"},
    {"Hlv Profile Editor Registries",          "ProfileEditor_REG"},
    {"Hlv Profile Editor Registries_REG",      "ProfileEditor_REG"},
    {"Hlv Profile Editor Special",             "ProfileEditor_SPECIAL"},
    {"Hlv Profile Editor Start Menu",          "ProfileEditor_START"},
    {"Hlv Profile Editor Program Files",       "ProfileEditor_Files"},
    {"", ""},
};

// A converted section whose name begins with one of these belongs to one
// edition and gets it appended.
inline constexpr const char* EditionPrefixes[] = {
    "Uninstaller", "Tools", "Scheduler", "FontManager", "StatusMonitor", "ProfileEditor", "",
};

// Old section, old key, new section, new key; %s in any of them stands for
// the edition. An empty new section drops the key and the section it names.
// The moves into the tools group come before the group is given its edition.
inline constexpr const char* ValueMoves[][4] = {
    {"Install", "Hallvik Scheduler", "Tools", "Scheduler,%s"},
    {"Install", "Hlv Scheduler", "Tools", "Scheduler,%s"},
    {"Install", "Hallvik Font Manager", "Tools", "FontManager,%s"},
    {"Install", "Hlv Font Manager", "Tools", "FontManager,%s"},
    {"Install", "Hallvik Status Monitor", "Tools", "StatusMonitor,%s"},
    {"Install", "Hlv Status Monitor", "Tools", "StatusMonitor,%s"},
    {"Install", "Hallvik Profile Editor", "Tools", "ProfileEditor,%s"},
    {"Install", "Hlv Profile Editor", "Tools", "ProfileEditor,%s"},
    {"Hallvik Scheduler", "InstallDir", "Scheduler_Special,%s", "BaseDir"},
    {"Hallvik Scheduler", "Version", "Scheduler_Special,%s", "Version"},
    {"Hallvik Font Manager", "InstallDir", "FontManager_Special,%s", "BaseDir"},
    {"Hallvik Font Manager", "Version", "FontManager_Special,%s", "Version"},
    {"Hallvik Status Monitor", "InstallDir", "StatusMonitor_Special,%s", "BaseDir"},
    {"Hallvik Status Monitor", "Version", "StatusMonitor_Special,%s", "Version"},
    {"Hallvik Profile Editor", "InstallDir", "ProfileEditor_Special,%s", "BaseDir"},
    {"Hallvik Profile Editor", "Version", "ProfileEditor_Special,%s", "Version"},
    {"Uninstaller", "InstallDir", "Uninstaller_Special,%s", "BaseDir"},
    {"Uninstaller", "Version", "Uninstaller_Special,%s", "Version"},
    {"SnapIns", "InstallDir", "Tools_Special,%s", "BaseDir"},
    {"SnapIns", "Version", "Tools_Special,%s", "Version"},
    {"Install", "Printer", "", ""},
    {"Install", "PrinterDrivers", "", ""},
    {"Install", "Hallvik Printer", "", ""},
    {"Install", "SnapIns", "Install", "Tools,%s"},
    {"Install", "Utilities", "Install", "Tools,%s"},
    {"Install", "Tools", "Install", "Tools,%s"},
    {"", "", "", ""},
};

// Key of the old "StartMenu" section, the "_START" section it moves to and
// the value there: "1" for an entry, "2" for a folder.
inline constexpr const char* StartMenuItems[][3] = {
    {"UpdateSoftwareLink", "Scheduler_START", "1"},
    {"UpdateSoftwareFolder", "Scheduler_START", "2"},
    {"SchedulerLink", "Scheduler_START", "1"},
    {"SchedulerFolder", "Scheduler_START", "2"},
    {"SchedulerHelpLink", "Scheduler_START", "1"},
    {"SchedulerLogLink", "Scheduler_START", "1"},
    {"FontManagerLink", "FontManager_START", "1"},
    {"FontManagerFolder", "FontManager_START", "2"},
    {"FontManagerHelpLink", "FontManager_START", "1"},
    {"FontManagerSamplesLink", "FontManager_START", "1"},
    {"StatusMonitorLink", "StatusMonitor_START", "1"},
    {"StatusMonitorFolder", "StatusMonitor_START", "2"},
    {"StatusMonitorHelpLink", "StatusMonitor_START", "1"},
    {"StatusMonitorAutostart", "StatusMonitor_START", "1"},
    {"ProfileEditorLink", "ProfileEditor_START", "1"},
    {"ProfileEditorFolder", "ProfileEditor_START", "2"},
    {"ProfileEditorHelpLink", "ProfileEditor_START", "1"},
    {"UninstallLink", "Uninstaller_START", "1"},
    {"UninstallFolder", "Uninstaller_START", "2"},
    {"ReadmeLink", "Uninstaller_START", "1"},
    {"ToolsFolder", "Tools_START", "2"},
    {"SnapInsFolder", "Tools_START", "2"},
    {"SnapInsLink", "Tools_START", "1"},
    {"", "", ""},
};

// The start-menu sections of the tools group and of the utilities, whose
// folders the present installers no longer remove.
inline constexpr const char* StartSectionsWithoutFolders[] = {
    "Tools_START", "Utilities_START", "Scheduler_START", "FontManager_START", "StatusMonitor_START",
    "ProfileEditor_START", "",
};

// Component, the section that lists it and its value there; this table has
// exactly this row and no end marker.
inline constexpr const char* InstallMarks[][3] = {{"Tools", "Install", "1"}};
} // namespace OldLogNames
