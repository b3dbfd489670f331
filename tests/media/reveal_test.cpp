/*
 * Drives TEffect by calling its timer's Tick by hand and compares the window's face with the
 * picture pixel by pixel, so a step of the reveal can be checked at an exact count. StartReveal
 * cuts the box into bands whose left and right cursors start in the middle; a tick draws at the
 * cursors of an open band and moves them one column outwards. When a band passes the threshold,
 * the one below it may start. A mark shared by the whole process tells that a reveal is running,
 * so a second one can start only after the first has ended or been destroyed.
 */
#include "media/reveal.h"

#include "effect_pictures.h"
#include "platform/face_window.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Opaque black. The comparisons with pixel() take in the alpha byte as well as the colour, so the
// top byte has to be FF.
constexpr QRgb kHidden = 0xFF000000;

// A shown window with a black face and a reveal whose timer never ticks by itself.
class RevealTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(160, 240);
        window.Face().fill(kHidden);
        window.show();
        reveal = new TEffect(&window);
        // Set before any StartReveal, so that only the ticks a test makes itself move the cursors.
        reveal->Timer().SetInterval(60000);
    }

    // Calls Tick directly, with no event loop in between, so the cursors have moved by exactly
    // this count on return.
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) reveal->Timer().Tick();
    }

    // True when the face shows the picture's pixel there, false when it still shows black.
    bool Revealed(int x, int y) const
    {
        // The arguments are box coordinates, x 0..119 and y 0..199. They fit the picture as they
        // are and need the box's corner added for the face.
        return window.Face().pixel(box.x() + x, box.y() + y) == picture.pixel(x, y);
    }

    TFaceWindow window;
    TEffect* reveal = nullptr;
    // The middle is column 60 and 200 rows make ten bands. The 160 x 240 window leaves a margin on
    // all four sides, where stray drawing would show.
    const QRect box{10, 20, 120, 200};
    // No black pixels, so every revealed pixel differs from the hidden face.
    const QImage picture = MakePattern(QSize(120, 200), 1);
};

struct RBands {
    int height;
    std::vector<int> tops;
    std::vector<int> heights;
};

TEST(RevealBandsTest, TheBoxIsCutIntoBandsOfAboutTwentyPixels)
{
    // The number of bands is height / 20 rounded down, and the last band takes the rows left over.
    // For 250: 12 bands, 250 / 12 = 20.83 rounds to 21, and 250 - 11 * 21 = 19 remain for the
    // last.
    const RBands cases[] = {
        {200, {0, 20, 40, 60, 80, 100, 120, 140, 160, 180}, std::vector<int>(10, 20)},
        {20, {0}, {20}},
        {39, {0}, {39}},
        {41, {0, 20}, {20, 21}},    // 20.5 rounds to the even 20
        {43, {0, 22}, {22, 21}},    // 21.5 rounds to the even 22
        {70, {0, 23, 46}, {23, 23, 24}},
        {210, {0, 21, 42, 63, 84, 105, 126, 147, 168, 189}, std::vector<int>(10, 21)},
        {250, {0, 21, 42, 63, 84, 105, 126, 147, 168, 189, 210, 231},
         {21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 19}},
    };
    TFaceWindow window;
    window.resize(100, 300);
    for (const RBands& c : cases) {
        SCOPED_TRACE(c.height);
        // Destroyed still running at the end of each pass, which frees the process-wide mark;
        // otherwise the next height could not start.
        TEffect reveal(&window);
        reveal.Timer().SetInterval(60000);
        reveal.StartReveal(QRect(0, 0, 100, c.height), MakePattern(QSize(100, c.height), 2));
        ASSERT_TRUE(reveal.Running());
        ASSERT_EQ(reveal.Bands().size(), c.tops.size());
        for (std::size_t i = 0; i < c.tops.size(); ++i) {
            EXPECT_EQ(reveal.Bands()[i].Top, c.tops[i]) << "band " << i;
            EXPECT_EQ(reveal.Bands()[i].Height, c.heights[i]) << "band " << i;
            EXPECT_EQ(reveal.Bands()[i].Left, 50);
            EXPECT_EQ(reveal.Bands()[i].Right, 50);
        }
        // The middle 50 plus 20 % of the half width: 50 + 50 * 20 / 100 = 60.
        EXPECT_EQ(reveal.Threshold(), 60);
        EXPECT_EQ(reveal.LastActive(), 0);
    }
}

