/*
 * Steps a button's fade by hand and compares the window's face with a blend computed in the test.
 * StartFade takes two pictures and a place; each tick adds the speed to the offset, which is the
 * blend level, and a tick that would pass 255 draws the last level and ends the fade. Starting
 * again with the pictures swapped during a fade turns it round from the level reached. The
 * fixture's timer interval is a minute, so the test's own ticks move the fade, except where a test
 * sets the interval back to 1.
 */
#include "media/btn_fade.h"

#include "effect_pictures.h"
#include "media/blend.h"
#include "platform/face_window.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

constexpr QSize kButton(64, 24);
const QPoint kAt(30, 12);
constexpr QRgb kBackdrop = 0xFF102030;

// A shown window with a plain face and a button effect whose timer never ticks by itself, so
// each test steps the fade by hand.
class BtnFadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(140, 60);
        window.Face().fill(kBackdrop);
        window.show();
        // The window is the effect's parent and deletes it along with itself, so the pointer needs
        // no delete here.
        fade = new TEffBtnCar(&window, 3);
        fade->SetSpeed(4);
        fade->FadeTimer().SetInterval(60000);
    }

    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) fade->FadeTimer().Tick();
    }

    // The level the face shows at the button, from one pixel where the pictures differ.
    void ExpectFaceAt(const QImage& from, const QImage& to, int level)
    {
        // The expected picture is blended afresh and the whole button rectangle is compared, in
        // one pixel format on both sides because QImage's comparison also looks at the format.
        TFastBMP expected;
        Blend(TFastBMP::FromImage(from), TFastBMP::FromImage(to), level, expected);
        const QImage shown = window.Face().copy(QRect(kAt, kButton));
        EXPECT_EQ(shown, expected.Image().convertToFormat(QImage::Format_RGB32)) << "level " << level;
    }

    TFaceWindow window;
    TEffBtnCar* fade = nullptr;
    const QImage up = MakePattern(kButton, 10);
    const QImage hover = MakePattern(kButton, 170);
};

TEST_F(BtnFadeTest, CreationSetsUpAFastTimerOfItsOwn)
{
    // Made on the stack after the window, the effect is destroyed first and takes itself off the
    // window's list of children.
    TEffBtnCar fresh(&window, 7);
    EXPECT_EQ(fresh.ButtonIndex(), 7);
    EXPECT_EQ(fresh.TargetWindow(), &window);
    EXPECT_EQ(fresh.parent(), &window);
    EXPECT_EQ(fresh.FadeTimer().Interval(), 1);
    EXPECT_EQ(fresh.FadeTimer().Priority(), TThreadPriority::Highest);
    EXPECT_FALSE(fresh.FadeTimer().Enabled());
    EXPECT_EQ(fresh.Speed(), 1);
    EXPECT_EQ(fresh.Offset(), 0);
    EXPECT_FALSE(fresh.Running());
    EXPECT_EQ(fresh.Output(), nullptr);
}

TEST_F(BtnFadeTest, AFullFadeTakes256DividedBySpeedTicks)
{
    fade->StartFade(up, hover, kAt);
    EXPECT_TRUE(fade->Running());
    EXPECT_EQ(fade->DrawPos(), kAt);
    ASSERT_NE(fade->Output(), nullptr);
    // At speed 4, 63 ticks give 252; the next would give 256, past 255, so it draws 255 and ends
    // the fade, and the pictures and the output are dropped.
    Ticks(63);
    EXPECT_TRUE(fade->Running());
    ExpectFaceAt(up, hover, 252);
    Ticks(1);
    EXPECT_FALSE(fade->Running());
    EXPECT_FALSE(fade->FadeTimer().Enabled());
    EXPECT_EQ(fade->Offset(), 0);
    EXPECT_EQ(fade->FromPicture(), nullptr);
    EXPECT_EQ(fade->ToPicture(), nullptr);
    EXPECT_EQ(fade->Output(), nullptr);
    ExpectFaceAt(up, hover, 255);
}

