// The start clip on the demo's real clip: framed or on a black screen, played to its end, cut
// short by Escape or a click, and a clip that cannot be played; then the start-up of the demo's
// main window with its start clip.

#include "media/start_clip.h"
#include "common/component_stubs.h"

#include "media_fixture.h"

#include "app/main_form.h"
#include "media/media_format.h"
#include "data/pack_container.h"
#include "data/text.h"
#include "platform/registry.h"
#include "settings/options.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// The demo's start clip is 512 by 288 and plays for four seconds.
constexpr int kClipW = 512;
constexpr int kClipH = 288;

// Gives each test the demo's clip in its own run folder and counts in finished how often the clip
// reports that the program may go on. Each case resets the counter before it makes its clip, so
// the expected value is 1, or 0 while the clip still plays.
class StartClipTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        // A skip raised in the base's SetUp only returns from that function, so it has to be
        // checked here, or the copy below would still run.
        if (IsSkipped()) return;
        // This overload of copy_file throws when the target exists or its folder is missing, so
        // run/media must be there and hold no start.avi yet.
        std::filesystem::copy_file(std::string(DEMO_RUN_DIR) + "/media/start.avi", run + "/media/start.avi");
    }
    // The file name is appended to ExeDir without a separator, so ExeDir has to end in one. The
    // callback captures the fixture, which therefore has to outlive the clip; the tests keep the
    // clip in a local variable.
    std::unique_ptr<TStartClip> Make(const std::string& file, const std::string& background,
                                     ICodecInstaller* codecs = nullptr)
    {
        return std::make_unique<TStartClip>(ExeDir + file, background, [this] { ++finished; }, codecs);
    }
    static QSize Screen() { return QGuiApplication::primaryScreen()->geometry().size(); }

    int finished = 0;
};

// Counts the installations of the media driver that a failed open asks for.
class TCountingCodecs : public TCodecsStub {
public:
    void InstallXingMpeg() override { ++installs; }
    int installs = 0;
};

} // namespace

