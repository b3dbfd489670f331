/*
 * Tests TMediaWindow, which runs one clip player and the background music side by side and decides
 * what happens when a clip or sound ends. TMediaHostWindow stands in for the window around it: it
 * supplies options, a page frame and codecs that record what was asked of them, along with a
 * working status line. A typical test plays a file, checks the end action chosen for it, then
 * waits until the end of the play has carried that action out. The fixture builds host and media
 * window anew for each test and takes them down in the reverse order.
 */
#include "media/clip_player.h"

#include "media_fixture.h"

#include "components/main_window.h"
#include "data/text.h"
#include "platform/face_window.h"
#include "platform/registry.h"
#include "settings/options.h"
#include "settings/small_controls.h"

#include "common/component_stubs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

// Sounds and clips are fixed as on; just the music switch can change. Both ways of changing it end
// in the same field, so a test sees the resulting state and not which call led to it.
class TFakeOptions : public TOptionsStub {
public:
    bool Wav() const override { return true; }
    bool BGSound() const override { return bgSound; }
    bool Clip() const override { return true; }
    void SwitchBGSoundOffForRun() override { bgSound = false; }
    void SetBGSound(bool on) override { bgSound = on; }
    bool bgSound = true;
};

// Keeps the area number and the page as one string with a space between them, so a call without a
// page for area 3 is recorded as "3 ", trailing space included.
class TFakeFrame : public TFrameStub {
public:
    void ShowPage(int area, const std::string& page) override { shown.push_back(std::to_string(area) + " " + page); }
    std::vector<std::string> shown;
};

// Counts the requests and installs nothing, so a clip tried again afterwards meets the same
// missing decoder.
class TFakeCodecs : public TCodecsStub {
public:
    void InstallXingMpeg() override { ++installs; }
    int installs = 0;
};

class TLabelHost : public TControlHost {
public:
    // A QImage created from a size alone has undefined pixels, so the background is filled before
    // anything is drawn from it.
    TLabelHost() : background(800, 600, QImage::Format_RGB32) { background.fill(Qt::white); }
    int CurScreen() const override { return 0; }
    TFaceWindow* MainWindow() override { return &face; }
    const QImage* MainBackground() const override { return &background; }
    TFaceWindow face;
    QImage background;
};

class TMediaHostWindow : public TWindowStub {
public:
    TMediaHostWindow()
    {
        Window.resize(740, 560);
        // Using host here is sound although it is declared far below: all members are built before
        // the constructor's body runs.
        texts = TTextMsg::SetupTextElements({RText{10, 10, 700, "Arial", 8, "", 0, "", 0, 0, "statusline"}}, host);
        status = std::make_unique<TStatusLine>([this] { return texts.get(); });
        auto options = std::make_unique<TFakeOptions>();
        // The plain pointer is taken before the move, which leaves options empty. Components owns
        // the object from then on, and the pointer serves the tests for looking inside; the frame
        // and the codecs are handled alike.
        Options = options.get();
        Components.Options = std::move(options);
        auto frame = std::make_unique<TFakeFrame>();
        Frame = frame.get();
        Components.HtmlFrame = std::move(frame);
        auto codecs = std::make_unique<TFakeCodecs>();
        Codecs = codecs.get();
        Components.Codecs = std::move(codecs);
    }
    QWidget* WindowWidget() override { return &Window; }
    int ScreenOnView() const override { return Screen; }
    const std::string& Title() const override { return AppTitle; }
    const TScreenDescription& Description() const override { return Desc; }
    TComponents& WindowComponents() override { return Components; }
    void PassPointerMove(QPoint point) override { moves.push_back(point); }
    TTextMsg* TextElements() override { return texts.get(); }
    TStatusLine* StatusLineControl() override { return status.get(); }
    void ShowStatus(const std::string& message) override { status->ShowStatus(message); }

    QWidget Window;
    int Screen = 3;
    std::string AppTitle = "Clip test";
    TScreenDescription Desc;
    TComponents Components;
    TFakeOptions* Options = nullptr;
    TFakeFrame* Frame = nullptr;
    TFakeCodecs* Codecs = nullptr;
    std::vector<QPoint> moves;
    // Declared before texts and status, so it is destroyed after them: the text elements were set
    // up with this host, and the status line reads the text elements.
    TLabelHost host;
    std::unique_ptr<TTextMsg> texts;
    std::unique_ptr<TStatusLine> status;
};

class ClipPlayerTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        if (IsSkipped()) return;
        // The list of decoders already named outlives a single media window, so without this a
        // message used up in one test would be missing in another.
        TMediaWindow::ForgetReportedDecoders();
        window = std::make_unique<TMediaHostWindow>();
        window->Desc.DefPlayList = {"music\\song1.mp3"};
        // Two areas on screen 3, one on screen 1.
        window->Desc.ClipList = {RClip{24, 62, 344, 302, 0x000000, 3, 3}, RClip{400, 62, 500, 162, 0x0000FF, 4, 3},
                                 RClip{10, 10, 110, 110, 0x00FF00, 5, 1}};
        TRegistry reg;
        // The music keeps its song and place under the key made from the window's title. Values
        // left by another test would make it start somewhere in the middle of a song.
        reg.OpenKey(ManualSettingsKey(window->AppTitle), true);
        reg.DeleteValue("BGSoundSong");
        reg.DeleteValue("BGSoundPos");
        media = std::make_unique<TMediaWindow>(*window);
        media->CreateClipPlayer(window->Desc.ClipList);
        window->Window.show();
    }
    void TearDown() override
    {
        // The media window was built on the host window and has to go before it. After a skipped
        // SetUp both pointers are empty, which reset accepts.
        media.reset();
        window.reset();
    }
    std::vector<bool> Visible() const
    {
        // One flag for each area, in the order of the clip list. isVisibleTo asks whether the area
        // would show if the window did, so the answer does not depend on the state of the window
        // itself.
        std::vector<bool> shown;
        for (const auto& area : media->Sound().Areas) shown.push_back(area->isVisibleTo(&window->Window));
        return shown;
    }

    std::unique_ptr<TMediaHostWindow> window;
    std::unique_ptr<TMediaWindow> media;
};

} // namespace

TEST_F(ClipPlayerTest, OnlyTheAreasOfTheScreenOnViewAreShown)
{
    EXPECT_EQ(Visible(), (std::vector<bool>{true, true, false}));
    // The host merely reports another screen; the areas change when ShowForScreen is called.
    window->Screen = 1;
    media->ShowForScreen();
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true}));
    // Shown again for the same screen, the areas stay.
    media->ShowForScreen();
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true}));
    // No area in the list belongs to screen 0, so all of them must be hidden.
    window->Screen = 0;
    media->ShowForScreen();
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, false}));
    const auto& area = media->Sound().Areas[0];
    // The list gives the left, top, right and bottom edges: 344 - 24 makes a width of 320 and 302
    // - 62 a height of 240.
    EXPECT_EQ(area->geometry(), QRect(24, 62, 320, 240));
    EXPECT_EQ(area->focusPolicy(), Qt::NoFocus);
    // The colours in the list have red in their lowest byte, so 0x0000FF is pure red.
    EXPECT_EQ(media->Sound().Areas[1]->palette().color(QPalette::Window), QColor(255, 0, 0));
    // The pointer over an area lights no element of the window.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(29, 67), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area.data(), &move);
    // The host receives a point outside the window, not the 5, 5 of the event, so no element can
    // lie under it.
    EXPECT_EQ(window->moves, std::vector<QPoint>{QPoint(-1, -1)});
}

TEST_F(ClipPlayerTest, AWavLinkStopsTheMusicAndBringsItBackWhenItEnds)
{
    media->StartBGMusic();
    ASSERT_TRUE(media->Music().Player().Opened());
    // Lets the music get well away from its start, so that a resume can be told from a fresh
    // beginning.
    ASSERT_TRUE(AwaitTrue([&] { return media->Music().Player().Position() > 1000; }));

    media->PlayClip(ExeDir + "tone2.wav", {}, kClipEndCloseSound);
    EXPECT_FALSE(media->Music().Player().Opened()) << "the music stops at once, without a fade";
    EXPECT_FALSE(window->Options->bgSound);
    // The call asked for a plain close of the sound; because music was playing, the resume was
    // chosen in its place.
    EXPECT_EQ(media->Sound().EndAction, kEndResumeMusic);
    EXPECT_EQ(media->Sound().Mode(), mpPlaying);
    // A second sound while the first plays keeps the music's resume.
    media->PlayClip(ExeDir + "short.wav", {}, kClipEndCloseSound);
    // The music switch is already off by now, so it no longer shows that music is owed. Only the
    // end action kept from the first sound does.
    EXPECT_EQ(media->Sound().EndAction, kEndResumeMusic);

    // This wait covers the whole second sound, whose end action then opens the music again.
    ASSERT_TRUE(AwaitTrue([&] { return media->Music().Player().Opened(); }));
    EXPECT_TRUE(window->Options->bgSound);
    EXPECT_EQ(media->Music().Player().Mode(), mpPlaying);
    // A little less than the 1000 reached before the stop, so a small step back is allowed while a
    // start from 0 fails.
    EXPECT_GT(media->Music().Player().Position(), 900) << "resumed at its place";
    media->StopBGMusic();
}

