/*
 * Computes the point where a rotated watermark text starts, so that the matching corner, edge
 * midpoint or centre of its box lands on the chosen place of the page. The angle becomes a sine
 * and cosine, one case per position code derives x and y from them, and a last step moves right
 * and bottom placements inward unless a page box is used. Device y grows downwards, which is why
 * the sine terms of x and y differ in sign.
 */
#include "WatermarkPlacement.h"

#include <cmath>
#include <limits>

#include "platform/gdi/WinGdi.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The rotated box's corner for the positions measured from a distance D and
// an angle α of the box: D cos(θ − α) and D sin(θ − α), or the sine and
// cosine of α + θ for the right centre.
struct TCorner {
    double d;
    double alpha;
};

// Turns two sides of a right triangle into its hypotenuse and the angle opposite across: along 3
// and across 4 give d 5 and alpha asin(0.8), about 53 degrees. A zero d would divide by zero,
// hence the fixed angle 0.
TCorner Corner(double along, double across)
{
    const double d = std::sqrt(across * across + along * along);
    return {d, d == 0 ? 0 : std::asin(across / d)};
}

}

LONG RoundToDevice(double value)
{
    // Without this test fmin and fmax would drop the NaN and yield a range limit.
    if (std::isnan(value))
        return 0;
    constexpr double kLow = double(std::numeric_limits<LONG>::min());
    constexpr double kHigh = double(std::numeric_limits<LONG>::max());
    // The clamp comes before the cast, since converting a double outside the range of LONG is
    // undefined.
    return LONG(std::round(std::fmax(kLow, std::fmin(kHigh, value))));
}

POINT WatermarkReferencePoint(const TWatermarkPlacement& p)
{
    const double theta = p.angle * kPi / 180.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double cx = p.cx;
    const double cy = p.cy;
    const LONG W = p.width;
    const LONG H = p.height;
    const LONG mx = p.fromPaperEdge ? p.mx : 0;
    const LONG my = p.fromPaperEdge ? p.my : 0;
    LONG x = 0;
    LONG y = 0;
    switch (p.position) {
    case 0: {
        // The centre's products go through the fixed-point sine and cosine.
        const LONG c10k = RoundToDevice(10000 * c);
        const LONG s10k = RoundToDevice(10000 * s);
        const LONG cxCos = MulDiv(p.cx, c10k, 10000);
        const LONG cySin = MulDiv(p.cy, s10k, 10000);
        const LONG cxSin = MulDiv(p.cx, s10k, 10000);
        const LONG cyCos = MulDiv(p.cy, c10k, 10000);
        // With angle 0, a 400 by 100 text, a 5000 by 7000 page and no margins, this gives x = 2500
        // - 200 = 2300 and y = 3500 - 50 = 3450.
        x = W / 2 + (-cxCos - cySin) / 2 - mx;
        y = H / 2 + (cxSin - cyCos) / 2 - my;
        break;
    }
    case 1:
        x = -RoundToDevice(cy * s) + mx;
        y = H - RoundToDevice(cy * c) - 2 * my;
        break;
    case 2:
        x = mx;
        y = my;
        break;
    case 3:
        x = -RoundToDevice(cy * s / 2) + mx;
        y = H / 2 - RoundToDevice(cy * c / 2) - my;
        break;
    case 4: {
        const TCorner k = Corner(cx / 2, cy);
        if (k.d == 0) {
            x = W / 2 - p.cx / 2 + mx;
            y = H - 2 * p.cy - 2 * my;
        } else {
            // Expanded, the products are cx/2 cos θ + cy sin θ and cx/2 sin θ - cy cos θ, which
            // put the middle of the box's bottom edge at W / 2 and H before margins.
            x = W / 2 - RoundToDevice(k.d * std::cos(theta - k.alpha)) + mx;
            y = H + RoundToDevice(k.d * std::sin(theta - k.alpha)) - 2 * my;
        }
        break;
    }
    case 5:
        x = W / 2 - RoundToDevice(cx * c / 2) + mx;
        y = RoundToDevice(cx * s / 2) + my;
        break;
    case 6: {
        const TCorner k = Corner(cx, cy);
        if (k.d == 0) {
            x = W - 2 * mx;
            y = H - 2 * my;
        } else {
            x = W - RoundToDevice(k.d * std::cos(theta - k.alpha)) - 2 * mx;
            y = H + RoundToDevice(k.d * std::sin(theta - k.alpha)) - 2 * my;
        }
        break;
    }
    case 7:
        x = W - RoundToDevice(cx * c) - 2 * mx;
        y = RoundToDevice(cx * s) + my;
        break;
    case 8: {
        const TCorner k = Corner(cy / 2, cx);
        if (k.d == 0) {
            x = W / 2 - 2 * mx;
            y = H / 2 - my;
        } else {
            x = W - RoundToDevice(k.d * std::sin(k.alpha + theta)) - 2 * mx;
            y = H / 2 - RoundToDevice(k.d * std::cos(k.alpha + theta)) - my;
        }
        break;
    }
    default:
        break;
    }
    if (!p.pageBox) {
        // Clear of the printer's unprintable right and bottom edges.
        if (p.position == 6 || p.position == 7 || p.position == 8)
            x -= RoundToDevice(0.07 * p.quality);
        if (p.position == 1 || p.position == 4 || p.position == 6)
            y -= RoundToDevice(0.1 * p.quality);
    }
    return POINT{x, y};
}
