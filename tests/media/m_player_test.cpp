/*
 * Tests the reading of media headers and the player itself. ParseMediaFormat is given headers put
 * together byte by byte, while TMPlayer opens, plays and closes files from the test folder. The
 * fixture collects the player's notifications in order, which shows how each play ended:
 * completed, superseded by another request or aborted. A notification arrives some time after the
 * call that caused it, so the tests wait for a number of them before reading the list. A failed
 * open is checked both by the exception and by the error number that stays in the player.
 */
#include "media/m_player.h"
#include "media/media_format.h"

#include "media_fixture.h"

#include "common/scoped_hook.h"
#include "data/text.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Appends the lowest bytes of the value, lowest first, as RIFF files store their numbers: 0x55 in
// 2 bytes becomes 55 00. At most 4 bytes may be asked for, as a 32-bit value cannot be shifted by
// 32.
void Put(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Builds one RIFF chunk: a four-letter id, the size and the body. The size leaves out the zero
// byte added after an odd body, so 17 bytes are announced as 17 but take up 18.
std::string Chunk(const std::string& id, const std::string& body)
{
    std::string out = id;
    Put(out, static_cast<std::uint32_t>(body.size()), 4);
    out += body;
    if (body.size() % 2) out += '\0';
    return out;
}

std::string WaveHeader(std::uint16_t tag)
{
    std::string fmt;
    Put(fmt, tag, 2);
    // One channel of 8000 samples a second at 16 bits, hence 2 bytes for a sample and 16000 for a
    // second. These stay the same for each tag, so the tag alone decides what the parser names.
    Put(fmt, 1, 2);
    Put(fmt, 8000, 4);
    Put(fmt, 16000, 4);
    Put(fmt, 2, 2);
    Put(fmt, 16, 2);
    // The string is built with an explicit length because it contains zero bytes, at the first of
    // which a plain literal would be cut off.
    return "RIFF" + std::string("\x40\0\0\0", 4) + "WAVE" + Chunk("fmt ", fmt) + Chunk("data", std::string(16, '\0'));
}

// The header list of an AVI file with one video stream and, when audioTag is not 0, one sound stream.
std::string AviHeader(const std::string& fourcc, int width, int height, std::uint16_t audioTag)
{
    std::string avih(56, '\0');
    std::string size;
    Put(size, static_cast<std::uint32_t>(width), 4);
    Put(size, static_cast<std::uint32_t>(height), 4);
    // Width and height lie next to each other at offset 32 of the main header. Eight bytes replace
    // eight, so the header keeps its 56.
    avih.replace(32, 8, size);
    std::string strh = "vids" + fourcc + std::string(48, '\0');
    std::string strf(40, '\0');
    // The codec's four letters stand at offset 16 of the picture format, and the stream header
    // above repeats them after its type. A name of another length would shift the fields behind
    // it.
    strf.replace(16, 4, fourcc);
    std::string lists = Chunk("LIST", "strl" + Chunk("strh", strh) + Chunk("strf", strf));
    if (audioTag != 0) {
        std::string wave;
        // A sound format begins with its two-byte tag, the only part of it filled in here.
        Put(wave, audioTag, 2);
        wave += std::string(16, '\0');
        lists += Chunk("LIST", "strl" + Chunk("strh", "auds" + std::string(52, '\0')) + Chunk("strf", wave));
    }
    const std::string hdrl = Chunk("LIST", "hdrl" + Chunk("avih", avih) + lists);
    // The list for the frames is present but empty, since the parser is to find everything in the
    // headers.
    return "RIFF" + std::string("\0\0\1\0", 4) + "AVI " + hdrl + Chunk("LIST", "movi");
}

} // namespace

