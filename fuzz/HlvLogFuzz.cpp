// The install log as any program may have left it in the system directory,
// whatever its bytes, taken by the install log library's calls: a write
// either answers 0 and leaves the file as it was, or answers 1 with its item
// found in the file afterwards; the readers answer without failing.
#include <fstream>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "HlvLog/HlvLog.h"
#include "base/IniFile.h"
#include "base/TextLimits.h"
#include "logging/LogLevel.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace {

std::string SystemName(const char* name)
{
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof(system));
    return std::string(system) + "\\" + name;
}

std::string SystemFile(const char* name)
{
    return QvHostPath(SystemName(name).c_str());
}

bool HoldsItem(const std::string& file, const char* item)
{
    IniFile log(false);
    if (!log.Read(file))
        return false;
    CStdStr value;
    for (const auto& section : log.GetSections())
        if (section->GetValue(item, value))
            return true;
    return false;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    // Small bounds, so that inputs of a few kilobytes reach them.
    SetTextLimits({.maxLineLength = 200, .maxSectionKeys = 50, .maxSections = 20, .maxKeys = 400});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes((const char*)data, size);
    // The library's own file, and the engine's log, which the readers merge it into.
    std::ofstream(SystemFile("HlvFiles.usr"), std::ios::binary | std::ios::trunc) << bytes;
    std::ofstream(SystemFile("HlvFiles.ulf"), std::ios::binary | std::ios::trunc) << bytes;

    const int written = AddAnyItem("Tools", "C:\\fuzz\\item.txt", size > 0 ? data[0] % 10 : 1,
                                   size > 1 && (data[1] & 1) ? "Hallvik" : nullptr);
    if (written == 1) {
        QvFuzzExpect(HoldsItem(SystemName("HlvFiles.usr"), "C:\\fuzz\\item.txt"), "a written item is in the log");
    } else {
        QvFuzzExpect(Slurp(SystemFile("HlvFiles.usr")) == bytes, "a write that answered 0 left the file");
    }
    AddDriverNameEx("Hallvik PS", "Vannic", size > 2 ? data[2] & 1 : 0);
    HlvLogFree(GetAllDriverNamesEx("Hallvik", 1));
    HlvLogFree(GetAllDriverNames(""));
    IsInstalled("Tools");
    IsInstalled("");
    return 0;
}
