// A text file of the installer, whatever its bytes, ANSI or UTF-16 (a first
// FF FE): lines come without their line feed, bounded, and the reader ends.
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "base/TextFile.h"
#include "base/TextLimits.h"
#include "logging/LogLevel.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    CreateDirectoryA("C:\\fuzz", nullptr);
    SetTextLimits({.maxLineLength = 100});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::ofstream(QvHostPath("C:\\fuzz\\in.txt"), std::ios::binary | std::ios::trunc)
        << std::string((const char*)data, size);
    TextFile file;
    if (!file.Open("C:\\fuzz\\in.txt", TextFile::MODE_READ, TextFile::ENCODING_NONE))
        return 0;
    CStdStr line;
    size_t lines = 0;
    while (file.ReadString(line)) {
        // A UTF-16 unit may become up to three bytes.
        QvFuzzExpect(line.size() <= 300, "a line is bounded");
        QvFuzzExpect(line.find('\n') == CStdStr::npos, "a line holds no line feed");
        QvFuzzExpect(++lines <= size + 1, "the reader ends");
    }
    return 0;
}