TEST_F(RevealTest, ABoxLowerThanOneBandIsNotRevealed)
{
    // 19 / 20 gives no band at all, so nothing may start; 20 is the least height that does.
    reveal->StartReveal(QRect(0, 0, 100, 19), MakePattern(QSize(100, 19), 3));
    EXPECT_FALSE(reveal->Running());
    EXPECT_FALSE(TEffect::RevealRunning());
    EXPECT_FALSE(reveal->Timer().Enabled());
}

TEST_F(RevealTest, TheSecondBandStartsWhenTheFirstPassesSixtyPercent)
{
    reveal->StartReveal(box, picture);
    ASSERT_EQ(reveal->Bands().size(), 10u);
    EXPECT_EQ(reveal->Threshold(), 72); // 60 + 60 * 20 / 100: 60 % of the width of 120
    // 60 + 12 = 72 only reaches the threshold. The next band waits until the cursor is past it, at
    // 73.
    Ticks(12);
    EXPECT_EQ(reveal->Bands()[0].Right, 72);
    EXPECT_EQ(reveal->LastActive(), 0);
    Ticks(1);
    EXPECT_EQ(reveal->Bands()[0].Right, 73);
    EXPECT_EQ(reveal->LastActive(), 1);
    // The second band has not moved yet; it opens from the next tick on.
    EXPECT_EQ(reveal->Bands()[1].Right, 60);
    // Row 20 is the first row of band 1 and column 60 its middle, the first pixel that band draws.
    EXPECT_FALSE(Revealed(60, 20));
    Ticks(1);
    EXPECT_EQ(reveal->Bands()[1].Right, 61);
    EXPECT_EQ(reveal->Bands()[1].Left, 59);
    EXPECT_TRUE(Revealed(60, 20));
    EXPECT_FALSE(Revealed(60, 40));
    // Every band starts 13 ticks after the one above it.
    Ticks(12);
    // Tick 26: band 1 first moved at tick 14, so its right cursor is now at 60 + 13 = 73.
    EXPECT_EQ(reveal->LastActive(), 2);
}

TEST_F(RevealTest, EachTickOpensOneColumnOnEachSideOfTheMiddle)
{
    reveal->StartReveal(box, picture);
    // A tick draws at the cursors and then moves them. The first draws column 60 alone, the fifth
    // draws 56 and 64 and leaves the cursors at 55 and 65.
    Ticks(5);
    // Band 0 (rows 0..19): columns 56..64 revealed, 55 and 65 not; the bands below still hidden.
    for (int y = 0; y < 20; ++y) {
        for (int x = 56; x <= 64; ++x) ASSERT_TRUE(Revealed(x, y)) << x << "," << y;
        EXPECT_FALSE(Revealed(55, y));
        EXPECT_FALSE(Revealed(65, y));
    }
    for (int x = 0; x < 120; ++x) EXPECT_FALSE(Revealed(x, 20)) << x;
    // Nothing outside the box is touched.
    const QImage& face = window.Face();
    for (int x = 0; x < face.width(); ++x) EXPECT_EQ(face.pixel(x, 19), kHidden);
}

