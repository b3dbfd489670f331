// The 3D car clip on the demo's first screen, driven as the user drives it: its switch, clicks
// on the playing clip, screen switches and the window's close; the pixels of the window read
// back each time.

#include "media/avi_player.h"

#include "media_fixture.h"

#include "common/manual_description.h"

#include "app/main_form.h"
#include "data/bundle_reader.h"
#include "data/pack_container.h"
#include "data/text.h"
#include "media/m_player.h"
#include "platform/bundle_picture.h"
#include "platform/registry.h"
#include "settings/options.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

namespace {

// The clip's rectangle on the first screen, and the one-way switch below it that turns the 3D
// view on and off.
const QRect kClipRect(31, 135, 687 - 31, 394 - 135);
const QPoint kSwitch(31 + 10, 399 + 8);
const QPoint kInClip(31 + 300, 135 + 120);

// The clip's maker as the program sets it, for the tests that start with the 3D view stored.
bool g_carClipAtStart = false;

class CarClipTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        if (IsSkipped()) return;
        static bool registered = false;
        if (!registered) {
            AddComponentFactory([](IMainWindow& window, TComponents& components) {
                if (!components.Options) BuildOptions(window, components);
                if (g_carClipAtStart) components.MakeCarClip = MakeCarClip;
            });
            registered = true;
        }
        OpenDemoManual(DEMO_RUN_DIR);
        // Each test starts as a first run does, with the 3D switch up, whatever the test before it
        // in this process left stored at its close.
        StoreThreeDSwitch(false);
        form = std::make_unique<TMainForm>();
        ASSERT_TRUE(form->StartUp());
        form->WindowComponents().MakeCarClip = MakeCarClip;
        ASSERT_TRUE(form->isVisible());
        // The opening ellipse has run.
        Drain(800);
    }
    void TearDown() override
    {
        form.reset();
        ClosePackFile();
    }
    static void StoreThreeDSwitch(bool down)
    {
        TRegistry reg;
        reg.OpenKey(ManualSettingsKey(ManualTitle(ReadManualDescription())), true);
        reg.WriteBool("SwOne00", down);
    }
    TMyAviPlayer* Clip() const { return dynamic_cast<TMyAviPlayer*>(form->WindowComponents().CarClip.get()); }
    void Click(QPoint at)
    {
        QTest::mousePress(form.get(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(form.get(), Qt::LeftButton, {}, at);
    }
    QImage OnWindow() const { return form->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(kClipRect); }
    QImage InBackBuffer() const { return form->Background().convertToFormat(QImage::Format_RGB32).copy(kClipRect); }
    bool FramesAdvance(TMyAviPlayer* clip, int count)
    {
        TVideoSurface* surface = clip->Player() ? clip->Player()->Surface() : nullptr;
        if (!surface) return false;
        const int seen = surface->FrameCount();
        return AwaitTrue([&] { return surface->FrameCount() >= seen + count; }, 10000);
    }

    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_F(CarClipTest, TheClipLoopsFreezesOnAClickPlaysOnAndTheTwoDViewComesBack)
{
    const QImage twoD = OnWindow();
    Click(kSwitch);
    TMyAviPlayer* clip = Clip();
    ASSERT_TRUE(clip) << "the switch's \"3d\" made the clip";
    ASSERT_TRUE(clip->Player() && clip->Player()->Opened());
    EXPECT_TRUE(clip->Shown());
    EXPECT_TRUE(clip->Playing());
    EXPECT_EQ(clip->ClipRect, kClipRect);
    EXPECT_EQ(clip->Underlay, twoD) << "the 2D view is what lay under the rectangle";
    const QImage backdrop = ReadSkinPicture(*ReadBin, "3d_bg.bmp");
    ASSERT_FALSE(backdrop.isNull());
    EXPECT_EQ(clip->Backdrop, backdrop);
    EXPECT_EQ(InBackBuffer(), backdrop.copy(0, 0, kClipRect.width(), kClipRect.height()))
        << "the 3D view's background is in the back buffer";
    QWidget* video = clip->VideoControl();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->parentWidget(), form.get());
    EXPECT_EQ(video->geometry(), kClipRect);
    EXPECT_TRUE(video->isVisible());

    // It moves, and after its last frame it starts again.
    ASSERT_TRUE(FramesAdvance(clip, 10));
    const QImage one = OnWindow();
    ASSERT_TRUE(FramesAdvance(clip, 5));
    EXPECT_NE(OnWindow(), one);
    int last = clip->Player()->Position();
    bool wrapped = false;
    ASSERT_TRUE(AwaitTrue(
        [&] {
            const int now = clip->Player()->Position();
            wrapped = wrapped || now + 1000 < last;
            last = now;
            return wrapped && clip->Player()->Mode() == mpPlaying;
        },
        15000))
        << "the clip loops";

    // A click freezes the frame in place: the window and its back buffer hold the snapshot.
    Click(kInClip);
    EXPECT_TRUE(clip->UserPaused);
    EXPECT_TRUE(clip->Halted);
    EXPECT_EQ(clip->Player()->Mode(), mpPaused);
    EXPECT_FALSE(video->isVisible()) << "the frame is the window's own picture now";
    ASSERT_EQ(clip->Snapshot.size(), kClipRect.size());
    EXPECT_NE(clip->Snapshot, twoD);
    EXPECT_NE(clip->Snapshot, backdrop.copy(0, 0, kClipRect.width(), kClipRect.height())) << "a frame of the video";
    EXPECT_EQ(OnWindow(), clip->Snapshot);
    EXPECT_EQ(InBackBuffer(), clip->Snapshot);
    if (const std::string shots = ShotsFolder(); !shots.empty())
        form->grab().save(QString::fromStdString(shots + "/car_clip_paused.png"));
    Drain(400);
    EXPECT_EQ(OnWindow(), clip->Snapshot) << "frozen";

    // Redrawn screens keep the frame; the user's pause outlasts the return to the first screen.
    const QImage frozen = clip->Snapshot;
    form->ExecCommand("2", {}, true, kKindButton, 0);
    {
        // What the reading screen shows over the rectangle (its pages) is no frame of the clip.
        QWidget page(form.get());
        page.setAutoFillBackground(true);
        page.setPalette(QPalette(Qt::red));
        page.setGeometry(kClipRect);
        page.show();
        form->ExecCommand("2", {}, true, kKindButton, 0);
    }
    EXPECT_EQ(clip->Snapshot, frozen) << "the frame taken on the first screen stays";
    form->ExecCommand("1", {}, true, kKindButton, 0);
    EXPECT_EQ(OnWindow(), frozen);
    Drain(400);
    EXPECT_EQ(clip->Player()->Mode(), mpPaused);
    EXPECT_EQ(OnWindow(), frozen);

    // A second click plays on.
    Click(kInClip);
    EXPECT_FALSE(clip->UserPaused);
    EXPECT_FALSE(clip->Halted);
    EXPECT_EQ(clip->Player()->Mode(), mpPlaying);
    EXPECT_TRUE(video->isVisible());
    ASSERT_TRUE(FramesAdvance(clip, 5));

    // Leaving the screen pauses it; the return resumes it a moment later.
    form->ExecCommand("2", {}, true, kKindButton, 0);
    EXPECT_EQ(clip->Player()->Mode(), mpPaused);
    EXPECT_FALSE(clip->UserPaused);
    EXPECT_FALSE(video->isVisible()) << "the video does not stand over the other screen";
    const QImage left = clip->Snapshot;
    form->ExecCommand("1", {}, true, kKindButton, 0);
    EXPECT_EQ(OnWindow(), left) << "the frame until the clip goes on";
    ASSERT_TRUE(form->ClipTimer() && form->ClipTimer()->isActive());
    ASSERT_TRUE(AwaitTrue([&] { return clip->Player()->Mode() == mpPlaying; }, 2000));
    EXPECT_FALSE(form->ClipTimer()->isActive()) << "one tick";
    EXPECT_TRUE(video->isVisible());
    ASSERT_TRUE(FramesAdvance(clip, 5));

    // Any other screen freezes it too: the media screen has its own clips where the car would be.
    form->ExecCommand("3", {}, true, kKindButton, 0);
    EXPECT_EQ(clip->Player()->Mode(), mpPaused);
    EXPECT_FALSE(video->isVisible());
    form->ExecCommand("1", {}, true, kKindButton, 0);
    ASSERT_TRUE(AwaitTrue([&] { return clip->Player()->Mode() == mpPlaying; }, 2000));
    EXPECT_TRUE(video->isVisible());

    // "2d": the picture that lay under the clip, exactly.
    Click(kSwitch);
    EXPECT_FALSE(clip->Shown());
    EXPECT_TRUE(clip->Halted);
    EXPECT_NE(clip->Player()->Mode(), mpPlaying);
    EXPECT_FALSE(video->isVisible());
    EXPECT_EQ(OnWindow(), twoD);
    EXPECT_EQ(InBackBuffer(), twoD);
    Drain(300);
    EXPECT_EQ(OnWindow(), twoD);
    EXPECT_FALSE(clip->HandleClick(kInClip)) << "a click on the 2D view is no click on the clip";

    // And "3d" again plays on.
    Click(kSwitch);
    EXPECT_TRUE(clip->Shown());
    EXPECT_EQ(clip->Player()->Mode(), mpPlaying);
    EXPECT_EQ(Clip(), clip) << "made once";
    Click(kSwitch);
}

TEST_F(CarClipTest, OtherScreensShowNothingOfTheClipAndTakeTheirOwnClicks)
{
    struct RCase {
        const char* screen;
        QPoint inClip; // a point of the rectangle on that screen: the media screen's "play" button
    };
    const RCase cases[] = {{"2", kInClip}, {"3", QPoint(57 + 12, 308 + 10)}};
    std::vector<QImage> own;
    std::vector<QImage> ownBuffer;
    for (const RCase& c : cases) {
        form->ExecCommand(c.screen, {}, true, kKindButton, 0);
        own.push_back(OnWindow());
        ownBuffer.push_back(InBackBuffer());
        form->ExecCommand("1", {}, true, kKindButton, 0);
    }
    Click(kSwitch);
    TMyAviPlayer* clip = Clip();
    ASSERT_TRUE(clip && clip->Playing());
    QWidget* video = clip->VideoControl();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const RCase& c = cases[i];
        SCOPED_TRACE(std::string("screen ") + c.screen);
        ASSERT_TRUE(FramesAdvance(clip, 5));
        form->ExecCommand(c.screen, {}, true, kKindButton, 0);
        EXPECT_EQ(OnWindow(), own[i]) << "the screen's own picture where the clip is on the first screen";
        EXPECT_EQ(InBackBuffer(), ownBuffer[i]);
        Click(c.inClip);
        EXPECT_EQ(clip->Player()->Mode(), mpPaused) << "the click is the screen's, not the clip's";
        EXPECT_FALSE(clip->UserPaused);
        EXPECT_FALSE(video->isVisible());
        EXPECT_EQ(OnWindow(), own[i]);
        if (const std::string shots = ShotsFolder(); !shots.empty())
            form->grab().save(QString::fromStdString(shots + "/car_clip_left_for_screen" + c.screen + ".png"));
        form->ExecCommand("1", {}, true, kKindButton, 0);
        ASSERT_TRUE(AwaitTrue([&] { return clip->Player()->Mode() == mpPlaying; }, 2000)) << "and it plays on back there";
    }
}

