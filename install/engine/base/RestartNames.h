#pragma once
// The names of the work left for the next restart of Windows: the rename
// section of WinInit.INI, the batch file that removes directories and the
// RunOnce value that runs it.

namespace RestartNames {
inline constexpr char WinInitFile[] = "WinInit.INI";
inline constexpr char RenameSection[] = "[Rename]";
inline constexpr char WinInitLine[] = "%s=%s";
// The short form of "no new name": a delete at restart.
inline constexpr char NoNewName[] = "NUL";
inline constexpr char BatchFile[] = "unsttmp0.bat";
inline constexpr char BatchRemoveLine[] = "rmdir \"%s\"";
inline constexpr char BatchDeleteLine[] = "del \"%s\"";
// The last line of a batch deletes the batch; it is found by this word.
inline constexpr char BatchDeleteWord[] = "del";
inline constexpr char RunOnceRoot[] = "HKLM";
inline constexpr char RunOnceKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr char RunOnceValue[] = "HlvTmpDelBat";
inline constexpr char RunOnceCommand[] = "%s /C \"%s\"";
inline constexpr char CommandInterpreter[] = "command.com";
} // namespace RestartNames
