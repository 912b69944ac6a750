// A tag list the toolkit UI module sends back with its feedback: the reader
// keeps within the list's bytes (the sanitizer watches their bounds), ends
// on any lengths, and leaves every text of the record and of its overlays
// terminated within its field.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/win32/Memory.h"
#include "ui/TagList.h"

namespace {

bool Terminated(const CHAR* field, size_t size)
{
    return std::memchr(field, 0, size) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    const std::vector<BYTE> list(input, input + size);
    HANDLE heap = HeapCreate(0, 0, 0);
    TOOLKITFEEDBACK record = {};
    if (ParseTheTags(heap, list.data(), DWORD(list.size()), &record)) {
        QvFuzzExpect(Terminated(record.printerName, sizeof(record.printerName))
                         && Terminated(record.text6, sizeof(record.text6))
                         && Terminated(record.text16, sizeof(record.text16))
                         && Terminated(record.text17, sizeof(record.text17)),
                     "every text of the record ends within its field");
        for (const OVERLAYSTRUCT* overlay = record.overlays; overlay; overlay = overlay->next)
            QvFuzzExpect(Terminated(overlay->name, sizeof(overlay->name)), "an overlay name ends within its field");
    }
    HeapDestroy(heap);
    return 0;
}
