/*
 * Checks the blend of single bytes and the blend of whole pictures that follows the same rule. A
 * byte is the source plus the difference to the target times the level, shifted right by 8, and a
 * hand-worked table pins down that rounding. The picture tests then take BlendByte as the
 * yardstick and compare rows through ScanLine, three bytes a pixel, for unequal sizes and shared
 * buffers as well; levels out of range and empty pictures are checked on whole images.
 */
#include "media/blend.h"

#include "effect_pictures.h"
#include "platform/pixel_buffer.h"

#include <gtest/gtest.h>

namespace {

// The expected byte is source + ((target - source) * level >> 8); for target 200, source 0 and
// level 128 that is 25600 >> 8 = 100.
struct RByteCase {
    int target;
    int source;
    int level;
    int expected;
};

// Negative differences round down (arithmetic shift), never toward zero.
const RByteCase kByteCases[] = {
    {0, 255, 1, 254},    // -255 >> 8 = -1
    {0, 1, 1, 0},        // -1 >> 8 = -1
    {0, 10, 26, 8},      // -260 >> 8 = -2 (a division would give -1)
    {0, 255, 128, 127},  // -32640 >> 8 = -128
    {10, 20, 255, 10},   // -2550 >> 8 = -10
    {0, 255, 255, 0},    // -65025 >> 8 = -255: downward the top level reaches the target
    {254, 255, 255, 254},
    {255, 0, 255, 254},  // 65025 >> 8 = 254: the top level stops one short of the target
    {1, 0, 255, 0},
    {200, 0, 128, 100},
    {100, 100, 200, 100},
    {37, 201, 0, 201},   // level 0 gives the source
    {201, 37, 0, 37},
};

TEST(BlendByteTest, FollowsTheShiftRule)
{
    for (const RByteCase& c : kByteCases)
        EXPECT_EQ(BlendByte(static_cast<std::uint8_t>(c.target), static_cast<std::uint8_t>(c.source),
                            c.level),
                  c.expected)
            << "target " << c.target << " source " << c.source << " level " << c.level;
}

TEST(BlendByteTest, StaysBetweenSourceAndTargetAtEveryLevel)
{
    // Steps of 17 and 15 both land on 0 and on 255, so the extremes are paired with each other at
    // every level, where a byte that wrapped round would show at once.
    for (int a = 0; a < 256; a += 17)
        for (int b = 0; b < 256; b += 15)
            for (int level = 0; level < 256; ++level) {
                const int out = BlendByte(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), level);
                ASSERT_GE(out, std::min(a, b));
                ASSERT_LE(out, std::max(a, b));
            }
}

TEST(BlendTest, EveryByteOfEveryPixelIsBlended)
{
    // Five pixels a row leave padding at the end of every row.
    const TFastBMP source = TFastBMP::FromImage(MakePattern(QSize(5, 4), 3));
    const TFastBMP target = TFastBMP::FromImage(MakePattern(QSize(5, 4), 101));
    for (int level : {0, 1, 77, 128, 255}) {
        TFastBMP output;
        Blend(source, target, level, output);
        ASSERT_EQ(output.Size(), source.Size());
        // Fifteen bytes are the five pixels of a row; the padding after them is left out because
        // it holds no picture.
        for (int y = 0; y < 4; ++y)
            for (int i = 0; i < 15; ++i)
                ASSERT_EQ(output.ScanLine(y)[i],
                          BlendByte(target.ScanLine(y)[i], source.ScanLine(y)[i], level))
                    << "level " << level << " row " << y << " byte " << i;
    }
}

TEST(BlendTest, LevelsOutsideTheRangeAreClamped)
{
    const TFastBMP source = TFastBMP::FromImage(MakePattern(QSize(3, 3), 1));
    const TFastBMP target = TFastBMP::FromImage(MakePattern(QSize(3, 3), 90));
    TFastBMP low, zero, high, top;
    Blend(source, target, -40, low);
    Blend(source, target, 0, zero);
    Blend(source, target, 1000, high);
    Blend(source, target, 255, top);
    EXPECT_EQ(low.Image(), zero.Image());
    // Level 0 has to return the source byte for byte, so -40, raised to 0, does the same.
    EXPECT_EQ(zero.Image(), source.Image());
    EXPECT_EQ(high.Image(), top.Image());
}

TEST(BlendTest, ASmallerTargetBlendsOnlyWhereItCoversTheSource)
{
    const TFastBMP source = TFastBMP::FromImage(MakePattern(QSize(6, 5), 7));
    const TFastBMP target = TFastBMP::FromImage(MakePattern(QSize(4, 3), 200));
    TFastBMP output;
    Blend(source, target, 128, output);
    ASSERT_EQ(output.Size(), QSize(6, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            // Outside the target's 4 by 3 pixels the source shows unchanged; the output takes its
            // size from the source, here 6 by 5.
            const bool covered = x < 4 && y < 3;
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t b = source.ScanLine(y)[3 * x + c];
                const std::uint8_t expected = covered ? BlendByte(target.ScanLine(y)[3 * x + c], b, 128) : b;
                ASSERT_EQ(output.ScanLine(y)[3 * x + c], expected) << x << "," << y;
            }
        }
}

TEST(BlendTest, TheOutputMayBeOneOfTheInputs)
{
    const TFastBMP source = TFastBMP::FromImage(MakePattern(QSize(4, 4), 9));
    const TFastBMP target = TFastBMP::FromImage(MakePattern(QSize(4, 4), 66));
    TFastBMP expected;
    Blend(source, target, 90, expected);

    // A copy is blended onto itself, so source stays intact for the second half, where the output
    // is the target.
    TFastBMP inPlace = source;
    Blend(inPlace, target, 90, inPlace);
    EXPECT_EQ(inPlace.Image(), expected.Image());
    TFastBMP onTarget = target;
    Blend(source, onTarget, 90, onTarget);
    EXPECT_EQ(onTarget.Image(), expected.Image());
}

TEST(BlendTest, AnEmptySourceGivesAnEmptyOutput)
{
    // The output starts with a size of its own, so the test sees that an empty source also clears
    // what was there.
    TFastBMP output(3, 3);
    Blend(TFastBMP(), TFastBMP::FromImage(MakePattern(QSize(3, 3), 1)), 100, output);
    EXPECT_TRUE(output.IsEmpty());
    // An empty target leaves the source as it is.
    const TFastBMP source = TFastBMP::FromImage(MakePattern(QSize(3, 3), 5));
    Blend(source, TFastBMP(), 200, output);
    EXPECT_EQ(output.Image(), source.Image());
}

} // namespace