TEST(MediaFormatTest, HeadersNameTheirStreamsAndTheirDecoders)
{
    struct RCase {
        const char* what;
        std::string head;
        bool known;
        bool video;
        std::string described; // of the video stream when there is one, else of the sound
        std::string package;
    };
    // An unknown codec is described by its raw tag or letters. The cut header keeps 30 bytes: 12
    // for the file, 8 to open the format chunk and 10 of its 16, so the container is still named
    // while the format counts as unknown. Noise does not even yield a container.
    const std::vector<RCase> cases = {
        {"PCM sound", WaveHeader(1), true, false, "WAV, звук PCM"_w, "gstreamer1.0-plugins-good"},
        {"an unknown sound format", WaveHeader(0x9999), true, false, "WAV, звук 0x9999"_w, "gstreamer1.0-libav"},
        {"a header cut inside its format", WaveHeader(1).substr(0, 30), false, false, "WAV", "gstreamer1.0-plugins-good"},
        {"Indeo video with MP3 sound", AviHeader("IV50", 320, 240, 0x55), true, true, "AVI, видео Indeo 5 (IV50)"_w,
         "gstreamer1.0-libav"},
        {"video of no known codec", AviHeader("ZZZZ", 64, 48, 0), true, true, "AVI, видео ZZZZ"_w, "gstreamer1.0-libav"},
        {"MP3 behind its tag", std::string("ID3\3\0\0\0\0\0\0", 10) + "\xFF\xFB\x90\x00", true, false, "MP3",
         "gstreamer1.0-plugins-good"},
        {"noise", std::string(64, '\x5A'), false, false, "", "gstreamer1.0-libav"},
    };
    for (const RCase& c : cases) {
        const RMediaFormat f = ParseMediaFormat(c.head);
        EXPECT_EQ(f.Known, c.known) << c.what;
        EXPECT_EQ(f.HasVideo, c.video) << c.what;
        EXPECT_EQ(DescribeStream(f, c.video), c.described) << c.what;
        EXPECT_EQ(DecoderPackage(f, c.video), c.package) << c.what;
    }
    // With both streams present the sound has to be read as well: its tag 0x55 means MP3.
    const RMediaFormat avi = ParseMediaFormat(AviHeader("XVID", 320, 240, 0x55));
    EXPECT_EQ(avi.Width, 320);
    EXPECT_EQ(avi.Height, 240);
    EXPECT_TRUE(avi.HasAudio);
    EXPECT_EQ(avi.AudioCodec, "MP3");
}

class PlayerTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        if (IsSkipped()) return;
        player = std::make_unique<TMPlayer>();
        // The value is copied at the moment of the call, so a later notification cannot change
        // what was recorded for this one.
        player->OnNotify = [this](TMPlayer* sender) { notes.push_back(sender->NotifyValue()); };
    }
    // The callback writes to notes, which is declared after the player and would be destroyed
    // before it. Resetting the player here makes it go first.
    void TearDown() override { player.reset(); }
    void OpenFile(const std::string& name)
    {
        player->FileName = ExeDir + name;
        player->Open();
    }
    // The number is the total since the test began, not since the last wait, so it grows from step
    // to step.
    bool AwaitNotes(std::size_t n) { return AwaitTrue([&] { return notes.size() >= n; }); }

    std::unique_ptr<TMPlayer> player;
    std::vector<TMPNotifyValues> notes;
};

TEST_F(PlayerTest, AShortSoundPlaysToItsRealEnd)
{
    OpenFile("short.wav");
    EXPECT_TRUE(player->Opened());
    EXPECT_NE(player->DeviceID(), 0);
    EXPECT_FALSE(player->HasVideo());
    EXPECT_EQ(player->Mode(), mpStopped);
    EXPECT_EQ(player->Play(), 0);
    EXPECT_EQ(player->Mode(), mpPlaying);
    ASSERT_TRUE(AwaitNotes(1));
    EXPECT_EQ(notes, std::vector<TMPNotifyValues>{nvSuccessful});
    EXPECT_EQ(player->Mode(), mpStopped);
    EXPECT_EQ(player->Position(), player->Length());
    // The sound is about 300 ms long, and a tenth either way is accepted.
    EXPECT_NEAR(player->Length(), 300, 30);

    // Played again from its end, there is nothing left: the play is over at once.
    player->Play();
    ASSERT_TRUE(AwaitNotes(2));
    EXPECT_EQ(notes.back(), nvSuccessful);
    // Rewound, it plays once more to its end.
    player->Rewind();
    EXPECT_EQ(player->Position(), 0);
    player->Play();
    ASSERT_TRUE(AwaitNotes(3));
    EXPECT_EQ(notes.back(), nvSuccessful);
}