// Runs the same clip with three backgrounds. "no" and an empty name both give the framed window,
// while a picture name gives the full screen. Only the "no" case waits for the natural end; the
// other two stop on Escape.
TEST_F(StartClipTest, AClipPlaysFramedOrOnABlackScreenAndGoesOnOnceAtItsEnd)
{
    const QSize screen = Screen();
    struct RCase {
        std::string background;
        bool fullScreen;
        QRect window;
        QRect video; // in the window
        bool bevel;
    };
    // On a 1024 by 768 screen the framed window starts at 512 - 256 - 20 = 236 and 384 - 144 - 20
    // = 220 and measures 532 by 308. On the black screen the video starts at 256, 240 of the
    // window.
    const RCase cases[] = {
        {"no", false,
         QRect(screen.width() / 2 - kClipW / 2 - 20, screen.height() / 2 - kClipH / 2 - 20, kClipW + 20, kClipH + 20),
         QRect(TStartClip::kBevel, TStartClip::kBevel, kClipW, kClipH), true},
        {"", false,
         QRect(screen.width() / 2 - kClipW / 2 - 20, screen.height() / 2 - kClipH / 2 - 20, kClipW + 20, kClipH + 20),
         QRect(TStartClip::kBevel, TStartClip::kBevel, kClipW, kClipH), true},
        {"media\\start_bg.bmp", true, QRect(QPoint(0, 0), screen),
         QRect(screen.width() / 2 - kClipW / 2, screen.height() / 2 - kClipH / 2, kClipW, kClipH), false},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE("background \"" + c.background + "\"");
        finished = 0;
        auto clip = Make("media\\start.avi", c.background);
        // This has to come before the first wait: the constructor returns without showing
        // anything, and the window appears only later.
        EXPECT_FALSE(clip->isVisible()) << "no window before the clip plays";
        ASSERT_TRUE(AwaitTrue([&] { return clip->isVisible(); }));
        TMPlayer* player = clip->Player();
        // Fatal on purpose, since the checks below dereference the player.
        ASSERT_TRUE(player && player->Opened());
        EXPECT_EQ(player->Mode(), mpPlaying);
        EXPECT_EQ(clip->windowTitle(), QStringLiteral("StartClip"));
        EXPECT_TRUE(clip->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(clip->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(clip->FullScreen(), c.fullScreen);
        EXPECT_EQ(clip->geometry(), c.window);
        // The display rectangle is relative to the display control, so its corner is mapped into
        // the window before it is compared with the expected place.
        const QRect video(clip->DisplayControl()->mapTo(clip.get(), player->GetDisplayRect().topLeft()),
                          player->GetDisplayRect().size());
        EXPECT_EQ(video, c.video);

        // More than 15 frames have to reach the surface before the grab, so that the pixel checks
        // see a picture and not a bare background.
        ASSERT_TRUE(AwaitTrue([&] { return player->Surface() && player->Surface()->FrameCount() > 15; }));
        const QImage shot = clip->grab().toImage();
        // Both samples lie two pixels in from their corner: in a window 532 wide the right one is
        // at x = 529, where the last column is 531. In the framed case both fall on the bevel.
        const QColor topLeft = shot.pixelColor(2, 2);
        const QColor bottomRight = shot.pixelColor(shot.width() - 3, shot.height() - 3);
        if (c.bevel) {
            // A raised bevel of the window's navy: lit above and left, shaded below and right.
            EXPECT_GT(topLeft.lightness(), QColor(0, 0, 128).lightness());
            EXPECT_LT(bottomRight.lightness(), QColor(0, 0, 128).lightness());
            // More blue than red shows that the lit edge is a tint of the navy and not a neutral
            // grey.
            EXPECT_GT(topLeft.blue(), topLeft.red());
            if (const std::string shots = ShotsFolder(); !shots.empty())
                shot.save(QString::fromStdString(shots + "/start_clip_framed.png"));
        } else {
            EXPECT_EQ(topLeft, QColor(Qt::black));
            EXPECT_EQ(bottomRight, QColor(Qt::black));
        }
        // In the black screen case topLeft is black, so the first check also proves that the
        // centre is not black. The second rules out the navy of an uncovered window.
        const QColor middle = shot.pixelColor(c.video.center());
        EXPECT_NE(middle, topLeft) << "the video in its place";
        EXPECT_NE(middle, QColor(0, 0, 128));
        if (c.background != "no") {
            // The other cases are cut short; one plays to its end.
            QTest::keyClick(clip.get(), Qt::Key_Escape);
            // Checked without a wait in between: the key click is delivered synchronously, and the
            // callback has to run inside it.
            EXPECT_EQ(finished, 1);
            continue;
        }
        ASSERT_TRUE(AwaitTrue([&] { return finished > 0; }));
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(clip->isVisible());
        EXPECT_FALSE(player->Opened());
        Drain(700);
        EXPECT_EQ(finished, 1) << "the end watch and the wait stop with the clip";
    }
}

// Covers the fallback for the size: the file's header yields no width, so the window can only be
// laid out once a picture has been decoded. The expected rectangles are those of the AVI clip,
// once framed and once on the black screen.
TEST_F(StartClipTest, AClipWhoseHeaderGivesNoSizeTakesTheSizeOfItsFirstPicture)
{
    const QSize screen = Screen();
    struct RCase {
        const char* file; // the demo's clip in another container, whose header the player does not read
        std::string background;
        QRect window;
        QRect video; // in the window
    };
    const RCase cases[] = {
        {"start.mp4", "no",
         QRect(screen.width() / 2 - kClipW / 2 - 20, screen.height() / 2 - kClipH / 2 - 20, kClipW + 20, kClipH + 20),
         QRect(TStartClip::kBevel, TStartClip::kBevel, kClipW, kClipH)},
        {"start.mkv", "media\\start_bg.bmp", QRect(QPoint(0, 0), screen),
         QRect(screen.width() / 2 - kClipW / 2, screen.height() / 2 - kClipH / 2, kClipW, kClipH)},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string native = run + "/media/" + c.file;
        QProcess ffmpeg;
        // Copying the streams changes the container but not the encoded pictures, so they stay 512
        // by 288. ffmpeg has to be on the path; if it cannot be started, waitForFinished returns
        // false and the test fails instead of being skipped.
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
                                                QString::fromStdString(run + "/media/start.avi"), QStringLiteral("-c"),
                                                QStringLiteral("copy"), QString::fromStdString(native)});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
        // Guards the premise of the test. Were the width read from the header, the checks below
        // would pass without touching the fallback.
        ASSERT_EQ(ReadMediaFormat(native).Width, 0) << "a header that gives the size is another case";

        finished = 0;
        auto clip = Make(std::string("media\\") + c.file, c.background);
        ASSERT_TRUE(AwaitTrue([&] { return clip->isVisible(); }));
        TMPlayer* player = clip->Player();
        EXPECT_EQ(clip->geometry(), c.window) << "shown at the picture's size";
        const QRect video(clip->DisplayControl()->mapTo(clip.get(), player->GetDisplayRect().topLeft()),
                          player->GetDisplayRect().size());
        EXPECT_EQ(video, c.video);
        ASSERT_TRUE(AwaitTrue([&] { return player->Surface() && player->Surface()->FrameCount() > 15; }));
        const QImage shot = clip->grab().toImage();
        if (const std::string shots = ShotsFolder(); !shots.empty())
            shot.save(QString::fromStdString(shots + "/start_clip_" + c.file + ".png"));
        // Besides the centre, two points near opposite corners are sampled, at 60, 40 and 451, 247
        // of the 512 by 288 video. A picture drawn too small or in one corner only would leave one
        // of them in a background colour.
        for (const QPoint at : {c.video.center(), c.video.topLeft() + QPoint(60, 40), c.video.bottomRight() - QPoint(60, 40)}) {
            const QColor picture = shot.pixelColor(at);
            EXPECT_NE(picture, QColor(Qt::black)) << "the picture at " << at.x() << "," << at.y();
            EXPECT_NE(picture, QColor(0, 0, 128));
        }
        QTest::keyClick(clip.get(), Qt::Key_Escape);
        EXPECT_EQ(finished, 1);
    }
}

