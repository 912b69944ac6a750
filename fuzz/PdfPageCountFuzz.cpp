// The page count of a PDF file as the user agent reads it from a converted
// job: the file read in blocks gives the count that the whole text gives at
// once, so no "/Count " that a block boundary cuts is lost or misread.
#include <cstring>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "foundation/PathUtil.h"
#include "logging/LogLevel.h"
#include "platform/win32/Machine.h"
#include "printconfig/QuorvaneCommonFiles.h"

namespace {

const char kPdfPath[] = "C:\\Fuzz\\doc.pdf";
std::string g_hostPath;

// The count over the whole text in one piece.
DWORD WholeTextCount(const std::string& text)
{
    const char key[] = "/Count ";
    DWORD count = 0;
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        DWORD value = 0;
        int digits = 0;
        for (size_t i = at + sizeof(key) - 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + (DWORD)(text[i] - '0');
            if (++digits == 9)
                return value;
        }
        count = value;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    CreateDirectoryPath("C:\\Fuzz");
    g_hostPath = QvHostPath(kPdfPath);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*)data, size);
    {
        std::ofstream file(g_hostPath, std::ios::binary | std::ios::trunc);
        file.write(text.data(), (std::streamsize)text.size());
    }
    QvFuzzExpect(CQuorvaneCommon::GetPdfPageCount(kPdfPath) == WholeTextCount(text),
                 "the blocks give the count of the whole text");
    return 0;
}
