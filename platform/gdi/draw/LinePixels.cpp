// Lines on pixels (platform/gdi/draw/LinePixels.h): cosmetic pens by the
// diamond rule with their styles, wider pens as bands with round ends.
#include "platform/gdi/draw/LinePixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// a / n to the nearest integer, a half to the smaller one; n > 0.
long RoundHalfDown(long long a, long long n)
{
    const long long p = n - 2 * a, m = 2 * n;
    const long long floor = p >= 0 ? p / m : -((-p + m - 1) / m);
    return long(-floor);
}

// The lengths of the on and off pieces of a cosmetic pen's style, in pixels
// along the line's major axis; empty for a solid pen.
std::vector<long> StyleOf(UINT style)
{
    switch (style & PS_STYLE_MASK) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

bool StyleIsOn(const std::vector<long>& pieces, long at)
{
    if (pieces.empty())
        return true;
    long period = 0;
    for (long piece : pieces)
        period += piece;
    at %= period;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (at < pieces[i])
            return i % 2 == 0;
        at -= pieces[i];
    }
    return false;
}

void Add(std::vector<TPixelRun>& runs, long x, long y)
{
    if (!runs.empty() && runs.back().y == y && runs.back().x + runs.back().length == x) {
        ++runs.back().length;
        return;
    }
    if (!runs.empty() && runs.back().y == y && runs.back().x == x + 1) {
        --runs.back().x;
        ++runs.back().length;
        return;
    }
    runs.push_back(TPixelRun{x, y, 1});
}

// One pixel per column (or row, for a steep line) from the start to the end,
// the start in and the end out; a line passing halfway between two pixels
// lights the upper one (or the left one).
std::vector<TPixelRun> CosmeticPixels(const TGdiRecord& record, const RECT& bounds)
{
    const long x0 = std::lround(record.points[0].x), y0 = std::lround(record.points[0].y);
    const long dx = std::lround(record.points[1].x) - x0, dy = std::lround(record.points[1].y) - y0;
    const long steps = std::max(std::labs(dx), std::labs(dy));
    const bool across = std::labs(dx) >= std::labs(dy);
    // The steps whose major coordinate lies inside the bounds.
    const long start = across ? x0 : y0, sign = (across ? dx : dy) < 0 ? -1 : 1;
    const long low = across ? bounds.left : bounds.top, high = (across ? bounds.right : bounds.bottom) - 1;
    long first = sign > 0 ? low - start : start - high, last = sign > 0 ? high - start : start - low;
    first = std::max(0L, first);
    last = std::min(steps - 1, last);
    const std::vector<long> pieces = StyleOf(record.pen.lopnStyle);
    std::vector<TPixelRun> runs;
    for (long i = first; i <= last; ++i) {
        if (!StyleIsOn(pieces, record.styleStart + i))
            continue;
        const long x = across ? x0 + sign * i : x0 + RoundHalfDown((long long)i * dx, steps);
        const long y = across ? y0 + RoundHalfDown((long long)i * dy, steps) : y0 + sign * i;
        if (x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom)
            Add(runs, x, y);
    }
    return runs;
}

// The pixels whose centres lie within half the width of the segment, its
// ends round; a centre on the band's top or left edge is in, on its bottom
// or right edge out, as polygons fill.
std::vector<TPixelRun> WidePixels(const TGdiRecord& record, double width, const RECT& bounds)
{
    const double ax = record.points[0].x, ay = record.points[0].y;
    const double bx = record.points[1].x, by = record.points[1].y;
    const double radius = width / 2;
    // The centre moved a little right and down decides the ties.
    const double nudgeX = 1.0 / 512, nudgeY = 1.0 / 256;
    const double vx = bx - ax, vy = by - ay, length2 = vx * vx + vy * vy;
    const long left = long(std::max(double(bounds.left), std::floor(std::min(ax, bx) - radius) - 1));
    const long right = long(std::min(double(bounds.right) - 1, std::ceil(std::max(ax, bx) + radius) + 1));
    const long top = long(std::max(double(bounds.top), std::floor(std::min(ay, by) - radius) - 1));
    const long bottom = long(std::min(double(bounds.bottom) - 1, std::ceil(std::max(ay, by) + radius) + 1));
    std::vector<TPixelRun> runs;
    for (long y = top; y <= bottom; ++y)
        for (long x = left; x <= right; ++x) {
            const double px = x + nudgeX - ax, py = y + nudgeY - ay;
            const double t = length2 > 0 ? std::clamp((px * vx + py * vy) / length2, 0.0, 1.0) : 0.0;
            const double ex = px - t * vx, ey = py - t * vy;
            if (ex * ex + ey * ey < radius * radius)
                Add(runs, x, y);
        }
    return runs;
}

} // namespace

std::vector<TPixelRun> QvLinePixels(const TGdiRecord& record, const RECT& bounds)
{
    if (record.points.size() < 2)
        return {};
    const double width = std::round(record.penWidth);
    return width <= 1 ? CosmeticPixels(record, bounds) : WidePixels(record, width, bounds);
}
