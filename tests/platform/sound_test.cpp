#include "platform/sound.h"

#include "data/paths.h"
#include "data/text.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A PCM WAV file: 16-bit mono, a tone of the given length.
std::string ToneWav(int milliseconds)
{
    constexpr int kRate = 22050;
    const int samples = kRate * milliseconds / 1000;
    std::string data;
    for (int i = 0; i < samples; ++i) {
        const double s = std::sin(2.0 * M_PI * 440.0 * i / kRate) * 0.3;
        PutLittleEndian(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(s * 32767)), 2);
    }
    std::string wav = "RIFF";
    PutLittleEndian(wav, static_cast<std::uint32_t>(36 + data.size()), 4);
    wav += "WAVEfmt ";
    PutLittleEndian(wav, 16, 4);
    PutLittleEndian(wav, 1, 2); // PCM
    PutLittleEndian(wav, 1, 2); // mono
    PutLittleEndian(wav, kRate, 4);
    PutLittleEndian(wav, kRate * 2, 4);
    PutLittleEndian(wav, 2, 2);
    PutLittleEndian(wav, 16, 2);
    wav += "data";
    PutLittleEndian(wav, static_cast<std::uint32_t>(data.size()), 4);
    return wav + data;
}

bool Succeeds(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, args);
    return process.waitForFinished() && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The daemon answers and has its sink: a daemon just started answers before its last modules
// (the null sink among them) are loaded, and a player started then finds no output at all.
bool AudioDaemonAnswers()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        return Succeeds(QStringLiteral("pulseaudio"), {QStringLiteral("--check")});
    QProcess sinks;
    sinks.setStandardErrorFile(QProcess::nullDevice());
    sinks.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
    return sinks.waitForFinished() && sinks.exitStatus() == QProcess::NormalExit && sinks.exitCode() == 0 &&
           !sinks.readAllStandardOutput().trimmed().isEmpty();
}

// This process has a runtime folder of its own, where no audio daemon runs yet: the suite runs
// one of its own there as a child (it plays to its null sink when there is no sound card) and
// ends it afterwards.
class SoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (AudioDaemonAnswers() || QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) return;
        s_daemon = new QProcess;
        s_daemon->setStandardOutputFile(QProcess::nullDevice());
        s_daemon->setStandardErrorFile(QProcess::nullDevice());
        s_daemon->start(QStringLiteral("pulseaudio"), {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1")});
        s_daemon->waitForStarted();
        for (int i = 0; i < 100 && s_daemon->state() == QProcess::Running && !AudioDaemonAnswers(); ++i)
            std::this_thread::sleep_for(100ms);
    }
    static void TearDownTestSuite()
    {
        if (!s_daemon) return;
        s_daemon->terminate();
        if (!s_daemon->waitForFinished(5000)) {
            s_daemon->kill();
            s_daemon->waitForFinished();
        }
        delete s_daemon;
        s_daemon = nullptr;
    }

    void SetUp() override
    {
        if (!AudioDaemonAnswers())
            GTEST_SKIP() << "no audio daemon answers here and none could be started (package pulseaudio)";
        disc = MakeTestFolder("disc");
        fs::create_directories(disc + "/manual/run");
        InitSharedPathsFrom(disc + "/manual/run");
        WriteNativeFile(disc + "/manual/run/Звук.wav", ToneWav(300));
        WriteNativeFile(disc + "/manual/run/click.wav", ToneWav(200));
        WriteNativeFile(disc + "/manual/run/long.wav", ToneWav(6000));
        connection = QObject::connect(&TSoundChannel::Instance(), &TSoundChannel::Ended,
                                      [this](bool toEnd) { ends.push_back(toEnd); });
    }
    void TearDown() override
    {
        TSoundChannel::Instance().Stop();
        QObject::disconnect(connection);
    }

    // Lets the event loop run until n sounds have ended (or a generous while has passed).
    void AwaitEnds(std::size_t n)
    {
        QElapsedTimer clock;
        clock.start();
        while (ends.size() < n && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    static inline QProcess* s_daemon = nullptr;
    std::string disc;
    std::vector<bool> ends;
    QMetaObject::Connection connection;
};

} // namespace

TEST_F(SoundTest, TheExitSoundPlaysToItsEnd)
{
    EXPECT_TRUE(PlaySoundToEnd("d:\\manual\\RUN\\звук.WAV"_w));
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_FALSE(TSoundChannel::Instance().IsPlaying());
}

TEST_F(SoundTest, AClickSoundPlaysWithoutWaiting)
{
    ASSERT_TRUE(PlaySoundAsync("d:\\manual\\run\\click.wav"));
    EXPECT_TRUE(TSoundChannel::Instance().IsPlaying());
    AwaitEnds(1);
    EXPECT_EQ(ends, std::vector<bool>{true});
}

TEST_F(SoundTest, ANewSoundReplacesTheOnePlaying)
{
    ASSERT_TRUE(PlaySoundAsync("d:\\manual\\run\\long.wav"));
    ASSERT_TRUE(PlaySoundAsync("d:\\manual\\run\\click.wav"));
    AwaitEnds(2);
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
    EXPECT_FALSE(PlaySoundAsync("d:\\manual\\run"));
    EXPECT_TRUE(ends.empty());
    EXPECT_FALSE(TSoundChannel::Instance().IsPlaying());
}

TEST_F(SoundTest, TheWaitNeverOutlastsItsLimit)
{
    EXPECT_FALSE(PlaySoundToEnd("d:\\manual\\run\\long.wav", 300ms));
    EXPECT_FALSE(TSoundChannel::Instance().IsPlaying()) << "the sound is stopped when the wait gives up";
    EXPECT_EQ(ends, std::vector<bool>{false});
}

TEST_F(SoundTest, ADamagedFileEndsAsAFailure)
{
    std::string wav = ToneWav(300);
    WriteNativeFile(disc + "/manual/run/cut.wav", wav.substr(0, 30));
    std::string noise;
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 131) % 251);
    WriteNativeFile(disc + "/manual/run/noise.wav", noise);
    for (const char* file : {"d:\\manual\\run\\cut.wav", "d:\\manual\\run\\noise.wav"}) {
        ends.clear();
        EXPECT_FALSE(PlaySoundToEnd(file, 10s)) << file;
        EXPECT_EQ(ends, std::vector<bool>{false}) << file;
    }
    // The channel still plays after that.
    EXPECT_TRUE(PlaySoundToEnd("d:\\manual\\run\\click.wav"));
}
