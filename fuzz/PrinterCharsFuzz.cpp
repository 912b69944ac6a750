// The bidirectional module's answer to a printer-characteristics request,
// as the driver's readers read it once it is checked: any bytes as the
// record, its tray array in a block of exactly the bytes the record declares
// (the module's side of the contract), and every field the readers use read
// for each request the driver makes. The check must refuse whatever would
// take a read outside the two blocks (the sanitizer watches their bounds).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/PrinterChars.h"

namespace {

const size_t kMaxBlock = 65536;

size_t ReadFields(const NPADATA* data, DWORD request)
{
    size_t sum = 0;
    if (request & NPA_REQUEST_MODEL)
        sum += std::strlen(data->model);
    if (request & NPA_REQUEST_DOWNLOAD_DEVICES)
        sum += (data->flash != 0) + (data->disk != 0);
    if (request & NPA_REQUEST_INPUT_TRAYS) {
        for (DWORD i = 0; i < data->trayCount; ++i)
            sum += data->trays[i].mediaCode + std::strlen(data->trays[i].name) + std::strlen(data->trays[i].mediaName);
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size == 0)
        return 0;
    NPADATA header = {};
    std::memcpy(&header, input, std::min(size, sizeof(header)));
    // The record's block is as long as the record says it is.
    const size_t recordBytes = std::clamp<size_t>(header.size, sizeof(DWORD), kMaxBlock);
    std::vector<uint8_t> record(recordBytes, 0);
    std::memcpy(record.data(), input, std::min(size, recordBytes));
    const size_t rest = size > sizeof(header) ? size - sizeof(header) : 0;
    std::vector<uint8_t> trays(std::min<size_t>(header.trayBytes, kMaxBlock), 0);
    if (rest && !trays.empty())
        std::memcpy(trays.data(), input + (size - rest), std::min(rest, trays.size()));
    if (recordBytes >= sizeof(NPADATA)) {
        auto* data = reinterpret_cast<NPADATA*>(record.data());
        data->trayBytes = DWORD(trays.size());
        data->trays = header.trays && !trays.empty() ? reinterpret_cast<NPATRAY*>(trays.data()) : nullptr;
    }
    size_t sum = 0;
    for (DWORD request : {DWORD(NPA_REQUEST_MODEL), DWORD(NPA_REQUEST_DOWNLOAD_DEVICES),
                          DWORD(NPA_REQUEST_INPUT_TRAYS), DWORD(NPA_REQUEST_ALL_SECTIONS)})
        if (const NPADATA* data = CheckedPrinterChars(record.data(), request))
            sum += ReadFields(data, request);
    return sum == size_t(-1) ? 1 : 0;
}
