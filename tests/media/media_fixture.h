#pragma once

// What the player tests share: the audio daemon, a manual's run folder in the test home with the
// demo's real media files and short tones, and waiting for the event loop.

#include "common/audio_daemon.h"

#include "common/test_env.h"
#include "data/paths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <functional>
#include <string>

class MediaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartAudioDaemon(); }

    void SetUp() override
    {
        if (!StartAudioDaemon()) GTEST_SKIP() << "no audio daemon answers here and none could be started (package pulseaudio)";
        disc = MakeTestFolder("disc");
        run = disc + "/manual/run";
        std::filesystem::create_directories(run + "/media");
        std::filesystem::create_directories(run + "/music");
        InitSharedPathsFrom(run);
        for (const char* file : {"media/engine.wav", "media/clip1.avi", "media/clip2.avi", "music/song1.mp3"})
            std::filesystem::copy_file(std::string(DEMO_RUN_DIR) + "/" + file, run + "/" + file);
        WriteNativeFile(run + "/short.wav", ToneWav(300));
        WriteNativeFile(run + "/tone2.wav", ToneWav(400));
        WriteNativeFile(run + "/long.wav", ToneWav(8000));
    }

    // Lets the event loop run until the condition holds or a generous while has passed.
    static bool AwaitTrue(const std::function<bool()>& condition, int limitMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }
    // Lets events through for a while (for notifications that must not come).
    static void Drain(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    std::string disc;
    std::string run;
};
