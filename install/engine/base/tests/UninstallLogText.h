#pragma once
// A log's whole tree as text, sections and keys in file order, so two logs
// compare as one string and a case's expectation reads like the file.
#include <string>

#include "base/IniFile.h"

inline std::string LogText(const IniFile& log)
{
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
