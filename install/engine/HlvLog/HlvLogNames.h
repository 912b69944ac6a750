#pragma once
// Names of the install log library: the file it writes, its mutex, the log
// components of the two driver lists and the editions callers may name.

namespace HlvLogNames {
// Beside the engine's log in the system directory, which merges it at its
// next load.
inline constexpr char LogFile[] = "HlvFiles.usr";
inline constexpr char MutexName[] = "8FD1B0BE-2E6D-4286-8B48-81FE97526E8D-HlvLog";
// Milliseconds a write waits for the other writers.
inline constexpr unsigned MutexWait = 1000;
inline constexpr char DriverList[] = "DriverList";
inline constexpr char DriverListNew[] = "DriverListNew";
inline constexpr char DriverListed[] = "1";
inline constexpr int DllVersion = 8;

// An edition as callers give it (letter case ignored) and the log's name
// for it; any other text is the log's name unchanged.
struct EditionName
{
    const char* given;
    const char* logged;
};
inline constexpr EditionName Editions[] = {
    {"Hallvik", "Hallvik_HostCD"},
    {"Generic", "OEM_HostCD"},
    {"OEM", "OEM_HostCD"},
    {"Ostrel", "Ostrel_HostCD"},
    {"Vannic", "Vannic_HostCD"},
};

// The longest texts a call records, in bytes: a path or a registry entry,
// and a component, edition or driver name. Longer ones are refused, so that
// no caller can grow a line past what the log's reader takes in.
inline constexpr unsigned MaxItemText = 4096;
inline constexpr unsigned MaxNameText = 256;
} // namespace HlvLogNames
