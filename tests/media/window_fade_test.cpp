/*
 * Checks the fade that brings a window's face in over the screen behind it. Starting the fade
 * renders the face and grabs the screen; every tick then raises the blend level by 5 and puts the
 * result on the window. The tests stop the real timer from interfering with a very long interval
 * and call the ticks by hand, so each level can be compared with a blend computed here.
 */
#include "media/window_fade.h"

#include "effect_pictures.h"
#include "media/blend.h"
#include "platform/face_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <vector>

namespace {

// A window that composes its face from a picture, as the skinned windows do.
class TPictureWindow : public TFaceWindow {
public:
    explicit TPictureWindow(QImage picture) : m_picture(std::move(picture)) {}
    void RenderFace(QImage& into) const override
    {
        ++renders;
        QPainter painter(&into);
        painter.drawImage(0, 0, m_picture);
    }
    // Mutable because RenderFace is const and still has to count its calls.
    mutable int renders = 0;

private:
    QImage m_picture;
};

// Fixture with one window and its fade. The hook records each request to hide or show the find
// fields, in order.
class WindowFadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            GTEST_SKIP() << "the screen behind the window is only known offscreen";
        window.resize(90, 50);
        // The window is the fade's parent, so it deletes the fade and the fixture does not.
        fade = new TEffCar(&window);
        // Long enough that only the ticks made by hand move the fade.
        fade->Timer().SetInterval(60000);
        fade->SetHideFindFieldsHook([this](bool hide) { hooks.push_back(hide); });
    }

    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) fade->Timer().Tick();
    }

    // Computes the face expected at a level from 0, the plain screen, to 255, the full face. A
    // neutral fill takes the place of the screen, which is why the fixture needs the offscreen
    // platform.
    QImage Expected(int level) const
    {
        TFastBMP screen(90, 50);
        QImage neutral(90, 50, QImage::Format_RGB32);
        neutral.fill(kNeutralScreenFill);
        screen.LoadFrom(neutral);
        TFastBMP output;
        Blend(screen, TFastBMP::FromImage(face), level, output);
        // Comparing two QImages also compares their formats, so both sides are brought to RGB32.
        return output.Image().convertToFormat(QImage::Format_RGB32);
    }

    // Declared before the window, which is built from it; members are initialised in this order.
    const QImage face = MakePattern(QSize(90, 50), 40);
    TPictureWindow window{face};
    TEffCar* fade = nullptr;
    std::vector<bool> hooks;
};

TEST_F(WindowFadeTest, CreationSetsUpAFastTimer)
{
    TEffCar fresh(&window);
    EXPECT_EQ(fresh.parent(), &window);
    EXPECT_EQ(fresh.Timer().Interval(), 1);
    EXPECT_EQ(fresh.Timer().Priority(), TThreadPriority::Highest);
    EXPECT_FALSE(fresh.Running());
}

// Starting alone already paints level 0, before any tick, and the face is rendered just once.
TEST_F(WindowFadeTest, StartingShowsTheScreenBehindTheWindow)
{
    fade->StartFade();
    EXPECT_TRUE(fade->Running());
    EXPECT_TRUE(fade->Timer().Enabled());
    EXPECT_EQ(window.renders, 1);
    EXPECT_EQ(window.Face(), Expected(0));
    ASSERT_NE(fade->FacePicture(), nullptr);
    EXPECT_EQ(fade->FacePicture()->Image().convertToFormat(QImage::Format_RGB32), face);
    EXPECT_EQ(hooks, std::vector<bool>{true});
}

TEST_F(WindowFadeTest, TheFadeTakes52Ticks)
{
    window.show();
    fade->StartFade();
    // Tick 1 gives level 5, tick 20 gives 100 and tick 51 gives 255. The full level is thus shown
    // while the fade still runs, and the 52nd tick only ends it and frees the pictures.
    for (int tick = 1; tick <= 51; ++tick) {
        Ticks(1);
        ASSERT_TRUE(fade->Running()) << tick;
        ASSERT_EQ(window.Face(), Expected(5 * tick)) << "tick " << tick;
    }
    EXPECT_EQ(hooks, std::vector<bool>{true});
    Ticks(1);
    EXPECT_FALSE(fade->Running());
    EXPECT_FALSE(fade->Timer().Enabled());
    EXPECT_EQ(window.Face(), Expected(255));
    EXPECT_EQ(fade->Output(), nullptr);
    EXPECT_EQ(fade->ScreenPicture(), nullptr);
    EXPECT_EQ(fade->FacePicture(), nullptr);
    EXPECT_EQ((std::vector<bool>{true, false}), hooks);
    // Nothing more after the end.
    window.Face().fill(Qt::white);
    // A late tick or a direct call must leave the white face alone, as there are no pictures left
    // to blend.
    Ticks(1);
    fade->FadeStep();
    fade->PaintFade();
    EXPECT_EQ(window.Face().pixel(5, 5), qRgb(255, 255, 255));
}