TEST_F(RevealTest, TheRevealEndsWithTheWholePictureShown)
{
    reveal->StartReveal(box, picture);
    EXPECT_TRUE(TEffect::RevealRunning());
    // Nine bands of 13 ticks make 117, the last cursor needs 61 more from 60 to 121, and one tick
    // finds nothing left to do: 179.
    int ticks = 0;
    // The limit of 1000 turns a reveal that does not end into a failure instead of a hang.
    while (reveal->Running() && ticks < 1000) {
        reveal->Timer().Tick();
        ++ticks;
    }
    // Band 9 opens at tick 118 and its right cursor passes the width of 120 at tick 178; the
    // next tick ends the reveal.
    EXPECT_EQ(ticks, 179);
    EXPECT_FALSE(TEffect::RevealRunning());
    EXPECT_FALSE(reveal->Timer().Enabled());
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 120; ++x) ASSERT_TRUE(Revealed(x, y)) << x << "," << y;
    const QImage& face = window.Face();
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            if (!box.contains(x, y)) {
                ASSERT_EQ(face.pixel(x, y), kHidden) << x << "," << y;
            }
    // A step after the end draws nothing more.
    window.Face().fill(kHidden);
    // The middle of the top row is the first pixel a reveal draws, so a restart would show there.
    reveal->RevealStep();
    EXPECT_EQ(window.Face().pixel(box.x() + 60, box.y()), kHidden);
}

TEST_F(RevealTest, OnlyOneRevealRunsAtATime)
{
    reveal->StartReveal(box, picture);
    TEffect other(&window);
    other.Timer().SetInterval(60000);
    other.StartReveal(box, picture);
    EXPECT_FALSE(other.Running());
    // A box of 40 rows would give two bands, so the ten still there show that the call changed
    // nothing.
    reveal->StartReveal(QRect(0, 0, 50, 40), picture);
    EXPECT_EQ(reveal->Bands().size(), 10u);
    while (reveal->Running()) reveal->Timer().Tick();
    other.StartReveal(box, picture);
    EXPECT_TRUE(other.Running());
}

TEST_F(RevealTest, DestroyingARunningRevealClearsTheProcessWideMark)
{
    {
        TEffect shortLived(&window);
        shortLived.Timer().SetInterval(60000);
        shortLived.StartReveal(box, picture);
        EXPECT_TRUE(TEffect::RevealRunning());
    }
    EXPECT_FALSE(TEffect::RevealRunning());
}

TEST_F(RevealTest, APictureSmallerThanTheBoxRevealsWhatItHas)
{
    const QImage small = MakePattern(QSize(30, 10), 4);
    // The picture is neither scaled nor centred: it lies at the box's top left corner. The cursors
    // start at column 50, beyond its 30 columns, so the first ticks have no pixel to draw.
    reveal->StartReveal(QRect(0, 0, 100, 40), small);
    int ticks = 0;
    while (reveal->Running() && ticks < 1000) {
        reveal->Timer().Tick();
        ++ticks;
    }
    EXPECT_FALSE(reveal->Running());
    const QImage& face = window.Face();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            const QRgb expected = x < 30 && y < 10 ? small.pixel(x, y) : kHidden;
            ASSERT_EQ(face.pixel(x, y), expected) << x << "," << y;
        }
}

TEST_F(RevealTest, TheRealTimerRunsTheRevealToItsEnd)
{
    // Replaces the long interval of SetUp before the start; the 179 ticks now come from the event
    // loop.
    reveal->Timer().SetInterval(1);
    reveal->StartReveal(box, picture);
    ASSERT_TRUE(RunEventsUntil([&] { return !reveal->Running(); }));
    EXPECT_TRUE(Revealed(0, 0));
    EXPECT_TRUE(Revealed(119, 199));
}

TEST(RevealShotTest, APictureMidReveal)
{
    TFaceWindow window;
    window.resize(320, 220);
    window.Face().fill(Qt::black);
    window.show();
    TEffect reveal(&window);
    reveal.Timer().SetInterval(60000);
    const QImage scene = MakeScene(QSize(300, 200));
    reveal.StartReveal(QRect(10, 10, 300, 200), scene);
    // The middle is 150, so band 0 has drawn columns 61 to 239 after these ticks.
    for (int i = 0; i < 90; ++i) reveal.Timer().Tick();
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Band 0 has opened 90 columns each way, and is clipped at the box's edges.
    EXPECT_EQ(shown.pixel(10 + 150 - 89, 10), scene.pixel(150 - 89, 0));
    EXPECT_EQ(shown.pixel(10 + 150 - 91, 10), qRgb(0, 0, 0));
    SaveShot(scene, QStringLiteral("reveal-picture"));
    SaveShot(shown, QStringLiteral("reveal-tick90"));
}

} // namespace
