/*
 * Supplies parameterized tests with a fixed list of frame headers and a function that turns a case
 * into its test name. Each case pairs a flag and two sizes with the verdict expected from either
 * end, plus the daemon's error text. In this table the verdicts part only for data sizes above
 * 262144 and up to 288382, where the client already refuses and the daemon still accepts.
 */
#pragma once
// Received headers against both ends of the print protocol: what the client
// and the daemon each make of the same announced sizes. The client's and the
// daemon's frame tests both run this one table through their classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printconfig/PrintFrameCodec.h"

namespace {

// A flag of 1 marks a compressed frame. The error texts call inflate FrameSizeInflate, the data
// size, and wire FrameSizeDeflate, the size sent.
struct TPrintFrameHeaderCase {
    const char* name;
    DWORD flag, inflate, wire;
    PrintFrameHeaderCheck client;
    PrintFrameHeaderCheck daemon;
    const char* daemonError;  // the daemon's text; empty when it accepts
};

inline const std::vector<TPrintFrameHeaderCase>& PrintFrameHeaderCases()
{
    // Built once, so the returned reference stays valid for later callers. The wire limit takes
    // precedence: 288359 for both sizes breaks the data limit too, yet a wire overflow is
    // expected.
    static const std::vector<TPrintFrameHeaderCase> cases = {
        {"EmptyFrame", 0, 0, 0, PrintFrameHeaderOk, PrintFrameHeaderOk, ""},
        {"CompressedAtTheWireLimit", 1, 100, 288358, PrintFrameHeaderOk, PrintFrameHeaderOk, ""},
        {"CompressedOverTheWireLimit", 1, 1000, 288359, PrintFrameWireOverflow, PrintFrameWireOverflow,
         "header frame size overflow (FrameSizeDeflate:288359 > BufferLength:288358)"},
        {"UncompressedOverTheWireLimit", 0, 288359, 288359, PrintFrameWireOverflow, PrintFrameWireOverflow,
         "header frame size overflow (FrameSizeDeflate:288359 > BufferLength:288358)"},
        {"DataAtTheFrameLimit", 1, 262144, 10, PrintFrameHeaderOk, PrintFrameHeaderOk, ""},
        {"DataOverTheFrameLimit", 1, 262145, 10, PrintFrameDataOverflow, PrintFrameHeaderOk, ""},
        {"UncompressedAtTheWireLimit", 0, 288358, 288358, PrintFrameDataOverflow, PrintFrameHeaderOk, ""},
        {"DataAtTheBufferLimit", 1, 288382, 10, PrintFrameDataOverflow, PrintFrameHeaderOk, ""},
        {"DataOverTheBufferLimit", 1, 288383, 10, PrintFrameDataOverflow, PrintFrameDataOverflow,
         "header frame size overflow (FrameSizeInflate:288383 > BufferLength:288382)"},
        {"UncompressedSizesDiffer", 0, 10, 20, PrintFrameSizesDiffer, PrintFrameSizesDiffer,
         "header frame sizes differ (FrameSizeInflate:10 != FrameSizeDeflate:20)"},
        {"PayloadWithoutData", 1, 0, 5, PrintFrameSizesDiffer, PrintFrameSizesDiffer,
         "header frame sizes differ (FrameSizeInflate:0 != FrameSizeDeflate:5)"},
        {"CompressedDataWithoutPayload", 1, 5, 0, PrintFrameWithoutPayload, PrintFrameWithoutPayload,
         "compressed frame without data (FrameSizeInflate:5, FrameSizeDeflate:0)"},
    };
    return cases;
}

// The test framework accepts only letters, digits and underscores here, and each name must be
// unique within the suite.
inline std::string PrintFrameHeaderCaseName(const ::testing::TestParamInfo<TPrintFrameHeaderCase>& info)
{
    return info.param.name;
}

} // namespace
