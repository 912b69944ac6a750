#include "PrinterChars.h"

#include <cstring>

namespace {

bool Terminated(const CHAR* text, size_t size)
{
    return std::memchr(text, 0, size) != nullptr;
}

bool TraysHold(const NPADATA* data)
{
    if (data->trayRecordSize != sizeof(NPATRAY) || data->trayCount > NPA_MAX_TRAYS)
        return false;
    if (data->trayCount == 0)
        return true;
    // The count is bounded above, so the product cannot wrap.
    if (!data->trays || data->trayCount * sizeof(NPATRAY) > data->trayBytes)
        return false;
    for (DWORD i = 0; i < data->trayCount; ++i)
        if (!Terminated(data->trays[i].name, NPA_TRAY_NAME_CHARS) ||
            !Terminated(data->trays[i].mediaName, NPA_MEDIA_NAME_CHARS))
            return false;
    return true;
}

} // namespace

const NPADATA* CheckedPrinterChars(LPCVOID answer, DWORD request)
{
    if (!answer)
        return nullptr;
    // The size is read alone first: a shorter record has no other field.
    DWORD size = 0;
    std::memcpy(&size, answer, sizeof(size));
    if (size < sizeof(NPADATA))
        return nullptr;
    const auto* data = static_cast<const NPADATA*>(answer);
    if ((data->answered & request) != request)
        return nullptr;
    if ((request & NPA_REQUEST_MODEL) && !Terminated(data->model, NPA_MODEL_CHARS))
        return nullptr;
    if ((request & NPA_REQUEST_INPUT_TRAYS) && !TraysHold(data))
        return nullptr;
    return data;
}
