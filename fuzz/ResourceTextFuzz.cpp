// The resource text of a program or module, which the platform reads from the
// file beside it: any bytes either parse or are refused with the line that is
// wrong, and a refused text leaves nothing half-read behind.
#include <string>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/ui/Resource.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*)data, size);
    QvResources resources;
    std::string error;
    if (QvParseResources(text, resources, error)) {
        QvFuzzExpect(error.empty(), "a parsed text has no error");
        for (const auto& [key, dialog] : resources.dialogs) {
            QvFuzzExpect(!key.empty(), "every dialog has a key");
            QvFuzzExpect(dialog.rect.right >= dialog.rect.left && dialog.rect.bottom >= dialog.rect.top,
                         "a dialog's size is never negative");
        }
        for (const auto& [key, data] : resources.data)
            QvFuzzExpect(!data.file.empty() && data.file.find_first_of("\\/:") == std::string::npos
                             && data.file != "..",
                         "a data file is a plain name of the module's folder");
        for (const auto& [key, version] : resources.versions) {
            const std::vector<BYTE> image = QvVersionImage(version);
            QvFuzzExpect(!image.empty() && image.size() <= 0xFFFF, "a version block that parsed has its image");
            QvFuzzExpect(image[0] == BYTE(image.size()) && image[1] == BYTE(image.size() >> 8),
                         "the image's length is its size");
        }
    } else {
        QvFuzzExpect(error.compare(0, 5, "line ") == 0, "a refusal names its line");
        QvFuzzExpect(resources.dialogs.empty() && resources.strings.empty() && resources.data.empty()
                         && resources.versions.empty(), "a refused text leaves nothing");
    }
    return 0;
}
