#pragma once

// The outlines the main window goes through when it opens (a growing ellipse) and when it closes
// (a band, a small rounded square, a vanishing ellipse). Each step is one window region.

#include <QRect>

#include <vector>

struct RWindowOutline {
    enum class TShape { Ellipse, RoundRect };
    TShape shape = TShape::Ellipse;
    QRect rect; // corners as the outline's (left, top) and (right, bottom)
};

// Corner ellipses of the closing effect's rounded rectangles.
inline constexpr int kClosingCorner = 20;

// The opening effect: one ellipse per tick, (a, b) to (w - a, h - b), with a = w/2 and b = h/2 at
// first, a shrinking by 4 and b by 2 each tick, until a passes minus half the width. The window
// keeps the last ellipse.
std::vector<RWindowOutline> OpeningOutlines(int width, int height);

// The closing effect's state between ticks.
struct TClosingOutline {
    int a = 0;
    int b = 0;
    // The next outline, or false when the effect has ended (the region then stays as it is).
    bool Step(int width, int height, RWindowOutline& outline);
};