TEST_F(CarClipTest, ClosingTheWindowReleasesThePlayer)
{
    Click(kSwitch);
    TMyAviPlayer* clip = Clip();
    ASSERT_TRUE(clip && clip->Player());
    ASSERT_TRUE(FramesAdvance(clip, 3));
    Click(kSwitch); // back to 2D, as the switch is stored
    Click(kSwitch);
    ASSERT_TRUE(clip->Playing());
    form->close();
    EXPECT_FALSE(clip->Player()) << "released as the window closes";
    EXPECT_TRUE(form->findChildren<TVideoSurface*>().isEmpty());
    EXPECT_TRUE(form->findChildren<TMPlayer*>().isEmpty());
    // The clip's commands find no player and do nothing.
    clip->SetShown(true);
    EXPECT_FALSE(clip->HandleClick(kInClip) && clip->Playing());
    clip->PauseWithSnapshot();
    clip->ResumeUnlessUserPaused();
    ASSERT_TRUE(AwaitTrue([&] { return !form->WindowComponents().CarClip; }, 20000)) << "the closing effect frees the clip";
}

TEST_F(CarClipTest, AManualWithoutItsCarClipOrItsBackdrop)
{
    const QImage twoD = OnWindow();
    {
        // No clip: the 2D view stays.
        TMyAviPlayer clip(*form);
        clip.Setup(kClipRect, ExeDir + "no such car.avi");
        EXPECT_FALSE(clip.Player()->Opened());
        clip.SetShown(true);
        EXPECT_FALSE(clip.Shown());
        EXPECT_FALSE(clip.HandleClick(kInClip));
        EXPECT_EQ(OnWindow(), twoD);
    }
    {
        // No "3d_bg.bmp" in the bundle: no backdrop, and the back buffer keeps what it had.
        auto bundle = std::make_unique<TReadBin>();
        std::swap(ReadBin, bundle);
        TMyAviPlayer clip(*form);
        clip.Setup(kClipRect, ExeDir + "car.avi");
        std::swap(ReadBin, bundle);
        EXPECT_TRUE(clip.Backdrop.isNull());
        EXPECT_EQ(clip.Underlay, twoD);
        clip.SetShown(true);
        EXPECT_TRUE(clip.Shown());
        EXPECT_EQ(InBackBuffer(), twoD);
        clip.SetShown(false);
        EXPECT_EQ(OnWindow(), twoD);
    }
}

