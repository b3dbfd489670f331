#include "platform/sound.h"

#include "data/paths.h"
#include "data/text.h"

#include "common/audio_daemon.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// This process has a runtime folder of its own, where no audio daemon runs yet: the suite runs
// one of its own there as a child (it plays to its null sink when there is no sound card) and
// ends it afterwards.
class SoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartAudioDaemon(); }

    void SetUp() override
    {
        if (!StartAudioDaemon())
            GTEST_SKIP() << "no audio daemon answers here and none could be started (package pulseaudio)";
        disc = MakeTestFolder("disc");
        fs::create_directories(disc + "/manual/run");
        InitSharedPathsFrom(disc + "/manual/run");
        WriteNativeFile(disc + "/manual/run/Звук.wav", ToneWav(300));
        WriteNativeFile(disc + "/manual/run/click.wav", ToneWav(200));
        WriteNativeFile(disc + "/manual/run/long.wav", ToneWav(6000));
        // The channel outlives the fixture and the lambda points into it, so the connection is
        // kept for TearDown to cut.
        connection = QObject::connect(&TSoundChannel::Instance(), &TSoundChannel::Ended,
                                      [this](bool toEnd) { ends.push_back(toEnd); });
    }
    void TearDown() override
    {
        // Stopping comes first, so that a sound left over from this test cannot play on into the
        // next one.
        TSoundChannel::Instance().Stop();
        QObject::disconnect(connection);
    }

    // Lets the event loop run until n sounds have ended (or a generous while has passed).
    void AwaitEnds(std::size_t n)
    {
        // The 20 second limit turns a lost signal into a failed comparison instead of a hang.
        QElapsedTimer clock;
        clock.start();
        while (ends.size() < n && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    std::string disc;
    std::vector<bool> ends;
    QMetaObject::Connection connection;
};

} // namespace

TEST_F(SoundTest, TheExitSoundPlaysToItsEnd)
{
    EXPECT_TRUE(PlaySoundToEnd("d:\\manual\\RUN\\звук.WAV"_w));
    // No AwaitEnds is needed: the call has waited for the signal itself.
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_FALSE(TSoundChannel::Instance().IsPlaying());
}

TEST_F(SoundTest, AClickSoundPlaysWithoutWaiting)
{
    ASSERT_TRUE(PlaySoundAsync("d:\\manual\\run\\click.wav"));
    // Asked before the test runs the event loop again, while the click cannot yet have been
    // reported as ended.
    EXPECT_TRUE(TSoundChannel::Instance().IsPlaying());
    AwaitEnds(1);
    EXPECT_EQ(ends, std::vector<bool>{true});
}

TEST_F(SoundTest, ANewSoundReplacesTheOnePlaying)
{
    ASSERT_TRUE(PlaySoundAsync("d:\\manual\\run\\long.wav"));
    ASSERT_TRUE(PlaySoundAsync("d:\\manual\\run\\click.wav"));
    AwaitEnds(2);
    // The replaced sound reports false first, then the click reports true.
    EXPECT_EQ(ends, (std::vector<bool>{false, true}));
    // The same file again plays again from its start.
    ASSERT_TRUE(PlaySoundAsync("d:\\manual\\run\\click.wav"));
    AwaitEnds(3);
    EXPECT_EQ(ends, (std::vector<bool>{false, true, true}));
}

TEST_F(SoundTest, AMissingFilePlaysNothing)
{
    EXPECT_FALSE(PlaySoundAsync("d:\\manual\\run\\missing.wav"));
    EXPECT_FALSE(PlaySoundToEnd("d:\\manual\\run\\missing.wav"));
    EXPECT_FALSE(PlaySoundAsync(""));
    // A folder exists but is no sound file, so it is refused as well.
    EXPECT_FALSE(PlaySoundAsync("d:\\manual\\run"));
    // A sound that never started sends no signal.
    EXPECT_TRUE(ends.empty());
    EXPECT_FALSE(TSoundChannel::Instance().IsPlaying());
}

TEST_F(SoundTest, TheWaitNeverOutlastsItsLimit)
{
    // The long tone must outlast the 300 ms limit, or the wait would end by itself.
    EXPECT_FALSE(PlaySoundToEnd("d:\\manual\\run\\long.wav", 300ms));
    EXPECT_FALSE(TSoundChannel::Instance().IsPlaying()) << "the sound is stopped when the wait gives up";
    EXPECT_EQ(ends, std::vector<bool>{false});
}

TEST_F(SoundTest, ADamagedFileEndsAsAFailure)
{
    std::string wav = ToneWav(300);
    // The usual WAV header takes 44 bytes, so a cut at 30 leaves no samples.
    WriteNativeFile(disc + "/manual/run/cut.wav", wav.substr(0, 30));
    std::string noise;
    // A fixed pattern that begins 0, 131, 11, so it is the same in each run and lacks the RIFF
    // mark of a WAV file.
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 131) % 251);
    WriteNativeFile(disc + "/manual/run/noise.wav", noise);
    for (const char* file : {"d:\\manual\\run\\cut.wav", "d:\\manual\\run\\noise.wav"}) {
        // Cleared so that each file is judged by its own single signal.
        ends.clear();
        EXPECT_FALSE(PlaySoundToEnd(file, 10s)) << file;
        EXPECT_EQ(ends, std::vector<bool>{false}) << file;
    }
    // The channel still plays after that.
    EXPECT_TRUE(PlaySoundToEnd("d:\\manual\\run\\click.wav"));
}
