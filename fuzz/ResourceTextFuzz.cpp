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
    } else {
        QvFuzzExpect(error.compare(0, 5, "line ") == 0, "a refusal names its line");
        QvFuzzExpect(resources.dialogs.empty() && resources.strings.empty(), "a refused text leaves nothing");
    }
    return 0;
}
