// A component script, whatever its bytes, read as the factory reads it with
// its defines: every section's action lines come out for the component
// whose name the section begins with, after its requirements set their
// labels, and every key answers through its platform list. Each call ends,
// a failed section gives no lines, a kept section no more lines than keys,
// and asking again answers alike. Inputs that name the file readers
// ReadIni and ReadFileVer are passed over: their file argument could name a
// host device that never ends.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Main/CifFile.h"
#include "base/ScriptNames.h"
#include "base/TextLimits.h"
#include "logging/LogLevel.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace {

constexpr char kPath[] = "C:\\fuzz\\in.cif";

// The component and the suffix a section's name gives: the text before its
// last "_" and the rest, or the name alone as a GoToSection line names it.
void SplitSectionName(const CStdStr& name, CStdStr& component, CStdStr& suffix)
{
    const size_t underscore = name.rfind('_');
    component = underscore == std::string::npos ? CStdStr("Comp") : CStdStr(name.substr(0, underscore));
    suffix = underscore == std::string::npos ? name : CStdStr(name.substr(underscore));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    CreateDirectoryA("C:\\fuzz", nullptr);
    SetTextLimits({.maxLineLength = 500, .maxSectionKeys = 50, .maxSections = 20, .maxKeys = 400});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*)data, size);
    std::string folded = text;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    if (folded.find("readini") != std::string::npos || folded.find("readfilever") != std::string::npos)
        return 0;
    std::ofstream(QvHostPath(kPath), std::ios::binary | std::ios::trunc) << text;
    CifFile script(true);
    script.SetFileName(kPath);
    script.Read(kPath);
    script.ReadDefines(nullptr);
    std::vector<CStdStr> names;
    for (const auto& section : script.GetSections())
        names.push_back(section->GetName());
    for (const CStdStr& name : names) {
        CStdStr component, suffix;
        SplitSectionName(name, component, suffix);
        script.SetCurrentComponent(component + "#Fuzz");
        if (CifExtReq* requirements = script.GetExtReq(component, ScriptNames::ExtReqSuffix))
            if (requirements->isValid())
                requirements->IsExtReqSatisfied();
        std::vector<CStdStr> lines, again;
        const bool ok = script.GetActions(component, suffix, lines);
        QvFuzzExpect(ok || lines.empty(), "a failed section gives no lines");
        const CifSection* section = script.GetCifSection(component + suffix);
        if (!section)
            section = script.GetCifSection(suffix);
        QvFuzzExpect(section && lines.size() <= section->GetKeyCount(), "a section gives at most a line a key");
        QvFuzzExpect(ok == script.GetActions(component, suffix, again) && again == lines, "asking again answers alike");
        CStdStr value;
        for (const CStdStr& key : section->GetKeys())
            section->GetPlatformValue(key, value);
    }
    return 0;
}