TEST_F(BtnFadeTest, EveryStepShowsTheBlendAtItsLevel)
{
    fade->SetSpeed(3);
    fade->StartFade(up, hover, kAt);
    // Speed 3 lands exactly on 255 at tick 85, and the fade still runs there: the end comes with
    // the tick that goes past 255, the 86th.
    for (int tick = 1; tick <= 85; ++tick) {
        Ticks(1);
        ExpectFaceAt(up, hover, 3 * tick);
        if (HasFailure()) return;
    }
    EXPECT_TRUE(fade->Running());
    Ticks(1);
    EXPECT_FALSE(fade->Running());
}

struct RReversal {
    int speed;
    int ticksBefore;
    int expectedOffset;
    int ticksToEnd;
};

// A reversal continues at 255 minus the level reached, since the blend the other way looks almost
// the same there and the face does not jump. Ten ticks at speed 3 reach 30, so the fade back
// starts at 225, is at 255 after ten more and ends at the eleventh.
TEST_F(BtnFadeTest, AReversalStartsFromTheLevelReached)
{
    const RReversal cases[] = {
        {4, 25, 155, 26}, // level 100 reached: 255 after 25 more ticks, the end at the 26th
        {3, 10, 225, 11},
        {1, 100, 155, 101},
        {4, 0, 255, 1},
        {4, 63, 3, 64},
    };
    for (const RReversal& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " after " << c.ticksBefore);
        fade->SetSpeed(c.speed);
        fade->StartFade(up, hover, kAt);
        Ticks(c.ticksBefore);
        fade->StartFade(hover, up, kAt);
        EXPECT_EQ(fade->Offset(), c.expectedOffset);
        EXPECT_EQ(fade->FadeTimer().TickCount(), 0);
        // Where a single tick ends the fade there is no running step to look at: reversed before
        // its first tick, it starts at 255.
        if (c.ticksToEnd > 1) {
            Ticks(c.ticksToEnd - 1);
            EXPECT_TRUE(fade->Running());
            ExpectFaceAt(hover, up, c.expectedOffset + (c.ticksToEnd - 1) * c.speed);
        }
        Ticks(1);
        EXPECT_FALSE(fade->Running());
        EXPECT_EQ(fade->Offset(), 0);
        ExpectFaceAt(hover, up, 255);
    }
}

TEST_F(BtnFadeTest, AReversalOfAReversalGoesBackAgain)
{
    fade->StartFade(up, hover, kAt);
    Ticks(25); // level 100
    fade->StartFade(hover, up, kAt);
    Ticks(10); // level 155 + 40 = 195
    fade->StartFade(up, hover, kAt);
    // The second reversal follows the same rule, 255 - 195 = 60, and the next tick adds 4.
    EXPECT_EQ(fade->Offset(), 60);
    Ticks(1);
    ExpectFaceAt(up, hover, 64);
}

TEST_F(BtnFadeTest, DrawsOnlyTheButtonsRectangle)
{
    fade->StartFade(up, hover, kAt);
    Ticks(20);
    const QImage& face = window.Face();
    const QRect button(kAt, kButton);
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            if (!button.contains(x, y)) {
                ASSERT_EQ(face.pixel(x, y), kBackdrop) << x << "," << y;
            }
}

TEST_F(BtnFadeTest, ThePaintedWindowShowsTheBlend)
{
    fade->StartFade(up, hover, kAt);
    Ticks(16); // level 64
    TFastBMP expected;
    Blend(TFastBMP::FromImage(up), TFastBMP::FromImage(hover), 64, expected);
    // grab runs the window's own painting, so this checks what the window paints and not just the
    // pixels of its face.
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.copy(QRect(kAt, kButton)), expected.Image().convertToFormat(QImage::Format_RGB32));
}

TEST_F(BtnFadeTest, AHiddenWindowGetsNothingDrawn)
{
    window.hide();
    const QImage before = window.Face().copy();
    fade->StartFade(up, hover, kAt);
    Ticks(30);
    // Also called directly, because the drawing itself has to notice the hidden window, not just
    // the tick.
    fade->DrawFade();
    EXPECT_EQ(window.Face(), before);
    // The fade itself goes on and ends as usual.
    EXPECT_TRUE(fade->Running());
    Ticks(34);
    EXPECT_FALSE(fade->Running());
    EXPECT_EQ(window.Face(), before);
}

