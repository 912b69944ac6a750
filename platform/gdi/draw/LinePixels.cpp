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
std::vector<TPixelRun> CosmeticPixels(const TGdiRecord& record)
{
    const long x0 = std::lround(record.points[0].x), y0 = std::lround(record.points[0].y);
    const long dx = std::lround(record.points[1].x) - x0, dy = std::lround(record.points[1].y) - y0;
    const long steps = std::max(std::labs(dx), std::labs(dy));
    const std::vector<long> pieces = StyleOf(record.pen.lopnStyle);
    std::vector<TPixelRun> runs;
    for (long i = 0; i < steps; ++i) {
        if (!StyleIsOn(pieces, record.styleStart + i))
            continue;
        if (std::labs(dx) >= std::labs(dy))
            Add(runs, x0 + (dx < 0 ? -i : i), y0 + RoundHalfDown((long long)i * dy, steps));
        else
            Add(runs, x0 + RoundHalfDown((long long)i * dx, steps), y0 + (dy < 0 ? -i : i));
    }
    return runs;
}

// The pixels whose centres lie within half the width of the segment, its
// ends round; a centre on the band's top or left edge is in, on its bottom
// or right edge out, as polygons fill.
std::vector<TPixelRun> WidePixels(const TGdiRecord& record, double width)
{
    const double ax = record.points[0].x, ay = record.points[0].y;
    const double bx = record.points[1].x, by = record.points[1].y;
    const double radius = width / 2;
    // The centre moved a little right and down decides the ties.
    const double nudgeX = 1.0 / 512, nudgeY = 1.0 / 256;
    const double vx = bx - ax, vy = by - ay, length2 = vx * vx + vy * vy;
    const long left = long(std::floor(std::min(ax, bx) - radius)) - 1;
    const long right = long(std::ceil(std::max(ax, bx) + radius)) + 1;
    const long top = long(std::floor(std::min(ay, by) - radius)) - 1;
    const long bottom = long(std::ceil(std::max(ay, by) + radius)) + 1;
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

std::vector<TPixelRun> QvLinePixels(const TGdiRecord& record)
{
    if (record.points.size() < 2)
        return {};
    const double width = std::round(record.penWidth);
    return width <= 1 ? CosmeticPixels(record) : WidePixels(record, width);
}
