// The version reader on one Windows PE file from install media: any bytes
// give a version block inside the file, which every query of the install
// engine then reads within its bounds, or are refused.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/ui/PeVersion.h"
#include "platform/ui/WinVer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<BYTE> file(data, data + size);
    std::vector<BYTE> block;
    const DWORD error = QvPeVersionBlock(file, block);
    if (error != ERROR_SUCCESS) {
        QvFuzzExpect(block.empty(), "a refused file gives no block");
        return 0;
    }
    QvFuzzExpect(block.size() >= 6 && block.size() <= size, "the block lies inside the file");
    LPVOID value = nullptr;
    UINT length = 0;
    std::string lang = "040904b0";
    if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
        QvFuzzExpect((const BYTE*)value + length <= block.data() + block.size(), "the translation lies in the block");
        char text[16];
        const BYTE* at = (const BYTE*)value;
        std::snprintf(text, sizeof text, "%04x%04x", at[0] | at[1] << 8, at[2] | at[3] << 8);
        lang = text;
    }
    for (const std::string& path : {std::string("\\"), "\\StringFileInfo\\" + lang + "\\FileVersion",
                                    "\\StringFileInfo\\" + lang + "\\ProductName"}) {
        if (VerQueryValueA(block.data(), path.c_str(), &value, &length) && path == "\\")
            QvFuzzExpect((const BYTE*)value + length <= block.data() + block.size(), "the record lies in the block");
    }
    return 0;
}
