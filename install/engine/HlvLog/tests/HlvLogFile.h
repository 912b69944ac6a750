#pragma once
// The install log library's file on the case's machine, read back as its
// sections and keys in file order, and the engine's view of the same log.
#include <string>

#include "base/IniFile.h"
#include "base/SystemPath.h"

inline std::string HlvLogPath()
{
    PathObject path = SystemPath(SystemPath::SYSTEM);
    path.SetFileName("HlvFiles.usr");
    return path.GetFullPath();
}

// "[section]" and "key=value" lines, empty for a missing file.
inline std::string HlvLogText()
{
    IniFile log(false);
    log.Read(HlvLogPath());
    std::string text;
    CStdStr value;
    for (const auto& section : log.GetSections()) {
        text += "[" + section->GetName() + "]\n";
        for (const CStdStr& key : section->GetKeys())
            if (section->GetValue(key, value))
                text += key + "=" + value + "\n";
    }
    return text;
}
