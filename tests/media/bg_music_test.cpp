/*
 * Tests a volume fade and the background music that uses it. The fade is first driven tick by
 * tick, on a bare state and over a plain variable in place of a sound output, so its volumes can
 * be checked one by one. The fixture tests then play files through TCountingMusic and read the
 * volume from the player's own audio output. The song and its place travel from one music object
 * to the next through a single registry key, which SetUp clears of both.
 */
#include "media/bg_music.h"

#include "media_fixture.h"

#include "common/scoped_hook.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <QAudioOutput>
#include <QCoreApplication>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The music under test, the cleanup in SetUp and the two registry helpers share this key, so all
// of them see the same values.
constexpr const char* kKey = "SOFTWARE\\Torvemsa\\Music test";

// Runs a fade to its end with manual ticks; the volumes set, in order.
std::vector<RVolume> RunFade(RFadeState state)
{
    std::vector<RVolume> set;
    RVolume volume;
    // The bound keeps a fade that never reports its end from hanging the test; a full fade takes
    // 2489 ticks.
    for (int i = 0; i < 100000; ++i) {
        const bool done = FadeTick(state, volume);
        // Recorded before the end is checked, so the volume of the last tick is in the list too,
        // and a fade that ends at once still yields one entry.
        set.push_back(volume);
        if (done) break;
    }
    return set;
}

} // namespace

TEST(FadeTest, AFadeInEndsAtTheVolumeBeforeItAndAFadeOutInSilence)
{
    for (const RVolume before : {RVolume{0xFFFF, 0xFFFF}, RVolume{0x8000, 0x2000}, RVolume{0x1000, 0x4000}, RVolume{0, 0}}) {
        // A silent channel counts as 1, so {0, 0} fades in to {1, 1}. The ratios below divide by
        // these values, which therefore must not be zero.
        const RVolume saved{std::max<std::uint16_t>(before.Left, 1), std::max<std::uint16_t>(before.Right, 1)};
        const std::vector<RVolume> in = RunFade(BeginFade(before, true));
        ASSERT_FALSE(in.empty());
        // A fade that takes one tick has no silent first step: its only entry is already the final
        // volume.
        if (in.size() > 1) {
            EXPECT_EQ(in.front(), (RVolume{0, 0}));
        }
        EXPECT_EQ(in.back(), saved);
        // The quieter channel keeps its share of the louder one all the way.
        const RVolume mid = in[in.size() / 2];
        // The ratio is rounded to a whole number: {0x8000, 0x2000} gives 4, so the right channel
        // is a quarter of the left at every step. Equal channels take the other branch with a
        // ratio of 1.
        if (saved.Left > saved.Right) {
            EXPECT_EQ(mid.Right, mid.Left / static_cast<int>(std::lround(static_cast<float>(saved.Left) / saved.Right)));
        } else {
            EXPECT_EQ(mid.Left, mid.Right / static_cast<int>(std::lround(static_cast<float>(saved.Right) / saved.Left)));
        }
        const std::vector<RVolume> out = RunFade(BeginFade(before, false));
        EXPECT_EQ(out.back(), (RVolume{0, 0}));
    }
    // A full fade takes its steps: quiet levels creep, loud ones stride.
    const struct {
        int level;
        int step;
    } steps[] = {{0, 3}, {100, 3}, {101, 7}, {4000, 7}, {4001, 15}, {8000, 15}, {8001, 25}, {32000, 25}, {32001, 50}};
    // Both sides of each border are listed; a level equal to the border keeps the smaller step, so
    // 100 still moves by 3 and 101 by 7.
    for (const auto& s : steps) EXPECT_EQ(FadeStep(s.level), s.step) << s.level;
    // The count follows from the steps: from 0, 34 steps of 3 pass 100, 557 of 7 pass 4000, 267 of
    // 15 pass 8000, 960 of 25 pass 32000 and 671 of 50 pass 0xFFFF, 2489 in all.
    EXPECT_EQ(RunFade(BeginFade({0xFFFF, 0xFFFF}, true)).size(), 2489u);
}

