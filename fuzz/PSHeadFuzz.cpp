// A PostScript job's head as any application may print it. What callers rely
// on: the preparation succeeds on any readable job, a second preparation
// changes nothing more, and the copies are read without fault.
#include <fstream>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "usr/PSConversion.h"

namespace {

const char kJob[] = "C:\\Fuzz\\job.ps";

std::string ReadJob()
{
    std::ifstream in(QvHostPath(kJob), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    CreateDirectoryA("C:\\Fuzz", NULL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::ofstream(QvHostPath(kJob), std::ios::binary | std::ios::trunc).write((const char*)data, (std::streamsize)size);
    CPSConversion conversion(0, NULL, "");
    QvFuzzExpect(conversion.PreparePostScript(kJob), "a readable job is prepared");
    const std::string once = ReadJob();
    QvFuzzExpect(conversion.PreparePostScript(kJob), "a prepared job is prepared again");
    QvFuzzExpect(ReadJob() == once, "a second preparation changes nothing");
    QvFuzzExpect(GetPSNumCopies(kJob) == GetPSNumCopies(kJob), "the copies are read alike");
    return 0;
}
