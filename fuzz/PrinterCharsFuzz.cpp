// The bidirectional module's answer to the whole request (1022), as the
// driver's readers read it once it is checked. The input is the block's
// fixed part (208 bytes) and then, in this order, the trays, bins and media
// records, the cartridge codes and fax card flag, and the texts: a pointer
// field of the fixed part or of a record that is zero stays null, any other
// points at a buffer of its own made from the next bytes. The module keeps
// its side of the contract: as many records as it counts, up to each cap,
// and a text readable to its end or for NPA_MAX_TEXT bytes (a length byte,
// 255 for a text without its end, then the bytes). Every field a reader
// reads is read; the sanitizer watches each buffer's bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/PrinterChars.h"

namespace {

class CInput
{
public:
    CInput(const uint8_t* input, size_t size) : m_input(input), m_size(size) {}

    // Copies up to size bytes, zeros for the input's missing end.
    void Read(void* to, size_t size)
    {
        const size_t taken = std::min(size, m_size - m_at);
        std::memcpy(to, m_input + m_at, taken);
        std::memset(static_cast<uint8_t*>(to) + taken, 0, size - taken);
        m_at += taken;
    }

    uint8_t Byte()
    {
        uint8_t value = 0;
        Read(&value, 1);
        return value;
    }

private:
    const uint8_t* m_input;
    size_t m_size;
    size_t m_at = 0;
};

// Every buffer the answer points at, freed when the input is done.
class CBuffers
{
public:
    template <class T> T* Records(CInput* input, size_t count)
    {
        auto& buffer = m_buffers.emplace_back(std::make_unique<uint8_t[]>(std::max<size_t>(count, 1) * sizeof(T)));
        input->Read(buffer.get(), count * sizeof(T));
        return reinterpret_cast<T*>(buffer.get());
    }

    // A text: a length byte, 255 for one without an end within the cap.
    LPCSTR Text(CInput* input, LPCSTR field)
    {
        if (!field)
            return nullptr;
        auto& buffer = m_buffers.emplace_back(std::make_unique<uint8_t[]>(NPA_MAX_TEXT));
        std::memset(buffer.get(), 'x', NPA_MAX_TEXT);
        const uint8_t length = input->Byte();
        if (length == 255) {
            input->Read(buffer.get(), NPA_MAX_TEXT);
            std::replace(buffer.get(), buffer.get() + NPA_MAX_TEXT, uint8_t(0), uint8_t('x'));
        } else {
            input->Read(buffer.get(), length);
            buffer[length] = 0;
        }
        return reinterpret_cast<LPCSTR>(buffer.get());
    }

private:
    std::vector<std::unique_ptr<uint8_t[]>> m_buffers;
};

template <class T> size_t Held(DWORD count, DWORD cap, const T* field)
{
    return field ? std::min<size_t>(count, cap) : 0;
}

size_t Sum(LPCSTR text)
{
    return std::strlen(NpaText(text));
}

size_t ReadFields(const NPADATA* data)
{
    size_t sum = data->answered + data->duplex + data->level + data->memory + data->flashSize + data->flashFree +
                 data->diskSize + data->diskSecond + data->fontCard + Sum(data->fontCardName);
    for (LPCSTR info : data->info)
        sum += Sum(info);
    for (DWORD i = 0; i < data->trayCount; ++i)
        sum += data->trays[i].code + data->trays[i].capacity + data->trays[i].mediaCode + data->trays[i].mediaSource;
    for (DWORD i = 0; i < data->binCount; ++i)
        sum += data->bins[i].code + Sum(data->bins[i].configuration) + Sum(data->bins[i].userName);
    for (DWORD i = 0; i < data->mediaCount; ++i)
        sum += data->media[i].number + Sum(data->media[i].userName);
    if (data->cartridges)
        sum += data->cartridges[0] + data->cartridges[1];
    if (data->faxCard)
        sum += *data->faxCard;
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    CInput input(bytes, size);
    CBuffers buffers;
    NPADATA data;
    input.Read(&data, sizeof(data));
    data.trays = data.trays ? buffers.Records<NPATRAY>(&input, Held(data.trayCount, NPA_MAX_TRAYS, data.trays))
                            : nullptr;
    auto* bins = data.bins ? buffers.Records<NPABIN>(&input, Held(data.binCount, NPA_MAX_BINS, data.bins)) : nullptr;
    auto* media = data.media ? buffers.Records<NPAMEDIA>(&input, Held(data.mediaCount, NPA_MAX_MEDIA, data.media))
                             : nullptr;
    data.bins = bins;
    data.media = media;
    data.cartridges = data.cartridges ? buffers.Records<DWORD>(&input, 2) : nullptr;
    data.faxCard = data.faxCard ? buffers.Records<DWORD>(&input, 1) : nullptr;
    for (LPCSTR& info : data.info)
        info = buffers.Text(&input, info);
    data.fontCardName = buffers.Text(&input, data.fontCardName);
    for (size_t i = 0; i < Held(data.binCount, NPA_MAX_BINS, bins); ++i) {
        bins[i].configuration = buffers.Text(&input, bins[i].configuration);
        bins[i].userName = buffers.Text(&input, bins[i].userName);
    }
    for (size_t i = 0; i < Held(data.mediaCount, NPA_MAX_MEDIA, media); ++i)
        media[i].userName = buffers.Text(&input, media[i].userName);
    const NPADATA* checked = CheckedPrinterChars(&data);
    return checked && ReadFields(checked) == size_t(-1) ? 1 : 0;
}
