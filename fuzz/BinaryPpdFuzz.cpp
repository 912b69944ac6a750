// A binary PPD file as the driver finds it beside a PPD: the loader takes
// nothing from the block that it has not checked, so walking everything a
// loaded PPD holds never leaves the block (the sanitizer watches its bounds),
// and the loaded counts and indexes agree with its lists.
#include <cstring>
#include <new>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "ui/BinaryPpd.h"

namespace {

size_t Touch(LPCSTR text) { return text ? std::strlen(text) : 0; }

size_t TouchExtension(const EXTOPTION* extension)
{
    if (!extension)
        return 0;
    size_t sum = Touch(extension->bidi) + Touch(extension->optFeat);
    for (WORD i = 0; i < extension->drvCfgCount; ++i)
        sum += extension->drvCfg[i];
    for (WORD i = 0; i < extension->bitmapCount; ++i)
        sum += extension->bitmap[i];
    for (WORD i = 0; i < extension->resourceCount; ++i)
        sum += extension->resource[i];
    return sum;
}

size_t TouchOption(const UIGROUP* group, const OPTIONHEAD* option)
{
    size_t sum = Touch(option->list.name) + Touch(option->translation);
    switch (group->groupIndex) {
    case GROUP_PAGESIZE: {
        const MEDIAOPTION* media = (const MEDIAOPTION*)option;
        return sum + Touch(media->pageSize) + Touch(media->pageRegion) + TouchExtension(media->extension);
    }
    case GROUP_RESOLUTION: {
        const RESOPTION* resolution = (const RESOPTION*)option;
        return sum + Touch(resolution->invocation) + Touch(resolution->jclInvocation)
               + Touch(resolution->setInvocation) + TouchExtension(resolution->extension);
    }
    default: {
        // The other kinds keep their invocation and extension where UIOPTION does.
        const UIOPTION* plain = (const UIOPTION*)option;
        return sum + Touch(plain->invocation) + TouchExtension(plain->extension);
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > (1u << 20))
        return 0;
    // A block exactly as large as the file, whose first u32 says so, as the
    // loader has it once the file passed its size test.
    BPDBLOCK block = {new (std::nothrow) BYTE[size], (DWORD)size};
    if (!block.bytes)
        return 0;
    std::memcpy(block.bytes, data, size);
    for (int i = 0; i < 4; ++i)
        block.bytes[i] = (BYTE)(size >> (8 * i));
    PPDOBJ* ppd = UnpackPpdData(&block);
    if (!ppd)
        return 0;
    volatile size_t sum = Touch(ppd->nickName) + Touch(ppd->jclBegin) + Touch(ppd->webModelId);
    DWORD features = 0;
    for (const UIGROUP* group = ppd->features; group; group = (const UIGROUP*)group->list.next, ++features) {
        sum = sum + Touch(group->list.name) + Touch(group->translation);
        const DWORD options = UIGROUP_CountOptions(group);
        QvFuzzExpect(group->defaultOption.index < options || group->defaultOption.index == 0,
                     "a default option index names an option of its feature");
        for (const OPTIONHEAD* option = group->options; option; option = (const OPTIONHEAD*)option->list.next)
            sum = sum + TouchOption(group, option);
    }
    QvFuzzExpect(features == (DWORD)ppd->documentFeatures + ppd->printerFeatures,
                 "the feature counts are those of the feature list");
    WORD count = 0;
    const ORDERDEPENTRY* dependencies = PpdOrderDeps(ppd, &count);
    for (WORD i = 0; i < count; ++i)
        sum = sum + dependencies[i].feature + dependencies[i].option;
    const CONSTRAINTENTRY* constraints = PpdConstraints(ppd, &count);
    for (WORD i = 0; i < count; ++i)
        sum = sum + constraints[i].feature1 + constraints[i].option2;
    for (DWORD i = 0; i < ppd->fontDir->count; ++i)
        sum = sum + ppd->fontDir->entries[i].resource;
    for (const WCHAR* c = ppd->path; *c; ++c)
        sum = sum + *c;
    (void)sum;
    PpdDelete(ppd);
    return 0;
}
