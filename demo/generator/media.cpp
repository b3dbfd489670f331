// The demo manual's media and files: the clips (drawn frame by frame, the car by a small renderer
// of its own), the songs and sounds (synthesised), the pictures, the archives, the font, the game
// and the codec stand-ins. ffmpeg encodes video and MP3, ImageMagick assembles the GIF.
// Each kind of media has a file of its own; this one runs them side by side and writes the few files
// that need no drawing (the font, the game, the codec stand-ins).

#include "generator.h"

#include "archives.h"
#include "clips.h"
#include "media_tools.h"
#include "slides.h"
#include "sound_synth.h"
#include "sounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace demo_media;

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) Throw(path, U("cannot be read"));
    return file.readAll();
}

void MakeExecutable(const QString& path)
{
    // The new bits are joined to the permissions that the file already has, so the owner's write
    // permission stays. The file must exist by now.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                    QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// ---------------------------------------------------------------------------------------------
// The font, the game, the codec stand-ins

// The hand-written sources of the media lie in demo/media beside this generator's sources.
QString MediaSourceDir()
{
    // The environment variable wins. Otherwise the folder is found from the path under which this
    // source was compiled, so the source tree must still be in its place when the generator runs.
    const QByteArray overridden = qgetenv("DEMO_MEDIA_DIR");
    if (!overridden.isEmpty()) return QString::fromLocal8Bit(overridden);
    return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + U("/../media");
}

void CopyFile(const QString& from, const QString& to)
{
    // Only the contents and the right to execute are carried over; dates and the other permissions
    // are not.
    WriteFile(to, ReadFile(from));
    if (QFileInfo(from).isExecutable()) MakeExecutable(to);
}

void MakeFont(const QString& runDir)
{
    // DejaVu Serif from fonts-dejavu-core: its licence lets the font be copied and handed on.
    const QString font = U("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    const QString licence = U("/usr/share/doc/fonts-dejavu-core/copyright");
    // The font is required, and the message names the package to install. Its licence text,
    // further down, is copied only if it is found.
    if (!QFileInfo(font).isFile()) Throw(font, U("is missing (install fonts-dejavu-core)"));
    CopyFile(font, runDir + U("/DemoFont.ttf"));
    if (QFileInfo(licence).isFile()) CopyFile(licence, runDir + U("/DemoFont.txt"));
}

void MakeGame(const QString& runDir)
{
    const QString source = MediaSourceDir();
    const QString game = runDir + U("/games/Tetra");
    // The game is a shell script stored under the name of the Windows program, since the manual's
    // link asks for tetra.exe.
    CopyFile(source + U("/tetra.sh"), game + U("/tetra.exe"));
    // Marked in any case: CopyFile passes the right to execute on only if the source has it, and
    // the game could not be started without it.
    MakeExecutable(game + U("/tetra.exe"));
    CopyFile(source + U("/Uninst.isu"), game + U("/Uninst.isu"));
    WriteFile(game + U("/readme.txt"),
              WindowsText("Тетра\n\n"
                          "Небольшая игра, которая поставляется вместе с руководством.\n"
                          "Запустить её можно ссылкой на странице руководства, удалить -\n"
                          "ссылкой «Удалить игру» или из меню программы установки.\n"));
}

// Files that the codec installation copies: stand-ins, since this system needs no codecs.
void MakeCodecStandIns(const QString& runDir)
{
    const QString dir = runDir + U("/Resource");
    const QByteArray note = Utf8("Stand-in for a codec file of the manual's disc; this system plays the clips without it.\n");
    for (const char* name : {"Ir50_32.dll", "L3codecp.acm", "Xmdrivnt.dll", "Xmdriver.dll", "Xmdrv95.dll", "Xmres.dll",
                             "Xmsound.dll", "Xmvideo.dll"})
        WriteFile(dir + U("/") + U(name), note);
    // The script does nothing and exits with 0, so an installation that runs it sees success. It
    // must be executable for that, hence the call below.
    WriteFile(dir + U("/Regsvr32.exe"), Utf8("#!/bin/sh\n# Stand-in for the codec registration tool: there is nothing to register.\nexit 0\n"));
    MakeExecutable(dir + U("/Regsvr32.exe"));
}

} // namespace

int GenerateMedia(const QString& runDir)
{
    // The folder is deleted with its contents when this object goes out of scope. The jobs keep
    // files in it, so all threads have to be joined before the function returns.
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "demo-generator: cannot make a temporary folder\n");
        return 1;
    }
    // Made absolute once, so that the jobs and the programs they start all mean the same folder,
    // whatever form the argument had.
    const QString run = QDir(runDir).absolutePath();
    const QString tmp = work.path();
    // The folders are made before any job starts: ffmpeg and ImageMagick do not create missing
    // ones for their output.
    for (const char* folder : {"media", "music", "sounds", "slides", "files", "games/Tetra", "Resource"})
        QDir().mkpath(run + U("/") + U(folder));

    // Each job writes files of its own; they run side by side, the longest first.
    const std::vector<std::function<void()>> jobs = {
        [&] { MakeCarClip(run + U("/car.avi")); },
        [&] { MakeStartClip(run + U("/media/start.avi"), tmp); },
        [&] { MakeBrakeClip(run + U("/media/clip2.avi")); },
        [&] { MakeEngineClip(run + U("/media/clip1.avi"), tmp); },
        [&] { WriteMp3(run + U("/music/song1.mp3"), CalmSong(), U("Утренняя трасса")); },
        [&] { WriteMp3(run + U("/music/song3.mp3"), DriveSong(), U("Дорога домой")); },
        [&] { WriteMp3(run + U("/music/song2.mp3"), GuitarSong(), U("Вечерний гараж")); },
        [&] {
            // Three quick tasks share a thread and run in turn. If one fails, those after it in
            // the same job are skipped, while the other jobs go on.
            MakePistonGif(run + U("/piston.gif"), tmp);
            MakeSlides(run + U("/slides"));
            MakeStartBackground(run + U("/media/start_bg.bmp"));
        },
        [&] {
            // The short tasks are gathered in one job, as a thread for each would gain nothing. An
            // error in one of them ends the job, so the files that follow it in this list are not
            // made.
            MakeEngineSound(run + U("/media/engine.wav"));
            MakeClickSounds(run + U("/sounds"));
            MakeHorn(run + U("/files/horn.wav"));
            MakePartsRar(run + U("/files/parts.rar"));
            MakeCatalogZip(run + U("/files/catalog.zip"));
            MakeFont(run);
            MakeGame(run);
            MakeCodecStandIns(run);
        },
    };
    // One slot for each job, all made in advance. A thread writes only to its own, so no lock is
    // needed and the vector never moves while they run.
    std::vector<QString> failures(jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // The index is captured by value, as the loop changes its own copy while the threads are
        // running; everything else is shared by reference and outlives them.
        threads.emplace_back([&, i] {
            try {
                // The exception has to be caught inside the thread: one that left it would end the
                // whole program. The text is kept for the report below.
                jobs[i]();
            } catch (const EMediaFailure& failure) {
                failures[i] = failure.what;
            }
        });
    }
    // Waits for every job, even if one has failed already, so the slots are complete when they are
    // read and no thread is left using the temporary folder.
    for (std::thread& thread : threads) thread.join();
    int result = 0;
    // All failures are printed, in the order of the jobs and not of their happening, so one run
    // shows everything that went wrong. A single one is enough for the result 1.
    for (const QString& failure : failures) {
        if (failure.isEmpty()) continue;
        std::fprintf(stderr, "demo-generator: %s\n", qPrintable(failure));
        result = 1;
    }
    return result;
}
