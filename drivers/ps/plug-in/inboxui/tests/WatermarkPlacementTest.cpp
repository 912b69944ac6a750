// Where a watermark's text starts: the reference point of the nine positions
// at three angles, with fixed extents, against values worked out from the
// placement formulas on their own (not through the code under test).
#include <gtest/gtest.h>

#include "inboxui/WatermarkPlacement.h"

namespace {

// A 600 by 100 text on A4 at 600 dots per inch with the printer's margins of
// 1/6 inch, unless a row says otherwise.
struct PlacementCase {
    DWORD position;
    double angle;
    LONG x;
    LONG y;
    LONG cx = 600;
    LONG cy = 100;
    LONG width = 4961;
    LONG height = 7016;
    LONG mx = 100;
    LONG my = 100;
    BOOL fromPaperEdge = TRUE;
    BOOL pageBox = FALSE;
    LONG quality = 600;
};

class WatermarkPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(WatermarkPlacementTest, GivesTheReferencePoint)
{
    const PlacementCase& c = GetParam();
    const TWatermarkPlacement placement{c.position, c.angle, c.cx, c.cy, c.width, c.height,
                                        c.mx, c.my, c.fromPaperEdge, c.pageBox, c.quality};
    const POINT at = WatermarkReferencePoint(placement);
    EXPECT_EQ(c.x, at.x);
    EXPECT_EQ(c.y, at.y);
}

// The last rows: positions from the printable area, a logical page's box
// (no margins moved), a vertical text at a lower resolution.
INSTANTIATE_TEST_SUITE_P(NinePositionsThreeAngles, WatermarkPlacementTest, ::testing::Values(
    PlacementCase{.position = 0, .angle = 0, .x = 2080, .y = 3358},
    PlacementCase{.position = 1, .angle = 0, .x = 100, .y = 6656},
    PlacementCase{.position = 2, .angle = 0, .x = 100, .y = 100},
    PlacementCase{.position = 3, .angle = 0, .x = 100, .y = 3358},
    PlacementCase{.position = 4, .angle = 0, .x = 2280, .y = 6656},
    PlacementCase{.position = 5, .angle = 0, .x = 2280, .y = 100},
    PlacementCase{.position = 6, .angle = 0, .x = 4119, .y = 6656},
    PlacementCase{.position = 7, .angle = 0, .x = 4119, .y = 100},
    PlacementCase{.position = 8, .angle = 0, .x = 4119, .y = 3358},
    PlacementCase{.position = 0, .angle = 45, .x = 2133, .y = 3584},
    PlacementCase{.position = 1, .angle = 45, .x = 29, .y = 6685},
    PlacementCase{.position = 2, .angle = 45, .x = 100, .y = 100},
    PlacementCase{.position = 3, .angle = 45, .x = 65, .y = 3373},
    PlacementCase{.position = 4, .angle = 45, .x = 2297, .y = 6897},
    PlacementCase{.position = 5, .angle = 45, .x = 2368, .y = 312},
    PlacementCase{.position = 6, .angle = 45, .x = 4224, .y = 7110},
    PlacementCase{.position = 7, .angle = 45, .x = 4295, .y = 524},
    PlacementCase{.position = 8, .angle = 45, .x = 4259, .y = 3797},
    PlacementCase{.position = 0, .angle = -30, .x = 2145, .y = 3215},
    PlacementCase{.position = 1, .angle = -30, .x = 150, .y = 6669},
    PlacementCase{.position = 2, .angle = -30, .x = 100, .y = 100},
    PlacementCase{.position = 3, .angle = -30, .x = 125, .y = 3365},
    PlacementCase{.position = 4, .angle = -30, .x = 2370, .y = 6519},
    PlacementCase{.position = 5, .angle = -30, .x = 2320, .y = -50},
    PlacementCase{.position = 6, .angle = -30, .x = 4249, .y = 6369},
    PlacementCase{.position = 7, .angle = -30, .x = 4199, .y = -200},
    PlacementCase{.position = 8, .angle = -30, .x = 4224, .y = 3065},
    PlacementCase{.position = 0, .angle = 45, .x = 2232, .y = 3685, .cx = 601, .cy = 101, .fromPaperEdge = FALSE},
    PlacementCase{.position = 6, .angle = 0, .x = 4319, .y = 6856, .fromPaperEdge = FALSE},
    PlacementCase{.position = 6, .angle = -30, .x = 1530, .y = 1113, .width = 2000, .height = 1500, .mx = 0, .my = 0, .pageBox = TRUE},
    PlacementCase{.position = 8, .angle = 90, .x = 4711, .y = 4008, .pageBox = TRUE, .quality = 300}));

struct RoundingCase {
    double value;
    LONG rounded;
};

class RoundToDeviceTest : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(RoundToDeviceTest, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(GetParam().rounded, RoundToDevice(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(Values, RoundToDeviceTest, ::testing::Values(
    RoundingCase{-2.5, -3}, RoundingCase{-2.4, -2}, RoundingCase{2.5, 3}, RoundingCase{2.4, 2},
    RoundingCase{-0.5, -1}, RoundingCase{1e300, 2147483647}, RoundingCase{-1e300, -2147483647 - 1}));

}
