// One PPD file as the driver reads it: any bytes either parse or are refused,
// and a parsed PPD's lists end, keep their names and hashes, and its checksum
// is that of every byte of the file.
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "testing/HostTempDir.h"
#include "ui/Crc16.h"
#include "ui/PpdKeyword.h"
#include "ui/PpdObj.h"

#include "platform/win32/Utf16.h"

namespace {

HostTempDir* g_dir = nullptr;
std::u16string g_path;

// A list whose every node has a name with its hash, and that ends.
bool ListHolds(const LISTOBJ* node, size_t limit)
{
    for (size_t count = 0; node; node = node->next, ++count) {
        if (count > limit || !node->name || node->hash != HashKeyword(node->name))
            return false;
    }
    return true;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    g_dir = new HostTempDir;
    g_path = QvUtf16(g_dir->File("fuzz.ppd"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = fopen(QvUtf8(g_path.c_str()).c_str(), "wb");
    if (!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);
    PPDOBJ* ppd = PPDOBJ_Create(g_path.c_str());
    if (!ppd)
        return 0;
    // Every entry makes at most a node or two: more nodes than bytes is a loop.
    QvFuzzExpect(ppd->checksum == Crc16Bytes(data, size), "the checksum is that of every byte");
    QvFuzzExpect(ListHolds((const LISTOBJ*)ppd->features, size), "the features' list holds");
    for (const UIGROUP* group = ppd->features; group; group = (const UIGROUP*)group->list.next) {
        QvFuzzExpect(ListHolds((const LISTOBJ*)group->options, size), "every option list holds");
        QvFuzzExpect(group->groupIndex <= GROUP_OTHER, "a group index is a row or 7");
        if (group->groupIndex < GROUP_OTHER)
            QvFuzzExpect(ppd->predefined[group->groupIndex] == group, "a predefined feature is entered");
    }
    QvFuzzExpect(ListHolds(ppd->orderDeps, size) && ListHolds(ppd->constraints, size) &&
                     ListHolds((const LISTOBJ*)ppd->fonts, size),
                 "the other lists hold");
    QvFuzzExpect(ppd->fontDir && ppd->fontDir->count == LISTOBJ_Count((const LISTOBJ*)ppd->fonts),
                 "the font directory has every font");
    PPDOBJ_Delete(ppd);
    return 0;
}