// Each case sends one input and checks the result before any further wait. The ending cases then
// let time pass to show that nothing is opened or reported a second time.
TEST_F(StartClipTest, EscapeOrAClickEndsTheClipAtOnceAndOnlyOnce)
{
    enum TWhen { kBeforeOpen, kPlaying };
    enum THow { kEscape, kClick, kOtherKey };
    struct RCase {
        const char* name;
        TWhen when;
        THow how;
        bool ends;
    };
    const RCase cases[] = {
        {"Escape while it plays", kPlaying, kEscape, true},
        {"a click while it plays", kPlaying, kClick, true},
        {"another key", kPlaying, kOtherKey, false},
        {"Escape before the clip has opened", kBeforeOpen, kEscape, true},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.name);
        finished = 0;
        auto clip = Make("media\\start.avi", "no");
        // Without this wait the input arrives straight after construction, before the clip has
        // been opened; that is the kBeforeOpen case.
        if (c.when == kPlaying) {
            ASSERT_TRUE(AwaitTrue([&] { return clip->isVisible(); }));
        }
        switch (c.how) {
        case kEscape: QTest::keyClick(clip.get(), Qt::Key_Escape); break;
        // The event goes to the clip's window itself, not to the display control that lies under
        // that point.
        case kClick: QTest::mouseClick(clip.get(), Qt::LeftButton, {}, clip->rect().center()); break;
        case kOtherKey: QTest::keyClick(clip.get(), Qt::Key_Space); break;
        }
        if (!c.ends) {
            EXPECT_EQ(finished, 0);
            EXPECT_EQ(clip->Player()->Mode(), mpPlaying);
            // The clip is destroyed here while it still plays, so this case also runs the
            // destructor on an open player.
            continue;
        }
        EXPECT_EQ(finished, 1) << "at once, not at the next tick";
        EXPECT_FALSE(clip->isVisible());
        // A clip ended before it opened may have no player at all, so a null player counts as
        // closed.
        EXPECT_TRUE(!clip->Player() || !clip->Player()->Opened());
        // Every timer is off: the clip is not opened afterwards, nor is the end reported again.
        Drain(1200);
        EXPECT_EQ(finished, 1);
        EXPECT_TRUE(!clip->Player() || !clip->Player()->Opened());
        EXPECT_FALSE(clip->isVisible());
    }
}

