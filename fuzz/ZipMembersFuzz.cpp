// The zip member walk on one archive, as install media or a download give
// it: listed, then extracted into a fresh target, where every file written
// must lie inside the target and no link may be made.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "base/Zip.h"
#include "logging/LogLevel.h"
#include "platform/win32/Machine.h"

namespace {

const char kArchive[] = "C:\\media\\fuzz.zip";
const char kTarget[] = "C:\\media\\out\\target";
std::string g_archiveHost;
std::string g_outHost;
std::string g_targetHost;

// Everything the extraction left must be in the target, and be no link.
bool StayedInside()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(g_outHost, error)) {
        const std::string path = entry.path().string();
        if (path.compare(0, g_targetHost.size(), g_targetHost) != 0 || entry.is_symlink())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    g_archiveHost = QvHostPath(kArchive);
    std::filesystem::create_directories(std::filesystem::path(g_archiveHost).parent_path());
    g_outHost = QvHostPath("C:\\media\\out");
    g_targetHost = g_outHost + "/target";
    // A small bound, so that an archive of huge members is cut early.
    ZipLimits limits;
    limits.maxExtractedBytes = 1 << 20;
    SetZipLimits(limits);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream file(g_archiveHost, std::ios::binary | std::ios::trunc);
        file.write((const char*)data, (std::streamsize)size);
    }
    std::vector<CStdStr> names;
    ZipListFiles(PathObject(CStdStr(kArchive)), names);
    for (const CStdStr& name : names)
        IsSafeMemberName(name);
    PathObject target;
    target.SetDirectory(kTarget);
    ZipExtractFiles(PathObject(CStdStr(kArchive)), target);
    QvFuzzExpect(StayedInside(), "every member lands inside the target and none is a link");
    std::error_code error;
    std::filesystem::remove_all(g_outHost, error);
    return 0;
}
