// The job information block the rendering module hands back for a job, as
// the driver's document events read it once it is checked: any bytes in a
// block of exactly the size the module reported, and each string it names
// read to its end. The check must refuse whatever would take a read outside
// the block (the sanitizer watches its bounds).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "ui/DocumentEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size == 0 || size > RENDER_BLOCK_MAX_BYTES)
        return 0;
    std::unique_ptr<BYTE[]> block(new BYTE[size]);
    std::memcpy(block.get(), input, size);
    if (!IsJobInfoWhole(block.get(), DWORD(size)))
        return 0;
    JOBINFO header;
    std::memcpy(&header, block.get(), sizeof(header));
    size_t sum = 0;
    for (DWORD offset : {header.docNameOffset, header.outputOffset, header.printFileOffset, header.jobFileOffset}) {
        if (!offset)
            continue;
        for (const BYTE* at = block.get() + offset; at[0] || at[1]; at += sizeof(char16_t))
            sum += at[0];
    }
    return sum == size_t(-1) ? 1 : 0;
}
