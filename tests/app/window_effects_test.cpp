/*
 * Checks the outlines of the opening and closing effects for a 100 by 60 window, without making
 * one. The opening comes as a finished list, the closing step by step from an object that keeps
 * its progress.
 */
#include "app/window_effects.h"

#include <gtest/gtest.h>

using TShape = RWindowOutline::TShape;

namespace {
QRect Corners(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }
} // namespace

TEST(WindowEffects, TheOpeningEllipseGrowsFromTheMiddlePastTheCorners)
{
    const auto outlines = OpeningOutlines(100, 60);
    ASSERT_EQ(outlines.size(), 26u); // a = 50, 46, ..., -50
    EXPECT_TRUE(outlines.front().rect.isEmpty());
    // At a = 46 the ellipse reaches 4 to each side of the middle (50, 30) and half of that, 2, up
    // and down.
    EXPECT_EQ(outlines[1].rect, Corners(46, 28, 54, 32));
    EXPECT_EQ(outlines.back().rect, Corners(-50, -20, 150, 80));
    for (const auto& o : outlines) EXPECT_EQ(o.shape, TShape::Ellipse);
}

TEST(WindowEffects, TheClosingBandThenSquareThenEllipse)
{
    TClosingOutline closing;
    std::vector<RWindowOutline> steps;
    RWindowOutline o;
    while (closing.Step(100, 60, o)) {
        steps.push_back(o);
        ASSERT_LT(steps.size(), 1000u);
    }
    // The band takes 11 steps, its narrowing to a near square 14, and the ellipse 9.
    ASSERT_EQ(steps.size(), 11u + 14u + 9u);
    EXPECT_EQ(steps[0].rect, Corners(0, 0, 100, 60));
    EXPECT_EQ(steps[10].rect, Corners(0, 20, 100, 40)); // a band 20 high
    EXPECT_EQ(steps[11].rect, Corners(0, 22, 100, 38));
    EXPECT_EQ(steps[24].rect, Corners(39, 22, 61, 38));
    EXPECT_EQ(steps[25].rect, Corners(42, 22, 58, 38));
    EXPECT_EQ(steps.back().rect, Corners(50, 30, 50, 30));
    for (int i = 0; i < 25; ++i) EXPECT_EQ(steps[i].shape, TShape::RoundRect) << i;
    for (std::size_t i = 25; i < steps.size(); ++i) EXPECT_EQ(steps[i].shape, TShape::Ellipse) << i;
    EXPECT_FALSE(closing.Step(100, 60, o)); // ended: stays ended
}