TEST_F(BtnFadeTest, WithoutATargetWindowNothingIsDrawn)
{
    TEffBtnCar loose(nullptr, 0);
    loose.SetSpeed(4);
    loose.FadeTimer().SetInterval(60000);
    loose.StartFade(up, hover, kAt);
    for (int i = 0; i < 70; ++i) loose.FadeTimer().Tick();
    EXPECT_FALSE(loose.Running());
    EXPECT_EQ(loose.TargetWindow(), nullptr);
}

TEST_F(BtnFadeTest, StopFadeEndsItWhereItIs)
{
    fade->StartFade(up, hover, kAt);
    Ticks(10);
    const QImage atStop = window.Face().copy();
    fade->StopFade();
    EXPECT_FALSE(fade->Running());
    EXPECT_EQ(fade->Offset(), 0);
    EXPECT_FALSE(fade->FadeTimer().Enabled());
    EXPECT_EQ(fade->Output(), nullptr);
    // Ticks forced by hand after the stop, and then a direct step, find no fade and leave the face
    // as it was.
    Ticks(5);
    fade->FadeStep();
    EXPECT_EQ(window.Face(), atStop);
    // The next fade starts from its beginning.
    fade->StartFade(hover, up, kAt);
    // The pictures are swapped as in a reversal, but the stopped fade left no level to turn back
    // from, so the offset is 0.
    EXPECT_EQ(fade->Offset(), 0);
    fade->StopFade();
    fade->StopFade();
}

TEST_F(BtnFadeTest, AStepWithoutARunningFadeDoesNothing)
{
    const QImage before = window.Face().copy();
    fade->FadeStep();
    fade->DrawFade();
    EXPECT_EQ(window.Face(), before);
}

TEST_F(BtnFadeTest, PicturesOfOtherSizesOrNoneDoNotBreakTheFade)
{
    fade->StartFade(MakePattern(QSize(10, 10), 1), MakePattern(QSize(4, 30), 2), kAt);
    Ticks(64);
    EXPECT_FALSE(fade->Running());
    fade->StartFade(QImage(), QImage(), kAt);
    Ticks(64);
    EXPECT_FALSE(fade->Running());
    // A picture reaching past the window's edge is clipped there.
    fade->StartFade(up, hover, QPoint(120, 50));
    Ticks(64);
    EXPECT_FALSE(fade->Running());
}

TEST_F(BtnFadeTest, TheRealTimerRunsTheFadeToItsEnd)
{
    fade->FadeTimer().SetInterval(1);
    fade->StartFade(up, hover, kAt);
    ASSERT_TRUE(RunEventsUntil([&] { return !fade->Running(); }));
    ExpectFaceAt(up, hover, 255);
}

TEST_F(BtnFadeTest, DestroyingTheEffectMidFadeIsSafe)
{
    fade->FadeTimer().SetInterval(1);
    fade->StartFade(up, hover, kAt);
    RunEventsFor(5);
    // Deleting the effect takes it off its parent, so the window won't delete it a second time;
    // the events run afterwards would bring up a tick still on its way to the deleted object.
    delete fade;
    fade = nullptr;
    RunEventsFor(10);
}

TEST(BtnFadeShotTest, AButtonMidFade)
{
    TFaceWindow window;
    window.resize(220, 80);
    window.Face().fill(qRgb(40, 44, 52));
    window.show();
    TEffBtnCar fade(&window, 0);
    fade.SetSpeed(4);
    fade.FadeTimer().SetInterval(60000);
    const QImage upPicture = MakeButtonPicture(QSize(160, 48), QColor(40, 90, 200), QStringLiteral("Up"));
    const QImage mvPicture = MakeButtonPicture(QSize(160, 48), QColor(230, 140, 20), QStringLiteral("Mv"));
    fade.StartFade(upPicture, mvPicture, QPoint(30, 16));
    for (int i = 0; i < 32; ++i) fade.FadeTimer().Tick(); // level 128
    TFastBMP expected;
    Blend(TFastBMP::FromImage(upPicture), TFastBMP::FromImage(mvPicture), 128, expected);
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.copy(QRect(30, 16, 160, 48)), expected.Image().convertToFormat(QImage::Format_RGB32));
    SaveShot(upPicture, QStringLiteral("button-up"));
    SaveShot(mvPicture, QStringLiteral("button-mv"));
    SaveShot(shown, QStringLiteral("button-fade-level128"));
}

} // namespace