TEST_F(PlayerTest, ReplacingOrStoppingAPlayEndsItsNotification)
{
    OpenFile("long.wav");
    player->Play();
    // A second play with a notification supersedes the first one's.
    player->Play();
    // One note is expected from two plays: the second one is still running and waits for its own
    // end.
    ASSERT_TRUE(AwaitNotes(1));
    EXPECT_EQ(notes[0], nvSuperseded);
    // A stop, which asks for nothing, aborts it.
    player->Stop();
    ASSERT_TRUE(AwaitNotes(2));
    EXPECT_EQ(notes[1], nvAborted);
    EXPECT_EQ(player->Mode(), mpStopped);
    const int stoppedAt = player->Position();
    // Closing a device with a play pending aborts that one too.
    player->Play();
    // The close comes right after the play, while its notification is still owed.
    player->Close();
    ASSERT_TRUE(AwaitNotes(3));
    EXPECT_EQ(notes[2], nvAborted);
    EXPECT_FALSE(player->Opened());
    EXPECT_EQ(player->DeviceID(), 0);
    EXPECT_GE(stoppedAt, 0);
    // Gives a stray notification time to arrive, so that the count below would catch it.
    Drain(200);
    EXPECT_EQ(notes.size(), 3u) << "nothing else is notified after the close";
}

TEST_F(PlayerTest, APauseWithoutNotifyAsksForNothingAndTheRequestIsUsedOnce)
{
    OpenFile("long.wav");
    player->Play();
    // Applies to the pause that follows, which then adds no note of its own to the one it causes
    // for the play.
    player->SetNotify(false);
    player->TogglePause();
    EXPECT_EQ(player->Mode(), mpPaused);
    ASSERT_TRUE(AwaitNotes(1));
    EXPECT_EQ(notes, std::vector<TMPNotifyValues>{nvAborted}) << "the play's own notification is ended";
    // The resume asks for its notification again (the one-shot request was used by the pause).
    EXPECT_FALSE(player->Notify());
    player->TogglePause();
    EXPECT_EQ(player->Mode(), mpPlaying);
    player->Stop();
    // This note shows that the resume had asked for one: a stop merely ends a request that is
    // pending.
    ASSERT_TRUE(AwaitNotes(2));
    EXPECT_EQ(notes[1], nvAborted) << "the resume waited for the play's end";

    // A pause asked to notify reports its own completion.
    player->Play();
    player->SetNotify(true);
    player->Pause();
    // One call brings two notes: the pause takes over the request of the running play, which ends
    // as superseded, and then reports itself as done.
    ASSERT_TRUE(AwaitNotes(4));
    EXPECT_EQ(notes[2], nvSuperseded);
    EXPECT_EQ(notes[3], nvSuccessful);
}

