// The records the configuration tool hands the driver's three configuration
// exports. The first byte picks the record; the next bytes are the record,
// in a block of exactly the size it declares for the support record (the
// tool's side of the contract), of its own size for the other two, whose
// addresses are set to blocks of the input's remaining bytes: a DEVMODE of
// 1804 bytes, the texts in blocks of the longest text the driver looks at,
// and the configuration data block in one of exactly its declared size. The
// exports must keep to those blocks (the sanitizer watches their bounds);
// no printer exists, so each ends at its checks or at the printer's open.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/win32/Memory.h"
#include "platform/win32/SystemVersion.h"
#include "ui/ConfigExports.h"

namespace {

const size_t kMaxRecord = 65536;

// The bytes from the input's position on, into a block of that size.
std::vector<BYTE> Take(const uint8_t*& input, size_t& left, size_t size)
{
    std::vector<BYTE> block(size, 0);
    const size_t n = std::min(left, size);
    if (n)
        std::memcpy(block.data(), input, n);
    input += n;
    left -= n;
    return block;
}

void Support(const uint8_t* input, size_t left)
{
    DWORD declared = 0;
    std::memcpy(&declared, input, std::min(left, sizeof(declared)));
    std::vector<BYTE> record = Take(input, left, std::clamp<size_t>(declared, sizeof(DWORD) * 2, kMaxRecord));
    auto* support = reinterpret_cast<DRVCFGSUPPORT*>(record.data());
    // A record shorter than its size and version fields is not one.
    if (record.size() >= offsetof(DRVCFGSUPPORT, value8))
        QvFuzzExpect(PsEnumDrvCfgSupport(support) == (IsUsableSupportRecord(support) ? 0 : 1),
                     "the support record is filled exactly when it is usable");
}

void Force(const uint8_t* input, size_t left)
{
    std::vector<BYTE> record = Take(input, left, sizeof(DRVCFGFORCE));
    std::vector<BYTE> devMode = Take(input, left, sizeof(PSDEVMODE));
    std::vector<std::vector<BYTE>> texts;
    for (int i = 0; i < 5; ++i)
        texts.push_back(Take(input, left, DRVCFG_PRINTER_BYTES));
    auto* force = reinterpret_cast<DRVCFGFORCE*>(record.data());
    std::vector<BYTE> block = Take(input, left, std::min<size_t>(force->blockSize, left));
    force->devMode = force->devMode ? reinterpret_cast<PSDEVMODE*>(devMode.data()) : nullptr;
    LPCSTR* fields[] = {&force->printerName, &force->text12, &force->text28, &force->text32, &force->text68};
    for (int i = 0; i < 5; ++i)
        *fields[i] = *fields[i] ? reinterpret_cast<LPCSTR>(texts[size_t(i)].data()) : nullptr;
    force->block = force->block && !block.empty() ? block.data() : nullptr;
    force->blockSize = DWORD(block.size());
    PsCfi2DrvForceDCDIntoPrtObj(force);
}

void Convert(const uint8_t* input, size_t left)
{
    std::vector<BYTE> record = Take(input, left, sizeof(DRVCFGCONVERT));
    std::vector<BYTE> devMode = Take(input, left, sizeof(PSDEVMODE));
    auto* convert = reinterpret_cast<DRVCFGCONVERT*>(record.data());
    convert->devMode = convert->devMode ? reinterpret_cast<const PSDEVMODE*>(devMode.data()) : nullptr;
    if (PsConvertPrtIntoDCD(convert) == 0 && convert->block)
        GlobalFree(convert->block);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    QvSetMachineEnvironment("Windows NT x86");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size < 1)
        return 0;
    switch (input[0] % 3) {
    case 0: Support(input + 1, size - 1); break;
    case 1: Force(input + 1, size - 1); break;
    default: Convert(input + 1, size - 1); break;
    }
    return 0;
}