// Four files fail in different ways: one is absent, one has no valid content, one is a folder, and
// one is a sound container with an unknown codec. Each has to report its own error code and still
// go on exactly once.
TEST_F(StartClipTest, AClipThatCannotBePlayedGoesOnAtOnce)
{
    // The demo's clip with its picture's codec renamed to one nobody decodes.
    std::string odd = ReadNativeFile(run + "/media/start.avi");
    // The replacement has the same length, so the sizes and offsets stored in the AVI stay valid
    // and only the codec is unknown. The loop ends because the new text never contains the old.
    for (std::size_t at = odd.find("XVID"); at != std::string::npos; at = odd.find("XVID", at)) odd.replace(at, 4, "ZZZZ");
    WriteNativeFile(run + "/media/odd.avi", odd);
    WriteNativeFile(run + "/media/junk.avi", std::string(5000, 'x'));
    // A folder with a clip's name exists but cannot be read as a file, which sets it apart from
    // the missing one.
    std::filesystem::create_directories(run + "/media/folder.avi");
    struct RCase {
        std::string file;
        int error;
        int installs; // a missing or unreadable file never asks for the media driver
        bool missingDecoder;
    };
    const RCase cases[] = {
        {"media\\none.avi", kMciErrFileNotFound, 0, false},
        {"media\\junk.avi", kMciErrInvalidFile, 0, false},
        {"media\\folder.avi", kMciErrFileRead, 0, false},
        {"media\\odd.avi", kMciErrCannotLoadDriver, 1, true},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.file);
        finished = 0;
        // Declared before the clip and so destroyed after it, because the clip is given a pointer
        // to it.
        TCountingCodecs codecs;
        int reports = 0;
        auto clip = Make(c.file, "no", &codecs);
        // Setting the handler after construction is early enough, because the clip is opened later
        // and not in the constructor.
        clip->OnMissingDecoder = [&](const RMissingDecoder& missing) {
            ++reports;
            EXPECT_EQ(missing.Package, "gstreamer1.0-libav");
        };
        ASSERT_TRUE(AwaitTrue([&] { return finished > 0; }, 8000));
        EXPECT_EQ(clip->Player()->Error(), c.error);
        EXPECT_EQ(codecs.installs, c.installs);
        // Only the clip with the unknown codec may name a package to install. For the other three
        // files a decoder would not help, and the handler must stay silent.
        EXPECT_EQ(reports, c.missingDecoder ? 1 : 0);
        EXPECT_FALSE(clip->isVisible()) << "a clip that never played never showed its window";
        Drain(600);
        EXPECT_EQ(finished, 1);
    }
}

