#pragma once
// The 16-bit checksum of a PPD file: CRC-16/XMODEM (polynomial 0x1021,
// initial value 0, most significant bit first, no final XOR), one table step
// per byte so that the reader can keep it while it reads.
#include <cstddef>

#include "platform/win32/Types.h"

WORD Crc16Step(WORD crc, BYTE byte);
WORD Crc16Bytes(const BYTE* bytes, size_t length, WORD crc = 0);
