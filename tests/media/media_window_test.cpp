#include "media/clip_player.h"

#include "media_fixture.h"

#include "app/main_form.h"
#include "data/pack_container.h"
#include "data/text.h"
#include "platform/registry.h"
#include "settings/options.h"
#include "viewer/html_frame.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// The demo manual's main window with the components the media commands reach: the options, the
// page viewers and the media window, made as the program makes them.
class MediaWindowTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        if (IsSkipped()) return;
        static bool registered = false;
        if (!registered) {
            AddComponentFactory(BuildOptions);
            AddComponentFactory(BuildHtmlFrame);
            AddComponentFactory(BuildMediaWindow);
            registered = true;
        }
        TMediaWindow::ForgetReportedDecoders();
        OpenDemoManual(DEMO_RUN_DIR);
        form = std::make_unique<TMainForm>();
        ASSERT_TRUE(form->StartUp());
        media = dynamic_cast<TMediaWindow*>(form->WindowComponents().Media.get());
        ASSERT_TRUE(media);
    }
    void TearDown() override
    {
        form.reset();
        ClosePackFile();
    }
    void Exec(const std::string& command) { form->ExecCommand(command, {}, true, kKindButton, 0); }
    bool MusicOn() const { return form->WindowComponents().Options->BGSound(); }

    std::unique_ptr<TMainForm> form;
    TMediaWindow* media = nullptr;
};

} // namespace

TEST_F(MediaWindowTest, TheDemoPlaysItsMusicAndItsClipsThroughTheCommands)
{
    // The window opened with the first song of its list.
    TMPlayer& music = media->Music().Player();
    ASSERT_EQ(music.Mode(), mpPlaying);
    EXPECT_TRUE(AsciiLower(music.FileName).ends_with("music\\song1.mp3"));
    EXPECT_TRUE(MusicOn());

    // The music switch of a button turns it off and on, and the setting follows.
    Exec("bgsound");
    EXPECT_FALSE(MusicOn());
    EXPECT_FALSE(music.Opened());
    Exec("bgsound");
    EXPECT_TRUE(MusicOn());
    EXPECT_EQ(music.Mode(), mpPlaying);
    const auto stored = [&] {
        TRegistry reg;
        reg.OpenKey(ManualSettingsKey(form->Title()), false);
        return reg.ReadBool("BGSound");
    };
    EXPECT_EQ(stored(), true);

    // The media screen: its clip area comes on view, and a clip plays in it with its page.
    Exec("screen3");
    TSound& sound = media->Sound();
    ASSERT_FALSE(sound.Areas.empty());
    EXPECT_TRUE(sound.Areas[0]->isVisible());
    Exec("clip=media\\clip1.avi=html\\media.htm");
    EXPECT_FALSE(MusicOn()) << "a clip ends the music for good";
    EXPECT_FALSE(music.Opened());
    ASSERT_TRUE(sound.Opened());
    EXPECT_EQ(sound.Display(), sound.Areas[0].data());
    ASSERT_TRUE(AwaitTrue([&] { return sound.Surface() && sound.Surface()->FrameCount() > 20; }));
    const QImage shot = form->grab().toImage();
    if (const std::string shots = ShotsFolder(); !shots.empty())
        shot.save(QString::fromStdString(shots + "/demo_media_screen.png"));

    Exec("pause");
    EXPECT_EQ(sound.Mode(), mpPaused);
    Exec("pause");
    EXPECT_EQ(sound.Mode(), mpPlaying);
    Exec("stop");
    EXPECT_EQ(sound.Mode(), mpStopped);
    Exec("stepback");
    EXPECT_EQ(sound.Mode(), mpPlaying);
    // "play" goes on with the clip on view.
    Exec("stop");
    Exec("play");
    EXPECT_TRUE(sound.Opened());
    EXPECT_EQ(sound.Mode(), mpPlaying);
    EXPECT_TRUE(sound.FileName.ends_with("media\\clip1.avi"));
    // Back on another screen the area goes.
    Exec("screen2=html\\start.htm");
    EXPECT_FALSE(sound.Areas[0]->isVisible());
}