namespace {

// The demo's main window, with the start clip made as the program makes it when asked to.
bool g_withClips = false;

// Opens the demo manual with the start clip hooked into the main window's components. The tests
// create the form themselves, after writing the option, because the option decides during start-up
// whether a clip is made.
class StartUpWithClipTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        if (IsSkipped()) return;
        // The factory is added once per process, as a second registration would add the same
        // factory again. It captures nothing and reads g_withClips when it is called, so tests
        // outside this fixture get no start clip from it.
        static bool registered = false;
        if (!registered) {
            AddComponentFactory([](IMainWindow& window, TComponents& components) {
                // Options are built only if no other factory has supplied them, which keeps the
                // result independent of what was registered earlier.
                if (!components.Options) BuildOptions(window, components);
                if (g_withClips) components.MakeStartClip = MakeStartClip;
            });
            registered = true;
        }
        g_withClips = true;
        OpenDemoManual(DEMO_RUN_DIR);
    }
    void TearDown() override
    {
        // The form goes first, while the pack is still open. GoogleTest calls TearDown even after
        // a skipped SetUp; form is then null and the reset does nothing.
        form.reset();
        g_withClips = false;
        ClosePackFile();
    }
    // Writes the switch under the settings key of the demo manual, which is derived from its
    // title. The title has to match the manual's own, or the form would not see the value.
    void SetClipOption(bool on)
    {
        TRegistry reg;
        reg.OpenKey(ManualSettingsKey("Автомобиль Демо: руководство по ремонту"_w), true);
        reg.WriteBool("Clip", on);
    }
    // Null when there is no start clip, or when the component is not a TStartClip.
    TStartClip* StartClip() const { return dynamic_cast<TStartClip*>(form->WindowComponents().StartClip.get()); }

    std::unique_ptr<TMainForm> form;
};

} // namespace

// Starts the form twice, with the option on and then off. The first run follows the hand-over from
// the clip to the main window; the second expects no clip object and a visible window as soon as
// StartUp returns.
TEST_F(StartUpWithClipTest, TheMainWindowOpensWhenTheClipIsOverOrSwitchedOff)
{
    SetClipOption(true);
    form = std::make_unique<TMainForm>();
    ASSERT_TRUE(form->StartUp());
    TStartClip* clip = StartClip();
    ASSERT_TRUE(clip);
    EXPECT_FALSE(form->isVisible()) << "the main window waits for the clip";
    ASSERT_TRUE(AwaitTrue([&] { return clip->isVisible(); }));
    EXPECT_FALSE(form->isVisible());
    // The name is lowered before the comparison, so the expected ending has to be written in lower
    // case.
    EXPECT_TRUE(AsciiLower(clip->Player()->FileName).ends_with("run\\media\\start.avi"));
    QTest::keyClick(clip, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible()) << "Escape goes on with the start-up at once";
    // The clip's window goes once its call has returned.
    ASSERT_TRUE(AwaitTrue([&] { return !form->WindowComponents().StartClip; }, 2000));
    form.reset();

    SetClipOption(false);
    form = std::make_unique<TMainForm>();
    ASSERT_TRUE(form->StartUp());
    EXPECT_FALSE(form->WindowComponents().StartClip);
    EXPECT_TRUE(form->isVisible()) << "with the clip switched off the window opens at once";
}

TEST_F(StartUpWithClipTest, AStartClipThatCannotBePlayedDoesNotKeepTheWindowShut)
{
    // The demo's bundle and container in a run folder of the test's own, where the start clip is
    // missing, then a clip that no decoder reads.
    ClosePackFile();
    for (const char* file : {"Mev.dhl", "interface.dat"})
        std::filesystem::copy_file(std::string(DEMO_RUN_DIR) + "/" + file, run + "/" + file);
    std::string odd = ReadNativeFile(std::string(DEMO_RUN_DIR) + "/media/start.avi");
    for (std::size_t at = odd.find("XVID"); at != std::string::npos; at = odd.find("XVID", at)) odd.replace(at, 4, "ZZZZ");
    SetClipOption(true);
    // The order matters: the first pass needs the folder without start.avi, and the second writes
    // the file, which then stays.
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "a clip without its decoder" : "no clip file");
        if (present) WriteNativeFile(run + "/media/start.avi", odd);
        OpenDemoManual(run);
        form = std::make_unique<TMainForm>();
        ASSERT_TRUE(form->StartUp());
        // StartUp succeeds although the clip fails, and the window follows only after the failed
        // attempt to open it, hence a wait and not a direct check.
        ASSERT_TRUE(AwaitTrue([&] { return form->isVisible(); }, 8000));
        ASSERT_TRUE(AwaitTrue([&] { return !form->WindowComponents().StartClip; }, 2000));
        form.reset();
        // Closed after the form is gone, so that the next pass can open the pack afresh.
        ClosePackFile();
    }
}
