#include "PrinterChars.h"

#include <cstring>

namespace {

bool RecordsHeld(DWORD count, DWORD cap, const void* records)
{
    return count <= cap && (count == 0 || records != nullptr);
}

} // namespace

const NPADATA* CheckedPrinterChars(LPCVOID answer)
{
    if (!answer)
        return nullptr;
    const auto* data = static_cast<const NPADATA*>(answer);
    if (!RecordsHeld(data->trayCount, NPA_MAX_TRAYS, data->trays) ||
        !RecordsHeld(data->binCount, NPA_MAX_BINS, data->bins) ||
        !RecordsHeld(data->mediaCount, NPA_MAX_MEDIA, data->media))
        return nullptr;
    return data;
}

LPCSTR NpaText(LPCSTR text)
{
    // strnlen stops at the end it finds, so a short text is never read past.
    if (!text || strnlen(text, NPA_MAX_TEXT) == NPA_MAX_TEXT)
        return "";
    return text;
}
