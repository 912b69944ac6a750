// A language file of the install media, whatever its bytes, ANSI or behind
// the UTF-16 mark, loaded as the engine loads its language and every text of
// it looked up with its references and variables: each lookup ends, and what
// it gives is bounded by the longest line the reader takes beside the text's
// own length, however its texts name each other.
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "base/IniFile.h"
#include "base/NlsFile.h"
#include "base/Resolver.h"
#include "base/SystemVariable.h"
#include "base/TextLimits.h"
#include "logging/LogLevel.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace {

// Small bounds, so that inputs of a few kilobytes reach them.
constexpr size_t kLineLength = 200;
const char kFile[] = "C:\\fuzz\\nls\\xx.nls";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    CreateDirectoryA("C:\\fuzz", nullptr);
    CreateDirectoryA("C:\\fuzz\\nls", nullptr);
    SetTextLimits({.maxLineLength = kLineLength, .maxSectionKeys = 50, .maxSections = 20, .maxKeys = 400});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes((const char*)data, size);
    PathObject directory;
    directory.SetDirectory("C:\\fuzz\\nls");
    for (const std::string& content : {bytes, std::string("\xFF\xFE") + bytes}) {
        std::ofstream(QvHostPath(kFile), std::ios::binary | std::ios::trunc) << content;
        QvFuzzExpect(NlsFile::InitializeFromFiles(directory, "xx"), "the one language file loads");
        const IniFile file(kFile, false);
        for (const auto& section : file.GetSections())
            for (const auto& [key, value] : section->GetValues()) {
                const CStdStr reference = section->GetName() + "." + key;
                const CStdStr text = NlsFile::GetText(reference);
                QvFuzzExpect(NlsFile::Lookup(reference).size() <= kLineLength + text.size(),
                             "a text's expansion is bounded");
            }
        QvFuzzExpect(Resolver::ResolveText(bytes).size() <= kLineLength + bytes.size(),
                     "an expansion is bounded");
        ExpandSystemVariables(bytes);
    }
    return 0;
}
