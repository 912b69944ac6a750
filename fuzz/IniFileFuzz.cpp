// A script or settings file of the installer, whatever its bytes, read once
// as they are and once behind the UTF-16 mark: what the engine relies on is
// sections with trimmed, non-empty names, each found by its name, keys that
// the key order and the map both hold, and no line longer than the bound.
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "base/IniFile.h"
#include "base/TextLimits.h"
#include "logging/LogLevel.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    CreateDirectoryA("C:\\fuzz", nullptr);
    // Small bounds, so that inputs of a few kilobytes reach them.
    SetTextLimits({.maxLineLength = 200, .maxSectionKeys = 50, .maxSections = 20, .maxKeys = 400});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes((const char*)data, size);
    for (const std::string& content : {bytes, std::string("\xFF\xFE") + bytes}) {
        std::ofstream(QvHostPath("C:\\fuzz\\in.inf"), std::ios::binary | std::ios::trunc) << content;
        IniFile file("C:\\fuzz\\in.inf", size > 0 && (data[0] & 1));
        QvFuzzExpect(file.GetSections().size() <= 20, "sections are bounded");
        for (const auto& section : file.GetSections()) {
            CStdStr name = section->GetName();
            QvFuzzExpect(!name.empty() && name == CStdStr(name).Trim(), "a section's name is trimmed and not empty");
            QvFuzzExpect(file.GetSection(name) != nullptr, "a section is found by its name");
            QvFuzzExpect(section->GetKeyCount() == section->GetValues().size() && section->GetKeyCount() <= 50,
                         "the key order and the values hold the same keys, bounded");
            CStdStr key, value;
            for (section->Reset(); section->GetCurrentValue(key, value); section->Next())
                // The bound counts UTF-16 units of a UTF-16 file, each up to three bytes here.
                QvFuzzExpect(key.size() <= 3 * 200 && value.size() <= 3 * 200, "a line is bounded");
        }
        file.Write("C:\\fuzz\\out.inf");
    }
    return 0;
}