TEST_F(ClipPlayerTest, ASoundWithoutMusicClosesWhenItEnds)
{
    window->Options->bgSound = false;
    media->PlayClip(ExeDir + "media\\engine.wav", {}, kClipEndCloseSound);
    // The same request as in the music test, but with the music off it becomes an ordinary close.
    EXPECT_EQ(media->Sound().EndAction, kEndClose);
    ASSERT_TRUE(AwaitTrue([&] { return !media->Sound().Opened(); }));
    EXPECT_FALSE(window->Options->bgSound);
    EXPECT_FALSE(media->Music().Player().Opened());
    // A sound that took over from another medium closes as well, and leaves nothing to do.
    media->PlayClip(ExeDir + "short.wav", {}, kClipEndCloseSound);
    // Set by hand once the play has begun, in place of the kEndClose that PlayClip chooses when no
    // music is on.
    media->Sound().EndAction = kEndCloseSound;
    ASSERT_TRUE(AwaitTrue([&] { return !media->Sound().Opened(); }));
    EXPECT_EQ(media->Sound().EndAction, kEndNothing);
    EXPECT_FALSE(media->Music().Player().Opened());
}

TEST_F(ClipPlayerTest, AClipPlaysInTheAreaOfTheScreenWithItsPage)
{
    media->StartBGMusic();
    media->PlayClip(ExeDir + "media\\clip2.avi", "html\\media2.htm", kClipEndClose);
    EXPECT_FALSE(window->Options->bgSound) << "a clip ends the music for good";
    EXPECT_EQ(window->Frame->shown, std::vector<std::string>{"3 html\\media2.htm"});
    TSound& sound = media->Sound();
    ASSERT_TRUE(sound.Opened());
    EXPECT_EQ(sound.Display(), sound.Areas[0].data());
    EXPECT_EQ(sound.EndAction, kEndClose);
    // More than ten frames must have arrived before the window is grabbed, or the picture could
    // still be blank.
    ASSERT_TRUE(AwaitTrue([&] { return sound.Surface() && sound.Surface()->FrameCount() > 10; }));
    const QImage shot = window->Window.grab().toImage();
    if (const std::string shots = ShotsFolder(); !shots.empty()) shot.save(QString::fromStdString(shots + "/media_screen_clip.png"));
    // The point is the middle of the 320 by 240 area placed at 24, 62. The area itself is black,
    // so another colour there has to come from the clip.
    EXPECT_NE(shot.pixel(24 + 160, 62 + 120), qRgb(0, 0, 0)) << "the clip's picture is in the area";

    // Ten seconds on from near the start is past its end: the play ends there and the clip closes.
    media->StepForward();
    ASSERT_TRUE(AwaitTrue([&] { return !sound.Opened(); }));
    EXPECT_FALSE(window->Options->bgSound);
    EXPECT_EQ(window->Codecs->installs, 0);

    // The same clip again with no page shows the area's own page.
    media->PlayClip(ExeDir + "media\\clip2.avi", {}, kClipEndClose);
    EXPECT_EQ(window->Frame->shown.back(), "3 ");
    media->StepBack();
    EXPECT_EQ(sound.Mode(), mpPlaying);
    // A full step back from here would lie before the start, so the clip goes on from near 0; the
    // bound leaves room for what has played since.
    EXPECT_LT(sound.Position(), 2000);
    // The pause is told to ask for no notification; one that does ask reports success just as a
    // play that reached its end does.
    media->SetNotify(false);
    media->TogglePause();
    EXPECT_EQ(sound.Mode(), mpPaused);
    media->Stop();
    EXPECT_EQ(sound.Mode(), mpStopped);
}

