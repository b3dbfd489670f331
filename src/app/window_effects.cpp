/*
 * Computes the shapes a window takes while it opens and closes, without drawing or timing them.
 * The opening comes as one finished list, while the closing is worked out a step at a time from
 * the two counters in TClosingOutline, which only grow.
 */
#include "app/window_effects.h"

namespace {

// The rectangle from (left, top) to (right, bottom), as the windowing system's region calls take it.
QRect Corners(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }

} // namespace

std::vector<RWindowOutline> OpeningOutlines(int width, int height)
{
    std::vector<RWindowOutline> outlines;
    int a = width / 2;
    int b = height / 2;
    // At 800 by 600, a runs from 400 down to -400, which gives 201 ellipses.
    while (a >= -(width / 2)) {
        outlines.push_back({RWindowOutline::TShape::Ellipse, Corners(a, b, width - a, height - b)});
        a -= 4;
        b -= 2;
    }
    return outlines;
}

bool TClosingOutline::Step(int width, int height, RWindowOutline& outline)
{
    const int halfW = width / 2;
    const int halfH = height / 2;
    // At 800 by 600, b leaves this phase at 292.
    if (b <= halfH - 10) {
        outline = {RWindowOutline::TShape::RoundRect, Corners(0, b, width, height - b)};
        b += 2;
        return true;
    }
    if (a <= halfW - 10) {
        outline = {RWindowOutline::TShape::RoundRect, Corners(a, b, width - a, height - b)};
        a += 3;
        return true;
    }
    if (a <= halfW) {
        outline = {RWindowOutline::TShape::Ellipse, Corners(a, b, width - a, height - b)};
        a += 1;
        b += 1;
        return true;
    }
    return false;
}