TEST(FadeTest, AFadeStartedDuringAnotherKeepsTheVolumeToReturnTo)
{
    RVolume output{0xC000, 0xC000};
    TAutoResetEvent silence;
    TVolumeFade fade([&] { return std::optional<RVolume>(output); }, [&](RVolume v) { output = v; }, silence, false);
    ASSERT_TRUE(fade.Start(true));
    // With steps of 3 and then 7, two hundred ticks reach only about 1260 of 0xC000, so the fade
    // is still far from its end.
    for (int i = 0; i < 200; ++i) fade.Tick();
    const RVolume halfway = output;
    ASSERT_LT(halfway.Left, 0xC000);
    // The music stops while it still fades in: the fade-out takes over from where the volume is.
    ASSERT_TRUE(fade.Start(false));
    // Had the second start taken the current volume as the one to return to, the music would stay
    // almost silent from then on.
    EXPECT_EQ(fade.Saved(), (RVolume{0xC000, 0xC000}));
    fade.Tick();
    EXPECT_LE(output.Left, halfway.Left) << "no jump back to the full volume";
    // Tick answers the other way round from FadeTick: true while the fade goes on, so the empty
    // loop runs it to its end.
    while (fade.Tick()) {
    }
    EXPECT_EQ(output, (RVolume{0, 0}));
    // The zero limit only asks whether the event is already set, which the end of the fade-out
    // must have done.
    EXPECT_TRUE(silence.Wait(std::chrono::milliseconds(0)));
    // A stop ending a fade-in returns to the volume from before it, not to the one it reached.
    output = {0x9000, 0x9000};
    ASSERT_TRUE(fade.Start(true));
    for (int i = 0; i < 50; ++i) fade.Tick();
    fade.End(true);
    EXPECT_EQ(output, (RVolume{0x9000, 0x9000}));
    // No volume control: no fade.
    TVolumeFade none([] { return std::optional<RVolume>(); }, [](RVolume) {}, silence, false);
    EXPECT_FALSE(none.Start(false));
    EXPECT_FALSE(none.Running());
}

namespace {

// The music with its stop's wait counted.
class TCountingMusic : public TBGMusic {
public:
    using TBGMusic::TBGMusic;
    int waits = 0;
    // No volume is negative, so -1 tells a wait that never took place from one that ended in
    // silence.
    float volumeAfterWait = -1;

protected:
    bool WaitForSilence(std::chrono::milliseconds limit) override
    {
        ++waits;
        const bool signalled = TBGMusic::WaitForSilence(limit);
        // The volume has to be read here, between the end of the wait and the rest of the stop,
        // because the stop then puts the old volume back.
        volumeAfterWait = Player().AudioOutput()->volume();
        return signalled;
    }
};

class MusicTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for
        // here.
        if (IsSkipped()) return;
        TRegistry reg;
        reg.OpenKey(kKey, true);
        reg.DeleteValue("BGSoundSong");
        reg.DeleteValue("BGSoundPos");
    }
    static std::optional<std::int32_t> Stored(const char* name)
    {
        TRegistry reg;
        reg.OpenKey(kKey, false);
        return reg.ReadInteger(name);
    }
    // Plants a song and a place as an earlier run would have left them, without playing anything.
    static void Store(int song, int pos)
    {
        TRegistry reg;
        reg.OpenKey(kKey, true);
        reg.WriteInteger("BGSoundSong", song);
        reg.WriteInteger("BGSoundPos", pos);
    }
    static bool AwaitFadeEnd(TBGMusic& music)
    {
        if (!AwaitTrue([&] { return !music.Fade().Running(); })) return false;
        // The fade's last step reaches the output through the main thread's events.
        QCoreApplication::processEvents();
        return true;
    }
};

} // namespace

TEST_F(MusicTest, TheSongAndItsPlaceAreKeptAcrossRuns)
{
    int place = 0;
    {
        TCountingMusic music(nullptr, kKey, {"short.wav", "music\\song1.mp3"});
        // Not the first song, so a next run that ignored the stored index and began at 0 would be
        // noticed.
        music.SongIndex = 1;
        ASSERT_TRUE(music.StartBGMusic());
        EXPECT_EQ(music.Player().Mode(), mpPlaying);
        ASSERT_TRUE(AwaitTrue([&] { return music.Player().Position() > 1500; }));
        music.StopBGMusic(false);
        EXPECT_FALSE(music.Player().Opened());
        EXPECT_EQ(Stored("BGSoundSong"), 1);
        ASSERT_TRUE(Stored("BGSoundPos"));
        place = *Stored("BGSoundPos");
        EXPECT_GT(place, 1500);
    }
    // The next run resumes there.
    TCountingMusic next(nullptr, kKey, {"short.wav", "music\\song1.mp3"});
    ASSERT_TRUE(next.StartBGMusic());
    EXPECT_EQ(next.SongIndex, 1);
    EXPECT_GE(next.Player().Position(), place);
    EXPECT_LT(next.Player().Position(), place + 3000);
    next.StopBGMusic(false);
}

