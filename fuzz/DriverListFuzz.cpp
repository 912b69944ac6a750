// A driver list file, whatever its bytes, asked every lookup in German and
// without a language on each platform: what callers rely on is that each
// stream offered is one of the model's "Streams", that the driver name of a
// listed stream is known, and that an INF name or path found is not empty.
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "base/DriversIni.h"
#include "base/NlsFile.h"
#include "base/StringTokenizer.h"
#include "base/TextLimits.h"
#include "logging/LogLevel.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace {

// Goes back to the model's own section and splits its raw "Streams" text, so the answer does not
// rest on the lookups being checked. A missing section or key counts as not listed.
bool IsListedStream(const CStdStr& model, const CStdStr& stream)
{
    const IniSection* section = DriversIni::GetList().GetSection(model);
    CStdStr streams;
    if (!section || !section->GetValue("Streams", streams))
        return false;
    StringTokenizer tokens(streams, ',', StringTokenizer::SKIP_LEADING_BLANKS);
    CStdStr token;
    while (tokens.NextToken(token))
        if (token.Trim() == stream)
            return true;
    return false;
}

void AskEverything()
{
    std::vector<CStdStr> manufacturers, models, streams;
    DriversIni::GetManufacturers(manufacturers);
    // The guard matters because front() on an empty vector is undefined, and a list may name no
    // manufacturer at all.
    DriversIni::ListModels(models, manufacturers.empty() ? CStdStr() : manufacturers.front());
    DriversIni::ListModels(models, "");
    for (int platform : {OSInfo::WIN98, OSInfo::WINNT4, OSInfo::WINXP}) {
        const OSInfo system(platform);
        for (const CStdStr& model : models) {
            DriversIni::IsScanner(model);
            DriversIni::GetDefaultDriver(model);
            DriversIni::GetSupportedStreams(model, streams, system);
            // The empty stream puts the lookups below through a call that names no stream; the
            // first check exempts it, since it was added here and not offered by the list.
            streams.push_back(CStdStr());
            for (const CStdStr& stream : streams) {
                QvFuzzExpect(stream.empty() || IsListedStream(model, stream), "an offered stream is listed");
                CStdStr text;
                if (DriversIni::GetInfNameForOs(model, stream, text, system))
                    QvFuzzExpect(!text.empty(), "an INF name found is not empty");
                if (DriversIni::GetInfPath(model, stream, text, system))
                    QvFuzzExpect(!text.empty(), "an INF path found is not empty");
                // A name may also come back for a stream that the model does not list, so the
                // driver must be known only when both conditions hold.
                if (DriversIni::GetDriverName(model, stream, text) && IsListedStream(model, stream))
                    QvFuzzExpect(DriversIni::IsKnownDriver(text), "a listed stream's driver is known");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    CreateDirectoryA("C:\\fuzz", nullptr);
    SetTextLimits({.maxLineLength = 200, .maxSectionKeys = 50, .maxSections = 40, .maxKeys = 400});
    // Written once, as it does not depend on the input; the folder must exist by now.
    std::ofstream(QvHostPath("C:\\fuzz\\de.nls"), std::ios::binary | std::ios::trunc) << "[Global]\nLANG=GERMAN\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before Initialize reads it, and truncation leaves no tail of a longer earlier input.
    std::ofstream(QvHostPath("C:\\fuzz\\Drivers.ini"), std::ios::binary | std::ios::trunc)
        << std::string((const char*)data, size);
    for (bool german : {false, true}) {
        // The list and the language outlive a call, so both are reset before each pass; otherwise
        // German from one input would carry over into the next one's pass without a language.
        DriversIni::Reset();
        ResetLanguageTexts();
        if (german)
            SetCurrentLanguage("C:\\fuzz\\de.nls", "de");
        DriversIni::Initialize("C:\\fuzz\\Drivers.ini");
        AskEverything();
    }
    return 0;
}
