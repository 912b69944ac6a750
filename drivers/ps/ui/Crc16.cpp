/*
 * Builds a 256-entry table at compile time and uses it to add bytes to a running checksum.
 */
#include "Crc16.h"

#include <array>

namespace {

constexpr std::array<WORD, 256> MakeTable()
{
    std::array<WORD, 256> table{};
    for (unsigned index = 0; index < 256; ++index) {
        unsigned crc = index << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
        // Bits shifted past bit 15 pile up in the wider crc; the cast drops them.
        table[index] = (WORD)crc;
    }
    return table;
}

constexpr std::array<WORD, 256> kTable = MakeTable();

} // namespace

WORD Crc16Step(WORD crc, BYTE byte)
{
    return (WORD)(kTable[((crc >> 8) ^ byte) & 0xFF] ^ (crc << 8));
}

WORD Crc16Bytes(const BYTE* bytes, size_t length, WORD crc)
{
    for (size_t i = 0; i < length; ++i)
        crc = Crc16Step(crc, bytes[i]);
    return crc;
}