TEST_F(PlayerTest, OpenFailuresGiveTheirErrorNumbers)
{
    // A folder with the name of a sound does exist, so it has to give a read error and not the one
    // for a missing file.
    std::filesystem::create_directories(run + "/folder.wav");
    std::string noise;
    // A repeatable pattern of values from 0 to 250, which does not begin like a media file.
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 131) % 251);
    WriteNativeFile(run + "/noise.avi", noise);
    WriteNativeFile(run + "/locked.wav", ToneWav(100));
    ::chmod((run + "/locked.wav").c_str(), 0);
    const bool canLock = ::access((run + "/locked.wav").c_str(), R_OK) != 0; // not as root
    struct RCase {
        std::string file;
        int error;
    };
    std::vector<RCase> cases = {
        {"missing.wav", kMciErrFileNotFound},
        {"folder.wav", kMciErrFileRead},
        {"noise.avi", kMciErrInvalidFile},
    };
    // A user who can read the file despite its mode would see it open, so the case is left out
    // there.
    if (canLock) cases.push_back({"locked.wav", kMciErrFileRead});
    for (const RCase& c : cases) {
        player->FileName = ExeDir + c.file;
        EXPECT_THROW(player->Open(), EMCIDeviceError) << c.file;
        EXPECT_EQ(player->Error(), c.error) << c.file;
        EXPECT_FALSE(player->Opened()) << c.file;
        // Missing, unreadable and unrecognised files must not be taken for files that merely want
        // a decoder.
        EXPECT_FALSE(player->MissingDecoder()) << c.file;
    }
    player->FileName.clear();
    EXPECT_THROW(player->Open(), EMCIDeviceError);
    EXPECT_EQ(player->Error(), kMciErrFilenameRequired);

    // Without a sound output there is no device to open.
    const TScopedHook noOutput(TMPlayer::SetOutputCheck, [] { return false; });
    // This file opens in other tests, so the error here can come only from the output check, which
    // the hook makes answer false.
    player->FileName = ExeDir + "short.wav";
    EXPECT_THROW(player->Open(), EMCIDeviceError);
    EXPECT_EQ(player->Error(), kMciErrDeviceNotInstalled);
    EXPECT_EQ(player->ErrorMessage(), "The specified device is not installed on the system.");
}

TEST_F(PlayerTest, WithoutAnOpenDeviceTheOperationsRaise)
{
    player->Close(); // never opened: nothing
    EXPECT_EQ(player->Error(), 0);
    player->FileName = ExeDir + "missing.wav";
    // The failed open leaves the player without a device, and the calls below have to notice that.
    EXPECT_THROW(player->Open(), EMCIDeviceError);
    const std::vector<std::function<void()>> operations = {
        [&] { player->Play(); },  [&] { player->Stop(); },     [&] { player->Pause(); },
        [&] { player->Resume(); }, [&] { player->TogglePause(); }, [&] { player->Seek(0); },
        [&] { player->Rewind(); }, [&] { player->Length(); },
    };
    for (std::size_t i = 0; i < operations.size(); ++i) {
        // Caught by hand because the text of the exception is checked too. A call that returns
        // normally is recorded as a failure and the loop goes on to the next one.
        try {
            operations[i]();
            ADD_FAILURE() << "operation " << i << " did not raise";
        } catch (const EMCIDeviceError& error) {
            EXPECT_STREQ(error.what(), "No MCI device open") << "operation " << i;
        }
    }
    // The queries answer without a device.
    EXPECT_EQ(player->Position(), 0);
    EXPECT_EQ(player->Mode(), mpNotReady);
    // Unlike the operations above, this call hands back its error number and does not raise.
    EXPECT_EQ(player->SetTimeFormat(0), kMciErrInvalidDeviceId);
    // A failed call must not leave a notification on its way, so there is time for one to show up.
    Drain(100);
    EXPECT_TRUE(notes.empty());
}

TEST_F(PlayerTest, SeekingStopsThePlayAtTheNewPlace)
{
    OpenFile("music\\song1.mp3");
    const int length = player->Length();
    // The places used below go up to 4000 and the play runs on from there, so the song has to be
    // longer than that.
    ASSERT_GT(length, 5000);
    // A place past the end is refused through the return value, without an exception.
    EXPECT_EQ(player->Seek(length + 1000), kMciErrOutOfRange);
    EXPECT_EQ(player->Seek(4000), 0);
    EXPECT_EQ(player->Position(), 4000);
    player->Play();
    ASSERT_TRUE(AwaitTrue([&] { return player->Position() > 4100; }));
    EXPECT_LT(player->Position(), length);
    // Called while the song plays: the seek ends that play, and the notification it still owed
    // arrives as aborted.
    player->Seek(1000);
    EXPECT_EQ(player->Mode(), mpStopped);
    ASSERT_TRUE(AwaitNotes(1));
    EXPECT_EQ(notes[0], nvAborted);
    // A refused format leaves the one in force unchanged, as the next check shows.
    EXPECT_EQ(player->SetTimeFormat(3), kMciErrBadTimeFormat);
    EXPECT_EQ(player->TimeFormat(), 0);
}

