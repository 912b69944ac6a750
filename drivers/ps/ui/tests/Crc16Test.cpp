// The PPD checksum: CRC-16/XMODEM's check value, whole or step by step.
#include <gtest/gtest.h>

#include "ui/Crc16.h"

namespace {

TEST(Crc16, IsXmodemAndCanBeKeptByteByByte)
{
    const BYTE check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(0x31C3, Crc16Bytes(check, sizeof(check)));
    WORD crc = 0;
    for (BYTE byte : check)
        crc = Crc16Step(crc, byte);
    EXPECT_EQ(0x31C3, crc);
    EXPECT_EQ(0x31C3, Crc16Bytes(check + 4, 5, Crc16Bytes(check, 4)));
    EXPECT_EQ(0, Crc16Bytes(check, 0));
}

} // namespace