TEST_F(ClipPlayerTest, PlayGoesOnWithTheClipOpenOrPlaysTheLastOneAgain)
{
    window->Options->bgSound = false;
    enum TBefore { kPaused, kStopped, kEnded, kNothingPlayed };
    struct RCase {
        const char* name;
        TBefore before;
    };
    const RCase cases[] = {
        {"paused", kPaused}, {"stopped", kStopped}, {"played to its end and closed", kEnded}, {"nothing played yet", kNothingPlayed}};
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new media window for each case, so that no clip from the case before is left to be
        // played again. The new one is built before the assignment destroys the old one, so for a
        // moment both stand on the same host.
        media = std::make_unique<TMediaWindow>(*window);
        media->CreateClipPlayer(window->Desc.ClipList);
        TSound& sound = media->Sound();
        window->Frame->shown.clear();
        int at = 0;
        std::uint16_t device = 0;
        if (c.before != kNothingPlayed) {
            media->PlayClip(ExeDir + "media\\clip2.avi", "html\\media2.htm", kClipEndClose);
            // Past 1000, a clip that goes on can be told from one that starts again, which is
            // checked to stand below 1000.
            ASSERT_TRUE(AwaitTrue([&] { return sound.Position() > 1000; }));
            device = sound.DeviceID();
        }
        switch (c.before) {
        case kPaused:
            media->SetNotify(false);
            media->TogglePause();
            break;
        case kStopped: media->Stop(); break;
        case kEnded:
            media->StepForward();
            ASSERT_TRUE(AwaitTrue([&] { return !sound.Opened(); }));
            break;
        case kNothingPlayed: break;
        }
        // Position may be asked for even when no clip is open. The value is compared only in the
        // paused and stopped cases.
        at = sound.Position();
        // Forgets the page shown by the first play, so what is recorded from here on is the doing
        // of the command alone.
        window->Frame->shown.clear();

        // The call brings no file, page or end action of its own; the checks below show all three
        // coming from the clip played last.
        media->PlayClip({}, {}, kClipEndNothing); // the command "play"
        if (c.before == kNothingPlayed) {
            EXPECT_FALSE(sound.Opened());
            continue;
        }
        ASSERT_TRUE(sound.Opened());
        EXPECT_EQ(sound.Mode(), mpPlaying);
        EXPECT_TRUE(sound.FileName.ends_with("media\\clip2.avi"));
        EXPECT_EQ(sound.Display(), sound.Areas[0].data());
        EXPECT_EQ(sound.EndAction, kEndClose) << "it still closes at its end";
        if (c.before == kEnded) {
            EXPECT_LT(sound.Position(), 1000) << "from its start";
            EXPECT_EQ(window->Frame->shown, std::vector<std::string>{"3 html\\media2.htm"}) << "with its page";
        } else {
            EXPECT_EQ(sound.DeviceID(), device) << "the same clip, not opened again";
            EXPECT_GE(sound.Position(), at) << "from where it stood";
            EXPECT_TRUE(window->Frame->shown.empty());
        }
        const int frames = sound.Surface() ? sound.Surface()->FrameCount() : 0;
        // The mode alone would also fit a picture that stands still, so more than five new frames
        // have to be drawn.
        EXPECT_TRUE(AwaitTrue([&] { return sound.Surface() && sound.Surface()->FrameCount() > frames + 5; }));
        media->PlayClip({}, {}, kClipEndNothing);
        EXPECT_EQ(sound.Mode(), mpPlaying) << "a clip that plays plays on";
        media->Stop();
    }
}

TEST_F(ClipPlayerTest, AClipWantingADecoderIsRetriedAndNamedOnce)
{
    std::string clip = ReadNativeFile(run + "/media/clip1.avi");
    // Each search resumes at the place just replaced, where the old letters no longer match, so
    // the loop moves forward and ends.
    for (std::size_t at = clip.find("XVID"); at != std::string::npos; at = clip.find("XVID", at)) clip.replace(at, 4, "ZZZZ");
    WriteNativeFile(run + "/media/odd.avi", clip);
    window->Options->bgSound = false;

    media->PlayClip(ExeDir + "media\\odd.avi", {}, kClipEndClose);
    EXPECT_EQ(window->Codecs->installs, 1) << "the codec installation runs once, then the clip is tried again";
    EXPECT_FALSE(media->Sound().Opened());
    EXPECT_EQ(window->status->Message(), "Нет декодера для формата AVI, видео ZZZZ: установите пакет gstreamer1.0-libav"_w);
    // Emptied so that the check after the second try cannot find the message of the first.
    window->status->ClearStatus();
    media->PlayClip(ExeDir + "media\\odd.avi", {}, kClipEndClose);
    // The installation is tried again with each failed play; just the message is held to one.
    EXPECT_EQ(window->Codecs->installs, 2);
    EXPECT_EQ(window->status->Message(), "") << "named once per run";

    // A missing file is no matter for codecs.
    media->PlayClip(ExeDir + "media\\missing.avi", {}, kClipEndClose);
    EXPECT_EQ(window->Codecs->installs, 2);
    // Nor for a sound, which is never retried.
    media->PlayClip(ExeDir + "missing.wav", {}, kClipEndCloseSound);
    EXPECT_EQ(window->Codecs->installs, 2);
}