TEST_F(MusicTest, AStoredSongOrPlaceTheListNoLongerHasStartsAfresh)
{
    struct RCase {
        int song;
        int pos;
        int expectedSong;
    };
    // With two songs, 7 lies past the list and -1 before it, and both fall back to song 0. The
    // places 999999 and -5 lie outside the song, which is kept but starts at 0.
    for (const RCase& c : {RCase{7, 100, 0}, RCase{-1, 0, 0}, RCase{1, 999999, 1}, RCase{1, -5, 1}}) {
        Store(c.song, c.pos);
        TCountingMusic music(nullptr, kKey, {"short.wav", "tone2.wav"});
        EXPECT_TRUE(music.StartBGMusic()) << c.song << " " << c.pos;
        EXPECT_EQ(music.SongIndex, c.expectedSong);
        EXPECT_EQ(music.SongPos, 0);
        EXPECT_EQ(music.Player().Mode(), mpPlaying);
        music.StopBGMusic(false);
    }
}

TEST_F(MusicTest, AfterTheLastSongTheListStartsAgain)
{
    TCountingMusic music(nullptr, kKey, {"short.wav", "tone2.wav"});
    bool failed = false;
    music.OnFailed = [&] { failed = true; };
    // Starting at the last song tests the wrap from 1 to 0 first and the plain step from 0 to 1
    // after it.
    music.SongIndex = 1;
    ASSERT_TRUE(music.StartBGMusic());
    ASSERT_TRUE(AwaitTrue([&] { return music.SongIndex == 0; }));
    EXPECT_EQ(music.Player().Mode(), mpPlaying);
    EXPECT_TRUE(music.Player().FileName.ends_with("short.wav"));
    ASSERT_TRUE(AwaitTrue([&] { return music.SongIndex == 1; }));
    EXPECT_FALSE(failed);
    music.StopBGMusic(false);
}

TEST_F(MusicTest, TheFadesEndAtTheirVolumes)
{
    TCountingMusic music(nullptr, kKey, {"long.wav"});
    music.Player().AudioOutput()->setVolume(0.75f);
    ASSERT_TRUE(music.StartBGMusic());
    EXPECT_TRUE(music.Fade().Running());
    ASSERT_TRUE(AwaitFadeEnd(music));
    // The fade works in 16-bit volumes: 0.75 of 65535 is 49151.25, rounded to 49151, so the volume
    // comes back slightly under 0.75.
    EXPECT_FLOAT_EQ(music.Player().AudioOutput()->volume(), std::lround(0.75 * 0xFFFF) / 65535.0f);
    music.StopBGMusic(true);
    EXPECT_EQ(music.waits, 1);
    EXPECT_FLOAT_EQ(music.volumeAfterWait, 0.0f) << "the fade-out ends in silence";
    EXPECT_FALSE(music.Player().Opened());
    EXPECT_FLOAT_EQ(music.Player().AudioOutput()->volume(), std::lround(0.75 * 0xFFFF) / 65535.0f)
        << "the volume is back once the player is closed";

    // A stop during the fade-in returns to the volume from before it.
    ASSERT_TRUE(music.StartBGMusic());
    music.StopBGMusic(true);
    EXPECT_FLOAT_EQ(music.Player().AudioOutput()->volume(), std::lround(0.75 * 0xFFFF) / 65535.0f);
}

TEST_F(MusicTest, AFadeStepStillOnItsWayNeverUndoesTheVolumeRestored)
{
    TCountingMusic music(nullptr, kKey, {"long.wav"});
    music.Player().AudioOutput()->setVolume(0.6f);
    ASSERT_TRUE(music.StartBGMusic());
    // The fade's thread goes on while the main thread takes no events: its steps wait in the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    music.StopBGMusic(false);
    // Delivers the queued steps after the stop has put the volume back; one that still took effect
    // would leave a partly faded volume.
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(music.Player().AudioOutput()->volume(), std::lround(0.6 * 0xFFFF) / 65535.0f);
}

TEST_F(MusicTest, TheStopWaitsOnlyForAFadeThatStarted)
{
    TCountingMusic music(nullptr, kKey, {"long.wav"});
    ASSERT_TRUE(music.StartBGMusic());
    // The fade-in has to be over first, so that a wait counted below could only be for a fade-out.
    ASSERT_TRUE(AwaitFadeEnd(music));
    // The output lost its volume control: no fade-out runs, so nothing is waited for.
    const TScopedHook noOutput(TMPlayer::SetOutputCheck, [] { return false; });
    music.StopBGMusic(true);
    EXPECT_EQ(music.waits, 0);
    EXPECT_FALSE(music.Player().Opened());
}