TEST_F(WindowFadeTest, ThePaintedWindowShowsTheBlend)
{
    window.show();
    fade->StartFade();
    Ticks(20);
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, Expected(100));
    // A window that redrew its face mid-fade gets the output back.
    window.Face().fill(Qt::black);
    // Twenty ticks stand for level 100, and painting again repeats that level without moving the
    // fade on.
    fade->PaintFade();
    EXPECT_EQ(window.Face(), Expected(100));
}

// This window does not override RenderFace, so the fade has to end on the picture drawn on its
// buffer beforehand.
TEST_F(WindowFadeTest, TheDefaultFaceIsWhatTheBufferHeld)
{
    TFaceWindow plain;
    plain.resize(30, 20);
    const QImage before = MakePattern(QSize(30, 20), 9);
    plain.DrawOnFace(before, QPoint(0, 0));
    TEffCar plainFade(&plain);
    plainFade.Timer().SetInterval(60000);
    plainFade.StartFade();
    for (int i = 0; i < 52; ++i) plainFade.Timer().Tick();
    EXPECT_FALSE(plainFade.Running());
    TFastBMP neutral = TFastBMP::FromImage(GrabScreenUnder(QRect(0, 0, 30, 20)));
    TFastBMP expected;
    Blend(neutral, TFastBMP::FromImage(before), 255, expected);
    EXPECT_EQ(plain.Face(), expected.Image().convertToFormat(QImage::Format_RGB32));
}

TEST_F(WindowFadeTest, ARenderOfAnotherSizeIsFittedToTheWindow)
{
    class TOddWindow : public TFaceWindow {
    public:
        // Replaces the whole image, so the fade gets back 10 by 300 pixels for a window of 40 by
        // 30.
        void RenderFace(QImage& into) const override { into = MakePattern(QSize(10, 300), 3); }
    };
    TOddWindow odd;
    odd.resize(40, 30);
    TEffCar oddFade(&odd);
    oddFade.Timer().SetInterval(60000);
    oddFade.StartFade();
    ASSERT_NE(oddFade.FacePicture(), nullptr);
    EXPECT_EQ(oddFade.FacePicture()->Size(), QSize(40, 30));
    for (int i = 0; i < 52; ++i) oddFade.Timer().Tick();
    EXPECT_FALSE(oddFade.Running());
}

TEST_F(WindowFadeTest, StartingAgainMidFadeBeginsAnew)
{
    fade->StartFade();
    Ticks(30);
    fade->StartFade();
    EXPECT_EQ(fade->Timer().TickCount(), 0);
    // The first run had reached 30 * 5 = 150. Had that level been kept, the fade would have ended
    // at the 22nd of these ticks.
    Ticks(51);
    EXPECT_TRUE(fade->Running());
    Ticks(1);
    EXPECT_FALSE(fade->Running());
    // The fields were hidden once and shown once.
    EXPECT_EQ((std::vector<bool>{true, false}), hooks);
}

TEST_F(WindowFadeTest, TheRealTimerRunsTheFadeToItsEnd)
{
    window.show();
    // The one test of this fixture where the worker thread, not the test, supplies the ticks.
    fade->Timer().SetInterval(1);
    fade->StartFade();
    ASSERT_TRUE(RunEventsUntil([&] { return !fade->Running(); }));
    EXPECT_EQ(window.Face(), Expected(255));
    EXPECT_EQ((std::vector<bool>{true, false}), hooks);
}

// Saves a picture halfway through for viewing by eye; the only check is that the fade has not
// ended.
TEST(WindowFadeShotTest, AWindowMidFade)
{
    const QImage picture = MakeScene(QSize(200, 120));
    TPictureWindow window(picture);
    window.resize(200, 120);
    window.show();
    TEffCar fade(&window);
    fade.Timer().SetInterval(60000);
    fade.StartFade();
    for (int i = 0; i < 26; ++i) fade.Timer().Tick(); // level 130
    SaveShot(window.grab().toImage(), QStringLiteral("window-fade-level130"));
    EXPECT_TRUE(fade.Running());
}

} // namespace