TEST_F(PlayerTest, VideoIsDrawnIntoTheDisplay)
{
    QWidget window;
    window.resize(400, 340);
    // The window owns the area as its child, yet the test deletes it early. Qt takes a deleted
    // child off its parent's list, so the window does not delete it a second time.
    auto* area = new QWidget(&window);
    area->setGeometry(24, 20, 344, 302);
    window.show();
    player->SetDisplay(area);
    OpenFile("media\\clip1.avi");
    ASSERT_TRUE(player->HasVideo());
    EXPECT_TRUE(player->CanStep());
    EXPECT_EQ(player->DefaultWidth(), 320);
    EXPECT_EQ(player->DefaultHeight(), 240);
    ASSERT_TRUE(player->Surface());
    EXPECT_EQ(player->Surface()->parentWidget(), area);
    // The picture keeps its own 320 by 240, although the area measures 344 by 302.
    EXPECT_EQ(player->GetDisplayRect(), QRect(0, 0, 320, 240));
    player->SetDisplayRect(QRect(10, 5, 0, 0));
    EXPECT_EQ(player->GetDisplayRect(), QRect(10, 5, 320, 240)) << "an empty size is the picture's own";

    player->Play();
    ASSERT_TRUE(AwaitTrue([&] { return player->Surface()->FrameCount() > 3; }));
    const QImage first = player->Surface()->Frame();
    const int seen = player->Surface()->FrameCount();
    // Several frames have to pass after the first copy, so that two pictures of a moving clip can
    // be told apart.
    ASSERT_TRUE(AwaitTrue([&] { return player->Surface()->FrameCount() > seen + 5; }));
    const QImage later = player->Surface()->Frame();
    EXPECT_NE(first, later) << "the clip moves";
    const QImage shot = window.grab().toImage();
    // The point adds the area's place, the offset of the display rectangle and half the picture,
    // 194 and 145 in all, and so lies in the middle of the clip. It must differ from the window's
    // background.
    EXPECT_NE(shot.pixel(24 + 10 + 160, 20 + 5 + 120), window.palette().color(QPalette::Window).rgb());
    if (const std::string shots = ShotsFolder(); !shots.empty()) shot.save(QString::fromStdString(shots + "/clip_in_area.png"));

    // When the display goes, the video goes on in a window of the player's own.
    delete area;
    EXPECT_EQ(player->Display(), nullptr);
    ASSERT_TRUE(player->Surface());
    EXPECT_TRUE(player->Surface()->isWindow());
    player->Close();
    EXPECT_FALSE(player->Surface());
    // Opened without a display, the clip plays in that window, shown once it plays.
    OpenFile("media\\clip2.avi");
    ASSERT_TRUE(player->Surface());
    EXPECT_TRUE(player->Surface()->isWindow());
    // Opening creates the window already but keeps it hidden, so a clip that is never played puts
    // nothing on the screen.
    EXPECT_FALSE(player->Surface()->isVisible());
    player->Play();
    EXPECT_TRUE(player->Surface()->isVisible());
    EXPECT_EQ(player->Surface()->size(), QSize(player->DefaultWidth(), player->DefaultHeight()));
}

