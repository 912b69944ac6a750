// A profile description as the profile utility's enumeration hands it over,
// any bytes in the 144-byte record: the reader takes a description only with
// its size and version, a name that ends inside its field and an identifier
// of the utility's own, so what it keeps is a terminated, bounded name (the
// sanitizer watches the record's bounds).
#include <cstring>

#include "ui/ProfileRequests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PERPROFDESC description;
    std::memset(&description, 0, sizeof(description));
    std::memcpy(&description, data, size < sizeof(description) ? size : sizeof(description));
    TProfileEntry entry;
    if (ReadProfileDescription(&description, &entry)) {
        const void* end = std::memchr(entry.name, 0, sizeof(entry.name));
        if (!end || !entry.name[0] || (entry.id[0] <= 2 && !entry.id[1] && !entry.id[2] && !entry.id[3]))
            __builtin_trap();
    }
    return 0;
}