TEST_F(CarClipTest, AThreeDViewStoredFromTheLastRunWaitsForItsSwitch)
{
    const QImage twoD = OnWindow();
    form.reset();
    StoreThreeDSwitch(true);
    g_carClipAtStart = true;
    form = std::make_unique<TMainForm>();
    const bool started = form->StartUp();
    g_carClipAtStart = false;
    ASSERT_TRUE(started);
    // The switch's "3d" came while the window was still hidden: the clip is made but not shown,
    // and its 2D view is the screen's picture, though the window had not drawn its face yet.
    TMyAviPlayer* clip = Clip();
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->Shown());
    ASSERT_TRUE(form->Description().SwitchesOne(0)[0].state);
    EXPECT_EQ(clip->Underlay, twoD);
    Drain(800);
    EXPECT_EQ(OnWindow(), twoD);

    Click(kSwitch); // "2d": nothing was on
    EXPECT_EQ(OnWindow(), twoD);
    Click(kSwitch); // "3d"
    EXPECT_TRUE(clip->Shown());
    EXPECT_EQ(clip->Player()->Mode(), mpPlaying);
    ASSERT_TRUE(FramesAdvance(clip, 5));
    Click(kSwitch);
    EXPECT_EQ(OnWindow(), twoD);
    EXPECT_FALSE(form->Description().SwitchesOne(0)[0].state);
}