TEST_F(ClipPlayerTest, TheMusicSwitchIsStored)
{
    const auto stored = [&] {
        TRegistry reg;
        reg.OpenKey(ManualSettingsKey(window->AppTitle), false);
        return reg.ReadBool("BGSound");
    };
    media->StartBGMusic();
    ASSERT_TRUE(media->Music().Player().Opened());
    media->ToggleBGMusic();
    EXPECT_FALSE(window->Options->bgSound);
    EXPECT_FALSE(media->Music().Player().Opened());
    EXPECT_EQ(stored(), false);
    // The place stored when the toggle stopped the music. Nothing but the registry is read, since
    // the player is closed by now.
    const int place = *[&] {
        TRegistry reg;
        reg.OpenKey(ManualSettingsKey(window->AppTitle), false);
        return reg.ReadInteger("BGSoundPos");
    }();

    media->PlayClip(ExeDir + "long.wav", {}, kClipEndCloseSound);
    ASSERT_TRUE(media->Sound().Opened());
    media->ToggleBGMusic();
    EXPECT_FALSE(media->Sound().Opened()) << "the clip player makes way for the music";
    EXPECT_TRUE(window->Options->bgSound);
    EXPECT_EQ(stored(), true);
    EXPECT_GE(media->Music().Player().Position(), place);
    media->StopBGMusic();
}

TEST_F(ClipPlayerTest, MusicWantingADecoderSaysSoAndGoesOff)
{
    // A song in a sound format no decoder reads: the reader is told which, and the music is off
    // for the run.
    std::string song = ToneWav(300);
    // The format tag of a WAV file fills bytes 20 and 21, after the 12 bytes of the file header
    // and the 8 that open the format chunk. With both set to 0x99 it reads 0x9999.
    song[20] = '\x99';
    song[21] = '\x99';
    WriteNativeFile(run + "/music/odd.wav", song);
    window->Desc.DefPlayList = {"music\\odd.wav"};
    // The fixture's media window was made with the former play list, so another one is made after
    // the change.
    media = std::make_unique<TMediaWindow>(*window);
    media->CreateClipPlayer(window->Desc.ClipList);
    media->StartBGMusic();
    EXPECT_FALSE(window->Options->bgSound);
    EXPECT_FALSE(media->Music().Player().Opened());
    EXPECT_EQ(window->status->Message(), "Нет декодера для формата WAV, звук 0x9999: установите пакет gstreamer1.0-libav"_w);
}

TEST_F(ClipPlayerTest, ADroppedSongTakesTheClipWayAndStepsByTenSeconds)
{
    window->Options->bgSound = false;
    media->PlayClip(ExeDir + "music\\song1.mp3", {}, kClipEndCloseSound);
    TSound& sound = media->Sound();
    ASSERT_EQ(sound.Mode(), mpPlaying);
    EXPECT_EQ(sound.Display(), sound.Areas[0].data()) << "a name without \".wav\" is a clip";
    EXPECT_EQ(window->Frame->shown, std::vector<std::string>{"3 "}) << "the area's own page again";
    // The caller asked for the end of a sound, but the name decides, and a clip's end action is
    // set.
    EXPECT_EQ(sound.EndAction, kEndClose);

    const int before = sound.Position();
    media->StepForward();
    EXPECT_EQ(sound.Mode(), mpPlaying);
    // The song is long enough for a full step, so it plays on there and does not end as the short
    // clip does.
    EXPECT_GE(sound.Position(), before + 10000);
    // Beyond ten seconds, a step back has its full length to go and lands shortly after the start.
    ASSERT_TRUE(AwaitTrue([&] { return sound.Position() > before + 10100; }));
    media->StepBack();
    EXPECT_EQ(sound.Mode(), mpPlaying);
    EXPECT_LT(sound.Position(), 2000);
    media->Stop();
}