TEST_F(PlayerTest, AFileWithoutItsDecoderNamesTheFormat)
{
    // The demo's clip with its picture's codec renamed to one nobody decodes: the sound still
    // plays, but the video cannot.
    std::string clip = ReadNativeFile(run + "/media/clip1.avi");
    // The new letters are four like the old ones, so no size or offset in the file changes and
    // just the codec's name is different.
    for (std::size_t at = clip.find("XVID"); at != std::string::npos; at = clip.find("XVID", at)) clip.replace(at, 4, "ZZZZ");
    WriteNativeFile(run + "/media/odd.avi", clip);
    // The header carries the unknown tag; the zero bytes behind it give the file some content.
    WriteNativeFile(run + "/odd.wav", WaveHeader(0x9999) + std::string(4000, '\0'));
    struct RCase {
        std::string file;
        std::string format;
    };
    for (const RCase& c : {RCase{"media\\odd.avi", "AVI, видео ZZZZ"_w}, RCase{"odd.wav", "WAV, звук 0x9999"_w}}) {
        player->FileName = ExeDir + c.file;
        EXPECT_THROW(player->Open(), EMCIDeviceError) << c.file;
        // The file was recognised, which sets this error apart from the kMciErrInvalidFile that
        // plain noise gives.
        EXPECT_EQ(player->Error(), kMciErrCannotLoadDriver) << c.file;
        // An assertion that ends the test, because the lines below look inside the value and need
        // it to be there.
        ASSERT_TRUE(player->MissingDecoder()) << c.file;
        EXPECT_EQ(player->MissingDecoder()->Format, c.format);
        EXPECT_EQ(player->MissingDecoder()->Package, "gstreamer1.0-libav");
    }
    // The next file that opens forgets it.
    OpenFile("short.wav");
    EXPECT_FALSE(player->MissingDecoder());
}

TEST_F(PlayerTest, APlayerGoneBeforeItsNotificationHearsNothing)
{
    OpenFile("long.wav");
    player->Play();
    player->Stop(); // an aborted notification is on its way
    // Destroyed before the test has waited for anything since the stop. The notes belong to the
    // fixture and outlive the player, so a late notification would still show in them.
    player.reset();
    Drain(200);
    EXPECT_TRUE(notes.empty());
}

TEST_F(PlayerTest, AWaitedPlayReturnsAtItsEndAndAutoRewindPlaysAgainFromTheStart)
{
    OpenFile("short.wav");
    // Holds for one operation: the second play below returns while the sound is still playing.
    player->SetWait(true);
    player->Play();
    EXPECT_EQ(player->Mode(), mpStopped) << "the play returned at its end";
    // Waiting does not replace the notification; the play that was waited for reports its end as
    // well.
    ASSERT_TRUE(AwaitNotes(1));
    EXPECT_EQ(notes, std::vector<TMPNotifyValues>{nvSuccessful});
    // At the end, a player that rewinds by itself plays the whole medium again.
    player->AutoRewind = true;
    // The sound stands at its end here. Without the rewind this play would be over at once, and it
    // would not be found playing.
    player->Play();
    EXPECT_EQ(player->Mode(), mpPlaying);
    ASSERT_TRUE(AwaitNotes(2));
    EXPECT_EQ(notes.back(), nvSuccessful);
    EXPECT_EQ(player->Position(), player->Length());
}

// A short medium played again and again from its end, as the 3D clip and the looped sounds are:
// the framework now and then never reports the end of such a play, which must not stop the loop.
TEST_F(PlayerTest, AShortMediumLoopedFromItsEndReachesEveryEnd)
{
    OpenFile("short.wav");
    player->AutoRewind = true;
    constexpr std::size_t kLoops = 12;
    for (std::size_t loop = 1; loop <= kLoops; ++loop) {
        // One operation uses up the request, so it is made anew in each round.
        player->SetNotify(true);
        ASSERT_EQ(player->Play(), 0);
        // Every play has to bring exactly one note, so the total to wait for equals the round. The
        // first round plays from the start of the newly opened file, the later ones begin at its
        // end and depend on the rewind.
        ASSERT_TRUE(AwaitNotes(loop)) << "play " << loop << " never ended";
        EXPECT_EQ(notes.back(), nvSuccessful);
        EXPECT_EQ(player->Mode(), mpStopped);
    }
}
